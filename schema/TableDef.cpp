/*
 * Keeps the descriptors of a schema's columns and tables as ordered lists searched by name.
 * Declarations pass through Declare into the Add forms, which look a name up with Exist and either
 * append a descriptor or update the one found, so declaring a name again makes no second entry.
 * Criteria for queries live in the same descriptors and are reached by name through GetItem or by
 * index; Assign copies a declaration without them, and ClearAttrValues removes them.
 */
#include "schema/TableDef.h"

#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"

namespace {

// A name of the generated declarations as a string over the static text, without a copy.
QString DeclaredText(std::u16string_view text)
{
    // The string points at the caller's characters, and so do the copies of it stored in the
    // descriptors. The text must therefore outlive them all, as static literals do; a view of a
    // temporary string would not.
    return QString::fromRawData(reinterpret_cast<const QChar *>(text.data()),
                                qsizetype(text.size()));
}

} // namespace

// --- TAttribute -----------------------------------------------------------------------------

TAttribute::TAttribute() = default;

// Defined here because the header only forward-declares TStringList, and destroying the unique_ptr
// to it needs the complete type.
TAttribute::~TAttribute() = default;

void TAttribute::Clear(bool AFullClear)
{
    FieldValue = Variant();
    FieldNull = TNullInWhere::niwNone;
    // Not the state after construction: a new descriptor has an empty operator set, a cleared one
    // has oiwEquals.
    FieldOperator = {TOperatorInWhere::oiwEquals};
    if (AFullClear)
        SortNumber = 0;
}

void TAttribute::Assign(const TAttribute &AAttribute)
{
    Original = AAttribute.Original;
    FieldName = AAttribute.FieldName;
    DataType = AAttribute.DataType;
    FieldSize = AAttribute.FieldSize;
    Required = AAttribute.Required;
    Visible = AAttribute.Visible;
    KeyField = AAttribute.KeyField;
    SortNumber = AAttribute.SortNumber;
    GroupNumber = AAttribute.GroupNumber;
    KeyNames = AAttribute.KeyNames;
    FKeyNames = AAttribute.FKeyNames;
    FTableName = AAttribute.FTableName;
    ResultField = AAttribute.ResultField;
    IsSpecial = AAttribute.IsSpecial;
    IsCurrency = AAttribute.IsCurrency;
    Precision = AAttribute.Precision;
    // The criterion is not part of the declaration, so the copy starts with none, although
    // SortNumber above is taken over.
    FieldValue = Variant();
    FieldNull = TNullInWhere::niwNone;
    FieldOperator = {TOperatorInWhere::oiwEquals};
    BasicTab = nullptr;
}

// --- TTableDef ------------------------------------------------------------------------------

TTableDef::TTableDef(bool AValue) : TObjectListOf<TAttribute>(AValue) {}

TTableDef::~TTableDef() = default;

TAttribute *TTableDef::Append(const QString &AFieldName)
{
    auto *attribute = new TAttribute;
    attribute->Original = true;
    attribute->FieldName = AFieldName;
    // The qualified call reaches the list's own Add, which the Add overloads of this class hide.
    // Nothing here looks for a duplicate name; the callers ask Exist first.
    TObjectListOf::Add(attribute);
    return attribute;
}

int TTableDef::Add(const QString &AFieldName, TFieldType ADataType, int32_t ASize,
                   bool ARequired, bool AVisible, bool AKeyField, int32_t ASortNumber,
                   int32_t AGroupNumber, const QString &AKeyNames, const QString &AFKeyNames,
                   const QString &AFTableName, const QString &AResultField)
{
    const int index = Exist(AFieldName);
    if (index >= 0) {
        // Size, flags, numbers and foreign table keep their earlier values: declaring a column of
        // size 20 again with size 50 leaves 20.
        TAttribute *attribute = Items(index);
        attribute->DataType = ADataType;
        attribute->KeyNames = AKeyNames;
        attribute->FKeyNames = AFKeyNames;
        return index;
    }
    TAttribute *attribute = Append(AFieldName);
    attribute->DataType = ADataType;
    attribute->FieldSize = ASize;
    attribute->Required = ARequired;
    attribute->Visible = AVisible;
    attribute->KeyField = AKeyField;
    attribute->SortNumber = ASortNumber;
    attribute->GroupNumber = AGroupNumber;
    attribute->KeyNames = AKeyNames;
    attribute->FKeyNames = AFKeyNames;
    attribute->FTableName = AFTableName;
    attribute->ResultField = AResultField;
    attribute->FieldOperator = {TOperatorInWhere::oiwEquals};
    // Replaces the constructor's -1, which stands for the field's own precision; the currency form
    // sets its value after this.
    attribute->Precision = 0;
    return Count() - 1;
}

