/*
 * Drives the print preview form with a report of three pages, through real Qt events, button
 * clicks and direct calls, and checks the page, zoom, captions, cursors and exports that follow.
 * The fixture installs a StateDialog as the engine's print dialog and swaps in a main form; Open
 * then prints to the screen and finds the preview among the application's widgets. Printing runs
 * inside the call that starts it, so the dialog can note the form's state midway and a test can
 * compare it with the state afterwards. The main form and the installed dialog are shared by the
 * whole program, so the fixture sets them up before a preview is opened. Closing only schedules
 * the form's deletion, so the tests flush the deferred deletes themselves.
 */
#include "mail/ui/rbPrvDlg.h"

#include "tests/mail/ui/ReportGlueFixture.h"

#include "mail/report/EngineTexts.h"
#include "mail/report/ui/Viewer.h"

#include "framework/ui/FormCL.h"

#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QKeyEvent>
#include <QTranslator>
#include <QGraphicsView>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Presses and releases a key over a widget, as the keyboard would.
void KeyClick(QWidget *AWidget, Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier,
              const QString &AText = QString())
{
    // sendEvent delivers at once and returns after the handlers have run, so a caller can check
    // the result on its next line. It does not take the event over, which is why the events can
    // live on the stack.
    QKeyEvent press(QEvent::KeyPress, AKey, AModifiers, AText);
    QApplication::sendEvent(AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers, AText);
    QApplication::sendEvent(AWidget, &release);
}

// Types a text into a widget character by character.
void KeyClicks(QWidget *AWidget, const QString &AText)
{
    for (QChar c : AText) {
        // The key code is counted up from the first of its group: '7' gives Key_0 + 7, and 'x'
        // gives Key_A + 23, which is Key_X. This holds for digits, the letters A to Z, space and
        // percent; another character needs a branch of its own.
        const Qt::Key key = c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue())
                            : c == u' '  ? Qt::Key_Space
                            : c == u'%'  ? Qt::Key_Percent
                                         : Qt::Key(Qt::Key_A + (c.toUpper().unicode() - u'A'));
        KeyClick(AWidget, key, Qt::NoModifier, QString(c));
    }
}

// The cursors of the preview's bar, its pages, its status bar and its Close button, each the
// shape set on it or -1 where none is set (the parent's shows).
QList<int> CursorsOf(const TrbPrintPreview *APreview)
{
    QList<int> shapes;
    // The casts give the braced list one element type, which the loop needs. The attribute is
    // asked first because cursor() on a widget without a shape of its own returns the inherited
    // one. The order here is the order in which the tests write their expected lists.
    for (const QWidget *widget : {APreview->pnlPreviewBar, static_cast<QWidget *>(APreview->ppViewer1->PreviewWidget()),
                                  static_cast<QWidget *>(APreview->FStatusBar),
                                  static_cast<QWidget *>(APreview->spbPreviewClose)})
        shapes << (widget->testAttribute(Qt::WA_SetCursor) ? int(widget->cursor().shape()) : -1);
    return shapes;
}

// A print dialog that notes the preview's state while the report prints, and cancels.
class StateDialog : public TppCustomPrintDialog
{
    ORVANTA_CLASS(StateDialog)
public:
    // Notes what the producer allows and how the preview looks at this moment, then answers.
    // ToPrinter is looked at before FileName, so it wins if both are set; with neither, the false
    // result cancels the print.
    bool Execute(TppProducer &AProducer, TppPrintDialogResult &AChoice) override
    {
        ++Shown;
        AllowPrintToFile = AProducer.AllowPrintToFile();
        AllowPrintToArchive = AProducer.AllowPrintToArchive();
        // Stays null until Open has set it, and in a StateDialog that a test makes for itself; the
        // form's state is then left unnoted.
        if (Preview) {
            // Joined with "or", so a false result proves that both edits were disabled.
            EditsEnabled = Preview->mskPreviewPage->isEnabled() || Preview->mskPreviewPercentage->isEnabled();
            CloseText = Preview->spbPreviewClose->text();
            Cursors = CursorsOf(Preview);
        }
        if (ToPrinter) {
            AChoice.DeviceType = TppDevices::Printer;
            return true;
        }
        if (!FileName.isEmpty()) {
            AChoice.DeviceType = TppDevices::PDFFile;
            AChoice.TextFileName = FileName;
            return true;
        }
        return false;
    }
    TrbPrintPreview *Preview = nullptr;
    bool ToPrinter = false;
    QString FileName;
    int Shown = 0;
    // The three flags start as true, the opposite of what the tests expect, so an expectation of
    // false cannot pass by the default value alone.
    bool AllowPrintToFile = true;
    bool AllowPrintToArchive = true;
    bool EditsEnabled = true;
    QString CloseText;
    QList<int> Cursors;
};

