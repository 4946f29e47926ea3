#include "platform/sql/sqlite/SqliteConnection.h"

#include <QScopeGuard>
#include <exception>

#include "platform/core/Clock.h"
#include "platform/sql/ParameterValues.h"
#include "platform/sql/bridge/DialectBridge.h"
#include "platform/sql/sqlite/SqliteAggregates.h"
#include "platform/sql/sqlite/SqliteFunctions.h"
#include "platform/sql/sqlite/SqliteFaults.h"
#include "platform/sql/sqlite/SqliteIndexes.h"
#include "platform/sql/sqlite/SqliteSchemaRoutines.h"
#include "platform/sql/sqlite/SqliteUserFunctions.h"
#include "platform/sql/sqlite/SqliteValues.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <thread>

namespace {

QString Quote(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Which connection of the process holds the write lock of a database file, and on which
// thread: a wait for a lock held on the same thread would never end.
class WriteLockHolders
{
public:
    static WriteLockHolders &Instance()
    {
        static WriteLockHolders holders;
        return holders;
    }

    void Set(const QString &file, const void *connection, bool holds)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_holders.find(file);
        if (holds)
            m_holders.insert(file, {connection, std::this_thread::get_id()});
        else if (found != m_holders.end() && found->connection == connection)
            m_holders.erase(found);
    }

    bool HeldOnThisThreadByOther(const QString &file, const void *connection)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_holders.constFind(file);
        return found != m_holders.constEnd() && found->connection != connection
            && found->thread == std::this_thread::get_id();
    }

private:
    struct Holder {
        const void *connection;
        std::thread::id thread;
    };
    std::mutex m_mutex;
    QHash<QString, Holder> m_holders;
};

std::atomic<int> NextSpid{51};

struct ProcedureRegistry {
    std::mutex mutex;
    QHash<QString, SqliteProcedure> procedures;
    QHash<QString, SqlProcedureParameters> parameters;
    QStringList names;

    // The procedures of the suite's schema are part of every embedded database.
    ProcedureRegistry()
    {
        for (const SqliteSchemaRoutines::Procedure &procedure : SqliteSchemaRoutines::Procedures()) {
            SqlProcedureParameters declared;
            for (const QString &parameter : procedure.parameters) {
                const QStringList words = parameter.split(u' ', Qt::SkipEmptyParts);
                declared.append({words.front(), words.size() == 2 ? SqlParamDirection::InputOutput : SqlParamDirection::Input});
            }
            names << procedure.name;
            procedures.insert(procedure.name.toUpper(), procedure.procedure);
            parameters.insert(procedure.name.toUpper(), declared);
        }
    }
};

ProcedureRegistry &Procedures()
{
    static ProcedureRegistry registry;
    return registry;
}

ESqlError NetworkError()
{
    return ESqlError(SqlErrors::NetworkError, QStringLiteral("08S01"), SqlErrors::NetworkErrorText, false);
}

ESqlError CancelError()
{
    return ESqlError(0, QStringLiteral("HY008"), QStringLiteral("Operation cancelled by the caller."), true);
}

// A procedure's name without "dbo.": the registry knows plain names.
QString WithoutDboPrefix(const QString &name)
{
    return name.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive) ? name.mid(4) : name;
}

// The text after "failed: " of SQLite's constraint messages: "T.Column".
QString ConstraintSubject(const QString &message)
{
    const qsizetype at = message.indexOf(QLatin1String("failed: "));
    return at < 0 ? QString() : message.mid(at + 8);
}

const char *const CatalogueViews[] = {
    // The registered procedures (P) and functions (FN, TF).
    "CREATE TEMP TABLE orv_procedures(name TEXT, xtype TEXT)",
    "CREATE TEMP TABLE orv_procedure_parameters(procedure_id INTEGER, name TEXT, colid INTEGER)",
    "CREATE TEMP VIEW sysobjects AS "
    "SELECT name COLLATE UNICODE_CI AS name, id, xtype COLLATE UNICODE_CI AS xtype, xtype COLLATE UNICODE_CI AS type, "
    "1 AS uid, 0 AS parent_obj, schema_name FROM ("
    " SELECT name, rowid AS id, CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END AS xtype, 'main' AS schema_name"
    " FROM main.sqlite_schema WHERE type IN ('table', 'view', 'trigger') AND substr(name, 1, 7) <> 'sqlite_' AND name <> 'orv_collation'"
    " UNION ALL"
    " SELECT name, 1000000 + rowid, CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END, 'autonomous'"
    " FROM autonomous.sqlite_schema WHERE type IN ('table', 'view', 'trigger') AND substr(name, 1, 7) <> 'sqlite_' AND name <> 'orv_collation'"
    " UNION ALL"
    " SELECT name, 2000000 + rowid, xtype, 'main' FROM temp.orv_procedures)",
    "CREATE TEMP VIEW syscolumns AS "
    "SELECT o.id AS id, c.name COLLATE UNICODE_CI AS name, c.cid + 1 AS colid, c.type AS typename "
    "FROM sysobjects o JOIN pragma_table_info(o.name, o.schema_name) c WHERE o.xtype IN ('U', 'V') "
    "UNION ALL SELECT procedure_id, name COLLATE UNICODE_CI, colid, NULL FROM temp.orv_procedure_parameters",
    // The indexes of the tables; SQLite keeps no statistics objects, so none is listed.
    "CREATE TEMP VIEW sysindexes AS "
    "SELECT o.id AS id, i.seq + 2 AS indid, i.name COLLATE UNICODE_CI AS name, 0 AS OrigFillFactor, i.\"unique\" AS is_unique "
    "FROM sysobjects o JOIN pragma_index_list(o.name, o.schema_name) i WHERE o.xtype = 'U'",
    // SQLite finds no index columns when the schema of pragma_index_info comes from a
    // column of the UNION view: each file is written out with its schema's name.
    "CREATE TEMP VIEW sysindexkeys AS "
    "SELECT o.id AS id, i.seq + 2 AS indid, k.cid + 1 AS colid, k.seqno + 1 AS keyno "
    "FROM sysobjects o JOIN pragma_index_list(o.name, 'main') i JOIN pragma_index_info(i.name, 'main') k "
    "WHERE o.xtype = 'U' AND o.schema_name = 'main' "
    "UNION ALL SELECT o.id, i.seq + 2, k.cid + 1, k.seqno + 1 "
    "FROM sysobjects o JOIN pragma_index_list(o.name, 'autonomous') i JOIN pragma_index_info(i.name, 'autonomous') k "
    "WHERE o.xtype = 'U' AND o.schema_name = 'autonomous'",
};

} // namespace

// The SQLite statements prepared for one call, given back when the call ends.
struct SqliteConnection::CallStatements {
    CallStatements(SqliteConnection &connection, size_t count) : connection(connection), handles(count, nullptr) {}
    CallStatements(const CallStatements &) = delete;
    CallStatements &operator=(const CallStatements &) = delete;
    ~CallStatements()
    {
        for (sqlite3_stmt *handle : handles)
            connection.ReleaseStatement(handle);
    }
    SqliteConnection &connection;
    std::vector<sqlite3_stmt *> handles;
};

// ---- statements ------------------------------------------------------------------------

