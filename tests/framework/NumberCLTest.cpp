/*
 * Pins the rounding, conversion and overflow rules of the integer and currency helpers, mostly
 * with tables of inputs and expected results. The two Round functions treat negative halves
 * differently, and the conversions fall back to the caller's default when a variant holds no
 * usable number.
 */
#include "framework/NumberCL.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TInteger, Round)
{
    // 0.49999999999999994 is the largest double below one half. Adding 0.5 to it in double
    // arithmetic gives 1.0, so the row fails for a plain add-and-truncate. The literal
    // 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so it is already
    // 9007199254740992 before the call.
    const struct
    {
        double x;
        int64_t expected;
    } cases[] = {
        {2.5, 3}, {2.4999, 2}, {0.49999999999999994, 0}, {0.5, 1}, {0.0, 0},
        {-2.7, -2}, {-2.5, -2}, {-0.5, 0}, // toward zero for negatives, as callers rely on
        {4503599627370495.5, 4503599627370496}, {9007199254740993.0, 9007199254740992},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TInteger::Round(c.x), c.expected) << c.x;
    // 2^63 is one more than the largest int64_t, and NaN has no integer value. Both have to raise,
    // because casting them is undefined behaviour.
    EXPECT_THROW(TInteger::Round(9223372036854775808.0), EIntOverflow);
    EXPECT_THROW(TInteger::Round(std::nan("")), EIntOverflow);
}

TEST(TInteger, VarToIntDefAndVarToBoolDef)
{
    Variant null;
    null = Variant::FromQVariant(QVariant::fromValue(nullptr));
    EXPECT_EQ(TInteger::VarToIntDef(null, 7), 7);
    EXPECT_EQ(TInteger::VarToIntDef(Variant(QString()), 7), 7);
    EXPECT_EQ(TInteger::VarToIntDef(Variant(QByteArray()), 7), 7);
    EXPECT_EQ(TInteger::VarToIntDef(Variant(QStringLiteral("abc")), 7), 7);
    EXPECT_EQ(TInteger::VarToIntDef(Variant(QStringLiteral("12")), 7), 12);
    EXPECT_EQ(TInteger::VarToIntDef(Variant(int64_t(1) << 40), 7), 7); // does not fit
    EXPECT_EQ(TInteger::VarToIntDef(Variant(3), 7), 3);

    // Being non-zero is not enough to count as true: 256 gives false even against a default of
    // true, while 1 and -1 give true.
    EXPECT_FALSE(TInteger::VarToBoolDef(Variant(256), true));
    EXPECT_TRUE(TInteger::VarToBoolDef(Variant(1), false));
    EXPECT_TRUE(TInteger::VarToBoolDef(Variant(-1), false));
    EXPECT_TRUE(TInteger::VarToBoolDef(Variant(true), false));
    EXPECT_TRUE(TInteger::VarToBoolDef(null, true));
    EXPECT_FALSE(TInteger::VarToBoolDef(Variant(QStringLiteral("x")), false));
}

TEST(TInteger, SmallHelpers)
{
    int x = 5;
    // Returns the value from before the increment: 5 comes back while x becomes 8. On overflow x
    // must keep its old value.
    EXPECT_EQ(TInteger::IncR(x, 3), 5);
    EXPECT_EQ(x, 8);
    x = std::numeric_limits<int>::max();
    EXPECT_THROW(TInteger::IncR(x, 1), EIntOverflow);
    EXPECT_EQ(x, std::numeric_limits<int>::max());

    EXPECT_EQ(TInteger::Max(5, 3), 3); // the smaller, despite the name
    EXPECT_EQ(TInteger::Max(2, 3), 2);
    EXPECT_EQ(TInteger::NegAsZero(-4), 0);
    EXPECT_EQ(TInteger::NegAsZero(4), 4);
}

TEST(TFloat, Round)
{
    // Units are ten-thousandths, so 2.345 is 23450. Halves go away from zero, unlike in
    // TInteger::Round: -2.5 becomes -3 here and -2 there.
    const struct
    {
        int64_t units;
        int decimals;
        int64_t expected;
    } cases[] = {
        {23450, 2, 23500},   // 2.345 -> 2.35
        {-23450, 2, -23500}, // -2.345 -> -2.35
        {50, 2, 100},        // 0.005 -> 0.01
        {-50, 2, -100},
        {49, 2, 0},
        {25000, 0, 30000},   // 2.5 -> 3
        {-25000, 0, -30000},
        {12345, 4, 12345},   // four or more decimals: unchanged
        {12345, 6, 12345},
        {1250000, -2, 1000000}, // 125 -> 100
        {INT64_MAX, 4, INT64_MAX},
        {0, 2, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFloat::Round(Currency::FromUnits(c.units), c.decimals).Units(), c.expected) << c.units << " " << c.decimals;
    // The last four digits of INT64_MAX are 5807, so rounding to a whole number goes up and leaves
    // the range.
    EXPECT_THROW(TFloat::Round(Currency::FromUnits(INT64_MAX), 0), EIntOverflow);
}

TEST(TFloat, VarToFloatDef)
{
    EXPECT_EQ(TFloat::VarToFloatDef(Variant::FromQVariant(QVariant::fromValue(nullptr)), 1.5), 1.5);
    EXPECT_EQ(TFloat::VarToFloatDef(Variant(QStringLiteral("x")), 1.5), 1.5);
    EXPECT_EQ(TFloat::VarToFloatDef(Variant(2.25), 1.5), 2.25);
    EXPECT_EQ(TFloat::VarToFloatDef(Variant(4), 1.5), 4.0);
}

} // namespace
