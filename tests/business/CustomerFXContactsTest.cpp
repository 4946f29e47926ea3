/*
 * Tests the customer queries for contact-person import, GDPR, search procedures, member cards and
 * the loyalty table against a test database. The fixture supplies settings and a fixed date
 * through TContactSettings, so results do not depend on the day of the run. Tests seed rows with
 * Sql, call TCustomerFX and read back with Column or through the query's active dataset, and some
 * inspect the last traced statement. Faults and stored procedures are registered outside the
 * fixture object, so they have to be undone when a test ends.
 */
#include "business/CustomerFX.h"
#include "business/CustomerKL.h"
#include "business/HotelSetupTX.h"

#include "platform/core/StringList.h"
#include "platform/sql/StatementTrace.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"
#include "platform/sql/sqlite/SqliteSchemaRoutines.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QMap>

#include <memory>

namespace {

// Keeps the settings in memory and answers with a fixed day, 17 March 2026. That is the 20260317
// expected as establish and archive date of an imported contact person.
class TContactSettings : public IHotelSetupService
{
public:
    // Department and options are ignored: there is one value per setting. A setting that was never
    // given a value reads as an empty text, and reading it does not add it to the map.
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override { return Values.value(ASetting); }
    bool SetSetting(TXState, TSetting ASetting, const QString &AKeyValue, int32_t, const QString &,
                    const QString &) override
    {
        Values[ASetting] = AKeyValue;
        return true;
    }
    // Nothing is cached here, so a value changed in the map is seen by the next read without a
    // clear.
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return EncodeDate(2026, 3, 17); }
    TDateTime SystemDateTime() override { return EncodeDate(2026, 3, 17); }
    void SystemDateReload() override {}

    // Public so that a test can change a setting directly between two calls.
    QMap<TSetting, QString> Values;
};

} // namespace

class CustomerFXContactsTest : public TestDatabaseFixture
{
protected:
    CustomerFXContactsTest()
        : TestDatabaseFixture({QStringLiteral("Customer"), QStringLiteral("MailAddresses"), QStringLiteral("PointOfSales"),
                               QStringLiteral("IdentityFields"), QStringLiteral("LockedCustomers"),
                               QStringLiteral("Calverin"), QStringLiteral("Regions"), QStringLiteral("Countries"),
                               QStringLiteral("ReservationAddress"), QStringLiteral("ReservationAddressXTab")})
    {
        // The service keeps pointing at m_settings, a member that is already constructed when this
        // body runs. The destructor has to take it back before the member is gone.
        THotelSetupTX::SetService(&m_settings);
        // The last number drawn for customers is 500, so the first insert gets 501.
        Sql(QStringLiteral("INSERT INTO IdentityFields (DBTableName, HotelCustomerNumber, FkDepartment, ChangeDate, "
                           "IdentityField) VALUES ('CUSTOMERIDENTITY', -1, -1, '2026-01-01', 500)"));
        // Point of sale 5 is deleted. Its name "Gone" must be treated like a name that does not
        // exist.
        Sql(QStringLiteral("INSERT INTO PointOfSales (Number, Text, MarkAsDeleted) VALUES (4, 'Phone', 0), "
                           "(5, 'Gone', 1)"));
    }
    ~CustomerFXContactsTest() override
    {
        // Also covers a test that was left early by a failed ASSERT or an exception before it
        // could clear its own fault; otherwise the fault would stay set for this database file.
        SqliteFaults::Clear(m_database.DatabaseFile());
        // Tests register procedures of their own and unregister them again by name. Registering
        // the schema's procedures once more gives the next test the full set, whatever this one
        // replaced or removed.
        for (const SqliteSchemaRoutines::Procedure &procedure : SqliteSchemaRoutines::Procedures())
            SqliteProcedures::Register(procedure.name, procedure.procedure, procedure.parameters);
        // After this the global service no longer refers to the settings object, which is
        // destroyed next.
        THotelSetupTX::SetService(nullptr);
    }

    void Sql(const QString &AText) { m_database.Execute(AText); }
    QStringList Column(const QString &AText) const { return m_database.Column(AText); }
    // The trace belongs to the connection of the default state. It is shared by all queries on
    // that connection, so a test clears it just before the call it wants to look at.
    static StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }

    TContactSettings m_settings;
};

// --- the contact-person import ---------------------------------------------------------------------

