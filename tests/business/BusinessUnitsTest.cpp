#include "business/Units.h"

#include "framework/Units.h"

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
    // The business units follow every unit of the framework.
    TUnitList framework;
    RegisterFrameworkUnits(framework);
    ASSERT_GT(names.size(), framework.Count());
    EXPECT_EQ(names.mid(0, framework.Count()), framework.Names());
}

} // namespace
