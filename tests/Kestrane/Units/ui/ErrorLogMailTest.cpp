// The error-log viewer's mail to support, against the loopback SMTP server.
#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include "business/HotelSetupTX.h"
#include "mail/SmtpTransport.h"
#include "mail/ui/OrvantaEmailerCL.h"
#include "mail/ui/OrvantaEmailerEditorFM.h"

#include "platform/core/Format.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/DynamicLibrary.h"

#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogProvider.h"
#include "support/SmtpTestServer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QString Sender = QStringLiteral("frontdesk@hotel.example");
const QString Support = QStringLiteral("support@vendor.example");
const QString User = QStringLiteral("hotelmail");
const QString Password = QStringLiteral("Pw-7Qx!support");
// A program part of this test process's own, so its log files are no other test's: the tests
// run side by side, and every test's row names this part.
QString LogPart()
{
    // Built once on first use and kept in the static, so the row's note, the log folder and the
    // log file name agree for the whole run. Process 4711, for example, gets SupportMailTest4711.
    static const QString part = QStringLiteral("SupportMailTest%1").arg(QCoreApplication::applicationPid());
    return part;
}

void RunSql(const QString &ASql)
{
    TXState state = TXState::Get(QStringLiteral("ErrorLogMailTest"));
    TBaseQuery query(nullptr, state);
    query.SQL().SetText(ASql);
    query.ExecSQL();
    TXState::Drop(state, true);
}

// Reads the picture straight from the table, so a received attachment is compared with the stored
// bytes and not with anything the viewer has loaded.
QByteArray StoredScreenDump(int ANumber)
{
    TBaseQuery query;
    query.SQL().SetText(QStringLiteral("SELECT ScreenDump FROM ErrorLog WHERE ErrorLogNumber = %1").arg(ANumber));
    query.Open();
    return query.Fields(0)->AsBytes();
}

// The attachments of a received message: file name and bytes (decoded from base64).
QList<std::pair<QString, QByteArray>> Attachments(const QByteArray &AMessage)
{
    // The 10 is the length of boundary=" and moves the start to the first character after the
    // quote. A header with boundary="abc" gives the delimiter --abc, and the message's closing
    // line is then --abc--.
    const qsizetype at = AMessage.indexOf("boundary=\"") + 10;
    const QByteArray boundary = "--" + AMessage.mid(at, AMessage.indexOf('"', at) - at);
    QList<std::pair<QString, QByteArray>> attachments;
    // Splitting at the line feed leaves each carriage return in its piece. The loop below adds the
    // line feed back, so the search for the blank line between headers and body still finds two
    // full line ends.
    const QList<QByteArray> pieces = AMessage.split('\n');
    QByteArray current;
    bool inPart = false;
    // Ends the part collected so far. On the first boundary nothing has been collected and inPart
    // is still false, so nothing is added; a part without a file name, such as the mail's text, is
    // passed over as well.
    auto finish = [&] {
        const qsizetype blank = current.indexOf("\r\n\r\n");
        const QByteArray headers = current.left(blank);
        const qsizetype name = headers.indexOf("filename=\"");
        if (!inPart || name < 0)
            return;
        // With filename="a.txt" found at 50, the name starts at 60 and its closing quote is at 65,
        // so 65 - 50 - 10 gives the 5 characters. The body starts 4 bytes after the blank line's
        // position, and its line ends are taken out before decoding.
        attachments.append({QString::fromUtf8(headers.mid(name + 10, headers.indexOf('"', name + 10) - name - 10)),
                            QByteArray::fromBase64(current.mid(blank + 4).replace("\r\n", ""))});
    };
    for (const QByteArray &piece : pieces) {
        const QByteArray line = piece + '\n';
        if (line.startsWith(boundary)) {
            // This has to come before the next two statements, because finish reads both inPart
            // and current. The closing delimiter also starts with the boundary, so it ends the
            // last part here and then turns collecting off for whatever follows.
            finish();
            inPart = !line.startsWith(boundary + "--");
            current.clear();
        } else if (inPart) {
            current += line;
        }
    }
    return attachments;
}

