/*
 * Builds the queries that link rate level channels with their partners, hotels, rate levels and
 * products, and answers questions from them. A selection rewrites the select text, resets the
 * condition list and, where a hotel code is compared, binds it as a parameter last. The class
 * functions open a temporary instance prepared by such a selection, or by text of their own, and
 * turn its rows into a flag, number, text or list. Several selections return columns of other
 * tables, so results are read by field name. Many filters continue the ON clause of the join
 * before them, which makes the order of the lines matter.
 */
#include "business/RateLevelChannelFX.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"

#include <algorithm>

namespace {

// The send flag of CustomerOTA that a message group tests, without the table; empty for a
// group that tests none. AWithProfile: orgProfileModifyNotif tests ProfileModifyNotifSend.
QString RootGroupFlag(TOTARootGroup ARootGroup, bool AWithProfile)
{
    // An empty result tells the caller to add no condition, so a group without a flag, orgNone for
    // instance, restricts nothing. AWithProfile makes the two OTA selections differ: for
    // orgProfileModifyNotif the guarantee selection passes false and is not filtered by the group.
    switch (ARootGroup) {
    case TOTARootGroup::orgHotelResNotif:
        return QStringLiteral("HotelResNotifSend");
    case TOTARootGroup::orgHotelBookingRule:
        return QStringLiteral("HotelBookingRuleSend");
    case TOTARootGroup::orgHotelInvAdjust:
        return QStringLiteral("HotelInvAdjustSend");
    case TOTARootGroup::orgHotelInvCountNotif:
        return QStringLiteral("HotelInvCountNotifSend");
    case TOTARootGroup::orgHotelRateAmountNotif:
        return QStringLiteral("HotelRateAmountNotifSend");
    case TOTARootGroup::orgHotelAvailNotif:
        return QStringLiteral("HotelAvailNotifSend");
    case TOTARootGroup::orgHotelGetMsg:
        return QStringLiteral("HotelGetMsgSend");
    case TOTARootGroup::orgSync:
        return QStringLiteral("AllowSyncMessage");
    case TOTARootGroup::orgProfileModifyNotif:
        return AWithProfile ? QStringLiteral("ProfileModifyNotifSend") : QString();
    default:
        return QString();
    }
}

// The channel lists' joins of the partner and its CustomerOTA rows.
const QString JoinPartner = QStringLiteral(
    "INNER JOIN OTARequestor WITH (NOLOCK) ON OTARequestor.RequestorID = RateLevelChannel.FK_OTARequestorId ");
// The text ends inside the ON clause, so lines starting with "AND" that follow it directly still
// belong to this join. It matches on the partner alone: a partner with rows for three hotels gives
// three rows per channel, which is why several selections use DISTINCT.
const QString JoinCustomerOTA = QStringLiteral(
    "INNER JOIN CustomerOTA WITH (NOLOCK) ON CustomerOTA.RequestorId = RateLevelChannel.FK_OTARequestorId ");
// The hotel links with the hotel and the partner's CustomerOTA row of that hotel.
const QString JoinHotelLinks[] = {
    QStringLiteral("LEFT JOIN RateLevelChannelCustomerXTab WITH (NOLOCK) ON "
                   "RateLevelChannelCustomerXTab.FKRateLevelChannelId = RateLevelChannel.RateLevelChannelId "),
    QStringLiteral("LEFT JOIN Customer WITH (NOLOCK) ON Customer.CustomerNumber = "
                   "RateLevelChannelCustomerXTab.FKCustomerNumber "),
    QStringLiteral("LEFT JOIN CustomerOTA WITH (NOLOCK) ON CustomerOTA.RequestorId = RateLevelChannel.FK_OTARequestorId "),
    QStringLiteral("AND CustomerOTA.CustomerNumber = RateLevelChannelCustomerXTab.FKCustomerNumber "),
};

// Numbers go into the statement as plain digits; free text goes through SetTextParam instead.
QString Number(int32_t AValue)
{
    return QString::number(AValue);
}

} // namespace

TRateLevelChannelFX::TRateLevelChannelFX(TComponent *AOwner, TXState AState)
    : TBaseRateLevelChannelFX(AOwner, AState, StaticClassName())
{
}

