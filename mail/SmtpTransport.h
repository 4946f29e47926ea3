#pragma once

#include "mail/MailTL.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// The SMTP client of every mail road of the suite: one send hands a finished message (the
// composer's bytes, lines ending in CR LF) to one server for a list of envelope recipients.
//
// Rules every transport keeps:
// - STARTTLS is used whenever the server offers it, `ctNone` included.
// - Credentials travel only over TLS: when a user name or password is given, a connection
//   of `ctNone` or `ctAutomatic` requires STARTTLS (it runs as `ctExplicit`); a server that
//   offers no STARTTLS fails the send before anything of the credentials is sent.
// - TLS is 1.2 or newer; the server's certificate and host name are verified against the
//   system's CA store and the one extra CA file that code may add (SetExtraCaFile). Only
//   where TLS is taken just because it is offered (`ctNone` without credentials) does a
//   certificate that does not verify still carry the mail encrypted; the verdict and the
//   process log say so.
// - With `UseSasl` the strongest mechanism the server offers is taken; without it only
//   AUTH LOGIN.
// - A refused recipient fails the send.
// - No text of a transport (error, reply, verification) holds the password or its base64.

// What a send reports while it runs, in this order (a failed send stops where it failed).
enum class TSmtpStatus : uint8_t
{
    ssResolving,    // the server's name is being looked up
    ssConnecting,   // a connection is being opened to the server's address
    ssConnected,    // greeted, TLS and login done: the mail transaction starts
    ssTransferring, // the message bytes are being sent
    ssDone,         // the server took the message
    // Told only to a send with DetailedStatus:
    ssProgress,      // more of the message bytes went out (libcurl's progress callback)
    ssDisconnecting, // the connection is being closed (the client sends QUIT)
    ssDisconnected,  // the connection is closed
};

// What went wrong with a send.
enum class TSmtpErrorKind : uint8_t
{
    sekNone,           // sent
    sekRequest,        // the request itself is unusable (no host, no recipient, a bad address); nothing was sent
    sekConnection,     // the server cannot be reached or dropped the connection
    sekTls,            // TLS could not be set up: no STARTTLS offered, the handshake failed, or the certificate
    sekAuthentication, // the server refused the login
    sekRefused,        // the server refused the sender, a recipient or the message
    sekTimeOut,        // the server did not answer in time
};

// One send: where to, how, and what.
struct TSmtpParams
{
    QString Host;
    int Port = 25;
    TclClientTlsMode TlsMode = TclClientTlsMode::ctNone;
    // Both empty: no login.
    QString UserName;
    QString Password;
    // On: the strongest mechanism the server offers; off: AUTH LOGIN only.
    bool UseSasl = true;
    // Kept for the callers' settings only: the client greets with EHLO and falls back to
    // HELO by itself, and cannot be made to start with HELO.
    bool UseEhlo = true;
    // The envelope: the sender and every recipient (To, Cc and Bcc), plain addresses.
    QString EnvelopeFrom;
    QStringList Recipients;
    // The whole message as the composer built it, headers and body, lines ending in CR LF.
    // It is sent as it is (the client doubles a leading "." of a line itself).
    QByteArray Message;
    // How long the server may stay silent: for the connection and for each reply, in
    // milliseconds (the replies are waited for in whole seconds, at least one).
    int TimeOutMs = 60000;
    // Told of each step of the send (TSmtpStatus), on the sending thread; may be empty.
    std::function<void(TSmtpStatus)> OnStatus;
    // Also tells OnStatus of the upload's progress (ssProgress, after ssTransferring, each time
    // more bytes went out) and, once a connection was opened, of its closing with QUIT:
    // ssDisconnecting and ssDisconnected around it after ssDone; after the step that failed,
    // where the client has closed the connection by itself, both once it is closed.
    bool DetailedStatus = false;
};

// What a send gave.
struct TSmtpResult
{
    bool Success = false;
    TSmtpErrorKind Kind = TSmtpErrorKind::sekNone;
    // The error in the client's words, with the server's last reply when it refused
    // something ("550 ..."); empty on success.
    QString ErrorText;
    // The server's last reply line(s), as received.
    QString ServerReply;
    // The TLS layer's verdict on the server's certificate; empty when no TLS was used. Where
    // an opportunistic send went on with a certificate that did not verify, it says so.
    QString VerificationText;
    // The TLS mode the connection ran under (`ctExplicit` where STARTTLS was required for
    // the credentials), for the caller's log.
    TclClientTlsMode TlsModeUsed = TclClientTlsMode::ctNone;
    // Whether the message went over TLS.
    bool TlsActive = false;
};

// The TLS mode a send of these parameters runs under: the caller's mode, except that
// credentials raise `ctNone` and `ctAutomatic` to `ctExplicit`.
TclClientTlsMode SmtpEffectiveTlsMode(const TSmtpParams &params);

// Whether a send of these parameters logs in.
bool SmtpHasCredentials(const TSmtpParams &params);

// Whether a send of these parameters takes TLS only because the server offers it: no TLS
// setting (`ctNone`) and no credentials. Such a send accepts a certificate that does not
// verify.
bool SmtpOpportunisticTls(const TSmtpParams &params);

// The server's address as the client reaches it: "smtp://host:port" or "smtps://host:port".
QString SmtpServerUrl(const TSmtpParams &params);

// Removes every occurrence of the password, and of its base64 forms as a login would send
// them, from a text.
QString SmtpScrubSecret(QString text, const TSmtpParams &params);

// One SMTP client. A transport sends on the calling thread and blocks it until the send is
// done; one transport object serves one thread at a time.
class TSmtpTransport
{
public:
    virtual ~TSmtpTransport() = default;

    virtual TSmtpResult Send(const TSmtpParams &params) = 0;

    // The transport of the process: from the installed factory, else the libcurl one.
    static std::unique_ptr<TSmtpTransport> Create();

    using TFactory = std::function<std::unique_ptr<TSmtpTransport>()>;
    // Replaces the process-wide factory (an empty one restores the libcurl transport) and
    // returns the one it replaced. For tests.
    static TFactory SetFactory(TFactory factory);

    // One extra CA file (PEM) whose certificates are trusted beside the system's; empty for
    // none. Process-wide, and shared with the HTTPS client (TCurlTls).
    static void SetExtraCaFile(const QString &fileName);
    static QString ExtraCaFile();
};

// The transport over libcurl.
class TCurlSmtpTransport final : public TSmtpTransport
{
public:
    TSmtpResult Send(const TSmtpParams &params) override;

    // The library's process-wide set-up and clean-up, run by the mail unit.
    static void GlobalInitialize();
    static void GlobalFinalize();
};
