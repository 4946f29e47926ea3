/*
 * Registers the Kestrane units alone for the thread test program.
 */
#include "Kestrane/Units.h"

void RegisterTestUnits(TUnitList &units)
{
    RegisterKestraneUnits(units);
}
