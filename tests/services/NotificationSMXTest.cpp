/*
 * Subscribes test objects to the process-wide notification list, sends notifications and compares
 * who heard them, who is still subscribed, and what was logged or silently reported. Delivery runs
 * from the last added subscriber to the first, and ends early when a handler sets Handled or
 * raises. Handlers may change the list during the walk, which is what most delivery cases
 * exercise. The list outlives a single test, so subscribers unsubscribe in their destructor and
 * each fixture checks that none is left.
 */
#include "services/NotificationSMX.h"

#include "tests/services/RecordingLog.h"
#include "tests/support/QStringPrinter.h"

#include "framework/MadExceptDebugHandler.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// A subscriber with its own class name; each delivery is written to a shared journal, then
// its action runs.
class TTestSubscriber : public TObject, public INotifySubscriber
{
public:
    using TAction = std::function<void(TTestSubscriber &self, bool &Handled)>;

    // The journal is kept by reference and shared by the subscribers of a test, so it has to
    // outlive them.
    TTestSubscriber(QString AName, QStringList &AJournal) : m_name(std::move(AName)), m_journal(AJournal) {}
    // Keeps the list free of pointers to dead subscribers. For one that was never added, or
    // already removed, Remove just answers -1.
    ~TTestSubscriber() override { GetNotificationSMX()->Remove(this); }

    QString ClassName() const override { return m_name; }
    TNotificationSet GetNotifications() override { return m_notifications; }
    // Called while the subscriber is being added. With FailOnSubscribe set it raises before
    // storing anything, and Add then answers -1.
    void SetNotifications(TNotificationSet Value) override
    {
        if (FailOnSubscribe)
            throw Exception(QStringLiteral("no"));
        m_notifications = Value;
    }
    void HandleNotification(TObject *, TNotificationType, void *, bool &Handled) override
    {
        // Written before the action runs, so a handler that raises or unsubscribes itself still
        // appears in the journal.
        m_journal << m_name;
        if (Action)
            Action(*this, Handled);
    }

    TAction Action;
    bool FailOnSubscribe = false;

private:
    QString m_name;
    QStringList &m_journal;
    TNotificationSet m_notifications;
};

// Three subscribers A, B and C (added in that order, for ntLogin unless a case says
// otherwise), the recording log, and no silent reports before the case.
class NotificationTest : public ::testing::Test
{
protected:
    NotificationTest() { TMadExceptDebugHandler::ClearRecordedReports(); }
    ~NotificationTest() override
    {
        TMadExceptDebugHandler::ClearRecordedReports();
        // Cleared here and not left to the member's own destruction, because the count below is
        // right only after the subscribers have unsubscribed.
        m_subscribers.clear();
        EXPECT_EQ(GetNotificationSMX()->Count(), 0) << "a case left subscribers behind";
    }

    // The fixture owns the subscriber but does not add it to the list. The pointer stays valid
    // when the vector grows, since only the owning pointers move.
    TTestSubscriber *Make(const QString &AName)
    {
        m_subscribers.push_back(std::make_unique<TTestSubscriber>(AName, m_journal));
        return m_subscribers.back().get();
    }
    // Gives the names in list order, which is the reverse of the order of delivery.
    QStringList Subscribed() const
    {
        QStringList names;
        for (int i = 0; i < GetNotificationSMX()->Count(); ++i)
            names << GetNotificationSMX()->SubscriberClassName(i);
        return names;
    }

    TRecordingLog m_log;
    QStringList m_journal;
    // Declared after m_journal, so the subscribers are destroyed before the journal they refer to.
    std::vector<std::unique_ptr<TTestSubscriber>> m_subscribers;
};

struct TDeliveryCase
{
    const char *name;
    // Prepares the three subscribers (after they were made, before they are added).
    std::function<void(TTestSubscriber &a, TTestSubscriber &b, TTestSubscriber &c)> setUp;
    QString delivered;  // the journal after one ntLogin, joined by ","
    QString subscribed; // the class names of the list afterwards
    QString log;        // the process log
    QString report;     // the silent reports
};

