#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

// A loopback server of the tests: a Python script of tests/support, run by the system's
// interpreter (/usr/bin/python3, which has the distribution's server modules), that prints
// "PORT <n>" once it listens on 127.0.0.1. It is stopped by its process id with the object.
class ScriptServer
{
public:
    // Starts tests/support/AScript with AArguments and waits for its port.
    ScriptServer(const QString &AScript, const QStringList &AArguments)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(ORVANTA_TEST_SOURCE_DIR "/tests/support/") + AScript} + AArguments);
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
    // A server that could not start, for the reason given.
    explicit ScriptServer(QString AError) : m_error(std::move(AError)) {}
    ~ScriptServer() { Stop(); }
    ScriptServer(const ScriptServer &) = delete;
    ScriptServer &operator=(const ScriptServer &) = delete;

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

    // The JSON objects of a file of one object a line (the servers' records), oldest first.
    static QList<QJsonObject> ReadJsonLines(const QString &AFileName)
    {
        QList<QJsonObject> records;
        QFile file(AFileName);
        if (!file.open(QIODevice::ReadOnly))
            return records;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                records.append(QJsonDocument::fromJson(line).object());
        }
        return records;
    }

private:
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};
