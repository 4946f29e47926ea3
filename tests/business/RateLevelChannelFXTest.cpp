/*
 * Runs the partner and channel queries against the fixture's database and checks both the rows
 * that come back and the SQL text or number of statements sent. A test picks a selection on a
 * query object, opens it and reads columns, mostly through the shared helpers, which sort values
 * so that row order does not matter. The expected numbers and codes rest on the fixture's rows, so
 * changing one such row can break several tests. Some tests change rows through Run, so the order
 * of their reads and Run calls matters.
 */
#include "business/OTARequestorFX.h"
#include "business/RateLevelChannelFX.h"

#include "platform/core/Exception.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"

#include "OTAFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>

namespace {

class RateLevelChannelFXTest : public OTAFixture
{
protected:
    // The values of a column over every row of an open query, in row order.
    static QStringList Values(TExtQuery &AQuery, const QString &AFieldName)
    {
        // The query must already be open. The loop moves its cursor and leaves it past the last
        // row, so a caller that wants a row afterwards has to position again.
        QStringList values;
        TDataSet &rows = *AQuery.ActiveDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            values << rows.FieldByName(AFieldName)->AsString();
        return values;
    }
    static QStringList Sorted(QStringList AValues)
    {
        // AValues is a copy, so the caller's list keeps its order. The sort goes by character
        // code: "CAL1", "H'2", "H1", because the apostrophe comes before the digit 1. Numbers sort
        // as text too, and expected lists must be written in that order.
        AValues.sort();
        return AValues;
    }
    static QStringList Lines(const QString &AText)
    {
        // Accepts both line endings and drops empty lines, so an index into the result counts
        // non-empty lines only. Trailing spaces stay in each line.
        return AText.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    }
};

// --- partners ----------------------------------------------------------------------------------

TEST_F(RateLevelChannelFXTest, GetOTARequestorNameComparesTheTrimmedIdExactly)
{
    // Each row pairs a stored partner with the name its code must give. Surrounding blanks are cut
    // before the comparison but letter case counts, so " Sabre " is found and "sabre" is not. A
    // missing partner gives the same ornUnknown as an unlisted code.
    const struct {
        int32_t requestor;
        TOTARequestorName name;
    } cases[] = {
        {1, TOTARequestorName::ornSabre},      // " Sabre "
        {4, TOTARequestorName::ornPlanday},    // "Planday", the last value
        {5, TOTARequestorName::ornUnknown},    // "sabre": another letter case
        {6, TOTARequestorName::ornUnknown},    // "?"
        {3, TOTARequestorName::ornUnknown},    // a code not in the table
        {99, TOTARequestorName::ornUnknown},   // no such partner
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requestor);
        // The casts to int let a failure print the two enumeration values as numbers.
        EXPECT_EQ(static_cast<int>(TOTARequestorFX::GetOTARequestorName(c.requestor)), static_cast<int>(c.name));
    }
    // Pins the position of the last value, so a name inserted or removed before it shows up here.
    EXPECT_EQ(static_cast<int>(TOTARequestorName::ornPlanday), 33);
    // The code is not always the enumerator's spelling: this one holds a space, which an
    // identifier cannot.
    EXPECT_EQ(QString::fromUtf16(OTARequestorCode(TOTARequestorName::ornYPPO)), QStringLiteral("YP PO"));
    EXPECT_EQ(QString::fromUtf16(OTARequestorCode(TOTARequestorName::ornpubQ)), QStringLiteral("pubQ"));
    EXPECT_EQ(QString::fromUtf16(OTARequestorCode(TOTARequestorName::ornUnknown)), QStringLiteral("?"));
}

TEST_F(RateLevelChannelFXTest, IDByCodeFindsThePartnerAndGivesMinusOneForAnUnknownCode)
{
    EXPECT_EQ(TOTARequestorFX::IDByCode(QStringLiteral("CALV")), 2);
    EXPECT_EQ(TOTARequestorFX::IDByCode(QStringLiteral("NOPE")), -1);
    // The quotes must be taken as part of the code. Pasted into the SQL text they would end the
    // literal, and OR '1'='1' would make the condition true for rows that have another code.
    EXPECT_EQ(TOTARequestorFX::IDByCode(QStringLiteral("x' OR '1'='1")), -1);
}

