#include "platform/sql/SqlQuery.h"

#include "platform/data/RowStore.h"

namespace {

// Fills a data set's column definitions (when it has none) and hands it the rows.
class DataSetFiller : public SqlRowSink
{
public:
    using Append = std::function<void(const TFetchedCells &)>;
    DataSetFiller(TFieldDefs &defs, Append append) : m_defs(defs), m_append(std::move(append)) {}

    void BeginRows(const std::vector<SqlColumn> &columns) override
    {
        m_rowsReturned = true;
        if (m_defs.Count() > 0)
            return;
        for (const SqlColumn &column : columns) {
            // A name the result already has (two tables' columns of one name) gets the
            // first free suffix _1, _2 ...: the plain name finds the first column.
            QString name = column.name;
            for (int n = 1; m_defs.IndexOf(name) >= 0; ++n)
                name = column.name + u'_' + QString::number(n);
            TFieldDef &def = m_defs.Add(name, column.type, column.size);
            def.Precision = column.precision;
        }
    }

    void Row(const QList<Variant> &values) override
    {
        if (m_append)
            m_append(TFetchedValues(values));
    }

    bool TakeCells(const TFetchedCells &cells) override
    {
        if (m_append)
            m_append(cells);
        return true;
    }

    // The statement returned a result (a SELECT); an UPDATE opened as a query does not.
    bool RowsReturned() const { return m_rowsReturned; }

private:
    TFieldDefs &m_defs;
    Append m_append;
    bool m_rowsReturned = false;
};

[[noreturn]] void NoConnection(const TDataSet &dataSet)
{
    throw EDatabaseError(dataSet.Name().isEmpty() ? QStringLiteral("Missing SQLConnection property")
                                                  : dataSet.Name() + QStringLiteral(": Missing SQLConnection property"));
}

void BindParam(SqlStatement &statement, const TParam &param)
{
    if (param.Value().IsEmpty() && !param.Bound())
        throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(param.Name()));
    statement.MarkSecret(param.Name(), param.Secret());
    statement.Bind(param.Name(), param.Value(), param.DataType());
}

} // namespace

// ---- TSQLQuery ---------------------------------------------------------------------------

TSQLQuery::TSQLQuery(TComponent *owner) : TDataSet(owner)
{
    m_sql.OnChange = [this](TObject *) { SQLChanged(); };
}

TSQLQuery::~TSQLQuery()
{
    m_sql.OnChange = nullptr;
}

void TSQLQuery::SetSQLConnection(SqlConnection *connection)
{
    if (connection == m_connection)
        return;
    Close();
    m_prepared.reset();
    m_connection = connection;
}

void TSQLQuery::SQLChanged()
{
    Close();
    m_prepared.reset();
    m_params.UpdateFromSQL(m_sql.Text());
    FieldDefs().Clear();
}

SqlConnection &TSQLQuery::CheckConnection() const
{
    if (!m_connection)
        NoConnection(*this);
    return *m_connection;
}

void TSQLQuery::SetPrepared(bool prepared)
{
    if (prepared == Prepared())
        return;
    m_prepared = prepared ? CheckConnection().Prepare(m_sql.Text()) : nullptr;
}

SqlStatement &TSQLQuery::Statement(std::unique_ptr<SqlStatement> &temporary)
{
    if (m_prepared)
        return *m_prepared;
    temporary = CheckConnection().Prepare(m_sql.Text());
    return *temporary;
}

void TSQLQuery::BindParams(SqlStatement &statement)
{
    for (const QString &name : statement.ParameterNames()) {
        const TParam *param = m_params.FindParam(name);
        if (!param)
            throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(name));
        BindParam(statement, *param);
    }
}

void TSQLQuery::InternalOpen()
{
    std::unique_ptr<SqlStatement> temporary;
    SqlStatement &statement = Statement(temporary);
    BindParams(statement);
    DataSetFiller filler(FieldDefs(), [this](const TFetchedCells &cells) { AppendFetchedRow(cells); });
    statement.Execute(&filler);
    m_rowsAffected = statement.RowsAffected();
    if (!filler.RowsReturned())
        DatabaseError(QStringLiteral("Cursor not returned from Query"));
}

void TSQLQuery::InitFieldDefs()
{
    if (FieldDefs().Count() > 0)
        return;
    std::unique_ptr<SqlStatement> temporary;
    SqlStatement &statement = Statement(temporary);
    BindParams(statement);
    DataSetFiller filler(FieldDefs(), nullptr);
    statement.Execute(&filler);
}

