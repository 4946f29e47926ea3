/*
 * Runs SQL text and stored procedures over ODBC and tracks the session's transaction and its loss.
 * Prepare and PrepareProcedure hand out an OdbcStatement, which keeps text, markers and bound
 * values but no driver handle. Its Execute builds the parameters and calls OdbcConnection::Run,
 * which allocates a fresh statement handle, binds, executes and lets Drain read the results.
 * CallMutex serialises the work on the session, while Cancel takes only m_runningMutex and so can
 * interrupt a call in progress. When an error shows the connection is lost, Noticed marks the
 * session dead and CheckUsable refuses further work until Connect opens a new one.
 */
#include "platform/sql/odbc/OdbcConnection.h"

#include "platform/sql/ParameterValues.h"
#include "platform/sql/odbc/OdbcDriverChoice.h"
#include "platform/sql/odbc/OdbcError.h"
#include "platform/sql/odbc/OdbcPlaceholders.h"

#include <QHash>

#include <optional>

namespace {

// Stands in for a driver error when the session is already known to be dead, so CheckUsable can
// fail without calling ODBC.
ESqlError NetworkError()
{
    return ESqlError(SqlErrors::NetworkError, QStringLiteral("08S01"), SqlErrors::NetworkErrorText, false);
}

// Covers both a connection that was never opened or was closed, and a statement that has outlived
// its connection.
ESqlError NotConnected()
{
    return ESqlError(0, QStringLiteral("08003"), QStringLiteral("The connection is not open."), false);
}

// Accepts the name with or without "@" and in any letter case. The call text, the marker order and
// the naming of parameters all rely on this one test, so they agree on which parameter is the
// return value.
bool IsReturnValue(const QString &name)
{
    return name.compare(QLatin1String("RETURN_VALUE"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("@RETURN_VALUE"), Qt::CaseInsensitive) == 0;
}

// The parts of a procedure name without their brackets ("[dbo].[Name]" -> dbo, Name).
QStringList ProcedureNameParts(const QString &name)
{
    QStringList parts;
    for (const QString &part : name.split(u'.')) {
        // The catalog lookup compares bare names, so doubled closing brackets collapse as well:
        // "[a]]b]" loses its outer brackets to give "a]]b" and ends as "a]b".
        if (part.startsWith(u'[') && part.endsWith(u']') && part.size() >= 2)
            parts << part.mid(1, part.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
        else
            parts << part;
    }
    return parts;
}

// A procedure name with each part in brackets ("dbo.Name" -> "[dbo].[Name]"); parts
// already in brackets stay as they are.
QString QuotedProcedureName(const QString &name)
{
    QStringList parts;
    for (const QString &part : name.split(u'.')) {
        // A closing bracket inside a bare part is doubled so that it can't end the quoted name
        // early: "a]b" becomes "[a]]b]".
        if (part.startsWith(u'[') && part.endsWith(u']') && part.size() >= 2)
            parts << part;
        else
            parts << u'[' + QString(part).replace(u']', QStringLiteral("]]")) + u']';
    }
    return parts.join(u'.');
}

} // namespace

// A statement of an OdbcConnection: the text sent (with positional markers), the
// parameter name of each marker and its direction, and the values bound by name.
class OdbcStatement final : public SqlStatement
{
public:
    // One "?" of the sent text. The position in the marker list, counted from 1, is the ODBC
    // parameter number, so the list order must match the text.
    struct Marker {
        QString name;
        SqlParamDirection direction = SqlParamDirection::Input;
        TFieldType defaultType = TFieldType::ftUnknown; // when bound without a type
    };

    OdbcStatement(OdbcConnection &connection, QString text, QString tracedText, QList<Marker> markers,
                  QStringList names, bool byName = false)
        : m_connection(&connection), m_text(std::move(text)), m_tracedText(std::move(tracedText)),
          m_markers(std::move(markers)), m_names(std::move(names)), m_byName(byName)
    {
        // Registers without locking: Prepare and PrepareProcedure already hold CallMutex when they
        // construct a statement. The caller owns the statement; the connection keeps a plain
        // pointer, used to orphan it.
        m_connection->m_statements.insert(this);
    }

    // Unregisters under CallMutex, so the connection never walks a set that holds a destroyed
    // statement. An orphaned statement has nothing left to unregister from.
    ~OdbcStatement() override
    {
        if (!m_connection)
            return;
        std::lock_guard lock(m_connection->CallMutex());
        m_connection->m_statements.erase(this);
    }

    // The connection is destroyed before the statement.
    void Orphan() { m_connection = nullptr; }

    const QString &Text() const override { return m_tracedText; }
    QStringList ParameterNames() const override { return m_names; }

    // Names match in any letter case, and a second bind of the same name replaces the first.
    // Values stay bound after Execute, so a repeated run needs only the changed ones. The check
    // comes before the insert, so a value it rejects by throwing leaves the earlier binding in
    // place.
    void Bind(const QString &name, const Variant &value, TFieldType type) override
    {
        if (!m_names.contains(name, Qt::CaseInsensitive))
            throw ESqlError(0, QStringLiteral("07009"), QStringLiteral("The statement has no parameter '%1'.").arg(name),
                            false);
        ParameterValues::Check(name, value, type);
        m_bindings.insert(name.toUpper(), {value, type});
    }

    // Holds CallMutex from the check to the reading of the outputs, the sink's callbacks included,
    // so other calls on the connection wait until all results are read.
    void Execute(SqlRowSink *sink) override
    {
        if (!m_connection)
            throw NotConnected();
        std::lock_guard lock(m_connection->CallMutex());
        m_connection->CheckUsable();
        QList<QPair<QString, Variant>> traced;
        // A name that has several markers is traced once, and pure outputs are left out because
        // they carry no value yet. The trace is written before the run, so a statement that fails
        // is recorded too.
        for (const Marker &marker : m_markers)
            if (marker.direction != SqlParamDirection::Output
                && std::none_of(traced.begin(), traced.end(),
                                [&](const auto &entry) { return entry.first.compare(marker.name, Qt::CaseInsensitive) == 0; }))
                traced.append({marker.name, m_bindings.value(marker.name.toUpper()).value});
        m_connection->Trace().Record(m_tracedText, traced, MarkedSecret());

        OdbcConnection::Parameters parameters;
        parameters.reserve(m_markers.size());
        for (const Marker &marker : m_markers) {
            // A name without a binding yields a default Variant and ftUnknown, and the marker's
            // default type then applies. That is how an unbound return value still goes out as
            // ftInteger.
            const Binding binding = m_bindings.value(marker.name.toUpper());
            const TFieldType type = binding.type == TFieldType::ftUnknown ? marker.defaultType : binding.type;
            parameters.push_back(std::make_unique<OdbcValues::Parameter>(binding.value, type, marker.direction));
        }
        // Cleared before the run, so a failed execution leaves a count of 0 and no outputs from an
        // earlier one.
        m_rowsAffected = 0;
        m_outputs.clear();
        // A procedure's parameters go by name (its return value by position), so one the
        // caller leaves out takes the procedure's default.
        QStringList names;
        if (m_byName)
            for (const Marker &marker : m_markers)
                names << (IsReturnValue(marker.name) ? QString() : marker.name);
        m_rowsAffected = m_connection->Run(m_text, parameters, sink, names);
        // Parameters were built in marker order, so one index serves both lists. The outputs can
        // be read here because Run returns only after Drain has consumed the last result.
        for (size_t i = 0; i < parameters.size(); ++i)
            if (m_markers[i].direction != SqlParamDirection::Input)
                m_outputs.insert(m_markers[i].name.toUpper(), parameters[i]->OutputValue());
    }

    int64_t RowsAffected() const override { return m_rowsAffected; }
    // Gives a default Variant for an unknown name, for an input parameter and before the first
    // successful run.
    Variant OutputValue(const QString &name) const override { return m_outputs.value(name.toUpper()); }

private:
    struct Binding {
        Variant value;
        TFieldType type = TFieldType::ftUnknown;
    };

    // Null once the connection has been destroyed; Execute then reports that the connection is not
    // open.
    OdbcConnection *m_connection;
    QString m_text;
    // What Text and the trace show: the caller's own text, or "EXEC " and the name for a
    // procedure, while m_text is what the driver receives.
    QString m_tracedText;
    QList<Marker> m_markers;
    QStringList m_names;
    bool m_byName = false;
    QHash<QString, Binding> m_bindings; // by upper-case name
    QHash<QString, Variant> m_outputs;  // by upper-case name
    int64_t m_rowsAffected = 0;
};

OdbcConnection::OdbcConnection(QString connectionString, QString password)
    : m_connectionString(std::move(connectionString)), m_password(std::move(password))
{
}

// Picks an installed driver by name, then goes back to its full entry because the connection
// string also depends on the driver's dialect. The result is not yet connected; Connect has to be
// called first.
std::unique_ptr<OdbcConnection> OdbcConnection::ForSqlServer(const SqlServerLogin &login, QStringList *warnings)
{
    const QList<OdbcDriverChoice::InstalledDriver> installed = OdbcDriverChoice::InstalledDriverList();
    QStringList names;
    for (const OdbcDriverChoice::InstalledDriver &driver : installed)
        names << driver.name;
    const OdbcDriverChoice::InstalledDriver driver =
        OdbcDriverChoice::Registered(installed, OdbcDriverChoice::Choose(names, login.odbcDriver));
    return std::make_unique<OdbcConnection>(
        SqlServerConnectionString(login, driver.name, OdbcDriverChoice::DialectOf(driver), warnings), login.password);
}

// Statements may outlive the connection, so each is cut loose before the session closes. Without
// this their destructors would reach into a destroyed object.
OdbcConnection::~OdbcConnection()
{
    std::lock_guard lock(CallMutex());
    for (OdbcStatement *statement : m_statements)
        statement->Orphan();
    Close();
}

// Does nothing on a live session. A dead one is closed first and replaced, which is how the
// connection recovers after a loss.
void OdbcConnection::Connect()
{
    std::lock_guard lock(CallMutex());
    if (m_connection && !m_dead)
        return;
    Close();
    m_environment = OdbcHandle::Environment();
    m_connection = OdbcHandle::Connection(m_environment);
    SQLRETURN rc = SQLDriverConnectW(m_connection.Get(), nullptr, ToSqlWChar(m_connectionString), SQL_NTS, nullptr,
                                     0, nullptr, SQL_DRIVER_NOPROMPT);
    // The isolation level belongs to the session, so it is set anew on each connect. At this level
    // reads can see other sessions' uncommitted changes. Failing to set it counts as a failed
    // connect.
    if (SQL_SUCCEEDED(rc))
        rc = SQLSetConnectAttrW(m_connection.Get(), SQL_ATTR_TXN_ISOLATION,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_TXN_READ_UNCOMMITTED)), 0);
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostics live in the connection handle, so they are copied into the error before
        // Close frees it.
        const ESqlError error = OdbcError(SQL_HANDLE_DBC, m_connection.Get(), m_password);
        Close();
        throw error;
    }
}

