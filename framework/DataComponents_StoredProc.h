#pragma once

// Stored procedures on a database state, and the last statement of a connection. Part of
// unit DataComponents (included by DataComponents.h).

#include "framework/BaseX_Query.h"

#include "platform/core/DateTime.h"
#include "platform/sql/SqlQuery.h"

#include <QString>

#include <optional>

// The last statement the connection of server process ASPID sent, as the server's input
// buffer shows it (DBCC INPUTBUFFER; on the embedded database the driver's statement trace,
// secret parameter values masked). Asked on a state of its own ("DataComponents.GetLastSQL",
// no transaction), which is dropped afterwards. Never fails: empty when it cannot be read.
QString GetLastSQL(int ASPID);

// The statement the state's connection sent last, with its parameters (secret values
// masked), from the driver's statement trace; empty without a connection. Error texts take
// it at the moment of the failure: the checks that follow a failure send statements of
// their own, which the server's input buffer would show instead.
QString LastStatementSent(TXState AState);

// Reconnects a dead state. True when the state had a transaction open, which the lost
// connection took with it: whether it had one is taken before the reconnect, and a
// transaction the driver had already lost counts too.
bool ReconnectLosingTransaction(TDbState &AState);

// A stored-procedure call on a database state (the default state unless given one):
//
//     TExtStoredProc proc(nullptr, QStringLiteral("NextNumber"), state);
//     proc.Params().CreateParam(TFieldType::ftInteger, QStringLiteral("@Kind"), TParamType::ptInput)...
//     proc.ExecProc();
//
// With TraceEnabled each input parameter is written to the process log before the call and
// each output parameter after it (secret values masked). A call that fails on a dead
// connection reconnects the state once: inside a transaction that is lost, which raises
// EBrokenConnectionException; outside one the call is repeated, but only when the driver
// reports that the failed call never reached the server, so a procedure that ran never
// runs twice. Every failure reaches the caller as "<class>.ExecProc SQL Exception: ..." or,
// for a lock time-out, "<class>.ExecProc LOCK Exception: ...", each followed by
// "\rLast SQL:" and the connection's last statement; a broken connection keeps its class.
class TExtStoredProc : public TSQLStoredProc, public IState
{
    ORVANTA_CLASS(TExtStoredProc)
public:
    explicit TExtStoredProc(TComponent *AOwner = nullptr);
    // With a name and, when given, a state; Prepare prepares the call at once.
    TExtStoredProc(TComponent *AOwner, const QString &AProcedureName, TXState AState = {}, bool Prepare = false);

    TXState GetState() const override { return FState; }
    // Binds the call to the state's connection (null: forgets the state and the
    // connection). A dead state is logged, reconnected and tried once more; any other
    // failure propagates.
    void SetState(TXState Value) override;
    TXState State() const { return FState; }

    bool TraceEnabled() const { return FTraceEnabled; }
    void SetTraceEnabled(bool Value) { FTraceEnabled = Value; }
    bool ReconnectEnabled() const { return FReconnectEnabled; }
    void SetReconnectEnabled(bool Value) { FReconnectEnabled = Value; }
    // When the last call started and ended (0 before the first).
    TDateTime StartTime() const { return FStartTime; }
    TDateTime EndTime() const { return FEndTime; }

    // Runs the procedure; the rows it affected. Without a state a failure raises too.
    int ExecProc() override;

private:
    void SyncConnection(TXState AState);
    // Logs the parameters of the given directions with AText ("Input param").
    void TraceParams(const QString &AText, bool AOutput);
    // The call, with the reconnect of a dead state.
    int RunWithReconnect();
    [[noreturn]] void RaiseCallFailure(const Exception &E);
    // Keeps the state's last statement as the failed one, unless one was kept already.
    void KeepFailedStatement();

    TDateTime FStartTime;
    TDateTime FEndTime;
    bool FTraceEnabled = false;
    TXState FState;
    bool FReconnectEnabled = true;
    // The statement of the failed call, taken when it failed.
    std::optional<QString> FFailedStatement;
};
