// TString: text, markup, names, numbers as text, searching, splitting and joining.

#include "framework/StringCL.h"

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the case table. The call is stored as a function and not as its result, so TString
// runs inside the test that bears the name of the row, and an exception is reported for that row
// instead of breaking the building of the table.
struct TextCase
{
    // Becomes the last part of the test name. Google Test needs these names to be unique within
    // the suite and made of letters and digits, so a new row must not reuse a name or contain
    // blanks.
    const char *name;
    // std::function gives one field type to lambdas that each have a type of their own, and a
    // lambda may declare locals for calls that return their results through reference arguments.
    std::function<QString()> actual;
    QString expected;
};

// Installs no format settings and no clock, so a call whose result follows the process-wide
// separators or the date does not belong in the table; it needs a test with its own scope, like
// the one for prices.
class StringCLTextTest : public ::testing::TestWithParam<TextCase>
{
};

// Runs once for each row of the table, as a separate test, so a failing row does not hide the ones
// after it.
TEST_P(StringCLTextTest, GivesExpectedText)
{
    EXPECT_EQ(GetParam().actual(), GetParam().expected);
}

// ResolveNextToken returns the first element and cuts it, with its separator, from the text it is
// given. Both effects go into one text with "|" between them, so a row can check them together:
// "a,b" gives "a|b", and "a" gives "a|" because nothing is left. The parameter s is a copy, which
// gives the call a variable it can change even when a literal is passed.
QString Resolve(QString s, QChar token, QString &rest)
{
    // Kept as a statement of its own: the operands of + have no fixed order of evaluation, and s
    // must be read after the call has shortened it.
    const QString first = TString::ResolveNextToken(s, token);
    rest = s;
    return first + u'|' + rest;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, StringCLTextTest, ::testing::Values(
    TextCase{"StripBrackets", [] { return TString::StripBrackets("[Srv].[Db]"); }, "Srv.Db"},
    TextCase{"FileCharsRemoved", [] { return TString::StripInvalidFileChars("a b:c", ""); }, "abc"},
    TextCase{"FileCharsReplaced", [] { return TString::StripInvalidFileChars("a b:c", "_"); }, "a_b_c"},
    TextCase{"FileCharsLongReplacement", [] { return TString::StripInvalidFileChars("a|b", "--"); }, "a--b"},
    TextCase{"ComponentNameChars", [] { return TString::StripInvalidComponentNameChars("a.b-c{d}", ""); }, "abcd"},
    TextCase{"InvalidCharsRemoved", [] { return TString::StripInvalidChars("12-34", "0123456789", ""); }, "1234"},
    TextCase{"InvalidCharsReplacedByFirst", [] { return TString::StripInvalidChars("12-34", "0123456789", "xy"); }, "12x34"},
    TextCase{"OnlyLeading", [] { return TString::StripInvalidChars("00+45 12", "0123456789", true, u'0', "-"); }, "+45-12"},
    TextCase{"OnlyLeadingOff", [] { return TString::StripInvalidChars("0a1", "01", false, u'0', "x"); }, "0x1"},
    TextCase{"SQLChars", [] { return TString::StripInvalidSQLChars("O'B\"x"); }, "OBx"},
    TextCase{"QuotationMarks", [] { return TString::StripQuotationMarks("\"a\"'"); }, "a'"},
    TextCase{"FastKeepChars", [] { return TString::FastKeepChars("a1b2\u01002", TSysCharSet(u"12\u0100")); }, "122"},
    TextCase{"QualifyString", [] { return TString::QualifyString("Ål-b é/9*"); }, "Ål-b/9*"},
    TextCase{"ExtractNumbers", [] { return TString::ExtractNumbers("+45 12-34"); }, "451234"},
    TextCase{"AmpersandDoubled", [] { return TString::RemoveAmpersand("A&B&C"); }, "A&&B&&C"},
    TextCase{"AmpersandAlreadyDoubled", [] { return TString::RemoveAmpersand("A&&B&C"); }, "A&&B&C"},
    TextCase{"TrimChar", [] { return TString::TrimChar("xxaxbxx", u'x'); }, "axb"},
    TextCase{"TrimCharOnly", [] { return TString::TrimChar("xxx", u'x'); }, ""},
    TextCase{"TrimCharLeft", [] { return TString::TrimCharLeft("xxax", u'x'); }, "ax"},
    TextCase{"TrimCharRight", [] { return TString::TrimCharRight("xxax", u'x'); }, "xxa"},
    TextCase{"RightTrimChars", [] { return TString::RightTrimChars("a;b,;,", ",;"); }, "a;b"},
    TextCase{"TrailingLineFeed", [] { return TString::TrimTrailingLineFeed("a\r\n\r\n"); }, "a\r\n"},
    TextCase{"LoneLineFeedKept", [] { return TString::TrimTrailingLineFeed("a\n"); }, "a\n"},
    TextCase{"PhoneMask", [] { return TString::RemoveCountryCodeFromPhoneMask("+45_99 99_99"); }, "99 99_99"},
    TextCase{"PhoneMaskWithoutCode", [] { return TString::RemoveCountryCodeFromPhoneMask("9999"); }, "9999"},

    TextCase{"HtmlEntitiesOnce", [] { return TString::StripHTMLTags("<p>a&amp;lt;b</p>"); }, "a&lt;b"},
    TextCase{"HtmlBlanksCollapse", [] { return TString::StripHTMLTags("a  \tb <b>c</b>\r\n<i>d</i>"); }, "a\tbcd"},
    TextCase{"HtmlEntities", [] { return TString::StripHTMLTags("&quot;&apos;&gt;&lt;&amp;&nbsp;"); }, "\"'><&&nbsp;"},
    TextCase{"HtmlUnclosedTag", [] { return TString::StripHTMLTags("a<b"); }, "a"},
    TextCase{"Rtf", [] { return TString::StripRTFTags("{\\rtf1;Hi \\{x\\} \\\\ \\b;bold}"); }, "{Hi {x} \\ bold}"},
    TextCase{"RtfUnterminatedControl", [] { return TString::StripRTFTags("a\\par"); }, "a"},
    TextCase{"TagAdd", [] { return TString::TagAdd(" Name ", " x "); }, "<Name>x</Name>"},
    TextCase{"ExtractData", [] { return TString::ExtractData("name", "<Name>Jens</NAME>", false); }, "Jens"},
    TextCase{"ExtractDataUpper", [] { return TString::ExtractData("name", "<Name>Jens</NAME>", true); }, "JENS"},
    TextCase{"ExtractDataClosingFirst", [] { return TString::ExtractData("a", "</a><a>x", false); }, ""},
    TextCase{"ExtractDataMissing", [] { return TString::ExtractData("a", "<a>x", false); }, ""},
    // "ß" and the dotted capital I change length under full case mapping; the positions
    // found in the upper-cased text must still be those of the original.
    TextCase{"ExtractDataKeepsPositions", [] { return TString::ExtractData("x", "ßİß<x>Straße</x>", false); }, "Straße"},

    TextCase{"FullNameDefault", [] { return TString::FormatFullName("", "Jens", "Hansen", "Ole"); }, "Jens Ole Hansen"},
    TextCase{"FullNameNoMiddle", [] { return TString::FormatFullName("", "Jens", "Hansen", ""); }, "Jens Hansen"},
    TextCase{"FullNameOnlyLast", [] { return TString::FormatFullName("xyz", "", "Hansen", "Ole"); }, "Hansen"},
    TextCase{"FullNameFormat", [] { return TString::FormatFullName("l, f m.", "Jens", "Hansen", "Ole"); }, "Hansen, Jens Ole."},
    TextCase{"FullNameEmptySlot", [] { return TString::FormatFullName("l, f (m)", "Jens", "Hansen", ""); }, "Hansen, Jens)"},
    TextCase{"FullNameEmptyFirstSlot", [] { return TString::FormatFullName("f/l", "", "Hansen", ""); }, "/Hansen"},
    TextCase{"UpcaseMc", [] { return TString::UpcaseFirstChar("mcdonald"); }, "McDonald"},
    TextCase{"UpcaseLaterMc", [] { return TString::UpcaseFirstChar("old mcdonald"); }, "Old Mcdonald"},
    TextCase{"UpcaseWords", [] { return TString::UpcaseFirstChar("ANNE-MARIE o'BRIEN"); }, "Anne-Marie O'Brien"},
    TextCase{"EmptyText", [] { return TString::Empty("  "); }, "(Empty)"},
    TextCase{"EmptyTrimmed", [] { return TString::Empty(" a "); }, "a"},
    TextCase{"NoZero", [] { return TString::AKIntToStrNoZero(0) + TString::AKIntToStrNoZero(-3); }, "-3"},

    TextCase{"FormatNumber", [] { return TString::FormatNumber(42, 5); }, "00042"},
    TextCase{"FormatNumberZerosBeforeMinus", [] { return TString::FormatNumber(-5, 3); }, "0-5"},
    TextCase{"FormatNumberLonger", [] { return TString::FormatNumber(123456, 3); }, "123456"},
    TextCase{"CompleteNumber", [] { return TString::FormatCompleteNumber(1234, 5, false, u'/'); }, "001234/005"},
    TextCase{"CompleteNumberFullLength", [] { return TString::FormatCompleteNumber(1234, 0, true, u'/'); }, "001234    "},
    TextCase{"CompleteNumberShort", [] { return TString::FormatCompleteNumber(1234, 0, false, u'/'); }, "001234"},
    TextCase{"LeadingZerosText", [] { return TString::LeadingZeros(5, "1 2"); }, "00102"},
    TextCase{"LeadingZerosTextLonger", [] { return TString::LeadingZeros(2, "12345"); }, "45"},
    TextCase{"LeadingZerosInt", [] { return TString::LeadingZeros(3, 5); }, "005"},
    TextCase{"LeadingZerosIntLonger", [] { return TString::LeadingZeros(3, 12345); }, "345"},
    TextCase{"LeftPadCuts", [] { return TString::LeftPadStr("1000", u' ', 3); }, "100"},
    TextCase{"LeftPadPads", [] { return TString::LeftPadStr("7", u'*', 3); }, "**7"},
    TextCase{"Decimals", [] { return TString::Decimals(0) + u'|' + TString::Decimals(3); }, "|.000"},
    TextCase{"StringGrid", [] { return TString::StrToStringGrid("0") + u'|' + TString::StrToStringGrid("-1") + u'|' + TString::StrToStringGrid("x"); }, "|1|x"},
    TextCase{"ModalResultKnown", [] { return TString::ModalResultToText(1) + u'|' + TString::ModalResultToText(8); }, "mrOK|mrAll"},
    TextCase{"ModalResultUnknown", [] { return TString::ModalResultToText(9); }, "mrNotDefined=9"},

    TextCase{"RightSubString", [] { return TString::RightSubString("abcdef", 2); }, "ef"},
    TextCase{"GetField", [] { return TString::GetField("a; b ;c", 2, u';'); }, "b"},
    TextCase{"GetFieldBeyondLast", [] { return TString::GetField("a;b", 5, u';'); }, "b"},
    TextCase{"GetFieldZero", [] { return TString::GetField("a;b", 0, u';'); }, ""},
    TextCase{"ResolveTwo", [] { QString rest; return Resolve("a,b", u',', rest); }, "a|b"},
    TextCase{"ResolveOne", [] { QString rest; return Resolve("a", u',', rest); }, "a|"},
    TextCase{"ResolveLeading", [] { QString rest; return Resolve(",b", u',', rest); }, "|b"},
    TextCase{"ExplodeKeepsEmpty", [] { return TString::Explode("a,,b,", u',').join(u'|'); }, "a||b|"},
    TextCase{"Implode", [] { return TString::Implode({QByteArray("caf\xe9"), QByteArray("\x80")}, ";"); }, "café;€"},
    TextCase{"ImplodeCutsAt255", [] { return TString::Implode({QByteArray(300, 'x')}, ";"); }, QString(255, u'x')},
    TextCase{"ConcatWithWildcard", [] { return TString::ConcatWithWildcard("a", "b", "%") + u'|' + TString::ConcatWithWildcard("", "b", "%"); }, "a%b|b"},
    TextCase{"RedundantPath", [] { return TString::ExcludeRedundantPath("C:\\b\\c\\a.txt", 1); }, "\\c\\a.txt"},
    TextCase{"RedundantPathDepth0", [] { return TString::ExcludeRedundantPath("/b/c/a.txt", 0); }, "/a.txt"},
    TextCase{"RedundantPathTooDeep", [] { return TString::ExcludeRedundantPath("C:\\c\\a.txt", 5); }, "\\c\\a.txt"},
    TextCase{"RedundantPathNoDelimiter", [] { return TString::ExcludeRedundantPath("a.txt", 1); }, "a.txt"},
    TextCase{"SplitIP", [] { QString host, port; TString::SplitIPAddress(host, port, "10.0.0.1:8080:x"); return host + u'|' + port; }, "10.0.0.1|8080:x"},
    TextCase{"SplitIPNoPort", [] { QString host, port = "p"; TString::SplitIPAddress(host, port, "srv"); return host + u'|' + port; }, "srv|"}
), [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(StringCLTest, ConvertTo7BitUsesGsmPositions)
{
    // "@" is 0, "£" 1, "_" 17, "é" 5, "Ä" 91, "à" 127; "€" is not in the basic table.
    EXPECT_EQ(TString::ConvertTo7Bit(u"@£_éÄàA€"_qs), QByteArray("\x00\x01\x11\x05\x5B\x7F\x41\xAC", 8));
}

TEST(StringCLTest, TaggedToString)
{
    // Filled beforehand to show that a failed search clears the text and does not leave the old
    // content.
    QString text = "stale";
    EXPECT_FALSE(TString::TaggedToString("a", "<b>x</b>", text));
    EXPECT_EQ(text, "");
    // Blanks round the name are ignored, and of two elements with the same name the first one
    // counts.
    EXPECT_TRUE(TString::TaggedToString(" a ", "<a>x</a><a>y</a>", text));
    EXPECT_EQ(text, "x");
    // The result tells whether the opening tag was found, not whether there is content: without a
    // closing tag it is true and the text is empty. A caller that needs content has to test the
    // text as well.
    EXPECT_TRUE(TString::TaggedToString("a", "<a>x", text));
    EXPECT_EQ(text, "");
    // ExtractData differs here: its rows find "<Name>" and "</NAME>" for "name".
    EXPECT_FALSE(TString::TaggedToString("A", "<a>x</a>", text)); // names compare exactly
}

// The reverse of FormatCompleteNumber, which writes 1234 and 5 as "001234/005" in the case table.
// Both numbers come back through reference arguments, and the result tells whether the whole text
// could be read.
TEST(StringCLTest, UnformatCompleteNumber)
{
    struct Case
    {
        QString text;
        bool ok;
        int reference;
        int guest;
    };
    // A part that cannot be read is set to -1, a missing guest part to 0. "12/x" therefore fails
    // but still delivers the reference 12, so the outputs have a defined value after a failure
    // too.
    const Case cases[] = {
        {"001234/005", true, 1234, 5},
        {"001234", true, 1234, 0},
        {" 12 / 7  9", true, 12, 7}, // four characters after "/": " 7  " trimmed
        {"12a", false, -1, 0},
        {"12/x", false, 12, -1},
    };
    for (const Case &c : cases) {
        // Declared inside the loop, so that no row sees the numbers of the row before.
        int reference = 0, guest = 0;
        EXPECT_EQ(TString::UnformatCompleteNumber(c.text, reference, guest), c.ok) << c.text.toStdString();
        EXPECT_EQ(reference, c.reference) << c.text.toStdString();
        EXPECT_EQ(guest, c.guest) << c.text.toStdString();
    }
}

TEST(StringCLTest, PricesFollowTheProcessWideSeparators)
{
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'.';
    // Plain TEST without a fixture, so the separators are installed here; the scope restores them
    // at the end and other tests do not see them.
    TScopedFormatSettings scoped(settings);
    // Units are ten-thousandths: 12345678900 / 10000 = 1234567.89. Giving the integer avoids the
    // rounding that a double could bring in.
    const Currency amount = Currency::FromUnits(12345678900); // 1234567.89
    EXPECT_EQ(TString::FormatPrice(2, amount), "1.234.567,89");
    // With no decimals the amount is rounded, not cut: .89 lifts 1234567 to 1234568, and the
    // decimal separator is left out as well.
    EXPECT_EQ(TString::FormatPrice(0, amount), "1.234.568");
    // The SOAP form leaves out the thousands separators but still takes the decimal separator from
    // the settings, so the "," remains.
    EXPECT_EQ(TString::FormatPriceSOAP(2, amount), "1234567,89");
    EXPECT_EQ(TString::FormatPriceSOAP(0, amount), "1234568");
}

TEST(StringCLTest, Datetime2StrShowsMillisecondsAndDropsMidnight)
{
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.ShortDateFormat = "dd/mm/yyyy";
    TScopedFormatSettings scoped(settings);
    // The milliseconds follow after a blank and are filled up to three digits, so 42 is shown as
    // "042".
    EXPECT_EQ(TString::Datetime2Str(EncodeDateTime(2022, 3, 5, 14, 7, 9, 42)), "05/03/2022 14:07:09 042");
    // The time part is dropped when it is zero, so a moment at exactly midnight looks the same as
    // a plain date.
    EXPECT_EQ(TString::Datetime2Str(EncodeDate(2022, 3, 5)), "05/03/2022");
}

TEST(StringCLTest, RandomTexts)
{
    // Zero and negative lengths both give an empty text and do not throw.
    EXPECT_EQ(TString::RandomString(0), "");
    EXPECT_EQ(TString::RandomString(-3), "");
    // Random output has no expected text to compare with, so the test checks what must hold for
    // every result: the length and the set of characters.
    const QString text = TString::RandomString(200);
    // An empty text could pass a check that looks for wrong characters, so the length is asserted
    // first.
    ASSERT_EQ(text.size(), 200);
    EXPECT_TRUE(TString::ValidateString(text, TSysCharSet::Range(u'a', u'z') + TSysCharSet::Range(u'A', u'Z')
                                                   + TSysCharSet::Range(u'0', u'9')));
    const QString digits = TString::RandomNumbers(500);
    ASSERT_EQ(digits.size(), 500);
    // The digits run from 0 to 8. A text of 500 characters makes it practically certain that a
    // digit outside the set would turn up.
    EXPECT_TRUE(TString::ValidateString(digits, TSysCharSet(u"012345678")));
    // With 32 characters drawn from 62, two equal texts by chance are so unlikely that equality
    // means the generator repeats itself.
    EXPECT_NE(TString::RandomString(32), TString::RandomString(32));
}

TEST(StringCLTest, CountingAndSearching)
{
    EXPECT_EQ(TString::CharacterCount(u'a', "banana"), 3);
    EXPECT_TRUE(TString::CharInString(TSysCharSet(u"xyz"), "bay"));
    EXPECT_FALSE(TString::CharInString(TSysCharSet(u"xyz"), "ban"));
    // The search goes on behind each match: "aa" is found at 1 and 3, and the single "a" left over
    // is too short.
    EXPECT_EQ(TString::CountPos("aa", "aaaaa"), 2); // non-overlapping
    // An empty search text counts as not found; it would otherwise match everywhere.
    EXPECT_EQ(TString::CountPos("", "a"), 0);
    // Positions count from 1, which leaves 0 free to mean "not found", as in the next line.
    EXPECT_EQ(TString::LastPos("ab", "abcab"), 4);
    EXPECT_EQ(TString::LastPos("x", "abc"), 0);
    EXPECT_TRUE(TString::Unique(""));
    // Upper and lower case are different characters here, so "a" and "A" are no repetition.
    EXPECT_TRUE(TString::Unique("abcA"));
    EXPECT_FALSE(TString::Unique("abca"));
    // The underscore and the backslash count as wildcards too, while "-" is an ordinary character.
    EXPECT_TRUE(TString::AnyWildCard("a_b"));
    EXPECT_TRUE(TString::AnyWildCard("a\\b"));
    EXPECT_FALSE(TString::AnyWildCard("a-b"));
    EXPECT_TRUE(TString::IndexOf("abc", {"x", "ABC"}));
    EXPECT_FALSE(TString::IndexOf("æ", {"Æ"})); // ASCII letters only
    // Every text of the list has to occur, without regard to case: "AB" does, but "x" is missing.
    EXPECT_FALSE(TString::TextInString({"AB", "x"}, "abc"));
    EXPECT_TRUE(TString::TextInString({"AB"}, "abc"));
    // An empty list succeeds because nothing is missing, while an empty text in the list counts as
    // not found. Callers that build the list from input should know the difference.
    EXPECT_TRUE(TString::TextInString({}, "abc"));
    EXPECT_FALSE(TString::TextInString({""}, "abc"));
    // Both commas and blanks divide the list, and quotes round an element are removed, so this
    // list has the elements alpha, Beta and gamma. Case is ignored.
    EXPECT_TRUE(TString::IsElementInCommalist("beta", "alpha,\"Beta\" gamma"));
    EXPECT_TRUE(TString::IsElementInCommalist("GAMMA", "alpha,\"Beta\" gamma"));
    EXPECT_FALSE(TString::IsElementInCommalist("delta", "alpha,beta"));
    EXPECT_EQ(TString::StringArrayElementMaxLength({"a", "abc", ""}), 3);
    EXPECT_EQ(TString::StringArrayElementMaxLength({}), 0);
    // The list carries a separator at both ends, and the result is the position of the one before
    // the element: in ",a,B,c," the comma before "B" is the third character.
    EXPECT_EQ(TString::PosCSV("b", ",a,B,c,", -1, ","), 3);
    EXPECT_EQ(TString::PosCSV("d", ",a,b,", -1, ","), 0);
    // The third argument comes back when the list is empty; an element missing from a filled list
    // gives 0, as in the line above.
    EXPECT_EQ(TString::PosCSV("d", "", -1, ","), -1);
}

TEST(StringCLTest, PosTokenFindsTheSmallestFramedPosition)
{
    // Counted from 1, the framed texts start at 3 "[id]", 8 "(id)" and 13 "{id}". PosToken returns
    // the position of the start text, not that of "id" itself.
    const QString text = "x [id] (id) {id}";
    // The brackets are listed in the opposite order to the text, so the smallest position (3) and
    // the first combination found (13) differ and the last argument has a visible effect.
    const Variant starts = VarArrayOf({"{", "(", "["});
    const Variant ends = VarArrayOf({"}", ")", "]"});
    EXPECT_EQ(TString::PosToken("id", text, 3, 3, starts, ends, false), 3);
    // Only the first StartCount start texts and EndCount end texts count.
    EXPECT_EQ(TString::PosToken("id", text, 1, 2, starts, ends, false), 13);
    // With arrays a count of 0 leaves no end text to try, so nothing is found, although "{id}" is
    // there.
    EXPECT_EQ(TString::PosToken("id", text, 1, 0, starts, ends, false), 0);
    // Two start texts take part, "{" and "(", and of their positions 13 and 8 the smaller one is
    // returned.
    EXPECT_EQ(TString::PosToken("id", text, 2, 3, starts, ends, false), 8);
    // The first combination found wins.
    EXPECT_EQ(TString::PosToken("id", text, 3, 3, starts, ends, true), 13);
    // Single values: Null is an empty frame.
    EXPECT_EQ(TString::PosToken("id", text, 0, 0, Variant("("), Variant(")"), false), 8);
    EXPECT_EQ(TString::PosToken("id]", text, 0, 0, Null(), Null(), false), 4);
    // A count beyond the array uses the whole array.
    EXPECT_EQ(TString::PosToken("id", text, 9, 9, starts, ends, false), 3);
}

TEST(StringCLTest, CompareStrWithOptions)
{
    // CompareStr takes its first text by reference and may rewrite it, so the test needs a
    // variable and sets it again for each new start. In this case the equal text also takes over
    // the spelling of the second one.
    QString text = "abc";
    EXPECT_EQ(TString::CompareStr(text, "ABC", {TCompareOption::coCaseInsensitive}), 0);
    EXPECT_EQ(text, "ABC");

    text = "a-b-c";
    // With coByChar the result is the number of characters that do not occur in the second text,
    // not an order: the two "-" give 2. Without the remove option the text stays as it was.
    EXPECT_EQ(TString::CompareStr(text, "abc", {TCompareOption::coByChar}), 2);
    EXPECT_EQ(text, "a-b-c");
    // The count is the same as before, so the result still tells how many characters were taken
    // out.
    EXPECT_EQ(TString::CompareStr(text, "abc", {TCompareOption::coByChar, TCompareOption::coRemoveInvalidChars}), 2);
    EXPECT_EQ(text, "abc");

    text = "cab";
    // Order plays no part with coByChar: "cab" uses the characters of "abc" and gives 0.
    EXPECT_EQ(TString::CompareStr(text, "abc", {TCompareOption::coByChar}), 0); // nothing to remove
    text = "a";
    // Without options it is an ordinary comparison, and the test relies on the sign alone, not on
    // a certain negative number.
    EXPECT_LT(TString::CompareStr(text, "b", {}), 0);
}

} // namespace
