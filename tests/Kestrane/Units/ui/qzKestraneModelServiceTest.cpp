/*
 * Runs the model's night audit, service items, update-information watch and web update, and checks
 * what the user is shown and what is left in the database and on disk. A test sets the clock,
 * settings, login and files first, then queues its message-box answers, calls the model and
 * compares the recorded boxes, log lines, opened folders or captions. Programs the model starts
 * are separate processes that write to a log file, so their starts are polled for. The desktop
 * opener, environment, working folder and volume source are shared by the whole process, so scoped
 * objects and destructors put them back. The last tests call the key, manifest and mount-list
 * functions directly, without a model.
 */
#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/ModuleCom/OrvantaSplashUnit.h"
#include "Kestrane/Units/qzKestraneData.h"
#include "Kestrane/Units/qzKestraneWebUpdate.h"
#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonelAccessFX.h"
#include "framework/BaseX.h"
#include "framework/CurrentModuleCL.h"
#include "framework/VersionNote.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/SystemCL.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "../KestraneFakes.h"
#include "../ModelFixture.h"
#include "../WebUpdateSigning.h"
#include "services/RecordingLog.h"
#include "support/DemoDatabase.h"
#include "support/HttpsTestServer.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <functional>
#include <optional>

namespace {

// Records what the desktop would open.
class RecordingOpener final : public TDesktopOpener
{
public:
    // Installing the opener hands back the one it replaces, which the destructor puts in place
    // again. The object therefore has to live until the last model call that may open a folder,
    // and two of them must be destroyed in reverse order.
    RecordingOpener() : m_previous(TSystemCL::SetDesktopOpener(this)) {}
    ~RecordingOpener() override { TSystemCL::SetDesktopOpener(m_previous); }
    bool OpenUrl(const QUrl &AUrl) override
    {
        // Kept as a plain path so that tests can compare it with folder names. A URL that is not a
        // local file would be recorded as an empty string. Returning true tells the caller that
        // the folder was opened.
        Opened << AUrl.toLocalFile();
        return true;
    }
    QStringList Opened;

private:
    TDesktopOpener *m_previous;
};

// The stand-in's log: the programs it started as, with their arguments, one entry per start.
class StandinLog
{
public:
    // The log's path travels to the started programs through the environment they inherit, so this
    // object must exist before the model starts anything.
    explicit StandinLog(const QString &AFileName) : FileName(AFileName), m_env("ORVANTA_STANDIN_LOG", QFile::encodeName(AFileName)) {}
    // Reads the whole file again on each call, because another process may have added to it. A
    // file that does not exist yet gives an empty list. The empty piece after the last line break,
    // or a line written halfway, does not parse to an object with a start event and is skipped.
    // Program "WebUpdate" with arguments "a" and "b" becomes "WebUpdate a b".
    QStringList Starts() const
    {
        QStringList starts;
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            return starts;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("event").toString() == "start") {
                QStringList words{object.value("program").toString()};
                for (const QJsonValue &argument : object.value("arguments").toArray())
                    words << argument.toString();
                starts << words.join(u' ');
            }
        }
        return starts;
    }
    // Waits (for real: another process writes it) until ACount starts are logged.
    QStringList WaitForStarts(int ACount) const
    {
        // On timeout the starts found so far are returned, so a missing program shows up as a
        // failed comparison in the test and not as a hang. Reaching the count ends the wait at
        // once; the result can hold more than ACount entries, and a start logged later is not
        // seen.
        const QDeadlineTimer deadline(30000);
        while (Starts().size() < ACount && !deadline.hasExpired())
            QThread::msleep(20);
        return Starts();
    }
    QString FileName;

private:
    ScopedEnv m_env;
};

// The model, started, with fixed format settings and a recording process log.
class KestraneModelServiceTest : public KestraneModelFixture
{
protected:
    // The base gets a clock that stands at noon on a Friday. The format settings and the recording
    // log are members, so both are in place before the body initializes and starts the model.
    KestraneModelServiceTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 20, 12, 0, 0, 0)), m_formats(TFormatSettings::Invariant())
    {
        Initialize();
        Start();
    }

    // Written before anybody logs in, so without a change-log row.
    static void SetSetting(TSetting ASetting, const QString &AValue)
    {
        // A fatal assertion in a helper leaves just the helper, not the test that called it. Tests
        // therefore check HasFatalFailure() after a group of these calls before they go on.
        ASSERT_TRUE(THotelSetupTX::SetSetting(ASetting, AValue));
    }
    // The texts come in the order the boxes were shown, so one comparison covers their number,
    // order and wording.
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest &request : dialogs.MessageBoxes)
            texts << request.Text;
        return texts;
    }
    QString UserName() const
    {
        QString name;
        model->GetUserName(name);
        return name;
    }

    TScopedFormatSettings m_formats;
    TRecordingLog log;
};

// --- night audit --------------------------------------------------------------------------------

const QString MinimumTimeMaster =
    QStringLiteral("NightAudit has been run within the last 08:00:00 hour's. Do you wish to continue?");
const QString MinimumTimeOthers =
    QStringLiteral("NightAudit has been run within the last 08:00:00 hour's and can not continue!");
const QString FlaggedQuestion = QStringLiteral("Nightaudit is already marked as running\rIs this an error ?");

// The cases are filled by position, so a new field belongs at the end or every row must be
// changed. The defaults describe a run that goes through: no earlier finish, no marker, no flagged
// terminal, no box, a true result and cleared flags. A row spells out the fields up to the last
// one that differs.
struct NightAuditCase
{
    const char *Name;
    TDateTime Now;
    bool Master = false;
    // The last finish this many hours before Now (0: never), with a gap of 08:00.
    int LastFinishHoursAgo = 0;
    QString SystemDate = {}; // "yyyymmdd"; empty: the seed's
    QString OnScreen = {};   // hsNightAuditOnScreen
    bool Flagged = false;    // a terminal's night-audit flag
    QList<TModalResult> Answers = {};
    QStringList Boxes = {};
    QList<TMsgDlgButtons> Buttons = {};
    bool Result = true;
    // Whether every terminal's flag is cleared at the end.
    bool FlagsCleared = true;
};

// GoogleTest finds this by its name and prints the case's name in failure messages in place of the
// raw bytes of the struct.
void PrintTo(const NightAuditCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.Name;
}

const TMsgDlgButtons YesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
const TMsgDlgButtons OkOnly{TMsgDlgBtn::mbOK};

