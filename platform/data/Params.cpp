/*
 * Keeps the parameters of a statement in step with its text and holds their typed values.
 * TParams::ParseSQL turns the markers of the text into distinct names, UpdateFromSQL rebuilds the
 * list from them, and values then arrive through the TParam setters or AssignValues. Each
 * parameter is a heap object of its own, so a reference to it survives growth and reordering of
 * the list and ends when the parameter is dropped.
 */
#include "platform/data/Params.h"

#include "platform/data/ParamScanner.h"

namespace {

// The data type a parameter of unknown type takes from a variant value.
TFieldType FieldTypeOfVariant(const Variant &value)
{
    // Word and long word take the next wider type, as 65535 doesn't fit a smallint nor 4294967295
    // an integer. Null and Unassigned fall to the default and give ftUnknown.
    switch (value.VarType() & varTypeMask) {
    case varSmallint:
    case varShortInt:
    case varByte:
        return TFieldType::ftSmallint;
    case varInteger:
    case varWord:
        return TFieldType::ftInteger;
    case varLongWord:
    case varInt64:
    case varUInt64:
        return TFieldType::ftLargeint;
    case varSingle:
    case varDouble:
        return TFieldType::ftFloat;
    case varCurrency:
        return TFieldType::ftCurrency;
    case varDate:
        return TFieldType::ftDateTime;
    case varBoolean:
        return TFieldType::ftBoolean;
    case varString:
    case varUString:
    case varOleStr:
        return TFieldType::ftString;
    default:
        return TFieldType::ftUnknown;
    }
}

} // namespace

TParam::TParam(const QString &name, TFieldType dataType, TParamType paramType)
    : m_name(name), m_dataType(dataType), m_paramType(paramType)
{
}

void TParam::SetValue(const Variant &value)
{
    // A known type stays: after SetValue(5) it is ftInteger, and a later text value is stored
    // unconverted under that type. A Null leaves an unknown type unknown, so the next value can
    // still choose it.
    if (m_dataType == TFieldType::ftUnknown)
        m_dataType = FieldTypeOfVariant(value);
    m_value = value;
    m_bound = true;
}

void TParam::Clear()
{
    // Counts as bound although the value is null, which tells a deliberate null from a parameter
    // that was given nothing.
    m_value = Null();
    m_bound = true;
}

// The getters turn a null value into the default of their type, so a caller that must tell 0 from
// null has to ask IsNull first.
QString TParam::AsString() const { return IsNull() ? QString() : m_value.ToString(); }
int TParam::AsInteger() const { return IsNull() ? 0 : m_value.ToInteger(); }
int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : m_value.ToInt64(); }
bool TParam::AsBoolean() const { return IsNull() ? false : m_value.ToBoolean(); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : m_value.ToDouble(); }
Currency TParam::AsCurrency() const { return IsNull() ? Currency() : m_value.ToCurrency(); }
TDateTime TParam::AsDateTime() const { return IsNull() ? TDateTime() : m_value.ToDateTime(); }
TSQLTimeStamp TParam::AsSQLTimeStamp() const
{
    return IsNull() ? TSQLTimeStamp() : DateTimeToSQLTimeStamp(m_value.ToDateTime());
}
QByteArray TParam::AsBlob() const { return IsNull() ? QByteArray() : m_value.ToByteArray(); }

void TParam::SetTyped(TFieldType type, const Variant &value)
{
    // Unlike SetValue, this replaces the type on each call, so the last typed setter decides it.
    m_dataType = type;
    m_value = value;
    m_bound = true;
}

