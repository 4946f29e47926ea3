/*
 * Turns groups of tiles into rectangles, with no state kept between calls. LayoutTiles picks one
 * of two routines by orientation. The horizontal one first gives each visible tile a cell, using a
 * fresh TCellGrid per group, and turns cells into pixels only in a second pass, because centring
 * needs the row count of the highest group. The vertical one needs no grid: its tiles are all the
 * same size, so a running count gives row and column in one pass.
 */
#include "platform/ui/TileControl.h"

#include <algorithm>

namespace {

// The cells of one group column block: Rows cells high, as many columns as needed.
class TCellGrid
{
public:
    explicit TCellGrid(int ARows) : m_rows(ARows) {}

    // A cell past the end of m_taken counts as free, so the grid is open to the right. A row
    // outside the grid is refused, which keeps a tile two cells high from running over the bottom
    // of a column.
    bool Free(int ACol, int ARow) const
    {
        if (ARow < 0 || ARow >= m_rows || ACol < 0)
            return false;
        const size_t index = size_t(ACol) * size_t(m_rows) + size_t(ARow);
        return index >= m_taken.size() || !m_taken[index];
    }
    void Take(int ACol, int ARow)
    {
        const size_t index = size_t(ACol) * size_t(m_rows) + size_t(ARow);
        if (index >= m_taken.size())
            m_taken.resize(index + 1, false);
        m_taken[index] = true;
        m_columns = std::max(m_columns, ACol + 1);
        m_rowsUsed = std::max(m_rowsUsed, ARow + 1);
    }
    int Columns() const { return m_columns; }
    int RowsUsed() const { return m_rowsUsed; }

