#pragma once

#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

// How a column's values are kept in a row: fixed-size kinds in one 64-bit word of the
// row (no heap allocation per cell), text as a QString, everything else as a Variant.
enum class TCellKind : uint8_t { Integer, Boolean, Float, Money, Date, Text, Object };

// The storage kind of a field type.
TCellKind CellKindOf(TFieldType type);

// The rows of a data set, packed: each row is a run of 64-bit words (null bits, then one
// word per fixed-size column), a run of QString cells (one per text column) and a run of
// Variant cells (one per other column). Rows
// are addressed by a stable id; the store only grows while the data set is open.
class TRowStore
{
public:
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
    void SetText(int row, int column, QString value)
    {
        Text(row, column) = std::move(value);
        ClearNull(row, column);
    }

    // Direct access to fixed-size cells (the cell must not be null).
    int64_t GetInteger(int row, int column) const { return static_cast<int64_t>(Word(row, column)); }
    double GetDouble(int row, int column) const;
    const Variant &GetObject(int row, int column) const;
    const QString &GetText(int row, int column) const
    {
        return m_texts[static_cast<size_t>(row) * m_textStride + m_columns[static_cast<size_t>(column)].index];
    }

    // Orders two cells of one column: null first, then by value; text optionally without
    // regard to case. Returns <0, 0 or >0.
    int Compare(int rowA, int rowB, int column, bool caseInsensitive) const;
    // The cells of a column in two rows are the same value (both null counts as same).
    bool SameValue(int rowA, int rowB, int column) const;

private:
    struct Column
    {
        TCellKind kind;
        int index; // word index after the null words, text index or object index
    };

    const uint64_t *Words(int row) const { return &m_words[static_cast<size_t>(row) * m_wordStride]; }
    uint64_t *Words(int row) { return &m_words[static_cast<size_t>(row) * m_wordStride]; }
    uint64_t Word(int row, int column) const
    {
        return Words(row)[m_nullWords + m_columns[static_cast<size_t>(column)].index];
    }
    uint64_t &Word(int row, int column)
    {
        return Words(row)[m_nullWords + m_columns[static_cast<size_t>(column)].index];
    }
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
    QString &Text(int row, int column)
    {
        return m_texts[static_cast<size_t>(row) * m_textStride + m_columns[static_cast<size_t>(column)].index];
    }

    std::vector<Column> m_columns;
    size_t m_nullWords = 0;
    size_t m_wordStride = 0;
    size_t m_textStride = 0;
    size_t m_objectStride = 0;
    int m_rowCount = 0;
    std::vector<uint64_t> m_words;
    std::vector<QString> m_texts;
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
    void SetText(int column, QString value) { m_store->SetText(m_row, column, std::move(value)); }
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
