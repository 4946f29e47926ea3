// The e-mailer, its editor and its progress form against the loopback SMTP server.
#include "mail/ui/OrvantaEmailerCL.h"
#include "mail/ui/OrvantaEmailerEditorFM.h"
#include "mail/ui/OrvantaEmailerProgressFM.h"

#include "business/HotelSetupTX.h"
#include "framework/qzObserver.h"
#include "mail/SmtpTransport.h"
#include "services/HotelSetupMX.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ScriptedDialogProvider.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <memory>

namespace {

using S = TOrvantaEmailerStatus;

const QString User = QStringLiteral("frontdesk");
const QString Password = QStringLiteral("Pw-9c2a!mailer");
const QByteArray HtmlReport = "<HTML><BODY><P>2.5 Message</P><P>Disk full &amp; more</P></BODY></HTML>\r\n";
// The length is given because the bytes include NULs, at which a plain C string would end.
const QByteArray Png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR binary \xff\x00\x01", 26);

// The hotel settings as the e-mailer reads them: only the interactive SMTP server.
class THostSetting final : public IHotelSetupService
{
public:
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override
    {
        // Every other setting reads as empty, so a test that needs a server from here has to set
        // Host.
        return ASetting == TSetting::hsHost ? Host : QString();
    }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime(); }
    TDateTime SystemDateTime() override { return TDateTime(); }
    void SystemDateReload() override {}

    // Empty by default, which stands for a hotel without a configured server.
    QString Host;
};

// One part of a received message: its header lines and its bytes decoded from base64.
struct TPart
{
    // Keeps the line break of the last header, so a search for a header together with its "\r\n"
    // also finds the last one.
    QByteArray Headers;
    QByteArray Bytes;
};

// Splits a multipart message at its boundary lines. The message must name a quoted boundary, and
// each part is taken to be base64, as the bytes are decoded without a look at the encoding header.
QList<TPart> Parts(const QByteArray &AMessage)
{
    // The 10 skips the text boundary=" itself, eight letters, the equals sign and the quote, so
    // that at points to the first character of the boundary.
    const qsizetype at = AMessage.indexOf("boundary=\"") + 10;
    const QByteArray boundary = "--" + AMessage.mid(at, AMessage.indexOf('"', at) - at);
    QList<TPart> parts;
    const QList<QByteArray> pieces = AMessage.split('\n');
    QByteArray current;
    bool inPart = false;
    // Closes the part collected so far. At the first boundary none is open yet, so the message's
    // own headers do not become a part.
    auto finish = [&] {
        if (!inPart)
            return;
        const qsizetype blank = current.indexOf("\r\n\r\n");
        // The blank line starts at the "\r\n" that ends the last header: blank + 2 keeps that
        // break with the headers, blank + 4 skips the empty line. The wrapped base64 lines are
        // joined before decoding.
        parts.append({current.left(blank + 2), QByteArray::fromBase64(current.mid(blank + 4).replace("\r\n", ""))});
    };
    for (const QByteArray &piece : pieces) {
        // split has removed the "\n"; it is put back so that the search for "\r\n\r\n" works on
        // the original bytes.
        const QByteArray line = piece + '\n';
        if (line.startsWith(boundary)) {
            finish();
            // With the boundary X, the line "--X" opens a part and "--X--" ends the last one, so
            // text after the closing line is ignored.
            inPart = !line.startsWith(boundary + "--");
            current.clear();
        } else if (inPart) {
            current += line;
        }
    }
    return parts;
}

// The part whose headers name the file.
std::optional<TPart> PartNamed(const QList<TPart> &AParts, const QByteArray &AFileName)
{
    // Both quotes belong to the search, so a name that is only the beginning or the end of another
    // does not match. The first match wins.
    for (const TPart &part : AParts) {
        if (part.Headers.contains("filename=\"" + AFileName + "\""))
            return part;
    }
    return std::nullopt;
}

// Statuses in order, a run of pesStatusText shown once.
void AppendStatus(QList<S> &AStatuses, S AStatus)
{
    // The number of pesStatusText calls depends on how the transfer is cut up, so a run counts
    // once. Any other status is added even when it repeats, and a doubled one then fails the
    // comparison.
    if (AStatus != S::pesStatusText || AStatuses.isEmpty() || AStatuses.last() != S::pesStatusText)
        AStatuses.append(AStatus);
}

