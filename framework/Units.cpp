#include "framework/Units.h"

#include "framework/DateTimeKL.h"
#include "framework/FileLog.h"
#include "framework/OrvantaBroadcaster.h"
#include "framework/TranslationTL.h"

#include "schema/Units.h"

void RegisterFrameworkUnits(TUnitList &units)
{
    RegisterSchemaUnits(units);
    units.Add<OrvantaBroadcaster::TUnitController>(QStringLiteral("OrvantaBroadcaster"));
    units.Add<FileLog::TUnitController>(QStringLiteral("FileLog"));
    units.Add<TranslationTL::TUnitController>(QStringLiteral("TranslationTL"));
    units.Add<DateTimeKL::TUnitController>(QStringLiteral("DateTimeKL"));
}