TEST_F(CustomerFXContactsTest, TarnveldInsertWritesOneContactPerson)
{
    // Forty digits, ten more than the phone column keeps; the expected row holds the first thirty.
    const QString phone40 = QStringLiteral("1234567890").repeated(4);
    // The point of sale is looked up by name, and the default counts only if the name is unknown
    // and useDefault is set: the last case has the default 3 but writes null. The deleted text
    // marks the row for "TRUE" in any case, while "False", "yes" and an empty text leave it at 0.
    const struct
    {
        const char *name;
        const char *pos;
        bool useDefault;
        const char *defaultPos;
        const char *deleted;
        QString phone;
        const char *row;
    } cases[] = {
        {"known point of sale", "Phone", false, "", "", QStringLiteral("555"),
         "501|8|E1|Anna|M|Berg|555|4|0|20260317|20260317"},
        {"unknown, default 3", "Nowhere", true, "3", "TRUE", QStringLiteral("555"),
         "502|8|E1|Anna|M|Berg|555|3|1|20260317|20260317"},
        {"unknown, default -1", "Gone", true, "-1", "False", QStringLiteral("555"),
         "503|8|E1|Anna|M|Berg|555|-1|0|20260317|20260317"},
        {"unknown, no default", "Nowhere", false, "3", "yes", phone40,
         "504|8|E1|Anna|M|Berg|123456789012345678901234567890|null|0|20260317|20260317"},
    };
    for (const auto &c : cases) {
        // Set for each case, even where the default must not be used, so that a wrong use of it
        // would show up in the row.
        m_settings.Values[TSetting::hsDefaultPOS] = QString::fromLatin1(c.defaultPos);
        TCustomerFX query;
        query.TarnveldInsert(QStringLiteral("E1"), QStringLiteral("Anna"), QStringLiteral("M"), QStringLiteral("Berg"),
                             c.phone, QString::fromLatin1(c.pos), QString::fromLatin1(c.deleted), c.useDefault);
        // Numbers only grow, so the highest one, first in descending order, is the row just
        // written. PointOfSaleNumber needs the ISNULL because one null would turn the whole joined
        // text into null.
        EXPECT_EQ(Column(QStringLiteral(
                      "SELECT CONVERT(VARCHAR(12), CustomerNumber) + '|' + CONVERT(VARCHAR(12), CustomerTypeNumber) + '|' "
                      "+ ExternalID + '|' + FIRSTNAME + '|' + MiddleName + '|' + LASTNAME + '|' + PHONENUMBER + '|' + "
                      "ISNULL(CONVERT(VARCHAR(12), PointOfSaleNumber), 'null') + '|' + CONVERT(VARCHAR(12), MARKASDELETED) "
                      "+ '|' + ESTABLISHDATE + '|' + ArchiveDate FROM Customer ORDER BY CustomerNumber DESC"))
                      .value(0),
                  QString::fromLatin1(c.row))
            << c.name;
    }

    // A failed draw writes nothing; a name longer than its column fails with the server's error
    // and leaves its number unused.
    SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::LostConnection, 1, 0, QStringLiteral("GetNextNumber")});
    TCustomerFX query;
    // The connection is lost while the number is drawn, which comes before the insert. No row is
    // written and no number is used up.
    EXPECT_THROW(query.TarnveldInsert(QStringLiteral("E2"), QStringLiteral("A"), QString(), QStringLiteral("B"), QString(),
                                      QString(), QString(), false),
                 Exception);
    SqliteFaults::Clear(m_database.DatabaseFile());
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Customer")), QStringList{"4"});
    // The same query object is used again after its failure. Sixty characters are too long for the
    // first name, and unlike the phone number a name is not cut to fit but refused by the
    // database.
    const QString message = MessageOf([&] {
        query.TarnveldInsert(QStringLiteral("E3"), QStringLiteral("x").repeated(60), QString(), QStringLiteral("B"),
                             QString(), QString(), QString(), false);
    });
    EXPECT_TRUE(message.contains(QStringLiteral("String or binary data would be truncated"))) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Customer")), QStringList{"4"});
    // Four rows took 501 to 504. The refused insert had already drawn 505, which is not given
    // back, while the lost connection drew nothing.
    EXPECT_EQ(Column(QStringLiteral("SELECT IdentityField FROM IdentityFields")), QStringList{"505"});
}

