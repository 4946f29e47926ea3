#include "framework/BaseX_Query.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QThread>

#include <condition_variable>

// ---- states used by workers --------------------------------------------------------------

namespace {

struct StateWorkerRegistry
{
    std::mutex mutex;
    std::condition_variable freed;
    QHash<TDbState *, int> counts;
};

StateWorkerRegistry &Workers()
{
    static StateWorkerRegistry registry;
    return registry;
}

bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QEvent::Type StepEndedType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The news that a worker's step has ended. It is made on the main thread before the worker
// starts, and the worker only posts it: everything the main thread reads of it was written
// there.
class TStepEndedEvent final : public QEvent
{
public:
    explicit TStepEndedEvent(std::shared_ptr<TBQLink> ALink) : QEvent(StepEndedType()), FLink(std::move(ALink)) {}
    TBQLink &Link() const { return *FLink; }

private:
    std::shared_ptr<TBQLink> FLink;
};

// Receives the end of steps on the main thread.
class TStepEndReceiver final : public QObject
{
public:
    using QObject::QObject;

    bool event(QEvent *AEvent) override
    {
        if (AEvent->type() != StepEndedType())
            return QObject::event(AEvent);
        static_cast<TStepEndedEvent *>(AEvent)->Link().StepEnded();
        return true;
    }
};

// The main thread's receiver, made with the application as its parent (main thread only).
QObject *StepEndReceiver()
{
    static QPointer<TStepEndReceiver> receiver;
    if (!receiver)
        receiver = new TStepEndReceiver(QCoreApplication::instance());
    return receiver;
}

} // namespace

void TStateWorkers::Enter(TDbState *AState)
{
    std::lock_guard lock(Workers().mutex);
    ++Workers().counts[AState];
}

void TStateWorkers::Leave(TDbState *AState)
{
    {
        std::lock_guard lock(Workers().mutex);
        if (--Workers().counts[AState] <= 0)
            Workers().counts.remove(AState);
    }
    Workers().freed.notify_all();
}

bool TStateWorkers::InUse(TDbState *AState)
{
    std::lock_guard lock(Workers().mutex);
    return Workers().counts.contains(AState);
}

void TStateWorkers::WaitUntilFree(TDbState *AState)
{
    std::unique_lock lock(Workers().mutex);
    Workers().freed.wait(lock, [AState] { return !Workers().counts.contains(AState); });
}

// ---- link --------------------------------------------------------------------------------

void TBQLink::StepEnded()
{
    // Held while the query handles the end, so a query destroyed on another thread waits
    // for it; recursive, as the end handler may destroy the query.
    std::lock_guard lock(FMutex);
    if (FQuery)
        FQuery->StepEnded();
}

void TBQLink::Detach()
{
    std::lock_guard lock(FMutex);
    FQuery = nullptr;
}

bool TBQLink::Alive()
{
    std::lock_guard lock(FMutex);
    return FQuery != nullptr;
}

// ---- worker ------------------------------------------------------------------------------

TBQThread::TBQThread(TBaseQuery *AQuery, bool ADirect, std::shared_ptr<TBQLink> ALink)
    : FQuery(AQuery),
      FDirect(ADirect),
      FLink(std::move(ALink)),
      FState(AQuery->State().State()),
      FConnection(AQuery->SQLConnection()),
      FReceiver(StepEndReceiver()),
      FEndEvent(std::make_unique<TStepEndedEvent>(FLink))
{
}

TBQThread::~TBQThread()
{
    WaitFor();
}

void TBQThread::Start()
{
    if (FState)
        TStateWorkers::Enter(FState);
    FThread = std::thread([this] { Execute(); });
}

void TBQThread::Execute()
{
    FThreadId = std::this_thread::get_id();
    try {
        if (FDirect)
            FRowsAffected = FQuery->ExecSQL(false);
        else
            FQuery->Open();
    } catch (...) {
        FError = std::current_exception();
    }
    FThreadId = std::thread::id();
    if (FState)
        TStateWorkers::Leave(FState);
    FFinished = true;
    // The end of the step belongs to the main thread; the query may be gone by then. (This
    // object lives until the thread is joined.)
    QCoreApplication::postEvent(FReceiver, FEndEvent.release());
}

