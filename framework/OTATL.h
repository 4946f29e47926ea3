#pragma once

// The shared enumerations of the OTA interface.

// How the availability of a channel is computed.
enum class TOTAAvailabilityType { oatRoomType, oatAllotment, oatFilter, oatAllowOverbooking, oatPrioritized };

// The partner-specific handling of OTA messages.
enum class TOTAFunctionKind { ofkNone, ofkStolvik, ofkCalverin, ofkCommon };

// Who computes the commission of an OTA reservation.
enum class TOTACommissionKind { ockOrvanta, ockXML, ockBoth };

// The message groups of the OTA interface.
enum class TOTARootGroup {
    orgNone,
    orgHotelResNotif,
    orgHotelBookingRule,
    orgHotelInvAdjust,
    orgHotelInvCountNotif,
    orgHotelRateAmountNotif,
    orgHotelAvailNotif,
    orgHotelGetMsg,
    orgSync,
    orgProfileModifyNotif,
    orgPullReservation,
    orgSummerHousePortal,
    orgPurchaseItem,
    orgPullRate,
    orgStatsNotif,
};

// The kinds of own values that an OTA code alias stands for.
enum class TOTAAliasKind {
    oakRoomType,
    oakRate,
    oakCountryCode,
    oakSplitBill,
    oakSegment,
    oakPointOfSale,
    oakBookingChannel,
    oakCurrency,
    oakCancellationCode,
    oakPaymentType,
    oakGuestType,
    oakWare,
    oakCreditCardType,
    oakNewsletter,
    oakCardType,
    oakHallType,
    oakBookStatusType,
    oakRoom,
    oakTable,
    oakNoType,
};