class SqliteStatement final : public SqlStatement
{
public:
    SqliteStatement(SqliteConnection &connection, const QString &text,
                    std::shared_ptr<const Translation> translation)
        : m_connection(&connection), m_text(text), m_translation(std::move(translation)),
          m_prepared(m_translation->statements.size(), nullptr)
    {
        for (const BridgeStatement &statement : m_translation->statements)
            for (const QString &name : statement.parameters)
                if (!BridgeStatement::IsVariable(name) && !m_names.contains(name, Qt::CaseInsensitive))
                    m_names << name;
        m_connection->m_statements.insert(this);
    }

    ~SqliteStatement() override
    {
        if (!m_connection)
            return;
        std::lock_guard lock(m_connection->CallMutex());
        m_connection->m_statements.erase(this);
        ReleaseHandles();
    }

    // The connection is destroyed before the statement.
    void Orphan()
    {
        ReleaseHandles();
        m_connection = nullptr;
    }

    void ReleaseHandles()
    {
        for (sqlite3_stmt *&statement : m_prepared) {
            m_connection->ReleaseStatement(statement);
            statement = nullptr;
        }
    }

    const QString &Text() const override { return m_text; }
    QStringList ParameterNames() const override { return m_names; }

    void Bind(const QString &name, const Variant &value, TFieldType type) override
    {
        if (!m_names.contains(name, Qt::CaseInsensitive))
            throw ESqlError(0, QStringLiteral("07009"), QStringLiteral("The statement has no parameter '%1'.").arg(name), false);
        ParameterValues::Check(name, value, type);
        m_bindings.insert(name.toUpper(), {value, type});
    }

    void Execute(SqlRowSink *sink) override
    {
        if (!m_connection)
            throw NetworkError();
        std::lock_guard lock(m_connection->CallMutex());
        QList<QPair<QString, Variant>> traced;
        for (const QString &name : m_names)
            traced.append({name, m_bindings.value(name.toUpper()).value});
        m_connection->BeginCall(m_text, traced, MarkedSecret());
        m_rowsAffected = 0;
        m_connection->Run(*m_translation, m_prepared, m_bindings, sink, &m_rowsAffected);
    }

    int64_t RowsAffected() const override { return m_rowsAffected; }
    Variant OutputValue(const QString &) const override { return Variant(); }

private:
    SqliteConnection *m_connection;
    QString m_text;
    std::shared_ptr<const Translation> m_translation;
    std::vector<sqlite3_stmt *> m_prepared;
    QStringList m_names;
    SqliteConnection::Bindings m_bindings;
    int64_t m_rowsAffected = 0;
};

class SqliteProcedureStatement final : public SqlStatement
{
public:
    SqliteProcedureStatement(SqliteConnection &connection, const QString &name, SqliteProcedure procedure,
                             const SqlProcedureParameters &parameters)
        : m_connection(connection), m_name(name), m_procedure(std::move(procedure)), m_parameters(parameters)
    {
    }

    const QString &Text() const override { return m_name; }
    QStringList ParameterNames() const override
    {
        QStringList names;
        for (const auto &[name, direction] : m_parameters)
            names << name;
        return names;
    }

    void Bind(const QString &name, const Variant &value, TFieldType type) override
    {
        if (!ParameterNames().contains(name, Qt::CaseInsensitive))
            throw ESqlError(0, QStringLiteral("07009"), QStringLiteral("The procedure %1 has no parameter '%2'.").arg(m_name, name), false);
        ParameterValues::Check(name, value, type);
        m_values.insert(name.toUpper(), value);
    }

    void Execute(SqlRowSink *sink) override
    {
        std::lock_guard lock(m_connection.CallMutex());
        QList<QPair<QString, Variant>> traced;
        for (const auto &[name, direction] : m_parameters)
            if (direction != SqlParamDirection::Output)
                traced.append({name, m_values.value(name.toUpper())});
        m_connection.BeginCall(QStringLiteral("EXEC ") + m_name, traced, MarkedSecret());
        SqliteProcedureCall call{m_connection, m_values, sink};
        try {
            m_procedure(call);
        } catch (const ESqlError &e) {
            // Once the procedure began, any of its statements may have run: the call must
            // never be repeated as one that was not sent.
            if (!e.ReachedServer())
                throw ESqlError(e.NativeError(), e.SqlState(), e.Message(), true);
            throw;
        }
        m_values = call.parameters;
    }

    int64_t RowsAffected() const override { return m_connection.m_session.rowCount; }
    Variant OutputValue(const QString &name) const override { return m_values.value(name.toUpper()); }

private:
    SqliteConnection &m_connection;
    QString m_name;
    SqliteProcedure m_procedure;
    SqlProcedureParameters m_parameters;
    QHash<QString, Variant> m_values;
};

int64_t SqliteProcedureCall::Execute(const QString &text, const QHash<QString, Variant> &values, SqlRowSink *rows)
{
    const auto translation = DialectBridge::Translate(text);
    SqliteConnection::Bindings bindings;
    for (auto it = values.begin(); it != values.end(); ++it)
        bindings.insert(it.key().toUpper(), {it.value(), TFieldType::ftUnknown});
    SqliteConnection::CallStatements prepared(connection, translation->statements.size());
    int64_t affected = 0;
    connection.Run(*translation, prepared.handles, bindings, rows, &affected);
    return affected;
}

bool SqliteProcedureCall::InTransaction() const
{
    return !sqlite3_get_autocommit(connection.m_db);
}

void SqliteProcedureCall::Atomically(const std::function<void()> &work)
{
    connection.Atomically(work);
}

void SqliteConnection::Atomically(const std::function<void()> &work)
{
    // A savepoint opens a transaction of its own when none is active, and its release
    // then commits it.
    static std::atomic<int> next{0};
    const QString name = QStringLiteral("orv_atomic_%1").arg(next.fetch_add(1));
    StartDeadline();
    ExecInternal(QStringLiteral("SAVEPOINT ") + name);
    try {
        work();
        StartDeadline();
        ExecInternal(QStringLiteral("RELEASE ") + name);
    } catch (...) {
        if (m_db && !sqlite3_get_autocommit(m_db)) {
            try {
                ExecInternal(QStringLiteral("ROLLBACK TO ") + name);
                ExecInternal(QStringLiteral("RELEASE ") + name);
            } catch (...) {
                // The failure that ended the work is the one reported.
            }
        }
        PublishWriteLock();
        throw;
    }
    PublishWriteLock();
}

SqlRowSet SqliteConnection::FunctionQuery(const QString &text, const QHash<QString, Variant> &values)
{
    const auto translation = DialectBridge::Translate(text);
    for (const BridgeStatement &statement : translation->statements) {
        using Kind = BridgeStatement::Kind;
        if (statement.kind == Kind::Query || statement.kind == Kind::Assign || statement.kind == Kind::Condition
            || statement.kind == Kind::Skip)
            continue;
        static const QRegularExpression firstWord(QStringLiteral("^(?:\\s|/\\*.*?\\*/)*(\\w+)"), QRegularExpression::DotMatchesEverythingOption);
        const QString word = firstWord.match(statement.sql).captured(1).toUpper();
        throw ESqlError(443, QStringLiteral("42000"),
                        QStringLiteral("Invalid use of a side-effecting operator '%1' within a function.").arg(word.isEmpty() ? QStringLiteral("SET") : word),
                        true);
    }
    // The statement that called the function is still running: its state stays.
    struct Saved {
        SqliteConnection &connection;
        QString runningSql, runningTable, lockFile;
        int64_t deadline, rowCount;
        int lastError;
        ~Saved()
        {
            connection.m_runningSql = runningSql;
            connection.m_runningTable = runningTable;
            connection.m_lockFile = lockFile;
            connection.m_deadline = deadline;
            connection.m_session.rowCount = rowCount;
            connection.m_session.lastError = lastError;
        }
    } saved{*this, m_runningSql, m_runningTable, m_lockFile, m_deadline, m_session.rowCount, m_session.lastError};
    Bindings bindings;
    for (auto it = values.begin(); it != values.end(); ++it)
        bindings.insert(it.key().toUpper(), {it.value(), TFieldType::ftUnknown});
    CallStatements prepared(*this, translation->statements.size());
    SqlRowSet rows;
    int64_t affected = 0;
    Run(*translation, prepared.handles, bindings, &rows, &affected);
    return rows;
}

