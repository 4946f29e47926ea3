#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneWebUpdate.h"
#include "Kestrane/ModuleCom/ModuleComCL.h"

#include "framework/StringCL.h"
#include "framework/SystemKL.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/ProgramMessages.h"
#include "services/LoginSMX.h"
#include "services/NotificationSMX.h"
#include "services/SystemCL.h"

#include "../KestraneFakes.h"
#include "../ModelFixture.h"
#include "../WebUpdateSigning.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/OtherUser.h"
#include "support/ScriptedDialogProvider.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The longest real wait for another process: far beyond what a start takes, so that only a
// process that never gets there fails the wait.
constexpr int RealWaitMs = 60000;

// A clock whose ticks move one millisecond for each sleep asked of it, each sleep also pausing
// 10 ms for real: a program started meanwhile has some 50 s of real time before the start's
// wait runs out, so only a program that never gets ready uses the wait up.
class CrawlingClock final : public TClock
{
public:
    // Time and tick count come from the same counter, so they cannot disagree: after 300 sleeps
    // the time is 10:00:00.300 and the count 300.
    QDateTime NowUtc() const override { return m_start.addMSecs(m_tick.load()); }
    QTimeZone TimeZone() const override { return QTimeZone::utc(); }
    int64_t TickCount() const override { return m_tick.load(); }
    // The length asked for is ignored: a sleep of 50 also moves the ticks by 1, so a loop that
    // polls in larger steps gets more rounds, not fewer, before its limit.
    void Sleep(int64_t) override
    {
        ++m_tick;
        QThread::msleep(10);
    }

private:
    QDateTime m_start{QDate(2026, 3, 18), QTime(10, 0), QTimeZone::utc()};
    // Atomic, so that one thread may read the ticks while another sleeps. It starts at 0, which
    // lets a test take TickCount itself as the time waited.
    std::atomic<int64_t> m_tick{0};
};

// Records what the desktop is asked to open, and takes it or not.
class OpenerDouble final : public TDesktopOpener
{
public:
    // The double registers itself while m_previous, the last member, is initialised; Accept and
    // Opened therefore exist before OpenUrl can be called. Keep m_previous declared last.
    explicit OpenerDouble(bool AAccept) : Accept(AAccept), m_previous(TSystemCL::SetDesktopOpener(this)) {}
    // Puts back the opener found at construction, so doubles that overlap have to end in the
    // reverse order of their creation.
    ~OpenerDouble() override { TSystemCL::SetDesktopOpener(m_previous); }
    bool OpenUrl(const QUrl &AUrl) override
    {
        // toLocalFile gives an empty text for a URL that is not a local file, so comparing Opened
        // with a path also proves that a file URL was passed.
        Opened << AUrl.toLocalFile();
        return Accept;
    }
    bool Accept;
    QStringList Opened;

private:
    TDesktopOpener *m_previous;
};

// Waits (real time, serving the application's events) until ACondition holds.
bool WaitUntil(const std::function<bool()> &ACondition)
{
    // This timer runs on the machine's clock; a manual or crawling clock installed by a test
    // neither shortens nor stretches the wait.
    const QDeadlineTimer deadline(RealWaitMs);
    // The condition is tested before the deadline, so one that came true during the last pause
    // still counts, and one that already holds returns without any delay.
    while (!ACondition()) {
        if (deadline.hasExpired())
            return false;
        // Serving events lets QProcess and the model go on working during the wait. The call
        // returns early when nothing is pending, which is why the sleep after it is needed to keep
        // the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

// The arguments of a process, its program first.
QStringList CommandLine(qint64 APid)
{
    // The kernel ends each argument with a NUL, so "prog\0/User:ANNA\0" splits into three pieces,
    // the last one empty. Only that one piece is dropped, so a program's own empty last argument
    // stays. A process that is gone gives an empty list, and value(0) on it an empty text.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(APid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray &word : file.readAll().split('\0'))
        words << QString::fromLocal8Bit(word);
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}

// The cwd entry is a symbolic link to the folder the process works in now; the result is empty
// when the process no longer exists.
QString WorkingFolder(qint64 APid)
{
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(APid)).symLinkTarget();
}

// The system's wording of an error depends on platform and language, so the expected dialog texts
// are built with it instead of being spelled out.
QString ErrorText(int AErrno)
{
    return QString::fromLocal8Bit(std::strerror(AErrno));
}

} // namespace

