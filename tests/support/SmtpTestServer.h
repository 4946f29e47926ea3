#pragma once

#include "ScriptServer.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <csignal>
#include <memory>

// The certificates of the loopback SMTP server, made once per test program with the openssl
// command: a self-signed one for "localhost" and 127.0.0.1, and one for another host name
// ("mail.other.example"). Bundle() holds both, as the extra CA file of a client that trusts
// them.
class SmtpTestCertificates
{
public:
    static const SmtpTestCertificates &Get()
    {
        static const SmtpTestCertificates certificates;
        return certificates;
    }

    QString LocalCert() const { return m_dir.filePath(QStringLiteral("local.pem")); }
    QString LocalKey() const { return m_dir.filePath(QStringLiteral("local.key")); }
    QString OtherCert() const { return m_dir.filePath(QStringLiteral("other.pem")); }
    QString OtherKey() const { return m_dir.filePath(QStringLiteral("other.key")); }
    QString Bundle() const { return m_dir.filePath(QStringLiteral("bundle.pem")); }
    // Empty when the certificates were made.
    QString Error() const { return m_error; }

private:
    SmtpTestCertificates()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty()) {
            m_error = QStringLiteral("the openssl command is not installed");
            return;
        }
        if (!Make(openssl, QStringLiteral("local"), QStringLiteral("localhost"),
                  QStringLiteral("DNS:localhost,IP:127.0.0.1"))
            || !Make(openssl, QStringLiteral("other"), QStringLiteral("mail.other.example"),
                     QStringLiteral("DNS:mail.other.example")))
            return;
        QByteArray bundle;
        for (const QString &name : {LocalCert(), OtherCert()}) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                bundle += file.readAll();
        }
        m_dir.writeFile(QStringLiteral("bundle.pem"), bundle);
    }

    bool Make(const QString &openssl, const QString &name, const QString &commonName, const QString &altNames)
    {
        QProcess process;
        process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
                                QStringLiteral("subjectAltName=") + altNames, QStringLiteral("-keyout"),
                                m_dir.filePath(name + QStringLiteral(".key")), QStringLiteral("-out"),
                                m_dir.filePath(name + QStringLiteral(".pem"))});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            m_error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
            return false;
        }
        return true;
    }

    TempDir m_dir;
    QString m_error;
};

// A loopback SMTP server of the test's own (tests/support/smtp_test_server.py over aiosmtpd,
// run by the system's Python): it listens on 127.0.0.1 on a free port, spools what it
// receives to a temporary folder, and is stopped by its process id with the object.
class SmtpTestServer
{
public:
    struct Options
    {
        // plain, auth, starttls, offer, implicit, reject or stall (see the script).
        QString Mode = QStringLiteral("plain");
        // The login the server accepts.
        QString User;
        QString Password;
        // Recipients refused with 550 (mode reject).
        QStringList Refuse;
        // The TLS modes present the certificate for another host name.
        bool OtherHostCertificate = false;
    };

    explicit SmtpTestServer(const Options &options) : m_server(Start(options, m_spool)) {}

    bool IsRunning() const { return m_server->IsRunning(); }
    // Why the server is not running.
    QString Error() const { return m_server->Error(); }
    int Port() const { return m_server->Port(); }
    // Stops the server by its process id and waits for it.
    void Stop() { m_server->Stop(); }

    // The messages received, oldest first: their envelope and login, and their bytes.
    QList<QJsonObject> Mails() const
    {
        QList<QJsonObject> mails;
        for (int n = 1; QFile::exists(MailFile(n, QStringLiteral("json"))); ++n) {
            QFile file(MailFile(n, QStringLiteral("json")));
            file.open(QIODevice::ReadOnly);
            mails.append(QJsonDocument::fromJson(file.readAll()).object());
        }
        return mails;
    }
    QByteArray MailBytes(int index) const
    {
        QFile file(MailFile(index + 1, QStringLiteral("eml")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every login attempt: mechanism, user, password, tls, accepted.
    QList<QJsonObject> LoginAttempts() const { return ReadLines(QStringLiteral("auth.jsonl")); }

    // Everything the clients sent, and what of it came under TLS.
    struct Chunk
    {
        bool Tls = false;
        QByteArray Data;
    };
    QList<Chunk> Wire() const
    {
        QList<Chunk> chunks;
        for (const QJsonObject &record : ReadLines(QStringLiteral("wire.jsonl")))
            chunks.append({record.value(QStringLiteral("tls")).toBool(),
                           QByteArray::fromBase64(record.value(QStringLiteral("data")).toString().toLatin1())});
        return chunks;
    }

private:
    static std::unique_ptr<ScriptServer> Start(const Options &options, const TempDir &spool)
    {
        const SmtpTestCertificates &certificates = SmtpTestCertificates::Get();
        if (!certificates.Error().isEmpty())
            return std::make_unique<ScriptServer>(certificates.Error());
        QStringList arguments{QStringLiteral("--mode"), options.Mode, QStringLiteral("--spool"), spool.path(),
                              QStringLiteral("--cert"),
                              options.OtherHostCertificate ? certificates.OtherCert() : certificates.LocalCert(),
                              QStringLiteral("--key"),
                              options.OtherHostCertificate ? certificates.OtherKey() : certificates.LocalKey(),
                              QStringLiteral("--user"), options.User, QStringLiteral("--password"),
                              options.Password};
        for (const QString &address : options.Refuse)
            arguments << QStringLiteral("--refuse") << address;
        return std::make_unique<ScriptServer>(QStringLiteral("smtp_test_server.py"), arguments);
    }
    QString MailFile(int n, const QString &extension) const
    {
        return m_spool.filePath(QStringLiteral("mail-%1.%2").arg(n).arg(extension));
    }
    QList<QJsonObject> ReadLines(const QString &name) const { return ScriptServer::ReadJsonLines(m_spool.filePath(name)); }

    TempDir m_spool;
    std::unique_ptr<ScriptServer> m_server;
};
