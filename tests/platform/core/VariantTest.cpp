/*
 * Pins down how Variant stores, converts, compares and calculates, mostly by building a value,
 * converting it and comparing the result with a literal. The expectations follow Delphi's rules:
 * unassigned and Null are separate states, numbers round half to even, and mixed operands are
 * brought to a common kind. Tests whose results depend on separators or date order install
 * invariant format settings for their own scope. The last tests cover arrays, which copy as
 * values, and the trip through QVariant and back.
 */
#include "platform/core/Variant.h"

#include "platform/core/Conversions.h"
#include "platform/core/FormatSettings.h"

#include "support/QStringPrinter.h"

#include <QDate>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Turns a raised Exception into "Class: message", so that one comparison checks both the class and
// the exact text. Exceptions of other kinds pass through and fail the test.
template<typename Fn>
QString RaisedMessage(Fn fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QStringLiteral("(no exception)");
}

TEST(VariantTest, KeepsUnassignedNullAndValuesApart)
{
    const Variant unassigned;
    const Variant null = Null();
    const Variant zero = 0;
    EXPECT_TRUE(VarIsEmpty(unassigned));
    EXPECT_TRUE(VarIsClear(unassigned));
    EXPECT_FALSE(VarIsNull(unassigned));
    EXPECT_TRUE(VarIsNull(null));
    EXPECT_FALSE(VarIsEmpty(null));
    EXPECT_FALSE(VarIsEmpty(zero) || VarIsNull(zero));
    EXPECT_EQ(VarType(unassigned), varEmpty);
    EXPECT_EQ(VarType(null), varNull);

    // VarToStr reads Null as empty text, while the ToString method further down raises for the
    // same value.
    EXPECT_EQ(VarToStr(null), QString());
    EXPECT_EQ(VarToStrDef(null, QStringLiteral("d")), QStringLiteral("d"));
    // The default replaces Null alone; an empty string is a value and comes back as it is.
    EXPECT_EQ(VarToStrDef(Variant(QString()), QStringLiteral("d")), QString());
    // Unassigned converts quietly to zero or empty text, in contrast to Null, whose conversions
    // raise.
    EXPECT_EQ(unassigned.ToInteger(), 0);
    EXPECT_EQ(unassigned.ToString(), QString());

    EXPECT_EQ(RaisedMessage([&] { null.ToInteger(); }),
              QStringLiteral("EVariantTypeCastError: Could not convert variant of type (Null) into type (Integer)"));
    EXPECT_EQ(RaisedMessage([&] { null.ToString(); }),
              QStringLiteral("EVariantTypeCastError: Could not convert variant of type (Null) into type (UnicodeString)"));
    EXPECT_THROW(null.ToDouble(), EVariantError);
    EXPECT_THROW(null.ToBoolean(), EVariantError);
    EXPECT_THROW(null.ToDateTime(), EVariantError);
    EXPECT_THROW(null.ToCurrency(), EVariantError);
}

TEST(VariantTest, TypeCodesAreDelphis)
{
    // The codes are written as numbers so that renumbering a constant makes the test fail. An
    // array adds the flag 0x2000 to its element type: 0x2000 with varVariant, 0x000C, gives
    // 0x200C. A single char is stored as text, not as a number.
    const std::pair<Variant, TVarType> cases[] = {
        {Variant(true), 0x000B},          {Variant(int16_t(1)), 0x0002},        {Variant(1), 0x0003},
        {Variant(1.0f), 0x0004},          {Variant(1.0), 0x0005},               {Variant(Currency()), 0x0006},
        {Variant(TDateTime(1.0)), 0x0007}, {Variant(int8_t(1)), 0x0010},         {Variant(uint8_t(1)), 0x0011},
        {Variant(uint16_t(1)), 0x0012},   {Variant(1u), 0x0013},                {Variant(int64_t(1)), 0x0014},
        {Variant(uint64_t(1)), 0x0015},   {Variant(QByteArray("a")), 0x0100},   {Variant(QStringLiteral("a")), 0x0102},
        {Variant("a"), 0x0102},           {Variant('a'), 0x0102},               {VarArrayOf({1}), 0x200C},
    };
    for (const auto &[value, type] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(VarType(value), type);
    }
    EXPECT_EQ(VarTypeAsText(varUString), QStringLiteral("UnicodeString"));
    EXPECT_EQ(VarTypeAsText(varArray | varVariant), QStringLiteral("Array Variant"));
    // A code without a name is shown as four hexadecimal digits.
    EXPECT_EQ(VarTypeAsText(0x0F), QStringLiteral("$000F"));
}

