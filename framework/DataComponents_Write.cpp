// The table query: INSERT, UPDATE and DELETE statements from column values, and ExecSQL.
#include "framework/DataComponents.h"

#include "framework/MadExceptDebugHandler.h"
#include "framework/SystemClassComponent.h"

#include "platform/data/ParamScanner.h"

#include <algorithm>

namespace {

// The name an UPDATE's criterion parameter takes when its column is also a new value.
QString OldValueParam(const QString &AName)
{
    return AName + QStringLiteral("_Old");
}

// AText with every marker of the parameter AName renamed to ANewName.
QString RenameParam(QString AText, const QString &AName, const QString &ANewName)
{
    // Positions in markers belong to the text as scanned, so the replacements run from the last
    // marker to the first. Renaming ID to ID_Old makes the text four characters longer, which
    // would shift every later marker if the loop ran forwards.
    const QList<TParamMarker> markers = ScanParamMarkers(AText);
    for (auto marker = markers.crbegin(); marker != markers.crend(); ++marker)
        if (marker->Name.compare(AName, Qt::CaseInsensitive) == 0)
            AText.replace(marker->Position, marker->Length, u':' + ANewName);
    return AText;
}

// Whether a column of ATableDef has a value written.
bool HasNewValues(const TTableDef &ATableDef)
{
    for (const TAttribute *attribute : ATableDef)
        if (!attribute->FieldValue.IsEmpty())
            return true;
    return false;
}

} // namespace

// ---- pending statements ------------------------------------------------------------------

void TExtQuery::Insert()
{
    // An open client data set comes first, then the query's own open rows. With both closed, only
    // the mode is noted, and the statement is built and sent by ExecSQL.
    if (FClient && FClient->Active())
        FClient->Insert();
    else if (Active())
        TDataSet::Insert();
    else
        FExecSQLMode = TExecSQLMode::esqlInsert;
}

void TExtQuery::Append()
{
    if (FClient && FClient->Active())
        FClient->Append();
    else if (Active())
        TDataSet::Append();
    else
        FExecSQLMode = TExecSQLMode::esqlInsert;
}

// On a closed query no row is touched here; the criteria in force when ExecSQL runs decide which
// rows go.
void TExtQuery::Delete()
{
    if (FClient && FClient->Active())
        FClient->Delete();
    else if (Active())
        TDataSet::Delete();
    else
        FExecSQLMode = TExecSQLMode::esqlDelete;
}

void TExtQuery::Edit()
{
    if (FClient && FClient->Active()) {
        FClient->Edit();
        return;
    }
    if (Active()) {
        TDataSet::Edit();
        return;
    }
    // The UPDATE starts from empty text: its WHERE part is the criteria set so far.
    FExecSQLMode = TExecSQLMode::esqlUpdate;
    FSelectSQL->Clear();
    SQL().Clear();
    // Set before CreateSQL here, as before each rebuild in ExecSQLBuild.
    FSqlChanged = true;
    CreateSQL();
    if (FTableDef)
        FTableDef->ClearAttrValues(false);
}

// With client and query both closed this does nothing: a pending statement waits for ExecSQL, not
// for Post.
void TExtQuery::Post()
{
    if (FClient && FClient->Active())
        FClient->Post();
    else if (Active())
        TDataSet::Post();
}

// ---- building ----------------------------------------------------------------------------

