/*
 * Checks the mail-address functions against rows in a real database. Each test puts rows in with
 * plain SQL through the fixture's helpers, calls the code under test, and compares either the rows
 * left behind, the value returned or the text of the last traced statement. Calls that change data
 * run on a named state, which is dropped before the rows are read back. The later tests fill an
 * in-memory editing data set instead, where the database serves only as the source of addresses.
 * Type 0 is the default address throughout, and many of the cases turn on when it stands in for
 * another type.
 */
#include "business/HotelSetupTX.h"
#include "business/MailAddressesFX.h"

#include "platform/data/ClientDataSet.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/StatementTrace.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// The one setting the bonus-system mail reads, kept in memory.
class TBonusSettings : public IHotelSetupService
{
public:
    // Ignores the number and the options, so the answer depends on the setting alone. Any other
    // setting reads as an empty string.
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override
    {
        return ASetting == TSetting::hsEmailTypeBonusSystem ? Type : QString();
    }
    // Stores nothing and reports false; a test changes the setting by assigning Type directly.
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime(); }
    TDateTime SystemDateTime() override { return TDateTime(); }
    void SystemDateReload() override {}

    // The address type as text, for example "2" for the invoice address. It can be changed between
    // two calls without installing the service again.
    QString Type;
};

// Customers and their mail addresses in a real database. MailAddresses carries the unique key
// on (CustomerNumber, MailAddressType) that the suite's database has (the fixture adds it).
class MailAddressesFXTest : public TestDatabaseFixture
{
protected:
    MailAddressesFXTest()
        : TestDatabaseFixture({QStringLiteral("MailAddresses"), QStringLiteral("Customer"), QStringLiteral("Segments"),
                               QStringLiteral("CustomerLinks")})
    {
    }

    // ADeleted and ASegment go into the statement without quotes, which is why they are strings:
    // "NULL" becomes an SQL NULL and "0" a number. ALastName is quoted but not escaped, so it must
    // not contain an apostrophe. It also gives the first name: "Ten" is stored with the first name
    // "FTen".
    void Customer(int32_t ANumber, int32_t AType, const QString &ALastName, const QString &ADeleted = "0",
                  const QString &ASegment = "NULL")
    {
        m_database.Execute(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, LASTNAME, FIRSTNAME, "
                                          "MARKASDELETED, SegmentNumber) VALUES (%1, %2, '%3', 'F%3', %4, %5)")
                               .arg(ANumber)
                               .arg(AType)
                               .arg(ALastName, ADeleted, ASegment));
    }
    // The pair of customer and type must be new, or the unique key rejects the insert.
    void Mail(int32_t ACustomer, int32_t AType, const QString &AAddress)
    {
        m_database.Execute(QStringLiteral("INSERT INTO MailAddresses (CustomerNumber, MailAddressType, MailAddress) "
                                          "VALUES (%1, %2, '%3')")
                               .arg(ACustomer)
                               .arg(AType)
                               .arg(QString(AAddress).replace(u'\'', QStringLiteral("''"))));
    }
    QStringList Rows(int32_t ACustomer) const
    {
        return m_database.Column(QStringLiteral("SELECT CAST(MailAddressType AS varchar(3)) + '=' + MailAddress "
                                                "FROM MailAddresses WHERE CustomerNumber = %1 ORDER BY MailAddressType")
                                     .arg(ACustomer));
    }
    static StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }
    // Gives the newest traced text with line ends as a single \n and without those at the end.
    // Spaces are kept, including those before a line end, so an expected text must contain them.
    // Call it straight after the statement of interest, since a later one would take its place.
    static QString LastStatement()
    {
        QString text = Trace().Entries().last().text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        while (text.endsWith(u'\n'))
            text.chop(1);
        return text;
    }
    // Reads one field from all rows in data set order. The data set must be open, and its cursor
    // is left at the end.
    static QStringList Column(TDataSet &AData, const QString &AFieldName)
    {
        QStringList values;
        for (AData.First(); !AData.Eof(); AData.Next())
            values << AData.FieldByName(AFieldName)->AsString();
        return values;
    }
};