QStringList AttachmentNames(const QByteArray &AMessage)
{
    QStringList names;
    for (const auto &[name, bytes] : Attachments(AMessage))
        names << name;
    return names;
}

// Returns the first attachment of that name. A missing one is recorded as a test failure and gives
// empty bytes, so the calling test carries on with its other checks.
QByteArray AttachmentBytes(const QByteArray &AMessage, const QString &AName)
{
    for (const auto &[name, bytes] : Attachments(AMessage))
        if (name == AName)
            return bytes;
    ADD_FAILURE() << "no attachment " << AName.toStdString();
    return {};
}

// Answers every editor form of the e-mailer with "Send" while it lives, and counts them.
class EditorAnswerer
{
public:
    // SendSupportMail does not return while its modal editor is open, so the test cannot press the
    // button itself. The timer fires inside the editor's event loop and looks every 5 ms at the
    // active modal widget; a widget of another class is left alone. An instance must therefore
    // exist before the send starts.
    EditorAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *editor = dynamic_cast<TOrvantaEmailerEditorForm *>(QApplication::activeModalWidget());
            if (editor && editor->isVisible()) {
                ++Count;
                editor->SendButton->click();
            }
        });
        m_timer.start();
    }
    int Count = 0;

private:
    QTimer m_timer;
};

// A port on the loopback interface on which nobody listens.
uint16_t ClosedPort()
{
    // Port 0 lets the system choose a free port. Closing the probe gives it up again, so a
    // connection to the returned number is refused at once and does not have to run into a
    // timeout.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

// Prepares the hotel's mail settings and error-log row 4 for the tests. The viewer's two ports are
// static and the extra CA file is set for the whole process, so both outlive a test: SetUp saves
// the ports, Start points them at a server, and TearDown puts them back.
class ErrorLogMailTest : public TDemoDatabaseFixture
{
protected:
    void SetUp() override
    {
        // The loopback server's certificate comes from the tests' own authority. Without this
        // bundle it would not verify, and the sends that are expected to succeed over TLS would
        // fail.
        TSmtpTransport::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());
        m_port = TfrmErrorLogView::SupportMailPort;
        m_retryPort = TfrmErrorLogView::SupportMailRetryPort;
        THotelSetupTX::SetSetting(TSetting::hsEMail, Sender);
        THotelSetupTX::SetSetting(TSetting::hsHost, QStringLiteral("127.0.0.1"));
        THotelSetupTX::SetSettingBool(TSetting::hsAuthentication, false);
        // Row 4 (the one with a screenshot) as a plain report of this test's program.
        RunSql(QStringLiteral("UPDATE ErrorLog SET Note = '0.2 Name: Anna Berg\n2.3 Module Name: %1.exe\n"
                              "2.6 Message: Disk full\x0bnow\nCall Stack:\n  main' WHERE ErrorLogNumber = 4")
                   .arg(LogPart()));
    }
    void TearDown() override
    {
        TSmtpTransport::SetExtraCaFile(QString());
        TfrmErrorLogView::SupportMailPort = m_port;
        TfrmErrorLogView::SupportMailRetryPort = m_retryPort;
    }

    // Starts a server and directs both the first send and the retry to it. A test that wants one
    // port to refuse must change that port after this call, or it is overwritten here. A failed
    // start is just recorded, since a function with a return value cannot use ASSERT; the callers
    // therefore check IsRunning themselves.
    std::unique_ptr<SmtpTestServer> Start(const QString &AMode = QStringLiteral("offer"))
    {
        SmtpTestServer::Options options;
        options.Mode = AMode;
        options.User = User;
        options.Password = Password;
        auto server = std::make_unique<SmtpTestServer>(options);
        EXPECT_TRUE(server->IsRunning()) << server->Error().toStdString();
        TfrmErrorLogView::SupportMailPort = static_cast<uint16_t>(server->Port());
        TfrmErrorLogView::SupportMailRetryPort = static_cast<uint16_t>(server->Port());
        return server;
    }

    // SendSupportMail takes no row number: it mails the view's current row. The grid is expected
    // to list the log in descending order with number 6 on top, so number 4 is at row 6 - 4 = 2
    // and number 3 at row 3.
    static void MakeCurrent(TfrmErrorLogView &AView, int ANumber)
    {
        QTableView *grid = AView.cxGrid1DBTableView1();
        grid->setCurrentIndex(grid->model()->index(6 - ANumber, 0));
    }

    // Each send gets a fresh e-mailer, so no port or editor setting carries over from an earlier
    // one. The timeout is 20 seconds.
    static std::unique_ptr<TOrvantaEmailerCL> Emailer()
    {
        auto emailer = std::make_unique<TOrvantaEmailerCL>();
        emailer->TimeOutMs = 20000;
        return emailer;
    }

    uint16_t m_port = 0;
    uint16_t m_retryPort = 0;
};