int TSQLQuery::ExecSQL(bool execDirect)
{
    SqlConnection &connection = CheckConnection();
    if (execDirect && m_params.Count() == 0) {
        m_rowsAffected = connection.ExecuteDirect(m_sql.Text());
    } else {
        std::unique_ptr<SqlStatement> temporary;
        SqlStatement &statement = Statement(temporary);
        BindParams(statement);
        statement.Execute();
        m_rowsAffected = statement.RowsAffected();
    }
    return static_cast<int>(m_rowsAffected);
}

// ---- TSQLStoredProc ----------------------------------------------------------------------

TSQLStoredProc::TSQLStoredProc(TComponent *owner) : TDataSet(owner)
{
}

TSQLStoredProc::~TSQLStoredProc() = default;

void TSQLStoredProc::SetSQLConnection(SqlConnection *connection)
{
    if (connection == m_connection)
        return;
    Close();
    m_prepared.reset();
    m_connection = connection;
}

void TSQLStoredProc::SetStoredProcName(const QString &name)
{
    if (name == m_name)
        return;
    Close();
    m_prepared.reset();
    m_name = name;
    FieldDefs().Clear();
}

void TSQLStoredProc::SetPrepared(bool prepared)
{
    if (prepared == Prepared())
        return;
    std::unique_ptr<SqlStatement> statement;
    if (prepared)
        Statement(statement);
    m_prepared = std::move(statement);
}

TParam &TSQLStoredProc::ParamByName(const QString &name)
{
    FillDeclaredParams();
    return m_params.ParamByName(name);
}

void TSQLStoredProc::FillDeclaredParams()
{
    if (m_params.Count() > 0 || !m_connection || m_name.isEmpty())
        return;
    const QString name = m_schemaName.isEmpty() ? m_name : m_schemaName + u'.' + m_name;
    for (const auto &[parameter, direction] : m_connection->ProcedureParameters(name)) {
        const TParamType type = direction == SqlParamDirection::Output ? TParamType::ptOutput
            : direction == SqlParamDirection::InputOutput              ? TParamType::ptInputOutput
                                                                       : TParamType::ptInput;
        TParam &param = m_params.CreateParam(TFieldType::ftUnknown, parameter, type);
        // An output the caller does not set goes in as Null, as an unset T-SQL variable does.
        if (type == TParamType::ptInputOutput)
            param.SetValue(Null());
    }
}

SqlStatement &TSQLStoredProc::Statement(std::unique_ptr<SqlStatement> &temporary)
{
    if (m_prepared)
        return *m_prepared;
    if (!m_connection)
        NoConnection(*this);
    FillDeclaredParams();
    SqlProcedureParameters parameters;
    for (int i = 0; i < m_params.Count(); ++i) {
        const TParam &param = m_params[i];
        const SqlParamDirection direction = param.ParamType() == TParamType::ptOutput ? SqlParamDirection::Output
            : param.ParamType() == TParamType::ptInputOutput                         ? SqlParamDirection::InputOutput
                                                                                     : SqlParamDirection::Input;
        parameters.append({param.Name(), direction});
    }
    const QString name = m_schemaName.isEmpty() ? m_name : m_schemaName + u'.' + m_name;
    temporary = m_connection->PrepareProcedure(name, parameters);
    return *temporary;
}

void TSQLStoredProc::Run(SqlRowSink *sink)
{
    std::unique_ptr<SqlStatement> temporary;
    SqlStatement &statement = Statement(temporary);
    for (int i = 0; i < m_params.Count(); ++i) {
        const TParam &param = m_params[i];
        if (param.ParamType() != TParamType::ptOutput && param.ParamType() != TParamType::ptResult)
            BindParam(statement, param);
    }
    statement.Execute(sink);
    m_rowsAffected = statement.RowsAffected();
    for (int i = 0; i < m_params.Count(); ++i) {
        TParam &param = m_params[i];
        if (param.ParamType() == TParamType::ptOutput || param.ParamType() == TParamType::ptInputOutput
            || param.ParamType() == TParamType::ptResult)
            param.SetValue(statement.OutputValue(param.Name()));
    }
}

int TSQLStoredProc::ExecProc()
{
    Run(nullptr);
    return static_cast<int>(m_rowsAffected);
}

void TSQLStoredProc::InternalOpen()
{
    DataSetFiller filler(FieldDefs(), [this](const TFetchedCells &cells) { AppendFetchedRow(cells); });
    Run(&filler);
}
