/*
 * Builds TfrmErrorLogView on a demo database and checks its loading, search, deletion,
 * screenshots, layout, focus and window behaviour. The view reads the ErrorLog table while it is
 * constructed, so a test that changes rows through RunSql does so before that or calls UpdateView
 * afterwards. Two orders run through the checks: the table is loaded with ascending numbers, while
 * the grid shows the highest number first. Cells are mostly read by column heading through
 * GridText. The desktop opener, the main form and the style repository outlive a single view, so
 * the tests that set them put them back or free them.
 */
#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include "business/HotelSetupTX.h"

#include "platform/core/Format.h"
#include "platform/data/ClientDataSet.h"

#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ReferenceImage.h"
#include "support/ScriptedDialogProvider.h"

#include "services/SystemCL.h"
#include "services/ColorCL.h"
#include "services/ui/DMStyleRepository.h"
#include "framework/SystemClassComponent.h"
#include "framework/ui/FormCL.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QTableView>
#include <QUrl>

namespace {

// The tests count on six rows numbered 1 to 6, three on the system date and three on the day
// before. Several of them delete or rewrite rows, so each needs the demo data in its original
// state.
class ErrorLogViewTest : public TDemoDatabaseFixture
{
};

// Looks the column up by its heading, so the expectations do not depend on column positions and
// also reach hidden columns such as "No". An unknown heading records a failure without ending the
// test and yields an empty string, which callers using toInt() see as 0.
QString GridText(QTableView *AGrid, int ARow, const QString &AHeader)
{
    QAbstractItemModel *model = AGrid->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == AHeader)
            return model->index(ARow, column).data().toString();
    ADD_FAILURE() << "no column " << AHeader.toStdString();
    return {};
}

// The number of the grid's current row.
int CurrentNumber(TfrmErrorLogView &AView)
{
    // The current index may stand in any column; only its row is used. The result is the
    // ErrorLogNumber of the report, not a position: in the untouched demo data grid row 2 gives 4.
    return GridText(AView.cxGrid1DBTableView1(), AView.cxGrid1DBTableView1()->currentIndex().row(), QStringLiteral("No")).toInt();
}

// Runs one statement in a transaction of its own. The state is dropped with true so that the
// change is kept and a view loading afterwards reads it; the holder in the deletion test is
// dropped with false instead.
void RunSql(const QString &ASql)
{
    TXState state = TXState::Get(QStringLiteral("ErrorLogViewTest"));
    TBaseQuery query(nullptr, state);
    query.SQL().SetText(ASql);
    query.ExecSQL();
    TXState::Drop(state, true);
}

// Lists the numbers from the top grid row down, so the position of a number in the list is its
// grid row. With the demo data the list is 6, 5, 4, 3, 2, 1, and indexOf(5) gives row 1.
QList<int> Numbers(TfrmErrorLogView &AView)
{
    QList<int> numbers;
    for (int row = 0; row < AView.cxGrid1DBTableView1()->model()->rowCount(); ++row)
        numbers << GridText(AView.cxGrid1DBTableView1(), row, QStringLiteral("No")).toInt();
    return numbers;
}

// Stands in for the desktop: it keeps each URL in the order of the calls and reports success, so
// no outside viewer is started during the test.
class RecordingOpener : public TDesktopOpener
{
public:
    bool OpenUrl(const QUrl &AUrl) override
    {
        urls << AUrl;
        return true;
    }
    QList<QUrl> urls;
};

} // namespace

