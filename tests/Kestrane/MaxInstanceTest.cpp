#include "Kestrane/Units/MaxInstance.h"

#include "services/ProgramHandles.h"

#include "platform/core/ApplicationTerminate.h"
#include "platform/core/Clock.h"
#include "platform/os/NamedLocks.h"
#include "platform/os/ProgramMessages.h"
#include "platform/ui/ProgramWindowActions.h"

#include "support/StandinFixture.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class MaxInstanceTest : public StandinFixture
{
protected:
    // GetSem with FAutoKill on sets a process-wide flag, so it is cleared on both sides of each
    // test; otherwise a test could read the flag left by the one before.
    MaxInstanceTest() { TApplicationTerminate::Reset(); }
    ~MaxInstanceTest() override { TApplicationTerminate::Reset(); }

    // Every slot of a name, held by other holders.
    std::vector<std::unique_ptr<TInstanceSlots>> HoldAll(const QString &AName, int ACount)
    {
        // Each holder is a separate object, so each Acquire takes a further slot: with a count of
        // 2 the name is full after two rounds. The caller must keep the returned vector alive for
        // as long as the slots have to count as taken.
        std::vector<std::unique_ptr<TInstanceSlots>> holders;
        for (int i = 0; i < ACount; ++i) {
            holders.push_back(std::make_unique<TInstanceSlots>(AName, ACount));
            // This asks whether a slot was given, not which one: slot 0 counts as success here.
            EXPECT_TRUE(holders.back()->Acquire(0));
        }
        return holders;
    }
};

TEST_F(MaxInstanceTest, TheDefaults)
{
    TMaxInstance instance;
    EXPECT_EQ(instance.FMaxInstances, 1);
    EXPECT_TRUE(instance.FAutoKill);
    EXPECT_TRUE(instance.FBringToFront);
    EXPECT_EQ(instance.FTimeOut, 250u);
    EXPECT_FALSE(instance.IsSemHeld());
    EXPECT_EQ(instance.GetErrorCode(), 0u);
}

TEST_F(MaxInstanceTest, WithEverySlotTakenItTimesOutOnTheClockAndBringsTheTitleForward)
{
    // A running program that published its handle under the title.
    QProcess *reception = Start("Reception");
    ASSERT_TRUE(WaitPublished(reception));
    const qint64 receptionPid = Pid(reception);
    ASSERT_EQ(ProgramHandles::ReadHandle(Terminal, "Reception"), receptionPid);

    for (const bool autoKill : {false, true}) {
        SCOPED_TRACE(autoKill);
        TApplicationTerminate::Reset();
        const auto holders = HoldAll("Guarded", 2);
        // The wait runs on this clock, so the test spends no real time on it. FTimeOut is left at
        // its default, which is where the 250 ms checked below come from.
        TManualClock clock;
        const TScopedClock scoped(clock);
        TMaxInstance instance;
        instance.FSemName = "Guarded";
        instance.FMaxInstances = 2;
        instance.FTitle = "Reception";
        instance.FAutoKill = autoKill;
        int tooMany = 0;
        int failures = 0;
        instance.FTooMany = [&](TObject *ASender) {
            EXPECT_EQ(ASender, &instance);
            ++tooMany;
        };
        instance.FSemFailure = [&](TObject *) { ++failures; };

        EXPECT_EQ(instance.GetSem(), 258);
        EXPECT_EQ(clock.SleptMilliseconds(), 250);
        EXPECT_EQ(tooMany, 1);
        EXPECT_EQ(failures, 0);
        EXPECT_FALSE(instance.IsSemHeld());
        EXPECT_EQ(instance.FSemName, "Guarded");
        EXPECT_EQ(TApplicationTerminate::Terminated(), autoKill);
    }
    // Both times the running program was asked to come forward.
    const auto kinds = [&] {
        // The log is read afresh on each call, so the same lambda serves for polling and for the
        // final comparison.
        QStringList answered;
        for (const QJsonObject &line : Log(receptionPid))
            if (line.value("event") == "message")
                answered << QString::number(line.value("kind").toInt());
        return answered;
    };
    // GetSem can return before the other process has logged the message, hence the wait. Comparing
    // the whole list afterwards also catches a message of another kind.
    WaitUntil([&] { return kinds().size() >= 2; });
    EXPECT_EQ(kinds(), QStringList({"1", "1"}));
}

TEST_F(MaxInstanceTest, WithoutBringToFrontNothingIsPosted)
{
    QProcess *reception = Start("Reception");
    ASSERT_TRUE(WaitPublished(reception));
    const auto holders = HoldAll("Guarded", 1);
    TMaxInstance instance;
    instance.FSemName = "Guarded";
    instance.FTitle = "Reception";
    instance.FBringToFront = false;
    instance.FAutoKill = false;
    // With no timeout GetSem gives up at once, so no manual clock is needed.
    instance.FTimeOut = 0;
    EXPECT_EQ(instance.GetSem(), 258);
    // A message sent afterwards is the first the program answers.
    EXPECT_TRUE(SendProgramMessage(Pid(reception), TProgramMessageKind::pmkQueryState).Ok());
    ASSERT_FALSE(WaitForEvent(Pid(reception), "message").isEmpty());
    // Absence is shown by order instead of by waiting: had GetSem posted its request to come
    // forward, a message of kind 1 would have been logged ahead of this kind 6.
    EXPECT_EQ(WaitForEvent(Pid(reception), "message").value("kind").toInt(), 6);
}

