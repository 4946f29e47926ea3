/*
 * Shows the stored error reports in a sorted grid with the full report text beside it, and lets
 * the user search, delete, open the screenshot of a report or mail it to support. Rows travel from
 * the ErrorLog table of the database through FillRow into the in-memory FTable, then through
 * FModel and the sorting FSorted to FGrid. Work on the current row starts at CurrentTableRow,
 * which maps the grid's position back to FTable; the caller then moves FTable's record pointer
 * there before it reads fields. That pointer is shared by the methods, so none may rely on where
 * another left it. Screenshots are not held in FTable and are read from the database by report
 * number when needed.
 */
#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include "services/DialogProvider.h"
#include "services/ErrorLogFX.h"
#include "services/SystemCL.h"
#include "services/ColorCL.h"
#include "services/ui/DMStyleRepository.h"

#include "business/HotelSetupTX.h"
#include "framework/BaseX.h"
#include "framework/DeploymentSettings.h"
#include "framework/FileCL.h"
#include "framework/StringCL.h"
#include "framework/SystemClassComponent.h"
#include "framework/ui/FormCL.h"

#include "mail/ui/OrvantaEmailerCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/os/DynamicLibrary.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>

#include <optional>

namespace {

// Holds the report's ErrorLogNumber. The column is hidden, yet it is the key for sorting,
// deleting, mailing and fetching the screenshot.
const QString FieldFollowUpNumber = QStringLiteral("FollowUpNumber");

// The grid's view of the table: sorted, the date as a date, the time as hours and minutes,
// the flags as check boxes.
class TErrorLogGridModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Reshapes what is displayed and leaves the edit role as the source gives it. Sorting uses the
    // edit role, so rows are ordered by raw values and not by the formatted date text.
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        // The cast is unchecked: this proxy must be given a TDataSetTableModel as its source, as
        // BuildLayout does.
        const TDataSetTableModel *model = static_cast<const TDataSetTableModel *>(sourceModel());
        const TField *field = model->FieldOfColumn(AIndex.column());
        if (!field)
            return QSortFilterProxyModel::data(AIndex, ARole);
        const QString name = field->FieldName();
        const bool flag = name == QLatin1String("Silently") || name == QLatin1String("Mailed");
        if (flag && ARole == Qt::CheckStateRole)
            return QSortFilterProxyModel::data(AIndex, Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
        if (ARole != Qt::DisplayRole)
            return QSortFilterProxyModel::data(AIndex, ARole);
        // An empty display value leaves the check box standing alone, with no text next to it.
        if (flag)
            return QVariant();
        if ((name == QLatin1String("Date") || name == QLatin1String("Time")) && model->DataSet()) {
            // AIndex counts rows in sorted order while RowValue takes the table's order; without
            // mapToSource a row would show the date of another one.
            const Variant value = model->DataSet()->RowValue(mapToSource(AIndex).row(), *field);
            if (value.IsNull())
                return QString();
            // In these formats nn is the minutes, so 14:05:59 is shown as 14:05. The seconds
            // appear in the info bar instead.
            return FormatDateTime(name == QLatin1String("Date") ? QStringLiteral("ddddd") : QStringLiteral("hh:nn"),
                                  value.ToDateTime());
        }
        return QSortFilterProxyModel::data(AIndex, ARole);
    }
};

} // namespace

// The order of the three calls matters: BuildLayout hands FTable to the model, and UpdateView
// needs both the filled-in widgets and the table.
TfrmErrorLogView::TfrmErrorLogView(TOwner AOwner) : FOwner(AOwner)
{
    setWindowTitle(QStringLiteral("E Message view"));
    // Closing the form deletes it, so it must live on the heap and no pointer to it may be used
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    CreateTable();
    BuildLayout();
    UpdateView();
}

// FTable is a member and is freed before the base class deletes its child objects, FModel among
// them. Detaching the table first keeps the model from holding a pointer to a freed table in
// between.
TfrmErrorLogView::~TfrmErrorLogView()
{
    if (FModel)
        FModel->SetDataSet(nullptr);
}

