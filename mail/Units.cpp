#include "mail/Units.h"

#include "services/Units.h"

void RegisterMailUnits(TUnitList &units)
{
    RegisterServicesUnits(units);
}
