#pragma once

// The base query of unit BaseX: the query bound to a database state, its worker thread,
// and the in-memory list of validation errors. Included by BaseX.h.

#include "framework/BaseX.h"
#include "framework/SQLTL.h"

#include "platform/data/ClientDataSet.h"
#include "platform/sql/SqlQuery.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QEvent;
class QObject;
class TBaseQuery;
class TDataSetProvider;

// How a query runs its open or execute step.
enum class TAsynchronMode {
    amNone,   // directly
    amWait,   // on a worker thread; the caller waits, keeping the application's events running
    amNoWait, // on a worker thread; the caller continues at once
};

// An object that runs in a database state.
class IState
{
public:
    virtual TXState GetState() const = 0;
    virtual void SetState(TXState Value) = 0;

protected:
    ~IState() = default;
};

using TBaseQueryEvent = std::function<void(TBaseQuery *Sender)>;

// The states that worker threads of queries use right now. Whoever ends a state's
// transaction and gives it back to the pool waits here first (WaitUntilFree), so that no
// other caller gets a state a worker still runs on. Thread-safe.
class TStateWorkers
{
public:
    TStateWorkers() = delete;

    static void Enter(TDbState *AState);
    static void Leave(TDbState *AState);
    static bool InUse(TDbState *AState);
    // Blocks until no worker uses the state.
    static void WaitUntilFree(TDbState *AState);
};

// The link between a query and the end of its worker's step, which reaches the query on the
// main thread after the worker has gone: the query detaches it when it is destroyed, so a
// late end finds no query. Thread-safe.
class TBQLink
{
public:
    explicit TBQLink(TBaseQuery *AQuery) : FQuery(AQuery) {}

    // Runs the query's end of step, unless the query is gone.
    void StepEnded();
    void Detach();
    bool Alive();

private:
    std::recursive_mutex FMutex;
    TBaseQuery *FQuery;
};

// The worker thread of one asynchronous step of a query: it opens the query, or runs its
// ExecSQL (ADirect), through the query's own virtual operations, then hands the end of the
// step to the main thread. A failure is kept for the query, never lost. While it runs, its
// state counts as used by a worker (TStateWorkers).
class TBQThread
{
public:
    TBQThread(TBaseQuery *AQuery, bool ADirect, std::shared_ptr<TBQLink> ALink);
    // Waits for the step to end (see WaitFor).
    ~TBQThread();
    TBQThread(const TBQThread &) = delete;
    TBQThread &operator=(const TBQThread &) = delete;

    void Start();
    // Asks the running statement to stop, through the driver (safe from any thread).
    void Cancel();
    // Waits until the step has ended, polling in 200 ms steps through the installed clock,
    // and releases the thread.
    void WaitFor();

    bool Finished() const { return FFinished.load(); }
    // The step executes a statement (else it opens the query).
    bool Direct() const { return FDirect; }
    // True on the worker thread itself.
    bool IsCurrentThread() const { return std::this_thread::get_id() == FThreadId.load(); }
    // The step's results; read them after WaitFor.
    int RowsAffected() const { return FRowsAffected; }
    std::exception_ptr Error() const { return FError; }

private:
    void Execute();

    TBaseQuery *FQuery;
    bool FDirect;
    std::shared_ptr<TBQLink> FLink;
    TDbState *FState;
    SqlConnection *FConnection;
    QObject *FReceiver;
    std::unique_ptr<QEvent> FEndEvent;
    std::thread FThread;
    std::atomic<std::thread::id> FThreadId{};
    std::atomic<bool> FFinished = false;
    int FRowsAffected = 0;
    std::exception_ptr FError;
};

// The root of the system's queries: a query always bound to a database state (the shared
// default state when given none), following that state's connection and read-only flag.
//
// Its open or execute step can run on a worker thread (Asynchron): in amWait the caller
// waits while the application's events keep running (processed every 300 ms, through the
// installed clock) and then gets the step's error or row count; in amNoWait the caller
// continues at once and OnTerminate reports the end (AsynchronError holds the failure). The
// end of a step reaches the query through the application's event loop. Asynchronous modes
// apply on the application's main thread; elsewhere steps run directly.
// While a step runs, only the worker itself may open, close or execute the query: any other
// call raises. AsynchronAbort ends a wait at once and cancels the running statement.
//
// Destroying a query whose step runs waits for the step to end. A subclass that overrides
// the steps' operations or adds members calls WaitForAsynchronStep first in its own
// destructor, so the worker never runs on a partly destroyed query.
class TBaseQuery : public TSQLQuery, public IState
{
    ORVANTA_CLASS(TBaseQuery)
public:
    // A query in AState, or in the default state when none is given.
    explicit TBaseQuery(TComponent *AOwner = nullptr, TXState AState = {});
    ~TBaseQuery() override;

    TXState GetState() const override { return FState; }
    // Binds the query to the state's connection. A null state is forgotten and the
    // connection kept. A connection that cannot be taken over is ignored while the state is
    // alive; a dead state is logged, reconnected and tried once more.
    void SetState(TXState Value) override;
    TXState State() const { return FState; }

    // The provider a subclass attached; its read-only option follows the state.
    TDataSetProvider *Provider() const { return FProvider; }
    // A flag for subclasses.
    bool ActiveExt() const { return FActive; }
    void SetActiveExt(bool Value) { FActive = Value; }