// Waits for a running statement to finish, since that call holds CallMutex. Statements already
// prepared stay registered and can run again after the next Connect.
void OdbcConnection::Disconnect()
{
    std::lock_guard lock(CallMutex());
    Close();
}

// Ends the session: an open transaction is rolled back, failures of a session that is
// already gone are of no interest.
void OdbcConnection::Close()
{
    // Expects CallMutex to be held and may be called when nothing is open. The rollback must
    // precede SQLDisconnect, which ODBC refuses while a transaction is open, and the connection
    // handle must be freed before its environment.
    if (m_connection) {
        if (m_inTransaction && !m_dead)
            SQLEndTran(SQL_HANDLE_DBC, m_connection.Get(), SQL_ROLLBACK);
        SQLDisconnect(m_connection.Get());
    }
    m_connection.Reset();
    m_environment.Reset();
    m_dead = false;
    m_inTransaction = false;
    m_spid = 0;
}

// Tells only whether a handle exists: it stays true after the server has ended the session, until
// Close runs.
bool OdbcConnection::Connected() const
{
    return static_cast<bool>(m_connection);
}

// Callers hold CallMutex, so the state tested here can't be changed by another locked call before
// they use the handle.
void OdbcConnection::CheckUsable() const
{
    if (!m_connection)
        throw NotConnected();
    if (m_dead)
        throw NetworkError();
}

