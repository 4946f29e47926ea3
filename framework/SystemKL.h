#pragma once

#include <cstdint>

// System-wide constants of the business layer that the data layer also needs.

// The default lock time-out, in milliseconds, of every database state: the state pool
// sets it up on each new state, and a state whose lock time-out differs gets it back when
// its explicit defaults are applied.
inline constexpr int32_t DefaultLockTimeOut = 2000;
