// SendEmail: the attachment check, the road of hsMAPIType, and the desktop mail client through
// a fake xdg-email first on the search path (and once through the real one).
#include "FakeDesktopClient.h"
#include "MaillogTestFixture.h"

#include "mail/MailSend.h"
#include "mail/SmtpTransport.h"

#include "framework/FileCL.h"

#include "support/ScopedEnv.h"
#include "support/SmtpTestServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <chrono>

namespace {

using namespace MailLogTest;

// Each test takes a filled sender from Sender(), sends it through Send(), and then compares three
// records: the calls and arguments the fake client saw, the lines in m_log, and the windows the
// hook was asked to raise. The constructor sets hsMAPIType 0, the desktop client's road; a test
// for another road overrides it before sending.
class SendEmailTest : public MailSenderFixture
{
protected:
    SendEmailTest()
    {
        // The hook stands in for the real raising of a window, which is why m_parent can be a
        // made-up pointer: it is stored and compared but not dereferenced here.
        TMailSender::SetBringToFront([this](QWidget *AWindow) { BroughtToFront << AWindow; });
        Settings({{TSetting::hsMAPIType, "0"}});
    }
    // The hook belongs to the class TMailSender and captures this fixture, so it has to go before
    // the fixture's members do. Left in place, a later send would append to a destroyed list.
    ~SendEmailTest() override { TMailSender::SetBringToFront(nullptr); }

    // The address lists mix the accepted spellings on purpose: ";" and "," as separators, bare
    // addresses, and names before angle brackets. The comma inside the quotes of "Night, Audit"
    // must not split the entry, so Bcc holds two addresses, not three.
    std::unique_ptr<TMailSender> Sender()
    {
        auto sender = std::make_unique<TMailSender>(nullptr, m_parent);
        sender->FromAddress = QStringLiteral("desk@hotel.example");
        sender->FromName = QStringLiteral("Hotel Desk");
        sender->ToAddress = QStringLiteral("Guest One <guest@home.example>; two@home.example");
        sender->CcToAddress = QStringLiteral("cc@home.example");
        sender->BccToAddress = QStringLiteral("b1@hotel.example, \"Night, Audit\" <b2@hotel.example>");
        sender->Subject = QStringLiteral("Your stay");
        sender->Body = QStringLiteral("Dear guest,\nsee the bill.");
        sender->ShowDialog = true;
        return sender;
    }

    // Sends as a bill and keeps the error text in ErrorTexts after a success too, so that whatever
    // reads that list later sees each text a send has left.
    bool Send(TMailSender &ASender, QString &AError)
    {
        const bool sent = ASender.SendEmail(AError, TMailType::mltBill);
        ErrorTexts << AError;
        return sent;
    }

    // The filter matches part of a line. The blank at the end of the needle keeps out methods
    // whose names merely begin with SendSimpleMail.
    QStringList SimpleMailLines() const { return m_log.Lines.filter("TMailSender.SendSimpleMail "); }

    FakeDesktopClient Client;
    TempDir Files;
    QWidget *const m_parent = reinterpret_cast<QWidget *>(0x10); // never touched: the hook records it
    QList<QWidget *> BroughtToFront;
};

// The list is split at commas and each piece is used as a file name without trimming or unquoting.
// A name that is not an existing plain file stops the send before the client is started.
TEST_F(SendEmailTest, TheAttachmentCheckTakesNamesAsTheyStand)
{
    const QString bill = Files.writeFile("bill.pdf", "%PDF");
    // In the last row the list splits into the bill, an empty name and gone.pdf. The check stops
    // at the empty name, so the missing third file is not noticed and the send passes, whereas the
    // first row fails on the same missing file.
    const struct
    {
        const char *name;
        QString list;
        bool passes;
    } cases[] = {
        {"missing file", bill + u',' + Files.filePath("gone.pdf"), false},
        {"quoted name", u'"' + bill + u'"', false},
        {"a folder", Files.path(), false},
        {"empty list", QString(), true},
        {"empty name ends the list", bill + QStringLiteral(",,") + Files.filePath("gone.pdf"), true},
    };
    // The fake counts calls over the whole test, so the expected number is a running total: 0
    // after each of the three refused rows, then 1 and 2 after the two that pass.
    int calls = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto sender = Sender();
        sender->AttachmentFileName = c.list;
        // A text set beforehand shows that the send writes the error itself: it must be emptied on
        // success and replaced on failure.
        QString error = QStringLiteral("before");
        EXPECT_EQ(Send(*sender, error), c.passes) << error.toStdString();
        if (c.passes) {
            EXPECT_EQ(error, "");
            ++calls;
        } else {
            EXPECT_EQ(error, "Error sending mail. Attachment does not exists!");
        }
        EXPECT_EQ(Client.Calls(), calls);
    }
}

