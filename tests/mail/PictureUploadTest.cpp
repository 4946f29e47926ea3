// The picture upload against the loopback FTP server with TLS.
#include "mail/CurlTls.h"
#include "mail/MailCL.h"

#include "framework/SystemClassComponent.h"

#include "tests/services/login/LoginFixture.h"
#include "tests/support/FtpTestServer.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>

namespace {

using namespace LoginTest;

const QString PicturePassword = QStringLiteral("ftp-Secret-7");
const QString Prefix = QStringLiteral("https://pictures.example/");
// The length is given because the zero byte would otherwise end the text early. The CR LF, the
// lone line feed and the zero byte show whether a transfer changes any bytes.
const QByteArray PictureBytes("\x89PNG\r\n\x1a\nnot-really-a-picture\0tail", 33);

// Joins the signed-in demo hotel, a deployment file and an FTP server on the loopback address. A
// test usually signs in, starts a server in some mode, passes its port to Deploy and calls Upload,
// then looks at the answer, the commands the server received and its home folder.
class PictureUploadTest : public LoginFixture
{
protected:
    PictureUploadTest() : LoginFixture()
    {
        m_database.Execute("UPDATE Customer SET LastName = 'Two Words' WHERE CustomerNumber = 1001");
        // Follows each change of the hotel's name in the table, so that the upload works with the
        // new name and not with a hotel already loaded.
        TCustomerFX::ResetSharedHotels();
        // The extra CA file is a process-wide setting, so the old value is kept here and put back
        // by the destructor for the tests that follow.
        m_previousCa = TCurlTls::ExtraCaFile();
        TCurlTls::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());
        // The source is called picture.bin while the tests expect names such as x.png, which shows
        // that the stored name comes from the target.
        m_source = m_dir.writeFile(QStringLiteral("source/picture.bin"), PictureBytes);
    }
    ~PictureUploadTest() override
    {
        // Runs after each test's body, also after a failed one, so the password search covers what
        // every upload in this class left behind.
        TCurlTls::SetExtraCaFile(m_previousCa);
        // The password reaches no log line, report or error text.
        QStringList texts = m_log.Lines + TMadExceptDebugHandler::RecordedReports() + m_errorTexts;
        for (const QString &text : texts)
            EXPECT_FALSE(text.contains(PicturePassword)) << text.toStdString();
    }

    void SignIn()
    {
        ASSERT_EQ(Login()->Login(TKestraneAreaFunctions::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false),
                  TLoginError::erNone);
    }

    // APassword is what the server accepts, while Deploy always writes PicturePassword; passing
    // another one here makes the login fail. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    std::unique_ptr<FtpTestServer> Start(const QString &AMode, const QString &APassword = PicturePassword)
    {
        FtpTestServer::Options options;
        options.Mode = AMode;
        options.Password = APassword;
        auto server = std::make_unique<FtpTestServer>(options);
        EXPECT_TRUE(server->IsRunning()) << server->Error().toStdString();
        return server;
    }

    // The deployment file with the picture server's settings, less the one named AMissing.
    void Deploy(int APort, const QString &AMissing = QString())
    {
        const QList<std::pair<QString, QString>> settings{
            {"PictureServerHost", "127.0.0.1"},
            {"PictureServerPort", QString::number(APort)},
            {"PictureServerUserName", "pictures"},
            {"PictureServerPassword", PicturePassword},
            {"PictureServerAddressPrefix", Prefix}};
        QByteArray text = "[Deployment]\n";
        for (const auto &[name, value] : settings)
            if (name != AMissing)
                text += name.toUtf8() + '=' + value.toUtf8() + '\n';
        // A test may deploy more than once; the earlier environment setting ends before the next
        // one begins.
        m_deploymentFile.reset();
        m_deploymentFile.emplace("ORVANTA_DEPLOYMENT_FILE",
                                 m_dir.writePrivateFile(QStringLiteral("pictures.ini"), text).toLocal8Bit());
    }

    // The upload's answer, or the message it raised (as "raised: ...").
    QString Upload(const QString &ATarget, QString &AErrMessage)
    {
        // Folds three outcomes into one text: the address on success, an empty text with
        // AErrMessage set when the transfer fails, and "raised: ..." for an exception. The texts
        // collected on the way are searched for the password by the destructor.
        try {
            const QString address =
                TMailCL::UploadImageGetURL(m_source, ATarget, TOnlineImageType::oitSMTPMails, AErrMessage);
            m_errorTexts << AErrMessage;
            return address;
        } catch (const Exception &e) {
            m_errorTexts << e.Message();
            return QStringLiteral("raised: ") + e.Message();
        }
    }