// --- named selections -----------------------------------------------------------------------------

void TRateLevelChannelFX::SelectForOTAUpdate(int32_t ARateLevelChannelId, bool AOnlyInventoryAllocated,
                                             const QString &AHotelCode, bool AWithRateLevelChannelId,
                                             TOTARootGroup ARootGroup, bool AOnlyCentralized, bool AOnlyPerType,
                                             bool ASendRoomTypeAvailability, bool AIgnoreSendRoomTypeAvailability)
{
    // 0 counts as a channel key; only a negative number means all channels. The flag controls the
    // product column, the product joins and the condition together, and these must stay in step.
    const bool oneChannel = ARateLevelChannelId >= 0;
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    // Each piece brings its own trailing comma, so the optional columns can be left out without
    // breaking the list.
    QString columns = QStringLiteral("SELECT DISTINCT CustomerOTA.HotelCode, ");
    // The column also changes the row count: without it, DISTINCT folds two channels of the same
    // partner and hotel into one row.
    if (AWithRateLevelChannelId)
        columns += QStringLiteral("RateLevelChannel.RateLevelChannelId, ");
    columns += QStringLiteral("RateLevelChannel.FK_OTARequestorId, ");
    // Products is joined only for a single channel, further down; naming its column without that
    // join would make the statement invalid.
    if (oneChannel)
        columns += QStringLiteral("Products.ProductNumber, ");
    columns += QStringLiteral("CustomerOTA.CustomerNumber, CustomerOTA.RequestorId, CustomerOTA.CustomerId, "
                              "OTARequestor.CompanyName AS OTACompanyName, CustomerOTA.RateAmountAsRatePlanNotif, "
                              "CustomerOTA.OutboundPerDay, CustomerOTA.RateIncludeRelated ");
    sql.Add(*this, QStringLiteral("SelectForOTAUpdate"), columns);
    sql.Add(QStringLiteral("FROM RateLevelChannel") + GetTableHintSQL());
    sql.Add(JoinPartner);
    sql.Add(JoinCustomerOTA);
    // 1. the message group
    const QString flag = RootGroupFlag(ARootGroup, true);
    // From here to the test on InventoryPerCountType, the added lines extend the ON clause of
    // CustomerOTA. No other join may be put between them.
    if (!flag.isEmpty())
        sql.Add(QStringLiteral("AND CustomerOTA.") + flag + QStringLiteral(" = 1 "));
    // These two filters apply to this message group only; for other groups the three parameters
    // behind them have no effect.
    if (ARootGroup == TOTARootGroup::orgHotelInvCountNotif) {
        if (AOnlyCentralized)
            sql.Add(QStringLiteral("AND CustomerOTA.CentralizedAllotment = 1 "));
        // There are three outcomes: AIgnoreSendRoomTypeAvailability adds nothing, else
        // ASendRoomTypeAvailability picks the rows with the flag at 1 or those without it. ISNULL
        // puts a null flag with the latter.
        if (!AIgnoreSendRoomTypeAvailability) {
            if (ASendRoomTypeAvailability)
                sql.Add(QStringLiteral("AND CustomerOTA.SendRoomTypeAvailability = 1 "));
            else
                sql.Add(QStringLiteral("AND ISNULL(CustomerOTA.SendRoomTypeAvailability, 0) = 0 "));
        }
    }
    // 2. inventory allocated
    if (AOnlyInventoryAllocated)
        sql.Add(QStringLiteral("AND CustomerOTA.InventoryAllocated = 1 "));
    // 3. the hotel code
    if (!AHotelCode.isEmpty())
        sql.Add(QStringLiteral("AND CustomerOTA.HotelCode = :pHotelCode "));
    // 4. inventory per count type
    if (AOnlyPerType)
        sql.Add(QStringLiteral("AND CustomerOTA.InventoryPerCountType = 1 "));
    else
        sql.Add(QStringLiteral("AND ISNULL(CustomerOTA.InventoryPerCountType, 0) = 0 "));
    // Follows the channel to its rate levels, from these to their products and on to the extended
    // product data. All are inner joins, so a channel without a product that passes them gives no
    // row at all.
    if (oneChannel) {
        sql.Add(QStringLiteral("INNER JOIN RateLevelChannelRateLevelXTab WITH (NOLOCK) ON "
                               "RateLevelChannelRateLevelXTab.FKRateLevelChannelId = RateLevelChannel.RateLevelChannelId "));
        sql.Add(QStringLiteral("INNER JOIN Products WITH (NOLOCK) ON Products.FKRateLevelId = "
                               "RateLevelChannelRateLevelXTab.FKRateLevelId "));
        sql.Add(QStringLiteral("INNER JOIN ProductExtended WITH (NOLOCK) ON ProductExtended.FK_ProductNumber = "
                               "Products.ProductNumber "));
        // Continues the ON clause of ProductExtended, so it must stay right behind that join.
        sql.Add(QStringLiteral("AND ProductExtended.SendRateToCRS = 1 "));
    }
    sql.EndUpdate();
    // The filter on the channel is written anew below; a condition left from an earlier selection
    // would narrow this one as well.
    WhereSQL().Clear();
    if (oneChannel)
        WhereSQL().Add(QStringLiteral("AND RateLevelChannel.RateLevelChannelId = ") + Number(ARateLevelChannelId));
    // The parameter exists only if the text above names it, so both places test the same thing. It
    // comes last because SetTextParam builds the statement from the finished texts.
    if (!AHotelCode.isEmpty())
        SetTextParam(QStringLiteral("pHotelCode"), AHotelCode);
}

