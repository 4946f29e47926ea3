/*
 * Checks how a request to terminate acts before and during the application's event loop. The
 * request sets a flag shared by the whole process and quits a running loop, but must not affect
 * loops started later.
 */
#include "platform/core/ApplicationTerminate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Resets on both sides, because the flag would otherwise leak between tests.
class ApplicationTerminateTest : public ::testing::Test
{
protected:
    ApplicationTerminateTest() { TApplicationTerminate::Reset(); }
    ~ApplicationTerminateTest() override { TApplicationTerminate::Reset(); }
};

TEST_F(ApplicationTerminateTest, BeforeTheEventLoopItOnlySetsTerminated)
{
    EXPECT_FALSE(TApplicationTerminate::Terminated());
    TApplicationTerminate::Terminate();
    EXPECT_TRUE(TApplicationTerminate::Terminated());

    // The request does not linger: a loop started afterwards runs until its own end.
    QEventLoop loop;
    bool ranToItsEnd = false;
    QTimer::singleShot(0, &loop, [&] {
        ranToItsEnd = true;
        loop.exit(7);
    });
    // 7 can only come from the handler; a lingering request would have ended the loop differently.
    EXPECT_EQ(loop.exec(), 7);
    EXPECT_TRUE(ranToItsEnd);
}

TEST_F(ApplicationTerminateTest, TheRunningApplicationLoopQuits)
{
    QTimer::singleShot(0, [] { TApplicationTerminate::Terminate(); });
    QTimer guard;
    guard.setSingleShot(true);
    // Turns a hang into a failure: after 60 seconds the loop ends with 99 instead of 0.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(TApplicationTerminate::Terminated());
    TApplicationTerminate::Reset();
    EXPECT_FALSE(TApplicationTerminate::Terminated());

    // Loops started afterwards run as usual.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { loop.exit(5); });
    EXPECT_EQ(loop.exec(), 5);
}

} // namespace