TEST_F(CustomerFXContactsTest, TarnveldUpdateChangesTheRowsOfItsKeyOnly)
{
    // Customers 1 and 2 share the key E1 and must change together. Customers 4, 5 and 6 have an
    // empty, a null and a blank key: these are the rows a call without a proper key might
    // otherwise reach.
    Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, ExternalID, FIRSTNAME, LASTNAME, "
                       "MARKASDELETED) VALUES (1, 8, 'E1', 'a', 'b', 0), (2, 8, 'E1', 'c', 'd', 0), "
                       "(3, 8, 'E2', 'e', 'f', 0), (4, 1, '', 'g', 'h', 0), (5, 1, NULL, 'i', 'j', 0), "
                       "(6, 1, '  ', 'k', 'l', 0)"));
    const auto rows = [this] {
        return Column(QStringLiteral("SELECT CONVERT(VARCHAR(12), CustomerNumber) + '|' + FIRSTNAME + '|' + LASTNAME + '|' "
                                     "+ ISNULL(PHONENUMBER, '') + '|' + CONVERT(VARCHAR(12), MARKASDELETED) FROM Customer "
                                     "ORDER BY CustomerNumber"));
    };
    const QStringList before = rows();
    TCustomerFX query;
    // An empty key and one of blanks only are both refused before anything is written. Most
    // customers may have no external number, so an update by such a key could overwrite many
    // unrelated rows at once.
    for (const QString &key : {QString(), QStringLiteral("   ")}) {
        EXPECT_EQ(MessageOf([&] {
                      query.TarnveldUpdate(key, QStringLiteral("N"), QString(), QStringLiteral("M"), QString(),
                                           QString(), QStringLiteral("True"), false);
                  }),
                  QStringLiteral("TCustomerFX.TarnveldUpdate: Empty ExternalID"));
    }
    EXPECT_EQ(rows(), before);

    // Both rows of E1 take the new values, and the 35 digits are cut to 30 as on insert. The
    // deleted text "no" leaves the flag at 0.
    query.TarnveldUpdate(QStringLiteral("E1"), QStringLiteral("Ny"), QStringLiteral("X"), QStringLiteral("Navn"),
                         QStringLiteral("9").repeated(35), QStringLiteral("Phone"), QStringLiteral("no"), false);
    const QString phone = QStringLiteral("9").repeated(30);
    EXPECT_EQ(rows(), (QStringList{"1|Ny|Navn|" + phone + "|0", "2|Ny|Navn|" + phone + "|0", "3|e|f||0", "4|g|h||0",
                                   "5|i|j||0", "6|k|l||0"}));
    // The text "true" in small letters sets the flag, and the empty phone number is passed on. The
    // point of sale is left empty on purpose for the check below.
    query.TarnveldUpdate(QStringLiteral("E1"), QStringLiteral("Ny"), QStringLiteral("X"), QStringLiteral("Navn"),
                         QString(), QString(), QStringLiteral("true"), false);
    EXPECT_EQ(Column(QStringLiteral("SELECT MARKASDELETED FROM Customer ORDER BY CustomerNumber")),
              (QStringList{"1", "1", "0", "0", "0", "0"}));
    // An update without a known point of sale keeps the one that is stored: both rows still have
    // the 4 that "Phone" gave them in the first update. An insert in the same situation writes
    // null.
    EXPECT_EQ(Column(QStringLiteral("SELECT ISNULL(CONVERT(VARCHAR(12), PointOfSaleNumber), '-') FROM Customer "
                                    "ORDER BY CustomerNumber")),
              (QStringList{"4", "4", "-", "-", "-", "-"}));
}

