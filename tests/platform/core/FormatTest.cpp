#include "platform/core/Format.h"

#include "platform/core/Conversions.h"
#include "platform/core/Exception.h"

#include "support/QStringPrinter.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

namespace {

// A fixed, European-looking settings record, so results do not depend on the machine.
TFormatSettings Danish()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.DateSeparator = u'-';
    s.CurrencyString = QStringLiteral("kr.");
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}

struct FormatCase
{
    const char *format;
    std::vector<TVarRec> args;
    const char *expected;
};

TEST(FormatTest, FormatsDelphiSpecifiers)
{
    const TFormatSettings invariant = TFormatSettings::Invariant();
    const std::vector<FormatCase> cases = {
        {"%s and %s", {"a", QStringLiteral("b")}, "a and b"},
        {"%d", {42}, "42"},
        {"%d", {int64_t(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {"%.5d", {-42}, "-00042"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%*d", {6, 7}, "     7"},
        {"%-*.*f|", {8, 1, 2.25}, "2.3     |"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%f", {1.0 / 3}, "0.33"},
        {"%.2f", {0.125}, "0.13"},
        {"%.2f", {2.675}, "2.68"},
        {"%.2f", {-2.675}, "-2.68"},
        {"%.0f", {0.5}, "1"},
        {"%.3f", {Currency::FromUnits(12345)}, "1.235"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.00012345}, "-1.23E-004"},
        {"%g", {0.1 + 0.2}, "0.3"},
        {"%g", {1e20}, "1E20"},
        {"%m", {Currency::FromUnits(-12345)}, "(\u00A41.23)"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"100%%", {}, "100%"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%s", {QChar(u'x')}, "x"},
        {"%s", {Variant(12)}, "12"},
        {"%d", {Variant(QStringLiteral("12"))}, "12"},
        {"%s", {Null()}, ""},
        {"%D %S", {3, "x"}, "3 x"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args, invariant), QString::fromUtf8(c.expected));
    }
}

TEST(FormatTest, UsesTheSettingsSeparatorsAndCurrencyLayout)
{
    const TFormatSettings danish = Danish();
    EXPECT_EQ(Format(QStringLiteral("%n"), {1234567.5}, danish), QStringLiteral("1.234.567,50"));
    EXPECT_EQ(Format(QStringLiteral("%m"), {1234.5}, danish), QStringLiteral("1.234,50 kr."));
    EXPECT_EQ(Format(QStringLiteral("%m"), {-1234.5}, danish), QStringLiteral("-1.234,50 kr."));
}

TEST(FormatTest, RaisesOnMismatchedOrMissingArguments)
{
    const TFormatSettings invariant = TFormatSettings::Invariant();
    struct Bad
    {
        const char *format;
        std::vector<TVarRec> args;
        const char *message;
    };
    const std::vector<Bad> cases = {
        {"%d", {"x"}, "Format '%d' invalid or incompatible with argument of type vtPChar"},
        {"%d", {QStringLiteral("x")}, "Format '%d' invalid or incompatible with argument of type vtUnicodeString"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument of type vtInteger"},
        {"%s", {true}, "Format '%s' invalid or incompatible with argument of type vtBoolean"},
        {"%s", {2.5}, "Format '%s' invalid or incompatible with argument of type vtExtended"},
        {"%d", {Variant(QStringLiteral("abc"))}, "Format '%d' invalid or incompatible with argument of type vtVariant"},
        {"%s %s", {"a"}, "No argument for format '%s %s'"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"abc%", {}, "Format 'abc%' invalid or incompatible with argument"},
        {"%99999999d", {1}, "Format '%99999999d' invalid or incompatible with argument"},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.format);
        try {
            Format(QString::fromUtf8(c.format), c.args, invariant);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(FormatTest, FormatFloatPatterns)
{
    const TFormatSettings invariant = TFormatSettings::Invariant();
    struct Case
    {
        const char *format;
        double value;
        const char *expected;
    };
    const Case cases[] = {
        {"0.00", 0.125, "0.13"},
        {"0.00", 2.675, "2.68"},
        {"0.00", -2.675, "-2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.00", -0.001, "0.00"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234.5, "-1,235"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"0.###", 1.5, "1.5"},
        {"0.00#", 1.5, "1.50"},
        {"0.0##", 1.5, "1.5"},
        {"000", 7, "007"},
        {"0", 1e15, "1000000000000000"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00e-00", 0.0012345, "1.23e-03"},
        {"00.0E+0", 1234.5, "12.3E+2"},
        {"0.00;(0.00)", -5.5, "(5.50)"},
        {"0.00;(0.00)", -0.001, "0.00"},
        {"0.00;(0.00);'zero'", 0.001, "zero"},
        {"0.00;;'zero'", 0, "zero"},
        {"'$'#,##0.00", 1234.5, "$1,234.50"},
        {"\"Total: \"0", 42, "Total: 42"},
        {"000-000", 123456, "123-456"},
        {"", 0.1 + 0.2, "0.3"},
        {"0.00", 1e300, "1E300"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value, invariant), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, Danish()), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.00"), Currency::FromUnits(26750), invariant), QStringLiteral("2.68"));
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.0000"), Currency::MaxValue(), invariant),
              QStringLiteral("922,337,203,685,477.5807"));
}

TEST(FormatTest, FormatDateTimePatterns)
{
    const TFormatSettings invariant = TFormatSettings::Invariant();
    const TDateTime when = EncodeDateTime(2026, 3, 9, 14, 5, 7, 42); // a Monday
    struct Case
    {
        const char *format;
        const char *expected;
    };
    const Case cases[] = {
        {"yyyymmdd", "20260309"},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2026-03-09 14:05:07.042"},
        {"d/m/yy", "9/3/26"},
        {"hh:mm", "14:05"},
        {"h:m:s", "14:5:7"},
        {"mm", "03"},
        {"hh 'h' mm", "14 h 05"},
        {"ddd dddd mmm mmmm", "Mon Monday Mar March"},
        {"h:nn am/pm", "2:05 pm"},
        {"h:nn AM/PM", "2:05 PM"},
        {"h:nn a/p", "2:05 p"},
        {"hh:nn ampm", "02:05 PM"},
        {"c", "03/09/2026 14:05:07"},
        {"ddddd", "03/09/2026"},
        {"t", "14:05"},
        {"tt", "14:05:07"},
        {"\"yyyy\" yyyy", "yyyy 2026"},
        {"z zz zzz", "42 42 042"},
        {"YYYY-MM-DD", "2026-03-09"},
        {"", "03/09/2026 14:05:07"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), when, invariant), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2026, 3, 9), invariant), QStringLiteral("03/09/2026"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("h am/pm"), EncodeTime(0, 30, 0, 0), invariant), QStringLiteral("12 am"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), when, Danish()), QStringLiteral("09-03-2026 14:05:07"));
    EXPECT_THROW(FormatDateTime(QStringLiteral("yyyy"), TDateTime(1e300), invariant), EConvertError);
}

TEST(FormatSettingsTest, TranslatesQtPatternsToDelphiLetters)
{
    const std::pair<const char *, const char *> cases[] = {
        {"dd.MM.yyyy", "dd.mm.yyyy"},
        {"HH:mm:ss", "hh:nn:ss"},
        {"h:mm AP", "h:nn ampm"},
        {"h:mm:ss ap t", "h:nn:ss ampm"},
        {"dddd 'den' d. MMMM yyyy", "dddd \"den\" d. mmmm yyyy"},
        {"'o''clock' H", "\"o'clock\" h"},
        {"yyyy-MM-dd'T'HH:mm:ss.zzz", "yyyy-mm-dd\"T\"hh:nn:ss.zzz"},
    };
    for (const auto &[qt, delphi] : cases) {
        SCOPED_TRACE(qt);
        EXPECT_EQ(TFormatSettings::FromQtPattern(QString::fromUtf8(qt)), QString::fromUtf8(delphi));
    }
}

TEST(FormatSettingsTest, ReadsALocale)
{
    const TFormatSettings danish = TFormatSettings::FromLocale(QLocale(QLocale::Danish, QLocale::Denmark));
    EXPECT_EQ(danish.DecimalSeparator, u',');
    EXPECT_EQ(danish.ThousandSeparator, u'.');
    EXPECT_EQ(danish.ListSeparator, u';');
    EXPECT_EQ(danish.ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(danish.LongMonthNames[2], QStringLiteral("marts"));
    EXPECT_EQ(danish.LongDayNames[0], QString::fromUtf8("søndag"));
    EXPECT_EQ(danish.CurrencyString, QStringLiteral("kr."));
    EXPECT_EQ(Format(QStringLiteral("%m"), {-1234.5}, danish), QStringLiteral("-1.234,50 kr."));
    const TDateTime when = EncodeDateTime(2026, 3, 9, 14, 5, 7, 0);
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddddd"), when, danish), QStringLiteral("mandag den 9. marts 2026"));
    EXPECT_EQ(StrToDateTime(DateTimeToStr(when, danish), danish), when);

    const TFormatSettings american = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), when, american), QStringLiteral("3/9/26 2:05:07 PM"));
    EXPECT_EQ(Format(QStringLiteral("%m"), {-1234.5}, american), QStringLiteral("($1,234.50)"));
}

TEST(FormatSettingsTest, CLocaleGivesTheFixedSettingsAndTestsMayReplaceThem)
{
    const TFormatSettings c = TFormatSettings::FromLocale(QLocale::c());
    EXPECT_EQ(c.ShortDateFormat, QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(c.DecimalSeparator, u'.');
    const QString before = FormatSettings().ShortDateFormat;
    {
        TFormatSettings mine = c;
        mine.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        mine.DateSeparator = u'-';
        const TScopedFormatSettings scoped(mine);
        EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 9)), QStringLiteral("2026-03-09"));
        EXPECT_EQ(StrToDate(QStringLiteral("2026-03-09")), EncodeDate(2026, 3, 9));
    }
    EXPECT_EQ(FormatSettings().ShortDateFormat, before);

    bool refused = false;
    std::thread worker([&] {
        try {
            const TScopedFormatSettings scoped(c);
        } catch (const EInvalidOperation &) {
            refused = true;
        }
    });
    worker.join();
    EXPECT_TRUE(refused);
}

} // namespace
