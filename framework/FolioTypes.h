#pragma once

#include "platform/core/Set.h"

#include <cstdint>

// The kinds of folio (the accounts on which a stay, a sale or a table is charged and paid).
// The ordinals are stored in the database.
enum class TFolioType : uint8_t
{
    ftNotDefined,
    ftSales,
    ftInvoice,
    ftRoom,
    ftHall,
    ftTable,
    ftMain,
    ftInvalidReservation,
};

using TFolioTypeSet = Set<TFolioType>;