    // The first place, in column order from AStart on, where a tile of ACols × ARows cells
    // fits; it is taken.
    int Place(int AStart, int ACols, int ARows)
    {
        // Positions count down the columns: with 3 rows, position 5 is column 1, row 2. The loop
        // ends only when the tile fits, so ARows must not exceed m_rows.
        for (int position = AStart;; ++position)
        {
            const int col = position / m_rows;
            const int row = position % m_rows;
            bool fits = true;
            for (int c = 0; c < ACols && fits; ++c)
                for (int r = 0; r < ARows && fits; ++r)
                    fits = Free(col + c, row + r);
            if (fits)
            {
                for (int c = 0; c < ACols; ++c)
                    for (int r = 0; r < ARows; ++r)
                        Take(col + c, row + r);
                return position;
            }
        }
    }

private:
    int m_rows;
    std::vector<bool> m_taken;
    int m_columns = 0;
    int m_rowsUsed = 0;
};

TTileLayout LayoutHorizontal(const std::vector<TTileLayoutGroup> &AGroups, const TTileLayoutParams &AParams)
{
    const int cell = AParams.ItemSize;
    const int gap = AParams.ItemIndent;
    const int pitch = std::max(1, cell + gap);
    const int small = std::max(0, (cell - gap) / 2);
    // The gap is added because the last cell has none below it: with cells of 120, a gap of 10 and
    // no indent, a height of 380 gives 390 / 130 = 3 rows.
    const int rows = std::max(1, (AParams.Area.height() - 2 * AParams.IndentVert + gap) / pitch);

    TTileLayout layout;
    layout.Lines = rows;
    layout.Items.resize(AGroups.size());
    layout.Groups.resize(AGroups.size());

    // First pass: cells per tile, per group; second pass: pixels, once the block height is known.
    struct TPlaced
    {
        size_t item;
        int col;
        int row;
        int quarter; // 0 to 3 for a small tile, -1 otherwise
        int cols;
        int rowsSpanned;
    };
    std::vector<std::vector<TPlaced>> placed(AGroups.size());
    std::vector<int> columns(AGroups.size(), 0);
    int blockRows = 0;
    for (size_t g = 0; g < AGroups.size(); ++g)
    {
        layout.Items[g].resize(AGroups[g].Items.size());
        if (!AGroups[g].Visible)
            continue;
        bool extraLarge = false;
        for (const auto &[size, visible] : AGroups[g].Items)
            extraLarge = extraLarge || (visible && size == TTileItemSize::tisExtraLarge);
        // With a single row an extra-large tile would never fit and Place would not return. The
        // extra row is for this group alone; Lines keeps the common value.
        const int groupRows = extraLarge ? std::max(rows, 2) : rows;
        TCellGrid grid(groupRows);
        int start = 0;
        int sharedPosition = -1; // the cell small tiles are sharing
        int quarter = 0;
        for (size_t i = 0; i < AGroups[g].Items.size(); ++i)
        {
            const auto &[size, visible] = AGroups[g].Items[i];
            if (!visible)
                continue;
            if (size == TTileItemSize::tisSmall)
            {
                // A fifth small tile in a row finds quarter at 4 and opens a new cell.
                if (sharedPosition < 0 || quarter == 4)
                {
                    sharedPosition = grid.Place(start, 1, 1);
                    start = sharedPosition;
                    quarter = 0;
                }
                placed[g].push_back({i, sharedPosition / groupRows, sharedPosition % groupRows, quarter++, 1, 1});
                continue;
            }
            sharedPosition = -1;
            const int spanCols = size == TTileItemSize::tisRegular ? 1 : 2;
            const int spanRows = size == TTileItemSize::tisExtraLarge ? 2 : 1;
            const int position = grid.Place(start, spanCols, spanRows);
            // The next search starts here, so gaps before this tile stay empty. With 2 rows, a
            // large tile at position 0 also takes position 2; two regular tiles after it land at 1
            // and 3.
            start = position;
            placed[g].push_back({i, position / groupRows, position % groupRows, -1, spanCols, spanRows});
        }
        columns[g] = grid.Columns();
        blockRows = std::max(blockRows, grid.RowsUsed());
    }

    const int blockHeight = blockRows > 0 ? blockRows * pitch - gap : 0;
    int top = AParams.IndentVert;
    // A block higher than the area would give a negative offset; the maximum holds it at
    // IndentVert.
    if (AParams.CenterVert)
        top = std::max(AParams.IndentVert, (AParams.Area.height() - blockHeight) / 2);

    int left = AParams.IndentHorz;
    bool first = true;
    for (size_t g = 0; g < AGroups.size(); ++g)
    {
        // Empty both for a hidden group and for one without visible tiles; neither adds a
        // GroupIndent.
        if (placed[g].empty())
            continue;
        if (!first)
            left += AParams.GroupIndent;
        first = false;
        QRect bounds;
        for (const TPlaced &tile : placed[g])
        {
            const int x = left + tile.col * pitch;
            const int y = top + tile.row * pitch;
            QRect rect;
            // The right and lower quarters are set back from the cell's far edge, so they line up
            // with regular tiles even when the halving rounds down. A cell of 120 with a gap of 10
            // gives squares of 55 at offsets 0 and 65.
            if (tile.quarter >= 0)
                rect = QRect(x + (tile.quarter % 2 ? cell - small : 0), y + (tile.quarter / 2 ? cell - small : 0),
                             small, small);
            else
                rect = QRect(x, y, tile.cols * pitch - gap, tile.rowsSpanned * pitch - gap);
            layout.Items[g][tile.item] = rect;
            bounds = bounds.united(rect);
        }
        layout.Groups[g] = bounds;
        // Whole columns count, so a lone small tile still makes its group one cell wide.
        left += columns[g] * pitch - gap;
    }
    layout.Content = QSize(left + AParams.IndentHorz, blockHeight + 2 * AParams.IndentVert);
    return layout;
}

TTileLayout LayoutVertical(const std::vector<TTileLayoutGroup> &AGroups, const TTileLayoutParams &AParams)
{
    const int width = AParams.ItemWidth > 0 ? AParams.ItemWidth : AParams.ItemSize;
    const int height = AParams.ItemHeight > 0 ? AParams.ItemHeight : AParams.ItemSize;
    const int gap = AParams.ItemIndent;
    const int perRow =
        std::max(1, (AParams.Area.width() - 2 * AParams.IndentHorz + gap) / std::max(1, width + gap));

    TTileLayout layout;
    layout.Lines = perRow;
    layout.Items.resize(AGroups.size());
    layout.Groups.resize(AGroups.size());
    int top = AParams.IndentVert;
    int right = 0;
    bool first = true;
    for (size_t g = 0; g < AGroups.size(); ++g)
    {
        layout.Items[g].resize(AGroups[g].Items.size());
        if (!AGroups[g].Visible)
            continue;
        int count = 0;
        for (const auto &item : AGroups[g].Items)
            count += item.second ? 1 : 0;
        // Must come before top is moved: the null bounds of an empty group would set top back to 0
        // below.
        if (count == 0)
            continue;
        if (!first)
            top += AParams.GroupIndent;
        first = false;
        int n = 0;
        QRect bounds;
        for (size_t i = 0; i < AGroups[g].Items.size(); ++i)
        {
            if (!AGroups[g].Items[i].second)
                continue;
            // Uses n, the count of visible tiles, rather than i, so hidden tiles leave no hole.
            const QRect rect(AParams.IndentHorz + (n % perRow) * (width + gap), top + (n / perRow) * (height + gap),
                             width, height);
            layout.Items[g][i] = rect;
            bounds = bounds.united(rect);
            ++n;
        }
        layout.Groups[g] = bounds;
        // QRect's right() and bottom() name the last pixel inside, hence the + 1 here and for top.
        right = std::max(right, bounds.right() + 1);
        top = bounds.bottom() + 1;
    }
    layout.Content = QSize(right + AParams.IndentHorz, top + AParams.IndentVert);
    return layout;
}

} // namespace

TTileLayout LayoutTiles(const std::vector<TTileLayoutGroup> &AGroups, const TTileLayoutParams &AParams)
{
    return AParams.Orientation == TTileOrientation::toHorizontal ? LayoutHorizontal(AGroups, AParams)
                                                                  : LayoutVertical(AGroups, AParams);
}
