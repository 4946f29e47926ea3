#include "services/Units.h"

#include "services/NotificationSMX.h"

#include "business/Units.h"

void RegisterServicesUnits(TUnitList &units)
{
    RegisterBusinessUnits(units);

    // The notification list.
    units.Add<NotificationSMX::TUnitController>(QStringLiteral("NotificationSMX"));
}
