/*
 * Gives typed access to one column of a data set. Reads go through Value to the data set's active
 * row and writes go through SetValue back to the data set, so what a getter returns depends on the
 * data set's cursor and state. Several typed getters first try StoreOf, which reaches the stored
 * cell without building a Variant, and fall back to Value when the cell has another kind. A null
 * reads as an empty or zero value, so IsNull is needed to tell them apart. CreateFieldOfType picks
 * the field class for a data type.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/data/RowStore.h"

TField::TField(TComponent *owner, TFieldType dataType) : TComponent(owner), m_dataType(dataType)
{
}

TField::~TField()
{
    // Both links are undone while the field still exists: the one to the lookup data set, and the
    // owning data set's entry, which would otherwise point to a destroyed field.
    SetLookupDataSet(nullptr);
    if (m_dataSet)
        m_dataSet->FieldRemoved(this);
}

void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Both data sets are checked before either field list changes, so a refusal by the old or the
    // new one leaves the field where it was.
    if (dataSet)
        dataSet->CheckInactive();
    if (m_dataSet) {
        m_dataSet->CheckInactive();
        m_dataSet->FieldRemoved(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->FieldAdded(this);
}

int TField::Index() const
{
    if (!m_dataSet)
        return -1;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Fields(i) == this)
            return i;
    return -1;
}

void TField::SetFieldKind(TFieldKind kind)
{
    // A field's kind decides whether it holds stored data, so it is fixed while the data set is
    // open. A field without a data set can be changed freely.
    if (m_dataSet)
        m_dataSet->CheckInactive();
    m_fieldKind = kind;
}

void TField::SetLookupDataSet(TDataSet *dataSet)
{
    ReplaceReference(m_lookupDataSet, dataSet);
}

void TField::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The lookup data set can be destroyed before this field; dropping the pointer here keeps the
    // destructor and later calls from using a dead object.
    if (operation == TOperation::opRemove && component == m_lookupDataSet)
        m_lookupDataSet = nullptr;
}

bool TField::GetCanModify() const
{
    if (m_readOnly || !m_dataSet)
        return false;
    if (m_fieldKind == TFieldKind::fkLookup || m_fieldKind == TFieldKind::fkAggregate)
        return false;
    // Just fkData fields depend on the data set being modifiable. A kind other than data, lookup
    // and aggregate can be written even in a read-only data set, as long as the field itself is
    // not read-only.
    return m_fieldKind != TFieldKind::fkData || m_dataSet->CanModify();
}

bool TField::IsNull() const
{
    return VarIsEmptyOrNull(Value());
}

Variant TField::Value() const
{
    // The row comes from ActiveRow at the moment of the call. A field without a data set reads as
    // null, whereas writing to one throws.
    return m_dataSet ? m_dataSet->ReadValue(m_dataSet->ActiveRow(), *this) : Null();
}

void TField::SetValue(const Variant &value)
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    m_dataSet->WriteValue(*this, value);
}

Variant TField::OldValue() const
{
    return m_dataSet ? m_dataSet->OldValueOf(*this) : Null();
}

Variant TField::NewValue() const
{
    // An unassigned Variant means the value was not changed, while Null means it was changed to
    // null. Callers have to keep the two apart, and IsNull does not help, as it looks at Value.
    if (m_dataSet && m_dataSet->NewValueUnchanged(*this))
        return Variant();
    return Value();
}

void TField::SetNewValue(const Variant &value)
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    m_dataSet->WriteNewValue(*this, value);
}

// Returns the store if the data set offers a stored cell for this field and the column holds
// exactly the wanted kind, else null. The row is filled in by StoredCell and is meaningful just
// when the result is not null.
const TRowStore *TField::StoreOf(TCellKind kind, int &row) const
{
    const TRowStore *store = m_dataSet ? m_dataSet->StoredCell(*this, row) : nullptr;
    return store && store->Kind(m_column) == kind ? store : nullptr;
}

QString TField::AsString() const
{
    int row = -1;
    if (const TRowStore *store = StoreOf(TCellKind::Text, row))
        return store->IsNull(row, m_column) ? QString() : store->GetText(row, m_column);
    const Variant value = Value();
    if (VarIsEmptyOrNull(value))
        return QString();
    // Comes before the test for binary types, so a binary field whose value is already text is
    // returned unchanged.
    if (value.VarType() == varString)
        return value.ToString();
    // Latin-1 turns each byte into one character with the same code, so byte 0xE9 becomes U+00E9
    // and no byte is lost or merged as a UTF-8 decoder might do.
    if (m_dataType == TFieldType::ftBlob || m_dataType == TFieldType::ftBytes
        || m_dataType == TFieldType::ftVarBytes || m_dataType == TFieldType::ftGraphic)
        return QString::fromLatin1(value.ToByteArray());
    return value.ToString();
}

int TField::AsInteger() const
{
    int row = -1;
    if (const TRowStore *store = StoreOf(TCellKind::Integer, row)) {
        if (store->IsNull(row, m_column))
            return 0;
        const int64_t value = store->GetInteger(row, m_column);
        // A stored integer can be wider than int. 3000000000 is above 2147483647, so it is not cut
        // down here but goes on to the Variant conversion below, which decides what happens.
        if (value >= INT32_MIN && value <= INT32_MAX)
            return static_cast<int>(value);
    }
    const Variant value = Value();
    return VarIsEmptyOrNull(value) ? 0 : value.ToInteger();
}

int64_t TField::AsLargeInt() const
{
    int row = -1;
    if (const TRowStore *store = StoreOf(TCellKind::Integer, row))
        return store->IsNull(row, m_column) ? 0 : store->GetInteger(row, m_column);
    const Variant value = Value();
    return VarIsEmptyOrNull(value) ? 0 : value.ToInt64();
}

bool TField::AsBoolean() const
{
    int row = -1;
    if (const TRowStore *store = StoreOf(TCellKind::Boolean, row))
        return !store->IsNull(row, m_column) && store->GetInteger(row, m_column) != 0;
    const Variant value = Value();
    return VarIsEmptyOrNull(value) ? false : value.ToBoolean();
}

double TField::AsFloat() const
{
    int row = -1;
    if (const TRowStore *store = StoreOf(TCellKind::Float, row))
        return store->IsNull(row, m_column) ? 0.0 : store->GetDouble(row, m_column);
    const Variant value = Value();
    return VarIsEmptyOrNull(value) ? 0.0 : value.ToDouble();
}

::Currency TField::AsCurrency() const
{
    int row = -1;
    // Money cells are stored as whole currency units in an integer, so the amount is rebuilt
    // without passing through a double and its rounding.
    if (const TRowStore *store = StoreOf(TCellKind::Money, row))
        return store->IsNull(row, m_column) ? ::Currency() : ::Currency::FromUnits(store->GetInteger(row, m_column));
    const Variant value = Value();
    return VarIsEmptyOrNull(value) ? ::Currency() : value.ToCurrency();
}

TDateTime TField::AsDateTime() const
{
    int row = -1;
    if (const TRowStore *store = StoreOf(TCellKind::Date, row))
        return store->IsNull(row, m_column) ? TDateTime() : TDateTime(store->GetDouble(row, m_column));
    const Variant value = Value();
    return VarIsEmptyOrNull(value) ? TDateTime() : value.ToDateTime();
}

TSQLTimeStamp TField::AsSQLTimeStamp() const
{
    // There is no direct path to the store here: the value is converted to a TDateTime first, so
    // the result has no finer precision than that type.
    const Variant value = Value();
    return VarIsEmptyOrNull(value) ? TSQLTimeStamp() : DateTimeToSQLTimeStamp(value.ToDateTime());
}

QByteArray TField::AsBytes() const
{
    const Variant value = Value();
    return VarIsEmptyOrNull(value) ? QByteArray() : value.ToByteArray();
}

void TField::SetAsString(const QString &value)
{
    // An empty text clears a field that does not hold text (a number, a date ...).
    const TCellKind kind = CellKindOf(m_dataType);
    // Example: an empty text sets an integer or date field to null, but a text field gets the
    // empty string itself. Text that is not empty is passed on as it is, and its conversion is
    // left to WriteValue.
    if (value.isEmpty() && kind != TCellKind::Text && kind != TCellKind::Object)
        SetValue(Null());
    else
        SetValue(value);
}

// The typed setters share SetValue, so the error for a field without a data set and the data set's
// own handling of a write apply to them alike.
void TField::SetAsInteger(int value) { SetValue(value); }
void TField::SetAsLargeInt(int64_t value) { SetValue(value); }
void TField::SetAsBoolean(bool value) { SetValue(value); }
void TField::SetAsFloat(double value) { SetValue(value); }
void TField::SetAsCurrency(::Currency value) { SetValue(value); }
void TField::SetAsDateTime(TDateTime value) { SetValue(value); }
// Converted to TDateTime before writing, the counterpart of AsSQLTimeStamp, which reads through
// the same type.
void TField::SetAsSQLTimeStamp(const TSQLTimeStamp &value) { SetValue(SQLTimeStampToDateTime(value)); }
void TField::SetAsBytes(const QByteArray &value) { SetValue(value); }

TStringField::TStringField(TComponent *owner, TFieldType dataType) : TField(owner, dataType)
{
    // A string field starts with size 20; code that needs another length has to set it after
    // construction, also for fields made by CreateFieldOfType.
    SetSize(20);
}

// Creates the field with the given owner but does not attach it to a data set; that takes a
// separate SetDataSet call.
TField *CreateFieldOfType(TFieldType type, TComponent *owner)
{
    using enum TFieldType;
    switch (type) {
    // Where one class serves several data types, the type is passed on so that the field keeps the
    // exact one. Classes that are given just the owner stand for a single type here.
    case ftString: case ftFixedChar: return new TStringField(owner, type);
    case ftWideString: case ftFixedWideChar: return new TWideStringField(owner, type);
    case ftGuid: return new TGuidField(owner);
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftShortint: return new TShortintField(owner);
    case ftByte: return new TByteField(owner);
    case ftLongWord: return new TLongWordField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftSingle: return new TSingleField(owner);
    case ftExtended: return new TExtendedField(owner);
    case ftBCD: return new TBCDField(owner);
    case ftFMTBcd: return new TFMTBCDField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftTimeStamp: case ftOraTimeStamp: return new TSQLTimeStampField(owner, type);
    case ftBytes: return new TBytesField(owner);
    case ftVarBytes: return new TVarBytesField(owner);
    case ftBlob: case ftTypedBinary: case ftOraBlob: return new TBlobField(owner, type);
    case ftMemo: case ftFmtMemo: case ftOraClob: return new TMemoField(owner, type);
    case ftWideMemo: return new TWideMemoField(owner);
    case ftGraphic: return new TGraphicField(owner);
    case ftVariant: return new TVariantField(owner);
    case ftInterface: return new TInterfaceField(owner);
    case ftIDispatch: return new TIDispatchField(owner);
    case ftADT: return new TADTField(owner);
    case ftArray: return new TArrayField(owner);
    case ftReference: return new TReferenceField(owner);
    case ftDataSet: return new TDataSetField(owner);
    // A type without a field class gives null instead of an error, so the caller has to test the
    // result before using it.
    default: return nullptr;
    }
}
