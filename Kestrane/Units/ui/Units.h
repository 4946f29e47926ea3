#pragma once

#include "platform/core/Units.h"

// Appends the launcher's units with widgets (after RegisterKestraneUnits): the tile menu
// registers its factory with TKestraneSystem when it starts and removes it when it shuts down.
void RegisterKestraneUiUnits(TUnitList &units);
