/*
 * Checks the link between TqzSubject and TqzObserver and the way a notification travels. The
 * subject lists observers through raw pointers, and an observer points back to its subject;
 * attaching, detaching and destroying either side must keep both ends in step. Notify walks the
 * list in order and runs OnUpdate and then OnCall of one observer before it turns to the next.
 * Handlers may change the list during that walk, so leaving observers and thrown exceptions are
 * tested as well.
 */
#include "framework/qzObserver.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Observers that record what reaches them, in one shared log.
class RecordingObservers
{
public:
    // The handlers capture this object's address, so it must stay in place while they can run. The
    // index is captured by value because the loop variable changes.
    explicit RecordingObservers(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto observer = std::make_unique<TqzObserver>();
            observer->OnUpdate = [this, i](TqzObserver *, int32_t msg, void *) {
                log.push_back("update " + std::to_string(i) + ":" + std::to_string(msg));
            };
            observer->OnCall = [this, i](TqzObserver *, int32_t msg, TObject *, const TValueArray &) {
                log.push_back("call " + std::to_string(i) + ":" + std::to_string(msg));
            };
            observers.push_back(std::move(observer));
        }
    }

    // The subject receives plain pointers; ownership stays with the vector here.
    void AttachAll(TqzSubject &subject)
    {
        for (auto &observer : observers)
            subject.Attach(observer.get());
    }

    TqzObserver &operator[](int i) { return *observers[i]; }

    // Declared before the observers and so destroyed after them, which keeps the log alive as long
    // as their handlers.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<TqzObserver>> observers;
};

using Log = std::vector<std::string>;

TEST(qzSubject, DisabledSubjectNotifiesNobodyUntilEnabledAgain)
{
    TqzSubject subject;
    // Declared after the subject, so the observers are destroyed first and can still leave a
    // living subject.
    RecordingObservers observers(1);
    observers.AttachAll(subject);

    subject.SetEnabled(false);
    // Both forms of Notify must stay silent, the one with a data pointer and the one with a caller
    // and values. What is sent while disabled is dropped, not queued: after enabling, just the new
    // message arrives.
    subject.Notify(40, nullptr);
    subject.Notify(41, nullptr, {});
    EXPECT_TRUE(observers.log.empty());

    subject.SetEnabled(true);
    subject.Notify(40, nullptr);
    EXPECT_EQ(observers.log, (Log{"update 0:40", "call 0:40"}));
}

TEST(qzObserver, UpdatingObserverSkipsUpdateButStillGetsCall)
{
    TqzSubject subject;
    RecordingObservers observers(1);
    observers.AttachAll(subject);
    TqzObserver &observer = observers[0];

    // The calls are counted, so after two begins and one end the observer is still updating. That
    // holds back OnUpdate but not OnCall.
    observer.BeginUpdate();
    observer.BeginUpdate();
    observer.EndUpdate();
    EXPECT_TRUE(observer.IsUpdating());
    subject.Notify(40, nullptr);
    EXPECT_EQ(observers.log, (Log{"call 0:40"}));

    // More EndUpdate than BeginUpdate leaves the count at 0: one BeginUpdate counts again.
    observer.EndUpdate();
    observer.EndUpdate();
    EXPECT_FALSE(observer.IsUpdating());
    observer.BeginUpdate();
    EXPECT_TRUE(observer.IsUpdating());
    observer.EndUpdate();
    // Emptied so that the last check sees message 41 alone.
    observers.log.clear();
    subject.Notify(41, nullptr);
    EXPECT_EQ(observers.log, (Log{"update 0:41", "call 0:41"}));
}

TEST(qzSubject, AttachAndDetachKeepListAndSubjectFieldInStep)
{
    TqzSubject subject;
    RecordingObservers observers(2);
    TqzObserver &first = observers[0];
    TqzObserver &second = observers[1];

    // Attaching the same observer again or a null pointer changes nothing, so the count is 1.
    subject.Attach(&first);
    subject.Attach(&first);
    subject.Attach(nullptr);
    EXPECT_EQ(subject.Count(), 1);
    EXPECT_EQ(first.Subject(), &subject);

    // An entry replaced behind the observer's back: detaching still clears its subject.
    subject.SetItem(0, &second);
    // SetItem exchanges the list entry and nothing else: the first observer still names the
    // subject and the second one does not.
    EXPECT_EQ(first.Subject(), &subject);
    EXPECT_EQ(second.Subject(), nullptr);
    // The first observer is no longer in the list, yet its subject field is cleared, and the entry
    // of the second one stays.
    subject.Detach(&first);
    EXPECT_EQ(first.Subject(), nullptr);
    EXPECT_EQ(subject.GetItem(0), &second);
    // With one entry, index 1 is already outside; reading and writing both raise EListError.
    EXPECT_THROW(subject.GetItem(1), EListError);
    EXPECT_THROW(subject.SetItem(-1, &first), EListError);
    subject.Detach(&second); // it never learnt of its entry, so it would not leave by itself
}

TEST(qzSubject, AttachMovesObserverFromItsPreviousSubject)
{
    TqzSubject previous;
    {
        TqzSubject next;
        RecordingObservers observers(1);
        observers.AttachAll(previous);
        // Attaching takes the observer out of its former subject, so it is in one list at a time.
        next.Attach(&observers[0]);

        EXPECT_EQ(previous.Count(), 0);
        EXPECT_EQ(next.Count(), 1);
        EXPECT_EQ(observers[0].Subject(), &next);
        // Detaching from a subject the observer no longer belongs to leaves it attached.
        previous.Detach(&observers[0]);
        EXPECT_EQ(observers[0].Subject(), &next);
    }
    // The observer is gone; the previous subject must not reach it.
    previous.Notify(40, nullptr);
}

