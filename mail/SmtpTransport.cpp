/*
 * Sends a mail over SMTP with libcurl and reports the outcome as a TSmtpResult with a kind, a text
 * and the server's reply. TSmtpTransport::Create gives the installed factory's transport or the
 * libcurl one. Send checks the request, sets up a handle, and lets libcurl call back into a
 * TSendContext, which feeds out the message, collects replies and tells the status steps. After
 * the transfer it reads that context and the handle before closing the connection, since closing
 * produces a further reply. GlobalInitialize has to run before the first send.
 */
#include "mail/SmtpTransport.h"

#include "mail/CurlTls.h"

#include "framework/FileLog.h"
#include "platform/core/Exception.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Guards g_factory, which SetFactory may swap while another thread is in Create.
std::mutex g_mutex;
TSmtpTransport::TFactory g_factory;

QString CurlText(CURLcode code, const char *buffer)
{
    // The error buffer holds the more specific text but can stay empty, and then libcurl's general
    // text for the code is used.
    const QString text = QString::fromUtf8(buffer).trimmed();
    return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text;
}

// An address of the envelope goes into the client's MAIL FROM and RCPT TO commands as it
// is: nothing may end or widen the command.
bool UsableEnvelopeAddress(const QString &address)
{
    // A line feed would end the command, a blank would start a parameter and an angle bracket
    // would close the address. An empty address passes, because an empty sender is allowed; Send
    // checks the recipients for that separately.
    for (const QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u' ' || c == u'<' || c == u'>')
            return false;
    }
    return true;
}