// Without a sink, Drain still fetches and counts the rows of the first row result, so a SELECT
// returns its row count.
int64_t OdbcConnection::ExecuteDirect(const QString &text)
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    Trace().Record(text);
    Parameters none;
    return Run(text, none, nullptr);
}

// Makes no driver call: the text is only rewritten with positional markers, and the statement
// handle is allocated on each Execute. A statement therefore doesn't depend on the session it was
// prepared in.
std::unique_ptr<SqlStatement> OdbcConnection::Prepare(const QString &text)
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    OdbcPlaceholders placeholders = OdbcPlaceholders::FromText(text);
    QList<OdbcStatement::Marker> markers;
    for (const QString &name : placeholders.markers)
        markers.append({name, SqlParamDirection::Input});
    return std::make_unique<OdbcStatement>(*this, placeholders.text, text, markers, placeholders.names);
}

// Builds the ODBC call escape. For "dbo.Save" with RETURN_VALUE, @Id and @Name it gives "{? = call
// [dbo].[Save](?, ?)}". The three-argument form of arg fills all places in one pass, so a "%1"
// inside a procedure name is not replaced again.
QString OdbcConnection::ProcedureCallText(const QString &name, const SqlProcedureParameters &parameters)
{
    QString result;
    QStringList arguments;
    for (const auto &[parameter, direction] : parameters) {
        if (IsReturnValue(parameter))
            result = QStringLiteral("? = ");
        else
            arguments << QStringLiteral("?");
    }
    return QStringLiteral("{%1call %2(%3)}").arg(result, QuotedProcedureName(name), arguments.join(QStringLiteral(", ")));
}