// Covers the four combinations of an existing or missing row with a filled or empty address. An
// empty address removes the row or leaves it missing; a filled one updates or inserts it.
TEST_F(MailAddressesFXTest, SaveUpdatesDeletesOrInsertsOneType)
{
    const struct
    {
        bool present;
        const char *contents;
        QStringList expected;
    } cases[] = {
        {true, "new@x.dk", {"0=default@x.dk", "2=new@x.dk"}},
        {true, "", {"0=default@x.dk"}},
        {false, "new@x.dk", {"0=default@x.dk", "2=new@x.dk"}},
        {false, "", {"0=default@x.dk"}},
    };
    // Raised before use, so the cases run on customers 101 to 104 and need no clearing in between.
    int32_t customer = 100;
    for (const auto &c : cases) {
        ++customer;
        SCOPED_TRACE(customer);
        // This row has another type than the one saved, and has to come through every case
        // unchanged.
        Mail(customer, 0, QStringLiteral("default@x.dk"));
        if (c.present)
            Mail(customer, 2, QStringLiteral("old@x.dk"));
        TXState state = TXState::Get(QStringLiteral("Save"));
        TMailAddressesFX::Save(state, customer, TMailAddressType::maInvoiceMail, QString::fromLatin1(c.contents));
        // The state is finished before Rows reads the table through the fixture's own database
        // object.
        TXState::Drop(state, true);
        EXPECT_EQ(Rows(customer), c.expected);
    }
}

// InsertAll writes one row for each of the types 0 to 7 and leaves out 8, the system address. The
// Tarnveld insert writes the same number of rows for customer 0 but none for -1, and the update
// changes existing rows without adding missing ones.
TEST_F(MailAddressesFXTest, InsertAllAndTheTarnveldVariants)
{
    TXState state = TXState::Get(QStringLiteral("Insert"));
    TMailAddressesFX::InsertAll(state, 5, QStringLiteral("all@x.dk"));
    TXState::Drop(state, true);
    const QStringList eight = {"0=all@x.dk", "1=all@x.dk", "2=all@x.dk", "3=all@x.dk",
                               "4=all@x.dk", "5=all@x.dk", "6=all@x.dk", "7=all@x.dk"};
    EXPECT_EQ(Rows(5), eight);

    // A second time fails on the duplicate key.
    state = TXState::Get(QStringLiteral("Again"));
    // A try block instead of EXPECT_THROW, because the message has to be looked at as well as the
    // type.
    try {
        TMailAddressesFX::InsertAll(state, 5, QStringLiteral("again@x.dk"));
        ADD_FAILURE() << "a duplicate";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("duplicate key"))) << qPrintable(e.Message());
    }
    // Dropped with false after the failed insert; the eight rows from the first call must still
    // hold the old address.
    TXState::Drop(state, false);
    EXPECT_EQ(Rows(5), eight);

    state = TXState::Get(QStringLiteral("Tarnveld"));
    // Customer numbers -1 and 0 lie on either side of the limit: the first call must add nothing,
    // the second a full set.
    TMailAddressesFX::InsertTarnveld(state, -1, QStringLiteral("t@x.dk"));
    TMailAddressesFX::InsertTarnveld(state, 0, QStringLiteral("t@x.dk"));
    TXState::Drop(state, true);
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT COUNT(*) FROM MailAddresses WHERE CustomerNumber = -1")),
              QStringList{"0"});
    EXPECT_EQ(Rows(0).size(), 8);

    Mail(6, 0, QStringLiteral("six@x.dk"));
    // Type 8 lies outside the types the update touches, so this address must stay. Types 1 to 7
    // are missing for customer 6 and must still be missing afterwards.
    Mail(6, 8, QStringLiteral("system@x.dk"));
    state = TXState::Get(QStringLiteral("Update"));
    TMailAddressesFX::UpdateTarnveld(state, 6, QStringLiteral("u@x.dk"));
    TXState::Drop(state, true);
    EXPECT_EQ(Rows(6), (QStringList{"0=u@x.dk", "8=system@x.dk"}));
}

