#pragma once

#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/StatementTrace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The metadata of one result column.
struct SqlColumn {
    QString name;
    TFieldType type = TFieldType::ftUnknown;
    int size = 0; // characters of a text column, 0 otherwise
    int precision = 0;
    int scale = 0;
};

class TFetchedCells;

// Receives the rows of a result, all of them, before the call that produced them returns.
class SqlRowSink
{
public:
    virtual ~SqlRowSink() = default;
    virtual void BeginRows(const std::vector<SqlColumn> &columns) = 0;
    // One row, the values in column order (dates as TDateTime, money as Currency). The
    // list is the driver's buffer, valid for this call.
    virtual void Row(const QList<Variant> &values) = 0;
    // One row as cells over the driver's row buffer, valid for this call: a driver that
    // reads cell by cell offers each row here first. A sink that fills a data set takes it
    // (TDataSet::AppendFetchedRow) and returns true, so every value goes into the packed
    // row typed instead of through a Variant; the default returns false, and the driver
    // then calls Row with the values.
    virtual bool TakeCells(const TFetchedCells &cells)
    {
        (void)cells;
        return false;
    }
};

// A sink that keeps everything: for small results and tests.
struct SqlRowSet : SqlRowSink {
    std::vector<SqlColumn> columns;
    std::vector<QList<Variant>> rows;

    void BeginRows(const std::vector<SqlColumn> &c) override { columns = c; }
    void Row(const QList<Variant> &values) override { rows.push_back(values); }
};

// The direction of a parameter of a procedure call.
enum class SqlParamDirection { Input, Output, InputOutput };
// The parameters of a procedure call, by name with their direction, in call order.
using SqlProcedureParameters = QList<QPair<QString, SqlParamDirection>>;

// A prepared statement of one connection: a text in SQL Server's dialect with :name
// parameters. Values are bound by name (without regard to case; a name used twice in the
// text is one parameter). Execute sends it and hands every row of its first result to
// the sink; the result is read to the end and the cursor closed before Execute returns.
// Every call holds the connection's mutex for its duration.
class SqlStatement
{
public:
    virtual ~SqlStatement() = default;

    virtual const QString &Text() const = 0;
    // The parameter names of the text, each once, in the order of first use.
    virtual QStringList ParameterNames() const = 0;
    // Binds a value; `type` chooses the storage where the variant alone cannot (ftBlob
    // binds bytes). An unknown name raises ESqlError. Values stay bound until rebound.
    virtual void Bind(const QString &name, const Variant &value,
                      TFieldType type = TFieldType::ftUnknown) = 0;
    // Marks the value of a parameter secret whatever its name (see TParam::Secret): the
    // statement trace records it masked. The mark holds until cleared.
    void MarkSecret(const QString &name, bool secret = true);
    bool IsMarkedSecret(const QString &name) const { return m_markedSecret.contains(name, Qt::CaseInsensitive); }
    // The names marked secret, for the trace.
    const QStringList &MarkedSecret() const { return m_markedSecret; }
    virtual void Execute(SqlRowSink *sink = nullptr) = 0;
    // Rows changed by the last write statement of the last Execute (or rows read by a query).
    virtual int64_t RowsAffected() const = 0;
    // The value of an output parameter after Execute (procedure calls).
    virtual Variant OutputValue(const QString &name) const = 0;

private:
    QStringList m_markedSecret;
};

// One connection to a database: the narrow interface every driver implements. A
// connection is used by one thread at a time and guards itself with a mutex held for
// one driver call; Cancel may come from another thread.
//
// Transactions use read-uncommitted isolation where the database offers it. A failure
// raises ESqlError with the native error number (SQL Server's numbering), the SQLSTATE,
// the message and whether the request reached the server.
class SqlConnection
{
public:
    virtual ~SqlConnection() = default;

    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;

    // Sends a text directly (no preparation, no rows); the rows affected by its last
    // write statement.
    virtual int64_t ExecuteDirect(const QString &text) = 0;
    virtual std::unique_ptr<SqlStatement> Prepare(const QString &text) = 0;
    // A call of a stored procedure: parameters by name with their direction.
    virtual std::unique_ptr<SqlStatement> PrepareProcedure(
        const QString &name, const SqlProcedureParameters &parameters) = 0;
    // The parameters a procedure declares, by name with their direction, in their order;
    // empty when the procedure declares none or the driver cannot tell (this default).
    virtual SqlProcedureParameters ProcedureParameters(const QString &name);

    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() = 0;

    // The server's id of this connection (SQL Server's @@spid).
    virtual int ServerProcessId() = 0;
    // Asks the running call to stop; safe from any thread.
    virtual void Cancel() = 0;

    // Every text sent on this connection, with its parameters (secret values masked).
    StatementTrace &Trace() { return *m_trace; }
    std::shared_ptr<StatementTrace> SharedTrace() const { return m_trace; }

protected:
    // Held for the duration of one driver call.
    std::mutex &CallMutex() { return m_callMutex; }

private:
    std::mutex m_callMutex;
    std::shared_ptr<StatementTrace> m_trace = std::make_shared<StatementTrace>();
};
