#pragma once

#include "framework/StringCL.h"

#include "platform/core/Set.h"

#include <QString>

#include <cstdint>

// The kind of a staff member (stored in Personel.UserTypeNumber by its ordinal). The automatic
// day and night users (utAutoDay, utAutoNight) are kept out of the login lists; a hotel user
// (utHotel) carries the default layout settings of its hotel.
enum class TUserType : uint8_t
{
    utNotDefined,
    utOrdinary,
    utSystem,
    utAutoDay,
    utAutoNight,
    utOrvantaOnline,
    utTavik,
    utHotel,
    utChannelBooking,
    utOrvantaOnlineOther,
    utAutoService,
    utCallbackService,
};

// A set of staff kinds (held in 16 bits).
using TPersonelTypeSet = Set<TUserType>;

// The SQL form of a set of staff kinds: the ordinals present, ascending, joined with ","
// ("3,4"); empty for an empty set, which adds no condition.
inline QString PersonelTypeSetSQL(const TPersonelTypeSet &ASet)
{
    return TString::SetToCSV(ASet);
}

// The group of a staff member (stored in Personel.UserGroup).
enum class TUserGroup : uint8_t { ugNone, ugQuorvane, ugSupervisor, ugPowerUser, ugUser };

// How far a typed name and password match the service login.
enum class TMasterLoginState : uint8_t { mlsNoMatch, mlsUserNameMatch, mlsFullMatch };

// How the staff search joins its criteria; only bfAND and bfOR change the statement.
enum class TBooleanFunction : uint8_t { bfAND, bfOR, bfXOR, bfNOT, bfNAND, bfNOR, bfXNOR, bfExact };
