#pragma once

#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"
#include "platform/data/TextArena.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

// How a column's values are kept in a row: fixed-size kinds in one 64-bit word of the
// row, text in a word and a QString slot (see TRowStore), everything else as a Variant.
enum class TCellKind : uint8_t { Integer, Boolean, Float, Money, Date, Text, Object };

// The storage kind of a field type.
TCellKind CellKindOf(TFieldType type);

// The rows of a data set, packed: each row is a run of 64-bit words (null bits, then one
// word per fixed-size or text column), a run of QString slots (one per text column) and a
// run of Variant cells (one per other column). Rows live in blocks of up to 64 KB, so
// adding a row never moves the others.
//
// A text is kept as it arrives (see TStoredText): a QString given by the caller stays in
// the cell's slot, shared; UTF-8 from the embedded database goes to the store's text
// arena and the cell's word points to it, so filling a store from a query costs a few
// allocations per block rather than one per cell, and a text is decoded when it is read.
// Arena texts that were replaced stay until they outweigh the live ones; then the live
// ones are copied to a fresh arena (memory stays bounded however often cells change).
//
// Rows are addressed by a stable id; the store only grows while the data set is open.
class TRowStore
{
public:
    TRowStore() = default;
    TRowStore(const TRowStore &) = delete;
    TRowStore &operator=(const TRowStore &) = delete;

    // Sets the columns (by storage kind) of an empty store.
    void SetColumns(const std::vector<TCellKind> &kinds);
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    TCellKind Kind(int column) const { return m_columns[static_cast<size_t>(column)].kind; }

    // A new row with every cell null.
    int AddRow();
    // A new row with the cells of 'source'.
    int CopyRow(int source);
    void CopyInto(int target, int source);
    // Copies a row of another store with the same columns into a row of this one.
    void CopyFrom(int target, const TRowStore &other, int sourceRow);
    int RowCount() const { return m_rowCount; }
    // Drops every row (the columns stay).
    void Clear();

    bool IsNull(int row, int column) const
    {
        return (Words(row)[column / 64] >> (column % 64) & 1U) != 0;
    }
    void SetNull(int row, int column);

    // The cell as a Variant (Null when null); dates as TDateTime, money as Currency.
    Variant Get(int row, int column) const;
    // Stores a value converted to the column's kind; Null or Unassigned makes it null.
    void Set(int row, int column, const Variant &value);
    // Store a value already in the column's kind (Integer, Boolean, Float, Money, Date,
    // Text) and clear the null bit.
    void SetInteger(int row, int column, int64_t value) { SetWord(row, column, static_cast<uint64_t>(value)); }
    void SetBoolean(int row, int column, bool value) { SetWord(row, column, value ? 1 : 0); }
    void SetDouble(int row, int column, double value) { SetWord(row, column, std::bit_cast<uint64_t>(value)); }
    void SetMoney(int row, int column, Currency value) { SetInteger(row, column, value.Units()); }
    void SetDate(int row, int column, TDateTime value) { SetDouble(row, column, value.Value()); }
    void SetText(int row, int column, const QString &value);
    // A text given as UTF-8; kept as it is and decoded when read.
    void SetUtf8Text(int row, int column, QUtf8StringView value);

    // Direct access to the cells (the cell must not be null).
    int64_t GetInteger(int row, int column) const { return static_cast<int64_t>(Word(row, column)); }
    double GetDouble(int row, int column) const { return std::bit_cast<double>(Word(row, column)); }
    const Variant &GetObject(int row, int column) const;
    // The text of a cell without decoding it (valid until the store changes).
    TStoredText GetStoredText(int row, int column) const
    {
        if (const uint64_t word = Word(row, column))
            return TStoredText(ArenaText(word));
        return TStoredText(Slot(row, column));
    }
    QString GetText(int row, int column) const { return GetStoredText(row, column).ToString(); }

    // Orders two cells of one column: null first, then by value; text optionally without
    // regard to case. Returns <0, 0 or >0.
    int Compare(int rowA, int rowB, int column, bool caseInsensitive) const;
    // The cells of a column in two rows are the same value (both null counts as same).
    bool SameValue(int rowA, int rowB, int column) const;

private:
    struct Column
    {
        TCellKind kind;
        int index;    // word index after the null words, or object index
        int slot = 0; // QString slot of a text column
    };
    struct Block
    {
        std::unique_ptr<uint64_t[]> words;
        std::unique_ptr<QString[]> strings;
    };