TEST_F(CustomerFXContactsTest, ContactPersonSelections)
{
    // The five rows differ in one respect each: 1 is complete, 2 is deleted, 3 and 4 have an empty
    // or null external key, 5 is of another customer type. Customer 4 also has a null deleted
    // flag.
    Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, ExternalID, FIRSTNAME, LASTNAME, "
                       "MARKASDELETED, PointOfSaleNumber) VALUES (1, 8, 'E1', 'A', 'B', 0, 4), (2, 8, 'E2', 'C', 'D', 1, NULL), "
                       "(3, 8, '', 'E', 'F', 0, NULL), (4, 8, NULL, 'G', 'H', NULL, NULL), (5, 2, 'E5', 'I', 'J', 0, NULL)"));
    // The second address has another type. If the join did not limit the type, customer 1 would
    // come out twice or with the wrong address.
    Sql(QStringLiteral("INSERT INTO MailAddresses (CustomerNumber, MailAddressType, MailAddress) VALUES (1, 0, 'a@b'), "
                       "(1, 2, 'x@y')"));
    TCustomerFX query;
    // This selection wants type 8 with an external key and keeps deleted persons, whose state is
    // given in its own column. E2 has neither mail address nor point of sale and must still
    // appear, with empty texts, so those tables may not restrict the rows.
    query.SelectContactPersonsTarnveld();
    query.Open();
    QStringList rows;
    for (TDataSet *data = query.ActiveDataset(); !data->Eof(); data->Next())
        rows << data->FieldByName(QStringLiteral("EXTERNALID"))->AsString() + u'|'
                    + data->FieldByName(QStringLiteral("MAILADDRESS"))->AsString() + u'|'
                    + data->FieldByName(QStringLiteral("TEXT"))->AsString() + u'|'
                    + data->FieldByName(QStringLiteral("Deleted"))->AsString();
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"E1|a@b|Phone|False", "E2|||True"}));

    TCustomerFX all;
    // Here the external key does not matter but the deleted flag does. Customer 2 drops out, while
    // a null flag counts as not deleted and keeps customer 4.
    all.SelectAllContactPersons();
    all.Open();
    QStringList names;
    for (TDataSet *data = all.ActiveDataset(); !data->Eof(); data->Next())
        names << data->FieldByName(QStringLiteral("Fullname"))->AsString();
    names.sort();
    EXPECT_EQ(names, (QStringList{"A B", "E F", "G H"}));
}

// --- GDPR --------------------------------------------------------------------------------------------

TEST_F(CustomerFXContactsTest, GDPRReportCoversWholeDays)
{
    // The times stand at both edges of 1 March: midnight and 23:59:59.997 belong to the day, the
    // last moment of 28 February and midnight of 2 March do not. The .997 is the last value a
    // DATETIME can hold within a day, as it counts in steps of 1/300 second. A null date is never
    // in the period.
    Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, AnonymizeDate) VALUES "
                       "(1, 1, '2026-03-01 23:59:59.997'), (2, 1, '2026-03-01 00:00:00.000'), "
                       "(3, 1, '2026-02-28 23:59:59.997'), (4, 1, '2026-03-02 00:00:00.000'), (5, 1, NULL), "
                       "(6, 1, '2026-03-01 12:00:00.000')"));
    // A top of 0 means no limit. Sorting by reference number is accepted but adds no ORDER BY. By
    // date stamp the customers come as 2, 6, 1, for midnight, noon and the end of the day, which
    // differs from the order of their numbers.
    const struct
    {
        int32_t top;
        TReportSortMode mode;
        QStringList found;
        // Null when the statement has no ORDER BY. It then also tells the loop to sort the rows
        // itself.
        const char *order;
    } cases[] = {
        {0, TReportSortMode::rsmNone, {"1", "2", "6"}, nullptr},
        {0, TReportSortMode::rsmReferenceNumber, {"1", "2", "6"}, nullptr},
        {0, TReportSortMode::rsmCustomerNumber, {"1", "2", "6"}, "ORDER BY CustomerNumber"},
        {0, TReportSortMode::rsmDateStamp, {"2", "6", "1"}, "ORDER BY AnonymizeDate"},
        {2, TReportSortMode::rsmCustomerNumber, {"1", "2"}, "ORDER BY CustomerNumber"},
    };
    for (const auto &c : cases) {
        TCustomerFX query;
        // First and last day are the same, so rows are found only if the end is moved to the last
        // moment of that day.
        query.SelectForGDPRReport(EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 1), c.top, c.mode);
        // Cleared after the selection and before Open, so the last entry is the report's own
        // statement.
        Trace().Clear();
        query.Open();
        QStringList found;
        for (TDataSet *data = query.ActiveDataset(); !data->Eof(); data->Next())
            found << data->FieldByName(QStringLiteral("CustomerNumber"))->AsString();
        if (!c.order)
            found.sort();
        EXPECT_EQ(found, c.found) << int(c.mode);
        QStringList expected{QStringLiteral("/*TCustomerFX.SelectForGDPRReport*/SELECT")};
        // The limit is written out and fits the one case that has it; a case with another number
        // needs the number here as well.
        if (c.top > 0)
            expected << QStringLiteral("TOP 2");
        expected << QStringLiteral("AnonymizeDate, CustomerNumber") << QStringLiteral("FROM Customer WITH (NOLOCK)")
                 << QStringLiteral("WHERE AnonymizeDate BETWEEN CONVERT(DATETIME, '20260301 00:00:00:000')")
                 << QStringLiteral("  AND CONVERT(DATETIME, '20260301 23:59:59:997')");
        if (c.order)
            expected << QString::fromLatin1(c.order);
        // Carriage returns and empty lines at the end are dropped, so the comparison is about the
        // lines of the statement and not about how they are ended.
        QStringList sent = QString(Trace().Last().text).remove(u'\r').split(u'\n');
        while (!sent.isEmpty() && sent.last().isEmpty())
            sent.removeLast();
        EXPECT_EQ(sent, expected);
    }
}

