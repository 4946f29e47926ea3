#include "platform/core/ApplicationTerminate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

namespace {

std::atomic<bool> TerminateRequested{false};

} // namespace

void TApplicationTerminate::Terminate()
{
    TerminateRequested.store(true);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Only a running loop is asked: QCoreApplication::exit without one would make every event
    // loop started later return at once, and announce the program's end (aboutToQuit).
    QMetaObject::invokeMethod(
        app,
        [app] {
            if (app->thread()->loopLevel() > 0)
                QCoreApplication::exit(0);
        },
        Qt::AutoConnection);
}

bool TApplicationTerminate::Terminated()
{
    return TerminateRequested.load();
}

void TApplicationTerminate::Reset()
{
    TerminateRequested.store(false);
}
