// The table query: columns by name, on the current row while open and as criteria while
// closed.
#include "framework/DataComponents.h"

#include "framework/SystemClassComponent.h"

#include "platform/data/Field.h"
#include "platform/sql/Secrets.h"

namespace {

// Bound as a reference, so the mask is not copied and this constant does not depend on which
// file's statics are initialised first.
const QString &SecretMask = Secrets::Mask;

// A value as an error text shows it, whatever it holds: Null as empty text, an array as
// its items separated by ",".
QString ValueText(const Variant &AValue)
{
    if (!AValue.IsArray())
        return VarToStr(AValue);
    // Items go through ValueText again, so nested arrays come out flat: 1 and [2, 3] give "1,2,3".
    // Both bounds are inclusive.
    QStringList items;
    for (int i = AValue.LowBound(); i <= AValue.HighBound(); ++i)
        items.append(ValueText(AValue[i]));
    return items.join(u',');
}

} // namespace

// Picks what the column methods work on: the client while it is open, even if the query itself is
// open too, otherwise the query. The query is also the answer when both are closed, so callers
// test Active() on the result before they touch a field.
TDataSet *TExtQuery::CurrentDataset()
{
    if (FClient && FClient->Active())
        return FClient;
    return this;
}

bool TExtQuery::Active() const
{
    return (FClient && FClient->Active()) || TDataSet::Active();
}

// Looks a field up by its remembered position and falls back to FieldByName, whose result is then
// remembered. The positions belong to one data set at a time, so a switch between client and query
// empties them. Needs an open data set; callers check that first.
TField *TExtQuery::CurrentField(const QString &AFieldName)
{
    TDataSet *dataSet = CurrentDataset();
    if (FFieldPositionsOf != dataSet) {
        FFieldPositions.clear();
        FFieldPositionsOf = dataSet;
    }
    const auto position = FFieldPositions.constFind(AFieldName);
    // A remembered position is only a hint: the fields may have been rebuilt since, so both the
    // range and the name are checked before it is used. The name comparison is case-sensitive, so
    // a spelling that differs from the field's own name goes through FieldByName on each call.
    if (position != FFieldPositions.cend() && *position < dataSet->FieldCount()) {
        TField *field = dataSet->Fields(*position);
        if (field->FieldName() == AFieldName)
            return field;
    }
    TField *field = dataSet->FieldByName(AFieldName);
    FFieldPositions.insert(AFieldName, field->Index());
    return field;
}

void TExtQuery::ForgetFieldPositions(const TDataSet *ADataSet)
{
    // Positions remembered for the other data set stay valid, so opening or closing the query does
    // not throw away those of the client.
    if (FFieldPositionsOf != ADataSet)
        return;
    FFieldPositions.clear();
    FFieldPositionsOf = nullptr;
}

void TExtQuery::DoBeforeOpen()
{
    // Dropped ahead of the inherited step, so that a column lookup made during it already starts
    // afresh.
    ForgetFieldPositions(this);
    TBaseQuery::DoBeforeOpen();
}

void TExtQuery::DoAfterClose()
{
    ForgetFieldPositions(this);
    TBaseQuery::DoAfterClose();
}

// Marks or unmarks a column without regard to case and keeps each name in the list once. Unmarking
// does not expose a parameter whose name the general rule already treats as secret: its flag stays
// set.
void TExtQuery::SetSecretColumn(const QString &AFieldName, bool ASecret)
{
    const bool marked = FSecretColumns.contains(AFieldName, Qt::CaseInsensitive);
    if (ASecret && !marked)
        FSecretColumns.append(AFieldName);
    else if (!ASecret && marked)
        FSecretColumns.removeIf([&](const QString &name) { return name.compare(AFieldName, Qt::CaseInsensitive) == 0; });
    // A parameter made already takes the mark.
    if (TParam *param = Params().FindParam(AFieldName))
        param->SetSecret(ASecret || Secrets::IsSecretName(AFieldName));
}