// A preview of the three-page guest list over a main form.
class PrintPreviewTest : public ReportGlueTest
{
protected:
    PrintPreviewTest()
    {
        // Install takes the dialog over; the plain pointer is kept to set its answers and read its
        // notes. A test that installs another dialog no longer uses this pointer.
        auto dialog = std::make_unique<StateDialog>();
        Dialog = dialog.get();
        TppCustomPrintDialog::Install(std::move(dialog));
        m_previousMainForm = TTForm::MainForm();
        TTForm::SetMainForm(&MainForm);
        Fixture.report->SetDeviceType(TppDevices::Screen);
        // Both permissions start on, so a test that later finds one off knows that it was turned
        // off on the way.
        Fixture.report->SetAllowPrintToFile(true);
        Fixture.report->SetAllowPrintToArchive(true);
    }
    ~PrintPreviewTest() override
    {
        // The pointer is null if the test has already had the form deleted.
        if (Preview)
            Preview->close();
        // No event loop runs here to carry out deferred deletes, and processEvents leaves them
        // alone. Flushing them in the destructor's body makes the form go before the members it
        // was opened with, the report and the main form.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TTForm::SetMainForm(m_previousMainForm);
    }

    // Opens the preview as the engine does ("Screen").
    void Open()
    {
        // With the print dialog off and the device set to the screen, Print leads to the preview
        // and does not stop at StateDialog.
        Fixture.report->SetShowPrintDialog(false);
        Fixture.report->Print();
        QApplication::processEvents();
        // Print does not hand the form back, so it is looked up among all widgets. If there were
        // several, the last one found would be taken.
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *preview = dynamic_cast<TrbPrintPreview *>(widget))
                Preview = preview;
        ASSERT_TRUE(Preview);
        Dialog->Preview = Preview;
    }

    void Enter(QLineEdit *AEdit, const QString &AText)
    {
        // setText sends no key events, so a text such as "abc" gets in although typing drops
        // letters. Return then makes the form read the edit.
        AEdit->setText(AText);
        KeyClick(AEdit, Qt::Key_Return);
    }

    int Page() const { return Preview->GetViewer()->AbsolutePageNo(); }

    // A plain widget without an MDI area, so the preview opens as a window of its own. The MDI
    // test puts a QMainWindow in its place.
    QWidget MainForm;
    ReportFixture Fixture;
    StateDialog *Dialog = nullptr;
    // Becomes null when the form is deleted, which is how the closing tests see that it was freed.
    QPointer<TrbPrintPreview> Preview;

private:
    QWidget *m_previousMainForm = nullptr;
};

TEST_F(PrintPreviewTest, TheUnitRegistersThePreviewAndRemovesItAtItsEnd)
{
    ASSERT_TRUE(TppFormRegistry::HasPreviewer());
    Open();
    EXPECT_EQ(Preview->windowTitle(), "Print preview");
    // Called while the program runs, to see the previewer leave the registry. The registry
    // outlives the test, so Initialization has to follow or later tests would find no previewer.
    rbPrvDlg::TUnitController::Finalization();
    EXPECT_FALSE(TppFormRegistry::HasPreviewer());
    rbPrvDlg::TUnitController::Initialization();
}

