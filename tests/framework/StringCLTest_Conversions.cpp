// TString: conversions of typed-in text, array, set and variant texts, Base64. Every test
// runs with fixed format settings (day-month-year dates with "-", "," as the decimal
// separator) and a manual clock on 2022-03-15.

#include "framework/StringCL.h"

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds on the invariant settings and overrides the separators and three format texts, so no
// result depends on the locale of the machine. The value is returned by copy, so a test can alter
// its own set and install it, as the one with "." as decimal separator does.
TFormatSettings DanishSettings()
{
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'.';
    settings.DateSeparator = u'-';
    settings.TimeSeparator = u':';
    settings.ShortDateFormat = "dd-mm-yyyy";
    settings.ShortTimeFormat = "hh:nn";
    settings.LongTimeFormat = "hh:nn:ss";
    return settings;
}

class StringCLConversionTest : public ::testing::Test
{
protected:
    static TFormatSettings Settings() { return DanishSettings(); }

    // Google Test builds a new fixture object for each test, so these settings are in force before
    // the body starts and a test cannot pass changes on to the next one.
    TScopedFormatSettings m_settings{Settings()};
    // QualifyDateTime and ToDateTime take no reference date, so the month and year missing from
    // "5" come from this clock: March 2022.
    TManualClock m_clock{QDateTime(QDate(2022, 3, 15), QTime(12, 0), QTimeZone::utc())};
    // Built from m_clock, so it must be declared after it. Members are destroyed in reverse order,
    // which ends this scope while the clock still exists.
    TScopedClock m_scopedClock{m_clock};
};

Currency Amount(double value) { return Currency::FromDouble(value); }

TEST_F(StringCLConversionTest, ToCurrDef)
{
    // None of the rows contains the number -7, so a row that expects it proves that the text was
    // refused and not read as some number.
    const Currency fallback = Amount(-7);
    const struct
    {
        QString text;
        Currency amount;
    } table[] = {
        {"kr. 1.234,50", Amount(1234.5)},
        {"1,234.50", Amount(1234.5)},   // the last of "." and "," is the decimal separator
        {"DKK 12 345,75", Amount(12345.75)},
        {"-12,5", Amount(-12.5)},
        {"1.5", Amount(15)},            // "." alone is a thousands separator here
        {"abc", fallback},
        {"", fallback},
        {"   ", fallback},
        {"--5", fallback},
        {"99999999999999999999", fallback},
    };
    // EXPECT_EQ lets the loop go on after a failure, and the streamed text tells which row failed.
    for (const auto &row : table)
        EXPECT_EQ(TString::ToCurrDef(row.text, fallback), row.amount) << row.text.toStdString();
    // ToCurr has no fallback argument; text it cannot read gives the default Currency.
    EXPECT_EQ(TString::ToCurr("abc"), Currency());
}

TEST_F(StringCLConversionTest, ToCurrDefWithPointDecimalSeparator)
{
    TFormatSettings settings = Settings();
    settings.DecimalSeparator = u'.';
    settings.ThousandSeparator = u',';
    // Lies over the settings of the fixture until the end of the body. As a local it is destroyed
    // before m_settings, so the scopes end in reverse order.
    TScopedFormatSettings scoped(settings);
    EXPECT_EQ(TString::ToCurr("1.234,50"), Amount(1234.5)); // not 1.2345
    EXPECT_EQ(TString::ToCurr("$ 1,234.50"), Amount(1234.5));
    // With one kind of separator the settings decide: "." is now the decimal separator, while the
    // fixture's settings would take it as a thousands separator.
    EXPECT_EQ(TString::ToCurr("1.2345"), Amount(1.2345));
    EXPECT_EQ(TString::ToCurr("1,234"), Amount(1234));
}

TEST_F(StringCLConversionTest, ToFloatDef)
{
    EXPECT_EQ(TString::ToFloatDef("", 3.0), 3.0);
    EXPECT_EQ(TString::ToFloatDef("1,5", 3.0), 1.5);
    // Stricter than ToCurrDef, which reads "1.5" as 15 under the same settings: here the point
    // makes the text invalid and the default 3.0 comes back.
    EXPECT_EQ(TString::ToFloatDef("1.5", 3.0), 3.0);
}

