/*
 * Tests the replaceable clock behind the free functions Now, Date, Time, Sleep and GetTickCount64.
 * A TScopedClock installs a clock for its scope, and those functions then follow it. The manual
 * clock keeps wall time and a monotonic tick apart: sleeping moves both, setting the time moves
 * only the first.
 */
#include "platform/core/Clock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ClockTest, ManualClockAdvancesOnSleepAndOnlyThen)
{
    TManualClock clock(QDateTime(QDate(2026, 5, 4), QTime(10, 0), QTimeZone::utc()));
    TScopedClock installed(clock);
    const TDateTime before = Now();
    const int64_t tick = GetTickCount64();
    EXPECT_EQ(Now(), before);
    Sleep(1500);
    EXPECT_EQ(GetTickCount64(), tick + 1500);
    EXPECT_EQ(MilliSecondsBetween(before, Now()), 1500);
    EXPECT_EQ(clock.SleptMilliseconds(), 1500);

    // Setting the wall clock back does not move the monotonic tick.
    clock.SetNowUtc(QDateTime(QDate(2026, 5, 3), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(GetTickCount64(), tick + 1500);
    EXPECT_EQ(Date(), EncodeDate(2026, 5, 3));
    EXPECT_EQ(Time(), EncodeTime(10, 0, 0, 0));
}

TEST(ClockTest, LocalTimeFollowsTheClocksZone)
{
    TManualClock clock(QDateTime(QDate(2026, 7, 1), QTime(22, 30), QTimeZone::utc()),
                       QTimeZone("Europe/Copenhagen"));
    // Copenhagen is two hours ahead of UTC in July, so 22:30 becomes 00:30 on the next day. In
    // December it is one hour ahead, and 18:00 local gives 17:00 UTC.
    EXPECT_EQ(clock.Now(), EncodeDateTime(2026, 7, 2, 0, 30, 0, 0));
    clock.SetNow(EncodeDateTime(2026, 12, 24, 18, 0, 0, 0));
    EXPECT_EQ(clock.NowUtc(), QDateTime(QDate(2026, 12, 24), QTime(17, 0), QTimeZone::utc()));
}

TEST(ClockTest, ScopedInstallRestoresThePreviousClock)
{
    TClock *system = &Clock();
    {
        TManualClock outer;
        TScopedClock a(outer);
        {
            TManualClock inner;
            TScopedClock b(inner);
            EXPECT_EQ(&Clock(), &inner);
        }
        EXPECT_EQ(&Clock(), &outer);
    }
    EXPECT_EQ(&Clock(), system);
    // The real clock is near the system's time.
    EXPECT_LE(std::abs(QDateTime::currentDateTimeUtc().msecsTo(Clock().NowUtc())), 5000);
}

TEST(ClockTest, ManualClockIsSafeAcrossThreads)
{
    TManualClock clock;
    TScopedClock installed(clock);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([] {
            for (int n = 0; n < 100; ++n) {
                Sleep(10);
                (void)Now();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // Eight threads sleep 100 times 10 ms each, 8000 in total; a lost update would leave a smaller
    // sum.
    EXPECT_EQ(clock.SleptMilliseconds(), 8 * 100 * 10);
    EXPECT_EQ(clock.TickCount(), 8 * 100 * 10);
}

} // namespace
