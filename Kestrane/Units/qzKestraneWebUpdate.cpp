/*
 * Finds a mounted installation disc, and downloads and checks signed updates. Download fetches the
 * small signed manifest first, because the size it names limits the transfer of the update itself;
 * VerifyUpdate then checks the complete staged set before it is renamed into place. Both go
 * through CheckManifest, so the manifest is checked before the large transfer and again together
 * with the file. Every signature is checked as Ed25519 under the key from the deployment settings.
 * Failures are returned, with the reason in AError. The replaceable volume source is shared state,
 * guarded by SourceMutex.
 */
#include "Kestrane/Units/qzKestraneWebUpdate.h"

#include "framework/DeploymentSettings.h"
#include "framework/Win32CL.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

namespace {

// Guards the function object returned by Source(); hold it for as long as that reference is used.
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
        // Needs three characters after the backslash. "My\040Disc" yields octal 040 = 32, a blank,
        // and the index skips the three digits. A sequence that is not octal or exceeds 255, such
        // as "\777" (511), is kept as it stands.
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
    // Decoded only once all bytes are there, since an escape may stand for one byte of a longer
    // multi-byte character.
    return QFile::decodeName(out);
}

// libcurl's global set-up has to come before the transfers; call_once makes concurrent first
// callers wait until it is done.
void CurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A setting that is blank after trimming counts as not set, so callers need to test only for a
// missing value.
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
    // Returns the previous source, so that a caller can put it back later. An empty source brings
    // back the reading of the mount table.
    const std::lock_guard lock(SourceMutex);
    return std::exchange(Source(), std::move(ASource));
}

QList<TWebUpdate::TVolume> TWebUpdate::MountedVolumes()
{
    // The source is copied under the lock and called outside it: a source that itself calls
    // SetVolumeSource would otherwise block on the mutex this thread holds.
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
        // The fields are device, mount point and file system type. Splitting at blanks works
        // because blanks inside a mount point are still escaped here; Unescape must therefore run
        // after the split. The empty piece after the last new line has a single field and is
        // skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        volumes.append({Unescape(fields.at(1)), QString::fromLatin1(fields.at(2))});
    }
    return volumes;
}

QString TWebUpdate::InstallationDisc()
{
    // The first match in mount order wins. The type alone is not enough: the mount point must also
    // be a directory this process can read. No match gives an empty string.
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

// --- the signed manifest ------------------------------------------------------------------------

QStringList TWebUpdate::CompanionFiles(const QString &AFileName)
{
    // The order is the file, its signature, the manifest, the manifest's signature. Download
    // places the files in this order.
    return {AFileName, SignatureFileName(AFileName), ManifestFileName(AFileName),
            SignatureFileName(ManifestFileName(AFileName))};
}

bool TWebUpdate::ParseManifest(const QByteArray &AText, TManifest &AManifest, QString &AError)
{
    // Filled locally and copied out at the end, so a refused manifest leaves AManifest untouched.
    TManifest manifest;
    QStringList seen;
    const QStringList keys = {QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Size"),
                              QStringLiteral("SHA256")};
    // Just one final new line is dropped. A further empty line has no "=" and is refused like any
    // unknown line.
    QByteArray text = AText;
    if (text.endsWith('\n'))
        text.chop(1);
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf('=');
        const QString key = QString::fromUtf8(line.left(equals));
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        // indexOf gives -1 without an "=" and 0 for an empty key. Keys are compared with regard to
        // case and without trimming, so "size=5" and "Size =5" are both refused.
        if (equals <= 0 || !keys.contains(key)) {
            AError = QStringLiteral("The manifest has a line that is not one of its keys: \"%1\".")
                         .arg(QString::fromUtf8(line.left(80)));
            return false;
        }
        if (seen.contains(key)) {
            AError = QStringLiteral("The manifest names %1 twice.").arg(key);
            return false;
        }
        seen << key;
        bool ok = true;
        if (key == QLatin1String("Name")) {
            manifest.Name = value;
            ok = !value.isEmpty();
        } else if (key == QLatin1String("Version")) {
            // One to four parts are accepted and the rest stay 0: "2.5" becomes 2.5.0.0. The limit
            // of four also keeps the index inside numbers. A part above 65535 would not fit V1 to
            // V4 and is refused, as is an empty one.
            const QStringList parts = value.split(u'.');
            uint16_t numbers[4] = {};
            ok = !parts.isEmpty() && parts.size() <= 4;
            for (qsizetype i = 0; ok && i < parts.size(); ++i) {
                const uint number = parts.at(i).toUInt(&ok);
                // toUInt accepts a leading plus sign, which the manifest's format does not allow.
                ok = ok && number <= 65535 && !parts.at(i).startsWith(u'+');
                numbers[i] = static_cast<uint16_t>(number);
            }
            manifest.Version.V1 = numbers[0];
            manifest.Version.V2 = numbers[1];
            manifest.Version.V3 = numbers[2];
            manifest.Version.V4 = numbers[3];
        } else if (key == QLatin1String("Size")) {
            manifest.Size = value.toLongLong(&ok);
            ok = ok && manifest.Size >= 0 && !value.startsWith(u'+');
        } else {
            // fromHex skips characters that are no hex digits, so the length alone proves nothing:
            // 63 digits and one "g" still decode to 32 bytes. Turning the bytes back into hex and
            // comparing exposes this. Upper-case digits are accepted.
            manifest.Sha256 = QByteArray::fromHex(value.toLatin1());
            ok = value.size() == 64 && manifest.Sha256.size() == 32
                 && manifest.Sha256.toHex() == value.toLatin1().toLower();
        }
        if (!ok) {
            AError = QStringLiteral("The manifest's %1 is not one: \"%2\".").arg(key, value.left(80));
            return false;
        }
    }
    // Together with the duplicate check above, this means each of the four keys occurs exactly
    // once.
    for (const QString &key : keys) {
        if (!seen.contains(key)) {
            AError = QStringLiteral("The manifest names no %1.").arg(key);
            return false;
        }
    }
    AManifest = manifest;
    return true;
}

