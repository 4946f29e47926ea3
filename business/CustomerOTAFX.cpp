/*
 * Turns rows of CustomerOTA into TCustomerOTAKeys records and prepares the selections on that
 * table. CustomerToKeys is the centre: it copies the current row and completes it with the
 * partner, hotel, currency, channel and allotment, each read through a short-lived query.
 * CustomerByOTAHotelCode and GetKeys open a query and hand its rows to that method, and
 * SharedOTAKeys keeps the result of GetKeys in a list shared by the whole program. Where no row is
 * found, DefaultKeys supplies the answer. SelectForOtaLogList and SelectByOTARootGroup only set up
 * text for the caller to open, while OpenSetupDetails opens its result itself and may add a linked
 * server for the time that takes.
 */
#include "business/CustomerOTAFX.h"

#include "business/CountryFX.h"
#include "business/CustomerFX.h"
#include "business/OTAAliasesFX.h"
#include "business/OTARequestorFX.h"
#include "business/RateLevelChannelFX.h"
#include "business/base/BaseCountriesFX.h"

#include "framework/DeploymentSettings.h"
#include "framework/RDBFX_Sql.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Format.h"

#include "schema/tables/CustomerAllotmentsXTabDef.h"

namespace CustomerOTAFX {

// Filled by the first call of SharedOTAKeys. Nothing in this unit refreshes it between start-up
// and shutdown, so a row changed meanwhile is still returned with its old values.
QList<TCustomerOTAKeys> FOTAKeys;

void TUnitController::Initialization()
{
    FOTAKeys.clear();
}

void TUnitController::Finalization()
{
    FOTAKeys.clear();
}

} // namespace CustomerOTAFX

namespace {

// The codes do not follow the order of the types (ctCompanyCorp is 5, ctAgent 4), so a cast cannot
// replace the switch. A type without a code of its own, such as a contact person, gives 0.
int32_t ProfileTypeCode(TChosenType AType)
{
    switch (AType) {
    case TChosenType::ctGuest:
        return 1;
    case TChosenType::ctCompany:
        return 2;
    case TChosenType::ctAgency:
        return 3;
    case TChosenType::ctCompanyCorp:
        return 5;
    case TChosenType::ctAgent:
        return 4;
    case TChosenType::ctSalesChannel:
        return 7;
    default:
        return 0;
    }
}

// A deployment setting that is configured (present and not empty), or nothing.
QString ConfiguredSetting(const char16_t *AName)
{
    // A missing setting and one that holds only blanks both come back as an empty text, so callers
    // need just one test.
    const std::optional<QString> value = TDeploymentSettings::Find(QString::fromUtf16(AName));
    return value ? value->trimmed() : QString();
}

} // namespace

// --- the keys -----------------------------------------------------------------------------------------

int32_t TCustomerOTAKeys::CustomerTypeCode() const
{
    return ProfileTypeCode(CustomerType);
}

int32_t TCustomerOTAKeys::AttentionTypeCode() const
{
    // CustomerToKeys copies the customer type into AttentionType, so for its records this code
    // equals CustomerTypeCode.
    return ProfileTypeCode(AttentionType);
}

void TCustomerOTAKeys::GetBookingChannelAuxes(int32_t AFK_LookupID, QString &AAux1, QString &AAux2, QString &AAux3,
                                              QString &AAux4, QString &AAux5, QString &AAux6) const
{
    // The aliases are looked up under this record's partner, so the same lookup number can give
    // different texts for two partners. The six texts come back through the references.
    TOTAAliasesFX::GetAuxes(RequestorID, AFK_LookupID, TOTAAliasKind::oakBookingChannel, AAux1, AAux2, AAux3, AAux4,
                            AAux5, AAux6);
}

// --- TCustomerOTAFX ---------------------------------------------------------------------------------

TCustomerOTAFX::TCustomerOTAFX(TComponent *AOwner, TXState AState)
    : TBaseCustomerOTAFX(AOwner, AState, StaticClassName())
{
}

void TCustomerOTAFX::ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data)
{
    TBaseCustomerOTAFX::ClientUpdate(Sender, Msg, Data);
    // The base class sees every message first; the values below are set for message 20 alone, and
    // after the base so that they have the last word.
    if (Msg != 20)
        return;
    TCustomerOTAAccess &p = *Properties();
    // The availability type, the -1 and the active header are the same values that DefaultKeys
    // gives a record, so a change to one place belongs in the other too.
    p.SetAvailabilityType(static_cast<int32_t>(TOTAAvailabilityType::oatRoomType));
    p.SetAvailabilityID(-1);
    p.SetHTNGHeaderActive(true);
    p.SetUpdateRealTime(false);
    p.SetHTNGFromSystemID(QString());
    p.SetHTNGToSystemID(QString());
}