std::unique_ptr<SqlStatement> OdbcConnection::PrepareProcedure(
    const QString &name, const SqlProcedureParameters &parameters)
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    // The return value's marker comes first in the call text.
    QList<OdbcStatement::Marker> markers;
    // Keeps the caller's order, while the markers may be reordered for the return value; only the
    // marker order has to match the text.
    QStringList names;
    for (const auto &[parameter, direction] : parameters) {
        if (IsReturnValue(parameter))
            markers.prepend({parameter, SqlParamDirection::Output, TFieldType::ftInteger});
        else
            markers.append({parameter, direction});
        names << parameter;
    }
    return std::make_unique<OdbcStatement>(*this, ProcedureCallText(name, parameters), QStringLiteral("EXEC ") + name,
                                           markers, names, true);
}

// Puts the driver's escape before wildcards and before the escape itself, so the name matches
// literally. With "\" as the escape, "Get_Order" becomes "Get\_Order"; unescaped, it would also
// match "GetXOrder".
QString OdbcConnection::SearchPattern(const QString &name, const QString &escape)
{
    if (escape.isEmpty())
        return name;
    QString pattern;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'%' || name[i] == u'_' || name.mid(i, escape.size()) == escape)
            pattern += escape;
        pattern += name[i];
    }
    return pattern;
}

