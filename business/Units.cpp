#include "business/Units.h"

#include "framework/Units.h"

void RegisterBusinessUnits(TUnitList &units)
{
    RegisterFrameworkUnits(units);
}