TEST_F(MaxInstanceTest, AFailureGivesMinusOneWithTheErrorAndTheEvent)
{
    struct Case
    {
        const char *Name;
        int Count;
        bool RefuseFolder;
    };
    for (const Case &c : {Case{"CountBelowOne", 0, false}, Case{"RefusedRuntimeFolder", 1, true}}) {
        for (const bool autoKill : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (autoKill ? " autokill" : ""));
            // Without this the flag set by the first case's autokill round would still be up in
            // the second case's round without autokill, and the last check there would fail.
            TApplicationTerminate::Reset();
            TempDir otherRun;
            std::unique_ptr<ScopedEnv> runtime;
            if (c.RefuseFolder) {
                // A runtime folder that others may enter is refused.
                QDir().mkpath(otherRun.filePath("orvanta"));
                // This amounts to mode 0705. It is set explicitly because the mode mkpath gives
                // depends on the umask.
                QFile::setPermissions(otherRun.filePath("orvanta"), QFile::ReadOwner | QFile::WriteOwner
                                                                        | QFile::ExeOwner | QFile::ReadOther
                                                                        | QFile::ExeOther);
                runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", otherRun.path().toUtf8());
            }
            TMaxInstance instance;
            instance.FSemName = "Failing";
            instance.FMaxInstances = c.Count;
            instance.FAutoKill = autoKill;
            int failures = 0;
            int tooMany = 0;
            instance.FSemFailure = [&](TObject *) { ++failures; };
            instance.FTooMany = [&](TObject *) { ++tooMany; };
            EXPECT_EQ(instance.GetSem(), -1);
            EXPECT_NE(instance.GetErrorCode(), 0u);
            // The count of 0 has a fixed error number; for the refused folder it is enough that
            // the error is not zero.
            if (!c.RefuseFolder) {
                EXPECT_EQ(instance.GetErrorCode(), static_cast<uint32_t>(EINVAL));
            }
            EXPECT_EQ(failures, 1);
            EXPECT_EQ(tooMany, 0);
            EXPECT_FALSE(instance.IsSemHeld());
            EXPECT_EQ(TApplicationTerminate::Terminated(), autoKill);
        }
    }
}

TEST_F(MaxInstanceTest, GetSemFreeSemGetSemCountsAgainstTheSameSlots)
{
    TMaxInstance instance;
    instance.FSemName = "Again";
    instance.FMaxInstances = 2;
    instance.FAutoKill = false;
    instance.FTimeOut = 0;
    ASSERT_EQ(instance.GetSem(), 0);
    EXPECT_TRUE(instance.IsSemHeld());
    EXPECT_EQ(instance.HeldSlot(), 0);
    instance.FreeSem();
    EXPECT_FALSE(instance.IsSemHeld());

    TInstanceSlots other("Again", 2);
    ASSERT_EQ(other.Acquire(0), 0);
    // GetSem answers 0 for success whatever the slot. Here slot 0 belongs to the other holder, so
    // the instance gets slot 1, and HeldSlot is what tells the two apart.
    ASSERT_EQ(instance.GetSem(), 0);
    EXPECT_EQ(instance.HeldSlot(), 1);
    EXPECT_EQ(instance.FSemName, "Again");

    // Both slots of the name are taken now: a third holder gets none.
    TInstanceSlots third("Again", 2);
    EXPECT_FALSE(third.Acquire(0));
    instance.FreeSem();
    EXPECT_EQ(third.Acquire(0), 1);
}

TEST_F(MaxInstanceTest, AnEmptyNameGivesPrivateSlots)
{
    TMaxInstance first;
    // Both keep the default limit of one instance. If the empty name were shared between them, the
    // second GetSem would answer 258.
    TMaxInstance second;
    for (TMaxInstance *instance : {&first, &second}) {
        instance->FAutoKill = false;
        instance->FTimeOut = 0;
        EXPECT_EQ(instance->GetSem(), 0);
    }
}

TEST_F(MaxInstanceTest, DestructionReleasesTheSlot)
{
    {
        TMaxInstance instance;
        instance.FSemName = "Released";
        ASSERT_EQ(instance.GetSem(), 0);
    }
    // The name has a single slot, so this succeeds only if the destructor gave it back.
    TInstanceSlots other("Released", 1);
    EXPECT_EQ(other.Acquire(0), 0);
}

// The message hook, offscreen: Activate restores the minimized main window, also after the
// component that installed it is gone, and each construction installs it anew.
TEST_F(MaxInstanceTest, TheActivateHookOutlivesTheComponent)
{
    QWidget window;
    window.setWindowTitle("Main");
    TProgramWindowActions::SetMainWindow(&window);
    TProgramMessageServer::SetHandler(TProgramMessageKind::pmkActivate, nullptr);
    EXPECT_EQ(TProgramMessageServer::Dispatch(1, QByteArray()), 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The placeholder answers 0, so the 1 below must come from a handler installed by the new
        // component. In the second round it also replaces the handler left from the first, which
        // shows that each construction installs its own.
        TProgramMessageServer::SetHandler(TProgramMessageKind::pmkActivate, [](const QByteArray &) { return 0; });
        auto temporary = std::make_unique<TMaxInstance>();
        temporary.reset();
        window.showMinimized();
        ASSERT_TRUE(window.isMinimized());
        EXPECT_EQ(TProgramMessageServer::Dispatch(1, QByteArray()), 1);
        EXPECT_FALSE(window.isMinimized());
        EXPECT_TRUE(window.isVisible());
    }
    // The window is a local variable, so the shared pointer to it must be cleared before it goes
    // out of scope.
    TProgramWindowActions::SetMainWindow(nullptr);
    TProgramMessageServer::SetHandler(TProgramMessageKind::pmkActivate, nullptr);
}

} // namespace
