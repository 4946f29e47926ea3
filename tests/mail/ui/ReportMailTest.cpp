// The report mail: the mail program's road with the stand-in as the mail program, the road's
// refusals, and the direct road.
#include "mail/ui/ReportMail.h"

#include "mail/MailXchangeAttachmentFX.h"
#include "mail/MailXchangeFX.h"

#include "business/HotelSetupTX.h"
#include "services/LoginSMX.h"

#include "framework/FileCL.h"
#include "framework/Poolable.h"
#include "framework/StringCL.h"

#include "platform/core/Clock.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include "services/RecordingLog.h"
#include "support/DemoDatabase.h"
#include "support/ScriptedDialogProvider.h"
#include "support/StandinFixture.h"
#include "tests/support/QStringPrinter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>

#include <csignal>

namespace {

// ANNA of the demo database signed in, in the test process and in the stand-ins, with the mail
// road of hsMAPIType as the test sets it.
class ReportMailTest : public StandinFixture
{
protected:
    // The constructor stores the hash of this text in ANNA's row and then signs in with the text
    // itself, so both uses have to stay on the one constant.
    static inline const QString Password = QStringLiteral("anna 2026");

    // The default of 2 selects the mail program's road; the direct tests pass 0 or 3 instead.
    // Everything a test relies on is set up here in order: database row, mail type, sign-in, and
    // last the snapshot of the mail folder.
    explicit ReportMailTest(int AMapiType = 2)
        : StandinFixture(SettingsTables() + QStringList{"MailXchange", "MailXchangeAttachments", "MailXchangeXtab"}),
          m_demoHome("ORVANTA_HOME", QFile::encodeName(m_demo.Folder())),
          m_deployment("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(m_demo.DeploymentFile()))
    {
        // Has to run before Login below, which is given the plain password for the same user.
        m_demo.Execute(QStringLiteral("UPDATE Personel SET PasswordHash = '%1' WHERE UserIDCode = 'ANNA'")
                    .arg(TString::MakePasswordHash(Password)));
        MapiType(AMapiType);
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_demo.Folder(), QString(), QString()));
        const TLoginError error = GetLoginSMX()->Login(
            TLoginSMX::ProgramPartToKestraneArea(TProgramPart::ppReception), "ANNA", Password, 1, 1, 0, false);
        // A value-initialised TLoginError stands for a successful sign-in. ASSERT_EQ cannot be
        // used here, since it returns from the function and a constructor does not allow that, so
        // a failed sign-in is reported but the test body still runs.
        EXPECT_EQ(error, TLoginError{}) << int(error);
        GetLoginSMX()->LoginInfo()->SetTerminal(Terminal);
        QDir().mkpath(MailFolder());
        // Taken after mkpath, so that the folder exists when it is listed. The tests compare with
        // this list instead of expecting an empty folder.
        m_mailFolderBefore = MailFolderEntries();
    }
    ~ReportMailTest() override
    {
        GetLoginSMX()->Logout(false, false);
        for (const QJsonObject &line : Log())
            if (line.value("event").toString() == "start") {
                const qint64 pid = line.value("pid").toInteger();
                ::kill(static_cast<pid_t>(pid), SIGTERM);
                WaitForEvent(pid, "end");
            }
    }

    // Deleting before inserting leaves exactly one MAPIType row whether or not the demo data had
    // one. The cache is cleared last, so that a setup value read earlier does not hide the new
    // one.
    void MapiType(int AType)
    {
        m_demo.Execute(QStringLiteral("DELETE FROM HotelSetup WHERE SearchKey = 'MAPIType'"));
        m_demo.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('MAPIType', '%1')").arg(AType));
        THotelSetupTX::CacheClear(false);
    }

