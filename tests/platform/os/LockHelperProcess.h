#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>

#include <gtest/gtest.h>

// The helper program of these tests (helper/LockHelper.cpp) in a process of its own, with the
// environment of the test (XDG_RUNTIME_DIR, ORVANTA_REGISTRY) as it is when started. Waits are
// generous limits for a loaded machine, not measured times.
class LockHelperProcess
{
public:
    explicit LockHelperProcess(const QStringList &args)
    {
        m_process.setProgram(QStringLiteral(ORVANTA_LOCK_HELPER));
        m_process.setArguments(args);
        m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(30000)) << m_process.errorString().toStdString();
    }
    ~LockHelperProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    LockHelperProcess(const LockHelperProcess &) = delete;
    LockHelperProcess &operator=(const LockHelperProcess &) = delete;

    // The next line the helper reports (without its line break); empty when it ended first.
    QString Line(int waitMs = 120000)
    {
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(waitMs))
                break;
        }
        if (!m_process.canReadLine()) {
            ADD_FAILURE() << "the helper reported nothing";
            return QString();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Asks the helper to give its lock or slot back and to end.
    void Release()
    {
        m_process.write("release\n");
        EXPECT_EQ(Line(), QStringLiteral("released"));
        EXPECT_TRUE(m_process.waitForFinished(30000));
    }

    // Ends the helper with SIGKILL and waits until it is gone.
    void Kill()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        EXPECT_TRUE(m_process.waitForFinished(30000));
    }

    // Waits until the helper has ended; its exit code.
    int Finish()
    {
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(120000));
        return m_process.exitCode();
    }

private:
    QProcess m_process;
};