TEST_F(PrintPreviewTest, TheFormsComponents)
{
    Open();
    EXPECT_EQ(Preview->pnlPreviewBar->height(), 26);
    // isHidden tells whether the widget itself was hidden, whatever its parents show. A hidden
    // button still answers click(), which the closing test makes use of.
    EXPECT_TRUE(Preview->spbPreviewPrint->isHidden());
    EXPECT_TRUE(Preview->spbPreviewClose->isHidden());
    EXPECT_EQ(Preview->spbPreviewWhole->toolTip(), "Whole Page");
    EXPECT_EQ(Preview->spbPreviewWidth->toolTip(), "Page Width");
    EXPECT_EQ(Preview->spbPreview100Percent->toolTip(), "100 %");
    EXPECT_EQ(Preview->spbPreviewFirst->toolTip(), "First Page");
    EXPECT_EQ(Preview->spbPreviewLast->toolTip(), "Last Page");
    EXPECT_EQ(Preview->spbPreviewPrint->toolTip(), "Print Report");
    // The length is not the only limit. "123456" is cut to five characters in the page edit, but
    // "1234" stops at three digits in the percentage edit, where the two places left serve the
    // space and the percent sign of "100 %".
    EXPECT_EQ(Preview->mskPreviewPercentage->maxLength(), 5);
    EXPECT_EQ(Preview->mskPreviewPage->maxLength(), 5);
    // What the user may type.
    const struct
    {
        QLineEdit *edit;
        const char *typed;
        const char *kept;
    } cases[] = {
        {Preview->mskPreviewPercentage, "1234", "123"}, {Preview->mskPreviewPercentage, "12a %", "12 %"},
        {Preview->mskPreviewPage, "123456", "12345"},   {Preview->mskPreviewPage, "1x2", "12"},
    };
    for (const auto &c : cases) {
        // The edits already show the current page and zoom; without clearing, the typed text would
        // be added to that.
        c.edit->clear();
        c.edit->setFocus();
        KeyClicks(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.kept) << c.typed;
    }
    TColor background = 0;
    TColor text = 0;
    // The expected colour is asked for at run time, so the test follows the colour scheme. The
    // call fills in both colours, but just the background is compared.
    TSystemCL::GetFixedColors(background, text, TProgramPart(10));
    EXPECT_EQ(Preview->FStatusBar->palette().color(QPalette::Window),
              QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
}

TEST_F(PrintPreviewTest, OpensMaximisedAtWholePage)
{
    Open();
    EXPECT_TRUE(Preview->isMaximized());
    EXPECT_EQ(Preview->GetViewer()->ZoomSetting(), TppZoomSetting::zsWholePage);
    EXPECT_TRUE(Preview->spbPreviewWhole->isChecked());
    EXPECT_FALSE(Preview->spbPreviewWidth->isChecked());
    // The whole-page zoom depends on the size of the window, so the expected text is built from
    // the calculated zoom.
    EXPECT_EQ(Preview->mskPreviewPercentage->text(),
              QString::number(Preview->GetViewer()->CalculatedZoom()) + " %");
    EXPECT_EQ(Preview->mskPreviewPage->text(), "1");
    // Without the auto-search dialog its button is hidden and the standard buttons take its place.
    EXPECT_TRUE(Preview->spbAutoSearch->isHidden());
    EXPECT_EQ(Preview->pnlStandardButtons->x(), 0);
}

TEST_F(PrintPreviewTest, LooksAsItsReferenceAtWholePage)
{
    Open();
    // Open has already handled one round of events; another takes in what that round posted, such
    // as repaints, before the picture is compared.
    QApplication::processEvents();
    EXPECT_MATCHES_REFERENCE(*Preview, "PrintPreviewWholePage");
}

TEST_F(PrintPreviewTest, ShowingWithoutMainFormDoesNothing)
{
    // Has to come before Show, which looks for the main form. The fixture's destructor puts the
    // earlier one back.
    TTForm::SetMainForm(nullptr);
    QPointer<TrbPrintPreview> preview = new TrbPrintPreview;
    preview->Init(Fixture.report.get());
    preview->Show();
    EXPECT_FALSE(preview->isVisible());
    // The form was made without a parent and the test never deletes it, so Show itself must have
    // scheduled the deletion that is carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
}

TEST_F(PrintPreviewTest, TheZoomEdit)
{
    Open();
    // A text without a number falls back to 100, a zoom of 0 is raised to 10, and a percent sign
    // after the number is accepted.
    const struct
    {
        const char *text;
        int zoom;
    } cases[] = {{"abc", 100}, {"0", 10}, {"250", 250}, {"75 %", 75}};
    for (const auto &c : cases) {
        Enter(Preview->mskPreviewPercentage, c.text);
        EXPECT_EQ(Preview->GetViewer()->ZoomSetting(), TppZoomSetting::zsPercentage) << c.text;
        EXPECT_EQ(Preview->GetViewer()->ZoomPercentage(), c.zoom) << c.text;
        EXPECT_EQ(Preview->mskPreviewPercentage->text(), QString::number(c.zoom) + " %");
        // A typed zoom belongs to none of the buttons. Even "abc", which ends at 100, leaves the
        // 100 % button unchecked.
        EXPECT_FALSE(Preview->spbPreviewWhole->isChecked() || Preview->spbPreviewWidth->isChecked()
                     || Preview->spbPreview100Percent->isChecked());
    }
    Preview->spbPreviewWidth->click();
    EXPECT_EQ(Preview->GetViewer()->ZoomSetting(), TppZoomSetting::zsPageWidth);
    EXPECT_FALSE(Preview->spbPreviewWhole->isChecked());
}

TEST_F(PrintPreviewTest, PagesAndKeys)
{
    Open();
    Preview->spbPreviewNext->click();
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(Preview->mskPreviewPage->text(), "2");
    Preview->spbPreviewLast->click();
    EXPECT_EQ(Page(), 3);
    Preview->spbPreviewPrior->click();
    EXPECT_EQ(Page(), 2);
    Preview->spbPreviewFirst->click();
    EXPECT_EQ(Page(), 1);
    Enter(Preview->mskPreviewPage, "3");
    EXPECT_EQ(Page(), 3);
    Enter(Preview->mskPreviewPage, "9"); // no such page
    EXPECT_EQ(Page(), 3);

    // The rows build on each other. From page 3, Home goes to 1, PageDown to 2, End to 3 and
    // PageUp back to 2; PageDown with Ctrl and P without it then leave page 2 as it is. Changing
    // the order changes the expected pages.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } keys[] = {{Qt::Key_Home, Qt::NoModifier, 1},     {Qt::Key_PageDown, Qt::NoModifier, 2},
                {Qt::Key_End, Qt::NoModifier, 3},      {Qt::Key_PageUp, Qt::NoModifier, 2},
                {Qt::Key_PageDown, Qt::ControlModifier, 2}, {Qt::Key_P, Qt::NoModifier, 2}};
    for (const auto &k : keys) {
        KeyClick(Preview, k.key, k.modifiers);
        EXPECT_EQ(Page(), k.page) << k.key;
    }
    // The edits share the keys.
    KeyClick(Preview->mskPreviewPage, Qt::Key_Home);
    EXPECT_EQ(Page(), 1);
    // The plain P in the table must not have started a print.
    EXPECT_EQ(Dialog->Shown, 0);

    // At 400 percent the page is larger than the window, so there is room to scroll both ways.
    Enter(Preview->mskPreviewPercentage, "400");
    TppViewer *viewer = Preview->GetViewer();
    const int top = viewer->VerticalScrollPosition();
    // Down is tried before Up because the view may stand at the top, where Up could not move it.
    // Up must then undo the step exactly.
    KeyClick(Preview, Qt::Key_Down);
    EXPECT_GT(viewer->VerticalScrollPosition(), top);
    KeyClick(Preview, Qt::Key_Up);
    EXPECT_EQ(viewer->VerticalScrollPosition(), top);
    const int left = viewer->HorizontalScrollPosition();
    KeyClick(Preview, Qt::Key_Right);
    EXPECT_GT(viewer->HorizontalScrollPosition(), left);
    KeyClick(Preview, Qt::Key_Left);
    EXPECT_EQ(viewer->HorizontalScrollPosition(), left);
}

