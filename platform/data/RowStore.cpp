#include "platform/data/RowStore.h"

#include <bit>
#include <cstring>

TCellKind CellKindOf(TFieldType type)
{
    using enum TFieldType;
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftLongWord: case ftShortint: case ftByte:
        return TCellKind::Integer;
    case ftBoolean:
        return TCellKind::Boolean;
    case ftFloat: case ftSingle: case ftExtended:
        return TCellKind::Float;
    case ftCurrency: case ftBCD: case ftFMTBcd:
        return TCellKind::Money;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftOraTimeStamp:
        return TCellKind::Date;
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo:
    case ftWideMemo: case ftFmtMemo: case ftGuid:
        return TCellKind::Text;
    default:
        return TCellKind::Object;
    }
}

void TRowStore::SetColumns(const std::vector<TCellKind> &kinds)
{
    Clear();
    m_columns.clear();
    int words = 0;
    int texts = 0;
    int objects = 0;
    for (TCellKind kind : kinds)
        m_columns.push_back({kind, kind == TCellKind::Object ? objects++ : kind == TCellKind::Text ? texts++ : words++});
    m_nullWords = (kinds.size() + 63) / 64;
    m_wordStride = m_nullWords + static_cast<size_t>(words);
    m_textStride = static_cast<size_t>(texts);
    m_objectStride = static_cast<size_t>(objects);
}

int TRowStore::AddRow()
{
    m_words.resize(m_words.size() + m_wordStride, 0);
    uint64_t *words = Words(m_rowCount);
    for (size_t i = 0; i < m_nullWords; ++i)
        words[i] = ~uint64_t(0);
    m_texts.resize(m_texts.size() + m_textStride);
    m_objects.resize(m_objects.size() + m_objectStride);
    return m_rowCount++;
}

int TRowStore::CopyRow(int source)
{
    const int row = AddRow();
    CopyInto(row, source);
    return row;
}

void TRowStore::CopyInto(int target, int source)
{
    if (target == source)
        return;
    CopyFrom(target, *this, source);
}

void TRowStore::CopyFrom(int target, const TRowStore &other, int sourceRow)
{
    std::memcpy(Words(target), other.Words(sourceRow), m_wordStride * sizeof(uint64_t));
    for (size_t i = 0; i < m_textStride; ++i)
        m_texts[static_cast<size_t>(target) * m_textStride + i] =
            other.m_texts[static_cast<size_t>(sourceRow) * m_textStride + i];
    for (size_t i = 0; i < m_objectStride; ++i)
        m_objects[static_cast<size_t>(target) * m_objectStride + i] =
            other.m_objects[static_cast<size_t>(sourceRow) * m_objectStride + i];
}

void TRowStore::Clear()
{
    m_words.clear();
    m_texts.clear();
    m_objects.clear();
    m_rowCount = 0;
}

void TRowStore::SetNull(int row, int column)
{
    Words(row)[column / 64] |= uint64_t(1) << (column % 64);
    if (Kind(column) == TCellKind::Object)
        Object(row, column) = Variant();
    else if (Kind(column) == TCellKind::Text)
        Text(row, column) = QString();
    else
        Word(row, column) = 0;
}

double TRowStore::GetDouble(int row, int column) const
{
    return std::bit_cast<double>(Word(row, column));
}

const Variant &TRowStore::GetObject(int row, int column) const
{
    return m_objects[static_cast<size_t>(row) * m_objectStride + m_columns[static_cast<size_t>(column)].index];
}

Variant TRowStore::Get(int row, int column) const
{
    if (IsNull(row, column))
        return Null();
    switch (Kind(column)) {
    case TCellKind::Integer: {
        const int64_t value = GetInteger(row, column);
        if (value >= INT32_MIN && value <= INT32_MAX)
            return Variant(static_cast<int>(value));
        return Variant(value);
    }
    case TCellKind::Boolean:
        return Variant(Word(row, column) != 0);
    case TCellKind::Float:
        return Variant(GetDouble(row, column));
    case TCellKind::Money:
        return Variant(Currency::FromUnits(GetInteger(row, column)));
    case TCellKind::Date:
        return Variant(TDateTime(GetDouble(row, column)));
    case TCellKind::Text:
        return GetText(row, column);
    case TCellKind::Object:
        return GetObject(row, column);
    }
    return Null();
}

void TRowStore::Set(int row, int column, const Variant &value)
{
    if (VarIsEmptyOrNull(value)) {
        SetNull(row, column);
        return;
    }
    switch (Kind(column)) {
    case TCellKind::Integer:
        SetInteger(row, column, value.ToInt64());
        break;
    case TCellKind::Boolean:
        SetBoolean(row, column, value.ToBoolean());
        break;
    case TCellKind::Float:
        SetDouble(row, column, value.ToDouble());
        break;
    case TCellKind::Money:
        SetMoney(row, column, value.ToCurrency());
        break;
    case TCellKind::Date:
        SetDate(row, column, value.ToDateTime());
        break;
    case TCellKind::Text:
        SetText(row, column, value.ToString());
        break;
    case TCellKind::Object:
        Object(row, column) = value;
        ClearNull(row, column);
        break;
    }
}

int TRowStore::Compare(int rowA, int rowB, int column, bool caseInsensitive) const
{
    const bool nullA = IsNull(rowA, column);
    const bool nullB = IsNull(rowB, column);
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    switch (Kind(column)) {
    case TCellKind::Integer:
    case TCellKind::Money:
    case TCellKind::Boolean: {
        const int64_t a = GetInteger(rowA, column);
        const int64_t b = GetInteger(rowB, column);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case TCellKind::Float:
    case TCellKind::Date: {
        const double a = GetDouble(rowA, column);
        const double b = GetDouble(rowB, column);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case TCellKind::Text:
        return GetText(rowA, column).compare(GetText(rowB, column),
                                             caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    case TCellKind::Object: {
        const Variant &a = GetObject(rowA, column);
        const Variant &b = GetObject(rowB, column);
        if (VarIsStr(a) && VarIsStr(b))
            return a.ToString().compare(b.ToString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        const std::partial_ordering order = a <=> b;
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    }
    return 0;
}

bool TRowStore::SameValue(int rowA, int rowB, int column) const
{
    if (IsNull(rowA, column) || IsNull(rowB, column))
        return IsNull(rowA, column) == IsNull(rowB, column);
    if (Kind(column) == TCellKind::Text)
        return GetText(rowA, column) == GetText(rowB, column);
    if (Kind(column) != TCellKind::Object)
        return Word(rowA, column) == Word(rowB, column);
    const Variant &a = GetObject(rowA, column);
    const Variant &b = GetObject(rowB, column);
    return a.VarType() == b.VarType() && a.ToQVariant() == b.ToQVariant();
}
