#pragma once

#include "business/EnumArray.h"

#include <cstddef>

// The types of rooms.

// The cleaning state of a room. Stored in the database and used as a picture number: never
// reorder.
enum class TCleaningStatus {
    csClean,
    csDirty,
    csPickup,
    csUrgent,
    csOngoing,
    csNoCleanStatus,
    csDeparture,
    csStay,
};

template <>
inline constexpr std::size_t EnumCount<TCleaningStatus> =
    static_cast<std::size_t>(TCleaningStatus::csStay) + 1;
