#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseRateLevelChannelFX.h"

#include "framework/OTATL.h"

#include <QList>
#include <QString>

#include <cstdint>

// One partner connection of a hotel that receives inventory counts
// (TRateLevelChannelFX::AvailableOTAChannels).
struct TOTAChannelData
{
    int32_t RequestorID = 0;
    QString HotelCode;
    // The partner's CompanyName.
    QString Name;
    // The partner's requestor code, trimmed.
    QString ID;
    int32_t HotelCustomerNumber = 0;
};

// One channel of a hotel (TRateLevelChannelFX::AvailableChannels).
struct TChannelData
{
    int32_t RateLevelChannelId = 0;
    // The channel's ChannelType; 128 added when the partner receives inventory counts.
    int32_t ChannelType = 0;
    QString Name;
};

// The sales channels (table RateLevelChannel): named sets of rate levels offered to one OTA
// partner or used for the suite's own online booking, company and owner logins and campaigns,
// linked to rate levels (RateLevelChannelRateLevelXTab) and hotels
// (RateLevelChannelCustomerXTab).
//
// Each named selection clears the select list and starts with its origin tag; integer
// arguments are written as integers, texts reach the database as parameters. The class
// functions run on a temporary instance on the default state and report absence by their
// result (-1, 0, empty text, false, an empty list). Main thread only.
class TRateLevelChannelFX : public TBaseRateLevelChannelFX
{
    ORVANTA_CLASS(TRateLevelChannelFX)
public:
    // On AState, or on the default state when none is given.
    explicit TRateLevelChannelFX(TComponent *AOwner = nullptr, TXState AState = {});

    // --- named selections (take effect at the next Open) --------------------------------------
    // The distinct hotel codes, partners and hotels that receive the message group ARootGroup:
    // CustomerOTA.HotelCode, RateLevelChannelId (with AWithRateLevelChannelId),
    // FK_OTARequestorId, Products.ProductNumber (for ARateLevelChannelId >= 0), CustomerNumber,
    // RequestorId, CustomerId, OTACompanyName, RateAmountAsRatePlanNotif, OutboundPerDay and
    // RateIncludeRelated. The CustomerOTA join carries, in this order: the group's send flag
    // (for orgHotelInvCountNotif also CentralizedAllotment with AOnlyCentralized, and unless
    // AIgnoreSendRoomTypeAvailability SendRoomTypeAvailability = 1 or, without
    // ASendRoomTypeAvailability, null or 0); InventoryAllocated with AOnlyInventoryAllocated;
    // the hotel code unless it is empty; InventoryPerCountType = 1 with AOnlyPerType, else null
    // or 0. With ARateLevelChannelId >= 0 only that channel, with the products of its rate
    // levels whose SendRateToCRS is 1.
    void SelectForOTAUpdate(int32_t ARateLevelChannelId, bool AOnlyInventoryAllocated, const QString &AHotelCode,
                            bool AWithRateLevelChannelId, TOTARootGroup ARootGroup, bool AOnlyCentralized,
                            bool AOnlyPerType, bool ASendRoomTypeAvailability, bool AIgnoreSendRoomTypeAvailability);
    // The distinct HotelCode, FK_OTARequestorId, CustomerNumber, CompanyName and ID of the
    // partner connections: the hotel code unless empty, Overbooking with AForOverBooking, the
    // send flag of ARootGroup (orgHotelResNotif to orgSync) and the hotel with
    // AHotelCustomerNumber >= 0.
    void SelectForOTAGuaranteeUpdate(bool AForOverBooking, const QString &AHotelCode, TOTARootGroup ARootGroup,
                                     int32_t AHotelCustomerNumber);
    // Every channel (RateLevelChannel.*) with the empty text column HotelCustomerNumberCSV (255
    // characters, for the caller to fill) and its partner's CentralizedAllotment, one row per
    // hotel link. Unless AHotelCustomerNumberCSV is "-1", only rows whose linked hotel (-1
    // without a link) is -1 or one of the comma-separated hotel customer numbers; each item
    // is converted to an integer first (EConvertError for one that is none, before anything
    // changes).
    void SelectForChannelSetup(const QString &AHotelCustomerNumberCSV);
    // The columns of SelectForChannelSetup without the empty one, for one channel.
    void SelectByChannelId(int32_t AChannelId);
    // Every column of the channels whose ChannelType, bitwise AND the ordinal of AType, is
    // above 0 (ctCompanyLogin, 3, also meets kinds 1 and 2); with AHotelCustomerNumber >= 0
    // only channels linked to that hotel.
    void SelectByChannelType(TChannelType AType, int32_t AHotelCustomerNumber);
    // The channels whose partner has a CustomerOTA row that sends inventory counts or
    // availability and has CentralizedAllotment.
    void SelectByCentralizedAllotment();
    // Every column of the rate levels of the channel, with its RateLevelChannelId.
    void SelectLevelByChannel(int32_t ARateLevelChannelId);
    // Every column of the rate levels of the partner's channels, with the RateLevelChannelId.
    void SelectLevelByRequestor(int32_t ARequestorId);
    // The distinct FKRoomTypeNumber of the room types of the rate levels of the channels whose
    // partner has a CustomerOTA row with that hotel code, in ascending order.
    void SelectRoomTypeForHotelCode(const QString &AHotelCode);

    // --- class functions ------------------------------------------------------------------------
    static bool AnyCentralizedAllotmentChannels();
    static bool AnyChannelForOrvanta(int32_t AHotelCustomerNumber);
    // The first channel whose partner's CompanyName is "Calverin"; -1 when none.
    static int32_t CalverinChannelId();
    // Whether any partner connection exists, and any with InventoryAllocated.
    static void GetChannelInfo(bool &AAnyExternalChannels, bool &AAnyInventoryUpdateChannels);
    // The rate level named ALevelName (a parameter) linked to the channel; -1 when none.
    static int32_t GetLevelByName(int32_t ARateLevelChannelId, const QString &ALevelName);
    // The number of rate-level links of the partner's channels.
    static int32_t NumberOfLevels(int32_t ARequestorId);
    // The HotelCode of the first CustomerOTA row of the channel's partner; empty when none.
    static QString HotelCodeByChannelId(int32_t ARateLevelChannelId);
    // The room types of SelectRoomTypeForHotelCode joined with ","; empty, without a statement,
    // for an empty hotel code.
    static QString GetRoomTypeNumberCSV(const QString &AHotelCode);
    // The connections of the hotel that receive inventory counts, in row order.
    static QList<TOTAChannelData> AvailableOTAChannels(int32_t AHotelCustomerNumber);
    // The hotel's channels of a kind, or of a partner that receives inventory counts; for the
    // latter ChannelType has 128 added and Name is the partner's CompanyName, trimmed (else
    // the channel's Name, trimmed).
    static QList<TChannelData> AvailableChannels(int32_t AHotelCustomerNumber);
    // The largest number of such channels of one hotel; 0 when there are none.
    static int32_t CountMaxAvailableChannelsPerHotel();

private:
    // With -1 the number of such channels per hotel (FKCustomerNumber, ChannelCount); for a
    // hotel number >= 0 that hotel's channels: RateLevelChannelId, ChannelType, Name,
    // HotelInvCountNotifSend and CompanyName.
    void SelectAvailableChannels(int32_t AHotelCustomerNumber);
    // Builds the statement and gives its text parameter AName the value AValue.
    void SetTextParam(const QString &AName, const QString &AValue);
};
