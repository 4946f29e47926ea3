// The test program starts the schema's units, so the schema object exists as in a program.
#include "schema/Units.h"

void RegisterTestUnits(TUnitList &units)
{
    RegisterSchemaUnits(units);
}