// The model, started, with nobody logged in; a private runtime folder and a stand-in log, so
// that the stand-ins the model starts publish where the model looks; the programs it started
// are stopped at the end.
class KestraneModelProgramsTest : public KestraneModelFixture
{
protected:
    KestraneModelProgramsTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 18, 10, 0, 0, 0)),
          m_runtime("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath("run"))),
          m_standinLog("ORVANTA_STANDIN_LOG", QFile::encodeName(m_dir.filePath("standin.log"))),
          m_options("ORVANTA_STANDIN_OPTIONS", QByteArray())
    {
        QDir().mkpath(m_dir.filePath("run"));
        // The XDG rules want the runtime folder to be open to its owner alone, and programs may
        // refuse one with wider access; these flags amount to mode 0700.
        QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsReceptionInstance, QStringLiteral("1")));
    }
    void SetUp() override
    {
        // The model starts here and not in the constructor, so that a derived fixture can still
        // change the database first, as the hand-over fixture does.
        Initialize();
        Start();
    }
    ~KestraneModelProgramsTest() override
    {
        // The log is the only record of what the model started, as the test holds no process
        // object for those programs. One that has already logged its end costs no time here. The
        // log file and the environment are still there, since members and base class are destroyed
        // after this body.
        for (const QJsonObject &line : Log())
            if (line.value("event").toString() == "start")
                Stop(line.value("pid").toInteger());
        for (const auto &process : m_processes)
            if (process->state() != QProcess::NotRunning) {
                // Waiting after the kill makes sure that no QProcess is destroyed while its
                // process still runs.
                process->kill();
                process->waitForFinished(RealWaitMs);
            }
    }

    // The stand-in log's lines, in order (of one process when APid is given).
    QList<QJsonObject> Log(qint64 APid = 0) const
    {
        // The file is read anew on each call, so a caller that polls sees lines added since. No
        // file yet simply means no lines.
        QFile file(m_dir.filePath("standin.log"));
        QList<QJsonObject> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // A line that is only half written does not parse, yields an empty object and is left
            // out; the next read finds it whole. The empty piece after the last line break goes
            // the same way.
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty() && (APid == 0 || object.value("pid").toInteger() == APid))
                lines << object;
        }
        return lines;
    }
    // The unparsed text, for failure messages and for the search for a password, where a line that
    // Log leaves out must count as well.
    QString LogText() const
    {
        QFile file(m_dir.filePath("standin.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The first line of the event (of the process, or of any with APid 0), waited for.
    QJsonObject WaitForEvent(qint64 APid, const QString &AEvent) const
    {
        // Stays empty when the wait runs out, so callers have to check isEmpty or the value they
        // take from it. The whole log is searched each time: an event logged before the call is
        // found at once, and with APid 0 a later program's event is hidden by the first one's.
        QJsonObject found;
        WaitUntil([&] {
            for (const QJsonObject &line : Log(APid))
                if (line.value("event").toString() == AEvent) {
                    found = line;
                    return true;
                }
            return false;
        });
        return found;
    }
    // The process ids of the stand-ins started so far, in the order they logged their start.
    QList<qint64> Starts() const
    {
        // Since the order is that of the log, the count taken before a start is the index of the
        // next program: with two started so far, the new one is at index 2.
        QList<qint64> pids;
        for (const QJsonObject &line : Log())
            if (line.value("event").toString() == "start")
                pids << line.value("pid").toInteger();
        return pids;
    }
    // The messages of a kind a stand-in answered.
    QList<QJsonObject> Messages(qint64 APid, TProgramMessageKind AKind) const
    {
        QList<QJsonObject> messages;
        // The log holds a message's kind as a number, hence the comparison by the enumerator's
        // value.
        for (const QJsonObject &line : Log(APid))
            if (line.value("event").toString() == "message"
                && line.value("kind").toInteger() == int64_t(AKind))
                messages << line;
        return messages;
    }
    // Ends a stand-in through its terminate signal and waits until it has logged its end.
    void Stop(qint64 APid) const
    {
        ::kill(static_cast<pid_t>(APid), SIGTERM);
        WaitForEvent(APid, "end");
    }
    // Starts the stand-in under a program name, as somebody else would, and waits until it
    // serves its socket; its process id.
    qint64 StartStandin(const QString &AProgramName)
    {
        // Held by pointer because a QProcess can be neither copied nor moved, while the vector has
        // to move its elements when it grows.
        auto process = std::make_unique<QProcess>();
        // The child's output goes straight to the test's own, where it can be read beside a
        // failure, and no unread pipe can fill up.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(TDynamicLibrary::ProgramFolderPath(AProgramName), QStringList{});
        EXPECT_TRUE(process->waitForStarted(RealWaitMs));
        // Taken before the move below, after which the local pointer is empty.
        const qint64 pid = process->processId();
        m_processes.push_back(std::move(process));
        // Without this wait the model could look for the program before its socket exists and
        // start a second one.
        EXPECT_FALSE(WaitForEvent(pid, "published").isEmpty()) << qPrintable(LogText());
        return pid;
    }
    // A script in a folder of the test's own: it writes its name, working folder and
    // arguments, one a line, to "<name>.out" beside it. AExecutable false leaves it without
    // execute permission.
    QString MakeScript(const QString &AFolder, const QString &AName, bool AExecutable = true) const
    {
        QDir().mkpath(AFolder);
        const QString file = QDir(AFolder).filePath(AName);
        QFile script(file);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // printf repeats its format for each argument, so the script Tool in /t, run there with
        // "one", writes the lines /t/Tool, /t and one. The text goes to a .tmp file that is then
        // renamed: once the .out file exists it is complete, and ScriptOutput can wait for its
        // mere existence.
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$0\" \"$PWD\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
        // Closed before anyone runs it: Linux refuses to execute a file that is open for writing,
        // and the buffered text has to reach the disk.
        script.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (AExecutable)
            permissions |= QFile::ExeOwner;
        script.setPermissions(permissions);
        return file;
    }
    // What a script wrote: its name, working folder and arguments.
    static QStringList ScriptOutput(const QString &AScript)
    {
        const QString out = AScript + QStringLiteral(".out");
        // A .out file left by an earlier run would be taken as the answer at once, so a script
        // must not be run twice under one path without removing it. An empty list means that none
        // appeared in time.
        if (!WaitUntil([&] { return QFileInfo::exists(out); }))
            return {};
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u'\n');
        // printf ends the last line with a line break too, which leaves one empty piece after it.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // ANNA's password in the database; before the model starts, which reads the staff once.
    void SetAnnasPassword(const QString &APassword) const
    {
        Execute(QStringLiteral("UPDATE Personel SET PasswordHash = '%1' WHERE UserIDCode = 'ANNA'")
                    .arg(TString::MakePasswordHash(APassword)));
    }
    void LogInAnna(const QString &APassword)
    {
        // Department and user come before the password, because setting the password is the last
        // step: no separate login call follows, and the assertion expects the login to be done by
        // then. A failed assertion leaves only this helper; the calling test goes on.
        model->SetDepartmentKey(1);
        model->SetUserName(QStringLiteral("ANNA"));
        model->SetPassword(APassword);
        ASSERT_TRUE(model->GetLoggedIn());
    }
    QString MessageTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest &request : dialogs.MessageBoxes)
            texts << request.Text;
        return texts.join(u'|');
    }

    // The environment is restored in the reverse order of these members, after the destructor's
    // body has stopped the programs.
    ScopedEnv m_runtime;
    ScopedEnv m_standinLog;
    ScopedEnv m_options;
    // Only what StartStandin started; programs started by the model are known by their process ids
    // in the log.
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// --- the menu's items ---------------------------------------------------------------------------

TEST_F(KestraneModelProgramsTest, ARunningProgramIsBroughtForwardMaximizedWhoeverIsLoggedIn)
{
    const qint64 pid = StartStandin(QStringLiteral("Reception"));
    const int64_t ticks = m_manual.TickCount();

    // The order matters: a login lasts into the next round, so the case without one has to come
    // first.
    const struct {
        const char *name;
        bool logIn;
    } cases[] = {{"nobody logged in", false}, {"ANNA logged in", true}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.logIn)
            LogInAnna(m_data.User(QStringLiteral("ANNA")).Password);
        ASSERT_EQ(model->GetLoggedIn(), c.logIn);
        model->ExecuteItem(kmiBooking);
        ++round;
        const QList<QJsonObject> shows = Messages(pid, TProgramMessageKind::pmkShowWindow);
        const QList<QJsonObject> raises = Messages(pid, TProgramMessageKind::pmkSetForeground);
        ASSERT_EQ(shows.size(), round) << qPrintable(LogText());
        ASSERT_EQ(raises.size(), round);
        EXPECT_EQ(shows.last().value("payload").toString(), "03000000");
        // ShowWindow first, then SetForeground.
        QStringList kinds;
        // Messages gives one kind at a time and so cannot show which came first; the kinds are
        // collected again across the whole log, and the last two are those of this round.
        for (const QJsonObject &line : Log(pid))
            if (line.value("event").toString() == "message")
                kinds << QString::number(line.value("kind").toInteger());
        EXPECT_EQ(kinds.mid(kinds.size() - 2), QStringList({"3", "5"}));
    }
    // Nothing was started (a start waits the full time on this clock: the probe of the slots
    // takes its time-out only), and nothing asked.
    EXPECT_EQ(Starts(), QList<qint64>{pid});
    EXPECT_LT(m_manual.TickCount() - ticks, TDataModuleModel::LaunchWaitMs);
    EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty());
    // LoginTried gives the tries still left, so being equal to LoginTries means that none was used
    // up.
    EXPECT_EQ(model->LoginTried(), TDataModuleModel::LoginTries);
}

