#include "mail/Units.h"

#include "mail/RBRoutines.h"

#include "services/Units.h"

void RegisterMailUnits(TUnitList &units)
{
    RegisterServicesUnits(units);
    units.Add<RBRoutines::TUnitController>(QStringLiteral("RBRoutines"));
}
