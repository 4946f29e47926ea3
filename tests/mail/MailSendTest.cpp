/*
 * Checks how the mail sender turns settings, the signed-in user and the caller's fields into one
 * SMTP send, using a recorder in place of a network connection. A test writes settings, fills a
 * sender, sends, and then compares the recorded parameters and message with the log row, the
 * process log, the silent reports and the dialogs. SendSMTPMail resolves the account and writes a
 * row, while SendIndyEmail works from the caller's fields and writes none. Scripted errors and
 * dialog answers must be in place before the send that uses them. A send also uses up the
 * attachment list of its sender.
 */
#include "MaillogTestFixture.h"

#include "mail/MailSend.h"

#include "mail/RecordingSmtpTransport.h"

#include <QDir>

namespace {

using namespace MailLogTest;

TEST(MailSenderHTMLEncode, Table)
{
    // A line feed stays and gets <br/> after it, so "a\r\nb" keeps its carriage return and two
    // line feeds give two tags. A null character ends the text: "ab", null, "<c" gives just "ab".
    // The ampersand of a new entity is not encoded again, as the last case shows: "<" becomes
    // "&lt;" and not "&amp;lt;".
    const struct
    {
        QString plain;
        QString encoded;
    } cases[] = {
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"a & b", "a &amp; b"},
        {"a < b", "a &lt; b"},
        {"a > b", "a &gt; b"},
        {"plain text, no marks", "plain text, no marks"},
        {"", ""},
        {"a\nb", "a\n<br/>b"},
        {"a\r\nb", "a\r\n<br/>b"},
        {"a\n\n", "a\n<br/>\n<br/>"},
        {QString("ab") + QChar(0) + "<c", "ab"},
        {"<&>\"", "&lt;&amp;&gt;&quot;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plain.toStdString());
        EXPECT_EQ(TMailSender::HTMLEncode(c.plain), c.encoded);
    }
}

// The constructor without arguments leaves the format unspecified and SaveItemIn at 0. The one
// with arguments sets plain text and 1, whatever its third argument is.
TEST(MailSenderConstructors, FieldsAndFormats)
{
    const TMailSender plain;
    EXPECT_EQ(plain.TextFormat, TRwMAPIBodyFormat::fmtUnspecified);
    EXPECT_EQ(plain.SaveItemIn(), 0);
    EXPECT_EQ(plain.ParentWindow(), nullptr);
    EXPECT_TRUE(plain.FromAddress.isEmpty() && plain.AttachmentFileName.isEmpty() && !plain.UseAuthentication);
    EXPECT_EQ(plain.ClientTlsMode, TclClientTlsMode::ctNone);
    EXPECT_EQ(plain.HotelCustomerNumber, 0);
    // The senders are created in the list and freed at the end of each turn. A failed EXPECT does
    // not leave the loop, so the delete is still reached.
    for (const TMailSender *sender : {new TMailSender(nullptr, nullptr), new TMailSender(nullptr, nullptr, true)}) {
        EXPECT_EQ(sender->TextFormat, TRwMAPIBodyFormat::fmtPlainText);
        EXPECT_EQ(sender->SaveItemIn(), 1);
        delete sender;
    }
}

// The recorder takes the sends here, so a test can read the exact parameters and message bytes and
// can script a failure or a result for a send.
class MailSenderTest : public MailSenderFixture
{
protected:
    // A sender with the addresses and texts every send test starts from.
    static std::unique_ptr<TMailSender> Sender()
    {
        // HotelCustomerNumber stays 0, which makes the sender read the installation's values.
        // Tests that want a hotel set 1001 themselves.
        auto sender = std::make_unique<TMailSender>(nullptr, nullptr);
        sender->FromAddress = QStringLiteral("desk@hotel.example");
        sender->FromName = QStringLiteral("Hotel Desk");
        sender->ToAddress = QStringLiteral("guest@home.example");
        sender->Subject = QStringLiteral("Your stay");
        sender->Body = QStringLiteral("Dear guest");
        return sender;
    }