int TTableDef::Add(const QString &AFieldName, bool AIsCurrency, int32_t APrecision,
                   TFieldType ADataType, int32_t ASize, bool ARequired, bool AVisible,
                   bool AKeyField, int32_t ASortNumber, int32_t AGroupNumber,
                   const QString &AKeyNames, const QString &AFKeyNames,
                   const QString &AFTableName, const QString &AResultField)
{
    const int index = Add(AFieldName, ADataType, ASize, ARequired, AVisible, AKeyField,
                          ASortNumber, AGroupNumber, AKeyNames, AFKeyNames, AFTableName,
                          AResultField);
    TAttribute *attribute = Items(index);
    attribute->IsSpecial = true;
    attribute->IsCurrency = AIsCurrency;
    attribute->Precision = APrecision;
    return index;
}

int TTableDef::Add(const TAttribute &AAttribute, const QString &NewFieldName)
{
    const QString &name = NewFieldName.isEmpty() ? AAttribute.FieldName : NewFieldName;
    const int index = Exist(name);
    if (index >= 0) {
        TAttribute *attribute = Items(index);
        attribute->DataType = AAttribute.DataType;
        attribute->KeyNames = AAttribute.KeyNames;
        attribute->FKeyNames = AAttribute.FKeyNames;
        attribute->IsSpecial = false;
        return index;
    }
    auto *attribute = new TAttribute;
    attribute->Assign(AAttribute);
    // Must follow Assign, which copies the source's Original; the new name below is set after it
    // for the same reason.
    attribute->Original = false;
    if (!NewFieldName.isEmpty())
        attribute->FieldName = NewFieldName;
    return TObjectListOf::Add(attribute);
}

int TTableDef::Add(const QString &AFieldName, const Variant &AValue)
{
    const int index = Exist(AFieldName);
    if (index >= 0) {
        Items(index)->FieldValue = AValue;
        return index;
    }
    TAttribute *attribute = Append(AFieldName);
    // A new carrier keeps the constructor's empty operator set and Precision -1, unlike a declared
    // column, which gets oiwEquals and 0.
    attribute->FieldValue = AValue;
    attribute->Syncronized = true;
    return Count() - 1;
}

int TTableDef::Add(const QString &AFieldName, const TStrings &AValues)
{
    int index = Exist(AFieldName);
    TAttribute *attribute;
    if (index >= 0) {
        attribute = Items(index);
    } else {
        attribute = Append(AFieldName);
        attribute->Syncronized = true;
        index = Count() - 1;
    }
    // An existing list is reused and its content replaced. FieldValue is not touched, so a single
    // value set earlier stays beside the list.
    if (!attribute->FieldValues)
        attribute->FieldValues = std::make_unique<TStringList>();
    attribute->FieldValues->Assign(AValues);
    return index;
}

void TTableDef::Declare(std::span<const TColumnDeclaration> Columns)
{
    for (const TColumnDeclaration &column : Columns) {
        // Flags is a sum of bits: 11 is 8 + 2 + 1, a required and visible currency column that is
        // no key. Precision is read only when the Currency bit is set.
        const bool required = column.Flags & TColumnDeclaration::Required;
        const bool visible = column.Flags & TColumnDeclaration::Visible;
        const bool keyField = column.Flags & TColumnDeclaration::KeyField;
        if (column.Flags & TColumnDeclaration::Currency)
            Add(DeclaredText(column.FieldName), true, column.Precision, column.DataType,
                column.FieldSize, required, visible, keyField, 0, 0,
                DeclaredText(column.KeyNames), DeclaredText(column.FKeyNames),
                DeclaredText(column.FTableName), DeclaredText(column.ResultField));
        else
            Add(DeclaredText(column.FieldName), column.DataType, column.FieldSize, required,
                visible, keyField, 0, 0, DeclaredText(column.KeyNames),
                DeclaredText(column.FKeyNames), DeclaredText(column.FTableName),
                DeclaredText(column.ResultField));
    }
}

// Walks the list from the start, counting positions alongside the iterator. If two descriptors
// share a name, the first is found and the later one can be reached only by its index.
int TTableDef::Exist(const QString &AFieldName) const
{
    int index = 0;
    for (const TAttribute *attribute : *this) {
        if (SameText(attribute->FieldName, AFieldName))
            return index;
        ++index;
    }
    return -1;
}

// The list being const does not make its descriptors const, so the setters below change them
// through the returned pointer. Code that expects a name may be absent should ask Exist, which
// does not throw.
TAttribute *TTableDef::GetItem(const QString &FieldName) const
{
    const int index = Exist(FieldName);
    if (index < 0)
        throw Exception(QStringLiteral("TTableDef.GetItem: TableDef '") + FTableName
                        + QStringLiteral("' does not contain an item named '") + FieldName
                        + QStringLiteral("'!"));
    return Items(index);
}