// Defines the in-memory copy of the reports. Date and Time hold the two halves of one timestamp,
// and HTMLText holds the whole stored note, whether it is HTML or plain text.
void TfrmErrorLogView::CreateTable()
{
    FTable = std::make_unique<TClientDataSet>();
    FTable->FieldDefs().Add(QStringLiteral("Date"), TFieldType::ftDateTime, 0, false);
    FTable->FieldDefs().Add(QStringLiteral("Time"), TFieldType::ftTime, 0, false);
    FTable->FieldDefs().Add(QStringLiteral("Description"), TFieldType::ftString, 200, false);
    FTable->FieldDefs().Add(QStringLiteral("HTMLText"), TFieldType::ftMemo, 0, false);
    FTable->FieldDefs().Add(QStringLiteral("User"), TFieldType::ftString, 50, false);
    FTable->FieldDefs().Add(FieldFollowUpNumber, TFieldType::ftInteger, 0, false);
    FTable->FieldDefs().Add(QStringLiteral("ProgramPart"), TFieldType::ftString, 20, false);
    FTable->FieldDefs().Add(QStringLiteral("SystemDate"), TFieldType::ftString, 30, false);
    FTable->FieldDefs().Add(QStringLiteral("Silently"), TFieldType::ftBoolean, 0, false);
    FTable->FieldDefs().Add(QStringLiteral("Mailed"), TFieldType::ftBoolean, 0, false);
    FTable->CreateDataSet();
    // The rows are a copy for display and are not written back from here, so no log of changes is
    // kept for them.
    FTable->SetLogChanges(false);
    // This changes the label alone; FieldByName still needs the field's real name.
    FTable->FieldByName(FieldFollowUpNumber)->SetDisplayLabel(QStringLiteral("No"));
    FTable->FieldByName(QStringLiteral("Silently"))->SetDisplayLabel(QStringLiteral("Silent"));
}

