// The launcher program as a process of its own on a virtual X display, its main window closed
// the way a window manager closes a window: a WM_DELETE_WINDOW request to its top-level window.

#include "Kestrane/Units/MaxInstanceDM.h"
#include "framework/CurrentModuleCL.h"
#include "platform/os/ProgramMessages.h"
#include "services/ProgramHandles.h"

#include "../KestraneProcess.h"
#include "support/DemoDatabase.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include "XWindows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>


#include <chrono>
#include <functional>
#include <vector>

namespace {

bool WaitUntil(const std::function<bool()> &ACondition, std::chrono::seconds ATimeout = std::chrono::seconds(120))
{
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    while (!ACondition() && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(50);
    return ACondition();
}

// A virtual X display of its own (Xvfb picks a free display number and reports it).
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted(60000))
            return;
        QByteArray number;
        WaitUntil([&] {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() != QProcess::Running;
        });
        if (number.trimmed().isEmpty())
            return;
        m_name = ":" + number.trimmed();
        m_display = XWindows::OpenDisplay(m_name.toStdString());
    }
    ~VirtualDisplay()
    {
        if (m_display)
            XWindows::CloseDisplay(m_display);
        m_server.terminate();
        if (!m_server.waitForFinished(30000))
            m_server.kill();
        m_server.waitForFinished(30000);
    }

    XWindows::TDisplay *display() const { return m_display; }
    QByteArray name() const { return m_name; }

    // The top-level windows of the process APid that take WM_DELETE_WINDOW.
    std::vector<unsigned long> ClosableWindowsOf(qint64 APid) const
    {
        return XWindows::ClosableWindowsOf(m_display, APid);
    }
    unsigned long LargestOf(const std::vector<unsigned long> &AWindows) const
    {
        return XWindows::LargestOf(m_display, AWindows);
    }
    // What a window manager sends when the user closes a window.
    void SendDeleteWindow(unsigned long AWindow) const { XWindows::SendDeleteWindow(m_display, AWindow); }

private:
    QProcess m_server;
    QByteArray m_name;
    XWindows::TDisplay *m_display = nullptr;
};

class KestraneWindowCloseTest : public TDemoDatabaseFixture
{
protected:
    KestraneWindowCloseTest()
    {
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
    }

    KestraneTestEnvironment m_environment;
};

} // namespace

// The close request of the window manager on the backdrop ends the program as the exit tile
// does: exit code 0, the lock, the instance slot and the published handle given back.
TEST_F(KestraneWindowCloseTest, TheWindowManagersCloseRequestEndsTheProgram)
{
    VirtualDisplay display;
    ASSERT_NE(display.display(), nullptr) << "no virtual X display";
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display.name()));
    // No session bus for the launcher on the test's display: without one, the X11 platform's
    // bus library would try to launch one through the display and keeps a buffer for good.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(ORVANTA_KESTRANE_PROGRAM, {QStringLiteral("NOPIC")});
    ASSERT_TRUE(program.waitForStarted(60000));
    const qint64 pid = program.processId();
    int64_t handle = 0;
    std::vector<unsigned long> windows;
    ASSERT_TRUE(WaitUntil([&] {
        handle = ProgramHandles::ReadHandle(DemoTerminal, TDmMaxInstance::LauncherTitle);
        windows = display.ClosableWindowsOf(pid);
        return (handle == pid && IsWindow(handle) && !windows.empty()) || program.state() != QProcess::Running;
    }));
    ASSERT_EQ(program.state(), QProcess::Running);
    // The backdrop: the launcher's main window, over the whole screen (a pin pad beside the
    // login frame is a small tool window).
    const unsigned long backdrop = display.LargestOf(windows);
    EXPECT_FALSE(KestraneLockFree());

    display.SendDeleteWindow(backdrop);
    const bool ended = program.waitForFinished(120000);
    if (!ended) {
        program.kill();
        program.waitForFinished(30000);
    }
    ASSERT_TRUE(ended) << "the launcher lived on after its window was closed";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(KestraneLockFree());
    EXPECT_TRUE(KestraneSlotFree());
    EXPECT_FALSE(IsWindow(handle));
}
