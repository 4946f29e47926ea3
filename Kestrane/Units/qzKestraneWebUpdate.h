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
// A program's signature is a detached Ed25519 signature of the whole file, stored beside it as
// "<program>.sig" on the server, on the disc and in the program folder.

#include <QByteArray>
#include <QList>
#include <QString>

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

    // --- the download ---------------------------------------------------------------------------
    // Fetches the file AName and its signature from the root of the update server into AFile
    // and SignatureFileName(AFile): over HTTPS, and when that fails over plain HTTP. False
    // with AError (the last failure's text; the missing setting's name when no server is
    // configured) when both fail; then neither file is left behind.
    static bool Download(const QString &AName, const QString &AFile, QString &AError);
    // One transfer of AUrl into AFile (replaced); ACaFile, when given, is trusted besides the
    // system's authorities. Only http and https, no redirects, an HTTP error status fails. A
    // partial file is deleted. False with AError.
    static bool Fetch(const QString &AUrl, const QString &AFile, const QString &ACaFile, QString &AError);

    // --- the code signature ---------------------------------------------------------------------
    // Whether SignatureFileName(AFile) is a valid signature of AFile under the deployment's
    // public key. False with AError when it is not, or either file, or the key, is missing.
    static bool Verify(const QString &AFile, QString &AError);
    // The check itself: APublicKey raw (32 bytes) or DER.
    static bool VerifySignature(const QByteArray &AData, const QByteArray &ASignature, const QByteArray &APublicKey,
                                QString &AError);
};