class NightAuditTest : public KestraneModelServiceTest, public ::testing::WithParamInterface<NightAuditCase>
{
};

TEST_P(NightAuditTest, TheGuardsBoxesAndAnswer)
{
    const NightAuditCase &c = GetParam();
    m_manual.SetNow(c.Now);
    // The seed comes with one flagged terminal. It has to be cleared for the cases about the other
    // guards, or the question about a running audit would come up there as well.
    if (!c.Flagged)
        Execute(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 0"));
    if (!c.SystemDate.isEmpty()) {
        // The date is changed directly in the table, past the service that holds it, so the reload
        // has to follow before the model looks at the system date.
        Execute(QStringLiteral("UPDATE System SET SystemDate = '%1'").arg(c.SystemDate));
        THotelSetupMX::SystemDateReload();
    }
    SetSetting(TSetting::hsHoursUntilNextAllowedNightAuditRunActivated, QStringLiteral("1"));
    SetSetting(TSetting::hsHoursUntilNextAllowedNightAuditRunTime, QStringLiteral("08:00"));
    if (c.LastFinishHoursAgo > 0) {
        // A TDateTime counts in days, so hours are divided by 24: three hours are 0.125. The
        // divisor must be a floating-point number, since the integer division 3 / 24 would give 0
        // and put the last finish at the present moment.
        ASSERT_TRUE(THotelSetupTX::SetSettingDateTime(TSetting::hsHoursUntilNextAllowedNightAuditLastFinish,
                                                      c.Now - c.LastFinishHoursAgo / 24.0));
    }
    SetSetting(TSetting::hsNightAuditOnScreen, c.OnScreen);
    ASSERT_FALSE(HasFatalFailure());
    // The login comes after the settings. Settings written by a logged-in user would leave rows in
    // the change log, and the count of zero at the end would then say nothing about the night
    // audit.
    LogIn(c.Master);
    ASSERT_FALSE(HasFatalFailure());
    // Answers are queued before the call because ExecuteNightAudit() shows its boxes while it runs
    // and does not return in between.
    for (const TModalResult answer : c.Answers)
        dialogs.AnswerMessageBox(answer);

    EXPECT_EQ(model->ExecuteNightAudit(), c.Result);
    EXPECT_EQ(MessageTexts(), c.Boxes);
    // Bounded by both lists, so that a box that did not appear is reported by the comparison of
    // the texts above and does not lead to a read past the end. A case without expected buttons
    // checks none here.
    for (int i = 0; i < c.Buttons.size() && i < dialogs.MessageBoxes.size(); ++i)
        EXPECT_EQ(dialogs.MessageBoxes.at(i).Buttons, c.Buttons.at(i)) << i;
    // The seed flags a single terminal, so a flag that was kept counts as "1". In cases that start
    // unflagged this checks that the run did not leave a flag behind.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Terminals WHERE NightAuditRunning <> 0")).first(),
              c.FlagsCleared ? "0" : "1");
    if (c.Result) {
        // The marker is cleared, and without a change-log row.
        EXPECT_EQ(Column(QStringLiteral("SELECT KeyValue FROM HotelSetup WHERE SearchKey = 'NightAuditOnScreen'")),
                  QStringList({""}));
        EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM HotelSetupLog")).first(), "0");
        // The marker is cleared without a change-log row; this checks that logging of settings is
        // not left switched off for later writes.
        EXPECT_FALSE(HotelSetupLogSuppressed());
    }
}

// The minimum-time guard is tried on both sides of its limits. A finish 3 hours ago lies inside
// the gap of 08:00 and one 9 hours ago outside it; 20 December and 10 January at 23:00 pass even
// with 3 hours, while 11 January blocks. The login decides the form of the box: the master gets a
// question and may continue, others get a notice with OK and are stopped. The last argument turns
// the case name into the test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, NightAuditTest,
    ::testing::Values(
        NightAuditCase{"DecemberNeverBlocks", EncodeDateTime(2026, 12, 20, 12, 0, 0, 0), false, 3},
        NightAuditCase{"JanuaryTenthNeverBlocks", EncodeDateTime(2027, 1, 10, 23, 0, 0, 0), false, 3},
        NightAuditCase{"JanuaryEleventhBlocks", EncodeDateTime(2027, 1, 11, 12, 0, 0, 0), false, 3, {}, {}, false,
                       {mrOk}, {MinimumTimeOthers}, {OkOnly}, false},
        NightAuditCase{"MarchMasterYesContinues", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), true, 3, {}, {}, false,
                       {mrYes}, {MinimumTimeMaster}, {YesNo}, true},
        NightAuditCase{"MarchMasterNoStops", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), true, 3, {}, {}, false,
                       {mrNo}, {MinimumTimeMaster}, {YesNo}, false},
        NightAuditCase{"MarchOthersGetOkAndStop", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 3, {}, {}, false,
                       {mrOk}, {MinimumTimeOthers}, {OkOnly}, false},
        NightAuditCase{"MarchNineHoursAgoPasses", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 9},
        NightAuditCase{"FaultySystemDateStopsAnOrdinaryUser", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0,
                       QStringLiteral("20000101"), {}, false, {mrOk},
                       {QStringLiteral("You are trying to run the NightAudit using a faulty system date (01/01/2000). "
                                       "Please contact the Orvanta Hotline.")},
                       {OkOnly}, false},
        NightAuditCase{"FaultySystemDatePassesTheSystemUser", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), true, 0,
                       QStringLiteral("20000101")},
        NightAuditCase{"OnScreenMarkerWarnsAndGoesOn", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0, {},
                       QStringLiteral("Per"), false, {mrOk},
                       {QStringLiteral("NightAudit is already running. Started by (Per)!")}, {OkOnly}, true},
        NightAuditCase{"OnScreenZeroIsNoMarker", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0, {},
                       QStringLiteral("0")},
        NightAuditCase{"FlaggedTerminalYesClearsEveryFlag", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0, {},
                       {}, true, {mrYes}, {FlaggedQuestion}, {YesNo}, true, true},
        NightAuditCase{"FlaggedTerminalNoStops", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0, {}, {}, true,
                       {mrNo}, {FlaggedQuestion}, {YesNo}, false, false}),
    [](const ::testing::TestParamInfo<NightAuditCase> &AInfo) { return std::string(AInfo.param.Name); });

