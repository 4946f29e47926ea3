/*
 * Extends the platform's unit list with the schema's create and destroy functions.
 */
#include "schema/Units.h"

#include "schema/OrvantaFX.h"

void RegisterSchemaUnits(TUnitList &units)
{
    RegisterPlatformCoreUnits(units);
    units.Add(QStringLiteral("OrvantaFX"), CreateOrvantaDef, DestroyOrvantaDef);
}