// Creates the widgets, the chain of models and the connections. It reads nothing from the
// database; the rows come later from UpdateView.
void TfrmErrorLogView::BuildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(FSplitter);

    auto *left = new QWidget(FSplitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(left);
    bar->setObjectName(QStringLiteral("pnlOlderMessages"));
    bar->setAutoFillBackground(true);
    // The selector by object name limits the grey to the bar; a bare background rule would also
    // pass to the label and the buttons inside it.
    bar->setStyleSheet(QStringLiteral("#pnlOlderMessages { background: grey; }"));
    auto *barLayout = new QHBoxLayout(bar);
    FInfo = new QLabel(bar);
    FInfo->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    FSearchButton = new QPushButton(QStringLiteral("&Search"), bar);
    FSearchButton->setObjectName(QStringLiteral("SearchButton"));
    FDeleteButton = new QPushButton(QStringLiteral("&Delete Selection"), bar);
    FDeleteButton->setObjectName(QStringLiteral("Button1"));
    barLayout->addWidget(FInfo, 1);
    barLayout->addWidget(FSearchButton);
    barLayout->addWidget(FDeleteButton);
    leftLayout->addWidget(bar);

    FModel = new TDataSetTableModel(FTable.get(), this);
    FSorted = new TErrorLogGridModel(this);
    FSorted->setSourceModel(FModel);
    // Sorting must use the raw values: by display text, dates would sort as strings and the flag
    // columns, whose text is empty, would not sort at all.
    FSorted->setSortRole(Qt::EditRole);
    FGrid = new QTableView(left);
    FGrid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    FGrid->setModel(FSorted);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for deletion, while details, screenshot and mail work on the
    // current row.
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    leftLayout->addWidget(FGrid, 1);

    auto *right = new QWidget(FSplitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    FDetailsCaption = new QLabel(QStringLiteral("   Details"), right);
    QFont captionFont(QStringLiteral("Bookman Old Style"), 16);
    captionFont.setBold(true);
    FDetailsCaption->setFont(captionFont);
    rightLayout->addWidget(FDetailsCaption);
    FDetails = new QPlainTextEdit(right);
    FDetails->setObjectName(QStringLiteral("memErrors"));
    FDetails->setReadOnly(true);
    // Courier New at 10 points (13 pixels), through the font table: the system's fixed font
    // differs from machine to machine.
    QFont detailsFont(QStringLiteral("Courier New"));
    detailsFont.setPixelSize(13);
    FDetails->setFont(detailsFont);
    FDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    FDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rightLayout->addWidget(FDetails, 1);

    // The header style belongs to the shared style repository, so the white text set here is also
    // seen by other users of that style.
    DMStyleRepository()->cxStyleHeader.TextColor = clWhite;
    ApplyHeaderStyle();
    FDetailsCaption->setStyleSheet(QStringLiteral("color: blue;"));
    // Without mouse tracking a widget receives move events only while a button is pressed, and the
    // event filter would not see the mouse merely passing over.
    FDetailsCaption->setMouseTracking(true);
    FDetailsCaption->installEventFilter(this);
    bar->setMouseTracking(true);
    bar->installEventFilter(this);
    FInfo->setMouseTracking(true);
    FInfo->installEventFilter(this);
    // The connection must come after setModel, which gives the grid a new selection model; one
    // made to an earlier selection model would no longer report row changes.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { OnCurrentRowChanged(); });
    connect(FSearchButton, &QPushButton::clicked, this, [this] { SearchButtonClick(); });
    connect(FDeleteButton, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(FGrid, &QTableView::doubleClicked, this, [this] { ShowScreenDump(); });
    FEmailItem = new QAction(QStringLiteral("Email"), FGrid);
    FGrid->addAction(FEmailItem);
    // With this policy the grid's own actions, here the Email item, form its context menu.
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(FEmailItem, &QAction::triggered, this, [this] { EmailClick(); });
}

// Stores the colour and also writes it to the shared header style, then refreshes the two places
// that show it. The caption gets it as a style sheet value, for instance "color: #0000ff;" for
// pure blue.
void TfrmErrorLogView::SetColor(int AColor)
{
    FColor = AColor;
    DMStyleRepository()->cxStyleHeader.Color = AColor;
    ApplyHeaderStyle();
    FDetailsCaption->setStyleSheet(QStringLiteral("color: %1;").arg(TColorCL::ToQColor(AColor).name()));
}

// The style sheet is a text made from the repository's values at this moment, so this must be
// called again after each change to cxStyleHeader.
void TfrmErrorLogView::ApplyHeaderStyle()
{
    const TcxStyle &header = DMStyleRepository()->cxStyleHeader;
    FGrid->horizontalHeader()->setFont(header.Font);
    FGrid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: %2; }")
            .arg(TColorCL::ToQColor(header.Color).name(), TColorCL::ToQColor(header.TextColor).name()));
}

// The test is case-sensitive: a note with "<html>" in small letters is parsed as a plain report.
// AToday is used for HTML reports alone.
TErrorLogReportFields TfrmErrorLogView::ReportFields(const QString &ANote, const QString &AToday)
{
    if (ANote.contains(QLatin1String("<HTML>")))
        return ErrorLogReport::ParseHtmlReport(ANote, AToday);
    return ErrorLogReport::ParsePlainReport(ANote);
}

// Gives the line to scroll to, counted from 1: 30 past the zero-based index of the last "Call
// Stack:" line, but at most the number of lines. With 100 lines and the heading at index 40 the
// answer is 70; at index 90 it is 100. Without a heading the index stays -1, which gives 29, or
// the last line of a shorter text.
int TfrmErrorLogView::DetailsScrollLine(const QStringList &ALines)
{
    qsizetype index = -1;
    for (qsizetype i = ALines.size() - 1; i >= 0; --i)
        if (ALines[i].contains(QLatin1String("Call Stack:"))) {
            index = i;
            break;
        }
    return static_cast<int>(std::min<qsizetype>(index + 30, ALines.size()));
}

