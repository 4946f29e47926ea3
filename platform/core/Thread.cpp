#include "platform/core/Thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include <sys/types.h>
#include <unistd.h>

namespace {

// One call handed to the main thread.
struct TMainThreadCall
{
    TThread *thread = nullptr;
    TThread::TThreadMethod method;
    bool synchronous = false;
    // Synchronous calls: set on the main thread when the call has run, under the lock.
    bool done = false;
    std::exception_ptr exception;
};

// The calls waiting for the main thread, and the state of every thread's start and end: one
// lock and one condition, so that a main-thread wait can wake for either.
struct TMainThreadCalls
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<TMainThreadCall>> pending;
    // An event that runs CheckSynchronize is posted to the application and has not run yet.
    bool wakePosted = false;
    TThread::TQueuedExceptionHandler queuedExceptionHandler;
};

// Never freed: a thread that frees itself may still end while the program exits.
TMainThreadCalls &Calls()
{
    static auto *calls = new TMainThreadCalls;
    return *calls;
}

// Hands Call to the main thread and, when an application exists and no wake-up is on its way,
// posts one to its event loop.
void HandOver(std::shared_ptr<TMainThreadCall> call)
{
    TMainThreadCalls &calls = Calls();
    QCoreApplication *app = QCoreApplication::instance();
    bool post = false;
    {
        std::lock_guard lock(calls.mutex);
        calls.pending.push_back(std::move(call));
        if (app && !calls.wakePosted) {
            calls.wakePosted = true;
            post = true;
        }
    }
    calls.changed.notify_all();
    if (post)
        QMetaObject::invokeMethod(
            app,
            [] {
                try {
                    TThread::CheckSynchronize();
                } catch (const std::exception &e) {
                    qWarning("Calls handed to the main thread: %s", e.what());
                }
            },
            Qt::QueuedConnection);
}

void HandleQueuedException(std::exception_ptr exception)
{
    TThread::TQueuedExceptionHandler handler;
    {
        std::lock_guard lock(Calls().mutex);
        handler = Calls().queuedExceptionHandler;
    }
    if (handler) {
        handler(exception);
        return;
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &e) {
        qWarning("A call queued for the main thread raised: %s", e.what());
    } catch (...) {
        qWarning("A call queued for the main thread raised an exception");
    }
}

} // namespace

TThread::TThread() = default;

TThread::~TThread()
{
    StopAndWait();
    TMainThreadCalls &calls = Calls();
    if (m_thread.joinable()) {
        if (RunsOnThisThread())
            m_thread.detach();
        else
            m_thread.join();
    }
    std::lock_guard lock(calls.mutex);
    std::erase_if(calls.pending, [this](const std::shared_ptr<TMainThreadCall> &call) {
        return call->thread == this && !call->synchronous;
    });
}

void TThread::StopAndWait()
{
    bool running;
    {
        std::lock_guard lock(Calls().mutex);
        running = m_started && !m_finished;
    }
    if (!running || RunsOnThisThread())
        return;
    Terminate();
    WaitUntilFinished();
}

void TThread::Start()
{
    std::lock_guard lock(Calls().mutex);
    if (m_started)
        throw EThread(QStringLiteral("Cannot call Start on a running or finished thread"));
    // Under the lock: the new thread records its end under it too, so a thread that frees
    // itself cannot go before m_thread is set.
    m_thread = std::thread(&TThread::Run, this);
    m_started = true;
}

void TThread::Run(TThread *thread)
{
    thread->m_threadId.store(std::this_thread::get_id());
    std::exception_ptr fatal;
    try {
        if (!thread->Terminated())
            thread->Execute();
    } catch (...) {
        fatal = std::current_exception();
    }
    TMainThreadCalls &calls = Calls();
    bool freeIt;
    {
        std::lock_guard lock(calls.mutex);
        // Moved, not copied: an exception's reference count lives in the uninstrumented C++
        // run-time library, so no thread but the owner's may drop a reference late.
        thread->m_fatalException = std::move(fatal);
        thread->m_finished = true;
        freeIt = thread->m_freeOnTerminate.load();
    }
    calls.changed.notify_all();
    if (freeIt)
        delete thread;
}