void TExtQuery::ExecSQLBuild(TExecSQLMode AMode)
{
    if (!FTableDef)
        return;
    const QString table = FTableDef->TableName();
    switch (AMode) {
    case TExecSQLMode::esqlDelete:
        FSelectSQL->Clear();
        SQL().BeginUpdate();
        SQL().Clear();
        SQL().Add(QStringLiteral("/*%1.ExecSQLBuild*/ DELETE FROM dbo.%2 /* WITH (ROWLOCK)*/").arg(ClassName(), table));
        SQL().EndUpdate();
        FSqlChanged = true;
        CreateSQL();
        // The check has to follow CreateSQL here, since the text was cleared above and held only
        // the DELETE head until then.
        CheckWriteCriteria(QStringLiteral("DELETE"));
        break;
    case TExecSQLMode::esqlInsert:
        FSelectSQL->Clear();
        SQL().Clear();
        for (const TAttribute *attribute : *FTableDef)
            if (!attribute->FieldValue.IsEmpty())
                SQLInsertBuild(attribute->FieldName);
        // SQLInsertBuild adds the line with the first column that has a value, so a count of zero
        // means that no column had one.
        if (FSelectSQL->Count() == 0)
            throw EOrvantaException(ClassName(), QStringLiteral("ExecSQL"),
                                    QStringLiteral("No column value to insert into ") + table + u'.');
        FSqlChanged = true;
        // The mode moves on before CreateSQL runs, so that CreateSQL meets esqlValues rather than
        // esqlInsert. ExecSQL sets it back to esqlNone at its end.
        FExecSQLMode = TExecSQLMode::esqlValues;
        CreateSQL();
        break;
    case TExecSQLMode::esqlUpdate: {
        // Edit has already put the WHERE part into the text, so the check can come before any
        // building.
        CheckWriteCriteria(QStringLiteral("UPDATE"));
        QStringList lines = SQL().ToStringList();
        // A criterion column that also gets a new value: the WHERE part finds the row by
        // its old value under a parameter of its own.
        for (const QString &name : std::as_const(FUpdateCriteria)) {
            const TAttribute *attribute = FTableDef->GetItem(name);
            if (attribute->FieldValue.IsEmpty())
                continue;
            // Example: the criterion ID is 5 and the new value is 7. The WHERE marker :ID becomes
            // :ID_Old and carries 5, while :ID is left free for the SET part and its 7. Value,
            // type and secret flag are copied before the text is replaced.
            const TParam *old = Params().FindParam(name);
            const Variant oldValue = old ? old->Value() : Variant();
            const TFieldType oldType = old ? old->DataType() : TFieldType::ftUnknown;
            const bool oldSecret = old && old->Secret();
            for (QString &line : lines)
                line = RenameParam(line, name, OldValueParam(name));
            // The list lines keeps the renames of earlier passes, so a second criterion column
            // adds its own to them.
            SQL().Assign(TStringList(lines));
            TParam &renamed = ParamByName(OldValueParam(name));
            renamed.SetDataType(oldType);
            renamed.SetValue(oldValue);
            renamed.SetSecret(oldSecret);
        }
        for (const TAttribute *attribute : *FTableDef) {
            if (attribute->FieldValue.IsEmpty())
                continue;
            const QString &name = attribute->FieldName;
            if (SQL().Text().contains(QLatin1String("*/ UPDATE dbo.")))
                SQL().Insert(1, u',' + name + QStringLiteral("=:") + name);
            else
                SQL().Insert(0, QStringLiteral("/*%1.ExecSQLBuild.SQLUpdateBuild*/ UPDATE dbo.%2 SET %3=:%3")
                                    .arg(ClassName(), table, name));
        }
        // An UPDATE takes neither an ORDER BY nor a HAVING clause, so both are emptied before
        // CreateSQL puts the text together.
        SetOrderBySQL(QString());
        SetHavingSQL(QString());
        FCustomOrderBy = true;
        FCustomHaving = true;
        FSqlChanged = true;
        FExecSQLMode = TExecSQLMode::esqlValues;
        CreateSQL();
        break;
    }
    case TExecSQLMode::esqlNone:
    case TExecSQLMode::esqlValues:
        break;
    }
}

void TExtQuery::SQLInsertBuild(const QString &AName)
{
    // This piece is both written into the first line and searched for later, so the two uses must
    // stay identical.
    const QString head = FTableDef->TableName() + QStringLiteral(" /* WITH (ROWLOCK) */ (");
    if (FSelectSQL->Count() == 0) {
        FSelectSQL->TStringList::Add(QStringLiteral("/*%1.ExecSQLBuild.SQLInsertBuild*/ INSERT INTO dbo.%2%3) VALUES (:%3)")
                                         .arg(ClassName(), head, AName));
        return;
    }
    // Later columns go in front of earlier ones in both brackets, which keeps names and parameters
    // paired: A, then B, then C gives (C,B,A) VALUES (:C,:B,:A).
    QString line = FSelectSQL->Strings(0);
    line.insert(line.indexOf(head) + head.size(), AName + u',');
    const QLatin1String values("VALUES (");
    line.insert(line.indexOf(values) + values.size(), u':' + AName + u',');
    FSelectSQL->SetStrings(0, line);
}

void TExtQuery::CheckWriteCriteria(const QString &AStatement)
{
    // The permission lasts for one ExecSQL, which withdraws it at its end even after a failure.
    if (FWriteAllRows)
        return;
    const QStringList lines = SQL().ToStringList();
    // WHERE counts only at the start of a line, apart from blanks and case. A WHERE further along
    // a line is not taken as a criterion.
    const bool hasCriteria = std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.trimmed().startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive);
    });
    if (!hasCriteria)
        throw EOrvantaException(ClassName(), QStringLiteral("ExecSQL"),
                                QStringLiteral("%1 of every row of %2 refused: no criterion is set (SetWriteAllRows "
                                               "allows it).")
                                    .arg(AStatement, FTableDef->TableName()));
}

// ---- running -----------------------------------------------------------------------------

int TExtQuery::ExecSQL(bool ExecDirect, bool ADoReset)
{
    // Runs on each way out, so neither a failed nor a skipped statement leaves its mode or the
    // all-rows permission behind for the next call.
    const auto finish = [this, ADoReset] {
        FExecSQLMode = TExecSQLMode::esqlNone;
        FWriteAllRows = false;
        if (ADoReset)
            Reset();
    };
    int rowsAffected = 0;
    try {
        // An UPDATE without any new value would be no update: nothing is sent.
        if (FExecSQLMode == TExecSQLMode::esqlUpdate && FTableDef && !HasNewValues(*FTableDef)) {
            finish();
            return 0;
        }
        if (FExecSQLMode != TExecSQLMode::esqlNone)
            ExecSQLBuild(FExecSQLMode);
        else
            CreateSQL();
        const TXState state = State();
        // A missing state is treated like a read-only one. The exception object is handed to the
        // handler and not thrown, so control goes on to the execution below.
        if (!state || !state->Writeable()) {
            Exception readOnly(ClassName() + QStringLiteral(".ExecSQL: Do not use ReadOnly connection!"));
            TMadExceptDebugHandler::InvokeSilently(&readOnly);
        }
        rowsAffected = TBaseQuery::ExecSQL(ExecDirect);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return rowsAffected;
}
