#pragma once

#include "mail/MailAddress.h"

#include "platform/core/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// A send through Exchange Web Services that failed or was refused: the message says why, and
// never holds the client secret, the password or the access token.
ORVANTA_DECLARE_EXCEPTION(EExchangeError, Exception)

// How the Exchange road gets its OAuth 2 access token; the ordinal is stored.
enum class TOAuth2GrantType : uint8_t
{
    oagtImplicit,          // a person signs in through a browser: refused here
    oagtAuthorize,         // a person signs in through a browser: refused here
    oagtPassword,          // a user name and password
    oagtClientCredentials, // the application's own id and secret, acting for one mailbox
};

// Where and as whom a session works.
struct TExchangeSettings
{
    // The service address and the token endpoint: both must be "https://" addresses.
    QString ServiceUrl;
    QString TokenEndpoint;
    TOAuth2GrantType GrantType = TOAuth2GrantType::oagtPassword;
    QString ClientId;
    QString ClientSecret; // a secret; sent only when set
    QString Scope;
    // The password grant's credentials.
    QString UserName;
    QString Password; // a secret
    // Client credentials: the mailbox the application acts for (impersonation by SMTP address
    // and the "X-AnchorMailbox" header); required with that grant, not used with the other.
    // Exactly one mailbox, "addr" or "Name <addr>" (SplitMailAddresses); only its address is
    // sent.
    QString Mailbox;
    // For each request, in milliseconds.
    int TimeOutMs = 60000;
};

// A message to send.
struct TExchangeMessage
{
    QString Subject;
    QString Body;
    bool Html = false; // the body's type: "HTML", else "Text"
    QList<TMailAddress> To;
    QList<TMailAddress> Cc;
    QList<TMailAddress> Bcc;
    // File names as they stand; each attachment is named by its file's name without folder.
    QStringList AttachmentFiles;
};

// What one answer of the service says. Exactly one of: Ok, or an Error text.
struct TExchangeAnswer
{
    bool Ok = false;
    QString Error;
    bool Fault = false; // the Error is a SOAP fault's fault string
    // "15.20.7452.28 (V2018_01_08)": the versions and build of the ServerVersionInfo header.
    QString ServerDescription;
    // The first folder's display name (GetFolder).
    QString DisplayName;
    // The item created (CreateItem), and its latest change key (CreateItem, CreateAttachment).
    QString ItemId;
    QString ChangeKey;
};

// Reads a SOAP 1.1 answer of the service (any bytes): Ok when it is well-formed and holds at
// least one response message and every response message has the class "Success" or
// "Warning". Otherwise the Error is the fault string of a SOAP fault, or "<ResponseCode>:
// <MessageText>" of the first response message of the class "Error", or why the answer
// cannot be read.
TExchangeAnswer ReadExchangeAnswer(const QByteArray &ABody);

// The SOAP requests of a send, as sent. AMailbox non-empty: the request acts for that mailbox.
namespace ExchangeRequest {
QByteArray GetFolder(const QString &AMailbox);
QByteArray CreateItem(const TExchangeMessage &AMessage, const QString &AMailbox);
QByteArray CreateAttachment(const QString &AItemId, const QString &AChangeKey, const QString &AName,
                            const QByteArray &AContent, const QString &AMailbox);
QByteArray SendItem(const QString &AItemId, const QString &AChangeKey, const QString &AMailbox);
} // namespace ExchangeRequest

// One session with the service: a new token, the logon, and one message sent. Every request
// runs on the calling thread over THttpsClient. Raises EExchangeError; refusals come before
// any request is made: an address that is not https, the implicit and authorize grants
// (they need a person at a browser), and client credentials without a mailbox or with a
// mailbox that is not exactly one mail address.
class TExchangeSession
{
public:
    explicit TExchangeSession(TExchangeSettings ASettings);

    // Gets the token and reads the mailbox's root folder: the server description and the
    // store's name.
    struct TLogon
    {
        QString ServerDescription;
        QString StoreName;
    };
    TLogon Logon();

    // Creates the message in the drafts folder, adds its attachments and sends it, saving it
    // to the sent items. Every attachment file is read before the draft is made.
    void Send(const TExchangeMessage &AMessage);

    // The texts that never leave a session: the client secret, the password and the token.
    QList<QString> Secrets() const;
    // AText without any of them, also in the encodings a server may echo them back in
    // (ScrubEncodedSecrets).
    QString Scrub(const QString &AText) const;

private:
    // Raises the refusals; reads the client-credentials mailbox into FMailbox.
    void CheckRefusals();
    QString RequestToken();
    TExchangeAnswer Call(const char *AOperation, const QByteArray &ABody);
    [[noreturn]] void Fail(const QString &AText) const;

    TExchangeSettings FSettings;
    QString FToken;
    // The bare address of the client-credentials mailbox; empty with the other grants.
    QString FMailbox;
};