// Covers the log of a run in which both questions are confirmed, then of one that is declined. The
// answers are used up in the order of the boxes, so the minimum-time answer has to be queued
// before the one for the flagged terminal. The length of the gap is not set here; the test uses
// the value already in effect.
TEST_F(KestraneModelServiceTest, NightAuditLogsItsStepsInOrder)
{
    m_manual.SetNow(EncodeDateTime(2026, 3, 20, 12, 0, 0, 0));
    ASSERT_TRUE(THotelSetupTX::SetSettingDateTime(TSetting::hsHoursUntilNextAllowedNightAuditLastFinish,
                                                  Now() - 3 / 24.0));
    LogIn(true);
    ASSERT_FALSE(HasFatalFailure());
    dialogs.AnswerMessageBox(mrYes); // the minimum time
    dialogs.AnswerMessageBox(mrYes); // the flagged terminal of the seed
    // Cleared after the login, so that the exact comparison below sees just the lines of the night
    // audit.
    log.Lines.clear();
    ASSERT_TRUE(model->ExecuteNightAudit());
    const QString method = QStringLiteral("TDataModuleModel.ExecuteNightAudit ");
    const QString user = UserName();
    EXPECT_EQ(log.Lines,
              QStringList({method + "NightAudit selected by user " + user,
                           method + "NightAudit will be run before Hours until next allowed NightAudit run time",
                           method + "User \"" + user + "\" selected to run NightAudit anyway.",
                           method + "NightAudit already running, waiting for user confirmation...",
                           method + "User \"" + user + "\" has confirmed to run NightAudit anyway",
                           method + "Progressing to ExecuteModuleCommand()..."}));

    // Declined.
    Execute(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 1"));
    // A day later even a finish at the time of the first run lies 24 hours back, so the
    // minimum-time question does not come and one answer is enough. The terminal is flagged again
    // beforehand because the confirmed run cleared the flags.
    m_manual.SetNow(EncodeDateTime(2026, 3, 21, 12, 0, 0, 0));
    dialogs.AnswerMessageBox(mrNo);
    log.Lines.clear();
    EXPECT_FALSE(model->ExecuteNightAudit());
    EXPECT_EQ(log.Lines, QStringList({method + "NightAudit selected by user " + user,
                                      method + "NightAudit already running, waiting for user confirmation...",
                                      method + "User \"" + user + "\" declined running NightAudit"}));
}

// --- service items ------------------------------------------------------------------------------

TEST_F(KestraneModelServiceTest, ServiceItemZeroClearsTheNightAuditMarkersAndEveryTerminalsFlag)
{
    SetSetting(TSetting::hsNightAuditOnScreen, QStringLiteral("Per"));
    SetSetting(TSetting::hsMISCalcRunning, QStringLiteral("1"));
    ASSERT_FALSE(HasFatalFailure());
    // Makes sure there is a flag to clear; without it the zero at the end would hold even if the
    // service item did nothing.
    ASSERT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Terminals WHERE NightAuditRunning <> 0")).first(), "1");
    model->ExecuteServiceItem(0);
    // Joining key and value in SQL shows which setting has which value in one comparison, and the
    // sort order keeps the result stable. The two markers are reset differently: one to "0", the
    // other to an empty text.
    EXPECT_EQ(Column(QStringLiteral("SELECT SearchKey || '=' || KeyValue FROM HotelSetup WHERE SearchKey IN "
                                    "('NightAuditOnScreen', 'MISCalcRunning') ORDER BY SearchKey")),
              QStringList({"MISCalcRunning=0", "NightAuditOnScreen="}));
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Terminals WHERE NightAuditRunning <> 0")).first(), "0");
}

TEST_F(KestraneModelServiceTest, ServiceItemOneAddsTheSetupUserAndSaysSo)
{
    // Takes active persons of this user type out of the way first, so the item runs in a database
    // that has none. The row count then shows that exactly one setup user exists afterwards.
    Execute(QStringLiteral("UPDATE Personel SET ActivePerson = 0 WHERE UserTypeNumber = 7"));
    dialogs.AnswerMessageBox(mrOk);
    model->ExecuteServiceItem(1);
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Personel WHERE UserIDCode = 'SETUP'")).first(), "1");
    EXPECT_EQ(MessageTexts(), QStringList({"Setup user added."}));
}

TEST_F(KestraneModelServiceTest, ServiceItemsThreeAndFourOpenTheProgramAndLogFolders)
{
    RecordingOpener opener;
    const QString program = TDynamicLibrary::ProgramFolder() + u'/';
    // The launcher's own log folder, as an installation has it.
    const bool made = !QFileInfo::exists(program + "Logs") && QDir().mkdir(program + "Logs");
    // The folder belongs to the program and may have been there before, so it is removed only if
    // this test made it. The guard also runs when an assertion ends the test early, and rmdir
    // leaves a folder that is not empty alone.
    const auto unmake = qScopeGuard([&] {
        if (made)
            QDir().rmdir(program + "Logs");
    });
    model->ExecuteServiceItem(3);
    EXPECT_EQ(opener.Opened, QStringList({program}));

    // The configured folder with the server and database names, when it exists.
    const QString configured = m_dir.filePath(QStringLiteral("logs"));
    // The blanks around the path are on purpose: the expected folder below has none, so the
    // setting must be trimmed before it is used.
    SetSetting(TSetting::hsLogFilePath, QStringLiteral("  ") + configured + QStringLiteral("  "));
    ASSERT_FALSE(HasFatalFailure());
    const TXState state = TXState::GetDefaultState();
    // The log folder of an installation lies two levels below the configured one. Until the whole
    // path exists the program's own log folder is opened instead, which is why the same call is
    // made once before and once after mkpath.
    const QString full =
        configured + u'/' + state->GetServerName() + u'/' + state->GetDatabaseName() + u'/';
    opener.Opened.clear();
    model->ExecuteServiceItem(4);
    EXPECT_EQ(opener.Opened, QStringList({program + "Logs/"})); // not there yet
    ASSERT_TRUE(QDir().mkpath(full));
    opener.Opened.clear();
    model->ExecuteServiceItem(4);
    EXPECT_EQ(opener.Opened, QStringList({full}));

    // No folder configured.
    SetSetting(TSetting::hsLogFilePath, QString());
    ASSERT_FALSE(HasFatalFailure());
    opener.Opened.clear();
    model->ExecuteServiceItem(4);
    EXPECT_EQ(opener.Opened, QStringList({program + "Logs/"}));
}

TEST_F(KestraneModelServiceTest, ServiceItemSixStartsTheDatabaseSwitchToolOfTheProgramFolder)
{
    const StandinLog standin(m_dir.filePath(QStringLiteral("standin.log")));
    model->ExecuteServiceItem(6);
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"DatabaseSwitch"}));
}

