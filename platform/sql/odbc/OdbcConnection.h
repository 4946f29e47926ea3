#pragma once

#include "platform/sql/SqlDriver.h"
#include "platform/sql/odbc/OdbcConnectionString.h"
#include "platform/sql/odbc/OdbcHandle.h"
#include "platform/sql/odbc/OdbcValues.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>

class OdbcStatement;

// A database reached through the unixODBC driver manager, with its wide (UTF-16) entry
// points. Made for SQL Server; any ODBC driver that speaks the statements it is given
// works the same way. A driver without wide entry points (the SQLite ODBC driver) is
// reached through the driver manager's mapping, which hands it texts as UTF-8.
//
// - Connect opens the session with SQLDriverConnectW and sets read-uncommitted
//   isolation. Outside a transaction every statement commits on its own; inside one
//   (BeginTransaction) the session is in manual-commit mode until Commit or Rollback.
// - Statements take :name parameters, sent as positional markers (a repeated name is
//   bound to every marker it became). Prepare sends nothing: each Execute allocates a
//   statement handle, binds, runs the text with SQLExecDirectW, reads every result to
//   its end and frees the handle, so no cursor stays open on the connection.
// - A failure raises ESqlError with the first diagnostic record's native number and
//   SQLSTATE and every record's message. A lost connection (see IsConnectionLost) makes
//   every later call fail at once with SQL Server's error 11 (08S01) without reaching
//   the server, until Disconnect and Connect.
// - Cancel calls SQLCancel on the running statement from any thread. Through unixODBC
//   this interrupts only drivers registered with a "Threading" level below 3 in
//   odbcinst.ini; at level 3 the driver manager holds the cancel until the call ends.
// - The password is never part of an error text or of the statement trace.
class OdbcConnection final : public SqlConnection
{
public:
    // A connection through a complete ODBC connection string; `password` is the secret
    // in it, masked wherever a message of a failed Connect repeats it.
    explicit OdbcConnection(QString connectionString, QString password = {});
    // SQL Server: the driver is the login's OdbcDriver, else the newest installed one
    // (OdbcDriverChoice), which must be registered with the driver manager. The connection
    // string asks that driver, in its own keys and quoting, to encrypt the session
    // (SqlServerConnectionString); what weakens that goes to `warnings`. A driver or value
    // that cannot be used raises ESqlError before anything is sent.
    static std::unique_ptr<OdbcConnection> ForSqlServer(const SqlServerLogin &login, QStringList *warnings = nullptr);
    ~OdbcConnection() override;

    void Connect() override;
    void Disconnect() override;
    bool Connected() const override;

    int64_t ExecuteDirect(const QString &text) override;
    std::unique_ptr<SqlStatement> Prepare(const QString &text) override;
    // A call in ODBC's escape, "{call [dbo].[Name](?, ?)}". A parameter named
    // "RETURN_VALUE" or "@RETURN_VALUE" receives the procedure's return value
    // ("{? = call ...}"), an integer. Output parameters are read back as their bound
    // type (bind Null with a field type), else as text.
    std::unique_ptr<SqlStatement> PrepareProcedure(
        const QString &name, const SqlProcedureParameters &parameters) override;

    // From the driver's catalogue (SQLProcedureColumns): "@RETURN_VALUE" and outputs as
    // Output, OUTPUT parameters as InputOutput (as SQL Server reports them), the others as
    // Input. "dbo.Name" looks in that schema, a bare name in the first schema that has it.
    SqlProcedureParameters ProcedureParameters(const QString &name) override;

    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override;

    int ServerProcessId() override;
    void Cancel() override;

    // The ODBC call text of a procedure call (see PrepareProcedure).
    static QString ProcedureCallText(const QString &name, const SqlProcedureParameters &parameters);
    // A name as a catalogue function's search pattern: '%', '_' and the escape itself
    // preceded by the driver's escape (unchanged when the driver has none).
    static QString SearchPattern(const QString &name, const QString &escape);

private:
    friend class OdbcStatement;
    using Parameters = std::vector<std::unique_ptr<OdbcValues::Parameter>>;

    // Everything below runs with the call mutex held.
    void CheckUsable() const;
    // Runs a text on a fresh statement handle; the rows of its first result go to the
    // sink. Returns the rows affected by its last write statement, or the rows read.
    // With names (one per parameter, empty for one bound by position only) the parameters
    // are bound by name: a procedure's parameter the call leaves out takes its default.
    int64_t Run(const QString &text, Parameters &parameters, SqlRowSink *sink, const QStringList &names = {});
    int64_t Drain(SQLHSTMT statement, SQLRETURN rc, SqlRowSink *sink);
    void EndTransaction(SQLSMALLINT completion);
    bool SetAutoCommit(bool on);
    [[noreturn]] void Raise(SQLSMALLINT handleType, SQLHANDLE handle);
    // Notes a lost connection before the error goes on to the caller.
    void Noticed(const ESqlError &error);
    void Close();

    QString m_connectionString;
    QString m_password;
    OdbcHandle m_environment;
    OdbcHandle m_connection;
    bool m_dead = false;
    bool m_inTransaction = false;
    int m_spid = 0;
    std::mutex m_runningMutex; // guards m_running against Cancel from another thread
    SQLHSTMT m_running = SQL_NULL_HSTMT;
    std::set<OdbcStatement *> m_statements;
};