// Runs the hand-over with ANNA's password as the parameter. The password has to be in the database
// before the base SetUp, as the model reads the staff when it starts.
class KestraneModelProgramsHandOverTest : public KestraneModelProgramsTest,
                                          public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        SetAnnasPassword(QString::fromLatin1(GetParam()));
        KestraneModelProgramsTest::SetUp();
    }
};

TEST_P(KestraneModelProgramsHandOverTest, TheProgramStartsFromTheProgramFolderWithTheLoginHandedOver)
{
    const QString password = QString::fromLatin1(GetParam());
    LogInAnna(password);
    model->SetProjectKey(2);

    model->ExecuteItem(kmiBooking);

    EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty()) << qPrintable(dialogs.ButtonBoxes.value(0).Text);
    // Process id 0 takes the first start of any program, which is the right one here because
    // nothing else was started before.
    const QJsonObject start = WaitForEvent(0, "start");
    ASSERT_FALSE(start.isEmpty()) << qPrintable(LogText());
    const qint64 pid = start.value("pid").toInteger();
    EXPECT_EQ(start.value("program").toString(), "Reception");
    ASSERT_FALSE(WaitForEvent(pid, "published").isEmpty()) << qPrintable(LogText());
    // From the program folder, in the program folder.
    EXPECT_EQ(CommandLine(pid).value(0), TDynamicLibrary::ProgramFolderPath(QStringLiteral("Reception")));
    EXPECT_EQ(WorkingFolder(pid), TDynamicLibrary::ProgramFolder());
    // The hand-over, one argument per switch, the password by its one-time credential.
    QStringList arguments;
    for (const QJsonValue &argument : start.value("arguments").toArray())
        arguments << argument.toString();
    // Has to stop the test when it fails: the assignment to arguments[1] below needs that element
    // to exist.
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_TRUE(arguments.value(1).startsWith("/Credential:"));
    // The rest of the credential differs from start to start, so it is cut down to its switch
    // before the whole list is compared.
    arguments[1] = "/Credential:";
    EXPECT_EQ(arguments, QStringList({"/User:ANNA", "/Credential:", "/Department:1",
                                      "/Hotel:" + QString::number(model->GetHotelKey()), "/Project:2",
                                      "/Terminal:" + DemoTerminal}));
    const QJsonObject login = Log(pid).value(0);
    EXPECT_EQ(login.value("event").toString(), "login");
    EXPECT_TRUE(login.value("signedIn").toBool()) << qPrintable(LogText());
    EXPECT_EQ(login.value("user").toString(), "ANNA");
    EXPECT_EQ(login.value("department").toInt(), model->GetDepartmentKey());
    EXPECT_EQ(login.value("hotel").toInt(), model->GetHotelKey());
    EXPECT_EQ(login.value("project").toInt(), 2);
    EXPECT_EQ(Starts().size(), 1);
    EXPECT_FALSE(LogText().contains(password));
}