TEST_F(KestraneModelServiceTest, ServiceItemTwoShowsTheErrorLogViewerMaximizedWithoutWaiting)
{
    model->ExecuteServiceItem(2);
    // The service item gives back no window, so the viewer is searched for among the application's
    // top-level widgets. That list also contains hidden windows, hence the test for visibility.
    // Finding it open after the call has returned shows that the call did not wait for it to be
    // closed.
    TfrmErrorLogView *view = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = dynamic_cast<TfrmErrorLogView *>(widget); candidate && candidate->isVisible())
            view = candidate;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(view->parent(), nullptr);
    view->close(); // frees it
}

TEST_F(KestraneModelServiceTest, UnknownServiceItemsDoNothing)
{
    RecordingOpener opener;
    const StandinLog standin(m_dir.filePath(QStringLiteral("standin.log")));
    for (const uint8_t code : {8, 9, 100, 255})
        model->ExecuteServiceItem(code);
    EXPECT_TRUE(opener.Opened.isEmpty());
    EXPECT_EQ(model->VersionThread(), nullptr);
    // The next start is the only one logged.
    model->ExecuteServiceItem(6);
    // A start that must not happen cannot be waited for. A known program is started afterwards
    // instead, and a stray start logged by then would appear in this list as well.
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"DatabaseSwitch"}));
}

// --- the update-information watch -----------------------------------------------------------------

TEST_F(KestraneModelServiceTest, TheUpdateInformationWatchStartsTheProgramOnceForANewRecentFile)
{
    const StandinLog standin(m_dir.filePath(QStringLiteral("standin.log")));
    const QString previous = QDir::currentPath();
    // The watch looks for its file in the working folder, which the whole process shares, so the
    // old one must come back even when an assertion fails.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    ASSERT_TRUE(QDir::setCurrent(m_dir.filePath(QStringLiteral("work"))));
    const QString file = m_dir.filePath(QStringLiteral("work/UpdateInfo.txt"));
    // Gives the file a time taken from the test's clock; the time the system writes would have no
    // relation to it. A negative ASecondsAgo puts the time into the future. The file is closed
    // after writing and opened again for the time stamp, so that no pending write can change the
    // time afterwards.
    const auto touch = [&](const QString &AFile, int ASecondsAgo) {
        QFile f(AFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("update\n");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(Clock().NowUtc().addSecs(-ASecondsAgo), QFileDevice::FileModificationTime));
    };
    // Moves the clock on by two minutes, the interval of the watch's timer. The timer must be
    // active before, or nothing would run, and it must be active again after, or the watch would
    // end with its first tick.
    const auto tick = [&] {
        ASSERT_TRUE(model->TimerInfo().IsActive());
        m_manual.Advance(120000);
        EXPECT_TRUE(model->TimerInfo().IsActive()); // runs again after every tick
    };

    tick(); // no file
    // The age at the tick counts, not the age now: 10 - 120 is -110, so the file is stamped 110
    // seconds ahead, and after the advance of 120 seconds it is 10 seconds old.
    touch(file, 10 - 120); // 10 s old at the tick
    tick();
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"UpdateInfo"}));
    const TDateTime stamp = model->LastUpdateInfoTime();
    EXPECT_NE(stamp.Value(), 0.0);
    // The file is still recent but its time equals the remembered one, so it does not start the
    // program a second time.
    tick(); // the same time stamp, 130 s old
    EXPECT_EQ(model->LastUpdateInfoTime().Value(), stamp.Value());

    touch(file, 601 + 120); // too old at the tick
    tick();
    EXPECT_EQ(model->LastUpdateInfoTime().Value(), stamp.Value());

    // Only the program folder has one: the working folder is where it is looked for.
    ASSERT_TRUE(QFile::remove(file));
    // This folder outlives the test, so the guard that removes the file is set up before the file
    // is written.
    const QString programFolderFile = TDynamicLibrary::ProgramFolderPath(TDataModuleModel::UpdateInfoFileName);
    const auto removeIt = qScopeGuard([&] { QFile::remove(programFolderFile); });
    touch(programFolderFile, 10 - 120);
    tick();
    EXPECT_EQ(model->LastUpdateInfoTime().Value(), stamp.Value());

    // A new file starts it again: the only other start logged.
    touch(file, 20 - 120);
    tick();
    // Exactly two entries also prove the ticks in between: the repeated stamp, the old file and
    // the file in the program folder would each have put a further start into the log.
    EXPECT_EQ(standin.WaitForStarts(2), QStringList({"UpdateInfo", "UpdateInfo"}));
    EXPECT_NE(model->LastUpdateInfoTime().Value(), stamp.Value());
}

// --- web update ---------------------------------------------------------------------------------

// The installed release these tests run as: an update of this version or newer is taken.
ORVANTA_VERSION_NOTE(3, 2, 0, 0, "Web update test build", "")

using namespace WebUpdateSigning;

