#pragma once

#include "platform/sql/SqlDriver.h"
#include "platform/sql/bridge/Translation.h"
#include "platform/sql/sqlite/SqliteFunctions.h"

#include <QHash>
#include <QSet>

#include <atomic>
#include <functional>
#include <set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class SqliteStatement;

// The embedded database: one SQLite file in WAL mode, with a second file attached as
// schema "autonomous" for the tables written in autonomous transactions (ErrorLog,
// PersonnelLogInfo, Maillog, IdentityFields). Every text passes the dialect bridge.
//
// Locking: readers never block. A transaction takes the write lock of a file at its
// first write intent (a write statement, or a SELECT with a row-lock hint, which locks
// the file of the hinted table). A lock that is busy is waited for through the installed
// clock up to the lock time-out (SET LOCK_TIMEOUT; -1, the default, waits without end),
// then fails with SQL Server's error 1222. A write whose snapshot went stale (another
// connection committed after this transaction's first read) also fails with 1222 after
// the lock time-out, and the transaction is rolled back. A lock held by another
// connection of the same thread fails at once (waiting would never end).
//
// See docs/embedded-database.md for the storage of values and what is not supported.
class SqliteConnection final : public SqlConnection
{
public:
    explicit SqliteConnection(const QString &databaseFile);
    ~SqliteConnection() override;

    // The attached file: "<name>.autonomous.db" beside "<name>.db" (the database file's
    // name without its last suffix).
    static QString AutonomousFileOf(const QString &databaseFile);

    const QString &DatabaseFile() const { return m_databaseFile; }

    void Connect() override;
    void Disconnect() override;
    bool Connected() const override;

    int64_t ExecuteDirect(const QString &text) override;
    std::unique_ptr<SqlStatement> Prepare(const QString &text) override;
    std::unique_ptr<SqlStatement> PrepareProcedure(
        const QString &name, const SqlProcedureParameters &parameters) override;
    // The parameters the registered procedure declares (see SqliteProcedures).
    SqlProcedureParameters ProcedureParameters(const QString &name) override;

    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override;

    int ServerProcessId() override;
    void Cancel() override;

    // The lock time-out in milliseconds (-1 waits without end).
    int LockTimeOut();

private:
    friend class SqliteStatement;
    friend class SqliteProcedureStatement;
    friend struct SqliteProcedureCall;
    friend struct SqliteFunctionCall;

    struct Binding {
        Variant value;
        TFieldType type = TFieldType::ftUnknown;
    };
    using Bindings = QHash<QString, Binding>; // by upper-case name

    // Everything below runs with the call mutex held.
    void CheckUsable() const;
    // A query of a user-defined function, run while the statement that called it runs: it
    // reads only (error 443 otherwise), and leaves the running statement's state as it was.
    SqlRowSet FunctionQuery(const QString &text, const QHash<QString, Variant> &values);
    void BeginCall(const QString &text, const QList<QPair<QString, Variant>> &parameters,
                   const QStringList &markedSecret = {});
    void Run(const Translation &translation, std::vector<sqlite3_stmt *> &prepared, const Bindings &bindings,
             SqlRowSink *sink, int64_t *rowsAffected);
    void RunStatements(const Translation &translation, std::vector<sqlite3_stmt *> &prepared, const Bindings &bindings,
                       SqlRowSink *sink, int64_t *rowsAffected, QStringList &temporaryTables);
    void RunOne(const BridgeStatement &statement, sqlite3_stmt *&prepared, const Bindings &bindings,
                SqlRowSink *sink, int64_t *rowsAffected);
    void RunSavepoint(const BridgeStatement &statement);
    // Runs `work` as one unit: in a savepoint inside a transaction (undone with it), else in
    // a transaction of its own, committed when `work` returns. When `work` raises, what it
    // did is rolled back and the exception passes on.
    void Atomically(const std::function<void()> &work);
    bool RunCall(const BridgeStatement &statement, Bindings &variables, bool afterOthers, SqlRowSink *sink);
    bool ConditionHolds(const BridgeStatement &statement, sqlite3_stmt *&prepared, const Bindings &bindings);
    // types: the bridge's column types by position; trailing: those counted from the end.
    void Fetch(sqlite3_stmt *statement, int firstStep, SqlRowSink *sink, int64_t *rows,
               const std::vector<BridgeColumnType> &types, const std::vector<BridgeColumnType> &trailing);
    std::vector<SqlColumn> Columns(sqlite3_stmt *statement, bool hasRow, const std::vector<BridgeColumnType> &types,
                                   const std::vector<BridgeColumnType> &trailing);
    QString TypeName(const BridgeColumnType &type);
    // Steps once; SQLITE_ROW or SQLITE_DONE, or raises the mapped error.
    int Step(sqlite3_stmt *statement);
    void ExecInternal(const QString &sql);
    void TakeWriteLock(const QStringList &tables);
    void UpdateIdentity(const QString &table);
    void PublishWriteLock();
    void StartDeadline();
    [[noreturn]] void Raise(int rc, bool staleSnapshot = false);
    [[noreturn]] void LoseConnection();
    void CloseHandle();
    QString StoredCollationVersion(const QString &schema);
    void KeepCollationOrder();
    static int BusyHandler(void *connection, int count);

