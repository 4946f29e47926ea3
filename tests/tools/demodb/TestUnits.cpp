/*
 * Fills the caller's unit list solely through the services' own registration.
 */
#include "services/Units.h"

#include "platform/core/Units.h"

void RegisterTestUnits(TUnitList &units)
{
    RegisterServicesUnits(units);
}