// The second password contains a blank, which would come apart if the arguments were joined to one
// text and split again on the way.
INSTANTIATE_TEST_SUITE_P(Passwords, KestraneModelProgramsHandOverTest,
                         ::testing::Values("Plain-Secret7", "with a blank"));

// Every local account reads every process's command line: a program the launcher starts, from
// a tile or through the module communication, shows another user no password, no stored hash
// and no service password there or in its environment, and still signs in.
TEST_F(KestraneModelProgramsTest, AnotherUserFindsNoCredentialInAStartedProgram)
{
    const QString annaPassword = m_data.User(QStringLiteral("ANNA")).Password;
    const QString annaHash = TString::MakePasswordHash(annaPassword);
    const QStringList secrets = {annaPassword, annaHash, m_data.MasterPassword,
                                 TString::MakePasswordHash(m_data.MasterPassword)};
    enum class TLogin { Password, Card, Service };
    // Each of the three ways to log in is combined with both ways to start a program, so that a
    // secret handed over on just one of these paths is still found.
    const struct
    {
        const char *name;
        TLogin login;
        bool moduleCommunication;
        QString program;
        QString user;
    } cases[] = {
        {"password login, tile", TLogin::Password, false, "Reception", "ANNA"},
        {"card login, tile", TLogin::Card, false, "Reception", "ANNA"},
        {"service login, tile", TLogin::Service, false, "Reception", m_data.MasterUserName.toUpper()},
        {"password login, module communication", TLogin::Password, true, "Reception", "ANNA"},
        {"card login, module communication", TLogin::Card, true, "Reception", "ANNA"},
        {"service login, module communication", TLogin::Service, true, "Reception", m_data.MasterUserName.toUpper()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.login) {
        case TLogin::Password:
            LogIn(false);
            break;
        case TLogin::Card: {
            model->SetDepartmentKey(1);
            // A local variable because the notification takes the card by pointer; it has to live
            // until DoNotify returns. The login is expected right after that, with no wait.
            QString card = m_data.User(QStringLiteral("ANNA")).Card;
            GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntCardReadStart, nullptr);
            GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntCardReadDone, &card);
            ASSERT_TRUE(model->GetLoggedIn());
            break;
        }
        case TLogin::Service:
            LogIn(true);
            break;
        }
        // The log still holds the programs of the earlier rounds, so the new one is told apart by
        // its index and not by WaitForEvent with process id 0, which would find the first round's
        // again.
        const int before = Starts().size();
        if (c.moduleCommunication)
            TModuleComCL::StartAndFind(true, TProgramPart::ppReception, TDynamicLibrary::ProgramFolder(), 3);
        else
            model->ExecuteItem(kmiBooking);
        ASSERT_TRUE(WaitUntil([&] { return Starts().size() > before; })) << qPrintable(LogText());
        const qint64 pid = Starts().value(before);
        const QJsonObject login = WaitForEvent(pid, "login");
        EXPECT_TRUE(login.value("signedIn").toBool()) << qPrintable(LogText());
        EXPECT_EQ(login.value("user").toString(), c.user);
        ASSERT_FALSE(WaitForEvent(pid, "published").isEmpty()) << qPrintable(LogText());
        EXPECT_EQ(CommandLine(pid).value(0), TDynamicLibrary::ProgramFolderPath(c.program));

        const QString proc = QStringLiteral("/proc/%1/").arg(pid);
        QStringList seen;
        // Read as the owner first, who may see both files. The NUL bytes between the entries stay
        // in the text, so the search below covers each argument and variable and not just the
        // first.
        for (const QString &file : {QStringLiteral("cmdline"), QStringLiteral("environ")}) {
            QFile own(proc + file);
            ASSERT_TRUE(own.open(QIODevice::ReadOnly));
            seen << QString::fromLocal8Bit(own.readAll());
        }
        // Needs the right to change to another user; where the test lacks it, only the owner's
        // view above is checked.
        if (OtherUser::CanSwitch()) {
            // Another user reads the command line, and never the environment.
            const OtherUser::TRead commandLine = OtherUser::Read(proc + "cmdline");
            // Without the switch the read would have been made as the owner and would prove
            // nothing about other users.
            ASSERT_TRUE(commandLine.Switched);
            EXPECT_TRUE(commandLine.Readable);
            // An empty text would pass the search for secrets below without having shown anything.
            EXPECT_FALSE(commandLine.Data.isEmpty());
            seen << QString::fromLocal8Bit(commandLine.Data);
            const OtherUser::TRead environment = OtherUser::Read(proc + "environ");
            EXPECT_FALSE(environment.Readable);
            seen << QString::fromLocal8Bit(environment.Data);
        }
        for (const QString &text : seen) {
            EXPECT_FALSE(text.contains("/Password", Qt::CaseInsensitive));
            for (const QString &secret : secrets)
                EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << qPrintable(secret);
        }
        // A program still running would only be brought forward in the next round instead of being
        // started, and the wait for a new start would run out.
        Stop(pid);
        // The next round has to bring its own login and must not begin with this round's password
        // in the model.
        model->SetPassword(QString());
    }
}

