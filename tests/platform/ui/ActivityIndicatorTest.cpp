#include "platform/ui/ActivityIndicator.h"

#include "platform/core/Clock.h"

#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>


#include <vector>

namespace {

// The dots as whole pixels, for comparison.
std::vector<QPoint> Rounded(const std::vector<QPointF> &ADots)
{
    std::vector<QPoint> points;
    for (const QPointF &dot : ADots)
        points.push_back(dot.toPoint());
    return points;
}

TEST(ActivityIndicatorTest, TheMenusValuesTransparentAndInactive)
{
    TActivityIndicator indicator;
    EXPECT_EQ(indicator.DotCount(), 6);
    EXPECT_EQ(indicator.DotSize(), 8);
    EXPECT_EQ(indicator.AnimationTime(), 5000);
    EXPECT_EQ(indicator.RestartDelay(), 100);
    EXPECT_TRUE(indicator.Transparent());
    EXPECT_FALSE(indicator.Active());
    EXPECT_TRUE(indicator.Dots().empty());
}

// 48 x 48: the circle's radius is 20 round (24, 24). Each dot runs 3960 ms (5000 − 5 × 208),
// dot i starting 208 × i ms late.
TEST(ActivityIndicatorTest, TheDotsAfterGivenTimesOnTheManualClock)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    TActivityIndicator indicator;
    indicator.resize(48, 48);
    indicator.SetActive(true);
    EXPECT_EQ(clock.ActiveTimerCount(), 1);

    const QPoint top(24, 4), right(44, 24), bottom(24, 44);
    struct TCase
    {
        int64_t At;
        int Dot;
        QPoint Where;
    };
    const std::vector<TCase> cases = {
        {1320, 0, right},            // a third of its run: a quarter of the circle
        {1980, 0, bottom},           // half its run: half the circle
        {1980 + 5 * 208, 5, bottom}, // the last dot, 5 × 208 ms later
        {3960, 0, top},              // the first dot is round
        {3960, 5, top},
    };
    int64_t now = 0;
    for (const TCase &c : cases)
    {
        clock.Advance(c.At - now);
        now = c.At;
        const std::vector<QPoint> dots = Rounded(indicator.Dots());
        ASSERT_EQ(dots.size(), 6U) << c.At;
        if (c.At == 3960 && c.Dot == 5)
            EXPECT_NE(dots[5], top) << "the last dot is still running at " << c.At;
        else
            EXPECT_EQ(dots[size_t(c.Dot)], c.Where) << c.At;
    }
    // At the start every dot is at the top, the later ones waiting.
    EXPECT_EQ(Rounded(TActivityIndicator::DotCentres({}, QSizeF(48, 48), 0)), std::vector<QPoint>(6, top));
    EXPECT_EQ(Rounded(TActivityIndicator::DotCentres({}, QSizeF(48, 48), 1320))[1],
              Rounded(TActivityIndicator::DotCentres({}, QSizeF(48, 48), 1320 - 208))[0]);

    // The restart delay: no dots from 5000 to 5099 ms, then the next cycle.
    clock.Advance(5000 - now);
    EXPECT_TRUE(indicator.Dots().empty());
    clock.Advance(99);
    EXPECT_TRUE(indicator.Dots().empty());
    clock.Advance(1);
    EXPECT_EQ(Rounded(indicator.Dots()), std::vector<QPoint>(6, top));
    clock.Advance(1320);
    EXPECT_EQ(Rounded(indicator.Dots())[0], right);
    const QImage image = GrabWidget(indicator);
    EXPECT_EQ(image.pixel(right), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(bottom), image.pixel(0, 0));

    indicator.SetActive(false);
    EXPECT_EQ(clock.ActiveTimerCount(), 0);
    EXPECT_TRUE(indicator.Dots().empty());
    // Active again: a new cycle from the top.
    indicator.SetActive(true);
    EXPECT_EQ(Rounded(indicator.Dots()), std::vector<QPoint>(6, top));
}

} // namespace