// This is also the answer for "not found". The -1 in HotelCustomerNumber lets a caller tell it
// from a real row, since CustomerToKeys refuses a row whose hotel does not exist.
TCustomerOTAKeys TCustomerOTAFX::DefaultKeys()
{
    TCustomerOTAKeys keys;
    keys.HotelCustomerNumber = -1;
    keys.RequestorID = -1;
    keys.CustomerID = -1;
    keys.HotelNumber = -1;
    keys.AvailabilityID = -1;
    keys.FK_RoomTypeDifferential = -1;
    keys.FK_Payment = -1;
    keys.FK_PaymentInhouse = -1;
    keys.HotelCurrencyID = -1;
    keys.HotelCountryID = -1;
    keys.AvailabilityType = TOTAAvailabilityType::oatRoomType;
    keys.CommissionKind = TOTACommissionKind::ockOrvanta;
    keys.OTAFunctionKind = TOTAFunctionKind::ofkNone;
    keys.HTNGHeaderActive = true;
    keys.AllowSyncMessage = true;
    keys.RateIncludeRelated = true;
    keys.BonusPointRatio = 1;
    keys.HotelCurrencyRate = Currency::FromInteger(100);
    keys.DaysToSend = 9999;
    // The setting must be a bare host name, because the scheme and the path "/ota" are added here.
    // Without the setting PostingURL stays as the record was created.
    const QString host = ConfiguredSetting(OtaRoutingServiceHostSetting);
    if (!host.isEmpty())
        keys.PostingURL = QStringLiteral("https://") + host + QStringLiteral("/ota");
    return keys;
}

