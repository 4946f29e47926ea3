#pragma once

#include "platform/core/Object.h"
#include "platform/core/ObjectList.h"
#include "platform/core/Set.h"
#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class TComponent;
class TDataSet;
class TStringList;
class TStrings;

// How a NULL test of a column joins the criteria of a query.
enum class TNullInWhere : uint8_t { niwNone, niwOR, niwNAND, niwAND, niwNOR };

// The comparison operators of a column's criterion.
enum class TOperatorInWhere : uint8_t {
    oiwEquals, oiwNotEquals, oiwGreaterThan, oiwLessThan, oiwLIKE, oiwIN, oiwNotIN
};
using TOperatorInWhereSet = Set<TOperatorInWhere>;

// The descriptor of one column of a table: what the schema declares of it, and the run-time
// state a query keeps for it in its own copy of the table descriptor.
//
// The kind follows from the content: a plain column (known DataType, no ResultField, no
// KeyNames); a lookup column (ResultField set: it shows ResultField of the row of FTableName
// whose FKeyNames equal this row's KeyNames); a relation entry (DataType ftUnknown, size 0:
// KeyNames refer to FTableName.FKeyNames); and value carriers a query adds by name.
class TAttribute : public TObject
{
    ORVANTA_CLASS(TAttribute)
public:
    // Everything zero, empty or Unassigned (no operator at all), Precision -1.
    TAttribute();
    ~TAttribute() override;
    TAttribute(const TAttribute &) = delete;
    TAttribute &operator=(const TAttribute &) = delete;

    // Forgets the criterion: FieldValue Unassigned, FieldNull niwNone, FieldOperator
    // [oiwEquals]; AFullClear also resets SortNumber. FieldValues is left alone.
    void Clear(bool AFullClear);
    // Takes the declaration of AAttribute (name, type, size, flags, numbers, keys, foreign
    // table, result field, currency display) and resets the criterion and BasicTab.
    // FieldValues, FieldNamePrefix and Syncronized stay as they were.
    void Assign(const TAttribute &AAttribute);

    // Declared by a table or added as a plain value carrier; a query then writes the column
    // qualified by "dbo." and the table name.
    bool Original = false;
    QString FieldName;
    // ftUnknown marks a relation entry.
    TFieldType DataType = TFieldType::ftUnknown;
    int32_t FieldSize = 0;
    bool Required = false;
    bool Visible = false;
    bool KeyField = false;
    // Position in the automatic ORDER BY: 0 not sorted, negative descending.
    int32_t SortNumber = 0;
    int32_t GroupNumber = 0;
    // The criterion value; Unassigned when there is none.
    Variant FieldValue;
    // The value list of an IN criterion (the object of a line carries its integer value);
    // owned, null until needed.
    std::unique_ptr<TStringList> FieldValues;
    TNullInWhere FieldNull = TNullInWhere::niwNone;
    TOperatorInWhereSet FieldOperator;
    // The table alias written before the column name instead of "dbo." and the table name.
    QString FieldNamePrefix;
    // Columns of this table: the lookup or relation key, several separated by ";".
    QString KeyNames;
    // The matching columns of the foreign table.
    QString FKeyNames;
    QString FTableName;
    // The column of the foreign table whose value a lookup column shows.
    QString ResultField;
    // The lookup data set of a lookup column or the detail query of a relation; not owned.
    TComponent *BasicTab = nullptr;
    // IsCurrency and Precision are to be applied to the field.
    bool IsSpecial = false;
    bool IsCurrency = false;
    // Display precision; -1 keeps the field's own.
    int32_t Precision = -1;
    // The detail criteria of a relation match the current master row.
    bool Syncronized = false;
};

// One declared entry of a table, as the generated descriptor classes list them.
struct TColumnDeclaration
{
    enum Flag : uint8_t { Required = 1, Visible = 2, KeyField = 4, Currency = 8 };

    std::u16string_view FieldName;
    TFieldType DataType;
    int32_t FieldSize;
    // Flag values; Currency declares the column through the currency form of Add.
    uint8_t Flags;
    int32_t Precision;
    std::u16string_view KeyNames;
    std::u16string_view FKeyNames;
    std::u16string_view FTableName;
    std::u16string_view ResultField;
};

