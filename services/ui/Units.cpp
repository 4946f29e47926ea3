#include "services/ui/Units.h"

#include "services/ui/KeyboardReader.h"

#include "services/Units.h"

void RegisterServicesUiUnits(TUnitList &units)
{
    RegisterServicesUnits(units);

    // The card reader.
    units.Add<KeyboardReader::TUnitController>(QStringLiteral("KeyboardReader"));
}
