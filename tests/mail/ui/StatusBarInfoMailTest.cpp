// The status-bar information mail end to end: the panels and the printer's name reach the
// loopback SMTP server by the interactive road, with a mail-log row of the general mail type.
#include "tests/mail/MaillogTestFixture.h"

#include "mail/MailCL.h"
#include "mail/MailSend.h"
#include "mail/SmtpTransport.h"

#include "tests/support/SmtpTestServer.h"

#include <QJsonArray>
#include <QPrinterInfo>

namespace {

using namespace MailLogTest;

using StatusBarInfoMailTest = MailSenderFixture;

TEST_F(StatusBarInfoMailTest, ThePanelsAndTheDefaultPrinterGoToTheDebugAddress)
{
    SmtpTestServer server(SmtpTestServer::Options{});
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    Settings({{TSetting::hsMAPIFormat, "1"}, {TSetting::hsHost, "127.0.0.1"},
              {TSetting::hsSMTPPort, QString::number(server.Port())}, {TSetting::hsEMailTLS, "0"},
              {TSetting::hsEMailUseEHLO, "1"}, {TSetting::hsEmailUseSASL, "1"},
              {TSetting::hsLicenseHWDebugEmailAddress, "debug@vendor.example"}, {TSetting::hsEMail, "desk@hotel.example"}});
    SignInAnna();

    TMailCL::SendStatusBarInfoMail(1001, {"A", "", "C"});

    const QList<QJsonObject> mails = server.Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["to"].toArray().toVariantList(), QVariantList{"debug@vendor.example"});
    const QByteArray message = server.MailBytes(0);
    EXPECT_TRUE(HeaderBlock(message).contains("\r\nSubject: Orvanta login information\r\n"));
    const QList<TPart> parts = Parts(message);
    ASSERT_FALSE(parts.isEmpty());
    // With the HTML format the sender encodes a body that does not mention "html", breaks
    // included.
    EXPECT_EQ(QString::fromUtf8(parts[0].Bytes),
              TMailSender::HTMLEncode("A<br><br>C<br>Windows Default Printer: " + QPrinterInfo::defaultPrinterName()));
    EXPECT_EQ(TMailCL::DefaultPrinterName(), QPrinterInfo::defaultPrinterName());
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_EQ(Rows()[0]["MailType"], "1");
    EXPECT_EQ(Rows()[0]["Result"], "SUCCESS");
}

} // namespace
