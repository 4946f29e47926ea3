/*
 * Checks the free functions that work out the geometry, texts and fade values of the program's
 * backdrop window. Plain rectangles, sizes, dates and times go in and the results are compared
 * with fixed numbers, so no window is opened and no test depends on another. Most tests walk a
 * local table of cases, where a row holds the inputs and the expected result. The two date text
 * checks share one helper that prepares format settings, and they then change those settings step
 * by step.
 */
#include "Kestrane/Units/ui/qzKestraneMask.h"

#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

TEST(MaskTaskBar, TheEdgeAndSizeComeFromTheRoomAPanelTakes)
{
    const QRect monitor(0, 0, 1920, 1080);
    struct Case
    {
        QRect available;
        TTaskBarFacts facts;
    };
    // The bar's edge is where the available area falls short of the monitor. In the second row
    // 1080 - 1040 leaves 40 pixels at the bottom; in the fifth 1920 - 1870 leaves 50 at the right.
    // A bar at the top or bottom reports its thickness as Height, one at a side as Width, and the
    // other value is the monitor's full extent. With no gap the answer is top with 0 and 0. In the
    // last row 28 pixels are missing above and 40 below, and the larger gap decides.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), {TTaskBarPos::TBP_Top, 0, 0}},
        {QRect(0, 0, 1920, 1040), {TTaskBarPos::TBP_Bottom, 40, 1920}},
        {QRect(0, 32, 1920, 1048), {TTaskBarPos::TBP_Top, 32, 1920}},
        {QRect(64, 0, 1856, 1080), {TTaskBarPos::TBP_Left, 1080, 64}},
        {QRect(0, 0, 1870, 1080), {TTaskBarPos::TBP_Right, 1080, 50}},
        {QRect(0, 28, 1920, 1012), {TTaskBarPos::TBP_Bottom, 40, 1920}},
    };
    for (const Case &c : cases) {
        const TTaskBarFacts facts = MaskTaskBarFromGeometry(monitor, c.available);
        // The enum is compared as int so that a failure prints numbers.
        EXPECT_EQ(static_cast<int>(facts.Pos), static_cast<int>(c.facts.Pos)) << c.available.height();
        EXPECT_EQ(facts.Height, c.facts.Height) << c.available.height();
        EXPECT_EQ(facts.Width, c.facts.Width) << c.available.height();
    }
    // A second monitor to the right: the offsets count from its own corner.
    const TTaskBarFacts second = MaskTaskBarFromGeometry(QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 994));
    // 1024 - 994 gives 30. The left edge of 1920 is the monitor's own, so it must not count as a
    // gap of 1920 pixels.
    EXPECT_TRUE(second == (TTaskBarFacts{TTaskBarPos::TBP_Bottom, 30, 1280}));
}