// This is the order of a send, not of the enum's values: pesStatusText is 6, yet it comes before
// pesDisconnecting, which is 4.
const QList<S> NormalSend = {S::pesBegin,         S::pesResolving,    S::pesConnecting, S::pesConnected,
                             S::pesStatusText,    S::pesDisconnecting, S::pesDisconnected, S::pesEnd};

// Runs AAnswer on the next modal widget once it is shown (the editor or the file dialog).
void AnswerModal(std::function<void(QWidget *)> AAnswer)
{
    // Shared because the polling goes on after AnswerModal has returned. It has to be started
    // before the call that opens the modal widget, since that call blocks; the timer then fires
    // inside the widget's own event loop.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [AAnswer, poll] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            AAnswer(modal);
            *poll = nullptr; // breaks the cycle
            // Leaves without a new timer, so one call answers one widget. A second dialog needs
            // its own AnswerModal.
            return;
        }
        // Nothing modal is up yet: try again on the next turn of the event loop.
        QTimer::singleShot(0, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Shared ground for the send tests: Start runs a server in the wanted mode, Emailer builds a ready
// message for it, and m_settings stands in for the hotel settings. The CA file and the settings
// service are static state outside the fixture, so SetUp and TearDown have to stay a pair.
class OrvantaEmailer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Lets the transport accept the test server's certificate in the STARTTLS case.
        TSmtpTransport::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());
        THotelSetupTX::SetService(&m_settings);
    }
    void TearDown() override
    {
        TSmtpTransport::SetExtraCaFile(QString());
        // Static, because the service stays registered after this test, while m_settings is
        // destroyed with the fixture.
        static THotelSetupService service;
        THotelSetupTX::SetService(&service);
    }

    std::unique_ptr<SmtpTestServer> Start(const QString &mode = QStringLiteral("plain"), const QString &user = {},
                                          const QString &password = {}, const QStringList &refuse = {})
    {
        SmtpTestServer::Options options;
        options.Mode = mode;
        options.User = user;
        options.Password = password;
        options.Refuse = refuse;
        auto server = std::make_unique<SmtpTestServer>(options);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // This is why the tests check IsRunning again with ASSERT before they go on.
        EXPECT_TRUE(server->IsRunning()) << server->Error().toStdString();
        return server;
    }

    // An e-mailer for the server with two recipients, a blind copy, a subject, a body and the
    // two attachments of an error report; no editor.
    static std::unique_ptr<TOrvantaEmailerCL> Emailer(const SmtpTestServer &server)
    {
        auto emailer = std::make_unique<TOrvantaEmailerCL>();
        emailer->Host = QStringLiteral("127.0.0.1");
        emailer->Port = static_cast<uint16_t>(server.Port());
        // The default is true, and Send would then wait in the editor for somebody to press a
        // button.
        emailer->ShowEditor = false;
        emailer->TimeOutMs = 20000;
        emailer->SetFromText(QStringLiteral("Front Desk <front@hotel.example>"));
        emailer->Recipients = SplitMailAddresses(QStringLiteral("support@vendor.example, Night Audit <audit@hotel.example>"));
        emailer->BccList = SplitMailAddresses(QStringLiteral("hidden@hotel.example"));
        emailer->Subject = QStringLiteral("Error report 17");
        emailer->Body = {QStringLiteral("The report is attached."), QStringLiteral("Reception")};
        emailer->AttachText(QString::fromUtf8(HtmlReport), QStringLiteral("Message.html"));
        // The buffer is gone when this function returns, long before the send, so AttachStream has
        // to read the bytes during the call.
        QBuffer stream;
        stream.setData(Png);
        stream.open(QIODevice::ReadOnly);
        emailer->AttachStream(stream, QStringLiteral("ScreenDump.png"));
        return emailer;
    }

    THostSetting m_settings;
};