TEST_F(KestraneModelProgramsTest, AnExpiredPasswordAnsweredNoShowsItsMessageAndStartsNothing)
{
    // Answers the question that the login itself already raises; those boxes are cleared below, so
    // that the counts cover the menu item alone.
    dialogs.AnswerMessageBox(mrNo);
    model->SetDepartmentKey(1);
    model->SetUserName(QStringLiteral("DORA"));
    model->SetPassword(m_data.User(QStringLiteral("DORA")).Password);
    ASSERT_FALSE(model->GetLoggedIn());
    dialogs.MessageBoxes.clear();
    const int64_t ticks = m_manual.TickCount();

    // The answers are used up in the order of the boxes: No to changing the password, then OK to
    // the message that it has expired.
    dialogs.AnswerMessageBox(mrNo);
    dialogs.AnswerMessageBox(mrOk);
    model->ExecuteItem(kmiBooking);

    ASSERT_EQ(dialogs.MessageBoxes.size(), 2) << qPrintable(MessageTexts());
    EXPECT_EQ(dialogs.MessageBoxes[0].Text, "Your password has expired, do you wish to change it now ?");
    EXPECT_EQ(dialogs.MessageBoxes[1].Text, "Your password has expired.\rContact your System Administrator");
    EXPECT_EQ(dialogs.MessageBoxes[1].DlgType, TMsgDlgType::mtCustom);
    EXPECT_EQ(dialogs.MessageBoxes[1].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    // Only a refused start counts toward the lock-out; nothing was started or waited for.
    EXPECT_EQ(model->LoginTried(), TDataModuleModel::LoginTries);
    // Equal ticks, not merely few: even the probe for a running program would have moved the
    // clock.
    EXPECT_EQ(m_manual.TickCount(), ticks);
    EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty());
}

TEST_F(KestraneModelProgramsTest, TheNightAuditGuardAnsweringFalseStartsNothing)
{
    LogInAnna(m_data.User(QStringLiteral("ANNA")).Password);
    dialogs.MessageBoxes.clear();
    const int64_t ticks = m_manual.TickCount();
    // The seed has a terminal with its night-audit flag set: the question, answered No.
    dialogs.AnswerMessageBox(mrNo);

    model->ExecuteItem(kmiNightAudit);

    ASSERT_FALSE(dialogs.MessageBoxes.isEmpty());
    // Compares the last box only, so a message shown before the question would not fail the test.
    EXPECT_EQ(dialogs.MessageBoxes.last().Text,
              "Nightaudit is already marked as running\rIs this an error ?");
    EXPECT_EQ(m_manual.TickCount(), ticks);
    EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty());
    EXPECT_EQ(model->LoginTried(), TDataModuleModel::LoginTries);
}