TEST(VariantTest, ConvertsAsDelphiDoes)
{
    // Keeps the machine's locale out of the result, as "12.5" needs a point as decimal separator.
    const TScopedFormatSettings settings(TFormatSettings::Invariant());
    EXPECT_EQ(Variant(QStringLiteral("12")).ToInteger(), 12);
    EXPECT_EQ(Variant(QStringLiteral(" 12.5")).ToInteger(), 12); // half to even
    // A half goes to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2.
    EXPECT_EQ(Variant(13.5).ToInteger(), 14);
    EXPECT_EQ(Variant(-2.5).ToInteger(), -2);
    // True is -1 as a number, so code that tests for 1 would miss it.
    EXPECT_EQ(Variant(true).ToInteger(), -1);
    // Currency counts ten-thousandths: 25000 units are 2.5, which rounds to the even 2.
    EXPECT_EQ(Variant(Currency::FromUnits(25000)).ToInteger(), 2);
    EXPECT_EQ(Variant(QStringLiteral("1e3")).ToInt64(), 1000);
    EXPECT_DOUBLE_EQ(Variant(QStringLiteral("2.5")).ToDouble(), 2.5);
    // A date is a count of days from 30 December 1899, with the time as the fraction.
    EXPECT_DOUBLE_EQ(Variant(EncodeDate(2026, 3, 9)).ToDouble(), 46090.0);
}

TEST(VariantTest, ConversionFailures)
{
    EXPECT_EQ(RaisedMessage([] { Variant(QStringLiteral("abc")).ToInteger(); }),
              QStringLiteral("EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Integer)"));
    // The number is valid but beyond the 32-bit maximum of 2147483647, so this is an overflow and
    // not a type cast error.
    EXPECT_EQ(RaisedMessage([] { Variant(1e10).ToInteger(); }),
              QStringLiteral("EVariantOverflowError: Overflow while converting variant of type (Double) into type (Integer)"));
    EXPECT_THROW(Variant(int64_t(1) << 40).ToInteger(), EVariantOverflowError);
    EXPECT_THROW(Variant(QStringLiteral("x")).ToBoolean(), EVariantTypeCastError);
    EXPECT_THROW(VarArrayOf({1}).ToString(), EVariantTypeCastError);
    EXPECT_THROW(Variant(1e300).ToCurrency(), EVariantOverflowError);
}

