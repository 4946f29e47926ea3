#include "framework/DataComponents_Resolver.h"

#include "platform/data/Field.h"

#include <QRegularExpression>

namespace {

// The parameter of a column: its name when that is a plain identifier, else a number.
QString ParameterName(const QString &APrefix, const QString &AFieldName, int AIndex)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return APrefix + (plain.match(AFieldName).hasMatch() ? AFieldName : QStringLiteral("P%1").arg(AIndex));
}

} // namespace

TSQLResolver::TSQLResolver(TConnectionSource AConnection) : FConnectionSource(std::move(AConnection))
{
}

void TSQLResolver::SetIdentityFieldNames(const QStringList &ANames)
{
    FIdentityFieldNames.clear();
    for (const QString &name : ANames)
        FIdentityFieldNames.insert(name.toUpper());
}

QString TSQLResolver::RollbackToSavepointSQL()
{
    // A transaction that an error has doomed (XACT_STATE() = -1) cannot go back to a
    // savepoint; SQL Server 2000 knows no XACT_STATE.
    return QStringLiteral("/*TSQLResolver.EndUpdate*/DECLARE @Version VARCHAR(60), @IX INT\r"
                          "SELECT @Version = @@version\r"
                          "SELECT @IX =CHARINDEX('2000', @Version)\r"
                          "IF @IX = 0\r"
                          "BEGIN\r"
                          "  IF (SELECT @@trancount) >= 1 AND XACT_STATE() <> -1 Rollback Transaction %1\r"
                          "END\r"
                          "  ELSE IF (SELECT @@trancount) >= 1 Rollback Transaction %1")
        .arg(SavepointName);
}

bool TSQLResolver::IsConnectionLoss(const ESqlError &E)
{
    return E.SqlState().startsWith(QLatin1String("08"));
}

QString TSQLResolver::QuoteName(const QString &AName)
{
    QString quoted = AName;
    quoted.replace(u']', QStringLiteral("]]"));
    return u'[' + quoted + u']';
}

SqlConnection &TSQLResolver::Connection() const
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("TSQLResolver: no connection to apply the updates on"));
    return *FConnection;
}

void TSQLResolver::BeginUpdate(TDataSetProvider &)
{
    FFailedStatement = TraceEntry();
    FConnection = FConnectionSource ? FConnectionSource() : nullptr;
    SqlConnection &connection = Connection();
    FOwnTransaction = !connection.InTransaction();
    if (FOwnTransaction)
        connection.BeginTransaction();
    else
        connection.ExecuteDirect(
            QStringLiteral("/*TSQLResolver.BeginUpdate*/IF (SELECT @@trancount) >= 1 SAVE TRANSACTION ") + SavepointName);
}

void TSQLResolver::EndUpdate(TDataSetProvider &, bool ACommit)
{
    SqlConnection &connection = Connection();
    try {
        if (FOwnTransaction) {
            if (ACommit)
                connection.Commit();
            else
                connection.Rollback();
        } else if (!ACommit) {
            connection.ExecuteDirect(RollbackToSavepointSQL());
        }
    } catch (const ESqlError &E) {
        // A lost connection has taken its transaction with it: nothing of the unit of work
        // was written, which is what a rollback asked for. A failed commit always counts.
        if (ACommit || !IsConnectionLoss(E))
            throw;
    }
}

bool TSQLResolver::IsIdentity(const TField &AField) const
{
    return AField.DataType() == TFieldType::ftAutoInc || FIdentityFieldNames.contains(AField.FieldName().toUpper());
}

TField *TSQLResolver::IdentityField(TClientDataSet &ADelta) const
{
    for (int i = 0; i < ADelta.FieldCount(); ++i)
        if (TField *field = ADelta.Fields(i); field->FieldKind() == TFieldKind::fkData && IsIdentity(*field))
            return field;
    return nullptr;
}

