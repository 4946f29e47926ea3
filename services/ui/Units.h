#pragma once

#include "platform/core/Units.h"

// Appends the units of the application services' widgets, after those of the application
// services, in the order they start; they shut down in reverse order.
void RegisterServicesUiUnits(TUnitList &units);