void TRateLevelChannelFX::SelectForOTAGuaranteeUpdate(bool AForOverBooking, const QString &AHotelCode,
                                                      TOTARootGroup ARootGroup, int32_t AHotelCustomerNumber)
{
    // Works like SelectForOTAUpdate but without products, channel key or a test on
    // InventoryPerCountType. DISTINCT therefore leaves one row per partner and hotel, however many
    // channels the partner has.
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(*this, QStringLiteral("SelectForOTAGuaranteeUpdate"),
            QStringLiteral("SELECT DISTINCT CustomerOTA.HotelCode, RateLevelChannel.FK_OTARequestorId, "
                           "CustomerOTA.CustomerNumber, OTARequestor.CompanyName, OTARequestor.ID "));
    sql.Add(QStringLiteral("FROM RateLevelChannel") + GetTableHintSQL());
    sql.Add(JoinPartner);
    sql.Add(JoinCustomerOTA);
    if (!AHotelCode.isEmpty())
        sql.Add(QStringLiteral("AND CustomerOTA.HotelCode = :pHotelCode "));
    if (AForOverBooking)
        sql.Add(QStringLiteral("AND CustomerOTA.Overbooking = 1 "));
    const QString flag = RootGroupFlag(ARootGroup, false);
    if (!flag.isEmpty())
        sql.Add(QStringLiteral("AND CustomerOTA.") + flag + QStringLiteral(" = 1 "));
    // Limits the partner's rows to one hotel, still within the ON clause of CustomerOTA. A
    // negative number leaves all hotels in, while 0 is taken as a hotel number.
    if (AHotelCustomerNumber >= 0)
        sql.Add(QStringLiteral("AND CustomerOTA.CustomerNumber = ") + Number(AHotelCustomerNumber) + u' ');
    sql.EndUpdate();
    WhereSQL().Clear();
    if (!AHotelCode.isEmpty())
        SetTextParam(QStringLiteral("pHotelCode"), AHotelCode);
}

