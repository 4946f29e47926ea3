/*
 * Checks how OTA settings of customers are looked up, cached, selected and written. Most tests
 * insert rows with plain SQL into an embedded database and compare what the class makes of them,
 * either read afresh by hotel code or through the shared cache FOTAKeys. That cache outlives a
 * single object, so the first test class starts and ends it around each test. OpenSetupDetails
 * can't run on the embedded database, so the second test class puts a recording driver in its
 * place, scripts the answers and inspects the statements. There the pool must be thrown away
 * before each run, or an old connection without the new script would be used.
 */
#include "business/CustomerFX.h"
#include "business/CustomerOTAFX.h"

#include "framework/DbAdaptDBX.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/recording/RecordingConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include "OTAFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <optional>

namespace {

// GoogleTest builds a new object for each test, so the constructor and destructor bracket every
// test with the unit's own start and end.
class CustomerOTAFXTest : public OTAFixture
{
protected:
    CustomerOTAFXTest() { CustomerOTAFX::TUnitController::Initialization(); }
    ~CustomerOTAFXTest() override
    {
        // Empties the shared cache; otherwise a later test could be answered with this test's
        // keys.
        CustomerOTAFX::TUnitController::Finalization();
        // Faults are kept by database file. A test that injects one clears it itself, but may be
        // left early by an error before it gets there.
        SqliteFaults::Clear(m_database.DatabaseFile());
    }

    // A deployment file with the given lines in [Deployment] (none: no file).
    void Deployment(std::optional<QByteArray> ALines)
    {
        // Ends the previous setting before the file is written again, so two calls in one test
        // don't overlap.
        m_deployment.reset();
        // Without lines the variable still gets a value: a path in the temporary directory to
        // which nothing has been written. The code under test then finds no file, whatever the
        // machine's own environment says.
        const QString file = ALines ? m_etc.writePrivateFile(QStringLiteral("deployment.ini"), "[Deployment]\n" + *ALines)
                                    : m_etc.filePath(QStringLiteral("none.ini"));
        m_deployment.emplace("ORVANTA_DEPLOYMENT_FILE", file.toLocal8Bit());
    }

    // The query must be open already. The values are sorted so that tests don't depend on row
    // order. The sort goes by character code, which puts "H'2" before "H1" in the expected lists.
    static QStringList Values(TExtQuery &AQuery, const QString &AFieldName)
    {
        QStringList values;
        TDataSet &rows = *AQuery.ActiveDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            values << rows.FieldByName(AFieldName)->AsString();
        values.sort();
        return values;
    }

