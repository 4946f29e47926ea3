#include "Kestrane/Units/MaxInstanceDM.h"

#include "services/LoginSMX.h"
#include "services/ProgramHandles.h"
#include "services/SystemCL.h"

#include "framework/StringCL.h"

#include "platform/core/Clock.h"
#include "platform/os/ProgramMessages.h"

#include "support/DemoDatabase.h"
#include "support/StandinFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using StandinTest = StandinFixture;

TEST_F(StandinTest, TheBuildLinksTheStandinUnderEveryOtherProgramName)
{
    // The entry named Kestrane must be a file of its own, and each other entry a symbolic link.
    for (const QString &name : ProgramPartNames) {
        const QFileInfo link(ProgramFile(name));
        EXPECT_EQ(link.isSymLink(), name != "Kestrane") << qPrintable(name);
    }
}

TEST_F(StandinTest, ANameThatIsNoProgramPartEndsWithAnError)
{
    TempDir folder;
    const QString other = folder.filePath("Frontdesk");
    // The new link leads to the same file as the Reception link, so only the name it is started
    // under differs.
    ASSERT_TRUE(QFile::link(QFileInfo(ProgramFile("Reception")).symLinkTarget(), other));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process.start(other, {});
    ASSERT_TRUE(process.waitForFinished(EventWaitMs));
    // It gives up before it writes any event, hence the empty log beside exit code 2.
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(Log().isEmpty());
}

// One row: the program, an optional setting and the result expected of each start, where "runs"
// means published and other texts are the reason in the end event. The number of outcomes is also
// the number of copies started.
struct SlotCase
{
    const char *Name;
    const char *Program;
    const char *SettingKey; // empty: no setting
    const char *SettingValue;
    QStringList Outcomes; // of the stand-ins started one after the other
};

class StandinSlots : public StandinFixture, public ::testing::WithParamInterface<SlotCase>
{
};

TEST_P(StandinSlots, TheInstanceSettingLimitsTheRunningCopies)
{
    const SlotCase &c = GetParam();
    // Looks at the key's first character, so a row without a setting must give an empty string and
    // not null.
    if (*c.SettingKey)
        Setting(c.SettingKey, c.SettingValue);
    QStringList outcomes;
    QList<QProcess *> processes;
    // Each copy is awaited before the next one starts, so the slots are handed out in starting
    // order. For ReceptionTwo, copies 0 and 1 publish and copy 2 ends with "no free slot".
    for (int i = 0; i < c.Outcomes.size(); ++i) {
        QProcess *process = Start(c.Program);
        processes << process;
        outcomes << (WaitPublished(process) ? QStringLiteral("runs") : WaitForEvent(Pid(process), "end").value("reason").toString());
        if (outcomes.last() != "runs") {
            // Being refused is a normal end, with exit code 0.
            EXPECT_EQ(WaitEnded(process), 0);
        }
    }
    EXPECT_EQ(outcomes, c.Outcomes);
    // The slot each running copy holds.
    for (int i = 0; i < processes.size(); ++i) {
        if (outcomes[i] == "runs") {
            // In every row the running copies come first, so a copy's index is also its slot;
            // Import reports slot 0 for both of its copies.
            EXPECT_EQ(WaitForEvent(Pid(processes[i]), "start").value("slot").toInt(),
                      QString(c.Program) == "Import" ? 0 : i);
        }
    }
    // A copy that found no slot asked the running one whose handle is stored (the last that
    // published) to come forward.
    if (c.Outcomes.contains("no free slot")) {
        // For "runs", "runs", "no free slot" lastIndexOf gives 1, the second process, because each
        // publication overwrites the handle stored before it.
        const qint64 running = Pid(processes[static_cast<int>(c.Outcomes.lastIndexOf("runs"))]);
        EXPECT_EQ(ProgramHandles::ReadHandle(Terminal, c.Program), running);
        const QJsonObject message = WaitForEvent(running, "message");
        EXPECT_EQ(message.value("kind").toInt(), 1);
        EXPECT_EQ(message.value("answer").toInt(), 1);
    }
}

