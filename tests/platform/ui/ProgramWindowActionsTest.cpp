/*
 * Drives the window actions through the message server of the test's own process. The fixture
 * installs the handlers and starts the server in a temporary runtime directory; Ask sends a
 * request to the current process and returns the numeric answer. The tests then compare that
 * answer with the state of real widgets, with a registered main window or with none.
 */
#include "platform/ui/ProgramWindowActions.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using K = TProgramMessageKind;

// The window actions as another program asks for them: through this program's own server.
class ProgramWindowActions : public ::testing::Test
{
protected:
    ProgramWindowActions() : m_xdg("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()))
    {
        TProgramWindowActions::Install();
        TProgramMessageServer::Start(QStringLiteral("Ui"));
    }
    ~ProgramWindowActions() override
    {
        // Server, main window and handlers are static state that would outlive the fixture. The
        // window registered by a test is a local already destroyed here, so the pointer to it has
        // to be cleared.
        TProgramMessageServer::Stop();
        TProgramWindowActions::SetMainWindow(nullptr);
        for (uint32_t kind = 1; kind <= 7; ++kind)
            TProgramMessageServer::SetHandler(static_cast<K>(kind), {});
    }

    static int64_t Ask(K AKind, const QByteArray &APayload = QByteArray())
    {
        // Delivery and answer are separate: Ok() says that the message got through, while Value
        // may be 0 for an action that was not carried out.
        const TProgramMessageResult result = SendProgramMessage(QCoreApplication::applicationPid(), AKind, APayload);
        EXPECT_TRUE(result.Ok()) << ProgramMessageFailureText(result.Failure).toStdString();
        // Lets pending window events run before the caller looks at the widget.
        QCoreApplication::processEvents();
        return result.Value;
    }

    // Must stay above m_xdg: members are initialised in declaration order, and m_xdg takes this
    // directory's path. On destruction the variable is restored before the directory goes.
    TempDir m_dir;
    ScopedEnv m_xdg;
};

TEST_F(ProgramWindowActions, ActivateRestoresAMinimizedWindow)
{
    QWidget window;
    TProgramWindowActions::SetMainWindow(&window);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    EXPECT_EQ(Ask(K::pmkActivate), 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    // A window minimized from maximized comes back maximized.
    window.showMaximized();
    window.showMinimized();
    // Qt keeps the maximized flag beside the minimized one, so clearing just the latter brings the
    // window back maximized.
    EXPECT_EQ(Ask(K::pmkActivate), 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isMaximized());
}

TEST_F(ProgramWindowActions, ShowWindowCommands)
{
    QWidget window;
    TProgramWindowActions::SetMainWindow(&window);
    struct Case {
        const char *name;
        Qt::WindowStates before;
        bool shownBefore;
        int32_t command;
        int64_t answer;
        Qt::WindowStates after;
    };
    const Case cases[] = {
        {"maximized", Qt::WindowNoState, true, swMaximized, 1, Qt::WindowMaximized},
        {"normal from maximized", Qt::WindowMaximized, true, swNormal, 1, Qt::WindowNoState},
        {"normal from minimized", Qt::WindowMinimized, true, swNormal, 1, Qt::WindowNoState},
        {"restore from minimized", Qt::WindowMinimized, true, swRestore, 1, Qt::WindowNoState},
        {"restore from maximized", Qt::WindowMaximized, true, swRestore, 1, Qt::WindowNoState},
        {"show a hidden window", Qt::WindowNoState, false, swShow, 1, Qt::WindowNoState},
        {"show a hidden window without activating it", Qt::WindowNoState, false, swShowNoActivate, 1, Qt::WindowNoState},
        {"an unknown command does nothing", Qt::WindowMaximized, true, 2, 0, Qt::WindowMaximized},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding first gives each case a known start, whatever state the case before left.
        window.hide();
        window.setWindowState(c.before);
        if (c.shownBefore)
            window.show();
        EXPECT_EQ(Ask(K::pmkShowWindow, ShowWindowPayload(c.command)), c.answer);
        // The mask drops the active flag, which windowState() may also contain and which the cases
        // do not specify.
        EXPECT_EQ(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), c.after);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(ProgramWindowActions, QueryStateReportsVisibleAndMinimizedAsTheyAre)
{
    QWidget window;
    TProgramWindowActions::SetMainWindow(&window);
    EXPECT_EQ(Ask(K::pmkQueryState), 0);
    window.show();
    EXPECT_EQ(Ask(K::pmkQueryState), QueryStateVisible);
    window.showMinimized();
    // Minimizing does not hide a window in Qt, so both bits are set.
    EXPECT_EQ(Ask(K::pmkQueryState), QueryStateVisible | QueryStateMinimized);
    window.showNormal();
    EXPECT_EQ(Ask(K::pmkQueryState), QueryStateVisible);
    window.hide();
    EXPECT_EQ(Ask(K::pmkQueryState), 0);
}

TEST_F(ProgramWindowActions, WithoutARegisteredMainWindowTheVisibleTopLevelWindowIsUsed)
{
    EXPECT_EQ(Ask(K::pmkActivate), 0) << "no window at all";
    QWidget hidden;
    QWidget shown;
    shown.showMinimized();
    // An active window takes precedence if the platform reports one; otherwise the shown window is
    // expected, though the hidden one was created first.
    EXPECT_EQ(TProgramWindowActions::TargetWindow(), QApplication::activeWindow() ? QApplication::activeWindow() : &shown);
    // Bringing to the foreground does not restore a minimized window. The same request answers 1
    // at the end, after pmkActivate has restored it.
    EXPECT_EQ(Ask(K::pmkSetForeground), 0) << "still minimized";
    EXPECT_EQ(Ask(K::pmkActivate), 1);
    EXPECT_FALSE(shown.isMinimized());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_EQ(Ask(K::pmkNcActivate, NcActivatePayload(true)), 1);
    EXPECT_EQ(Ask(K::pmkSetForeground), 1);
}

} // namespace