namespace {

// "@Name" or "@Name OUTPUT" (an output, which as in T-SQL also takes a value in).
QPair<QString, SqlParamDirection> ParameterDeclaration(const QString &procedure, const QString &declaration)
{
    const QStringList words = declaration.split(u' ', Qt::SkipEmptyParts);
    const bool output = words.size() == 2 && words[1].compare(QLatin1String("OUTPUT"), Qt::CaseInsensitive) == 0;
    if (words.isEmpty() || words.size() > 2 || (words.size() == 2 && !output))
        throw ESqlError(0, QStringLiteral("42000"),
                        QStringLiteral("The procedure %1 declares the parameter '%2', which is not \"@Name\" or \"@Name OUTPUT\".")
                            .arg(procedure, declaration),
                        false);
    return {words[0], output ? SqlParamDirection::InputOutput : SqlParamDirection::Input};
}

} // namespace

void SqliteProcedures::Register(const QString &name, SqliteProcedure procedure, const QStringList &parameters)
{
    SqlProcedureParameters declared;
    for (const QString &declaration : parameters)
        declared.append(ParameterDeclaration(name, declaration));
    std::lock_guard lock(Procedures().mutex);
    if (!Procedures().procedures.contains(name.toUpper()))
        Procedures().names << name;
    Procedures().procedures.insert(name.toUpper(), std::move(procedure));
    Procedures().parameters.insert(name.toUpper(), declared);
}

QStringList SqliteProcedures::Parameters(const QString &name)
{
    QStringList names;
    for (const auto &[parameter, direction] : Declared(name))
        names << parameter;
    return names;
}

SqlProcedureParameters SqliteProcedures::Declared(const QString &name)
{
    std::lock_guard lock(Procedures().mutex);
    return Procedures().parameters.value(name.toUpper());
}

void SqliteProcedures::Unregister(const QString &name)
{
    std::lock_guard lock(Procedures().mutex);
    if (!Procedures().procedures.remove(name.toUpper()))
        return;
    Procedures().parameters.remove(name.toUpper());
    Procedures().names.removeIf([&name](const QString &known) { return known.compare(name, Qt::CaseInsensitive) == 0; });
}

SqliteProcedure SqliteProcedures::Find(const QString &name)
{
    std::lock_guard lock(Procedures().mutex);
    return Procedures().procedures.value(name.toUpper());
}

QStringList SqliteProcedures::Names()
{
    std::lock_guard lock(Procedures().mutex);
    return Procedures().names;
}

// ---- connection ------------------------------------------------------------------------

SqliteConnection::SqliteConnection(const QString &databaseFile)
    : m_databaseFile(QFileInfo(databaseFile).absoluteFilePath()), m_autonomousFile(AutonomousFileOf(m_databaseFile)),
      m_lockFile(m_databaseFile)
{
}

const QString &SqliteConnection::LockFileOf(const QString &table) const
{
    return EmbeddedDatabase::IsAutonomousTable(table) ? m_autonomousFile : m_databaseFile;
}

SqliteConnection::~SqliteConnection()
{
    std::lock_guard lock(CallMutex());
    for (SqliteStatement *statement : m_statements)
        statement->Orphan();
    m_statements.clear();
    CloseHandle();
}

QString SqliteConnection::AutonomousFileOf(const QString &databaseFile)
{
    const QFileInfo info(databaseFile);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.absoluteDir().filePath(base + QStringLiteral(".autonomous.db"));
}

void SqliteConnection::Connect()
{
    std::lock_guard lock(CallMutex());
    if (m_db)
        return;
    if (const auto fault = SqliteFaults::Take(m_databaseFile, true, QString())) {
        if (fault->kind == SqliteFaultKind::SingleUser)
            throw ESqlError(SqlErrors::SingleUser, QStringLiteral("42000"),
                            QStringLiteral("Database '%1' is already open and can only have one user at a time.")
                                .arg(QFileInfo(m_databaseFile).completeBaseName()),
                            true);
        throw NetworkError();
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(m_databaseFile.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw ESqlError(0, QStringLiteral("08001"), QStringLiteral("Cannot open the database file '%1': %2").arg(m_databaseFile, message), false);
    }
    {
        std::lock_guard handle(m_handleMutex);
        m_db = db;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // SQLite's Bloom filters (used with automatic indexes in joins) hash a text without its
    // collation: two texts the collation holds equal but of different lengths (trailing
    // blanks) would never meet in a join. They are switched off (the optimization bits are
    // SQLite's SQLITE_BloomFilter and SQLITE_BloomPulldown).
    constexpr int BloomFilterOptimizations = 0x00080000 | 0x00100000;
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, m_db, BloomFilterOptimizations);
    sqlite3_busy_handler(m_db, &SqliteConnection::BusyHandler, this);
    m_session = SqliteSession();
    m_session.spid = NextSpid++;
    m_session.connection = this;
    m_tableFunctions.clear();
    m_dead = false;
    m_lockTimeOut = -1;
    m_identityTables.clear();
    SqliteFunctions::Register(m_db, &m_session);
    SqliteAggregates::Register(m_db, &m_session);
    try {
        StartDeadline();
        ExecInternal(QStringLiteral("PRAGMA journal_mode=WAL"));
        ExecInternal(QStringLiteral("PRAGMA foreign_keys=ON"));
        ExecInternal(QStringLiteral("ATTACH DATABASE %1 AS %2")
                         .arg(u'\'' + QString(m_autonomousFile).replace(u'\'', QStringLiteral("''")) + u'\'',
                              EmbeddedDatabase::AutonomousSchema));
        ExecInternal(QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(EmbeddedDatabase::AutonomousSchema));
        KeepCollationOrder();
        // A file made before an index was listed gets it now; while another connection
        // writes, the next opening does it (no wait: the handler is off meanwhile).
        sqlite3_busy_handler(m_db, nullptr, nullptr);
        SqliteIndexes::AddMissing(m_db);
        sqlite3_busy_handler(m_db, &SqliteConnection::BusyHandler, this);
        for (const char *sql : CatalogueViews)
            ExecInternal(QString::fromLatin1(sql));
        for (const QString &name : SqliteProcedures::Names()) {
            const auto literal = [](QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; };
            ExecInternal(QStringLiteral("INSERT INTO temp.orv_procedures VALUES (%1, 'P')").arg(literal(name)));
            const QStringList parameters = SqliteProcedures::Parameters(name);
            for (int p = 0; p < parameters.size(); ++p)
                ExecInternal(QStringLiteral("INSERT INTO temp.orv_procedure_parameters "
                                            "SELECT 2000000 + rowid, %1, %2 FROM temp.orv_procedures WHERE name = %3 AND xtype = 'P'")
                                 .arg(literal(parameters[p]))
                                 .arg(p + 1)
                                 .arg(literal(name)));
        }
        for (const auto &[name, type] : SqliteUserFunctions::Catalogue())
            ExecInternal(QStringLiteral("INSERT INTO temp.orv_procedures VALUES ('%1', '%2')").arg(QString(name).replace(u'\'', QStringLiteral("''")), type));
    } catch (...) {
        CloseHandle();
        throw;
    }
    StatementTrace::Publish(m_session.spid, SharedTrace());
}

// The order of the collation a file's indexes were built under, kept in the file as the view
// orv_collation (which the catalogue does not list); empty when the file has none.
QString SqliteConnection::StoredCollationVersion(const QString &schema)
{
    sqlite3_stmt *read = nullptr;
    QString version;
    // A file without the view (a new one, or one of the former order) has no order kept.
    if (TakeStatement(QStringLiteral("SELECT version FROM %1.orv_collation").arg(schema), &read) != SQLITE_OK)
        return QString();
    try {
        if (Step(read) == SQLITE_ROW)
            version = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)));
    } catch (...) {
        ReleaseStatement(read);
        throw;
    }
    ReleaseStatement(read);
    return version;
}