// Follows one send from three sides: the texts in the form, a further observer on the callback,
// and OnCallback. All three must tell the same story.
TEST_F(OrvantaEmailer, ANormalSendShowsEveryStatusInOrderOnTheMainThread)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    ASSERT_NE(emailer->ProgressForm(), nullptr);
    TOrvantaEmailerProgressForm *form = emailer->ProgressForm();
    EXPECT_EQ(form->StatusLabel->text(), "");

    // The further observer comes after the form's, so it sees what the form shows.
    QStringList shown;
    QList<S> observed;
    QList<S> called;
    bool visibleWhileSending = true;
    bool onMainThread = true;
    std::unique_ptr<TqzObserver> observer = emailer->Callback()->CreateAttached(
        TqzUpdateNotifyEvent([&](TqzObserver *, int32_t AMsg, void *) {
            // The observer receives the status as its plain number and turns it back into the
            // enum.
            const auto status = static_cast<S>(AMsg);
            AppendStatus(observed, status);
            // Joined with the old value, so a single call on another thread leaves the flag false
            // to the end.
            onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
            // Records a text only when it changes, so repeated transfer statuses give one entry.
            if (shown.isEmpty() || shown.last() != form->StatusLabel->text())
                shown << form->StatusLabel->text();
            // pesEnd is left out, because this observer runs after the form's and the form may be
            // hidden by then.
            if (status != S::pesEnd)
                visibleWhileSending = visibleWhileSending && form->isVisible() && form->isModal();
        }));
    emailer->OnCallback = [&](TOrvantaEmailerCL *sender, S status) {
        EXPECT_EQ(sender, emailer.get());
        // LastStatus must be updated before OnCallback runs, so that a handler can rely on either.
        EXPECT_EQ(sender->LastStatus(), status);
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        AppendStatus(called, status);
    };

    EXPECT_TRUE(emailer->Send());

    EXPECT_EQ(shown, (QStringList{"Beginning transmission", "Resolving host name", "Connecting to Sever",
                                  "Connection successfull", "Transfering message", "Disconnecting from Server",
                                  "Disconnection successfull", "Ending transmission"}));
    EXPECT_EQ(observed, NormalSend);
    EXPECT_EQ(called, NormalSend);
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(visibleWhileSending);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(emailer->LastStatus(), S::pesEnd);
    EXPECT_EQ(server->Mails().size(), 1);
}

TEST_F(OrvantaEmailer, TheMessageArrivesAsMultipartWithItsAttachmentsAndTheBlindCopyOnlyInTheEnvelope)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    emailer->SetShowProgress(false);

    ASSERT_TRUE(emailer->Send());

    const QList<QJsonObject> mails = server->Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["from"].toString(), "front@hotel.example");
    // The envelope lists the recipients first and the blind copy last, while the address must not
    // occur anywhere in the message itself.
    EXPECT_EQ(mails[0]["to"].toArray().toVariantList(),
              (QVariantList{"support@vendor.example", "audit@hotel.example", "hidden@hotel.example"}));
    const QByteArray message = server->MailBytes(0);
    EXPECT_TRUE(message.contains("Content-Type: multipart/mixed;")) << message.toStdString();
    EXPECT_TRUE(message.contains("From: Front Desk <front@hotel.example>\r\n"));
    EXPECT_TRUE(message.contains("To: support@vendor.example, Night Audit <audit@hotel.example>\r\n"));
    EXPECT_TRUE(message.contains("Subject: Error report 17\r\n"));
    EXPECT_FALSE(message.contains("hidden@hotel.example"));

    const QList<TPart> parts = Parts(message);
    // The body and the two attachments.
    ASSERT_EQ(parts.size(), 3);
    // The body's lines are joined with "\r\n", with no break after the last.
    EXPECT_EQ(parts[0].Bytes, "The report is attached.\r\nReception");
    // The text keeps its own line break and the binary data its NUL bytes, so the attachments pass
    // through unaltered.
    for (const auto &[name, bytes] : {std::pair{QByteArray("Message.html"), HtmlReport}, std::pair{QByteArray("ScreenDump.png"), Png}}) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<TPart> part = PartNamed(parts, name);
        ASSERT_TRUE(part.has_value());
        EXPECT_TRUE(part->Headers.contains("Content-Type: application/octet-stream;"));
        EXPECT_TRUE(part->Headers.contains("Content-Transfer-Encoding: base64\r\n"));
        EXPECT_EQ(part->Bytes, bytes);
    }
}