TEST_F(StringCLConversionTest, QualifyDate)
{
    const TDateTime systemDate = EncodeDate(2022, 3, 15);
    // For plain digits the length decides: one or two are a day, four add the month, six a
    // two-digit year. Eight digits may start with the year or the day, so "20220305" and
    // "05032022" both give 5 March. Seven digits fit no form and give an empty text, as does day
    // 32.
    const struct
    {
        QString text;
        QString date;
    } table[] = {
        {"5", "05-03-2022"},
        {" 05 ", "05-03-2022"},
        {"0503", "05-03-2022"},
        {"050322", "05-03-2022"},
        {"20220305", "05-03-2022"},
        {"05032022", "05-03-2022"},
        {"05-03-2022", "05-03-2022"},
        {"2022-03-05", "05-03-2022"},
        {"32", ""},
        {"abc", ""},
        {"1234567", ""},
        {"", ""},
    };
    // With an empty format the date is written in ShortDateFormat, hence the "dd-mm-yyyy" results.
    for (const auto &row : table)
        EXPECT_EQ(TString::QualifyDate(systemDate, row.text, ""), row.date) << row.text.toStdString();
    EXPECT_EQ(TString::QualifyDate(systemDate, "5", "yyyymmdd"), "20220305");
}

TEST_F(StringCLConversionTest, QualifyTimeLeavesTheProcessWideFormats)
{
    // Three digits are read as one for the hour and two for the minutes, so "930" is 09:30.
    // Seconds are accepted but dropped from the result. Hour 24 is refused, with or without
    // minutes.
    const struct
    {
        QString text;
        QString time;
    } table[] = {
        {"9", "09:00"},
        {"24", ""},
        {"x", "00:00"}, // not a number: hour 0
        {"930", "09:30"},
        {"0930", "09:30"},
        {"9.30", "09:30"},
        {"09:30", "09:30"},
        {"093015", "09:30"},
        {"09:30:15", "09:30"},
        {"2400", ""},
        {"9961", ""},
        {"123456789", ""},
        {"", ""},
    };
    for (const auto &row : table)
        EXPECT_EQ(TString::QualifyTime(row.text), row.time) << row.text.toStdString();
    // Checked after the loop, so that a format changed by one of the calls and not put back would
    // show here.
    EXPECT_EQ(FormatSettings().ShortTimeFormat, "hh:nn");
    EXPECT_EQ(FormatSettings().LongTimeFormat, "hh:nn:ss");
}

TEST_F(StringCLConversionTest, QualifyYear)
{
    // The two-digit years turn between 50 and 51: "50" becomes 2050 and "51" becomes 1951.
    // Three-digit years are refused, and from 1000 the year is kept as typed.
    const struct
    {
        QString text;
        QString year;
    } table[] = {{"50", "2050"}, {"51", "1951"}, {"1", "2001"}, {"0", ""}, {"100", ""},
                 {"999", ""},   {"1000", "1000"}, {"9999", "9999"}, {"-5", ""}, {"x", ""}};
    for (const auto &row : table)
        EXPECT_EQ(TString::QualifyYear(row.text), row.year) << row.text.toStdString();
}

TEST_F(StringCLConversionTest, DateTimesAndTimes)
{
    // The blank parts date from time: "5" is completed to a date and "930" to 09:30. Without a
    // time part the result is the date alone.
    EXPECT_EQ(TString::QualifyDateTime("5 930"), "05-03-2022 09:30");
    EXPECT_EQ(TString::QualifyDateTime("5"), "05-03-2022");
    // Empty and unreadable text both give the default TDateTime, so a caller cannot tell them
    // apart by the result.
    EXPECT_EQ(TString::ToDateTime(""), TDateTime());
    EXPECT_EQ(TString::ToDateTime("junk"), TDateTime());
    EXPECT_EQ(TString::ToDateTime("5 930"), EncodeDateTime(2022, 3, 5, 9, 30, 0, 0));
    EXPECT_EQ(TString::ToDateTime("2022-03-05 10:00:00"), EncodeDateTime(2022, 3, 5, 10, 0, 0, 0));
    // Failure is -1 here, not the default value, because zero is midnight and thus a valid time.
    EXPECT_EQ(TString::ToTime(""), TDateTime(-1));
    EXPECT_EQ(TString::ToTime("25"), TDateTime(-1));
    EXPECT_EQ(TString::ToTime("930"), EncodeTime(9, 30, 0, 0));
}