TEST_F(ErrorLogViewTest, LoadsTheRowsNewestFirstWithTheDayCounts)
{
    TfrmErrorLogView view;
    EXPECT_EQ(view.windowTitle(), QStringLiteral("E Message view"));
    EXPECT_EQ(view.kbmMemTable1()->RecordCount(), 6);

    // Expected dates are worked out from the system date the application itself uses, so no fixed
    // date is written into the test. The counts 3, 3 and 0 for that day and the two before it add
    // up to the six loaded rows.
    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    EXPECT_EQ(TfrmErrorLogView::GetErrorLogCount(systemDate), 3);
    EXPECT_EQ(TfrmErrorLogView::GetErrorLogCount(IncDay(systemDate, -1)), 3);
    EXPECT_EQ(TfrmErrorLogView::GetErrorLogCount(IncDay(systemDate, -2)), 0);
    EXPECT_EQ(view.pnlOlderMessages()->text(),
              QStringLiteral("Received yesterday: 3   Received today: 3    Last message: ")
                  + FormatDateTime(QStringLiteral("dd-mm-yyyy"), systemDate) + QStringLiteral(" 09:00:00"));

    QTableView *grid = view.cxGrid1DBTableView1();
    ASSERT_EQ(grid->model()->rowCount(), 6);
    // Newest first: the number column hidden, headed "No".
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("Description")), QStringLiteral("General network error. Check your network documentation."));
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("ProgramPart")), QStringLiteral("Kestrane"));
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("User")), QStringLiteral("Anna Berg"));
    EXPECT_EQ(GridText(grid, 5, QStringLiteral("Description")), QStringLiteral("Access violation at address 00000000. Read of address 00000000."));
    // The older report in the HTML form, read through its text runs.
    EXPECT_EQ(GridText(grid, 3, QStringLiteral("No")).toInt(), 3);
    EXPECT_EQ(GridText(grid, 3, QStringLiteral("Description")), QStringLiteral("The printer is not ready."));
    EXPECT_EQ(GridText(grid, 3, QStringLiteral("User")), QStringLiteral("Bert Holm"));
    EXPECT_EQ(GridText(grid, 3, QStringLiteral("ProgramPart")), QStringLiteral("Kestrane.exe"));
    EXPECT_EQ(GridText(grid, 3, QStringLiteral("SystemDate")), FormatDateTime(QStringLiteral("dd-mm-yyyy"), systemDate));
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(GridText(grid, row, QStringLiteral("No")).toInt(), 6 - row);
    // CurrentTableRow counts from zero in load order, not in grid order. The newest report, number
    // 6, is at the top of the grid but is the last of the six table rows, hence 5.
    EXPECT_EQ(view.CurrentTableRow(), 5);
    EXPECT_TRUE(view.memErrors()->toPlainText().contains(QStringLiteral("General network error")));
    EXPECT_EQ(view.memErrors()->lineWrapMode(), QPlainTextEdit::NoWrap);

    // The details follow the current row.
    grid->setCurrentIndex(grid->model()->index(5, 0));
    EXPECT_TRUE(view.memErrors()->toPlainText().contains(QStringLiteral("Access violation")));
}

TEST_F(ErrorLogViewTest, WithoutRowsBothCountsAndNoLastMessage)
{
    // The rows must be gone before the view is constructed, since it loads at that point. With an
    // empty table both counts are still written as 0, and the part with the last message is left
    // out altogether.
    RunSql(QStringLiteral("DELETE FROM ErrorLog"));
    TfrmErrorLogView view;
    EXPECT_EQ(view.kbmMemTable1()->RecordCount(), 0);
    EXPECT_EQ(view.pnlOlderMessages()->text(), QStringLiteral("Received yesterday: 0   Received today: 0"));
    EXPECT_TRUE(view.memErrors()->toPlainText().isEmpty());
}

// A static function on plain text needs no database, so this is a TEST without the fixture. It has
// a suite name of its own because GoogleTest does not let TEST and TEST_F share one suite.
TEST(ErrorLogView, DetailsScrollLine)
{
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("line %1").arg(i);
    struct Case
    {
        QList<int> stacks;
        int lineCount;
        // The result is the index of the last "Call Stack:" line plus 30, but at most the number
        // of lines. Markers at 10 and 50 give 50 + 30 = 80; a marker at 90 gives 120, cut to 100.
        // Without a marker the index counts as -1, which gives 29, or 5 when there are only five
        // lines.
        int expected;
    } cases[] = {{{}, 100, 29}, {{10}, 100, 40}, {{10, 50}, 100, 80}, {{90}, 100, 100}, {{}, 5, 5}};
    for (const Case &c : cases) {
        // Each case works on its own copy of the lines, so a marker set for one case does not turn
        // up in the next.
        QStringList text = lines.mid(0, c.lineCount);
        for (int stack : c.stacks)
            text[stack] = QStringLiteral("Call Stack:");
        EXPECT_EQ(TfrmErrorLogView::DetailsScrollLine(text), c.expected) << c.stacks.size() << " " << c.lineCount;
    }
}