// What the silent report and the process log hold after TSubB raises; both carry the class name,
// the notification and the exception's message.
const QString RaiseReport = QStringLiteral(
    "TNotificationSMX.DoNotify EqualCount Problem in NotifyEvent Handler: Subscriber.ClassName = 'TSubB'; "
    "NotifyEvent = 'ntLogin'; EqualCount = '3'; Exception: card 4711 refused");
const QString RaiseLog = QStringLiteral(
    "TNotificationSMX.DoNotify Exception SubscriberClassName;NotifyEvent;Exception=TSubB;ntLogin;card 4711 refused");

TEST_F(NotificationTest, DeliveryCases)
{
    // Unchanged, the list is A, B, C and delivery is C, B, A. In the second case adding A again
    // makes the list B, C, A, so delivery becomes A, C, B.
    const TDeliveryCase cases[] = {
        {"last added hears it first", nullptr, "TSubC,TSubB,TSubA", "TSubA,TSubB,TSubC", "", ""},
        {"a second Add moves the subscriber to the end, served once",
         [](auto &a, auto &, auto &) { GetNotificationSMX()->Add(&a, {TNotificationType::ntLogin}); },
         "TSubA,TSubC,TSubB", "TSubB,TSubC,TSubA", "", ""},
        {"only the subscribers that want it",
         [](auto &, auto &b, auto &) { GetNotificationSMX()->Add(&b, {TNotificationType::ntLogout}); },
         "TSubC,TSubA", "TSubA,TSubC,TSubB", "", ""},
        {"Handled stops the walk",
         [](auto &, auto &b, auto &) { b.Action = [](auto &, bool &Handled) { Handled = true; }; },
         "TSubC,TSubB", "TSubA,TSubB,TSubC", "", ""},
        {"a raising subscriber is removed and the walk ends",
         [](auto &, auto &b, auto &) {
             // DoNotify catches this exception type, removes B, and ends the walk, so A hears
             // nothing although it stays subscribed.
             b.Action = [](auto &, bool &) { throw Exception(QStringLiteral("card 4711 refused")); };
         },
         "TSubC,TSubB", "TSubA,TSubC", RaiseLog, RaiseReport},
        {"a handler unsubscribes itself and a later one",
         [](auto &a, auto &, auto &c) {
             // C is served first and takes itself and A off the list. B is then the only one left
             // and must still be served, once, although its position has changed.
             c.Action = [&a](auto &self, bool &) {
                 GetNotificationSMX()->Remove(&self);
                 GetNotificationSMX()->Remove(&a);
             };
         },
         "TSubC,TSubB", "TSubB", "", ""},
        {"a handler unsubscribes every subscriber",
         [](auto &a, auto &b, auto &c) {
             // The list is empty when B's handler returns, so the walk has to stop without
             // reaching for the positions it had before.
             b.Action = [&a, &c](auto &self, bool &) {
                 GetNotificationSMX()->Remove(&a);
                 GetNotificationSMX()->Remove(&self);
                 GetNotificationSMX()->Remove(&c);
             };
         },
         "TSubC,TSubB", "", "", ""},
        {"a handler subscribes one that was unsubscribed, which does not hear this notification twice",
         [](auto &, auto &b, auto &c) {
             // C has already been served when B adds it again. It goes to the end of the list,
             // behind the walk, which carries on with A.
             b.Action = [&c](auto &, bool &) { GetNotificationSMX()->Add(&c, {TNotificationType::ntLogin}); };
         },
         "TSubC,TSubB,TSubA", "TSubA,TSubB,TSubC", "", ""},
    };
    for (const TDeliveryCase &test : cases) {
        SCOPED_TRACE(test.name);
        m_subscribers.clear();
        m_journal.clear();
        m_log.Lines.clear();
        TMadExceptDebugHandler::ClearRecordedReports();
        TTestSubscriber *a = Make("TSubA");
        TTestSubscriber *b = Make("TSubB");
        TTestSubscriber *c = Make("TSubC");
        // Each subscriber starts with both notifications, so a case that adds one again for
        // ntLogout alone takes ntLogin away from it.
        for (TTestSubscriber *s : {a, b, c})
            GetNotificationSMX()->Add(s, {TNotificationType::ntLogin, TNotificationType::ntLogout});
        // Runs once all three are on the list, so an Add in a case moves a subscriber that is
        // already there.
        if (test.setUp)
            test.setUp(*a, *b, *c);
        GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntLogin, nullptr);
        EXPECT_EQ(m_journal.join(u','), test.delivered);
        EXPECT_EQ(Subscribed().join(u','), test.subscribed);
        EXPECT_EQ(m_log.Lines.join(u'\n'), test.log);
        EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().join(u'\n'), test.report);
        // Empties the list before the next case, so positions always start from zero.
        m_subscribers.clear();
    }
}

