// The mail sender end to end: the libcurl transport against the loopback SMTP server, with the
// mail log, the process log, the silent reports and the dialogs as a send leaves them.
#include "MaillogTestFixture.h"

#include "mail/MailSend.h"
#include "mail/SmtpTransport.h"

#include "support/SmtpTestServer.h"

#include <QJsonArray>

namespace {

using namespace MailLogTest;

// Start gives this login to the server and Unattended writes it to the settings, so both ends of a
// test agree on it.
const QString SmtpUser = QStringLiteral("nightaudit");
const QString SmtpPassword = QStringLiteral("Smtp-9c2d!pw");

// A test starts a server with Start, points one of the two accounts at it with Interactive or
// Unattended, and then sends through Send. The checks compare what the server received with what
// the sender logged. Start has to come first, because the settings need the port of the running
// server.
class MailSenderLoopback : public MailSenderFixture
{
protected:
    // The transport is told of the test certificates, so a server with the matching certificate
    // can pass verification. Both accounts begin with EHLO and SASL on, and the body format 0
    // sends plain text. A test that needs another value sets it afterwards.
    MailSenderLoopback()
    {
        MailPasswords << SmtpPassword;
        TSmtpTransport::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());
        Settings({{TSetting::hsMAPIFormat, "0"}, {TSetting::hsEMailUseEHLO, "1"}, {TSetting::hsEmailUseSASL, "1"},
                  {TSetting::hsEMailUseEHLONonGUI, "1"}, {TSetting::hsEmailUseSASLNonGUI, "1"}});
    }
    // The CA file is static state of the transport and outlives the fixture, so it is emptied here
    // to keep it out of later tests in the same process.
    ~MailSenderLoopback() override { TSmtpTransport::SetExtraCaFile(QString()); }

    // AMode selects how the server behaves, ALogin gives it the account above, AOtherHost gives it
    // a certificate for another host, and ARefuse lists the recipients it turns down.
    std::unique_ptr<SmtpTestServer> Start(const QString &AMode, bool ALogin = false, bool AOtherHost = false,
                                          const QStringList &ARefuse = {})
    {
        SmtpTestServer::Options options;
        options.Mode = AMode;
        if (ALogin) {
            options.User = SmtpUser;
            options.Password = SmtpPassword;
        }
        options.Refuse = ARefuse;
        options.OtherHostCertificate = AOtherHost;
        auto server = std::make_unique<SmtpTestServer>(options);
        // ASSERT_TRUE needs a function that returns void, so a failed start is only recorded here
        // and the server is still returned. That is why the tests assert IsRunning again before
        // they use it.
        EXPECT_TRUE(server->IsRunning()) << server->Error().toStdString();
        return server;
    }

    // The interactive account at the server, without a login.
    void Interactive(const SmtpTestServer &AServer)
    {
        Settings({{TSetting::hsHost, "127.0.0.1"}, {TSetting::hsSMTPPort, QString::number(AServer.Port())},
                  {TSetting::hsEMailTLS, "0"}});
    }

    // The unattended account at the server, with the login and the TLS mode ATls.
    void Unattended(const SmtpTestServer &AServer, int ATls, bool ALogin)
    {
        // The user and password are written even when ALogin is false. The authentication setting
        // alone then decides, and a send without it must reach the server with no user.
        Settings({{TSetting::hsHostNonGUI, "localhost"},
                  {TSetting::hsSMTPPortNonGUI, QString::number(AServer.Port())},
                  {TSetting::hsEMailTLSNonGUI, QString::number(ATls)},
                  {TSetting::hsAuthenticationNonGUI, ALogin ? "1" : "0"},
                  {TSetting::hsUserIdNonGUI, SmtpUser},
                  {TSetting::hsPasswordNonGUI, SmtpPassword}});
    }