    // Sends with the recorder and answers the one recorded send.
    TRecordedSmtpSend SendOnce(TMailSender &ASender, bool AUseGUI, QString *AError = nullptr,
                               TRwMAPIBodyFormat AFormat = TRwMAPIBodyFormat::fmtPlainText)
    {
        // The recorder counts on through a whole test, so the count is compared with its value
        // before the send. Exactly one more send must have been recorded.
        const int before = m_smtp.Count();
        QString error;
        const bool sent = ASender.SendSMTPMail(error, TMailType::mltGeneral, AUseGUI, AFormat);
        ErrorTexts << error;
        if (AError)
            *AError = error;
        EXPECT_TRUE(sent) << error.toStdString();
        EXPECT_EQ(m_smtp.Count(), before + 1);
        // value() gives a default-constructed send when nothing was recorded, where at() or an
        // index would be out of range. The failed EXPECT above then reports the cause.
        return m_smtp.Sends().value(m_smtp.Count() - 1);
    }

    // Tests for mails that must not go out check that its count is still 0.
    TSmtpRecorder m_smtp;
};

// Covers which source wins for each value. The caller's host comes before the setting, and a blank
// unattended host falls back to the interactive one while the unattended port stays. A blank
// sender is filled from the settings, and the staff address replaces even a filled one. With a
// login, TLS modes 0 and 1 become STARTTLS, while 2 stays implicit.
TEST_F(MailSenderTest, SettingsResolution)
{
    // The base: an interactive account without a login and an unattended one with its own.
    const std::initializer_list<std::pair<TSetting, QString>> base = {
        {TSetting::hsMAPIFormat, "0"},
        {TSetting::hsHost, "smtp.gui.example"},
        {TSetting::hsSMTPPort, "2525"},
        {TSetting::hsEMailTLS, "1"},
        {TSetting::hsEMailUseEHLO, "1"},
        {TSetting::hsEmailUseSASL, "0"},
        {TSetting::hsAuthentication, "0"},
        {TSetting::hsUserId, "front"},
        {TSetting::hsPassword, "pw-front"},
        {TSetting::hsHostNonGUI, "smtp.nogui.example"},
        {TSetting::hsSMTPPortNonGUI, "26"},
        {TSetting::hsAuthenticationNonGUI, "1"},
        {TSetting::hsUserIdNonGUI, "nogui-user"},
        {TSetting::hsPasswordNonGUI, "nogui-pw"},
        {TSetting::hsEMailTLSNonGUI, "2"},
        {TSetting::hsEMailUseEHLONonGUI, "0"},
        {TSetting::hsEmailUseSASLNonGUI, "1"},
    };
    using SettingList = std::vector<std::pair<TSetting, QString>>;
    // Each case lists its changes to the base, the caller's fields and the expected outcome.
    // Example: authentication "1" and TLS "0" on the interactive road give user "front", password
    // "pw-front" and ctExplicit on port 2525. The Office 365 case has to stay last, because the
    // header checks after the loop read the last recorded send.
    const struct
    {
        const char *name;
        bool gui;
        SettingList settings;
        // A caller's host without a password gets the configured user name but an empty password,
        // so the stored password is not sent to a foreign server. A caller's password alone is
        // used with the configured user. With unattended authentication off, the caller's user and
        // password are both ignored.
        QString host, userId, password, from; // the caller's fields
        QString expectedHost;
        int expectedPort;
        TclClientTlsMode expectedTls;
        QString expectedUser, expectedPassword;
        bool expectedEhlo, expectedSasl;
        QString expectedEnvelopeFrom;
        // This follows the authentication setting and not the login actually used: the Office 365
        // case sends a user and password, yet the row says 0 because the setting is 0.
        bool expectedLogAuthentication;
    } cases[] = {
        {"interactive", true, {}, "", "", "", "desk@hotel.example",
         "smtp.gui.example", 2525, TclClientTlsMode::ctAutomatic, "", "", true, false, "desk@hotel.example", false},
        {"unattended", false, {}, "", "", "", "desk@hotel.example",
         "smtp.nogui.example", 26, TclClientTlsMode::ctImplicit, "nogui-user", "nogui-pw", false, true, "desk@hotel.example", true},
        {"interactive credentials from the settings, TLS off: STARTTLS", true,
         {{TSetting::hsAuthentication, "1"}, {TSetting::hsEMailTLS, "0"}}, "", "", "", "desk@hotel.example",
         "smtp.gui.example", 2525, TclClientTlsMode::ctExplicit, "front", "pw-front", true, false, "desk@hotel.example", true},
        {"interactive credentials, automatic TLS: STARTTLS", true, {{TSetting::hsAuthentication, "1"}}, "", "", "",
         "desk@hotel.example", "smtp.gui.example", 2525, TclClientTlsMode::ctExplicit, "front", "pw-front", true, false,
         "desk@hotel.example", true},
        {"unattended without authentication", false, {{TSetting::hsAuthenticationNonGUI, "0"}, {TSetting::hsEMailTLSNonGUI, "0"}},
         "", "caller", "caller-pw", "desk@hotel.example",
         "smtp.nogui.example", 26, TclClientTlsMode::ctNone, "", "", false, true, "desk@hotel.example", false},
        {"unattended, ctNone with credentials: STARTTLS", false, {{TSetting::hsEMailTLSNonGUI, "0"}}, "", "", "",
         "desk@hotel.example", "smtp.nogui.example", 26, TclClientTlsMode::ctExplicit, "nogui-user", "nogui-pw", false, true,
         "desk@hotel.example", true},
        {"unattended, no unattended server: the interactive one on the unattended port", false,
         {{TSetting::hsHostNonGUI, "   "}}, "", "", "", "desk@hotel.example",
         "smtp.gui.example", 26, TclClientTlsMode::ctImplicit, "nogui-user", "nogui-pw", false, true, "desk@hotel.example", true},
        {"unattended, the caller's server and account", false, {}, "mail.caller.example", "caller", "caller-pw",
         "desk@hotel.example", "mail.caller.example", 26, TclClientTlsMode::ctImplicit, "caller", "caller-pw", false, true,
         "desk@hotel.example", true},
        {"unattended, the caller's server never gets the installation's password", false, {}, "mail.caller.example", "",
         "", "desk@hotel.example", "mail.caller.example", 26, TclClientTlsMode::ctImplicit, "nogui-user", "", false, true,
         "desk@hotel.example", true},
        {"unattended, the caller's password to the installation's server", false, {}, "", "", "caller-pw",
         "desk@hotel.example", "smtp.nogui.example", 26, TclClientTlsMode::ctImplicit, "nogui-user", "caller-pw", false, true,
         "desk@hotel.example", true},
        {"unattended sender from the settings", false, {{TSetting::hsEmailFromNonGUI, "robot@hotel.example"}}, "", "", "",
         " ", "smtp.nogui.example", 26, TclClientTlsMode::ctImplicit, "nogui-user", "nogui-pw", false, true,
         "robot@hotel.example", true},
        {"interactive sender from the settings", true, {{TSetting::hsEmailFrom, "front@hotel.example"}}, "", "", "", "",
         "smtp.gui.example", 2525, TclClientTlsMode::ctAutomatic, "", "", true, false, "front@hotel.example", false},
        {"the staff address replaces the caller's", true, {{TSetting::hsEmailUseStaffFromAddressIfExists, "1"}}, "", "",
         "", "desk@hotel.example", "smtp.gui.example", 2525, TclClientTlsMode::ctAutomatic, "", "", true, false,
         "u@h.example", false},
        {"staff account with authentication", true,
         {{TSetting::hsEmailUseStaffFromAddressIfExists, "1"}, {TSetting::hsAuthentication, "1"}}, "", "", "",
         "desk@hotel.example", "smtp.gui.example", 2525, TclClientTlsMode::ctExplicit, " u@h.example ", "mailpw-a", true,
         false, "u@h.example", true},
        {"Office 365: port 587 and STARTTLS whatever the settings, the login name as the sender", true,
         {{TSetting::hsEmailServerIsOffice365, "1"}, {TSetting::hsEmailUseStaffFromAddressIfExists, "1"},
          {TSetting::hsSMTPPort, "25"}, {TSetting::hsEMailTLS, "2"}, {TSetting::hsEMailUseEHLO, "0"}},
         "", "", "", "desk@hotel.example", "smtp.gui.example", 587, TclClientTlsMode::ctExplicit, "a@o365.example",
         "o365pw-a", true, true, "a@o365.example", false},
    };
    // The staff and Office 365 addresses and passwords stand neither in the settings nor in the
    // caller's fields. They come from the signed-in user, so the sign-in must precede the loop.
    SignInAnna();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, a setting that only an earlier case adds, such as the staff address
        // switch, would still be on in the next one.
        m_settings.Values.clear();
        Settings(base);
        for (const auto &[setting, value] : c.settings)
            m_settings.Values[setting] = value;
        auto sender = Sender();
        sender->Host = c.host;
        sender->UserId = c.userId;
        sender->Password = c.password;
        sender->FromAddress = c.from;
        const TRecordedSmtpSend send = SendOnce(*sender, c.gui);
        EXPECT_EQ(send.Params.Host, c.expectedHost);
        EXPECT_EQ(send.Params.Port, c.expectedPort);
        EXPECT_EQ(send.TlsModeUsed, c.expectedTls);
        EXPECT_EQ(send.Params.UserName, c.expectedUser);
        EXPECT_EQ(send.Params.Password, c.expectedPassword);
        EXPECT_EQ(send.Params.UseEhlo, c.expectedEhlo);
        EXPECT_EQ(send.Params.UseSasl, c.expectedSasl);
        // The time limit is one minute on both roads and does not depend on a setting in the
        // table.
        EXPECT_EQ(send.Params.TimeOutMs, 60000);
        EXPECT_EQ(send.Params.EnvelopeFrom, c.expectedEnvelopeFrom);
        const TRow row = Rows().last();
        EXPECT_EQ(row["SMTPServer"], c.expectedHost);
        EXPECT_EQ(row["SMTPPort"], QString::number(c.expectedPort));
        EXPECT_EQ(row["SMTPTLSSSLMode"], QString::number(static_cast<int>(c.expectedTls)));
        EXPECT_EQ(row["SMTPUsername"], c.expectedUser);
        // The password column stays empty even in the cases where a password was sent.
        EXPECT_EQ(row["SMTPPassword"], "");
        EXPECT_EQ(row["SMTPUseAuthentication"], c.expectedLogAuthentication ? "1" : "0");
        EXPECT_EQ(row["Result"], "SUCCESS");
    }
    // The Office 365 From header is the address alone, without Reply-To.
    const QByteArray headers = HeaderBlock(m_smtp.Sends().last().Params.Message);
    // The line breaks around the address prove that no display name is added, although the sender
    // has the FromName "Hotel Desk".
    EXPECT_TRUE(headers.contains("\r\nFrom: a@o365.example\r\n")) << headers.toStdString();
    EXPECT_FALSE(headers.contains("Reply-To"));
}