    // The file whose write lock a table's statements take.
    const QString &LockFileOf(const QString &table) const;

    QString m_databaseFile;
    QString m_autonomousFile;
    QString m_lockFile; // the file the running statement may wait for
    sqlite3 *m_db = nullptr;
    std::mutex m_handleMutex; // guards m_db against Cancel from another thread
    SqliteSession m_session;
    int m_lockTimeOut = -1;
    int64_t m_deadline = 0;
    bool m_dead = false;
    bool m_sameThreadConflict = false;
    std::atomic<bool> m_cancelled{false};
    QHash<QString, bool> m_identityTables;
    QString m_runningSql; // the SQLite text of the statement running, for syntax errors
    QString m_runningTable; // the table it writes, for a full disk
    std::set<SqliteStatement *> m_statements;
    // The table functions made known on the handle, by upper-case name.
    QSet<QString> m_tableFunctions;

    // SQLite statements not in use, reset, by their SQLite text, the most recently used
    // last: a text that comes again (the pool's liveness query, BEGIN and COMMIT, a
    // repeated write) is not parsed again. At most IdleStatementLimit; the least recently
    // used goes first. All are finalized before the handle closes.
    struct CallStatements;
    static constexpr size_t IdleStatementLimit = 32;
    // An idle statement of the text, or a new one; the SQLite result code.
    int TakeStatement(const QString &sql, sqlite3_stmt **statement);
    // Resets a statement and keeps it for its text (or finalizes it).
    void ReleaseStatement(sqlite3_stmt *statement);
    void FinalizeIdleStatements();
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> m_idleStatements;
};

// The embedded database's stored procedures, written in C++. A procedure reads its input
// parameters, sets its output parameters, may return rows and runs its statements on the
// caller's connection (inside the caller's transaction) through Execute: the connection's
// own methods would wait for the call that is running the procedure. Any failure of a
// procedure is reported as having reached the server (it may have changed data).
struct SqliteProcedureCall {
    SqliteConnection &connection;
    QHash<QString, Variant> parameters; // by upper-case name, outputs included
    SqlRowSink *sink = nullptr;

    Variant Param(const QString &name) const { return parameters.value(name.toUpper()); }
    void SetParam(const QString &name, const Variant &value) { parameters.insert(name.toUpper(), value); }
    // Runs a statement of the dialect with :name parameters from `values`.
    int64_t Execute(const QString &text, const QHash<QString, Variant> &values = {}, SqlRowSink *rows = nullptr);
    // Whether the caller's connection is inside a transaction.
    bool InTransaction() const;
    // Runs `work` as one unit on the caller's connection (SqliteConnection::Atomically).
    void Atomically(const std::function<void()> &work);
};

using SqliteProcedure = std::function<void(SqliteProcedureCall &call)>;

// The process-wide registry of those procedures, by name without regard to case. They
// appear in sysobjects with the type "P", and their parameter names (with "@") in
// syscolumns, on connections opened after registration. The procedures of the suite's
// schema (SqliteSchemaRoutines) are registered from the start. A parameter is declared as
// T-SQL declares it: "@Name" is an input, "@Name OUTPUT" an output (which, as in T-SQL,
// also takes a value in); Register refuses any other declaration with ESqlError.
class SqliteProcedures
{
public:
    static void Register(const QString &name, SqliteProcedure procedure, const QStringList &parameters = {});
    // Removes a procedure (tests that register a stand-in for one test); connections opened
    // afterwards no longer list it. Unknown names are ignored.
    static void Unregister(const QString &name);
    static SqliteProcedure Find(const QString &name);
    static QStringList Names();
    // The parameter names, without OUTPUT.
    static QStringList Parameters(const QString &name);
    // The parameters with their direction: an output is InputOutput, as in T-SQL.
    static SqlProcedureParameters Declared(const QString &name);
};
