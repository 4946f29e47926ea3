/*
 * Carries out window requests that arrive as program messages. Install binds each message kind to
 * a handler that looks up the target window and passes it to the matching action, together with
 * the command or flag decoded from the payload. The actions share two helpers, one that clears the
 * minimized state and one that shows, raises and activates. They answer 0 for a null window, so
 * the handlers need no check of their own.
 */
#include "platform/ui/ProgramWindowActions.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

// The QPointer turns null when the window is destroyed, which lets TargetWindow fall back instead
// of using a dangling pointer.
QPointer<QWidget> &MainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Leaves out top-level widgets such as menus and tool tips, which are windows to Qt but not ones
// to raise for another program.
bool IsProgramWindow(const QWidget *AWidget)
{
    const Qt::WindowType type = AWidget->windowType();
    return AWidget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop
           && type != Qt::SplashScreen;
}

void Unminimize(QWidget *AWindow)
{
    // Clears just the minimized flag, so a window that was maximized before it was minimized comes
    // back maximized.
    if (AWindow->isMinimized())
        AWindow->setWindowState(AWindow->windowState() & ~Qt::WindowMinimized);
}

void BringToFront(QWidget *AWindow)
{
    AWindow->show();
    AWindow->raise();
    AWindow->activateWindow();
}

} // namespace

void TProgramWindowActions::SetMainWindow(QWidget *AWindow)
{
    MainWindow() = AWindow;
}

QWidget *TProgramWindowActions::TargetWindow()
{
    if (QWidget *window = MainWindow())
        return window;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && IsProgramWindow(widget))
            return widget;
    return nullptr;
}

int64_t TProgramWindowActions::Activate(QWidget *AWindow)
{
    if (!AWindow)
        return 0;
    Unminimize(AWindow);
    BringToFront(AWindow);
    return 1;
}

int64_t TProgramWindowActions::ShowWindow(QWidget *AWindow, int32_t ACommand)
{
    if (!AWindow)
        return 0;
    switch (ACommand) {
    case swNormal:
        AWindow->showNormal();
        BringToFront(AWindow);
        return 1;
    case swMaximized:
        AWindow->showMaximized();
        BringToFront(AWindow);
        return 1;
    case swShow:
        BringToFront(AWindow);
        return 1;
    case swShowNoActivate:
        // A window already visible is left as it is. Otherwise the attribute is set just for this
        // show and then put back, so later shows activate as they did before.
        if (!AWindow->isVisible()) {
            const bool before = AWindow->testAttribute(Qt::WA_ShowWithoutActivating);
            AWindow->setAttribute(Qt::WA_ShowWithoutActivating, true);
            AWindow->show();
            AWindow->setAttribute(Qt::WA_ShowWithoutActivating, before);
        }
        return 1;
    case swRestore:
        // The minimized case comes first: a window both minimized and maximized becomes maximized
        // again, and a second swRestore then takes it to its normal size.
        if (AWindow->isMinimized())
            Unminimize(AWindow);
        else if (AWindow->isMaximized() || AWindow->isFullScreen())
            AWindow->showNormal();
        BringToFront(AWindow);
        return 1;
    default:
        return 0;
    }
}

int64_t TProgramWindowActions::NcActivate(QWidget *AWindow, bool AActive)
{
    if (!AWindow)
        return 0;
    if (AActive)
        AWindow->activateWindow();
    return 1;
}

int64_t TProgramWindowActions::SetForeground(QWidget *AWindow)
{
    if (!AWindow)
        return 0;
    BringToFront(AWindow);
    // BringToFront does not clear the minimized flag itself, so a window that stays minimized
    // answers 0.
    return AWindow->isVisible() && !AWindow->isMinimized() ? 1 : 0;
}

int64_t TProgramWindowActions::QueryState(QWidget *AWindow)
{
    if (!AWindow)
        return 0;
    // A window that is visible and minimized reports both bits.
    return (AWindow->isVisible() ? QueryStateVisible : 0) | (AWindow->isMinimized() ? QueryStateMinimized : 0);
}

// The target is looked up for each message, so SetMainWindow may be called before or after this.
void TProgramWindowActions::Install()
{
    using K = TProgramMessageKind;
    TProgramMessageServer::SetHandler(K::pmkActivate, [](const QByteArray &) { return Activate(TargetWindow()); });
    TProgramMessageServer::SetHandler(K::pmkShowWindow, [](const QByteArray &APayload) {
        return ShowWindow(TargetWindow(), ShowWindowCommand(APayload));
    });
    TProgramMessageServer::SetHandler(K::pmkNcActivate, [](const QByteArray &APayload) {
        return NcActivate(TargetWindow(), NcActivateFlag(APayload));
    });
    TProgramMessageServer::SetHandler(K::pmkSetForeground, [](const QByteArray &) { return SetForeground(TargetWindow()); });
    TProgramMessageServer::SetHandler(K::pmkQueryState, [](const QByteArray &) { return QueryState(TargetWindow()); });
}
