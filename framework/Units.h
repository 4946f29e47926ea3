#pragma once

#include "platform/core/Units.h"

// Appends the units of the framework, after those of the libraries it uses (the platform core
// and the schema), in the order they start (each after the units it uses); they shut down in
// reverse order.
void RegisterFrameworkUnits(TUnitList &units);