TEST(MaskTaskBar, OnlyABottomTaskBarThatHidesItselfLimitsTheHeight)
{
    struct Case
    {
        TTaskBarPos pos;
        bool autoHide;
        int limit;
    };
    // The limit is one pixel less than the screen height, 1080 - 1 = 1079, which leaves a row free
    // at the bottom edge. The other combinations answer -1 instead of a height.
    const Case cases[] = {
        {TTaskBarPos::TBP_Bottom, true, 1079}, {TTaskBarPos::TBP_Bottom, false, -1},
        {TTaskBarPos::TBP_Top, true, -1},      {TTaskBarPos::TBP_Left, true, -1},
        {TTaskBarPos::TBP_Right, true, -1},    {TTaskBarPos::TBP_None, true, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MaskMaximumHeight(c.pos, c.autoHide, 1080), c.limit)
            << static_cast<int>(c.pos) << " " << c.autoHide;
}

TEST(MaskPlacement, TheMenuIsCentredByTheTallerOfLoginFrameAndMenu)
{
    struct Case
    {
        QSize backdrop;
        int loginHeight;
        int menuHeight;
        int menuWidth;
        QPoint position;
    };
    // Half the menu is taken from half the backdrop: 960 - 400 = 560 across and 540 - 300 = 240
    // down. In the second row the login frame is the taller one, so 540 - 350 = 190. For the odd
    // sizes the results equal 684 - 250 = 434 and 385 - 150 = 235; halving the difference, (1367 -
    // 501) / 2, would give 433. Nothing is clamped at zero: 400 - 500 = -100.
    const Case cases[] = {
        {QSize(1920, 1080), 400, 600, 800, QPoint(560, 240)},
        {QSize(1920, 1080), 700, 600, 800, QPoint(560, 190)},
        {QSize(1280, 1024), 0, 0, 0, QPoint(640, 512)},
        // Odd sizes: the odd pixel goes to the right and bottom halves.
        {QSize(1367, 769), 301, 301, 501, QPoint(434, 235)},
        // A menu wider and higher than the backdrop goes above and left of its corner.
        {QSize(800, 600), 100, 700, 1000, QPoint(-100, -50)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MaskMenuPosition(c.backdrop, c.loginHeight, c.menuHeight, c.menuWidth), c.position)
            << c.backdrop.width() << "x" << c.backdrop.height();
}

TEST(MaskPlacement, AboveScreenHeight1049TheNormalLogoShows)
{
    // The border is strict, so 1049 itself still counts as a low screen.
    EXPECT_FALSE(MaskUsesNormalLogo(1049));
    EXPECT_TRUE(MaskUsesNormalLogo(1050));
    EXPECT_FALSE(MaskUsesNormalLogo(768));
}

TEST(MaskPlacement, DefaultBoundsAndMinimumSizeFollowTheWorkArea)
{
    struct Case
    {
        QRect workArea;
        QRect bounds;
        QSize minimum;
    };
    // The default bounds are 1366 x 768 centred in the work area: (1920 - 1366) / 2 = 277 and
    // (1080 - 768) / 2 = 156. The work area's corner is added, so the third row gives 1920 + 277 =
    // 2197 and 30 + 141 = 171. The area must be larger in both directions; an equal or smaller
    // side, as in 1920 x 768, gives a null rectangle. The minimum size takes the smaller value for
    // each side separately, hence 1280 x 768.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(277, 156, 1366, 768), QSize(1366, 768)},
        {QRect(0, 0, 1920, 1040), QRect(277, 136, 1366, 768), QSize(1366, 768)},
        {QRect(1920, 30, 1920, 1050), QRect(2197, 171, 1366, 768), QSize(1366, 768)},
        {QRect(0, 0, 1366, 768), QRect(), QSize(1366, 768)},
        {QRect(0, 0, 1280, 1024), QRect(), QSize(1280, 768)},
        {QRect(0, 0, 1365, 767), QRect(), QSize(1365, 767)},
        {QRect(0, 0, 1920, 768), QRect(), QSize(1366, 768)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MaskDefaultBounds(c.workArea), c.bounds) << c.workArea.width() << "x" << c.workArea.height();
        EXPECT_EQ(MaskMinimumSize(c.workArea), c.minimum) << c.workArea.width() << "x" << c.workArea.height();
    }
}

namespace {

// Lower case names make the added capital visible, since the invariant names already begin with
// one. The months are lowered too, to show that the function leaves them as they are. The loops
// take references, so the names change in place.
TFormatSettings LowerCaseSettings()
{
    TFormatSettings settings = TFormatSettings::Invariant();
    for (QString &name : settings.LongDayNames)
        name = name.toLower();
    for (QString &name : settings.LongMonthNames)
        name = name.toLower();
    settings.ShortTimeFormat = QStringLiteral("hh:nn");
    return settings;
}

} // namespace

TEST(MaskDateTime, TheDayNameGetsACapitalOnlyWhenItStartsWithAToZ)
{
    const TDateTime friday = EncodeDateTime(2026, 12, 18, 9, 5, 30, 0);
    TFormatSettings settings = LowerCaseSettings();
    EXPECT_EQ(MaskDateTimeText(friday, settings), QStringLiteral("Friday 18. december 2026 - 09:05"));
    // Index 5 is Friday, as the day names start with Sunday. The first letter is now outside a to
    // z, so the name must come back unchanged.
    settings.LongDayNames[5] = QStringLiteral("\u00e9friday");
    EXPECT_EQ(MaskDateTimeText(friday, settings), QStringLiteral("\u00e9friday 18. december 2026 - 09:05"));
    settings.LongDayNames[5] = QStringLiteral("Friday");
    // With the ampm mark the hour counts to twelve, so 21:40 becomes 9:40 PM.
    settings.ShortTimeFormat = QStringLiteral("h:nn ampm");
    EXPECT_EQ(MaskDateTimeText(EncodeDateTime(2026, 12, 18, 21, 40, 0, 0), settings),
              QStringLiteral("Friday 18. december 2026 - 9:40 PM"));
}

TEST(MaskDateTime, TheToggleAndRepaintAreasHangFromTheBottomRightCorner)
{
    // The four points inside and the four outside pin the area to x 680 to 1179 and y 934 to 967.
    // Measured from the corner of 1280 x 1024, it starts 600 pixels to the left and 90 up.
    const QRect toggle = MaskDateTimeToggleRect(QSize(1280, 1024));
    EXPECT_TRUE(toggle.contains(680, 934));
    EXPECT_TRUE(toggle.contains(1179, 967));
    EXPECT_FALSE(toggle.contains(679, 934));
    EXPECT_FALSE(toggle.contains(1180, 950));
    EXPECT_FALSE(toggle.contains(700, 968));
    EXPECT_FALSE(toggle.contains(700, 933));
    EXPECT_EQ(MaskDateTimeRepaintRect(QSize(1280, 1024)), QRect(680, 904, 570, 60));
}

TEST(MaskFade, TheStepsRunFromTheStartValueToTheTarget)
{
    struct Case
    {
        int start;
        double t;
        int in;
        int out;
    };
    // Fading in heads for 248, fading out for 0. From 100 at a quarter of the way that is 100 +
    // 148 / 4 = 137 and 100 - 25 = 75. A start above 248 fades in downwards, from 255 to 248.
    // Fractions differ: 247.5 becomes 248 on the way in, while 173.6 becomes 173 on the way out.
    const Case cases[] = {
        {0, 0.0, 0, 0},       {0, 0.5, 124, 0},     {0, 1.0, 248, 0},     {100, 0.0, 100, 100},
        {100, 0.25, 137, 75}, {100, 1.0, 248, 0},   {247, 0.5, 248, 123}, {248, 0.3, 248, 173},
        {255, 0.0, 255, 255}, {255, 0.999, 248, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MaskFadeInValue(c.start, c.t), c.in) << c.start << " at " << c.t;
        EXPECT_EQ(MaskFadeOutValue(c.start, c.t), c.out) << c.start << " at " << c.t;
    }
}
