#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

// Widget tests need a screen as large as the launcher demands (the default offscreen
// screen is smaller than the launcher's start-up check allows).
TEST(OffscreenScreenTest, ScreenIs1280By1024)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry().size(), QSize(1280, 1024));
}
