#pragma once

// The web update's files as the maker makes them, for the tests: an update file's detached
// signature "<file>.sig", its manifest "<file>.manifest" (name, version, size, SHA-256) and the
// manifest's signature "<file>.manifest.sig", all with an Ed25519 key of the test's own made
// with the openssl program.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace WebUpdateSigning {

// Runs openssl with the arguments in AFolder and answers its output; fails the test when it fails.
inline QByteArray OpenSsl(const QString &AFolder, const QStringList &AArguments)
{
    QProcess process;
    process.setWorkingDirectory(AFolder);
    process.start(QStringLiteral("openssl"), AArguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// A new maker's key in AKeyFile; answers the base64 of its public key's DER form, the value
// of the deployment setting.
inline QString MakeKey(const QString &AKeyFile)
{
    const QString folder = QFileInfo(AKeyFile).absolutePath();
    OpenSsl(folder, {"genpkey", "-algorithm", "ed25519", "-out", AKeyFile});
    return QString::fromLatin1(OpenSsl(folder, {"pkey", "-in", AKeyFile, "-pubout", "-outform", "DER"}).toBase64());
}

// Signs the file AFile with the key AKeyFile into "<AFile>.sig".
inline void SignFile(const QString &AFile, const QString &AKeyFile)
{
    OpenSsl(QFileInfo(AFile).absolutePath(),
            {"pkeyutl", "-sign", "-inkey", AKeyFile, "-rawin", "-in", AFile, "-out", AFile + QStringLiteral(".sig")});
}

// The manifest text of AFile as the maker writes it.
inline QByteArray ManifestOf(const QString &AFile, const QString &AVersion, const QString &AName = QString())
{
    QFile file(AFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AFile.toStdString();
    const QByteArray bytes = file.readAll();
    return "Name=" + (AName.isEmpty() ? QFileInfo(AFile).fileName() : AName).toUtf8() + "\nVersion="
           + AVersion.toUtf8() + "\nSize=" + QByteArray::number(bytes.size()) + "\nSHA256="
           + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\n";
}

// Writes AText as the manifest of AFile and signs it with AKeyFile (none when empty).
inline void WriteManifest(const QString &AFile, const QByteArray &AText, const QString &AKeyFile)
{
    QFile manifest(AFile + QStringLiteral(".manifest"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
    manifest.write(AText);
    manifest.close();
    if (!AKeyFile.isEmpty())
        SignFile(manifest.fileName(), AKeyFile);
}

// The file's signature, its manifest of version AVersion and the manifest's signature.
inline void SignUpdate(const QString &AFile, const QString &AKeyFile, const QString &AVersion = QStringLiteral("3.2.0.0"))
{
    SignFile(AFile, AKeyFile);
    WriteManifest(AFile, ManifestOf(AFile, AVersion), AKeyFile);
}

// The file and its three companions.
inline QStringList UpdateFiles(const QString &AFile)
{
    return {AFile, AFile + QStringLiteral(".sig"), AFile + QStringLiteral(".manifest"),
            AFile + QStringLiteral(".manifest.sig")};
}

} // namespace WebUpdateSigning
