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

// The kinds of a rate-level channel. ChannelType is a bit set of them: a selection by kind
// tests ChannelType against the kind's ordinal (bitwise AND above 0).
enum class TChannelType { ctNone, ctOrvanta, ctOnline, ctCompanyLogin, ctOwnerLogin, ctCampaign };

// The OTA partners known by their requestor code (OTARequestor.ID, compared trimmed), ordinals
// -1 to 33. The names are "orn" followed by the code without blanks ("YP PO" is ornYPPO);
// ornUnknown (-1, code "?") stands for a partner no code matches.
enum class TOTARequestorName {
    ornUnknown = -1,
    ornSabre = 0,
    ornZWI = 1,
    ornTravelClick = 2,
    ornYP = 3,
    ornEVO = 4,
    ornRevinate = 5,
    ornVelstrand = 6,
    ornBookingSuite = 7,
    ornKonventum = 8,
    ornSDH = 9,
    ornUpsell = 10,
    ornDGB = 11,
    ornYPPO = 12,
    ornLoopon = 13,
    ornSmartHotel = 14,
    ornGoogleHotelAds = 15,
    ornWIHP = 16,
    ornNewsletter = 17,
    ornApcoa = 18,
    ornBonus = 19,
    ornBogeHoj = 20,
    ornBonusSDH = 21,
    ornFeratel = 22,
    ornGoodiepack = 23,
    ornSurveyXact = 24,
    ornEasyGuest = 25,
    ornNemtilmeld = 26,
    ornTallyKey = 27,
    ornGuestbox = 28,
    ornFeline = 29,
    ornLoyall = 30,
    ornpubQ = 31,
    ornDinnerbooking = 32,
    ornPlanday = 33,
};

// The requestor code of each TOTARequestorName, from ornUnknown (-1) upwards: the entry of a
// value V is OTARequestorCodes[ordinal(V) + 1] (see OTARequestorCode).
inline constexpr int OTARequestorNameLow = -1;
inline constexpr int OTARequestorNameHigh = 33;
inline constexpr const char16_t *OTARequestorCodes[OTARequestorNameHigh - OTARequestorNameLow + 1] = {
    u"?",
    u"Sabre",
    u"ZWI",
    u"TravelClick",
    u"YP",
    u"EVO",
    u"Revinate",
    u"Velstrand",
    u"BookingSuite",
    u"Konventum",
    u"SDH",
    u"Upsell",
    u"DGB",
    u"YP PO",
    u"Loopon",
    u"SmartHotel",
    u"GoogleHotelAds",
    u"WIHP",
    u"Newsletter",
    u"Apcoa",
    u"Bonus",
    u"BogeHoj",
    u"BonusSDH",
    u"Feratel",
    u"Goodiepack",
    u"SurveyXact",
    u"EasyGuest",
    u"Nemtilmeld",
    u"TallyKey",
    u"Guestbox",
    u"Feline",
    u"Loyall",
    u"pubQ",
    u"Dinnerbooking",
    u"Planday",
};

// The requestor code of a partner value.
inline constexpr const char16_t *OTARequestorCode(TOTARequestorName AName)
{
    return OTARequestorCodes[static_cast<int>(AName) - OTARequestorNameLow];
}