    static QString MailFolder() { return TFileCL::TempPath() + QStringLiteral("Orvantamail"); }
    // Lists subfolders and hidden entries as well as files, so a leftover working folder shows up
    // and not just a leftover copy.
    static QStringList MailFolderEntries()
    {
        return QDir(MailFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Sends one fixed mail in which only the attachment list varies; the list is a single string
    // with commas between the paths. AError starts as "before", so a test that expects an empty
    // text proves that the call cleared it. The body holds a line break and a non-ASCII letter to
    // show that both survive storing and reading back.
    bool Mail(QString &AError, const QString &AAttachments)
    {
        AError = QStringLiteral("before");
        return SendReportMail(AError, TMailType::mltReport, "Front desk", "desk@hotel.example", "sales@example.org",
                              "audit@hotel.example", "Q1 report", AAttachments, QStringLiteral("Dear all,\nthe report. ü"),
                              1001, true, 1, TRwMAPIBodyFormat::fmtPlainText);
    }

    QList<QJsonObject> Records(qint64 APid) const
    {
        QList<QJsonObject> records;
        for (const QJsonObject &line : Log(APid))
            if (line.value("event").toString() == "record")
                records << line;
        return records;
    }

    // A temporary folder of the test's own, so that the mail folder under it sees no other
    // test process's calls (the stand-ins it starts inherit it).
    TempDir m_tempRoot;
    // Members are initialised in the order of their declaration, so m_tempRoot must stay above
    // this line, just as m_demo must stay above the two variables that take their values from it.
    ScopedEnv m_tempDir{"TMPDIR", QFile::encodeName(m_tempRoot.path())};
    TDemoTestDatabase m_demo;
    ScopedEnv m_demoHome;
    ScopedEnv m_deployment;
    ScriptedDialogProvider m_dialogs;
    TRecordingLog m_processLog;
    TempDir m_files;
    QStringList m_mailFolderBefore;
};

TEST_F(ReportMailTest, TheMailProgramGetsTheStoredMailWithItsAttachment)
{
    QProcess *mailProgram = Start("OrvantaMail", QString(), {}, m_demo.Folder());
    ASSERT_TRUE(WaitPublished(mailProgram));
    QDir().mkpath(m_files.filePath("exports"));
    // The length is given because the data contains a zero byte: 8 characters of "%PDF-1.4", the
    // bytes 00, 01 and FF, and 7 of " report" make 18. Without it the array would end after the
    // first 8, and the test would no longer cover binary content.
    const QByteArray bytes("%PDF-1.4\0\x01\xFF report", 18);
    const QString report = m_files.writeFile("exports/Q1 report.pdf", bytes);

    QString error;
    // The same file twice goes once; the walk ends at the empty name.
    EXPECT_TRUE(Mail(error, report + u',' + report + QStringLiteral(",,") + m_files.filePath("gone.pdf")));
    // gone.pdf does not exist and would have made the call fail, so success with an empty text
    // shows that the walk stopped at the empty name before it.
    EXPECT_EQ(error, "");

    const QList<QJsonObject> records = Records(Pid(mailProgram));
    ASSERT_EQ(records.size(), 1);
    // The id in the record is the key to the stored mail; the rows below are looked up by it.
    const int id = records[0].value("mailXChangeID").toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(records[0].value("loginHotelCustomerNumber").toInt(), 1001);

    TTemporaryInstance<TMailXchangeFX> mail;
    mail->Properties()->SetID(id);
    mail->Open();
    TMailXchangeAccess *row = mail->Properties();
    EXPECT_EQ(row->MailType(), "5");
    EXPECT_EQ(row->ExeFilename(), TFileCL::ModuleFileName());
    EXPECT_EQ(row->LoginHotelCustomerNumber(), 1001);
    EXPECT_EQ(row->FromName(), "Front desk");
    EXPECT_EQ(row->FromAddress(), "desk@hotel.example");
    EXPECT_EQ(row->ToAddress(), "sales@example.org");
    // The address passed after the recipient ends up as the blind copy, and the open copy field
    // stays empty.
    EXPECT_EQ(row->BCCAddress(), "audit@hotel.example");
    EXPECT_EQ(row->CCAddress(), "");
    EXPECT_EQ(row->ErrorMessage(), "");
    EXPECT_EQ(row->Subject(), "Q1 report");
    QString body, bodyError;
    EXPECT_TRUE(TMailXchangeFX::BodyOfBodyBinary(row->BodyBinary()->AsBytes(), body, bodyError));
    EXPECT_EQ(body, "Dear all,\nthe report. ü");
    TTemporaryInstance<TMailXchangeAttachmentsFX> stored;
    stored->SelectForAttachments(id);
    stored->Open();
    // Name and content are joined into one string per row, so a single comparison checks the
    // number of rows, the name without its folder, and every byte.
    QStringList files;
    for (TDataSet *data = stored->ActiveDataset(); !data->Eof(); data->Next())
        files << data->FieldByName("Filename")->AsString() + u':'
                     + QString::fromLatin1(data->FieldByName("AttachmentBinary")->AsBytes().toHex());
    EXPECT_EQ(files, QStringList{"Q1 report.pdf:" + QString::fromLatin1(bytes.toHex())});

    // The mail program read the same mail through the id it was handed.
    const QJsonObject read = WaitForEvent(Pid(mailProgram), "mail");
    // Stops here if the event did not come, since the checks below would otherwise compare with
    // the defaults of an empty object.
    ASSERT_FALSE(read.isEmpty());
    EXPECT_FALSE(read.contains("error")) << read.value("error").toString().toStdString();
    EXPECT_EQ(read.value("mailXChangeID").toInt(), id);
    EXPECT_EQ(read.value("subject").toString(), "Q1 report");
    EXPECT_EQ(read.value("fromAddress").toString(), "desk@hotel.example");
    EXPECT_EQ(read.value("toAddress").toString(), "sales@example.org");
    EXPECT_EQ(read.value("bccAddress").toString(), "audit@hotel.example");
    EXPECT_EQ(read.value("mailType").toString(), "5");
    EXPECT_EQ(read.value("body").toString(), "Dear all,\nthe report. ü");
    const QJsonArray attachments = read.value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject().value("name").toString(), "Q1 report.pdf");
    EXPECT_EQ(attachments[0].toObject().value("size").toInt(), bytes.size());
    EXPECT_EQ(attachments[0].toObject().value("sha256").toString(),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));

