#pragma once

#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"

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
