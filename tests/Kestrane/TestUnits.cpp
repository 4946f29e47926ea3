/*
 * Gives this test program the launcher's units by passing the list on.
 */
#include "Kestrane/KestraneStart.h"

#include "platform/core/Units.h"

void RegisterTestUnits(TUnitList &units)
{
    RegisterKestraneProgramUnits(units);
}
