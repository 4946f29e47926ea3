/*
 * Checks Animate frame by frame on a manual clock that moves when it is waited on, so frame counts
 * are exact and do not depend on real time. Each test puts that clock in place with TScopedClock
 * before it animates. Frames collects the progress values of a linear run, and the tests compare
 * their number, their ends and the time slept with what duration and interval must give.
 */
#include "Kestrane/Units/qzEasing.h"

#include "KestraneFakes.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> Frames(int ADuration, int AInterval, bool AWaitFirst)
{
    std::vector<double> progress;
    Animate(EaseLinear, ADuration, AInterval, AWaitFirst, [&](double t) { progress.push_back(t); });
    return progress;
}

double Squared(double t)
{
    return t * t;
}

} // namespace

TEST(Animate, EightHundredMillisecondsInFiveMillisecondStepsGivesOneFrameAfterEachWait)
{
    // 800 / 5 = 160 waits, and the frame at 0 before the first wait makes 161.
    TManualClock clock;
    TScopedClock scoped(clock);
    const std::vector<double> progress = Frames(800, 5, false);
    ASSERT_EQ(progress.size(), 161U);
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i], progress[i - 1]) << "frame " << i;
    EXPECT_EQ(clock.SleptMilliseconds(), 800);
}

TEST(Animate, WaitingFirstStartsAboveZeroAndStillEndsAtOne)
{
    // Without the frame at 0, the 500 / 5 = 100 waits give 100 frames.
    TManualClock clock;
    TScopedClock scoped(clock);
    const std::vector<double> progress = Frames(500, 5, true);
    ASSERT_EQ(progress.size(), 100U);
    EXPECT_GT(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST(Animate, TheLastWaitIsShortenedToWhatIsLeftAndTheEasingShapesTheProgress)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    std::vector<double> progress;
    Animate(Squared, 10, 4, false, [&](double t) { progress.push_back(t); });
    // Waits of 4, 4 and 2 ms put the frames at 0, 4, 8 and 10 ms; squared, 0.4 gives 0.16 and 0.8
    // gives 0.64.
    const std::vector<double> expected{0.0, 0.16, 0.64, 1.0};
    ASSERT_EQ(progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(progress[i], expected[i]) << "frame " << i;
    EXPECT_EQ(clock.SleptMilliseconds(), 10);
}

TEST(Animate, AnIntervalOfZeroOrLessStillEndsOnAClockThatOnlyMovesWhenWaitedOn)
{
    for (const int interval : {0, -5}) {
        TManualClock clock;
        TScopedClock scoped(clock);
        const std::vector<double> progress = Frames(20, interval, false);
        // Steps of 1 ms: 20 waits and the frame at 0. With waits of 0 ms this clock would stand
        // still and the loop could not end.
        EXPECT_EQ(progress.size(), 21U) << interval;
        EXPECT_EQ(progress.back(), 1.0) << interval;
    }
}

TEST(Animate, ADurationOfZeroOrLessIsAProgrammingError)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    for (const int duration : {0, -1}) {
        AssertRecorder recorder;
        EXPECT_TRUE(Frames(duration, 5, false).empty());
        EXPECT_EQ(AssertRecorder::Failures().size(), 1U) << duration;
    }
}

TEST(Animate, QueuedEventsRunBetweenFramesOnTheMainThread)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    bool ran = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    std::vector<bool> seen;
    Animate(EaseLinear, 10, 5, false, [&](double) { seen.push_back(ran); });
    // The frame at 0 is shown before queued events are handled; the frames at 5 and 10 ms come
    // after a wait and see the flag set.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
}
