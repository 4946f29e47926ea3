/*
 * Packs typed cells into blocks of rows and converts them to and from Variants. SetColumns works
 * out the layout and has to run before the first AddRow; from then on a row id splits into a block
 * number and a position in that block. The setters keep null bit, word and slot in agreement, and
 * Get, Compare and SameValue test the null bit before they read a value. Text writes also maintain
 * two byte counters, from which SetUtf8Text and CopyFrom decide when to compact the arena.
 */
#include "platform/data/RowStore.h"

#include <algorithm>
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

namespace {
constexpr size_t BlockBytes = 64 * 1024;
constexpr size_t FirstBlockRows = 16;
} // namespace

void TRowStore::SetColumns(const std::vector<TCellKind> &kinds)
{
    Clear();
    m_columns.clear();
    int words = 0;
    int textSlots = 0;
    int objects = 0;
    // Object columns are numbered apart, as their values live in m_objects. Integer, Text, Object,
    // Text gives word indexes 0, 1 and 2 to the first, second and fourth column, slots 0 and 1 to
    // the texts, and object index 0.
    for (TCellKind kind : kinds) {
        if (kind == TCellKind::Object)
            m_columns.push_back({kind, objects++});
        else
            m_columns.push_back({kind, words++, kind == TCellKind::Text ? textSlots++ : 0});
    }
    m_nullWords = (kinds.size() + 63) / 64;
    m_wordStride = m_nullWords + static_cast<size_t>(words);
    m_slotStride = static_cast<size_t>(textSlots);
    m_objectStride = static_cast<size_t>(objects);
    const size_t rowBytes = std::max<size_t>(m_wordStride * sizeof(uint64_t) + m_slotStride * sizeof(QString), 1);
    // Rounds the rows per block down to a power of two, so that a shift and a mask locate a row. A
    // row of 80 bytes fits 819 times into 64 KB; bit_width(819) is 10, so the shift is 9 and a
    // block has 512 rows. A row wider than 64 KB gets a block to itself.
    m_blockShift = static_cast<size_t>(std::bit_width(std::max<size_t>(BlockBytes / rowBytes, 1)) - 1);
    m_blockMask = (size_t(1) << m_blockShift) - 1;
}

int TRowStore::AddRow()
{
    const auto row = static_cast<size_t>(m_rowCount);
    const size_t blockRows = m_blockMask + 1;
    const auto newBlock = [this](size_t rows) {
        return Block{std::make_unique_for_overwrite<uint64_t[]>(rows * m_wordStride),
                     m_slotStride > 0 ? std::make_unique<QString[]>(rows * m_slotStride) : nullptr};
    };
    if (row == 0) {
        m_firstBlockRows = std::min(FirstBlockRows, blockRows);
        m_blocks.push_back(newBlock(m_firstBlockRows));
    } else if ((row & m_blockMask) == 0) {
        // Tested before the growth case because a full-size first block meets both conditions:
        // with 512 rows per block, row 512 equals m_firstBlockRows but needs a new block.
        m_blocks.push_back(newBlock(blockRows));
    } else if (row == m_firstBlockRows) {
        // The first block doubles until it is full size, so a small store stays small.
        const size_t rows = std::min(m_firstBlockRows * 2, blockRows);
        // Growing moves the words and strings of the existing rows, so no reference into a row may
        // be held across AddRow. Row ids stay valid.
        Block grown = newBlock(rows);
        Block &first = m_blocks[0];
        std::copy_n(first.words.get(), m_firstBlockRows * m_wordStride, grown.words.get());
        std::move(first.strings.get(), first.strings.get() + m_firstBlockRows * m_slotStride, grown.strings.get());
        first = std::move(grown);
        m_firstBlockRows = rows;
    }
    uint64_t *words = Words(m_rowCount);
    // The block's words come uninitialised. Data words must start at 0, since a text cell with
    // word 0 is read from its slot and a stray value would be taken for an arena address.
    std::fill_n(words, m_nullWords, ~uint64_t(0));
    std::fill_n(words + m_nullWords, m_wordStride - m_nullWords, uint64_t(0));
    if (m_objectStride > 0)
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
    // Going on would count the row's live arena texts as replaced and give memcpy overlapping
    // areas.
    if (target == source)
        return;
    CopyFrom(target, *this, source);
}

void TRowStore::CopyFrom(int target, const TRowStore &other, int sourceRow)
{
    // Has to run before the memcpy, which overwrites the words and null bits that tell which arena
    // texts the target gives up.
    for (int column = 0; column < ColumnCount(); ++column)
        if (Kind(column) == TCellKind::Text)
            ReleaseArenaText(target, column);
    std::memcpy(Words(target), other.Words(sourceRow), m_wordStride * sizeof(uint64_t));
    for (int column = 0; column < ColumnCount(); ++column) {
        if (Kind(column) != TCellKind::Text)
            continue;
        Slot(target, column) = other.Slot(sourceRow, column);
        // Rows of one store share an arena text; a text of another store is copied.
        if (const uint64_t word = Word(target, column); word && &other != this)
            Word(target, column) = AddToArena(ArenaText(word));
    }
    for (size_t i = 0; i < m_objectStride; ++i)
        m_objects[static_cast<size_t>(target) * m_objectStride + i] =
            other.m_objects[static_cast<size_t>(sourceRow) * m_objectStride + i];
    CompactArenaIfWasteful();
}