TCustomerOTAKeys TCustomerOTAFX::CustomerToKeys()
{
    // An empty result is answered with the defaults, so callers may come here straight after Open
    // without a test. Otherwise the current row is read and the cursor of this query does not
    // move.
    if (ActiveDataset()->IsEmpty())
        return DefaultKeys();
    TCustomerOTAAccess &p = *Properties();
    // The steps build on one another: RequestorID is needed for the partner and the channel, the
    // currency of step 3 for step 4, and CustomerID and HotelNumber for the allotment.
    TCustomerOTAKeys keys;
    // 1. hotel and partner
    keys.HotelCustomerNumber = p.CustomerNumber();
    keys.RequestorID = p.RequestorID();
    {
        // The block ends the life of the temporary query as soon as its value is taken; the later
        // lookups do the same.
        TTemporaryInstance<TOTARequestorFX> partner;
        partner->Properties()->SetRequestorID(keys.RequestorID);
        partner->Open();
        // A partner that is not found is no error: the channel ID is simply not set. A missing
        // hotel or currency country below does raise.
        if (!partner->ActiveDataset()->IsEmpty())
            keys.RequestorChannelID = partner->Properties()->ID().trimmed();
    }
    // 2. the customer of the bookings
    keys.CustomerID = p.CustomerID();
    keys.CustomerType = TCustomerFX::GetChosenType(keys.CustomerID);
    keys.AvailabilityType = static_cast<TOTAAvailabilityType>(p.AvailabilityType());
    // 3. the hotel and its currency country
    {
        TTemporaryInstance<TCustomerFX> hotel;
        hotel->Properties()->SetCustomerNumber(keys.HotelCustomerNumber);
        hotel->Open();
        // Without the hotel there is neither a currency nor a hotel number for the later steps.
        // GetKeys does not catch this, so one such row ends the whole list.
        if (hotel->ActiveDataset()->IsEmpty())
            throw Exception(Format(QStringLiteral("Unexpected: HotelCustomerNumber %d not found!"),
                                   {keys.HotelCustomerNumber}));
        const int32_t currencyNumber = hotel->Properties()->CurrencyNumber();
        const QString currencyCode = TCountryFX::CurrencyCode(currencyNumber);
        // The hotel's own number is the fallback for when no active country has the same currency
        // code.
        keys.HotelCurrencyID = currencyNumber;
        TCountryFX *active = TCountryFX::SharedActive();
        TDataSet &countries = *active->ActiveDataset();
        // Countries can share a currency, so the number is replaced by that of the first active
        // country with the same code, ignoring case. If the hotel has 45 with "EUR" and the first
        // active "EUR" country is 49, the result is 49. The list is the shared one, and the loop
        // leaves its cursor on the match or at the end.
        for (countries.First(); !countries.Eof(); countries.Next()) {
            if (active->Properties()->CurrencyCode().compare(currencyCode, Qt::CaseInsensitive) == 0) {
                keys.HotelCurrencyID = active->Properties()->CountryNumber();
                break;
            }
        }
        // This number differs from HotelCustomerNumber: one is the customer row that describes the
        // hotel, the other the hotel number stored in that row. The allotment is searched with
        // this one.
        keys.HotelNumber = hotel->Properties()->HotelNumber();
    }
    // 4. the currency
    {
        TTemporaryInstance<TCountryFX> country;
        country->Properties()->SetCountryNumber(keys.HotelCurrencyID);
        country->Open();
        // Rate and code are both read from this row, so the record cannot be completed without it.
        if (country->ActiveDataset()->IsEmpty())
            throw Exception(Format(QStringLiteral("Unexpected: CountryNumber %d not found!"), {keys.HotelCurrencyID}));
        keys.HotelCurrencyRate = country->Properties()->CurrencyProduct();
        keys.HotelCurrencyCode = country->Properties()->CurrencyCode();
    }
    // 5. the remaining columns
    keys.AvailabilityID = -1;
    // From here on the row's values are copied as they are. A new column needs a line here, and
    // one in DefaultKeys if its neutral value is not the one the record starts with.
    keys.HotelName = p.HotelName();
    keys.UserName = p.UserName();
    keys.Password = p.Password();
    keys.HTNGHeaderActive = p.HTNGHeaderActive();
    keys.PostingURL = p.PostingURL();
    keys.UpdateRealTime = p.UpdateRealTime();
    keys.HotelCode = p.HotelCode();
    keys.HTNGFromSystemID = p.HTNGFromSystemID();
    keys.HTNGToSystemID = p.HTNGToSystemID();
    keys.AttentionLinkID = p.AttentionLinkID();
    keys.AttentionName = p.AttentionName();
    // There is no separate lookup for the attention; it takes the type found for the booking
    // customer in step 2.
    keys.AttentionType = keys.CustomerType;
    // The number is cast without a range check, as are AvailabilityType and OTAFunctionKind, so
    // the table must hold values of the enumeration.
    keys.CommissionKind = static_cast<TOTACommissionKind>(p.CommissionKind());
    {
        // The channel is found by the partner alone, not by hotel. Without a row
        // RateLevelChannelId keeps its initial value.
        TTemporaryInstance<TRateLevelChannelFX> channel;
        channel->Properties()->SetFK_OTARequestorId(keys.RequestorID);
        channel->Open();
        if (!channel->ActiveDataset()->IsEmpty())
            keys.RateLevelChannelId = channel->Properties()->RateLevelChannelId();
    }
    keys.RateChildRelativeToAdult = p.RateChildRelativeToAdult();
    keys.RateNumberOfAdult = p.RateNumberOfAdult();
    keys.RateNumberOfChild1 = p.RateNumberOfChild1();
    keys.RateNumberOfChild2 = p.RateNumberOfChild2();
    keys.RateElementPerPax = p.RateElementPerPax();
    keys.InventoryAllocated = p.InventoryAllocated();
    keys.OverBooking = p.Overbooking();
    keys.OTAFunctionKind = static_cast<TOTAFunctionKind>(p.OTAFunctionKind());
    keys.OrvantaDirectServiceURL = p.OrvantaDirectServiceURL();
    keys.XMLTargetNameSpace = p.XMLTargetNameSpace();
    keys.FK_DefaultProductNumber = p.FK_DefaultProductNumber();
    keys.FK_DefaultDayProductNumber = p.FK_DefaultDayProductNumber();
    keys.FK_DefaultRoomType = p.FK_DefaultRoomType();
    keys.FK_DefaultTurnawayCode = p.FK_DefaultTurnawayCode();
    keys.FK_DefaultExtra = p.FK_DefaultExtra();
    keys.HotelResNotifSend = p.HotelResNotifSend();
    keys.HotelBookingRuleSend = p.HotelBookingRuleSend();
    keys.HotelInvAdjustSend = p.HotelInvAdjustSend();
    keys.HotelInvCountNotifSend = p.HotelInvCountNotifSend();
    keys.HotelRateAmountNotifSend = p.HotelRateAmountNotifSend();
    keys.HotelAvailNotifSend = p.HotelAvailNotifSend();
    keys.HotelGetMsgSend = p.HotelGetMsgSend();
    keys.AllowSyncMessage = p.AllowSyncMessage();
    keys.AdultChildSynchronous = p.AdultChildSynchronous();
    keys.CentralizedAllotment = p.CentralizedAllotment();
    keys.AdultRateToSend = p.AdultRateToSend();
    keys.InventoryPerCountType = p.InventoryPerCountType();
    keys.FK_RoomTypeDifferential = p.FK_RoomTypeDifferential();
    keys.YPSingleRateNumberOfRooms = p.YPSingleRateNumberOfRooms();
    keys.SendRoomTypeAvailability = p.SendRoomTypeAvailability();
    keys.AlwaysPostInvCountNotif = p.AlwaysPostInvCountNotif();
    keys.DaysToSend = p.DaysToSend();
    keys.RateAmountAsRatePlanNotif = p.RateAmountAsRatePlanNotif();
    keys.OTA_HotelResNotifBeforeArrDays = p.OTA_HotelResNotifBeforeArrDays();
    keys.OutboundPerDay = p.OutboundPerDay();
    keys.OrvantaDirectCheckoutSMS = p.OrvantaDirectCheckoutSMS();
    keys.ProfileModifyNotifSend = p.ProfileModifyNotifSend();
    keys.OutboundOverbookData = p.OutboundOverbookData();
    keys.FK_Payment = p.FK_Payment();
    keys.FK_PaymentInhouse = p.FK_PaymentInhouse();
    keys.BonusPointRatio = p.BonusPointRatio();
    keys.LoyaltyCertificateRedemptionSend = p.LoyaltyCertificateRedemptionSend();
    keys.ReadRQCPRSend = p.ReadRQCPRSend();
    keys.ProfileCreateNotifSend = p.ProfileCreateNotifSend();
    keys.ProfileReadNotifSend = p.ProfileReadNotifSend();
    keys.PullReservationSend = p.PullReservationSend();
    keys.RateIncludeRelated = p.RateIncludeRelated();
    keys.LoyaltyCertificateRedemptionNoNegativ = p.LoyaltyCertificateRedemptionNoNegativ();
    keys.HotelResNotifAddHalls = p.HotelResNotifAddHalls();
    keys.SummerHousePortalSend = p.SummerHousePortalSend();
    keys.PurchaseItemSend = p.PurchaseItemSend();
    keys.PullRateSend = p.PullRateSend();
    keys.StatsNotifSend = p.StatsNotifSend();
    keys.AltResNoPostfix = p.AltResNoPostfix();
    // 6. the allotment
    if (keys.AvailabilityType == TOTAAvailabilityType::oatAllotment) {
        // The pair is the booking customer and the hotel number: customer 700 in hotel 2 with
        // allotment 31 gives AvailabilityID 31. For the other availability types, or when the pair
        // has no row, the -1 set in step 5 remains.
        TTemporaryInstance<TCustomerAllotmentsXTabFX> allotment;
        allotment->Properties()->SetCustomerNumber(keys.CustomerID);
        allotment->Properties()->SetHotelNumber(keys.HotelNumber);
        allotment->Open();
        if (!allotment->ActiveDataset()->IsEmpty())
            keys.AvailabilityID = allotment->Properties()->AllotmentNumber();
    }
    return keys;
}