void TRateLevelChannelFX::SelectAvailableChannels(int32_t AHotelCustomerNumber)
{
    // Both forms of the statement start from the same joins, so the count and the list cover the
    // same channels. The partner's row is found by hotel as well as by requestor, and the left
    // join keeps channels that have none.
    const QString from[] = {
        QStringLiteral("FROM RateLevelChannelCustomerXTab xt WITH (NOLOCK) "),
        QStringLiteral("INNER JOIN RateLevelChannel rlc WITH (NOLOCK) ON rlc.RateLevelChannelId = xt.FKRateLevelChannelId "),
        QStringLiteral("LEFT JOIN CustomerOTA co WITH (NOLOCK) ON co.RequestorId = rlc.FK_OTARequestorId "
                       "AND co.CustomerNumber = xt.FKCustomerNumber "),
    };
    // A channel stays if it has a type above 0 or if its partner is flagged for that hotel. Type 4
    // without a CustomerOTA row stays; type 0 stays with the flag at 1 and drops out without it.
    // The ISNULL calls cover null types and the missing rows of the left join. The outer brackets
    // keep the OR together when a further AND follows.
    const QString kept = QStringLiteral("(ISNULL(rlc.ChannelType, 0) > 0 OR ISNULL(co.HotelInvCountNotifSend, 0) = 1) ");
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    // The sign of the number chooses the shape of the result: negative gives a count per hotel,
    // otherwise the channels of one hotel. The columns differ, so the caller must read those that
    // belong to the form it asked for.
    if (AHotelCustomerNumber < 0) {
        sql.Add(*this, QStringLiteral("SelectAvailableChannels"),
                QStringLiteral("SELECT xt.FKCustomerNumber, COUNT(*) AS ChannelCount "));
        for (const QString &line : from)
            sql.Add(line);
        sql.Add(QStringLiteral("WHERE ") + kept);
        sql.Add(QStringLiteral("GROUP BY xt.FKCustomerNumber "));
    } else {
        sql.Add(*this, QStringLiteral("SelectAvailableChannels"),
                QStringLiteral("SELECT rlc.RateLevelChannelId, rlc.ChannelType, rlc.Name, co.HotelInvCountNotifSend, "
                               "ore.CompanyName "));
        for (const QString &line : from)
            sql.Add(line);
        // Only the list form shows the partner's name, so the count does without this join.
        sql.Add(QStringLiteral("LEFT JOIN OTARequestor ore WITH (NOLOCK) ON ore.RequestorID = rlc.FK_OTARequestorId "));
        sql.Add(QStringLiteral("WHERE ") + kept);
        sql.Add(QStringLiteral("AND xt.FKCustomerNumber = ") + Number(AHotelCustomerNumber) + u' ');
    }
    sql.EndUpdate();
    // The conditions already stand in the select text, ahead of the GROUP BY in the count form;
    // only leftovers of an earlier selection are removed here.
    WhereSQL().Clear();
}

void TRateLevelChannelFX::SelectForChannelSetup(const QString &AHotelCustomerNumberCSV)
{
    // Only numbers reach the statement; a list that holds anything else changes nothing.
    QStringList hotels{QStringLiteral("-1")};
    // The starting entry -1 stands for channels without a hotel, whose null link becomes -1 in the
    // condition. "12,15" therefore gives IN (-1,12,15), and an empty list gives IN (-1), the
    // unlinked channels alone. Exactly "-1" sets no condition, so every channel comes.
    const bool everyHotel = AHotelCustomerNumberCSV == QStringLiteral("-1");
    if (!everyHotel && !AHotelCustomerNumberCSV.isEmpty()) {
        // Runs before the statement is touched. Empty items are not skipped, so "12,,15" raises
        // the conversion error just as a word would.
        for (const QString &item : AHotelCustomerNumberCSV.split(u','))
            hotels << Number(StrToInt(item));
    }
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(*this, QStringLiteral("SelectForChannelSetup"),
            QStringLiteral("SELECT RateLevelChannel.*, CAST('' AS VARCHAR(255)) AS HotelCustomerNumberCSV, "
                           "CustomerOTA.CentralizedAllotment "));
    sql.Add(QStringLiteral("FROM RateLevelChannel") + GetTableHintSQL());
    // The last of these lines continues the ON clause of the one before, so they must be added in
    // order and without gaps. A channel linked to two hotels comes back twice, once with each
    // hotel's CentralizedAllotment.
    for (const QString &line : JoinHotelLinks)
        sql.Add(line);
    sql.EndUpdate();
    WhereSQL().Clear();
    if (!everyHotel)
        WhereSQL().Add(QStringLiteral("AND ISNULL(RateLevelChannelCustomerXTab.FKCustomerNumber, -1) IN (")
                       + hotels.join(u',') + u')');
}