TEST_F(OrvantaEmailer, WithoutTheProgressFormTheCallbackStillReceivesEveryStatus)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    emailer->SetShowProgress(true); // the current value: nothing happens
    TOrvantaEmailerProgressForm *form = emailer->ProgressForm();
    emailer->SetShowProgress(true);
    // The same pointer as before: setting the current value must not build a new form.
    EXPECT_EQ(emailer->ProgressForm(), form);
    emailer->SetShowProgress(false);
    EXPECT_EQ(emailer->ProgressForm(), nullptr);
    // With the form there are two observers, as the defaults at the end show; switching it off
    // must also detach its observer.
    EXPECT_EQ(emailer->Callback()->Count(), 1); // the e-mailer's own observer only
    QList<S> called;
    emailer->OnCallback = [&](TOrvantaEmailerCL *, S status) { AppendStatus(called, status); };

    EXPECT_TRUE(emailer->Send());

    EXPECT_EQ(called, NormalSend);
    // Looks through the top-level windows to make sure that the form was destroyed and not merely
    // hidden.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<TOrvantaEmailerProgressForm *>(widget), nullptr);
}

TEST_F(OrvantaEmailer, ACancelledEditorSendsNothing)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    emailer->ShowEditor = true;
    QList<S> called;
    emailer->OnCallback = [&](TOrvantaEmailerCL *, S status) { called.append(status); };
    bool answered = false;
    // Set up before Send, which does not return until the editor is closed.
    AnswerModal([&](QWidget *modal) {
        auto *editor = dynamic_cast<TOrvantaEmailerEditorForm *>(modal);
        // A failed ASSERT leaves only this lambda, not the test, so answered tells the test body
        // whether the editor was really reached.
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Orvanta Email Editor");
        answered = true;
        editor->CancelButton->click();
    });

    EXPECT_FALSE(emailer->Send());

    EXPECT_TRUE(answered);
    EXPECT_TRUE(called.isEmpty());
    // Not one byte was sent: the editor is answered before any connection is opened.
    EXPECT_TRUE(server->Wire().isEmpty());
    EXPECT_TRUE(server->Mails().isEmpty());
}

// The order of precedence is the server of the call, then Host and Port, then the hotel setting.
// Each step takes away or spoils the earlier source, so a delivered mail proves which one was
// used.
TEST_F(OrvantaEmailer, TheServerComesFromTheCallTheEmailerOrTheSetting)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    emailer->SetShowProgress(false);

    // An empty host and port -1 keep Host and Port.
    EXPECT_TRUE(emailer->Send(QString(), -1));
    EXPECT_EQ(emailer->Host, "127.0.0.1");
    EXPECT_EQ(emailer->Port, server->Port());

    // The call's server is kept.
    emailer->Host = QStringLiteral("mail.nowhere.invalid");
    // A host and port that cannot work, so that success can only come from the call's arguments.
    emailer->Port = 1;
    EXPECT_TRUE(emailer->Send(QStringLiteral("127.0.0.1"), server->Port()));
    EXPECT_EQ(emailer->Host, "127.0.0.1");
    EXPECT_EQ(emailer->Port, server->Port());

    // No host anywhere: the interactive SMTP server setting.
    emailer->Host.clear();
    // Only the host was cleared: Port still holds the server's port kept from the call before.
    m_settings.Host = QStringLiteral("127.0.0.1");
    EXPECT_TRUE(emailer->Send());
    // One mail from each of the three sends so far; the failed send below must not add a fourth.
    EXPECT_EQ(server->Mails().size(), 3);

    // None there either.
    m_settings.Host.clear();
    QList<S> called;
    emailer->OnCallback = [&](TOrvantaEmailerCL *, S status) { called.append(status); };
    try {
        emailer->Send();
        // Reached only when Send returns without raising.
        ADD_FAILURE() << "a send without a server";
    } catch (const EOrvantaEmailerError &error) {
        EXPECT_EQ(error.Message(), "No mail server is given: neither the send, the e-mailer nor the interactive "
                                   "SMTP server setting names one.");
    }
    // The missing server is noticed before the first status is reported.
    EXPECT_TRUE(called.isEmpty());
    EXPECT_EQ(server->Mails().size(), 3);
}

