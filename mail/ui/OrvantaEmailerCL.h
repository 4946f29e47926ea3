#pragma once

#include "mail/MailAddress.h"
#include "mail/MimeComposer.h"
#include "platform/core/Component.h"
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TqzObserver;
class TqzSubject;
class TOrvantaEmailerCL;
class TOrvantaEmailerProgressForm;

// A send of the e-mailer that failed: the server could not be reached, TLS or the login
// failed, or the server refused the sender, a recipient or the message.
ORVANTA_DECLARE_EXCEPTION(EOrvantaEmailerError, Exception)

// The steps of a send, in the order they occur. The three FTP values never occur in a mail
// send; they keep the numbers of the values after them.
enum class TOrvantaEmailerStatus : uint8_t
{
    pesBegin,
    pesResolving,
    pesConnecting,
    pesConnected,
    pesDisconnecting,
    pesDisconnected,
    pesStatusText,
    pesftpTransfer,
    pesftpReady,
    pesftpAborted,
    pesEnd,
};

// The text the progress form shows for a status ("Connecting to Sever", ... as written).
QString OrvantaEmailerStatusText(TOrvantaEmailerStatus AStatus);

using TOrvantaEmailerCallbackNotifyEvent = std::function<void(TOrvantaEmailerCL *Sender, TOrvantaEmailerStatus Status)>;

// "Name <addr>" (the name quoted where it needs it), or the bare address without a name.
QString MailAddressText(const TMailAddress &AAddress);
// The addresses as one list text, separated by ", ".
QString MailAddressListText(const QList<TMailAddress> &AAddresses);

// A self-contained SMTP e-mailer: the caller fills the message through the properties and the
// Attach functions, the user may edit it in the editor form (ShowEditor), and Send delivers it
// while the progress form (ShowProgress) shows each step.
//
// Every step of a send (TOrvantaEmailerStatus) is broadcast through the subject Callback, on
// the main thread and in order: the e-mailer's own observer stores it in LastStatus and calls
// DoCallback (OnCallback), the progress form's observer shows it, and further observers may
// attach. The message is multipart/mixed, composed by TMimeComposer: the body as its text part
// and one "application/octet-stream" base64 part per attachment part; BccList goes into the
// envelope only.
//
// The transfer runs on a worker thread. Meanwhile Send waits in a local event loop that drops
// user input (it is never delivered, also not after Send has returned), so nobody can close
// the caller's window or start another send while this one runs, nor queue one for later.
//
// Credentials travel only over TLS: with UseAuthentication, STARTTLS is required whatever TLS
// says, and a server without it fails the send before the login is sent.
//
// Main thread only.
class TOrvantaEmailerCL : public TComponent
{
    ORVANTA_CLASS(TOrvantaEmailerCL)
public:
    explicit TOrvantaEmailerCL(TComponent *AOwner = nullptr);
    ~TOrvantaEmailerCL() override;

    // The server; an empty one is the setting hsHost at the time of the send.
    QString Host;
    uint16_t Port = 26;
    // The sender; SetFromText reads "addr" or "Name <addr>" (EMailAddressError when it is not
    // one mailbox).
    TMailAddress From;
    void SetFromText(const QString &AText);
    QList<TMailAddress> Recipients;
    QList<TMailAddress> BccList;
    QString Subject;
    QStringList Body;
    // Off: plain SMTP, unless UseAuthentication; on: STARTTLS required.
    bool TLS = false;
    QString UserName;
    QString Password;
    // Logs in with UserName and Password, over STARTTLS whatever TLS says.
    bool UseAuthentication = false;
    // How long the server may stay silent, for the connection and each reply.
    int TimeOutMs = 60000;

    // The attachment parts of the message, in order; the body is its text part.
    const QList<TMimeAttachment *> &MessageParts() const { return m_partList; }
    // Removes the part and frees it; nothing when it is not one of this e-mailer's parts.
    void RemovePart(TMimeAttachment *APart);

    TqzSubject *Callback() const { return m_callback.get(); }
    TOrvantaEmailerStatus LastStatus() const { return m_lastStatus; }

    bool ShowProgress() const { return m_progressForm != nullptr; }
    // Writing the current value does nothing; true creates the form (CreateProgressForm),
    // false frees it.
    void SetShowProgress(bool AValue);
    TOrvantaEmailerProgressForm *ProgressForm() const { return m_progressForm.get(); }
    bool ShowEditor = true;

    TOrvantaEmailerCallbackNotifyEvent OnCallback;

    // Sends to AHost (empty: Host) at APort (-1: Port); both are kept in Host and Port. With
    // ShowEditor, the editor form comes first and only its "Send" goes on (false otherwise,
    // and nothing is sent). Then pesBegin ... pesEnd; the result is whether the last status is
    // pesEnd. A failed send raises EOrvantaEmailerError after its connection is closed; the
    // progress form stays as the last status left it. With no server anywhere it raises
    // before anything happens.
    bool Send(const QString &AHost = QString(), int APort = -1);

    // Attachment parts ("application/octet-stream", base64), owned by the e-mailer. A stream
    // is read from its current position to its end.
    TMimeAttachment *AttachFile(const QString &AFileName);
    TMimeAttachment *AttachStream(QIODevice &AStream, const QString &AFileName);
    TMimeAttachment *AttachText(const QString &AText, const QString &AFileName);

    // Creates an e-mailer with the subject, the body text, the sender read from AMailFrom, the
    // one recipient ARcptTo and the two switches, sends to AHost and APort, and frees it.
    static void QuickSend(const QString &ASubject, const QString &AMessage, const QString &AMailFrom,
                          const QString &ARcptTo, bool AShowProgress, bool AShowEditor, const QString &AHost,
                          int APort);

protected:
    // Calls OnCallback when assigned.
    virtual void DoCallback(TOrvantaEmailerStatus AStatus);
    // Creates the progress form owned by the e-mailer and attaches its observer to Callback.
    virtual TOrvantaEmailerProgressForm *CreateProgressForm();

private:
    void Broadcast(TOrvantaEmailerStatus AStatus);
    QString EffectiveHost() const;

    std::unique_ptr<TqzSubject> m_callback;
    std::unique_ptr<TqzObserver> m_observer;
    std::unique_ptr<TOrvantaEmailerProgressForm> m_progressForm;
    QList<TMimeAttachment *> m_partList;
    std::vector<std::unique_ptr<TMimeAttachment>> m_parts;
    TOrvantaEmailerStatus m_lastStatus = TOrvantaEmailerStatus::pesBegin;
};