// The lambda names each test after its row, so Name has to be unique among the rows and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Programs, StandinSlots,
    ::testing::Values(SlotCase{"ReceptionOne", "Reception", "ReceptionInstance", "1", {"runs", "no free slot"}},
                      SlotCase{"ReceptionTwo", "Reception", "ReceptionInstance", "2", {"runs", "runs", "no free slot"}},
                      SlotCase{"CashierDefault", "Cashier", "", "", {"runs", "no free slot"}},
                      SlotCase{"ImportWithoutIdentifier", "Import", "", "", {"runs", "runs"}}),
    [](const ::testing::TestParamInfo<SlotCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(StandinTest, WithAnInstancePerDatabaseTheDatabasesCountApart)
{
    TestDatabase other(SettingsTables());
    // Both databases get the setting, since each Cashier is started on one of them.
    Setting("InstancePerDatabase", "1");
    other.Execute("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('InstancePerDatabase', '1')");

    QProcess *here = Start("Cashier");
    QProcess *there = Start("Cashier", QString(), {}, other.Folder());
    EXPECT_TRUE(WaitPublished(here));
    EXPECT_TRUE(WaitPublished(there));
    // Back on the first database, the limit of one copy must still hold.
    QProcess *hereAgain = Start("Cashier");
    EXPECT_FALSE(WaitPublished(hereAgain));
    EXPECT_EQ(WaitForEvent(Pid(hereAgain), "end").value("reason").toString(), "no free slot");
}

TEST_F(StandinTest, AKilledStandinFreesItsSlot)
{
    // This copy dies without a normal exit and so cannot hand back its slot itself; the next copy
    // must get slot 0 all the same.
    QProcess *dying = Start("Reception", "die-at-once");
    EXPECT_EQ(WaitEnded(dying), -1);
    EXPECT_EQ(dying->exitStatus(), QProcess::CrashExit);
    QProcess *next = Start("Reception");
    ASSERT_TRUE(WaitPublished(next));
    EXPECT_EQ(WaitForEvent(Pid(next), "start").value("slot").toInt(), 0);
}

TEST_F(StandinTest, ItEndsOnSigtermAndWhenToldToEndAtOnce)
{
    QProcess *process = Start("Reports");
    ASSERT_TRUE(WaitPublished(process));
    // Taken before the signal, because QProcess no longer knows the process id after the end and
    // the checks below still need it.
    const qint64 pid = Pid(process);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_EQ(WaitEnded(process), 0);
    EXPECT_EQ(Events(pid).last(), "end");
    // Its socket is gone and its values stay behind, naming no window.
    EXPECT_FALSE(QFileInfo::exists(ProgramMessageSocketPath(pid)));
    // A stored handle alone therefore does not show that a program runs; IsWindow() has to confirm
    // it.
    EXPECT_EQ(ProgramHandles::ReadHandle(Terminal, "Reports"), pid);
    EXPECT_FALSE(IsWindow(pid));

    // Ending through the option must free the slot too, so the copy after it gets slot 0 again.
    QProcess *ending = Start("Reports", "end-at-once");
    EXPECT_EQ(WaitEnded(ending), 0);
    QProcess *again = Start("Reports");
    ASSERT_TRUE(WaitPublished(again));
    EXPECT_EQ(WaitForEvent(Pid(again), "start").value("slot").toInt(), 0);
}

TEST_F(StandinTest, WhenItEndsItPostsTheMaximizeMessageToTheLauncher)
{
    // The test process plays the launcher: it registers the handler, starts the message server and
    // publishes its own process id as Kestrane. All of this comes before the program starts, so
    // that the message has somewhere to go.
    int received = 0;
    TProgramMessageServer::SetRegisteredHandler(QStringLiteral("MAXIMIZEKESTRANEMESSAGE"), [&] { ++received; });
    TProgramMessageServer::Start(QStringLiteral("Kestrane"));
    ProgramHandles::PublishProgram(Terminal, QStringLiteral("Kestrane"), QCoreApplication::applicationPid());
    QProcess *process = Start("Reports");
    ASSERT_TRUE(WaitPublished(process));
    // Still 0 after publishing, so the one message that follows belongs to the program's end.
    EXPECT_EQ(received, 0);
    ::kill(static_cast<pid_t>(Pid(process)), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return received == 1; }));
    EXPECT_EQ(WaitEnded(process), 0);
    TProgramMessageServer::Stop();
    // The handler holds a reference to the local counter, so it is replaced by an empty one before
    // the counter goes out of scope.
    TProgramMessageServer::SetRegisteredHandler(QStringLiteral("MAXIMIZEKESTRANEMESSAGE"), {});
}