    std::unique_ptr<TMailSender> Sender()
    {
        auto sender = std::make_unique<TMailSender>();
        sender->FromAddress = QStringLiteral("desk@hotel.example");
        sender->FromName = QStringLiteral("Hotel Desk");
        sender->ToAddress = QStringLiteral("Guest One <guest@home.example>");
        sender->CcToAddress = QStringLiteral("cc@home.example");
        sender->BccToAddress = QStringLiteral("bcc@home.example");
        sender->Subject = QStringLiteral("Your stay");
        // In SMTP a line holding a single dot ends the message, and a sender doubles a leading dot
        // to prevent that. This body has both kinds of line, so it arrives whole only if the
        // doubling is done and undone correctly.
        sender->Body = QStringLiteral("Dear guest,\n.a line that starts with a dot\n.\nend");
        sender->HotelCustomerNumber = 1001;
        return sender;
    }

    bool Send(TMailSender &ASender, bool AUseGUI, QString &AError)
    {
        const bool sent = ASender.SendSMTPMail(AError, TMailType::mltConfirmation, AUseGUI, TRwMAPIBodyFormat::fmtPlainText);
        ErrorTexts << AError;
        return sent;
    }

    // Whether the wire held ANeedle, and only under TLS.
    static bool OnlyUnderTls(const SmtpTestServer &AServer, const QByteArray &ANeedle)
    {
        // The flag makes a needle that never arrived count as a failure, so the check cannot pass
        // on an empty wire. A single chunk in clear that holds the needle is enough to give false.
        bool found = false;
        for (const SmtpTestServer::Chunk &chunk : AServer.Wire()) {
            if (chunk.Data.contains(ANeedle)) {
                found = true;
                if (!chunk.Tls)
                    return false;
            }
        }
        return found;
    }
};

// Follows one mail without login or TLS through the envelope, the headers, the body and the log
// row.
TEST_F(MailSenderLoopback, PlainDeliveryAndItsLogRow)
{
    auto server = Start("plain");
    ASSERT_TRUE(server->IsRunning());
    Interactive(*server);
    SignInAnna();
    auto sender = Sender();
    QString error;
    ASSERT_TRUE(Send(*sender, true, error)) << error.toStdString();
    EXPECT_EQ(error, "");
    const QList<QJsonObject> mails = server->Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["from"].toString(), "desk@hotel.example");
    EXPECT_EQ(mails[0]["to"].toArray().toVariantList(),
              QVariantList({"guest@home.example", "cc@home.example", "bcc@home.example"}));
    const QByteArray message = server->MailBytes(0);
    const QByteArray headers = HeaderBlock(message);
    // Each line is searched with a line break on both sides, so only a complete header matches.
    // Date opens the block and has no break before it, which is why it is checked separately
    // below.
    for (const QByteArray &line : {QByteArray("From: Hotel Desk <desk@hotel.example>"), QByteArray("Reply-To: desk@hotel.example"),
                                   QByteArray("To: Guest One <guest@home.example>"), QByteArray("Cc: cc@home.example"),
                                   QByteArray("Subject: Your stay"), QByteArray("MIME-Version: 1.0")})
        EXPECT_TRUE(headers.contains("\r\n" + line + "\r\n")) << line.toStdString() << "\n" << headers.toStdString();
    EXPECT_TRUE(headers.startsWith("Date: "));
    // The blind copy may appear in the envelope only. In the message it would be visible to the
    // other recipients.
    EXPECT_FALSE(message.contains("bcc@home.example"));
    const QList<TPart> parts = Parts(message);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(QString::fromUtf8(parts[0].Bytes), sender->Body);

    // The row keeps the addresses as the caller wrote them, including the blind copy that the
    // message leaves out.
    const TRow row = Rows().last();
    EXPECT_EQ(row["Result"], "SUCCESS");
    EXPECT_EQ(row["ErrorMessage"], "");
    EXPECT_EQ(row["SMTPPassword"], "");
    EXPECT_EQ(row["SMTPServer"], "127.0.0.1");
    EXPECT_EQ(row["SMTPPort"], QString::number(server->Port()));
    EXPECT_EQ(row["SMTPUsername"], "");
    EXPECT_EQ(row["SMTPTLSSSLMode"], "0");
    EXPECT_EQ(row["SMTPUseAuthentication"], "0");
    EXPECT_EQ(row["SMTPUseEHLO"], "1");
    EXPECT_EQ(row["SMTPUseSASL"], "1");
    // The type is logged as a number, and 2 is the mltConfirmation that Send passes.
    EXPECT_EQ(row["MailType"], "2");
    EXPECT_EQ(row["UserIDNumber"], QString::number(UserAnna));
    EXPECT_EQ(row["FromAddress"], "desk@hotel.example");
    EXPECT_EQ(row["ToAddress"], "Guest One <guest@home.example>");
    EXPECT_EQ(row["CCAddress"], "cc@home.example");
    EXPECT_EQ(row["BCCAddress"], "bcc@home.example");
    EXPECT_EQ(row["Subject"], "Your stay");
    EXPECT_EQ(row["Body"], sender->Body);
    EXPECT_NE(row["DateStamp"], "<null>");
}