TEST_F(CustomerFXContactsTest, GDPRMailBlockChangesOnlyTheCustomerAndTheFlag)
{
    // Run before each case, so that every line of the table starts from the flags 0, 1, null, 0,
    // 0. Customer 4 also gets an entry in LockedCustomers.
    const auto reset = [this] {
        Sql(QStringLiteral("DELETE FROM Customer"));
        Sql(QStringLiteral("DELETE FROM LockedCustomers"));
        Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, LASTNAME, GDPRMailBlocked) VALUES "
                           "(1, 1, 'Zero', 0), (2, 1, 'One', 1), (3, 1, 'Null', NULL), (4, 1, 'Locked', 0), "
                           "(5, 1, 'Other', 0)"));
        Sql(QStringLiteral("INSERT INTO LockedCustomers (CustomerNumber, FK_UserIdNumber, UserName) VALUES (4, 1, 'u')"));
    };
    // Puts all flags into one text, so a change to a customer other than the one asked for fails
    // the case too. Null is spelled out to tell it from 0.
    const auto flags = [this] {
        return Column(QStringLiteral("SELECT LASTNAME + '=' + ISNULL(CONVERT(VARCHAR(4), GDPRMailBlocked), 'null') FROM "
                                     "Customer ORDER BY CustomerNumber"))
            .join(u',');
    };
    // The flag is written only if it changes, with null counting as not blocked: customer 3
    // becomes 1 for true but stays null for false, not 0. Customer 4 is locked and keeps its 0
    // even when true is asked for.
    const struct
    {
        int32_t customer;
        bool value;
        const char *after;
    } cases[] = {
        {1, true, "Zero=1,One=1,Null=null,Locked=0,Other=0"},
        {1, false, "Zero=0,One=1,Null=null,Locked=0,Other=0"},
        {2, true, "Zero=0,One=1,Null=null,Locked=0,Other=0"},
        {2, false, "Zero=0,One=0,Null=null,Locked=0,Other=0"},
        {3, true, "Zero=0,One=1,Null=1,Locked=0,Other=0"},
        {3, false, "Zero=0,One=1,Null=null,Locked=0,Other=0"},
        {4, true, "Zero=0,One=1,Null=null,Locked=0,Other=0"},
        {4, false, "Zero=0,One=1,Null=null,Locked=0,Other=0"},
    };
    for (const auto &c : cases) {
        reset();
        TXState state = TXState::GetDefaultState();
        TCustomerFX::AlterGDPRMailBlocked(state, c.customer, c.value);
        EXPECT_EQ(flags(), QString::fromLatin1(c.after)) << c.customer << c.value;
        // The names are checked as well, because saving the flag must not write other columns of
        // the row.
        EXPECT_EQ(Column(QStringLiteral("SELECT LASTNAME FROM Customer ORDER BY CustomerNumber")),
                  (QStringList{"Zero", "One", "Null", "Locked", "Other"}));
    }
}

TEST_F(CustomerFXContactsTest, IsAnonymizedReadsTheFlag)
{
    Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, CustomerAnonymized) VALUES "
                       "(1, 1, NULL), (2, 1, 1), (3, 1, 0)"));
    // Only a stored 1 counts as anonymized. Zero, a negative number, a number without a customer
    // and a null flag all answer false and raise no error.
    const struct
    {
        int32_t number;
        bool anonymized;
    } cases[] = {{0, false}, {-5, false}, {99, false}, {1, false}, {2, true}, {3, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TCustomerFX::IsAnonymized(c.number), c.anonymized) << c.number;
}

