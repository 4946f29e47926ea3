#include "framework/qzObserver.h"

#include "platform/core/Exception.h"

#include <algorithm>
#include <thread>

// TqzObserver

TqzObserver::~TqzObserver()
{
    SetSubject(nullptr);
}

void TqzObserver::BeginUpdate()
{
    ++FUpdateCount;
}

void TqzObserver::EndUpdate()
{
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

// TqzSubject::RunningCall

// One observer being run by a notification. It is registered with the subject only when
// the observer is still attached; Detach marks it, so the notification runs nothing more of
// that observer, and waits for it to end when it runs on another thread.
class TqzSubject::RunningCall
{
public:
    RunningCall(TqzSubject &subject, TqzObserver *observer)
        : m_subject(subject), m_observer(observer), m_thread(std::this_thread::get_id())
    {
        std::lock_guard lock(m_subject.m_mutex);
        m_registered = m_subject.FList.contains(observer);
        if (m_registered)
            m_subject.m_runningCalls.push_back(this);
    }

    ~RunningCall()
    {
        if (!m_registered)
            return;
        {
            std::lock_guard lock(m_subject.m_mutex);
            std::erase(m_subject.m_runningCalls, this);
        }
        m_subject.m_callEnded.notify_all();
    }

    RunningCall(const RunningCall &) = delete;
    RunningCall &operator=(const RunningCall &) = delete;

    // True while the observer may still be run: it was attached when the call began and
    // has not been detached since.
    bool Active() const
    {
        std::lock_guard lock(m_subject.m_mutex);
        return m_registered && !m_detached;
    }

    const TqzObserver *Observer() const { return m_observer; }
    std::thread::id Thread() const { return m_thread; }
    void MarkDetached() { m_detached = true; }

private:
    TqzSubject &m_subject;
    TqzObserver *const m_observer;
    const std::thread::id m_thread;
    bool m_registered = false;
    bool m_detached = false; // guarded by the subject's mutex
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
    std::unique_lock lock(m_mutex);
    FList.removeOne(AObserver);
    TqzSubject *expected = this;
    AObserver->FSubject.compare_exchange_strong(expected, nullptr);
    for (RunningCall *call : m_runningCalls) {
        if (call->Observer() == AObserver)
            call->MarkDetached();
    }
    m_callEnded.wait(lock, [&] { return !IsRunningElsewhere(AObserver); });
}

bool TqzSubject::HasObserver(TqzObserver *AObserver) const
{
    std::lock_guard lock(m_mutex);
    return FList.contains(AObserver);
}

std::unique_ptr<TqzObserver> TqzSubject::CreateAttached(TqzUpdateNotifyEvent AOnUpdate)
{
    auto observer = std::make_unique<TqzObserver>();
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
            if (!call.Active())
                continue;
            observer->Call(Msg, nullptr, TValueArray{Data ? TValue(Data) : TValue()});
        } catch (Exception &e) {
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

bool TqzSubject::IsRunningElsewhere(const TqzObserver *AObserver) const
{
    const auto here = std::this_thread::get_id();
    return std::any_of(m_runningCalls.begin(), m_runningCalls.end(), [&](const RunningCall *call) {
        return call->Observer() == AObserver && call->Thread() != here;
    });
}
