#pragma once

// For test programs that start the stand-in for the suite's other programs (tools/standin): a
// temporary runtime folder, registry file and stand-in log, a fixed terminal, and an embedded
// database with its connection file that the test process and the stand-ins share. The
// stand-ins are started from the test program's folder, where the build links the stand-in
// under each program name (orvanta_standin_links); whatever still runs at the end is killed.

#include "services/LoginSMX.h"

#include "framework/FileCL.h"
#include "framework/SystemKL.h"

#include "platform/os/RuntimeFolder.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class StandinFixture : public TestDatabaseFixture
{
public:
    // The tables the settings service and the login read.
    static QStringList SettingsTables()
    {
        return {"HotelSetup", "HotelSetupValue", "HotelSetupValueXTab", "HotelSetupLog", "LogOrvanta",
                "HotelSetup_DefaultValues", "System", "Customer", "Personel", "PersonelDepartmentsXtab",
                "Departments", "PersonelAccess", "PersonnelLogInfo"};
    }
    // The terminal every process of the test publishes under.
    static inline const QString Terminal = QStringLiteral("STANDINDESK");
    // The longest real wait for a stand-in's event: far beyond what a start takes, so that
    // only a stand-in that never gets there fails the wait.
    static constexpr int EventWaitMs = 60000;

protected:
    explicit StandinFixture(const QStringList &tables = SettingsTables())
        : TestDatabaseFixture(tables),
          m_runtime("XDG_RUNTIME_DIR", m_dir.filePath("run").toUtf8()),
          m_registry("ORVANTA_REGISTRY", m_dir.filePath("registry.ini").toUtf8()),
          m_log("ORVANTA_STANDIN_LOG", m_dir.filePath("standin.log").toUtf8()),
          m_terminal("ORVANTA_TERMINAL", Terminal.toUtf8()),
          m_home("ORVANTA_HOME", m_database.Folder().toUtf8())
    {
        QDir().mkpath(m_dir.filePath("run"));
        QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The test process's own login works on the same terminal.
        m_previousTerminal = GetLoginSMX()->LoginInfo()->Terminal();
        GetLoginSMX()->LoginInfo()->SetTerminal(Terminal);
    }
    ~StandinFixture() override
    {
        GetLoginSMX()->LoginInfo()->SetTerminal(m_previousTerminal);
        for (const auto &process : m_processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(EventWaitMs);
            }
    }

    // Sets a hotel setting in the shared database (its search key).
    void Setting(const QString &ASearchKey, const QString &AValue)
    {
        m_database.Execute(QStringLiteral("DELETE FROM HotelSetup WHERE SearchKey = '%1'").arg(ASearchKey));
        m_database.Execute(
            QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('%1', '%2')").arg(ASearchKey, AValue));
    }

    // Starts the stand-in under a program name, with the options of ORVANTA_STANDIN_OPTIONS and
    // the arguments; AHome names another database folder. Answers the process.
    QProcess *Start(const QString &AProgramName, const QString &AOptions = QString(),
                    const QStringList &AArguments = {}, const QString &AHome = QString())
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ORVANTA_STANDIN_OPTIONS", AOptions);
        if (!AHome.isEmpty())
            environment.insert("ORVANTA_HOME", AHome);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(ProgramFile(AProgramName), AArguments);
        EXPECT_TRUE(process->waitForStarted(EventWaitMs)) << qPrintable(AProgramName);
        return Keep(std::move(process));
    }
    // Keeps a started process, to be killed at the end when still running.
    QProcess *Keep(std::unique_ptr<QProcess> AProcess)
    {
        m_pids[AProcess.get()] = AProcess->processId();
        m_processes.push_back(std::move(AProcess));
        return m_processes.back().get();
    }
    // The process id a process was started with (QProcess forgets it once the process ended).
    qint64 Pid(QProcess *AProcess) const
    {
        const auto found = m_pids.find(AProcess);
        return found == m_pids.end() ? 0 : found->second;
    }
    static QString ProgramFile(const QString &AProgramName) { return TFileCL::AppPath() + u'/' + AProgramName; }

    // The log's lines, in order (of one process when APid is given).
    QList<QJsonObject> Log(qint64 APid = 0) const
    {
        QFile file(m_dir.filePath("standin.log"));
        QList<QJsonObject> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (APid == 0 || object.value("pid").toInteger() == APid)
                lines.append(object);
        }
        return lines;
    }
    QString LogText() const
    {
        QFile file(m_dir.filePath("standin.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The events of a process, in order ("start", "published", "message", "end", ...).
    QStringList Events(qint64 APid) const
    {
        QStringList events;
        for (const QJsonObject &line : Log(APid))
            events << line.value("event").toString();
        return events;
    }
    // The first line of the event from the process, waited for (real time, while the
    // application's events are served); an empty object when it never came.
    QJsonObject WaitForEvent(qint64 APid, const QString &AEvent)
    {
        QJsonObject found;
        WaitUntil([&] {
            for (const QJsonObject &line : Log(APid))
                if (line.value("event").toString() == AEvent) {
                    found = line;
                    return true;
                }
            return false;
        });
        return found;
    }
    // Waits until the process has published (true) or ended (false).
    bool WaitPublished(QProcess *AProcess)
    {
        const qint64 pid = Pid(AProcess);
        bool published = false;
        WaitUntil([&] {
            const QStringList events = Events(pid);
            published = events.contains("published");
            return published || events.contains("end") || AProcess->state() == QProcess::NotRunning;
        });
        return published;
    }
    // Waits for the end of a process; its exit code, or -1 when it did not end. A process
    // whose end the event loop has already seen (while a wait served events) is not waited
    // for: waitForFinished answers false for it.
    int WaitEnded(QProcess *AProcess)
    {
        if (AProcess->state() != QProcess::NotRunning && !AProcess->waitForFinished(EventWaitMs))
            return -1;
        return AProcess->exitStatus() == QProcess::NormalExit ? AProcess->exitCode() : -1;
    }
    // Waits (real time, serving the application's events) until ACondition holds.
    static bool WaitUntil(const std::function<bool()> &ACondition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EventWaitMs);
        while (!ACondition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        return true;
    }
    // Kills the process with SIGKILL and waits for its end.
    void Kill(QProcess *AProcess)
    {
        ::kill(static_cast<pid_t>(Pid(AProcess)), SIGKILL);
        AProcess->waitForFinished(EventWaitMs);
    }

    TempDir m_dir;
    ScopedEnv m_runtime;
    ScopedEnv m_registry;
    ScopedEnv m_log;
    ScopedEnv m_terminal;
    ScopedEnv m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::map<QProcess *, qint64> m_pids;
    QString m_previousTerminal;
};