// Returns an empty list when no row matches the procedure. The last name part is the procedure and
// the one before it the schema; a missing or empty schema leaves the search open to all schemas.
SqlProcedureParameters OdbcConnection::ProcedureParameters(const QString &name)
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    const QStringList parts = ProcedureNameParts(name);
    const QString procedure = parts.last();
    const QString schema = parts.size() >= 2 ? parts[parts.size() - 2] : QString();

    SQLWCHAR escapeText[8] = {};
    SQLSMALLINT escapeBytes = 0;
    QString escape;
    // The driver reports bytes, so half of that is the count of two-byte units, capped at 7 to
    // keep the terminator out. If the call fails, the escape stays empty, names go out unescaped,
    // and the row checks below drop extra matches.
    if (SQL_SUCCEEDED(SQLGetInfoW(m_connection.Get(), SQL_SEARCH_PATTERN_ESCAPE, escapeText, sizeof escapeText, &escapeBytes)))
        escape = FromSqlWChar(escapeText, std::min<int>(escapeBytes / 2, 7));
    const QString procedurePattern = SearchPattern(procedure, escape);
    const QString schemaPattern = SearchPattern(schema, escape);

    const OdbcHandle statement = OdbcHandle::Statement(m_connection);
    if (!SQL_SUCCEEDED(SQLProcedureColumnsW(statement.Get(), nullptr, 0,
                                            schema.isEmpty() ? nullptr : ToSqlWChar(schemaPattern),
                                            schema.isEmpty() ? 0 : SQL_NTS, ToSqlWChar(procedurePattern), SQL_NTS,
                                            nullptr, 0)))
        Raise(SQL_HANDLE_STMT, statement.Get());
    // A wide text column of the current row; empty when null.
    const auto text = [&statement](SQLUSMALLINT column) {
        // A longer value is truncated by the driver, yet bytes still reports its full length; the
        // cap at 259 keeps the copy within the buffer and leaves out the terminator.
        SQLWCHAR buffer[260] = {};
        SQLLEN bytes = 0;
        if (!SQL_SUCCEEDED(SQLGetData(statement.Get(), column, SQL_C_WCHAR, buffer, sizeof buffer, &bytes)) || bytes < 0)
            return QString();
        return FromSqlWChar(buffer, static_cast<int>(std::min<SQLLEN>(bytes / 2, 259)));
    };
    SqlProcedureParameters parameters;
    std::optional<QString> foundSchema; // of a bare name: the first schema that has it
    SQLRETURN rc;
    while ((rc = SQLFetch(statement.Get())) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc))
            Raise(SQL_HANDLE_STMT, statement.Get());
        // The pattern may still match other names (a driver without an escape); SQL Server
        // adds the group number (";1") to a procedure's name.
        const QString rowSchema = text(2);
        const QString rowProcedure = text(3).section(u';', 0, 0);
        if (rowProcedure.compare(procedure, Qt::CaseInsensitive) != 0)
            continue;
        // The first matching row fixes the schema. If both dbo and sales have a procedure Load, a
        // search for the bare name takes the dbo rows, which ODBC sorts first, and skips those of
        // sales instead of mixing two parameter lists.
        if (!foundSchema)
            foundSchema = schema.isEmpty() ? rowSchema : schema;
        if (rowSchema.compare(*foundSchema, Qt::CaseInsensitive) != 0)
            continue;
        // Columns are read in ascending order, as most drivers require.
        const QString parameter = text(4);
        // Stays unknown if the read fails or the column is null, and the switch then treats the
        // parameter as an input.
        SQLSMALLINT columnType = SQL_PARAM_TYPE_UNKNOWN;
        SQLLEN indicator = 0;
        SQLGetData(statement.Get(), 5, SQL_C_SSHORT, &columnType, 0, &indicator);
        switch (columnType) {
        // Describes a column of the procedure's result set, not a parameter, so it must not get a
        // marker.
        case SQL_RESULT_COL:
            break;
        case SQL_RETURN_VALUE:
        case SQL_PARAM_OUTPUT:
            parameters.append({parameter, SqlParamDirection::Output});
            break;
        case SQL_PARAM_INPUT_OUTPUT:
            parameters.append({parameter, SqlParamDirection::InputOutput});
            break;
        default:
            parameters.append({parameter, SqlParamDirection::Input});
            break;
        }
    }
    return parameters;
}