// Looking up an address by type falls back to the default address, and gives an empty string when
// the customer has none. Looking up a customer by address works on default addresses alone and
// gives -1 when nothing matches.
TEST_F(MailAddressesFXTest, Lookups)
{
    Customer(1, 1, QStringLiteral("Guest"));
    Customer(2, 5, QStringLiteral("Corp"));
    Mail(1, 0, QStringLiteral("o'brien@x.dk"));
    Mail(1, 3, QStringLiteral("voucher@x.dk"));
    Mail(2, 0, QStringLiteral("corp@x.dk"));
    Mail(2, 1, QStringLiteral("private@x.dk"));

    // Customer 1 has types 0 and 3 but no invoice row of type 2, so the default address is
    // returned. The voucher lookup below finds its own row and needs no fallback.
    EXPECT_EQ(TMailAddressesFX::GetMailAddress(1, TMailAddressType::maInvoiceMail), "o'brien@x.dk");
    EXPECT_EQ(TMailAddressesFX::GetMailAddress(1, TMailAddressType::maVoucherMail), "voucher@x.dk");
    EXPECT_EQ(TMailAddressesFX::GetMailAddress(99, TMailAddressType::maDefaultMail), "");

    EXPECT_EQ(TMailAddressesFX::GetCustomerNumberFromEmailAddress(QStringLiteral("corp@x.dk")), 2);
    // The address exists, but as type 1 for customer 2, so it does not identify the customer.
    EXPECT_EQ(TMailAddressesFX::GetCustomerNumberFromEmailAddress(QStringLiteral("private@x.dk")), -1);
    EXPECT_TRUE(TMailAddressesFX::CheckEmailAddressExists(QStringLiteral("o'brien@x.dk")));
    EXPECT_FALSE(TMailAddressesFX::CheckEmailAddressExists(QStringLiteral("voucher@x.dk")));

    EXPECT_EQ(TMailAddressesFX::GetCustomerNumberFromEmailAddressForGuestType(QStringLiteral("o'brien@x.dk"),
                                                                             TAddressType::atGuest),
              1);
    EXPECT_TRUE(TMailAddressesFX::CheckEmailAddressExistsForGuestType(QStringLiteral("o'brien@x.dk"),
                                                                      TAddressType::atGuest));
    // The address belongs to customer 1, whose customer type is 1; asking for a company must
    // therefore fail although the address itself exists.
    EXPECT_FALSE(TMailAddressesFX::CheckEmailAddressExistsForGuestType(QStringLiteral("o'brien@x.dk"),
                                                                       TAddressType::atCompany));
    // The ordinal of atAgent (4) meets the customer type 5 only through the ordinal of atCompanyCorp.
    EXPECT_EQ(TMailAddressesFX::GetCustomerNumberFromEmailAddressForGuestType(QStringLiteral("corp@x.dk"),
                                                                             TAddressType::atCompanyCorp),
              2);
    // These checks read the statement of the lookup just above, so no other database call may come
    // between them.
    EXPECT_TRUE(LastStatement().startsWith("SELECT *\nFROM MailAddresses WITH (NOLOCK)\n"
                                           "INNER JOIN Customer WITH (NOLOCK) ON Customer.CustomerNumber = "
                                           "MailAddresses.CustomerNumber\n"))
        << qPrintable(LastStatement());
    EXPECT_TRUE(LastStatement().endsWith("\n  AND MailAddresses.MailAddressType = 0\n"
                                         "  AND Customer.CustomerTypeNumber = 5"))
        << qPrintable(LastStatement());
    // The address must not appear in the statement text, which means it travels as a parameter.
    EXPECT_FALSE(LastStatement().contains("corp@x.dk"));
}

// The setting names the preferred address type. With "2" customer 1's invoice address is found;
// with "3" there is no such row, so the default address is used; customer 2 has no rows at all and
// gives an empty string.
TEST_F(MailAddressesFXTest, BonusSystemMailFollowsTheSetting)
{
    Mail(1, 0, QStringLiteral("default@x.dk"));
    Mail(1, 2, QStringLiteral("invoice@x.dk"));
    TBonusSettings settings;
    // The service is a pointer to a local object, so it has to be taken out again at the end of
    // the test, before the object goes out of scope.
    THotelSetupTX::SetService(&settings);
    settings.Type = QStringLiteral("2");
    EXPECT_EQ(TMailAddressesFX::GetBonusSystemMail(1), "invoice@x.dk");
    settings.Type = QStringLiteral("3");
    EXPECT_EQ(TMailAddressesFX::GetBonusSystemMail(1), "default@x.dk");
    EXPECT_EQ(TMailAddressesFX::GetBonusSystemMail(2), "");
    THotelSetupTX::SetService(nullptr);
}