TEST_F(ErrorLogViewTest, SearchInLoadOrderFromTheCurrentRow)
{
    TfrmErrorLogView view;
    RunSql(QStringLiteral("UPDATE ErrorLog SET Note = '<HTML><B>Hidden</B> Tagword</HTML>' WHERE ErrorLogNumber = 2"));
    // The view already holds the old text of report 2, so it has to load again before the search
    // can find the new one.
    view.UpdateView();
    struct Case
    {
        int from;        // the number of the current row before the search
        QString text;
        // The search starts at the current row itself and goes towards higher numbers without
        // wrapping round. Number 1 is the bottom grid row, yet number 6 is found from there;
        // number 2 lies below number 4 in the grid, yet it is not found from 4.
        int expected;    // 0: not found, the position stays
    } cases[] = {
        {6, QStringLiteral("6"), 6},                       // the current row's own number
        {1, QStringLiteral("general NETWORK"), 6},         // forward in load order, not the grid's
        {4, QStringLiteral("lock request"), 0},            // row 2 lies before row 4 in load order
        {1, QStringLiteral("Hidden Tagword"), 2},          // the report without its tags
        {1, QStringLiteral("B>"), 0},                      // text only inside a tag
        {1, QStringLiteral("reception"), 5},               // ProgramPart
        {6, QStringLiteral("nothing like this"), 0},
    };
    for (const Case &c : cases) {
        QTableView *grid = view.cxGrid1DBTableView1();
        // Turns a number into its grid row, for example 6 - 4 = 2. This holds only while all six
        // rows are present and sorted newest first.
        grid->setCurrentIndex(grid->model()->index(6 - c.from, 0));
        ASSERT_EQ(CurrentNumber(view), c.from);
        EXPECT_EQ(view.Search(c.text), c.expected != 0) << c.text.toStdString();
        EXPECT_EQ(CurrentNumber(view), c.expected != 0 ? c.expected : c.from) << c.text.toStdString();
        // Painting of the grid must be on again after every search, whether it found something or
        // not.
        EXPECT_TRUE(grid->updatesEnabled());
    }

    ScriptedDialogProvider dialogs;
    // The answers are set up before the click because SearchButtonClick asks for the text and
    // reports the failure within the same call.
    dialogs.AnswerInputQuery(true, QStringLiteral("no such text"));
    dialogs.AnswerMessageBox(mrOk);
    view.SearchButtonClick();
    ASSERT_EQ(dialogs.InputQueries.size(), 1);
    EXPECT_EQ(dialogs.InputQueries[0].Caption, QStringLiteral("Free text search on all fields"));
    EXPECT_EQ(dialogs.InputQueries[0].Prompt, QStringLiteral("What do you want to find?"));
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text, QStringLiteral("No matching text found. Try to do your search from the top."));
    // The last case above started at number 6 and found nothing, so the position was still 6
    // before the click. A failed search through the button must leave it there as well.
    EXPECT_EQ(CurrentNumber(view), 6);
}