// The address as a text for an error: control characters shown as \xNN.
QString Printable(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // A line feed, for example, becomes \x0a, so the error text stays on one line.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// What a send shares with libcurl's callbacks.
struct TSendContext
{
    CURL *Curl = nullptr;
    const TSmtpParams *Params = nullptr;
    // How much of Params->Message has been handed to libcurl; it stays between 0 and the message
    // size.
    qsizetype Offset = 0;
    bool Transferring = false;
    // Not reset by StartConnection: it says whether the send as a whole ever opened a socket,
    // which decides if a disconnect is told.
    bool SocketOpened = false;
    curl_off_t Uploaded = 0;
    bool TlsActive = false;
    QByteArray PendingReply;   // the lines of the reply being received
    QByteArray LastReply;      // the last complete reply
    QByteArray LastRefusal;    // the last reply of code 400 or more (the QUIT after it answers 221)

    // Below every real step, so that the first one passes the comparison in Tell.
    int LastStatus = -1;

    // A new connection of the same send: its own reply and upload, the steps told so far kept.
    void StartConnection(CURL *ACurl)
    {
        Curl = ACurl;
        Offset = 0;
        Transferring = false;
        Uploaded = 0;
        TlsActive = false;
        PendingReply.clear();
        LastReply.clear();
        LastRefusal.clear();
    }

    // Each step is told once, in order (a host name with two addresses opens two sockets);
    // the progress of the upload as often as bytes go out, without moving the order on.
    void Tell(TSmtpStatus status)
    {
        // Relies on the enumerators of TSmtpStatus standing in the order of the steps: a step is
        // dropped when its number is not above the last one told. A second connection of the same
        // send therefore does not repeat ssConnecting.
        if (status != TSmtpStatus::ssProgress) {
            if (static_cast<int>(status) <= LastStatus)
                return;
            LastStatus = static_cast<int>(status);
        }
        if (Params->OnStatus)
            Params->OnStatus(status);
    }
};

bool ConnectionUsesTls(CURL *curl)
{
    struct curl_tlssessioninfo *info = nullptr;
    // libcurl names a backend even for a connection in clear text, so the session pointer is
    // checked as well.
    if (curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info)
        return false;
    return info->backend != CURLSSLBACKEND_NONE && info->internals != nullptr;
}

size_t ReadMessage(char *buffer, size_t size, size_t count, void *userData)
{
    auto *context = static_cast<TSendContext *>(userData);
    // libcurl asks for data only once the server has accepted the envelope, so the first call
    // marks the start of the transfer. TLS is looked up here while the connection is certainly
    // open; after a failure it may be gone.
    if (!context->Transferring) {
        context->Transferring = true;
        context->TlsActive = ConnectionUsesTls(context->Curl);
        context->Tell(TSmtpStatus::ssTransferring);
    }
    const QByteArray &message = context->Params->Message;
    const size_t left = static_cast<size_t>(message.size() - context->Offset);
    // A message of 40000 bytes read through a buffer of 16384 goes out as 16384, 16384 and 7232
    // bytes. With nothing left the answer is 0, which libcurl takes as the end of the data.
    const size_t n = std::min(left, size * count);
    memcpy(buffer, message.constData() + context->Offset, n);
    context->Offset += static_cast<qsizetype>(n);
    return n;
}

// Every line the server answers comes here; a reply ends with a line whose fourth
// character is a blank.
size_t ReceiveReplyLine(char *buffer, size_t size, size_t count, void *userData)
{
    auto *context = static_cast<TSendContext *>(userData);
    const size_t n = size * count;
    QByteArray line(buffer, static_cast<qsizetype>(n));
    context->PendingReply += line;
    const QByteArray trimmed = line.trimmed();
    // "250-SIZE" says that more lines follow, "250 OK" ends the reply. A line with only a code is
    // shorter than 4 characters after trimming and ends the reply too.
    if (trimmed.size() < 4 || trimmed.at(3) != '-') {
        context->LastReply = context->PendingReply.trimmed();
        context->PendingReply.clear();
        if (context->LastReply.startsWith('4') || context->LastReply.startsWith('5'))
            context->LastRefusal = context->LastReply;
    }
    // libcurl treats any other count than the one it passed as a write error and ends the
    // transfer.
    return n;
}

size_t DiscardBody(char *, size_t size, size_t count, void *)
{
    // Claims the data as taken; without this callback libcurl would write it to standard output.
    return size * count;
}

int SocketOpened(void *userData, curl_socket_t, curlsocktype)
{
    auto *context = static_cast<TSendContext *>(userData);
    // libcurl calls this after creating the socket and before connecting it, so it also runs for
    // addresses that then cannot be reached.
    context->SocketOpened = true;
    context->Tell(TSmtpStatus::ssConnecting);
    return CURL_SOCKOPT_OK;
}

int UploadProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto *context = static_cast<TSendContext *>(userData);
    // libcurl calls this at intervals even when nothing has moved, so only a grown byte count is
    // told. Bytes sent before the message, such as commands, do not count as progress. A result
    // other than 0 would abort the send.
    if (context->Transferring && uploaded > context->Uploaded) {
        context->Uploaded = uploaded;
        context->Tell(TSmtpStatus::ssProgress);
    }
    return 0;
}

int ReadyToSend(void *userData, char *, char *, int, int)
{
    // Runs when the connection is set up and before the request itself; any other answer than
    // CURL_PREREQFUNC_OK would stop the send there.
    static_cast<TSendContext *>(userData)->Tell(TSmtpStatus::ssConnected);
    return CURL_PREREQFUNC_OK;
}

int ReplyCode(const QByteArray &reply)
{
    // "550 No such user" gives 550; text without a leading number gives 0, which is below the 400
    // the callers test for.
    if (reply.size() < 3)
        return 0;
    bool ok = false;
    const int code = reply.left(3).toInt(&ok);
    return ok ? code : 0;
}

