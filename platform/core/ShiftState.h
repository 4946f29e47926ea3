#pragma once

#include "platform/core/Set.h"

// The modifier keys and mouse buttons held with a key or a click, as the original's set.
enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateItem>;