TEST(VariantTest, TextOfValues)
{
    const TScopedFormatSettings settings(TFormatSettings::Invariant());
    EXPECT_EQ(VarToStr(Variant(true)), QStringLiteral("True"));
    // The sum is stored as 0.30000000000000004; the text drops such binary noise.
    EXPECT_EQ(VarToStr(Variant(0.1 + 0.2)), QStringLiteral("0.3"));
    // Widened to double this would read 0.100000001490116, so the text must respect the precision
    // of a float.
    EXPECT_EQ(VarToStr(Variant(0.1f)), QStringLiteral("0.1"));
    EXPECT_EQ(VarToStr(Variant(Currency::FromUnits(15000))), QStringLiteral("1.5"));
    EXPECT_EQ(VarToStr(Variant(EncodeDateTime(2026, 3, 9, 14, 5, 0, 0))), QStringLiteral("03/09/2026 14:05:00"));
    // The time is left out when it is midnight.
    EXPECT_EQ(VarToStr(Variant(EncodeDate(2026, 3, 9))), QStringLiteral("03/09/2026"));
    // Byte 0x80 is the euro sign in Windows-1252, so byte strings are decoded neither as Latin-1
    // nor as UTF-8.
    EXPECT_EQ(VarToStr(Variant(QByteArray("\x80", 1))), QString::fromUtf8("€"));
    // The largest unsigned value would turn into -1 if it passed through a signed 64-bit integer.
    EXPECT_EQ(VarToStr(Variant(uint64_t(18446744073709551615ULL))), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(Variant(QStringLiteral("03/09/2026")).ToDateTime(), EncodeDate(2026, 3, 9));
    EXPECT_TRUE(Variant(QStringLiteral("True")).ToBoolean());
    EXPECT_FALSE(Variant(0).ToBoolean());
    // The low byte of 256 is zero, so this fails if the value is cut to a byte before the test.
    EXPECT_TRUE(Variant(256).ToBoolean());
    // 1.23456 is 12345.6 units, which rounds to 12346.
    EXPECT_EQ(Variant(QStringLiteral("1.23456")).ToCurrency().Units(), 12346);
}

TEST(VariantTest, ComparesAsDelphiDoes)
{
    const TScopedFormatSettings settings(TFormatSettings::Invariant());
    EXPECT_TRUE(Null() == Null());
    // Null equals nothing but Null, whereas unassigned also equals zero and empty text.
    EXPECT_FALSE(Null() == Variant());
    EXPECT_FALSE(Null() == Variant(0));
    EXPECT_FALSE(Null() == Variant(QString()));
    EXPECT_TRUE(Variant() == Variant());
    EXPECT_TRUE(Variant() == Variant(0));
    EXPECT_TRUE(Variant() == Variant(QString()));
    // Text compared with a number is converted to a number first.
    EXPECT_TRUE(Variant(QStringLiteral("12")) == Variant(12));
    EXPECT_TRUE(Variant(QStringLiteral("1.5")) == Variant(Currency::FromUnits(15000)));
    EXPECT_TRUE(Variant(1) == Variant(1.0));
    EXPECT_TRUE(Variant(int64_t(5)) == Variant(uint8_t(5)));
    EXPECT_FALSE(Variant(QStringLiteral("abc")) == Variant(QStringLiteral("ABC")));
    EXPECT_TRUE(Variant(QStringLiteral("a")) < Variant(QStringLiteral("b")));
    // Null sorts below even negative numbers.
    EXPECT_TRUE(Null() < Variant(-1000));
    EXPECT_TRUE(Variant(1) < Variant(1.5));
    EXPECT_TRUE(Variant(EncodeDate(2026, 1, 1)) > Variant(EncodeDate(2025, 12, 31)));
    // Text that is no number raises here instead of comparing as unequal, so callers must expect
    // an exception from ==.
    EXPECT_THROW((void)(Variant(QStringLiteral("abc")) == Variant(1)), EVariantTypeCastError);
    EXPECT_THROW((void)(VarArrayOf({1}) == VarArrayOf({1})), EVariantError);
}

TEST(VariantTest, Arithmetic)
{
    // Null in an operand makes the whole result Null.
    EXPECT_TRUE(VarIsNull(Variant(1) + Null()));
    EXPECT_TRUE(VarIsNull(Null() * Variant(2)));
    EXPECT_EQ(VarToStr(Variant(QStringLiteral("a")) + Variant(QStringLiteral("b"))), QStringLiteral("ab"));
    const Variant three = Variant(1) + Variant(2);
    EXPECT_EQ(VarType(three), varInteger);
    EXPECT_EQ(three.ToInteger(), 3);
    // An integer sum that no longer fits widens instead of wrapping: Integer goes to Int64, and
    // Int64 goes to Double, where low digits may be lost.
    const Variant big = Variant(INT32_MAX) + Variant(1);
    EXPECT_EQ(VarType(big), varInt64);
    EXPECT_EQ(big.ToInt64(), int64_t(INT32_MAX) + 1);
    EXPECT_EQ(VarType(Variant(INT64_MAX) + Variant(1)), varDouble);
    const Variant tomorrow = Variant(EncodeDate(2026, 3, 9)) + Variant(1);
    EXPECT_EQ(VarType(tomorrow), varDate);
    EXPECT_EQ(tomorrow.ToDateTime(), EncodeDate(2026, 3, 10));
    // A date plus a number stays a date, but the difference of two dates is a plain number of
    // days, here 8.
    EXPECT_EQ(VarType(Variant(EncodeDate(2026, 3, 9)) - Variant(EncodeDate(2026, 3, 1))), varDouble);
    EXPECT_EQ(VarType(Variant(Currency::FromUnits(1)) + Variant(1)), varCurrency);
    EXPECT_EQ((Variant(1) / Variant(4)).ToDouble(), 0.25);
    EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);

    // A running sum over values of mixed kinds, as report totals accumulate it.
    Variant sum = 0;
    // The sum starts as an Integer and changes kind on the way: 0, 0.1, 2.1, then 2.3 once the
    // text has been converted.
    for (const Variant &v : {Variant(0.1), Variant(2), Variant(QStringLiteral("0.2"))})
        sum += v;
    EXPECT_DOUBLE_EQ(sum.ToDouble(), 2.3);
}