    const Block &BlockOf(int row) const { return m_blocks[static_cast<size_t>(row) >> m_blockShift]; }
    size_t InBlock(int row) const { return static_cast<size_t>(row) & m_blockMask; }
    const uint64_t *Words(int row) const { return BlockOf(row).words.get() + InBlock(row) * m_wordStride; }
    uint64_t *Words(int row) { return BlockOf(row).words.get() + InBlock(row) * m_wordStride; }
    uint64_t Word(int row, int column) const
    {
        return Words(row)[m_nullWords + m_columns[static_cast<size_t>(column)].index];
    }
    uint64_t &Word(int row, int column)
    {
        return Words(row)[m_nullWords + m_columns[static_cast<size_t>(column)].index];
    }
    // A text cell's QString; its word is 0 when the text is there.
    size_t SlotIndex(int row, int column) const
    {
        return InBlock(row) * m_slotStride + static_cast<size_t>(m_columns[static_cast<size_t>(column)].slot);
    }
    const QString &Slot(int row, int column) const { return BlockOf(row).strings[SlotIndex(row, column)]; }
    QString &Slot(int row, int column) { return BlockOf(row).strings[SlotIndex(row, column)]; }
    void ClearNull(int row, int column) { Words(row)[column / 64] &= ~(uint64_t(1) << (column % 64)); }
    void SetWord(int row, int column, uint64_t value)
    {
        Word(row, column) = value;
        ClearNull(row, column);
    }
    Variant &Object(int row, int column)
    {
        return m_objects[static_cast<size_t>(row) * m_objectStride + m_columns[static_cast<size_t>(column)].index];
    }
    // A text cell's word: 0 for the text in its slot, else the address of its arena entry.
    static QUtf8StringView ArenaText(uint64_t word)
    {
        return TTextArena::Text(reinterpret_cast<const uint64_t *>(word));
    }
    uint64_t AddToArena(QUtf8StringView text);
    // Counts a text cell's arena text as replaced, before it is overwritten.
    void ReleaseArenaText(int row, int column);
    // Copies the live arena texts to a fresh arena once the replaced ones are at least
    // 256 KB and half of it. Rows sharing a text count it as replaced when one of them
    // changes, so this can run early; it never runs late.
    void CompactArenaIfWasteful()
    {
        if (m_replacedBytes >= 256 * 1024 && m_replacedBytes * 2 >= m_arenaBytes)
            CompactArena();
    }
    void CompactArena();

    std::vector<Column> m_columns;
    size_t m_nullWords = 0;
    size_t m_wordStride = 0;
    size_t m_slotStride = 0;
    size_t m_objectStride = 0;
    size_t m_blockShift = 0; // a block holds 2^m_blockShift rows
    size_t m_blockMask = 0;
    size_t m_firstBlockRows = 0; // block 0 grows up to a full block
    int m_rowCount = 0;
    std::vector<Block> m_blocks;
    TTextArena m_arena;
    size_t m_arenaBytes = 0;    // bytes stored in the arena since it was last cleaned up
    size_t m_replacedBytes = 0; // of which replaced or nulled since
    std::vector<Variant> m_objects;
};

// A row that a data set appends while it opens, for a row source to write (see
// TFetchedCells): each cell in its column's storage kind, so a driver stores a fetched
// value without building a Variant for it. Every cell starts null. Columns are those of
// the data set's field definitions (ColumnCount); a source writes no others.
class TFetchedRow
{
public:
    TFetchedRow(TRowStore &store, int row, int columnCount) : m_store(&store), m_row(row), m_columnCount(columnCount) {}

    int Row() const { return m_row; }
    int ColumnCount() const { return m_columnCount; }
    TCellKind Kind(int column) const { return m_store->Kind(column); }

    void SetInteger(int column, int64_t value) { m_store->SetInteger(m_row, column, value); }
    void SetBoolean(int column, bool value) { m_store->SetBoolean(m_row, column, value); }
    void SetDouble(int column, double value) { m_store->SetDouble(m_row, column, value); }
    void SetMoney(int column, Currency value) { m_store->SetMoney(m_row, column, value); }
    void SetDate(int column, TDateTime value) { m_store->SetDate(m_row, column, value); }
    void SetText(int column, const QString &value) { m_store->SetText(m_row, column, value); }
    void SetUtf8Text(int column, QUtf8StringView value) { m_store->SetUtf8Text(m_row, column, value); }
    // Any value, converted to the column's kind as an edit converts it.
    void Set(int column, const Variant &value) { m_store->Set(m_row, column, value); }

private:
    TRowStore *m_store;
    int m_row;
    int m_columnCount;
};

// The cells of one fetched row as its source holds them (TDataSet::AppendFetchedRow). A
// driver implements it over its own row buffer, so the values go into the packed row
// without a Variant each.
class TFetchedCells
{
public:
    virtual void WriteTo(TFetchedRow &row) const = 0;

protected:
    ~TFetchedCells() = default;
};

// Cells given as values in column order: missing ones stay null, extra ones are ignored.
class TFetchedValues final : public TFetchedCells
{
public:
    explicit TFetchedValues(const QList<Variant> &values) : m_values(values) {}
    void WriteTo(TFetchedRow &row) const override
    {
        const int count = std::min(static_cast<int>(m_values.size()), row.ColumnCount());
        for (int column = 0; column < count; ++column)
            row.Set(column, m_values[column]);
    }

private:
    const QList<Variant> &m_values;
};