    TempDir m_etc;
    // Declared after the directory and therefore destroyed before it, so the variable is restored
    // while the file it names still exists.
    std::optional<ScopedEnv> m_deployment;
};

TEST_F(CustomerOTAFXTest, ANewRowStartsWithTheDefaults)
{
    TCustomerOTAFX settings;
    // The client dataset is opened first, as Insert needs an open one to add its row to.
    settings.GetClient()->Open();
    settings.Insert();
    TCustomerOTAAccess &p = *settings.Properties();
    EXPECT_EQ(p.AvailabilityType(), 0);
    EXPECT_EQ(p.AvailabilityID(), -1);
    EXPECT_TRUE(p.HTNGHeaderActive());
    EXPECT_FALSE(p.UpdateRealTime());
    // A null flag could also read as false, so the field itself is asked whether a value was put
    // in.
    EXPECT_FALSE(settings.ActiveDataset()->FieldByName(QStringLiteral("UpdateRealTime"))->IsNull());
    EXPECT_EQ(p.HTNGFromSystemID(), QString());
    EXPECT_EQ(p.HTNGToSystemID(), QString());
    // The row was needed for its defaults alone. Cancelling drops it before anything is posted.
    settings.ActiveDataset()->Cancel();
}

// Every column of a row holds its own value: a field read from another column shows.
TEST_F(CustomerOTAFXTest, CustomerToKeysCopiesEachColumnIntoItsField)
{
    using K = TCustomerOTAKeys;
    // These three turn numbers, flags and texts into strings, so one table can hold columns of
    // different types.
    const auto text = [](const QString &v) { return v; };
    const auto number = [](auto v) { return QString::number(v); };
    const auto flag = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    struct Column {
        const char *column;
        // SQL text as it goes into the insert, so strings have their own quotes.
        const char *sqlValue;
        // Reads the field that the column should end up in. It is null for columns that are stored
        // but have no field to compare.
        std::function<QString(const K &)> read;
        QString expected;
    };
    // Numbers and texts are chosen to differ from one another. A flag has just two values, so the
    // flags alternate down the table and a swap between neighbours shows. AvailabilityID is the
    // exception to plain copying: 1003 is stored but -1 is expected, since the field is looked up
    // from the customer's allotments and there are none here.
    const std::vector<Column> columns = {
        {"CustomerNumber", "200", [&](const K &k) { return number(k.HotelCustomerNumber); }, "200"},
        {"RequestorID", "1", [&](const K &k) { return number(k.RequestorID); }, "1"},
        {"CustomerID", "301", [&](const K &k) { return number(k.CustomerID); }, "301"},
        {"HotelCode", "'DIST'", [&](const K &k) { return text(k.HotelCode); }, "DIST"},
        {"HotelCodeIncoming", "'IN'", nullptr, {}},
        {"AvailabilityType", "3", [&](const K &k) { return number(static_cast<int>(k.AvailabilityType)); }, "3"},
        {"AvailabilityID", "1003", [&](const K &k) { return number(k.AvailabilityID); }, "-1"},
        {"HotelName", "'Name'", [&](const K &k) { return text(k.HotelName); }, "Name"},
        {"UserName", "'User'", [&](const K &k) { return text(k.UserName); }, "User"},
        {"Password", "'Pw'", [&](const K &k) { return text(k.Password); }, "Pw"},
        {"HTNGHeaderActive", "1", [&](const K &k) { return flag(k.HTNGHeaderActive); }, "1"},
        {"PostingURL", "'https://post'", [&](const K &k) { return text(k.PostingURL); }, "https://post"},
        {"UpdateRealTime", "0", [&](const K &k) { return flag(k.UpdateRealTime); }, "0"},
        {"HTNGFromSystemID", "'From'", [&](const K &k) { return text(k.HTNGFromSystemID); }, "From"},
        {"HTNGToSystemID", "'To'", [&](const K &k) { return text(k.HTNGToSystemID); }, "To"},
        {"AttentionLinkID", "1018", [&](const K &k) { return number(k.AttentionLinkID); }, "1018"},
        {"AttentionName", "'Attention'", [&](const K &k) { return text(k.AttentionName); }, "Attention"},
        {"CommissionKind", "2", [&](const K &k) { return number(static_cast<int>(k.CommissionKind)); }, "2"},
        {"RateChildRelativeToAdult", "1", [&](const K &k) { return flag(k.RateChildRelativeToAdult); }, "1"},
        {"RateNumberOfAdult", "24", [&](const K &k) { return number(k.RateNumberOfAdult); }, "24"},
        {"RateNumberOfChild1", "25", [&](const K &k) { return number(k.RateNumberOfChild1); }, "25"},
        {"RateNumberOfChild2", "26", [&](const K &k) { return number(k.RateNumberOfChild2); }, "26"},
        {"RateElementPerPax", "0", [&](const K &k) { return flag(k.RateElementPerPax); }, "0"},
        {"InventoryAllocated", "1", [&](const K &k) { return flag(k.InventoryAllocated); }, "1"},
        {"Overbooking", "0", [&](const K &k) { return flag(k.OverBooking); }, "0"},
        {"OTAFunctionKind", "3", [&](const K &k) { return number(static_cast<int>(k.OTAFunctionKind)); }, "3"},
        {"OrvantaDirectServiceURL", "'https://direct'", [&](const K &k) { return text(k.OrvantaDirectServiceURL); },
         "https://direct"},
        {"XMLTargetNameSpace", "'urn:ns'", [&](const K &k) { return text(k.XMLTargetNameSpace); }, "urn:ns"},
        {"FK_DefaultProductNumber", "1033", [&](const K &k) { return number(k.FK_DefaultProductNumber); }, "1033"},
        {"FK_DefaultDayProductNumber", "1034", [&](const K &k) { return number(k.FK_DefaultDayProductNumber); }, "1034"},
        {"FK_DefaultRoomType", "1035", [&](const K &k) { return number(k.FK_DefaultRoomType); }, "1035"},
        {"FK_DefaultTurnawayCode", "36", [&](const K &k) { return number(k.FK_DefaultTurnawayCode); }, "36"},
        {"FK_DefaultExtra", "1037", [&](const K &k) { return number(k.FK_DefaultExtra); }, "1037"},
        {"HotelResNotifSend", "1", [&](const K &k) { return flag(k.HotelResNotifSend); }, "1"},
        {"HotelBookingRuleSend", "0", [&](const K &k) { return flag(k.HotelBookingRuleSend); }, "0"},
        {"HotelInvAdjustSend", "1", [&](const K &k) { return flag(k.HotelInvAdjustSend); }, "1"},
        {"HotelInvCountNotifSend", "0", [&](const K &k) { return flag(k.HotelInvCountNotifSend); }, "0"},
        {"HotelRateAmountNotifSend", "1", [&](const K &k) { return flag(k.HotelRateAmountNotifSend); }, "1"},
        {"HotelAvailNotifSend", "0", [&](const K &k) { return flag(k.HotelAvailNotifSend); }, "0"},
        {"HotelGetMsgSend", "1", [&](const K &k) { return flag(k.HotelGetMsgSend); }, "1"},
        {"AllowSyncMessage", "0", [&](const K &k) { return flag(k.AllowSyncMessage); }, "0"},
        {"AdultChildSynchronous", "1", [&](const K &k) { return flag(k.AdultChildSynchronous); }, "1"},
        {"CentralizedAllotment", "0", [&](const K &k) { return flag(k.CentralizedAllotment); }, "0"},
        {"AdultRateToSend", "1048", [&](const K &k) { return number(k.AdultRateToSend); }, "1048"},
        {"InventoryPerCountType", "1", [&](const K &k) { return flag(k.InventoryPerCountType); }, "1"},
        {"FK_RoomTypeDifferential", "1050", [&](const K &k) { return number(k.FK_RoomTypeDifferential); }, "1050"},
        {"YPSingleRateNumberOfRooms", "1051", [&](const K &k) { return number(k.YPSingleRateNumberOfRooms); }, "1051"},
        {"SendRoomTypeAvailability", "0", [&](const K &k) { return flag(k.SendRoomTypeAvailability); }, "0"},
        {"AlwaysPostInvCountNotif", "1", [&](const K &k) { return flag(k.AlwaysPostInvCountNotif); }, "1"},
        {"DaysToSend", "1054", [&](const K &k) { return number(k.DaysToSend); }, "1054"},
        {"RateAmountAsRatePlanNotif", "0", [&](const K &k) { return flag(k.RateAmountAsRatePlanNotif); }, "0"},
        {"OTA_HotelResNotifBeforeArrDays", "56",
         [&](const K &k) { return number(k.OTA_HotelResNotifBeforeArrDays); }, "56"},
        {"OutboundPerDay", "1", [&](const K &k) { return flag(k.OutboundPerDay); }, "1"},
        {"OrvantaDirectCheckoutSMS", "0", [&](const K &k) { return flag(k.OrvantaDirectCheckoutSMS); }, "0"},
        {"ProfileModifyNotifSend", "1", [&](const K &k) { return flag(k.ProfileModifyNotifSend); }, "1"},
        {"OutboundOverbookData", "0", [&](const K &k) { return flag(k.OutboundOverbookData); }, "0"},
        {"FK_Payment", "1061", [&](const K &k) { return number(k.FK_Payment); }, "1061"},
        {"FK_PaymentInhouse", "1062", [&](const K &k) { return number(k.FK_PaymentInhouse); }, "1062"},
        {"BonusPointRatio", "63.5", [&](const K &k) { return number(k.BonusPointRatio); }, "63.5"},
        {"LoyaltyCertificateRedemptionSend", "1", [&](const K &k) { return flag(k.LoyaltyCertificateRedemptionSend); },
         "1"},
        {"ReadRQCPRSend", "0", [&](const K &k) { return flag(k.ReadRQCPRSend); }, "0"},
        {"ProfileCreateNotifSend", "1", [&](const K &k) { return flag(k.ProfileCreateNotifSend); }, "1"},
        {"ProfileReadNotifSend", "0", [&](const K &k) { return flag(k.ProfileReadNotifSend); }, "0"},
        {"PullReservationSend", "1", [&](const K &k) { return flag(k.PullReservationSend); }, "1"},
        {"RateIncludeRelated", "0", [&](const K &k) { return flag(k.RateIncludeRelated); }, "0"},
        {"LoyaltyCertificateRedemptionNoNegativ", "1",
         [&](const K &k) { return flag(k.LoyaltyCertificateRedemptionNoNegativ); }, "1"},
        {"HotelResNotifAddHalls", "0", [&](const K &k) { return flag(k.HotelResNotifAddHalls); }, "0"},
        {"SummerHousePortalSend", "1", [&](const K &k) { return flag(k.SummerHousePortalSend); }, "1"},
        {"PurchaseItemSend", "0", [&](const K &k) { return flag(k.PurchaseItemSend); }, "0"},
        {"PullRateSend", "1", [&](const K &k) { return flag(k.PullRateSend); }, "1"},
        {"StatsNotifSend", "0", [&](const K &k) { return flag(k.StatsNotifSend); }, "0"},
        {"AltResNoPostfix", "'-X'", [&](const K &k) { return text(k.AltResNoPostfix); }, "-X"},
        {"ChainCode", "'Chain'", nullptr, {}},
        {"BrandCode", "'Brand'", nullptr, {}},
        {"ChannelTypeID", "1076", nullptr, {}},
        {"CredentialTypeID", "1077", nullptr, {}},
        {"AvbltyIntvalInMinutes", "1078", nullptr, {}},
        {"AvbltyIsPullMethod", "1079", nullptr, {}},
    };
    QStringList names;
    QStringList values;
    // Names and values are collected in the same pass, so each value stays with its column in the
    // single INSERT.
    for (const Column &c : columns) {
        names << QString::fromLatin1(c.column);
        values << QString::fromLatin1(c.sqlValue);
    }
    Run({QStringLiteral("INSERT INTO CustomerOTA (%1) VALUES (%2)").arg(names.join(u','), values.join(u','))});

    // An empty second argument looks the row up by hotel code alone.
    const TCustomerOTAKeys keys = TCustomerOTAFX::CustomerByOTAHotelCode(QStringLiteral("DIST"), QString());
    for (const Column &c : columns) {
        SCOPED_TRACE(c.column);
        // Calling an empty std::function would throw, so columns without a reader are passed over.
        if (c.read) {
            EXPECT_EQ(c.read(keys), c.expected);
        }
    }
    // From here on the fields are not columns of the row. They are derived from the partner, the
    // two customers and the currency tables that the row points to.
    EXPECT_EQ(keys.RequestorChannelID, QStringLiteral("Sabre"));
    // Compared with the lookup for customer 301, the row's CustomerID, and not for 200, which is
    // the hotel.
    EXPECT_EQ(keys.CustomerType, TCustomerFX::GetChosenType(301));
    EXPECT_EQ(keys.AttentionType, keys.CustomerType);
    EXPECT_EQ(keys.HotelNumber, 2);
    EXPECT_EQ(keys.RateLevelChannelId, 1) << "the partner's first channel";
    EXPECT_EQ(keys.HotelCurrencyID, 2) << "the active country of the same currency code in another letter case";
    EXPECT_EQ(keys.HotelCurrencyCode, QStringLiteral("EUR"));
    EXPECT_EQ(keys.HotelCurrencyRate, Currency::FromDouble(745.5));
    // 0 and not the default -1, which shows that the field was filled from the hotel's data.
    EXPECT_EQ(keys.HotelCountryID, 0);

    // A partner without a channel; the hotel's own currency country when no active one matches.
    Run({"UPDATE CustomerOTA SET RequestorID = 4 WHERE HotelCode = 'DIST'",
         "UPDATE Customer SET CurrencyNumber = 4 WHERE CustomerNumber = 200"});
    // This lookup passes a requestor as well as the hotel code. It sees both updates made just
    // above, so the method reads the tables at each call and doesn't use the cache.
    const TCustomerOTAKeys other = TCustomerOTAFX::CustomerByOTAHotelCode(QStringLiteral("DIST"), QStringLiteral("Planday"));
    EXPECT_EQ(other.RequestorID, 4);
    // A partner without a channel gives 0 and no error.
    EXPECT_EQ(other.RateLevelChannelId, 0);
    // No active country has this currency code, so the hotel's own number, 4, is kept.
    EXPECT_EQ(other.HotelCurrencyID, 4);
    EXPECT_EQ(other.HotelCurrencyCode, QStringLiteral("GON"));
}

TEST_F(CustomerOTAFXTest, AnAllotmentAvailabilityTakesTheCustomersAllotmentInTheHotel)
{
    // Asked before any allotment exists: no match gives -1 and not an error.
    EXPECT_EQ(TCustomerOTAFX::CustomerByOTAHotelCode(QStringLiteral("CAL1"), QString()).AvailabilityID, -1);
    // The three rows differ in one part of the key each. 77 has the right customer and hotel, 78
    // the wrong hotel and 79 the wrong customer, so ignoring either condition could give another
    // number.
    Run({"INSERT INTO CustomerAllotmentsXTab (AllotmentNumber, CustomerNumber, HotelNumber) VALUES (77, 301, 1), "
         "(78, 301, 2), (79, 300, 1)"});
    EXPECT_EQ(TCustomerOTAFX::CustomerByOTAHotelCode(QStringLiteral("CAL1"), QStringLiteral("CALV")).AvailabilityID, 77);
    EXPECT_EQ(TCustomerOTAFX::CustomerByOTAHotelCode(QStringLiteral("H1"), QString()).AvailabilityID, -1)
        << "room-type availability";
}

// A row that points to a missing hotel or country is reported with the number that was not found.
// It is not skipped, and it makes the whole list fail.
TEST_F(CustomerOTAFXTest, AMissingHotelOrCurrencyCountryRaisesAndStopsTheList)
{
    // No customer 999 exists, so this row has a hotel code but no hotel.
    Run({"INSERT INTO CustomerOTA (CustomerNumber, RequestorID, CustomerID, HotelCode, AvailabilityType, AvailabilityID, "
         "FK_DefaultProductNumber) VALUES (999, 1, 300, 'NOHOTEL', 0, -1, 0)"});
    EXPECT_EQ(MessageOf([] { TCustomerOTAFX::CustomerByOTAHotelCode(QStringLiteral("NOHOTEL"), QString()); }),
              QStringLiteral("Unexpected: HotelCustomerNumber 999 not found!"));
    // GetKeys builds the keys of all rows, so one broken row stops it even though the others are
    // in order.
    EXPECT_EQ(MessageOf([] { TCustomerOTAFX::GetKeys(); }), QStringLiteral("Unexpected: HotelCustomerNumber 999 not found!"));
    // Takes the first error away before causing the second; otherwise the missing hotel could be
    // reported in its place.
    Run({"DELETE FROM CustomerOTA WHERE CustomerNumber = 999", "UPDATE Customer SET CurrencyNumber = 55 WHERE CustomerNumber = 100"});
    EXPECT_EQ(MessageOf([] { TCustomerOTAFX::CustomerByOTAHotelCode(QStringLiteral("H1"), QString()); }),
              QStringLiteral("Unexpected: CountryNumber 55 not found!"));
    // Asks for a hotel whose own data is intact. It still fails because the first call fills the
    // cache for all hotels, and the broken one is among them.
    EXPECT_EQ(MessageOf([] { TCustomerOTAFX::SharedOTAKeys(QStringLiteral("H'2")); }),
              QStringLiteral("Unexpected: CountryNumber 55 not found!"));
    // A failed fill must leave nothing behind. With part of the list kept, later calls could
    // answer with default keys for the hotels that were left out.
    EXPECT_TRUE(CustomerOTAFX::FOTAKeys.isEmpty());
}

// A lookup that finds nothing raises no error but returns a record of defaults, which callers must
// recognise by its -1 numbers.
TEST_F(CustomerOTAFXTest, TheDefaultKeys)
{
    // Run with and without a deployment file, because the posting address is the one default here
    // that depends on it. Without a file it is empty.
    for (const bool configured : {true, false}) {
        SCOPED_TRACE(configured);
        Deployment(configured ? std::optional<QByteArray>("OtaRoutingServiceHost=routing.example.net\n") : std::nullopt);
        // The hotel exists but the requestor doesn't match, so the second argument alone turns the
        // result into the defaults.
        const TCustomerOTAKeys keys = TCustomerOTAFX::CustomerByOTAHotelCode(QStringLiteral("H1"), QStringLiteral("NOPE"));
        EXPECT_EQ(keys.PostingURL, configured ? QStringLiteral("https://routing.example.net/ota") : QString());
        // -1 marks an unknown number in these fields. The default product and the channel, checked
        // further down, use 0 instead.
        for (int32_t value : {keys.HotelCustomerNumber, keys.RequestorID, keys.CustomerID, keys.HotelNumber,
                              keys.AvailabilityID, keys.FK_RoomTypeDifferential, keys.FK_Payment, keys.FK_PaymentInhouse,
                              keys.HotelCurrencyID, keys.HotelCountryID})
            EXPECT_EQ(value, -1);
        EXPECT_EQ(keys.DaysToSend, 9999);
        // A rate of 100 and a point ratio of 1 are neutral starting values and not 0.
        EXPECT_EQ(keys.HotelCurrencyRate, Currency::FromInteger(100));
        EXPECT_EQ(keys.BonusPointRatio, 1);
        // These three flags are on by default. The row of the column test stores 0 in two of them,
        // so a skipped copy would show there.
        EXPECT_TRUE(keys.HTNGHeaderActive && keys.AllowSyncMessage && keys.RateIncludeRelated);
        EXPECT_EQ(keys.AvailabilityType, TOTAAvailabilityType::oatRoomType);
        EXPECT_EQ(keys.CommissionKind, TOTACommissionKind::ockOrvanta);
        EXPECT_EQ(keys.OTAFunctionKind, TOTAFunctionKind::ofkNone);
        EXPECT_EQ(keys.CustomerType, TChosenType::ctDummy);
        EXPECT_FALSE(keys.HotelResNotifSend || keys.UpdateRealTime || keys.InventoryAllocated || keys.OverBooking);
        EXPECT_EQ(keys.FK_DefaultProductNumber, 0);
        EXPECT_EQ(keys.RateLevelChannelId, 0);
        EXPECT_TRUE(keys.HotelCode.isEmpty() && keys.Password.isEmpty() && keys.RequestorChannelID.isEmpty());
    }
}

// The cache is filled as a whole on first use and then answers from memory, even after the table
// has changed.
TEST_F(CustomerOTAFXTest, SharedOTAKeysFillsTheCacheOnceAndComparesCodesExactly)
{
    const TCustomerOTAKeys h1 = TCustomerOTAFX::SharedOTAKeys(QStringLiteral("H1"));
    EXPECT_EQ(h1.HotelCustomerNumber, 100);
    EXPECT_EQ(h1.RequestorChannelID, QStringLiteral("Sabre"));
    // One request has loaded all three settings of the fixture, not just the hotel asked for.
    EXPECT_EQ(CustomerOTAFX::FOTAKeys.size(), 3);
    // Taken after the first call, so the statements of the filling are not counted.
    const qsizetype before = SentCount();
    EXPECT_EQ(TCustomerOTAFX::SharedOTAKeys(QStringLiteral("H'2")).HotelCustomerNumber, 200);
    EXPECT_EQ(SentCount(), before) << "the second call sends no statement";
    // Codes are compared by exact letter case. "h1" is unknown and gives the default record, with
    // -1 as its hotel.
    EXPECT_EQ(TCustomerOTAFX::SharedOTAKeys(QStringLiteral("h1")).HotelCustomerNumber, -1);
    EXPECT_EQ(TCustomerOTAFX::SharedOTAKeys(QStringLiteral("NONE")).DaysToSend, 9999);
    // The row is deleted behind the cache's back; the next lookup still finds it in memory.
    Run({"DELETE FROM CustomerOTA WHERE HotelCode = 'H1'"});
    EXPECT_EQ(TCustomerOTAFX::SharedOTAKeys(QStringLiteral("H1")).HotelCustomerNumber, 100) << "never refreshed";
    // The one way shown here to empty the cache. The destructor calls it again, so it must also
    // work on an empty cache.
    CustomerOTAFX::TUnitController::Finalization();
    EXPECT_TRUE(CustomerOTAFX::FOTAKeys.isEmpty());
}

// Both lookups go by customer number and function kind together, so the same customer gives
// different answers for different kinds.
TEST_F(CustomerOTAFXTest, HotelCodeAndDefaultProductByCustomerNumber)
{
    // A row that exists but whose code consists of blanks, to tell it apart from a missing row.
    Run({"INSERT INTO CustomerOTA (CustomerNumber, RequestorID, CustomerID, HotelCode, AvailabilityType, AvailabilityID, "
         "FK_DefaultProductNumber, OTAFunctionKind) VALUES (200, 4, 300, '   ', 0, -1, 0, 2)"});
    // Starts with a text so that a lookup which left the argument untouched would show.
    QString code = QStringLiteral("old");
    // The result says whether there is a usable code. The argument is set to the stored blanks all
    // the same, so a caller must go by the result and not by the text being non-empty.
    EXPECT_FALSE(TCustomerOTAFX::GetHotelCodeByCustomerNumber(200, TOTAFunctionKind::ofkCalverin, code));
    EXPECT_EQ(code, QStringLiteral("   ")) << "the blanks handed back";
    EXPECT_TRUE(TCustomerOTAFX::GetHotelCodeByCustomerNumber(100, TOTAFunctionKind::ofkStolvik, code));
    EXPECT_EQ(code, QStringLiteral("H1"));
    // When no row matches, the argument is cleared. The "H1" of the call before must not survive.
    EXPECT_FALSE(TCustomerOTAFX::GetHotelCodeByCustomerNumber(100, TOTAFunctionKind::ofkCommon, code));
    EXPECT_EQ(code, QString());
    EXPECT_EQ(TCustomerOTAFX::GetDefaultProductByCustomerNumber(100, TOTAFunctionKind::ofkStolvik), 50);
    // No matching row gives product 0, the same value that a row without a default product holds.
    EXPECT_EQ(TCustomerOTAFX::GetDefaultProductByCustomerNumber(100, TOTAFunctionKind::ofkCommon), 0);
}

TEST_F(CustomerOTAFXTest, SelectForOtaLogList)
{
    TCustomerOTAFX every;
    // -1 stands for every customer; the second query narrows the list to one.
    every.SelectForOtaLogList(-1);
    every.Open();
    EXPECT_EQ(Values(every, QStringLiteral("HotelCode")), (QStringList{"CAL1", "H'2", "H1"}));
    TCustomerOTAFX one;
    one.SelectForOtaLogList(200);
    one.Open();
    EXPECT_EQ(Values(one, QStringLiteral("OTARequestorId")), QStringList{"Sabre"}) << "the Id trimmed";
    // The query must have been opened just before, as this looks at the last statement sent.
    EXPECT_TRUE(SentSince(0).last().startsWith(QStringLiteral("/*TCustomerOTAFX.SelectForOtaLogList*/")));
}

// Each group lists the settings that take part in that kind of message. With no group, and with
// the profile group, all rows are returned.
TEST_F(CustomerOTAFXTest, SelectByOTARootGroup)
{
    const struct {
        TOTARootGroup group;
        // Changes the inventory count group: without it the result is "H'2" and "H1", with it
        // "H'2" drops out.
        bool centralized;
        QStringList codes;
    } cases[] = {
        {TOTARootGroup::orgNone, false, {"CAL1", "H'2", "H1"}},
        {TOTARootGroup::orgProfileModifyNotif, false, {"CAL1", "H'2", "H1"}},
        {TOTARootGroup::orgHotelResNotif, false, {"H1"}},
        {TOTARootGroup::orgHotelInvCountNotif, false, {"H'2", "H1"}},
        {TOTARootGroup::orgHotelInvCountNotif, true, {"H1"}},
        {TOTARootGroup::orgSync, false, {"CAL1"}},
        {TOTARootGroup::orgHotelAvailNotif, false, {"CAL1"}},
        {TOTARootGroup::orgStatsNotif, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.group));
        TCustomerOTAFX settings;
        settings.SelectByOTARootGroup(c.group, c.centralized);
        settings.Open();
        EXPECT_EQ(Values(settings, QStringLiteral("HotelCode")), c.codes);
        // The joined company name is checked for the groups that return rows.
        if (!c.codes.isEmpty()) {
            EXPECT_TRUE(settings.FieldExist(QStringLiteral("OTACompanyName")));
        }
    }
    TCustomerOTAFX added;
    // A line placed in the select list by the caller must still be there after the selection. The
    // count is 2, the caller's line and the added one.
    added.SelectSQL().Add(QStringLiteral("/*caller*/"));
    added.SelectByOTARootGroup(TOTARootGroup::orgNone, false);
    EXPECT_EQ(added.SelectSQL().Count(), 2) << "added to the select list";
}

