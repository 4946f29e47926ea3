// The picture upload of the mail helpers: FTP with explicit TLS over libcurl.
#include "mail/MailCL.h"

#include "mail/CurlTls.h"

#include "services/LoginSMX.h"

#include "business/CustomerFX.h"

#include "framework/DeploymentSettings.h"
#include "framework/SystemClassComponent.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

const QString PictureServerHostSetting = QStringLiteral("PictureServerHost");
const QString PictureServerPortSetting = QStringLiteral("PictureServerPort");
const QString PictureServerUserNameSetting = QStringLiteral("PictureServerUserName");
const QString PictureServerPasswordSetting = QStringLiteral("PictureServerPassword");
const QString PictureServerAddressPrefixSetting = QStringLiteral("PictureServerAddressPrefix");
constexpr int DefaultPictureServerPort = 2121;
// A long because curl_easy_setopt is variadic and reads these time-outs as long; an int would not
// be converted.
constexpr long TimeOutSeconds = 60;

// Being noreturn, it can end a switch case or a failed check without a return after it.
[[noreturn]] void Raise(const QString &AMessage)
{
    throw EOrvantaException(QStringLiteral("TMailCL"), QStringLiteral("UploadImageGetURL"), AMessage);
}

// The picture server as the deployment file configures it.
struct TPictureServer
{
    QString Host;
    int Port = DefaultPictureServerPort;
    QString UserName;
    // A secret.
    QString Password;
    // Put directly before the hotel folder with no separator added, so it has to bring its own
    // closing slash.
    QString AddressPrefix;

    static TPictureServer Read()
    {
        TPictureServer server;
        server.Host = TDeploymentSettings::Value(PictureServerHostSetting).trimmed();
        // Without the setting the port stays 2121. A value that is present must be a number from 1
        // to 65535: " 990 " is trimmed and accepted, while "70000" and "ftp" raise.
        if (const std::optional<QString> port = TDeploymentSettings::Find(PictureServerPortSetting)) {
            bool ok = false;
            server.Port = port->trimmed().toInt(&ok);
            if (!ok || server.Port < 1 || server.Port > 65535)
                Raise(QStringLiteral("The deployment setting %1 is not a port: \"%2\"").arg(PictureServerPortSetting, *port));
        }
        server.UserName = TDeploymentSettings::Value(PictureServerUserNameSetting);
        server.Password = TDeploymentSettings::Value(PictureServerPasswordSetting);
        server.AddressPrefix = TDeploymentSettings::Value(PictureServerAddressPrefixSetting);
        return server;
    }
};

// The hotel's folder on the picture server: its name with every blank made "_". A name that
// would name no folder of its own, or a folder elsewhere, is refused.
QString HotelFolder(const QString &AHotelName)
{
    QString folder = AHotelName;
    folder.replace(u' ', u'_');
    // Tested after the blanks are replaced, so "Hotel am See" passes as "Hotel_am_See". The check
    // also protects the web address, where the folder is inserted without encoding.
    if (folder.isEmpty() || folder == u"." || folder == u".." || folder.contains(u'/') || folder.contains(u'\\'))
        Raise(QStringLiteral("The hotel name \"%1\" cannot name a folder on the picture server.").arg(AHotelName));
    return folder;
}

// The file name of ATargetFilename without its folder (either separator).
QString FileNameOnly(const QString &ATargetFilename)
{
    // The later separator wins: in "C:\pics/a.jpg" they stand at 2 and 7, so the name starts at 8.
    // With neither, both searches give -1 and the whole text is kept.
    const qsizetype slash = std::max(ATargetFilename.lastIndexOf(u'/'), ATargetFilename.lastIndexOf(u'\\'));
    return ATargetFilename.mid(slash + 1);
}

// What a transfer shares with libcurl's callbacks.
struct TUploadContext
{
    QFile *Source = nullptr;
    // The server's last reply line, and whether the file's transfer was asked for yet.
    QByteArray LastReply;
    // Decides how a failure is reported: before STOR as an exception, after it through
    // AErrMessage.
    bool StoreSent = false;
    bool ReadFailed = false;
};

