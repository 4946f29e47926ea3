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
// ("/EWS/Exchange.asmx") that answer canned success, or the error the test asks for. It
// records every request, and is stopped by its process id with the object.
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
    };

    // The server description its answers carry.
    static QString Version() { return QStringLiteral("15.20.7452.28 (V2018_01_08)"); }

    explicit HttpsTestServer(const Options &options)
    {
        const SmtpTestCertificates &certificates = SmtpTestCertificates::Get();
        if (!certificates.Error().isEmpty()) {
            m_error = certificates.Error();
            return;
        }
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(ORVANTA_TEST_SOURCE_DIR "/tests/support/https_test_server.py"),
                         QStringLiteral("--spool"), m_spool.path(), QStringLiteral("--cert"), certificates.LocalCert(),
                         QStringLiteral("--key"), certificates.LocalKey(), QStringLiteral("--token"), options.Token,
                         QStringLiteral("--store"), options.Store, QStringLiteral("--fail"), options.Fail});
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
    ~HttpsTestServer() { Stop(); }
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    bool IsRunning() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    QString Error() const { return m_error; }
    int Port() const { return m_port; }
    // "https://localhost:<port><APath>".
    QString Url(const QString &APath) const { return QStringLiteral("https://localhost:%1%2").arg(m_port).arg(APath); }
    QString TokenUrl() const { return Url(QStringLiteral("/token")); }
    QString ServiceUrl() const { return Url(QStringLiteral("/EWS/Exchange.asmx")); }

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
        QFile file(m_spool.filePath(QStringLiteral("requests.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return requests;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            requests.append({record.value(QStringLiteral("method")).toString(),
                             record.value(QStringLiteral("path")).toString(),
                             record.value(QStringLiteral("headers")).toObject(),
                             QByteArray::fromBase64(record.value(QStringLiteral("body")).toString().toLatin1())});
        }
        return requests;
    }

private:
    TempDir m_spool;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};