TEST_F(ErrorLogMailTest, TheRowGoesToSupportWithItsReportScreenshotAndTheDaysLogFile)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    TfrmErrorLogView view;
    EXPECT_EQ(view.EmailItem()->text(), QStringLiteral("Email"));
    EXPECT_TRUE(view.cxGrid1DBTableView1()->actions().contains(view.EmailItem()));
    EXPECT_EQ(view.cxGrid1DBTableView1()->contextMenuPolicy(), Qt::ActionsContextMenu);

    // The day's log file of the row's program.
    MakeCurrent(view, 4);
    // Read from the current record, so it has to follow MakeCurrent. The log file's name must
    // carry this row's day for the viewer to find it.
    const TDateTime date = view.kbmMemTable1()->FieldByName(QStringLiteral("Date"))->AsDateTime();
    const QString logFolder = TDynamicLibrary::ProgramFolder() + QStringLiteral("/Logs/") + LogPart();
    ASSERT_TRUE(QDir().mkpath(logFolder));
    // Also runs when a later ASSERT leaves the test early. The shared Logs folder is removed with
    // rmdir, which fails on a folder that still has entries, so the logs of tests running
    // alongside stay.
    const auto removeLogs = qScopeGuard([&] {
        QDir(logFolder).removeRecursively();
        QDir().rmdir(TDynamicLibrary::ProgramFolder() + QStringLiteral("/Logs"));
    });
    const QString logName = FormatDateTime(QStringLiteral("yyyymmdd"), date) + QLatin1Char('.') + LogPart() + QStringLiteral(".log");
    {
        // The block closes the file, and so writes it out, before the viewer reads it for the
        // mail.
        QFile log(logFolder + QLatin1Char('/') + logName);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("09:00:00 started\n");
    }

    struct Case
    {
        int number;
        QString subject;
        QStringList attachments;
    } cases[] = {
        // The plain report, its control character made a blank in the subject.
        {4, QStringLiteral("Orvanta Error - Disk full now"), {QStringLiteral("Message.txt"), QStringLiteral("ScreenDump.png"), logName}},
        // The older report in the HTML form.
        {3, QStringLiteral("Orvanta Error - The printer is not ready."), {QStringLiteral("Message.html"), QStringLiteral("ScreenDump.png")}},
    };
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.number);
        MakeCurrent(view, c.number);
        EditorAnswerer editor;
        auto emailer = Emailer();
        EXPECT_TRUE(view.SendSupportMail(*emailer, Support));
        EXPECT_EQ(editor.Count, 1);

        const QList<QJsonObject> mails = server->Mails();
        // One server serves both rounds and keeps its mails, so the first round expects 1 and the
        // second 2. Being an ASSERT, it also protects the access to mails[i] below.
        ASSERT_EQ(mails.size(), i + 1);
        EXPECT_EQ(mails[i]["from"].toString(), Sender);
        EXPECT_EQ(mails[i]["to"].toArray().toVariantList(), QVariantList{Support});
        const QByteArray message = server->MailBytes(static_cast<int>(i));
        EXPECT_TRUE(message.contains("Subject: " + c.subject.toUtf8() + "\r\n")) << message.left(600).toStdString();
        EXPECT_TRUE(message.contains("From: \"" + Sender.toUtf8() + "\" <" + Sender.toUtf8() + ">\r\n"));
        EXPECT_EQ(AttachmentNames(message), c.attachments);

        // The expected text is the stored note itself in UTF-8, whether it is attached as
        // Message.txt or as Message.html.
        TBaseQuery query;
        query.SQL().SetText(QStringLiteral("SELECT Note FROM ErrorLog WHERE ErrorLogNumber = %1").arg(c.number));
        query.Open();
        EXPECT_EQ(AttachmentBytes(message, c.attachments[0]), query.Fields(0)->AsString().toUtf8());
        EXPECT_EQ(AttachmentBytes(message, QStringLiteral("ScreenDump.png")), StoredScreenDump(c.number));
        if (c.attachments.size() == 3) {
            EXPECT_EQ(AttachmentBytes(message, logName), "09:00:00 started\n");
        }
    }
    // Two empty values would also have compared equal above; this shows that row 4 really has a
    // picture to send.
    EXPECT_FALSE(StoredScreenDump(4).isEmpty());
}

