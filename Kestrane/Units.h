#pragma once

#include "platform/core/Units.h"

// Appends the units of the launcher, after those of the application services, in the order
// they start; they shut down in reverse order.
void RegisterKestraneUnits(TUnitList &units);
