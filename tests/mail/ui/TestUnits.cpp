#include "mail/ui/Units.h"

#include "tests/mail/report/ReportFixture.h"

// The mail units with their widgets, and the test reports' function, run around every test of
// this program.
void RegisterTestUnits(TUnitList &units)
{
    RegisterMailUiUnits(units);
    AddReportFixtureUnits(units);
}