class FindModuleTest : public StandinFixture
{
protected:
    static std::pair<bool, int64_t> Find(TProgramPart APart)
    {
        // Starts at -1, which no test expects, so a FindModule that left the handle unset would
        // not pass for one that gave 0.
        int64_t handle = -1;
        const bool running = TDmMaxInstance::FindModule(handle, APart);
        return {running, handle};
    }
};

TEST_F(FindModuleTest, ARunningProgramGivesTrueAndItsHandle)
{
    EXPECT_EQ(Find(TProgramPart::ppReception), std::make_pair(false, int64_t{0}));
    QProcess *reception = Start("Reception");
    ASSERT_TRUE(WaitPublished(reception));
    const int64_t pid = Pid(reception);
    EXPECT_EQ(Find(TProgramPart::ppReception), std::make_pair(true, pid));

    // Killed: its stale value gives false and 0.
    Kill(reception);
    EXPECT_EQ(Find(TProgramPart::ppReception), std::make_pair(false, int64_t{0}));

    // A copy that holds the slot without publishing: the stale value is returned.
    QProcess *silent = Start("Reception", "never-publish");
    ASSERT_FALSE(WaitForEvent(Pid(silent), "start").isEmpty());
    // The slot decides the flag and the store supplies the handle, so the pair can join a live
    // copy with the process id of a dead one.
    EXPECT_EQ(Find(TProgramPart::ppReception), std::make_pair(true, pid));
}

TEST_F(FindModuleTest, WithoutATerminalTheHandleIsZero)
{
    QProcess *reception = Start("Reception");
    ASSERT_TRUE(WaitPublished(reception));
    // The login info is shared beyond this test, so the terminal is remembered here and put back
    // below.
    TLoginInfoClass *info = GetLoginSMX()->LoginInfo();
    const QString terminal = info->Terminal();
    info->SetTerminal("");
    // Handles are stored by terminal, so without one there is nothing to look up, while the slot
    // still shows the program as running.
    EXPECT_EQ(Find(TProgramPart::ppReception), std::make_pair(true, int64_t{0}));
    info->SetTerminal(terminal);
    // The same process gives its id again, which shows that the 0 came from the missing terminal.
    EXPECT_EQ(Find(TProgramPart::ppReception), std::make_pair(true, int64_t{Pid(reception)}));
}

TEST_F(FindModuleTest, AProgramWithoutIdentifierNeverCountsAsRunning)
{
    QProcess *import = Start("Import");
    // Waiting for the publication rules out that the answer is false merely because the program is
    // not up yet.
    ASSERT_TRUE(WaitPublished(import));
    EXPECT_EQ(Find(TProgramPart::ppImport), std::make_pair(false, int64_t{0}));
}

