#pragma once

#include "framework/DBIntOrvanta.h"

#include "platform/core/Component.h"
#include "platform/core/DateTime.h"
#include "platform/core/StringList.h"

#include <QString>

#include <atomic>
#include <cstdint>

class SqlConnection;
class TDbUser;
class TPoolableItem;

// The ways a state reaches its database. Their names in connection parameters (the
// "DbAccessProvider" value) are "Dbx" and "Ado"; only daptDbx has an adapter.
enum class TDbAccessProviderType { daptDbx, daptAdo };

// "Dbx" or "Ado".
QString DbAccessProviderName(TDbAccessProviderType AProvider);

class TDbState;

// The savepoints of a state's open transaction, the innermost last: nested transactions
// inside the one transaction a state has.
class TNestedTransaction : public TStringList
{
    ORVANTA_CLASS(TNestedTransaction)
public:
    // Opens a savepoint inside the state's transaction.
    virtual void BeginTran() = 0;
    // Ends the innermost savepoint, keeping its work in the enclosing transaction.
    virtual void Commit() = 0;
    // Undoes the work since the innermost savepoint and forgets it.
    virtual void Rollback() = 0;
    // Forgets every savepoint.
    virtual void Reset() = 0;
};

// A database state: one connection to the database together with its transaction. All
// database work runs in a state; the state pool hands them out and callers reach them
// through the facade TXState. This class fixes the operations; the adapter
// (TPSQLConnection) implements them over the driver layer.
//
// A state is used by one caller at a time, except the shared read-only default state,
// which many threads read through at once: what they may call on it (InTransaction,
// TransactionCount, SPID, Execute through the driver's own lock) is safe to call
// concurrently.
class TDbState : public TComponent, public IDbConnection
{
    ORVANTA_CLASS(TDbState)
public:
    explicit TDbState(TComponent *AOwner = nullptr);

    // IDbConnection
    bool GetConnected() override = 0;
    void SetConnected(bool Value) override = 0;
    QString GetConnectString() const override = 0;
    void SetConnectString(const QString &Value) override = 0;
    TStrings &GetParams() override = 0;
    void SetParams(const TStrings &Value) override = 0;
    TDateTime GetServerDateTime() override = 0;
    // The instance name of the pool item's meta (for a released range state it ends with
    // "/"); empty without a pool item.
    QString GetTitle() const override;
    void Cancel() override = 0;
    void Commit() override = 0;
    // Announces the reconnect (broadcast message 40 with the state as data). Concrete
    // states call this first, then do their own work.
    void Reconnect() override;
    void RollBack() override = 0;
    void BeginTrans() override = 0;
    // Runs a statement directly; the number of rows it affected.
    int Execute(const QString &SQL) override = 0;
    // The DatabaseName and ServerName of DbUser; empty without one.
    QString GetDatabaseName() const override;
    QString GetServerName() const override;
    bool InTransaction() override = 0;
    // The server's count of open transactions; -1 means that the connection is dead.
    int TransactionCount() override = 0;

    // The server's process id of the connection.
    virtual int GetSPID() = 0;
    // The driver connection; null before the state has connected.
    virtual SqlConnection *GetSQLConnection() const = 0;
    virtual void SetWriteable(bool Value) { FWriteable = Value; }
    virtual TNestedTransaction *GetNestedTran() = 0;
    // Makes the state ready to connect with the given parameters; a read-only state is
    // not Writeable. ALockTimeOut is applied later, by SetExplicitDefaults.
    virtual void SetupConnection(const QString &AConnectionName, const TStrings &Params, bool ReadOnly,
                                 int ALockTimeOut) = 0;
    // Prepares a connected state for use; nothing here.
    virtual void SetExplicitDefaults(bool SetDirtyRead);
    // The value of key KeyName in section SectionName of the connection file DbUser was
    // read from; DefaultValue when the key is missing; empty without DbUser or file.
    virtual QString GetServiceParam(const QString &SectionName, const QString &KeyName,
                                    const QString &DefaultValue) const;
    // True when TransactionCount is not -1.
    virtual bool IsAlive();
    // Forgets what is left of a transaction when the pool takes the state back: the mark
    // of a transaction lost in a reconnect, and a transaction the connection no longer
    // carries. Nothing here.
    virtual void TransactionReturned() {}

    bool Connected() { return GetConnected(); }
    QString ConnectString() const { return GetConnectString(); }
    TStrings &Params() { return GetParams(); }
    QString Title() const { return GetTitle(); }
    int SPID() { return GetSPID(); }
    SqlConnection *SQLConnection() const { return GetSQLConnection(); }
    TNestedTransaction *NestedTran() { return GetNestedTran(); }

    // The lock time-out in milliseconds last sent to the server; 0 at creation.
    uint16_t LockTimeOut() const { return FLockTimeOut.load(); }
    // Stores the value, then sends "/*<class>.SetLockTimeOut*/SET LOCK_TIMEOUT <value>"
    // (a failure of the statement propagates; the value stays stored).
    void SetLockTimeOut(uint16_t Value);

    TPoolableItem *PoolStateItem() const { return FPoolStateItem; }
    void SetPoolStateItem(TPoolableItem *Value) { FPoolStateItem = Value; }
    // When not 0, every reconnect and every preparation of the state fails with
    // EDateChangedException: the system date changed and the module must be restarted.
    TDateTime ReconnectWithdrawnSince() const { return FReconnectWithdrawnSince; }
    void SetReconnectWithdrawnSince(TDateTime Value) { FReconnectWithdrawnSince = Value; }
    // False for read-only states (the shared default state).
    bool Writeable() const { return FWriteable; }
    // The connection parameters the state was built from (the pool's entry).
    TDbUser *DbUser() const { return FDbUser; }
    void SetDbUser(TDbUser *Value) { FDbUser = Value; }
    // When true the transaction count is asked from the server.
    bool UseSQLTranCount() const { return FUseSQLTranCount; }
    void SetUseSQLTranCount(bool Value) { FUseSQLTranCount = Value; }

protected:
    TDateTime FReconnectWithdrawnSince;
    bool FWriteable = false;
    TPoolableItem *FPoolStateItem = nullptr;
    TDbUser *FDbUser = nullptr;
    std::atomic<uint16_t> FLockTimeOut = 0;
    bool FUseSQLTranCount = false;
};