TEST_F(RateLevelChannelFXTest, ANewPartnerRowGetsItsKeyFromTheSeriesCreatedOnFirstUse)
{
    // The series must not exist yet. With an earlier draw the keys would not start at 2 and the
    // expected values below would be wrong.
    ASSERT_TRUE(m_database.Column(QStringLiteral("SELECT IdentityField FROM IdentityFields")).isEmpty());
    // Frees the keys 2 and 3, which the series is about to hand out. The partners that hold them
    // would otherwise collide with the new rows.
    Run({"DELETE FROM OTARequestor WHERE RequestorID IN (2, 3)"});
    // Two rounds are needed: the first creates the series, the second has to go on from the stored
    // value.
    for (const char *code : {"NEW1", "NEW2"}) {
        TXState state = TXState::Get(QStringLiteral("RequestorTest"));
        {
            // The inner block destroys the query object before its state is dropped, since the
            // object was built on that state.
            TOTARequestorFX requestors(nullptr, state);
            requestors.GetClient()->Open();
            // Only the code and the company name are filled in; RequestorID is left out, so the
            // key has to come from the series when the row is saved.
            requestors.Insert();
            requestors.Properties()->SetID(QString::fromLatin1(code));
            requestors.Properties()->SetCompanyName(QStringLiteral("New partner"));
            requestors.Post();
            // Zero means that no row failed to be written.
            EXPECT_EQ(requestors.GetClient()->ApplyUpdates(0), 0);
        }
        TXState::Drop(state, true);
    }
    // Sorting by ID puts NEW1 before NEW2, so the list also shows that the first round got 2 and
    // the second 3.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT RequestorID FROM OTARequestor WHERE ID LIKE 'NEW%' ORDER BY ID")),
              (QStringList{QStringLiteral("2"), QStringLiteral("3")}))
        << "the series starts at 1 and draws 2 first";
    // A single row after two rounds shows that the second round used the existing series and did
    // not add its own.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT DBTableName FROM IdentityFields")),
              QStringList{QStringLiteral("OTAREQUESTORIDENTITY")});
}

TEST_F(RateLevelChannelFXTest, SelectRequestorKeysGivesOneRowPerHotelAndPartner)
{
    TOTARequestorFX requestors;
    requestors.SelectRequestorKeys();
    requestors.Open();
    TDataSet &rows = *requestors.ActiveDataset();
    QStringList keys;
    // Folds each row into one text, partner/hotel/customer/company, so that a single comparison
    // covers all four columns. Partner 1 is linked to two hotels and so gives two rows,
    // "1/1/100/Sabre Inc" and "1/2/200/Sabre Inc".
    for (rows.First(); !rows.Eof(); rows.Next())
        keys << QStringLiteral("%1/%2/%3/%4")
                    .arg(rows.FieldByName(QStringLiteral("RequestorID"))->AsString(),
                         rows.FieldByName(QStringLiteral("HotelNumber"))->AsString(),
                         rows.FieldByName(QStringLiteral("CustomerNumber"))->AsString(),
                         rows.FieldByName(QStringLiteral("CompanyName"))->AsString());
    EXPECT_EQ(Sorted(keys), (QStringList{"1/1/100/Sabre Inc", "1/2/200/Sabre Inc", "2/1/100/Calverin"}));
    // The last statement sent is the one Open has just run, so nothing else may be sent in
    // between.
    const QString sent = SentSince(0).last();
    EXPECT_TRUE(sent.startsWith(QStringLiteral("/*TOTARequestorFX.SelectRequestorKeys*/SELECT O.RequestorID"))) << sent.toStdString();
    // The list compares whole lines, including the trailing space, so any text after the alias O
    // would make this fail.
    EXPECT_TRUE(Lines(sent).contains(QStringLiteral("FROM OTARequestor O "))) << "read without a hint";
}

// --- channel selections ---------------------------------------------------------------------

