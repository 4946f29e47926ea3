#pragma once

#include "business/BusinessObject.h"
#include "business/CustomerTL.h"
#include "business/base/BaseCustomerAllotmentsXTabFX.h"
#include "business/base/BaseCustomerOTAFX.h"

#include "framework/OTATL.h"
#include "framework/UnitController.h"

#include "platform/core/Currency.h"

#include <QList>
#include <QString>

#include <cstdint>

// The deployment settings (section [Deployment] of the deployment file, read at each use) of
// the suite's central OTA routing service: its host (PostingURL of the default keys is
// "https://<host>/ota"), and the linked server and database through which OpenSetupDetails
// reads its routing table.
inline constexpr char16_t OtaRoutingServiceHostSetting[] = u"OtaRoutingServiceHost";
inline constexpr char16_t OtaRoutingLinkedServerSetting[] = u"OtaRoutingLinkedServer";
inline constexpr char16_t OtaRoutingDatabaseSetting[] = u"OtaRoutingDatabase";

// One hotel's connection to one OTA partner, condensed from its CustomerOTA row for the
// programs that talk to the partners (TCustomerOTAFX::CustomerToKeys). A record made here is
// zeroed: every number 0, every flag false, every text empty (the default keys of a missing
// row are TCustomerOTAFX::DefaultKeys). Password is the connection's password in clear, as
// the suite's OTA programs read it: never log or show it.
struct TCustomerOTAKeys
{
    int32_t HotelCustomerNumber = 0;
    int32_t RequestorID = 0;
    QString RequestorChannelID;
    int32_t CustomerID = 0;
    TChosenType CustomerType = TChosenType::ctDummy;
    TOTAAvailabilityType AvailabilityType = TOTAAvailabilityType::oatRoomType;
    int32_t HotelNumber = 0;
    int32_t AvailabilityID = 0;
    QString HotelName;
    QString UserName;
    QString Password;
    bool HTNGHeaderActive = false;
    QString PostingURL;
    bool UpdateRealTime = false;
    QString HotelCode;
    QString HTNGFromSystemID;
    QString HTNGToSystemID;
    int32_t AttentionLinkID = 0;
    QString AttentionName;
    TChosenType AttentionType = TChosenType::ctDummy;
    TOTACommissionKind CommissionKind = TOTACommissionKind::ockOrvanta;
    int32_t RateLevelChannelId = 0;
    bool RateChildRelativeToAdult = false;
    int32_t RateNumberOfAdult = 0;
    int32_t RateNumberOfChild1 = 0;
    int32_t RateNumberOfChild2 = 0;
    bool RateElementPerPax = false;
    bool InventoryAllocated = false;
    bool OverBooking = false;
    TOTAFunctionKind OTAFunctionKind = TOTAFunctionKind::ofkNone;
    QString OrvantaDirectServiceURL;
    QString XMLTargetNameSpace;
    int32_t FK_DefaultProductNumber = 0;
    int32_t FK_DefaultDayProductNumber = 0;
    int32_t FK_DefaultRoomType = 0;
    int32_t FK_DefaultTurnawayCode = 0;
    int32_t FK_DefaultExtra = 0;
    bool HotelResNotifSend = false;
    bool HotelBookingRuleSend = false;
    bool HotelInvAdjustSend = false;
    bool HotelInvCountNotifSend = false;
    bool HotelRateAmountNotifSend = false;
    bool HotelAvailNotifSend = false;
    bool HotelGetMsgSend = false;
    bool AllowSyncMessage = false;
    bool AdultChildSynchronous = false;
    bool CentralizedAllotment = false;
    int32_t AdultRateToSend = 0;
    bool InventoryPerCountType = false;
    int32_t FK_RoomTypeDifferential = 0;
    int32_t YPSingleRateNumberOfRooms = 0;
    bool SendRoomTypeAvailability = false;
    bool AlwaysPostInvCountNotif = false;
    int32_t DaysToSend = 0;
    bool RateAmountAsRatePlanNotif = false;
    int32_t OTA_HotelResNotifBeforeArrDays = 0;
    bool OutboundPerDay = false;
    bool OrvantaDirectCheckoutSMS = false;
    bool ProfileModifyNotifSend = false;
    bool OutboundOverbookData = false;
    int32_t FK_Payment = 0;
    int32_t FK_PaymentInhouse = 0;
    double BonusPointRatio = 0;
    bool LoyaltyCertificateRedemptionSend = false;
    bool ReadRQCPRSend = false;
    bool ProfileCreateNotifSend = false;
    bool ProfileReadNotifSend = false;
    bool PullReservationSend = false;
    bool RateIncludeRelated = false;
    bool LoyaltyCertificateRedemptionNoNegativ = false;
    bool HotelResNotifAddHalls = false;
    bool SummerHousePortalSend = false;
    bool PurchaseItemSend = false;
    bool PullRateSend = false;
    bool StatsNotifSend = false;
    Currency HotelCurrencyRate;
    int32_t HotelCurrencyID = 0;
    QString HotelCurrencyCode;
    // Not written for a row (0); -1 in the default keys.
    int32_t HotelCountryID = 0;
    QString AltResNoPostfix;

    // The profile-type number of CustomerType (AttentionType): ctDummy 0, ctGuest 1,
    // ctCompany 2, ctAgency 3, ctCompanyCorp 5, ctAgencyCorp 0, ctAgent 4, ctSalesChannel 7,
    // ctContactPerson 0, ctNotDefined 0.
    int32_t CustomerTypeCode() const;
    int32_t AttentionTypeCode() const;
    // The additional values of the partner's alias of a booking channel
    // (TOTAAliasesFX::GetAuxes with oakBookingChannel).
    void GetBookingChannelAuxes(int32_t AFK_LookupID, QString &AAux1, QString &AAux2, QString &AAux3, QString &AAux4,
                                QString &AAux5, QString &AAux6) const;
};