// Counts the reports of one calendar day in the database, independent of the rows in FTable. The
// answer is 0 when the query returns no row.
int TfrmErrorLogView::GetErrorLogCount(TDateTime ADay)
{
    TXState state = TXState::Get(QStringLiteral("TfrmErrorLogView.GetErrorLogCount"), {}, false);
    int count = 0;
    try {
        // The query lives inside the try block, so it is destroyed before the state it uses is
        // dropped, on success as well as on an exception.
        TBaseQuery query(nullptr, state);
        // NOLOCK reads without waiting for other transactions, so the count can include reports
        // that are not committed yet.
        query.SQL().Add(QStringLiteral("/*") + query.ClassName()
                        + QStringLiteral(".GetErrorLogCount*/ SELECT Count(*) FROM ErrorLog  WITH (NOLOCK) WHERE 1=1"));
        // Style 112 turns the column into yyyymmdd text, the same form as the parameter. The time
        // of day falls away, so a report from 23:59 still counts for its day.
        query.SQL().Add(QStringLiteral(" AND CONVERT(VARCHAR(8),[date],112)='%1'").arg(FormatDateTime(QStringLiteral("yyyymmdd"), ADay)));
        query.Open();
        if (!query.Eof())
            count = query.Fields(0)->AsInteger();
    } catch (...) {
        TXState::Drop(state, false);
        throw;
    }
    TXState::Drop(state, false);
    return count;
}

// Copies the reports in the three listed states into FTable. A report that raises an Exception is
// shown as a message and left out, and the others still load.
void TfrmErrorLogView::FillRows()
{
    const QString today = DateToStr(Date());
    TErrorLogFX errorLog;
    errorLog.SelectErrorLogs(TErrorLogStateSet{TErrorLogState::eltNone, TErrorLogState::eltPending, TErrorLogState::eltSendt});
    errorLog.Open();
    while (!errorLog.Eof()) {
        try {
            FillRow(errorLog, today);
        } catch (const Exception &E) {
            // The failure may come before Append, when there is nothing to undo, or after it, when
            // a half-filled row is open and must be discarded before the next Append.
            if (FTable->State() == TDataSetState::dsInsert)
                FTable->Cancel();
            TDialog::MessageDLGCenter(E.Message());
        }
        // This stands outside the try block so that a failed report is passed too; otherwise the
        // loop would meet the same report again without end.
        errorLog.Next();
    }
}

void TfrmErrorLogView::FillRow(TDataSet &AErrorLog, const QString &AToday)
{
    TDataSet &errorLog = AErrorLog;
    {
        const TDateTime when = errorLog.FieldByName(QStringLiteral("Date"))->AsDateTime();
        const QString note = errorLog.FieldByName(QStringLiteral("Note"))->AsString();
        // The note is parsed before Append, so a parser failure leaves no open row behind.
        const TErrorLogReportFields fields = ReportFields(note, AToday);
        FTable->Append();
        FTable->FieldByName(FieldFollowUpNumber)->SetAsInteger(errorLog.FieldByName(QStringLiteral("ErrorLogNumber"))->AsInteger());
        // The timestamp is split into day and time for two separate columns; UpdateInfoBar joins
        // them again.
        FTable->FieldByName(QStringLiteral("Date"))->SetAsDateTime(DateOf(when));
        FTable->FieldByName(QStringLiteral("Time"))->SetAsDateTime(TimeOf(when));
        FTable->FieldByName(QStringLiteral("HTMLText"))->SetAsString(note);
        FTable->FieldByName(QStringLiteral("Mailed"))
            ->SetAsBoolean(errorLog.FieldByName(QStringLiteral("State"))->AsInteger() == int(TErrorLogState::eltSendt));
        FTable->FieldByName(QStringLiteral("Description"))->SetAsString(fields.Description);
        FTable->FieldByName(QStringLiteral("User"))->SetAsString(fields.User);
        FTable->FieldByName(QStringLiteral("ProgramPart"))->SetAsString(fields.ProgramPart);
        FTable->FieldByName(QStringLiteral("SystemDate"))->SetAsString(fields.SystemDate);
        FTable->FieldByName(QStringLiteral("Silently"))->SetAsBoolean(fields.Silently);
        FTable->Post();
    }
}