void TRateLevelChannelFX::SelectByChannelId(int32_t AChannelId)
{
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(*this, QStringLiteral("SelectByChannelId"),
            QStringLiteral("SELECT RateLevelChannel.*, CustomerOTA.CentralizedAllotment "));
    sql.Add(QStringLiteral("FROM RateLevelChannel") + GetTableHintSQL());
    // The same joins as in SelectForChannelSetup: one channel can give several rows, one per
    // linked hotel, and a channel without hotels still gives one.
    for (const QString &line : JoinHotelLinks)
        sql.Add(line);
    sql.EndUpdate();
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("AND RateLevelChannel.RateLevelChannelId = ") + Number(AChannelId));
}

void TRateLevelChannelFX::SelectByChannelType(TChannelType AType, int32_t AHotelCustomerNumber)
{
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(*this, QStringLiteral("SelectByChannelType"), QStringLiteral("SELECT RateLevelChannel.* "));
    sql.Add(QStringLiteral("FROM RateLevelChannel") + GetTableHintSQL());
    // The link table is joined only to filter on a hotel. Without a hotel number, channels that
    // are linked to none are found too.
    if (AHotelCustomerNumber >= 0) {
        sql.Add(QStringLiteral("INNER JOIN RateLevelChannelCustomerXTab WITH (NOLOCK) ON "
                               "RateLevelChannelCustomerXTab.FKRateLevelChannelId = RateLevelChannel.RateLevelChannelId "));
        sql.Add(QStringLiteral("AND RateLevelChannelCustomerXTab.FKCustomerNumber = ") + Number(AHotelCustomerNumber)
                + u' ');
    }
    sql.EndUpdate();
    WhereSQL().Clear();
    // ChannelType is tested as a set of bits, so one channel can answer to several types. A stored
    // 6 matches 2, since 6 & 2 is 2, but not 1, since 6 & 1 is 0. A null type never matches.
    WhereSQL().Add(QStringLiteral("AND (RateLevelChannel.ChannelType & ") + Number(static_cast<int32_t>(AType))
                   + QStringLiteral(") > 0"));
}

void TRateLevelChannelFX::SelectByCentralizedAllotment()
{
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    // The join yields a row for each matching hotel of the partner; DISTINCT brings that back to
    // one row per channel.
    sql.Add(*this, QStringLiteral("SelectByCentralizedAllotment"), QStringLiteral("SELECT DISTINCT RateLevelChannel.* "));
    sql.Add(QStringLiteral("FROM RateLevelChannel") + GetTableHintSQL());
    sql.Add(JoinCustomerOTA);
    // The brackets are needed because AND binds tighter than OR. Without them a row with
    // HotelInvCountNotifSend = 1 would join on the partner match alone and skip the test on
    // CentralizedAllotment below.
    sql.Add(QStringLiteral("AND (CustomerOTA.HotelInvCountNotifSend = 1 OR CustomerOTA.HotelAvailNotifSend = 1) "));
    sql.Add(QStringLiteral("AND CustomerOTA.CentralizedAllotment = 1 "));
    sql.EndUpdate();
    WhereSQL().Clear();
}

void TRateLevelChannelFX::SelectLevelByChannel(int32_t ARateLevelChannelId)
{
    // The rows are rate levels, not channels; the channel key is added under the name
    // RateLevelChannelId. The condition goes into the condition list, so a caller can append to
    // it, as GetLevelByName does.
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(*this, QStringLiteral("SelectLevelByChannel"),
            QStringLiteral("SELECT RateLevel.*, RateLevelChannelRateLevelXTab.FKRateLevelChannelId AS RateLevelChannelId "));
    sql.Add(QStringLiteral("FROM RateLevel") + GetTableHintSQL());
    sql.Add(QStringLiteral("INNER JOIN RateLevelChannelRateLevelXTab WITH (NOLOCK) ON "
                           "RateLevelChannelRateLevelXTab.FKRateLevelId = RateLevel.RateLevelId "));
    sql.EndUpdate();
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("AND RateLevelChannelRateLevelXTab.FKRateLevelChannelId = ")
                   + Number(ARateLevelChannelId));
}