// ANNA's login is not enough for this item and ends in a password message; the test that follows
// uses the service login and gets through.
TEST_F(KestraneModelProgramsTest, ANewVersionThatIsNotStartedLeavesTheApplicationRunning)
{
    LogInAnna(m_data.User(QStringLiteral("ANNA")).Password);
    dialogs.MessageBoxes.clear();
    dialogs.AnswerMessageBox(mrOk);

    model->ExecuteItem(kmiNewVersion);

    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text, "Password is incorrect!");
    EXPECT_FALSE(application->calls.contains("Terminate"));
}

// The update program, signed with its manifest by a maker's key of the test's own (as a release
// not older than any installed one), and the installation archive in the program folder (shared with the web update's tests: they run one at a time).
TEST_F(KestraneModelProgramsTest, ANewVersionThatStartsTerminatesTheApplication)
{
    const QString program = TDynamicLibrary::ProgramFolderPath(QStringLiteral("WebUpdate"));
    const QString archive = TDynamicLibrary::ProgramFolderPath(TDataModuleModel::InstallCDFileName);
    // Set up before the first file is made, so that an assertion that leaves the test early still
    // takes the files out of the shared program folder. It refers to program and archive, which
    // are declared before it and so outlive it.
    const auto cleanUp = qScopeGuard([&] {
        TWebUpdate::SetVolumeSource({});
        for (const QString &file : WebUpdateSigning::UpdateFiles(program) + QStringList{archive})
            QFile::remove(file);
    });
    // Reports no volumes, so the result does not depend on what is mounted on the machine that
    // runs the test.
    TWebUpdate::SetVolumeSource([] { return QList<TWebUpdate::TVolume>{}; });
    // Runs in the test's own folder, so the plain name maker.pem means the same file in each call
    // and in SignUpdate later. The checks inside do not stop the test, they only mark it as
    // failed. Standard output is returned alone, so a warning cannot get into the key.
    const auto openSsl = [this](const QStringList &AArguments) {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral("openssl"), AArguments);
        EXPECT_TRUE(process.waitForFinished(RealWaitMs));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    openSsl({"genpkey", "-algorithm", "ed25519", "-out", "maker.pem"});
    // DER is binary; it is written in Base64 below because the setting has to fit on one line of
    // text.
    const QByteArray publicKey = openSsl({"pkey", "-in", "maker.pem", "-pubout", "-outform", "DER"});
    QFile deployment(m_database.DeploymentFile());
    // Opened to append, so the settings already in the file stay. The model is running by now, so
    // the test relies on the key being read later than the model's start.
    ASSERT_TRUE(deployment.open(QIODevice::Append));
    deployment.write(
        (TWebUpdate::PublicKeySetting + u'=' + QString::fromLatin1(publicKey.toBase64()) + u'\n').toUtf8());
    deployment.close();
    // The script stands in for the update program and has to exist before it is signed; changing
    // it afterwards would no longer match the signature.
    MakeScript(TDynamicLibrary::ProgramFolder(), QStringLiteral("WebUpdate"));
    WebUpdateSigning::SignUpdate(program, m_dir.filePath("maker.pem"));
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write("archive");
    zip.close();
    // The openssl helper and MakeScript only record their failures. Stopping here keeps a broken
    // preparation from looking like a refused update.
    ASSERT_FALSE(HasFailure());
    LogIn(true);
    dialogs.MessageBoxes.clear();

    model->ExecuteItem(kmiNewVersion);

    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty()) << qPrintable(MessageTexts());
    EXPECT_TRUE(application->calls.contains("Terminate"));
    // Termination alone would not prove that the program ran, its output does. The wait also lets
    // the script finish before the guard removes its file.
    EXPECT_FALSE(ScriptOutput(program).isEmpty());
    // Removed by hand, as the folder is shared: a file left here would satisfy the next wait for
    // this script's output at once.
    QFile::remove(program + QStringLiteral(".out"));
}

TEST_F(KestraneModelProgramsTest, OtherItemsDoNothingHere)
{
    LogInAnna(m_data.User(QStringLiteral("ANNA")).Password);
    dialogs.MessageBoxes.clear();
    // The start of the model may have left calls already, so the list is compared with this copy
    // and not with an empty one.
    const QStringList calls = application->calls;
    const int64_t ticks = m_manual.TickCount();
    for (const uint8_t item : {kmiContact, kmiKeyboard, kmiCustomRun, kmiService, kmiCustomEdit, kmiMail}) {
        // Converted because an 8-bit number would be printed as a character.
        SCOPED_TRACE(int(item));
        model->ExecuteItem(item);
    }
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
    EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty());
    EXPECT_EQ(application->calls, calls);
    EXPECT_EQ(m_manual.TickCount(), ticks);
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_EQ(model->LoginTried(), TDataModuleModel::LoginTries);
}