QString TSQLResolver::WhereClause(const QString &ATable, TDataSetProvider &AProvider, TClientDataSet &ADelta,
                                  TStatement &AStatement) const
{
    const std::vector<TField *> fields = AProvider.WhereFields(ADelta);
    if (fields.empty())
        throw EReconcileError(
            QStringLiteral("Table %1 has no key columns: its rows cannot be updated or deleted.").arg(ATable));
    QStringList conditions;
    for (TField *field : fields) {
        if (field->OldValue().IsNull()) {
            conditions.append(QuoteName(field->FieldName()) + QStringLiteral(" IS NULL"));
        } else {
            const QString parameter =
                ParameterName(QStringLiteral("OLD_"), field->FieldName(), static_cast<int>(conditions.size()) + 1);
            conditions.append(QuoteName(field->FieldName()) + QStringLiteral("=:") + parameter);
            AStatement.OldValues.append({parameter, field});
        }
    }
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

TSQLResolver::TStatement TSQLResolver::BuildInsert(const QString &ATable, TDataSetProvider &AProvider,
                                                   TClientDataSet &ADelta) const
{
    TStatement statement;
    QStringList columns;
    QStringList values;
    for (TField *field : AProvider.UpdateFields(ADelta, TUpdateKind::ukInsert)) {
        if (IsIdentity(*field))
            continue;
        const QString parameter = ParameterName(QString(), field->FieldName(), static_cast<int>(columns.size()) + 1);
        columns.append(QuoteName(field->FieldName()));
        values.append(u':' + parameter);
        statement.NewValues.append({parameter, field});
    }
    statement.Text = QStringLiteral("INSERT INTO ") + QuoteName(ATable)
                     + (columns.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                          : QStringLiteral(" (%1) VALUES (%2)").arg(columns.join(u','), values.join(u',')));
    return statement;
}

TSQLResolver::TStatement TSQLResolver::BuildUpdate(const QString &ATable, TDataSetProvider &AProvider,
                                                   TClientDataSet &ADelta) const
{
    TStatement statement;
    QStringList assignments;
    for (TField *field : AProvider.UpdateFields(ADelta, TUpdateKind::ukModify)) {
        if (IsIdentity(*field))
            continue;
        const QString parameter =
            ParameterName(QString(), field->FieldName(), static_cast<int>(assignments.size()) + 1);
        assignments.append(QuoteName(field->FieldName()) + QStringLiteral("=:") + parameter);
        statement.NewValues.append({parameter, field});
    }
    const QString where = WhereClause(ATable, AProvider, ADelta, statement);
    if (!assignments.isEmpty())
        statement.Text = QStringLiteral("UPDATE ") + QuoteName(ATable) + QStringLiteral(" SET ")
                         + assignments.join(u',') + where;
    return statement;
}

TSQLResolver::TStatement TSQLResolver::BuildDelete(const QString &ATable, TDataSetProvider &AProvider,
                                                   TClientDataSet &ADelta) const
{
    TStatement statement;
    statement.Text = QStringLiteral("DELETE FROM ") + QuoteName(ATable) + WhereClause(ATable, AProvider, ADelta, statement);
    return statement;
}

int64_t TSQLResolver::Run(const TStatement &AStatement, SqlRowSink *ARows)
{
    SqlConnection &connection = Connection();
    try {
        std::unique_ptr<SqlStatement> prepared = connection.Prepare(AStatement.Text);
        for (const auto &[parameter, field] : AStatement.NewValues) {
            const Variant value = field->NewValue();
            prepared->Bind(parameter, value.IsEmpty() ? field->Value() : value, field->DataType());
        }
        for (const auto &[parameter, field] : AStatement.OldValues)
            prepared->Bind(parameter, field->OldValue(), field->DataType());
        prepared->Execute(ARows);
        return prepared->RowsAffected();
    } catch (const ESqlError &E) {
        FFailedStatement = connection.Trace().Last();
        throw EReconcileError(E.Message(), IsConnectionLoss(E) ? SqlErrors::NetworkError : E.NativeError());
    }
}

void TSQLResolver::WriteBackIdentity(TClientDataSet &ADelta)
{
    TField *identity = IdentityField(ADelta);
    if (!identity)
        return;
    SqlRowSet rows;
    Run(TStatement{QStringLiteral("SELECT @@IDENTITY"), {}, {}}, &rows);
    if (!rows.rows.empty() && !rows.rows.front().isEmpty() && !rows.rows.front().front().IsNull())
        identity->SetNewValue(rows.rows.front().front());
}

std::vector<TField *> TSQLResolver::TableColumns(TClientDataSet &ADelta) const
{
    std::vector<TField *> columns;
    for (int i = 0; i < ADelta.FieldCount(); ++i) {
        TField *field = ADelta.Fields(i);
        const TProviderFlags flags = field->ProviderFlags();
        if (field->FieldKind() == TFieldKind::fkData
            && (flags.Contains(TProviderFlag::pfInUpdate) || flags.Contains(TProviderFlag::pfInKey) || IsIdentity(*field)))
            columns.push_back(field);
    }
    return columns;
}

void TSQLResolver::RefreshRecord(const QString &ATable, TDataSetProvider &AProvider, TClientDataSet &ADelta)
{
    const std::vector<TField *> keys = AProvider.WhereFields(ADelta);
    const std::vector<TField *> columns = TableColumns(ADelta);
    if (keys.empty() || columns.empty())
        return;
    TStatement statement;
    QStringList names;
    for (TField *field : columns)
        names.append(QuoteName(field->FieldName()));
    QStringList conditions;
    for (TField *key : keys) {
        if (key->Value().IsNull()) {
            conditions.append(QuoteName(key->FieldName()) + QStringLiteral(" IS NULL"));
        } else {
            const QString parameter =
                ParameterName(QStringLiteral("KEY_"), key->FieldName(), static_cast<int>(conditions.size()) + 1);
            conditions.append(QuoteName(key->FieldName()) + QStringLiteral("=:") + parameter);
            statement.NewValues.append({parameter, key});
        }
    }
    statement.Text = QStringLiteral("SELECT ") + names.join(u',') + QStringLiteral(" FROM ") + QuoteName(ATable)
                     + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    SqlRowSet rows;
    Run(statement, &rows);
    if (rows.rows.size() != 1)
        return;
    const QList<Variant> &row = rows.rows.front();
    for (size_t i = 0; i < columns.size() && i < static_cast<size_t>(row.size()); ++i)
        columns[i]->SetNewValue(row[static_cast<qsizetype>(i)]);
}

void TSQLResolver::ApplyRecord(TDataSetProvider &AProvider, TClientDataSet &ADelta, TUpdateKind AKind)
{
    const QString table = AProvider.TableName();
    if (table.isEmpty())
        throw EReconcileError(QStringLiteral("Unable to resolve records: the provider names no table."));
    TStatement statement;
    switch (AKind) {
    case TUpdateKind::ukInsert: statement = BuildInsert(table, AProvider, ADelta); break;
    case TUpdateKind::ukModify: statement = BuildUpdate(table, AProvider, ADelta); break;
    case TUpdateKind::ukDelete: statement = BuildDelete(table, AProvider, ADelta); break;
    }
    if (statement.Text.isEmpty())
        return; // only columns that are not written changed
    const int64_t rows = Run(statement);
    if (rows == 0)
        throw EReconcileError(QStringLiteral("Record not found or changed by another user"));
    if (rows > 1)
        throw EReconcileError(QStringLiteral("Update affected more than one record."));
    if (AKind == TUpdateKind::ukInsert)
        WriteBackIdentity(ADelta);
    if (AKind != TUpdateKind::ukDelete && AProvider.Options().Contains(TProviderOption::poAutoRefresh))
        RefreshRecord(table, AProvider, ADelta);
}