// The OTA settings per hotel and partner (table CustomerOTA; keys CustomerNumber, CustomerID
// and RequestorID): the codes and credentials of the connection, the message groups sent,
// how availability and rates are computed and the defaults of incoming bookings.
//
// The class functions run on a temporary instance on the default state. The keys cache of
// SharedOTAKeys is filled once per process and never refreshed; it and the other class
// functions are for the main thread only. OpenSetupDetails runs on the instance's own state.
class TCustomerOTAFX : public TBaseCustomerOTAFX
{
    ORVANTA_CLASS(TCustomerOTAFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCustomerOTAFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The keys of a missing row: HotelCustomerNumber, RequestorID, CustomerID, HotelNumber,
    // AvailabilityID, FK_RoomTypeDifferential, FK_Payment, FK_PaymentInhouse, HotelCurrencyID
    // and HotelCountryID -1; HTNGHeaderActive, AllowSyncMessage and RateIncludeRelated true;
    // BonusPointRatio 1; HotelCurrencyRate 100; DaysToSend 9999; PostingURL
    // "https://<OtaRoutingServiceHost>/ota", empty when the host is not configured; the rest
    // zeroed. Raises the deployment file's refusal.
    static TCustomerOTAKeys DefaultKeys();

    // The keys of the current row, or DefaultKeys when the result is empty. Raises Exception
    // "Unexpected: HotelCustomerNumber <n> not found!" when the hotel's Customer row is
    // missing, and "Unexpected: CountryNumber <n> not found!" when its currency country is.
    // The currency country is the first shared active country (TCountryFX::SharedActive,
    // whose cursor stays where the walk stopped) whose CurrencyCode equals, without regard to
    // case, that of the hotel's CurrencyNumber; that number itself when none does.
    TCustomerOTAKeys CustomerToKeys();

    // --- class functions ----------------------------------------------------------------------
    // The keys of the first row with the hotel code and, when ARequestorCode is not empty, the
    // partner of that code (TOTARequestorFX::IDByCode; no row for an unknown code).
    static TCustomerOTAKeys CustomerByOTAHotelCode(const QString &AHotelCode, const QString &ARequestorCode);
    // The keys of every row, in row order; a row whose keys raise stops the list.
    static QList<TCustomerOTAKeys> GetKeys();
    // A copy of the first cached keys whose HotelCode equals AHotelCode exactly (with case);
    // DefaultKeys when none. The cache is filled with GetKeys while it is empty.
    static TCustomerOTAKeys SharedOTAKeys(const QString &AHotelCode);
    // AHotelCode := HotelCode of the first row of the hotel and function kind (empty when
    // none); true when it is not empty once trimmed.
    static bool GetHotelCodeByCustomerNumber(int32_t ACustomerNumber, TOTAFunctionKind AOTAFunction,
                                             QString &AHotelCode);
    // FK_DefaultProductNumber of the first row of the hotel and function kind; 0 when none.
    static int32_t GetDefaultProductByCustomerNumber(int32_t ACustomerNumber, TOTAFunctionKind AOTAFunction);

    // --- named selections (take effect at the next Open) --------------------------------------
    // CustomerNumber, RequestorId, CustomerId, the partner's Id trimmed (OTARequestorId) and
    // HotelCode; with AHotelNumber >= 0 only CustomerOTA.CustomerNumber = AHotelNumber.
    void SelectForOtaLogList(int32_t AHotelNumber);
    // Adds to the select list CustomerOTA.* and the partner's CompanyName (OTACompanyName),
    // empties the condition lines and adds the group's send flag (orgHotelInvCountNotif with
    // AOnlyCentralized also CentralizedAllotment); orgNone and orgProfileModifyNotif add none.
    void SelectByOTARootGroup(TOTARootGroup ARootGroup, bool AOnlyCentralized);
    // Opens this instance on the routing overview of the hotels' connections: HotelNumber,
    // LastName, HotelCode, CompanyName, ID and OrvantaOTA_DLL, ordered by hotel number, read
    // from the table RoutingInfo of the routing database (OtaRoutingDatabase) through the
    // linked server OtaRoutingLinkedServer. A second query on this instance's state adds the
    // linked server when the server has none of that name, and drops it again afterwards,
    // also when the overview fails; a linked server that existed before is left alone.
    // Raises EOrvantaException naming a deployment setting that is missing, before anything
    // is sent. SQL Server only: the embedded database refuses the catalogue query.
    void OpenSetupDetails();

protected:
    // A new row (code 20): AvailabilityType 0, AvailabilityID -1, HTNGHeaderActive true,
    // UpdateRealTime false, empty HTNG system ids.
    void ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data) override;
};

// The allotments customers hold in hotels (table CustomerAllotmentsXTab).
class TCustomerAllotmentsXTabFX : public TBaseCustomerAllotmentsXTabFX
{
    ORVANTA_CLASS(TCustomerAllotmentsXTabFX)
public:
    explicit TCustomerAllotmentsXTabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Adds the condition line "AND CustomerNumber = <n> AND HotelNumber = <n>".
    void SelectAllotment(int32_t aCustomerNumber, int32_t aHotelNumber);
};

namespace CustomerOTAFX {

// The keys cache of SharedOTAKeys.
extern QList<TCustomerOTAKeys> FOTAKeys;

// Initialization and Finalization empty the keys cache.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace CustomerOTAFX