TEST_F(CustomerOTAFXTest, CustomerTypeCodeByType)
{
    // Indexed by the numeric value of TChosenType. It needs an entry for each value up to
    // ctNotDefined, since the loop runs to that one and reads codes[type]. The order is not a
    // simple count: type 4 gives 5, type 6 gives 4, and types 5, 8 and 9 give 0.
    const int codes[] = {0, 1, 2, 3, 5, 0, 4, 7, 0, 0};
    for (int type = 0; type <= static_cast<int>(TChosenType::ctNotDefined); ++type) {
        SCOPED_TRACE(type);
        TCustomerOTAKeys keys;
        keys.CustomerType = static_cast<TChosenType>(type);
        // Both fields get the same type, to show that the customer and the attention person share
        // one mapping.
        keys.AttentionType = static_cast<TChosenType>(type);
        EXPECT_EQ(keys.CustomerTypeCode(), codes[type]);
        EXPECT_EQ(keys.AttentionTypeCode(), codes[type]);
    }
}

TEST_F(CustomerOTAFXTest, GetBookingChannelAuxesReadsThePartnersBookingChannelAlias)
{
    // The two aliases have the same kind, lookup number and alias and differ in the partner. An
    // answer that ignored the partner could return "x".
    Run({"INSERT INTO OTAAliases (PK_ID, FK_RequestorID, Kind, FK_LookupID, Alias, Aux1, Aux2, Aux3, Aux4, Aux5, Aux6) "
         "VALUES (1, 1, 6, 300, 'WEB', 'b1', 'b2', 'b3', 'b4', 'b5', 'b6'), (2, 2, 6, 300, 'WEB', 'x', '', '', '', '', '')"});
    TCustomerOTAKeys keys;
    // The one field that is set. The partner comes from the record and the booking channel from
    // the argument, so no other key has to be loaded.
    keys.RequestorID = 1;
    // Six different texts, so that two outputs in the wrong order would show.
    QString aux[6];
    keys.GetBookingChannelAuxes(300, aux[0], aux[1], aux[2], aux[3], aux[4], aux[5]);
    EXPECT_EQ(QStringList(std::begin(aux), std::end(aux)), (QStringList{"b1", "b2", "b3", "b4", "b5", "b6"}));
}