TEST_F(OrvantaEmailer, AnAddressThatCannotBeReadKeepsTheEditorOpenWithAWarning)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    emailer->SetShowProgress(false);
    emailer->ShowEditor = true;
    ScriptedDialogProvider dialogs;
    const struct
    {
        QString from, recipients, warning;
    } cases[] = {
        {"Front Desk <front@hotel.example>", "it@hotel.example\nBcc: c@d.example",
         "The mail address \"Bcc: c@d.example\" cannot be used"},
        {"front@hotel.example, night@hotel.example", "it@hotel.example",
         "The sender \"front@hotel.example, night@hotel.example\" is more than one address."},
    };
    bool answered = false;
    AnswerModal([&](QWidget *modal) {
        auto *editor = dynamic_cast<TOrvantaEmailerEditorForm *>(modal);
        ASSERT_NE(editor, nullptr);
        answered = true;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.warning.toStdString());
            // The answer is queued before the click, because the warning opens and closes inside
            // click().
            dialogs.AnswerMessageBox(mrOk);
            editor->MailFromEdit->setText(c.from);
            editor->RecipientsMemo->setPlainText(c.recipients);
            editor->SendButton->click();
            ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
            // Taken out of the list, so that the next case again finds exactly one box.
            const TMessageBoxRequest box = dialogs.MessageBoxes.takeFirst();
            EXPECT_EQ(box.DlgType, TMsgDlgType::mtWarning);
            EXPECT_TRUE(box.Text.startsWith(c.warning)) << box.Text.toStdString();
            EXPECT_EQ(box.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
            EXPECT_EQ(box.CenterOver.Form, editor);
            EXPECT_TRUE(editor->isVisible()) << "the form stays open";
        }
        // The editor is still open after both warnings; cancelling it lets Send return.
        editor->CancelButton->click();
    });

    EXPECT_FALSE(emailer->Send());

    EXPECT_TRUE(answered);
    EXPECT_TRUE(server->Mails().isEmpty());
}

// Takes the message through the editor: what it shows first, then edited fields, one attachment
// unchecked and one file added, and last what the server received.
TEST_F(OrvantaEmailer, TheEditedMessageArrivesWithoutTheUncheckedAttachmentAndWithTheAddedFile)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    emailer->SetShowProgress(false);
    emailer->ShowEditor = true;
    TempDir dir;
    // The leading dot makes the file hidden on Unix systems, which is why the dialog's Hidden
    // filter matters.
    const QString added = dir.writeFile(QStringLiteral(".night.log"), "added file\r\n\x01\x02");

    AnswerModal([&](QWidget *modal) {
        auto *editor = dynamic_cast<TOrvantaEmailerEditorForm *>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->MailFromEdit->text(), "Front Desk <front@hotel.example>");
        // The blind copy does not appear among the recipients shown.
        EXPECT_EQ(editor->RecipientsMemo->toPlainText(), "support@vendor.example, Night Audit <audit@hotel.example>");
        EXPECT_EQ(editor->SubjectEdit->text(), "Error report 17");
        // The memo separates lines with "\n"; in the mail they are separated by "\r\n".
        EXPECT_EQ(editor->MessageMemo->toPlainText(), "The report is attached.\nReception");
        const QList<QCheckBox *> boxes = editor->AttachmentBoxes();
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[0]->text(), "Message.html");
        EXPECT_EQ(boxes[1]->text(), "ScreenDump.png");
        EXPECT_TRUE(boxes[0]->isChecked() && boxes[1]->isChecked());
        // The boxes stand in the order of the message parts, and PartOf leads from a box back to
        // its part.
        EXPECT_EQ(editor->PartOf(boxes[1]), emailer->MessageParts()[1]);

        editor->MailFromEdit->setText(QStringLiteral("Reception <reception@hotel.example>"));
        // A line break separates recipients just as a comma does.
        editor->RecipientsMemo->setPlainText(QStringLiteral("it@hotel.example\nOwner <owner@hotel.example>"));
        editor->SubjectEdit->setText(QStringLiteral("Edited subject"));
        editor->MessageMemo->setPlainText(QStringLiteral("Edited\nbody"));
        // Unchecked before the file is added, so the test also shows that adding a box does not
        // check this one again.
        boxes[0]->setChecked(false);

        // "&Attach a file": the file dialog shows hidden files and takes several existing ones.
        AnswerModal([&](QWidget *dialogWidget) {
            auto *dialog = qobject_cast<QFileDialog *>(dialogWidget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
            EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
            EXPECT_TRUE(dialog->filter().testFlag(QDir::Hidden));
            dialog->setDirectory(dir.path());
            dialog->selectFile(added);
            // Called by name, because QFileDialog::accept is protected.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // The click waits until the file dialog is answered. No event loop runs between the
        // AnswerModal above and this line, so its timer finds the file dialog and not the editor,
        // which is modal too.
        editor->AttachLabel->click();
        ASSERT_EQ(editor->AttachmentBoxes().size(), 3);
        QCheckBox *third = editor->AttachmentBoxes()[2];
        EXPECT_EQ(third->text(), ".night.log");
        // Each box below the one before, none over another.
        EXPECT_GE(boxes[1]->geometry().top(), boxes[0]->geometry().bottom() + 1);
        EXPECT_GE(third->geometry().top(), boxes[1]->geometry().bottom() + 1);
        editor->SendButton->click();
    });

    ASSERT_TRUE(emailer->Send());

    // Two parts, less the unchecked one, plus the added file.
    EXPECT_EQ(emailer->MessageParts().size(), 2);
    const QList<QJsonObject> mails = server->Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["from"].toString(), "reception@hotel.example");
    // The recipients come from the editor, while the blind copy set on the e-mailer still receives
    // the mail.
    EXPECT_EQ(mails[0]["to"].toArray().toVariantList(),
              (QVariantList{"it@hotel.example", "owner@hotel.example", "hidden@hotel.example"}));
    const QByteArray message = server->MailBytes(0);
    EXPECT_TRUE(message.contains("From: Reception <reception@hotel.example>\r\n"));
    EXPECT_TRUE(message.contains("Subject: Edited subject\r\n"));
    const QList<TPart> parts = Parts(message);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].Bytes, "Edited\r\nbody");
    EXPECT_FALSE(PartNamed(parts, "Message.html").has_value());
    ASSERT_TRUE(PartNamed(parts, "ScreenDump.png").has_value());
    ASSERT_TRUE(PartNamed(parts, ".night.log").has_value());
    EXPECT_EQ(PartNamed(parts, ".night.log")->Bytes, "added file\r\n\x01\x02");
}

