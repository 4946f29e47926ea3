#pragma once

#include "platform/core/Units.h"

// Appends the units of the application services, after those of the business objects, in the
// order they start; they shut down in reverse order.
void RegisterServicesUnits(TUnitList &units);