TEST(VariantTest, Arrays)
{
    Variant array = VarArrayOf({1, QStringLiteral("a"), Null()});
    EXPECT_TRUE(VarIsArray(array));
    EXPECT_EQ(VarArrayDimCount(array), 1);
    EXPECT_EQ(VarArrayLowBound(array, 1), 0);
    EXPECT_EQ(VarArrayHighBound(array, 1), 2);
    EXPECT_EQ(array[0].ToInteger(), 1);
    EXPECT_EQ(VarArrayGet(array, 1).ToString(), QStringLiteral("a"));
    EXPECT_TRUE(VarIsNull(array[2]));
    EXPECT_THROW(array[3], EVariantBadIndexError);
    // Dimensions count from 1, so asking a one-dimensional array for its second is an error.
    EXPECT_THROW(VarArrayHighBound(array, 2), EVariantBadIndexError);
    EXPECT_THROW(VarArrayLowBound(Variant(1), 1), EVariantError);

    // Copies are values: changing one leaves the other alone.
    const Variant copy = array;
    // The value comes before the index in this call.
    VarArrayPut(array, Variant(5), 0);
    EXPECT_EQ(array[0].ToInteger(), 5);
    EXPECT_EQ(copy[0].ToInteger(), 1);

    // Both bounds are inclusive, so this makes three elements, 1 to 3, which start unassigned;
    // index 0 lies outside.
    Variant created = VarArrayCreate(1, 3);
    EXPECT_EQ(VarArrayLowBound(created), 1);
    EXPECT_EQ(VarArrayHighBound(created), 3);
    EXPECT_TRUE(VarIsEmpty(created[1]));
    EXPECT_THROW(created[0], EVariantBadIndexError);
    // A high bound one below the low bound makes an empty array; 5 to 1 is refused.
    EXPECT_EQ(VarArrayHighBound(VarArrayCreate(0, -1)), -1);
    EXPECT_THROW(VarArrayCreate(5, 1), EVariantError);
}

TEST(VariantTest, QtRoundTrip)
{
    EXPECT_TRUE(VarIsEmpty(Variant::FromQVariant(QVariant())));
    EXPECT_TRUE(VarIsNull(Variant::FromQVariant(QVariant::fromValue(nullptr))));
    // A QVariant that has a type but no value becomes Null, while one without a type becomes
    // unassigned.
    EXPECT_TRUE(VarIsNull(Variant::FromQVariant(QVariant(QMetaType::fromType<int>()))));
    EXPECT_EQ(VarType(Variant::FromQVariant(QVariant(qint64(5)))), varInt64);
    EXPECT_EQ(Variant::FromQVariant(QVariant(QDate(2026, 3, 9))).ToDateTime(), EncodeDate(2026, 3, 9));

    const Variant values[] = {Variant(), Null(), Variant(7), Variant(QStringLiteral("x")), Variant(2.5),
                              Variant(Currency::FromUnits(3)), Variant(TDateTime(45000.5)), Variant(true),
                              Variant(QByteArray("b")), VarArrayOf({1, QStringLiteral("two")})};
    for (const Variant &v : values) {
        SCOPED_TRACE(VarTypeAsText(v.VarType()).toStdString());
        const Variant back = Variant::FromQVariant(v.ToQVariant());
        EXPECT_EQ(VarType(back), VarType(v));
        // Comparing arrays with == raises, so for them the type alone is checked.
        if (!v.IsArray()) {
            EXPECT_TRUE(back == v);
        }
    }
}

} // namespace
