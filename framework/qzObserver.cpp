/*
 * Implements an observer list that can be used from several threads: a subject sends numbered
 * messages to its attached observers, which pass them to their handlers. Notify walks a copy of
 * the list and builds a RunningCall for each entry, which checks that the observer is still
 * attached and registers a record with it. Detaching and destruction wait on those records. The
 * subject's m_mutex guards its list and an observer's m_callsMutex guards its records; where both
 * are held, the subject's is taken first, and neither is held while a handler runs.
 */
#include "framework/qzObserver.h"

#include "platform/core/Exception.h"

#include <algorithm>

// TqzObserver

TqzObserver::~TqzObserver()
{
    DetachAndWait();
}

void TqzObserver::BeginUpdate()
{
    ++FUpdateCount;
}

void TqzObserver::EndUpdate()
{
    // A failed exchange reloads count, so the decrement is retried on the fresh value and
    // concurrent calls cannot push the count below 0.
    int32_t count = FUpdateCount.load();
    while (count > 0 && !FUpdateCount.compare_exchange_weak(count, count - 1)) {
    }
}

bool TqzObserver::IsUpdating() const
{
    return FUpdateCount.load() > 0;
}

void TqzObserver::Update(int32_t Msg, void *Data)
{
    if (OnUpdate && !IsUpdating())
        OnUpdate(this, Msg, Data);
}

void TqzObserver::Call(int32_t Msg, TObject *Caller, const TValueArray &Data)
{
    if (OnCall)
        OnCall(this, Msg, Caller, Data);
}

void TqzObserver::SetSubject(TqzSubject *Value)
{
    if (TqzSubject *current = FSubject.load())
        current->Detach(this);
    if (Value)
        Value->Attach(this);
}

void TqzObserver::DetachAndWait()
{
    // Detaching comes first: afterwards no RunningCall of that subject can begin for this
    // observer, so the wait below has a fixed set of calls to outlast.
    SetSubject(nullptr);
    // Detach skips its wait when this thread runs the observer itself. Passing false waits for the
    // other threads in that case too.
    WaitForCallsElsewhere(false);
    std::lock_guard lock(m_callsMutex);
    // The records left belong to this thread, further up its stack. The flag keeps their
    // RunningCall from touching the observer once it is destroyed.
    for (TRunningCall *call : m_runningCalls)
        call->observerGone = true;
    m_runningCalls.clear();
}

void TqzObserver::CallBegins(TRunningCall *ACall)
{
    std::lock_guard lock(m_callsMutex);
    m_runningCalls.push_back(ACall);
}

void TqzObserver::CallEnds(TRunningCall *ACall)
{
    // Notified under the lock: a waiting destructor may free the observer as soon as the
    // lock is released.
    std::lock_guard lock(m_callsMutex);
    std::erase(m_runningCalls, ACall);
    m_callsEnded.notify_all();
}

void TqzObserver::WaitForCallsElsewhere(bool AUnlessRunningHere)
{
    const auto here = std::this_thread::get_id();
    auto runsHere = [&](const TRunningCall *call) { return call->thread == here; };
    std::unique_lock lock(m_callsMutex);
    if (AUnlessRunningHere && std::any_of(m_runningCalls.begin(), m_runningCalls.end(), runsHere))
        return;
    // Calls on this thread are ignored because they cannot end while it waits here. With no calls
    // at all the condition holds at once.
    m_callsEnded.wait(lock, [&] { return std::all_of(m_runningCalls.begin(), m_runningCalls.end(), runsHere); });
}

// TqzSubject::RunningCall

// One observer being run by a notification. It begins only when the observer is still
// attached to the subject (checked under the subject's lock, so a detached observer can no
// longer be entered) and is recorded with the observer until it ends.
class TqzSubject::RunningCall
{
public:
    RunningCall(TqzSubject &subject, TqzObserver *observer) : m_subject(subject), m_observer(observer)
    {
        // The check and the registration share the lock under which Detach removes the observer.
        // So either the removal comes first and the call never begins, or the record is there for
        // Detach to wait on.
        std::lock_guard lock(m_subject.m_mutex);
        m_began = m_subject.FList.contains(observer);
        if (m_began)
            m_observer->CallBegins(&m_record);
    }

    ~RunningCall()
    {
        if (m_began && !m_record.observerGone)
            m_observer->CallEnds(&m_record);
    }

    RunningCall(const RunningCall &) = delete;
    RunningCall &operator=(const RunningCall &) = delete;