TEST_F(FindModuleTest, AFailingSlotSetCountsAsRunning)
{
    // No Cashier is started here; the number only shows that the stored handle is still returned
    // when the slots cannot be checked.
    ProgramHandles::WriteHandle(Terminal, "Cashier", 4711);
    TempDir otherRun;
    QDir().mkpath(otherRun.filePath("orvanta"));
    // Owner rights plus read and execute for the group, mode 0750, on the folder the run directory
    // will point to; the slot set is expected to fail on it.
    QFile::setPermissions(otherRun.filePath("orvanta"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", otherRun.path().toUtf8());
    EXPECT_EQ(Find(TProgramPart::ppCashier), std::make_pair(true, int64_t{4711}));
}

// A clock whose time moves only when the code under test sleeps, each sleep also pausing a
// little for real, so that a program started meanwhile gets on.
class PacedClock final : public TClock
{
public:
    // The date and time stay real; only TickCount() is simulated.
    QDateTime NowUtc() const override { return QDateTime::currentDateTimeUtc(); }
    QTimeZone TimeZone() const override { return QTimeZone::utc(); }
    int64_t TickCount() const override { return m_tick.load(); }
    // Adds the full time asked for but pauses only 40 milliseconds: ten sleeps of 100 move the
    // tick by 1000 while about 400 milliseconds pass.
    void Sleep(int64_t msecs) override
    {
        m_tick += msecs;
        QThread::msleep(40);
    }

private:
    std::atomic<int64_t> m_tick{0};
};

TEST_F(StandinTest, ShellExecuteExWaitsUntilTheProgramServesItsSocket)
{
    // The option travels through the environment, because the call below starts the program
    // without arguments. The delay gives the call something to wait for.
    const ScopedEnv options("ORVANTA_STANDIN_OPTIONS", QByteArray("publish-after=300"));
    PacedClock paced;
    {
        const TScopedClock scoped(paced);
        ASSERT_TRUE(TSystemCL::QzShellExecuteEx(nullptr, "", ProgramFile("Cashier"), "", QStringList(), 1));
    }
    // Staying under the limit shows that the call returned because the program was ready and not
    // because time ran out.
    EXPECT_LT(paced.TickCount(), TSystemCL::ReadyTimeoutMs);
    const QList<QJsonObject> lines = Log();
    ASSERT_FALSE(lines.isEmpty());
    // The call hands back no process object, so the id comes from the program's first log line;
    // the test needs it to end the program itself.
    const qint64 pid = lines.first().value("pid").toInteger();
    EXPECT_TRUE(IsWindow(pid, "Cashier"));
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_FALSE(WaitForEvent(pid, "end").isEmpty());
}

TEST_F(StandinTest, ShellExecuteExGivesUpAfterItsLimitAndAnswersTrue)
{
    const ScopedEnv options("ORVANTA_STANDIN_OPTIONS", QByteArray("never-publish"));
    TManualClock clock;
    {
        const TScopedClock scoped(clock);
        ASSERT_TRUE(TSystemCL::QzShellExecuteEx(nullptr, "", ProgramFile("Marketing"), "", QStringList(), 1));
    }
    // The sleeps add up to exactly the limit, so the call waited its full time, and it still
    // answered true for a program that started but never published.
    EXPECT_EQ(clock.SleptMilliseconds(), TSystemCL::ReadyTimeoutMs);
    // Asks with 0 in place of a process id, because the id only becomes known from this event.
    const QJsonObject start = WaitForEvent(0, "start");
    ASSERT_FALSE(start.isEmpty());
    ::kill(static_cast<pid_t>(start.value("pid").toInteger()), SIGTERM);
    EXPECT_FALSE(WaitForEvent(start.value("pid").toInteger(), "end").isEmpty());
}

TEST_F(StandinTest, ItLogsInFromTheHandOverOnTheDemoDatabaseAndLogsNoPassword)
{
    // The demo's ANNA, with a password that holds a blank.
    const TDemoTestDatabase demo;
    const QString password = "anna 2026";
    // The database gets only this hash, while the plain password goes into the hand-over
    // arguments; the log may show neither.
    const QString hash = TString::MakePasswordHash(password);
    {
        // The block closes this connection before the program opens the same database.
        SqliteConnection connection(demo.DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(QStringLiteral("UPDATE Personel SET PasswordHash = '%1' WHERE UserIDCode = 'ANNA'").arg(hash));
    }
    const ScopedEnv deployment("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(demo.DeploymentFile()));

    const QStringList arguments = TLoginSMX::BuildParamArgs("ANNA", password, 1, 1, "DESK7", 0);
    QProcess *reception = Start("Reception", QString(), arguments, demo.Folder());
    ASSERT_TRUE(WaitPublished(reception));
    const QJsonObject login = WaitForEvent(Pid(reception), "login");
    EXPECT_TRUE(login.value("signedIn").toBool()) << qPrintable(LogText());
    EXPECT_EQ(login.value("result").toInt(), 0);
    EXPECT_EQ(login.value("user").toString(), "ANNA");
    EXPECT_EQ(login.value("department").toInt(), 1);
    EXPECT_EQ(login.value("hotel").toInt(), 1);
    EXPECT_EQ(login.value("project").toInt(), 0);
    EXPECT_EQ(login.value("terminal").toString(), "DESK7");
    // It publishes under the hand-over's terminal.
    EXPECT_EQ(ProgramHandles::ReadHandle("DESK7", "Reception"), Pid(reception));

    // Read after the login event has arrived, so the text covers the login itself.
    const QString text = LogText();
    EXPECT_FALSE(text.contains("anna 2026"));
    EXPECT_FALSE(text.contains(hash));
    // The password travelled by its one-time credential, not on the command line.
    EXPECT_FALSE(text.contains("/Password"));
    EXPECT_TRUE(text.contains("/Credential:"));

    // A wrong password signs nobody in.
    QProcess *wrong = Start("Cashier", QString(), TLoginSMX::BuildParamArgs("ANNA", "anna", 1, 1, "DESK7", 0),
                           demo.Folder());
    // A failed login does not keep the program from publishing, so the outcome has to be read from
    // the login event.
    ASSERT_TRUE(WaitPublished(wrong));
    EXPECT_FALSE(WaitForEvent(Pid(wrong), "login").value("signedIn").toBool());
}

} // namespace