// Columns whose values never appear in messages: the system's one rule of secret names,
// and the columns marked.
bool TExtQuery::IsSecretColumn(const QString &AFieldName) const
{
    return Secrets::IsSecret(AFieldName, FSecretColumns.contains(AFieldName, Qt::CaseInsensitive));
}

TAttribute *TExtQuery::Attribute(const QString &AFieldName) const
{
    return FTableDef ? FTableDef->GetItem(AFieldName) : nullptr;
}

// Lists the assigned criteria for an error text. The descriptor builds the text from its own
// attributes, so the secret values are swapped for the mask in place and put back afterwards; the
// method is const for the query, yet the attributes do change while it runs.
QString TExtQuery::AssignedFieldValuesForErrors() const
{
    if (!FTableDef)
        return QString();
    // The secret values are masked for the time the text is made.
    std::vector<std::pair<TAttribute *, Variant>> hidden;
    for (TAttribute *attribute : *FTableDef) {
        // A criterion is assigned by a single value or by a value list that has items.
        const bool assigned = !attribute->FieldValue.IsEmpty()
                              || (attribute->FieldValues && attribute->FieldValues->Count() > 0);
        if (assigned && IsSecretColumn(attribute->FieldName)) {
            hidden.emplace_back(attribute, attribute->FieldValue);
            attribute->FieldValue = SecretMask;
        }
    }
    const QString text = FTableDef->GetAssignedFieldValues();
    for (auto &[attribute, value] : hidden)
        attribute->FieldValue = value;
    return text;
}

// ---- values ------------------------------------------------------------------------------

Variant TExtQuery::GetValues(const QString &AFieldName)
{
    // Open, the value comes from the current row; closed, it is the stored criterion. An empty
    // Variant means that there is no descriptor or no attribute to read from.
    if (CurrentDataset()->Active())
        return CurrentField(AFieldName)->Value();
    const TAttribute *attribute = Attribute(AFieldName);
    return attribute ? attribute->FieldValue : Variant();
}

// While open this writes to the current row and leaves the criteria alone. While closed it stores
// the criterion in the descriptor and decides whether the SQL has to be rebuilt before the next
// run.
void TExtQuery::SetValues(const QString &AFieldName, const Variant &Value)
{
    if (CurrentDataset()->Active()) {
        CurrentField(AFieldName)->SetValue(Value);
        return;
    }
    if (!FTableDef) {
        FSqlChanged = FSqlChanged || !Prepared();
        return;
    }
    try {
        TAttribute *attribute = FTableDef->GetItem(AFieldName);
        attribute->FieldValue = Value;
        // A prepared statement that has the parameter keeps running with the new value;
        // any other change of the criteria needs the statement rebuilt.
        if (Prepared() && Params().FindParam(AFieldName))
            CreateParamSQL(AFieldName, attribute->DataType, Value);
        else
            FSqlChanged = true;
    } catch (const Exception &) {
        // The message carries the rejected value, so a secret column has to be masked here as
        // well. ValueText is used because the value may be an array.
        const QString value = IsSecretColumn(AFieldName) ? SecretMask : ValueText(Value);
        throw Exception(QStringLiteral("%1.SetValues: Attribute '%2' doesn't exist! (Value = %3)")
                            .arg(ClassName(), AFieldName, value));
    }
}

TNullInWhere TExtQuery::GetAsNULL(const QString &AFieldName)
{
    // NULL handling is a matter of criteria, so an open data set reports niwNone whatever the
    // descriptor holds.
    if (CurrentDataset()->Active() || !FTableDef)
        return TNullInWhere::niwNone;
    return FTableDef->GetNullExt(AFieldName);
}

// Raised by the setters that make sense only for criteria. It reads the table name from FTableDef,
// so callers must have ruled out a missing descriptor first.
void TExtQuery::RaiseOpenRefusal(const QString &AMethod, const QString &AFieldName) const
{
    throw Exception(QStringLiteral("%1.%2 (%3 table, %4 field does not exist.")
                        .arg(ClassName(), AMethod, FTableDef->TableName(), AFieldName));
}