// Expects CallMutex to be held and the session checked. The caller owns the parameters and must
// keep them alive until it has read the outputs, because ODBC works on the bound buffers during
// execution.
int64_t OdbcConnection::Run(const QString &text, Parameters &parameters, SqlRowSink *sink, const QStringList &names)
{
    try {
        OdbcHandle statement = OdbcHandle::Statement(m_connection);
        // Cancel reaches the statement only while it is registered here.
        struct Running {
            OdbcConnection &connection;
            Running(OdbcConnection &c, SQLHSTMT handle) : connection(c)
            {
                std::lock_guard lock(connection.m_runningMutex);
                connection.m_running = handle;
            }
            // Declared after the statement handle, this object is destroyed first. The handle is
            // thus unregistered before it is freed, and Cancel, which holds the same mutex, can't
            // reach a freed one.
            ~Running()
            {
                std::lock_guard lock(connection.m_runningMutex);
                connection.m_running = SQL_NULL_HSTMT;
            }
        } running(*this, statement.Get());
        for (size_t i = 0; i < parameters.size(); ++i)
            if (!SQL_SUCCEEDED(parameters[i]->Bind(statement.Get(), static_cast<SQLUSMALLINT>(i + 1))))
                Raise(SQL_HANDLE_STMT, statement.Get());
        // Other statements pass no names and skip the descriptor. For the names "" and "@Id",
        // record 1 stays positional as the return value and record 2 is named.
        if (std::any_of(names.begin(), names.end(), [](const QString &name) { return !name.isEmpty(); })) {
            SQLHDESC ipd = SQL_NULL_HDESC;
            if (!SQL_SUCCEEDED(SQLGetStmtAttr(statement.Get(), SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr)))
                Raise(SQL_HANDLE_STMT, statement.Get());
            for (qsizetype i = 0; i < names.size() && i < static_cast<qsizetype>(parameters.size()); ++i) {
                if (names[i].isEmpty())
                    continue;
                // Setting the name marks the parameter named (SQL_DESC_UNNAMED follows).
                if (!SQL_SUCCEEDED(SQLSetDescFieldW(ipd, static_cast<SQLSMALLINT>(i + 1), SQL_DESC_NAME,
                                                    ToSqlWChar(names[i]), SQL_NTS)))
                    Raise(SQL_HANDLE_DESC, ipd);
            }
        }
        const SQLRETURN rc = SQLExecDirectW(statement.Get(), ToSqlWChar(text), SQL_NTS);
        try {
            return Drain(statement.Get(), rc, sink);
        } catch (...) {
            // The sink or a failed fetch may have thrown with results still pending; closing the
            // cursor discards them.
            SQLFreeStmt(statement.Get(), SQL_CLOSE);
            throw;
        }
    } catch (const ESqlError &error) {
        // Also catches errors thrown without Raise. For those that came through Raise this is a
        // second call, which only sets the same flags again.
        Noticed(error);
        throw;
    }
}

// Reads every result of an executed statement to its end: the rows of the first result
// with columns go to the sink, later row results are discarded, and the count of the last
// write statement is kept. Output parameters are set once the last result is done.
int64_t OdbcConnection::Drain(SQLHSTMT statement, SQLRETURN rc, SqlRowSink *sink)
{
    int64_t rowsAffected = 0;
    bool rowsRead = false;
    while (rc != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc))
            Raise(SQL_HANDLE_STMT, statement);
        SQLSMALLINT columnCount = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &columnCount)))
            Raise(SQL_HANDLE_STMT, statement);
        if (columnCount > 0 && !rowsRead) {
            rowsRead = true;
            std::vector<SqlColumn> columns;
            // The sink gets BeginRows even when the result turns out to have no rows, so it still
            // learns the columns.
            if (sink) {
                for (SQLSMALLINT i = 1; i <= columnCount; ++i)
                    columns.push_back(OdbcValues::DescribeColumn(statement, i));
                sink->BeginRows(columns);
            }
            int64_t rows = 0;
            while ((rc = SQLFetch(statement)) != SQL_NO_DATA) {
                if (!SQL_SUCCEEDED(rc))
                    Raise(SQL_HANDLE_STMT, statement);
                ++rows;
                if (!sink)
                    continue;
                QList<Variant> values;
                values.reserve(columnCount);
                for (SQLSMALLINT i = 1; i <= columnCount; ++i)
                    values.append(OdbcValues::ReadColumn(statement, i, columns[i - 1]));
                sink->Row(std::move(values));
            }
            rowsAffected = rows;
        } else if (columnCount == 0) {
            SQLLEN count = -1;
            // A negative count means the driver has none to give, so the earlier count stands.
            if (SQL_SUCCEEDED(SQLRowCount(statement, &count)) && count >= 0)
                rowsAffected = count;
        }
        // Moves to the next result and drops unread rows of the current one, which is how later
        // row results are discarded.
        rc = SQLMoreResults(statement);
    }
    return rowsAffected;
}