// --- the procedures ----------------------------------------------------------------------------------

TEST_F(CustomerFXContactsTest, ProceduresReceiveTheirParameters)
{
    // Without the procedure the call fails as on SQL Server.
    {
        // Search only prepares the call. The missing procedure is noticed in Open, so only that is
        // inside the check for the message.
        TCustomerFX query;
        query.Search(TXState(), 0, 0, 0, 0, 9, 0, 0, QString(), QString(), QString(), QString(), QString(), QString(),
                     QString(), QString(), QString(), QString(), QString(), QStringLiteral("4711-CARD"), QString());
        const QString message = MessageOf([&] { query.Open(); });
        EXPECT_TRUE(message.contains(QStringLiteral("Could not find stored procedure 'GettingCustomerSearchResult'")))
            << message.toStdString();
    }
    // The order of the procedure's own parameters. The same list registers the procedure and
    // drives the recording, so the entries in received follow this order and not that of the
    // arguments of Search.
    const QStringList names{
        "@IncludeDeleted", "@IncludeLinkRecords", "@ExcludeSalesChannels", "@SwitchNameOrder", "@RoomNumber",
        "@CustomerType",   "@CustomerNumber",     "@FirstName",            "@LastName",        "@Phone",
        "@Mobile",         "@MemberCard",         "@MemberCardEncrypted",  "@IATANumber",      "@CompanyNumber",
        "@DebtorAccount",  "@MailAddress",        "@EAN",                  "@CardString",      "@Criteria"};
    QStringList received;
    SqliteProcedures::Register(
        QStringLiteral("GettingCustomerSearchResult"),
        [&](SqliteProcedureCall &call) {
            // Runs while the query opens. Texts are put in quotes and numbers are not, so the
            // comparison also catches a number that was passed as text.
            for (const QString &name : names) {
                const Variant value = call.Param(name);
                received << name + u'=' + (VarIsStr(value) ? u'\'' + value.ToString() + u'\'' : value.ToString());
            }
            // Open needs a result set; the one row with customer 7 shows below that the
            // procedure's rows reach the dataset.
            call.Execute(QStringLiteral("SELECT 7 AS CustomerNumber"), {}, call.sink);
        },
        names);
    TCustomerFX query;
    // Each argument has a value of its own, so two that are swapped show up. Search takes the
    // customer type before the room number (2, then 12), while the procedure has them the other
    // way round.
    query.Search(TXState(), 1, 0, 1, 0, 2, 12, 34, QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1"),
                 QStringLiteral("2"), QStringLiteral("M"), QStringLiteral("ENC"), QStringLiteral("I"), QStringLiteral("C"),
                 QStringLiteral("D"), QStringLiteral("a@b"), QStringLiteral("57"), QStringLiteral("4711-CARD"),
                 QStringLiteral("1=1"));
    Trace().Clear();
    query.Open();
    // The registered function refers to local variables of this test, so it is removed as soon as
    // the call is done.
    SqliteProcedures::Unregister(QStringLiteral("GettingCustomerSearchResult"));
    EXPECT_EQ(query.ActiveDataset()->FieldByName(QStringLiteral("CustomerNumber"))->AsInteger(), 7);
    EXPECT_EQ(received, (QStringList{"@IncludeDeleted=1", "@IncludeLinkRecords=0", "@ExcludeSalesChannels=1",
                                     "@SwitchNameOrder=0", "@RoomNumber=12", "@CustomerType=2", "@CustomerNumber=34",
                                     "@FirstName='Anna'", "@LastName='Berg'", "@Phone='1'", "@Mobile='2'",
                                     "@MemberCard='M'", "@MemberCardEncrypted='ENC'", "@IATANumber='I'",
                                     "@CompanyNumber='C'", "@DebtorAccount='D'", "@MailAddress='a@b'", "@EAN='57'",
                                     "@CardString='4711-CARD'", "@Criteria='1=1'"}));
    const TraceEntry sent = Trace().Last();
    // Trimming and adding one blank evens out the end of the text, as the expected statement ends
    // with a blank. The two blanks before :RoomNumber are part of the statement.
    EXPECT_EQ(sent.text.trimmed() + u' ',
              QStringLiteral("EXEC GettingCustomerSearchResult :IncludeDeleted, :IncludeLinkRecords, :ExcludeSalesChannels, "
                             ":SwitchNameOrder,  :RoomNumber, :CustomerType, :CustomerNumber, :FirstName, :LastName, "
                             ":Phone, :Mobile, :MemberCard, :MemberCardEncrypted, :IATANumber, :CompanyNumber, "
                             ":DebtorAccount, :MailAddress, :EAN, :CardString, :Criteria "));
    // The card text reaches the procedure in full, as received shows, but must not be readable in
    // the trace.
    EXPECT_FALSE(sent.ToString().contains(QStringLiteral("4711-CARD"))) << sent.ToString().toStdString();
    for (const TraceParameter &parameter : sent.parameters) {
        const bool integer = QStringList{"IncludeDeleted", "IncludeLinkRecords", "ExcludeSalesChannels", "SwitchNameOrder",
                                         "RoomNumber", "CustomerType", "CustomerNumber"}
                                 .contains(parameter.name, Qt::CaseInsensitive);
        // A masked parameter does not show its real value, so its type says nothing. All others
        // must be sent as numbers if they are in the list and as text if not.
        if (!parameter.masked) {
            EXPECT_EQ(VarIsStr(parameter.value), !integer) << parameter.name.toStdString();
        }
    }

    // A failure names the statement without the card.
    SqliteFaults::Inject(m_database.DatabaseFile(),
                         {SqliteFaultKind::LostConnection, -1, 0, QStringLiteral("GettingCustomerSearchResult")});
    // Registered again because the name was removed above. Without it the call could fail for want
    // of the procedure instead of through the injected fault.
    SqliteProcedures::Register(QStringLiteral("GettingCustomerSearchResult"), [](SqliteProcedureCall &) {}, names);
    // Closing makes the next Open run the statement again, with the parameters of the earlier
    // Search, card included.
    query.Close();
    const QString message = MessageOf([&] { query.Open(); });
    SqliteProcedures::Unregister(QStringLiteral("GettingCustomerSearchResult"));
    SqliteFaults::Clear(m_database.DatabaseFile());
    // Checked first, because an empty message would also pass the check that the card is not in
    // it.
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.contains(QStringLiteral("4711-CARD"))) << message.toStdString();

    // The count report hands the list over as one text.
    QString list;
    SqliteProcedures::Register(
        QStringLiteral("GDPRReport"),
        [&](SqliteProcedureCall &call) {
            // Both numbers must arrive in one parameter; the procedure, not the caller, takes the
            // list apart.
            list = call.Param(QStringLiteral("@AHotelCustomerNumberCSV")).ToString();
            call.Execute(QStringLiteral("SELECT 3 AS Total"), {}, call.sink);
        },
        {QStringLiteral("@AHotelCustomerNumberCSV")});
    TCustomerFX report;
    report.SelectGDPRCountReport(QStringLiteral("101,102"));
    report.Open();
    SqliteProcedures::Unregister(QStringLiteral("GDPRReport"));
    EXPECT_EQ(list, QStringLiteral("101,102"));
    EXPECT_EQ(report.ActiveDataset()->FieldByName(QStringLiteral("Total"))->AsInteger(), 3);
}