TEST_F(NotificationTest, HandlerFreeingAnotherSubscriberIsSafe)
{
    TTestSubscriber *a = Make("TSubA");
    // Held outside the fixture's vector because a handler deletes it; the vector would delete it a
    // second time.
    auto *b = new TTestSubscriber("TSubB", m_journal);
    TTestSubscriber *c = Make("TSubC");
    for (TTestSubscriber *s : {a, b, c})
        GetNotificationSMX()->Add(s, {TNotificationType::ntLogin});
    c->Action = [&b](auto &, bool &) {
        delete b; // it unsubscribes in its destructor
        b = nullptr;
    };
    GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntLogin, nullptr);
    // B was freed before its turn and is skipped, and the walk still goes on to A.
    EXPECT_EQ(m_journal.join(u','), "TSubC,TSubA");
    EXPECT_EQ(Subscribed().join(u','), "TSubA,TSubC");
}

TEST_F(NotificationTest, OtherExceptionsPassOnAndTheSubscriberStays)
{
    TTestSubscriber *a = Make("TSubA");
    TTestSubscriber *b = Make("TSubB");
    GetNotificationSMX()->Add(a, {TNotificationType::ntLogin});
    GetNotificationSMX()->Add(b, {TNotificationType::ntLogin});
    // Not derived from Exception, so DoNotify lets it through: B stays subscribed and no report is
    // made. The walk still ends there, and A is not served.
    b->Action = [](auto &, bool &) { throw std::runtime_error("not ours"); };
    EXPECT_THROW(GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntLogin, nullptr), std::runtime_error);
    EXPECT_EQ(m_journal.join(u','), "TSubB");
    EXPECT_EQ(Subscribed().join(u','), "TSubA,TSubB");
    EXPECT_TRUE(TMadExceptDebugHandler::RecordedReports().isEmpty());
}