    // A file that is missing or cannot be opened reads as empty, so a comparison with PictureBytes
    // fails instead of the test breaking off.
    static QByteArray Read(const QString &AFileName)
    {
        QFile file(AFileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_previousCa;
    QString m_source;
    QStringList m_errorTexts;
    std::optional<ScopedEnv> m_deploymentFile;
};

TEST_F(PictureUploadTest, StoresThePictureInBothNewFolderLevelsOverTlsAndAnswersItsAddress)
{
    SignIn();
    const auto server = Start(QStringLiteral("tls"));
    Deploy(server->Port());
    QString error;
    // Only the last part of the target path is used. The hotel's name becomes the first folder
    // with its blank turned into an underscore, and the picture type gives the second.
    EXPECT_EQ(Upload(QStringLiteral("/local/pictures/x.png"), error), Prefix + "Two_Words/SMTPMailPictures/x.png");
    EXPECT_EQ(error, QString());
    EXPECT_EQ(Read(server->Home() + "/Two_Words/SMTPMailPictures/x.png"), PictureBytes);

    // TLS came first: nothing but AUTH went over the plain connection.
    const QList<FtpTestServer::Command> commands = server->Commands();
    // Stops the test here, since first() needs at least one command.
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.first().Name, "AUTH");
    EXPECT_FALSE(commands.first().Tls);
    for (qsizetype i = 1; i < commands.size(); ++i)
        EXPECT_TRUE(commands[i].Tls) << commands[i].Name.toStdString();
    EXPECT_TRUE(server->CommandNames().contains("PASS"));
    // One for Two_Words and one for the folder inside it, as the server's home starts out empty.
    EXPECT_EQ(server->CommandNames().count("MKD"), 2);
}

TEST_F(PictureUploadTest, NamesAreSentPercentEncodedAndTheAddressKeepsThemAsTheyAre)
{
    const auto server = Start(QStringLiteral("tls"));
    Deploy(server->Port());
    const struct
    {
        const char *HotelName;
        const char *Target;
        const char *Stored; // folder and file below the home folder and the address prefix
    } cases[] = {
        {"Spa & Bar #1 100%", "C:\\pictures\\my pic?.png", "Spa_&_Bar_#1_100%/SMTPMailPictures/my pic?.png"},
        // Escapes stay text: decoded, they would name the parent folder and a sub-folder.
        {"%2e%2e", "x%2Fy.png", "%2e%2e/SMTPMailPictures/x%2Fy.png"},
    };
    for (const auto &c : cases) {
        // A single arg call, so the "%2" in the second hotel name is inserted as text and not
        // taken for another placeholder.
        m_database.Execute(QStringLiteral("UPDATE Customer SET LastName = '%1' WHERE CustomerNumber = 1001")
                               .arg(QString::fromUtf8(c.HotelName)));
        TCustomerFX::ResetSharedHotels();
        SignIn();
        QString error;
        // Blanks become underscores only in the hotel's name: "my pic?.png" keeps its own. The
        // address holds the names unencoded, exactly as they are on the server's disk.
        EXPECT_EQ(Upload(QString::fromUtf8(c.Target), error), Prefix + QString::fromUtf8(c.Stored));
        EXPECT_EQ(error, QString());
        EXPECT_EQ(Read(server->Home() + u'/' + QString::fromUtf8(c.Stored)), PictureBytes) << c.Stored;
        // Ends the session so that the next case signs in with its own hotel name.
        Login()->Logout(false, false);
    }
}

TEST_F(PictureUploadTest, AnUntrustedCertificateRaisesBeforeTheLogin)
{
    SignIn();
    const auto server = Start(QStringLiteral("tls"));
    Deploy(server->Port());
    // Withdraws the test CA the constructor installed, so the server's certificate has no known
    // issuer. The handshake must then fail, with AUTH as the only command received and neither
    // user name nor password sent.
    TCurlTls::SetExtraCaFile(QString());
    QString error;
    const QString answer = Upload(QStringLiteral("x.png"), error);
    EXPECT_TRUE(answer.startsWith("raised: TMailCL.UploadImageGetURL: The TLS connection to the picture server"))
        << answer.toStdString();
    EXPECT_EQ(server->CommandNames(), QStringList{"AUTH"});
}

TEST_F(PictureUploadTest, AWrongPasswordRaises)
{
    SignIn();
    const auto server = Start(QStringLiteral("tls"), QStringLiteral("another-password"));
    Deploy(server->Port());
    QString error;
    const QString answer = Upload(QStringLiteral("x.png"), error);
    // The port differs from run to run, so the message is checked in two pieces around it.
    EXPECT_TRUE(answer.startsWith("raised: TMailCL.UploadImageGetURL: The picture server 127.0.0.1:"))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains("refused the login of \"pictures\"")) << answer.toStdString();
    // No folder may be made before the login has succeeded.
    EXPECT_FALSE(QDir(server->Home() + "/Two_Words").exists());
}

