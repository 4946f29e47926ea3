/*
 * Stops exceptions at the event loop's edge, where notify wraps the delivery of each event. What
 * it catches goes to one process-wide handler, shared by all threads under a mutex, or to standard
 * error when none is set.
 */
#include "platform/ui/Application.h"

#include "platform/core/Exception.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex HandlerMutex;
TApplication::TExceptionHandler Handler;

// The default handler: the message on standard error.
void WriteMessage(const std::exception_ptr &AException)
{
    QByteArray message;
    try {
        std::rethrow_exception(AException);
    } catch (const Exception &e) {
        message = e.Message().toLocal8Bit();
    } catch (const std::exception &e) {
        message = e.what();
    } catch (...) {
        message = "Unknown exception";
    }
    std::fprintf(stderr, "Unhandled exception in an event handler: %s\n", message.constData());
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void TApplication::SetExceptionHandler(TExceptionHandler AHandler)
{
    std::lock_guard lock(HandlerMutex);
    Handler = std::move(AHandler);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // EAbort has to be caught ahead of the catch-all, or it would be reported like the rest.
        // After any exception the event counts as not handled.
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        return false;
    } catch (...) {
        TExceptionHandler handler;
        {
            // The handler is copied under the lock and called outside it, so it may itself call
            // SetExceptionHandler without deadlocking on this non-recursive mutex.
            std::lock_guard lock(HandlerMutex);
            handler = Handler;
        }
        try {
            if (handler)
                handler(std::current_exception());
            else
                WriteMessage(std::current_exception());
        } catch (...) {
            // A handler that fails must not end the program either.
        }
        return false;
    }
}