TEST_F(ErrorLogViewTest, DeletesTheSelectedRowsAndReloads)
{
    TfrmErrorLogView view;
    QTableView *grid = view.cxGrid1DBTableView1();
    // Selects by report number instead of by row, because the rows move when reports are deleted.
    // The old selection is cleared first, as the Select flag only adds to it, and the Rows flag
    // extends each index to its whole row.
    const auto select = [&](QList<int> ANumbers) {
        grid->selectionModel()->clearSelection();
        for (int number : ANumbers)
            grid->selectionModel()->select(grid->model()->index(Numbers(view).indexOf(number), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };

    // A deletion that fails (another transaction of this thread holds the write lock) keeps
    // every row.
    TXState holder = TXState::Get(QStringLiteral("ErrorLogViewTest.Holder"));
    TBaseQuery hold(nullptr, holder);
    // Setting State to itself changes no data, but it makes the transaction take the write lock
    // and keep it until the holder is dropped. Until then the deletion in the view cannot get
    // through and must raise.
    hold.SQL().SetText(QStringLiteral("UPDATE ErrorLog SET State = State WHERE ErrorLogNumber = 1"));
    hold.ExecSQL();
    select({2, 5});
    EXPECT_ANY_THROW(view.Button1Click());
    EXPECT_EQ(Numbers(view), (QList<int>{6, 5, 4, 3, 2, 1}));
    TXState::Drop(holder, false);

    // The lock has to be released before this second attempt. The rows are selected again so that
    // it does not depend on what the failed attempt left selected.
    select({2, 5});
    view.Button1Click();
    EXPECT_EQ(Numbers(view), (QList<int>{6, 4, 3, 1}));
    EXPECT_EQ(view.kbmMemTable1()->RecordCount(), 4);
}

TEST_F(ErrorLogViewTest, ScreenshotIntoAPrivateFolderHandedToTheOpenerAndRemovedWithTheView)
{
    RecordingOpener opener;
    // The recorder is a local object, so the opener that was set before is kept and put back once
    // both screenshots have been handed over.
    TDesktopOpener *previous = TSystemCL::SetDesktopOpener(&opener);
    // Held by a pointer so that the test can destroy the view at a chosen moment and look at the
    // disk afterwards.
    auto viewHolder = std::make_unique<TfrmErrorLogView>();
    TfrmErrorLogView &view = *viewHolder;
    QTableView *grid = view.cxGrid1DBTableView1();
    grid->setCurrentIndex(grid->model()->index(2, 0)); // number 4, the one with a screenshot
    ASSERT_EQ(CurrentNumber(view), 4);
    const QString first = view.ShowScreenDump();
    const QString second = view.ShowScreenDump();
    TSystemCL::SetDesktopOpener(previous);

    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("ScreenDump.png"));
    // The file name is the same each time, so two dumps can exist side by side only because each
    // gets a folder of its own.
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    // Masks out the owner's bits; what remains must be empty, meaning that neither the group nor
    // others may read, write or enter the folder.
    EXPECT_EQ(QFileInfo(QFileInfo(first).absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored bytes as they are (the demo's screenshot is a JPEG image).
    EXPECT_TRUE(file.readAll().startsWith("\xFF\xD8\xFF"));
    // Closed before the view goes, because on Windows an open file can keep itself and its folder
    // from being removed.
    file.close();
    ASSERT_EQ(opener.urls.size(), 2);
    EXPECT_EQ(opener.urls[0].toLocalFile(), first);
    // While the view is open both stay (an outside viewer may still show them) ...
    EXPECT_TRUE(QFileInfo::exists(second));
    // ... and the view takes them with it: the folders are gone, none is left behind.
    viewHolder.reset();
    for (const QString &name : {first, second})
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(name).absolutePath())) << name.toStdString();
}

TEST_F(ErrorLogViewTest, GridColumnsInOrderWithDateTimeAndCheckBoxes)
{
    TfrmErrorLogView view;
    QTableView *grid = view.cxGrid1DBTableView1();
    QHeaderView *header = grid->horizontalHeader();
    QStringList shown;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walks the header in the order on screen and maps each position back to its model column,
        // since the two can differ. Hidden columns, such as "No", are skipped and do not appear in
        // the expected list.
        const int logical = header->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            shown << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Silent"),
                                  QStringLiteral("ProgramPart"), QStringLiteral("User"), QStringLiteral("Description"),
                                  QStringLiteral("SystemDate"), QStringLiteral("Mailed")}));
    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("Date")), FormatDateTime(QStringLiteral("ddddd"), systemDate));
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("Time")), QStringLiteral("09:00"));
    const auto check = [&](int ARow, const QString &AHeader) {
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            if (grid->model()->headerData(column, Qt::Horizontal).toString() == AHeader)
                return grid->model()->index(ARow, column).data(Qt::CheckStateRole).toInt();
        // A missing heading gives -1, which is no Qt::CheckState value, so it cannot pass for an
        // unchecked box.
        return -1;
    };
    // Number 6 was mailed (and not silent); number 5 silent (state none), not mailed.
    EXPECT_EQ(check(0, QStringLiteral("Mailed")), int(Qt::Checked));
    EXPECT_EQ(check(0, QStringLiteral("Silent")), int(Qt::Unchecked));
    EXPECT_EQ(check(1, QStringLiteral("Mailed")), int(Qt::Unchecked));
    EXPECT_EQ(check(1, QStringLiteral("Silent")), int(Qt::Checked));
    // A check box column shows its state only through the check role; its display text stays
    // empty.
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("Mailed")), QString());
}

