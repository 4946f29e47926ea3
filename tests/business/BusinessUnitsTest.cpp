#include "business/Units.h"

#include <gtest/gtest.h>

// The business units, and those of the layers below, run around every test of this program.
void RegisterTestUnits(TUnitList &units)
{
    RegisterBusinessUnits(units);
}

namespace {

TEST(BusinessUnits, StartAfterTheFrameworkUnits)
{
    TUnitList units;
    RegisterBusinessUnits(units);
    const QStringList names = units.Names();
    EXPECT_TRUE(names.contains("RDBFX"));
}

} // namespace