// A port on the loopback where nobody listens (it was free a moment ago).
quint16 FreePort()
{
    // Port 0 lets the system choose a free port. The listener closes when the function returns, so
    // a later connection to that port is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The web update with the program folder's update files removed before and after, the maker's
// signing key made at set-up (its public key in the deployment file), the stand-in as the
// update program, and a clock on a Wednesday morning.
class WebUpdateTest : public KestraneModelServiceTest
{
protected:
    // The environment members are set before the body runs and before any update program is
    // started. Both use the temporary folder of the base class, which exists by then.
    WebUpdateTest()
        : m_runtime("XDG_RUNTIME_DIR", m_dir.filePath("run").toUtf8()),
          m_options("ORVANTA_STANDIN_OPTIONS", QByteArrayLiteral("end-at-once")),
          standin(m_dir.filePath(QStringLiteral("standin.log")))
    {
        QDir().mkpath(m_dir.filePath("run"));
        // The XDG rules ask for a runtime folder that only its owner can enter, so the wider
        // default permissions are narrowed here.
        QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program folder is shared by the tests, unlike the temporary one, so files left by an
        // aborted run would otherwise count as an installed update program.
        RemoveProgramFolderFiles();
        // Replaces the Friday noon of the base class. Within the preferred hours the update does
        // not ask for confirmation, so tests that don't deal with the hours need no extra answer.
        m_manual.SetNow(EncodeDateTime(2026, 3, 18, 10, 0, 0, 0));
        maker = m_dir.filePath("maker.pem");
        AddDeployment(TWebUpdate::PublicKeySetting, MakeKey(maker));
        program = TDynamicLibrary::ProgramFolderPath(QStringLiteral("WebUpdate"));
        archive = TDynamicLibrary::ProgramFolderPath(QStringLiteral("InstallCD.zip"));
        // Records the caption at each progress step. A splash that is not visible gets a suffix,
        // so it fails the comparison even if its caption is right.
        model->OnWebUpdateProgress = [this](TOrvantaSplash *ASplash) {
            captions << ASplash->Caption() + (ASplash->isVisible() ? "" : " (hidden)");
        };
    }
    ~WebUpdateTest() override
    {
        // The volume source is static and would otherwise go on offering this test's disc to the
        // next one.
        TWebUpdate::SetVolumeSource({});
        m_server.reset();
        RemoveProgramFolderFiles();
    }

    static void RemoveProgramFolderFiles()
    {
        for (const char *name : {"WebUpdate", "InstallCD.zip"})
            for (const QString &file : UpdateFiles(TDynamicLibrary::ProgramFolderPath(QString::fromLatin1(name))))
                QFile::remove(file);
    }
    // Whether a private folder of a download or a copy was left in the program folder.
    static bool StagingLeft()
    {
        // Names with a leading dot are hidden on Unix. Without QDir::Hidden the list would be
        // empty even if a folder had been left, and the check would pass for nothing.
        return !QDir(TDynamicLibrary::ProgramFolder())
                    .entryList({QStringLiteral(".webupdate-*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty();
    }
    void AddDeployment(const QString &AName, const QString &AValue) const
    {
        QFile file(m_database.DeploymentFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write((AName + u'=' + AValue + u'\n').toUtf8());
    }
    // The stand-in under the update program's name, in AFolder; signed with its manifest of
    // AVersion unless told otherwise.
    void MakeUpdateProgram(const QString &AFolder, bool ASigned = true, const QString &AVersion = "3.2.0.0") const
    {
        QDir().mkpath(AFolder);
        const QString file = QDir(AFolder).filePath("WebUpdate");
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/bash\nexec -a WebUpdate '" ORVANTA_STANDIN_FILE "' \"$@\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
        // Signing comes last, when the script is complete and closed, since the signature and the
        // manifest must match the bytes on disk.
        if (ASigned)
            SignUpdate(file, maker, AVersion);
    }
    // Lays out an update disc with program and archive and makes it the volume that the update
    // finds. The folder name is captured by value because the source is called long after this
    // function has returned. Existing files are overwritten but not removed, so a caller that
    // wants a disc without signatures has to empty the folder first.
    void MakeDisc(bool ASigned, const QString &AVersion = "3.2.0.0")
    {
        const QString disc = m_dir.filePath("disc");
        MakeUpdateProgram(disc, ASigned, AVersion);
        QFile zip(QDir(disc).filePath("InstallCD.zip"));
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        zip.write("archive");
        zip.close();
        if (ASigned)
            SignUpdate(zip.fileName(), maker, AVersion);
        // A fixed disk first: only an optical volume counts.
        TWebUpdate::SetVolumeSource([disc] {
            return QList<TWebUpdate::TVolume>{{QStringLiteral("/"), QStringLiteral("ext4")},
                                              {disc, QStringLiteral("iso9660")}};
        });
    }
    // The loopback HTTPS server of the test kit serving the folder AFolder, its certificate
    // trusted by the update.
    void StartServer(const QString &AFolder)
    {
        // The port is known once the server is running, so the deployment settings are written
        // after it. The folder's contents may still change later, which the test of refused
        // downloads makes use of.
        HttpsTestServer::Options options;
        options.Files = AFolder;
        m_server = std::make_unique<HttpsTestServer>(options);
        ASSERT_TRUE(m_server->IsRunning()) << m_server->Error().toStdString();
        AddDeployment(TWebUpdate::ServerSetting, QStringLiteral("localhost:%1").arg(m_server->Port()));
        AddDeployment(TWebUpdate::CaFileSetting, SmtpTestCertificates::Get().Bundle());
    }
    // The paths the server was asked for, in order.
    QStringList Requested() const
    {
        QStringList paths;
        for (const HttpsTestServer::Request &request : m_server->Requests())
            paths << request.Path;
        return paths;
    }
    static bool SplashLeft()
    {
        // The list contains hidden windows too, so a splash that was hidden but not destroyed
        // counts as left.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (dynamic_cast<TOrvantaSplash *>(widget))
                return true;
        return false;
    }
    static QByteArray Contents(const QString &AFile)
    {
        // A file that cannot be opened reads as empty, so a missing file and an empty one compare
        // equal.
        QFile file(AFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ScopedEnv m_runtime;
    ScopedEnv m_options;
    StandinLog standin;
    std::unique_ptr<HttpsTestServer> m_server;
    QString maker;
    QString program;
    QString archive;
    QStringList captions;
};

const QString NotVerified = QStringLiteral("The update program could not be verified.");
// The start of the warning. The reason for the failure follows it, so tests compare the beginning
// of the text or add the reason themselves.
const QString DownloadWarning =
    QStringLiteral("Unable to downloadWebUpdate!\rPlease check your Internet connection.\r");

// The refusal comes before any progress: the list of captions stays empty, so no splash was shown.
TEST_F(WebUpdateTest, OnlyTheMasterLoginMayRunIt)
{
    LogIn(false);
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->ExecuteWebUpdate());
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes.first().Text, "Password is incorrect!");
    EXPECT_EQ(dialogs.MessageBoxes.first().DlgType, TMsgDlgType::mtError);
    EXPECT_TRUE(captions.isEmpty());
}

TEST_F(WebUpdateTest, OutsideMondayToThursdayNineToSixteenItAsksWithNoAsDefault)
{
    LogIn(true);
    const QString question = QStringLiteral("Orvanta Update is prefered to run, Monday to Thursday from 9.00 to 16.00 "
                                            "!\rAre you really sure you want to run Orvanta Update ?");
    // One time for each way to miss the window: a Friday at 10:00 has the wrong day, a Tuesday at
    // 16:05 is past the end and a Monday at 8:59 is one minute early.
    for (const TDateTime now : {EncodeDateTime(2026, 3, 20, 10, 0, 0, 0), EncodeDateTime(2026, 3, 17, 16, 5, 0, 0),
                                EncodeDateTime(2026, 3, 16, 8, 59, 0, 0)}) {
        SCOPED_TRACE(now.Value());
        m_manual.SetNow(now);
        // Boxes pile up over the rounds, so they are cleared to let the check for exactly one box
        // hold in each round.
        dialogs.MessageBoxes.clear();
        dialogs.AnswerMessageBox(mrNo);
        EXPECT_FALSE(model->ExecuteWebUpdate());
        ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
        EXPECT_EQ(dialogs.MessageBoxes.first().Text, question);
        EXPECT_EQ(dialogs.MessageBoxes.first().DefaultResult, std::optional<TModalResult>(mrNo));
        EXPECT_EQ(dialogs.MessageBoxes.first().Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    }
    EXPECT_TRUE(captions.isEmpty());
}

TEST_F(WebUpdateTest, ASignedProgramOnTheDiscIsCopiedVerifiedAndStarted)
{
    LogIn(true);
    MakeDisc(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(model->ExecuteWebUpdate());
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty()) << MessageTexts().join('\n').toStdString();
    // Compares the copies byte for byte with the disc, including the files that go with the
    // program and the archive.
    for (const QString &file : UpdateFiles(program) + UpdateFiles(archive))
        EXPECT_EQ(Contents(file), Contents(m_dir.filePath("disc/" + QFileInfo(file).fileName()))) << file.toStdString();
    EXPECT_FALSE(StagingLeft());
    ASSERT_EQ(standin.WaitForStarts(1), QStringList({"WebUpdate"}));
    // The caption for a download is absent: with a usable disc no server is asked.
    EXPECT_EQ(captions, QStringList({"Preparing WEB Update", "Executing WEB Update"}));
    EXPECT_FALSE(SplashLeft());
}

// The volume's files are checked before anything is copied: a program folder whose update
// program verifies keeps it, and the archive, when the volume's do not verify or are older.
TEST_F(WebUpdateTest, AVolumeWhoseFilesDoNotVerifyCopiesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"unsigned program and archive", [this] { MakeDisc(false); }},
        {"program without its manifest",
         [this] {
             MakeDisc(true);
             QFile::remove(m_dir.filePath("disc/WebUpdate.manifest"));
         }},
        {"archive without its signature",
         [this] {
             MakeDisc(true);
             QFile::remove(m_dir.filePath("disc/InstallCD.zip.sig"));
         }},
        {"a release older than the installed one", [this] { MakeDisc(true, "3.1.9.0"); }},
        {"a release older than the local update program's",
         [this] {
             MakeDisc(true, "3.2.0.0");
             SignUpdate(program, maker, "3.3.0.0");
         }},
    };
    LogIn(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveProgramFolderFiles();
        // Takes away the signatures and manifests of the previous case, which would otherwise lie
        // beside the new files.
        QDir(m_dir.filePath("disc")).removeRecursively();
        // The program folder holds a program that verifies, without an archive.
        MakeUpdateProgram(TDynamicLibrary::ProgramFolder());
        c.spoil();
        ASSERT_FALSE(HasFatalFailure());
        // Taken after spoil(), because one case signs the local program anew. The contents must be
        // those the update finds when it starts.
        QMap<QString, QByteArray> before;
        for (const QString &file : UpdateFiles(program))
            before[file] = Contents(file);
        dialogs.MessageBoxes.clear();
        dialogs.AnswerMessageBox(mrOk);

        EXPECT_FALSE(model->ExecuteWebUpdate());

        EXPECT_EQ(MessageTexts(), QStringList({NotVerified}));
        for (const QString &file : UpdateFiles(program))
            EXPECT_EQ(Contents(file), before[file]) << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(archive));
        EXPECT_FALSE(StagingLeft());
        EXPECT_FALSE(SplashLeft());
    }
    // Nothing was started: the next start logged is the helper's.
    model->ExecuteServiceItem(6);
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"DatabaseSwitch"}));
}

