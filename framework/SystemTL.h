#pragma once

#include "platform/core/Set.h"

#include <QString>

#include <cstdint>

// Types shared across the suite that carry no behaviour of their own.

// The version of a program file or of the database server: major, minor, release and
// build, with the two texts a program's version note carries.
struct TVersionNumber
{
    uint16_t V1 = 0;
    uint16_t V2 = 0;
    uint16_t V3 = 0;
    uint16_t V4 = 0;
    QString Comments;
    QString SubVersionRevision;

    friend bool operator==(const TVersionNumber &, const TVersionNumber &) = default;
};

// The kinds of programmable database objects that schema maintenance lists.
enum class TDbObjectType { otFunction, otView, otProcedure, otTrigger };
using TDbObjectTypeSet = Set<TDbObjectType>;

// How the installation books centrally (the hotel setting hsCentralBookingType). Only
// cotMPMS, several hotels in one database, changes what the hotel facts answer.
enum class TCentralOfficeType : uint8_t
{
    cotNone,
    cotChainQuery,
    cotChainDirect,
    cotCentralNoLink,
    cotCentralDirect,
    cotInternetCentral,
    cotInternetDirect,
    cotMPMS,
};