// A file made under another order of the collation (an older one, or another version of
// ICU's) would hold its text indexes and keys in that order, where lookups now search in
// the new one: they are rebuilt (REINDEX) and the new order is written into the file, in one
// transaction, once. The order is kept in a view, so the file's tables stay the schema's.
void SqliteConnection::KeepCollationOrder()
{
    const QString version = SqliteFunctions::CollationVersion();
    const QStringList schemas{QStringLiteral("main"), EmbeddedDatabase::AutonomousSchema};
    const auto stale = [&] {
        for (const QString &schema : schemas)
            if (StoredCollationVersion(schema) != version)
                return true;
        return false;
    };
    if (!stale())
        return;
    ExecInternal(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (stale()) {
            ExecInternal(QStringLiteral("REINDEX ") + EmbeddedDatabase::CollationName);
            for (const QString &schema : schemas) {
                ExecInternal(QStringLiteral("DROP VIEW IF EXISTS %1.orv_collation").arg(schema));
                ExecInternal(QStringLiteral("CREATE VIEW %1.orv_collation AS SELECT '%2' AS version").arg(schema, version));
            }
        }
        ExecInternal(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteConnection::Disconnect()
{
    std::lock_guard lock(CallMutex());
    CloseHandle();
}

void SqliteConnection::CloseHandle()
{
    if (!m_db)
        return;
    for (SqliteStatement *statement : m_statements)
        statement->ReleaseHandles();
    FinalizeIdleStatements();
    WriteLockHolders::Instance().Set(m_databaseFile, this, false);
    WriteLockHolders::Instance().Set(m_autonomousFile, this, false);
    StatementTrace::Withdraw(m_session.spid);
    std::lock_guard handle(m_handleMutex);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_dead = false;
}

bool SqliteConnection::Connected() const
{
    return m_db != nullptr;
}

void SqliteConnection::CheckUsable() const
{
    if (!m_db || m_dead)
        throw NetworkError();
}

// Every call that sends a statement: the trace first (so the failed statement is the
// last one), then the injected faults.
void SqliteConnection::BeginCall(const QString &text, const QList<QPair<QString, Variant>> &parameters,
                                 const QStringList &markedSecret)
{
    CheckUsable();
    m_cancelled = false;
    Trace().Record(text, parameters, markedSecret);
    const auto fault = SqliteFaults::Take(m_databaseFile, false, text);
    if (!fault)
        return;
    switch (fault->kind) {
    case SqliteFaultKind::LostConnection:
        LoseConnection();
    case SqliteFaultKind::SingleUser:
        throw ESqlError(SqlErrors::SingleUser, QStringLiteral("42000"),
                        QStringLiteral("Database '%1' is already open and can only have one user at a time.")
                            .arg(QFileInfo(m_databaseFile).completeBaseName()),
                        true);
    case SqliteFaultKind::SlowStatement: {
        const int64_t end = Clock().TickCount() + fault->milliseconds;
        while (Clock().TickCount() < end) {
            if (m_cancelled)
                throw CancelError();
            Clock().Sleep(std::min<int64_t>(10, end - Clock().TickCount()));
        }
        return;
    }
    }
}

void SqliteConnection::LoseConnection()
{
    // The server ends the session: its transaction is rolled back and its locks freed.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    PublishWriteLock();
    m_dead = true;
    throw NetworkError();
}

int64_t SqliteConnection::ExecuteDirect(const QString &text)
{
    std::lock_guard lock(CallMutex());
    BeginCall(text, {});
    const auto translation = DialectBridge::Translate(text);
    CallStatements prepared(*this, translation->statements.size());
    int64_t affected = 0;
    Run(*translation, prepared.handles, {}, nullptr, &affected);
    return affected;
}

std::unique_ptr<SqlStatement> SqliteConnection::Prepare(const QString &text)
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    return std::make_unique<SqliteStatement>(*this, text, DialectBridge::Translate(text));
}

std::unique_ptr<SqlStatement> SqliteConnection::PrepareProcedure(
    const QString &name, const SqlProcedureParameters &parameters)
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    const QString plain = WithoutDboPrefix(name);
    SqliteProcedure procedure = SqliteProcedures::Find(plain);
    if (!procedure)
        throw ESqlError(2812, QStringLiteral("42000"), QStringLiteral("Could not find stored procedure '%1'.").arg(name), true);
    return std::make_unique<SqliteProcedureStatement>(*this, plain, std::move(procedure), parameters);
}

SqlProcedureParameters SqliteConnection::ProcedureParameters(const QString &name)
{
    return SqliteProcedures::Declared(WithoutDboPrefix(name));
}

// The caller's parameters, and once the batch assigns a local variable, its value too, reach
// the statements of the batch one after the other. The temporary tables the batch made are
// dropped when it fails, so the next call on the connection finds none left behind.
void SqliteConnection::Run(const Translation &translation, std::vector<sqlite3_stmt *> &prepared,
                           const Bindings &bindings, SqlRowSink *sink, int64_t *rowsAffected)
{
    QStringList temporaryTables;
    try {
        RunStatements(translation, prepared, bindings, sink, rowsAffected, temporaryTables);
    } catch (...) {
        for (const QString &table : std::as_const(temporaryTables)) {
            try {
                ExecInternal(QStringLiteral("DROP TABLE IF EXISTS temp.\"%1\"").arg(QString(table).replace(u'"', QStringLiteral("\"\""))));
            } catch (...) {
                // The connection is gone: its temporary tables went with it.
            }
        }
        throw;
    }
}

void SqliteConnection::RunStatements(const Translation &translation, std::vector<sqlite3_stmt *> &prepared,
                                     const Bindings &bindings, SqlRowSink *sink, int64_t *rowsAffected,
                                     QStringList &temporaryTables)
{
    bool rowsDelivered = false;
    const Bindings *current = &bindings;
    Bindings withVariables;
    const auto runAt = [&](size_t &i) {
        const BridgeStatement &statement = translation.statements[i];
        switch (statement.kind) {
        case BridgeStatement::Kind::Assign: {
            if (current != &withVariables) {
                withVariables = bindings;
                current = &withVariables;
            }
            Binding variable;
            int size = 0, precision = 0, scale = 0;
            variable.type = SqliteValues::FieldTypeOf(statement.variableType, &size, &precision, &scale);
            variable.value = Null();
            if (statement.assignsFromRows) {
                // SELECT @v = ...: without a row the variable keeps its value.
                const auto held = withVariables.constFind(statement.variable);
                if (held != withVariables.constEnd())
                    variable.value = held->value;
            }
            if (!statement.sql.isEmpty()) {
                SqlRowSet value;
                int64_t rows = 0;
                RunOne(statement, prepared[i], *current, &value, &rows);
                const auto &row = statement.assignsFromRows && !value.rows.empty() ? value.rows.back()
                                                                                  : (value.rows.empty() ? QList<Variant>()
                                                                                                        : value.rows.front());
                if (!row.isEmpty())
                    variable.value = row.front();
            }
            withVariables.insert(statement.variable, variable);
            break;
        }
        case BridgeStatement::Kind::Call:
            if (current != &withVariables) {
                withVariables = bindings;
                current = &withVariables;
            }
            if (RunCall(statement, withVariables, i > 0, rowsDelivered ? nullptr : sink))
                rowsDelivered = true;
            break;
        case BridgeStatement::Kind::SetLockTimeOut:
            m_lockTimeOut = statement.lockTimeOut;
            break;
        case BridgeStatement::Kind::Accepted:
            break;
        case BridgeStatement::Kind::SaveTransaction:
        case BridgeStatement::Kind::RollbackTransaction:
            RunSavepoint(statement);
            break;
        case BridgeStatement::Kind::Condition:
            if (!ConditionHolds(statement, prepared[i], *current))
                i += static_cast<size_t>(statement.skip);
            break;
        case BridgeStatement::Kind::Skip:
            i += static_cast<size_t>(statement.skip);
            break;
        case BridgeStatement::Kind::Refused:
            // The condition before it has run, so the batch is not one that was not sent.
            m_session.lastError = SqlErrors::NotSupported;
            throw ESqlError(SqlErrors::NotSupported, QStringLiteral("42000"), statement.sql, true);
        case BridgeStatement::Kind::Query:
            RunOne(statement, prepared[i], *current, rowsDelivered ? nullptr : sink, rowsAffected);
            rowsDelivered = true;
            break;
        case BridgeStatement::Kind::Command:
            if (!statement.temporaryTable.isEmpty())
                temporaryTables << statement.temporaryTable;
            RunOne(statement, prepared[i], *current, nullptr, rowsAffected);
            break;
        }
    };
    for (size_t i = 0; i < translation.statements.size(); ++i) {
        const int grouped = translation.statements[i].atomicStatements;
        if (grouped <= 1) {
            runAt(i);
            continue;
        }
        const size_t end = std::min(translation.statements.size(), i + static_cast<size_t>(grouped));
        Atomically([&] {
            for (; i < end; ++i)
                runAt(i);
        });
        --i;
    }
}

void SqliteConnection::RunOne(const BridgeStatement &statement, sqlite3_stmt *&prepared, const Bindings &bindings,
                              SqlRowSink *sink, int64_t *rowsAffected)
{
    m_runningSql = statement.sql;
    m_runningTable = statement.targetTable;
    for (const QString &function : statement.tableFunctions) {
        if (!m_tableFunctions.contains(function.toUpper())) {
            SqliteUserFunctions::RegisterTableOn(m_db, &m_session, function);
            m_tableFunctions.insert(function.toUpper());
        }
    }
    if (!prepared) {
        const int rc = TakeStatement(statement.sql, &prepared);
        if (rc != SQLITE_OK)
            Raise(rc);
    }
    for (int p = 0; p < statement.parameters.size(); ++p) {
        const auto found = bindings.constFind(statement.parameters[p].toUpper());
        if (found == bindings.constEnd() && BridgeStatement::IsVariable(statement.parameters[p])) {
            SqliteValues::Bind(prepared, p + 1, Null(), TFieldType::ftUnknown); // declared, not yet assigned
            continue;
        }
        if (found == bindings.constEnd())
            throw ESqlError(0, QStringLiteral("07002"), QStringLiteral("No value given for the parameter '%1'.").arg(statement.parameters[p]), false);
        SqliteValues::Bind(prepared, p + 1, found->value, found->type);
    }
    StartDeadline();
    if (!statement.rowLockTables.isEmpty() && !sqlite3_get_autocommit(m_db))
        TakeWriteLock(statement.rowLockTables);
    m_lockFile = LockFileOf(statement.targetTable);
    m_session.functionError = 0;
    int64_t rows = 0;
    try {
        const int first = Step(prepared);
        if (statement.kind != BridgeStatement::Kind::Command)
            Fetch(prepared, first, sink, &rows, statement.columnTypes, statement.trailingColumnTypes);
    } catch (...) {
        sqlite3_reset(prepared);
        sqlite3_clear_bindings(prepared);
        PublishWriteLock();
        throw;
    }
    // A statement is reset as soon as it is read: an unreset one pins an old snapshot.
    sqlite3_reset(prepared);
    sqlite3_clear_bindings(prepared);
    if (statement.kind == BridgeStatement::Kind::Command) {
        rows = sqlite3_changes64(m_db);
        if (!statement.insertTable.isEmpty())
            UpdateIdentity(statement.insertTable);
        else if (!statement.writeIntent)
            m_identityTables.clear(); // DDL may change which tables have identity columns
        QString schema;
        const QString created = SqliteIndexes::CreatedTable(statement.sql, &schema);
        if (!created.isEmpty()) {
            // The table's indexes come with it (docs/embedded-database.md, Indexes).
            if (const int rc = SqliteIndexes::AddTo(m_db, schema, created); rc != SQLITE_OK)
                Raise(rc);
        }
        *rowsAffected = rows;
    } else if (*rowsAffected == 0) {
        *rowsAffected = rows;
    }
    m_session.rowCount = rows;
    m_session.lastError = 0;
    PublishWriteLock();
}

namespace {

// The current row of a statement as cells, written straight into a data set's row.
class StatementCells final : public TFetchedCells
{
public:
    StatementCells(sqlite3_stmt *statement, const std::vector<SqlColumn> &columns)
        : m_statement(statement), m_columns(columns)
    {
    }

    void WriteTo(TFetchedRow &row) const override
    {
        const int count = std::min(static_cast<int>(m_columns.size()), row.ColumnCount());
        for (int c = 0; c < count; ++c) {
            const SqlColumn &column = m_columns[static_cast<size_t>(c)];
            SqliteValues::Store(m_statement, c, column.type, column.scale, row, c);
        }
    }

private:
    sqlite3_stmt *m_statement;
    const std::vector<SqlColumn> &m_columns;
};

} // namespace

// SAVE TRANSACTION and ROLLBACK TRANSACTION to a savepoint. Outside a transaction the
// guarded forms do nothing and the plain forms fail as on SQL Server.
namespace {

// The value of an argument of a procedure call in a batch (see BridgeStatement::arguments).
// A literal argument: NULL, a text or a number.
Variant LiteralArgument(const QString &argument)
{
    if (argument == u"NULL")
        return Null();
    if (argument.startsWith(u'\''))
        return argument.mid(1, argument.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    bool ok = false;
    const qlonglong whole = argument.toLongLong(&ok);
    if (ok)
        return whole >= INT32_MIN && whole <= INT32_MAX ? Variant(static_cast<int32_t>(whole)) : Variant(static_cast<int64_t>(whole));
    return Variant(argument.toDouble());
}

} // namespace

namespace {

// Passes a procedure's rows on and remembers whether it gave any.
class ProcedureRows : public SqlRowSink
{
public:
    explicit ProcedureRows(SqlRowSink *target) : m_target(target) {}
    void BeginRows(const std::vector<SqlColumn> &columns) override
    {
        m_begun = true;
        if (m_target)
            m_target->BeginRows(columns);
    }
    void Row(const QList<Variant> &values) override
    {
        if (m_target)
            m_target->Row(values);
    }
    bool TakeCells(const TFetchedCells &cells) override { return m_target ? m_target->TakeCells(cells) : true; }
    bool Begun() const { return m_begun; }

private:
    SqlRowSink *m_target;
    bool m_begun = false;
};

} // namespace

// EXEC of a registered procedure inside a batch: the arguments by position of the
// procedure's declared parameters; a variable passed with OUTPUT takes the procedure's
// value of that parameter, keeping its declared type. The procedure's rows go to `sink`
// (the batch's result, when no statement before gave one); true when it gave rows. A
// procedure that is not registered fails as on SQL Server with 2812, as having reached the
// server when statements ran before it.
bool SqliteConnection::RunCall(const BridgeStatement &statement, Bindings &variables, bool afterOthers, SqlRowSink *sink)
{
    const SqliteProcedure procedure = SqliteProcedures::Find(statement.procedure);
    if (!procedure) {
        // SQL Server's own procedures (sp_who, xp_cmdshell, ...) exist on every server: the
        // embedded database does not support them.
        if (statement.procedure.startsWith(QStringLiteral("sp_"), Qt::CaseInsensitive)
            || statement.procedure.startsWith(QStringLiteral("xp_"), Qt::CaseInsensitive)) {
            m_session.lastError = SqlErrors::NotSupported;
            throw ESqlError(SqlErrors::NotSupported, QStringLiteral("42000"),
                            QStringLiteral("The embedded database does not support the statement EXEC %1 (a system procedure of the server).")
                                .arg(statement.procedure),
                            afterOthers);
        }
        // As the server answers a procedure it does not have; nothing answers in its place.
        m_session.lastError = 2812;
        throw ESqlError(2812, QStringLiteral("42000"),
                        QStringLiteral("Could not find stored procedure '%1'.").arg(statement.procedure), afterOthers);
    }
    const SqlProcedureParameters declared = SqliteProcedures::Declared(statement.procedure);
    if (statement.arguments.size() > declared.size()) {
        m_session.lastError = 8144;
        throw ESqlError(8144, QStringLiteral("42000"),
                        QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(statement.procedure), false);
    }
    QHash<QString, Variant> values;
    for (qsizetype a = 0; a < statement.arguments.size(); ++a) {
        const auto &[name, direction] = declared[a];
        if (statement.outputs[a] && direction == SqlParamDirection::Input) {
            m_session.lastError = 8162;
            throw ESqlError(8162, QStringLiteral("42000"),
                            QStringLiteral("The formal parameter \"%1\" was not declared as an OUTPUT parameter, but the actual "
                                           "parameter passed in requested output.")
                                .arg(name),
                            false);
        }
        const QString &argument = statement.arguments[a];
        if (argument.startsWith(u':') || argument.startsWith(u'@')) {
            const QString key = (argument.startsWith(u':') ? argument.mid(1) : argument).toUpper();
            const auto found = variables.constFind(key);
            if (found == variables.constEnd() && argument.startsWith(u':'))
                throw ESqlError(0, QStringLiteral("07002"), QStringLiteral("No value given for the parameter '%1'.").arg(argument.mid(1)),
                                false);
            // A variable declared but not yet assigned is null.
            values.insert(name.toUpper(), found == variables.constEnd() ? Null() : found->value);
        } else {
            values.insert(name.toUpper(), LiteralArgument(argument));
        }
    }
    ProcedureRows rows(sink);
    SqliteProcedureCall call{*this, values, &rows};
    try {
        procedure(call);
    } catch (const ESqlError &e) {
        if (!e.ReachedServer())
            throw ESqlError(e.NativeError(), e.SqlState(), e.Message(), true);
        throw;
    }
    for (qsizetype a = 0; a < statement.arguments.size(); ++a) {
        if (!statement.outputs[a])
            continue;
        Binding &variable = variables[statement.arguments[a]];
        variable.value = call.Param(declared[a].first);
    }
    return rows.Begun();
}

void SqliteConnection::RunSavepoint(const BridgeStatement &statement)
{
    const bool save = statement.kind == BridgeStatement::Kind::SaveTransaction;
    if (sqlite3_get_autocommit(m_db)) {
        if (!statement.needsTransaction)
            return;
        m_session.lastError = save ? 628 : 3903;
        throw ESqlError(m_session.lastError, QStringLiteral("25000"),
                        save ? QStringLiteral("Cannot issue SAVE TRANSACTION when there is no active transaction.")
                             : QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                        true);
    }
    StartDeadline();
    ExecInternal((save ? QStringLiteral("SAVEPOINT ") : QStringLiteral("ROLLBACK TO ")) + Quote(statement.savepoint));
}

// The value of an IF's condition: true when its query gives 1.
bool SqliteConnection::ConditionHolds(const BridgeStatement &statement, sqlite3_stmt *&prepared, const Bindings &bindings)
{
    SqlRowSet value;
    int64_t rows = 0;
    RunOne(statement, prepared, bindings, &value, &rows);
    return !value.rows.empty() && value.rows.front().front().ToInteger() == 1;
}

void SqliteConnection::Fetch(sqlite3_stmt *statement, int firstStep, SqlRowSink *sink, int64_t *rows,
                             const std::vector<BridgeColumnType> &types, const std::vector<BridgeColumnType> &trailing)
{
    const int columnCount = sqlite3_column_count(statement);
    std::vector<SqlColumn> columns;
    if (sink) {
        columns = Columns(statement, firstStep == SQLITE_ROW, types, trailing);
        sink->BeginRows(columns);
    }
    const StatementCells cells(statement, columns);
    QList<Variant> values;
    for (int rc = firstStep; rc == SQLITE_ROW; rc = Step(statement)) {
        ++*rows;
        if (!sink || sink->TakeCells(cells))
            continue;
        values.resize(columnCount);
        for (int c = 0; c < columnCount; ++c)
            values[c] = SqliteValues::Read(statement, c, columns[static_cast<size_t>(c)].type, columns[static_cast<size_t>(c)].scale);
        sink->Row(values);
    }
}

// The T-SQL type of a column the bridge typed: its type, or the declared type of the
// column it names (with the aggregate over it); empty when neither is known.
QString SqliteConnection::TypeName(const BridgeColumnType &type)
{
    if (!type.type.isEmpty())
        return type.type;
    const QByteArray column = type.column.toUtf8();
    for (const QString &table : type.tables) {
        const char *declared = nullptr;
        if (sqlite3_table_column_metadata(m_db, nullptr, table.toUtf8().constData(), column.constData(), &declared,
                                          nullptr, nullptr, nullptr, nullptr)
                == SQLITE_OK
            && declared) {
            const QString name = QString::fromUtf8(declared);
            return type.aggregate.isEmpty() ? name : EmbeddedDatabase::AggregateType(type.aggregate, name);
        }
    }
    return {};
}

std::vector<SqlColumn> SqliteConnection::Columns(sqlite3_stmt *statement, bool hasRow,
                                                 const std::vector<BridgeColumnType> &types,
                                                 const std::vector<BridgeColumnType> &trailing)
{
    const int count = sqlite3_column_count(statement);
    std::vector<SqlColumn> columns(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        SqlColumn &column = columns[static_cast<size_t>(c)];
        column.name = QString::fromUtf8(sqlite3_column_name(statement, c));
        // The type SQL Server gives the expression, where the bridge tells it (by position,
        // or after a * counted from the end); else the declared type of a table's column,
        // else the first value's.
        const size_t fromEnd = static_cast<size_t>(count - c);
        const BridgeColumnType *known = static_cast<size_t>(c) < types.size() ? &types[static_cast<size_t>(c)]
            : fromEnd <= trailing.size() && trailing.size() <= static_cast<size_t>(count)
            ? &trailing[trailing.size() - fromEnd]
            : nullptr;
        if (known && known->IsKnown()) {
            const QString name = TypeName(*known);
            if (!name.isEmpty())
                column.type = SqliteValues::FieldTypeOf(name, &column.size, &column.precision, &column.scale);
        }
        const char *declared = column.type == TFieldType::ftUnknown ? sqlite3_column_decltype(statement, c) : nullptr;
        if (declared)
            column.type = SqliteValues::FieldTypeOf(QString::fromUtf8(declared), &column.size, &column.precision, &column.scale);
        if (column.type == TFieldType::ftUnknown)
            column.type = hasRow ? SqliteValues::FieldTypeOfValue(statement, c) : TFieldType::ftWideString;
        const char *table = sqlite3_column_table_name(statement, c);
        const char *origin = sqlite3_column_origin_name(statement, c);
        if (table && origin && column.type == TFieldType::ftInteger) {
            int primaryKey = 0, autoIncrement = 0;
            if (sqlite3_table_column_metadata(m_db, sqlite3_column_database_name(statement, c), table, origin, nullptr,
                                              nullptr, nullptr, &primaryKey, &autoIncrement) == SQLITE_OK
                && primaryKey && autoIncrement)
                column.type = TFieldType::ftAutoInc;
        }
    }
    return columns;
}

// @@identity: the last identity value inserted, or Null after an insert into a table
// without an identity column (an INTEGER PRIMARY KEY AUTOINCREMENT column here).
void SqliteConnection::UpdateIdentity(const QString &table)
{
    auto found = m_identityTables.find(table.toUpper());
    if (found == m_identityTables.end()) {
        int autoIncrement = 0;
        const bool known = sqlite3_table_column_metadata(m_db, nullptr, table.toUtf8().constData(), "rowid", nullptr,
                                                         nullptr, nullptr, nullptr, &autoIncrement) == SQLITE_OK;
        found = m_identityTables.insert(table.toUpper(), known && autoIncrement);
    }
    if (sqlite3_changes64(m_db) == 0)
        return;
    m_session.hasIdentity = found.value();
    m_session.identity = found.value() ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteConnection::Step(sqlite3_stmt *statement)
{
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return rc;
    Raise(rc, rc == SQLITE_BUSY_SNAPSHOT);
}

void SqliteConnection::ExecInternal(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const int rc = TakeStatement(sql, &statement);
    if (rc != SQLITE_OK)
        Raise(rc);
    try {
        while (Step(statement) == SQLITE_ROW) {
        }
    } catch (...) {
        ReleaseStatement(statement);
        PublishWriteLock();
        throw;
    }
    ReleaseStatement(statement);
    PublishWriteLock();
}

int SqliteConnection::TakeStatement(const QString &sql, sqlite3_stmt **statement)
{
    const QByteArray utf8 = SqliteFunctions::ResolveTextNumbers(m_db, sql).toUtf8();
    for (auto idle = m_idleStatements.begin(); idle != m_idleStatements.end(); ++idle) {
        if (idle->first == utf8) {
            *statement = idle->second;
            m_idleStatements.erase(idle);
            return SQLITE_OK;
        }
    }
    return sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                              statement, nullptr);
}

void SqliteConnection::ReleaseStatement(sqlite3_stmt *statement)
{
    if (!statement)
        return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    QByteArray sql(sqlite3_sql(statement));
    for (const auto &idle : m_idleStatements) {
        if (idle.first == sql) {
            sqlite3_finalize(statement);
            return;
        }
    }
    if (m_idleStatements.size() == IdleStatementLimit) {
        sqlite3_finalize(m_idleStatements.front().second);
        m_idleStatements.erase(m_idleStatements.begin());
    }
    m_idleStatements.emplace_back(std::move(sql), statement);
}

void SqliteConnection::FinalizeIdleStatements()
{
    for (const auto &idle : m_idleStatements)
        sqlite3_finalize(idle.second);
    m_idleStatements.clear();
}

// Takes the write lock of the files that hold the hinted tables, without changing
// anything: the user_version is written back unchanged.
void SqliteConnection::TakeWriteLock(const QStringList &tables)
{
    QStringList schemas;
    QStringList firstTables; // a table of each schema
    for (const QString &table : tables) {
        const QString schema = EmbeddedDatabase::IsAutonomousTable(table) ? EmbeddedDatabase::AutonomousSchema : QStringLiteral("main");
        if (!schemas.contains(schema)) {
            schemas << schema;
            firstTables << table;
        }
    }
    for (qsizetype s = 0; s < schemas.size(); ++s) {
        const QString &schema = schemas[s];
        const int state = sqlite3_txn_state(m_db, schema.toUtf8().constData());
        if (state == SQLITE_TXN_WRITE)
            continue;
        m_lockFile = schema == EmbeddedDatabase::AutonomousSchema ? m_autonomousFile : m_databaseFile;
        if (state == SQLITE_TXN_NONE) {
            // Nothing of the file was read yet: a write that changes nothing takes the lock
            // first, waiting for another writer as any write does. (Reading first would
            // turn the wait into an upgrade of a read, which SQLite refuses at once.)
            QString table = firstTables[s];
            ExecInternal(QStringLiteral("DELETE FROM %1.\"%2\" WHERE 0").arg(schema, table.replace(u'"', QStringLiteral("\"\""))));
            continue;
        }
        sqlite3_stmt *read = nullptr;
        sqlite3_prepare_v2(m_db, QStringLiteral("PRAGMA %1.user_version").arg(schema).toUtf8().constData(), -1, &read, nullptr);
        int version = 0;
        try {
            if (Step(read) == SQLITE_ROW)
                version = sqlite3_column_int(read, 0);
        } catch (...) {
            sqlite3_finalize(read);
            throw;
        }
        sqlite3_finalize(read);
        ExecInternal(QStringLiteral("PRAGMA %1.user_version = %2").arg(schema).arg(version));
    }
}

void SqliteConnection::PublishWriteLock()
{
    const QByteArray autonomous = EmbeddedDatabase::AutonomousSchema.toUtf8();
    WriteLockHolders::Instance().Set(m_databaseFile, this, m_db && sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE);
    WriteLockHolders::Instance().Set(m_autonomousFile, this,
                                     m_db && sqlite3_txn_state(m_db, autonomous.constData()) == SQLITE_TXN_WRITE);
}

void SqliteConnection::StartDeadline()
{
    m_sameThreadConflict = false;
    m_lockFile = m_databaseFile;
    m_deadline = m_lockTimeOut < 0 ? std::numeric_limits<int64_t>::max() : Clock().TickCount() + m_lockTimeOut;
}

int SqliteConnection::BusyHandler(void *pointer, int)
{
    auto *connection = static_cast<SqliteConnection *>(pointer);
    if (WriteLockHolders::Instance().HeldOnThisThreadByOther(connection->m_lockFile, connection)) {
        connection->m_sameThreadConflict = true;
        return 0;
    }
    if (connection->m_cancelled)
        return 0;
    const int64_t now = Clock().TickCount();
    if (now >= connection->m_deadline)
        return 0;
    Clock().Sleep(std::min<int64_t>(5, connection->m_deadline - now));
    return 1;
}

void SqliteConnection::Raise(int rc, bool staleSnapshot)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    const int primary = rc & 0xff;
    int native = 0;
    QString state = QStringLiteral("HY000");
    QString text = message;
    if (m_session.functionError != 0) {
        native = m_session.functionError;
        state = m_session.functionSqlState;
        m_session.functionError = 0;
    } else if (m_cancelled && (primary == SQLITE_INTERRUPT || primary == SQLITE_BUSY)) {
        m_session.lastError = 0;
        throw CancelError();
    } else if (primary == SQLITE_BUSY) {
        native = SqlErrors::LockTimeOut;
        text = SqlErrors::LockTimeOutText;
        if (m_sameThreadConflict) {
            text += QStringLiteral(" The lock is held by another database state of the same thread, so waiting would never end.");
        } else if (staleSnapshot) {
            // The snapshot can never become current again: wait as a blocked writer
            // would, then end the transaction.
            while (Clock().TickCount() < m_deadline && m_lockTimeOut >= 0 && !m_cancelled)
                Clock().Sleep(std::min<int64_t>(10, m_deadline - Clock().TickCount()));
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            text += QStringLiteral(" The transaction read data that another connection has changed since, and was rolled back.");
        }
    } else if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
        native = SqlErrors::DuplicateKey;
        state = QStringLiteral("23000");
        const QString subject = ConstraintSubject(message);
        const QString table = subject.section(u'.', 0, 0);
        text = QStringLiteral("Violation of PRIMARY KEY constraint 'PK_%1'. Cannot insert duplicate key in object 'dbo.%1'. (%2)").arg(table, subject);
    } else if (rc == SQLITE_CONSTRAINT_UNIQUE) {
        native = SqlErrors::DuplicateKeyRow;
        state = QStringLiteral("23000");
        const QString subject = ConstraintSubject(message);
        text = QStringLiteral("Cannot insert duplicate key row in object 'dbo.%1' with unique index. (%2)").arg(subject.section(u'.', 0, 0), subject);
    } else if (rc == SQLITE_CONSTRAINT_NOTNULL) {
        native = SqlErrors::NullNotAllowed;
        state = QStringLiteral("23000");
        const QString subject = ConstraintSubject(message);
        text = QStringLiteral("Cannot insert the value NULL into column '%1', table 'dbo.%2'; column does not allow nulls.")
                   .arg(subject.section(u'.', 1), subject.section(u'.', 0, 0));
    } else if (rc == SQLITE_CONSTRAINT_CHECK && ConstraintSubject(message).startsWith(EmbeddedDatabase::LengthCheckPrefix)) {
        native = SqlErrors::Truncated;
        state = QStringLiteral("22001");
        text = SqlErrors::TruncatedText;
    } else if (primary == SQLITE_CONSTRAINT) {
        native = SqlErrors::ConstraintConflict;
        state = QStringLiteral("23000");
        text = QStringLiteral("The statement conflicted with a constraint. (%1)").arg(message);
    } else if (primary == SQLITE_FULL) {
        native = SqlErrors::FilegroupFull;
        state = QStringLiteral("42000");
        const QString object = m_runningTable.isEmpty() ? QString() : QStringLiteral("'dbo.%1' ").arg(m_runningTable);
        text = QStringLiteral("Could not allocate space for object %1in database '%2' because the 'PRIMARY' filegroup is full. "
                              "Create disk space by deleting unneeded files, dropping objects in the filegroup, adding "
                              "additional files to the filegroup, or setting autogrowth on for existing files in the filegroup.")
                   .arg(object, QFileInfo(m_databaseFile).completeBaseName());
    } else if (message.startsWith(QLatin1String("no such table: "))) {
        native = SqlErrors::InvalidObject;
        state = QStringLiteral("42S02");
        text = QStringLiteral("Invalid object name '%1'.").arg(message.mid(15));
    } else if (message.startsWith(QLatin1String("no such savepoint: "))) {
        native = 6401;
        state = QStringLiteral("25000");
        text = QStringLiteral("Cannot roll back %1. No transaction or savepoint of that name was found.").arg(message.mid(19));
    } else if (message.startsWith(QLatin1String("no such column: "))) {
        native = SqlErrors::InvalidColumn;
        state = QStringLiteral("42S22");
        text = QStringLiteral("Invalid column name '%1'.").arg(message.mid(16));
    } else if (message == QLatin1String("parser stack overflow") || message.startsWith(QLatin1String("Expression tree is too large"))) {
        native = 191;
        state = QStringLiteral("42000");
        text = QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.");
    } else if (message.contains(QLatin1String("syntax error")) || message == QLatin1String("incomplete input")) {
        native = SqlErrors::SyntaxError;
        state = QStringLiteral("42000");
        text = QStringLiteral("Incorrect syntax: %1. The embedded database ran: %2").arg(message, m_runningSql);
    }
    m_session.lastError = native;
    PublishWriteLock();
    throw ESqlError(native, state, text, true);
}