    // The copies and their folder are gone; the original stays.
    EXPECT_EQ(MailFolderEntries(), m_mailFolderBefore);
    EXPECT_TRUE(QFile::exists(report));
    EXPECT_EQ(m_dialogs.MessageBoxes.size(), 0);
}

// No mail program runs beforehand, so the hand-off has to start one. The failure reaches the user
// as a message box and not through the error text, and the rows written before the hand-off stay
// although the copied files are removed.
TEST_F(ReportMailTest, AMailProgramThatIgnoresTheHandOffGivesFalseAndTheMailStaysStored)
{
    // The mail program the hand-off starts never answers.
    const ScopedEnv options("ORVANTA_STANDIN_OPTIONS", QByteArray("never-publish"));
    const QString report = m_files.writeFile("report.pdf", "%PDF");
    // The answer is queued before the call, because the box opens while Mail is still running.
    m_dialogs.AnswerMessageBox(mrOk);
    TManualClock clock;
    // Starts as true, so the false checked below can only come from the call.
    bool answer = true;
    QString error;
    {
        // Waiting done through the installed clock advances the manual clock and takes no real
        // time. The scope ends right after the call, so WaitForEvent below runs on the real clock
        // again.
        const TScopedClock scoped(clock);
        answer = Mail(error, report);
    }
    EXPECT_FALSE(answer);
    EXPECT_EQ(error, "");
    ASSERT_EQ(m_dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(m_dialogs.MessageBoxes[0].Text, "Communication with OrvantaMail failed.");
    EXPECT_EQ(m_demo.Column("SELECT Subject FROM MailXchange"), QStringList{"Q1 report"});
    EXPECT_EQ(m_demo.Column("SELECT Filename FROM MailXchangeAttachments"), QStringList{"report.pdf"});
    EXPECT_EQ(MailFolderEntries(), m_mailFolderBefore);
    EXPECT_FALSE(WaitForEvent(0, "start").isEmpty()) << "the hand-off started the mail program";
}

// Here the program is running and does log the record, but does not accept it. The call therefore
// gives false with one hand-off logged and the mail still stored.
TEST_F(ReportMailTest, AMailProgramThatRefusesTheRecordGivesFalse)
{
    QProcess *mailProgram = Start("OrvantaMail", "ignore-copydata", {}, m_demo.Folder());
    ASSERT_TRUE(WaitPublished(mailProgram));
    QString error;
    EXPECT_FALSE(Mail(error, m_files.writeFile("report.pdf", "%PDF")));
    EXPECT_EQ(Records(Pid(mailProgram)).size(), 1);
    EXPECT_EQ(m_demo.Column("SELECT count(*) FROM MailXchange"), QStringList{"1"});
    EXPECT_EQ(MailFolderEntries(), m_mailFolderBefore);
}

// Each refusal must leave nothing behind: no copied file, no row and no started program. In the
// first case the good file comes before the missing one, so a list that fails halfway is covered
// too.
TEST_F(ReportMailTest, TheMailProgramsRoadRefusesWhatItCannotHandOverWhole)
{
    const QString report = m_files.writeFile("report.pdf", "%PDF");
    QDir().mkpath(m_files.filePath("other"));
    // Same bare name as the first report but another path and content. Repeating one path is
    // accepted, as the first test shows; two paths that share a name are not.
    const QString otherReport = m_files.writeFile("other/report.pdf", "another");
    const struct
    {
        const char *name;
        QString list;
        QString text;
    } cases[] = {
        {"a missing file", report + u',' + m_files.filePath("gone.pdf"),
         "The mail was not handed to the mail program: the attachment \"" + m_files.filePath("gone.pdf")
             + "\" could not be copied."},
        {"a folder", m_files.filePath("other"),
         "The mail was not handed to the mail program: the attachment \"" + m_files.filePath("other")
             + "\" could not be copied."},
        {"two files of one name", report + u',' + otherReport,
         "The mail was not handed to the mail program: two attachments are named \"report.pdf\" (\"" + report
             + "\" and \"" + otherReport + "\"), and the mail keeps one file per name."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(Mail(error, c.list));
        EXPECT_EQ(error, c.text);
        EXPECT_EQ(MailFolderEntries(), m_mailFolderBefore);
    }
    // Checked once after the loop, so it covers all three cases together.
    EXPECT_EQ(m_demo.Column("SELECT count(*) FROM MailXchange"), QStringList{"0"});
    EXPECT_EQ(m_demo.Column("SELECT count(*) FROM MailXchangeAttachments"), QStringList{"0"});
    EXPECT_EQ(m_dialogs.MessageBoxes.size(), 0);
    EXPECT_TRUE(Log().isEmpty()) << "nothing was handed to a mail program";
}

// The direct road, with the mail type the parameter gives.
class ReportMailDirectTest : public ReportMailTest, public ::testing::WithParamInterface<int>
{
protected:
    // The parameter goes to the base constructor, so the mail type is in the database before the
    // sign-in.
    ReportMailDirectTest() : ReportMailTest(GetParam()) {}
};

// With type 0 a missing attachment gives an error text. With type 3 the call also gives false, but
// the text changes from "before" to empty, so callers cannot take an empty text for success.
// Neither type stores a mail or starts a mail program.
TEST_P(ReportMailDirectTest, AnswersWhatSendEmailAnswered)
{
    QString error;
    if (GetParam() == 0) {
        EXPECT_FALSE(Mail(error, m_files.filePath("gone.pdf")));
        EXPECT_EQ(error, "Error sending mail. Attachment does not exists!");
    } else {
        // SendEmail sends nothing and leaves the text empty: still no success.
        EXPECT_FALSE(Mail(error, QString()));
        EXPECT_EQ(error, "");
    }
    EXPECT_EQ(m_demo.Column("SELECT count(*) FROM MailXchange"), QStringList{"0"});
    EXPECT_TRUE(Log().isEmpty());
}

// The two values take the direct road, unlike the fixture's default of 2.
INSTANTIATE_TEST_SUITE_P(MapiTypes, ReportMailDirectTest, ::testing::Values(0, 3));

} // namespace
