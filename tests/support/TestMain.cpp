// The main of every test program: a Qt application object (a QApplication on the
// offscreen 1280 x 1024 screen for widget tests), then GoogleTest.
#include <gtest/gtest.h>

#ifdef ORVANTA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef ORVANTA_TEST_WIDGETS
    // Widget tests always run offscreen, on a screen as large as the launcher demands.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANTA_OFFSCREEN_CONFIG);
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