TEST_F(ErrorLogMailTest, TheLogFileOfTheRowsProgram)
{
    const TDateTime date = EncodeDate(2026, 3, 7);
    const QString folder = QStringLiteral("/opt/orvanta");
    struct Case
    {
        QString part;
        QString expected;
    } cases[] = {
        {QStringLiteral("Kestrane.exe"), QStringLiteral("/opt/orvanta/Logs/Kestrane/20260307.Kestrane.log")},
        {QStringLiteral("Reception.exe.bak"), QStringLiteral("/opt/orvanta/Logs/Reception/20260307.Reception.log")},
        // The programs' names carry no extension here: a part without "." is taken whole.
        {QStringLiteral("Kestrane"), QStringLiteral("/opt/orvanta/Logs/Kestrane/20260307.Kestrane.log")},
        {QString(), QString()},
        // Nothing outside the log folder.
        {QStringLiteral("../x"), QString()},
        {QStringLiteral("a/b"), QString()},
        {QStringLiteral("a\\b.exe"), QString()},
        {QStringLiteral("x..y"), QString()},
        {QStringLiteral(".hidden"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfrmErrorLogView::SupportLogFileName(folder, c.part, date), c.expected) << c.part.toStdString();
}

// A bad program name must not stop the report: the mail still goes out, and the exact list of two
// names shows that just the log file is left out.
TEST_F(ErrorLogMailTest, AProgramPartLeadingOutOfTheLogFolderAttachesNoLogFile)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    RunSql(QStringLiteral("UPDATE ErrorLog SET Note = '2.3 Module Name: ../x\n2.6 Message: Out' WHERE ErrorLogNumber = 4"));
    TfrmErrorLogView view;
    MakeCurrent(view, 4);
    EditorAnswerer editor;
    auto emailer = Emailer();
    ASSERT_TRUE(view.SendSupportMail(*emailer, Support));
    ASSERT_EQ(server->Mails().size(), 1);
    EXPECT_EQ(AttachmentNames(server->MailBytes(0)), (QStringList{QStringLiteral("Message.txt"), QStringLiteral("ScreenDump.png")}));
}

TEST_F(ErrorLogMailTest, ARefusedSendIsMadeOnceMoreOnTheOtherPortWithoutTheEditor)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    // Set after Start, which wrote its own port to both settings. The first attempt is now
    // refused, while the retry port still leads to the running server.
    TfrmErrorLogView::SupportMailPort = ClosedPort();
    TfrmErrorLogView view;
    MakeCurrent(view, 4);

    EditorAnswerer editor;
    auto emailer = Emailer();
    EXPECT_TRUE(view.SendSupportMail(*emailer, Support));
    // The editor before the first send only.
    EXPECT_EQ(editor.Count, 1);
    ASSERT_EQ(server->Mails().size(), 1);
    EXPECT_EQ(server->Mails()[0]["to"].toArray().toVariantList(), QVariantList{Support});
    // Both settings as they were.
    EXPECT_EQ(emailer->Port, TfrmErrorLogView::SupportMailPort);
    EXPECT_TRUE(emailer->ShowEditor);

    // A second failure reaches the caller, the settings restored all the same.
    TfrmErrorLogView::SupportMailRetryPort = ClosedPort();
    // With both ports closed the retry fails too. The answerer is the same one as before, so its
    // count goes from 1 to 2: one editor for this send and none for its retry. The server still
    // holds the single mail from the first part.
    auto failing = Emailer();
    EXPECT_THROW(view.SendSupportMail(*failing, Support), EOrvantaEmailerError);
    EXPECT_EQ(editor.Count, 2);
    EXPECT_EQ(failing->Port, TfrmErrorLogView::SupportMailPort);
    EXPECT_TRUE(failing->ShowEditor);
    EXPECT_EQ(server->Mails().size(), 1);
}