// Transactions don't nest: a second call changes nothing, and the first Commit ends the
// transaction. No statement is sent for the start; in manual-commit mode the driver opens the
// transaction with the next statement that needs one.
void OdbcConnection::BeginTransaction()
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    if (m_inTransaction)
        return;
    if (!SetAutoCommit(false))
        Raise(SQL_HANDLE_DBC, m_connection.Get());
}

// Does nothing without an open transaction, as does Rollback, but both still throw on a closed or
// dead session.
void OdbcConnection::Commit()
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    if (m_inTransaction)
        EndTransaction(SQL_COMMIT);
}

void OdbcConnection::Rollback()
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    if (m_inTransaction)
        EndTransaction(SQL_ROLLBACK);
}

// Commits or rolls back, then returns to autocommit. A failed commit leaves the
// transaction open (the caller rolls it back); a failed rollback ends it all the same
// (the server has ended it, or the session is gone).
void OdbcConnection::EndTransaction(SQLSMALLINT completion)
{
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_connection.Get(), completion))) {
        // Read before anything else is called on the handle, because the next ODBC call replaces
        // its diagnostics.
        const ESqlError error = OdbcError(SQL_HANDLE_DBC, m_connection.Get());
        if (completion == SQL_ROLLBACK)
            SetAutoCommit(true);
        Noticed(error);
        throw error;
    }
    if (!SetAutoCommit(true))
        Raise(SQL_HANDLE_DBC, m_connection.Get());
}

// Manual-commit mode is the open transaction: switching it sets InTransaction.
bool OdbcConnection::SetAutoCommit(bool on)
{
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(m_connection.Get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0)))
        return false;
    // Changed only after the driver has accepted the switch, so a refused one leaves the flag as
    // it was.
    m_inTransaction = !on;
    return true;
}

bool OdbcConnection::InTransaction()
{
    std::lock_guard lock(CallMutex());
    return m_inTransaction;
}

// Asks the server once per session and keeps the answer until Close resets it to 0. The query goes
// straight to Run, so it doesn't appear in the trace. If no row comes back the result is 0 and the
// next call asks again.
int OdbcConnection::ServerProcessId()
{
    std::lock_guard lock(CallMutex());
    CheckUsable();
    if (m_spid == 0) {
        SqlRowSet rows;
        Parameters none;
        Run(QStringLiteral("SELECT @@spid"), none, &rows);
        if (!rows.rows.empty() && !rows.rows.front().isEmpty())
            m_spid = rows.rows.front().first().ToInteger();
    }
    return m_spid;
}

// Meant for another thread than the one running the statement. It must not take CallMutex, which
// the running call holds until it ends; the interrupted call then reports the cancellation as its
// own error. With nothing registered it does nothing.
void OdbcConnection::Cancel()
{
    std::lock_guard lock(m_runningMutex);
    if (m_running != SQL_NULL_HSTMT)
        SQLCancel(m_running);
}

// Never returns. The handle must be the one the failed call was made on, since ODBC keeps the
// diagnostics there.
void OdbcConnection::Raise(SQLSMALLINT handleType, SQLHANDLE handle)
{
    const ESqlError error = OdbcError(handleType, handle);
    Noticed(error);
    throw error;
}

// Leaves the handles in place, because callers up the stack may still be using them; Close frees
// them later and skips the rollback for a dead session.
void OdbcConnection::Noticed(const ESqlError &error)
{
    if (IsConnectionLost(error.SqlState(), error.NativeError())) {
        // The server has ended the session and rolled its transaction back.
        m_dead = true;
        m_inTransaction = false;
    }
}