TEST_F(WebUpdateTest, WithoutDiscOrLocalProgramItIsDownloadedOverHttpsVerifiedAndStarted)
{
    LogIn(true);
    MakeUpdateProgram(m_dir.filePath("server"), true, "3.2.1.0");
    StartServer(m_dir.filePath("server"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(model->ExecuteWebUpdate());
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty()) << MessageTexts().join('\n').toStdString();
    for (const QString &file : UpdateFiles(program))
        EXPECT_EQ(Contents(file), Contents(m_dir.filePath("server/" + QFileInfo(file).fileName()))) << file.toStdString();
    // The manifest first: the program is asked for only once it verified.
    EXPECT_EQ(Requested(), QStringList({"/WebUpdate.manifest", "/WebUpdate.manifest.sig", "/WebUpdate",
                                        "/WebUpdate.sig"}));
    EXPECT_FALSE(StagingLeft());
    ASSERT_EQ(standin.WaitForStarts(1), QStringList({"WebUpdate"}));
    EXPECT_EQ(captions, QStringList({"Preparing WEB Update", "Downloading latest WEB Update", "Executing WEB Update"}));
    EXPECT_FALSE(SplashLeft());
}

// A download is taken only with a signed manifest of its own, not older than the installed
// release; the program is cut off at the manifest's size. Nothing of a refused download is
// left, and nothing runs.
TEST_F(WebUpdateTest, ADownloadWithoutAVerifyingManifestIsRefused)
{
    // The list of requests shows how far a download got before it was refused, which the message
    // alone does not tell.
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> spoil; // the server's program file
        QString message;                                              // the box's text starts so
        QStringList requested;
    };
    const QStringList manifestOnly = {"/WebUpdate.manifest", "/WebUpdate.manifest.sig"};
    // Two kinds of failure are kept apart. A file that the server does not have gives the download
    // warning with its reason; a file that arrived but does not pass the checks gives the message
    // that it could not be verified. The first five cases end before the program itself is asked
    // for.
    const Case cases[] = {
        {"no manifest, as before", [](const QString &AFile) {
             QFile::remove(AFile + ".manifest");
             QFile::remove(AFile + ".manifest.sig");
         },
         DownloadWarning, {"/WebUpdate.manifest"}},
        {"an unsigned manifest", [](const QString &AFile) { QFile::remove(AFile + ".manifest.sig"); },
         DownloadWarning, manifestOnly},
        {"a manifest signed with another key",
         [this](const QString &AFile) {
             MakeKey(m_dir.filePath("other.pem"));
             // The contents are right for the program and its release, so the foreign key is the
             // one thing left to refuse.
             WriteManifest(AFile, ManifestOf(AFile, "3.2.0.0"), m_dir.filePath("other.pem"));
         },
         NotVerified, manifestOnly},
        {"an older release",
         [this](const QString &AFile) { WriteManifest(AFile, ManifestOf(AFile, "3.1.9.9"), maker); },
         NotVerified, manifestOnly},
        {"the manifest of another file",
         [this](const QString &AFile) {
             // The manifest is properly signed by the maker but names the archive. A valid
             // signature must not let it stand for a different file.
             WriteManifest(AFile, ManifestOf(AFile, "3.2.0.0", "InstallCD.zip"), maker);
         },
         NotVerified, manifestOnly},
        {"a program larger than its manifest says",
         [](const QString &AFile) {
             QFile file(AFile);
             ASSERT_TRUE(file.open(QIODevice::Append));
             // Adds 8 MiB beyond the size in the signed manifest. The program's signature is
             // missing from the expected requests, because the download ends once the size is
             // exceeded.
             file.write(QByteArray(8 * 1024 * 1024, '#'));
         },
         NotVerified, manifestOnly + QStringList{"/WebUpdate"}},
        {"a program changed at its size",
         [](const QString &AFile) {
             QFile file(AFile);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Overwrites the last two bytes and keeps the length, so the size check passes and
             // the change must be found from the contents. That is why the program and its
             // signature are both requested here.
             file.seek(file.size() - 2);
             file.write("#\n");
         },
         NotVerified, manifestOnly + QStringList{"/WebUpdate", "/WebUpdate.sig"}},
    };
    LogIn(true);
    const QString served = m_dir.filePath("server/WebUpdate");
    QDir().mkpath(m_dir.filePath("server"));
    // One server runs for all cases. Its folder is removed and filled again beneath it, so it must
    // look the files up at each request.
    StartServer(m_dir.filePath("server"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.filePath("server")).removeRecursively();
        MakeUpdateProgram(m_dir.filePath("server"));
        c.spoil(served);
        ASSERT_FALSE(HasFatalFailure());
        // The server's list grows over the cases; the part from this position on belongs to the
        // current one.
        const qsizetype asked = Requested().size();
        dialogs.MessageBoxes.clear();
        dialogs.AnswerMessageBox(mrOk);

        EXPECT_FALSE(model->ExecuteWebUpdate());

        ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
        EXPECT_TRUE(dialogs.MessageBoxes.first().Text.startsWith(c.message)) << dialogs.MessageBoxes.first().Text.toStdString();
        EXPECT_EQ(Requested().mid(asked), c.requested);
        for (const QString &file : UpdateFiles(program))
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_FALSE(StagingLeft());
        EXPECT_FALSE(SplashLeft());
    }
    model->ExecuteServiceItem(6);
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"DatabaseSwitch"}));
}