// One failure has to appear in several places with the same text: the caller's error, the log row,
// the process log and a silent report. The interactive road adds a message box, and the unattended
// one must not.
TEST_F(MailSenderTest, AFailedSendIsLoggedReportedAndShownOnTheInteractiveRoad)
{
    Settings({{TSetting::hsHost, "smtp.gui.example"}, {TSetting::hsSMTPPort, "25"}, {TSetting::hsHostNonGUI, "smtp.nogui.example"}});
    SignInAnna();
    const QString reply = QStringLiteral("550 5.1.1 <gone@home.example>: Recipient address rejected");
    for (const bool gui : {true, false}) {
        SCOPED_TRACE(gui ? "interactive" : "unattended");
        // Boxes, log lines and reports are checked per road, so each turn starts with empty lists.
        m_dialogs.MessageBoxes.clear();
        m_log.Lines.clear();
        TMadExceptDebugHandler::ClearRecordedReports();
        if (gui)
            m_dialogs.AnswerMessageBox(mrOk);
        // The reply is scripted inside the loop so that each of the two sends has its own failure.
        m_smtp.ScriptError(TSmtpErrorKind::sekRefused, reply, reply);
        auto sender = Sender();
        QString error;
        EXPECT_FALSE(sender->SendSMTPMail(error, TMailType::mltBill, gui, TRwMAPIBodyFormat::fmtPlainText));
        ErrorTexts << error;
        EXPECT_EQ(error, reply);
        const TRow row = Rows().last();
        EXPECT_EQ(row["Result"], "FAILED");
        EXPECT_EQ(row["ErrorMessage"], reply);
        // mltBill is logged as 3.
        EXPECT_EQ(row["MailType"], "3");
        EXPECT_TRUE(m_log.Lines.contains("TMailSender.SendSMTPMail " + reply)) << m_log.Lines.join('\n').toStdString();
        EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().size(), 1);
        EXPECT_TRUE(TMadExceptDebugHandler::RecordedReports().value(0).contains(reply));
        if (gui) {
            ASSERT_EQ(m_dialogs.MessageBoxes.size(), 1);
            EXPECT_EQ(m_dialogs.MessageBoxes[0].Text, "Error when sending e-mail:\r\n" + reply);
            EXPECT_EQ(m_dialogs.MessageBoxes[0].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
            EXPECT_FALSE(m_dialogs.MessageBoxes[0].CenterOver.OrMainWindow);
        } else {
            EXPECT_TRUE(m_dialogs.MessageBoxes.isEmpty());
        }
    }
    // The rows, unlike the lists above, are not cleared between the turns, so both failed sends
    // must be there.
    EXPECT_EQ(Rows().size(), 2);
}