// A guest is found by default address if the customer is of type 1, is not marked as deleted and
// has an accepted segment. Segment types E and F are always accepted, and so is the type of the
// segment passed in. A customer without a segment, or with one whose type is NULL, counts as E.
TEST_F(MailAddressesFXTest, GetGuestBySegmentType)
{
    m_database.Execute(QStringLiteral("INSERT INTO Segments (Number, ExternalAccommodationType) VALUES "
                                      "(1, 'E'), (2, 'F'), (3, NULL), (4, 'X'), (5, 'Y')"));
    // Segment, type and deleted describe the stored customer; givenSegment is the argument. A
    // customer in segment 4 (X) is refused with 0, as there is no segment 0 to add a type,
    // accepted with 4, which adds X to the list, and refused with 5, which adds Y.
    const struct
    {
        const char *segment;
        int32_t type;
        const char *deleted;
        int32_t givenSegment;
        int32_t expected;
    } cases[] = {
        {"1", 1, "0", 0, 10},  {"2", 1, "0", 0, 10},  {"3", 1, "0", 0, 10},   {"NULL", 1, "0", 0, 10},
        {"4", 1, "0", 0, -1},  {"4", 1, "0", 4, 10},  {"4", 1, "0", 5, -1},   {"1", 1, "1", 0, -1},
        {"1", 2, "0", 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.segment << " " << c.type << " " << c.deleted << " " << c.givenSegment);
        // Each case reuses customer 10 and the same address, so both tables are emptied first;
        // otherwise the unique key would reject the mail row and older customers could match.
        m_database.Execute(QStringLiteral("DELETE FROM Customer"));
        m_database.Execute(QStringLiteral("DELETE FROM MailAddresses"));
        Customer(10, c.type, QStringLiteral("Ten"), QString::fromLatin1(c.deleted), QString::fromLatin1(c.segment));
        Mail(10, 0, QStringLiteral("ten@x.dk"));
        EXPECT_EQ(TMailAddressesFX::GetGuest(TXState(), QStringLiteral("ten@x.dk"), c.givenSegment), c.expected);
    }
    // The text is the same for every case, since the address and the segment are parameters. The
    // spaces before the line ends belong to it.
    EXPECT_EQ(LastStatement(),
              "SELECT C.CustomerNumber \nFROM Customer C WITH (NOLOCK) \n"
              "  JOIN MailAddresses M WITH (NOLOCK) ON M.CustomerNumber = C.CustomerNumber \n"
              "  LEFT JOIN Segments S WITH (NOLOCK) ON S.Number = C.SegmentNumber \n"
              "WHERE M.MailAddress = :pMailAddress AND M.MailAddressType = 0\n"
              "  AND ISNULL(C.MarkAsDeleted, 0) = 0 \n"
              "  AND ISNULL(S.ExternalAccommodationType, 'E') IN ('E', 'F', \n"
              " (SELECT ISNULL(ExternalAccommodationType,  'E') FROM Segments WITH (NOLOCK) WHERE NUMBER = :pSegment)) \n"
              "  AND C.CustomerTypeNumber = 1");
    // A guest on a given state.
    TXState state = TXState::Get(QStringLiteral("Guest"));
    // The tables still hold the last case, a customer of type 2, so no guest is found here either.
    EXPECT_EQ(TMailAddressesFX::GetGuest(state, QStringLiteral("ten@x.dk"), 0), -1);
    TXState::Drop(state, false);
}

