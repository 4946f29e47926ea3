/*
 * Gives this test program its mail units by passing the list on.
 */
#include "mail/Units.h"

void RegisterTestUnits(TUnitList &units)
{
    RegisterMailUnits(units);
}
