#pragma once

#include "ScriptServer.h"
#include "SmtpTestServer.h"
#include "TempDir.h"

#include <QDir>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A loopback FTP server of the test's own (tests/support/ftp_test_server.py over pyftpdlib):
// one account whose home folder the test reads (Home()); it records the commands it receives.
// Its TLS uses the SMTP kit's certificate for "localhost" and 127.0.0.1, which
// SmtpTestCertificates::Bundle() trusts.
class FtpTestServer
{
public:
    struct Options
    {
        // tls (explicit TLS required on the control and the data connections), plain (no TLS
        // at all) or readonly (tls, and the account may only change folder, list and read).
        QString Mode = QStringLiteral("tls");
        QString User = QStringLiteral("pictures");
        QString Password;
    };

    explicit FtpTestServer(const Options &options) : m_server(Start(options, m_dir)) {}

    bool IsRunning() const { return m_server->IsRunning(); }
    // Why the server is not running.
    QString Error() const { return m_server->Error(); }
    int Port() const { return m_server->Port(); }
    // Stops the server by its process id and waits for it.
    void Stop() { m_server->Stop(); }
    // The account's home folder.
    QString Home() const { return HomeOf(m_dir); }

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
        for (const QJsonObject &record : ScriptServer::ReadJsonLines(m_dir.filePath(QStringLiteral("commands.jsonl"))))
            commands.append({record.value(QStringLiteral("cmd")).toString(), record.value(QStringLiteral("tls")).toBool()});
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
    static QString HomeOf(const TempDir &dir) { return dir.filePath(QStringLiteral("home")); }

    static std::unique_ptr<ScriptServer> Start(const Options &options, const TempDir &dir)
    {
        const SmtpTestCertificates &certificates = SmtpTestCertificates::Get();
        if (!certificates.Error().isEmpty())
            return std::make_unique<ScriptServer>(certificates.Error());
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        return std::make_unique<ScriptServer>(
            QStringLiteral("ftp_test_server.py"),
            QStringList{QStringLiteral("--mode"), options.Mode, QStringLiteral("--home"), HomeOf(dir),
                        QStringLiteral("--log"), dir.filePath(QStringLiteral("commands.jsonl")),
                        QStringLiteral("--user"), options.User, QStringLiteral("--password"), options.Password,
                        QStringLiteral("--cert"), certificates.LocalCert(), QStringLiteral("--key"),
                        certificates.LocalKey()});
    }

    TempDir m_dir;
    std::unique_ptr<ScriptServer> m_server;
};
