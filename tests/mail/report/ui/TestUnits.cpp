/*
 * Registers platform core, report fixture and report UI units, in that order.
 */
#include "mail/report/ReportFixture.h"
#include "mail/report/ui/Units.h"

void RegisterTestUnits(TUnitList &units)
{
    RegisterPlatformCoreUnits(units);
    AddReportFixtureUnits(units);
    RegisterReportUiUnits(units);
}