void TRateLevelChannelFX::SelectLevelByRequestor(int32_t ARequestorId)
{
    // Yields one row per link between a level and a channel: a level attached to two channels of
    // the partner comes twice, with different channel keys.
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(*this, QStringLiteral("SelectLevelByRequestor"),
            QStringLiteral("SELECT RateLevel.*, RateLevelChannel.RateLevelChannelId "));
    sql.Add(QStringLiteral("FROM RateLevel") + GetTableHintSQL());
    sql.Add(QStringLiteral("INNER JOIN RateLevelChannelRateLevelXTab WITH (NOLOCK) ON "
                           "RateLevelChannelRateLevelXTab.FKRateLevelId = RateLevel.RateLevelId "));
    sql.Add(QStringLiteral("INNER JOIN RateLevelChannel WITH (NOLOCK) ON RateLevelChannel.RateLevelChannelId = "
                           "RateLevelChannelRateLevelXTab.FKRateLevelChannelId "));
    sql.EndUpdate();
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("AND RateLevelChannel.FK_OTARequestorId = ") + Number(ARequestorId));
}

void TRateLevelChannelFX::SelectRoomTypeForHotelCode(const QString &AHotelCode)
{
    // Goes from room types over their rate levels and channels to the partners that have the hotel
    // code. Several levels can lead to the same room type, hence the DISTINCT.
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(*this, QStringLiteral("SelectRoomTypeForHotelCode"),
            QStringLiteral("SELECT DISTINCT RateLevelRoomTypeXTab.FKRoomTypeNumber "));
    sql.Add(QStringLiteral("FROM RateLevelRoomTypeXTab") + GetTableHintSQL());
    sql.Add(QStringLiteral("INNER JOIN RateLevelChannelRateLevelXTab WITH (NOLOCK) ON "
                           "RateLevelChannelRateLevelXTab.FKRateLevelId = RateLevelRoomTypeXTab.FKRateLevelId "));
    sql.Add(QStringLiteral("INNER JOIN RateLevelChannel WITH (NOLOCK) ON RateLevelChannel.RateLevelChannelId = "
                           "RateLevelChannelRateLevelXTab.FKRateLevelChannelId "));
    sql.Add(JoinCustomerOTA);
    sql.Add(QStringLiteral("AND CustomerOTA.HotelCode = :pHotelCode "));
    sql.EndUpdate();
    WhereSQL().Clear();
    // SQL Server accepts an order on a DISTINCT select only for columns in the select list, which
    // this one is. It also fixes the order of the numbers in GetRoomTypeNumberCSV.
    SetOrderBySQL(QStringLiteral("ORDER BY RateLevelRoomTypeXTab.FKRoomTypeNumber"));
    // Set without a test for an empty code, because the text above names the parameter in every
    // case.
    SetTextParam(QStringLiteral("pHotelCode"), AHotelCode);
}

void TRateLevelChannelFX::SetTextParam(const QString &AName, const QString &AValue)
{
    // Builds the statement from the current texts first, so that the parameter named in them can
    // be found. Call this after the last change to the select text and the conditions. The value
    // is bound and not written into the text, so quotes in it do no harm.
    CreateSQL();
    ParamByName(AName).SetAsString(AValue);
}

// --- class functions --------------------------------------------------------------------------------