TEST(qzSubject, ClearAndDestructionDetachEveryObserver)
{
    RecordingObservers observers(3);
    {
        TqzSubject subject;
        observers.AttachAll(subject);
        // Clear must reset the field of each observer as well as empty the list; otherwise an
        // observer would later try to leave a subject that may be gone.
        subject.Clear();
        EXPECT_EQ(subject.Count(), 0);
        for (auto &observer : observers.observers)
            EXPECT_EQ(observer->Subject(), nullptr);

        // Attached once more so that the end of the block tests the subject's destructor. The
        // observers outlive it here and must not keep its address.
        observers.AttachAll(subject);
    }
    for (auto &observer : observers.observers)
        EXPECT_EQ(observer->Subject(), nullptr);
}

TEST(qzSubject, DestroyedObserverLeavesItsSubject)
{
    TqzSubject subject;
    // The returned owner is not kept, so the observer dies at the end of this statement and takes
    // itself off the list.
    subject.CreateAttached(TqzUpdateNotifyEvent([](TqzObserver *, int32_t, void *) {}));
    EXPECT_EQ(subject.Count(), 0);

    int calls = 0;
    // Keeping the returned owner keeps the observer attached. It has a call handler but no update
    // handler, and Notify with a data pointer still reaches it.
    auto observer = subject.CreateAttached(
        TqzCallNotifyEvent([&](TqzObserver *, int32_t, TObject *, const TValueArray &) { ++calls; }));
    EXPECT_EQ(subject.Count(), 1);
    subject.Notify(40, nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(qzSubject, FailingObserverStopsNotificationWithPositionInMessage)
{
    TqzSubject subject;
    RecordingObservers observers(3);
    observers.AttachAll(subject);
    observers[1].OnUpdate = [](TqzObserver *, int32_t, void *) { throw EAbort("stopped"); };

    try {
        subject.Notify(40, nullptr);
        FAIL() << "the observer's exception was swallowed";
    } catch (const EAbort &e) {
        // The exception keeps its type, and its message gains the method and the zero-based
        // position of the observer that failed.
        EXPECT_EQ(e.Message(), QStringLiteral("stopped\rTqzSubject.Notify: 1"));
    }
    // Nothing follows the failure: observer 1 gets no call and observer 2 is not reached, while
    // what observer 0 did stands.
    EXPECT_EQ(observers.log, (Log{"update 0:40", "call 0:40"}));

    // Exceptions outside the family pass unchanged.
    observers[1].OnUpdate = [](TqzObserver *, int32_t, void *) { throw std::runtime_error("plain"); };
    try {
        subject.Notify(41, nullptr);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "plain");
    }
}

TEST(qzSubject, NotifyPassesDataAsTypedValue)
{
    TqzSubject subject;
    TObject caller;
    int payload = 0;
    std::vector<TValueArray> received;
    std::vector<TObject *> callers;
    auto observer = subject.CreateAttached(
        TqzCallNotifyEvent([&](TqzObserver *, int32_t, TObject *c, const TValueArray &data) {
            callers.push_back(c);
            received.push_back(data);
        }));

    // The pointer form wraps its data in an array of one value, and null becomes one value without
    // content. The other form passes its caller and its two values on as given.
    subject.Notify(40, &payload);
    subject.Notify(40, nullptr);
    subject.Notify(7, &caller, TValueArray{QString("x"), 3});

    ASSERT_EQ(received.size(), 3u);
    ASSERT_EQ(received[0].size(), 1u);
    // The cast has to name void *, since std::any asks for the exact stored type and the int
    // pointer was converted on the way in.
    EXPECT_EQ(std::any_cast<void *>(received[0][0]), &payload);
    ASSERT_EQ(received[1].size(), 1u);
    EXPECT_FALSE(received[1][0].has_value());
    EXPECT_EQ(received[2].size(), 2u);
    EXPECT_EQ(callers, (std::vector<TObject *>{nullptr, nullptr, &caller}));
}

// Observers that leave during a notification are not run any more, and nothing touches
// them after they are gone (AddressSanitizer checks the latter).
TEST(qzSubject, ObserversLeavingDuringNotificationAreSkipped)
{
    TqzSubject subject;
    TqzSubject other;
    RecordingObservers observers(4);
    observers.AttachAll(subject);

    // Released from its owner because the handler deletes the observer itself; the vector would
    // otherwise delete it a second time. The slot is left null.
    auto *selfDeleting = observers.observers[3].release();
    selfDeleting->OnUpdate = [&](TqzObserver *self, int32_t, void *) {
        observers.log.push_back("update 3");
        // Deleting comes last, since the handler's captures belong to the observer being
        // destroyed.
        delete self;
    };
    // The first observer changes the list while Notify is walking it, before the turn of the two
    // it removes.
    observers[0].OnUpdate = [&](TqzObserver *, int32_t msg, void *) {
        observers.log.push_back("update 0:" + std::to_string(msg));
        observers[1].SetSubject(&other);          // re-attached elsewhere
        observers.observers[2].reset();           // destroyed before its turn
    };

    subject.Notify(40, nullptr);
    // Observers 1 and 2 are missing because they left before their turn. Observer 3 has its update
    // but no call, as it was gone in between.
    EXPECT_EQ(observers.log, (Log{"update 0:40", "call 0:40", "update 3"}));
    // Of four entries one moved to the other subject and two were destroyed, which leaves observer
    // 0.
    EXPECT_EQ(subject.Count(), 1);
    EXPECT_EQ(other.Count(), 1);

    observers.log.clear();
    other.Notify(41, nullptr);
    EXPECT_EQ(observers.log, (Log{"update 1:41", "call 1:41"}));
}

} // namespace
