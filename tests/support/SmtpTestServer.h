#pragma once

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
        // plain, auth, starttls, implicit, reject or stall (see the script).
        QString Mode = QStringLiteral("plain");
        // The login the server accepts.
        QString User;
        QString Password;
        // Recipients refused with 550 (mode reject).
        QStringList Refuse;
        // The TLS modes present the certificate for another host name.
        bool OtherHostCertificate = false;
    };

    explicit SmtpTestServer(const Options &options)
    {
        const SmtpTestCertificates &certificates = SmtpTestCertificates::Get();
        if (!certificates.Error().isEmpty()) {
            m_error = certificates.Error();
            return;
        }
        QStringList arguments{QStringLiteral(ORVANTA_TEST_SOURCE_DIR "/tests/support/smtp_test_server.py"),
                              QStringLiteral("--mode"), options.Mode, QStringLiteral("--spool"), m_spool.path(),
                              QStringLiteral("--cert"),
                              options.OtherHostCertificate ? certificates.OtherCert() : certificates.LocalCert(),
                              QStringLiteral("--key"),
                              options.OtherHostCertificate ? certificates.OtherKey() : certificates.LocalKey(),
                              QStringLiteral("--user"), options.User, QStringLiteral("--password"),
                              options.Password};
        for (const QString &address : options.Refuse)
            arguments << QStringLiteral("--refuse") << address;
        // The system's interpreter, which has the distribution's aiosmtpd.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(30000)) {
            m_error = QStringLiteral("the server script did not start: ") + m_process.errorString();
            return;
        }
        QByteArray output;
        while (!output.contains('\n') && m_process.waitForReadyRead(30000))
            output += m_process.readAllStandardOutput();
        const QByteArray line = output.left(output.indexOf('\n')).trimmed();
        if (!line.startsWith("PORT ")) {
            m_error = QStringLiteral("the server script did not report its port: ")
                      + QString::fromLocal8Bit(output + m_process.readAllStandardError());
            Stop();
            return;
        }
        m_port = line.mid(5).toInt();
    }
    ~SmtpTestServer() { Stop(); }
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    bool IsRunning() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    // Why the server is not running.
    QString Error() const { return m_error; }
    int Port() const { return m_port; }

    // Stops the server by its process id and waits for it.
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000)) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
            m_process.waitForFinished(10000);
        }
    }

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
    QString MailFile(int n, const QString &extension) const
    {
        return m_spool.filePath(QStringLiteral("mail-%1.%2").arg(n).arg(extension));
    }
    QList<QJsonObject> ReadLines(const QString &name) const
    {
        QList<QJsonObject> records;
        QFile file(m_spool.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return records;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                records.append(QJsonDocument::fromJson(line).object());
        }
        return records;
    }

    TempDir m_spool;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};