// --- class functions --------------------------------------------------------------------------------

TCustomerOTAKeys TCustomerOTAFX::CustomerByOTAHotelCode(const QString &AHotelCode, const QString &ARequestorCode)
{
    TTemporaryInstance<TCustomerOTAFX> query;
    query->Properties()->SetHotelCode(AHotelCode);
    // Without a partner code the hotel code alone decides. If it occurs for several partners, the
    // first row of the result is taken, so pass the code where the partner matters.
    if (!ARequestorCode.isEmpty())
        query->Properties()->SetRequestorID(TOTARequestorFX::IDByCode(ARequestorCode));
    query->Open();
    return query->CustomerToKeys();
}

QList<TCustomerOTAKeys> TCustomerOTAFX::GetKeys()
{
    TTemporaryInstance<TCustomerOTAFX> query;
    query->Open();
    QList<TCustomerOTAKeys> keys;
    TDataSet &rows = *query->ActiveDataset();
    // CustomerToKeys reads the row the cursor is on and opens at least four further queries for
    // it. The cost grows with the number of rows, which is what the shared list of SharedOTAKeys
    // saves.
    for (rows.First(); !rows.Eof(); rows.Next())
        keys << query->CustomerToKeys();
    return keys;
}

TCustomerOTAKeys TCustomerOTAFX::SharedOTAKeys(const QString &AHotelCode)
{
    // An empty list is the sign for "not loaded yet", so while the table has no rows each call
    // asks the database again.
    if (CustomerOTAFX::FOTAKeys.isEmpty())
        CustomerOTAFX::FOTAKeys = GetKeys();
    // The code is compared exactly, with case and blanks counting, and the first match wins. A
    // hotel code used with two partners therefore gives only one of them; CustomerByOTAHotelCode
    // can tell them apart.
    for (const TCustomerOTAKeys &keys : CustomerOTAFX::FOTAKeys)
        if (keys.HotelCode == AHotelCode)
            return keys;
    return DefaultKeys();
}