// Sorts libcurl's codes into the kinds a caller can act on. The reply code matters only for the
// send, receive and odd-reply errors: with 550 such an error is a refusal by the server, with 0 it
// is a broken connection.
TSmtpErrorKind KindOf(CURLcode code, int replyCode)
{
    switch (code) {
    case CURLE_OK:
        return TSmtpErrorKind::sekNone;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return TSmtpErrorKind::sekRequest;
    case CURLE_OPERATION_TIMEDOUT:
        return TSmtpErrorKind::sekTimeOut;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return TSmtpErrorKind::sekAuthentication;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return TSmtpErrorKind::sekTls;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
        // The mail commands' refusals come back as these, with the server's reply.
        if (replyCode >= 400)
            return TSmtpErrorKind::sekRefused;
        return TSmtpErrorKind::sekConnection;
    // Covers, among others, a host name that does not resolve and a connection that is turned
    // down.
    default:
        return TSmtpErrorKind::sekConnection;
    }
}

TSmtpResult RequestError(const QString &text)
{
    TSmtpResult result;
    result.Kind = TSmtpErrorKind::sekRequest;
    result.ErrorText = text;
    return result;
}

// Owns the handles of one send.
struct TCurlHandles
{
    CURL *Curl = nullptr;
    // One URL handle serves both connection attempts. libcurl uses it and the recipient list
    // without copying them, so both have to outlive the transfer.
    CURLU *Url = curl_url();
    curl_slist *Recipients = nullptr;
    ~TCurlHandles()
    {
        curl_slist_free_all(Recipients);
        curl_easy_cleanup(Curl);
        curl_url_cleanup(Url);
    }
};

} // namespace

bool SmtpHasCredentials(const TSmtpParams &params)
{
    // One of the two is enough, so a password without a user name also counts as a login and
    // brings in the TLS rule of SmtpEffectiveTlsMode.
    return !params.UserName.isEmpty() || !params.Password.isEmpty();
}

bool SmtpOpportunisticTls(const TSmtpParams &params)
{
    // ctAutomatic is not included: there a certificate that does not verify ends the send, while
    // here Send tries again without the check.
    return params.TlsMode == TclClientTlsMode::ctNone && !SmtpHasCredentials(params);
}

TclClientTlsMode SmtpEffectiveTlsMode(const TSmtpParams &params)
{
    // A login must not travel in clear text, so the two modes that would accept a plain connection
    // are raised to ctExplicit. ctImplicit already encrypts from the start and stays as it is.
    if (SmtpHasCredentials(params) && (params.TlsMode == TclClientTlsMode::ctNone
                                       || params.TlsMode == TclClientTlsMode::ctAutomatic))
        return TclClientTlsMode::ctExplicit;
    return params.TlsMode;
}

QString SmtpServerUrl(const TSmtpParams &params)
{
    // The mode as given is enough here, since SmtpEffectiveTlsMode never changes a mode to or from
    // ctImplicit.
    const QString scheme = params.TlsMode == TclClientTlsMode::ctImplicit ? QStringLiteral("smtps")
                                                                          : QStringLiteral("smtp");
    QString host = params.Host;
    // A colon means an IPv6 address, which needs brackets so that its own colons are not taken for
    // the one before the port.
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(params.Port);
}

QString SmtpScrubSecret(QString text, const TSmtpParams &params)
{
    // Without a password there is nothing to hide, and the encoded forms below would hold only the
    // user name.
    if (params.Password.isEmpty())
        return text;
    const QByteArray user = params.UserName.toUtf8();
    const QByteArray password = params.Password.toUtf8();
    // AUTH PLAIN's "\0user\0password" (with and without the authorisation name), AUTH
    // LOGIN's password, and the password itself.
    const QList<QByteArray> secrets = {
        (user + '\0' + user + '\0' + password).toBase64(),
        (QByteArray(1, '\0') + user + '\0' + password).toBase64(),
        password.toBase64(),
        password,
    };
    return ScrubSecrets(std::move(text), secrets);
}

std::unique_ptr<TSmtpTransport> TSmtpTransport::Create()
{
    TFactory factory;
    {
        // Only the copy is made under the lock. The factory runs outside it and may therefore call
        // SetFactory or Create itself without a deadlock.
        std::lock_guard lock(g_mutex);
        factory = g_factory;
    }
    if (factory)
        return factory();
    return std::make_unique<TCurlSmtpTransport>();
}