// The hotel's TLS settings default to off: a server that offers STARTTLS still gets the mail
// over TLS on both roads. Its certificate (here one for another host) need not verify, since
// neither a setting asks for TLS nor a login travels; the process log says so.
TEST_F(MailSenderLoopback, WithoutTlsSettingOrLoginStartTlsIsTakenWhenOffered)
{
    for (const bool gui : {true, false}) {
        SCOPED_TRACE(gui ? "interactive" : "unattended");
        // The verdict lines are counted below, so those of the previous road must be gone. The
        // server is new on each turn for the same reason: exactly one mail is expected from it.
        m_log.Lines.clear();
        auto server = Start("offer", false, true);
        ASSERT_TRUE(server->IsRunning());
        if (gui) {
            Interactive(*server);
            SignInAnna();
        } else {
            Unattended(*server, 0, false);
        }
        auto sender = Sender();
        QString error;
        ASSERT_TRUE(Send(*sender, gui, error)) << error.toStdString();
        const QList<QJsonObject> mails = server->Mails();
        ASSERT_EQ(mails.size(), 1);
        EXPECT_TRUE(mails[0]["tls"].toBool());
        EXPECT_TRUE(mails[0]["user"].isNull());
        EXPECT_TRUE(OnlyUnderTls(*server, "Your stay")) << "the message went in clear";
        const TRow row = Rows().last();
        EXPECT_EQ(row["Result"], "SUCCESS");
        EXPECT_EQ(row["SMTPTLSSSLMode"], "0");
        // An unverified certificate leaves two lines, first the transport's own and then the
        // sender's, and the order is checked too.
        const QStringList verdicts = m_log.Lines.filter("not trusted");
        ASSERT_EQ(verdicts.size(), 2) << m_log.Lines.join('\n').toStdString();
        EXPECT_TRUE(verdicts[0].startsWith("TCurlSmtpTransport.Send ")) << verdicts[0].toStdString();
        EXPECT_TRUE(verdicts[1].startsWith("TMailSender.clSmtpVerifyServer ")) << verdicts[1].toStdString();
        EXPECT_TRUE(verdicts[1].contains("went encrypted without a verified certificate")) << verdicts[1].toStdString();
    }
}