TEST_F(PrintPreviewTest, TheWheelScrollsByHalfItsDelta)
{
    Open();
    Enter(Preview->mskPreviewPercentage, "400");
    TppViewer *viewer = Preview->GetViewer();
    // Moves away from the top, so that the first turn, which scrolls up, is not stopped at the
    // edge.
    viewer->Scroll(0, 500);
    const int before = viewer->VerticalScrollPosition();
    QWidget *viewport = viewer->PreviewWidget()->findChild<QGraphicsView *>()->viewport();
    // The second number is the distance from the starting position after all turns so far, not the
    // step of one turn. 120 scrolls up by 60, -120 brings the view back to 0, and -121 scrolls
    // down by 60, as the half of 121 is cut to a whole number.
    for (const auto &[delta, moved] : {std::pair{120, -60}, std::pair{-120, 0}, std::pair{-121, 60}}) {
        // A graphics view takes its wheel events through its viewport, so the event is sent there.
        // The pixel delta is left empty and the angle delta carries the turn.
        QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        EXPECT_EQ(viewer->VerticalScrollPosition(), before + moved) << delta;
    }
}

TEST_F(PrintPreviewTest, CtrlPPrintsWithTheDialogAndWithoutFileOrArchive)
{
    Open();
    // Printing to a file is off for the preview: the dialog is told so (and cancels here).
    Fixture.report->SetAllowPrintToFile(true);
    KeyClick(Preview, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Dialog->Shown, 1);
    // These are the values the dialog read from the producer while it was open, not the report's
    // values after the print.
    EXPECT_FALSE(Dialog->AllowPrintToFile);
    EXPECT_FALSE(Dialog->AllowPrintToArchive);
    // Open had switched the dialog off, so Ctrl+P itself must have switched it on.
    EXPECT_TRUE(Fixture.report->ShowPrintDialog());
    // While it printed the edits were disabled and Close read as the engine's cancel text.
    EXPECT_FALSE(Dialog->EditsEnabled);
    EXPECT_EQ(Dialog->CloseText, TppTexts::Cancel());
    // The dialog cancelled, so the form must also be restored when nothing was printed.
    EXPECT_TRUE(Preview->mskPreviewPage->isEnabled());
    EXPECT_TRUE(Preview->mskPreviewPercentage->isEnabled());
    EXPECT_EQ(Preview->spbPreviewClose->text(), "Close");
    // The button is as wide as its caption plus 30 pixels. It is measured anew, as the cancel text
    // stood there during the print.
    EXPECT_EQ(Preview->spbPreviewClose->width(),
              Preview->spbPreviewClose->fontMetrics().horizontalAdvance("Close") + 30);
}

