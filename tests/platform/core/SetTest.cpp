#include "platform/core/Set.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum class TColour { clRed, clGreen, clBlue, clWhite };
enum class TWide : unsigned { wFirst = 0, wMiddle = 100, wLast = 255, wBeyond = 256 };

using TColours = Set<TColour>;

} // namespace

TEST(SetTest, IncludeExcludeContains)
{
    using enum TColour;
    TColours set{clRed, clBlue};
    EXPECT_TRUE(set.Contains(clRed));
    EXPECT_FALSE(set.Contains(clGreen));
    set.Include(clGreen).Exclude(clRed);
    EXPECT_EQ(set, (TColours{clGreen, clBlue}));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(TColours{}.IsEmpty());
}

TEST(SetTest, OperatorsFollowTheOriginalsSetAlgebra)
{
    using enum TColour;
    const TColours a{clRed, clGreen};
    const TColours b{clGreen, clBlue};
    EXPECT_EQ(a + b, (TColours{clRed, clGreen, clBlue}));
    EXPECT_EQ(a * b, TColours{clGreen});
    EXPECT_EQ(a - b, TColours{clRed});
    EXPECT_EQ(a + clWhite, (TColours{clRed, clGreen, clWhite}));
    EXPECT_TRUE(TColours{clGreen} <= a);
    EXPECT_FALSE(a <= b);
    EXPECT_TRUE(a >= TColours{});
    EXPECT_EQ(TColours::Range(clGreen, clWhite), (TColours{clGreen, clBlue, clWhite}));
    static_assert((TColours{clRed} + TColours{clBlue}).Count() == 2);
}

TEST(SetTest, IteratesInOrdinalOrderOverTheWholeRange)
{
    const Set<TWide> set{TWide::wLast, TWide::wFirst, TWide::wMiddle};
    std::vector<TWide> seen(set.begin(), set.end());
    EXPECT_EQ(seen, (std::vector<TWide>{TWide::wFirst, TWide::wMiddle, TWide::wLast}));
    EXPECT_THROW(Set<TWide>{TWide::wBeyond}, ERangeError);
}

TEST(SetTest, LowBitsConvertToAndFromAnInteger)
{
    using enum TColour;
    EXPECT_EQ((TColours{clRed, clBlue}).ToUInt64(), 0b101U);
    EXPECT_EQ(TColours::FromUInt64(0b1010), (TColours{clGreen, clWhite}));
}
