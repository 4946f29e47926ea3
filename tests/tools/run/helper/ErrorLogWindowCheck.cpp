// Started by the run command in the launcher's place: opens the error-log viewer as the launcher's
// "View events" tile does, waits until the window manager has framed and maximized it, asks the
// window manager to close it (_NET_CLOSE_WINDOW, the request its title bar's close button makes,
// which the window manager passes on as WM_DELETE_WINDOW), and waits until the viewer has freed
// itself. Each step is one JSON line in the file named by ORVANTA_WINDOW_CHECK_LOG; the exit code
// is 0 when every step held, 1 when not.
#include "Kestrane/Units.h"
#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

QJsonObject Rect(const QRect &ARect)
{
    return {{QStringLiteral("x"), ARect.x()},
            {QStringLiteral("y"), ARect.y()},
            {QStringLiteral("width"), ARect.width()},
            {QStringLiteral("height"), ARect.height()}};
}

// Runs the event loop until ACondition holds or 20 s have passed.
bool WaitUntil(const std::function<bool()> &ACondition)
{
    QDeadlineTimer deadline(20000);
    while (!ACondition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

xcb_atom_t Atom(xcb_connection_t *AConnection, const char *AName)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        AConnection, xcb_intern_atom(AConnection, 0, static_cast<uint16_t>(std::strlen(AName)), AName), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The window manager's close request for AWindow, sent to the root window as a pager would.
bool RequestClose(xcb_window_t AWindow)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = AWindow;
    event.type = Atom(connection, "_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a pager: the user's own request
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TUnitList units;
    RegisterKestraneUnits(units);
    TUnitScope running(units);

    QFile log(qEnvironmentVariable("ORVANTA_WINDOW_CHECK_LOG"));
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return 2;
    const auto step = [&log](const QString &AStep, QJsonObject ALine) {
        ALine.insert(QStringLiteral("step"), AStep);
        log.write(QJsonDocument(ALine).toJson(QJsonDocument::Compact) + '\n');
        log.flush();
    };
    step(QStringLiteral("start"), {{QStringLiteral("platform"), QGuiApplication::platformName()}});

    // As the launcher's service item opens it.
    QPointer<TfrmErrorLogView> view = new TfrmErrorLogView(TfrmErrorLogView::TOwner::Application);
    view->SetColor(7930048);
    view->setWindowState(Qt::WindowMaximized);
    view->show();

    const QRect screen = view->screen()->availableGeometry();
    // Maximized by the window manager: the frame covers the screen, with a title bar above the
    // viewer's own area.
    const bool maximized = WaitUntil([&] {
        return view && view->isVisible() && view->frameGeometry() == screen && view->geometry().top() > screen.top();
    });
    step(QStringLiteral("shown"), {{QStringLiteral("maximized"), maximized},
                                   {QStringLiteral("title"), view ? view->windowTitle() : QString()},
                                   {QStringLiteral("state"), view ? static_cast<int>(view->windowState()) : -1},
                                   {QStringLiteral("screen"), Rect(screen)},
                                   {QStringLiteral("frame"), Rect(view ? view->frameGeometry() : QRect())},
                                   {QStringLiteral("geometry"), Rect(view ? view->geometry() : QRect())}});

    const bool requested = view && RequestClose(static_cast<xcb_window_t>(view->winId()));
    const bool closed = requested && WaitUntil([&] { return view.isNull(); });
    step(QStringLiteral("closed"), {{QStringLiteral("requested"), requested}, {QStringLiteral("closed"), closed}});
    delete view;
    return maximized && closed ? 0 : 1;
}