TEST_F(PrintPreviewTest, WhileItPrintsTheFormWaitsAndOnlyCloseShowsTheArrow)
{
    Open();
    // -1 means that no cursor is set, which differs from a set arrow. The same list is expected
    // before and after the print, so the cursors must be taken off again and not merely changed
    // back to an arrow.
    const QList<int> none = {-1, -1, -1, -1};
    EXPECT_EQ(CursorsOf(Preview), none);
    KeyClick(Preview, Qt::Key_P, Qt::ControlModifier);
    // Stops here if the dialog never ran, since its list of cursors would then be empty.
    ASSERT_EQ(Dialog->Shown, 1);
    EXPECT_EQ(Dialog->Cursors, (QList<int>{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor, Qt::ArrowCursor}));
    EXPECT_EQ(CursorsOf(Preview), none);
}

TEST_F(PrintPreviewTest, CtrlPPrintsTheThreePagesThroughLp)
{
    // The fake lp keeps a copy of the document it is given.
    const QString printed = Dir.filePath("printed.pdf");
    // The loop leaves the last argument in "last", so the script copies the document whatever
    // options come before it.
    Dir.writeFile("bin/lp", "#!/bin/sh\nfor a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" \"" + QFile::encodeName(printed)
                                + "\"\n");
    QFile::setPermissions(Dir.filePath("bin/lp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder is put in front of the old PATH: the fake lp is found first, while the script
    // still finds cp in the system's folders.
    ScopedEnv path("PATH", QFile::encodeName(Dir.filePath("bin")) + ':' + qgetenv("PATH"));
    Open();
    // Makes StateDialog accept with the printer as device; otherwise it would cancel and lp would
    // not be called.
    Dialog->ToPrinter = true;
    KeyClick(Preview, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Dialog->Shown, 1);
    EXPECT_EQ(ReportFixture::PdfPages(printed), 3);
    EXPECT_EQ(Preview->FStatusBar->currentMessage(), "Printing page 3 of 3");
}

// Translates the engine's texts into Danish.
class DanishTexts : public QTranslator
{
public:
    QString translate(const char *AContext, const char *ASourceText, const char *, int) const override
    {
        // A null string means "not translated here", so Qt goes on to the next translator or the
        // source text. Texts of other contexts, and engine texts not named below, therefore stay
        // as they were.
        if (QLatin1String(AContext) != QLatin1String("ReportEngine"))
            return QString();
        if (QLatin1String(ASourceText) == QLatin1String("Close"))
            return QStringLiteral("Luk vinduet nu");
        if (QLatin1String(ASourceText) == QLatin1String("Next Page"))
            return QStringLiteral("Næste side");
        return QString();
    }
    // The base class reports a translator without a loaded file as empty, and Qt sends no language
    // change when an empty one is installed.
    bool isEmpty() const override { return false; }
};

TEST_F(PrintPreviewTest, ALanguageChangeReloadsTheHintsAndTheCloseCaption)
{
    Open();
    DanishTexts danish;
    QCoreApplication::installTranslator(&danish);
    // The change reaches the widgets through posted events; the second round handles what the
    // first one posted in turn.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Preview->spbPreviewNext->toolTip(), "Næste side");
    EXPECT_EQ(Preview->spbPreviewClose->text(), "Luk vinduet nu");
    // The Danish caption is longer, so a button that kept its old width would fail here.
    EXPECT_EQ(Preview->spbPreviewClose->width(),
              Preview->spbPreviewClose->fontMetrics().horizontalAdvance("Luk vinduet nu") + 30);
    // Removing the translator is a language change as well, and must bring the source texts back.
    QCoreApplication::removeTranslator(&danish);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Preview->spbPreviewNext->toolTip(), "Next Page");
    EXPECT_EQ(Preview->spbPreviewClose->text(), "Close");
}

TEST_F(PrintPreviewTest, AReportWithTheAutoSearchDialogShowsItsButton)
{
    // Set before Open, so that the form finds the switch on while it is being built and shown.
    Fixture.report->SetShowAutoSearchDialog(true);
    Open();
    EXPECT_FALSE(Preview->spbAutoSearch->isHidden());
    // The standard buttons move to the right to make room; without the dialog they start at 0.
    EXPECT_GT(Preview->pnlStandardButtons->x(), 0);
}

TEST_F(PrintPreviewTest, TheStatusBarShowsTheViewersStatus)
{
    Open();
    // Calls the handler by hand while nothing is being printed: it must be assigned and cope with
    // an idle viewer.
    Preview->GetViewer()->OnStatusChange(Preview->GetViewer());
    auto scripted = std::make_unique<ScriptedDialog>();
    ScriptedDialog *dialog = scripted.get();
    TppCustomPrintDialog::Install(std::move(scripted));
    // Printing to a PDF file takes the report through its three pages without a printer. Open had
    // switched the dialog off, so it is switched on again below to give this answer.
    dialog->Answer.DeviceType = TppDevices::PDFFile;
    dialog->Answer.TextFileName = Dir.filePath("status.pdf");
    Fixture.report->SetAllowPrintToFile(true);
    Fixture.report->SetShowPrintDialog(true);
    Preview->GetViewer()->Print();
    // The last message stays in the bar after the print has ended.
    EXPECT_EQ(Preview->FStatusBar->currentMessage(), "Printing page 3 of 3");
}

TEST_F(PrintPreviewTest, TheExportActionsSetTheSwitchesAndCallTheGlue)
{
    Open();
    // No file info and no settings object: the glue raises, after the switches were set.
    Fixture.report->SetShowPrintDialog(true);
    // Excel must turn off both the print dialog and the archive. Before each action the switches
    // to be checked hold the opposite value, so a check proves that the action set them.
    EXPECT_EQ(MessageOf([&] { Preview->Excel(); }), "TReportBuilderComponent.Excel: Needed global object not assigned!");
    EXPECT_FALSE(Fixture.report->ShowPrintDialog());
    EXPECT_FALSE(Fixture.report->AllowPrintToArchive());

    Fixture.report->SetAllowPrintToArchive(true);
    EXPECT_EQ(MessageOf([&] { Preview->Save2File(); }),
              "TReportBuilderComponent.Save2File: Needed global object not assigned!");
    EXPECT_TRUE(Fixture.report->ShowPrintDialog());
    EXPECT_FALSE(Fixture.report->AllowPrintToArchive());

    // Save2File left the dialog on; turning it off here makes EMail show that it switches it on
    // itself.
    Fixture.report->SetShowPrintDialog(false);
    EXPECT_EQ(MessageOf([&] { Preview->EMail(); }), "TReportBuilderComponent.Email: Needed global object not assigned!");
    EXPECT_TRUE(Fixture.report->ShowPrintDialog());

    // With the file info the Excel action exports the laid-out sheet.
    ScopedCurrentFolder current(Dir.path());
    GetFileInfo()->Init(Dir.path());
    Preview->Excel();
    EXPECT_EQ(Opener.OpenedFiles(), QStringList{Dir.filePath("Report.xlsx")});

    // Without a report Excel and Save2File do nothing.
    Preview->GetViewer()->SetReport(nullptr);
    Preview->Excel();
    Preview->Save2File();
    // The one opened file is still that of the Excel call above.
    EXPECT_EQ(Opener.Opened.size(), 1);
}

TEST_F(PrintPreviewTest, ABusyReportGetsNoExport)
{
    Open();
    GetFileInfo()->Init(Dir.path());
    // Creates the settings object. With it and the file info in place the missing-object error
    // cannot be what stops an action, so only the running print is left to do so.
    Settings();
    bool tried = false;
    // The print dialog runs while the report prints: the actions must do nothing then.
    auto scripted = std::make_unique<StateDialog>();
    // This dialog gets no preview, printer or file name, so it notes nothing about the form and
    // cancels.
    TppCustomPrintDialog::Install(std::move(scripted));
    Fixture.report->OnPrintDialogClose = [&](TObject *) {
        Preview->Excel();
        Preview->Save2File();
        Preview->EMail();
        tried = true;
    };
    Fixture.report->SetShowPrintDialog(true);
    Preview->GetViewer()->Print();
    // Without this check the test would also pass if the handler had never been called.
    EXPECT_TRUE(tried);
    EXPECT_TRUE(Opener.Opened.isEmpty());
}

TEST_F(PrintPreviewTest, TheCloseButtonAndClosingFreeTheForm)
{
    Open();
    Preview->spbPreviewClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Preview.isNull());
}