bool TCustomerOTAFX::GetHotelCodeByCustomerNumber(int32_t ACustomerNumber, TOTAFunctionKind AOTAFunction,
                                                  QString &AHotelCode)
{
    TTemporaryInstance<TCustomerOTAFX> query;
    query->Properties()->SetCustomerNumber(ACustomerNumber);
    query->Properties()->SetOTAFunctionKind(static_cast<int32_t>(AOTAFunction));
    query->Open();
    // The text is also set when no row is found, so the caller does not go on with an old code. A
    // code of blanks alone makes the result false, although the blanks are still handed back
    // untrimmed.
    AHotelCode = query->ActiveDataset()->IsEmpty() ? QString() : query->Properties()->HotelCode();
    return !AHotelCode.trimmed().isEmpty();
}

int32_t TCustomerOTAFX::GetDefaultProductByCustomerNumber(int32_t ACustomerNumber, TOTAFunctionKind AOTAFunction)
{
    TTemporaryInstance<TCustomerOTAFX> query;
    query->Properties()->SetCustomerNumber(ACustomerNumber);
    query->Properties()->SetOTAFunctionKind(static_cast<int32_t>(AOTAFunction));
    query->Open();
    // 0 stands for "no row", so a caller cannot tell it from a stored 0.
    return query->ActiveDataset()->IsEmpty() ? 0 : query->Properties()->FK_DefaultProductNumber();
}

// --- named selections -------------------------------------------------------------------------------

void TCustomerOTAFX::SelectForOtaLogList(int32_t AHotelNumber)
{
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    // RequestorId is the partner's number and OTARequestorId its trimmed text code; the two
    // similar names are different columns of the result.
    sql.Add(*this, QStringLiteral("SelectForOtaLogList"),
            QStringLiteral("SELECT CustomerOTA.CustomerNumber, CustomerOTA.RequestorId, CustomerOTA.CustomerId, "
                           "LTRIM(RTRIM(OTARequestor.ID)) AS OTARequestorId, CustomerOTA.HotelCode "));
    sql.Add(QStringLiteral("FROM CustomerOTA") + GetTableHintSQL());
    sql.Add(QStringLiteral("INNER JOIN OTARequestor WITH (NOLOCK) ON OTARequestor.RequestorID = "
                           "CustomerOTA.RequestorID "));
    sql.EndUpdate();
    // Conditions of an earlier selection must go, since they would otherwise narrow this list.
    WhereSQL().Clear();
    // The argument is compared with CustomerOTA.CustomerNumber, the column CustomerToKeys reads as
    // HotelCustomerNumber. 0 is a valid number here; a negative one leaves the list open to all
    // hotels.
    if (AHotelNumber >= 0)
        WhereSQL().Add(QStringLiteral("AND CustomerOTA.CustomerNumber = ") + QString::number(AHotelNumber));
}

