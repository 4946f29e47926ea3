#pragma once

#include "platform/core/StringList.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/sql/SqlDriver.h"

// A data set whose rows come from a statement on a connection: the query component the
// framework's queries derive from. Opening runs SQL with Params and buffers every row,
// so the data set walks back and forth; ExecSQL runs a statement that returns no rows.
//
// Changing SQL closes the query, unprepares it, keeps the parameters whose names the new
// text still uses (with their values) and forgets the column definitions. A prepared
// query keeps its statement until it is unprepared, its SQL changes or its connection
// changes; an unprepared one prepares for each open or execute. A parameter without a
// value raises "No value for parameter 'Name'".
class TSQLQuery : public TDataSet
{
    ORVANTA_CLASS(TSQLQuery)
public:
    explicit TSQLQuery(TComponent *owner = nullptr);
    ~TSQLQuery() override;

    SqlConnection *SQLConnection() const { return m_connection; }
    void SetSQLConnection(SqlConnection *connection);

    TStringList &SQL() { return m_sql; }
    const TStringList &SQL() const { return m_sql; }
    TParams &Params() { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }

    bool Prepared() const { return m_prepared != nullptr; }
    void SetPrepared(bool prepared);

    // Runs the statement; the rows it affected. ExecDirect sends a text without
    // parameters unprepared.
    virtual int ExecSQL(bool execDirect = false);
    int64_t RowsAffected() const { return m_rowsAffected; }

protected:
    void InternalOpen() override;
    void InitFieldDefs() override;
    bool GetCanModify() const override { return false; }

private:

    SqlConnection &CheckConnection() const;
    // The prepared statement, or a statement prepared for this one call.
    SqlStatement &Statement(std::unique_ptr<SqlStatement> &temporary);
    void BindParams(SqlStatement &statement);
    void SQLChanged();

    SqlConnection *m_connection = nullptr;
    TStringList m_sql;
    TParams m_params;
    std::unique_ptr<SqlStatement> m_prepared;
    int64_t m_rowsAffected = 0;
};

// A call of a stored procedure on a connection: parameters by name with their direction
// (ptInput, ptOutput, ptInputOutput); after ExecProc or Open the output parameters hold
// the procedure's values, and Open buffers the rows it returned. Parameters the caller
// does not declare come from the procedure's declaration (the driver's
// ProcedureParameters): ParamByName and running the call fill an empty Params so, an
// output (InputOutput, as T-SQL declares outputs) with the value Null.
class TSQLStoredProc : public TDataSet
{
    ORVANTA_CLASS(TSQLStoredProc)
public:
    explicit TSQLStoredProc(TComponent *owner = nullptr);
    ~TSQLStoredProc() override;

    SqlConnection *SQLConnection() const { return m_connection; }
    void SetSQLConnection(SqlConnection *connection);

    const QString &StoredProcName() const { return m_name; }
    void SetStoredProcName(const QString &name);
    // The schema the name is qualified with ("dbo" by default).
    const QString &SchemaName() const { return m_schemaName; }
    void SetSchemaName(const QString &schemaName) { m_schemaName = schemaName; }

    TParams &Params() { return m_params; }
    TParam &ParamByName(const QString &name);

    bool Prepared() const { return m_prepared != nullptr; }
    void SetPrepared(bool prepared);

    // Runs the procedure; the rows it affected.
    virtual int ExecProc();

protected:
    void InternalOpen() override;
    bool GetCanModify() const override { return false; }

private:
    SqlStatement &Statement(std::unique_ptr<SqlStatement> &temporary);
    void Run(SqlRowSink *sink);
    // Fills an empty Params from the procedure's declaration.
    void FillDeclaredParams();

    SqlConnection *m_connection = nullptr;
    QString m_name;
    QString m_schemaName = QStringLiteral("dbo");
    TParams m_params;
    std::unique_ptr<SqlStatement> m_prepared;
    int64_t m_rowsAffected = 0;
};
