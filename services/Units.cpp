#include "services/Units.h"

#include "business/Units.h"

void RegisterServicesUnits(TUnitList &units)
{
    RegisterBusinessUnits(units);
}