TEST_F(OrvantaEmailer, TlsOnAgainstAServerWithoutStartTlsRaises)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    emailer->SetShowProgress(false);
    emailer->TLS = true;

    EXPECT_THROW(emailer->Send(), EOrvantaEmailerError);
    // A failed send must not report its regular end.
    EXPECT_NE(emailer->LastStatus(), S::pesEnd);
    EXPECT_TRUE(server->Mails().isEmpty());
}

// The login travels only over TLS: with UseAuthentication STARTTLS is required although TLS is
// off, so a server that offers AUTH in clear never sees the password.
TEST_F(OrvantaEmailer, AuthenticationRequiresStartTlsAndThePasswordArrivesOnlyUnderTls)
{
    // The "starttls" server offers encryption and gets the mail; the "auth" server offers only a
    // login in clear, and the send has to stop there.
    for (const char *mode : {"starttls", "auth"}) {
        SCOPED_TRACE(mode);
        auto server = Start(QString::fromLatin1(mode), User, Password);
        ASSERT_TRUE(server->IsRunning());
        auto emailer = Emailer(*server);
        emailer->SetShowProgress(false);
        emailer->UseAuthentication = true;
        emailer->UserName = User;
        emailer->Password = Password;
        // Shows that the demand for STARTTLS comes from UseAuthentication alone.
        ASSERT_FALSE(emailer->TLS);

        if (QByteArray(mode) == "starttls") {
            EXPECT_TRUE(emailer->Send());
            const QList<QJsonObject> mails = server->Mails();
            ASSERT_EQ(mails.size(), 1);
            EXPECT_TRUE(mails[0]["tls"].toBool());
            EXPECT_EQ(mails[0]["password"].toString(), Password);
        } else {
            try {
                emailer->Send();
                ADD_FAILURE() << "a login without STARTTLS";
            } catch (const EOrvantaEmailerError &error) {
                EXPECT_TRUE(error.Message().contains("STARTTLS")) << error.Message().toStdString();
                // The message may be shown or logged, so it must not carry the password.
                EXPECT_FALSE(error.Message().contains(Password));
            }
            EXPECT_TRUE(server->Mails().isEmpty());
        }
        // In the "auth" case there may be no attempts at all, and the loop then has nothing to
        // check.
        for (const QJsonObject &attempt : server->LoginAttempts())
            EXPECT_TRUE(attempt["tls"].toBool());
        for (const SmtpTestServer::Chunk &chunk : server->Wire()) {
            if (!chunk.Tls) {
                EXPECT_FALSE(chunk.Data.contains(Password.toUtf8()));
                EXPECT_FALSE(chunk.Data.contains(Password.toUtf8().toBase64()));
                // Covers the logins the two searches above would miss: AUTH PLAIN encodes the
                // password together with the user name, which gives a different base64 text.
                EXPECT_FALSE(chunk.Data.contains("AUTH"));
            }
        }
    }
}

