#pragma once

#include "platform/core/Units.h"

// Appends the units of the framework, after those of the platform core, in the order they
// start (each after the units it uses); they shut down in reverse order.
void RegisterFrameworkUnits(TUnitList &units);