TEST_F(PictureUploadTest, AServerWithoutTlsFailsBeforeTheLoginIsSent)
{
    SignIn();
    const auto server = Start(QStringLiteral("plain"));
    Deploy(server->Port());
    QString error;
    const QString answer = Upload(QStringLiteral("x.png"), error);
    EXPECT_TRUE(answer.contains("offers no TLS")) << answer.toStdString();
    // The upload must give up rather than go on unencrypted, so neither the user name nor the
    // password may reach the server.
    EXPECT_FALSE(server->CommandNames().contains("PASS")) << server->CommandNames().join(u' ').toStdString();
    EXPECT_FALSE(server->CommandNames().contains("USER"));
}

TEST_F(PictureUploadTest, AHotelNameThatLeavesItsFolderIsRefusedBeforeAnythingIsSent)
{
    const auto server = Start(QStringLiteral("tls"));
    Deploy(server->Port());
    // Each name would add a level, climb out of the home folder, stay in it or give no folder at
    // all. They are refused with an exception naming the hotel, before a connection is used.
    for (const char *name : {"A/B", "..", ".", "A\\B", ""}) {
        m_database.Execute(QStringLiteral("UPDATE Customer SET LastName = '%1' WHERE CustomerNumber = 1001")
                               .arg(QString::fromUtf8(name)));
        TCustomerFX::ResetSharedHotels();
        SignIn();
        QString error;
        const QString answer = Upload(QStringLiteral("x.png"), error);
        EXPECT_EQ(answer, QStringLiteral("raised: TMailCL.UploadImageGetURL: The hotel name \"%1\" cannot name a folder on the picture server.")
                              .arg(QString::fromUtf8(name)));
        Login()->Logout(false, false);
    }
    // Checked once after the loop, so it covers all the names together.
    EXPECT_EQ(server->CommandNames(), QStringList());
    EXPECT_EQ(QDir(server->Home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(PictureUploadTest, ARefusedTransferAnswersNothingAndTheServersMessage)
{
    SignIn();
    const auto server = Start(QStringLiteral("readonly"));
    // With the folders already in place the upload gets as far as the transfer, which this server
    // refuses. That gives an empty answer and the server's message, not an exception.
    ASSERT_TRUE(QDir(server->Home()).mkpath("Two_Words/SMTPMailPictures"));
    Deploy(server->Port());
    QString error;
    EXPECT_EQ(Upload(QStringLiteral("x.png"), error), QString());
    EXPECT_EQ(error, "550 Not enough privileges.");
    EXPECT_FALSE(QFile::exists(server->Home() + "/Two_Words/SMTPMailPictures/x.png"));

    // A picture file that cannot be read is a failed transfer too.
    m_source = m_dir.filePath(QStringLiteral("source/missing.png"));
    // The folders and the server are unchanged; only the local file is missing, and it is reported
    // in the same way as a refused transfer.
    EXPECT_EQ(Upload(QStringLiteral("x.png"), error), QString());
    EXPECT_TRUE(error.startsWith(QStringLiteral("The picture file \"%1\" cannot be read").arg(m_source)))
        << error.toStdString();
}

TEST_F(PictureUploadTest, AFolderThatCannotBeMadeRaises)
{
    SignIn();
    const auto server = Start(QStringLiteral("readonly"));
    // The same server mode as in the test above, but without the folders: making them fails first,
    // and that raises instead of filling the error text.
    Deploy(server->Port());
    QString error;
    const QString answer = Upload(QStringLiteral("x.png"), error);
    EXPECT_TRUE(answer.startsWith("raised: TMailCL.UploadImageGetURL: The folder \"Two_Words/SMTPMailPictures\" on the picture server"))
        << answer.toStdString();
}

TEST_F(PictureUploadTest, AMissingDeploymentSettingRaisesNamingIt)
{
    SignIn();
    for (const char *name : {"PictureServerHost", "PictureServerUserName", "PictureServerPassword",
                             "PictureServerAddressPrefix"}) {
        // No server is started for this port. The missing setting must be found before any
        // connection is tried, or the message would be a different one.
        Deploy(2121, QString::fromLatin1(name));
        QString error;
        const QString answer = Upload(QStringLiteral("x.png"), error);
        EXPECT_TRUE(answer.startsWith(QStringLiteral("raised: TDeploymentSettings.Value: The deployment setting %1 is missing").arg(name)))
            << answer.toStdString();
    }
}

} // namespace
