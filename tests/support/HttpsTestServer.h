#pragma once

#include "SmtpTestServer.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <csignal>

// A loopback HTTPS server of the test's own (tests/support/https_test_server.py over the
// standard library, run by the system's Python) with the SMTP kit's certificate for
// "localhost": an OAuth 2 token endpoint ("/token") and an Exchange Web Services endpoint
// ("/EWS/Exchange.asmx") that answer canned success, or the error the test asks for, and the
// files of a folder for GET requests. It records every request, and is stopped by its process
// id with the object.
class HttpsTestServer
{
public:
    struct Options
    {
        // "" for success; "oauth", "401", "fault:<Operation>" or "error:<Operation>" (see the script).
        QString Fail;
        // The access token the token endpoint hands out.
        QString Token = QStringLiteral("test-access-token");
        // The display name of the mailbox's root folder.
        QString Store = QStringLiteral("Reception Mailbox");
        // A folder whose files GET requests are answered with ("/<name>"); none when empty.
        QString Files;
    };

    // The server description its answers carry.
    static QString Version() { return QStringLiteral("15.20.7452.28 (V2018_01_08)"); }

    explicit HttpsTestServer(const Options &options) : m_server(Start(options, m_spool)) {}

    bool IsRunning() const { return m_server->IsRunning(); }
    QString Error() const { return m_server->Error(); }
    int Port() const { return m_server->Port(); }
    // "https://localhost:<port><APath>".
    QString Url(const QString &APath) const { return QStringLiteral("https://localhost:%1%2").arg(Port()).arg(APath); }
    QString TokenUrl() const { return Url(QStringLiteral("/token")); }
    QString ServiceUrl() const { return Url(QStringLiteral("/EWS/Exchange.asmx")); }

    void Stop() { m_server->Stop(); }

    struct Request
    {
        QString Method;
        QString Path;
        QJsonObject Headers;
        QByteArray Body;

        // The value of a header, its name in any case.
        QString Header(const QString &AName) const
        {
            for (auto it = Headers.begin(); it != Headers.end(); ++it) {
                if (it.key().compare(AName, Qt::CaseInsensitive) == 0)
                    return it.value().toString();
            }
            return {};
        }
    };

    // Every request received, oldest first.
    QList<Request> Requests() const
    {
        QList<Request> requests;
        for (const QJsonObject &record : ScriptServer::ReadJsonLines(m_spool.filePath(QStringLiteral("requests.jsonl"))))
            requests.append({record.value(QStringLiteral("method")).toString(),
                             record.value(QStringLiteral("path")).toString(),
                             record.value(QStringLiteral("headers")).toObject(),
                             QByteArray::fromBase64(record.value(QStringLiteral("body")).toString().toLatin1())});
        return requests;
    }

private:
    static std::unique_ptr<ScriptServer> Start(const Options &options, const TempDir &spool)
    {
        const SmtpTestCertificates &certificates = SmtpTestCertificates::Get();
        if (!certificates.Error().isEmpty())
            return std::make_unique<ScriptServer>(certificates.Error());
        return std::make_unique<ScriptServer>(
            QStringLiteral("https_test_server.py"),
            QStringList{QStringLiteral("--spool"), spool.path(), QStringLiteral("--cert"), certificates.LocalCert(),
                        QStringLiteral("--key"), certificates.LocalKey(), QStringLiteral("--token"), options.Token,
                        QStringLiteral("--store"), options.Store, QStringLiteral("--fail"), options.Fail,
                        QStringLiteral("--files"), options.Files});
    }

    TempDir m_spool;
    std::unique_ptr<ScriptServer> m_server;
};