void TExtQuery::SetAsNULL(const QString &AFieldName, TNullInWhere Value)
{
    // This test has to stay ahead of the one for an open data set, because the refusal text needs
    // the descriptor. Without a descriptor the call does nothing, open or closed.
    if (!FTableDef)
        return;
    if (CurrentDataset()->Active())
        RaiseOpenRefusal(QStringLiteral("SetAsNULL"), AFieldName);
    TAttribute *attribute = FTableDef->GetItem(AFieldName);
    // Only a real change flags the SQL, so setting the same mode again costs no rebuild.
    if (attribute->FieldNull != Value) {
        attribute->FieldNull = Value;
        FSqlChanged = true;
    }
}

TOperatorInWhereSet TExtQuery::GetOperator(const QString &AFieldName)
{
    // A value on an open row is simply equal to itself, hence oiwEquals; the criterion's own
    // operator shows again after closing.
    if (CurrentDataset()->Active())
        return {TOperatorInWhere::oiwEquals};
    if (!FTableDef)
        return {};
    return FTableDef->GetOperatorExt(AFieldName);
}

void TExtQuery::SetOperator(const QString &AFieldName, TOperatorInWhereSet Value)
{
    if (!FTableDef)
        return;
    if (CurrentDataset()->Active())
        RaiseOpenRefusal(QStringLiteral("SetOperator"), AFieldName);
    TAttribute *attribute = FTableDef->GetItem(AFieldName);
    if (attribute->FieldOperator != Value) {
        attribute->FieldOperator = Value;
        FSqlChanged = true;
    }
}

// ---- typed access ------------------------------------------------------------------------

QString TExtQuery::GetAsString(const QString &AFieldName)
{
    if (CurrentDataset()->Active())
        return CurrentField(AFieldName)->AsString();
    const Variant value = GetValues(AFieldName);
    return value.IsEmpty() ? QString() : value.ToString();
}

// While closed this also resets the operator to oiwEquals, so an earlier LIKE or IN is lost. To
// search with another operator, call SetOperator after this method, not before it.
void TExtQuery::SetAsString(const QString &AFieldName, const QString &Value)
{
    if (CurrentDataset()->Active()) {
        CurrentField(AFieldName)->SetAsString(Value);
        return;
    }
    if (FTableDef)
        SetOperator(AFieldName, {TOperatorInWhere::oiwEquals});
    SetValues(AFieldName, Variant(Value));
}

QString TExtQuery::GetAsCSV(const QString &AFieldName)
{
    return GetAsString(AFieldName);
}

void TExtQuery::SetAsCSV(const QString &AFieldName, const QString &Value)
{
    if (CurrentDataset()->Active()) {
        CurrentField(AFieldName)->SetAsString(Value);
        return;
    }
    // With oiwIN the text becomes a list when the WHERE is built: "1,2" ends up as in (1,2). On an
    // open data set the same text is stored in the field as it is.
    if (FTableDef)
        SetOperator(AFieldName, {TOperatorInWhere::oiwIN});
    SetValues(AFieldName, Variant(Value));
}

bool TExtQuery::GetAsBoolean(const QString &AFieldName)
{
    if (CurrentDataset()->Active())
        return CurrentField(AFieldName)->AsBoolean();
    const Variant value = GetValues(AFieldName);
    return !value.IsEmpty() && value.ToBoolean();
}

void TExtQuery::SetAsBoolean(const QString &AFieldName, bool Value)
{
    // Unlike SetAsString, the setters for numbers, booleans and dates keep the operator. An oiwIN
    // left by SetAsCSV therefore still applies, and the integer 5 would be written as in (5).
    if (CurrentDataset()->Active())
        CurrentField(AFieldName)->SetAsBoolean(Value);
    else
        SetValues(AFieldName, Variant(Value));
}

int32_t TExtQuery::GetAsInteger(const QString &AFieldName)
{
    if (CurrentDataset()->Active())
        return CurrentField(AFieldName)->AsInteger();
    const Variant value = GetValues(AFieldName);
    // An unset criterion reads as 0, the same as one set to 0; use GetValues where the difference
    // matters. The other typed getters likewise return their type's default.
    return value.IsEmpty() ? 0 : value.ToInteger();
}