// Reloads everything from the database. It runs at construction and after a deletion, and puts
// sorting, column order and the current row back to their defaults.
void TfrmErrorLogView::UpdateView()
{
    // The model is detached while the table is emptied and refilled, so the grid does not read
    // rows that are still being built.
    FModel->SetDataSet(nullptr);
    FTable->EmptyDataSet();
    FillRows();
    FModel->SetDataSet(FTable.get());
    const int numberColumn = FTable->FieldByName(FieldFollowUpNumber)->Index();
    // The highest number comes first, which puts the report stored with the highest ErrorLogNumber
    // in the top row.
    FSorted->sort(numberColumn, Qt::DescendingOrder);
    FGrid->setColumnHidden(numberColumn, true);
    FGrid->setColumnHidden(FTable->FieldByName(QStringLiteral("HTMLText"))->Index(), true);
    QHeaderView *header = FGrid->horizontalHeader();
    int visual = 0;
    for (const char *name : {"Date", "Time", "Silently", "ProgramPart", "User", "Description", "SystemDate", "Mailed"})
        header->moveSection(header->visualIndex(FTable->FieldByName(QString::fromLatin1(name))->Index()), visual++);
    if (FSorted->rowCount() > 0)
        FGrid->setCurrentIndex(FSorted->index(0, 0));
    UpdateInfoBar();
}

// Answers the zero-based row in FTable, or -1 when the grid has no current row. SetRecNo counts
// from 1, so callers pass row + 1: table row 0 is record 1.
int TfrmErrorLogView::CurrentTableRow() const
{
    const QModelIndex current = FGrid->currentIndex();
    return current.isValid() ? FSorted->mapToSource(current).row() : -1;
}

// Both counts use the hotel's system date, not the computer's clock. "Last message" is the time of
// the current row, which is the top one when UpdateView calls; without a row that part is left
// out.
void TfrmErrorLogView::UpdateInfoBar()
{
    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    QString text = QStringLiteral("Received yesterday: %1   Received today: ").arg(GetErrorLogCount(IncDay(systemDate, -1)))
                   + QString::number(GetErrorLogCount(systemDate));
    const int row = CurrentTableRow();
    if (row >= 0) {
        FTable->SetRecNo(row + 1);
        const TDateTime when = ComposeDateTime(FTable->FieldByName(QStringLiteral("Date"))->AsDateTime(),
                                               FTable->FieldByName(QStringLiteral("Time"))->AsDateTime());
        text += QStringLiteral("    Last message: ") + FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn:ss"), when);
    }
    FInfo->setText(text);
}

void TfrmErrorLogView::OnCurrentRowChanged()
{
    ShowDetails();
}

// Shows the note of the current row and scrolls towards its last call stack, or clears the pane
// when there is no row.
void TfrmErrorLogView::ShowDetails()
{
    const int row = CurrentTableRow();
    if (row < 0) {
        FDetails->clear();
        return;
    }
    FTable->SetRecNo(row + 1);
    const QString text = FTable->FieldByName(QStringLiteral("HTMLText"))->AsString();
    FDetails->setPlainText(text);
    const int line = DetailsScrollLine(text.split(QLatin1Char('\n')));
    // DetailsScrollLine counts from 1 and blocks from 0, so its answer 70 leads to block 69.
    const QTextBlock block = FDetails->document()->findBlockByNumber(std::max(0, line - 1));
    QTextCursor cursor(block);
    FDetails->setTextCursor(cursor);
    FDetails->ensureCursorVisible();
}

// A cancelled dialog ends silently. The message also appears when the grid has no current row,
// since Search answers false then too.
void TfrmErrorLogView::SearchButtonClick()
{
    TInputQueryRequest request;
    request.Caption = QStringLiteral("Free text search on all fields");
    request.Prompt = QStringLiteral("What do you want to find?");
    QString text;
    if (!TDialogProvider::Installed(request.Prompt).InputQuery(request, text))
        return;
    if (!Search(text))
        TDialog::MessageDLGCenter(QStringLiteral("No matching text found. Try to do your search from the top."));
}

