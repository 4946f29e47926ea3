#include "mail/ui/Units.h"

// The mail units with their widgets run around every test of this program.
void RegisterTestUnits(TUnitList &units)
{
    RegisterMailUiUnits(units);
}
