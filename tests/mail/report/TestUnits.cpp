/*
 * Registers the platform's core units first, then the fixture's report function.
 */
#include "mail/report/ReportFixture.h"

void RegisterTestUnits(TUnitList &units)
{
    RegisterPlatformCoreUnits(units);
    AddReportFixtureUnits(units);
}
