/*
 * Sends one POST over https with libcurl and gives back either a complete answer or an error text.
 * Post checks the address, sets up a fresh handle and runs the transfer, during which libcurl
 * calls ReceiveBody and ReceiveHeader to fill the response. Both callbacks share one TTransfer,
 * which carries the size cap and notes when it was exceeded, so that Post can explain the failure
 * afterwards.
 */
#include "mail/HttpsClient.h"

#include "mail/CurlTls.h"

#include <QUrl>

#include <curl/curl.h>

namespace {

// The state the two callbacks share during one transfer. Response points to a local of Post and is
// not owned.
struct TTransfer
{
    THttpsResponse *Response = nullptr;
    qint64 MaxBytes = 0;
    // Counted over the header lines of interim answers too; a new status line does not reset it.
    qint64 HeaderBytes = 0;
    // Tells Post why a callback stopped the transfer, since libcurl itself reports only a write
    // error.
    bool TooLarge = false;
};

// A body beyond the cap ends the transfer (a short count is an error to libcurl).
size_t ReceiveBody(char *buffer, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<TTransfer *>(userData);
    const qint64 n = static_cast<qint64>(size * count);
    // Tested before appending, so Body never grows past the cap: with a cap of 100 and 90 bytes
    // held, 10 more are taken but 11 are refused.
    if (transfer->Response->Body.size() + n > transfer->MaxBytes) {
        transfer->TooLarge = true;
        return 0;
    }
    transfer->Response->Body.append(buffer, static_cast<qsizetype>(n));
    return size * count;
}

// Every header line of every answer comes here; a status line starts a new answer (an
// interim "100 Continue" is followed by the final one).
size_t ReceiveHeader(char *buffer, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<TTransfer *>(userData);
    transfer->HeaderBytes += static_cast<qint64>(size * count);
    if (transfer->HeaderBytes > transfer->MaxBytes) {
        transfer->TooLarge = true;
        return 0;
    }
    const QByteArray line = QByteArray(buffer, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer->Response->Headers.clear();
    } else {
        // Only the first colon splits, so a value may hold more of them. The blank line that ends
        // the headers has no colon and is skipped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            transfer->Response->Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

// Owns the handle and the header list and frees both on every way out of Post; libcurl accepts
// null for either. It must not be copied, or both would be freed twice.
struct TCurlHandles
{
    CURL *Curl = curl_easy_init();
    curl_slist *Headers = nullptr;
    ~TCurlHandles()
    {
        curl_slist_free_all(Headers);
        curl_easy_cleanup(Curl);
    }
};

} // namespace

QByteArray THttpsResponse::Header(const QByteArray &AName) const
{
    // A header sent with an empty value cannot be told from one that is absent.
    for (const auto &[name, value] : Headers) {
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool THttpsClient::IsHttpsUrl(const QString &AUrl)
{
    // Strict mode refuses a malformed address where Qt's default mode would try to repair it. QUrl
    // lower-cases the scheme, so "HTTPS" in capitals passes.
    const QUrl url(AUrl.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

THttpsResponse THttpsClient::Post(const THttpsRequest &ARequest) const
{
    THttpsResponse response;
    if (!IsHttpsUrl(ARequest.Url)) {
        response.ErrorText = QStringLiteral("The address \"%1\" is not an https address; nothing was sent.")
                                 .arg(ARequest.Url.trimmed());
        return response;
    }
    TCurlHandles handles;
    if (!handles.Curl) {
        response.ErrorText = QStringLiteral("The HTTPS client could not be set up.");
        return response;
    }
    CURL *curl = handles.Curl;
    // curl_slist_append copies the string, so the temporary may go at once.
    for (const auto &[name, value] : ARequest.Headers)
        handles.Headers = curl_slist_append(handles.Headers, (name + ": " + value).constData());
    // No "Expect: 100-continue" round trip before the body.
    handles.Headers = curl_slist_append(handles.Headers, "Expect:");

    const QByteArray url = ARequest.Url.trimmed().toUtf8();
    const long timeOutMs = ARequest.TimeOutMs > 0 ? ARequest.TimeOutMs : 60000;
    TTransfer transfer;
    transfer.Response = &response;
    // The fallback is read from a default request, so the 4194304 bytes are written down in one
    // place only.
    transfer.MaxBytes = ARequest.MaxAnswerBytes > 0 ? ARequest.MaxAnswerBytes : THttpsRequest().MaxAnswerBytes;
    QByteArray trusted;
    // Starts zeroed, so an empty text after a failure means libcurl wrote none and
    // curl_easy_strerror has to supply it.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect therefore comes back as an ordinary answer, for example with Status 302 and its
    // "Location" header.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so ARequest must stay unchanged until the transfer ends. The
    // size is given separately because the body may hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, ARequest.Body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ARequest.Body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handles.Headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ReceiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReceiveHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeOutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeOutMs);
    // An answer that announces more is refused before its body comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.MaxBytes));
    TCurlTls::Apply(curl, trusted);

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        QString text = QString::fromUtf8(errorBuffer).trimmed();
        if (text.isEmpty())
            text = QString::fromUtf8(curl_easy_strerror(code));
        // Tested first because a stop by a callback arrives as a write error, whose text says
        // nothing about size.
        if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
            text = QStringLiteral("The server's answer is larger than %1 bytes; it was cut off (%2)")
                       .arg(transfer.MaxBytes)
                       .arg(text);
        else if (code == CURLE_OPERATION_TIMEDOUT)
            text = QStringLiteral("The server did not answer within %1 ms (%2)").arg(timeOutMs).arg(text);
        else if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE)
            text = QStringLiteral("The server's certificate is not trusted: %1").arg(text);
        response.ErrorText = text;
        // Parts of an answer may already have come in; they are dropped so that a failed response
        // carries only its ErrorText.
        response.Headers.clear();
        response.Body.clear();
        return response;
    }
    // libcurl writes a long here, so the variable must be one.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Set only on this path, whatever the status: callers must check Status for a 404 or 500.
    response.Answered = true;
    response.Status = static_cast<int>(status);
    return response;
}
