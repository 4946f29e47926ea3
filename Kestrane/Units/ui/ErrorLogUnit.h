#pragma once

// The error-log viewer: the rows of the error log that the exception report writes, with the
// counts of yesterday and today, and the stored report of the current row in the details.

#include "Kestrane/Units/ErrorLogReport.h"

#include "platform/core/DateTime.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdint>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;
class TClientDataSet;
class TDataSet;
class TDataSetTableModel;
class TOrvantaEmailerCL;

// The deployment setting (section [Deployment] of the deployment file) that names the suite
// maker's support mailbox, the one recipient of the viewer's mail to support. No code carries
// a value of it.
inline constexpr char16_t SupportMailboxSetting[] = u"SupportMailbox";

class TfrmErrorLogView : public QWidget
{
public:
    // Who owns a viewer. One owned by the application (the launcher's) is a window of its own
    // in the normal style. An ownerless one becomes, when shown, an MDI child of the main form
    // (TTForm::MainForm) where that has an MDI area, and is a window of its own elsewhere.
    enum class TOwner
    {
        None,
        Application,
    };

    // Closing the window frees it (and the MDI child's frame). A program cannot refuse the
    // window manager's move and size commands here, so the window's system menu moves and
    // sizes it as any other.
    explicit TfrmErrorLogView(TOwner AOwner = TOwner::None);
    ~TfrmErrorLogView() override;

    // Showing an ownerless viewer while the main form has an MDI area puts it into a frame of
    // that area first, maximized there.
    void setVisible(bool AVisible) override;

    // The colour of the style repository's header style (which the grid's header shows, with
    // white text) and of the details caption.
    void SetColor(int AColor);
    // Kept only; the view filters nothing by them.
    void SetFromDate(TDateTime ADate) { FFromDate = ADate; }
    void SetToDate(TDateTime ADate) { FToDate = ADate; }
    // Reloads the rows of the error log whose state is any of the three, with the fields of
    // their reports, then the info bar; the grid shows the newest row first and makes it the
    // current one.
    void UpdateView();

    // The number of error-log rows stored on ADay (its "yyyymmdd" as SQL Server's CONVERT
    // style 112 gives it), counted on a state from the pool.
    static int GetErrorLogCount(TDateTime ADay);
    // The fields of a stored report: an HTML report (one holding "<HTML>") through its text
    // runs (ErrorLogReport::ParseHtmlReport, AToday when it names no system date), any other
    // line by line.
    static TErrorLogReportFields ReportFields(const QString &ANote, const QString &AToday);
    // The line of the details memo to bring into view: that of the last "Call Stack:" (-1
    // without one) + 30, at most the line count.
    static int DetailsScrollLine(const QStringList &ALines);

    TClientDataSet *kbmMemTable1() const { return FTable.get(); }
    QTableView *cxGrid1DBTableView1() const { return FGrid; }
    QLabel *pnlOlderMessages() const { return FInfo; }
    QPlainTextEdit *memErrors() const { return FDetails; }
    QLabel *DetailsCaption() const { return FDetailsCaption; }
    // The table row (0-based, in load order) of the grid's current row; -1 without one.
    int CurrentTableRow() const;

    // Asks for a text ("Free text search on all fields" / "What do you want to find?") and
    // searches it (Search); when nothing matches, says "No matching text found. Try to do
    // your search from the top.".
    void SearchButtonClick();
    // From the current row on, in load order (not the grid's order), makes current the
    // first row in which a field's text begins with AText without regard to case (the
    // report with its HTML tags stripped); the grid does not repaint meanwhile. False, with
    // the current row back where it was, when none does.
    bool Search(const QString &AText);
    // The numbers of the selected rows, from the last selected to the first.
    QStringList SelectedNumbers() const;
    // Deletes the selected rows (their numbers as SelectedNumbers gives them, comma-separated)
    // on a state of its own, kept only when the deletion succeeded, then reloads.
    void Button1Click();
    // Writes the current row's stored screenshot as "ScreenDump.png" into a new private
    // folder inside the user's temporary folder and opens it maximized; answers the file,
    // empty without a row. The folders are removed when the view is freed.
    QString ShowScreenDump();

    // The SMTP ports of the mail to support: the first send, and its one retry.
    static inline uint16_t SupportMailPort = 25;
    static inline uint16_t SupportMailRetryPort = 26;
    // The day's log file of a program that the mail to support attaches: ALauncherFolder,
    // "Logs/", the program part up to its first "." (the whole part when it has none), "/",
    // ADate as "yyyymmdd", ".", that part and ".log". Empty when the part names nothing: an
    // empty part, or one that would lead out of the log folder (holding "/", "\" or "..", or
    // beginning with ".").
    static QString SupportLogFileName(const QString &ALauncherFolder, const QString &AProgramPart, TDateTime ADate);
    // The pop-up item "Email": mails the current row to support with a new e-mailer
    // (SendSupportMail). Without a support mailbox in the deployment settings it says which
    // setting is missing and sends nothing.
    void EmailClick();
    // Mails the current row to the support mailbox through AEmailer (its editor and progress
    // form as the e-mailer has them): from the hotel's address (hsEMail, also as the name),
    // the subject "Orvanta Error - " and the row's description, to the mail server of the
    // settings (hsHost) on SupportMailPort. With hsAuthentication and a user name (hsUserId),
    // the account logs in, and only over TLS (the e-mailer requires STARTTLS then). Attached:
    // the stored report as "Message.html" (one holding "<HTML>") or "Message.txt", the stored
    // screenshot as "ScreenDump.png" and the day's log file of the row's program when it
    // exists (SupportLogFileName in the launcher's folder). When the send raises, it is made
    // once more on SupportMailRetryPort with the editor off; the port and the editor setting
    // are restored afterwards, and a second failure passes on. Answers Send's result; false
    // without a current row.
    bool SendSupportMail(TOrvantaEmailerCL &AEmailer, const QString &ASupportMailbox);
    QAction *EmailItem() const { return FEmailItem; }

protected:
    // On show: maximized (the MDI child's frame in its area), the details filled, the grid
    // focused.
    void showEvent(QShowEvent *AEvent) override;
    // The pointer over the details caption or the info bar gives the grid the focus.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateTable();
    void BuildLayout();
    void FillRows();
    // Appends the table row of the error-log row AErrorLog stands on.
    void FillRow(TDataSet &AErrorLog, const QString &AToday);
    void UpdateInfoBar();
    // The grid's header in the style repository's header style.
    void ApplyHeaderStyle();
    void ShowDetails();
    void OnCurrentRowChanged();
    // The stored screenshot and report of the error-log row with that number.
    static void ReadStoredRow(int ANumber, QByteArray &AScreenDump, QString &ANote);

    TOwner FOwner;
    int FColor = 0;
    TDateTime FFromDate{};
    TDateTime FToDate{};
    QStringList HTMLText;
    std::unique_ptr<TClientDataSet> FTable;
    TDataSetTableModel *FModel = nullptr;
    QSortFilterProxyModel *FSorted = nullptr;
    QTableView *FGrid = nullptr;
    QLabel *FInfo = nullptr;
    QPushButton *FSearchButton = nullptr;
    QPushButton *FDeleteButton = nullptr;
    QLabel *FDetailsCaption = nullptr;
    QPlainTextEdit *FDetails = nullptr;
    QSplitter *FSplitter = nullptr;
    QAction *FEmailItem = nullptr;
    // The screenshot folders of this view (removed with it).
    std::vector<std::unique_ptr<QTemporaryDir>> FScreenDumpFolders;
};