// The account logs in only over TLS: a server that offers its login in clear never sees the
// user name or the password, on either port. Without a user name the mail goes out without a
// login, over TLS all the same.
TEST_F(ErrorLogMailTest, TheAccountLogsInOnlyOverTls)
{
    THotelSetupTX::SetSettingBool(TSetting::hsAuthentication, true);
    THotelSetupTX::SetSetting(TSetting::hsUserId, User);
    THotelSetupTX::SetSetting(TSetting::hsPassword, Password);
    {
        // Start gives both ports to this server, so the retry meets the same offer of a login in
        // clear and must refuse it as well. No recorded login attempt therefore covers both tries.
        auto server = Start(QStringLiteral("auth"));
        ASSERT_TRUE(server->IsRunning());
        TfrmErrorLogView view;
        MakeCurrent(view, 4);
        EditorAnswerer editor;
        auto emailer = Emailer();
        EXPECT_THROW(view.SendSupportMail(*emailer, Support), EOrvantaEmailerError);
        EXPECT_TRUE(server->LoginAttempts().isEmpty());
        for (const SmtpTestServer::Chunk &chunk : server->Wire())
            EXPECT_FALSE(chunk.Data.contains(Password.toUtf8()) || chunk.Data.toBase64().contains(Password.toUtf8().toBase64()));
        EXPECT_TRUE(server->Mails().isEmpty());
    }
    {
        // Each block has its own server, so its mail count starts from zero. The password recorded
        // with the mail shows that the login did take place, and the tls flag that the mail came
        // in encrypted.
        auto server = Start(QStringLiteral("starttls"));
        ASSERT_TRUE(server->IsRunning());
        TfrmErrorLogView view;
        MakeCurrent(view, 4);
        EditorAnswerer editor;
        auto emailer = Emailer();
        EXPECT_TRUE(view.SendSupportMail(*emailer, Support));
        const QList<QJsonObject> mails = server->Mails();
        ASSERT_EQ(mails.size(), 1);
        EXPECT_TRUE(mails[0]["tls"].toBool());
        EXPECT_EQ(mails[0]["password"].toString(), Password);
    }
    {
        // Authentication stays switched on and the password stays stored from above; just the user
        // name is cleared. That alone must be enough to skip the login.
        THotelSetupTX::SetSetting(TSetting::hsUserId, QString());
        auto server = Start();
        ASSERT_TRUE(server->IsRunning());
        TfrmErrorLogView view;
        MakeCurrent(view, 4);
        EditorAnswerer editor;
        auto emailer = Emailer();
        EXPECT_TRUE(view.SendSupportMail(*emailer, Support));
        EXPECT_EQ(server->Mails().size(), 1);
        EXPECT_TRUE(server->LoginAttempts().isEmpty());
    }
}

