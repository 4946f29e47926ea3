/*
 * Runs TThread through its contract: calls handed to the main thread, termination, exceptions,
 * self-freeing and refused misuse. A case is a plain function that starts one or more TTestThread
 * objects, whose work is a lambda, and checks what the lambda left in local variables. The test
 * body runs on the main thread, so handed-over calls wait until the case serves them through
 * WaitFor, the event loop or the thread's destructor. Latches hold the main thread back without
 * serving those calls, which makes the order predictable. The parameterized ThreadTest runs the
 * functions listed in Cases.
 */
#include "platform/core/Thread.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A thread whose work is a function, for the cases below.
class TTestThread : public TThread
{
    ORVANTA_CLASS(TTestThread)
public:
    using TBody = std::function<void(TTestThread &)>;
    // The promise is optional and stays the caller's; it must outlive the thread object, whose
    // destructor fulfils it.
    explicit TTestThread(TBody body, std::promise<std::thread::id> *freed = nullptr)
        : m_body(std::move(body)), m_freed(freed)
    {
    }
    ~TTestThread() override
    {
        // The worker must have ended before m_body is destroyed, and that happens right after this
        // destructor body. Leaving it to the base destructor would be too late: Execute could
        // still be running a function that is gone.
        StopAndWait();
        if (m_freed)
            m_freed->set_value(std::this_thread::get_id());
    }
    void Return(int value) { SetReturnValue(value); }

protected:
    void Execute() override { m_body(*this); }

private:
    TBody m_body;
    std::promise<std::thread::id> *m_freed;
};

// Pairs a test function with the name it is shown under.
struct ThreadCase
{
    const char *name;
    std::function<void()> run;
};

void SynchronizeRunsOnTheMainThreadAndRaisesInTheWorker()
{
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id ranOn;
    std::string caught;
    int answer = 0;
    TTestThread thread([&](TTestThread &self) {
        self.Synchronize([&] { answer = 42; });
        try {
            // Synchronize blocks the worker until the call has run, so the exception can be
            // carried back and raised here, in the worker. As it is caught, FatalException stays
            // empty.
            self.Synchronize([&] {
                ranOn = std::this_thread::get_id();
                throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
            });
        } catch (const EConvertError &e) {
            caught = e.what();
        }
    });
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ranOn, main);
    EXPECT_EQ(caught, "'x' is not a valid integer value");
    EXPECT_FALSE(thread.FatalException());
}

void QueueReturnsAtOnceAndCallsRunInOrder()
{
    std::vector<int> order; // main thread only
    std::atomic<int> ran{0};
    // Waiting on a latch blocks the main thread without running queued calls; WaitFor would run
    // them and spoil the check that nothing has run yet.
    std::latch queued(1);
    bool ranBeforeReturn = true;
    TTestThread thread([&](TTestThread &self) {
        for (int i = 1; i <= 3; ++i)
            self.Queue([&, i] {
                order.push_back(i);
                ++ran;
            });
        // Read on the worker while the main thread is still held at the latch, so a nonzero count
        // would mean that Queue ran the call itself.
        ranBeforeReturn = ran.load() != 0;
        queued.count_down();
        // A later synchronous call does not overtake the queued ones.
        self.Synchronize([&] { order.push_back(4); });
    });
    thread.Start();
    queued.wait();
    EXPECT_TRUE(order.empty());
    thread.WaitFor();
    EXPECT_FALSE(ranBeforeReturn);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

void QueuedCallsRunInTheEventLoop()
{
    std::vector<int> order;
    std::latch queued(1);
    TTestThread thread([&](TTestThread &self) {
        self.Queue([&] { order.push_back(1); });
        // A call can also be queued without naming a thread; it keeps its place behind the earlier
        // one.
        TThread::Queue(nullptr, [&] { order.push_back(2); });
        queued.count_down();
    });
    thread.Start();
    queued.wait();
    EXPECT_TRUE(order.empty());
    // The event loop has to run both calls on its own, so this comes before WaitFor, which would
    // serve them too.
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    thread.WaitFor();
}

void WaitForServesAWorkerWaitingInSynchronize()
{
    int calls = 0;
    std::latch entering(1);
    TTestThread thread([&](TTestThread &self) {
        entering.count_down();
        // The worker keeps blocking in Synchronize while the main thread sits in WaitFor. Without
        // WaitFor serving the calls, both would wait forever. The third call sets Terminated and
        // so ends the loop.
        while (!self.Terminated())
            self.Synchronize([&] {
                if (++calls == 3)
                    self.Terminate();
            });
    });
    thread.Start();
    entering.wait();
    thread.WaitFor();
    EXPECT_EQ(calls, 3);
}

void DestroyingARunningThreadStopsItWhileItSynchronizes()
{
    std::latch entering(1);
    // Declared outside the block because calls still arrive while the thread is being destroyed.
    int calls = 0;
    {
        TTestThread thread([&](TTestThread &self) {
            entering.count_down();
            while (!self.Terminated())
                self.Synchronize([&] { ++calls; });
        });
        thread.Start();
        entering.wait();
        // Going out of scope terminates the thread and serves its Synchronize until it ends.
    }
    // Getting here at all is the main result: a destructor that merely waited would hang on the
    // worker's pending call.
    EXPECT_TRUE(TThread::IsMainThread());
}

void TerminateIsSeenByAPollingExecute()
{
    std::latch started(1);
    TTestThread thread([&](TTestThread &self) {
        started.count_down();
        while (!self.Terminated())
            std::this_thread::yield();
        self.Return(7);
    });
    thread.Start();
    started.wait();
    // The body cannot leave its loop before Terminate, so this check does not race with the
    // worker.
    EXPECT_FALSE(thread.Finished());
    thread.Terminate();
    EXPECT_EQ(thread.WaitFor(), 7);
    EXPECT_TRUE(thread.Finished());
}

void FreeOnTerminateFreesTheObjectOnItsThread()
{
    std::promise<std::thread::id> freed;
    std::future<std::thread::id> freedOn = freed.get_future();
    std::atomic<bool> executed{false};
    // From Start on the object belongs to its own thread and may vanish at once, so the case
    // touches only the promise and the flag afterwards.
    auto *thread = new TTestThread([&](TTestThread &) { executed = true; }, &freed);
    thread->SetFreeOnTerminate(true);
    thread->Start();
    // Blocks until the destructor has reported the thread it ran on; the body had set the flag
    // before that.
    const std::thread::id on = freedOn.get();
    EXPECT_TRUE(executed.load());
    EXPECT_NE(on, std::this_thread::get_id());
}

void AnExceptionLeavingExecuteEndsOnlyTheThread()
{
    // Covers the platform's own exceptions and plain standard ones, since both must be kept in
    // FatalException with their type intact.
    for (const bool systemException : {true, false}) {
        TTestThread thread([systemException](TTestThread &) {
            if (systemException)
                throw EConvertError(QStringLiteral("bad"));
            throw std::runtime_error("worse");
        });
        thread.Start();
        thread.WaitFor();
        EXPECT_TRUE(thread.Finished());
        ASSERT_TRUE(thread.FatalException());
        try {
            std::rethrow_exception(thread.FatalException());
        } catch (const EConvertError &e) {
            EXPECT_TRUE(systemException);
            EXPECT_STREQ(e.what(), "bad");
        } catch (const std::runtime_error &e) {
            EXPECT_FALSE(systemException);
            EXPECT_STREQ(e.what(), "worse");
        }
    }
}

void AQueuedCallsExceptionGoesToTheHandler()
{
    std::vector<std::string> handled;
    // The handler is global and captures a local vector, so the previous one is put back before
    // the case returns.
    TThread::TQueuedExceptionHandler before = TThread::SetQueuedExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            handled.push_back(x.what());
        }
    });
    bool after = false;
    TTestThread thread([&](TTestThread &self) {
        self.Queue([] { throw EInvalidOperation(QStringLiteral("queued")); });
        // The failure of one queued call must not stop the calls behind it.
        self.Queue([&] { after = true; });
    });
    thread.Start();
    thread.WaitFor();
    TThread::SetQueuedExceptionHandler(before);
    EXPECT_EQ(handled, (std::vector<std::string>{"queued"}));
    EXPECT_TRUE(after);
}