void TParam::SetAsString(const QString &value) { SetTyped(TFieldType::ftString, value); }
void TParam::SetAsMemo(const QString &value) { SetTyped(TFieldType::ftMemo, value); }
void TParam::SetAsInteger(int value) { SetTyped(TFieldType::ftInteger, value); }
void TParam::SetAsSmallInt(int value) { SetTyped(TFieldType::ftSmallint, value); }
void TParam::SetAsWord(int value) { SetTyped(TFieldType::ftWord, value); }
void TParam::SetAsByte(int value) { SetTyped(TFieldType::ftByte, value); }
void TParam::SetAsLargeInt(int64_t value) { SetTyped(TFieldType::ftLargeint, value); }
void TParam::SetAsBoolean(bool value) { SetTyped(TFieldType::ftBoolean, value); }
void TParam::SetAsFloat(double value) { SetTyped(TFieldType::ftFloat, value); }
void TParam::SetAsCurrency(Currency value) { SetTyped(TFieldType::ftCurrency, value); }
void TParam::SetAsBCD(Currency value) { SetTyped(TFieldType::ftBCD, value); }
void TParam::SetAsFMTBCD(Currency value) { SetTyped(TFieldType::ftFMTBcd, value); }
void TParam::SetAsDate(TDateTime value) { SetTyped(TFieldType::ftDate, value); }
void TParam::SetAsTime(TDateTime value) { SetTyped(TFieldType::ftTime, value); }
void TParam::SetAsDateTime(TDateTime value) { SetTyped(TFieldType::ftDateTime, value); }
void TParam::SetAsSQLTimeStamp(const TSQLTimeStamp &value)
{
    SetTyped(TFieldType::ftTimeStamp, SQLTimeStampToDateTime(value));
}
void TParam::SetAsBlob(const QByteArray &value) { SetTyped(TFieldType::ftBlob, value); }

void TParam::Assign(const TParam &source)
{
    // Takes the name as well; AssignValues puts the target's own name back afterwards.
    m_name = source.m_name;
    m_dataType = source.m_dataType;
    m_paramType = source.m_paramType;
    m_size = source.m_size;
    m_bound = source.m_bound;
    m_secret = source.m_secret;
    m_value = source.m_value;
}

TParam &TParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[static_cast<size_t>(index)];
}

int TParams::IndexOf(const QString &name) const
{
    // CreateParam doesn't look for duplicates, so of two equal names the first is found here and
    // the other is reached through Items.
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TParam *TParams::FindParam(const QString &name) const
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : m_items[static_cast<size_t>(index)].get();
}

TParam &TParams::ParamByName(const QString &name) const
{
    if (TParam *param = FindParam(name))
        return *param;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TParam &TParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    m_items.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return *m_items.back();
}

void TParams::Clear()
{
    m_items.clear();
}

QStringList TParams::ParseSQL(const QString &sql)
{
    QStringList names;
    for (const TParamMarker &marker : ScanParamMarkers(sql)) {
        // The first spelling wins: ":Id" followed by ":ID" yields just Id.
        if (!names.contains(marker.Name, Qt::CaseInsensitive))
            names.append(marker.Name);
    }
    return names;
}

void TParams::UpdateFromSQL(const QString &sql)
{
    std::vector<std::unique_ptr<TParam>> updated;
    for (const QString &name : ParseSQL(sql)) {
        const int old = IndexOf(name);
        if (old >= 0) {
            updated.push_back(std::move(m_items[static_cast<size_t>(old)]));
            updated.back()->SetName(name);
            // The emptied entry must go at once, as the next IndexOf reads the name of the
            // remaining items and would dereference a null pointer. With A, B, C in the list, a
            // text using :C, :a and :D leaves C, A renamed to a, and a new D; B is destroyed when
            // the list is replaced.
            m_items.erase(m_items.begin() + old);
        } else {
            updated.push_back(std::make_unique<TParam>(name, TFieldType::ftUnknown, TParamType::ptInput));
        }
    }
    m_items = std::move(updated);
}

void TParams::AssignValues(const TParams &source)
{
    for (const auto &item : source.m_items) {
        if (TParam *target = FindParam(item->Name())) {
            // A copy, not a reference, because Assign overwrites the name it would refer to.
            const QString name = target->Name();
            target->Assign(*item);
            target->SetName(name);
        }
    }
}