// --- the start of a program ---------------------------------------------------------------------

TEST_F(KestraneModelProgramsTest, AMissingProgramOffersRetryUntilOkIsChosen)
{
    // The answers are indexes into the captions OK and Retry: Retry twice, then OK, which makes
    // three attempts and three boxes, and only then does StartModule return false.
    dialogs.AnswerButtonBox(1);
    dialogs.AnswerButtonBox(1);
    dialogs.AnswerButtonBox(0);

    EXPECT_FALSE(model->StartModule(QString(), QStringLiteral("NoSuchProgram"), false,
                                    TKestraneAreaFunctions::afExecDummy, QStringList{}));

    const QString file = TDynamicLibrary::ProgramFolderPath(QStringLiteral("NoSuchProgram"));
    ASSERT_EQ(dialogs.ButtonBoxes.size(), 3);
    for (const TButtonBoxRequest &request : dialogs.ButtonBoxes) {
        EXPECT_EQ(request.Title, "Failed to start application");
        EXPECT_EQ(request.DlgType, TMsgDlgType::mtWarning);
        // The box names the full path in the program folder although only a plain name was given,
        // so the user sees where the file was looked for.
        EXPECT_EQ(request.Text, ErrorText(ENOENT) + "\r\r" + file);
        EXPECT_EQ(request.Captions, QStringList({"OK", "Retry"}));
        EXPECT_EQ(request.DefaultIndex, 0);
    }
}

TEST_F(KestraneModelProgramsTest, AFileThatMayNotRunIsHandedToTheDesktop)
{
    const QString folder = m_dir.filePath("documents");
    // The file exists but lacks execute permission, so its start fails with EACCES and not with
    // ENOENT; this is the case in which the desktop is tried.
    const QString file = MakeScript(folder, QStringLiteral("notes"), false);
    const struct {
        const char *name;
        bool accept;
    } cases[] = {{"the desktop takes it", true}, {"the desktop refuses it", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so Opened starts empty and must hold exactly one file
        // afterwards.
        OpenerDouble opener(c.accept);
        dialogs.ButtonBoxes.clear();
        if (!c.accept)
            dialogs.AnswerButtonBox(0);
        // The parameter text has nowhere to go, since the desktop is given just a URL. The result
        // of StartModule is the desktop's answer.
        EXPECT_EQ(model->StartModule(folder, QStringLiteral("notes"), false,
                                     TKestraneAreaFunctions::afExecDummy, QStringLiteral("ignored")),
                  c.accept);
        EXPECT_EQ(opener.Opened, QStringList{file});
        if (c.accept) {
            EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty());
        } else {
            ASSERT_EQ(dialogs.ButtonBoxes.size(), 1);
            // The box gives the reason of the failed start itself, not that the desktop refused
            // the file.
            EXPECT_EQ(dialogs.ButtonBoxes[0].Text, ErrorText(EACCES) + "\r\r" + file);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(file + ".out"));
}

TEST_F(KestraneModelProgramsTest, ARelativeNameIsTakenInTheProgramFolderAndAFolderReplacesTheNamesFolder)
{
    // A relative name: the program folder's stand-in, working in the program folder.
    ASSERT_TRUE(model->StartModule(QString(), QStringLiteral("Reception"), false,
                                   TKestraneAreaFunctions::afExecDummy, QStringList{}));
    const qint64 pid = WaitForEvent(0, "start").value("pid").toInteger();
    // WaitForEvent gives an empty object when its time runs out, and its "pid" then reads as 0.
    ASSERT_NE(pid, 0) << qPrintable(LogText());
    ASSERT_FALSE(WaitForEvent(pid, "published").isEmpty());
    EXPECT_EQ(CommandLine(pid).value(0), TDynamicLibrary::ProgramFolderPath(QStringLiteral("Reception")));
    EXPECT_EQ(WorkingFolder(pid), TDynamicLibrary::ProgramFolder());

    // A folder given: it replaces the name's own and is the working folder.
    const QString folder = m_dir.filePath("tools");
    const QString script = MakeScript(folder, QStringLiteral("Tool"));
    // Only the last part of the name is kept: /no/such/folder/Tool with the folder tools becomes
    // tools/Tool. Had the name's own folder been used, the start would have failed.
    ASSERT_TRUE(model->StartModule(folder, QStringLiteral("/no/such/folder/Tool"), false,
                                   TKestraneAreaFunctions::afExecDummy, QStringList{"one"}));
    EXPECT_EQ(ScriptOutput(script), QStringList({script, folder, "one"}));
    EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty());
}