void TCustomerOTAFX::SelectByOTARootGroup(TOTARootGroup ARootGroup, bool AOnlyCentralized)
{
    // The leading SQL comment carries the class and method name, so the statement can be
    // recognised on the server. The inner join drops rows whose partner does not exist and adds
    // the partner's company name to the columns of CustomerOTA.
    SelectSQL().Add(QStringLiteral("/*") + ClassName()
                    + QStringLiteral(".SelectByOTARootGroup*/SELECT CustomerOTA.*, OTARequestor.CompanyName AS "
                                     "OTACompanyName FROM CustomerOTA")
                    + GetTableHintSQL()
                    + QStringLiteral("INNER JOIN OTARequestor WITH (NOLOCK) ON OTARequestor.RequestorID = "
                                     "CustomerOTA.RequestorID "));
    WhereSQL().Clear();
    QString flag;
    // Each group is switched on by a column of its own, and only the column's name is chosen here.
    // A new group needs a case, because the default leaves the name empty and the selection
    // unfiltered.
    switch (ARootGroup) {
    case TOTARootGroup::orgHotelResNotif:
        flag = QStringLiteral("HotelResNotifSend");
        break;
    case TOTARootGroup::orgHotelBookingRule:
        flag = QStringLiteral("HotelBookingRuleSend");
        break;
    case TOTARootGroup::orgHotelInvAdjust:
        flag = QStringLiteral("HotelInvAdjustSend");
        break;
    case TOTARootGroup::orgHotelInvCountNotif:
        flag = QStringLiteral("HotelInvCountNotifSend");
        break;
    case TOTARootGroup::orgHotelRateAmountNotif:
        flag = QStringLiteral("HotelRateAmountNotifSend");
        break;
    case TOTARootGroup::orgHotelAvailNotif:
        flag = QStringLiteral("HotelAvailNotifSend");
        break;
    case TOTARootGroup::orgHotelGetMsg:
        flag = QStringLiteral("HotelGetMsgSend");
        break;
    case TOTARootGroup::orgSync:
        flag = QStringLiteral("AllowSyncMessage");
        break;
    case TOTARootGroup::orgPullReservation:
        flag = QStringLiteral("PullReservationSend");
        break;
    case TOTARootGroup::orgSummerHousePortal:
        flag = QStringLiteral("SummerHousePortalSend");
        break;
    case TOTARootGroup::orgPurchaseItem:
        flag = QStringLiteral("PurchaseItemSend");
        break;
    case TOTARootGroup::orgPullRate:
        flag = QStringLiteral("PullRateSend");
        break;
    case TOTARootGroup::orgStatsNotif:
        flag = QStringLiteral("StatsNotifSend");
        break;
    default:
        break;
    }
    // For orgPullRate this adds "AND CustomerOTA.PullRateSend = 1". A null in the column does not
    // equal 1, so such a row is left out.
    if (!flag.isEmpty())
        WhereSQL().Add(QStringLiteral("AND CustomerOTA.") + flag + QStringLiteral(" = 1"));
    // The centralized restriction has a meaning for inventory counts only; for any other group
    // AOnlyCentralized is ignored.
    if (ARootGroup == TOTARootGroup::orgHotelInvCountNotif && AOnlyCentralized)
        WhereSQL().Add(QStringLiteral("AND CustomerOTA.CentralizedAllotment = 1"));
}

