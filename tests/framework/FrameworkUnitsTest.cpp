#include "framework/DateTimeKL.h"
#include "framework/OrvantaBroadcaster.h"
#include "framework/TranslationTL.h"
#include "framework/Units.h"

#include <gtest/gtest.h>

// The framework's units run around every test of this program.
void RegisterTestUnits(TUnitList &units)
{
    RegisterFrameworkUnits(units);
}

namespace {

TEST(FrameworkUnits, StartAfterTheUnitsTheyUse)
{
    TUnitList units;
    RegisterFrameworkUnits(units);
    const QStringList names = units.Names();
    EXPECT_LT(names.indexOf("TranslationTL"), names.indexOf("DateTimeKL"));
    EXPECT_TRUE(names.contains("OrvantaBroadcaster"));
    EXPECT_TRUE(names.contains("FileLog"));

    // Started by the test program's main.
    EXPECT_TRUE(OrvantaBroadcasterAlive());
    EXPECT_FALSE(DateTimeFormatLong.isEmpty());
    EXPECT_EQ(TRessourceHandlerList::Shared()->Count(), 1);
}

} // namespace
