#pragma once

#include "platform/core/Units.h"

// Appends the units of the business objects, after those of the framework, in the order they
// start; they shut down in reverse order.
void RegisterBusinessUnits(TUnitList &units);