// One refused recipient out of three fails the whole mail, and the form is left standing at the
// point the send reached.
TEST_F(OrvantaEmailer, ARefusedRecipientRaisesWithTheFormAtItsLastStatus)
{
    // The second of the recipients set by Emailer, so the first has been accepted when the refusal
    // comes.
    auto server = Start(QStringLiteral("reject"), {}, {}, {QStringLiteral("audit@hotel.example")});
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    QList<S> called;
    emailer->OnCallback = [&](TOrvantaEmailerCL *, S status) { AppendStatus(called, status); };

    try {
        emailer->Send();
        ADD_FAILURE() << "a refused recipient";
    } catch (const EOrvantaEmailerError &error) {
        EXPECT_TRUE(error.Message().contains("550")) << error.Message().toStdString();
    }

    // pesStatusText is missing because the refusal comes before the message is transferred. The
    // connection is still closed in order, but pesEnd is not reported.
    EXPECT_EQ(called, (QList<S>{S::pesBegin, S::pesResolving, S::pesConnecting, S::pesConnected, S::pesDisconnecting,
                                S::pesDisconnected}));
    EXPECT_EQ(emailer->LastStatus(), S::pesDisconnected);
    // The form goes away at the end of a normal send; after a failure it stays, with its last
    // text.
    EXPECT_TRUE(emailer->ProgressForm()->isVisible());
    EXPECT_EQ(emailer->ProgressForm()->StatusLabel->text(), "Disconnection successfull");
    EXPECT_TRUE(server->Mails().isEmpty());
    emailer->ProgressForm()->hide();
}

TEST_F(OrvantaEmailer, QuickSendDeliversItsOneMail)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());

    // The body ends with a line break that does not come back: it is split into two lines, which
    // are joined again with a single "\r\n" between them.
    TOrvantaEmailerCL::QuickSend(QStringLiteral("Quick"), QStringLiteral("line 1\r\nline 2\r\n"),
                                 QStringLiteral("Front Desk <front@hotel.example>"), QStringLiteral("guest@example.com"),
                                 false, false, QStringLiteral("127.0.0.1"), server->Port());

    const QList<QJsonObject> mails = server->Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["from"].toString(), "front@hotel.example");
    EXPECT_EQ(mails[0]["to"].toArray().toVariantList(), QVariantList{"guest@example.com"});
    const QByteArray message = server->MailBytes(0);
    EXPECT_TRUE(message.contains("Subject: Quick\r\n"));
    const QList<TPart> parts = Parts(message);
    // Even without attachments the mail is a multipart message, with the body as its one part.
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].Bytes, "line 1\r\nline 2");
}

