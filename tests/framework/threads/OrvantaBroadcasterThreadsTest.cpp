/*
 * Puts the broadcaster, a single subject and the silent log under concurrent use. The tests line
 * their threads up with latches, atomics and yield loops rather than sleeps, so the interleavings
 * they need are reached whatever the machine's speed. The thread lambdas capture locals by
 * reference, so the threads are joined before those locals go out of scope.
 */
#include "framework/FileLog.h"
#include "framework/OrvantaBroadcaster.h"
#include "framework/Units.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

TEST(OrvantaBroadcasterThreads, WorkersBroadcastWhileObserversComeAndGo)
{
    constexpr int Workers = 4;
    constexpr int MessagesPerWorker = 2000;

    std::atomic<int> heardByResident = 0;
    TOrvantaObserver resident([&](TqzObserver *, int32_t msg, void *) {
        if (msg == OrvantaMsgStateReconnecting)
            ++heardByResident;
    });

    // Five arrivals open the latch, four workers and this thread, so no message goes out before
    // the resident is attached and this thread is ready to loop.
    std::latch start(Workers + 1);
    std::atomic<int> sending = Workers;
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.emplace_back([&] {
            int state = 0;
            start.arrive_and_wait();
            for (int i = 0; i < MessagesPerWorker; ++i)
                OrvantaBroadcast(OrvantaMsgStateReconnecting, &state);
            --sending;
        });
    }

    // Observers join and leave (some from inside their own notification) while the
    // workers send.
    start.arrive_and_wait();
    // Each pass makes a new visitor. One that hears a message detaches itself in its callback; one
    // that hears none leaves only when its scope ends.
    while (sending > 0) {
        TOrvantaObserver visitor([](TqzObserver *self, int32_t, void *) { self->SetSubject(nullptr); });
        std::this_thread::yield();
    }
    for (std::thread &worker : workers)
        worker.join();

    // The resident is attached from before the first message until after the joins, so it must
    // hear 4 * 2000 = 8000 messages, however the visitors change the list around it.
    EXPECT_EQ(heardByResident, Workers * MessagesPerWorker);
    EXPECT_EQ(GetOrvantaBroadcaster()->Count(), 1);
}

TEST(qzSubjectThreads, ClearDetachesLastFirstAndWaitsForAnObserverStillRunning)
{
    TqzSubject subject;
    TqzObserver first;
    TqzObserver running;
    TqzObserver last;
    std::latch entered(1);
    std::latch release(1);
    std::atomic<bool> runningCalled = false;
    running.OnUpdate = [&](TqzObserver *, int32_t, void *) {
        entered.count_down();
        release.wait();
    };
    running.OnCall = [&](TqzObserver *, int32_t, TObject *, const TValueArray &) { runningCalled = true; };
    // The order matters: Clear works from the end, so it gets past last, stops at running and has
    // not yet reached first.
    for (TqzObserver *observer : {&first, &running, &last})
        subject.Attach(observer);

    std::thread notifier([&] { subject.Notify(40, nullptr); });
    // Without this wait Clear could detach running before its callback has begun, and would have
    // nothing to wait for.
    entered.wait();

    std::atomic<bool> cleared = false;
    std::thread clearer([&] {
        subject.Clear();
        cleared = true;
    });
    // Clear has detached the last observer and now waits for the running one.
    while (running.Subject() != nullptr)
        std::this_thread::yield();
    EXPECT_EQ(last.Subject(), nullptr);
    EXPECT_EQ(first.Subject(), &subject);
    EXPECT_FALSE(cleared);

    // Must come before the joins: the clearer waits for the callback, and the callback waits for
    // this latch.
    release.count_down();
    clearer.join();
    notifier.join();
    EXPECT_TRUE(cleared);
    EXPECT_EQ(first.Subject(), nullptr);
    EXPECT_EQ(subject.Count(), 0);
    EXPECT_FALSE(runningCalled) << "a detached observer was still called";
}

TEST(SilentLogThreads, WorkersLogWhileTheOwnerFreesTheLog)
{
    constexpr int Workers = 4;
    std::atomic<bool> stop = false;
    std::atomic<int> logged = 0;
    auto owner = std::make_unique<TComponent>();
    SetSilentLog(new TSilentLog(owner.get()));

    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.emplace_back([&] {
            while (!stop) {
                if (auto log = SilentLog()) {
                    log->Add(TLogEntryType::letInfo, "TWorker.Run", "working");
                    ++logged;
                }
            }
        });
    }
    // A hundred entries show that the workers are busy logging when the log goes away.
    while (logged < 100)
        std::this_thread::yield();
    // The log goes with its owner while stop is still false, so the workers keep asking for it.
    owner.reset();
    EXPECT_FALSE(SilentLog());
    stop = true;
    for (std::thread &worker : workers)
        worker.join();
}

} // namespace

// The framework's units run around every test of this program.
void RegisterTestUnits(TUnitList &units)
{
    RegisterFrameworkUnits(units);
}