// Goes through the rows in the table's order, from the current one, which is included, to the
// last. A field matches when its text begins with AText in upper or lower case: "acc" finds
// "Access violation" but not "No access". On a match that row becomes current and its details are
// shown.
bool TfrmErrorLogView::Search(const QString &AText)
{
    const int start = CurrentTableRow();
    if (start < 0)
        return false;
    FGrid->setUpdatesEnabled(false);
    // The guard turns repainting on again at every exit, including an exception from reading a
    // field; without it the grid would stay frozen.
    const auto repaint = qScopeGuard([this] { FGrid->setUpdatesEnabled(true); });
    const QStringList names = {QStringLiteral("Date"),        QStringLiteral("Time"),     QStringLiteral("Description"),
                               QStringLiteral("HTMLText"),    QStringLiteral("User"),     FieldFollowUpNumber,
                               QStringLiteral("ProgramPart"), QStringLiteral("SystemDate"), QStringLiteral("Silently"),
                               QStringLiteral("Mailed")};
    for (int row = start; row < FTable->RecordCount(); ++row) {
        FTable->SetRecNo(row + 1);
        for (const QString &name : names) {
            QString text = FTable->FieldByName(name)->AsString();
            // Tags are removed first, since otherwise an HTML note would begin with markup and its
            // first words could not match.
            if (name == QLatin1String("HTMLText"))
                text = TString::StripHTMLTags(text);
            if (text.startsWith(AText, Qt::CaseInsensitive)) {
                FGrid->setCurrentIndex(FSorted->mapFromSource(FModel->index(row, 0)));
                return true;
            }
        }
    }
    // The loop has moved the table's record pointer; after a miss it goes back to the row that is
    // still current in the grid.
    FTable->SetRecNo(start + 1);
    return false;
}

// Collects the report numbers of the selected rows, in the reverse of the order selectedRows
// gives. It moves FTable's record pointer and does not put it back.
QStringList TfrmErrorLogView::SelectedNumbers() const
{
    const QModelIndexList selected = FGrid->selectionModel()->selectedRows();
    QStringList numbers;
    for (qsizetype i = selected.size() - 1; i >= 0; --i) {
        FTable->SetRecNo(FSorted->mapToSource(selected[i]).row() + 1);
        numbers << FTable->FieldByName(FieldFollowUpNumber)->AsString();
    }
    return numbers;
}

// Deletes the selected reports from the database and reloads the view. Without a selection nothing
// happens.
void TfrmErrorLogView::Button1Click()
{
    const QStringList numbers = SelectedNumbers();
    if (numbers.isEmpty())
        return;
    TXState state = TXState::Get(QStringLiteral("TfrmErrorLogView.Delete"), {}, false);
    try {
        TErrorLogFX errorLog(nullptr, state);
        // The numbers go as one comma-separated list, such as 17,12,9, so the whole selection is
        // deleted in one call.
        errorLog.DeleteCsv(numbers.join(QLatin1Char(',')));
    } catch (...) {
        TXState::Drop(state, false);
        // The view is reloaded after a failure as well, so the grid shows what the database really
        // holds before the exception goes on.
        UpdateView();
        throw;
    }
    // True is passed only here, after the deletion has gone through; the failure path passes
    // false.
    TXState::Drop(state, true);
    UpdateView();
}

// Reads the screenshot and the note afresh by number. Both come back empty when the report no
// longer exists, for instance because another user deleted it after the grid was filled.
void TfrmErrorLogView::ReadStoredRow(int ANumber, QByteArray &AScreenDump, QString &ANote)
{
    TBaseQuery query;
    query.SQL().SetText(QStringLiteral("SELECT ScreenDump, Note FROM ErrorLog WHERE ErrorLogNumber = %1").arg(ANumber));
    query.Open();
    AScreenDump = query.Eof() ? QByteArray() : query.Fields(0)->AsBytes();
    ANote = query.Eof() ? QString() : query.Fields(1)->AsString();
}