bool TWebUpdate::IsOlder(const TVersionNumber &AVersion, const TVersionNumber &AThan)
{
    const auto key = [](const TVersionNumber &AValue) { return std::tuple(AValue.V1, AValue.V2, AValue.V3, AValue.V4); };
    return key(AVersion) < key(AThan);
}

QString TWebUpdate::VersionText(const TVersionNumber &AVersion)
{
    return QStringLiteral("%1.%2.%3.%4").arg(AVersion.V1).arg(AVersion.V2).arg(AVersion.V3).arg(AVersion.V4);
}

TVersionNumber TWebUpdate::InstalledVersion()
{
    return TWin32CL::GetFileVersion(TWin32CL::GetModuleName());
}

// --- the download -------------------------------------------------------------------------------

namespace {

// The state Fetch shares with its write callback during one transfer. File belongs to Fetch.
// TooLarge tells a transfer stopped by the limit from one stopped by a failed write, which libcurl
// reports alike.
struct TFetchTarget
{
    QFile *File = nullptr;
    qint64 MaxBytes = 0;
    qint64 Written = 0;
    bool TooLarge = false;
};

// Called by libcurl for each block received. Returning a count other than the one offered makes
// libcurl abort the transfer.
size_t WriteCapped(char *AData, size_t ASize, size_t ACount, void *ATarget)
{
    auto *target = static_cast<TFetchTarget *>(ATarget);
    const qint64 bytes = static_cast<qint64>(ASize * ACount);
    // Tested before writing, so the file never grows past the limit: with MaxBytes 100 and 90
    // written, a block of 20 is refused whole. This also covers servers that do not announce a
    // size.
    if (target->Written + bytes > target->MaxBytes) {
        target->TooLarge = true;
        return 0;
    }
    target->Written += bytes;
    return target->File->write(AData, bytes) == bytes ? ASize * ACount : 0;
}

// A file of at most AMaxBytes, read whole; false with AError when it cannot be read or is larger.
bool ReadSmallFile(const QString &AFileName, qint64 AMaxBytes, QByteArray &AData, QString &AError)
{
    QFile file(AFileName);
    if (!QFileInfo(AFileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        AError = AFileName + QStringLiteral(": ")
                 + (QFileInfo::exists(AFileName) ? file.errorString() : QStringLiteral("no such file"));
        return false;
    }
    // Asking for one byte more than allowed reveals a file that is too large without reading all
    // of it.
    AData = file.read(AMaxBytes + 1);
    if (AData.size() > AMaxBytes) {
        AError = QStringLiteral("%1: larger than %2 bytes.").arg(AFileName).arg(AMaxBytes);
        return false;
    }
    return true;
}

// The manifest of AFile under its own signature, its name AName and its version not older than
// AMinimum.
bool CheckManifest(const QString &AFile, const QString &AName, const TVersionNumber &AMinimum,
                   const QByteArray &AKey, TWebUpdate::TManifest &AManifest, QString &AError)
{
    const QString manifestFile = TWebUpdate::ManifestFileName(AFile);
    QByteArray manifest;
    QByteArray signature;
    if (!ReadSmallFile(manifestFile, TWebUpdate::MaxManifestBytes, manifest, AError)
        || !ReadSmallFile(TWebUpdate::SignatureFileName(manifestFile), TWebUpdate::MaxSignatureBytes, signature, AError))
        return false;
    QString reason;
    // The signature covers the raw bytes and is checked before parsing, so ParseManifest sees only
    // content signed with the key.
    if (!TWebUpdate::VerifySignature(reinterpret_cast<const uchar *>(manifest.constData()), manifest.size(), signature,
                                     AKey, reason)) {
        AError = manifestFile + QStringLiteral(": ") + reason;
        return false;
    }
    if (!TWebUpdate::ParseManifest(manifest, AManifest, reason)) {
        AError = manifestFile + QStringLiteral(": ") + reason;
        return false;
    }
    // A correctly signed manifest of another file would pass the checks so far; the name ties it
    // to the file that was asked for.
    if (AManifest.Name != AName) {
        AError = QStringLiteral("%1: the manifest is that of \"%2\", not of \"%3\".").arg(manifestFile, AManifest.Name, AName);
        return false;
    }
    if (TWebUpdate::IsOlder(AManifest.Version, AMinimum)) {
        AError = QStringLiteral("%1: version %2 is older than the installed %3.")
                     .arg(manifestFile, TWebUpdate::VersionText(AManifest.Version), TWebUpdate::VersionText(AMinimum));
        return false;
    }
    return true;
}

} // namespace

bool TWebUpdate::Fetch(const QString &AUrl, const QString &AFile, const QString &ACaFile, qint64 AMaxBytes,
                       QString &AError)
{
    // Has to come before curl_easy_init.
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
    TFetchTarget target{&file, AMaxBytes};
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so the request stays with the host in AUrl.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Makes HTTP statuses of 400 and above fail the transfer, instead of saving the server's error
    // page as the file.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteCapped);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &target);
    // A file that announces more is refused before it comes.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(AMaxBytes));
    if (!ACaFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    const CURLcode result = curl_easy_perform(handle);
    // Closing writes out what QFile still buffers, so that the checks, which open the file by
    // name, find all of it.
    file.close();
    if (result != CURLE_OK) {
        file.remove();
        // Two ways lead here: libcurl refused the announced size, or WriteCapped stopped the
        // transfer at the limit. Download looks for the words "the download was cut off" in this
        // message, so the wording must stay in step with it.
        if (target.TooLarge || result == CURLE_FILESIZE_EXCEEDED)
            AError = QStringLiteral("%1 is larger than %2 bytes; the download was cut off there.").arg(AUrl).arg(AMaxBytes);
        else
            AError = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        return false;
    }
    return true;
}

TWebUpdate::TDownload TWebUpdate::Download(const QString &AName, const QString &AFile, const TVersionNumber &AMinimum,
                                           QString &AError)
{
    const std::optional<QString> server = Setting(ServerSetting);
    if (!server) {
        AError = QStringLiteral("No update server is configured (deployment setting %1).").arg(ServerSetting);
        return TDownload::Failed;
    }
    // Without a usable key nothing could be verified, so this is settled before anything is
    // transferred.
    QByteArray key;
    if (!ReadPublicKey(key, AError))
        return TDownload::NotVerified;
    const QString caFile = Setting(CaFileSetting).value_or(QString());
    // The files arrive in a private folder beside their place and move there only as a set
    // that verifies.
    QTemporaryDir staging(QFileInfo(AFile).absolutePath() + QStringLiteral("/.webupdate-XXXXXX"));
    if (!staging.isValid()) {
        AError = staging.errorString();
        return TDownload::Failed;
    }
    const QString staged = QDir(staging.path()).filePath(AName);
    const QString manifest = ManifestFileName(staged);
    // Plain http is tried only after a transfer over https has failed. A set that arrives but does
    // not verify ends the download at once, without a second scheme.
    for (const QString &scheme : {QStringLiteral("https"), QStringLiteral("http")}) {
        const QString base = scheme + QStringLiteral("://") + *server + u'/';
        if (!Fetch(base + ManifestFileName(AName), manifest, caFile, MaxManifestBytes, AError)
            || !Fetch(base + SignatureFileName(ManifestFileName(AName)), SignatureFileName(manifest), caFile,
                      MaxSignatureBytes, AError))
            continue;
        TManifest expected;
        if (!CheckManifest(staged, AName, AMinimum, key, expected, AError))
            return TDownload::NotVerified;
        QString error;
        // The signed size serves as the limit, so a longer file is stopped on the way.
        if (!Fetch(base + AName, staged, caFile, expected.Size, error)) {
            AError = error;
            // Outgrowing the signed size means that the file is not the one the manifest
            // describes, hence NotVerified rather than a try with the next scheme.
            if (error.contains(QLatin1String("the download was cut off")))
                return TDownload::NotVerified;
            continue;
        }
        if (!Fetch(base + SignatureFileName(AName), SignatureFileName(staged), caFile, MaxSignatureBytes, AError))
            continue;
        // Checks the staged set as a whole, including the manifest again, before any file leaves
        // the staging folder.
        if (!VerifyUpdate(staged, AName, AMinimum, AError))
            return TDownload::NotVerified;
        for (const QString &file : CompanionFiles(AName)) {
            const QString target = QFileInfo(AFile).dir().filePath(file);
            // rename replaces an existing target in one step, but the four files move one after
            // another; a failure part way therefore leads to the removal below.
            if (::rename(QFile::encodeName(QDir(staging.path()).filePath(file)).constData(),
                         QFile::encodeName(target).constData())
                != 0) {
                AError = QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(strerror(errno)));
                for (const QString &placed : CompanionFiles(AFile))
                    QFile::remove(placed);
                return TDownload::Failed;
            }
        }
        return TDownload::Downloaded;
    }
    // Both schemes failed in transfer; AError holds the reason of the last attempt.
    return TDownload::Failed;
}

// --- the code signature -------------------------------------------------------------------------

bool TWebUpdate::IsSmallOrderKey(const QByteArray &AKey)
{
    // The encodings of the eight points of order 1, 2, 4 and 8 (the sign bit of x left out),
    // the two non-canonical ones among them included.
    static const char *const SmallOrder[] = {
        "0000000000000000000000000000000000000000000000000000000000000000",
        "0100000000000000000000000000000000000000000000000000000000000000",
        "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
        "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    };
    // Another length is not judged here. ReadPublicKey passes exactly 32 bytes.
    if (AKey.size() != 32)
        return false;
    QByteArray key = AKey;
    // The top bit of the last byte holds the sign of x. Clearing it (0xff becomes 0x7f) lets one
    // table entry match both signs.
    key[31] = static_cast<char>(key.at(31) & 0x7f);
    for (const char *point : SmallOrder) {
        if (key == QByteArray::fromHex(point))
            return true;
    }
    return false;
}

bool TWebUpdate::ReadPublicKey(QByteArray &AKey, QString &AError)
{
    const std::optional<QString> setting = Setting(PublicKeySetting);
    if (!setting) {
        AError = QStringLiteral("No public key is configured (deployment setting %1).").arg(PublicKeySetting);
        return false;
    }
    const QByteArray bytes = QByteArray::fromBase64(setting->toLatin1());
    QByteArray raw;
    // Two forms are accepted after base64 decoding: the bare 32 key bytes, or a DER-encoded public
    // key structure, from which the raw key is taken.
    if (bytes.size() == 32) {
        raw = bytes;
    } else {
        // d2i_PUBKEY moves the pointer it is given, so it gets a separate cursor.
        const auto *cursor = reinterpret_cast<const unsigned char *>(bytes.constData());
        const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &cursor, bytes.size()),
                                                                      &EVP_PKEY_free);
        size_t length = 32;
        raw.resize(32);
        if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519
            || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1
            || length != 32)
            raw.clear();
    }
    if (raw.isEmpty()) {
        AError = QStringLiteral("The public key of the deployment setting %1 is no Ed25519 key.").arg(PublicKeySetting);
        return false;
    }
    if (IsSmallOrderKey(raw)) {
        AError = QStringLiteral("The public key of the deployment setting %1 is a point of small order, with which any "
                                "file could pass as signed; it is refused.")
                     .arg(PublicKeySetting);
        return false;
    }
    // Set only after all checks, so AKey keeps its former value on failure.
    AKey = raw;
    return true;
}

