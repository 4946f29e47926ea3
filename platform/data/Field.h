#pragma once

#include "platform/core/Component.h"
#include "platform/core/Set.h"
#include "platform/core/Variant.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/FieldType.h"
#include "platform/data/SQLTimeStamp.h"

#include <QString>
#include <memory>

enum class TCellKind : uint8_t;

class TDataSet;

// What a field holds: a column of the rows (data), a value the program computes for the
// current row (calculated), a value looked up in another data set (lookup), or a value
// the program computes and the data set stores with the row (internal-calc).
enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };


// One field of a data set: reads and writes the value of its column in the data set's
// active row (the current row while browsing, the edited row in edit or insert state).
//
// A field belongs to one data set (SetDataSet), which frees it with itself unless it was
// freed before. Data fields are bound to the data set's column of the same name when the
// data set opens. Writing is allowed in edit or insert state, and to an internal-calc
// field also while browsing (the value goes straight into the row, not into the change
// log); otherwise EDatabaseError "Dataset not in edit or insert mode". A field whose
// CanModify is false raises "Field 'Name' cannot be modified".
//
// Reads of a null value: AsString gives "", the numbers 0, AsBoolean false, Value Null.
class TField : public TComponent
{
    ORVANTA_CLASS(TField)
public:
    explicit TField(TComponent *owner = nullptr, TFieldType dataType = TFieldType::ftUnknown);
    ~TField() override;

    TDataSet *DataSet() const { return m_dataSet; }
    // Moves the field to a data set (which must be closed) or out of it (null).
    void SetDataSet(TDataSet *dataSet);

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    // The name the field is found by (the field name; nested names are not used).
    const QString &FullName() const { return m_fieldName; }
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    TFieldType DataType() const { return m_dataType; }
    // Position in the data set's fields.
    int Index() const;

    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return m_fieldKind == TFieldKind::fkCalculated; }
    bool Lookup() const { return m_fieldKind == TFieldKind::fkLookup; }
    TProviderFlags ProviderFlags() const { return m_providerFlags; }
    void SetProviderFlags(TProviderFlags flags) { m_providerFlags = flags; }

    // Money display and precision of floating and BCD fields.
    bool Currency() const { return m_currency; }
    void SetCurrency(bool currency) { m_currency = currency; }
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }

    // Lookup settings: the value of LookupResultField of the row of LookupDataSet whose
    // LookupKeyFields equal this data set's KeyFields (names ";"-separated).
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &names) { m_keyFields = names; }
    TDataSet *LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet *dataSet);
    const QString &LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString &names) { m_lookupKeyFields = names; }
    const QString &LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString &name) { m_lookupResultField = name; }

    // Whether the program may write the field (not read-only, in a modifiable data set,
    // not a lookup or aggregate).
    bool CanModify() const { return GetCanModify(); }

    bool IsNull() const;
    Variant Value() const;
    void SetValue(const Variant &value);
    // The value before the changes kept in the change log (the current value of an
    // unchanged row, Null for an inserted one).
    Variant OldValue() const;
    // The value after the changes: in a change packet, Unassigned for a field that a
    // modification left as it was; elsewhere the current value.
    Variant NewValue() const;
    // In a change packet, while its changes are applied: gives the current record a new
    // value (an identity the server assigned ...). With the provider option
    // poPropogateChanges the client data set takes such values over when it merges the
    // applied change. Elsewhere raises EDatabaseError.
    void SetNewValue(const Variant &value);
    void Clear() { SetValue(Null()); }

    QString AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    bool AsBoolean() const;
    double AsFloat() const;
    ::Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    TSQLTimeStamp AsSQLTimeStamp() const;
    QByteArray AsBytes() const;
    void SetAsString(const QString &value);
    void SetAsInteger(int value);
    void SetAsLargeInt(int64_t value);
    void SetAsBoolean(bool value);
    void SetAsFloat(double value);
    void SetAsCurrency(::Currency value);
    void SetAsDateTime(TDateTime value);
    void SetAsSQLTimeStamp(const TSQLTimeStamp &value);
    void SetAsBytes(const QByteArray &value);
    // The value as text for display ("" for null).
    QString DisplayText() const { return AsString(); }

protected:
    virtual bool GetCanModify() const;
    void Notification(TComponent *component, TOperation operation) override;

private:
    friend class TDataSet;

    // The store holding the active row's cell when this field's column keeps values of
    // 'kind' (the typed reads take them without a Variant); null otherwise.
    const class TRowStore *StoreOf(TCellKind kind, int &row) const;

    TDataSet *m_dataSet = nullptr;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldType m_dataType;
    int m_size = 0;
    int m_precision = 0;
    bool m_required = false;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_currency = false;
    TFieldKind m_fieldKind = TFieldKind::fkData;
    TProviderFlags m_providerFlags{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere};
    QString m_keyFields;
    TDataSet *m_lookupDataSet = nullptr;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    int m_column = -1; // the data set's storage column while open; -1 for none
};

