#pragma once

#include "platform/core/Units.h"

// Appends the units of the schema library (after those of platform/core): OrvantaFX, which
// creates the schema object OrvantaDef at start-up and frees it at shutdown. Units that read
// table or column names while they start are registered after it.
void RegisterSchemaUnits(TUnitList &units);