void TExtQuery::SetAsInteger(const QString &AFieldName, int32_t Value)
{
    if (CurrentDataset()->Active())
        CurrentField(AFieldName)->SetAsInteger(Value);
    else
        SetValues(AFieldName, Variant(Value));
}

Currency TExtQuery::GetAsCurrency(const QString &AFieldName)
{
    if (CurrentDataset()->Active())
        return CurrentField(AFieldName)->AsCurrency();
    const Variant value = GetValues(AFieldName);
    return value.IsEmpty() ? Currency() : value.ToCurrency();
}

void TExtQuery::SetAsCurrency(const QString &AFieldName, Currency Value)
{
    if (CurrentDataset()->Active())
        CurrentField(AFieldName)->SetAsCurrency(Value);
    else
        SetValues(AFieldName, Variant(Value));
}

double TExtQuery::GetAsFloat(const QString &AFieldName)
{
    if (CurrentDataset()->Active())
        return CurrentField(AFieldName)->AsFloat();
    const Variant value = GetValues(AFieldName);
    return value.IsEmpty() ? 0.0 : value.ToDouble();
}

void TExtQuery::SetAsFloat(const QString &AFieldName, double Value)
{
    if (CurrentDataset()->Active())
        CurrentField(AFieldName)->SetAsFloat(Value);
    else
        SetValues(AFieldName, Variant(Value));
}

TDateTime TExtQuery::GetAsDateTime(const QString &AFieldName)
{
    if (CurrentDataset()->Active())
        return CurrentField(AFieldName)->AsDateTime();
    const Variant value = GetValues(AFieldName);
    return value.IsEmpty() ? TDateTime() : value.ToDateTime();
}

void TExtQuery::SetAsDateTime(const QString &AFieldName, TDateTime Value)
{
    if (CurrentDataset()->Active())
        CurrentField(AFieldName)->SetAsDateTime(Value);
    else
        SetValues(AFieldName, Variant(Value));
}

TSQLTimeStamp TExtQuery::GetAsSQLTimeStamp(const QString &AFieldName)
{
    if (CurrentDataset()->Active())
        return CurrentField(AFieldName)->AsSQLTimeStamp();
    // Criteria hold timestamps as TDateTime, which is what SetAsSQLTimeStamp stores while closed,
    // so the two conversions belong together.
    return DateTimeToSQLTimeStamp(GetAsDateTime(AFieldName));
}

void TExtQuery::SetAsSQLTimeStamp(const QString &AFieldName, const TSQLTimeStamp &Value)
{
    if (CurrentDataset()->Active())
        CurrentField(AFieldName)->SetAsSQLTimeStamp(Value);
    else
        SetValues(AFieldName, Variant(SQLTimeStampToDateTime(Value)));
}

TField *TExtQuery::GetAsBlob(const QString &AFieldName)
{
    // Returns the field itself, not a copy of its content, so the result follows the current row.
    // There is no blob criterion: closed gives nullptr, and SetAsBlob does nothing.
    return CurrentDataset()->Active() ? CurrentField(AFieldName) : nullptr;
}

void TExtQuery::SetAsBlob(const QString &AFieldName, const TField *Value)
{
    if (CurrentDataset()->Active() && Value)
        CurrentField(AFieldName)->SetAsBytes(Value->AsBytes());
}

bool TExtQuery::GetIsNull(const QString &AFieldName)
{
    // Speaks of the current row only. A closed query answers false, even for a criterion that asks
    // for NULL.
    return CurrentDataset()->Active() && CurrentField(AFieldName)->IsNull();
}

// ---- column services ---------------------------------------------------------------------

int32_t TExtQuery::GetMaxInt(const QString &AFieldName)
{
    TDataSet *dataSet = CurrentDataset();
    // Returns -1 unless the data set is browsing, so also when it is closed or a row is being
    // edited or inserted.
    if (dataSet->State() != TDataSetState::dsBrowse)
        return -1;
    // Read without moving: the current row stays and no scroll events fire.
    const TField *field = dataSet->FieldByName(AFieldName);
    // Starting at 0 means that no rows, only NULLs or only negative values all give 0: -5 and -3
    // yield 0, not -3.
    int32_t maximum = 0;
    for (int row = 0; row < dataSet->RecordCount(); ++row) {
        const Variant value = dataSet->RowValue(row, *field);
        if (!value.IsNull())
            maximum = std::max(maximum, value.ToInteger());
    }
    return maximum;
}