// The reference is to the value inside the descriptor, so it shows later changes and must not be
// used after the descriptor is deleted.
const Variant &TTableDef::GetValues(const QString &FieldName) const
{
    return GetItem(FieldName)->FieldValue;
}

void TTableDef::SetValues(const QString &FieldName, const Variant &Value)
{
    GetItem(FieldName)->FieldValue = Value;
}

TNullInWhere TTableDef::GetNullExt(const QString &FieldName) const
{
    return GetItem(FieldName)->FieldNull;
}

void TTableDef::SetNullExt(const QString &FieldName, TNullInWhere Value)
{
    GetItem(FieldName)->FieldNull = Value;
}

TOperatorInWhereSet TTableDef::GetOperatorExt(const QString &FieldName) const
{
    return GetItem(FieldName)->FieldOperator;
}

void TTableDef::SetOperatorExt(const QString &FieldName, TOperatorInWhereSet Value)
{
    GetItem(FieldName)->FieldOperator = Value;
}

const Variant &TTableDef::GetValuesIdx(int Index) const
{
    return Items(Index)->FieldValue;
}

void TTableDef::SetValuesIdx(int Index, const Variant &Value)
{
    Items(Index)->FieldValue = Value;
}

void TTableDef::ClearAttrValues(bool AFullClear)
{
    for (TAttribute *attribute : *this) {
        attribute->Clear(AFullClear);
        // TAttribute::Clear leaves the value list alone, so it is emptied here; the list object
        // itself stays for the next use.
        if (attribute->FieldValues)
            attribute->FieldValues->Clear();
    }
}

void TTableDef::ClearPrefixes()
{
    PrefixAllAttr(QString());
}

void TTableDef::PrefixAllAttr(const QString &APrefix)
{
    for (TAttribute *attribute : *this)
        attribute->FieldNamePrefix = APrefix;
}

// Changes only the descriptor passed in, which need not belong to this table; a FieldValue already
// stored is not converted.
void TTableDef::Convert(TAttribute &AAttribute, TFieldType AFieldType, int32_t AFieldSize)
{
    AAttribute.DataType = AFieldType;
    AAttribute.FieldSize = AFieldSize;
}

void TTableDef::RenameAttribute(const QString &Old, const QString &New)
{
    // An unknown name throws here, before anything is changed.
    TAttribute *attribute = GetItem(Old);
    attribute->FieldName = New;
    attribute->Original = false;
}

int TTableDef::DeleteAttribute(const QString &AFieldName)
{
    const int index = Exist(AFieldName);
    // The descriptors behind the deleted one move down by one, so indexes kept from earlier calls
    // may no longer fit: after deleting index 2, the former 3 is 2.
    if (index >= 0)
        Delete(index);
    return index;
}

// Key columns ID and Day give "ID;Day", the same separator as in KeyNames and FKeyNames; without
// key columns the result is empty.
QString TTableDef::GetKeyFieldNames() const
{
    QStringList names;
    for (const TAttribute *attribute : *this)
        if (attribute->KeyField)
            names.append(attribute->FieldName);
    return names.join(QLatin1Char(';'));
}

QString TTableDef::GetAssignedFieldValues() const
{
    TStringList items;
    for (const TAttribute *attribute : *this) {
        // A single value takes precedence: a descriptor with both a value and a list shows only
        // the value. One with neither is left out.
        if (!VarIsEmpty(attribute->FieldValue))
            items.Add(attribute->FieldName + QLatin1Char('=') + VarToStr(attribute->FieldValue)
                      + QLatin1Char(';'));
        else if (attribute->FieldValues && attribute->FieldValues->Count() > 0)
            items.Add(attribute->FieldName + QLatin1Char('=')
                      + attribute->FieldValues->CommaText() + QLatin1Char(';'));
    }
    return FTableName + QStringLiteral(" params: ") + items.CommaText();
}

void TTableDef::Assign(const TTableDef &Source)
{
    // Without this test, Clear would empty the source before it is copied.
    if (&Source == this)
        return;
    Clear();
    for (const TAttribute *source : Source) {
        auto *attribute = new TAttribute;
        attribute->Assign(*source);
        // Appended directly and not through the Add forms, which would merge entries of equal name
        // and reset Original; order and indexes therefore match Source.
        TObjectListOf::Add(attribute);
    }
    FTableName = Source.FTableName;
}

// --- TDatabaseDef ---------------------------------------------------------------------------

TDatabaseDef::TDatabaseDef(bool AValue) : TObjectListOf<TTableDef>(AValue) {}

TDatabaseDef::~TDatabaseDef() = default;

// The pointer refers to the list's own descriptor, not a copy, so changes made through it affect
// every user of this schema.
TTableDef *TDatabaseDef::GetTableByName(const QString &ATableName) const
{
    for (TTableDef *table : *this)
        if (SameText(table->TableName(), ATableName))
            return table;
    return nullptr;
}
