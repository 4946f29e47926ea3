#pragma once

#include "platform/core/Object.h"

#include <QList>

#include <any>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TqzObserver;
class TqzSubject;

// A run-time-typed value: a value together with its type, or empty.
using TValue = std::any;
using TValueArray = std::vector<TValue>;

// Handler of TqzObserver::Update: the observer, the message number and the sender's data.
using TqzUpdateNotifyEvent = std::function<void(TqzObserver *Sender, int32_t Msg, void *Data)>;
// Handler of TqzObserver::Call: the observer, the message number, the calling object (or
// null) and the data as typed values.
using TqzCallNotifyEvent = std::function<void(TqzObserver *Sender, int32_t Msg, TObject *Caller,
                                              const TValueArray &Data)>;

// An observer: attached to at most one subject, which notifies it through Update and Call.
// The observer does not own its subject.
//
// Destroying an observer detaches it and waits until notifications that run it on other
// threads have left it. When notifications may come from other threads, set OnUpdate and
// OnCall before attaching, and let a derived class call DetachAndWait in its own destructor,
// so that no notification runs while its parts are being destroyed.
class TqzObserver : public TObject
{
    ORVANTA_CLASS(TqzObserver)
public:
    TqzObserver() = default;
    ~TqzObserver() override;
    TqzObserver(const TqzObserver &) = delete;
    TqzObserver &operator=(const TqzObserver &) = delete;

    // Between BeginUpdate and EndUpdate, Update does nothing (Call still works). The calls
    // nest; an EndUpdate without a matching BeginUpdate leaves the count at 0.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const;

    // Runs OnUpdate with this observer, Msg and Data, unless it is unassigned or the
    // observer is updating.
    virtual void Update(int32_t Msg, void *Data);
    // Runs OnCall with this observer and the arguments, when it is assigned.
    virtual void Call(int32_t Msg, TObject *Caller, const TValueArray &Data);

    TqzSubject *Subject() const { return FSubject.load(); }
    // Detaches the observer from its current subject, then attaches it to Value (unless
    // Value is null).
    void SetSubject(TqzSubject *Value);

    TqzUpdateNotifyEvent OnUpdate;
    TqzCallNotifyEvent OnCall;

protected:
    // For destructors: detaches the observer and waits until no other thread runs a
    // notification of it. A notification running it on this thread (the observer destroyed
    // from inside its own handler) does not touch it afterwards.
    void DetachAndWait();

private:
    friend class TqzSubject;

    // A notification running this observer, recorded so that detaching and destruction can
    // wait for it.
    struct TRunningCall
    {
        std::thread::id thread = std::this_thread::get_id();
        bool observerGone = false; // set on the call's own thread only
    };
    void CallBegins(TRunningCall *ACall);
    void CallEnds(TRunningCall *ACall);
    // Waits until no other thread runs a notification of this observer. With
    // AUnlessRunningHere it returns at once when this thread runs one itself (an observer
    // leaving from inside its handler: two threads doing so would wait for each other).
    void WaitForCallsElsewhere(bool AUnlessRunningHere);

    std::atomic<int32_t> FUpdateCount = 0;
    std::atomic<TqzSubject *> FSubject = nullptr;

    std::mutex m_callsMutex;
    std::condition_variable m_callsEnded;
    std::vector<TRunningCall *> m_runningCalls;
};

// A subject: an ordered list of observers that it notifies with a message number and data.
// It never owns its observers.
//
// A subject may be used from several threads. Notify works on a snapshot of the list taken
// at its start, skips an observer that is detached before its turn (and does not run Call of
// one detached during its Update), and holds no lock while an observer runs, so observers
// may attach, detach and send notifications themselves. Detaching an observer waits until
// notifications running it on other threads have left it, unless the detaching thread runs
// it itself; an observer's handler must therefore not wait for a thread that detaches or
// destroys it.
class TqzSubject : public TObject
{
    ORVANTA_CLASS(TqzSubject)
public:
    TqzSubject() = default;
    // Clears the list (detaching every observer, last first). No notification may be running
    // on the subject any more.
    ~TqzSubject() override;
    TqzSubject(const TqzSubject &) = delete;
    TqzSubject &operator=(const TqzSubject &) = delete;

    int32_t Count() const;
    bool Enabled() const { return FEnabled.load(); }
    // A disabled subject notifies nobody.
    void SetEnabled(bool Value) { FEnabled.store(Value); }

    // The observer at a position; EListError when the position is outside the list.
    TqzObserver *GetItem(int32_t Index) const;
    // Replaces the entry at a position, without touching the subject of either observer.
    void SetItem(int32_t Index, TqzObserver *Value);

    // Appends the observer and makes this its subject. A null observer and one already in
    // the list are ignored; an observer attached to another subject is detached from it
    // first.
    void Attach(TqzObserver *AObserver);
    // Removes the first occurrence of the observer and clears its subject field when it
    // refers to this subject (also when the observer is no longer in the list). A null
    // observer is ignored.
    void Detach(TqzObserver *AObserver);
    bool HasObserver(TqzObserver *AObserver) const;

    // A new observer with the handler set, attached to this subject; the caller owns it.
    std::unique_ptr<TqzObserver> CreateAttached(TqzUpdateNotifyEvent AOnUpdate);
    std::unique_ptr<TqzObserver> CreateAttached(TqzCallNotifyEvent AOnCall);

    // Detaches every observer, from the last to the first.
    void Clear();

    // Runs Update(Msg, Data) and then Call(Msg, null, [Data]) of each observer, in list
    // order; Data travels as a typed value that is empty when Data is null. When an
    // observer raises an Exception, its message gains "\r<subject class>.Notify: <position>"
    // and it is raised again; the later observers are not notified. Other exceptions pass
    // through unchanged.
    void Notify(int32_t Msg, void *Data);
    // Runs Call(Msg, Caller, Data) of each observer, in list order.
    void Notify(int32_t Msg, TObject *Caller, const TValueArray &Data);

private:
    class RunningCall;

    QList<TqzObserver *> Snapshot() const;

    mutable std::mutex m_mutex;
    QList<TqzObserver *> FList;
    std::atomic<bool> FEnabled = true;
};