// Customer 301 has an allotment in each of two hotels, so the customer condition alone would
// return both 77 and 78.
TEST_F(CustomerOTAFXTest, SelectAllotmentAddsOneLineOverTheSchemasColumnNames)
{
    Run({"INSERT INTO CustomerAllotmentsXTab (AllotmentNumber, CustomerNumber, HotelNumber) VALUES (77, 301, 1), (78, 301, 2)"});
    TCustomerAllotmentsXTabFX allotments;
    allotments.SelectAllotment(301, 1);
    // The line begins with AND even though it is the first condition. Opening the query below
    // shows that the statement built from it still runs.
    EXPECT_EQ(allotments.WhereSQL().Text().trimmed(), QStringLiteral("AND CustomerNumber = 301 AND HotelNumber = 1"));
    allotments.Open();
    EXPECT_EQ(Values(allotments, QStringLiteral("AllotmentNumber")), QStringList{"77"});
}

// A password may be stored as it is, but must not appear in what is logged. That covers the traced
// statements, with their parameters, and the text of an error.
TEST_F(CustomerOTAFXTest, APasswordIsMaskedInTheTraceAndInErrorTexts)
{
    const QString secret = QStringLiteral("S3cret-pw");
    // A state of its own, so that its connection's trace holds this write.
    TXState state = TXState::Get(QStringLiteral("PasswordTest"));
    {
        // The block ends the query object before its state is dropped.
        TCustomerOTAFX settings(nullptr, state);
        settings.Properties()->SetHotelCode(QStringLiteral("H1"));
        settings.GetClient()->Open();
        settings.Edit();
        settings.Properties()->SetPassword(secret);
        // Post changes the row in the client dataset. The UPDATE goes out with ApplyUpdates, whose
        // argument 0 allows no errors and whose result is the number of errors.
        settings.Post();
        EXPECT_EQ(settings.GetClient()->ApplyUpdates(0), 0);
    }
    QStringList sent;
    // Copied as text before the drop, because the trace belongs to the state's connection.
    for (const auto &entry : state->SQLConnection()->Trace().Entries())
        sent << entry.ToString();
    TXState::Drop(state, true);
    // Shows that masking affects the trace alone: the column really received the new password and
    // not the asterisks.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT Password FROM CustomerOTA WHERE HotelCode = 'H1'")),
              QStringList{secret})
        << "stored in clear";
    const QString trace = sent.join(u'\n');
    // Without this check, an empty trace would pass the next one for the wrong reason.
    EXPECT_TRUE(trace.contains(QStringLiteral("UPDATE"))) << trace.toStdString();
    EXPECT_FALSE(trace.contains(secret)) << trace.toStdString();
    EXPECT_TRUE(trace.contains(QStringLiteral("***"))) << trace.toStdString();

    // A write that fails: the error text names the criteria, here the password.
    SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::LostConnection, 1, 0, QStringLiteral("UPDATE")});
    const QString other = QStringLiteral("0ther-pw");
    const QString message = MessageOf([&] {
        TXState writer = TXState::Get(QStringLiteral("PasswordFailure"));
        try {
            TCustomerOTAFX settings(nullptr, writer);
            // Set before opening, the password is a search condition, and the error text will list
            // it. Set after Edit, it is the new value.
            settings.Properties()->SetPassword(secret);
            settings.GetClient()->Open();
            // One row found proves that the condition was used with the real password and not with
            // its mask.
            EXPECT_EQ(settings.ActiveDataset()->RecordCount(), 1);
            settings.Edit();
            settings.Properties()->SetPassword(other);
            settings.Post();
            settings.GetClient()->ApplyUpdates(0);
        } catch (...) {
            TXState::Drop(writer, false);
            throw;
        }
        TXState::Drop(writer, false);
    });
    // Removed before the checks, so nothing further in this test can run into it.
    SqliteFaults::Clear(m_database.DatabaseFile());
    // Confirms that the message is the one from the injected fault. An earlier, unrelated error
    // would not contain the passwords either.
    EXPECT_TRUE(message.contains(QStringLiteral("General network error"))) << message.toStdString();
    // Both passwords are looked for: the old one was a condition and the new one a value of the
    // same failing write.
    EXPECT_FALSE(message.contains(other) || message.contains(secret)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Password=***"))) << message.toStdString();
    // The fixture's own trace is searched as well, since the password was read there in a plain
    // query.
    EXPECT_FALSE(SentSince(0).join(u'\n').contains(secret));
}

