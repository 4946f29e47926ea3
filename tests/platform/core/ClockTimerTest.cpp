/*
 * Drives timers by a manual clock, so due times are exact and no test but the last waits for real.
 * Advance moves the clock and runs the handlers that come due on the way, whereas Sleep moves it
 * without running them. Record notes a timer's name with the tick its handler saw, and the tests
 * compare those pairs.
 */
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A manual clock installed for the test, and the ticks at which the timers fired.
class ClockTimerTest : public ::testing::Test
{
protected:
    TManualClock m_clock;
    TScopedClock m_installed{m_clock};
    std::vector<std::pair<char, int64_t>> m_fired;

    std::function<void()> Record(char AName)
    {
        return [this, AName] { m_fired.emplace_back(AName, m_clock.TickCount()); };
    }
    using Fired = std::vector<std::pair<char, int64_t>>;
};

TEST_F(ClockTimerTest, SingleShotFiresOnceAtItsDueTime)
{
    TClockTimer timer(Record('a'));
    timer.Start(500);
    EXPECT_TRUE(timer.IsActive());
    m_clock.Advance(499);
    EXPECT_TRUE(m_fired.empty());
    m_clock.Advance(2000);
    // The clock stood at the due time while the handler ran, and moved on after it.
    EXPECT_EQ(m_fired, (Fired{{'a', 500}}));
    // 499 and 2000 add up to 2499, although the handler ran in between at 500.
    EXPECT_EQ(m_clock.TickCount(), 2499);
    EXPECT_FALSE(timer.IsActive());
    EXPECT_EQ(m_clock.ActiveTimerCount(), 0);
}

TEST_F(ClockTimerTest, RestartBeginsTheCountdownAnewAndStopCancels)
{
    TClockTimer timer(Record('a'));
    timer.Start(500);
    m_clock.Advance(400);
    // Start without an argument reuses the last interval. Restarted at 400, the timer is due at
    // 900 and no longer at 500.
    timer.Start(); // again 500 from here
    m_clock.Advance(400);
    EXPECT_TRUE(m_fired.empty());
    m_clock.Advance(100);
    EXPECT_EQ(m_fired, (Fired{{'a', 900}}));

    timer.Start(100);
    timer.Stop();
    m_clock.Advance(1000);
    EXPECT_EQ(m_fired.size(), 1U);
    EXPECT_FALSE(timer.IsActive());
}

TEST_F(ClockTimerTest, IntervalTimerFiresEveryIntervalWithinOneAdvance)
{
    TClockTimer timer(Record('a'));
    timer.SetSingleShot(false);
    timer.Start(300);
    m_clock.Advance(1000);
    // The fourth round would be due at 1200, beyond the 1000 reached, so the timer stays active.
    EXPECT_EQ(m_fired, (Fired{{'a', 300}, {'a', 600}, {'a', 900}}));
    EXPECT_TRUE(timer.IsActive());
    timer.Stop();
    m_clock.Advance(1000);
    EXPECT_EQ(m_fired.size(), 3U);
}

TEST_F(ClockTimerTest, TimersFireInDueOrderEqualTimesInStartOrder)
{
    TClockTimer a(Record('a')), b(Record('b')), c(Record('c'));
    b.Start(200);
    c.Start(100);
    a.Start(200);
    m_clock.Advance(200);
    // c is due first. b and a are both due at 200, and b goes first because it was started first.
    EXPECT_EQ(m_fired, (Fired{{'c', 100}, {'b', 200}, {'a', 200}}));
}

TEST_F(ClockTimerTest, SleepMovesTheClockAndTheNextAdvanceFiresWhatCameDue)
{
    TClockTimer timer(Record('a'));
    timer.Start(100);
    Sleep(250);
    EXPECT_TRUE(m_fired.empty());
    m_clock.Advance(0);
    // Due at 100, but the handler sees 250, because Sleep had already moved the clock there before
    // the timer could fire.
    EXPECT_EQ(m_fired, (Fired{{'a', 250}}));
}

TEST_F(ClockTimerTest, HandlerMayStopRestartOrDestroyItsTimer)
{
    // A repeating timer that stops itself at the second round.
    TClockTimer repeating;
    repeating.SetSingleShot(false);
    int rounds = 0;
    repeating.OnTimer = [&] {
        if (++rounds == 2)
            repeating.Stop();
    };
    repeating.Start(10);

    // A single-shot timer that restarts itself once.
    TClockTimer again;
    int shots = 0;
    again.OnTimer = [&] {
        if (++shots == 1)
            again.Start(50);
    };
    again.Start(50);

    // A timer that destroys itself.
    auto owned = std::make_unique<TClockTimer>();
    // Destroys the timer, and with it the function being run, from inside the call, so the clock
    // must not touch the timer afterwards.
    owned->OnTimer = [&] { owned.reset(); };
    owned->Start(30);

    m_clock.Advance(1000);
    // One advance covers it all: the repeating timer fires at 10 and 20, the owned one at 30, and
    // the restarted one at 50 and 100.
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(shots, 2);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(m_clock.ActiveTimerCount(), 0);
}

TEST_F(ClockTimerTest, ZeroIntervalRepeatingTimerFiresOncePerAdvance)
{
    TClockTimer timer(Record('a'));
    timer.SetSingleShot(false);
    // An interval of 0 must not keep Advance in an endless loop, so a restarted timer waits for
    // the next call.
    timer.Start(0);
    m_clock.Advance(0);
    EXPECT_EQ(m_fired.size(), 1U);
    // Started again at 0 with no time to wait: due at 0, so it runs with the clock at 0.
    m_clock.Advance(10);
    EXPECT_EQ(m_fired, (Fired{{'a', 0}, {'a', 0}}));
    EXPECT_EQ(m_clock.TickCount(), 10);
}

// The timer outlives its clock here, so it must end up inactive and not refer to the clock any
// more.
TEST(ClockTimer, ClockGoingAwayStopsItsTimers)
{
    TClockTimer timer([] { FAIL() << "fired after its clock went away"; });
    {
        TManualClock clock;
        TScopedClock installed(clock);
        timer.Start(10);
        EXPECT_TRUE(timer.IsActive());
    }
    EXPECT_FALSE(timer.IsActive());
    timer.Stop(); // harmless
}

TEST(ClockTimer, RealClockFiresFromTheEventLoop)
{
    int fired = 0;
    TClockTimer timer([&] { ++fired; });
    timer.Start(0);
    // Even at 0 the handler does not run inside Start; it needs the event loop. The 10 second
    // guard keeps a failure from hanging.
    EXPECT_EQ(fired, 0);
    QElapsedTimer guard;
    guard.start();
    while (fired == 0 && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.IsActive());
}

} // namespace