// The setting says no TLS, but a login is due, so the sender must switch to STARTTLS by itself.
TEST_F(MailSenderLoopback, LoginOverStartTlsWhateverTheTlsSetting)
{
    auto server = Start("starttls", true);
    ASSERT_TRUE(server->IsRunning());
    Unattended(*server, 0, true);
    auto sender = Sender();
    QString error;
    ASSERT_TRUE(Send(*sender, false, error)) << error.toStdString();
    const QList<QJsonObject> mails = server->Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0]["tls"].toBool());
    EXPECT_EQ(mails[0]["user"].toString(), SmtpUser);
    EXPECT_EQ(mails[0]["password"].toString(), SmtpPassword);
    // This loop would also pass with no attempts at all. The user and password found on the mail
    // above show that a login did take place.
    for (const QJsonObject &attempt : server->LoginAttempts())
        EXPECT_TRUE(attempt["tls"].toBool());
    EXPECT_FALSE(server->Wire().isEmpty());
    EXPECT_TRUE(OnlyUnderTls(*server, "Your stay")) << "the message went in clear";
    const TRow row = Rows().last();
    // The row holds the mode that was used, not the configured one: the setting was 0 and
    // ctExplicit is logged.
    EXPECT_EQ(row["SMTPTLSSSLMode"], QString::number(static_cast<int>(TclClientTlsMode::ctExplicit)));
    EXPECT_EQ(row["SMTPUsername"], SmtpUser);
    EXPECT_EQ(row["SMTPUseAuthentication"], "1");
    EXPECT_EQ(row["SMTPPassword"], "");
    // Nobody signed in for this test, and the row then carries user number 0.
    EXPECT_EQ(row["UserIDNumber"], "0");
    EXPECT_TRUE(m_log.Lines.filter("TMailSender.clSmtpVerifyServer").size() == 1) << m_log.Lines.join('\n').toStdString();
}

TEST_F(MailSenderLoopback, SaslOffLogsInWithAuthLogin)
{
    auto server = Start("starttls", true);
    ASSERT_TRUE(server->IsRunning());
    Unattended(*server, 3, true);
    // Replaces the 1 from the constructor, so it has to come after it. With SASL off the mechanism
    // must be LOGIN.
    Settings({{TSetting::hsEmailUseSASLNonGUI, "0"}});
    auto sender = Sender();
    QString error;
    ASSERT_TRUE(Send(*sender, false, error)) << error.toStdString();
    ASSERT_EQ(server->Mails().size(), 1);
    EXPECT_EQ(server->Mails()[0]["mechanism"].toString(), "LOGIN");
}

// Mode 2 encrypts the connection from its start, without a STARTTLS step, and it stays 2 in the
// row although a login is used.
TEST_F(MailSenderLoopback, ImplicitTlsWithLogin)
{
    auto server = Start("implicit", true);
    ASSERT_TRUE(server->IsRunning());
    Unattended(*server, 2, true);
    auto sender = Sender();
    QString error;
    ASSERT_TRUE(Send(*sender, false, error)) << error.toStdString();
    ASSERT_EQ(server->Mails().size(), 1);
    EXPECT_TRUE(server->Mails()[0]["tls"].toBool());
    EXPECT_EQ(Rows().last()["SMTPTLSSSLMode"], "2");
}

// Modes 0 and 1 both turn into required STARTTLS once there is a login. This server offers a login
// but no STARTTLS, so the send must stop before the password is sent. One server takes both turns,
// which lets the checks after the loop cover them together.
TEST_F(MailSenderLoopback, LoginOfferedWithoutStartTlsFailsAndThePasswordNeverArrives)
{
    auto server = Start("auth", true);
    ASSERT_TRUE(server->IsRunning());
    for (const int tls : {0, 1}) {
        SCOPED_TRACE(tls);
        Unattended(*server, tls, true);
        auto sender = Sender();
        QString error;
        EXPECT_FALSE(Send(*sender, false, error));
        EXPECT_TRUE(error.contains("STARTTLS")) << error.toStdString();
        EXPECT_EQ(Rows().last()["Result"], "FAILED");
        EXPECT_EQ(Rows().last()["ErrorMessage"], error);
    }
    EXPECT_TRUE(server->LoginAttempts().isEmpty());
    EXPECT_TRUE(server->Mails().isEmpty());
    // AUTH LOGIN sends the password as base64, so the wire is searched for that form as well as
    // for the clear text.
    for (const SmtpTestServer::Chunk &chunk : server->Wire())
        EXPECT_FALSE(chunk.Data.contains(SmtpPassword.toUtf8()) || chunk.Data.contains(SmtpPassword.toUtf8().toBase64()));
}