TEST_F(ErrorLogViewTest, ShownMaximizedWithTheGridFocusedAndFreedOnClose)
{
    // The view is created on the heap because closing it deletes it. The QPointer turns null at
    // that moment, which is how the test sees it.
    QPointer<TfrmErrorLogView> view = new TfrmErrorLogView;
    view->show();
    EXPECT_TRUE(view->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(view->memErrors()->toPlainText().contains(QStringLiteral("General network error")));
    view->close();
    // The deletion is only queued by close(), and no event loop is running here to carry it out,
    // so the queued event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST_F(ErrorLogViewTest, ColourOfTheHeaderStyleAndTheDetailsCaption)
{
    TfrmErrorLogView view;
    // One call colours both the shared header style and the view's own caption. The style outlives
    // the view, so the repository is freed at the end to keep this colour out of later tests.
    view.SetColor(0x7900C0);
    EXPECT_EQ(DMStyleRepository()->cxStyleHeader.Color, TColor(0x7900C0));
    EXPECT_EQ(DMStyleRepository()->cxStyleHeader.TextColor, clWhite);
    EXPECT_TRUE(view.DetailsCaption()->styleSheet().contains(TColorCL::ToQColor(0x7900C0).name()));
    EXPECT_EQ(view.DetailsCaption()->text(), QStringLiteral("   Details"));
    EXPECT_TRUE(view.DetailsCaption()->font().bold());
    EXPECT_EQ(view.DetailsCaption()->font().pointSize(), 16);
    FreeDMStyleRepository();
}

TEST_F(ErrorLogViewTest, DetailsScrolledToTheCallStack)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << (i == 10 ? QStringLiteral("Call Stack:") : QStringLiteral("line %1").arg(i));
    // Written before the view is constructed so that it loads this text. The generated lines
    // contain no quote, so they can stand inside the SQL literal as they are.
    RunSql(QStringLiteral("UPDATE ErrorLog SET Note = '%1' WHERE ErrorLogNumber = 6").arg(lines.join(QLatin1Char('\n'))));
    TfrmErrorLogView view;
    // A window this low cannot show all 200 lines, so the scroll bar has a range to move in.
    view.resize(800, 400);
    view.show();
    // The call stack's line + 30 is brought into view: the cursor stands on it.
    EXPECT_EQ(view.memErrors()->textCursor().blockNumber(), 39);
    EXPECT_GT(view.memErrors()->verticalScrollBar()->value(), 0);
}

TEST_F(ErrorLogViewTest, AnOwnerlessViewerIsAnMdiChildWhereTheMainFormHasAnMdiArea)
{
    using TOwner = TfrmErrorLogView::TOwner;
    const struct
    {
        const char *name;
        TOwner owner;
        bool mdiMainForm;
        bool mdiChild;
    } cases[] = {
        {"ownerless, MDI main form", TOwner::None, true, true},
        {"ownerless, plain main form", TOwner::None, false, false},
        {"owned by the application, MDI main form", TOwner::Application, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow main;
        // The area exists in every case, but it is the central widget only for an MDI main form.
        // The plain case thus shows that an area elsewhere in the window does not count, and the
        // list of subwindows can be checked each time.
        auto *area = new QMdiArea(&main);
        if (c.mdiMainForm)
            main.setCentralWidget(area);
        main.resize(1000, 700);
        main.show();
        TTForm::SetMainForm(&main);

        QPointer<TfrmErrorLogView> view = new TfrmErrorLogView(c.owner);
        view->show();
        // An MDI child is wrapped in a subwindow that becomes its parent. For a top-level viewer
        // the parent is null or something else, and the cast gives null.
        QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow *>(view->parentWidget());
        EXPECT_EQ(!frame.isNull(), c.mdiChild);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->focusWidget(), view->cxGrid1DBTableView1());
        if (frame) {
            EXPECT_EQ(frame->mdiArea(), area);
            EXPECT_TRUE(frame->isMaximized());
            EXPECT_EQ(area->subWindowList(), QList<QMdiSubWindow *>{frame.data()});
        } else {
            EXPECT_TRUE(view->isWindow());
            EXPECT_TRUE(view->windowState() & Qt::WindowMaximized);
            EXPECT_TRUE(area->subWindowList().isEmpty());
        }
        // Closing frees the viewer, and the frame with it.
        (frame ? static_cast<QWidget *>(frame.data()) : view.data())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(view.isNull());
        EXPECT_TRUE(frame.isNull());
        // The main window is destroyed at the end of this pass, so the global pointer to it must
        // be cleared first.
        TTForm::SetMainForm(nullptr);
    }
}

TEST_F(ErrorLogViewTest, ThePointerOverTheDetailsCaptionOrTheInfoBarFocusesTheGrid)
{
    TfrmErrorLogView view;
    view.show();
    QWidget *infoBar = view.pnlOlderMessages()->parentWidget();
    for (QWidget *over : {static_cast<QWidget *>(view.DetailsCaption()), infoBar,
                          static_cast<QWidget *>(view.pnlOlderMessages())}) {
        // The focus is moved to the details before each event, so finding it on the grid
        // afterwards can only come from the pointer move.
        view.memErrors()->setFocus();
        ASSERT_EQ(view.focusWidget(), view.memErrors());
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(over, &move);
        EXPECT_EQ(view.focusWidget(), view.cxGrid1DBTableView1()) << over->objectName().toStdString();
    }
    // The pointer over the details themselves leaves the focus where it is.
    view.memErrors()->setFocus();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), view.memErrors()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // A text edit receives its mouse events through its viewport, so the event is sent there and
    // not to the edit itself.
    QCoreApplication::sendEvent(view.memErrors()->viewport(), &move);
    EXPECT_EQ(view.focusWidget(), view.memErrors());
}

