#pragma once

// The web update's parts below the model: the installation disc among the mounted volumes, the
// download of the update program from the update server, and the check of its code signature.
//
// The update server and the maker's public key are deployment settings (TDeploymentSettings),
// never values in the code:
//   WebUpdateServer     the server's host name, optionally with ":port"; the files lie at its
//                       root
//   WebUpdatePublicKey  the maker's Ed25519 public key, base64 of its 32 bytes or of its DER
//                       SubjectPublicKeyInfo (the body of its PEM form)
//   WebUpdateCaFile     optional: a certificate file trusted for the server besides the
//                       system's certificate authorities (a test server's own certificate)
//
// An update file (the update program, the installation archive) comes with three companions,
// all made by the maker with the same Ed25519 key, on the server, on a volume and in the
// program folder:
//   "<file>.sig"            the detached signature of the whole file
//   "<file>.manifest"       a small UTF-8 text, one "key=value" line each (LF or CR LF):
//                           Name=<file name>  Version=<a.b.c.d>  Size=<bytes>  SHA256=<64 hex>
//   "<file>.manifest.sig"   the detached signature of the manifest's bytes
// A file is taken only when both signatures verify, the manifest names the file, its size and
// SHA-256 match, and (for what arrives from the server or a volume) its version is not older
// than the installed one, so an older signed release cannot be replayed.

#include "framework/SystemTL.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TWebUpdate
{
public:
    TWebUpdate() = delete;

    static inline const QString ServerSetting = QStringLiteral("WebUpdateServer");
    static inline const QString PublicKeySetting = QStringLiteral("WebUpdatePublicKey");
    static inline const QString CaFileSetting = QStringLiteral("WebUpdateCaFile");
    // How long one transfer may take, and its connection.
    static constexpr long ConnectTimeoutSeconds = 30;
    static constexpr long TransferTimeoutSeconds = 900;

    static QString SignatureFileName(const QString &AFileName) { return AFileName + QStringLiteral(".sig"); }

    // --- the installation disc ------------------------------------------------------------------
    struct TVolume
    {
        QString MountPoint;
        QString FileSystem;
    };
    // The mounted volumes; the default reads the system's list (/proc/self/mounts).
    using TVolumeSource = std::function<QList<TVolume>()>;
    // Installs a source (tests); an empty one restores the system's list. Answers the previous.
    static TVolumeSource SetVolumeSource(TVolumeSource ASource);
    static QList<TVolume> MountedVolumes();
    // The mount point of the first volume of an optical file system (iso9660, udf) whose root
    // can be read; empty when there is none.
    static QString InstallationDisc();
    // The system's list in the format of /proc/self/mounts (octal escapes in the mount point).
    static QList<TVolume> ParseMounts(const QByteArray &AText);

    // --- the signed manifest --------------------------------------------------------------------
    static QString ManifestFileName(const QString &AFileName) { return AFileName + QStringLiteral(".manifest"); }
    // The file and its three companions.
    static QStringList CompanionFiles(const QString &AFileName);
    // The most a manifest or a signature file may hold; larger ones are refused unread.
    static constexpr qint64 MaxManifestBytes = 4096;
    static constexpr qint64 MaxSignatureBytes = 1024;

    struct TManifest
    {
        QString Name;
        TVersionNumber Version;
        qint64 Size = 0;
        QByteArray Sha256; // 32 bytes
    };
    // Reads a manifest's text; false with AError when it is not one (a key missing, repeated
    // or unknown, a value out of form).
    static bool ParseManifest(const QByteArray &AText, TManifest &AManifest, QString &AError);
    // Whether AVersion is older than AThan (the four numbers in order).
    static bool IsOlder(const TVersionNumber &AVersion, const TVersionNumber &AThan);
    static QString VersionText(const TVersionNumber &AVersion);
    // The installed release: the launcher's own version.
    static TVersionNumber InstalledVersion();

    // --- the download ---------------------------------------------------------------------------
    enum class TDownload
    {
        Downloaded,  // the file and its companions verified and are in place
        Failed,      // no server, or neither HTTPS nor HTTP delivered them: AError says why
        NotVerified, // they came, but do not verify: nothing was put in place
    };
    // Fetches the file AName and its companions from the root of the update server, over
    // HTTPS and, when that fails, over plain HTTP, into a private folder beside AFile: first
    // the manifest and its signature, which must verify (its version not older than
    // AMinimum) before the file is asked for; then the file, cut off at the manifest's size,
    // and its signature. Only a set that verifies whole is moved to AFile and its companions'
    // names; nothing else is left behind.
    static TDownload Download(const QString &AName, const QString &AFile, const TVersionNumber &AMinimum,
                              QString &AError);
    // One transfer of AUrl into AFile (replaced), cut off (and failed) beyond AMaxBytes;
    // ACaFile, when given, is trusted besides the system's authorities. Only http and https,
    // no redirects, an HTTP error status fails. A partial file is deleted. False with AError.
    static bool Fetch(const QString &AUrl, const QString &AFile, const QString &ACaFile, qint64 AMaxBytes,
                      QString &AError);

    // --- the code signature ---------------------------------------------------------------------
    // The maker's public key of the deployment, as its 32 raw bytes. False with AError when it
    // is missing, is no Ed25519 key, or is a point of small order (with such a key one trivial
    // signature would verify every file).
    static bool ReadPublicKey(QByteArray &AKey, QString &AError);
    static bool IsSmallOrderKey(const QByteArray &AKey);
    // The whole check of an update file AFile that must be named AName: the key, the
    // manifest's signature, its name and version (not older than AMinimum), the file's size
    // and SHA-256 (read in pieces) and the file's own signature (over the file mapped, not
    // read into memory). False with AError; the manifest in AManifest when given.
    static bool VerifyUpdate(const QString &AFile, const QString &AName, const TVersionNumber &AMinimum,
                             QString &AError, TManifest *AManifest = nullptr);
    // The check of one signature: APublicKey raw (32 bytes).
    static bool VerifySignature(const uchar *AData, qint64 ASize, const QByteArray &ASignature,
                                const QByteArray &APublicKey, QString &AError);
};