void MisuseIsRefused()
{
    TTestThread thread([](TTestThread &self) {
        try {
            // A thread waiting for itself would never finish, so the call is refused.
            self.WaitFor();
        } catch (const EThread &) {
            self.Return(1);
        }
        try {
            // Queued calls belong to the main thread, so a worker may not serve them. The last
            // return value wins, hence the 2 expected below.
            TThread::CheckSynchronize();
        } catch (const EThread &) {
            self.Return(2);
        }
    });
    // A thread that was not started cannot be waited for, and one that was started cannot be
    // started again.
    EXPECT_THROW(thread.WaitFor(), EThread);
    thread.Start();
    EXPECT_THROW(thread.Start(), EThread);
    EXPECT_EQ(thread.WaitFor(), 2);
}

// A new case function runs only when it is listed here.
const ThreadCase Cases[] = {
    {"SynchronizeRunsOnTheMainThreadAndRaisesInTheWorker", SynchronizeRunsOnTheMainThreadAndRaisesInTheWorker},
    {"QueueReturnsAtOnceAndCallsRunInOrder", QueueReturnsAtOnceAndCallsRunInOrder},
    {"QueuedCallsRunInTheEventLoop", QueuedCallsRunInTheEventLoop},
    {"WaitForServesAWorkerWaitingInSynchronize", WaitForServesAWorkerWaitingInSynchronize},
    {"DestroyingARunningThreadStopsItWhileItSynchronizes", DestroyingARunningThreadStopsItWhileItSynchronizes},
    {"TerminateIsSeenByAPollingExecute", TerminateIsSeenByAPollingExecute},
    {"FreeOnTerminateFreesTheObjectOnItsThread", FreeOnTerminateFreesTheObjectOnItsThread},
    {"AnExceptionLeavingExecuteEndsOnlyTheThread", AnExceptionLeavingExecuteEndsOnlyTheThread},
    {"AQueuedCallsExceptionGoesToTheHandler", AQueuedCallsExceptionGoesToTheHandler},
    {"MisuseIsRefused", MisuseIsRefused},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ThreadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ThreadTest : public ::testing::TestWithParam<ThreadCase>
{
};

TEST_P(ThreadTest, Case)
{
    GetParam().run();
    // Nothing is left for the main thread by any case.
    EXPECT_FALSE(TThread::CheckSynchronize());
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ThreadTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ThreadCase> &info) { return std::string(info.param.name); });

} // namespace