// Covers the two queries that take a set of chosen customer types. They differ in how they treat a
// NULL deletion mark and in what an empty set means.
TEST_F(MailAddressesFXTest, RecipientsAndDomains)
{
    Customer(1, 1, QStringLiteral("Alpha"));
    Customer(2, 2, QStringLiteral("Beta"));
    Customer(3, 2, QStringLiteral("Gamma"), QStringLiteral("NULL"));
    Customer(4, 7, QStringLiteral("Hotel"));
    Customer(5, 2, QStringLiteral("LinkedA"));
    Customer(6, 2, QStringLiteral("LinkedB"));
    Mail(1, 0, QStringLiteral("a@one.dk"));
    Mail(1, 1, QStringLiteral("a@private.dk"));
    Mail(2, 0, QStringLiteral("b@two.dk"));
    Mail(3, 0, QStringLiteral("g@two.dk"));
    Mail(4, 0, QStringLiteral("hotel@inn.dk"));
    m_database.Execute(QStringLiteral("INSERT INTO CustomerLinks (CustomerNumber, CustomerLinkNumber) VALUES (1, 5), (1, 6)"));

    TMailAddressesFX recipients;
    recipients.SelectForOrvantaEmail({TChosenType::ctGuest, TChosenType::ctCompany});
    recipients.Client()->Open();
    // The guest Alpha is linked to customers 5 and 6 and so appears twice, once with each company
    // name. Beta has no link and gets an empty company. LinkedA and LinkedB have no address of
    // their own and give no rows themselves.
    EXPECT_EQ(Column(*recipients.Client(), QStringLiteral("Company")), (QStringList{"LinkedA", "LinkedB", ""}));
    EXPECT_EQ(Column(*recipients.Client(), QStringLiteral("MailAddress")),
              (QStringList{"a@one.dk", "a@one.dk", "b@two.dk"}));
    EXPECT_EQ(recipients.Client()->FieldByName(QStringLiteral("Selected"))->DataType(), TFieldType::ftBoolean);
    EXPECT_TRUE(LastStatement().contains("WHERE (1=1)\n  AND Customer.CustomerTypeNumber IN ( 1,2)\n"
                                         "  AND MailAddresses.MailAddressType = 0\n  AND Customer.MarkAsDeleted = 0\n"
                                         "ORDER BY Customer.LastName ASC, Customer.FirstName ASC"))
        << qPrintable(LastStatement());

    TMailAddressesFX nobody;
    // An empty set selects no recipients, unlike in the domain query at the end of this test.
    nobody.SelectForOrvantaEmail({});
    nobody.Client()->Open();
    EXPECT_TRUE(nobody.Client()->IsEmpty());

    // Type 1 is not read by the domain query, so the "nodomain" found below comes from customer
    // 5's default address.
    Mail(2, 1, QStringLiteral("nodomain"));
    Mail(5, 0, QStringLiteral("nodomain"));
    TMailAddressesFX domains;
    domains.SelectForValidMailDomains({TChosenType::ctCompany});
    domains.Client()->Open();
    // The computed column has no name in the statement, so it is read by position. The result is
    // sorted here because the statement has no ORDER BY.
    QStringList found = Column(*domains.Client(), domains.Client()->Fields(0)->FieldName());
    found.sort();
    EXPECT_EQ(found, (QStringList{"nodomain", "two.dk"}));

    // The "--" turns the rest of the first line into an SQL comment, so the line break after it
    // must stay, or FROM would be lost as well.
    EXPECT_EQ(LastStatement(),
              "SELECT DISTINCT SUBSTRING(MailAddress, CHARINDEX('@', MailAddress, 1) + 1, LEN(MailAddress)) --, *\n"
              "FROM MailAddresses (NOLOCK)\n"
              "INNER JOIN Customer (NOLOCK) ON Customer.CustomerNumber = MailAddresses.CustomerNumber\n"
              "AND Customer.CustomerTypeNumber IN (2)\nAND MailAddresses.MailAddressType = 0");

    TMailAddressesFX hotels;
    // With an empty set the only domain found is that of customer 4, whose customer type is 7.
    hotels.SelectForValidMailDomains({});
    hotels.Client()->Open();
    EXPECT_EQ(Column(*hotels.Client(), hotels.Client()->Fields(0)->FieldName()), QStringList{"inn.dk"});
}