bool TWebUpdate::VerifySignature(const uchar *AData, qint64 ASize, const QByteArray &ASignature,
                                 const QByteArray &APublicKey, QString &AError)
{
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        APublicKey.size() == 32
            ? EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char *>(APublicKey.constData()), 32)
            : nullptr,
        &EVP_PKEY_free);
    if (!key) {
        AError = QStringLiteral("The public key is no Ed25519 key.");
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL requires a null digest
    // here.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        AError = QStringLiteral("The signature check could not be set up.");
        return false;
    }
    // Gives an empty message a valid address: VerifyUpdate passes null for a file of 0 bytes.
    static const uchar none = 0;
    // Ed25519 takes the whole message in a single call and cannot be fed in pieces, which is why
    // callers need all the data in memory or mapped.
    const int result = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(ASignature.constData()),
                                        static_cast<size_t>(ASignature.size()), AData ? AData : &none,
                                        static_cast<size_t>(ASize));
    // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors, so anything but 1 is refused.
    if (result != 1) {
        AError = QStringLiteral("The signature does not match.");
        return false;
    }
    return true;
}

// Goes from cheap to costly: key and manifest, then size, then hash, then the file's own
// signature. The first failure ends it with AError set.
bool TWebUpdate::VerifyUpdate(const QString &AFile, const QString &AName, const TVersionNumber &AMinimum,
                              QString &AError, TManifest *AManifest)
{
    QByteArray key;
    if (!ReadPublicKey(key, AError))
        return false;
    TManifest manifest;
    if (!CheckManifest(AFile, AName, AMinimum, key, manifest, AError))
        return false;

    QFile file(AFile);
    if (!QFileInfo(AFile).isFile() || !file.open(QIODevice::ReadOnly)) {
        AError = AFile + QStringLiteral(": ")
                 + (QFileInfo::exists(AFile) ? file.errorString() : QStringLiteral("no such file"));
        return false;
    }
    // Spares hashing a file that cannot match, such as one cut short.
    if (file.size() != manifest.Size) {
        AError = QStringLiteral("%1: %2 bytes, where its manifest says %3.").arg(AFile).arg(file.size()).arg(manifest.Size);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end, so large files are hashed without being held in memory.
    if (!hash.addData(&file) || hash.result() != manifest.Sha256) {
        AError = AFile + QStringLiteral(": its SHA-256 is not the one its manifest names.");
        return false;
    }
    QByteArray signature;
    if (!ReadSmallFile(SignatureFileName(AFile), MaxSignatureBytes, signature, AError))
        return false;
    // The file's own signature over the file mapped into the address space, not read.
    const qint64 size = file.size();
    // A mapping of length 0 is an error on Linux, so an empty file skips it and goes on with null.
    uchar *data = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !data) {
        AError = AFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    QString reason;
    const bool verified = VerifySignature(data, size, signature, key, reason);
    // Unmapped before the result is looked at, so both outcomes release the mapping.
    if (data)
        file.unmap(data);
    if (!verified) {
        AError = AFile + QStringLiteral(": ") + reason;
        return false;
    }
    // The manifest is optional for the caller and handed over only when every check has passed.
    if (AManifest)
        *AManifest = manifest;
    return true;
}
