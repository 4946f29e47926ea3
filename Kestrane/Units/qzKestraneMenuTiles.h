#pragma once

// What the tile menu defines without widgets: the colours of its tiles and the registry values
// of the custom program tiles, which the model reads and runs and the properties dialog edits.

#include "platform/core/Color.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The number of menu item codes (0 to 16) and of custom tiles.
inline constexpr int KestraneMenuItemCount = 17;
inline constexpr int KestraneCustomTileCount = 4;

// The colours a tile is given; End stays clDefault (the tile's own end colour is kept) where it
// would equal Begin.
struct TKestraneTileColor
{
    TColor Begin = clDefault;
    TColor End = clDefault;

    friend bool operator==(const TKestraneTileColor &, const TKestraneTileColor &) = default;
};

struct TKestraneMenuColors
{
    // By item code; empty where the code has no tile.
    std::array<std::optional<TKestraneTileColor>, KestraneMenuItemCount> Items;
    std::array<TKestraneTileColor, KestraneCustomTileCount> Custom;
};

// The colours of the menu's tiles. ADesignBegin holds, by item code, the begin colour the tile
// has before colouring (empty where the code has no tile). A tile that has a colour of its own
// (not clDefault) keeps it. The program tiles (codes 6 to 13) take their fixed pair; every
// other uncoloured tile, in code order, and then the four custom tiles take the next pair of
// the auxiliary palette: the palette advances only when a tile took a pair and wraps after
// its eighth pair.
TKestraneMenuColors KestraneMenuTileColors(
    const std::array<std::optional<TColor>, KestraneMenuItemCount> &ADesignBegin);

// The custom program tiles' registry values, under the current user: key
// "\SOFTWARE\Orvanta\<database name>", for custom tile n - 1 (n = 1 to 4) the string values
// "CustomButton<n>Title" (the caption), "CustomButton<n>FileName" (the program's full path) and
// "CustomButton<n>Parameters" (its command line). Value names compare without regard to case,
// as every name of the registry store does. A tile is shown when its title and file name are
// both non-empty.
enum class TKestraneCustomTileValue { ctvTitle, ctvFileName, ctvParameters };

QString KestraneCustomTileKey(const QString &ADatabaseName);
// AIndex: the custom tile, 0 to 3.
QString KestraneCustomTileValueName(int AIndex, TKestraneCustomTileValue AValue);

// The support hotline numbers the contact tile shows, deployment settings (section [Deployment]
// of the deployment file): contact region 2 has its own number, every other region shares the
// other one.
inline constexpr char16_t ContactHotlineSetting[] = u"ContactHotline";
inline constexpr char16_t ContactHotlineRegion2Setting[] = u"ContactHotlineRegion2";

// The contact tile's text for the contact region: "After hours hotline:", five blanks and the
// region's hotline number (nothing after the blanks when the deployment file lacks it).
QString KestraneContactText(uint8_t ARegion);
