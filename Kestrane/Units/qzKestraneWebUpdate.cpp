#include "Kestrane/Units/qzKestraneWebUpdate.h"

#include "framework/DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <optional>

namespace {

std::mutex SourceMutex;
TWebUpdate::TVolumeSource &Source()
{
    static TWebUpdate::TVolumeSource source;
    return source;
}

// A mount point of /proc/self/mounts: blanks, tabs, new lines and backslashes are written as
// octal escapes.
QString Unescape(const QByteArray &AField)
{
    QByteArray out;
    for (int i = 0; i < AField.size(); ++i) {
        if (AField.at(i) == '\\' && i + 3 < AField.size()) {
            bool ok = false;
            const int value = AField.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(AField.at(i));
    }
    return QFile::decodeName(out);
}

void CurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t WriteToFile(char *AData, size_t ASize, size_t ACount, void *AFile)
{
    auto *file = static_cast<QFile *>(AFile);
    const qint64 bytes = static_cast<qint64>(ASize * ACount);
    return file->write(AData, bytes) == bytes ? ASize * ACount : 0;
}

std::optional<QString> Setting(const QString &AName)
{
    std::optional<QString> value = TDeploymentSettings::Find(AName);
    if (value)
        *value = value->trimmed();
    if (value && value->isEmpty())
        value.reset();
    return value;
}

} // namespace

// --- the installation disc ----------------------------------------------------------------------

TWebUpdate::TVolumeSource TWebUpdate::SetVolumeSource(TVolumeSource ASource)
{
    const std::lock_guard lock(SourceMutex);
    return std::exchange(Source(), std::move(ASource));
}

QList<TWebUpdate::TVolume> TWebUpdate::MountedVolumes()
{
    TVolumeSource source;
    {
        const std::lock_guard lock(SourceMutex);
        source = Source();
    }
    if (source)
        return source();
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseMounts(file.readAll());
}

QList<TWebUpdate::TVolume> TWebUpdate::ParseMounts(const QByteArray &AText)
{
    QList<TVolume> volumes;
    for (const QByteArray &line : AText.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        volumes.append({Unescape(fields.at(1)), QString::fromLatin1(fields.at(2))});
    }
    return volumes;
}

QString TWebUpdate::InstallationDisc()
{
    for (const TVolume &volume : MountedVolumes()) {
        const QString type = volume.FileSystem.toLower();
        if (type != QLatin1String("iso9660") && type != QLatin1String("udf"))
            continue;
        const QFileInfo root(volume.MountPoint);
        if (root.isDir() && root.isReadable() && QDir(volume.MountPoint).exists())
            return volume.MountPoint;
    }
    return QString();
}

// --- the download -------------------------------------------------------------------------------

bool TWebUpdate::Fetch(const QString &AUrl, const QString &AFile, const QString &ACaFile, QString &AError)
{
    CurlGlobalInit();
    QFile file(AFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AError = file.errorString();
        return false;
    }
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        file.remove();
        AError = QStringLiteral("The transfer library could not be initialised.");
        return false;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = AUrl.toUtf8();
    const QByteArray caFile = QFile::encodeName(ACaFile);
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &file);
    if (!ACaFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    const CURLcode result = curl_easy_perform(handle);
    file.close();
    if (result != CURLE_OK) {
        file.remove();
        AError = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        return false;
    }
    return true;
}

bool TWebUpdate::Download(const QString &AName, const QString &AFile, QString &AError)
{
    const std::optional<QString> server = Setting(ServerSetting);
    if (!server) {
        AError = QStringLiteral("No update server is configured (deployment setting %1).").arg(ServerSetting);
        return false;
    }
    const QString caFile = Setting(CaFileSetting).value_or(QString());
    const QString signature = SignatureFileName(AFile);
    for (const QString &scheme : {QStringLiteral("https"), QStringLiteral("http")}) {
        const QString base = scheme + QStringLiteral("://") + *server + u'/';
        if (Fetch(base + AName, AFile, caFile, AError)) {
            if (Fetch(base + SignatureFileName(AName), signature, caFile, AError))
                return true;
            QFile::remove(AFile);
        }
    }
    return false;
}

// --- the code signature -------------------------------------------------------------------------

bool TWebUpdate::VerifySignature(const QByteArray &AData, const QByteArray &ASignature, const QByteArray &APublicKey,
                                 QString &AError)
{
    using TKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
    TKey key(nullptr, &EVP_PKEY_free);
    const auto *bytes = reinterpret_cast<const unsigned char *>(APublicKey.constData());
    if (APublicKey.size() == 32) {
        key.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes, 32));
    } else {
        const unsigned char *cursor = bytes;
        key.reset(d2i_PUBKEY(nullptr, &cursor, APublicKey.size()));
        if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
            key.reset();
    }
    if (!key) {
        AError = QStringLiteral("The public key is no Ed25519 key.");
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        AError = QStringLiteral("The signature check could not be set up.");
        return false;
    }
    const int result = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(ASignature.constData()),
                                        static_cast<size_t>(ASignature.size()),
                                        reinterpret_cast<const unsigned char *>(AData.constData()),
                                        static_cast<size_t>(AData.size()));
    if (result != 1) {
        AError = QStringLiteral("The signature does not match.");
        return false;
    }
    return true;
}

bool TWebUpdate::Verify(const QString &AFile, QString &AError)
{
    const std::optional<QString> key = Setting(PublicKeySetting);
    if (!key) {
        AError = QStringLiteral("No public key is configured (deployment setting %1).").arg(PublicKeySetting);
        return false;
    }
    QFile file(AFile);
    QFile signature(SignatureFileName(AFile));
    if (!file.open(QIODevice::ReadOnly)) {
        AError = AFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    if (!signature.open(QIODevice::ReadOnly)) {
        AError = signature.fileName() + QStringLiteral(": ") + signature.errorString();
        return false;
    }
    return VerifySignature(file.readAll(), signature.readAll(), QByteArray::fromBase64(key->toLatin1()), AError);
}