TEST_F(MailSenderTest, TheVerificationTextGoesToTheProcessLog)
{
    // Only the interactive host is set, so this unattended send relies on the fallback to it.
    Settings({{TSetting::hsHost, "smtp.gui.example"}});
    TSmtpResult result;
    result.Success = true;
    // The blanks in front and the line break at the end are there to be trimmed: the expected log
    // line has neither.
    result.VerificationText = QStringLiteral("  The server's certificate is verified.\r\n");
    m_smtp.ScriptResult(result);
    auto sender = Sender();
    sender->HotelCustomerNumber = 1001;
    SendOnce(*sender, false);
    EXPECT_TRUE(m_log.Lines.contains("TMailSender.clSmtpVerifyServer The server's certificate is verified."))
        << m_log.Lines.join('\n').toStdString();
}

// The addresses are checked before anything else happens, so a refusal leaves neither a recorded
// send nor a log row.
TEST_F(MailSenderTest, RefusedWithoutToOrFrom)
{
    // A blank sender is replaced by the (empty) sender setting first.
    const struct
    {
        // shownFrom differs from from where the setting has replaced a blank: two spaces are shown
        // as an empty text. The To address is shown as given, so a single space stays between the
        // quotes.
        QString to, from, shownFrom;
    } cases[] = {{"", "desk@hotel.example", "desk@hotel.example"}, {"guest@home.example", "  ", ""}, {" ", "", ""}};
    for (const auto &c : cases) {
        auto sender = Sender();
        sender->ToAddress = c.to;
        sender->FromAddress = c.from;
        sender->HotelCustomerNumber = 1001;
        QString error;
        EXPECT_FALSE(sender->SendSMTPMail(error, TMailType::mltGeneral, false, TRwMAPIBodyFormat::fmtPlainText));
        EXPECT_EQ(error, "Both To and From address must be filled in\r\nTo address is \"" + c.to
                             + "\"\r\nFrom address is: \"" + c.shownFrom + "\"");
    }
    EXPECT_EQ(m_smtp.Count(), 0);
    EXPECT_TRUE(Rows().isEmpty());
}

