/*
 * Fills and empties the global caption arrays. Start-up loads the translated texts with
 * LoadResources and the fixed ones with SetLiterals, then registers a handler. That handler's
 * Reload runs the same helper as start-up, so the filter and the period units have one list of
 * texts for both occasions. Price rule kinds and cleaning states are translated too, but only at
 * start-up, and keep the language of that moment.
 */
#include "business/RoomKL.h"

#include "business/ConstantArrays.h"

std::array<QString, 5> RoomPriceRuleKinds;
TEnumArray<TCleaningStatus, QString> RoomCleaningStatusCaptions;
std::array<QString, 29> RoomAvailabilityRows;
std::array<QString, 3> RoomCountUnits;
std::array<QString, 5> RoomOverbookingRules;
std::array<QString, 5> RoomClosingKinds;
std::array<QString, 2> RoomAvailabilityFilter;
std::array<QString, 3> RoomPeriodUnits;

namespace {

// QT_TRANSLATE_NOOP only marks a text for extraction and yields it unchanged; the lookup goes by
// this name. It must therefore equal the literal in the macros, or the texts stay untranslated.
constexpr const char *Context = "RoomKL";

void LoadReloadedArrays()
{
    LoadResources(RoomAvailabilityFilter, Context,
                  {QT_TRANSLATE_NOOP("RoomKL", "All"),
                   QT_TRANSLATE_NOOP("RoomKL", "Only available")});
    LoadResources(RoomPeriodUnits, Context,
                  {QT_TRANSLATE_NOOP("RoomKL", "Day"),
                   QT_TRANSLATE_NOOP("RoomKL", "Week"),
                   QT_TRANSLATE_NOOP("RoomKL", "Month")});
}

} // namespace

void TRoomRAH::Reload()
{
    LoadReloadedArrays();
}

namespace RoomKL {

void TUnitController::Initialization()
{
    LoadResources(RoomPriceRuleKinds, Context,
                  {QT_TRANSLATE_NOOP("RoomKL", "<None>"),
                   QT_TRANSLATE_NOOP("RoomKL", "Percentage"),
                   QT_TRANSLATE_NOOP("RoomKL", "Fixed rate"),
                   QT_TRANSLATE_NOOP("RoomKL", "Product"),
                   QT_TRANSLATE_NOOP("RoomKL", "Rule")});
    // The texts follow the ordinals of TCleaningStatus. csNoCleanStatus is 5, so the sixth entry
    // is the empty one and keeps csDeparture (6) on "Departure".
    LoadResources(RoomCleaningStatusCaptions, Context,
                  {QT_TRANSLATE_NOOP("RoomKL", "Clean"),
                   QT_TRANSLATE_NOOP("RoomKL", "Used"),
                   QT_TRANSLATE_NOOP("RoomKL", "Pick-up"),
                   QT_TRANSLATE_NOOP("RoomKL", "Urgent"),
                   QT_TRANSLATE_NOOP("RoomKL", "Ongoing"),
                   "", // csNoCleanStatus
                   QT_TRANSLATE_NOOP("RoomKL", "Departure"),
                   QT_TRANSLATE_NOOP("RoomKL", "Stay")});
    // A row is known by its position alone, from 0 for "Dayname" to 28 for "Closed"; a text put in
    // between shifts every later row.
    SetLiterals(RoomAvailabilityRows,
                {u"Dayname", u"Weeknumber", u"Date", u"Insale", u"Insale price", u"Sales-note",
                 u"DayProf", u"Vacant rooms without course", u"Vacant rooms", u"Vacant sub rooms",
                 u"Sold rooms", u"Sold sub rooms", u"Allotment", u"Pax", u"Occupancy percent",
                 u"Out-Of-Order", u"Out-For-Service", u"Sub Out-Of-Order", u"Sub Out-For-Service",
                 u"Occupied", u"Sub occupied", u"Confirmed", u"Guaranteed", u"Provisional",
                 u"Waitinglist", u"Tentative", u"Dayroom", u"Activity-note", u"Closed"});
    SetLiterals(RoomCountUnits, {u"Rooms", u"Beds", u"Both"});
    SetLiterals(RoomOverbookingRules,
                {u"Not allowed", u"Allowed (no limit)", u"Allowed with limit",
                 u"Take room from other room type (if possible)", u"Do not check"});
    SetLiterals(RoomClosingKinds, {u"", u"Type", u"Total", u"Type closed", u"Total closed"});
    LoadReloadedArrays();
    // The list is used without a check, so the framework units, which RegisterBusinessUnits adds
    // first, have to be started by now.
    TRessourceHandlerList::Shared()->Add(new TRoomRAH);
}

void TUnitController::Finalization()
{
    EmptyEntries(RoomPriceRuleKinds);
    EmptyEntries(RoomCleaningStatusCaptions);
    EmptyEntries(RoomAvailabilityRows);
    EmptyEntries(RoomCountUnits);
    EmptyEntries(RoomOverbookingRules);
    EmptyEntries(RoomClosingKinds);
    EmptyEntries(RoomAvailabilityFilter);
    EmptyEntries(RoomPeriodUnits);
}

} // namespace RoomKL