// Writes the current report's screenshot to a file and opens it in an outside viewer. Answers the
// file's name, or an empty string without a current row; failures to create or write the file
// raise an exception.
QString TfrmErrorLogView::ShowScreenDump()
{
    const int row = CurrentTableRow();
    if (row < 0)
        return {};
    FTable->SetRecNo(row + 1);
    QByteArray bytes;
    QString note;
    ReadStoredRow(FTable->FieldByName(FieldFollowUpNumber)->AsInteger(), bytes, note);
    // The folder stays while the view is open (an outside viewer may still show the picture)
    // and goes with the view: closing it, or the program's end, which frees it.
    auto folder = std::make_unique<QTemporaryDir>(TFileCL::TempPath() + QStringLiteral("ScreenDump-XXXXXX"));
    if (!folder->isValid())
        throw EOrvantaException(QStringLiteral("TfrmErrorLogView.ShowScreenDump: No folder for the screenshot: ")
                                + folder->errorString());
    // The name must be taken before the next line, which moves the folder into the view's list and
    // leaves the local pointer null.
    const QString fileName = folder->filePath(QStringLiteral("ScreenDump.png"));
    FScreenDumpFolders.push_back(std::move(folder));
    QFile file(fileName);
    // Each call has a fresh folder, so NewOnly does not collide with an earlier screenshot. A
    // write of fewer bytes than given counts as a failure.
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw EOrvantaException(QStringLiteral("TfrmErrorLogView.ShowScreenDump: ") + file.errorString());
    // Closing writes out what is still buffered; the viewer could otherwise open an incomplete
    // picture.
    file.close();
    constexpr int ShowMaximized = 3;
    TSystemCL::QZExecuteFile(fileName, QString(), QString(), ShowMaximized, 0, true);
    return fileName;
}

QString TfrmErrorLogView::SupportLogFileName(const QString &ALauncherFolder, const QString &AProgramPart, TDateTime ADate)
{
    // The part comes from a stored report, and the file goes to an outside mailbox: nothing
    // outside the log folder.
    if (AProgramPart.contains(QLatin1Char('/')) || AProgramPart.contains(QLatin1Char('\\'))
        || AProgramPart.contains(QLatin1String("..")) || AProgramPart.startsWith(QLatin1Char('.')))
        return {};
    const qsizetype dot = AProgramPart.indexOf(QLatin1Char('.'));
    const QString part = dot < 0 ? AProgramPart : AProgramPart.left(dot);
    if (part.isEmpty())
        return {};
    return ALauncherFolder + QStringLiteral("/Logs/") + part + QLatin1Char('/')
           + FormatDateTime(QStringLiteral("yyyymmdd"), ADate) + QLatin1Char('.') + part + QStringLiteral(".log");
}

// A missing setting and a blank one are treated alike: the user is told which setting to fill in,
// and no mail is built.
void TfrmErrorLogView::EmailClick()
{
    const std::optional<QString> mailbox = TDeploymentSettings::Find(QString::fromUtf16(SupportMailboxSetting));
    if (!mailbox || mailbox->trimmed().isEmpty()) {
        TDialog::MessageDLGCenter(QStringLiteral("No mail to support: the deployment setting %1 (section [Deployment] of %2) "
                                                 "names no support mailbox.")
                                      .arg(QString::fromUtf16(SupportMailboxSetting), TDeploymentSettings::FileName()));
        return;
    }
    TOrvantaEmailerCL emailer;
    SendSupportMail(emailer, mailbox->trimmed());
}