// With Exchange on, the SMTP host is ignored even though it is set. A failure there does not fall
// back to SMTP, but it still writes a FAILED row.
TEST_F(MailSenderTest, TheExchangeRoadTakesTheMailAndNothingGoesBySmtp)
{
    // No usable Exchange account: the send fails on the Exchange road all the same.
    Settings({{TSetting::hsEmailExchangeWSEnabled, "1"}, {TSetting::hsHost, "smtp.gui.example"},
              {TSetting::hsEmailExchangeWSOAuth2GrantTypeNonGUI, "2"}});
    auto sender = Sender();
    sender->HotelCustomerNumber = 1001;
    QString error;
    EXPECT_FALSE(sender->SendSMTPMail(error, TMailType::mltGeneral, false, TRwMAPIBodyFormat::fmtPlainText));
    EXPECT_TRUE(error.contains("is not an https address")) << error.toStdString();
    EXPECT_EQ(m_smtp.Count(), 0);
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_EQ(Rows()[0]["Result"], "FAILED");
}

TEST_F(MailSenderTest, AttachmentsMissingQuotedAndEndedByAnEmptyName)
{
    Settings({{TSetting::hsHost, "smtp.gui.example"}});
    const QString present = m_dir.writeFile("invoice.pdf", "%PDF");
    const QString never = m_dir.writeFile("never.pdf", "never");
    const QString missing = m_dir.filePath("missing.pdf");
    auto sender = Sender();
    sender->HotelCustomerNumber = 1001;
    // The walk goes name by name. The missing file gives the notice, the quoted one is attached,
    // and the empty name between the two commas ends the walk, so never.pdf is not sent although
    // it exists.
    const QString list = missing + ",\"" + present + "\",," + never;
    sender->AttachmentFileName = list;
    QString error;
    const TRecordedSmtpSend send = SendOnce(*sender, false, &error);
    EXPECT_EQ(error, "Filename: " + missing + " do not exists.\n\rFile is NOT sent, but the remainder of the mail IS sent");
    // The names are taken off the field as they are handled, and what follows the empty name is
    // left over. A sender used again has only this rest.
    EXPECT_EQ(sender->AttachmentFileName, never);
    const QList<TPart> parts = Parts(send.Params.Message);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[1].Headers.contains("filename=\"invoice.pdf\""));
    EXPECT_EQ(parts[1].Bytes, "%PDF");
    const TRow row = Rows().last();
    EXPECT_EQ(row["Result"], "SUCCESS");
    EXPECT_EQ(row["ErrorMessage"], "");
    // The row shows the list as the caller gave it, not the shortened field and not just the files
    // that were sent.
    EXPECT_EQ(row["AttachmentFiles"], list);
}