// The descriptor of one table: its column descriptors in declaration order. Every operation
// that takes a column name compares it without regard to the case of ASCII letters and takes
// the first match in list order.
class TTableDef : public TObjectListOf<TAttribute>
{
    ORVANTA_CLASS(TTableDef)
public:
    // AValue: the list owns its column descriptors.
    explicit TTableDef(bool AValue = true);
    ~TTableDef() override;

    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }

    // The declaration form. A new name appends a descriptor with the arguments, Original true,
    // no criterion, operator [oiwEquals] and Precision 0. A name already there changes only
    // that descriptor's DataType, KeyNames and FKeyNames. Returns the descriptor's index.
    int Add(const QString &AFieldName, TFieldType ADataType, int32_t ASize, bool ARequired,
            bool AVisible, bool AKeyField, int32_t ASortNumber, int32_t AGroupNumber,
            const QString &AKeyNames, const QString &AFKeyNames, const QString &AFTableName,
            const QString &AResultField);
    // The currency form: the declaration form, then IsSpecial true, IsCurrency and Precision
    // as given on the descriptor it returns, new or not.
    int Add(const QString &AFieldName, bool AIsCurrency, int32_t APrecision, TFieldType ADataType,
            int32_t ASize, bool ARequired, bool AVisible, bool AKeyField, int32_t ASortNumber,
            int32_t AGroupNumber, const QString &AKeyNames, const QString &AFKeyNames,
            const QString &AFTableName, const QString &AResultField);
    // A copy of another table's descriptor, under NewFieldName unless that is empty. A new
    // name appends a copy (Assign) with Original false; a name already there takes DataType,
    // KeyNames and FKeyNames of AAttribute and loses IsSpecial.
    int Add(const TAttribute &AAttribute, const QString &NewFieldName);
    // A value carrier: a new name appends a descriptor with Original and Syncronized true,
    // type ftUnknown and FieldValue AValue; a name already there changes only its FieldValue.
    int Add(const QString &AFieldName, const Variant &AValue);
    // A value-list carrier: as the value form, but a copy of AValues (lines and objects) in
    // FieldValues, created when needed.
    int Add(const QString &AFieldName, const TStrings &AValues);

    // Declares the lookup column AFieldName showing ALookupResultFieldName of LookupDataSet
    // (whose field must exist), joined by ALookupKeyFieldNames = AKeyFieldNames. Its foreign
    // table is "virtuel", BasicTab the data set, Original false. Returns the descriptor.
    TAttribute *AddLookup(const QString &AFieldName, TDataSet *LookupDataSet,
                          const QString &AKeyFieldNames, const QString &ALookupKeyFieldNames,
                          const QString &ALookupResultFieldName);

    // The index of the named descriptor, -1 when none.
    int Exist(const QString &AFieldName) const;
    // The named descriptor; raises Exception "TTableDef.GetItem: TableDef '<table>' does not
    // contain an item named '<name>'!" when there is none.
    TAttribute *GetItem(const QString &FieldName) const;

    // FieldValue, FieldNull and FieldOperator of the named descriptor (through GetItem).
    const Variant &GetValues(const QString &FieldName) const;
    void SetValues(const QString &FieldName, const Variant &Value);
    TNullInWhere GetNullExt(const QString &FieldName) const;
    void SetNullExt(const QString &FieldName, TNullInWhere Value);
    TOperatorInWhereSet GetOperatorExt(const QString &FieldName) const;
    void SetOperatorExt(const QString &FieldName, TOperatorInWhereSet Value);
    // FieldValue of the descriptor at Index (the list's index error outside the list).
    const Variant &GetValuesIdx(int Index) const;
    void SetValuesIdx(int Index, const Variant &Value);

    // Clears every descriptor (TAttribute::Clear) and empties its value list.
    void ClearAttrValues(bool AFullClear);
    // Sets the table alias of every descriptor to none, or to APrefix.
    void ClearPrefixes();
    void PrefixAllAttr(const QString &APrefix);
    // Gives AAttribute another type and size.
    void Convert(TAttribute &AAttribute, TFieldType AFieldType, int32_t AFieldSize);
    // Renames the descriptor Old (through GetItem) to New; it is no longer Original.
    void RenameAttribute(const QString &Old, const QString &New);
    // Removes the named descriptor; returns the index it had, -1 when none.
    int DeleteAttribute(const QString &AFieldName);

    // The names of the key columns in list order, joined by ";".
    QString GetKeyFieldNames() const;
    // For error messages: "<table> params: " and the comma text of "name=value;" for every
    // descriptor with a value or a non-empty value list.
    QString GetAssignedFieldValues() const;

    // Makes this a deep copy of Source: its descriptors are freed, and each descriptor of
    // Source is copied into a new one (Assign); the table name is taken over.
    void Assign(const TTableDef &Source);

protected:
    // Declares the table's entries in order: the currency form for those flagged Currency,
    // the declaration form for the others (sort and group number 0).
    void Declare(std::span<const TColumnDeclaration> Columns);

private:
    // Appends a new descriptor, Original true, with the given name.
    TAttribute *Append(const QString &AFieldName);

    QString FTableName;
};

// The description of a database: its table descriptors in order.
class TDatabaseDef : public TObjectListOf<TTableDef>
{
    ORVANTA_CLASS(TDatabaseDef)
public:
    // AValue: the list owns its table descriptors.
    explicit TDatabaseDef(bool AValue = true);
    ~TDatabaseDef() override;

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }

    // The first table descriptor of that name, without regard to case; null when none.
    TTableDef *GetTableByName(const QString &ATableName) const;

private:
    QString FDatabaseName;
};
