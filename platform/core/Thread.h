#pragma once

#include "platform/core/Exception.h"
#include "platform/core/Object.h"

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

ORVANTA_DECLARE_EXCEPTION(EThread, Exception)

// The system's worker thread: derive from it and put the work in Execute.
//
// - A thread is created suspended; Start runs Execute on a new thread of the operating system.
//   Start raises EThread "Cannot call Start on a running or finished thread" the second time.
// - Terminate only sets a flag: Execute polls Terminated and returns when it is set.
// - An exception that leaves Execute ends the thread, never the program: it is kept in
//   FatalException for whoever looks after the thread.
// - WaitFor blocks until Execute has ended and answers ReturnValue. On the main thread it keeps
//   running the calls that workers hand to the main thread meanwhile (Synchronize, Queue), so a
//   main thread stopping a worker that waits in Synchronize does not deadlock. WaitFor raises
//   EThread for a thread not started, on the thread itself, and for a FreeOnTerminate thread
//   (which may be gone before the wait returns). On the main thread it runs, after the end, the
//   calls still waiting, so what the thread queued just before it ended is not lost when its
//   object is freed next.
// - FreeOnTerminate: the object deletes itself on its own thread once Execute has ended. Such a
//   thread is not touched after Start; the calls it queued that have not run yet go with it (see
//   below), so a call that must outlive it is queued with a null thread.
// - Destroying a started thread that has not ended terminates it and waits for it (WaitFor). A
//   derived class whose Execute uses the derived class's own members calls StopAndWait in its
//   own destructor, before those members go.
//
// Calls onto the main thread (the application's thread; without a Qt application object, the
// process's initial thread):
// - Synchronize runs the call on the main thread while the calling worker waits; an exception
//   the call raises is raised again in the worker. On the main thread the call runs at once.
// - Queue hands the call to the main thread and returns at once; the worker goes on. On the main
//   thread the call runs at once. An exception a queued call raises is given to the
//   queued-exception handler (SetQueuedExceptionHandler; by default a warning is logged), which
//   runs on the main thread and must not raise.
// - Calls run one at a time, in the order in which they were handed over, whenever the main
//   thread runs CheckSynchronize: the application's event loop does (each hand-over posts it an
//   event, as long as a Qt application object exists), and so does WaitFor on the main thread.
//   A main thread without a running event loop calls CheckSynchronize itself or waits with
//   WaitFor.
// - Calls tied to a thread (the member functions, or the static ones with a thread) that have
//   not run yet are dropped when that thread object is destroyed; a call handed over with a null
//   thread stays until it has run.
class TThread : public TObject
{
    ORVANTA_CLASS(TThread)
public:
    using TThreadMethod = std::function<void()>;
    using TQueuedExceptionHandler = std::function<void(std::exception_ptr)>;

    TThread();
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;
    ~TThread() override;

    void Start();
    void Terminate() { m_terminated.store(true); }
    bool Terminated() const { return m_terminated.load(); }
    int WaitFor();

    bool FreeOnTerminate() const { return m_freeOnTerminate.load(); }
    void SetFreeOnTerminate(bool value) { m_freeOnTerminate.store(value); }

    // Execute has been started and has ended.
    bool Finished() const;
    // The exception that ended Execute; null when it ended normally or has not ended.
    std::exception_ptr FatalException() const;
    int ReturnValue() const { return m_returnValue.load(); }

    void Synchronize(const TThreadMethod &method) { Synchronize(this, method); }
    void Queue(const TThreadMethod &method) { Queue(this, method); }
    static void Synchronize(TThread *thread, const TThreadMethod &method);
    static void Queue(TThread *thread, const TThreadMethod &method);

    // Runs the calls handed to the main thread, one after the other, including those handed over
    // while it runs; answers whether any ran. Only on the main thread (else EThread).
    static bool CheckSynchronize();
    static bool IsMainThread();
    // Replaces the handler of exceptions raised by queued calls (an empty one restores the
    // default, a logged warning). Answers the handler before.
    static TQueuedExceptionHandler SetQueuedExceptionHandler(TQueuedExceptionHandler handler);

protected:
    // The thread's work, run on the new thread.
    virtual void Execute() = 0;
    void SetReturnValue(int value) { m_returnValue.store(value); }
    // When the thread has started, has not ended and this is not the thread itself: Terminate,
    // then wait for the end as WaitFor does (also for a FreeOnTerminate thread). Else nothing.
    void StopAndWait();

private:
    static void Run(TThread *thread);
    bool RunsOnThisThread() const;
    // Blocks until Execute has ended; on the main thread it runs the handed-over calls meanwhile,
    // and once more after the end.
    void WaitUntilFinished();

    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_freeOnTerminate{false};
    std::atomic<int> m_returnValue{0};
    // Guarded by the process-wide lock of the main-thread calls.
    bool m_started = false;
    bool m_finished = false;
    std::exception_ptr m_fatalException;
};