TEST_F(RateLevelChannelFXTest, SelectForOTAUpdateJoinConditionsInOrderAndTheirRows)
{
    using G = TOTARootGroup;
    // Null counts as 0 here, so a connection that never had the value set belongs to the "off"
    // side. Each case below ends with exactly one of these two conditions, chosen by perType.
    const QString perTypeOff = QStringLiteral("AND ISNULL(CustomerOTA.InventoryPerCountType, 0) = 0");
    const QString perTypeOn = QStringLiteral("AND CustomerOTA.InventoryPerCountType = 1");
    // Each case gives the arguments, the conditions expected on the CustomerOTA join and the hotel
    // codes found. The H'2 connection shows how the inventory count cases differ: it has
    // InventoryPerCountType 1 and SendRoomTypeAvailability 1. With both availability flags false
    // the condition asks for null or 0 and finds nothing; with sendRTA it asks for 1 and finds
    // H'2; with ignoreRTA the condition is absent and H'2 is found again.
    const struct {
        const char *name;
        G group;
        bool allocated, centralized, perType, sendRTA, ignoreRTA;
        QString hotelCode;
        // Compared as an ordered list: first the group's conditions, then the allocation, the
        // hotel code and the count type. A changed order fails even when the rows are the same.
        QStringList conditions;
        // Written in sorted order, because the values read are sorted before they are compared.
        QStringList hotelCodes;
    } cases[] = {
        {"no group", G::orgNone, false, false, false, false, false, {}, {perTypeOff}, {"CAL1", "H1"}},
        {"reservations", G::orgHotelResNotif, false, false, false, false, false, {},
         {"AND CustomerOTA.HotelResNotifSend = 1", perTypeOff}, {"H1"}},
        {"booking rules", G::orgHotelBookingRule, false, false, false, false, false, {},
         {"AND CustomerOTA.HotelBookingRuleSend = 1", perTypeOff}, {}},
        {"inventory adjust", G::orgHotelInvAdjust, false, false, false, false, false, {},
         {"AND CustomerOTA.HotelInvAdjustSend = 1", perTypeOff}, {}},
        {"inventory counts: room-type availability null or 0", G::orgHotelInvCountNotif, false, false, true, false,
         false, {},
         {"AND CustomerOTA.HotelInvCountNotifSend = 1", "AND ISNULL(CustomerOTA.SendRoomTypeAvailability, 0) = 0",
          perTypeOn},
         {}},
        {"inventory counts: room-type availability ignored", G::orgHotelInvCountNotif, false, false, true, false, true,
         {}, {"AND CustomerOTA.HotelInvCountNotifSend = 1", perTypeOn}, {"H'2"}},
        {"inventory counts: room-type availability sent", G::orgHotelInvCountNotif, false, false, true, true, false,
         {}, {"AND CustomerOTA.HotelInvCountNotifSend = 1", "AND CustomerOTA.SendRoomTypeAvailability = 1", perTypeOn},
         {"H'2"}},
        {"inventory counts: centralized, null availability kept", G::orgHotelInvCountNotif, false, true, false, false,
         false, {},
         {"AND CustomerOTA.HotelInvCountNotifSend = 1", "AND CustomerOTA.CentralizedAllotment = 1",
          "AND ISNULL(CustomerOTA.SendRoomTypeAvailability, 0) = 0", perTypeOff},
         {"H1"}},
        {"rate amounts", G::orgHotelRateAmountNotif, false, false, false, false, false, {},
         {"AND CustomerOTA.HotelRateAmountNotifSend = 1", perTypeOff}, {}},
        {"availability", G::orgHotelAvailNotif, false, false, false, false, false, {},
         {"AND CustomerOTA.HotelAvailNotifSend = 1", perTypeOff}, {"CAL1"}},
        {"get messages", G::orgHotelGetMsg, false, false, false, false, false, {},
         {"AND CustomerOTA.HotelGetMsgSend = 1", perTypeOff}, {}},
        {"sync", G::orgSync, false, false, false, false, false, {}, {"AND CustomerOTA.AllowSyncMessage = 1", perTypeOff},
         {"CAL1"}},
        {"profiles", G::orgProfileModifyNotif, false, false, true, false, false, {},
         {"AND CustomerOTA.ProfileModifyNotifSend = 1", perTypeOn}, {"H'2"}},
        {"pull reservations add nothing", G::orgPullReservation, false, false, false, false, false, {}, {perTypeOff},
         {"CAL1", "H1"}},
        {"statistics add nothing", G::orgStatsNotif, false, false, false, false, false, {}, {perTypeOff},
         {"CAL1", "H1"}},
        {"only inventory allocated", G::orgNone, true, false, false, false, false, {},
         {"AND CustomerOTA.InventoryAllocated = 1", perTypeOff}, {"H1"}},
        {"all four in order", G::orgHotelResNotif, true, false, false, false, false, QStringLiteral("H1"),
         {"AND CustomerOTA.HotelResNotifSend = 1", "AND CustomerOTA.InventoryAllocated = 1",
          "AND CustomerOTA.HotelCode = :pHotelCode", perTypeOff},
         {"H1"}},
        {"a hotel code with a quote", G::orgNone, false, false, true, false, false, QStringLiteral("H'2"),
         {"AND CustomerOTA.HotelCode = :pHotelCode", perTypeOn}, {"H'2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRateLevelChannelFX channels;
        // The -1 asks for no particular channel, and the false after the hotel code for no
        // products. The next test covers both of these arguments.
        channels.SelectForOTAUpdate(-1, c.allocated, c.hotelCode, false, c.group, c.centralized, c.perType, c.sendRTA,
                                    c.ignoreRTA);
        channels.Open();
        EXPECT_EQ(Sorted(Values(channels, QStringLiteral("HotelCode"))), c.hotelCodes);
        // Neither column may be selected here. Under SELECT DISTINCT either one could make a hotel
        // come back once per product or channel.
        EXPECT_FALSE(channels.FieldExist(QStringLiteral("ProductNumber")));
        EXPECT_FALSE(channels.FieldExist(QStringLiteral("RateLevelChannelId")));
        // Taken right after the query is opened, before another statement can become the last one.
        // The entry gives the SQL through text, and the parameter values as well through ToString.
        const auto entry = TXState::GetDefaultState()->SQLConnection()->Trace().Last();
        const QStringList lines = Lines(entry.text);
        ASSERT_TRUE(lines.first().startsWith(QStringLiteral("/*TRateLevelChannelFX.SelectForOTAUpdate*/SELECT DISTINCT "
                                                            "CustomerOTA.HotelCode, RateLevelChannel.FK_OTARequestorId, ")));
        // A regular expression has to match the whole line here, which is why it ends in ".*".
        const qsizetype join = lines.indexOf(QRegularExpression(QStringLiteral("^INNER JOIN CustomerOTA .*")));
        ASSERT_GE(join, 0);
        QStringList conditions;
        // Takes the unbroken run of AND lines after the join and stops at the first other line, so
        // conditions that stand further down are not mixed in.
        for (qsizetype i = join + 1; i < lines.size() && lines[i].startsWith(QStringLiteral("AND ")); ++i)
            conditions << lines[i].trimmed();
        EXPECT_EQ(conditions, c.conditions);
        if (!c.hotelCode.isEmpty()) {
            // For "H'2" the text may hold only the placeholder; the value has to show up among the
            // parameters, as the next check demands.
            EXPECT_FALSE(entry.text.contains(c.hotelCode)) << "the code is a parameter";
            EXPECT_TRUE(entry.ToString().contains(QStringLiteral("pHotelCode="))) << entry.ToString().toStdString();
        }
    }
}

TEST_F(RateLevelChannelFXTest, SelectForOTAUpdateOfAChannelListsItsProductsThatSendTheirRates)
{
    TRateLevelChannelFX channels;
    channels.SelectForOTAUpdate(1, false, QString(), true, TOTARootGroup::orgNone, false, false, false, false);
    channels.Open();
    EXPECT_EQ(Sorted(Values(channels, QStringLiteral("ProductNumber"))), (QStringList{"50", "52"}));
    // There is one row per product, so the channel number and the hotel code repeat: products 50
    // and 52 give channel 1 twice.
    EXPECT_EQ(Sorted(Values(channels, QStringLiteral("RateLevelChannelId"))), (QStringList{"1", "1"}));
    EXPECT_EQ(Sorted(Values(channels, QStringLiteral("HotelCode"))), (QStringList{"H1", "H1"}));
    // value(0) gives an empty string when there are no rows, so the check then fails instead of
    // reading past the end.
    EXPECT_EQ(Values(channels, QStringLiteral("OTACompanyName")).value(0), QStringLiteral("Sabre Inc"));

    TRateLevelChannelFX calverin;
    // Naming a channel brings in the product column even when the argument after the hotel code is
    // false.
    calverin.SelectForOTAUpdate(5, false, QString(), false, TOTARootGroup::orgSync, false, false, false, false);
    calverin.Open();
    EXPECT_EQ(Values(calverin, QStringLiteral("ProductNumber")), QStringList{"52"});
}

TEST_F(RateLevelChannelFXTest, SelectForOTAGuaranteeUpdate)
{
    // A hotel of -1 means no limit by hotel. Unlike SelectForOTAUpdate, this selection does not
    // split by count type, so H'2 is listed beside CAL1 and H1 when nothing else narrows it, and
    // the profile group leaves all three in.
    const struct {
        const char *name;
        bool overbooking;
        QString hotelCode;
        TOTARootGroup group;
        int32_t hotel;
        QStringList hotelCodes;
    } cases[] = {
        {"every connection", false, {}, TOTARootGroup::orgNone, -1, {"CAL1", "H'2", "H1"}},
        {"overbooking", true, {}, TOTARootGroup::orgNone, -1, {"H1"}},
        {"inventory counts of hotel 200", false, {}, TOTARootGroup::orgHotelInvCountNotif, 200, {"H'2"}},
        {"sync", false, {}, TOTARootGroup::orgSync, -1, {"CAL1"}},
        {"profiles add nothing here", false, {}, TOTARootGroup::orgProfileModifyNotif, -1, {"CAL1", "H'2", "H1"}},
        {"a hotel code", false, QStringLiteral("H'2"), TOTARootGroup::orgNone, -1, {"H'2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRateLevelChannelFX channels;
        channels.SelectForOTAGuaranteeUpdate(c.overbooking, c.hotelCode, c.group, c.hotel);
        channels.Open();
        EXPECT_EQ(Sorted(Values(channels, QStringLiteral("HotelCode"))), c.hotelCodes);
    }
    EXPECT_TRUE(SentSince(0).last().startsWith(QStringLiteral("/*TRateLevelChannelFX.SelectForOTAGuaranteeUpdate*/")));
}

TEST_F(RateLevelChannelFXTest, SelectForChannelSetupByHotelList)
{
    // A list of "-1" means every hotel. Channel 1 is linked to hotels 100 and 200 and so appears
    // twice there, but once for "200,999", where 999 matches nothing. Channel 5, which neither
    // hotel is offered, is in each result, and is all that an empty list gives.
    const struct {
        QString hotels;
        QStringList channels;
    } cases[] = {
        {QStringLiteral("-1"), {"1", "1", "2", "3", "4", "5"}},
        {QStringLiteral("200,999"), {"1", "3", "5"}},
        {QString(), {"5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hotels.toStdString());
        TRateLevelChannelFX channels;
        channels.SelectForChannelSetup(c.hotels);
        channels.Open();
        EXPECT_EQ(Sorted(Values(channels, QStringLiteral("RateLevelChannelId"))), c.channels);
        TField *csv = channels.ActiveDataset()->FieldByName(QStringLiteral("HotelCustomerNumberCSV"));
        // Type and width are checked separately because the column is empty in the result, and an
        // empty value tells nothing about either.
        EXPECT_EQ(csv->DataType(), TFieldType::ftString);
        EXPECT_EQ(csv->Size(), 255);
        EXPECT_EQ(csv->AsString(), QString());
    }
    const qsizetype before = SentCount();
    TRateLevelChannelFX channels;
    // The 2 is a valid number, yet the bad second item has to stop the call before any statement
    // is sent; the unchanged count below shows that.
    EXPECT_THROW(channels.SelectForChannelSetup(QStringLiteral("2,x")), EConvertError);
    EXPECT_EQ(SentCount(), before);
}

TEST_F(RateLevelChannelFXTest, TheOtherChannelSelections)
{
    // Each selection runs on its own new query object, so nothing is left over from the one before
    // it.
    const auto ids = [this](const std::function<void(TRateLevelChannelFX &)> &ASelect, const char *AField) {
        TRateLevelChannelFX channels;
        ASelect(channels);
        channels.Open();
        return Sorted(Values(channels, QString::fromLatin1(AField)));
    };
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectByChannelId(1); }, "RateLevelChannelId"),
              (QStringList{"1", "1"}));
    // The kinds are matched by common bits. Channels 2, 3 and 4 have the kinds 1, 2 and 3, and
    // ctOrvanta shares its bit with 1 and 3, so channels 2 and 4 are found. The -1 sets no hotel.
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectByChannelType(TChannelType::ctOrvanta, -1); }, "RateLevelChannelId"),
              (QStringList{"2", "4"}));
    // Kind 3 against the stored kinds: 1 & 3 = 1, 2 & 3 = 2 and 3 & 3 = 3 all match, while 128 & 3
    // = 0 leaves channel 1 out.
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectByChannelType(TChannelType::ctCompanyLogin, -1); },
                  "RateLevelChannelId"),
              (QStringList{"2", "3", "4"}))
        << "the bit rule: kind 3 meets the kinds 1 and 2";
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectByChannelType(TChannelType::ctCompanyLogin, 100); },
                  "RateLevelChannelId"),
              (QStringList{"2", "4"}));
    // Hotel 200 is offered channels 1 and 3, of kinds 128 and 2. Neither has the bit asked for, so
    // the list is empty.
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectByChannelType(TChannelType::ctOrvanta, 200); }, "RateLevelChannelId"),
              QStringList());
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectByCentralizedAllotment(); }, "RateLevelChannelId"),
              (QStringList{"1", "5"}));
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectLevelByChannel(1); }, "RateLevelId"), (QStringList{"10", "11"}));
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectLevelByRequestor(2); }, "Name"), QStringList{"Weekend"});
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectLevelByRequestor(2); }, "RateLevelChannelId"), QStringList{"5"});
    EXPECT_EQ(ids([](TRateLevelChannelFX &q) { q.SelectRoomTypeForHotelCode(QStringLiteral("H1")); }, "FKRoomTypeNumber"),
              (QStringList{"3", "7"}));
}

