#include "platform/ui/Font.h"
#include "platform/ui/FontTable.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QStringList>

namespace {

// The test main installs the table, as every program does.
TEST(FontTableTest, TheFormsFamiliesAreDrawnInTheDejaVuFamilies)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Segoe UI", "DejaVu Sans"},           {"Tahoma", "DejaVu Sans"},
        {"Arial", "DejaVu Sans"},              {"MS Sans Serif", "DejaVu Sans"},
        {"Calibri", "DejaVu Sans"},            {"Consolas", "DejaVu Sans Mono"},
        {"Courier New", "DejaVu Sans Mono"},   {"Fixedsys", "DejaVu Sans Mono"},
        {"Bookman Old Style", "DejaVu Serif"},
    };
    for (const auto &[family, substitute] : cases)
    {
        // Qt keeps the substitutes in lower case.
        EXPECT_EQ(QFont::substitute(QString::fromLatin1(family)), QString::fromLatin1(substitute).toLower()) << family;
        EXPECT_EQ(TFontTable::Substitute(QString::fromLatin1(family).toUpper()), QString::fromLatin1(substitute))
            << family;
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(11);
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(substitute)) << family;
    }
    EXPECT_EQ(TFontTable::Substitute("Wingdings"), "Wingdings");
}

TEST(FontTableTest, InstallingTwiceKeepsOneSubstitute)
{
    TFontTable::Install();
    EXPECT_EQ(QFont::substitutes("Consolas"), QStringList{"dejavu sans mono"});
}

TEST(FontTest, SizeAndHeightAtNinetySixDotsPerInch)
{
    const std::pair<int, int> cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}};
    for (const auto &[size, height] : cases)
    {
        TFont font;
        font.SetSize(size);
        EXPECT_EQ(font.Height, height) << size;
        EXPECT_EQ(font.Size(), size) << size;
    }
}

TEST(FontTest, TheQtFontKeepsTheNameTheHeightInPixelsAndTheStyle)
{
    TFont font;
    font.Name = "Arial";
    font.Height = -11;
    font.Style = {TFontStyle::fsBold, TFontStyle::fsUnderline};
    const QFont qfont = font.ToQFont();
    EXPECT_EQ(qfont.family(), "Arial");
    EXPECT_EQ(qfont.pixelSize(), 11);
    EXPECT_TRUE(qfont.bold());
    EXPECT_FALSE(qfont.italic());
    EXPECT_TRUE(qfont.underline());
    EXPECT_FALSE(qfont.strikeOut());
    font.Height = 16;
    EXPECT_EQ(font.ToQFont().pixelSize(), 16);
}

} // namespace