TSmtpTransport::TFactory TSmtpTransport::SetFactory(TFactory factory)
{
    std::lock_guard lock(g_mutex);
    // After the swap the parameter holds the earlier factory, which the caller can keep and set
    // again later. Setting an empty one brings the libcurl transport back.
    std::swap(g_factory, factory);
    return factory;
}

void TSmtpTransport::SetExtraCaFile(const QString &fileName)
{
    TCurlTls::SetExtraCaFile(fileName);
}

QString TSmtpTransport::ExtraCaFile()
{
    return TCurlTls::ExtraCaFile();
}

void TCurlSmtpTransport::GlobalInitialize()
{
    // Meant for the start of the process, before other threads use libcurl. Each successful call
    // needs its own GlobalFinalize.
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
        throw Exception(QStringLiteral("The mail client library could not be set up: %1")
                            .arg(QString::fromUtf8(curl_easy_strerror(code))));
}

void TCurlSmtpTransport::GlobalFinalize()
{
    curl_global_cleanup();
}

TSmtpResult TCurlSmtpTransport::Send(const TSmtpParams &params)
{
    if (params.Host.trimmed().isEmpty())
        return RequestError(QStringLiteral("No mail server is given."));
    if (params.Port <= 0 || params.Port > 65535)
        return RequestError(QStringLiteral("The mail server's port %1 is not a port.").arg(params.Port));
    if (params.Recipients.isEmpty())
        return RequestError(QStringLiteral("The mail has no recipient."));
    QStringList envelope = params.Recipients;
    // The sender goes through the same character check as the recipients. It may be empty, which
    // is why empty addresses are looked for in a loop over the recipients alone.
    envelope.prepend(params.EnvelopeFrom);
    for (const QString &address : envelope) {
        if (!UsableEnvelopeAddress(address))
            return RequestError(QStringLiteral("The address \"%1\" cannot be used for sending.").arg(Printable(address)));
    }
    for (const QString &address : params.Recipients) {
        if (address.isEmpty())
            return RequestError(QStringLiteral("The mail has an empty recipient."));
    }

    const TclClientTlsMode mode = SmtpEffectiveTlsMode(params);
    const bool logsIn = SmtpHasCredentials(params);
    const bool opportunistic = SmtpOpportunisticTls(params);
    const int timeOutMs = params.TimeOutMs > 0 ? params.TimeOutMs : 60000;
    // Some libcurl options take whole seconds, so the time is rounded up: 1500 ms becomes 2 s and
    // 200 ms becomes 1 s. Rounding down could give 0, which switches the low-speed check off.
    const long timeOutSeconds = std::max(1L, static_cast<long>((timeOutMs + 999) / 1000));

    TCurlHandles handles;
    if (!handles.Url)
        return RequestError(QStringLiteral("The mail client could not be set up."));

    const QByteArray scheme = mode == TclClientTlsMode::ctImplicit ? "smtps" : "smtp";
    QByteArray host = params.Host.trimmed().toUtf8();
    if (host.contains(':') && !host.startsWith('['))
        host = '[' + host + ']';
    // Setting the URL part by part lets libcurl check each one, and a host with characters that do
    // not belong there is refused instead of changing the rest of the URL.
    if (curl_url_set(handles.Url, CURLUPART_SCHEME, scheme.constData(), 0) != CURLUE_OK
        || curl_url_set(handles.Url, CURLUPART_HOST, host.constData(), 0) != CURLUE_OK
        || curl_url_set(handles.Url, CURLUPART_PORT, QByteArray::number(params.Port).constData(), 0) != CURLUE_OK)
        return RequestError(QStringLiteral("The mail server \"%1\" is not a host name.").arg(Printable(params.Host)));

    TSendContext context;
    context.Params = &params;

    // An empty sender becomes "<>", the null return path that SMTP uses for mail that must not be
    // bounced.
    const QByteArray from = '<' + params.EnvelopeFrom.toUtf8() + '>';
    for (const QString &recipient : params.Recipients)
        handles.Recipients = curl_slist_append(handles.Recipients, ('<' + recipient.toUtf8() + '>').constData());
    const QByteArray user = params.UserName.toUtf8();
    const QByteArray password = params.Password.toUtf8();
    QByteArray trusted;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // One connection to the server; AVerify false leaves the certificate unchecked.
    const auto perform = [&](bool AVerify) -> CURLcode {
        // Clearing up the first attempt before StartConnection matters: the closing connection may
        // still deliver a reply into the context, and the reset then removes it. The new handle
        // starts without any options, so all of them are set again below.
        if (handles.Curl)
            curl_easy_cleanup(handles.Curl);
        handles.Curl = curl_easy_init();
        if (!handles.Curl)
            return CURLE_FAILED_INIT;
        CURL *curl = handles.Curl;
        context.StartConnection(curl);
        errorBuffer[0] = '\0';

        curl_easy_setopt(curl, CURLOPT_CURLU, handles.Url);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // Keeps libcurl from using signals for its time-outs, which would not suit a process with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, handles.Recipients);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        // With the size known, libcurl can announce it in MAIL FROM to servers that support the
        // SIZE extension.
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(params.Message.size()));
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadMessage);
        curl_easy_setopt(curl, CURLOPT_READDATA, &context);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReceiveReplyLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &context);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &SocketOpened);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &context);
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &ReadyToSend);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, &context);
        // libcurl leaves progress reports off unless asked, so without this block UploadProgress
        // is not called.
        if (params.DetailedStatus) {
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &UploadProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
        }

        // TLS: 1.2 or newer; STARTTLS whenever the server offers it.
        switch (mode) {
        case TclClientTlsMode::ctExplicit:
            // Requires STARTTLS: if the server does not offer it, the send ends with
            // CURLE_USE_SSL_FAILED before login and mail.
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            break;
        case TclClientTlsMode::ctAutomatic:
        case TclClientTlsMode::ctNone:
            // Goes on in clear text when the server offers no STARTTLS. With a login this branch
            // is not reached in either mode, because SmtpEffectiveTlsMode has raised it.
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
            break;
        case TclClientTlsMode::ctImplicit:
            // The smtps scheme encrypts from the first byte, so there is no STARTTLS to ask for.
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
            break;
        }
        TCurlTls::Apply(curl, trusted, AVerify);

        // The login.
        if (logsIn) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
            // Limits the login to AUTH LOGIN; otherwise libcurl picks a mechanism from those the
            // server offers.
            if (!params.UseSasl)
                curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        }

        // No wait without end: the connection, each reply, and a stalled upload.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeOutMs));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeOutSeconds);
        // Less than 1 byte per second over the whole time-out ends the send. There is no limit on
        // the total time, so a large mail on a slow line can finish as long as bytes keep moving.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeOutSeconds);
        return curl_easy_perform(curl);
    };

    context.Tell(TSmtpStatus::ssResolving);
    CURLcode code = perform(true);
    // TLS taken only because the server offered it: a certificate that does not verify still
    // carries the mail encrypted. The refused handshake came before any mail command, so the
    // send starts once more on a new connection that does not check the certificate.
    QString untrusted;
    if (code == CURLE_PEER_FAILED_VERIFICATION && opportunistic) {
        // The text has to be saved now, since perform empties errorBuffer at its start. From here
        // on a filled untrusted also records that the second attempt was made.
        untrusted = CurlText(code, errorBuffer);
        code = perform(false);
    }
    if (!handles.Curl)
        return RequestError(QStringLiteral("The mail client could not be set up."));
    CURL *curl = handles.Curl;

    TSmtpResult result;
    result.TlsModeUsed = mode;
    // ReadMessage normally sets the flag. After a success the handle is asked too, in case the
    // message was never read; after a failure only the flag counts.
    result.TlsActive = context.TlsActive || (code == CURLE_OK && ConnectionUsesTls(curl));
    // After a refusal libcurl may still have exchanged a QUIT: with 550 followed by 221 the reply
    // to report is the 550. A success reports the last reply.
    const QByteArray reply = code != CURLE_OK && !context.LastRefusal.isEmpty() ? context.LastRefusal
                                                                                : context.LastReply;
    result.ServerReply = SmtpScrubSecret(QString::fromUtf8(reply), params);
    const int replyCode = ReplyCode(reply);

    long verifyResult = 0;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    // Text in untrusted means the first attempt failed on the certificate, even if the second one
    // then succeeded, so it comes before the current code.
    if (!untrusted.isEmpty() || code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE) {
        result.VerificationText = QStringLiteral("The server's certificate is not trusted: %1")
                                      .arg(untrusted.isEmpty() ? CurlText(code, errorBuffer) : untrusted);
        if (!untrusted.isEmpty() && result.TlsActive)
            result.VerificationText += QStringLiteral(
                "; the mail went encrypted without a verified certificate, since TLS was only taken because the "
                "server offered it (no TLS setting asks for it and no login is sent).");
    } else if (result.TlsActive && verifyResult == 0)
        result.VerificationText = QStringLiteral("The server's certificate is verified for \"%1\".").arg(params.Host.trimmed());
    else if (result.TlsActive)
        result.VerificationText = QStringLiteral("The server's certificate did not verify (result %1).").arg(verifyResult);
    if (!untrusted.isEmpty() && result.TlsActive) {
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letWarning, QStringLiteral("TCurlSmtpTransport.Send"), result.VerificationText);
    }

    // Closing the handle closes its connection, which sends QUIT.
    const auto close = [&]() {
        // A send that failed before opening a socket, for example on an unknown host name, has no
        // disconnect to tell.
        const bool tell = params.DetailedStatus && context.SocketOpened;
        if (tell)
            context.Tell(TSmtpStatus::ssDisconnecting);
        // Closing can still call ReceiveReplyLine with the context. The context is declared after
        // handles and so is destroyed first, which is why the handle is closed here and not left
        // to the destructor. The null afterwards keeps the destructor from freeing it twice.
        curl_easy_cleanup(handles.Curl);
        handles.Curl = nullptr;
        if (tell)
            context.Tell(TSmtpStatus::ssDisconnected);
    };

    if (code == CURLE_OK) {
        result.Success = true;
        // ssDone has to be told before close, because Tell drops a step that comes earlier in the
        // order than one already told.
        context.Tell(TSmtpStatus::ssDone);
        close();
        return result;
    }

    result.Kind = KindOf(code, replyCode);
    QString text = CurlText(code, errorBuffer);
    // libcurl's own text does not say why TLS was required, so the two cases are told apart: a
    // login that needs it, or the TLS setting.
    if (code == CURLE_USE_SSL_FAILED && logsIn)
        text = QStringLiteral("The mail server offers no STARTTLS; the login is only sent over TLS, so nothing was sent (%1)").arg(text);
    else if (code == CURLE_USE_SSL_FAILED)
        text = QStringLiteral("The mail server offers no STARTTLS, which the TLS setting requires (%1)").arg(text);
    else if (result.Kind == TSmtpErrorKind::sekTimeOut)
        text = QStringLiteral("The mail server did not answer in time (time-out %1 ms): %2").arg(timeOutMs).arg(text);
    // The server's words are added only when libcurl's text does not already contain them.
    if (replyCode >= 400 && !text.contains(result.ServerReply))
        text += QStringLiteral(": ") + result.ServerReply;
    // The text from libcurl has not been scrubbed yet, so the finished text is scrubbed as a
    // whole, after the last piece is added.
    result.ErrorText = SmtpScrubSecret(text, params);
    close();
    return result;
}
