/*
 * Exercises the base module: how it keeps and notifies subscribers, and how it joins and leaves
 * the application hub. TestModule exposes the two notification walks, Subscriber writes its name
 * to a shared log, and the tests read order and counts from that log. The fixture holds the module
 * through a counted reference and records assertions, so a broken rule can be checked instead of
 * ending the run. A module has to be free of subscribers before its last reference goes, because
 * finalizing with one left trips an assertion.
 */
#include "Kestrane/Units/qzKestraneModule.h"

#include "KestraneFakes.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

namespace {

class TestModule : public TKestraneObservableModule<IKestraneControllerNotification>, public IKestraneController
{
    ORVANTA_CLASS(TestModule)
public:
    using TKestraneObservableModule::TKestraneObservableModule;
    // The controller interface and the observable base both have this method; the override
    // satisfies the interface and hands the work to the base's list. Unsubscribe does the same.
    void Subscribe(IKestraneControllerNotification *ASubscriber) override
    {
        TKestraneObservableModule::Subscribe(ASubscriber);
    }
    void Unsubscribe(IKestraneControllerNotification *ASubscriber) override
    {
        TKestraneObservableModule::Unsubscribe(ASubscriber);
    }
    void Send(uint8_t AEvent)
    {
        // This walk runs from the newest subscriber to the oldest, which is the order that
        // tolerates a handler unsubscribing itself.
        KestraneNotify(*this, [&](IKestraneControllerNotification *s) { s->OnControllerEvent(this, AEvent); });
    }
    void SendForward(uint8_t AEvent)
    {
        KestraneNotifyForward(*this, [&](IKestraneControllerNotification *s) { s->OnControllerEvent(this, AEvent); });
    }
    IKestraneApplication *Application() const { return FKestraneApplication.get(); }
};

// Records each call in a shared log; may unsubscribe itself in its handler.
class Subscriber : public FakeCounted, public IKestraneControllerNotification
{
public:
    Subscriber(QString AName, QStringList *ALog) : name(std::move(AName)), log(ALog) {}
    void OnControllerEvent(IKestraneController *AController, uint8_t) override
    {
        *log << name;
        // Leaving from inside the handler changes the list while the sender is still walking it.
        if (leaveInHandler)
            AController->Unsubscribe(this);
    }
    QString name;
    QStringList *log;
    bool leaveInHandler = false;
};

struct ModuleFixture : ::testing::Test
{
    // The raw pointer is set first because the reference is built from it; the reference then
    // keeps the module alive for the test.
    ModuleFixture() : module(qzInterfacedClasses::Create<TestModule>()), reference(module) {}
    ~ModuleFixture() override
    {
        // Unsubscribe removes one entry per call, so taking entry 0 until none is left also clears
        // duplicates. It has to happen here, while the reference still holds the module and the
        // log still exists.
        while (module->GetSubscriberCount() > 0)
            module->Unsubscribe(module->GetSubscriber(0).get());
    }
    AssertRecorder asserts;
    TestModule *module;
    IntfPtr<IKestraneController> reference;
    QStringList log;
};

// Removing the current entry in a newest-first walk shifts only entries already visited. With four
// subscribers and s2 leaving, the first round still logs s3, s2, s1, s0, and the second reaches
// the remaining three.
TEST_F(ModuleFixture, ASubscriberLeavingInItsHandlerSkipsNoOtherOne)
{
    const struct {
        int count;
        int leaving;
        QStringList expected;
    } cases[] = {
        {3, 0, {"s2", "s1", "s0"}},
        {3, 1, {"s2", "s1", "s0"}},
        {3, 2, {"s2", "s1", "s0"}},
        {4, 0, {"s3", "s2", "s1", "s0"}},
        {4, 2, {"s3", "s2", "s1", "s0"}},
        {4, 3, {"s3", "s2", "s1", "s0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " subscribers, leaving " << c.leaving);
        std::vector<IntfPtr<Subscriber>> subscribers;
        for (int i = 0; i < c.count; ++i) {
            subscribers.emplace_back(new Subscriber(QStringLiteral("s%1").arg(i), &log));
            subscribers.back()->leaveInHandler = i == c.leaving;
            module->Subscribe(subscribers.back().get());
        }
        log.clear();
        module->Send(7);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(module->GetSubscriberCount(), c.count - 1);
        log.clear();
        module->Send(7);
        EXPECT_EQ(log.size(), c.count - 1);
        EXPECT_FALSE(log.contains(QStringLiteral("s%1").arg(c.leaving)));
        // The module and the log are shared by the cases, so the list must be empty before the
        // next case counts its subscribers.
        while (module->GetSubscriberCount() > 0)
            module->Unsubscribe(module->GetSubscriber(0).get());
    }
}

TEST_F(ModuleFixture, TheForwardWalkGoesInSubscriptionOrder)
{
    std::vector<IntfPtr<Subscriber>> subscribers;
    for (int i = 0; i < 3; ++i) {
        subscribers.emplace_back(new Subscriber(QStringLiteral("s%1").arg(i), &log));
        module->Subscribe(subscribers.back().get());
    }
    module->SendForward(0);
    EXPECT_EQ(log, (QStringList{"s0", "s1", "s2"}));
}

TEST_F(ModuleFixture, SubscribingTwiceGivesTwoCallsAndOneUnsubscribeLeavesOneEntry)
{
    IntfPtr<Subscriber> twice(new Subscriber(QStringLiteral("twice"), &log));
    module->Subscribe(twice.get());
    module->Subscribe(twice.get());
    module->Send(1);
    EXPECT_EQ(log, (QStringList{"twice", "twice"}));
    module->Unsubscribe(twice.get());
    ASSERT_EQ(module->GetSubscriberCount(), 1);
    EXPECT_EQ(module->GetSubscriber(0).get(), twice.get());
}

TEST_F(ModuleFixture, GetSubscriberPastTheEndRaisesWithThePrefix)
{
    IntfPtr<Subscriber> one(new Subscriber(QStringLiteral("one"), &log));
    module->Subscribe(one.get());
    // With one subscriber only index 0 is valid: 1 is the first index past the end, 2 lies further
    // out, and -1 covers the lower bound.
    for (int index : {1, 2, -1}) {
        EXPECT_EQ(MessageOf([&] { module->GetSubscriber(index); }),
                  QStringLiteral("Unexpected error: Argument out of range"));
    }
    EXPECT_THROW(module->GetSubscriber(1), EArgumentOutOfRangeException);
}

TEST_F(ModuleFixture, FinalizeWithASubscriberLeftTripsTheAssertionAndSaysSo)
{
    IntfPtr<Subscriber> left(new Subscriber(QStringLiteral("left"), &log));
    module->Subscribe(left.get());
    testing::internal::CaptureStderr();
    // The recorder lets Finalize continue after the failed assertion, so the message on stderr and
    // the emptied list can both be checked.
    module->Finalize();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(AssertRecorder::Failures().size(), 1U);
    EXPECT_NE(written.find("TestModule destructing with 1 active subjects"), std::string::npos) << written;
    EXPECT_EQ(module->GetSubscriberCount(), 0);
}

TEST_F(ModuleFixture, InitializeSubscribesToTheHubAndEventsOneAndThreeLetItGo)
{
    for (uint8_t event : {kaeUnsubscribed, kaeFinalizing}) {
        SCOPED_TRACE(int(event));
        IntfPtr<FakeApplication> application(new FakeApplication);
        module->Initialize(application.get());
        ASSERT_EQ(application->subscribers.GetSubscriberCount(), 1);
        EXPECT_EQ(module->Application(), application.get());
        application->Send(event);
        EXPECT_EQ(module->Application(), nullptr);
        // Both events make the module drop its application, but only kaeFinalizing makes it
        // unsubscribe as well. After kaeUnsubscribed its entry is still in the hub, and the loop
        // below removes it before the next round.
        EXPECT_EQ(application->subscribers.GetSubscriberCount(), event == kaeFinalizing ? 0 : 1);
        while (application->subscribers.GetSubscriberCount() > 0)
            application->subscribers.Unsubscribe(application->subscribers.GetSubscriber(0).get());
    }
    EXPECT_TRUE(AssertRecorder::Failures().empty());
}

TEST_F(ModuleFixture, InitializeWithoutAHubIsAProgrammingError)
{
    // A missing hub is caught by one assertion rather than by an exception.
    module->Initialize(nullptr);
    EXPECT_EQ(AssertRecorder::Failures().size(), 1U);
}

TEST(KestraneModule, TheLastReleaseFinalizesAndLeavesTheHub)
{
    IntfPtr<FakeApplication> application(new FakeApplication);
    TestModule *module = qzInterfacedClasses::Create<TestModule>();
    EXPECT_FALSE(module->IsOwned());
    {
        IntfPtr<IKestraneController> reference(module);
        module->Initialize(application.get());
        // The hub holds a reference; the handshake lets the module go.
        application->Send(kaeFinalizing);
        // The hub's entry is gone before the block ends, which makes the local reference the last
        // one. The raw module pointer must not be used after the block.
        EXPECT_EQ(application->subscribers.GetSubscriberCount(), 0);
    }
    // Exactly one Unsubscribe: the finalization at the last release does not leave the hub a
    // second time.
    EXPECT_EQ(application->calls, (QStringList{"Subscribe", "Unsubscribe"}));

    TComponent owner;
    auto *owned = qzInterfacedClasses::Create<TestModule>(&owner);
    EXPECT_TRUE(owned->IsOwned());
}

} // namespace
