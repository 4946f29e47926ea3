/*
 * Runs stored procedures on a database state, copes with a connection lost on the way, and finds
 * the last statement of a connection for error texts. ExecProc traces the inputs, makes the call
 * through RunWithReconnect and traces the outputs; a failure ends in RaiseCallFailure, which logs
 * it and raises it again with the statement in its text. SetState and the repeated call both bind
 * the procedure through SyncConnection. FFailedStatement links these steps: it is emptied when a
 * call starts and filled at the first failure, before later checks can change the trace.
 */
#include "framework/DataComponents_StoredProc.h"

#include "framework/DbAdaptDBX.h"
#include "framework/FileLog.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Clock.h"
#include "platform/data/Field.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/StatementTrace.h"

#include <memory>

QString GetLastSQL(int ASPID)
{
    const QString name = QStringLiteral("DataComponents.GetLastSQL");
    TXState state;
    try {
        state = TXState::Get(name, {}, false, false);
    } catch (const Exception &) {
        return QString();
    }
    QString result;
    try {
        // The query lives inside this block so that it is gone before the state it works on is
        // dropped below.
        TBaseQuery query(nullptr, state);
        query.SQL().SetText(QStringLiteral("/*DataComponents.GetLastSQL*/DBCC INPUTBUFFER (%1)").arg(ASPID));
        query.Open();
        if (!query.Eof())
            result = query.FieldByName(QStringLiteral("EventInfo"))->AsString();
    } catch (const Exception &) {
        result.clear();
    }
    try {
        TXState::Drop(state, true);
    } catch (const Exception &) {
        // Reading the buffer changed nothing that a failed give-back could lose.
    }
    return result;
}

QString LastStatementSent(TXState AState)
{
    SqlConnection *connection = AState ? AState->SQLConnection() : nullptr;
    return connection ? connection->Trace().Last().ToString() : QString();
}

bool ReconnectLosingTransaction(TDbState &AState)
{
    const bool wasInTransaction = AState.InTransaction();
    AState.Reconnect();
    // For another kind of state the cast gives null, and the answer rests on InTransaction alone.
    const auto *adapter = dynamic_cast<const TPSQLConnection *>(&AState);
    return wasInTransaction || (adapter && adapter->TransactionLost());
}

TExtStoredProc::TExtStoredProc(TComponent *AOwner) : TSQLStoredProc(AOwner)
{
    SetSchemaName(QStringLiteral("dbo"));
    SetState(TXState::GetDefaultState());
}

TExtStoredProc::TExtStoredProc(TComponent *AOwner, const QString &AProcedureName, TXState AState, bool Prepare)
    : TSQLStoredProc(AOwner)
{
    SetSchemaName(QStringLiteral("dbo"));
    SetState(AState ? AState : TXState::GetDefaultState());
    SetStoredProcName(AProcedureName);
    // Preparing comes last because it needs both the connection and the procedure name.
    SetPrepared(Prepare);
}

void TExtStoredProc::SyncConnection(TXState AState)
{
    // The connection is fetched only after the state is connected, so the call is bound to the one
    // now in use.
    if (!AState->Connected())
        AState->SetConnected(true);
    SetSQLConnection(AState->SQLConnection());
}

void TExtStoredProc::SetState(TXState Value)
{
    if (!Value) {
        FState = {};
        SetSQLConnection(nullptr);
        return;
    }
    // A prepared call belongs to its connection, so it is released before the switch and prepared
    // again on the new one.
    const bool reprepare = Prepared();
    if (reprepare)
        SetPrepared(false);
    try {
        SyncConnection(Value);
    } catch (const Exception &E) {
        // A state that is still alive failed for some other reason, which a reconnect would not
        // cure.
        if (!FReconnectEnabled || Value->IsAlive())
            throw;
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".SetState reconnect"),
                     QStringLiteral("Msg"), {E.Message()}, TParamPrintStyle::ppsBasic2);
        Value->Reconnect();
        SyncConnection(Value);
    }
    // Set only once the connection is bound, so a failure that propagates leaves the former state
    // in FState.
    FState = Value;
    if (reprepare)
        SetPrepared(true);
}

void TExtStoredProc::TraceParams(const QString &AText, bool AOutput)
{
    if (!FTraceEnabled)
        return;
    auto log = SilentLog();
    if (!log)
        return;
    for (int i = 0; i < Params().Count(); ++i) {
        const TParam &param = Params()[i];
        const TParamType type = param.ParamType();
        // An input/output parameter is logged in both passes, with its value before and after the
        // call.
        const bool traced = type == TParamType::ptInputOutput
                            || type == (AOutput ? TParamType::ptOutput : TParamType::ptInput);
        if (!traced)
            continue;
        // The mask replaces the value before anything reaches the log.
        const Variant value =
            Secrets::IsSecret(param.Name(), param.Secret()) ? Variant(Secrets::Mask) : param.Value();
        log->Add(TLogEntryType::letInfo, ClassName() + QStringLiteral(".ExecProc"), AText,
                 QStringLiteral("Parameter;Value"), {param.Name(), value}, TParamPrintStyle::ppsBasic);
    }
}