void TCustomerOTAFX::OpenSetupDetails()
{
    // Both settings are read and tested before Close and before the server is changed, so a
    // missing one leaves the open result and the linked servers as they were.
    const QString server = ConfiguredSetting(OtaRoutingLinkedServerSetting);
    const QString database = ConfiguredSetting(OtaRoutingDatabaseSetting);
    // The server is tested first, so when both settings are missing the message names that one.
    for (const auto &[name, value] : {std::pair{OtaRoutingLinkedServerSetting, server},
                                      std::pair{OtaRoutingDatabaseSetting, database}})
        if (value.isEmpty())
            throw EOrvantaException(ClassName(), QStringLiteral("OpenSetupDetails"),
                                    QStringLiteral("The deployment setting %1 is not configured.")
                                        .arg(QString::fromUtf16(name)));
    Close();
    // 1. The linked server, added when the server has none of that name.
    bool added = false;
    {
        // A query of its own runs the server commands, so that this object's text stays free for
        // the overview.
        TCustomerOTAFX linked(nullptr, State());
        // The batch ends with a SELECT because Open needs a result to read. It tells whether the
        // server was added by this very call: 1 if the name was missing from sys.servers, 0 if it
        // was there already.
        linked.SelectSQL().Add(
            linked, QStringLiteral("OpenSetupDetails"),
            QStringLiteral("DECLARE @Added BIT = 0 IF NOT EXISTS (SELECT 1 FROM sys.servers WHERE name = :ServerName) "
                           "BEGIN EXEC sp_addlinkedserver @server = :ServerName, @srvproduct = N'SQL Server' "
                           "SET @Added = 1 END SELECT @Added AS Added"));
        linked.CreateSQL();
        linked.ParamByName(QStringLiteral("ServerName")).SetAsString(server);
        linked.Open();
        added = !linked.ActiveDataset()->IsEmpty() && linked.ActiveDataset()->Fields(0)->AsBoolean();
    }
    // 3. Dropped again when this call added it.
    const auto drop = [&] {
        // A linked server that existed before the call may be in use elsewhere and must stay.
        if (!added)
            return;
        TCustomerOTAFX linked(nullptr, State());
        // The trailing SELECT gives Open a row to return, since sp_dropserver itself yields no
        // result set.
        linked.SelectSQL().Add(linked, QStringLiteral("OpenSetupDetails"),
                               QStringLiteral("EXEC sp_dropserver @server = :ServerName SELECT 1 AS Dropped"));
        linked.CreateSQL();
        linked.ParamByName(QStringLiteral("ServerName")).SetAsString(server);
        linked.Open();
    };
    // 2. The overview.
    try {
        // Text and conditions of an earlier selection are removed first, because the lines below
        // are only added.
        ClearSQL(false);
        TStringListFX &sql = SelectSQL();
        sql.BeginUpdate();
        sql.Add(*this, QStringLiteral("OpenSetupDetails"),
                QStringLiteral("SELECT C.HotelNumber, C.LastName, CO.HotelCode, ORE.CompanyName, ORE.ID, "
                               "PD.OrvantaOTA_DLL "));
        sql.Add(QStringLiteral("FROM CustomerOTA CO WITH (NOLOCK) "));
        sql.Add(QStringLiteral("INNER JOIN Customer C WITH (NOLOCK) ON CO.CustomerNumber = C.CustomerNumber "));
        sql.Add(QStringLiteral("INNER JOIN OTARequestor ORE WITH (NOLOCK) ON ORE.RequestorID = CO.RequestorID "));
        // Server and database names cannot be passed as parameters in a table name, so they go
        // into the text and are quoted first. The result has four parts: server, database, [dbo]
        // and [RoutingInfo].
        const QString routingTable = TMSSQLRDBFXSql::QuoteName(server) + u'.' + TMSSQLRDBFXSql::QuoteName(database)
                                     + QStringLiteral(".[dbo].[RoutingInfo]");
        // The other server may use a different collation, and comparing the two columns directly
        // would then fail with a collation conflict; both sides are brought to the default of the
        // current database. As an inner join it keeps only hotels whose code has routing
        // information.
        sql.Add(QStringLiteral("INNER JOIN ") + routingTable
                + QStringLiteral(" PD ON PD.HotelCode COLLATE DATABASE_DEFAULT = CO.HotelCode COLLATE DATABASE_DEFAULT "));
        sql.EndUpdate();
        SetOrderBySQL(QStringLiteral("ORDER BY C.HotelNumber"));
        // The statement reads through the linked server, so the server may be dropped only after
        // this call.
        Open();
    } catch (...) {
        // The server must also go when the overview fails. An error while dropping it is held back
        // here so that it does not replace the first one, which is thrown again below.
        try {
            drop();
        } catch (const Exception &) {
            // The overview's error is the one to report.
        }
        throw;
    }
    // On this path there is no earlier error to protect, so a failure to drop the server reaches
    // the caller even though the overview is already open.
    drop();
}

// --- TCustomerAllotmentsXTabFX ------------------------------------------------------------------

TCustomerAllotmentsXTabFX::TCustomerAllotmentsXTabFX(TComponent *AOwner, TXState AState)
    : TBaseCustomerAllotmentsXTabFX(AOwner, AState, StaticClassName())
{
}

void TCustomerAllotmentsXTabFX::SelectAllotment(int32_t aCustomerNumber, int32_t aHotelNumber)
{
    // Selects by the same pair that CustomerToKeys sets through the properties: the booking
    // customer and the hotel number, not the hotel's customer number. The condition is added to
    // those already present, so earlier ones still apply.
    WhereSQL().Add(Format(QStringLiteral("AND %s = %d AND %s = %d"),
                          {TCustomerAllotmentsXTabDef::CustomerNumber(), aCustomerNumber,
                           TCustomerAllotmentsXTabDef::HotelNumber(), aHotelNumber}));
}