TEST_F(StringCLConversionTest, ExtractCurrencyNumberAndCurrencyCode)
{
    // Values other than the defaults show that blank input leaves both outputs untouched.
    Currency value = Amount(9);
    QString code = "old";
    TString::ExtractCurrencyNumberAndCurrencyCode("  ", value, code);
    EXPECT_EQ(value, Amount(9));
    EXPECT_EQ(code, "old");

    TString::ExtractCurrencyNumberAndCurrencyCode("1.234,50 DKK", value, code);
    EXPECT_EQ(value, Amount(1234.5));
    EXPECT_EQ(code, "DKK");
    // The no-break space (U+00A0) works in both roles: inside the number as a thousands blank and
    // before the code as the divider.
    TString::ExtractCurrencyNumberAndCurrencyCode(u"1\u00a0234,5\u00a0EUR"_qs, value, code);
    EXPECT_EQ(value, Amount(1234.5));
    EXPECT_EQ(code, "EUR");
    // A code without a number resets the value to zero; the 1234.5 of the call before must not
    // remain.
    TString::ExtractCurrencyNumberAndCurrencyCode("USD", value, code);
    EXPECT_EQ(value, Currency());
    EXPECT_EQ(code, "USD");
}

enum class TSample { s0, s1, s2, s3, s4, s5 };

TEST(StringCLArrayTest, ArrayAndSetTexts)
{
    EXPECT_EQ(TString::ArrayToCSV(" ", "[", "]", {"a", "b"}), "[a] [b]");
    EXPECT_EQ(TString::ArrayToCSV(" ", "[", "]", {}), "");
    // Elements are trimmed, an empty one is kept as '' and a quote inside an element is doubled.
    // The second argument is a set of separator characters, as the next check shows with ",;".
    EXPECT_EQ(TString::StringCSVToAnsiQuoted("a; b;;O'Brien", ";"), "'a','b','','O''Brien'");
    EXPECT_EQ(TString::StringCSVToAnsiQuoted("a,b;c", ",;"), "'a','b','c'");
    EXPECT_EQ(TString::StringCSVToAnsiQuoted("", ","), "");
    EXPECT_EQ(TString::IntegerArrayToStr({1, -2, 3}), "1, -2, 3");
    EXPECT_EQ(TString::IntegerArrayToStr({}), "");

    // SetToCSV writes the ordinals, and SetToNamedCSV uses them to pick from the name list, so the
    // names must stand in the order of the enumerators.
    const Set<TSample> set{TSample::s0, TSample::s2, TSample::s5};
    EXPECT_EQ(TString::SetToCSV(set), "0,2,5");
    EXPECT_EQ(TString::SetToCSV(Set<TSample>()), "");
    EXPECT_EQ(TString::SetToNamedCSV({"s0", "s1", "s2", "s3", "s4", "s5"}, set), "s0,s2,s5");

    // Two 16-bit characters form one 32-bit integer, the first in the low half: 98 * 65536 + 97 =
    // 6422625. Texts of another length give 0.
    EXPECT_EQ(TString::Array2Int(u"ab", 0), 'b' * 65536 + 'a');
    EXPECT_EQ(TString::Array2Int(u"\uffff\uffff", 0), -1);
    EXPECT_EQ(TString::Array2Int(u"abc", 0), 0);
    EXPECT_EQ(TString::Array2Int(u"", 0), 0);
    EXPECT_EQ(TString::Array2String(u"abc", 1), "bc");
    // A start just past the end or below zero gives an empty text, not an error.
    EXPECT_EQ(TString::Array2String(u"abc", 3), "");
    EXPECT_EQ(TString::Array2String(u"abc", -1), "");
}