// Mails the current report with its note, screenshot and, if present, the log file of that day.
// Answers false without a current row, otherwise what Send answers; an exception from the second
// attempt reaches the caller.
bool TfrmErrorLogView::SendSupportMail(TOrvantaEmailerCL &AEmailer, const QString &ASupportMailbox)
{
    const int row = CurrentTableRow();
    if (row < 0)
        return false;
    FTable->SetRecNo(row + 1);
    const int number = FTable->FieldByName(FieldFollowUpNumber)->AsInteger();
    const QString description = FTable->FieldByName(QStringLiteral("Description"))->AsString();
    const QString programPart = FTable->FieldByName(QStringLiteral("ProgramPart"))->AsString();
    const TDateTime date = FTable->FieldByName(QStringLiteral("Date"))->AsDateTime();

    const QString from = THotelSetupTX::Setting(TSetting::hsEMail);
    AEmailer.From = TMailAddress{from, from};
    AEmailer.Recipients = {TMailAddress{QString(), ASupportMailbox}};
    AEmailer.Subject = QStringLiteral("Orvanta Error - ") + description;
    AEmailer.Host = THotelSetupTX::Setting(TSetting::hsHost);
    AEmailer.UserName = THotelSetupTX::Setting(TSetting::hsUserId);
    AEmailer.Password = THotelSetupTX::Setting(TSetting::hsPassword);
    // Without a user name there is nothing to log in with.
    AEmailer.UseAuthentication = THotelSetupTX::SettingBool(TSetting::hsAuthentication) && !AEmailer.UserName.isEmpty();
    // The report (user, hotel, call stack, screenshot, log file) leaves the house: only over
    // TLS with a verified certificate, whatever the login.
    AEmailer.TLS = true;
    AEmailer.Port = SupportMailPort;

    QByteArray screenDump;
    QString note;
    ReadStoredRow(number, screenDump, note);
    AEmailer.AttachText(note, note.contains(QLatin1String("<HTML>")) ? QStringLiteral("Message.html")
                                                                     : QStringLiteral("Message.txt"));
    // The buffer reads straight from screenDump and does not copy it, so the array must stay alive
    // and unchanged while the stream is in use.
    QBuffer stream(&screenDump);
    stream.open(QIODevice::ReadOnly);
    AEmailer.AttachStream(stream, QStringLiteral("ScreenDump.png"));
    const QString logFile = SupportLogFileName(TDynamicLibrary::ProgramFolder(), programPart, date);
    // The test leaves out a log that does not exist, so the mail still goes without it.
    if (!logFile.isEmpty() && QFileInfo(logFile).isFile())
        AEmailer.AttachFile(logFile);

    try {
        return AEmailer.Send();
    } catch (const Exception &) {
        const uint16_t port = AEmailer.Port;
        const bool showEditor = AEmailer.ShowEditor;
        // Send's result is computed before the guard runs, so the retry uses the changed values,
        // and the emailer gets its port and editor setting back even if the retry throws.
        const auto restore = qScopeGuard([&] {
            AEmailer.Port = port;
            AEmailer.ShowEditor = showEditor;
        });
        AEmailer.Port = SupportMailRetryPort;
        // The second attempt sends without opening the mail editor again.
        AEmailer.ShowEditor = false;
        return AEmailer.Send();
    }
}

// A form without owner and parent is placed in the main window's MDI area when first shown. If
// there is no such area, it opens as an ordinary window.
void TfrmErrorLogView::setVisible(bool AVisible)
{
    if (AVisible && FOwner == TOwner::None && !parentWidget()) {
        auto *main = qobject_cast<QMainWindow *>(TTForm::MainForm());
        if (auto *area = main ? qobject_cast<QMdiArea *>(main->centralWidget()) : nullptr) {
            // This gives the form a parent, so the call caused by showMaximized fails the
            // parentWidget test above and goes to QWidget::setVisible; without that test the form
            // would be wrapped again and again.
            QMdiSubWindow *frame = area->addSubWindow(this);
            // Closing the frame deletes it together with the form inside it.
            frame->setAttribute(Qt::WA_DeleteOnClose);
            // Shows this form again, now inside the frame.
            frame->showMaximized();
            return;
        }
    }
    QWidget::setVisible(AVisible);
}

void TfrmErrorLogView::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Inside an MDI frame the form is not a window of its own, and the frame has been maximized
    // already.
    if (isWindow())
        setWindowState(windowState() | Qt::WindowMaximized);
    FGrid->setFocus();
    // The details were first filled while the form was still hidden; repeating it here scrolls to
    // the call stack with the pane on screen.
    ShowDetails();
}

// Moving the mouse over the caption, the bar or the info label gives the grid the keyboard focus.
// The event itself is passed on, not consumed.
bool TfrmErrorLogView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::MouseMove)
        FGrid->setFocus();
    return QWidget::eventFilter(AWatched, AEvent);
}
