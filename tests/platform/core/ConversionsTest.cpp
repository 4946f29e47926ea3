#include "platform/core/Conversions.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"

#include "support/QStringPrinter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

TFormatSettings WithDates(const char *shortDate, QChar separator)
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.ShortDateFormat = QString::fromLatin1(shortDate);
    s.DateSeparator = separator;
    return s;
}

TEST(ConversionsTest, IntegersFromText)
{
    struct Case
    {
        const char *text;
        bool valid;
        int value;
    };
    const Case cases[] = {
        {"12", true, 12},         {"  -12", true, -12},       {"+7", true, 7},
        {"$FF", true, 255},       {"0x1f", true, 31},         {"$FFFFFFFF", true, -1},
        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
        {"12 ", false, 0},        {"", false, 0},             {"-", false, 0},
        {"1.5", false, 0},        {"abc", false, 0},          {"$", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        int value = -99;
        EXPECT_EQ(TryStrToInt(text, value), c.valid);
        EXPECT_EQ(StrToIntDef(text, -99), c.valid ? c.value : -99);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
    try {
        StrToInt(QStringLiteral("abc"));
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(StrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF")), -1);
    EXPECT_THROW(StrToInt64(QStringLiteral("9223372036854775808")), EConvertError);
    EXPECT_EQ(IntToStr(-42), QStringLiteral("-42"));
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    EXPECT_EQ(IntToHex(-1, 8), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(IntToHex(-1, 16), QStringLiteral("FFFFFFFFFFFFFFFF"));
}

TEST(ConversionsTest, FloatsToAndFromText)
{
    const TFormatSettings invariant = TFormatSettings::Invariant();
    TFormatSettings comma = invariant;
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';

    EXPECT_EQ(StrToFloat(QStringLiteral(" 2.5 "), invariant), 2.5);
    EXPECT_EQ(StrToFloat(QStringLiteral("-1e3"), invariant), -1000.0);
    EXPECT_EQ(StrToFloat(QStringLiteral(".5"), invariant), 0.5);
    EXPECT_EQ(StrToFloat(QStringLiteral("1,5"), comma), 1.5);
    EXPECT_EQ(StrToFloat(QStringLiteral("0.1"), invariant), 0.1);
    EXPECT_EQ(StrToFloat(QStringLiteral("1e-400"), invariant), 0.0);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("1.5"), -1, comma), -1);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("1,000.5"), -1, invariant), -1);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("1e999"), -1, invariant), -1);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("e5"), -1, invariant), -1);
    try {
        StrToFloat(QStringLiteral("x"), invariant);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x' is not a valid floating point value"));
    }

    struct Case
    {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0.1 + 0.2, "0.3"},   {1.0 / 3, "0.333333333333333"}, {-1.5, "-1.5"},      {1e15, "1E15"},
        {123456789012345.0, "123456789012345"}, {1e-5, "1E-5"}, {0.0001, "0.0001"}, {0.0, "0"},
        {2.675, "2.675"},     {-0.0, "0"},                     {1.5e-7, "1.5E-7"}, {std::nan(""), "NAN"},
        {-INFINITY, "-INF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value, invariant), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(FloatToStr(1.5, comma), QStringLiteral("1,5"));
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffFixed, 15, 2, invariant), QStringLiteral("1234.57"));
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffNumber, 15, 1, comma), QStringLiteral("1.234,6"));
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffExponent, 4, 2, invariant), QStringLiteral("1.235E+03"));
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffGeneral, 3, 0, invariant), QStringLiteral("1.23E3"));
}

