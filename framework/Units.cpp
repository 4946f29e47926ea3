#include "framework/Units.h"

#include "framework/Context.h"
#include "framework/DateTimeKL.h"
#include "framework/FileLog.h"
#include "framework/OrvantaBroadcaster.h"
#include "framework/RDBFX.h"
#include "framework/TranslationTL.h"

#include "schema/Units.h"

void RegisterFrameworkUnits(TUnitList &units)
{
    RegisterSchemaUnits(units);
    units.Add<OrvantaBroadcaster::TUnitController>(QStringLiteral("OrvantaBroadcaster"));
    // Shut down before the broadcaster, so that the state pool can still announce its end.
    units.Add<Context::TUnitController>(QStringLiteral("Context"));
    units.Add<FileLog::TUnitController>(QStringLiteral("FileLog"));
    units.Add<TranslationTL::TUnitController>(QStringLiteral("TranslationTL"));
    units.Add<DateTimeKL::TUnitController>(QStringLiteral("DateTimeKL"));
    // Shut down first: its cached queries run on states of the pool.
    units.Add<RDBFX::TUnitController>(QStringLiteral("RDBFX"));
}