// While a send waits for a stalling server, a click on a button of another window (a second
// press of "Email") is dropped: never delivered, also not after Send has returned. The server
// is stopped from inside the send to end it.
TEST_F(OrvantaEmailer, UserInputGivenDuringTheSendIsDropped)
{
    auto server = Start(QStringLiteral("stall"));
    ASSERT_TRUE(server->IsRunning());
    auto emailer = Emailer(*server);
    emailer->SetShowProgress(false);

    QWidget other;
    other.setWindowTitle(QStringLiteral("Error log"));
    auto *button = new QPushButton(QStringLiteral("Email"), &other);
    // With 100 by 30 pixels the point (50, 15) used below is the middle of the button.
    button->resize(100, 30);
    other.resize(200, 100);
    other.show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Starts at -1, so that the later check for 0 also proves that the queued call has run.
    int clicksDuringSend = -1;

    emailer->OnCallback = [&](TOrvantaEmailerCL *, S status) {
        // Once connected, the stalling server keeps Send waiting, which is when a user could click
        // elsewhere.
        if (status != S::pesConnected)
            return;
        const QPointF at(50, 15);
        const QPointF global = button->mapToGlobal(at);
        // Posted and not sent, so that the click goes through the event loop that runs during the
        // send. The event queue takes ownership of both events, hence new.
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
        // Runs after the click had its turn: records it, then ends the send.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // The call was queued behind the two mouse events, so a click that got through
                // would be counted by now.
                clicksDuringSend = clicks;
                server->Stop();
            },
            Qt::QueuedConnection);
    };

    // Stopping the server breaks the connection, so the send ends with an error.
    EXPECT_THROW(emailer->Send(), EOrvantaEmailerError);

    EXPECT_EQ(clicksDuringSend, 0);
    EXPECT_EQ(clicks, 0);
    // Empties the queue, so that a click merely held back during the send would show up here.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(clicks, 0);

    // Input after the send reaches the button as usual.
    const QPointF at(50, 15);
    // sendEvent delivers at once and does not take ownership, so these two events can live on the
    // stack.
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
    // Proves that the point and the events do make a click, so the zeros above come from the send
    // and not from a press beside the button.
    EXPECT_EQ(clicks, 1);
}

TEST_F(OrvantaEmailer, TheEditorLooksAsItShould)
{
    // Declared before the editor, which is given its address and must be destroyed first.
    TOrvantaEmailerCL emailer;
    emailer.SetFromText(QStringLiteral("Front Desk <front@hotel.example>"));
    emailer.Recipients = SplitMailAddresses(QStringLiteral("support@vendor.example, Night Audit <audit@hotel.example>"));
    emailer.Subject = QStringLiteral("Error report 17");
    emailer.Body = {QStringLiteral("The report is attached."), QStringLiteral("Reception")};
    emailer.AttachText(QString::fromUtf8(HtmlReport), QStringLiteral("Message.html"));
    // The content does not matter here, as the box shows the file name.
    emailer.AttachText(QStringLiteral("png"), QStringLiteral("ScreenDump.png"));
    TOrvantaEmailerEditorForm editor;
    editor.SetEmailer(&emailer);
    // One box checked and one not, so the picture covers both states.
    editor.AttachmentBoxes()[1]->setChecked(false);
    editor.show();

    EXPECT_MATCHES_REFERENCE(editor, "OrvantaEmailerEditor");
}

TEST_F(OrvantaEmailer, TheProgressFormLooksAsItShouldWhileTransferring)
{
    TOrvantaEmailerProgressForm form;
    // Feeds the status straight to the form's observer, so the text can be tested without a server
    // or an e-mailer.
    form.Observer()->Update(static_cast<int32_t>(S::pesStatusText), nullptr);
    EXPECT_EQ(form.StatusLabel->text(), "Transfering message");
    form.show();

    EXPECT_MATCHES_REFERENCE(form, "OrvantaEmailerProgress");
}

TEST(OrvantaEmailerStatus, TheTextsAsTheFormShowsThem)
{
    const QStringList texts = {"Beginning transmission", "Resolving host name", "Connecting to Sever",
                               "Connection successfull", "Disconnecting from Server", "Disconnection successfull",
                               "Transfering message", "FTP", "FTP Ready", "FTP Aborted", "Ending transmission"};
    // Goes through the enum by number, so texts must keep the enum's order. A new status needs its
    // text at the same place in the list, or those after it no longer match.
    for (int status = 0; status <= static_cast<int>(S::pesEnd); ++status)
        EXPECT_EQ(OrvantaEmailerStatusText(static_cast<S>(status)), texts[status]) << status;
    // The values of a fresh e-mailer, which callers get when they set nothing.
    TOrvantaEmailerCL emailer;
    EXPECT_EQ(emailer.Port, 26);
    EXPECT_FALSE(emailer.TLS);
    EXPECT_TRUE(emailer.ShowEditor);
    EXPECT_TRUE(emailer.ShowProgress());
    EXPECT_FALSE(emailer.UseAuthentication);
    // The e-mailer's own observer and the one of the progress form, which is on by default.
    EXPECT_EQ(emailer.Callback()->Count(), 2);
}

} // namespace
