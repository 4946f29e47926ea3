#pragma once

#include "business/Comparer.h"
#include "business/EnumArray.h"
#include "framework/UnitController.h"

#include "platform/core/DateTime.h"
#include "platform/core/Set.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// The types of reservations. The ordinals of the enumerations are stored in the database and
// index the caption arrays of ReservationKL: never reorder.

// The role of an address on a reservation.
enum class TAddressType {
    atNone,
    atGuest,
    atCompany,
    atAgency,
    atAgent,
    atCompanyCorp,
    atCustomer,
    atSalesChannel,
};

// The booking status of a reservation.
enum class TReservationStatus {
    rsConfirmed,
    rsProvisional,
    rsGuaranteed,
    rsWaitinglist,
    rsTentative,
    rsInhouse,
    rsOutOfHouse,
    rsCancelled,
    rsNoShow,
    rsNone,
};

// The sales state of a room on a day, as the availability screens colour it.
enum class TSalesStatus {
    ssAvailable,
    ssOutOfOrder,
    ssDeparture,
    ssTentative,
    ssConfirmed,
    ssProvisional,
    ssGuaranteed,
    ssInhouse,
    ssOutForService,
};

enum class TReservationType {
    rtSingle,
    rtGroup,
    rtWalkIn,
    rtConference,
    rtMeeting,
    rtDayRoom,
    rtOther1,
    rtOther2,
    rtNone,
};
using TReservationTypeSet = Set<TReservationType>;

template <>
inline constexpr std::size_t EnumCount<TAddressType> =
    static_cast<std::size_t>(TAddressType::atSalesChannel) + 1;
template <>
inline constexpr std::size_t EnumCount<TReservationStatus> =
    static_cast<std::size_t>(TReservationStatus::rsNone) + 1;
template <>
inline constexpr std::size_t EnumCount<TSalesStatus> =
    static_cast<std::size_t>(TSalesStatus::ssOutForService) + 1;
template <>
inline constexpr std::size_t EnumCount<TReservationType> =
    static_cast<std::size_t>(TReservationType::rtNone) + 1;

// One guest of a reservation in a hotel.
struct TReservationInfo
{
    int32_t ReferenceNumber = 0;
    int32_t GuestNumber = 0;
    int32_t HotelCustomerNumber = 0;

    static constexpr TReservationInfo Create(int32_t AReferenceNumber, int32_t AGuestNumber,
                                             int32_t AHotelCustomerNumber)
    {
        return {AReferenceNumber, AGuestNumber, AHotelCustomerNumber};
    }
};

// One room line of a reservation.
struct TRoomlineInfo
{
    int32_t LineNumber = 0;
    int32_t RoomNumber = 0;
    TDateTime ArrivalDate;
    TDateTime DepartureDate;
};

// One change of a reservation's value.
struct THistoryRecord
{
    QString OldValue;
    QString NewValue;
    QString Reason;
};

// The default orders of the records, from the unit's start-up to its shutdown (empty
// outside):
// - ReservationInfoComparer: by ReferenceNumber, then GuestNumber, both ascending as signed
//   integers; HotelCustomerNumber is ignored.
// - RoomlineInfoComparer: by LineNumber alone.
// - HistoryRecordComparer: by OldValue, then NewValue, each by the UTF-16 code units (case
//   sensitive, not by the locale); Reason is ignored.
// Two records compare equal exactly when the fields named are equal.
extern IComparerPtr<TReservationInfo> ReservationInfoComparer;
extern IComparerPtr<TRoomlineInfo> RoomlineInfoComparer;
extern IComparerPtr<THistoryRecord> HistoryRecordComparer;

namespace ReservationTL {

// Start-up builds the three comparers on one comparison object; shutdown releases them (a
// holder of a copy keeps its comparer).
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace ReservationTL