TEST_F(WebUpdateTest, WhenHttpsFailsThePlainHttpServerIsAsked)
{
    LogIn(true);
    MakeUpdateProgram(m_dir.filePath("server"));
    ASSERT_FALSE(HasFatalFailure());
    // A plain web server: the HTTPS attempt fails on it, the HTTP one gets the files.
    const quint16 port = FreePort();
    QProcess plain;
    plain.setProcessChannelMode(QProcess::MergedChannels);
    plain.start(QStringLiteral("python3"), {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1",
                                            "--directory", m_dir.filePath("server")});
    // Stops the server however the test ends. Waiting for it to finish lets the process go before
    // its QProcess object is destroyed.
    const auto stop = qScopeGuard([&] {
        plain.kill();
        plain.waitForFinished(60000);
    });
    QTcpSocket probe;
    const QDeadlineTimer deadline(60000);
    // The server needs a moment before it listens, so the connection is tried again until it
    // succeeds or a minute has passed. The socket is aborted first because a new attempt needs it
    // unconnected.
    do {
        probe.abort();
        probe.connectToHost(QHostAddress::LocalHost, port);
    } while (!probe.waitForConnected(200) && !deadline.hasExpired());
    ASSERT_EQ(probe.state(), QAbstractSocket::ConnectedState);
    probe.abort();
    // Set after the server answers. The same address and port serve both attempts, and the setting
    // names no scheme, so the change from HTTPS to HTTP is made by the update itself.
    AddDeployment(TWebUpdate::ServerSetting, QStringLiteral("127.0.0.1:%1").arg(port));

    EXPECT_TRUE(model->ExecuteWebUpdate());
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty()) << MessageTexts().join('\n').toStdString();
    ASSERT_EQ(standin.WaitForStarts(1), QStringList({"WebUpdate"}));
}

TEST_F(WebUpdateTest, AnUnreachableServerGivesTheDownloadWarningAndLeavesNoFile)
{
    LogIn(true);
    const quint16 port = FreePort();
    AddDeployment(TWebUpdate::ServerSetting, QStringLiteral("127.0.0.1:%1").arg(port));
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->ExecuteWebUpdate());
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    const QString text = dialogs.MessageBoxes.first().Text;
    EXPECT_TRUE(text.startsWith(DownloadWarning)) << text.toStdString();
    // The reason after the warning must name the port, so that the message tells which address
    // could not be reached.
    EXPECT_TRUE(text.mid(DownloadWarning.size()).contains(QString::number(port))) << text.toStdString();
    EXPECT_EQ(dialogs.MessageBoxes.first().DlgType, TMsgDlgType::mtWarning);
    for (const QString &file : UpdateFiles(program))
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(StagingLeft());
    EXPECT_EQ(captions, QStringList({"Preparing WEB Update", "Downloading latest WEB Update"}));
    EXPECT_FALSE(SplashLeft());
}

TEST_F(WebUpdateTest, AMissingServerSettingIsNamed)
{
    // The set-up adds the key but no server, so the download stops at the configuration and the
    // message names the setting to fill in.
    LogIn(true);
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->ExecuteWebUpdate());
    EXPECT_EQ(MessageTexts(),
              QStringList({DownloadWarning + "No update server is configured (deployment setting WebUpdateServer)."}));
}

