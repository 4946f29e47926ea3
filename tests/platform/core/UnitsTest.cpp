/*
 * Registers small units in a TUnitList and checks when their start and stop callbacks run. The
 * callbacks leave traces in the shared g_log, so the expected lists show both the order of starts
 * and stops and which of them ran. RegisterTestUnits fills the list that the test main starts
 * around the tests, and g_probeRunning shows from inside a test that this has happened.
 */
#include "platform/core/Units.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

// Outlives a single test, so a test that reads it clears it first.
QStringList g_log;

namespace FirstUnit {
struct TUnitController
{
    static void Initialization() { g_log.append("init First"); }
    static void Finalization() { g_log.append("done First"); }
};
} // namespace FirstUnit

bool g_probeRunning = false;

} // namespace

// This program's units: the test main runs them around all tests.
void RegisterTestUnits(TUnitList &units)
{
    RegisterPlatformCoreUnits(units);
    units.Add("UnitsTestProbe", [] { g_probeRunning = true; }, [] { g_probeRunning = false; });
}

TEST(UnitsTest, TheTestMainRunsTheProgramsUnits)
{
    EXPECT_TRUE(g_probeRunning);
}

TEST(UnitsTest, StartsInOrderAndShutsDownInReverse)
{
    g_log.clear();
    TUnitList units;
    units.Add<FirstUnit::TUnitController>("First");
    units.Add("Second", [] { g_log.append("init Second"); }, [] { g_log.append("done Second"); });
    units.Add("Quiet", nullptr, nullptr);
    units.Add<FirstUnit::TUnitController>("First"); // registered once
    EXPECT_EQ(units.Names(), (QStringList{"First", "Second", "Quiet"}));
    {
        TUnitScope running(units);
        EXPECT_TRUE(units.Initialized("Second"));
        units.Initialize(); // nothing runs twice
    }
    EXPECT_FALSE(units.Initialized("Second"));
    EXPECT_EQ(g_log, (QStringList{"init First", "init Second", "done Second", "done First"}));
}

TEST(UnitsTest, AFailedStartShutsDownWhatStarted)
{
    g_log.clear();
    TUnitList units;
    units.Add<FirstUnit::TUnitController>("First");
    units.Add("Broken", [] { throw EInvalidOperation("cannot start"); }, [] { g_log.append("done Broken"); });
    units.Add("Never", [] { g_log.append("init Never"); }, nullptr);
    // Broken throws in its own start, so its finalization is skipped and Never is not reached;
    // First, which had started, is shut down before the exception comes out.
    EXPECT_THROW(units.Initialize(), EInvalidOperation);
    EXPECT_EQ(g_log, (QStringList{"init First", "done First"}));
}

TEST(UnitsTest, EveryFinalizationRunsAndTheFirstFailureIsReported)
{
    g_log.clear();
    TUnitList units;
    units.Add("A", nullptr, [] { g_log.append("done A"); });
    units.Add("B", nullptr, [] { throw EInvalidOperation("B failed"); });
    // Shutdown runs backwards: C fails first and is the failure reported, B's is dropped, and A
    // still runs.
    units.Add("C", nullptr, [] { throw EInvalidOperation("C failed"); });
    units.Initialize();
    try {
        units.Finalize();
        FAIL() << "no exception";
    } catch (const EInvalidOperation &e) {
        EXPECT_EQ(e.Message(), "C failed");
    }
    EXPECT_EQ(g_log, QStringList{"done A"});
}
