#include "business/CountryFX.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(CountryFXPhone, NormalisingKeepsPlusAndDigitsAndTurnsALeading00IntoPlus)
{
    const struct
    {
        const char *given;
        const char *normalised;
    } cases[] = {
        {"00 45 12 34 56 78", "+4512345678"},
        {"(+45) 1234-5678", "+4512345678"},
        {"0045", "+45"},
        {"0 045", "+45"},
        {"+0045", "+0045"},
        {"1200", "1200"},
        {"00", "+"},
        {"abc", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountryFX::NormalisePhoneNumber(QString::fromUtf8(c.given)), QString::fromUtf8(c.normalised))
            << c.given;
}

TEST(CountryFXPhone, MaskMatching)
{
    const struct
    {
        const char *mask;
        const char *number;
        bool matches;
    } cases[] = {
        // A literal prefix and two digits: five characters consumed.
        {R"(\+\4\500)", "+4512345678", true},
        {R"(\+\4\500)", "+4612345678", false},
        {R"(\+\4\500)", "+45123", true},
        {R"(\+\4\500)", "+45", false},
        // The prefix alone matches only the number that is the prefix.
        {R"(\+\4\5)", "+45", true},
        {R"(\+\4\5)", "+4512345678", false},
        // Five digits match any number that begins with five digits.
        {"00000", "12345", true},
        {"00000", "1234567890", true},
        {"00000", "+4512345", false},
        {"00000", "1234", false},
        // A shorter number matches only a mask that consumes all of it.
        {"000", "123", true},
        {"00", "123", false},
        // "9" takes a digit, and consumes nothing of a character that is not one.
        {R"(9\+\4)", "+4", true},
        {R"(9\+\4)", "1+4", true},
        {"99", "+", false},
        // A mask that goes on after the number has ended does not match, whatever it holds.
        {"999", "12", false},
        {"99_", "12", false},
        // "_" consumes nothing; any other character takes whatever stands there.
        {R"(_\+_\4)", "+4", true},
        {"xx", "+4", true},
        {"xx0", "+4a", false},
        // Literals compare without regard to case.
        {R"(\a)", "A", true},
        {R"(\a)", "b", false},
        // An empty mask never matches; a mask ending in "\" does not match.
        {"", "+45", false},
        {"", "", false},
        {R"(\+\)", "+4", false},
        {R"(\)", "+", false},
        {"_", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountryFX::PhoneMaskMatches(QString::fromUtf8(c.mask), QString::fromUtf8(c.number)), c.matches)
            << c.mask << " against " << c.number;
}

} // namespace
