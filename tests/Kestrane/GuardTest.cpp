/*
 * Checks how the launcher's guard limits running copies and records handles in the registry. The
 * first test starts helper processes, each with a guard of its own, and compares what they log as
 * start events and answered messages with the handle stored under the terminal. The second test
 * makes a guard inside the test process and calls WriteHandleToRegistry directly, erasing a value
 * in between to tell a skipped write from a repeated one.
 */
#include "Kestrane/Units/MaxInstance.h"
#include "Kestrane/Units/MaxInstanceDM.h"

#include "services/ProgramHandles.h"

#include "platform/core/ApplicationTerminate.h"
#include "platform/os/ProgramMessages.h"
#include "platform/os/Registry.h"

#include "support/StandinFixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <unistd.h>

namespace {

class GuardTest : public StandinFixture
{
protected:
    // Starts a process that creates the launcher's guard as the launcher's main block does.
    QProcess *StartGuard(const QString &AOptions = QString())
    {
        // The unique pointer owns the process until Keep takes it over, so callers get a plain
        // pointer they must not delete.
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The options travel by environment variable, since the helper is started with an empty
        // argument list.
        environment.insert("ORVANTA_STANDIN_OPTIONS", AOptions);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(ORVANTA_GUARD_HELPER, {});
        EXPECT_TRUE(process->waitForStarted(EventWaitMs));
        return Keep(std::move(process));
    }
    // The kinds and payloads of the messages a process answered, "kind" or "kind:payload".
    QStringList Messages(qint64 APid) const
    {
        // Log order is kept, so callers can compare sequences. A message of kind 3 with payload
        // 09000000 becomes "3:09000000", one of kind 6 without payload just "6".
        QStringList messages;
        for (const QJsonObject &line : Log(APid))
            if (line.value("event") == "message") {
                const QString payload = line.value("payload").toString();
                messages << QString::number(line.value("kind").toInt()) + (payload.isEmpty() ? "" : ":" + payload);
            }
        return messages;
    }
};

TEST_F(GuardTest, TheSettingLimitsTheLaunchersAndTheExtraOneBringsTheStoredWindowForward)
{
    // With two slots, the first two copies must start and the third must be turned away.
    Setting("KestraneInstance", "2");
    QProcess *first = StartGuard();
    // The second copy starts only after the first has published its handle; otherwise either one
    // could be the last writer of the shared value.
    ASSERT_TRUE(WaitPublished(first));
    EXPECT_EQ(ProgramHandles::ReadHandle(Terminal, "Kestrane\\Application"), Pid(first));
    QProcess *second = StartGuard("minimized");
    ASSERT_TRUE(WaitPublished(second));
    const qint64 secondPid = Pid(second);
    // The second copy's value replaces the first's.
    EXPECT_EQ(ProgramHandles::ReadHandle(Terminal, "Kestrane\\Application"), secondPid);
    for (QProcess *process : {first, second}) {
        const QJsonObject start = WaitForEvent(Pid(process), "start");
        EXPECT_FALSE(start.value("tooMany").toBool());
        EXPECT_FALSE(start.value("terminated").toBool());
    }

    QProcess *third = StartGuard();
    EXPECT_EQ(WaitEnded(third), 0);
    const QJsonObject start = WaitForEvent(Pid(third), "start");
    EXPECT_TRUE(start.value("tooMany").toBool());
    EXPECT_TRUE(start.value("terminated").toBool());
    // No slot was taken, hence -1, although the process itself ended normally with exit code 0.
    EXPECT_EQ(start.value("slot").toInt(), -1);

    // The stored window, minimized, was asked its state, restored and raised; the slot's own
    // Activate comes after them, since it is posted.
    WaitUntil([&] { return Messages(secondPid).size() >= 4; });
    const QStringList messages = Messages(secondPid);
    // The filter keeps the order of kinds 3, 5 and 6 only. The fourth message, kind 1, is counted
    // separately, so its place among them is not tested.
    const QStringList sent = QStringList(messages).filter(QRegularExpression("^[356]"));
    EXPECT_EQ(sent, QStringList({"6", "3:09000000", "5"}));
    EXPECT_EQ(messages.count("1"), 1);
    EXPECT_TRUE(Messages(Pid(first)).isEmpty());

    // With the setting at 0 there is no slot at all: the launcher ends without a message.
    Setting("KestraneInstance", "0");
    QProcess *fourth = StartGuard();
    EXPECT_EQ(WaitEnded(fourth), 0);
    const QJsonObject failed = WaitForEvent(Pid(fourth), "start");
    // Zero slots is reported as an error with a code, not as too many copies, which is why tooMany
    // stays false while terminated is true.
    EXPECT_FALSE(failed.value("tooMany").toBool());
    EXPECT_TRUE(failed.value("terminated").toBool());
    EXPECT_NE(failed.value("errorCode").toInt(), 0);
    // Still the four messages of the third start: the fourth start added none.
    EXPECT_EQ(Messages(secondPid).size(), 4);
    EXPECT_TRUE(Messages(Pid(first)).isEmpty());
}

TEST_F(GuardTest, WriteHandleToRegistryWritesOnlyWhatChanged)
{
    // The terminate request belongs to the whole process, so one left by an earlier test is
    // dropped before the guard is made.
    TApplicationTerminate::Reset();
    TDmMaxInstance guard;
    ASSERT_TRUE(guard.FMaxInstance->IsSemHeld());
    EXPECT_FALSE(guard.FTooMany);
    EXPECT_EQ(ProgramHandles::ReadHandle(Terminal, "Kestrane\\Application"), ::getpid());

    // Tells two absences apart: "none" when the key cannot be opened, an empty string when the key
    // opens but holds no text.
    const auto value = [](const QString &ATitle) {
        TRegistry registry;
        return registry.OpenKeyReadOnly("\\" + ProgramHandles::HandleKey(Terminal, ATitle)) ? registry.ReadString("")
                                                                                              : QString("none");
    };
    // Removes the value but leaves the key, so value() then gives an empty string until something
    // writes again.
    const auto erase = [](const QString &ATitle) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\" + ProgramHandles::HandleKey(Terminal, ATitle), false));
        registry.DeleteValue("");
    };

    // An empty title writes neither key, and the guard does not remember it as a title.
    guard.WriteHandleToRegistry("", 11);
    EXPECT_EQ(value("Kestrane"), "");
    EXPECT_EQ(value("Backdrop"), "none");
    EXPECT_EQ(guard.FTitle, "");

    guard.WriteHandleToRegistry("Backdrop", 11);
    EXPECT_EQ(value("Kestrane"), "11");
    EXPECT_EQ(value("Backdrop"), "11");
    EXPECT_EQ(guard.FTitle, "Backdrop");
    EXPECT_EQ(guard.FHandleMainForm, 11);

    // The same title and handle again write nothing.
    erase("Kestrane");
    // Had this call written, the erased value would read "11" again.
    guard.WriteHandleToRegistry("Backdrop", 11);
    EXPECT_EQ(value("Kestrane"), "");

    // Another handle, or another title, writes both again.
    guard.WriteHandleToRegistry("Backdrop", 12);
    EXPECT_EQ(value("Kestrane"), "12");
    EXPECT_EQ(value("Backdrop"), "12");
    guard.WriteHandleToRegistry("Menu", 12);
    EXPECT_EQ(value("Menu"), "12");
    EXPECT_EQ(guard.FTitle, "Menu");
    // The message server is stopped through a static call, since it is shared by the process and
    // not a member of this test.
    TProgramMessageServer::Stop();
}

} // namespace
