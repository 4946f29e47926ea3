/*
 * Sends a plain text mail with attachments over SMTP while the calling thread keeps its event loop
 * running. Send settles the host, lets the user edit the mail if asked, composes it, and runs the
 * transfer on a worker thread. Transport statuses are posted back to the calling thread and
 * broadcast through m_callback to the emailer's own observer, which feeds OnCallback, and to the
 * progress form. Failures raise exceptions, and a cancelled editor returns false. QuickSend wraps
 * the whole sequence for one recipient.
 */
#include "mail/ui/OrvantaEmailerCL.h"

#include "business/HotelSetupTX.h"
#include "framework/qzObserver.h"
#include "framework/ui/FormCL.h"
#include "mail/SmtpTransport.h"
#include "mail/ui/OrvantaEmailerEditorFM.h"
#include "mail/ui/OrvantaEmailerProgressFM.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <optional>
#include <thread>

namespace {

// Gives no value for ssDone, since Send itself announces the end with pesEnd once it knows the
// result. Transferring and progress share one status.
std::optional<TOrvantaEmailerStatus> StatusOf(TSmtpStatus AStatus)
{
    switch (AStatus) {
    case TSmtpStatus::ssResolving: return TOrvantaEmailerStatus::pesResolving;
    case TSmtpStatus::ssConnecting: return TOrvantaEmailerStatus::pesConnecting;
    case TSmtpStatus::ssConnected: return TOrvantaEmailerStatus::pesConnected;
    case TSmtpStatus::ssTransferring:
    case TSmtpStatus::ssProgress: return TOrvantaEmailerStatus::pesStatusText;
    case TSmtpStatus::ssDisconnecting: return TOrvantaEmailerStatus::pesDisconnecting;
    case TSmtpStatus::ssDisconnected: return TOrvantaEmailerStatus::pesDisconnected;
    case TSmtpStatus::ssDone: break;
    }
    return std::nullopt;
}

// Events not listed, such as paint and timer events and the posted status calls, pass through, so
// the progress form can still redraw. The shortcut events are listed beside the key events because
// a key can also trigger an action through them.
bool IsUserInput(QEvent::Type AType)
{
    switch (AType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// Drops the user input that reaches the application while it lives: input given while a send
// runs is never delivered, neither then nor afterwards, so a second press of a button that
// sends cannot send again once the first send has returned. Input posted or sent to an object
// is dropped as well as input from the window system.
class TDroppedUserInput final : public QObject
{
public:
    TDroppedUserInput() { QCoreApplication::instance()->installEventFilter(this); }
    ~TDroppedUserInput() override
    {
        // The application object may already be gone at shutdown, so it is fetched again and
        // tested.
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
    TDroppedUserInput(const TDroppedUserInput &) = delete;
    TDroppedUserInput &operator=(const TDroppedUserInput &) = delete;

protected:
    // Returning true tells Qt that the event is handled, which ends its delivery.
    bool eventFilter(QObject *, QEvent *AEvent) override { return IsUserInput(AEvent->type()); }
};

} // namespace

QString OrvantaEmailerStatusText(TOrvantaEmailerStatus AStatus)
{
    switch (AStatus) {
    case TOrvantaEmailerStatus::pesBegin: return QStringLiteral("Beginning transmission");
    case TOrvantaEmailerStatus::pesResolving: return QStringLiteral("Resolving host name");
    case TOrvantaEmailerStatus::pesConnecting: return QStringLiteral("Connecting to Sever");
    case TOrvantaEmailerStatus::pesConnected: return QStringLiteral("Connection successfull");
    case TOrvantaEmailerStatus::pesDisconnecting: return QStringLiteral("Disconnecting from Server");
    case TOrvantaEmailerStatus::pesDisconnected: return QStringLiteral("Disconnection successfull");
    case TOrvantaEmailerStatus::pesStatusText: return QStringLiteral("Transfering message");
    case TOrvantaEmailerStatus::pesftpTransfer: return QStringLiteral("FTP");
    case TOrvantaEmailerStatus::pesftpReady: return QStringLiteral("FTP Ready");
    case TOrvantaEmailerStatus::pesftpAborted: return QStringLiteral("FTP Aborted");
    case TOrvantaEmailerStatus::pesEnd: return QStringLiteral("Ending transmission");
    }
    // Reached only for a number that matches no status; statuses travel through the observers as
    // plain integers and are cast back.
    return QString();
}

// Without a name the bare address is returned. A name with a special character is put in quotes,
// so that a comma in "Miller, Ann" does not read as the end of an address in a joined list.
QString MailAddressText(const TMailAddress &AAddress)
{
    if (AAddress.Name.isEmpty())
        return AAddress.Address;
    QString name = AAddress.Name;
    static const QRegularExpression special(QStringLiteral("[\",;<>\\\\]"));
    if (name.contains(special)) {
        // Backslashes are doubled before quotes are escaped; in the other order the backslashes
        // added for the quotes would be doubled too. The name A"B becomes "A\"B".
        name.replace(u'\\', QLatin1String("\\\\"));
        name.replace(u'"', QLatin1String("\\\""));
        name = u'"' + name + u'"';
    }
    return name + QStringLiteral(" <") + AAddress.Address + u'>';
}

// An empty list gives an empty string.
QString MailAddressListText(const QList<TMailAddress> &AAddresses)
{
    QStringList items;
    for (const TMailAddress &address : AAddresses)
        items << MailAddressText(address);
    return items.join(QStringLiteral(", "));
}

TOrvantaEmailerCL::TOrvantaEmailerCL(TComponent *AOwner)
    : TComponent(AOwner), m_callback(std::make_unique<TqzSubject>()), m_observer(std::make_unique<TqzObserver>())
{
    // Records each broadcast status before passing it on, so m_lastStatus is current when
    // OnCallback runs; Send's return value depends on it.
    m_observer->OnUpdate = [this](TqzObserver *, int32_t AMsg, void *) {
        m_lastStatus = static_cast<TOrvantaEmailerStatus>(AMsg);
        DoCallback(m_lastStatus);
    };
    m_callback->Attach(m_observer.get());
    // Comes last because creating the form attaches its observer to m_callback.
    SetShowProgress(true);
}

TOrvantaEmailerCL::~TOrvantaEmailerCL()
{
    // The form and the observer go before the subject they are attached to, so the subject
    // outlives both.
    m_progressForm.reset();
    m_observer.reset();
    m_callback.reset();
}

// Text without an address clears the sender. More than one address raises before From is touched.
void TOrvantaEmailerCL::SetFromText(const QString &AText)
{
    const QList<TMailAddress> addresses = SplitMailAddresses(AText);
    if (addresses.size() > 1)
        throw EMailAddressError(QStringLiteral("The sender \"%1\" is more than one address.").arg(AText));
    From = addresses.isEmpty() ? TMailAddress() : addresses.first();
}

void TOrvantaEmailerCL::RemovePart(TMimeAttachment *APart)
{
    for (auto it = m_parts.begin(); it != m_parts.end(); ++it) {
        if (it->get() == APart) {
            // The plain pointer leaves the list before the erase, which frees the part; the
            // caller's pointer is invalid afterwards. A pointer that is not one of the parts is
            // ignored.
            m_partList.removeOne(APart);
            m_parts.erase(it);
            return;
        }
    }
}

void TOrvantaEmailerCL::SetShowProgress(bool AValue)
{
    if (AValue == ShowProgress())
        return;
    if (AValue)
        CreateProgressForm();
    else
        m_progressForm.reset();
}

// The emailer owns the form and the returned pointer is only borrowed: it ends with
// SetShowProgress(false), another call of this method or the emailer itself.
TOrvantaEmailerProgressForm *TOrvantaEmailerCL::CreateProgressForm()
{
    m_progressForm = std::make_unique<TOrvantaEmailerProgressForm>();
    m_callback->Attach(m_progressForm->Observer());
    return m_progressForm.get();
}

void TOrvantaEmailerCL::DoCallback(TOrvantaEmailerStatus AStatus)
{
    if (OnCallback)
        OnCallback(this, AStatus);
}

void TOrvantaEmailerCL::Broadcast(TOrvantaEmailerStatus AStatus)
{
    m_callback->Notify(static_cast<int32_t>(AStatus), nullptr);
}

// A host of blanks counts as none and falls back to the setting. The result can still be empty,
// which Send refuses.
QString TOrvantaEmailerCL::EffectiveHost() const
{
    return Host.trimmed().isEmpty() ? THotelSetupTX::Setting(TSetting::hsHost).trimmed() : Host.trimmed();
}

// Stores the path, not the content, and shows only the last part of the path as the name:
// "out/bill.pdf" is attached as "bill.pdf". The part belongs to the emailer, and its address stays
// valid when more parts are added, because the vector holds pointers.
TMimeAttachment *TOrvantaEmailerCL::AttachFile(const QString &AFileName)
{
    m_parts.push_back(std::make_unique<TMimeAttachment>(TMimeAttachment{QFileInfo(AFileName).fileName(), AFileName, {}}));
    m_partList.append(m_parts.back().get());
    return m_parts.back().get();
}

// Reads from the stream's current position to its end at once, so the part does not need the
// stream afterwards.
TMimeAttachment *TOrvantaEmailerCL::AttachStream(QIODevice &AStream, const QString &AFileName)
{
    m_parts.push_back(std::make_unique<TMimeAttachment>(TMimeAttachment{AFileName, QString(), AStream.readAll()}));
    m_partList.append(m_parts.back().get());
    return m_parts.back().get();
}

TMimeAttachment *TOrvantaEmailerCL::AttachText(const QString &AText, const QString &AFileName)
{
    m_parts.push_back(std::make_unique<TMimeAttachment>(TMimeAttachment{AFileName, QString(), AText.toUtf8()}));
    m_partList.append(m_parts.back().get());
    return m_parts.back().get();
}

bool TOrvantaEmailerCL::Send(const QString &AHost, int APort)
{
    // A given host or port is stored in the emailer and so applies to later sends as well; an
    // empty host and port -1 keep what is set.
    if (!AHost.isEmpty())
        Host = AHost;
    if (APort != -1)
        Port = static_cast<uint16_t>(APort);
    // The host is settled before the editor opens, so a missing server is reported before the user
    // starts editing.
    const QString host = EffectiveHost();
    if (host.isEmpty())
        throw EOrvantaEmailerError(QStringLiteral(
            "No mail server is given: neither the send, the e-mailer nor the interactive SMTP server setting names one."));

    if (ShowEditor) {
        TOrvantaEmailerEditorForm editor(TTForm::MainForm());
        editor.SetEmailer(this);
        if (editor.exec() != QDialog::Accepted)
            return false;
    }

    // Composed after the editor has closed, so changes it made to the emailer's mail fields are
    // included.
    TMimeComposer composer;
    composer.FromAddress = MailAddressText(From);
    composer.FromAddressOnly = true;
    composer.ToAddress = MailAddressListText(Recipients);
    composer.BccAddress = MailAddressListText(BccList);
    composer.Subject = Subject;
    composer.SetText(TMimeTextType::mtPlain, Body.join(QStringLiteral("\r\n")));
    for (const TMimeAttachment *part : m_partList)
        composer.AddAttachment(*part);
    const TComposedMail mail = composer.Compose();

    TSmtpParams params;
    params.Host = host;
    params.Port = Port;
    params.TlsMode = TLS ? TclClientTlsMode::ctExplicit : TclClientTlsMode::ctNone;
    // Without authentication the user name and password set in the emailer are not handed to the
    // transport.
    if (UseAuthentication) {
        params.UserName = UserName;
        params.Password = Password;
    }
    params.EnvelopeFrom = mail.EnvelopeFrom;
    params.Recipients = mail.Recipients;
    params.Message = mail.Message;
    params.TimeOutMs = TimeOutMs;
    params.DetailedStatus = true;

    Broadcast(TOrvantaEmailerStatus::pesBegin);

    // The transfer runs on a worker; its statuses come back through this loop, in order, and
    // the last posted call ends the loop.
    QEventLoop loop;
    // Holds the first exception an observer raises, since it must not escape through the event
    // loop. Later statuses are then skipped, but the transfer runs on to its end.
    std::exception_ptr statusError;
    params.OnStatus = [this, &loop, &statusError](TSmtpStatus AStatus) {
        const std::optional<TOrvantaEmailerStatus> status = StatusOf(AStatus);
        if (!status)
            return;
        // The loop object lives in the calling thread, so the queued call runs there and observers
        // may touch widgets, although the status comes from the worker.
        QMetaObject::invokeMethod(
            &loop,
            [this, &statusError, status = *status] {
                if (statusError)
                    return;
                try {
                    Broadcast(status);
                } catch (...) {
                    statusError = std::current_exception();
                }
            },
            Qt::QueuedConnection);
    };
    std::unique_ptr<TSmtpTransport> transport = TSmtpTransport::Create();
    TSmtpResult result;
    std::exception_ptr transportError;
    {
        // This block ends before any error is raised or pesEnd is broadcast, so user input works
        // again for a message shown in response.
        TDroppedUserInput droppedInput;
        // The worker uses the locals by reference, so it must be joined before they go out of
        // scope. Its exceptions are stored because one leaving a thread function would end the
        // program.
        std::thread worker([&] {
            try {
                result = transport->Send(params);
            } catch (...) {
                transportError = std::current_exception();
            }
            // Queued, so a worker that finishes before exec starts is no problem: the quit waits
            // in the queue and ends the loop once it runs.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // The window system's input is delivered (into the filter, which drops it) rather than
        // left queued for the time after the send.
        loop.exec();
        // After the join, result and transportError can be read without a lock.
        worker.join();
    }
    // An observer's exception takes precedence, even over a successful transfer; then comes the
    // transport's exception, then a result that reports failure.
    if (statusError)
        std::rethrow_exception(statusError);
    if (transportError)
        std::rethrow_exception(transportError);
    if (!result.Success)
        throw EOrvantaEmailerError(result.ErrorText);

    // The emailer's own observer stores this status, which makes the comparison below true.
    Broadcast(TOrvantaEmailerStatus::pesEnd);
    return m_lastStatus == TOrvantaEmailerStatus::pesEnd;
}

void TOrvantaEmailerCL::QuickSend(const QString &ASubject, const QString &AMessage, const QString &AMailFrom,
                                  const QString &ARcptTo, bool AShowProgress, bool AShowEditor, const QString &AHost,
                                  int APort)
{
    TOrvantaEmailerCL emailer;
    emailer.Subject = ASubject;
    // The pair is listed first so that a carriage return with line feed counts as one break, not
    // two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    emailer.Body = AMessage.split(lineBreak);
    // A closing line break adds no empty line: "A\nB\n" splits into "A", "B" and an empty text,
    // and the last is dropped. Only one is removed, and an empty message keeps its single empty
    // line.
    if (emailer.Body.size() > 1 && emailer.Body.last().isEmpty())
        emailer.Body.removeLast();
    emailer.SetFromText(AMailFrom);
    const QList<TMailAddress> recipient = SplitMailAddresses(ARcptTo);
    // No address is refused just as two or more are, before anything is sent.
    if (recipient.size() != 1)
        throw EMailAddressError(QStringLiteral("\"%1\" is not one recipient.").arg(ARcptTo));
    emailer.Recipients = recipient;
    // The constructor has already created the progress form, so false removes it here.
    emailer.SetShowProgress(AShowProgress);
    emailer.ShowEditor = AShowEditor;
    emailer.Send(AHost, APort);
}
