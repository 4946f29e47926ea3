/*
 * Pins the values the menu tiles are built from: the colour pair of each tile, the registry key
 * and value names of the custom tiles, and the hotline text per region. The colour tests feed a
 * design array to KestraneMenuTileColors, where an empty entry means no tile, clDefault a tile
 * still to be coloured, and another value a colour to keep. Uncoloured auxiliary tiles draw pairs
 * from one palette in code order, and the custom tiles carry on where those stop.
 */
#include "Kestrane/Units/qzKestraneMenuTiles.h"

#include "Kestrane/Units/qzKestraneAPI.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using TDesign = std::array<std::optional<TColor>, KestraneMenuItemCount>;

// The menu's own tiles: the exit tile with its design colour, the other mapped tiles uncoloured.
TDesign MenuDesign()
{
    TDesign design;
    design[kmiExit] = 0x004A3E3A;
    for (uint8_t code : {kmiClock, kmiContact, kmiKeyboard, kmiMail})
        design[code] = clDefault;
    // This loop relies on the codes from kmiBooking to kmiNewVersion being contiguous; a code
    // inserted between them would become a tile here too.
    for (int code = kmiBooking; code <= kmiNewVersion; ++code)
        design[size_t(code)] = clDefault;
    return design;
}

TEST(KestraneMenuTileColors, MenuTilesTakeTheFixedPairsAndThePaletteInOrder)
{
    const TKestraneMenuColors colors = KestraneMenuTileColors(MenuDesign());

    struct Case
    {
        uint8_t Code;
        TKestraneTileColor Expected;
    };
    const Case cases[] = {
        {kmiExit, {0x004A3E3A, clDefault}},
        {kmiClock, {0x00C6B802, clDefault}},
        {kmiContact, {0x00EC7226, 0x00EF8D2E}},
        {kmiKeyboard, {0x00C73F79, clDefault}},
        {kmiMail, {0x00CC9124, clDefault}},
        {kmiBooking, {0x00D77800, clDefault}},
        {kmiCashier, {0x007900C0, clDefault}},
        {kmiMarketing, {0x00C246B1, clDefault}},
        {kmiManagement, {0x005648E7, clDefault}},
        {kmiHotelSetup, {0x0000B9FF, clDefault}},
        {kmiReports, {0x0052B44E, clDefault}},
        {kmiNightAudit, {0x00D88B8E, clDefault}},
        {kmiNewVersion, {0x00018CFF, clDefault}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Code));
        ASSERT_TRUE(colors.Items[c.Code].has_value());
        EXPECT_EQ(*colors.Items[c.Code], c.Expected);
    }
    // The design leaves these four entries empty, and an empty entry must stay empty instead of
    // drawing a pair.
    for (uint8_t code : {kmiClockNoTile, kmiCustomRun, kmiService, kmiCustomEdit})
        EXPECT_FALSE(colors.Items[code].has_value()) << int(code);

    const TKestraneTileColor custom[] = {
        {0x003D19AC, clDefault}, {0x002647D2, 0x002E57DC}, {0x00008A00, 0x0000A600}, {0x00B24A09, 0x00C45B0A}};
    // The clock, contact, keyboard and mail tiles used pairs one to four, so the custom tiles get
    // pairs five to eight.
    for (int i = 0; i < KestraneCustomTileCount; ++i)
        EXPECT_EQ(colors.Custom[size_t(i)], custom[i]) << i;
}

TEST(KestraneMenuTileColors, PaletteAdvancesOnlyForTilesThatTookAPairAndWraps)
{
    // A coloured login tile keeps its colour and does not use up a pair; with every code
    // uncoloured the palette wraps after its eighth pair.
    TDesign design = MenuDesign();
    design[kmiClock] = 0x00123456;
    TKestraneMenuColors colors = KestraneMenuTileColors(design);
    EXPECT_EQ(*colors.Items[kmiClock], (TKestraneTileColor{0x00123456, clDefault}));
    EXPECT_EQ(colors.Items[kmiContact]->Begin, TColor(0x00C6B802));
    // With the clock out of the draw, contact, keyboard and mail take pairs one to three and the
    // custom tiles four to seven, so the last custom tile shows the seventh pair.
    EXPECT_EQ(colors.Custom[3].Begin, TColor(0x00008A00));

    TDesign all;
    for (auto &c : all)
        c = clDefault;
    colors = KestraneMenuTileColors(all);
    // Codes 0 to 5, 14 to 16: nine auxiliary tiles; the ninth (16) wraps to the first pair.
    EXPECT_EQ(colors.Items[kmiService]->Begin, TColor(0x00008A00));
    EXPECT_EQ(colors.Items[kmiCustomEdit]->Begin, TColor(0x00B24A09));
    EXPECT_EQ(colors.Items[kmiMail]->Begin, TColor(0x00C6B802));
    // The wrapped mail tile took the first pair again, so the first custom tile continues with the
    // second.
    EXPECT_EQ(colors.Custom[0].Begin, TColor(0x00EC7226));
}

TEST(KestraneCustomTileValues, KeyAndValueNames)
{
    EXPECT_EQ(KestraneCustomTileKey(QStringLiteral("Hotel1")), QStringLiteral("\\SOFTWARE\\Orvanta\\Hotel1"));
    // The index counts from zero but the stored name counts from one: index 0 gives CustomButton1.
    EXPECT_EQ(KestraneCustomTileValueName(0, TKestraneCustomTileValue::ctvTitle), QStringLiteral("CustomButton1Title"));
    EXPECT_EQ(KestraneCustomTileValueName(1, TKestraneCustomTileValue::ctvFileName),
              QStringLiteral("CustomButton2FileName"));
    EXPECT_EQ(KestraneCustomTileValueName(3, TKestraneCustomTileValue::ctvParameters),
              QStringLiteral("CustomButton4Parameters"));
}

TEST(KestraneContactText, RegionTwoHasItsOwnHotline)
{
    TempDir dir;
    const QString file = dir.writePrivateFile(QStringLiteral("deployment.ini"),
                                              "[Deployment]\nContactHotline=+45 70 10 20 30\n"
                                              "ContactHotlineRegion2=+47 22 33 44 55\n");
    ScopedEnv env("ORVANTA_DEPLOYMENT_FILE", file.toLocal8Bit());
    EXPECT_EQ(KestraneContactText(2), QStringLiteral("After hours hotline:     +47 22 33 44 55"));
    for (uint8_t region : {0, 1, 3})
        EXPECT_EQ(KestraneContactText(region), QStringLiteral("After hours hotline:     +45 70 10 20 30")) << int(region);

    const QString partial = dir.writePrivateFile(QStringLiteral("partial.ini"), "[Deployment]\nContactHotline=1234\n");
    ScopedEnv envPartial("ORVANTA_DEPLOYMENT_FILE", partial.toLocal8Bit());
    // Region two does not fall back to the general number: without its own key the text ends after
    // the label.
    EXPECT_EQ(KestraneContactText(2), QStringLiteral("After hours hotline:     "));
    EXPECT_EQ(KestraneContactText(1), QStringLiteral("After hours hotline:     1234"));
}

} // namespace
