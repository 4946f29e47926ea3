#include "platform/core/Currency.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(CurrencyTest, SumsThatADoubleGetsWrong)
{
    EXPECT_NE(0.1 + 0.2, 0.3);
    EXPECT_EQ(Currency::FromDouble(0.1) + Currency::FromDouble(0.2), Currency::FromDouble(0.3));

    double doubleSum = 0.0;
    Currency sum;
    const Currency cent = Currency::FromDouble(0.01);
    for (int i = 0; i < 1000; ++i) {
        doubleSum += 0.01;
        sum += cent;
    }
    EXPECT_NE(doubleSum, 10.0);
    EXPECT_EQ(sum, Currency::FromInteger(10));
    EXPECT_EQ(sum.Units(), 100000);

    // 1.1 * 3 is 3.3000000000000003 as doubles, exactly 3.3 as money.
    EXPECT_NE(1.1 * 3, 3.3);
    EXPECT_EQ(Currency::FromDouble(1.1) * 3, Currency::FromDouble(3.3));
}

TEST(CurrencyTest, ConversionFromDoubleRoundsHalfToEvenOnTheDecimalDigits)
{
    struct Case
    {
        double value;
        int64_t units;
    };
    const Case cases[] = {
        {2.675, 26750},        {1.23456, 12346},    {1.23455, 12346}, {1.23445, 12344},
        {0.00005, 0},          {0.00015, 2},        {-0.00015, -2},   {0.03125, 312},
        {-1.5, -15000},        {922337203685477.0, 9223372036854770000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Currency::FromDouble(c.value).Units(), c.units);
    }
    EXPECT_DOUBLE_EQ(Currency::FromUnits(12345).ToDouble(), 1.2345);
    EXPECT_THROW(Currency::FromDouble(1e20), EIntOverflow);
    EXPECT_THROW(Currency::FromDouble(std::nan("")), EIntOverflow);
    Currency untouched = Currency::FromUnits(7);
    EXPECT_FALSE(Currency::TryFromDouble(-1e300, untouched));
    EXPECT_EQ(untouched.Units(), 7);
}

TEST(CurrencyTest, ArithmeticIsExactAndRoundsProductsHalfToEven)
{
    const auto c = [](double v) { return Currency::FromDouble(v); };
    EXPECT_EQ(c(1.5) * c(1.5), c(2.25));
    EXPECT_EQ(c(0.0001) * c(0.5), c(0));      // 0.00005 -> even
    EXPECT_EQ(c(0.0003) * c(0.5), c(0.0002)); // 0.00015 -> even
    EXPECT_EQ(c(-0.0003) * c(0.5), c(-0.0002));
    EXPECT_EQ(c(1) / c(3), c(0.3333));
    EXPECT_EQ(c(2) / c(3), c(0.6667));
    EXPECT_EQ(c(-2) / c(3), c(-0.6667));
    EXPECT_EQ(c(10) - c(0.0001), c(9.9999));
    EXPECT_EQ(-c(5), c(-5));
    EXPECT_LT(c(-1), c(0.0001));

    EXPECT_EQ(c(2.5).Round(), 2);
    EXPECT_EQ(c(3.5).Round(), 4);
    EXPECT_EQ(c(-2.5).Round(), -2);
    EXPECT_EQ(c(-2.7).Trunc(), -2);

    EXPECT_THROW(Currency::MaxValue() + Currency::FromUnits(1), EIntOverflow);
    EXPECT_THROW(-Currency::MinValue(), EIntOverflow);
    EXPECT_THROW(Currency::MaxValue() * c(2), EIntOverflow);
    EXPECT_THROW(Currency::FromInteger(INT64_MAX / 100), EIntOverflow);
    EXPECT_THROW(c(1) / c(0), EZeroDivide);
    // A product whose intermediate value leaves 64 bits but whose result fits.
    EXPECT_EQ(c(900000000) * c(1000), c(900000000000.0));
}

} // namespace