TEST_F(MailSenderTest, BodyFormsByTheSettingAndTheCaller)
{
    // Settings 0 and 2 send plain text and 1 sends HTML. For HTML the text is encoded unless it
    // already contains "<html>" in lower case, so "<HTML>x" is encoded like any other text. A
    // caller who passes fmtHTML gets HTML unchanged even under setting 0.
    const struct
    {
        const char *name;
        QString mapiFormat;
        TRwMAPIBodyFormat format;
        QString body;
        QByteArray type; // empty: no text part
        QString sent;
    } cases[] = {
        {"plain", "0", TRwMAPIBodyFormat::fmtPlainText, "a < b\nline 2", "text/plain; charset=UTF-8", "a < b\nline 2"},
        {"plain, 2", "2", TRwMAPIBodyFormat::fmtPlainText, "a < b", "text/plain; charset=UTF-8", "a < b"},
        {"HTML by the setting", "1", TRwMAPIBodyFormat::fmtPlainText, "a < b\nline 2", "text/html; charset=UTF-8",
         "a &lt; b\n<br/>line 2"},
        {"HTML already", "1", TRwMAPIBodyFormat::fmtPlainText, "<html>a < b</html>", "text/html; charset=UTF-8",
         "<html>a < b</html>"},
        {"\"HTML\" is not \"html\"", "1", TRwMAPIBodyFormat::fmtPlainText, "<HTML>x", "text/html; charset=UTF-8",
         "&lt;HTML&gt;x"},
        {"HTML by the caller", "0", TRwMAPIBodyFormat::fmtHTML, "<b>x</b>", "text/html; charset=UTF-8", "<b>x</b>"},
        {"unknown setting: no body", "7", TRwMAPIBodyFormat::fmtPlainText, "x", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Settings({{TSetting::hsMAPIFormat, c.mapiFormat}, {TSetting::hsHost, "smtp.gui.example"}});
        auto sender = Sender();
        sender->HotelCustomerNumber = 1001;
        sender->Body = c.body;
        const QList<TPart> parts = Parts(SendOnce(*sender, false, nullptr, c.format).Params.Message);
        // Setting 7 matches no form, so the mail goes out without a text part. The turn ends here
        // because the checks below need one.
        if (c.type.isEmpty()) {
            EXPECT_TRUE(parts.isEmpty());
            continue;
        }
        ASSERT_EQ(parts.size(), 1);
        EXPECT_TRUE(parts[0].Headers.contains("Content-Type: " + c.type)) << parts[0].Headers.toStdString();
        EXPECT_EQ(QString::fromUtf8(parts[0].Bytes), c.sent);
        // The row logs the body after conversion: "a < b" under setting 1 is stored as "a &lt; b".
        EXPECT_EQ(Rows().last()["Body"], c.sent);
    }
}

TEST_F(MailSenderTest, UnattendedWithNobodySignedIn)
{
    Settings({{TSetting::hsHostNonGUI, "smtp.nogui.example"}, {TSetting::hsEmailFromNonGUI, "robot@hotel.example"}});
    // States the precondition: if the fixture ever signed somebody in, the checks below would no
    // longer test what they are meant to.
    ASSERT_FALSE(Login()->SignedIn());
    auto sender = Sender();
    // With no caller's address and no user, the unattended sender setting is the only source left
    // for the envelope.
    sender->FromAddress.clear();
    sender->HotelCustomerNumber = 1001;
    const TRecordedSmtpSend send = SendOnce(*sender, false);
    EXPECT_EQ(send.Params.EnvelopeFrom, "robot@hotel.example");
    const TRow row = Rows().last();
    EXPECT_EQ(row["UserIDNumber"], "0");
    EXPECT_EQ(row["Result"], "SUCCESS");
    // Without a hotel the installation's values are read, still without a sign-in.
    auto noHotel = Sender();
    // SendOnce itself holds the checks here: the send must succeed and be recorded once.
    SendOnce(*noHotel, false);
}

TEST_F(MailSenderTest, ARefusedAddressFailsTheSendBeforeAnythingIsSent)
{
    Settings({{TSetting::hsHostNonGUI, "smtp.nogui.example"}});
    auto sender = Sender();
    sender->HotelCustomerNumber = 1001;
    // The line break would let the text after it become a header of its own and add a blind copy.
    // The address must be refused, not cut or cleaned.
    sender->ToAddress = "a@b.example\r\nBcc: c@d.example";
    QString error;
    EXPECT_FALSE(sender->SendSMTPMail(error, TMailType::mltGeneral, false, TRwMAPIBodyFormat::fmtPlainText));
    ErrorTexts << error;
    // The error shows the break as the characters \r\n, so the text stays on one line.
    EXPECT_TRUE(error.contains("a@b.example\\r\\nBcc: c@d.example")) << error.toStdString();
    EXPECT_EQ(m_smtp.Count(), 0);
    // Unlike an empty address, which leaves no row, this refusal is logged as a failed send.
    EXPECT_EQ(Rows().last()["Result"], "FAILED");
}

TEST_F(MailSenderTest, AFailureToWriteTheLogRowReachesTheCallerAfterTheSend)
{
    Settings({{TSetting::hsHostNonGUI, "smtp.nogui.example"}});
    // Without its table the row cannot be written, while the sending itself is not affected.
    m_database.Execute("DROP TABLE Maillog");
    auto sender = Sender();
    sender->HotelCustomerNumber = 1001;
    QString error;
    // The mail is already out when the row fails, as the count of 1 below shows. A caller must not
    // take this exception to mean that nothing was sent, or a repeat would deliver the mail twice.
    EXPECT_THROW(sender->SendSMTPMail(error, TMailType::mltGeneral, false, TRwMAPIBodyFormat::fmtPlainText), Exception);
    EXPECT_EQ(m_smtp.Count(), 1);
    m_database.CreateTables({"Maillog"});
    // The state was given back rolled back: the next send writes its row.
    SendOnce(*Sender(), false);
    // The table was created anew, so the single row belongs to the second send.
    EXPECT_EQ(Rows().size(), 1);
}

// SendIndyEmail uses the host, account and texts on the sender itself. No settings are written
// here, and no log row may appear.
TEST_F(MailSenderTest, IndyEmail)
{
    const QString attachment = m_dir.writeFile("report.txt", "report");
    auto sender = std::make_unique<TMailSender>();
    sender->Host = "mail.errors.example";
    sender->FromAddress = "errors@hotel.example";
    sender->FromName = "Error Log";
    sender->ToAddress = "dev@vendor.example";
    sender->CcToAddress = "cc@vendor.example";
    sender->BccToAddress = "bcc@vendor.example";
    sender->Subject = "Error report";
    sender->Body = "{\\rtf1 report}";
    sender->TextFormat = TRwMAPIBodyFormat::fmtRichText;
    sender->AttachmentFileName = m_dir.filePath("missing.txt") + "," + attachment;
    // The marker shows that the method does not write to the error text, neither for the missing
    // attachment nor for the refused login further down.
    QString error = "unchanged";
    EXPECT_TRUE(sender->SendIndyEmail(error));
    EXPECT_EQ(error, "unchanged");
    // The list has no empty name to stop the walk, so it is used up completely.
    EXPECT_TRUE(sender->AttachmentFileName.isEmpty());
    ASSERT_EQ(m_smtp.Count(), 1);
    const TRecordedSmtpSend send = m_smtp.Sends().last();
    EXPECT_EQ(send.Params.Host, "mail.errors.example");
    // The sender was given no port and no authentication, which leads to port 25 without TLS.
    EXPECT_EQ(send.Params.Port, 25);
    EXPECT_EQ(send.TlsModeUsed, TclClientTlsMode::ctNone);
    EXPECT_TRUE(send.Params.UserName.isEmpty() && send.Params.Password.isEmpty());
    EXPECT_EQ(send.Params.Recipients, QStringList({"dev@vendor.example", "cc@vendor.example", "bcc@vendor.example"}));
    const QList<TPart> parts = Parts(send.Params.Message);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[0].Headers.contains("Content-Type: text/rtf; charset=UTF-8"));
    EXPECT_EQ(parts[1].Bytes, "report");
    EXPECT_TRUE(HeaderBlock(send.Params.Message).contains("\r\nCc: cc@vendor.example\r\n"));
    EXPECT_TRUE(HeaderBlock(send.Params.Message).contains("\r\nFrom: Error Log <errors@hotel.example>\r\n"));
    EXPECT_FALSE(HeaderBlock(send.Params.Message).contains("Reply-To"));
    EXPECT_FALSE(send.Params.Message.contains("bcc@"));
    // The whole log is compared, so an additional line, such as one about the missing file, would
    // fail the test too.
    EXPECT_EQ(m_log.Lines, QStringList({"TMailSender.SendIndyEmail before connect", "TMailSender.SendIndyEmail After connect",
                                        "TMailSender.SendIndyEmail Going to send mail", "TMailSender.SendIndyEmail Mail is send"}));
    EXPECT_TRUE(Rows().isEmpty());

    // With authentication: the account over STARTTLS; a refused login gives false.
    m_log.Lines.clear();
    // The same sender is used again, now with a login. That alone changes the TLS mode from ctNone
    // to ctExplicit.
    sender->UseAuthentication = true;
    sender->UserId = "indy";
    sender->Password = "indy-pw";
    // A refused login is the one failure here that is reported by the return value. The reason
    // goes to the process log, not to the error text.
    m_smtp.ScriptError(TSmtpErrorKind::sekAuthentication, "535 5.7.8 Authentication credentials invalid");
    EXPECT_FALSE(sender->SendIndyEmail(error));
    EXPECT_EQ(error, "unchanged");
    EXPECT_EQ(m_smtp.Sends().last().TlsModeUsed, TclClientTlsMode::ctExplicit);
    EXPECT_EQ(m_smtp.Sends().last().Params.Password, "indy-pw");
    EXPECT_TRUE(m_log.Lines.contains("TMailSender.SendIndyEmail Result: False due to UseAuthentication"));

    // Every other failure raises.
    m_smtp.ScriptError(TSmtpErrorKind::sekConnection, "Couldn't connect to server");
    // The exception is caught by hand so that its message can be compared. ADD_FAILURE is reached
    // only if the call returns normally.
    try {
        sender->SendIndyEmail(error);
        ADD_FAILURE() << "no exception";
    } catch (const EMailSendError &e) {
        ErrorTexts << e.Message();
        EXPECT_EQ(e.Message(), "Couldn't connect to server");
    }
    // Covers the three sends together: the success, the refused login and the exception all leave
    // the mail log empty.
    EXPECT_TRUE(Rows().isEmpty());
}