size_t ReadSource(char *buffer, size_t size, size_t count, void *userData)
{
    auto *context = static_cast<TUploadContext *>(userData);
    const qint64 read = context->Source->read(buffer, static_cast<qint64>(size * count));
    // A negative count cast to size_t would look like a huge read. Aborting stops the transfer,
    // whereas returning 0 would tell libcurl that the file had ended.
    if (read < 0) {
        context->ReadFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(read);
}

// The FTP server's replies come line by line.
size_t ReceiveReplyLine(char *buffer, size_t size, size_t count, void *userData)
{
    auto *context = static_cast<TUploadContext *>(userData);
    // The buffer has no closing zero, so its length is given. Blank lines are skipped to keep the
    // last meaningful reply.
    const QByteArray line = QByteArray(buffer, static_cast<qsizetype>(size * count)).trimmed();
    if (!line.isEmpty())
        context->LastReply = line;
    // Any other count would make libcurl abort the transfer.
    return size * count;
}

// Watches the commands sent, to tell the file's transfer from what comes before it. Nothing
// of them is kept (the login's command holds the password).
int WatchCommands(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    auto *context = static_cast<TUploadContext *>(userData);
    // The data is not zero-terminated, so the size is checked before five characters are compared.
    if (type == CURLINFO_HEADER_OUT && size >= 5 && qstrncmp(data, "STOR ", 5) == 0)
        context->StoreSent = true;
    return 0;
}

// Without a write callback libcurl would print received data to standard output; claiming all of
// it as written keeps the transfer going.
size_t DiscardBody(char *, size_t size, size_t count, void *)
{
    return size * count;
}

struct TCurlHandles
{
    CURL *Curl = curl_easy_init();
    CURLU *Url = curl_url();
    ~TCurlHandles()
    {
        // The easy handle goes first because it refers to Url through CURLOPT_CURLU. Both calls
        // accept null, so a half-failed setup is released too.
        curl_easy_cleanup(Curl);
        curl_url_cleanup(Url);
    }
};

QString CurlText(CURLcode code, const char *buffer)
{
    const QString text = QString::fromUtf8(buffer).trimmed();
    // libcurl may leave the error buffer empty; the general text for the code then stands in.
    return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text;
}

} // namespace