TEST(ConversionsTest, MoneyToAndFromText)
{
    const TFormatSettings invariant = TFormatSettings::Invariant();
    EXPECT_EQ(CurrToStr(Currency::FromUnits(15000), invariant), QStringLiteral("1.5"));
    EXPECT_EQ(CurrToStr(Currency::FromUnits(-1), invariant), QStringLiteral("-0.0001"));
    EXPECT_EQ(CurrToStr(Currency::FromInteger(3), invariant), QStringLiteral("3"));
    EXPECT_EQ(CurrToStr(Currency::MinValue(), invariant), QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(CurrToStrF(Currency::FromUnits(12345678), TFloatFormat::ffNumber, 2, invariant),
              QStringLiteral("1,234.57"));

    struct Case
    {
        const char *text;
        bool valid;
        int64_t units;
    };
    const Case cases[] = {
        {"1.23456", true, 12346},  {"0.00005", true, 0},      {"0.00015", true, 2},
        {"-2.5", true, -25000},    {"1e2", true, 1000000},    {"922337203685477.5807", true, INT64_MAX},
        {"922337203685477.5808", false, 0}, {"-922337203685477.5808", true, INT64_MIN},
        {"0.1", true, 1000},       {"abc", false, 0},         {"", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Currency value;
        EXPECT_EQ(TryStrToCurr(QString::fromLatin1(c.text), value, invariant), c.valid);
        if (c.valid) {
            EXPECT_EQ(value.Units(), c.units);
        }
    }
    EXPECT_EQ(StrToCurrDef(QStringLiteral("x"), Currency::FromUnits(5), invariant).Units(), 5);
    EXPECT_THROW(StrToCurr(QStringLiteral("x"), invariant), EConvertError);
}

// Dates are read in the order of ShortDateFormat, with its separator; a year of two
// digits lands in the window around the clock's year.
TEST(ConversionsTest, DatesReadInTheSettingsOrder)
{
    TManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc()));
    TScopedClock installed(clock);
    struct Case
    {
        const char *shortDate;
        char separator;
        const char *text;
        int year, month, day; // year 0: invalid
    };
    const Case cases[] = {
        {"dd/mm/yyyy", '-', "09-03-2026", 2026, 3, 9},
        {"mm/dd/yyyy", '/', "03/09/2026", 2026, 3, 9},
        {"yyyy/mm/dd", '.', "2026.03.09", 2026, 3, 9},
        {"dd/mm/yyyy", '-', "9-3", 2026, 3, 9},
        {"mm/dd/yyyy", '/', "3/9", 2026, 3, 9},
        {"dd/mm/yy", '-', "1-2-80", 1980, 2, 1},
        {"dd/mm/yy", '-', "1-2-26", 2026, 2, 1},
        {"dd/mm/yy", '-', "1-2-75", 2075, 2, 1},
        {"dd/mm/yy", '-', "1-2-0075", 75, 2, 1},
        {"dd/mm/yyyy", '-', " 09 - 03 - 2026 ", 2026, 3, 9},
        {"dd/mm/yyyy", '-', "31-02-2026", 0, 0, 0},
        {"dd/mm/yyyy", '-', "09/03/2026", 0, 0, 0},
        {"dd/mm/yyyy", '-', "09-03-2026x", 0, 0, 0},
        {"dd/mm/yyyy", '-', "09", 0, 0, 0},
        {"dd/mm/yyyy", '-', "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const TFormatSettings settings = WithDates(c.shortDate, QChar::fromLatin1(c.separator));
        TDateTime value;
        const bool valid = TryStrToDate(QString::fromLatin1(c.text), value, settings);
        EXPECT_EQ(valid, c.year != 0);
        if (c.year != 0 && valid) {
            EXPECT_EQ(value, EncodeDate(c.year, c.month, c.day));
        }
    }
    try {
        StrToDate(QStringLiteral("31-02-2026"), WithDates("dd/mm/yyyy", u'-'));
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31-02-2026' is not a valid date"));
    }
    EXPECT_EQ(StrToDateDef(QStringLiteral("x"), TDateTime(1.0)), TDateTime(1.0));
}

TEST(ConversionsTest, TimesAndDateTimes)
{
    const TFormatSettings s = WithDates("dd/mm/yyyy", u'-');
    struct Case
    {
        const char *text;
        bool valid;
        int hour, minute, second, msec;
    };
    const Case cases[] = {
        {"14:05", true, 14, 5, 0, 0},     {"14:05:07", true, 14, 5, 7, 0}, {"14:05:07.042", true, 14, 5, 7, 42},
        {"2:05 PM", true, 14, 5, 0, 0},   {"12:00 am", true, 0, 0, 0, 0},  {"12:30 PM", true, 12, 30, 0, 0},
        {"9 AM", true, 9, 0, 0, 0},       {"25:00", false, 0, 0, 0, 0},    {"13:00 PM", false, 0, 0, 0, 0},
        {"14", true, 14, 0, 0, 0},        {"14:5x", false, 0, 0, 0, 0},    {"0:30 AM", false, 0, 0, 0, 0},
        {"PM 1:15", true, 13, 15, 0, 0},  {"14:", false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TDateTime value;
        EXPECT_EQ(TryStrToTime(QString::fromLatin1(c.text), value, s), c.valid);
        if (c.valid) {
            EXPECT_EQ(value, EncodeTime(c.hour, c.minute, c.second, c.msec));
        }
    }
    EXPECT_EQ(StrToDateTime(QStringLiteral("09-03-2026 14:05:07"), s), EncodeDateTime(2026, 3, 9, 14, 5, 7, 0));
    EXPECT_EQ(StrToDateTime(QStringLiteral("09-03-2026"), s), EncodeDate(2026, 3, 9));
    EXPECT_EQ(StrToDateTime(QStringLiteral("14:05"), s), EncodeTime(14, 5, 0, 0));
    EXPECT_THROW(StrToDateTime(QStringLiteral("09-03-2026 x"), s), EConvertError);
    EXPECT_THROW(StrToTime(QStringLiteral("x"), s), EConvertError);

    // The writers and readers agree.
    const TDateTime when = EncodeDateTime(2026, 3, 9, 14, 5, 7, 0);
    TFormatSettings danish = s;
    danish.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    danish.LongTimeFormat = QStringLiteral("hh:nn:ss");
    EXPECT_EQ(DateToStr(when, danish), QStringLiteral("09-03-2026"));
    EXPECT_EQ(TimeToStr(when, danish), QStringLiteral("14:05:07"));
    EXPECT_EQ(DateTimeToStr(when, danish), QStringLiteral("09-03-2026 14:05:07"));
    EXPECT_EQ(DateTimeToStr(DateOf(when), danish), QStringLiteral("09-03-2026"));
    EXPECT_EQ(StrToDateTime(DateTimeToStr(when, danish), danish), when);
}

TEST(ConversionsTest, BooleansAndAnsiText)
{
    EXPECT_EQ(BoolToStr(true), QStringLiteral("-1"));
    EXPECT_EQ(BoolToStr(false), QStringLiteral("0"));
    EXPECT_EQ(BoolToStr(true, true), QStringLiteral("True"));
    EXPECT_TRUE(StrToBool(QStringLiteral("true")));
    EXPECT_FALSE(StrToBool(QStringLiteral("FALSE")));
    EXPECT_TRUE(StrToBool(QStringLiteral("-1")));
    EXPECT_TRUE(StrToBool(QStringLiteral("2")));
    EXPECT_FALSE(StrToBool(QStringLiteral("0")));
    EXPECT_TRUE(StrToBoolDef(QStringLiteral("yes"), true));
    try {
        StrToBool(QStringLiteral("yes"));
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'yes' is not a valid boolean value"));
    }

    const QByteArray ansi("\x80 \xE6\xF8\xE5 \x9F", 7);
    const QString text = Windows1252ToString(ansi);
    EXPECT_EQ(text, QString::fromUtf8("€ æøå Ÿ"));
    EXPECT_EQ(StringToWindows1252(text), ansi);
    EXPECT_EQ(StringToWindows1252(QString::fromUtf8("Ω")), QByteArray("?"));
}

} // namespace
