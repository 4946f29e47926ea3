// The main of every test program: a Qt application object (for widget tests the programs' own,
// TApplication, on the offscreen 1280 x 1024 screen with the font table installed), the units
// of the libraries under test started, then GoogleTest, then the units shut down in
// reverse order.
#include "platform/core/Units.h"

#include <gtest/gtest.h>

#ifdef ORVANTA_TEST_WIDGETS
#include "platform/ui/Application.h"
#include "platform/ui/FontTable.h"

// What escapes an event handler reaches the exception handler the units install, as in a program.
using TestApplication = TApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// The default unit list: platform/core only. A test program whose libraries have units
// defines RegisterTestUnits itself (platform/core/Units.h); its definition replaces this one.
__attribute__((weak)) void RegisterTestUnits(TUnitList &units)
{
    RegisterPlatformCoreUnits(units);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef ORVANTA_TEST_WIDGETS
    // Widget tests always run offscreen, on a screen as large as the launcher demands.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANTA_OFFSCREEN_CONFIG);
#endif
    TestApplication app(argc, argv);
#ifdef ORVANTA_TEST_WIDGETS
    // The forms' font families drawn in the installed ones, as in every program.
    TFontTable::Install();
#endif
    TUnitList units;
    RegisterTestUnits(units);
    TUnitScope running(units);
    return RUN_ALL_TESTS();
}
