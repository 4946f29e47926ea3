/*
 * Checks the arithmetic that turns groups of tiles into rectangles, first through LayoutTiles
 * alone and then through a TTileControl that sizes itself. MenuGroups describes one menu that
 * feeds the three tests, so the widths 675 and 540 expected of the control are those of the first
 * two cases in the table. A case passes groups and settings in and compares a rectangle per tile
 * and the total size to the pixel, so a change in rounding or in the order of placement shows up
 * as a shifted tile.
 */
#include "platform/ui/TileControl.h"

#include <gtest/gtest.h>

#include <QRect>

#include <string>
#include <vector>

namespace {

using S = TTileItemSize;
// In the horizontal cases a small tile takes a quarter of a cell, a regular one a cell, a large
// one two cells side by side, an extra-large one two by two. Cells of 100 with gaps of 10 give 45,
// 100, 210 by 100 and 210 by 210.
constexpr S Sm = S::tisSmall;
constexpr S Rg = S::tisRegular;
constexpr S Lg = S::tisLarge;
constexpr S XL = S::tisExtraLarge;

struct TTile
{
    S Size;
    bool Visible = true;
};

TTileLayoutGroup Group(std::vector<TTile> ATiles, bool AVisible = true)
{
    TTileLayoutGroup group;
    group.Visible = AVisible;
    // Hidden tiles are added too, so that a tile's index still matches its place in the expected
    // rectangles.
    for (const TTile &tile : ATiles)
        group.Items.emplace_back(tile.Size, tile.Visible);
    return group;
}

// The tile menu's settings: tiles of 115, 10 apart, groups 20 apart, indents 20 and 2,
// content centred in a height of 540.
TTileLayoutParams MenuParams()
{
    TTileLayoutParams params;
    params.ItemSize = 115;
    params.ItemIndent = 10;
    params.GroupIndent = 20;
    params.IndentHorz = 20;
    params.IndentVert = 2;
    // Four rows need 4 * 115 + 3 * 10 + 2 * 2 = 494. Half of the 46 left over plus the indent of 2
    // puts the first row at y 25.
    params.CenterVert = true;
    // Only the height limits a horizontal layout. The width is a result, so 0 does no harm here.
    params.Area = QSize(0, 540);
    return params;
}

// Programs: Booking, Marketing, Hotel Setup, Night Audit, Cashier, Management, Reports, New
// version. Auxiliary: Contact, Custom2, Custom3, Login, Orvanta Email, Custom0, Keyboard,
// Custom1, Exit (Custom2 and Custom3 hidden). Service: eight small tiles.
std::vector<TTileLayoutGroup> MenuGroups(bool AServiceVisible = true)
{
    return {Group(std::vector<TTile>(8, {Rg})),
            Group({{XL}, {Sm, false}, {Sm, false}, {Rg}, {Rg}, {Sm}, {Sm}, {Sm}, {Rg}}),
            Group(std::vector<TTile>(8, {Sm}), AServiceVisible)};
}

// No outer indents or centring are set, so a case can be checked by head: the second cell starts
// at 110, and a new group 30 after the end of the one before.
TTileLayoutParams Plain(int AHeight, int AGroupIndent = 30)
{
    TTileLayoutParams params;
    params.ItemSize = 100;
    params.ItemIndent = 10;
    params.GroupIndent = AGroupIndent;
    params.Area = QSize(0, AHeight);
    return params;
}

struct TLayoutCase
{
    std::string Name;
    std::vector<TTileLayoutGroup> Groups;
    TTileLayoutParams Params;
    // Per group, per tile; a null rectangle for a tile that takes no room.
    std::vector<std::vector<QRect>> Expected;
    // Counts whole cells and the outer indents: the fifth small tile ends at 155, yet the width is
    // 210, where its cell ends.
    int ContentWidth;
    int ContentHeight;
};

TEST(TileLayoutTest, WhereTheTilesStand)
{
    const QRect none;
    // The menu's service group is at x 540; its small tiles are 52 square.
    std::vector<QRect> service;
    // The remainder picks the column in the cell and the quotient the row. Half of 115 - 10 is 52
    // rounded down, and the second tile starts at 115 - 52 = 63, not 62, to end flush with the
    // cell. Cell 1, quarter 1 gives 603, 150.
    for (int cell = 0; cell < 2; ++cell)
        for (int quarter = 0; quarter < 4; ++quarter)
            service.emplace_back(540 + (quarter % 2) * 63, 25 + cell * 125 + (quarter / 2) * 63, 52, 52);

    // Here the width limits: 3 + 109 + 4 + 109 + 3 = 228 fits into 230, so two tiles stand in a
    // row. The second row ends at 52 + 40 = 92, and the group indent of 8 puts the next group at
    // 100. With a width and height of their own, even large tiles take one place each.
    TTileLayoutParams tileBar;
    tileBar.Orientation = TTileOrientation::toVertical;
    tileBar.ItemWidth = 109;
    tileBar.ItemHeight = 40;
    tileBar.IndentHorz = 3;
    tileBar.IndentVert = 8;
    tileBar.ItemIndent = 4;
    tileBar.GroupIndent = 8;
    tileBar.Area = QSize(230, 0);

    // Tiles fill a column downwards before the next one starts, passing over cells a bigger tile
    // covers. In the menu's second group three small tiles share the cell at 405, 275; its last
    // quarter stays empty because the regular tile after them goes to the cell below. Where a
    // middle group is hidden, the third stands at 100 + 30 = 130; an indent counted twice would
    // give 160.
    const std::vector<TLayoutCase> cases = {
        {"menu at 540: two columns of four programs, the contact tile two by two, small tiles four to a cell",
         MenuGroups(),
         MenuParams(),
         {{QRect(20, 25, 115, 115), QRect(20, 150, 115, 115), QRect(20, 275, 115, 115), QRect(20, 400, 115, 115),
           QRect(145, 25, 115, 115), QRect(145, 150, 115, 115), QRect(145, 275, 115, 115),
           QRect(145, 400, 115, 115)},
          {QRect(280, 25, 240, 240), none, none, QRect(280, 275, 115, 115), QRect(280, 400, 115, 115),
           QRect(405, 275, 52, 52), QRect(468, 275, 52, 52), QRect(405, 338, 52, 52), QRect(405, 400, 115, 115)},
          service},
         675,
         494},
        {"menu without its service group",
         MenuGroups(false),
         MenuParams(),
         {{QRect(20, 25, 115, 115), QRect(20, 150, 115, 115), QRect(20, 275, 115, 115), QRect(20, 400, 115, 115),
           QRect(145, 25, 115, 115), QRect(145, 150, 115, 115), QRect(145, 275, 115, 115),
           QRect(145, 400, 115, 115)},
          {QRect(280, 25, 240, 240), none, none, QRect(280, 275, 115, 115), QRect(280, 400, 115, 115),
           QRect(405, 275, 52, 52), QRect(468, 275, 52, 52), QRect(405, 338, 52, 52), QRect(405, 400, 115, 115)},
          std::vector<QRect>(8, none)},
         540,
         494},
        {"a large tile beside a regular one in a row of one",
         {Group({{Lg}, {Rg}})},
         Plain(100),
         {{QRect(0, 0, 210, 100), QRect(220, 0, 100, 100)}},
         320,
         100},
        {"a regular tile under a large one in a column of two",
         {Group({{Lg}, {Rg}, {Rg}})},
         Plain(210),
         {{QRect(0, 0, 210, 100), QRect(0, 110, 100, 100), QRect(110, 110, 100, 100)}},
         210,
         210},
        {"four small tiles share one cell in reading order, a fifth starts the next",
         {Group({{Sm}, {Sm}, {Sm}, {Sm}, {Sm}})},
         Plain(100),
         {{QRect(0, 0, 45, 45), QRect(55, 0, 45, 45), QRect(0, 55, 45, 45), QRect(55, 55, 45, 45),
           QRect(110, 0, 45, 45)}},
         210,
         100},
        {"a regular tile closes the cell small tiles share",
         {Group({{Sm}, {Rg}, {Sm}})},
         Plain(100),
         {{QRect(0, 0, 45, 45), QRect(110, 0, 100, 100), QRect(220, 0, 45, 45)}},
         320,
         100},
        {"a hidden tile takes no room",
         {Group({{Rg}, {Rg, false}, {Rg}})},
         Plain(100),
         {{QRect(0, 0, 100, 100), none, QRect(110, 0, 100, 100)}},
         210,
         100},
        {"a hidden group takes no room, nor its indent",
         {Group({{Rg}}), Group({{Rg}}, false), Group({{Rg}})},
         Plain(100),
         {{QRect(0, 0, 100, 100)}, {none}, {QRect(130, 0, 100, 100)}},
         230,
         100},
        {"a group whose tiles are all hidden takes no room",
         {Group({{Rg}}), Group({{Rg, false}}), Group({{Rg}})},
         Plain(100),
         {{QRect(0, 0, 100, 100)}, {none}, {QRect(130, 0, 100, 100)}},
         230,
         100},
        {"an extra-large tile in a height of one row still takes two",
         {Group({{XL}})},
         Plain(100),
         {{QRect(0, 0, 210, 210)}},
         210,
         210},
        {"the tile bar: two tiles to a row, groups under each other",
         {Group({{Lg}, {Lg}, {Lg}}), Group({{Lg}})},
         tileBar,
         {{QRect(3, 8, 109, 40), QRect(116, 8, 109, 40), QRect(3, 52, 109, 40)}, {QRect(3, 100, 109, 40)}},
         228,
         148},
    };
    for (const TLayoutCase &c : cases)
    {
        const TTileLayout layout = LayoutTiles(c.Groups, c.Params);
        // The sizes must agree before they are used for indexing, so a mismatch ends the test,
        // while a wrong rectangle lets the other tiles be compared.
        ASSERT_EQ(layout.Items.size(), c.Expected.size()) << c.Name;
        for (size_t g = 0; g < c.Expected.size(); ++g)
        {
            ASSERT_EQ(layout.Items[g].size(), c.Expected[g].size()) << c.Name;
            for (size_t i = 0; i < c.Expected[g].size(); ++i)
                EXPECT_EQ(layout.Items[g][i], c.Expected[g][i]) << c.Name << ": group " << g << ", tile " << i;
        }
        EXPECT_EQ(layout.Content, QSize(c.ContentWidth, c.ContentHeight)) << c.Name;
    }
}

TEST(TileLayoutTest, RowsFollowTheHeight)
{
    // As many rows as fit, but at least one: 494 just holds four, 493 only three, and 50 and 0
    // hold none but still get one.
    const std::vector<std::pair<int, int>> cases = {{540, 4}, {493, 3}, {494, 4}, {50, 1}, {0, 1}};
    for (const auto &[height, rows] : cases)
    {
        TTileLayoutParams params = MenuParams();
        params.Area = QSize(0, height);
        EXPECT_EQ(LayoutTiles(MenuGroups(), params).Lines, rows) << height;
    }
}

TEST(TileLayoutTest, AutoSizeWidthFollowsAHiddenGroup)
{
    TTileControl control;
    // The height of 540 gives four rows as in the table. The width of 100 must be replaced by auto
    // size.
    control.resize(100, 540);
    control.BeginUpdate();
    control.SetItemSize(115);
    control.SetItemIndent(10);
    control.SetGroupIndent(20);
    control.SetIndentHorz(20);
    control.SetIndentVert(2);
    control.SetCenterVert(true);
    const std::vector<TTileLayoutGroup> groups = MenuGroups();
    for (const TTileLayoutGroup &g : groups)
    {
        TTileGroup *group = control.CreateGroup();
        for (const auto &[size, visible] : g.Items)
            group->CreateItem(size)->SetVisible(visible);
    }
    control.SetAutoSize(true);
    control.EndUpdate();
    EXPECT_EQ(control.width(), 675);
    // No update block is open now, so the width must follow at once: a column of 115 and an indent
    // of 20 go, 675 - 135 = 540.
    control.Group(2)->SetVisible(false);
    EXPECT_EQ(control.width(), 540);
    EXPECT_EQ(control.GetItemRect(control.Group(2)->Item(0)), QRect());
    control.Group(2)->SetVisible(true);
    EXPECT_EQ(control.width(), 675);
    EXPECT_EQ(control.GetItemRect(control.Group(2)->Item(1)), QRect(603, 25, 52, 52));
}

} // namespace