// --- class functions ------------------------------------------------------------------------

TEST_F(RateLevelChannelFXTest, TheClassFunctions)
{
    // The checks down to the first Run call rely on the fixture's rows as they are. The updates
    // and deletes at the end take away what they read, so new checks on those rows belong above
    // them.
    EXPECT_TRUE(TRateLevelChannelFX::AnyCentralizedAllotmentChannels());
    EXPECT_TRUE(TRateLevelChannelFX::AnyChannelForOrvanta(100));
    EXPECT_FALSE(TRateLevelChannelFX::AnyChannelForOrvanta(200));
    EXPECT_EQ(TRateLevelChannelFX::CalverinChannelId(), 5);
    // Both start as false, so a true afterwards can only come from the call.
    bool external = false;
    bool inventory = false;
    TRateLevelChannelFX::GetChannelInfo(external, inventory);
    EXPECT_TRUE(external);
    EXPECT_TRUE(inventory);
    EXPECT_EQ(TRateLevelChannelFX::GetLevelByName(1, QStringLiteral("Weekend")), 11);
    // A name that the channel does not have gives -1, which is not a level number.
    EXPECT_EQ(TRateLevelChannelFX::GetLevelByName(1, QStringLiteral("Nope")), -1);
    EXPECT_EQ(TRateLevelChannelFX::GetLevelByName(5, QStringLiteral("Standard")), -1);
    EXPECT_EQ(TRateLevelChannelFX::NumberOfLevels(1), 2);
    EXPECT_EQ(TRateLevelChannelFX::NumberOfLevels(2), 1);
    EXPECT_EQ(TRateLevelChannelFX::NumberOfLevels(3), 0);
    EXPECT_EQ(TRateLevelChannelFX::HotelCodeByChannelId(5), QStringLiteral("CAL1"));
    // A channel without a hotel code gives an empty string, not an error.
    EXPECT_EQ(TRateLevelChannelFX::HotelCodeByChannelId(2), QString());
    EXPECT_EQ(TRateLevelChannelFX::GetRoomTypeNumberCSV(QStringLiteral("H1")), QStringLiteral("3,7"));
    EXPECT_EQ(TRateLevelChannelFX::GetRoomTypeNumberCSV(QStringLiteral("CAL1")), QStringLiteral("7"));
    const qsizetype before = SentCount();
    EXPECT_EQ(TRateLevelChannelFX::GetRoomTypeNumberCSV(QString()), QString());
    EXPECT_EQ(SentCount(), before) << "no statement for an empty hotel code";

    const QList<TOTAChannelData> ota = TRateLevelChannelFX::AvailableOTAChannels(100);
    // Stops the test on any other size, since ota[0] must not be read from an empty list.
    ASSERT_EQ(ota.size(), 1);
    EXPECT_EQ(ota[0].RequestorID, 1);
    EXPECT_EQ(ota[0].HotelCode, QStringLiteral("H1"));
    EXPECT_EQ(ota[0].Name, QStringLiteral("Sabre Inc"));
    EXPECT_EQ(ota[0].ID, QStringLiteral("Sabre"));
    EXPECT_EQ(ota[0].HotelCustomerNumber, 100);

    // Turns each channel into "id/kind/name", for example "2/1/Orvanta", so that one comparison
    // covers the three fields in any row order.
    const auto channels = [](int32_t AHotel) {
        QStringList result;
        for (const TChannelData &channel : TRateLevelChannelFX::AvailableChannels(AHotel))
            result << QStringLiteral("%1/%2/%3").arg(channel.RateLevelChannelId).arg(channel.ChannelType).arg(channel.Name);
        result.sort();
        return result;
    };
    EXPECT_EQ(channels(100), (QStringList{"1/128/Sabre Inc", "2/1/Orvanta", "4/3/Company"}));
    EXPECT_EQ(channels(200), (QStringList{"1/128/Sabre Inc", "3/2/Online"}));
    // Hotel 100 has three channels and hotel 200 has two, so the largest count is 3.
    EXPECT_EQ(TRateLevelChannelFX::CountMaxAvailableChannelsPerHotel(), 3);
    EXPECT_TRUE(SentSince(0).join(u'\n').contains(QStringLiteral("/*TRateLevelChannelFX.SelectAvailableChannels*/")));

    // Without partner rows, the Calverin partner and hotel links.
    Run({"UPDATE RateLevelChannel SET ChannelType = 2 WHERE RateLevelChannelId = 1",
         "UPDATE CustomerOTA SET HotelInvCountNotifSend = 0 WHERE HotelCode = 'H1'"});
    // Channel 1 now has kind 2 instead of 128 and shows its own name in place of the partner's
    // company name. The other two channels are unchanged.
    EXPECT_EQ(channels(100), (QStringList{"1/2/Sabre channel", "2/1/Orvanta", "4/3/Company"})) << "the channel's name, trimmed";
    Run({"DELETE FROM CustomerOTA", "UPDATE OTARequestor SET CompanyName = 'Other' WHERE RequestorID = 2",
         "DELETE FROM RateLevelChannelCustomerXTab"});
    // Both variables still hold true from the first call, so this also shows that the call writes
    // false and does not leave them alone.
    TRateLevelChannelFX::GetChannelInfo(external, inventory);
    EXPECT_FALSE(external);
    EXPECT_FALSE(inventory);
    EXPECT_FALSE(TRateLevelChannelFX::AnyCentralizedAllotmentChannels());
    EXPECT_EQ(TRateLevelChannelFX::CalverinChannelId(), -1);
    // With no hotel links left there is nothing to take a maximum of, and the result has to be 0.
    EXPECT_EQ(TRateLevelChannelFX::CountMaxAvailableChannelsPerHotel(), 0);
    // The channel rows themselves still exist; without a link to the hotel they are no longer
    // offered.
    EXPECT_TRUE(TRateLevelChannelFX::AvailableChannels(100).isEmpty());
    EXPECT_TRUE(TRateLevelChannelFX::AvailableOTAChannels(100).isEmpty());
}

} // namespace