// With mode 3 the certificate has to match even though no login travels. With mode 0 and no login
// the same kind of certificate is accepted and only logged.
TEST_F(MailSenderLoopback, ACertificateForAnotherHostFailsTheSend)
{
    auto server = Start("starttls", false, true);
    ASSERT_TRUE(server->IsRunning());
    Unattended(*server, 3, false);
    auto sender = Sender();
    QString error;
    EXPECT_FALSE(Send(*sender, false, error));
    EXPECT_TRUE(error.contains("certificate", Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_TRUE(server->Mails().isEmpty());
    EXPECT_EQ(Rows().last()["Result"], "FAILED");
}

// Only the Cc address is refused, yet the whole send fails and the To recipient gets nothing
// either.
TEST_F(MailSenderLoopback, ARefusedRecipientOnBothRoads)
{
    auto server = Start("reject", false, false, {"gone@home.example"});
    ASSERT_TRUE(server->IsRunning());
    Interactive(*server);
    Unattended(*server, 0, false);
    Settings({{TSetting::hsHostNonGUI, "127.0.0.1"}});
    SignInAnna();
    for (const bool gui : {true, false}) {
        SCOPED_TRACE(gui ? "interactive" : "unattended");
        m_log.Lines.clear();
        m_dialogs.MessageBoxes.clear();
        TMadExceptDebugHandler::ClearRecordedReports();
        // The message box opens during the send, so its answer has to be ready beforehand. The
        // unattended road gets no answer because it must not open a box.
        if (gui)
            m_dialogs.AnswerMessageBox(mrOk);
        auto sender = Sender();
        sender->CcToAddress = "gone@home.example";
        QString error;
        EXPECT_FALSE(Send(*sender, gui, error));
        // The server's own reply must reach the caller, and the same text is then expected in the
        // row, the process log and the dialog.
        EXPECT_TRUE(error.contains("550 5.1.1 <gone@home.example>")) << error.toStdString();
        const TRow row = Rows().last();
        EXPECT_EQ(row["Result"], "FAILED");
        EXPECT_EQ(row["ErrorMessage"], error);
        EXPECT_TRUE(m_log.Lines.contains("TMailSender.SendSMTPMail " + error)) << m_log.Lines.join('\n').toStdString();
        EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().size(), 1);
        if (gui) {
            ASSERT_EQ(m_dialogs.MessageBoxes.size(), 1);
            EXPECT_EQ(m_dialogs.MessageBoxes[0].Text, "Error when sending e-mail:\r\n" + error);
        } else {
            EXPECT_TRUE(m_dialogs.MessageBoxes.isEmpty());
        }
    }
    EXPECT_TRUE(server->Mails().isEmpty());
}

TEST_F(MailSenderLoopback, AMissingAttachmentIsLeftOutAndNoticed)
{
    auto server = Start("plain");
    ASSERT_TRUE(server->IsRunning());
    Unattended(*server, 0, false);
    const QString present = m_dir.writeFile("invoice.pdf", "%PDF-1.4");
    const QString missing = m_dir.filePath("gone.pdf");
    auto sender = Sender();
    // Names are separated by commas and may stand in quotes. The missing file comes first, to show
    // that the walk goes on to the next name.
    sender->AttachmentFileName = missing + ",\"" + present + "\"";
    QString error;
    ASSERT_TRUE(Send(*sender, false, error));
    // The send succeeds and still returns a text: the caller learns of the missing file through
    // the error, while the ErrorMessage of the row stays empty.
    EXPECT_EQ(error, "Filename: " + missing + " do not exists.\n\rFile is NOT sent, but the remainder of the mail IS sent");
    ASSERT_EQ(server->Mails().size(), 1);
    const QList<TPart> parts = Parts(server->MailBytes(0));
    // Part 0 is the body and part 1 the one file that exists.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].Bytes, "%PDF-1.4");
    EXPECT_EQ(Rows().last()["Result"], "SUCCESS");
    EXPECT_EQ(Rows().last()["ErrorMessage"], "");
}

} // namespace