void TBQThread::Cancel()
{
    if (FConnection && !Finished())
        FConnection->Cancel();
}

void TBQThread::WaitFor()
{
    if (!FThread.joinable())
        return;
    while (!Finished())
        Clock().Sleep(200);
    FThread.join();
}

// ---- asynchronous steps ------------------------------------------------------------------

void TBaseQuery::SetAsynchron(TAsynchronMode Value)
{
    if (FInProgress)
        throw EOrvantaException(ClassName(), QStringLiteral("SetAsync"),
                                QStringLiteral("Invalid attempt to change value while asynchron command in progress"));
    FAsync = Value;
}

void TBaseQuery::AsynchronAbort()
{
    FAborted = true;
    if (FInProgress && FThread) {
        FStepAborted = true;
        FThread->Cancel();
    }
}

bool TBaseQuery::OpensAsynchron() const
{
    return FAsync != TAsynchronMode::amNone && OnMainThread();
}

bool TBaseQuery::RunsDirectly(bool AOpening, const char *AMethod) const
{
    if (FThread && FThread->IsCurrentThread())
        return true;
    if (FInProgress)
        throw EOrvantaException(ClassName(), QString::fromLatin1(AMethod),
                                QStringLiteral("Invalid attempt to use the query while asynchron command in progress"));
    return !AOpening || !OpensAsynchron();
}

void TBaseQuery::SetActive(bool Value)
{
    if (FAborted)
        return;
    if (RunsDirectly(Value, "SetActive")) {
        if (Value && FState)
            SyncConnection(FState);
        TSQLQuery::SetActive(Value);
        return;
    }
    RunAsynchron(false);
}

int TBaseQuery::ExecSQL(bool ExecDirect)
{
    if (FAborted)
        return 0;
    if (RunsDirectly(true, "ExecSQL")) {
        if (FState)
            SyncConnection(FState);
        return TSQLQuery::ExecSQL(ExecDirect);
    }
    return RunAsynchron(true);
}

int TBaseQuery::RunAsynchron(bool ADirect)
{
    if (FState)
        SyncConnection(FState);
    FInProgress = true;
    FStepAborted = false;
    FAsynchronError = nullptr;
    FAsynchronRowsAffected = 0;
    FThread = std::make_unique<TBQThread>(this, ADirect, FLink);
    FThread->Start();
    if (FAsync == TAsynchronMode::amNoWait)
        return 0;

    // An event handler may destroy the query while we wait: the link tells.
    const std::shared_ptr<TBQLink> link = FLink;
    if (const TBaseQueryEvent handler = OnBeforeWait)
        handler(this);
    while (true) {
        if (!link->Alive())
            return 0;
        if (!FInProgress || FAborted)
            break;
        QCoreApplication::processEvents();
        if (!link->Alive())
            return 0;
        if (!FInProgress || FAborted)
            break;
        Clock().Sleep(300);
    }
    if (FStepAborted)
        return 0;
    if (FAsynchronError)
        std::rethrow_exception(FAsynchronError);
    return FAsynchronRowsAffected;
}

void TBaseQuery::StepEnded()
{
    if (!FThread || !FInProgress)
        return;
    FThread->WaitFor();
    FAsynchronRowsAffected = FThread->RowsAffected();
    FAsynchronError = FThread->Error();
    const bool opened = !FThread->Direct();
    FThread.reset();
    FInProgress = false;
    FAborted = false;
    // A failure of the end's own work is the step's failure (when it had none).
    if (opened) {
        try {
            AsynchronOpenEnded();
        } catch (...) {
            if (!FAsynchronError)
                FAsynchronError = std::current_exception();
        }
    }
    // The handler may destroy the query (and itself with it): it runs from a copy, and
    // nothing touches the query afterwards.
    if (const TBaseQueryEvent handler = OnTerminate)
        handler(this);
}

void TBaseQuery::WaitForAsynchronStep()
{
    FLink->Detach();
    if (FThread) {
        FThread->WaitFor();
        FThread.reset();
    }
    FInProgress = false;
}