// The linked server statements are SQL Server's own. The embedded database must refuse them with a
// clear error instead of sending part of them.
TEST_F(CustomerOTAFXTest, OpenSetupDetailsFailsOnTheEmbeddedDatabaseBeforeAnythingIsSent)
{
    // Both settings are given, so the failure can't be the one for a missing setting.
    Deployment(QByteArray("OtaRoutingLinkedServer=ROUTING\nOtaRoutingDatabase=Routing\n"));
    TCustomerOTAFX settings;
    const qsizetype before = SentCount();
    try {
        settings.OpenSetupDetails();
        ADD_FAILURE() << "no error";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 40000) << e.Message().toStdString();
        // Tells a refusal on this side from an error that the database reported.
        EXPECT_FALSE(e.ReachedServer());
    }
    // The error alone would not prove that nothing went out, so the statements since the start are
    // searched for the method's tag.
    const QString sent = SentSince(before).join(u'\n');
    EXPECT_FALSE(sent.contains(QStringLiteral("OpenSetupDetails"))) << sent.toStdString();
}

// OpenSetupDetails as SQL Server receives it, on the recording driver.
class CustomerOTARecordingTest : public ::testing::Test
{
protected:
    // Puts the recording driver in the place of a database: a connection file names it, and the
    // state collection is told to look for that file in the temporary directory.
    CustomerOTARecordingTest()
    {
        // The factory captures this object, so the driver must be unregistered before the object
        // is gone.
        TSqlDrivers::Register(QStringLiteral("Recording"), [this](const TStrings &) {
            auto connection = std::make_unique<RecordingConnection>();
            // A plain pointer kept for looking at the connection; ownership passes to the caller
            // with the return.
            m_connection = connection.get();
            // The script is applied before the connection is handed over, so even its first
            // statement gets a scripted answer.
            if (m_script)
                m_script(*connection);
            return connection;
        });
        m_dir.writePrivateFile(QStringLiteral("UserId.Sys"),
                               "[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=Recording\nPassWord=none\n");
        // Removes a pool that an earlier test may have left, along with its connections to another
        // database.
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_dir.path(), QString(), QString()));
    }
    ~CustomerOTARecordingTest() override
    {
        // The pool goes first, so that its recording connections are gone before their driver is.
        delete FindPool();
        TSqlDrivers::Unregister(QStringLiteral("Recording"));
    }

    // The statements sent by OpenSetupDetails on a state of its own, after the deployment file
    // gave ASettings; the error text when it raised.
    QString Run(const QByteArray &ASettings, const std::function<void(RecordingConnection &)> &AScript,
                QList<RecordedStatement> &AStatements)
    {
        // Lasts until the function returns, so the deployment file is in force for the whole call.
        const ScopedEnv deployment(
            "ORVANTA_DEPLOYMENT_FILE",
            m_dir.writePrivateFile(QStringLiteral("deployment.ini"), "[Deployment]\n" + ASettings).toLocal8Bit());
        // A fresh pool: the state's connection gets this script.
        delete FindPool();
        // Set again after the pool was deleted, so that the new connection finds the recording
        // driver's file.
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_dir.path(), QString(), QString()));
        // Must be in place before the state is got, because the factory reads it when the
        // connection is made.
        m_script = AScript;
        TXState state = TXState::Get(QStringLiteral("TInfoThread.AddOrvantaOTADetails"), {}, false);
        // Getting the state has made the connection and may have sent statements of its own. They
        // lie before this mark and are cut off below.
        const qsizetype before = m_connection->Statements().size();
        const QString message = MessageOf([&] {
            TCustomerOTAFX settings(nullptr, state);
            settings.OpenSetupDetails();
            // Reached only when nothing was raised. On an error, the message is what the caller
            // checks.
            EXPECT_EQ(settings.ActiveDataset()->RecordCount(), 1);
        });
        // Copied before the drop, while the connection is certain to exist.
        AStatements = m_connection->Statements().mid(before);
        TXState::Drop(state, false);
        return message;
    }

    // The shape of the first statement's answer: one flag that says whether this call added the
    // linked server.
    static std::vector<SqlColumn> AddedColumn() { return {SqlColumn{QStringLiteral("Added"), TFieldType::ftBoolean}}; }

    TempDir m_dir;
    // Not owned. It points to the connection made last and is of no use once the pool has been
    // deleted.
    RecordingConnection *m_connection = nullptr;
    std::function<void(RecordingConnection &)> m_script;
};

