#include "services/Units.h"

#include <gtest/gtest.h>

// The service units, and those of the layers below, run around every test of this program.
void RegisterTestUnits(TUnitList &units)
{
    RegisterServicesUnits(units);
}

namespace {

TEST(ServicesUnits, StartAfterTheBusinessUnits)
{
    TUnitList units;
    RegisterServicesUnits(units);
    const QStringList names = units.Names();
    EXPECT_TRUE(names.contains("RDBFX"));
    // The settings service starts after the settings table it caches in.
    EXPECT_GT(names.indexOf("HotelSetupMX"), names.indexOf("HotelSetupKL"));
    EXPECT_GE(names.indexOf("HotelSetupKL"), 0);
}

} // namespace