// Returns the key column at a zero-based index, or an empty text when the index is out of range.
// The names from GetPrimaryKeyNames win; the descriptor's key attributes are consulted only if
// there are none.
QString TExtQuery::GetPrimaryKey(int AIndex)
{
    const QString names = GetPrimaryKeyNames();
    if (!names.isEmpty()) {
        const TFieldNames keys(names);
        return AIndex >= 0 && AIndex < keys.Count() ? keys[AIndex]->FieldName() : QString();
    }
    if (!FTableDef)
        return QString();
    int index = 0;
    for (const TAttribute *attribute : *FTableDef)
        if (attribute->KeyField && index++ == AIndex)
            return attribute->FieldName;
    return QString();
}

TExtQuery *TExtQuery::GetLookupDataset(const QString &ATableName)
{
    if (!FTableDef)
        return nullptr;
    for (const TAttribute *attribute : *FTableDef) {
        // The cast passes over attributes that have no lookup table or one of another class. The
        // first query on the named table is returned.
        auto *query = dynamic_cast<TExtQuery *>(attribute->BasicTab);
        if (query && query->TableDef() && query->TableDef()->TableName().compare(ATableName, Qt::CaseInsensitive) == 0)
            return query;
    }
    return nullptr;
}

bool TExtQuery::FieldExist(const QString &AFieldName)
{
    const TDataSet *dataSet = CurrentDataset();
    // Checks the fields the data set has at the moment, by FullName and regardless of case; the
    // descriptor is not asked.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (dataSet->Fields(i)->FullName().compare(AFieldName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TExtQuery::LocateX(const QString &KeyFields, const Variant &KeyValues, TLocateOptions Options)
{
    TDataSet *dataSet = CurrentDataset();
    if (dataSet != this)
        return dataSet->Locate(KeyFields, KeyValues, Options);
    const TFieldNames names(KeyFields);
    // A single value counts as one. An array from 0 to 1 counts as two and so needs two names,
    // such as "A;B".
    const int valueCount = KeyValues.IsArray() ? KeyValues.HighBound() + 1 : 1;
    if (valueCount != names.Count())
        throw EOrvantaException(ClassName(), QStringLiteral("Locate"), QStringLiteral("Diff name vs value item count."));
    const auto matches = [&] {
        if (valueCount == 1)
            return GetValues(KeyFields) == KeyValues;
        for (int i = 0; i < names.Count(); ++i)
            if (!(GetValues(names[i]->FieldName()) == KeyValues[KeyValues.LowBound() + i]))
                return false;
        return true;
    };
    for (First(); !Eof(); Next())
        if (matches())
            return true;
    // A failed search leaves the cursor on the first row, not on the row where it started.
    First();
    return false;
}

// Appends the column of all rows as a bracketed list: "X in " with rows 1 and 2 becomes "X in
// (1,2)". Returns false and leaves ACSV untouched if there are no rows, so that no empty brackets
// reach a statement. The texts are joined without quotes, and the cursor ends behind the last row.
bool TExtQuery::GetDSFieldCSV(const QString &AFieldName, QString &ACSV)
{
    TDataSet *dataSet = CurrentDataset();
    if (!dataSet->Active() || dataSet->IsEmpty())
        return false;
    QStringList values;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        values.append(dataSet->FieldByName(AFieldName)->AsString());
    ACSV += u'(' + values.join(u',') + u')';
    return true;
}

QString TExtQuery::GetFieldValueAsCSV(const QString &AFieldName)
{
    TBasicClient *client = GetClient();
    const QString values = client->GetValuesAsCSV(AFieldName);
    // Rewinds the client, so callers find it on the first row and not on the one they had before.
    if (client->Active())
        client->First();
    return values;
}