TEST_F(KestraneModelProgramsTest, AParameterTextIsSplitOnceAndAFileWithoutExtensionStartsAsItIs)
{
    const QString folder = m_dir.filePath("custom");
    const QString script = MakeScript(folder, QStringLiteral("Notes"));
    ASSERT_TRUE(model->StartModule(folder, script, false, TKestraneAreaFunctions::afExecDummy,
                                   QStringLiteral("\"two words\" plain C:\\dir\\")));
    EXPECT_EQ(ScriptOutput(script), QStringList({script, folder, "two words", "plain", "C:\\dir\\"}));
}

TEST_F(KestraneModelProgramsTest, WithTheLoginCheckARefusedAndThenLockedModelStartsNothing)
{
    model->SetDepartmentKey(1);
    model->SetUserName(QStringLiteral("ANNA"));
    // The failed login costs no try by itself: the first refused start below still finds the full
    // count and takes it down by one.
    model->SetPassword(QStringLiteral("not her password"));
    dialogs.MessageBoxes.clear();
    const QString folder = m_dir.filePath("tools");
    const QString script = MakeScript(folder, QStringLiteral("Tool"));
    const auto start = [&] {
        return model->StartModule(folder, QStringLiteral("Tool"), true, TKestraneAreaFunctions::afExecBooking,
                                  QStringList{});
    };
    // Each refusal counts down the tries, without a message.
    for (int left = TDataModuleModel::LoginTries - 1; left >= 0; --left) {
        EXPECT_FALSE(start());
        EXPECT_EQ(model->LoginTried(), left);
    }
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty()) << qPrintable(MessageTexts());
    // Locked: the lock-out warning.
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(start());
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text,
              "You have 3 failed logon tries.\rPlease wait about 20 seconds before you may try again.");
    EXPECT_EQ(dialogs.MessageBoxes[0].DlgType, TMsgDlgType::mtWarning);
    // The file was never reached.
    EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty());
    // The output file would exist if the script had run in spite of the refusals.
    EXPECT_FALSE(QFileInfo::exists(script + ".out"));
}

// --- the wait for a started program -------------------------------------------------------------

TEST_F(KestraneModelProgramsTest, TheWaitEndsOnceTheStartedProgramServesItsSocket)
{
    const ScopedEnv options("ORVANTA_STANDIN_OPTIONS", QByteArrayLiteral("publish-after=300"));
    CrawlingClock clock;
    // Declared after the clock it installs, so that it is taken out again before that clock is
    // destroyed.
    const TScopedClock scoped(clock);

    ASSERT_TRUE(model->StartModule(QString(), QStringLiteral("Reception"), false,
                                   TKestraneAreaFunctions::afExecDummy, QStringList{}));

    // Read before anything else, so that only the sleeps of the start itself are counted.
    const int64_t waited = clock.TickCount();
    const QList<qint64> starts = Starts();
    ASSERT_EQ(starts.size(), 1) << qPrintable(LogText());
    // Shows that the wait ended because the program could be reached; the tick count below
    // excludes that the time simply ran out.
    EXPECT_TRUE(IsWindow(starts[0]));
    EXPECT_LT(waited, TDataModuleModel::LaunchWaitMs);
}

TEST_F(KestraneModelProgramsTest, AProgramThatNeverServesASocketIsWaitedForTheFullTime)
{
    const ScopedEnv options("ORVANTA_STANDIN_OPTIONS", QByteArrayLiteral("never-publish"));
    // The manual clock is used here because the wait is to run to its end: its sleeps move the
    // ticks without taking the real time.
    const int64_t before = m_manual.TickCount();

    // Running out of time is not a failed start: the program was started, so the result is still
    // true and no box appears.
    ASSERT_TRUE(model->StartModule(QString(), QStringLiteral("Reception"), false,
                                   TKestraneAreaFunctions::afExecDummy, QStringList{}));

    // Compared for equality, so the wait may neither stop early nor overshoot its limit. On this
    // clock it can be over before the real process has logged anything, hence the wait for its
    // start line below: the destructor finds the programs to stop by those lines.
    EXPECT_EQ(m_manual.TickCount() - before, TDataModuleModel::LaunchWaitMs);
    // It runs on; it is stopped at the end.
    ASSERT_FALSE(WaitForEvent(0, "start").isEmpty()) << qPrintable(LogText());
}

TEST_F(KestraneModelProgramsTest, TheWaitEndsWhenTheStartedProgramEnds)
{
    const QString folder = m_dir.filePath("tools");
    const QString script = MakeScript(folder, QStringLiteral("Quick"));
    CrawlingClock clock;
    const TScopedClock scoped(clock);

    // The script ends without ever serving a socket. It still counts as started, and its end is
    // what has to cut the wait short.
    ASSERT_TRUE(model->StartModule(folder, QStringLiteral("Quick"), false,
                                   TKestraneAreaFunctions::afExecDummy, QStringList{}));

    EXPECT_LT(clock.TickCount(), TDataModuleModel::LaunchWaitMs);
    // Checked without a wait: if StartModule returned because the script had ended, the script's
    // last step, the renaming of its output, is already done.
    EXPECT_TRUE(QFileInfo::exists(script + ".out"));
}
