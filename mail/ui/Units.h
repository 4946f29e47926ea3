#pragma once

#include "platform/core/Units.h"

// Appends the units of mail and report output with their widgets (the report engine's UI
// library and the report glue), after those of mail, in the order they start.
void RegisterMailUiUnits(TUnitList &units);