// The typed field classes. They differ only in their data type (and class name); the
// storage and conversions follow the type.
#define ORVANTA_DECLARE_FIELD(Name, Base, Type)                                             \
    class Name : public Base                                                                \
    {                                                                                       \
        ORVANTA_CLASS(Name)                                                                 \
    public:                                                                                 \
        explicit Name(TComponent *owner = nullptr, TFieldType dataType = TFieldType::Type)  \
            : Base(owner, dataType)                                                         \
        {                                                                                   \
        }                                                                                   \
    };

// Text; the default size is 20 characters.
class TStringField : public TField
{
    ORVANTA_CLASS(TStringField)
public:
    explicit TStringField(TComponent *owner = nullptr, TFieldType dataType = TFieldType::ftString);
};

ORVANTA_DECLARE_FIELD(TWideStringField, TStringField, ftWideString)
ORVANTA_DECLARE_FIELD(TGuidField, TStringField, ftGuid)
ORVANTA_DECLARE_FIELD(TIntegerField, TField, ftInteger)
ORVANTA_DECLARE_FIELD(TSmallintField, TIntegerField, ftSmallint)
ORVANTA_DECLARE_FIELD(TShortintField, TIntegerField, ftShortint)
ORVANTA_DECLARE_FIELD(TByteField, TIntegerField, ftByte)
ORVANTA_DECLARE_FIELD(TWordField, TIntegerField, ftWord)
ORVANTA_DECLARE_FIELD(TLongWordField, TField, ftLongWord)
ORVANTA_DECLARE_FIELD(TAutoIncField, TIntegerField, ftAutoInc)
ORVANTA_DECLARE_FIELD(TLargeintField, TField, ftLargeint)
ORVANTA_DECLARE_FIELD(TBooleanField, TField, ftBoolean)
ORVANTA_DECLARE_FIELD(TFloatField, TField, ftFloat)
ORVANTA_DECLARE_FIELD(TCurrencyField, TFloatField, ftCurrency)
ORVANTA_DECLARE_FIELD(TSingleField, TField, ftSingle)
ORVANTA_DECLARE_FIELD(TExtendedField, TField, ftExtended)
ORVANTA_DECLARE_FIELD(TBCDField, TField, ftBCD)
ORVANTA_DECLARE_FIELD(TFMTBCDField, TField, ftFMTBcd)
ORVANTA_DECLARE_FIELD(TDateTimeField, TField, ftDateTime)
ORVANTA_DECLARE_FIELD(TDateField, TDateTimeField, ftDate)
ORVANTA_DECLARE_FIELD(TTimeField, TDateTimeField, ftTime)
ORVANTA_DECLARE_FIELD(TSQLTimeStampField, TField, ftTimeStamp)
ORVANTA_DECLARE_FIELD(TBytesField, TField, ftBytes)
ORVANTA_DECLARE_FIELD(TVarBytesField, TBytesField, ftVarBytes)
ORVANTA_DECLARE_FIELD(TBlobField, TField, ftBlob)
ORVANTA_DECLARE_FIELD(TMemoField, TBlobField, ftMemo)
ORVANTA_DECLARE_FIELD(TWideMemoField, TBlobField, ftWideMemo)
ORVANTA_DECLARE_FIELD(TGraphicField, TBlobField, ftGraphic)
ORVANTA_DECLARE_FIELD(TVariantField, TField, ftVariant)
ORVANTA_DECLARE_FIELD(TInterfaceField, TField, ftInterface)
ORVANTA_DECLARE_FIELD(TIDispatchField, TInterfaceField, ftIDispatch)
ORVANTA_DECLARE_FIELD(TADTField, TField, ftADT)
ORVANTA_DECLARE_FIELD(TArrayField, TField, ftArray)
ORVANTA_DECLARE_FIELD(TReferenceField, TField, ftReference)
class TClientDataSet;

// A column whose value is a set of rows of its own (nested rows). NestedDataSet shows the
// rows nested in the master data set's active row and follows the master as it moves.
// The rows of a row are created empty, with the columns of the field definition's
// ChildDefs, when they are first shown. Nested rows stay with the master's rows; they
// are neither logged as changes nor handed on by a provider. The field's Value is Null.
class TDataSetField : public TField
{
    ORVANTA_CLASS(TDataSetField)
public:
    explicit TDataSetField(TComponent *owner = nullptr, TFieldType dataType = TFieldType::ftDataSet);
    ~TDataSetField() override;

    // The client data set linked to the field (TClientDataSet::SetDataSetField), else one
    // the field creates and owns.
    TClientDataSet *NestedDataSet();

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    friend class TDataSet;
    friend class TClientDataSet;

    // Shows the nested rows of the master's active row in the nested data set.
    void Follow();
    std::shared_ptr<struct TDataSetRows> CurrentRows() const;

    TClientDataSet *m_nested = nullptr;
    bool m_ownsNested = false;
    const void *m_shownRows = nullptr;
};

// A new field of the class that suits the type (a TStringField for ftString ...); null
// for types without a field class (ftUnknown, ftCursor ...).
TField *CreateFieldOfType(TFieldType type, TComponent *owner = nullptr);