// --- member cards and the loyalty table ---------------------------------------------------------------

TEST_F(CustomerFXContactsTest, MemberCardSiblings)
{
    // Three customers share C1, among them 1234, who asks. Customer 1236 has no first name, and
    // its line must read "Firma" without a blank in front. C3 belongs to 1240 alone, and 1238 and
    // 1239 have an empty and a null card.
    Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, FIRSTNAME, LASTNAME, MemberCardNumber) "
                       "VALUES (1234, 1, 'Me', 'Self', 'C1'), (1235, 1, 'Anna', 'Berg', 'C1'), (1236, 2, '', 'Firma', 'C1'), "
                       "(1237, 1, 'Ole', 'Lund', 'C2'), (1238, 1, 'No', 'Card', ''), (1239, 1, 'Null', 'Card', NULL), "
                       "(1240, 1, 'Only', 'Mine', 'C3')"));
    const QString customer = CustomerCaption();
    // The two values are card numbers, and holders of either are listed without the customer who
    // asks. An empty or blank value is not searched for, so 1238 with its empty card never
    // appears. When nobody is left the result is a null pointer, not an empty list.
    const struct
    {
        const char *value1;
        const char *value2;
        QStringList lines;
        bool list;
    } cases[] = {
        {"C3", "", {}, false},
        {"C1", "C2",
         {customer + " 1235, Anna Berg", customer + " 1236, Firma", customer + " 1237, Ole Lund"},
         true},
        {"", "C2", {customer + " 1237, Ole Lund"}, true},
        {"  ", "C3", {}, false},
        {"", "", {}, false},
    };
    for (const auto &c : cases) {
        // The caller owns the list, hence the unique_ptr. The cases with C3 ask as 1240, its only
        // holder, to show that finding oneself alone gives no list.
        std::unique_ptr<TStringList> list(TCustomerFX::GetMemberCardSiblings(
            std::string_view(c.value1) == "C3" || std::string_view(c.value2) == "C3" ? 1240 : 1234, QString::fromLatin1(c.value1), QString::fromLatin1(c.value2)));
        ASSERT_EQ(list != nullptr, c.list) << c.value1 << "/" << c.value2;
        if (list) {
            QStringList lines = list->ToStringList();
            EXPECT_EQ(lines, c.lines);
        }
    }

    // The chosen type picks among the holders of a card: C1 gives 1236, the one of customer type
    // 2. C2 is held only by a customer of type 1, so asking for a company gives -1.
    EXPECT_EQ(TCustomerFX::GetCustomerNumberFromMemberCardNumber(QStringLiteral("C1"), TChosenType::ctCompany), 1236);
    EXPECT_EQ(TCustomerFX::GetCustomerNumberFromMemberCardNumber(QStringLiteral("C2"), TChosenType::ctCompany), -1);
    // Unlike the search for siblings, this lookup does take an empty number as a value and finds
    // 1238, whose card is empty, and not 1239, whose card is null.
    EXPECT_EQ(TCustomerFX::GetCustomerNumberFromMemberCardNumber(QString(), TChosenType::ctGuest), 1238);
    EXPECT_EQ(TCustomerFX::GetMemberCard(TXState::GetDefaultState(), 1237), QStringLiteral("C2"));
    EXPECT_EQ(TCustomerFX::GetMaxCustomerNumber(TXState::GetDefaultState()), 1240);
    Sql(QStringLiteral("DELETE FROM Customer"));
    // With no customers left the maximum is null in the database, which is returned as 0.
    EXPECT_EQ(TCustomerFX::GetMaxCustomerNumber(TXState::GetDefaultState()), 0);
}

