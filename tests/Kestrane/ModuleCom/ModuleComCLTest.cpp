#include "Kestrane/ModuleCom/ModuleComCL.h"

#include "business/ModuleComTL.h"
#include "services/LoginSMX.h"
#include "services/ProgramHandles.h"

#include "framework/ui/FormCL.h"

#include "platform/core/Clock.h"
#include "platform/os/ProgramMessages.h"

#include "framework/Poolable.h"
#include "framework/StringCL.h"

#include "mail/MailXchangeAttachmentFX.h"
#include "mail/MailXchangeFX.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/sql/sqlite/SqliteConnection.h"

#include "services/RecordingLog.h"
#include "support/DemoDatabase.h"
#include "support/ScriptedDialogProvider.h"
#include "support/StandinFixture.h"

#include <QWidget>

#include <atomic>
#include <mutex>
#include <unistd.h>

namespace {

// A manual clock that also records every sleep asked of it.
class RecordingClock final : public TClock
{
public:
    QDateTime NowUtc() const override { return m_clock.NowUtc(); }
    QTimeZone TimeZone() const override { return m_clock.TimeZone(); }
    int64_t TickCount() const override { return m_clock.TickCount(); }
    void Sleep(int64_t msecs) override
    {
        {
            // The lock covers just the list and is released before the sleep is passed on, so a
            // reader never waits for the inner clock.
            const std::lock_guard lock(m_mutex);
            m_sleeps.push_back(msecs);
        }
        m_clock.Sleep(msecs);
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // sleeping.
    std::vector<int64_t> Sleeps() const
    {
        const std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

private:
    TManualClock m_clock;
    mutable std::mutex m_mutex;
    std::vector<int64_t> m_sleeps;
};

// A clock whose time moves only when the code under test sleeps, each sleep also pausing a
// little for real, so that a program started meanwhile gets on.
class PacedClock final : public TClock
{
public:
    QDateTime NowUtc() const override { return QDateTime::currentDateTimeUtc(); }
    QTimeZone TimeZone() const override { return QTimeZone::utc(); }
    // Ticks come from the counter alone, while NowUtc follows the real time; a timeout measured in
    // ticks therefore passes at the pace of the sleeps.
    int64_t TickCount() const override { return m_tick.load(); }
    void Sleep(int64_t msecs) override
    {
        // The tick jumps by the full time asked for, but the real pause is 250 ms whatever the
        // request. The eleven sleeps of one attempt thus advance the tick by 13200 ms and take
        // about 2.75 seconds.
        m_tick += msecs;
        ++m_sleeps;
        QThread::msleep(250);
    }
    int Sleeps() const { return m_sleeps.load(); }

private:
    std::atomic<int64_t> m_tick{0};
    std::atomic<int> m_sleeps{0};
};

// The waits of one unsuccessful attempt: 200, 400, ... 2200 ms.
std::vector<int64_t> OneAttemptsSleeps()
{
    std::vector<int64_t> sleeps;
    for (int n = 1; n <= 11; ++n)
        sleeps.push_back(200 * n);
    return sleeps;
}

// The values include a negative number, a date with a time of day (.25 is six in the morning) and
// a list with commas. Tests compare the whole encoded record, so a field lost or changed on the
// way shows up.
TModuleRequestData Request(const QString &AReferenceText)
{
    TModuleRequestData request;
    request.Action = TCommunicationAction::caOpenReservation;
    request.ReferenceNumber = 4711;
    request.GuestNumber = 12;
    request.CustomerNumber = -5;
    request.StartDate = TDateTime(46100.25);
    request.EndDate = TDateTime(46103.0);
    request.ReferenceNumberStr = AReferenceText;
    request.GuestNumberCSV = "1,2,3";
    return request;
}

class ModuleComTest : public StandinFixture
{
protected:
    // Static because it is called for the base class's constructor argument, when the members of
    // this class do not exist yet.
    static QStringList Tables()
    {
        return SettingsTables() + QStringList{"MailXchange", "MailXchangeAttachments", "MailXchangeXtab"};
    }
    ModuleComTest() : StandinFixture(Tables()) { TTForm::SetMainForm(&m_mainForm); }
    // The main form is withdrawn here, while m_mainForm still exists; members are destroyed after
    // this body has run.
    ~ModuleComTest() override { TTForm::SetMainForm(nullptr); }

    bool Send(const TModuleRequestData &ARequest, TProgramPart APart)
    {
        // The end date comes last, far from the start date. The two dates share a type, as do the
        // two texts, so a swap would compile and be noticed only in the encoded record.
        return TModuleComCL::OpenOtherModule(ARequest.Action, ARequest.ReferenceNumber, ARequest.GuestNumber,
                                             ARequest.CustomerNumber, ARequest.ReferenceNumberStr,
                                             ARequest.GuestNumberCSV, ARequest.StartDate, APart,
                                             ProgramFile("Kestrane"), nullptr, &m_mainForm, ARequest.EndDate);
    }
    // The records a process received, in order.
    QList<QJsonObject> Records(qint64 APid) const
    {
        QList<QJsonObject> records;
        for (const QJsonObject &line : Log(APid))
            if (line.value("event").toString() == "record")
                records << line;
        return records;
    }
    // The messages of a kind a process answered.
    QList<QJsonObject> Messages(qint64 APid, TProgramMessageKind AKind) const
    {
        QList<QJsonObject> messages;
        for (const QJsonObject &line : Log(APid))
            if (line.value("event").toString() == "message" && line.value("kind").toInteger() == int64_t(AKind))
                messages << line;
        return messages;
    }
    int Starts() const
    {
        int starts = 0;
        for (const QJsonObject &line : Log())
            starts += line.value("event").toString() == "start";
        return starts;
    }

    QWidget m_mainForm;
    TRecordingLog m_log;
    ScriptedDialogProvider m_dialogs;
};

TEST_F(ModuleComTest, StartAndFindReadsTwelveTimesWithGrowingWaitsThenLogs)
{
    // The rest depends on this: with a user signed in, the code would start the program instead of
    // just looking for it.
    ASSERT_FALSE(GetLoginSMX()->SignedIn());
    RecordingClock clock;
    TModuleComCL::THandles handles;
    {
        const TScopedClock scoped(clock);
        handles = TModuleComCL::StartAndFind(true, TProgramPart::ppReception, TFileCL::AppPath(), 1);
    }
    EXPECT_EQ(handles.MainHandle, 0);
    EXPECT_EQ(handles.ApplicationHandle, 0);
    EXPECT_EQ(clock.Sleeps(), OneAttemptsSleeps());
    // A fresh manual clock gives the starting tick. The difference is the sum of the waits: 200 *
    // (1 + 2 + ... + 11) = 200 * 66 = 13200 ms.
    EXPECT_EQ(clock.TickCount() - TManualClock().TickCount(), 13200);
    EXPECT_EQ(m_log.Lines, QStringList{"TSystemCL.OpenOtherModule.ModuleStartup Not able to start module Reception."});
    // Nobody is signed in: nothing was started.
    EXPECT_EQ(Starts(), 0);
}

TEST_F(ModuleComTest, AProgramNobodyStartsEndsWithTheWarningAfterThreeAttempts)
{
    // The answer must be queued before the call, because the warning box opens inside it.
    m_dialogs.AnswerMessageBox(mrOk);
    RecordingClock clock;
    bool answer = true;
    {
        const TScopedClock scoped(clock);
        answer = Send(Request("R1"), TProgramPart::ppReception);
    }
    EXPECT_FALSE(answer);
    // Three attempts of eleven waits each, 33 in all. The waits start again at 200 ms with each
    // attempt instead of growing on.
    std::vector<int64_t> expected;
    for (int attempt = 0; attempt < 3; ++attempt)
        for (int64_t sleep : OneAttemptsSleeps())
            expected.push_back(sleep);
    EXPECT_EQ(clock.Sleeps(), expected);
    ASSERT_EQ(m_dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(m_dialogs.MessageBoxes[0].Text, "Communication with Reception failed.");
    EXPECT_EQ(m_dialogs.MessageBoxes[0].DlgType, TMsgDlgType::mtWarning);
    EXPECT_EQ(m_dialogs.MessageBoxes[0].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    EXPECT_EQ(m_dialogs.MessageBoxes[0].CenterOver.Form, nullptr);
    EXPECT_FALSE(m_dialogs.MessageBoxes[0].CenterOver.OrMainWindow);
    // One line per attempt, whereas the warning box appears once, after the last.
    EXPECT_EQ(m_log.Lines.count("TSystemCL.OpenOtherModule.ModuleStartup Not able to start module Reception."), 3);
    EXPECT_TRUE(m_log.Lines.last().startsWith("TModuleComCL.OpenOtherModule Communication with Reception failed. "
                                              "ReferenceNumber 4711 GuestNumber 12 Handle=0"))
        << qPrintable(m_log.Lines.last());
    EXPECT_EQ(Starts(), 0);
}

TEST_F(ModuleComTest, ARunningMinimizedProgramIsRestoredAndGetsTheRequestOnce)
{
    QProcess *reception = Start("Reception", "minimized");
    ASSERT_TRUE(WaitPublished(reception));
    const qint64 pid = Pid(reception);

    // The text is longer than the record can carry: of the 300 characters 255 arrive, and the call
    // still succeeds.
    const TModuleRequestData request = Request(QString(300, u'R'));
    EXPECT_TRUE(Send(request, TProgramPart::ppReception));
    EXPECT_TRUE(m_dialogs.MessageBoxes.isEmpty());

    const QList<QJsonObject> shows = Messages(pid, TProgramMessageKind::pmkShowWindow);
    ASSERT_EQ(shows.size(), 1);
    // The payload is logged as hex: the number 9 in four bytes, lowest byte first, which is the
    // Win32 show command for restoring a window.
    EXPECT_EQ(shows[0].value("payload").toString(), "09000000");
    const QList<QJsonObject> records = Records(pid);
    ASSERT_EQ(records.size(), 1);
    // The expected record is the same request with the text already cut, so the comparison of the
    // bytes also shows that the cut leaves the other fields intact.
    TModuleRequestData cut = request;
    cut.ReferenceNumberStr = QString(255, u'R');
    EXPECT_EQ(records[0].value("hex").toString(), QString::fromLatin1(cut.Encode().toHex()));
    EXPECT_EQ(records[0].value("size").toInt(), 541);
    EXPECT_EQ(records[0].value("dataKind").toInt(), 2);
    // Programs are identified by their process id here, so the sender is the test process itself.
    EXPECT_EQ(records[0].value("sender").toInteger(), ::getpid());
    EXPECT_EQ(records[0].value("referenceNumberStr").toString(), QString(255, u'R'));
    EXPECT_EQ(records[0].value("guestNumberCSV").toString(), "1,2,3");
    EXPECT_EQ(Starts(), 1);
}

TEST_F(ModuleComTest, AWindowThatStaysHiddenGetsASecondAttemptWithoutASecondStart)
{
    // Hidden for the answers before and after the first bringing forward.
    QProcess *reception = Start("Reception", "not-visible=2");
    ASSERT_TRUE(WaitPublished(reception));
    EXPECT_TRUE(Send(Request("R2"), TProgramPart::ppReception));
    // The first attempt uses up both hidden answers and the second gets through. Each asked the
    // window to come forward, which makes two messages, but the record went out once and the one
    // start is the test's own.
    EXPECT_EQ(Messages(Pid(reception), TProgramMessageKind::pmkSetForeground).size(), 2);
    EXPECT_EQ(Records(Pid(reception)).size(), 1);
    EXPECT_EQ(Starts(), 1);
}

TEST_F(ModuleComTest, AProgramThatDoesNotTakeTheRecordGivesFalse)
{
    QProcess *reception = Start("Reception", "ignore-copydata");
    ASSERT_TRUE(WaitPublished(reception));
    EXPECT_FALSE(Send(Request("R3"), TProgramPart::ppReception));
    EXPECT_EQ(Records(Pid(reception)).size(), 1);
}

TEST_F(ModuleComTest, Talk2CashierReachesTheCashierBesideTheProgram)
{
    QProcess *cashier = Start("Cashier");
    ASSERT_TRUE(WaitPublished(cashier));
    EXPECT_TRUE(TModuleComCL::Talk2Cashier(nullptr, TCommunicationAction::caOpenFolio, 7, 8, 9));
    const QList<QJsonObject> records = Records(Pid(cashier));
    ASSERT_EQ(records.size(), 1);
    // The fields Talk2Cashier has no argument for keep their defaults, and the comparison of the
    // bytes checks those as well.
    TModuleRequestData expected;
    expected.Action = TCommunicationAction::caOpenFolio;
    expected.ReferenceNumber = 7;
    expected.GuestNumber = 8;
    expected.CustomerNumber = 9;
    EXPECT_EQ(records[0].value("hex").toString(), QString::fromLatin1(expected.Encode().toHex()));
    EXPECT_EQ(records[0].value("sender").toInteger(), ::getpid());
}

// The same with ANNA of the demo database signed in, in the test process and in the stand-ins
// it starts (ORVANTA_HOME names the demo's folder).
class SignedInModuleComTest : public ModuleComTest
{
protected:
    static inline const QString Password = QStringLiteral("anna 2026");

    SignedInModuleComTest()
        : m_demoHome("ORVANTA_HOME", QFile::encodeName(m_demo.Folder())),
          m_deployment("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(m_demo.DeploymentFile()))
    {
        // The password hash has to be in the database before Login below, which signs in with the
        // same password.
        SqliteConnection connection(m_demo.DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(QStringLiteral("UPDATE Personel SET PasswordHash = '%1' WHERE UserIDCode = 'ANNA'")
                                     .arg(TString::MakePasswordHash(Password)));
        // The pool goes before the finder is pointed at the demo folder, so that nothing pooled
        // under the earlier settings is left for the login.
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_demo.Folder(), QString(), QString()));
        const TLoginError error = GetLoginSMX()->Login(
            TLoginSMX::ProgramPartToKestraneArea(TProgramPart::ppReception), "ANNA", Password, 1, 1, 0, false);
        EXPECT_EQ(error, TLoginError{}) << int(error);
        // A started program reports the terminal it was handed, and the hand-over test compares it
        // with this value.
        GetLoginSMX()->LoginInfo()->SetTerminal(Terminal);
    }
    ~SignedInModuleComTest() override
    {
        // The logout runs in the destructor body, while the demo database and the environment
        // variables are still in place.
        GetLoginSMX()->Logout(false, false);
        // The stand-ins the code under test started.
        for (const QJsonObject &line : Log())
            if (line.value("event").toString() == "start") {
                const qint64 pid = line.value("pid").toInteger();
                ::kill(static_cast<pid_t>(pid), SIGTERM);
                // Waiting for each process to log its end keeps the demo folder from being removed
                // under a program that is still running.
                WaitForEvent(pid, "end");
            }
    }

    // Declared before the two variables below because their initializers ask it for its paths.
    // Members are destroyed in reverse, so the environment stops naming the folder before the
    // folder goes.
    TDemoTestDatabase m_demo;
    ScopedEnv m_demoHome;
    ScopedEnv m_deployment;
};

TEST_F(SignedInModuleComTest, ANotRunningProgramIsStartedWithTheHandOverAndGetsTheRequest)
{
    ASSERT_TRUE(GetLoginSMX()->SignedIn());
    // A real process has to start and publish its handle during the waits, so the clock must let
    // real time pass; with a purely manual clock the attempts could be over before the program is
    // up.
    PacedClock clock;
    bool answer = false;
    {
        const TScopedClock scoped(clock);
        answer = Send(Request("R4"), TProgramPart::ppReception);
    }
    EXPECT_TRUE(answer) << qPrintable(LogText());
    ASSERT_EQ(Starts(), 1);
    // The test did not start this process and does not know its id, so it passes 0 to find the
    // start line of any process.
    const qint64 pid = WaitForEvent(0, "start").value("pid").toInteger();
    const QJsonObject login = WaitForEvent(pid, "login");
    EXPECT_TRUE(login.value("signedIn").toBool());
    EXPECT_EQ(login.value("user").toString(), "ANNA");
    // Department, hotel and project are the 1, 1 and 0 the fixture gave to Login; the started
    // program must have received them with the hand-over.
    EXPECT_EQ(login.value("department").toInt(), 1);
    EXPECT_EQ(login.value("hotel").toInt(), 1);
    EXPECT_EQ(login.value("project").toInt(), 0);
    EXPECT_EQ(login.value("terminal").toString(), Terminal);
    ASSERT_EQ(Records(pid).size(), 1);
    EXPECT_EQ(Records(pid)[0].value("hex").toString(), QString::fromLatin1(Request("R4").Encode().toHex()));
    // The hand-over signs the user in at the other program, but the password in clear must not
    // turn up in what is logged.
    EXPECT_FALSE(LogText().contains(Password));
}

TEST_F(SignedInModuleComTest, AProgramThatNeverPublishesIsStartedOnceInThreeAttempts)
{
    const ScopedEnv options("ORVANTA_STANDIN_OPTIONS", QByteArray("never-publish"));
    m_dialogs.AnswerMessageBox(mrOk);
    RecordingClock clock;
    bool answer = true;
    {
        const TScopedClock scoped(clock);
        answer = Send(Request("R5"), TProgramPart::ppMarketing);
    }
    EXPECT_FALSE(answer);
    EXPECT_EQ(clock.Sleeps().size(), 33u);
    ASSERT_EQ(m_dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(m_dialogs.MessageBoxes[0].Text, "Communication with Marketing failed.");
    // The recorded waits take no real time, so the process may log its start after the call has
    // returned. Counting without this wait could find 0.
    EXPECT_FALSE(WaitForEvent(0, "start").isEmpty());
    // The second and third attempts look for the program again but do not start another one.
    EXPECT_EQ(Starts(), 1);
}

TEST_F(SignedInModuleComTest, AMailIsStoredAndItsIdHandedToTheMailProgram)
{
    QProcess *mailProgram = Start("OrvantaMail", QString(), {}, m_demo.Folder());
    ASSERT_TRUE(WaitPublished(mailProgram));
    TempDir files;
    const QString report = files.writeFile("report.pdf", "%PDF-1.4");
    const QString notes = files.writeFile("notes.txt", "notes");

    TOrvantaMailCommunicationParams params;
    params.FromAddress = "desk@hotel.example";
    params.FromName = "Front desk";
    params.ToAddress = "guest@example.org";
    params.Subject = "Report";
    params.Body = QString(200, u'b');
    // Four entries: a plain path, a quoted one, a file that was never written and the first path
    // again. The missing file and the repetition are dropped, which leaves the two names checked
    // at the end.
    params.AttachmentFilenames = report + ",\"" + notes + "\"," + files.filePath("gone.txt") + "," + report;
    params.MailType = TMailType::mltReport;
    params.ExeFilename = ProgramFile("Kestrane");
    params.LoginHotelCustomerNumber = 3;
    params.HotelNumber = 8;
    EXPECT_TRUE(TModuleComCL::OpenOrvantaEmail(nullptr, params));

    const QList<QJsonObject> records = Records(Pid(mailProgram));
    ASSERT_EQ(records.size(), 1);
    const int id = records[0].value("mailXChangeID").toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(records[0].value("size").toInt(), 268);
    EXPECT_EQ(records[0].value("mailXChangeIDText").toString(), QString::number(id));
    EXPECT_EQ(records[0].value("loginHotelCustomerNumber").toInt(), 3);
    EXPECT_EQ(records[0].value("version").toInt(), 1);
    // Unlike the request records above, the mail record arrives with 0 as its sender.
    EXPECT_EQ(records[0].value("sender").toInteger(), 0);

    // The row is read back by the id taken from the message, which proves that the id handed over
    // belongs to the stored mail.
    TTemporaryInstance<TMailXchangeFX> mail;
    mail->Properties()->SetID(id);
    mail->Open();
    TMailXchangeAccess *row = mail->Properties();
    EXPECT_EQ(row->FromAddress(), "desk@hotel.example");
    EXPECT_EQ(row->FromName(), "Front desk");
    EXPECT_EQ(row->ToAddress(), "guest@example.org");
    EXPECT_EQ(row->Subject(), "Report");
    EXPECT_EQ(row->MailType(), "5");
    EXPECT_EQ(row->ExeFilename(), ProgramFile("Kestrane"));
    EXPECT_EQ(row->LoginHotelCustomerNumber(), 3);
    EXPECT_EQ(row->LoginUserIDNumber(), GetLoginSMX()->UserIDNumber());
    // Rules out that the comparison above holds merely because both numbers are 0.
    EXPECT_NE(row->LoginUserIDNumber(), 0);
    // The body is stored behind its length, seven bits to a byte with the lowest first and the
    // high bit set when another byte follows: 200 = 1 * 128 + 72, so C8 (72 plus 128) and then 01.
    EXPECT_EQ(row->BodyBinary()->AsBytes(), QByteArray("\xC8\x01", 2) + QByteArray(200, 'b'));

    TTemporaryInstance<TMailXchangeAttachmentsFX> attachments;
    attachments->SelectForAttachments(id);
    attachments->Open();
    QStringList names;
    for (TDataSet *data = attachments->ActiveDataset(); !data->Eof(); data->Next())
        names << data->FieldByName("Filename")->AsString();
    // The names are stored without their folders and in the order they were given.
    EXPECT_EQ(names, (QStringList{"report.pdf", "notes.txt"}));
    EXPECT_TRUE(m_log.Lines.contains("TModuleComCL.OpenOrvantaEmail Mail data saved to database."));
    EXPECT_TRUE(m_log.Lines.contains("TModuleComCL.OpenOrvantaEmail Send Message to OrvantaMail..."));
}

} // namespace