    // True while the observer may be run: the call began and the observer still exists and
    // is still attached.
    bool Active() const { return m_began && !m_record.observerGone && m_subject.HasObserver(m_observer); }

private:
    TqzSubject &m_subject;
    TqzObserver *const m_observer;
    TqzObserver::TRunningCall m_record;
    bool m_began = false;
};

// TqzSubject

TqzSubject::~TqzSubject()
{
    Clear();
}

int32_t TqzSubject::Count() const
{
    std::lock_guard lock(m_mutex);
    return int32_t(FList.size());
}

TqzObserver *TqzSubject::GetItem(int32_t Index) const
{
    std::lock_guard lock(m_mutex);
    if (Index < 0 || Index >= FList.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FList.at(Index);
}

void TqzSubject::SetItem(int32_t Index, TqzObserver *Value)
{
    std::lock_guard lock(m_mutex);
    if (Index < 0 || Index >= FList.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    FList[Index] = Value;
}

void TqzSubject::Attach(TqzObserver *AObserver)
{
    if (!AObserver)
        return;
    TqzSubject *previous = AObserver->FSubject.load();
    // Runs before m_mutex is taken, because Detach may wait for handlers that need this subject's
    // lock.
    if (previous && previous != this)
        previous->Detach(AObserver);
    std::lock_guard lock(m_mutex);
    if (!FList.contains(AObserver))
        FList.append(AObserver);
    AObserver->FSubject.store(this);
}

void TqzSubject::Detach(TqzObserver *AObserver)
{
    if (!AObserver)
        return;
    {
        std::lock_guard lock(m_mutex);
        FList.removeOne(AObserver);
        // The field is cleared only while it still names this subject, so an observer that already
        // belongs to another one keeps it.
        TqzSubject *expected = this;
        AObserver->FSubject.compare_exchange_strong(expected, nullptr);
    }
    // Must stay outside the lock: the handler being waited for may use this subject, and
    // RunningCall::Active locks m_mutex as well.
    AObserver->WaitForCallsElsewhere(true);
}

bool TqzSubject::HasObserver(TqzObserver *AObserver) const
{
    std::lock_guard lock(m_mutex);
    return FList.contains(AObserver);
}

std::unique_ptr<TqzObserver> TqzSubject::CreateAttached(TqzUpdateNotifyEvent AOnUpdate)
{
    auto observer = std::make_unique<TqzObserver>();
    // The handler is set before attaching, since another thread may notify the observer as soon as
    // it is in the list.
    observer->OnUpdate = std::move(AOnUpdate);
    Attach(observer.get());
    return observer;
}

std::unique_ptr<TqzObserver> TqzSubject::CreateAttached(TqzCallNotifyEvent AOnCall)
{
    auto observer = std::make_unique<TqzObserver>();
    observer->OnCall = std::move(AOnCall);
    Attach(observer.get());
    return observer;
}

void TqzSubject::Clear()
{
    // The last entry is read afresh in each round, because the lock is released during Detach and
    // the list may change meanwhile.
    for (;;) {
        TqzObserver *last = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (FList.isEmpty())
                return;
            last = FList.last();
        }
        Detach(last);
    }
}

void TqzSubject::Notify(int32_t Msg, void *Data)
{
    if (!Enabled())
        return;
    const QList<TqzObserver *> observers = Snapshot();
    for (qsizetype i = 0; i < observers.size(); ++i) {
        TqzObserver *observer = observers.at(i);
        try {
            RunningCall call(*this, observer);
            if (!call.Active())
                continue;
            observer->Update(Msg, Data);
            // Update may have detached or even destroyed the observer, so this is checked again
            // before Call touches it.
            if (!call.Active())
                continue;
            observer->Call(Msg, nullptr, TValueArray{Data ? TValue(Data) : TValue()});
        } catch (Exception &e) {
            // The position i counts in the snapshot, so it can differ from the observer's place in
            // the current list.
            e.SetMessage(QStringLiteral("%1\r%2.Notify: %3")
                             .arg(e.Message(), ClassName(), QString::number(i)));
            throw;
        }
    }
}

void TqzSubject::Notify(int32_t Msg, TObject *Caller, const TValueArray &Data)
{
    if (!Enabled())
        return;
    for (TqzObserver *observer : Snapshot()) {
        RunningCall call(*this, observer);
        if (call.Active())
            observer->Call(Msg, Caller, Data);
    }
}

QList<TqzObserver *> TqzSubject::Snapshot() const
{
    std::lock_guard lock(m_mutex);
    return FList;
}