// With a key of small order (the identity point here) one trivial signature would pass every
// file as the maker's: such a key is refused, and nothing runs.
TEST_F(WebUpdateTest, AKeyOfSmallOrderIsRefusedAndATrivialSignatureRunsNothing)
{
    LogIn(true);
    QByteArray identity(32, '\0');
    identity[0] = 1;
    // An Ed25519 signature is R followed by S, and it holds when S times the base point equals R
    // plus a hash times the key. With S zero and both R and the key the identity, both sides are
    // the identity for any hash, so it would fit any file.
    QByteArray trivial(64, '\0');
    trivial[0] = 1; // R the identity point, S zero
    QFile deployment(m_database.DeploymentFile());
    ASSERT_TRUE(deployment.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = deployment.readAll().split('\n');
    deployment.close();
    // Replaces the key line written at set-up. Appending a second one would leave the result to
    // the rule for repeated settings.
    for (QByteArray &line : lines)
        if (line.startsWith(TWebUpdate::PublicKeySetting.toUtf8() + '='))
            line = TWebUpdate::PublicKeySetting.toUtf8() + '=' + identity.toBase64();
    ASSERT_TRUE(deployment.open(QIODevice::WriteOnly | QIODevice::Truncate));
    deployment.write(lines.join('\n'));
    deployment.close();
    MakeUpdateProgram(TDynamicLibrary::ProgramFolder(), false);
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write("archive");
    zip.close();
    WriteManifest(program, ManifestOf(program, "9.0.0.0"), QString());
    for (const QString &signature : {program + ".sig", program + ".manifest.sig"}) {
        QFile file(signature);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(trivial);
    }
    dialogs.AnswerMessageBox(mrOk);

    EXPECT_FALSE(model->ExecuteWebUpdate());

    EXPECT_EQ(MessageTexts(), QStringList({NotVerified}));
    model->ExecuteServiceItem(6);
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"DatabaseSwitch"}));
}

TEST(WebUpdateKeyTest, EveryPointOfSmallOrderIsRefusedWhenTheKeyIsRead)
{
    const char *const points[] = {
        "0000000000000000000000000000000000000000000000000000000000000000",
        "0100000000000000000000000000000000000000000000000000000000000000",
        "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
        "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    };
    for (const char *point : points) {
        // The top bit of the last byte holds the sign of x and is not part of y. Each entry is
        // therefore tried with the bit clear and set, 14 keys in all; a last byte of 7f becomes
        // ff.
        for (const bool signBit : {false, true}) {
            QByteArray key = QByteArray::fromHex(point);
            if (signBit)
                key[31] = static_cast<char>(key.at(31) | 0x80);
            SCOPED_TRACE(key.toHex().toStdString());
            EXPECT_TRUE(TWebUpdate::IsSmallOrderKey(key));
        }
    }
    // An ordinary key, and the base point's encoding, are not.
    EXPECT_FALSE(TWebUpdate::IsSmallOrderKey(
        QByteArray::fromHex("5866666666666666666666666666666666666666666666666666666666666666")));
    EXPECT_FALSE(TWebUpdate::IsSmallOrderKey(
        QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")));
}

TEST(WebUpdateManifestTest, ReadsTheFourKeysAndRefusesAnythingElse)
{
    const QByteArray hash(64, 'a');
    // The accepted texts show what is left open: the order of the keys, CR LF line ends, a missing
    // last line break, a size of zero and a version with fewer than four parts. A line break at
    // the very end is allowed, but an empty line between the keys is refused.
    const struct
    {
        const char *name;
        QByteArray text;
        bool ok;
    } cases[] = {
        {"the four keys", "Name=WebUpdate\nVersion=3.2.1.0\nSize=120\nSHA256=" + hash + "\n", true},
        {"CR LF, any order, a short version", "SHA256=" + hash + "\r\nSize=0\r\nVersion=4\r\nName=WebUpdate", true},
        {"a key missing", "Name=WebUpdate\nVersion=3.2.1.0\nSize=120\n", false},
        {"a key twice", "Name=WebUpdate\nName=Other\nVersion=3.2.1.0\nSize=120\nSHA256=" + hash, false},
        {"an unknown key", "Name=WebUpdate\nVersion=3\nSize=1\nSHA256=" + hash + "\nRun=rm", false},
        {"a negative size", "Name=WebUpdate\nVersion=3\nSize=-1\nSHA256=" + hash, false},
        {"a version part too large", "Name=WebUpdate\nVersion=3.70000\nSize=1\nSHA256=" + hash, false},
        {"five version parts", "Name=WebUpdate\nVersion=1.2.3.4.5\nSize=1\nSHA256=" + hash, false},
        {"a short hash", "Name=WebUpdate\nVersion=3\nSize=1\nSHA256=abcd", false},
        {"a blank line", "Name=WebUpdate\n\nVersion=3\nSize=1\nSHA256=" + hash, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TWebUpdate::TManifest manifest;
        QString error;
        EXPECT_EQ(TWebUpdate::ParseManifest(c.text, manifest, error), c.ok) << error.toStdString();
        // Error text and result must agree: a refused manifest gives a reason, an accepted one
        // leaves it empty.
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
    TWebUpdate::TManifest manifest;
    QString error;
    ASSERT_TRUE(TWebUpdate::ParseManifest("Name=WebUpdate\nVersion=3.2.1\nSize=120\nSHA256=" + hash, manifest, error));
    EXPECT_EQ(manifest.Name, "WebUpdate");
    EXPECT_EQ(TWebUpdate::VersionText(manifest.Version), "3.2.1.0");
    EXPECT_EQ(manifest.Size, 120);
    EXPECT_EQ(manifest.Sha256, QByteArray(32, char(0xaa)));
    EXPECT_TRUE(TWebUpdate::IsOlder(manifest.Version, TWebUpdate::InstalledVersion()) == false);
    EXPECT_EQ(TWebUpdate::VersionText(TWebUpdate::InstalledVersion()), "3.2.0.0");
}

TEST(WebUpdateMountsTest, TheSystemsListGivesMountPointsAndFileSystems)
{
    // The mount list writes a blank in a path as a backslash and its octal code, 040, which must
    // be turned back for the folder to be found. The doubled backslash is C++ spelling for one.
    // The empty line at the end gives no volume, so two remain.
    const QList<TWebUpdate::TVolume> volumes = TWebUpdate::ParseMounts(
        "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/user/Install\\040Disc iso9660 ro 0 0\n\n");
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes.at(1).MountPoint, "/media/user/Install Disc");
    EXPECT_EQ(volumes.at(1).FileSystem, "iso9660");
}

} // namespace