// The mail-address editing data set a caller makes, with its rows as "type|text|imported|
// address|old value".
class EditingDataSet
{
public:
    // CreateDataSet opens the data set in memory from the field definitions, so these must all be
    // added first.
    EditingDataSet()
    {
        m_data.FieldDefs().Add(QStringLiteral("MailAddressType"), TFieldType::ftInteger);
        m_data.FieldDefs().Add(QStringLiteral("MailAddressTypeText"), TFieldType::ftString, 40);
        m_data.FieldDefs().Add(QStringLiteral("Imported"), TFieldType::ftBoolean);
        m_data.FieldDefs().Add(QStringLiteral("MailAddress"), TFieldType::ftString, 150);
        m_data.FieldDefs().Add(QStringLiteral("OldValue"), TFieldType::ftString, 150);
        m_data.CreateDataSet();
    }
    // MailAddressTypeText and OldValue are not set and read back as empty, which lets a test see
    // whether the code under test has filled OldValue.
    void Row(int AType, bool AImported, const QString &AAddress)
    {
        m_data.Append();
        m_data.FieldByName(QStringLiteral("MailAddressType"))->SetAsInteger(AType);
        m_data.FieldByName(QStringLiteral("Imported"))->SetAsBoolean(AImported);
        m_data.FieldByName(QStringLiteral("MailAddress"))->SetAsString(AAddress);
        m_data.Post();
    }
    // Addresses are shown untrimmed, so that blanks around them count in a comparison. The cursor
    // ends up behind the last row.
    QStringList Rows()
    {
        QStringList rows;
        for (m_data.First(); !m_data.Eof(); m_data.Next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(m_data.FieldByName(QStringLiteral("MailAddressType"))->AsString(),
                             m_data.FieldByName(QStringLiteral("MailAddressTypeText"))->AsString(),
                             m_data.FieldByName(QStringLiteral("Imported"))->AsBoolean() ? "1" : "0",
                             m_data.FieldByName(QStringLiteral("MailAddress"))->AsString(),
                             m_data.FieldByName(QStringLiteral("OldValue"))->AsString());
        return rows;
    }
    // The data set stays owned by this object; the pointer must not outlive it.
    TClientDataSet *Data() { return &m_data; }

private:
    TClientDataSet m_data;
};

// The arguments are the data set, the contact person, the customer, a list of types to take from
// the customer first, the old address and the set of types asked for. Each row is filled from its
// first source, then from the other one. What happens to a row depends on whether it is imported
// and whether its type is in the set.
TEST_F(MailAddressesFXTest, DecorateMail)
{
    // The customer 20 and the contact person 30.
    Mail(20, 0, QStringLiteral("cust@x.dk"));
    Mail(20, 2, QStringLiteral("cust-inv@x.dk"));
    Mail(20, 5, QStringLiteral(" cust-conf@x.dk "));
    Mail(30, 0, QStringLiteral("contact@x.dk"));
    Mail(30, 2, QStringLiteral("contact-inv@x.dk"));
    Mail(30, 3, QStringLiteral("contact-vou@x.dk"));
    using M = TMailAddressType;

    // A null pointer and a data set that was never opened are both accepted and left alone.
    TMailAddressesFX::DecorateMail(nullptr, 30, 20, QString(), QString(), {});
    TClientDataSet closed;
    TMailAddressesFX::DecorateMail(&closed, 30, 20, QString(), QString(), {});
    EXPECT_FALSE(closed.Active());

    {
        // Nine rows and no types: nothing changes.
        EditingDataSet data;
        // All types from 0 to 8 are present, so nothing is appended, and with an empty set even
        // imported rows keep their address.
        for (int type = 0; type < 9; ++type)
            data.Row(type, true, QStringLiteral("keep"));
        const QStringList before = data.Rows();
        TMailAddressesFX::DecorateMail(data.Data(), 30, 20, QString(), QString(), {});
        EXPECT_EQ(data.Rows(), before);
    }
    {
        // An empty data set: types 2 and 5 from the customer first, the others from the contact
        // person first; missing types appended empty.
        EditingDataSet data;
        // Type 3 is not in the list and comes from contact person 30. Type 5 is in it and comes
        // from customer 20: MailAddress gets the trimmed text while OldValue keeps the blanks. The
        // old address is not used, because a default address was found.
        TMailAddressesFX::DecorateMail(data.Data(), 30, 20, QStringLiteral("2,5"), QStringLiteral("old@x.dk"), {});
        EXPECT_EQ(data.Rows(), (QStringList{"0||1|contact@x.dk|contact@x.dk", "1||1||", "2||1|cust-inv@x.dk|cust-inv@x.dk",
                                           "3||1|contact-vou@x.dk|contact-vou@x.dk", "4||1||",
                                           "5||1|cust-conf@x.dk| cust-conf@x.dk ", "6||1||", "7||1||", "8||1||"}));
    }
    {
        // No source: the default row takes the old address; a number of 0 gives no source.
        EditingDataSet data;
        // Customer 40 has no rows, so the old address goes in untrimmed and OldValue stays empty.
        // With only the default type asked for, a single row is appended, not all nine.
        TMailAddressesFX::DecorateMail(data.Data(), 0, 40, QString(), QStringLiteral(" old@x.dk "), {M::maDefaultMail});
        EXPECT_EQ(data.Rows(), (QStringList{"0||1| old@x.dk |"}));
    }
    {
        // A typed invoice row is rewritten when its type is asked for, kept otherwise.
        EditingDataSet data;
        data.Row(2, false, QStringLiteral("typed@x.dk"));
        // The row keeps its imported flag of 0 although the address now comes from the contact
        // person.
        TMailAddressesFX::DecorateMail(data.Data(), 30, 20, QString(), QString(), {M::maInvoiceMail});
        EXPECT_EQ(data.Rows(), (QStringList{"2||0|contact-inv@x.dk|contact-inv@x.dk"}));
        EditingDataSet kept;
        kept.Row(2, false, QStringLiteral("typed@x.dk"));
        TMailAddressesFX::DecorateMail(kept.Data(), 30, 20, QString(), QString(), {M::maInvoiceMail, M::maVoucherMail});
        // The second call no longer asks for the invoice type, so that row must stay as the first
        // call wrote it.
        TMailAddressesFX::DecorateMail(kept.Data(), 30, 20, QString(), QString(), {M::maVoucherMail});
        EXPECT_EQ(kept.Rows().first(), "2||0|contact-inv@x.dk|contact-inv@x.dk");
        EditingDataSet notForced;
        notForced.Row(2, false, QStringLiteral("typed@x.dk"));
        TMailAddressesFX::DecorateMail(notForced.Data(), 30, 20, QString(), QString(), {M::maVoucherMail});
        // Only the first row is compared, as the call asks for voucher mail and is free to append
        // a row for it. The empty OldValue shows that the typed row was not touched.
        EXPECT_EQ(notForced.Rows().first(), "2||0|typed@x.dk|");
    }
    {
        // An imported row from its first source, and from the other when the first has none.
        EditingDataSet data;
        data.Row(0, true, QStringLiteral("stale@x.dk"));
        data.Row(3, true, QStringLiteral("stale@x.dk"));
        // The list may be separated by a blank, and puts the customer first for both types.
        // Customer 20 has type 0 but no type 3, so the voucher address comes from contact person
        // 30.
        TMailAddressesFX::DecorateMail(data.Data(), 30, 20, QStringLiteral("0 3"), QString(),
                                       {M::maDefaultMail, M::maVoucherMail});
        EXPECT_EQ(data.Rows(), (QStringList{"0||1|cust@x.dk|cust@x.dk", "3||1|contact-vou@x.dk|contact-vou@x.dk"}));
    }
}

// Commas and blanks both separate entries. "12" is read as one number, not as 1 and 2, and since
// types end at 8 it gives nothing. Entries that are no number or out of range are skipped without
// losing the others: "2,x,9" still gives type 2.
TEST(MailAddressesFX, CSV2MailAddressType)
{
    using M = TMailAddressType;
    const struct
    {
        const char *text;
        TMailAddressTypeSet expected;
    } cases[] = {
        {"1,3, 8", {M::maPrivateMail, M::maVoucherMail, M::maSystemMail}},
        {"12", {}},
        {"", {}},
        {"0 4", {M::maDefaultMail, M::maDirectMail}},
        {"2,x,9", {M::maInvoiceMail}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMailAddressesFX::CSV2MailAddressType(QString::fromLatin1(c.text)), c.expected) << c.text;
}

} // namespace
