#pragma once

#include <QString>

#include <array>
#include <cstddef>

// The shared enumerations of the planning dots and the object pictures. Their ordinals are
// picture numbers and array indices across the suite: never reorder.

// The kinds of coloured dot that mark reservations and rooms.
enum class TDot {
    dotFree,
    dotDeparture,
    dotTentative,
    dotWaitinglist,
    dotProvisional,
    dotDayroom,
    dotConfirmed,
    dotGuaranteed,
    dotInhouse,
    dotOutOfOrder,
    dotMarking,
    dotLinkedHall,
    dotOutOfHouse,
    dotMarkingOOO,
    dotOutForService,
    dotOccupied,
};

inline constexpr std::size_t DotCount = static_cast<std::size_t>(TDot::dotOccupied) + 1;

// The pictures that stand for the kinds of object on the suite's screens.
enum class TObjectImage {
    oiSearch,
    oiRecent,
    oiReservationType,
    oiReservationStatus,
    oiInvoiceDates,
    oiInvoiceTotalAmount,
    oiInvoicePayment,
    oiGuestData,
    oiInvoice,
    oiAllotment,
    oiPacket,
    oiProduct,
    oiPersonnel,
    oiYieldFilter,
    oiCustomerData,
    oiSearchIn,
    oiCourseProduction,
};

inline constexpr std::size_t ObjectImageCount =
    static_cast<std::size_t>(TObjectImage::oiCourseProduction) + 1;

// The picture name of each object image, indexed by its ordinal: the name under which the
// picture is kept in a module's object-image list. Each name is the value's own name
// ("oiSearch" for oiSearch ...), so a picture list names its entries after the enumeration.
inline constexpr std::array<const char16_t *, ObjectImageCount> ObjectImageNames = {
    u"oiSearch",       u"oiRecent",         u"oiReservationType", u"oiReservationStatus",
    u"oiInvoiceDates", u"oiInvoiceTotalAmount", u"oiInvoicePayment", u"oiGuestData",
    u"oiInvoice",      u"oiAllotment",      u"oiPacket",          u"oiProduct",
    u"oiPersonnel",    u"oiYieldFilter",    u"oiCustomerData",    u"oiSearchIn",
    u"oiCourseProduction",
};
static_assert(ObjectImageNames.back() != nullptr, "one picture name per object image");

// The picture name of an object image.
inline QString ObjectImageName(TObjectImage AObjectImage)
{
    return QString::fromUtf16(ObjectImageNames[static_cast<std::size_t>(AObjectImage)]);
}