namespace {

// Whether the temporary instance has a row once prepared by APrepare and opened.
template<class TPrepare>
bool HasRow(TPrepare APrepare)
{
    // The instance lives only for this call, so APrepare must finish its work on it and keep no
    // reference. Opening is left to this function.
    TTemporaryInstance<TRateLevelChannelFX> query;
    APrepare(*query);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

} // namespace

bool TRateLevelChannelFX::AnyCentralizedAllotmentChannels()
{
    return HasRow([](TRateLevelChannelFX &AQuery) { AQuery.SelectByCentralizedAllotment(); });
}

bool TRateLevelChannelFX::AnyChannelForOrvanta(int32_t AHotelCustomerNumber)
{
    // The lambda runs before HasRow returns, so capturing the parameter by reference is sound.
    return HasRow([&](TRateLevelChannelFX &AQuery) {
        AQuery.SelectByChannelType(TChannelType::ctOrvanta, AHotelCustomerNumber);
    });
}

int32_t TRateLevelChannelFX::CalverinChannelId()
{
    TTemporaryInstance<TRateLevelChannelFX> query;
    // The select list of a new instance is still empty, so unlike in the selections no Clear is
    // needed first.
    TStringListFX &sql = query->SelectSQL();
    sql.BeginUpdate();
    sql.Add(*query, QStringLiteral("CalverinChannelId"), QStringLiteral("SELECT RateLevelChannel.RateLevelChannelId "));
    sql.Add(QStringLiteral("FROM RateLevelChannel") + query->GetTableHintSQL());
    sql.Add(JoinPartner);
    sql.EndUpdate();
    query->WhereSQL().Add(QStringLiteral("AND OTARequestor.CompanyName = 'Calverin'"));
    query->Open();
    // -1 tells the caller that no channel of this partner exists; otherwise the first row decides.
    if (query->ActiveDataset()->IsEmpty())
        return -1;
    return query->ActiveDataset()->FieldByName(QStringLiteral("RateLevelChannelId"))->AsInteger();
}

void TRateLevelChannelFX::GetChannelInfo(bool &AAnyExternalChannels, bool &AAnyInventoryUpdateChannels)
{
    // The two questions differ only in the second argument, which demands InventoryAllocated = 1.
    // The -1 leaves out the product joins and orgNone adds no message flag. AOnlyPerType is false
    // in both, so rows with InventoryPerCountType = 1 count for neither answer.
    AAnyExternalChannels = HasRow([](TRateLevelChannelFX &AQuery) {
        AQuery.SelectForOTAUpdate(-1, false, QString(), false, TOTARootGroup::orgNone, false, false, false, false);
    });
    AAnyInventoryUpdateChannels = HasRow([](TRateLevelChannelFX &AQuery) {
        AQuery.SelectForOTAUpdate(-1, true, QString(), false, TOTARootGroup::orgNone, false, false, false, false);
    });
}

int32_t TRateLevelChannelFX::GetLevelByName(int32_t ARateLevelChannelId, const QString &ALevelName)
{
    TTemporaryInstance<TRateLevelChannelFX> query;
    query->SelectLevelByChannel(ARateLevelChannelId);
    // Added after the selection, which clears the condition list, and before SetTextParam, which
    // needs the parameter name in the text.
    query->WhereSQL().Add(QStringLiteral("AND RateLevel.Name = :pLevelName"));
    query->SetTextParam(QStringLiteral("pLevelName"), ALevelName);
    query->Open();
    if (query->ActiveDataset()->IsEmpty())
        return -1;
    return query->ActiveDataset()->FieldByName(QStringLiteral("RateLevelId"))->AsInteger();
}

int32_t TRateLevelChannelFX::NumberOfLevels(int32_t ARequestorId)
{
    TTemporaryInstance<TRateLevelChannelFX> query;
    query->SelectLevelByRequestor(ARequestorId);
    query->Open();
    // Counts the rows of SelectLevelByRequestor, so a level linked to two channels of the partner
    // counts twice.
    return query->ActiveDataset()->RecordCount();
}

QString TRateLevelChannelFX::HotelCodeByChannelId(int32_t ARateLevelChannelId)
{
    TTemporaryInstance<TRateLevelChannelFX> query;
    TStringListFX &sql = query->SelectSQL();
    sql.BeginUpdate();
    sql.Add(*query, QStringLiteral("HotelCodeByChannelId"), QStringLiteral("SELECT CustomerOTA.HotelCode "));
    // The channel reaches the hotel code through its partner, not through its own hotel links. The
    // code is taken from the first row, and the result is empty when the partner has no
    // CustomerOTA row.
    sql.Add(QStringLiteral("FROM RateLevelChannel") + query->GetTableHintSQL());
    sql.Add(JoinCustomerOTA);
    sql.EndUpdate();
    query->WhereSQL().Add(QStringLiteral("AND RateLevelChannel.RateLevelChannelId = ") + Number(ARateLevelChannelId));
    query->Open();
    if (query->ActiveDataset()->IsEmpty())
        return QString();
    return query->ActiveDataset()->FieldByName(QStringLiteral("HotelCode"))->AsString();
}

QString TRateLevelChannelFX::GetRoomTypeNumberCSV(const QString &AHotelCode)
{
    // Without a code there is nothing to look up, so the database is not asked.
    if (AHotelCode.isEmpty())
        return QString();
    TTemporaryInstance<TRateLevelChannelFX> query;
    query->SelectRoomTypeForHotelCode(AHotelCode);
    query->Open();
    TDataSet &rows = *query->ActiveDataset();
    QStringList numbers;
    for (rows.First(); !rows.Eof(); rows.Next())
        numbers << rows.FieldByName(QStringLiteral("FKRoomTypeNumber"))->AsString();
    return numbers.join(u',');
}

QList<TOTAChannelData> TRateLevelChannelFX::AvailableOTAChannels(int32_t AHotelCustomerNumber)
{
    TTemporaryInstance<TRateLevelChannelFX> query;
    // The message group limits the result to partners with HotelInvCountNotifSend = 1. The empty
    // code adds neither a filter nor a parameter; a negative hotel number would return the
    // channels of all hotels.
    query->SelectForOTAGuaranteeUpdate(false, QString(), TOTARootGroup::orgHotelInvCountNotif, AHotelCustomerNumber);
    query->Open();
    TDataSet &rows = *query->ActiveDataset();
    QList<TOTAChannelData> channels;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TOTAChannelData channel;
        channel.RequestorID = rows.FieldByName(QStringLiteral("FK_OTARequestorId"))->AsInteger();
        channel.HotelCode = rows.FieldByName(QStringLiteral("HotelCode"))->AsString();
        channel.Name = rows.FieldByName(QStringLiteral("CompanyName"))->AsString();
        channel.ID = rows.FieldByName(QStringLiteral("ID"))->AsString().trimmed();
        channel.HotelCustomerNumber = rows.FieldByName(QStringLiteral("CustomerNumber"))->AsInteger();
        channels << channel;
    }
    return channels;
}