bool TThread::RunsOnThisThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

int TThread::WaitFor()
{
    {
        std::lock_guard lock(Calls().mutex);
        if (!m_started)
            throw EThread(QStringLiteral("Cannot wait for a thread that has not been started"));
    }
    if (RunsOnThisThread())
        throw EThread(QStringLiteral("A thread cannot wait for itself"));
    if (FreeOnTerminate())
        throw EThread(QStringLiteral("Cannot wait for a thread that frees itself"));
    WaitUntilFinished();
    return ReturnValue();
}

void TThread::WaitUntilFinished()
{
    TMainThreadCalls &calls = Calls();
    if (!IsMainThread()) {
        std::unique_lock lock(calls.mutex);
        calls.changed.wait(lock, [this] { return m_finished; });
        return;
    }
    for (;;) {
        CheckSynchronize();
        std::unique_lock lock(calls.mutex);
        calls.changed.wait(lock, [this, &calls] { return m_finished || !calls.pending.empty(); });
        if (m_finished)
            break;
    }
    // What the thread handed over just before it ended runs now, before its object may go.
    CheckSynchronize();
}

bool TThread::Finished() const
{
    std::lock_guard lock(Calls().mutex);
    return m_finished;
}

std::exception_ptr TThread::FatalException() const
{
    std::lock_guard lock(Calls().mutex);
    return m_fatalException;
}

void TThread::Synchronize(TThread *thread, const TThreadMethod &method)
{
    if (IsMainThread()) {
        method();
        return;
    }
    auto call = std::make_shared<TMainThreadCall>();
    call->thread = thread;
    call->method = method;
    call->synchronous = true;
    HandOver(call);
    TMainThreadCalls &calls = Calls();
    std::exception_ptr exception;
    {
        std::unique_lock lock(calls.mutex);
        calls.changed.wait(lock, [&call] { return call->done; });
        exception = std::move(call->exception);
    }
    if (exception)
        std::rethrow_exception(exception);
}

void TThread::Queue(TThread *thread, const TThreadMethod &method)
{
    if (IsMainThread()) {
        method();
        return;
    }
    auto call = std::make_shared<TMainThreadCall>();
    call->thread = thread;
    call->method = method;
    HandOver(std::move(call));
}

bool TThread::CheckSynchronize()
{
    if (!IsMainThread())
        throw EThread(QStringLiteral("CheckSynchronize called from a thread that is not the main thread"));
    TMainThreadCalls &calls = Calls();
    {
        std::lock_guard lock(calls.mutex);
        calls.wakePosted = false;
    }
    bool ran = false;
    for (;;) {
        std::shared_ptr<TMainThreadCall> call;
        {
            std::lock_guard lock(calls.mutex);
            if (calls.pending.empty())
                break;
            // One at a time: a call that waits for another thread runs the later calls itself,
            // and they must not overtake the ones still here.
            call = calls.pending.front();
            calls.pending.pop_front();
        }
        ran = true;
        std::exception_ptr exception;
        try {
            call->method();
        } catch (...) {
            exception = std::current_exception();
        }
        if (call->synchronous) {
            {
                std::lock_guard lock(calls.mutex);
                // Handed over, so that only the waiting worker holds the exception now.
                call->exception = std::move(exception);
                call->done = true;
            }
            calls.changed.notify_all();
        } else if (exception) {
            HandleQueuedException(exception);
        }
    }
    return ran;
}

bool TThread::IsMainThread()
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return gettid() == getpid();
}

TThread::TQueuedExceptionHandler TThread::SetQueuedExceptionHandler(TQueuedExceptionHandler handler)
{
    std::lock_guard lock(Calls().mutex);
    std::swap(Calls().queuedExceptionHandler, handler);
    return handler;
}
