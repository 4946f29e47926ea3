#pragma once

#include "business/ColumnPropertyTL.h"
#include "business/EnumArray.h"
#include "business/ReservationTL.h"
#include "business/SearchTL.h"
#include "framework/TranslationTL.h"
#include "framework/UnitController.h"

#include <QString>

#include <array>
#include <cstdint>

// The captions, list layout and search defaults of reservations. The arrays are filled at the
// unit's start-up, empty outside: resource strings in the language of that moment (only
// SalesStatusCaptions follows a later change of language), column names of database columns
// as the schema object spells them.

// The reservation list: 39 columns from the hotel to the anonymization mark.
extern std::array<TColumnProperty, 39> ReservationColumns;
// The check boxes of the reservation search form and the slide groups in which each is ticked.
// Two arrays with the same entries, so that one form may change its own.
extern std::array<TSlideGroupDefault, 21> ReservationSearchDefaults;
extern std::array<TSlideGroupDefault, 21> ReservationSearchDefaultsAlt;

// Fixed texts.
extern std::array<QString, 2> ReservationNumberKinds;         // "Room number", "Reference no"
extern std::array<QString, 2> ReservationBookedHotelCaptions; // "Booked", "Hotel"
// The identifier of each address type ("Guest", "CompanyCorp" ...); empty for atNone.
extern TEnumArray<TAddressType, QString> AddressTypeIdents;
// The caption of each address type (resource strings); empty for atNone.
extern TEnumArray<TAddressType, QString> AddressTypeCaptions;
// The roles of an address in the customer register; the first and the last entry are empty.
extern std::array<QString, 10> AddressRoleCaptions;
extern std::array<QString, 5> ReservationBillingKinds;
extern std::array<QString, 5> ReservationStatisticGroups;
// The caption of each reservation status (resource strings); "No status" at rsNone.
extern TEnumArray<TReservationStatus, QString> ReservationStatusCaptions;
extern TEnumArray<TReservationType, QString> ReservationTypeCaptions;
extern std::array<QString, 2> ReservationDateChoices;
// The recurrence codes of a recurring reservation and their names, in the same order.
extern std::array<QString, 9> RecurrenceCodes;
extern std::array<QString, 9> RecurrenceNames;
extern std::array<QString, 2> DepartureActions;
// The status captions with "No status" first and the statuses of TReservationStatus from 1.
extern std::array<QString, 10> ReservationStatusCaptionsNoneFirst;
extern std::array<QString, 6> ReservationHistoryKinds;
// The results of looking up a guest by the Danish civil registration number.
extern std::array<QString, 5> CprLookupResults;
extern std::array<QString, 7> ReservationExtraFields;
// The caption of each sales status (resource strings); reloaded on a change of language.
extern TEnumArray<TSalesStatus, QString> SalesStatusCaptions;
// The picture name of each sales status among the planning dots; ssDeparture shows the
// picture "dotOutOfHouse".
extern TEnumArray<TSalesStatus, QString> SalesStatusIdents;
// The outcomes of applying a cancellation policy to a reservation.
extern std::array<QString, 16> CancelPolicyResults;

// The colours of reservations in the planning views, as the suite stores colours: red in the
// low byte, blue in the high byte (0x00BBGGRR). Red, lime, blue, yellow, then the same four
// lightened.
inline constexpr std::array<int32_t, 8> ReservationColorTable = {
    0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0x6464FF, 0x64FF64, 0xFF6464, 0x64FFFF,
};

// Reloads SalesStatusCaptions, and nothing else, in the current language.
class TReservationRAH : public TRessourceArrayHandler
{
    ORVANTA_CLASS(TReservationRAH)
public:
    void Reload() override;
};

namespace ReservationKL {

// Start-up fills the arrays and registers a TReservationRAH; shutdown empties them.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace ReservationKL