// Uploads the picture and returns its web address, leaving AErrMessage untouched on success. An
// unreadable source or a failure once STOR was sent returns an empty string and fills AErrMessage;
// bad settings, a refused hotel name, or a failed connection, login or folder raise an exception.
// Callers have to handle both.
QString TMailCL::UploadImageGetURL(const QString &ASrcFilename, const QString &ATargetFilename,
                                   TOnlineImageType AMailImageType, QString &AErrMessage)
{
    const QString targetName = FileNameOnly(ATargetFilename);
    const QString hotelFolder = HotelFolder(TCustomerFX::GetHotelNameFromHotelNumber(GetLoginSMX()->HotelNumber()));
    const QString imageFolder = OnlineImageFolder(AMailImageType);
    const QString subFolder = QStringLiteral("%1/%2").arg(hotelFolder, imageFolder);
    const TPictureServer server = TPictureServer::Read();
    // The password is listed plain and percent-encoded, since an error text could quote either
    // form.
    const QList<QByteArray> secrets{server.Password.toUtf8(), QUrl::toPercentEncoding(server.Password)};
    const auto scrub = [&](const QString &text) { return ScrubSecrets(text, secrets); };
    QString webAddress = server.AddressPrefix + subFolder;

    QFile source(ASrcFilename);
    // Opened before any connection is made, so a missing picture costs no login.
    if (!source.open(QIODevice::ReadOnly)) {
        AErrMessage = QStringLiteral("The picture file \"%1\" cannot be read: %2").arg(ASrcFilename, source.errorString());
        return QString();
    }

    TCurlHandles handles;
    if (!handles.Curl || !handles.Url)
        Raise(QStringLiteral("The picture server's client could not be set up."));
    CURL *curl = handles.Curl;
    // Each segment is percent-encoded, so a name cannot reach into another folder.
    QByteArray path = '/' + QUrl::toPercentEncoding(hotelFolder);
    // An empty image folder adds no segment, which avoids a double slash in the path.
    if (!imageFolder.isEmpty())
        path += '/' + QUrl::toPercentEncoding(imageFolder);
    path += '/' + QUrl::toPercentEncoding(targetName);
    // With flags 0 libcurl does not encode the parts, hence the encoding above. The scheme is
    // fixed and the port already checked, so a refusal points to the host.
    if (curl_url_set(handles.Url, CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK
        || curl_url_set(handles.Url, CURLUPART_HOST, server.Host.toUtf8().constData(), 0) != CURLUE_OK
        || curl_url_set(handles.Url, CURLUPART_PORT, QByteArray::number(server.Port).constData(), 0) != CURLUE_OK
        || curl_url_set(handles.Url, CURLUPART_PATH, path.constData(), 0) != CURLUE_OK)
        Raise(QStringLiteral("The picture server \"%1\" is not a host name.").arg(server.Host));

    TUploadContext context;
    context.Source = &source;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray trusted;
    const QByteArray user = server.UserName.toUtf8();
    const QByteArray password = server.Password.toUtf8();

    curl_easy_setopt(curl, CURLOPT_CURLU, handles.Url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Explicit TLS (AUTH TLS) on the control and the data connections before the login; a
    // server without it fails before the password is sent.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    TCurlTls::Apply(curl, trusted);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    // Passive mode; both folder levels made in the same request when missing.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The cast matters: this option reads a curl_off_t from the variadic arguments.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadSource);
    curl_easy_setopt(curl, CURLOPT_READDATA, &context);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReceiveReplyLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &WatchCommands);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &context);
    // libcurl calls WatchCommands only in verbose mode; without this line StoreSent would stay
    // false and every failure would raise.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    // No wait without end.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, TimeOutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, TimeOutSeconds);
    // Gives up when less than 1 byte per second moves for 60 seconds. There is no limit on the
    // total time, so a large picture on a slow line can still finish.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, TimeOutSeconds);

    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK)
        return webAddress + u'/' + targetName;

    const QString reply = scrub(QString::fromUtf8(context.LastReply));
    const QString text = scrub(CurlText(code, errorBuffer));
    const QString where = QStringLiteral("%1:%2").arg(server.Host).arg(server.Port);
    if (context.StoreSent) {
        // The file's transfer was refused or failed: the server's word when it gave one.
        webAddress.clear();
        // A local read failure is named first, because the server's last reply says nothing about
        // it.
        AErrMessage = context.ReadFailed ? QStringLiteral("The picture file \"%1\" cannot be read.").arg(ASrcFilename)
                      : reply.isEmpty()   ? text
                                          : reply;
        return webAddress;
    }
    // Both values go into one arg call, so a "%2" inside libcurl's text is not taken for a
    // placeholder.
    const QString detail = reply.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, reply);
    // Reached only when STOR was never sent. Each case ends in Raise, so none runs into the next
    // and no return is needed.
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        Raise(QStringLiteral("The picture server %1 offers no TLS; the login is not sent without it: %2").arg(where, detail));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        Raise(QStringLiteral("The TLS connection to the picture server %1 failed: %2").arg(where, detail));
    case CURLE_LOGIN_DENIED:
        Raise(QStringLiteral("The picture server %1 refused the login of \"%2\": %3").arg(where, server.UserName, detail));
    case CURLE_REMOTE_ACCESS_DENIED:
        Raise(QStringLiteral("The folder \"%1\" on the picture server %2 could not be made or opened: %3")
                  .arg(subFolder, where, detail));
    default:
        Raise(QStringLiteral("The picture server %1 could not be reached: %2").arg(where, detail));
    }
}