// The report goes only over TLS with a certificate that verifies, with a login and without
// one: a server without STARTTLS, or with a certificate for another host, gets nothing of it
// on either port.
TEST_F(ErrorLogMailTest, TheSupportMailGoesOnlyOverVerifiedTlsWhateverTheLogin)
{
    // The login field decides all three account settings of a round, and sent is the expected
    // outcome. In the third row, for instance, STARTTLS is offered but the certificate names
    // another host, so the send must throw and no mail may arrive.
    struct Case
    {
        const char *name;
        QString mode;
        bool otherHost;
        bool login;
        bool sent;
    };
    const Case cases[] = {
        {"no STARTTLS, no login", QStringLiteral("plain"), false, false, false},
        {"no STARTTLS, login", QStringLiteral("auth"), false, true, false},
        {"certificate for another host, no login", QStringLiteral("offer"), true, false, false},
        {"STARTTLS offered, no login", QStringLiteral("offer"), false, false, true},
        {"STARTTLS offered, login", QStringLiteral("offer"), false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All three settings are written in each round, so a row without a login does not inherit
        // the account of the row before it.
        THotelSetupTX::SetSettingBool(TSetting::hsAuthentication, c.login);
        THotelSetupTX::SetSetting(TSetting::hsUserId, c.login ? User : QString());
        THotelSetupTX::SetSetting(TSetting::hsPassword, c.login ? Password : QString());
        // The server is built here because Start has no parameter for the other host's
        // certificate. The two ports then have to be set by hand as well.
        SmtpTestServer::Options options;
        options.Mode = c.mode;
        options.User = User;
        options.Password = Password;
        options.OtherHostCertificate = c.otherHost;
        SmtpTestServer server(options);
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        TfrmErrorLogView::SupportMailPort = static_cast<uint16_t>(server.Port());
        TfrmErrorLogView::SupportMailRetryPort = static_cast<uint16_t>(server.Port());
        TfrmErrorLogView view;
        MakeCurrent(view, 4);
        EditorAnswerer editor;
        auto emailer = Emailer();
        if (c.sent) {
            EXPECT_TRUE(view.SendSupportMail(*emailer, Support));
            const QList<QJsonObject> mails = server.Mails();
            ASSERT_EQ(mails.size(), 1);
            EXPECT_TRUE(mails[0]["tls"].toBool());
        } else {
            EXPECT_THROW(view.SendSupportMail(*emailer, Support), EOrvantaEmailerError);
            EXPECT_TRUE(server.Mails().isEmpty());
        }
        // Checked after successful and failed sends alike. A mail broken off halfway would not
        // appear in Mails, but its bytes would be on the wire; row 4's subject, which begins with
        // these words, would give it away.
        for (const SmtpTestServer::Chunk &chunk : server.Wire())
            EXPECT_TRUE(chunk.Tls || !chunk.Data.contains("Orvanta Error")) << "the report went in clear";
    }
}

TEST_F(ErrorLogMailTest, TheItemNamesAMissingSupportMailboxAndSendsNothing)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    TfrmErrorLogView view;
    MakeCurrent(view, 4);
    {
        ScriptedDialogProvider dialogs;
        dialogs.AnswerMessageBox(mrOk);
        view.EmailItem()->trigger();
        ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
        EXPECT_TRUE(dialogs.MessageBoxes[0].Text.contains(QStringLiteral("SupportMailbox"))) << dialogs.MessageBoxes[0].Text.toStdString();
        EXPECT_TRUE(server->Mails().isEmpty());
        // Stricter than the check for mails: no bytes were exchanged with the server, so the
        // missing mailbox is noticed before any connection is used.
        EXPECT_TRUE(server->Wire().isEmpty());
    }

    // Configured, the item sends the row there.
    QFile deployment(m_database.DeploymentFile());
    // The view stays open while the setting is added, so the item must look up the mailbox when it
    // is triggered and not when the view is made. Closing the file first makes sure the new line
    // can be read.
    ASSERT_TRUE(deployment.open(QIODevice::Append));
    deployment.write("SupportMailbox=" + Support.toUtf8() + "\n");
    deployment.close();
    EditorAnswerer editor;
    view.EmailItem()->trigger();
    EXPECT_EQ(editor.Count, 1);
    ASSERT_EQ(server->Mails().size(), 1);
    EXPECT_EQ(server->Mails()[0]["to"].toArray().toVariantList(), QVariantList{Support});
}

} // namespace