TEST_F(SendEmailTest, TheDesktopClientGetsTheArgumentsAndPrivateCopies)
{
    const QString bill = Files.writeFile("bill.pdf", "%PDF-1.4 bill");
    QDir().mkpath(Files.filePath("other"));
    // It has the same bare name as the first file but other contents, so two copies put into one
    // folder would collide and one attachment would be lost.
    const QString sameName = Files.writeFile("other/bill.pdf", "another bill");
    auto sender = Sender();
    sender->AttachmentFileName = bill + u',' + sameName;
    QString error = QStringLiteral("before");
    ASSERT_TRUE(Send(*sender, error)) << error.toStdString();
    EXPECT_EQ(error, "");
    EXPECT_EQ(Client.Calls(), 1);

    const QStringList arguments = Client.Arguments();
    // One for --utf8, two each for the subject and the body, four for the two Bcc addresses, four
    // for the two attachments and two recipients make 15. The assertion stops the test here
    // because fixed positions are read below.
    ASSERT_EQ(arguments.size(), 15) << arguments.join(" | ").toStdString();
    // The path at position 10 is not known in advance, so it is compared with itself here; this
    // line pins the order of the options, and the checks further down examine the path.
    EXPECT_EQ(arguments.mid(0, 11),
              (QStringList{"--utf8", "--subject", "Your stay", "--body", "Dear guest,\nsee the bill.", "--bcc",
                           "b1@hotel.example", "--bcc", "b2@hotel.example", "--attach", arguments[10]}));
    EXPECT_EQ(arguments[11], "--attach");
    EXPECT_EQ(arguments.mid(13), (QStringList{"guest@home.example", "two@home.example"}));
    EXPECT_FALSE(arguments.contains("cc@home.example"));

    // Copies of their own, in the private folder, outliving the originals.
    const QStringList copies = {arguments[10], arguments[12]};
    // Each copy lies in a folder of its own below the private root, so two steps up are needed:
    // root/x/bill.pdf gives root/x, then root. The root must be closed to group and others.
    const QString privateRoot = QFileInfo(QFileInfo(copies[0]).path()).path();
    EXPECT_TRUE(copies[0].startsWith(TFileCL::TempPath())) << copies[0].toStdString();
    EXPECT_EQ(QFileInfo(privateRoot).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_NE(copies[0], copies[1]);
    // The originals are deleted before the copies are opened. An attachment passed on as the
    // original path, or as a symbolic link to it, would fail to open from here on.
    QFile::remove(bill);
    QFile::remove(sameName);
    QFile first(copies[0]), second(copies[1]);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(QFileInfo(copies[0]).fileName(), "bill.pdf");
    EXPECT_EQ(QFileInfo(copies[1]).fileName(), "bill.pdf");
    EXPECT_EQ(first.readAll(), "%PDF-1.4 bill");
    EXPECT_EQ(second.readAll(), "another bill");

    // The client's form stays in front: the parent window is not raised over it.
    EXPECT_TRUE(BroughtToFront.isEmpty());
    EXPECT_TRUE(SimpleMailLines().isEmpty());
    // A successful send empties the sender's attachment list, so sending again with the same
    // object does not attach the files a second time.
    EXPECT_EQ(sender->AttachmentFileName, "");
}

// The blocks share one fake client, whose call count therefore carries over: it stays 0 through
// the refusals and becomes 1 with the exit status case. Each refusal or failure must give the
// caller a text and leave one line in the log.
TEST_F(SendEmailTest, TheDesktopClientsFailuresAndRefusals)
{
    {
        SCOPED_TRACE("without the message form");
        auto sender = Sender();
        sender->ShowDialog = false;
        QString error;
        EXPECT_FALSE(Send(*sender, error));
        EXPECT_EQ(error, "The desktop mail client can only open its message form: it cannot send a mail without "
                         "showing it.");
        EXPECT_EQ(Client.Calls(), 0);
        EXPECT_EQ(SimpleMailLines(),
                  QStringList{"TMailSender.SendSimpleMail Error sending email. Error message: " + error});
    }
    {
        // xdg-email would take these as the whole mail address, an attachment of the user's
        // files included.
        const QString secret = Files.writeFile("secret.txt", "private");
        // The prefix is looked for in the bare address, whatever its case and position: alone,
        // inside angle brackets after a harmless recipient, and in Bcc. The third column is what
        // the error must quote, with the display name gone and the capitals kept.
        const struct
        {
            QString to, bcc, address;
        } cases[] = {
            {"mailto:guest@home.example?attach=" + secret, "", "mailto:guest@home.example?attach=" + secret},
            {"two@home.example, Guest <MailTo:guest@home.example?attach=" + secret + ">", "",
             "MailTo:guest@home.example?attach=" + secret},
            {"two@home.example", "MAILTO:b1@hotel.example", "MAILTO:b1@hotel.example"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.address.toStdString());
            // The log is compared as a list of exactly one line, so lines from the case before
            // have to be dropped first.
            m_log.Lines.clear();
            auto sender = Sender();
            sender->ToAddress = c.to;
            sender->BccToAddress = c.bcc;
            // The attachment exists, so the file check passes and the refusal can come only from
            // the address.
            sender->AttachmentFileName = Files.writeFile("bill.pdf", "%PDF");
            QString error;
            EXPECT_FALSE(Send(*sender, error));
            EXPECT_EQ(error, "The mail address \"" + c.address
                                 + "\" cannot be handed to the desktop mail client: an address must not "
                                   "start with \"mailto:\".");
            EXPECT_EQ(SimpleMailLines(),
                      QStringList{"TMailSender.SendSimpleMail Error sending email. Error message: " + error});
        }
        EXPECT_EQ(Client.Calls(), 0);
    }
    {
        SCOPED_TRACE("exit status 3");
        m_log.Lines.clear();
        // Here the client is started and fails by itself: the call count rises to 1 and the exit
        // status has to appear in the error text.
        Client.SetStatus(3);
        auto sender = Sender();
        QString error;
        EXPECT_FALSE(Send(*sender, error));
        EXPECT_EQ(error, "The desktop mail client could not be opened: xdg-email ended with exit status 3.");
        EXPECT_EQ(Client.Calls(), 1);
        EXPECT_EQ(SimpleMailLines(),
                  QStringList{"TMailSender.SendSimpleMail Error sending email. Error message: " + error});
    }
    {
        SCOPED_TRACE("no xdg-email on the search path");
        m_log.Lines.clear();
        // The fake is found through the search path too, so replacing the whole path hides both it
        // and an installed xdg-email.
        const ScopedEnv path("PATH", QByteArray("/nonexistent"));
        auto sender = Sender();
        QString error;
        EXPECT_FALSE(Send(*sender, error));
        EXPECT_EQ(error, "The desktop mail client could not be opened: xdg-email was not found.");
        EXPECT_EQ(SimpleMailLines().size(), 1);
    }
    EXPECT_TRUE(BroughtToFront.isEmpty());
}

// Type 1 tries Extended MAPI, logs why that is not available and goes on as type 0 would. The
// caller sees a plain success with an empty error; the reason is left in the log alone.
TEST_F(SendEmailTest, ExtendedMapiFallsBackToTheDesktopClient)
{
    Settings({{TSetting::hsMAPIType, "1"}});
    auto sender = Sender();
    QString error = QStringLiteral("before");
    EXPECT_TRUE(Send(*sender, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(Client.Calls(), 1);
    EXPECT_EQ(Client.Arguments().first(), "--utf8");
    EXPECT_EQ(m_log.Lines.filter("TMailSender.SaveMessage"),
              QStringList{"TMailSender.SaveMessage Error initialize Extended MapiSession: Orvanta is set to use "
                          "Extended MAPI, but Extended MAPI subsystem returned an error! Using Simple MAPI "
                          "instead.\r\rExtended MAPI is not available on this system"});
    EXPECT_TRUE(BroughtToFront.isEmpty());
}

// The two values lie on either side of the types 0 to 2 used in the other tests. Such a send
// returns false without touching the error text, so a caller cannot rely on a message being there.
TEST_F(SendEmailTest, AnUnknownRoadSendsNothingAndKeepsTheText)
{
    for (const char *type : {"3", "-1"}) {
        SCOPED_TRACE(type);
        Settings({{TSetting::hsMAPIType, type}});
        auto sender = Sender();
        QString error = QStringLiteral("before");
        EXPECT_FALSE(Send(*sender, error));
        EXPECT_EQ(error, "before");
    }
    EXPECT_EQ(Client.Calls(), 0);
    // The parent window is raised once per attempt even though nothing was sent, hence two entries
    // for the two types.
    EXPECT_EQ(BroughtToFront, (QList<QWidget *>{m_parent, m_parent}));
}

TEST_F(SendEmailTest, MapiType2SendsOverSmtpInteractively)
{
    TSmtpTransport::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());
    SmtpTestServer::Options options;
    options.Mode = QStringLiteral("plain");
    SmtpTestServer server(options);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    Settings({{TSetting::hsMAPIType, "2"}, {TSetting::hsMAPIFormat, "0"}, {TSetting::hsHost, "127.0.0.1"},
              {TSetting::hsSMTPPort, QString::number(server.Port())}, {TSetting::hsEMailTLS, "0"}});
    SignInAnna();
    auto sender = Sender();
    // The desktop road refuses a send without its form; on the SMTP road the same setting does not
    // stop the mail.
    sender->ShowDialog = false;
    const QString bill = Files.writeFile("bill.pdf", "%PDF");
    sender->AttachmentFileName = bill;
    QString error = QStringLiteral("before");
    const bool sent = Send(*sender, error);
    // The extra certificate file is a setting of the class and outlives this test. It is reset
    // before the assertion, because a failed ASSERT leaves the function at once and would skip the
    // reset.
    TSmtpTransport::SetExtraCaFile(QString());
    ASSERT_TRUE(sent) << error.toStdString();
    EXPECT_EQ(error, "");
    ASSERT_EQ(server.Mails().size(), 1);
    EXPECT_TRUE(server.MailBytes(0).contains("Subject: Your stay"));
    EXPECT_EQ(Client.Calls(), 0);
    const TRow row = Rows().last();
    EXPECT_EQ(row["Result"], "SUCCESS");
    EXPECT_EQ(row["MailType"], QString::number(int(TMailType::mltBill)));
    EXPECT_EQ(row["AttachmentFiles"], bill);
    EXPECT_EQ(BroughtToFront, QList<QWidget *>{m_parent});
}

// The real xdg-email in an XDG environment of its own, whose mailto handler is a desktop entry
// that records the address it is given.
class RealDesktopClientTest : public MailSenderFixture
{
protected:
    // This fixture has no fake client, so nothing stands before the installed xdg-email on the
    // search path.
    RealDesktopClientTest() { Settings({{TSetting::hsMAPIType, "0"}}); }
};

TEST_F(RealDesktopClientTest, TheRealXdgEmailHandsAMailtoAddressToTheHandler)
{
    if (QStandardPaths::findExecutable("xdg-email").isEmpty())
        GTEST_SKIP() << "xdg-email is not installed (tools/install-deps installs it)";
    TempDir xdg;
    for (const char *folder : {"home", "config", "data/applications"})
        QDir().mkpath(xdg.filePath(folder));
    const QString received = xdg.filePath("received");
    // The address is written to a ".part" file and then renamed. The test waits for the final name
    // to appear, so it cannot read a file that is only half written.
    const QString handler = xdg.writeFile(
        "handler.sh", QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(received).toUtf8());
    QFile::setPermissions(handler, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QString::arg fills in %1 and leaves %u alone, since it replaces numbered places only. The %u
    // is the desktop entry's own mark for the address to be passed.
    xdg.writeFile("data/applications/orvanta-recorder.desktop",
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 %u\n"
                                 "MimeType=x-scheme-handler/mailto;\n")
                      .arg(handler)
                      .toUtf8());
    xdg.writeFile("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=orvanta-recorder.desktop\n");

    const ScopedEnv home("HOME", xdg.filePath("home").toUtf8());
    const ScopedEnv config("XDG_CONFIG_HOME", xdg.filePath("config").toUtf8());
    const ScopedEnv configDirs("XDG_CONFIG_DIRS", xdg.filePath("config").toUtf8());
    const ScopedEnv data("XDG_DATA_HOME", xdg.filePath("data").toUtf8());
    const ScopedEnv dataDirs("XDG_DATA_DIRS", xdg.filePath("data").toUtf8());
    // The generic desktop, with a display to hand the address to, and no browser to fall back on.
    const ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    const ScopedEnv session("DESKTOP_SESSION", std::nullopt);
    const ScopedEnv kde("KDE_FULL_SESSION", std::nullopt);
    const ScopedEnv gnome("GNOME_DESKTOP_SESSION_ID", std::nullopt);
    const ScopedEnv mailer("MAILER", std::nullopt);
    const ScopedEnv display("DISPLAY", QByteArray(":4242"));
    const ScopedEnv browser("BROWSER", QByteArray("false"));

    TMailSender sender(nullptr, nullptr);
    sender.ToAddress = QStringLiteral("guest@home.example");
    sender.Subject = QStringLiteral("Your stay");
    sender.Body = QStringLiteral("Dear guest");
    sender.ShowDialog = true;
    QString error;
    ASSERT_TRUE(sender.SendEmail(error, TMailType::mltGeneral)) << error.toStdString();

    // The handler may still be running when SendEmail returns, so the file is polled for every 20
    // ms, up to 60 seconds. After a timeout the open below fails and ends the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!QFile::exists(received) && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(20);
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString address = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(address.startsWith("mailto:guest@home.example?")) << address.toStdString();
    // The order of the query fields is left open by searching for each one. The blank has to
    // arrive as %20; a "+" would fail here.
    EXPECT_TRUE(address.contains("subject=Your%20stay")) << address.toStdString();
    EXPECT_TRUE(address.contains("body=Dear%20guest")) << address.toStdString();
}

} // namespace
