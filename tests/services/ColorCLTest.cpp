#include "services/ColorCL.h"

#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

namespace {

// An RGB colour written as the screen shows it ("595959"), the way the colour tables are read.
TColor Rgb(const char *AHex)
{
    const uint32_t value = QString::fromLatin1(AHex).toUInt(nullptr, 16);
    return RGB(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
}

struct ColorCase
{
    const char *Name;
    TColor Result;
    const char *Expected; // RGB
};

TEST(ColorCL, ArithmeticAsATableOfCases)
{
    const ColorCase cases[] = {
        {"LighterBlackBy35", TColorCL::Lighter(clBlack, 35), "595959"},
        {"LighterBy0KeepsTheColour", TColorCL::Lighter(Rgb("123456"), 0), "123456"},
        {"LighterBy100IsWhite", TColorCL::Lighter(Rgb("123456"), 100), "FFFFFF"},
        {"LighterBy150StopsAtWhite", TColorCL::Lighter(Rgb("804020"), 150), "FFFFFF"},
        {"LighterRoundsHalfUp", TColorCL::Lighter(Rgb("FD0000"), 25), "FE4040"},
        {"DarkerWhiteBy50", TColorCL::Darker(clWhite, 50), "7F7F7F"},
        {"DarkerBy150StopsAtBlack", TColorCL::Darker(Rgb("804020"), 150), "000000"},
        {"DarkerKeepsComponentsApart", TColorCL::Darker(Rgb("FF8000"), 50), "7F4000"},
        {"ContrastOfSum383IsWhite", TColorCL::GetContrastingColor(Rgb("7F8080")), "FFFFFF"},
        {"ContrastOfSum384IsBlack", TColorCL::GetContrastingColor(Rgb("808080")), "000000"},
        {"InverseOf808081", TColorCL::InverseColor(Rgb("808081")), "FFFF00"},
        {"InverseOfBlack", TColorCL::InverseColor(clBlack), "FFFFFF"},
        {"HexFF0000IsPureRed", TColorCL::HexToTColor("FF0000"), "FF0000"},
        {"HexReadsLowerCase", TColorCL::HexToTColor("0a0B0c"), "0A0B0C"},
        {"HexIgnoresWhatFollows", TColorCL::HexToTColor("123456FF"), "123456"},
    };
    for (const ColorCase &c : cases)
        EXPECT_EQ(TColorCL::TColorToHex(c.Result), QString::fromLatin1(c.Expected)) << c.Name;
}

TEST(ColorCL, RedLiesInTheLowByte)
{
    EXPECT_EQ(TColorCL::HexToTColor("FF0000"), 0x0000FF);
    EXPECT_EQ(TColorCL::TColorToHex(0x0000FF), "FF0000");
    EXPECT_EQ(TColorCL::TColorToHex(14120960), "0078D7");
}

TEST(ColorCL, HexConvertibleAcceptsSixUpperCaseDigitsOnly)
{
    const std::pair<const char *, bool> cases[] = {
        {"0078D7", true}, {"ABCDEF", true}, {"abcdef", false}, {"0078d7", false},
        {"0078D70", false}, {"0078D", false}, {"", false}, {"00 8D7", false}, {"G00000", false},
    };
    for (const auto &[text, convertible] : cases)
        EXPECT_EQ(TColorCL::HexToTColorConvertable(text), convertible) << text;
}

TEST(ColorCL, HexWithAMissingOrInvalidPairRaises)
{
    for (const char *text : {"GG0000", "FF00", "FF00F", "", "FF-100", " F0000"}) {
        EXPECT_THROW(TColorCL::HexToTColor(text), EConvertError) << text;
    }
    EXPECT_EQ(MessageOf([] { TColorCL::HexToTColor("FFGG00"); }), "'$GG' is not a valid integer value");
}

TEST(ColorCL, CenterBitmapAndIcon)
{
    struct Case
    {
        QSize Picture;
        QRect Rect;
        QPoint Expected;
    };
    const Case cases[] = {
        {{16, 16}, {10, 20, 40, 30}, {22, 27}},  // 10 + 20 - 8, 20 + 15 - 8
        {{17, 15}, {0, 0, 41, 31}, {12, 8}},     // halves rounded towards zero
        {{100, 16}, {10, 0, 40, 30}, {0, 7}},    // wider than the rectangle: x = 0
        {{16, 100}, {0, 10, 40, 30}, {12, 0}},   // taller: y = 0
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TColorCL::CenterBitmap(c.Picture, c.Rect), c.Expected);
        EXPECT_EQ(TColorCL::CenterIcon(c.Picture, c.Rect), c.Expected);
    }
}

// The planning dots as the table reads: text, background and text colour as RGB.
TEST(ColorCL, DotTable)
{
    struct Case
    {
        TDot Dot;
        const char *Text;
        const char *Background;
        const char *Foreground;
    };
    const Case cases[] = {
        {TDot::dotFree, "dotUnknown!?", "000000", "000000"},
        {TDot::dotDeparture, "dotDeparture", "FF8C00", "000000"},
        {TDot::dotTentative, "dotTentative", "02A956", "FFFFFF"},
        {TDot::dotWaitinglist, "dotWaitinglist", "A5A5A5", "FFFFFF"},
        {TDot::dotProvisional, "dotProvisional", "ACF951", "000000"},
        {TDot::dotDayroom, "dotDayroom", "A5A5A5", "FFFFFF"},
        {TDot::dotConfirmed, "dotConfirmed", "FFF26F", "000000"},
        {TDot::dotGuaranteed, "dotGuaranteed", "CA64D9", "FFFFFF"},
        {TDot::dotInhouse, "dotInhouse", "EC3838", "FFFFFF"},
        {TDot::dotOutOfOrder, "dotOutOfOrder", "6FD5FF", "000000"},
        {TDot::dotMarking, "dotMarking/OOO", "000080", "FFFFFF"},
        {TDot::dotLinkedHall, "dotLinkedHall", "808080", "FFFFFF"},
        {TDot::dotOutOfHouse, "dotOutOfHouse", "FF9600", "000000"},
        {TDot::dotMarkingOOO, "dotMarking/OOO", "000080", "FFFFFF"},
        {TDot::dotOutForService, "dotUnknown!?", "000080", "FFFFFF"},
        {TDot::dotOccupied, "dotUnknown!?", "967649", "FFFFFF"},
    };
    ASSERT_EQ(std::size(cases), DotCount);
    for (const Case &c : cases) {
        const std::string dot = "dot " + std::to_string(int(c.Dot));
        EXPECT_EQ(TColorCL::DotToString(c.Dot), QString::fromLatin1(c.Text)) << dot;
        EXPECT_EQ(TColorCL::ResCol(c.Dot), Rgb(c.Background)) << dot;
        EXPECT_EQ(TColorCL::ResColFG(c.Dot), Rgb(c.Foreground)) << dot;
    }
    const auto outside = static_cast<TDot>(DotCount);
    EXPECT_EQ(TColorCL::DotToString(outside), "dotUnknown!?");
    EXPECT_EQ(TColorCL::ResCol(outside), clBlack);
}

TEST(ColorCL, ReservationStatusTable)
{
    struct Case
    {
        TReservationStatus Status;
        const char *Background;
        const char *Foreground;
    };
    const Case cases[] = {
        {TReservationStatus::rsConfirmed, "FFF26F", "000000"},
        {TReservationStatus::rsProvisional, "ACF951", "000000"},
        {TReservationStatus::rsGuaranteed, "CA64D9", "FFFFFF"},
        {TReservationStatus::rsWaitinglist, "A5A5A5", "FFFFFF"},
        {TReservationStatus::rsTentative, "02A956", "FFFFFF"},
        {TReservationStatus::rsInhouse, "EC3838", "FFFFFF"},
        {TReservationStatus::rsOutOfHouse, "FF9600", "000000"},
        {TReservationStatus::rsCancelled, "000000", "FFFFFF"},
        {TReservationStatus::rsNoShow, "233DFE", "FFFFFF"},
        {TReservationStatus::rsNone, "000000", "000000"},
    };
    ASSERT_EQ(std::size(cases), EnumCount<TReservationStatus>);
    for (const Case &c : cases) {
        EXPECT_EQ(TColorCL::ReservationStatusToColor(c.Status), Rgb(c.Background)) << int(c.Status);
        EXPECT_EQ(TColorCL::ReservationStatusToColorFG(c.Status), Rgb(c.Foreground)) << int(c.Status);
    }
    const auto outside = static_cast<TReservationStatus>(EnumCount<TReservationStatus>);
    EXPECT_EQ(TColorCL::ReservationStatusToColor(outside), clBlack);
    EXPECT_EQ(TColorCL::ReservationStatusToColorFG(outside), clBlack);
}

} // namespace
