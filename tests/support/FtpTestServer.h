#pragma once

#include "SmtpTestServer.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

// A loopback FTP server of the test's own (tests/support/ftp_test_server.py over pyftpdlib,
// run by the system's Python): it listens on 127.0.0.1 on a free port with one account whose
// home folder the test reads (Home()), records the commands it receives, and is stopped by
// its process id with the object. Its TLS uses the SMTP kit's certificate for "localhost"
// and 127.0.0.1 (SmtpTestCertificates::Bundle() trusts it).
class FtpTestServer
{
public:
    struct Options
    {
        // tls (explicit TLS required), plain (no TLS at all) or readonly (tls, and the account
        // may not write).
        QString Mode = QStringLiteral("tls");
        QString User = QStringLiteral("pictures");
        QString Password;
    };

    explicit FtpTestServer(const Options &options)
    {
        const SmtpTestCertificates &certificates = SmtpTestCertificates::Get();
        if (!certificates.Error().isEmpty()) {
            m_error = certificates.Error();
            return;
        }
        QDir(m_home.path()).mkpath(QStringLiteral("home"));
        const QStringList arguments{QStringLiteral(ORVANTA_TEST_SOURCE_DIR "/tests/support/ftp_test_server.py"),
                                    QStringLiteral("--mode"), options.Mode, QStringLiteral("--home"), Home(),
                                    QStringLiteral("--log"), m_home.filePath(QStringLiteral("commands.jsonl")),
                                    QStringLiteral("--user"), options.User, QStringLiteral("--password"),
                                    options.Password, QStringLiteral("--cert"), certificates.LocalCert(),
                                    QStringLiteral("--key"), certificates.LocalKey()};
        // The system's interpreter, which has the distribution's pyftpdlib.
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
    ~FtpTestServer() { Stop(); }
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    bool IsRunning() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    // Why the server is not running.
    QString Error() const { return m_error; }
    int Port() const { return m_port; }
    // The account's home folder.
    QString Home() const { return m_home.filePath(QStringLiteral("home")); }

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

    // The commands received, in order: their names (never their arguments) and whether the
    // control connection was under TLS then.
    struct Command
    {
        QString Name;
        bool Tls = false;
    };
    QList<Command> Commands() const
    {
        QList<Command> commands;
        QFile file(m_home.filePath(QStringLiteral("commands.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return commands;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            commands.append({record.value(QStringLiteral("cmd")).toString(), record.value(QStringLiteral("tls")).toBool()});
        }
        return commands;
    }
    QStringList CommandNames() const
    {
        QStringList names;
        for (const Command &command : Commands())
            names << command.Name;
        return names;
    }

private:
    TempDir m_home;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};