// One sender is filled twice, first from the interactive and then from the unattended account. The
// two differ in every checked value, so a field left over from the first call would show.
TEST_F(MailSenderTest, SetupServerAuthForBothAccounts)
{
    Settings({{TSetting::hsHost, "smtp.gui.example"},
              {TSetting::hsAuthentication, "1"},
              {TSetting::hsUserId, "front"},
              {TSetting::hsPassword, "pw-front"},
              {TSetting::hsEMailTLS, "3"},
              {TSetting::hsEmailFrom, "Front Desk"},
              {TSetting::hsHostNonGUI, "smtp.nogui.example"},
              {TSetting::hsAuthenticationNonGUI, "0"},
              {TSetting::hsUserIdNonGUI, "nogui-user"},
              {TSetting::hsPasswordNonGUI, "nogui-pw"},
              {TSetting::hsEMailTLSNonGUI, "2"},
              {TSetting::hsEmailFromNonGUI, "Robot"}});
    TMailSender sender;
    sender.SetupServerAuth(true);
    EXPECT_EQ(sender.Host, "smtp.gui.example");
    EXPECT_TRUE(sender.UseAuthentication);
    EXPECT_EQ(sender.UserId, "front");
    EXPECT_EQ(sender.Password, "pw-front");
    // The number in the setting becomes the mode: 3 gives ctExplicit here, and 2 gives ctImplicit
    // for the unattended account.
    EXPECT_EQ(sender.ClientTlsMode, TclClientTlsMode::ctExplicit);
    // The sender setting lands in the display name here, whereas SendSMTPMail uses the same
    // setting as the address when the caller's is blank.
    EXPECT_EQ(sender.FromName, "Front Desk");
    sender.SetupServerAuth(false);
    EXPECT_EQ(sender.Host, "smtp.nogui.example");
    // Authentication is off, yet the user and password are still filled in. Code that reads them
    // has to look at UseAuthentication as well.
    EXPECT_FALSE(sender.UseAuthentication);
    EXPECT_EQ(sender.UserId, "nogui-user");
    EXPECT_EQ(sender.Password, "nogui-pw");
    EXPECT_EQ(sender.ClientTlsMode, TclClientTlsMode::ctImplicit);
    EXPECT_EQ(sender.FromName, "Robot");
}

} // namespace