void SqliteConnection::BeginTransaction()
{
    std::lock_guard lock(CallMutex());
    BeginCall(QStringLiteral("BEGIN TRANSACTION"), {});
    if (!sqlite3_get_autocommit(m_db))
        throw ESqlError(0, QStringLiteral("25000"), QStringLiteral("A transaction is already active on this connection."), false);
    StartDeadline();
    ExecInternal(QStringLiteral("BEGIN"));
}

void SqliteConnection::Commit()
{
    std::lock_guard lock(CallMutex());
    BeginCall(QStringLiteral("COMMIT TRANSACTION"), {});
    if (sqlite3_get_autocommit(m_db))
        return;
    StartDeadline();
    ExecInternal(QStringLiteral("COMMIT"));
}

void SqliteConnection::Rollback()
{
    std::lock_guard lock(CallMutex());
    BeginCall(QStringLiteral("ROLLBACK TRANSACTION"), {});
    if (sqlite3_get_autocommit(m_db))
        return;
    StartDeadline();
    ExecInternal(QStringLiteral("ROLLBACK"));
}

bool SqliteConnection::InTransaction()
{
    std::lock_guard lock(CallMutex());
    return m_db && !m_dead && !sqlite3_get_autocommit(m_db);
}

int SqliteConnection::ServerProcessId()
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    return m_session.spid;
}

int SqliteConnection::LockTimeOut()
{
    std::lock_guard lock(CallMutex());
    return m_lockTimeOut;
}

void SqliteConnection::Cancel()
{
    m_cancelled = true;
    std::lock_guard handle(m_handleMutex);
    if (m_db)
        sqlite3_interrupt(m_db);
}