// The linked server belongs to the whole database server, so the method may drop it only if it
// added it itself, and must then do so even when the overview fails.
TEST_F(CustomerOTARecordingTest, AddsReadsAndDropsTheLinkedServerItAdded)
{
    // Builds a script from two switches. The first decides what the adding statement reports, the
    // second whether the overview returns a row or an error.
    const auto script = [](bool AAdded, bool AOverviewFails) {
        return [=](RecordingConnection &c) {
            c.On(QStringLiteral("sys.servers")).Returns(AddedColumn(), {{Variant(AAdded)}});
            if (AOverviewFails)
                c.On(QStringLiteral("RoutingInfo")).Fails(7202, QStringLiteral("Could not find server 'ROUTING'."));
            else
                c.On(QStringLiteral("RoutingInfo"))
                    .Returns({SqlColumn{QStringLiteral("HotelNumber"), TFieldType::ftInteger}}, {{Variant(1)}});
        };
    };
    const struct {
        const char *name;
        bool added, fails;
        // Equal to "added" in all four cases: failing has no influence on the drop.
        bool dropped;
    } cases[] = {
        {"added by this call", true, false, true},
        {"there before", false, false, false},
        {"the overview fails", true, true, true},
        {"fails, there before", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<RecordedStatement> sent;
        // The database name contains a closing bracket on purpose. Inside [ ] it has to be
        // doubled, so Rout]ing must appear as [Rout]]ing]; undoubled, it would end the name early.
        const QString message = Run("OtaRoutingLinkedServer=ROUTING\nOtaRoutingDatabase=Rout]ing\n",
                                    script(c.added, c.fails), sent);
        // The statements of OpenSetupDetails (the framework's own ones between them left out).
        QStringList texts;
        // Kept in step with the texts, so that texts[i] and own[i] are the same statement, once
        // with its text and once with its parameters.
        QList<RecordedStatement> own;
        for (const RecordedStatement &statement : sent)
            if (statement.text.startsWith(QStringLiteral("/*TCustomerOTAFX.OpenSetupDetails*/"))) {
                texts << statement.text;
                own << statement;
            }
        // Stops the test when there are fewer than two, since both are read by index below.
        ASSERT_GE(texts.size(), 2) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("sys.servers")));
        EXPECT_TRUE(texts[0].contains(QStringLiteral("sp_addlinkedserver @server = :ServerName")));
        // The server name travels as a parameter here, so its value must not be in the text. In
        // the second statement it is part of a table name, which can't be a parameter, hence the
        // brackets.
        EXPECT_FALSE(texts[0].contains(QStringLiteral("ROUTING")));
        EXPECT_EQ(own[0].parameters.value(0).second.ToString(), QStringLiteral("ROUTING"));
        EXPECT_TRUE(texts[1].contains(QStringLiteral("INNER JOIN [ROUTING].[Rout]]ing].[dbo].[RoutingInfo] PD ON "
                                                     "PD.HotelCode COLLATE DATABASE_DEFAULT = CO.HotelCode COLLATE "
                                                     "DATABASE_DEFAULT")))
            << texts[1].toStdString();
        EXPECT_TRUE(texts[1].contains(QStringLiteral("ORDER BY C.HotelNumber")));
        // Counted over all the statements, so that a second drop or one in the wrong case shows,
        // not just a missing one.
        const qsizetype drops = texts.filter(QStringLiteral("sp_dropserver")).size();
        EXPECT_EQ(drops, c.dropped ? 1 : 0);
        if (c.dropped) {
            // The drop must come last, after the overview that still needs the server.
            EXPECT_TRUE(texts.last().contains(QStringLiteral("sp_dropserver @server = :ServerName")));
            EXPECT_FALSE(texts.last().contains(QStringLiteral("ROUTING")));
            EXPECT_EQ(own.last().parameters.value(0).second.ToString(), QStringLiteral("ROUTING"));
        }
        // The overview's own error must reach the caller, even though a drop was sent after it.
        // Without an error, MessageOf gives "(no error)".
        if (c.fails)
            EXPECT_TRUE(message.contains(QStringLiteral("Could not find server"))) << message.toStdString();
        else
            EXPECT_EQ(message, QStringLiteral("(no error)"));
    }
}

TEST_F(CustomerOTARecordingTest, AMissingDeploymentSettingRaisesNamingItAndSendsNothing)
{
    // Each text gives one of the two settings and leaves out the other.
    for (const char *settings : {"OtaRoutingDatabase=Routing\n", "OtaRoutingLinkedServer=ROUTING\n"}) {
        SCOPED_TRACE(settings);
        QList<RecordedStatement> sent;
        // An empty script is enough, as no statement should ask for an answer.
        const QString message = Run(settings, {}, sent);
        // The setting that is present decides which name the message must contain: if the text
        // mentions the database, the linked server is the missing one, and the other way round.
        EXPECT_TRUE(message.contains(QString::fromLatin1(settings).contains(QStringLiteral("Database"))
                                         ? QStringLiteral("OtaRoutingLinkedServer")
                                         : QStringLiteral("OtaRoutingDatabase")))
            << message.toStdString();
        // Both settings are therefore checked before the first statement, so a half-configured
        // system doesn't get a linked server added.
        EXPECT_TRUE(sent.isEmpty());
    }
}

} // namespace