TEST_F(ErrorLogViewTest, TheSelectedNumbersFromTheLastSelectedToTheFirst)
{
    TfrmErrorLogView view;
    QTableView *grid = view.cxGrid1DBTableView1();
    const QList<int> numbers = Numbers(view);
    grid->selectionModel()->clearSelection();
    for (int number : {2, 5, 1, 4})
        grid->selectionModel()->select(grid->model()->index(numbers.indexOf(number), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The order is the reverse of the order of selection: 2, 5, 1, 4 comes back as 4, 1, 5, 2.
    // Sorting by grid row would have given 5, 4, 2, 1.
    EXPECT_EQ(view.SelectedNumbers(), (QStringList{QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("5"),
                                                   QStringLiteral("2")}));
    grid->selectionModel()->clearSelection();
    EXPECT_TRUE(view.SelectedNumbers().isEmpty());
}

TEST_F(ErrorLogViewTest, LooksAsTheLauncherShowsIt)
{
    // The launcher's header colour; the newest row current, its report in the details.
    TfrmErrorLogView view(TfrmErrorLogView::TOwner::Application);
    view.SetColor(0x7900C0);
    view.show();
    // Maximized over the screen once the window system has answered.
    QCoreApplication::processEvents();
    EXPECT_MATCHES_REFERENCE(view, "ErrorLogView");
    FreeDMStyleRepository();
}