TEST_F(CustomerFXContactsTest, LoyaltyTable)
{
    // Entry 77 is linked to customer 1 and entry 78 to nobody, so the lookup from an entry back to
    // its customer has one case that finds and one that gives 0.
    Sql(QStringLiteral("INSERT INTO Calverin (ZWR_ID, ZWR_Tier) VALUES (77, 'Gold'), (78, 'Silver')"));
    Sql(QStringLiteral("INSERT INTO Countries (CountryNumber, CountryCode, CountryName, CountryGroupNumber) VALUES (45, 'DK', 'Denmark', 1)"));
    Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, LASTNAME, Calverin, CountryNumber) "
                       "VALUES (1, 1, 'A', 77, 45), (2, 1, 'B', NULL, 45)"));
    EXPECT_EQ(TCustomerFX::GetCustomerNumberFromCalverin(77), 1);
    EXPECT_EQ(TCustomerFX::GetCustomerNumberFromCalverin(78), 0);

    TCustomerFX query;
    // Starts from the customer, follows the link to the loyalty entry and adds the country's name,
    // so the tier and "Denmark" come in one row.
    query.SelectCalverin(1);
    query.Open();
    ASSERT_FALSE(query.ActiveDataset()->IsEmpty());
    EXPECT_EQ(query.ActiveDataset()->FieldByName(QStringLiteral("ZWR_Tier"))->AsString(), QStringLiteral("Gold"));
    EXPECT_EQ(query.ActiveDataset()->FieldByName(QStringLiteral("CountryName"))->AsString(), QStringLiteral("Denmark"));
    TCustomerFX none;
    // Customer 2 has the same country but no link, and so gives no row at all instead of one with
    // empty loyalty columns.
    none.SelectCalverin(2);
    none.Open();
    EXPECT_TRUE(none.ActiveDataset()->IsEmpty());

    TCustomerFX guest;
    // The form with two arguments has no matching rows in this test; what is checked is that its
    // statement runs against the schema.
    guest.SelectCalverin(900, 1);
    EXPECT_NO_THROW(guest.Open());
}
