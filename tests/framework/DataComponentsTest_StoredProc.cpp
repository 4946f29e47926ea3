/*
 * Runs stored procedure calls through TExtStoredProc against an embedded SQLite database whose
 * procedures are C++ lambdas. Each test takes a state from the pool with TXState::Get, runs
 * ExecProc on it, checks outputs, the error text or the run counter, and hands the state back with
 * TXState::Drop. Lost connections are simulated by faults tied to the database file, set just
 * before the call they should hit. The last group asks for the latest statement of a connection by
 * its process number.
 */
#include "framework/DataComponents_StoredProc.h"
#include "framework/FileLog.h"
#include "framework/SystemClassComponent.h"

#include "DBStateFixture.h"

#include "platform/data/Field.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include <atomic>

namespace {

// Counts the runs of the test procedures (process-wide, as their registry is).
std::atomic<int> g_runs = 0;

// The embedded database's test procedures, registered once:
//   TestAddTen     @Value in, @Result out (@Value + 10), inserts a guest
//   TestLock       fails with a lock time-out
//   TestBadSql     runs a statement on a missing table
//   TestFailsReached   runs, then fails with a network error after reaching the server
void RegisterTestProcedures()
{
    // The static's initialiser runs once per process, at the first call, although the fixture's
    // constructor calls this function for each test.
    static const bool registered = [] {
        SqliteProcedures::Register(
            QStringLiteral("TestAddTen"),
            [](SqliteProcedureCall &call) {
                ++g_runs;
                // The inserted row is a side effect that a test can read back from the table,
                // apart from the output parameter.
                call.Execute(QStringLiteral("INSERT INTO Guests (Name) VALUES (:Name)"),
                             {{QStringLiteral("Name"), QStringLiteral("proc")}});
                call.SetParam(QStringLiteral("@Result"), call.Param(QStringLiteral("@Value")).ToInteger() + 10);
            },
            {QStringLiteral("@Value"), QStringLiteral("@Result")});
        SqliteProcedures::Register(QStringLiteral("TestLock"), [](SqliteProcedureCall &) {
            // The error number, not the procedure, decides the wording: this one is reported as
            // "LOCK Exception", the others as "SQL Exception".
            throw ESqlError(SqlErrors::LockTimeOut, QStringLiteral("HYT00"), SqlErrors::LockTimeOutText, true);
        });
        SqliteProcedures::Register(QStringLiteral("TestBadSql"), [](SqliteProcedureCall &call) {
            call.Execute(QStringLiteral("SELECT * FROM MissingTable"));
        });
        SqliteProcedures::Register(QStringLiteral("TestFailsReached"), [](SqliteProcedureCall &) {
            // Counted before the throw, so a repeated call would show as 2 even though the
            // procedure fails each time.
            ++g_runs;
            throw ESqlError(SqlErrors::NetworkError, QStringLiteral("08S01"), SqlErrors::NetworkErrorText, true);
        });
        return true;
    }();
    (void)registered;
}

// Keeps the process log's entries of the parameter trace.
class TRecordingLog : public TSilentLog
{
public:
    using TSilentLog::TSilentLog;
    using TSilentLog::Add;
    // Overrides the one overload that receives parameter names with values; the using declaration
    // above keeps the other overloads visible, which this override would otherwise hide.
    void Add(TLogEntryType, const QString &AMethodName, const QString &AString, const QString &AParamNames,
             const TVarRecs &AConstArray, TParamPrintStyle) override
    {
        QStringList values;
        // Variants are turned into text through their own conversion, other kinds through
        // TextValue. The values @Value and 5 end the entry as "Parameter;Value=@Value;5".
        for (const TVarRec &value : AConstArray)
            values << (value.VType() == TVarRecType::vtVariant ? value.VariantValue().ToString() : value.TextValue());
        entries << AMethodName + u' ' + AString + u' ' + AParamNames + u'=' + values.join(u';');
    }
    QStringList entries;
};

// Shares the process-wide run counter and fault list between tests, so the constructor resets the
// first and the destructor the second.
class ExtStoredProcTest : public StatePoolFixture
{
protected:
    ExtStoredProcTest()
    {
        RegisterTestProcedures();
        g_runs = 0;
    }
    ~ExtStoredProcTest() override
    {
        // A fault that no statement triggered would otherwise stay set for the file and could hit
        // a later use of it.
        SqliteFaults::Clear(m_database.DatabaseFile());
        // Detaches the recording log that the tracing test installs, so later tests do not write
        // into it.
        SetSilentLog(nullptr);
    }

