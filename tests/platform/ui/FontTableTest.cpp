#include "platform/ui/Font.h"
#include "platform/ui/FontTable.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

// The test main installs the table, as every program does. The faces come from
// tools/install-deps; each falls back to its DejaVu family.
TEST(FontTableTest, TheFormsFamiliesAreDrawnInTheClosestFreeFaces)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"Segoe UI", {"Cantarell", "DejaVu Sans"}},
        {"Tahoma", {"Cantarell", "DejaVu Sans"}},
        {"Arial", {"Liberation Sans", "DejaVu Sans"}},
        {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
        {"Calibri", {"Carlito", "DejaVu Sans"}},
        {"Consolas", {"DejaVu Sans Mono"}},
        {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
        {"Fixedsys", {"DejaVu Sans Mono"}},
        {"Bookman Old Style", {"DejaVu Serif"}},
    };
    for (const auto &[family, substitutes] : cases)
    {
        SCOPED_TRACE(family);
        // Qt keeps the substitutes in lower case.
        QStringList lower;
        for (const QString &substitute : substitutes)
            lower << substitute.toLower();
        EXPECT_EQ(QFont::substitutes(QString::fromLatin1(family)), lower);
        EXPECT_EQ(TFontTable::Substitutes(QString::fromLatin1(family).toUpper()), substitutes);
        // The face that draws is the first installed one, never a family outside the list.
        const QString drawn = TFontTable::Substitute(QString::fromLatin1(family));
        EXPECT_TRUE(substitutes.contains(drawn)) << drawn.toStdString();
        EXPECT_TRUE(QFontDatabase::hasFamily(drawn)) << drawn.toStdString();
        for (const QString &before : substitutes.mid(0, substitutes.indexOf(drawn)))
            EXPECT_FALSE(QFontDatabase::hasFamily(before)) << before.toStdString();
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(11);
        EXPECT_EQ(QFontInfo(font).family(), drawn);
    }
    EXPECT_EQ(TFontTable::Substitute("Wingdings"), "Wingdings");
    EXPECT_TRUE(TFontTable::Substitutes("Wingdings").isEmpty());
}

// A face that is not installed falls back to the DejaVu family, never to boxes.
TEST(FontTableTest, AMissingFaceFallsBackToDejaVu)
{
    QFont::removeSubstitutions(QStringLiteral("Segoe UI"));
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("No Such Face Installed"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    TFontTable::Install();
    EXPECT_EQ(QFont::substitutes(QStringLiteral("Segoe UI")), QStringList({"cantarell", "dejavu sans"}));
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