void TRowStore::Clear()
{
    m_blocks.clear();
    m_firstBlockRows = 0;
    m_arena.Clear();
    m_arenaBytes = 0;
    m_replacedBytes = 0;
    m_objects.clear();
    m_rowCount = 0;
}

void TRowStore::SetNull(int row, int column)
{
    switch (Kind(column)) {
    case TCellKind::Object:
        Object(row, column) = Variant();
        break;
    case TCellKind::Text:
        // Reads the word and the null bit, so it comes before both change. It just counts; the
        // compaction check waits for the next SetUtf8Text or CopyFrom.
        ReleaseArenaText(row, column);
        Slot(row, column) = QString();
        Word(row, column) = 0;
        break;
    default:
        Word(row, column) = 0;
        break;
    }
    Words(row)[column / 64] |= uint64_t(1) << (column % 64);
}

void TRowStore::SetText(int row, int column, const QString &value)
{
    ReleaseArenaText(row, column);
    Slot(row, column) = value;
    // Word 0 sends readers to the slot. The null bit is cleared even for a null QString, so the
    // cell doesn't become null.
    SetWord(row, column, 0);
}

void TRowStore::SetUtf8Text(int row, int column, QUtf8StringView value)
{
    if (!IsNull(row, column)) { // a null cell has a null slot and no arena text
        ReleaseArenaText(row, column);
        Slot(row, column) = QString();
    }
    // The slot is null by now, which Compare relies on to see that the text is not there.
    SetWord(row, column, AddToArena(value));
    CompactArenaIfWasteful();
}

uint64_t TRowStore::AddToArena(QUtf8StringView text)
{
    // The same sum as in ReleaseArenaText, so that the two totals can be compared: "abc" counts 11
    // bytes in both.
    m_arenaBytes += sizeof(uint64_t) + static_cast<size_t>(text.size());
    return reinterpret_cast<uintptr_t>(m_arena.Add(text));
}

void TRowStore::ReleaseArenaText(int row, int column)
{
    if (const uint64_t word = Word(row, column); word && !IsNull(row, column))
        m_replacedBytes += sizeof(uint64_t) + static_cast<size_t>(ArenaText(word).size());
}

// With 300 KB replaced out of 500 KB the copy runs; with 300 KB out of 700 KB it doesn't yet.
void TRowStore::CompactArena()
{
    const TTextArena old = std::move(m_arena); // keeps the texts alive while they are copied
    m_arenaBytes = 0;
    m_replacedBytes = 0;
    for (int column = 0; column < ColumnCount(); ++column) {
        if (Kind(column) != TCellKind::Text)
            continue;
        // Each cell gets an entry of its own, so rows that shared a text no longer do afterwards.
        for (int row = 0; row < m_rowCount; ++row)
            if (const uint64_t word = Word(row, column); word && !IsNull(row, column))
                Word(row, column) = AddToArena(ArenaText(word));
    }
}

const Variant &TRowStore::GetObject(int row, int column) const
{
    // Objects sit in one vector outside the blocks: with two object columns, index 1 of row 5 is
    // entry 11. AddRow may reallocate the vector, which ends the returned reference.
    return m_objects[static_cast<size_t>(row) * m_objectStride + m_columns[static_cast<size_t>(column)].index];
}

Variant TRowStore::Get(int row, int column) const
{
    if (IsNull(row, column))
        return Null();
    switch (Kind(column)) {
    case TCellKind::Integer: {
        // The Variant's type follows the value: 5 comes back as an int, 3000000000 as a 64-bit
        // integer.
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
    // Each conversion is done before its setter is called, so if it throws, the cell keeps its old
    // value.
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
    case TCellKind::Text: {
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Two QStrings, as a client data set holds them (an arena text leaves its slot null),
        // compared without reading the text words.
        const QString &a = Slot(rowA, column);
        const QString &b = Slot(rowB, column);
        if (!a.isNull() && !b.isNull()) {
            const int order = a.compare(b, cs);
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        return GetStoredText(rowA, column).Compare(GetStoredText(rowB, column), cs);
    }
    case TCellKind::Object: {
        const Variant &a = GetObject(rowA, column);
        const Variant &b = GetObject(rowB, column);
        if (VarIsStr(a) && VarIsStr(b))
            return a.ToString().compare(b.ToString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        // Variants with no order between them are neither below nor above 0 and so end as 0. A
        // result of 0 therefore doesn't prove that SameValue holds.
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
        return GetStoredText(rowA, column) == GetStoredText(rowB, column);
    // Compares bits, so 0.0 and -0.0 differ here although Compare returns 0 for them.
    if (Kind(column) != TCellKind::Object)
        return Word(rowA, column) == Word(rowB, column);
    const Variant &a = GetObject(rowA, column);
    const Variant &b = GetObject(rowB, column);
    // The type has to match too: an integer 1 and a text "1" are different values.
    return a.VarType() == b.VarType() && a.ToQVariant() == b.ToQVariant();
}