    // A call of TestAddTen with @Value 5 on the state.
    std::unique_ptr<TExtStoredProc> AddTen(TXState state)
    {
        // Parameters are declared by hand with type and direction; @Result has no value until
        // ExecProc fills it, here with 5 + 10 = 15.
        auto proc = std::make_unique<TExtStoredProc>(nullptr, QStringLiteral("TestAddTen"), state);
        proc->Params().CreateParam(TFieldType::ftInteger, QStringLiteral("@Value"), TParamType::ptInput).SetValue(5);
        proc->Params().CreateParam(TFieldType::ftInteger, QStringLiteral("@Result"), TParamType::ptOutput);
        return proc;
    }
    int Result(TExtStoredProc &proc) { return proc.ParamByName(QStringLiteral("@Result")).Value().ToInteger(); }
    void LoseConnectionAt(const QString &text)
    {
        // The text picks the statement at which the connection breaks; callers pass a whole
        // statement or just a part such as "@@trancount".
        SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::LostConnection, 1, 0, text});
    }
};

TEST_F(ExtStoredProcTest, RegisteredProcedureTakesInputsAndGivesOutputs)
{
    const TXState state = TXState::Get(QStringLiteral("Proc"), {}, false);
    auto proc = AddTen(state);
    EXPECT_EQ(proc->SchemaName(), QStringLiteral("dbo"));
    proc->ExecProc();
    EXPECT_EQ(Result(*proc), 15);
    // The row inserted by the procedure proves that its body really ran on this database.
    EXPECT_EQ(m_database.Names(), QStringList{QStringLiteral("proc")});
    EXPECT_GT(proc->EndTime().Value(), 0.0);
    TXState::Drop(state);
}

TEST_F(ExtStoredProcTest, TracingWritesParametersOnlyWhenEnabled)
{
    TComponent owner;
    auto *log = new TRecordingLog(&owner);
    SetSilentLog(log);
    const TXState state = TXState::Get(QStringLiteral("Proc"), {}, false);
    auto proc = AddTen(state);
    proc->ExecProc();
    // The first run comes before tracing is enabled and must leave no entry; otherwise the exact
    // comparison below would also see its lines.
    EXPECT_TRUE(log->entries.isEmpty());
    proc->SetTraceEnabled(true);
    proc->ExecProc();
    EXPECT_EQ(log->entries,
              (QStringList{QStringLiteral("TExtStoredProc.ExecProc Input param Parameter;Value=@Value;5"),
                           QStringLiteral("TExtStoredProc.ExecProc Output param Parameter;Value=@Result;15")}));
    TXState::Drop(state);
}

TEST_F(ExtStoredProcTest, FailuresNameTheirKindAndTheLastStatement)
{
    const TXState state = TXState::Get(QStringLiteral("Proc"), {}, false);
    struct Case {
        const char *procedure;
        const char *expectedStart;
        const char *lastStatement;
    };
    // Both failing calls use the same state. The last statement is the EXEC that was sent, not the
    // SELECT inside TestBadSql.
    for (const Case &c : {Case{"TestLock",
                               "TExtStoredProc.ExecProc LOCK Exception: Lock request time out period exceeded.\r"
                               "Last SQL:",
                               "EXEC TestLock"},
                          Case{"TestBadSql", "TExtStoredProc.ExecProc SQL Exception: Invalid object name 'MissingTable'.\r",
                               "EXEC TestBadSql"}}) {
        TExtStoredProc proc(nullptr, QString::fromLatin1(c.procedure), state);
        const QString message = MessageOf([&] { proc.ExecProc(); });
        EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.expectedStart))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("\rLast SQL:") + QString::fromLatin1(c.lastStatement)))
            << message.toStdString();
    }
    TXState::Drop(state);
}

// A call the driver refuses before sending it still names itself, never the statement the
// state sent before it.
TEST_F(ExtStoredProcTest, ACallRefusedBeforeItWasSentNamesItselfAsTheLastStatement)
{
    const TXState state = TXState::Get(QStringLiteral("Proc"), {}, false);
    struct Case {
        const char *procedure;
        bool deadConnection;
        const char *expected;
    };
    for (const Case &c : {Case{"TestMissing", false,
                               "TExtStoredProc.ExecProc SQL Exception: Could not find stored procedure 'dbo.TestMissing'.\r"
                               "Last SQL:EXEC TestMissing\r\nParams: @Value=5"},
                          Case{"TestAddTen", true, "\rLast SQL:EXEC TestAddTen\r\nParams: @Value=5"}}) {
        SCOPED_TRACE(c.procedure);
        TExtStoredProc proc(nullptr, QString::fromLatin1(c.procedure), state);
        // With reconnecting on, the dead connection would be repaired and the call repeated, so
        // there would be no message to check.
        proc.SetReconnectEnabled(false);
        proc.Params().CreateParam(TFieldType::ftInteger, QStringLiteral("@Value"), TParamType::ptInput).SetValue(5);
        // The statement before the call; with a dead connection the one that lost it.
        if (c.deadConnection) {
            LoseConnectionAt(QStringLiteral("SELECT 2"));
            EXPECT_ANY_THROW(state->SQLConnection()->ExecuteDirect(QStringLiteral("SELECT 2")));
        } else {
            state->SQLConnection()->ExecuteDirect(QStringLiteral("SELECT 1"));
        }
        const QString message = MessageOf([&] { proc.ExecProc(); });
        EXPECT_TRUE(message.endsWith(QString::fromLatin1(c.expected))) << message.toStdString();
        // Both preceding statements are SELECTs, so this word in the message would mean that the
        // earlier statement was reported.
        EXPECT_FALSE(message.contains(QStringLiteral("SELECT"))) << message.toStdString();
        // Revives the connection before the state goes back to the pool.
        if (c.deadConnection)
            state->Reconnect();
    }
    TXState::Drop(state);
}