int TExtStoredProc::RunWithReconnect()
{
    try {
        return TSQLStoredProc::ExecProc();
    } catch (const Exception &E) {
        // This must come before IsAlive and the reconnect, which may send statements of their own
        // and so push the failed one from the end of the trace.
        KeepFailedStatement();
        if (!FState || !FReconnectEnabled || FState->IsAlive())
            throw;
        const bool lostTransaction = ReconnectLosingTransaction(*FState.State());
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".ExecProc Reconnect"),
                     QStringLiteral("InTransaction;Msg"), {lostTransaction, E.Message()}, TParamPrintStyle::ppsBasic2);
        // With the transaction gone its earlier work is gone too; repeating just this call would
        // keep a part without the rest.
        if (lostTransaction)
            throw EBrokenConnectionException(ClassName(), QStringLiteral("ExecProc"),
                                             QStringLiteral("Broken connection (Command failed)\r") + E.Message());
        // An error that is not an ESqlError cannot tell whether the server was reached, so it is
        // treated as if the procedure may have run.
        const auto *sqlError = dynamic_cast<const ESqlError *>(&E);
        if (!sqlError || sqlError->ReachedServer())
            throw; // the procedure may have run: it must not run twice
        // The old preparation belongs to the lost connection, and the procedure still points to it
        // until SyncConnection binds the new one.
        SetPrepared(false);
        SyncConnection(FState);
        return TSQLStoredProc::ExecProc();
    }
}

void TExtStoredProc::KeepFailedStatement()
{
    // The first statement kept wins. RaiseCallFailure calls this again after RunWithReconnect,
    // when the trace may already end with something else.
    if (FFailedStatement)
        return;
    // The call names itself, as the server's input buffer shows it. The trace holds it once
    // the driver sent it; a call the driver refused before sending it (a procedure the
    // embedded database does not know, a value no driver sends, a connection found dead)
    // would leave the statement before it there, so it is named from its own name and
    // inputs then.
    SqlConnection *connection = FState ? FState->SQLConnection() : nullptr;
    const TraceEntry last = connection ? connection->Trace().Last() : TraceEntry{};
    const QString name = StoredProcName();
    const QString qualified = SchemaName().isEmpty() ? name : SchemaName() + u'.' + name;
    const QString callText = QStringLiteral("EXEC ") + name;
    // Both spellings are accepted, for example "EXEC NextNumber" and "EXEC dbo.NextNumber",
    // without regard to case.
    if (!name.isEmpty()
        && (last.text.compare(callText, Qt::CaseInsensitive) == 0
            || last.text.compare(QStringLiteral("EXEC ") + qualified, Qt::CaseInsensitive) == 0)) {
        FFailedStatement = last.ToString();
        return;
    }
    TraceEntry call{callText, {}};
    for (int i = 0; i < Params().Count(); ++i) {
        const TParam &param = Params()[i];
        if (param.ParamType() == TParamType::ptOutput || param.ParamType() == TParamType::ptResult)
            continue;
        // A secret parameter is entered with an empty value and marked as secret, so its real
        // value does not get into the error text.
        if (Secrets::IsSecret(param.Name(), param.Secret()))
            call.parameters.append({param.Name(), Variant(), true});
        else
            call.parameters.append({param.Name(), param.Value(), false});
    }
    FFailedStatement = call.ToString();
}

void TExtStoredProc::RaiseCallFailure(const Exception &E)
{
    KeepFailedStatement();
    const QString className = ClassName();
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letError, className + QStringLiteral(".ExecProc"), QStringLiteral("Error Calling SP"),
                 QStringLiteral("ProcName;TranCount;E"),
                 {StoredProcName(), FState ? FState->TransactionCount() : 0, E.Message()}, TParamPrintStyle::ppsBasic2);
    const QString lastSQL = FFailedStatement.value_or(QString());
    const QString kind = E.Message().contains(QLatin1String("Lock request time out"))
                             ? QStringLiteral(".ExecProc LOCK Exception: ")
                             : QStringLiteral(".ExecProc SQL Exception: ");
    const QString message = className + kind + E.Message() + QStringLiteral("\rLast SQL:") + lastSQL;
    // The class is kept so that callers can still catch a broken connection separately; other
    // failures go on as a plain Exception, with the details in the message.
    if (dynamic_cast<const EBrokenConnectionException *>(&E))
        throw EBrokenConnectionException(message);
    throw Exception(message);
}

int TExtStoredProc::ExecProc()
{
    // Without this a failure would report the statement of an earlier failed call.
    FFailedStatement.reset();
    try {
        TraceParams(QStringLiteral("Input param"), false);
        FStartTime = Clock().Now();
        const int result = RunWithReconnect();
        FEndTime = Clock().Now();
        TraceParams(QStringLiteral("Output param"), true);
        return result;
    } catch (const Exception &E) {
        RaiseCallFailure(E);
    }
}