TEST_F(NotificationTest, AddAndRemoveAnswers)
{
    TObject plain;
    TTestSubscriber *a = Make("TSubA");
    TTestSubscriber *b = Make("TSubB");
    TTestSubscriber *refusing = Make("TSubR");
    refusing->FailOnSubscribe = true;
    TNotificationSMX *list = GetNotificationSMX();

    // A plain object cannot receive notifications, so it is refused with -1, as are a null pointer
    // and a subscriber that raises while subscribing.
    EXPECT_EQ(list->Add(&plain, {TNotificationType::ntLogin}), -1);
    EXPECT_EQ(list->Add(nullptr, {TNotificationType::ntLogin}), -1);
    EXPECT_EQ(list->Add(refusing, {TNotificationType::ntLogin}), -1); // never raises
    EXPECT_EQ(list->Add(a, {TNotificationType::ntLogin}), 0);
    EXPECT_EQ(list->Add(b, {TNotificationType::ntCardReadDone}), 1);
    // A moves from position 0 to the end. B slides down to 0, so A's new position is 1.
    EXPECT_EQ(list->Add(a, {TNotificationType::ntLogout}), 1);
    // The second Add replaces the wanted notifications and does not merge them: ntLogin is gone.
    EXPECT_EQ(a->GetNotifications(), TNotificationSet{TNotificationType::ntLogout});
    EXPECT_EQ(Subscribed().join(u','), "TSubB,TSubA");

    // The answer is the position the subscriber had, or -1 when it is not on the list, as the
    // repeated call shows.
    EXPECT_EQ(list->RemoveItem(a, TDirection::FromEnd), 1);
    EXPECT_EQ(list->RemoveItem(a, TDirection::FromEnd), -1);
    EXPECT_EQ(list->Remove(&plain), -1);
    EXPECT_EQ(list->Remove(b), 0);
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(NotificationTest, FreeOutsideTheShutdownRaisesAndTheListGoesOn)
{
    TTestSubscriber *a = Make("TSubA");
    GetNotificationSMX()->Add(a, {TNotificationType::ntLogin});
    TNotificationSMX *list = GetNotificationSMX();
    try {
        list->Free();
        FAIL() << "Free did not raise";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(),
                  "TNotificationSMX: Don't Free the TNotificationSMX Singleton. It'll be Freed automatically!");
    }
    // The refused Free leaves the same instance in place, with its subscriber still served.
    EXPECT_EQ(GetNotificationSMX(), list);
    GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntLogin, nullptr);
    EXPECT_EQ(m_journal.join(u','), "TSubA");
}

TEST_F(NotificationTest, ShutdownFreesTheListAndANewOneFollows)
{
    TTestSubscriber *a = Make("TSubA");
    GetNotificationSMX()->Add(a, {TNotificationType::ntLogin});
    // The old list goes while A is still alive. When A is destroyed later, its Remove reaches the
    // new list, which does not know it and answers -1.
    NotificationSMX::TUnitController::Finalization();
    // The next use makes a fresh, empty list.
    EXPECT_EQ(GetNotificationSMX()->Count(), 0);
    GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntLogin, nullptr);
    EXPECT_TRUE(m_journal.isEmpty());
}

TEST(NotificationSet, BitNIsOrdinalN)
{
    const TNotificationSet set{TNotificationType::ntLogin, TNotificationType::ntCardReadDone,
                               TNotificationType::ntRatesPlanAlignBands};
    // The three types have ordinals 0, 8 and 29, so this also pins their places in the
    // enumeration; inserting a type before them would shift the bits.
    EXPECT_EQ(NotificationSetToBits(set), (1U << 0) | (1U << 8) | (1U << 29));
    // Bit 9 is ntCardReadError. Bit 31 belongs to no type and is dropped instead of giving an
    // invalid member.
    EXPECT_EQ(NotificationSetFromBits((1U << 9) | (1U << 31)), TNotificationSet{TNotificationType::ntCardReadError});
    EXPECT_EQ(static_cast<int>(TNotificationType::ntCardReadStart), 6);
    EXPECT_EQ(NotificationTypeName(TNotificationType::ntCardReadCancel), "ntCardReadCancel");
    EXPECT_EQ(NotificationTypeName(TNotificationType::ntZWOTAInterfaceError), "ntZWOTAInterfaceError");
    EXPECT_EQ(NotificationTypeName(TNotificationType::ntRatesPlanAlignBands), "ntRatesPlanAlignBands");
}

} // namespace

#ifndef QT_NO_DEBUG
namespace {

TEST(NotificationThreadDeathTest, UseOffTheMainThreadIsAssertedInDebugBuilds)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork, which suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The thread is joined inside the statement, so the child cannot finish before the assertion
    // fires. The text is matched against what the child writes to its error output.
    EXPECT_DEATH(std::thread([] { GetNotificationSMX(); }).join(), "off the main thread");
}

} // namespace
#endif