TEST_F(ExtStoredProcTest, ACallThatNeverReachedTheServerRunsAgainAfterReconnecting)
{
    const TXState state = TXState::Get(QStringLiteral("Proc"), {}, false);
    auto proc = AddTen(state);
    // The connection breaks at the EXEC itself, before the procedure body runs, so repeating it
    // cannot do the work twice.
    LoseConnectionAt(QStringLiteral("EXEC TestAddTen"));
    proc->ExecProc();
    EXPECT_EQ(Result(*proc), 15);
    // Only the repeated call reached the procedure; the first attempt left the counter at 0.
    EXPECT_EQ(g_runs, 1);
    EXPECT_TRUE(state->IsAlive());
    TXState::Drop(state);
}

TEST_F(ExtStoredProcTest, AProcedureThatRanIsNeverRunTwice)
{
    const TXState state = TXState::Get(QStringLiteral("Proc"), {}, false);
    TExtStoredProc proc(nullptr, QStringLiteral("TestFailsReached"), state);
    // The connection is found dead right after the call.
    LoseConnectionAt(QStringLiteral("@@trancount"));
    const QString message = MessageOf([&] { proc.ExecProc(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("TExtStoredProc.ExecProc SQL Exception: ")
                                   + SqlErrors::NetworkErrorText))
        << message.toStdString();
    // Two signs invite a repeat, the network error and the dead connection, yet the procedure has
    // already done its work and must not run again.
    EXPECT_EQ(g_runs, 1);
    TXState::Drop(state);
}

TEST_F(ExtStoredProcTest, ALostTransactionIsABrokenConnection)
{
    // Leaves the last argument at its default, unlike the reconnect test. The same fault then ends
    // in an exception instead of a repeat, because the transaction's earlier work is gone.
    const TXState state = TXState::Get(QStringLiteral("Proc"));
    auto proc = AddTen(state);
    LoseConnectionAt(QStringLiteral("EXEC TestAddTen"));
    try {
        proc->ExecProc();
        ADD_FAILURE() << "no error";
    } catch (const EBrokenConnectionException &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
            "TExtStoredProc.ExecProc SQL Exception: TExtStoredProc.ExecProc: Broken connection (Command failed)\r")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(g_runs, 0) << "never repeated outside the lost transaction";
    TXState::Drop(state, false);
}

TEST_F(ExtStoredProcTest, WithoutAStateAFailureStillRaises)
{
    TExtStoredProc proc(nullptr, QStringLiteral("TestAddTen"), TXState::Get(QStringLiteral("Proc"), {}, false));
    // Kept before the procedure lets go of its state, since it is still needed for the Drop at the
    // end.
    const TXState state = proc.State();
    proc.SetState({});
    EXPECT_EQ(proc.SQLConnection(), nullptr);
    // Only asks that some error is raised; its wording is left open.
    EXPECT_NE(MessageOf([&] { proc.ExecProc(); }), QStringLiteral("(no error)"));
    TXState::Drop(state);
}

} // namespace

namespace {

using LastSQLTest = StatePoolFixture;

TEST_F(LastSQLTest, TheInputBufferOfAnotherConnectionShowsItsLastStatement)
{
    const TXState state = TXState::Get(QStringLiteral("Writer"), {}, false);
    const int spid = state->SPID();
    state->Execute(QStringLiteral("/*Test*/UPDATE Guests SET Name = 'x' WHERE Id = 7"));
    EXPECT_EQ(GetLastSQL(spid), QStringLiteral("/*Test*/UPDATE Guests SET Name = 'x' WHERE Id = 7"));
    // Still the UPDATE after the query by process number, so asking for the last statement does
    // not replace it.
    EXPECT_EQ(LastStatementSent(state), QStringLiteral("/*Test*/UPDATE Guests SET Name = 'x' WHERE Id = 7"));
    EXPECT_EQ(GetLastSQL(-5), QString()) << "an unknown process has no buffer";
    TXState::Drop(state);
}

} // namespace