QList<TChannelData> TRateLevelChannelFX::AvailableChannels(int32_t AHotelCustomerNumber)
{
    TTemporaryInstance<TRateLevelChannelFX> query;
    // Needs a hotel number of 0 or above: a negative one selects the count form, which lacks the
    // columns read below.
    query->SelectAvailableChannels(AHotelCustomerNumber);
    query->Open();
    TDataSet &rows = *query->ActiveDataset();
    QList<TChannelData> channels;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TChannelData channel;
        channel.RateLevelChannelId = rows.FieldByName(QStringLiteral("RateLevelChannelId"))->AsInteger();
        channel.ChannelType = rows.FieldByName(QStringLiteral("ChannelType"))->AsInteger();
        // The partner's flag decides both the type and the source of the name. With it, 128 is
        // added to the stored type, so 0 becomes 128 and 3 becomes 131, and the partner's company
        // name is used. Without it, the type stays as stored and the channel's own name is used.
        // The sum can be told apart from a plain type only while stored types stay below 128.
        if (rows.FieldByName(QStringLiteral("HotelInvCountNotifSend"))->AsBoolean()) {
            channel.ChannelType += 128;
            channel.Name = rows.FieldByName(QStringLiteral("CompanyName"))->AsString().trimmed();
        } else {
            channel.Name = rows.FieldByName(QStringLiteral("Name"))->AsString().trimmed();
        }
        channels << channel;
    }
    return channels;
}

int32_t TRateLevelChannelFX::CountMaxAvailableChannelsPerHotel()
{
    TTemporaryInstance<TRateLevelChannelFX> query;
    // -1 asks for the count form, one row per hotel with its ChannelCount.
    query->SelectAvailableChannels(-1);
    query->Open();
    TDataSet &rows = *query->ActiveDataset();
    // Starting at 0 gives a defined answer when no hotel has a channel. Counts of 2, 5 and 3 give
    // 5.
    int32_t largest = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        largest = std::max(largest, rows.FieldByName(QStringLiteral("ChannelCount"))->AsInteger());
    return largest;
}