TEST_F(PrintPreviewTest, InAnMdiMainWindowItIsASubWindowFillingTheArea)
{
    QMainWindow window;
    auto *area = new QMdiArea(&window);
    window.setCentralWidget(area);
    window.resize(1000, 700);
    window.show();
    // Has to come before Open, as the preview picks its place from the main form when it is shown.
    TTForm::SetMainForm(&window);
    Open();
    // The MDI area wraps the form in a sub window, which is therefore its parent.
    auto *sub = qobject_cast<QMdiSubWindow *>(Preview->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->mdiArea(), area);
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize()) << "cannot be sized";
    // In the area it opens at page width, unlike the whole page of the free window.
    EXPECT_EQ(Preview->GetViewer()->ZoomSetting(), TppZoomSetting::zsPageWidth);
    EXPECT_TRUE(Preview->spbPreviewWidth->isChecked());
    // Activated after the main window grew, it fills the area again.
    window.resize(1100, 800);
    // Lets the layout give the area its new size before the sub window is activated and measures
    // it.
    QApplication::processEvents();
    // The sub window is already active, and activating it again would change nothing. Taking the
    // activation away first makes the next call a real one.
    area->setActiveSubWindow(nullptr);
    area->setActiveSubWindow(sub);
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
    // The whole main window was 1000 wide before, so a greater width proves that the sub window
    // grew.
    EXPECT_GT(sub->width(), 1000);
    for (QAction *action : sub->systemMenu()->actions()) {
        // Menu texts carry "&" before their shortcut letter; without removing it "&Move" would
        // slip past the comparison.
        const QString text = action->text().remove(u'&');
        EXPECT_NE(text, "Move");
        EXPECT_NE(text, "Size");
    }
    // Closing the frame must close and free the preview inside it, not just the sub window.
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Preview.isNull());
}

} // namespace