    TAsynchronMode Asynchron() const { return FAsync; }
    // Raises EOrvantaException "<class>.SetAsync: Invalid attempt to change value while
    // asynchron command in progress" while a step runs.
    void SetAsynchron(TAsynchronMode Value);
    bool InProgress() const { return FInProgress.load(); }
    bool Aborted() const { return FAborted.load(); }
    // The failure of the last asynchronous step; null when it succeeded.
    std::exception_ptr AsynchronError() const { return FAsynchronError; }
    // Gives up waiting for the running step and cancels its statement. Until the step has
    // ended, opening and executing do nothing.
    void AsynchronAbort();

    // Called when an asynchronous step has ended, on the main thread.
    TBaseQueryEvent OnTerminate;
    // Called before the caller starts waiting (amWait).
    TBaseQueryEvent OnBeforeWait;

    void SetActive(bool Value) override;
    // In amWait the step's row count (0 after an abort); in amNoWait 0.
    int ExecSQL(bool ExecDirect = false) override;

    // The identity the connection generated last (SELECT @@Identity); true when above 0.
    bool GetIdentity(int &IdentityValue);
    // The rows affected by the connection's last statement; false when asking failed.
    bool GetRowCount(int &RowCount);
    // Sets the SQL to count the catalogue's objects of that name and kind; the caller opens
    // the query and reads the count.
    void SelectSQLObjectExist(const QString &AObjectName, TSQLObjectType AObjectType);
    // Classifies a server message: 1222 lock time-out, 924 single-user, 1205 deadlock, 1200
    // connection lost, 1201 login failed; otherwise 0, or -1 when AState is not alive.
    static int GetSQLErrorCode(TXState AState, const QString &ASqlMsg);
    // Whether the table has the column, asked on the default state. Columns found are
    // remembered for the rest of the process; missing ones are asked again.
    static bool FieldExistsSQL(const QString &AFieldName, const QString &ATableName);

    enum class TFieldExistsSQLState { fessNotInCache, fessAlive, fessDead };

    // The process-wide memory of FieldExistsSQL, by column and table without regard to
    // case. Thread-safe.
    class TFieldExistsSQLCache
    {
    public:
        void AddField(const QString &AFieldName, const QString &ATableName, bool AExists);
        TFieldExistsSQLState Check(const QString &AFieldName, const QString &ATableName) const;

    private:
        static QString Key(const QString &AFieldName, const QString &ATableName);
        mutable std::mutex FMutex;
        QHash<QString, bool> FCache;
    };
    static TFieldExistsSQLCache &FieldExistsSQLCache();

protected:
    // Attaches the provider (its read-only option set from the state).
    void SetProvider(TDataSetProvider *Value);
    // Waits until a running asynchronous step has ended; after it the query is idle and
    // no late end of step reaches it.
    void WaitForAsynchronStep();
    // Whether opening the query now runs as a worker's step (an asynchronous mode, called
    // on the main thread).
    bool OpensAsynchron() const;
    // The end of an asynchronous open, on the main thread, also after a failure or an
    // abort: called before OnTerminate (nothing here); what it raises becomes the step's
    // failure when the step had none. Not called for an open that ran directly.
    virtual void AsynchronOpenEnded() {}

private:
    friend class TBQLink;

    // The query is bound to its state's driver connection (connecting the state first).
    void SyncConnection(TXState AState);
    void ApplyReadOnly();
    // A call that must run directly (no asynchronous mode, closing, the worker's own call,
    // off the main thread); raises for a call beside a running step.
    bool RunsDirectly(bool AOpening, const char *AMethod) const;
    // Starts the worker and, in amWait, waits for it; the step's row count.
    int RunAsynchron(bool ADirect);
    // The worker's step has ended (main thread).
    void StepEnded();

    TXState FState;
    TDataSetProvider *FProvider = nullptr;
    bool FActive = false;
    TAsynchronMode FAsync = TAsynchronMode::amNone;
    std::atomic<bool> FInProgress = false;
    std::atomic<bool> FAborted = false;
    // The running step was aborted (kept for the waiting caller after the end of step).
    std::atomic<bool> FStepAborted = false;
    int FAsynchronRowsAffected = 0;
    std::exception_ptr FAsynchronError;
    std::unique_ptr<TBQThread> FThread;
    std::shared_ptr<TBQLink> FLink;
};

// The in-memory list of validation errors of the services: one row per data set, record
// and error code, with the fields concerned.
class TValidateDataSet : public TClientDataSet
{
    ORVANTA_CLASS(TValidateDataSet)
public:
    explicit TValidateDataSet(TComponent *AOwner = nullptr);

    // The current row's values.
    QString DataSetName() const;
    int RecordNo() const;
    int ErrorCode() const;
    QString Fields() const;

    // Adds the error unless the data set, record and error code are listed already.
    void ErrorAdd(const QString &ADataSetName, int ARecordNo, int AErrorCode, const QString &AFields);
    bool ErrorExist(const QString &ADataSetName, int ARecordNo, int AErrorCode);
    // Whether any error of the data set's record is listed.
    bool ErrorsExist(const QString &ADataSetName, int ARecordNo);
    // Deletes the errors of the data set's record; how many there were. The list is left
    // unfiltered also after a failure.
    int ErrorDeleteAll(const QString &ADataSetName, int ARecordNo);
};
