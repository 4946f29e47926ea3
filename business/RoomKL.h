#pragma once

#include "business/EnumArray.h"
#include "business/RoomTL.h"
#include "framework/TranslationTL.h"
#include "framework/UnitController.h"

#include <QString>
#include <QStringView>

#include <array>

// The captions of rooms, room availability and room prices. The arrays are filled at the
// unit's start-up (resource strings in the language of that moment), empty outside.

// How a price rule changes a room price: "<None>", "Percentage", "Fixed rate", "Product",
// "Rule".
extern std::array<QString, 5> RoomPriceRuleKinds;
// The caption of each cleaning state; empty for csNoCleanStatus.
extern TEnumArray<TCleaningStatus, QString> RoomCleaningStatusCaptions;
// The rows of the room availability view, from "Dayname" to "Closed" (fixed).
extern std::array<QString, 29> RoomAvailabilityRows;
// What availability counts: "Rooms", "Beds", "Both" (fixed).
extern std::array<QString, 3> RoomCountUnits;
// The overbooking rules of a room type (fixed).
extern std::array<QString, 5> RoomOverbookingRules;
// How a room type is closed for sale; the first entry is empty (fixed).
extern std::array<QString, 5> RoomClosingKinds;
// "All", "Only available"; reloaded on a change of language.
extern std::array<QString, 2> RoomAvailabilityFilter;
// "Day", "Week", "Month"; reloaded on a change of language.
extern std::array<QString, 3> RoomPeriodUnits;

// The options and totals of the availability views (fixed).
inline constexpr QStringView RoomDayroomNotInFuture = u"Dayroom not included in future";
inline constexpr QStringView RoomDayroomNotInOccupancy = u"Dayroom not included in occupancy";
inline constexpr QStringView RoomMainCourseAllotmentIncluded =
    u"Rooms at Maincourse allotment are included";
inline constexpr QStringView RoomInclAllotment = u"Incl. Allotment";
inline constexpr QStringView RoomExclAllotment = u"Excl. Allotment";
inline constexpr QStringView RoomInclMainCourseReservations = u"Incl. Main Course Reservations";
inline constexpr QStringView RoomExclMainCourseReservations = u"Excl. Main Course Reservations";
inline constexpr QStringView RoomInclOccupied = u"incl. Occupied";
inline constexpr QStringView RoomSoldRooms = u"Sold rooms";
inline constexpr QStringView RoomVacantRooms = u"Vacant rooms";

// Reloads RoomAvailabilityFilter and RoomPeriodUnits in the current language.
class TRoomRAH : public TRessourceArrayHandler
{
    ORVANTA_CLASS(TRoomRAH)
public:
    void Reload() override;
};

namespace RoomKL {

// Start-up fills the arrays and registers a TRoomRAH; shutdown empties them.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace RoomKL