TEST(StringCLArrayTest, StrToIntegerArray)
{
    // A comma at the end adds no element, whereas an empty element between two commas throws.
    EXPECT_EQ(TString::StrToIntegerArray(" 1, 2,3,"), QList<int32_t>({1, 2, 3}));
    EXPECT_EQ(TString::StrToIntegerArray(""), QList<int32_t>());
    EXPECT_THROW(TString::StrToIntegerArray("1,,2"), EConvertError);
    EXPECT_THROW(TString::StrToIntegerArray("1,x"), EConvertError);
}

TEST(StringCLArrayTest, VariantTexts)
{
    EXPECT_EQ(TString::VarArrayToCSV(VarArrayOf({1, "x", Null()})), "1,x,");
    EXPECT_EQ(TString::VarArrayToCSV(Variant("x")), "");
    // The default replaces Null but not an unassigned Variant, which gives an empty text.
    EXPECT_EQ(TString::VarToStrDef(Null(), "d"), "d");
    EXPECT_EQ(TString::VarToStrDef(Variant(), "d"), "");
    EXPECT_EQ(TString::VarToStrDef(Variant(5), "d"), "5");
}

TEST(StringCLBase64Test, Encode)
{
    // "hel" becomes "aGVs"; the two bytes left, "lo", become "bG8" and one "=" fills the group.
    EXPECT_EQ(TString::MIMEEncode("hello", 5), "aGVsbG8=");
    EXPECT_EQ(TString::MIMEEncode("hello", 2), "aGU=");
    EXPECT_EQ(TString::MIMEEncode("", 0), "");
    // The count may not exceed the length of the text, here 5, nor be negative.
    EXPECT_THROW(TString::MIMEEncode("hello", 6), EMimeError);
    EXPECT_THROW(TString::MIMEEncode("hello", -1), EMimeError);
}

TEST(StringCLBase64Test, Decode)
{
    // A padded group still yields three bytes, the missing ones as zero, and discard tells how
    // many to drop: 6 bytes less 1 leave "hello". For "==" discard is 2 although no byte was
    // decoded, so a caller must not subtract it unchecked.
    const struct
    {
        QString code;
        int discard;
        QByteArray bytes;
    } table[] = {
        {"aGVsbG8=", 1, QByteArray("hello\0", 6)},
        {"aGU=", 1, QByteArray("he\0", 3)},
        {"aGVs", 0, "hel"},
        {"aG Vs\r\nbG8=", 1, QByteArray("hello\0", 6)},
        {"aGVsbG8", 0, "hel"}, // an incomplete last group is ignored
        {"a=b=c=d=", 1, QByteArray("i\xb7\x1d\x00", 3)},
        {"==", 2, ""},
        {"=", 1, ""},
        {"", 0, ""},
    };
    for (const auto &row : table) {
        // No row expects -1, so the decoder has to set discard even when there is no padding.
        int discard = -1;
        const auto stream = TString::MIMEDeCode(row.code, discard);
        // ASSERT leaves the test at once, since the next lines dereference the stream.
        ASSERT_TRUE(stream);
        EXPECT_EQ(discard, row.discard) << row.code.toStdString();
        // Must come before readAll, which starts at the current position and moves it.
        EXPECT_EQ(stream->pos(), 0);
        EXPECT_EQ(stream->readAll(), row.bytes) << row.code.toStdString();
    }
}

TEST(StringCLBase64Test, DecodeRefusesPaddingBeforeTheLastCharacter)
{
    int discard = 0;
    // Written out instead of EXPECT_THROW because the message is checked too. FAIL is reached when
    // nothing is thrown.
    try {
        TString::MIMEDeCode("aGU=x", discard);
        FAIL() << "no EMimeError";
    } catch (const EMimeError &e) {
        EXPECT_EQ(e.Message(), "Invalid Mime Code");
    }
}

} // namespace
