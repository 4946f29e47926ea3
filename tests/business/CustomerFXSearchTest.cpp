/*
 * Runs TCustomerFX::SelectSearchResult against an embedded test database and checks both the SQL
 * text it builds and the rows that text returns. A test fills a TCustomerSearchCriteria, passes it
 * to a fresh query, and either compares the WHERE lines or opens the query and reads the customers
 * found. The fixture writes the rows and serves hotel settings from memory, so a test can change a
 * setting between two queries. The settings object is registered globally for the life of the
 * fixture. The hotels shared by TCustomerFX are dropped when a test ends, and also within a test
 * that adds a hotel after a search has run.
 */
#include "business/CustomerFX.h"
#include "business/CustomerKL.h"
#include "business/HotelSetupTX.h"


#include "platform/core/StringList.h"
#include "platform/sql/StatementTrace.h"
#include "platform/sql/sqlite/SqliteConnection.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QMap>

#include <functional>

namespace {

// Settings kept in memory.
class TSearchSettings : public IHotelSetupService
{
public:
    // Room number and option set are ignored, so one value per setting holds for the whole test. A
    // setting that was never stored comes back as a null string, the default of QMap::value.
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override { return Values.value(ASetting); }
    // Only the setting and its key value are kept. The call reports success without touching the
    // database, so nothing written here can be seen through SQL.
    bool SetSetting(TXState, TSetting ASetting, const QString &AKeyValue, int32_t, const QString &,
                    const QString &) override
    {
        Values[ASetting] = AKeyValue;
        return true;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return Date; }
    TDateTime SystemDateTime() override { return Date; }
    void SystemDateReload() override {}

    // Public so that a test can set a value directly, without a TXState. It has to be in place
    // before the query is built, as the order of the names in FullName depends on it.
    QMap<TSetting, QString> Values;
    // A fixed day, returned for both the date and the date-time call, keeps results independent of
    // the clock of the machine.
    TDateTime Date = EncodeDate(2026, 3, 17);
};

// Handed to the base fixture as the tables to work with. A search statement that starts to read a
// further table needs it listed here, or opening the query fails.
QStringList SearchTables()
{
    return {QStringLiteral("Customer"),       QStringLiteral("MailAddresses"),   QStringLiteral("Countries"),
            QStringLiteral("Segments"),       QStringLiteral("GuestTypes"),      QStringLiteral("PurposeCodes"),
            QStringLiteral("PointOfSales"),   QStringLiteral("SplitBill"),       QStringLiteral("Ware"),
            QStringLiteral("NoteContents"),   QStringLiteral("Personel"),        QStringLiteral("InetCustomer"),
            QStringLiteral("CustomerEANS"),   QStringLiteral("GDPRMail"),        QStringLiteral("CustomerLinks"),
            QStringLiteral("Rooms"),          QStringLiteral("Card"),            QStringLiteral("CustomerCardXTab"),
            QStringLiteral("CardTypeXTab"),   QStringLiteral("CardType"),        QStringLiteral("GDPRApproveCustomerXTab"),
            QStringLiteral("LockedCustomers")};
}

// The balance of the parentheses of a text, literals left out.
int Balance(const QString &AText)
{
    // Parentheses inside quotes are data and are not counted. A doubled quote flips the flag twice
    // and so stays inside the literal: in 'x''(' the parenthesis is skipped and the result is 0.
    int depth = 0;
    bool literal = false;
    for (QChar ch : AText) {
        if (ch == u'\'')
            literal = !literal;
        else if (!literal && ch == u'(')
            ++depth;
        else if (!literal && ch == u')')
            --depth;
    }
    return depth;
}

} // namespace

// Owns the settings that the global service pointer refers to and offers short helpers: Customer
// writes a row, Found reads the numbers from a query already built, and Find builds a query for
// the criteria and hands it to Found.
class CustomerFXSearchTest : public TestDatabaseFixture
{
protected:
    // The base class gets its table list first. By the time the body runs m_settings is
    // constructed, so the pointer given to the service is valid.
    CustomerFXSearchTest() : TestDatabaseFixture(SearchTables()) { THotelSetupTX::SetService(&m_settings); }
    // The body runs before m_settings is destroyed, so the global pointer is cleared while its
    // target still exists. Dropping the shared hotels keeps those of one test from reaching the
    // next, which has its own rows.
    ~CustomerFXSearchTest() override
    {
        TCustomerFX::ResetSharedHotels();
        THotelSetupTX::SetService(nullptr);
    }

    void Sql(const QString &AText) { m_database.Execute(AText); }

    // A customer: number, type, first and last name, deleted and anonymized flags (-1 null).
    void Customer(int32_t ANumber, int32_t AType, const QString &AFirstName, const QString &ALastName,
                  int32_t ADeleted = 0, int32_t AAnonymized = 0, const QString &AExtra = QString(),
                  const QString &AExtraValues = QString())
    {
        // Lets a test store NULL in a flag: -1 gives NULL, while 0 and 1 are written as numbers.
        const auto value = [](int32_t AValue) { return AValue < 0 ? QStringLiteral("NULL") : QString::number(AValue); };
        // Quotes in the names are doubled, so O'Brien is stored as written, and a null name
        // becomes an empty text, not NULL. AExtra and AExtraValues go in as raw SQL and must match
        // in number and order; text values in them need their own quotes. The last five values are
        // filled in by one arg call, so a name containing something like %6 is not taken for a
        // placeholder.
        Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, FIRSTNAME, LASTNAME, "
                           "MARKASDELETED, CustomerAnonymized%1) VALUES (%2, %3, '%4', '%5', %6, %7%8)")
                .arg(AExtra.isEmpty() ? QString() : QStringLiteral(", ") + AExtra)
                .arg(ANumber)
                .arg(AType)
                .arg(QString(AFirstName).replace(u'\'', QStringLiteral("''")),
                     QString(ALastName).replace(u'\'', QStringLiteral("''")), value(ADeleted), value(AAnonymized),
                     AExtraValues.isEmpty() ? QString() : QStringLiteral(", ") + AExtraValues));
    }

    // The customer numbers the search finds, in ascending order.
    QStringList Found(TCustomerFX &AQuery)
    {
        // Expects that SelectSearchResult has already built the statement. The query stays open
        // afterwards, so a test can go on to locate rows and read fields.
        AQuery.Open();
        QStringList numbers;
        TDataSet *data = AQuery.ActiveDataset();
        for (data->First(); !data->Eof(); data->Next())
            numbers << data->FieldByName(QStringLiteral("CustomerNumber"))->AsString();
        // A customer that a join returns in several rows counts once.
        numbers.removeDuplicates();
        // Sorted as numbers, because as text "10" would come before "9". The expected lists can
        // then be written in plain order, whatever order the statement returns.
        std::sort(numbers.begin(), numbers.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        return numbers;
    }
    QStringList Find(const TCustomerSearchCriteria &ACriteria)
    {
        TCustomerFX query;
        query.SelectSearchResult(ACriteria, QString());
        return Found(query);
    }

    static StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }

    TSearchSettings m_settings;
};

// The condition lines of the search, criterion by criterion.
TEST_F(CustomerFXSearchTest, ConditionLinesFollowTheCriteria)
{
    // These two conditions lead the expected lines in every case that sets neither include flag.
    // ISNULL makes a NULL flag count as 0, so a customer without a value is treated as live.
    const QString deleted = QStringLiteral("AND (ISNULL(Customer.MarkAsDeleted,0) = 0)");
    const QString anonymized = QStringLiteral("AND (ISNULL(Customer.CustomerAnonymized,0) = 0)");
    struct Case
    {
        const char *name;
        std::function<void(TCustomerSearchCriteria &)> set;
        QStringList lines;
    };
    // Lines are compared one by one, including their order and the split of the parentheses.
    // Criteria that cannot select anything useful leave just the two standard lines: a name that
    // is only "*", the room numbers "0" and "abc", and a customer number that is not a number.
    // Room "12" becomes an EXISTS on the rooms, so no further join is needed to filter by it.
    const Case cases[] = {
        {"match mode 1, name and phone",
         [](TCustomerSearchCriteria &c) {
             // In this mode name and phone are alternatives. The outer parentheses hold the whole
             // OR chain together; without them the ORs would bypass the deleted and anonymized
             // conditions, as AND binds tighter. Blanks are removed on both sides, so "12 34" is
             // searched as '1234%', in the phone and the cell phone column.
             c.MatchMode = 1;
             c.Name = QStringLiteral("Berg");
             c.Phone = QStringLiteral("12 34");
         },
         {deleted, anonymized, QStringLiteral("AND ((Customer.LastName LIKE 'Berg%'"), QStringLiteral(")"),
          QStringLiteral("OR REPLACE(Customer.PhoneNumber, ' ', '') LIKE '1234%'"),
          QStringLiteral("OR REPLACE(Customer.CellPhoneNumber, ' ', '') LIKE '1234%'"), QStringLiteral(")")}},
        {"name of a type outside the name types",
         [](TCustomerSearchCriteria &c) {
             // The chosen type, company, is not among the types the name applies to, so the name
             // is dropped and only the type condition remains.
             c.Name = QStringLiteral("Berg");
             c.CustomerType = TChosenType::ctCompany;
             c.NameTypes = {TChosenType::ctGuest, TChosenType::ctContactPerson};
         },
         {deleted, anonymized, QStringLiteral("AND Customer.CustomerTypeNumber = 2")}},
        {"name for every type",
         [](TCustomerSearchCriteria &c) {
             // No customer type is chosen, so the name brings its own restriction to the name
             // types: guest is 1 and contact person is 8, giving IN (1,8).
             c.Name = QStringLiteral("Berg");
             c.NameTypes = {TChosenType::ctGuest, TChosenType::ctContactPerson};
         },
         {deleted, anonymized, QStringLiteral("AND Customer.LastName LIKE 'Berg%'"),
          QStringLiteral("AND Customer.CustomerTypeNumber IN (1,8)")}},
        {"name skipped, last name plain",
         [](TCustomerSearchCriteria &c) {
             // Guest is not among the name types, so "Berg" is left out. It is among the person
             // types, and since the type condition already fixes it to 1, the last name needs no
             // type list of its own.
             c.Name = QStringLiteral("Berg");
             c.LastName = QStringLiteral("Hansen");
             c.CustomerType = TChosenType::ctGuest;
             c.NameTypes = {TChosenType::ctCompany, TChosenType::ctAgency};
             c.PersonTypes = {TChosenType::ctGuest, TChosenType::ctContactPerson};
         },
         {deleted, anonymized, QStringLiteral("AND Customer.CustomerTypeNumber = 1"),
          QStringLiteral("AND Customer.LastName LIKE 'Hansen%'")}},
        {"name and last name paired",
         [](TCustomerSearchCriteria &c) {
             // With no type chosen, the name is tied to companies, and last and first name to
             // persons. The two groups are joined by OR, each with its own type condition, so a
             // company called Hansen or a guest called Berg is not found by the wrong field.
             c.Name = QStringLiteral("Berg");
             c.LastName = QStringLiteral("Hansen");
             c.FirstName = QStringLiteral("Ole");
             c.NameTypes = {TChosenType::ctCompany};
             c.PersonTypes = {TChosenType::ctGuest, TChosenType::ctContactPerson};
         },
         {deleted, anonymized, QStringLiteral("AND ((Customer.LastName LIKE 'Berg%'"),
          QStringLiteral("AND Customer.CustomerTypeNumber = 2)"), QStringLiteral("OR (Customer.LastName LIKE 'Hansen%'"),
          QStringLiteral("AND Customer.FirstName LIKE 'Ole%'"), QStringLiteral("AND Customer.CustomerTypeNumber IN (1,8)))")}},
        {"name only a wildcard", [](TCustomerSearchCriteria &c) { c.Name = QStringLiteral("*"); }, {deleted, anonymized}},
        {"one text for both name columns",
         [](TCustomerSearchCriteria &c) {
             // The same text in both fields, compared without regard to case, means one name in
             // either column. The spelling of the last name is used for both patterns, and OR
             // replaces the usual AND.
             c.LastName = QStringLiteral("Berg");
             c.FirstName = QStringLiteral("BERG");
         },
         {deleted, anonymized, QStringLiteral("AND ((Customer.LastName LIKE 'Berg%'"),
          QStringLiteral("OR Customer.FirstName LIKE 'Berg%')"), QStringLiteral(")")}},
        {"room number 0", [](TCustomerSearchCriteria &c) { c.RoomNumber = QStringLiteral("0"); }, {deleted, anonymized}},
        {"room number no number", [](TCustomerSearchCriteria &c) { c.RoomNumber = QStringLiteral("abc"); },
         {deleted, anonymized}},
        {"room number",
         [](TCustomerSearchCriteria &c) { c.RoomNumber = QStringLiteral("12"); },
         {deleted, anonymized,
          QStringLiteral("AND EXISTS (SELECT 1 FROM ROOMS R WHERE R.NUMBER = 12 AND R.CustomerNumber = "
                         "Customer.CustomerNumber)")}},
        {"exact customer number",
         [](TCustomerSearchCriteria &c) {
             // An exact number is trimmed and compared with "=", so " 1234" becomes 1234. Without
             // the exact flag the digits are a prefix, as "12" becoming '12%' in the next case
             // shows.
             c.CustomerNumber = QStringLiteral(" 1234");
             c.ExactCustomerNumber = true;
         },
         {deleted, anonymized, QStringLiteral("AND Customer.CustomerNumber = 1234")}},
        {"customer number prefix", [](TCustomerSearchCriteria &c) { c.CustomerNumber = QStringLiteral("12"); },
         {deleted, anonymized, QStringLiteral("AND Customer.CustomerNumber LIKE '12%'")}},
        {"customer number no number", [](TCustomerSearchCriteria &c) { c.CustomerNumber = QStringLiteral("1' OR 1=1"); },
         {deleted, anonymized}},
        {"member card or IATA for every type",
         [](TCustomerSearchCriteria &c) {
             // Without a chosen type, either number is enough for a match, so both stand in one OR
             // group. The next case chooses companies and gets two separate AND conditions, where
             // both must match.
             c.MemberCard = QStringLiteral("M1");
             c.IATANumber = QStringLiteral("IA");
         },
         {deleted, anonymized,
          QStringLiteral("AND (UPPER(Customer.MemberCardNumber) LIKE 'M1%' OR Customer.IATANumber LIKE 'IA%')")}},
        {"member card and IATA of companies",
         [](TCustomerSearchCriteria &c) {
             c.MemberCard = QStringLiteral("M1");
             c.IATANumber = QStringLiteral("IA");
             c.CustomerType = TChosenType::ctCompany;
         },
         {deleted, anonymized, QStringLiteral("AND Customer.CustomerTypeNumber = 2"),
          QStringLiteral("AND (UPPER(Customer.MemberCardNumber) LIKE 'M1%')"),
          QStringLiteral("AND Customer.IATANumber LIKE 'IA%'")}},
        {"EAN",
         [](TCustomerSearchCriteria &c) { c.EAN = QStringLiteral("5790"); },
         {deleted, anonymized, QStringLiteral("AND (E1.EAN LIKE '5790%'"),
          QStringLiteral("AND E1.EANTYPE = (SELECT MIN (EANTYPE) FROM CustomerEANS E2 WITH (NOLOCK)"),
          QStringLiteral("  WHERE E2.CustomerNumber = Customer.CustomerNumber AND E2.EAN LIKE '5790%'))")}},
        {"everything included, match mode 1",
         [](TCustomerSearchCriteria &c) {
             // With both include flags set there are no standard lines, so the first condition
             // starts with WHERE instead of AND. As no AND condition stands beside the
             // alternatives, they need no outer parentheses here.
             c.MatchMode = 1;
             c.IncludeDeleted = true;
             c.IncludeAnonymized = true;
             c.LastName = QStringLiteral("Berg");
             c.MailAddress = QStringLiteral("a@b");
         },
         {QStringLiteral("WHERE (Customer.LastName LIKE 'Berg%'"), QStringLiteral(")"),
          QStringLiteral("OR MailAddresses.MailAddress LIKE 'a@b%'")}},
        {"deleted and anonymized",
         [](TCustomerSearchCriteria &c) {
             // Anonymized customers are wanted but deleted ones are not. The OR keeps a customer
             // that is both, which a plain test for "not deleted" would lose. The free text in
             // Criteria is added as a condition of its own at the end.
             c.IncludeAnonymized = true;
             c.ExcludeSalesChannels = true;
             c.Criteria = QStringLiteral("Customer.HotelNumber IS NULL");
         },
         {QStringLiteral("AND (ISNULL(Customer.MarkAsDeleted,0) = 0 OR ISNULL(Customer.CustomerAnonymized,0) <> 0)"),
          QStringLiteral("AND Customer.CustomerTypeNumber <> 7"), QStringLiteral("AND Customer.HotelNumber IS NULL")}},
    };
    for (const Case &c : cases) {
        TCustomerSearchCriteria criteria;
        c.set(criteria);
        TCustomerFX query;
        query.SelectSearchResult(criteria, QStringLiteral("LINK;CustomerNumber"));
        EXPECT_EQ(query.WhereSQL().ToStringList(), c.lines) << c.name;
        const QString select = query.SelectSQL().ToStringList().join(u'\n');
        // Without an EAN criterion the join takes the EAN of type 0. With one, the WHERE lines
        // pick the lowest type that matches, so the fixed type has to go, or an EAN stored under
        // another type could not be found.
        EXPECT_EQ(select.contains(QStringLiteral("    AND E1.EANTYPE = 0")), criteria.EAN.isEmpty()) << c.name;
        // A valid room criterion already gives the number, so it is selected as a constant. In the
        // other cases, including "0" and "abc", a subselect looks up a room; exactly one of the
        // two forms may appear.
        const bool ownerRoom = select.contains(QStringLiteral(", 12 OwnerRoomNumber "));
        EXPECT_EQ(ownerRoom, criteria.RoomNumber == QLatin1String("12")) << c.name;
        EXPECT_EQ(select.contains(QStringLiteral(", (SELECT TOP 1 R.NUMBER ")), !ownerRoom) << c.name;
        // The text checks alone would accept SQL that the database rejects. No customers are
        // written in this test, so only the running of the statement counts.
        EXPECT_NO_THROW(query.Open()) << c.name;
    }
}

// Every single criterion under both match modes gives a balanced statement that runs.
TEST_F(CustomerFXSearchTest, EverySingleCriterionRunsBalanced)
{
    using Setter = void (*)(TCustomerSearchCriteria &);
    const std::pair<const char *, Setter> criteria[] = {
        {"Name", [](TCustomerSearchCriteria &c) { c.Name = QStringLiteral("Be"); }},
        {"LastName", [](TCustomerSearchCriteria &c) { c.LastName = QStringLiteral("Be"); }},
        {"FirstName", [](TCustomerSearchCriteria &c) { c.FirstName = QStringLiteral("An"); }},
        {"Both names", [](TCustomerSearchCriteria &c) { c.FirstName = c.LastName = QStringLiteral("An"); }},
        {"Phone", [](TCustomerSearchCriteria &c) { c.Phone = QStringLiteral("12 3"); }},
        {"Mobile", [](TCustomerSearchCriteria &c) { c.Mobile = QStringLiteral("4 5"); }},
        {"CustomerNumber", [](TCustomerSearchCriteria &c) { c.CustomerNumber = QStringLiteral("1"); }},
        {"ExactCustomerNumber",
         [](TCustomerSearchCriteria &c) {
             c.CustomerNumber = QStringLiteral("1");
             c.ExactCustomerNumber = true;
         }},
        {"MemberCard", [](TCustomerSearchCriteria &c) { c.MemberCard = QStringLiteral("M"); }},
        {"IATANumber", [](TCustomerSearchCriteria &c) { c.IATANumber = QStringLiteral("I"); }},
        {"CompanyNumber", [](TCustomerSearchCriteria &c) { c.CompanyNumber = QStringLiteral("DK"); }},
        {"DebtorAccount", [](TCustomerSearchCriteria &c) { c.DebtorAccount = QStringLiteral("D"); }},
        {"MailAddress", [](TCustomerSearchCriteria &c) { c.MailAddress = QStringLiteral("a@"); }},
        {"EAN", [](TCustomerSearchCriteria &c) { c.EAN = QStringLiteral("57"); }},
        {"RoomNumber", [](TCustomerSearchCriteria &c) { c.RoomNumber = QStringLiteral("12"); }},
    };
    Customer(1, 1, QStringLiteral("Anna"), QStringLiteral("Berg"));
    // 15 criteria, two match modes and two settings of withOthers give 60 statements.
    for (uint8_t mode : {0, 1}) {
        for (const auto &[name, set] : criteria) {
            for (bool withOthers : {false, true}) {
                TCustomerSearchCriteria c;
                c.MatchMode = mode;
                c.ShowNotes = c.ShowSalesman = c.ShowLinkedCompany = true;
                set(c);
                // Puts the criterion under test among others, where groups open and close
                // differently. This runs after the setter, so for the Name and Phone entries the
                // values "Z" and "99" replace their own.
                if (withOthers) {
                    c.Phone = QStringLiteral("99");
                    c.Name = QStringLiteral("Z");
                }
                TCustomerFX query;
                query.SelectSearchResult(c, QString());
                const QString conditions = query.WhereSQL().ToStringList().join(u' ');
                // The lines are joined first because a group may open in one line and close in a
                // later one; a single line need not balance.
                EXPECT_EQ(Balance(conditions), 0) << name << " mode " << int(mode) << qPrintable(conditions);
                EXPECT_EQ(Balance(query.SelectSQL().ToStringList().join(u' ')), 0) << name;
                EXPECT_NO_THROW(query.Open()) << name << " mode " << int(mode);
            }
        }
    }
}

// Live, deleted, anonymized and deleted-and-anonymized customers.
TEST_F(CustomerFXSearchTest, DeletedAndAnonymizedCustomersOnlyWhenAskedFor)
{
    Customer(1, 1, QStringLiteral("Anna"), QStringLiteral("Live"));
    Customer(2, 1, QStringLiteral("Anna"), QStringLiteral("Deleted"), 1, 0);
    Customer(3, 1, QStringLiteral("Anna"), QStringLiteral("Anonymized"), 0, 1);
    Customer(4, 1, QStringLiteral("Anna"), QStringLiteral("Both"), 1, 1);
    // NULL in both flags must behave like 0, so this customer is expected in all four results.
    Customer(5, 1, QStringLiteral("Anna"), QStringLiteral("Nulls"), -1, -1);
    // Customer 4 shows that the two flags are not symmetrical: including anonymized customers
    // brings it back although it is deleted, but including deleted ones does not, as it is still
    // anonymized.
    const struct
    {
        bool includeDeleted;
        bool includeAnonymized;
        QStringList found;
    } cases[] = {
        {false, false, {"1", "5"}},
        {true, false, {"1", "2", "5"}},
        {false, true, {"1", "3", "4", "5"}},
        {true, true, {"1", "2", "3", "4", "5"}},
    };
    for (const auto &c : cases) {
        TCustomerSearchCriteria criteria;
        criteria.IncludeDeleted = c.includeDeleted;
        criteria.IncludeAnonymized = c.includeAnonymized;
        // The lower-case text has to find "Anna", so the search also shows that case does not
        // matter.
        criteria.FirstName = QStringLiteral("anna");
        EXPECT_EQ(Find(criteria), c.found) << c.includeDeleted << c.includeAnonymized;
    }
}

TEST_F(CustomerFXSearchTest, PhoneBlanksSalesChannelsAndHostileTexts)
{
    // Customer 5 guards against reading the two phone columns as one: "12345" followed by "65"
    // would begin with 123456, but neither number does so alone. Customer 6 is of type 7, the
    // sales channel type.
    Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, LASTNAME, PHONENUMBER, CELLPHONENUMBER) "
                       "VALUES (1, 1, 'A', '123456', NULL), (2, 1, 'B', '12 34 56', NULL), (3, 1, 'C', NULL, '123456'), "
                       "(4, 1, 'D', NULL, '12 34 56'), (5, 1, 'E', '1234 5', '65'), (6, 7, 'Hotel', '123456', NULL), "
                       "(7, 1, 'O''Brien', NULL, NULL), (8, 1, 'x', NULL, NULL), (9, 1, 'Ab_d', NULL, NULL), "
                       "(10, 1, 'Abcd', NULL, NULL)"));
    TCustomerSearchCriteria phone;
    phone.Phone = QStringLiteral("12 34 56");
    EXPECT_EQ(Find(phone), (QStringList{"1", "2", "3", "4", "6"}));
    // With a single criterion there is nothing to combine, so the match mode must not change the
    // result.
    phone.MatchMode = 1;
    EXPECT_EQ(Find(phone), (QStringList{"1", "2", "3", "4", "6"}));
    phone.ExcludeSalesChannels = true;
    EXPECT_EQ(Find(phone), (QStringList{"1", "2", "3", "4"}));

    TCustomerSearchCriteria name;
    name.LastName = QStringLiteral("O'Brien");
    EXPECT_EQ(Find(name), QStringList{"7"});

    // The quote is doubled and the whole text stays one pattern. If it ended the literal, OR 1=1
    // would return all ten customers; customer 8, named just x, is not found either, because the
    // pattern goes on after the x.
    name.LastName = QStringLiteral("x' OR 1=1 --");
    TCustomerFX query;
    query.SelectSearchResult(name, QString());
    const QStringList lines = query.WhereSQL().ToStringList();
    EXPECT_EQ(Found(query), QStringList());
    // ASSERT stops the test here, since last() must not be called on an empty list. The three
    // lines are the two standard conditions and the name.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.last(), QStringLiteral("AND Customer.LastName LIKE 'x'' OR 1=1 --%'"));

    // The LIKE wildcards of the user keep their meaning: '%b%d%' fits Ab_d and Abcd.
    name.LastName = QStringLiteral("%b%d");
    EXPECT_EQ(Find(name), (QStringList{"9", "10"}));
    // The underscore stands for any one character, so Abcd is found as well as the literal Ab_d.
    name.LastName = QStringLiteral("Ab_d");
    EXPECT_EQ(Find(name), (QStringList{"9", "10"}));
    // A question mark also stands for one character. Abcd fits, while Ab_d fails at the third
    // place, where c is required.
    name.LastName = QStringLiteral("A?cd");
    EXPECT_EQ(Find(name), (QStringList{"10"}));
}

TEST_F(CustomerFXSearchTest, ColumnsOfTheResult)
{
    Customer(1, 1, QStringLiteral("Anna"), QStringLiteral("Berg"));
    Customer(2, 2, QStringLiteral("Ole"), QStringLiteral("Firma"));
    Customer(3, 1, QString(), QStringLiteral("Solo"));
    Customer(7, 7, QString(), QStringLiteral("Hotel A"), 0, 0, QStringLiteral("HotelNumber"), QStringLiteral("1"));
    Sql(QStringLiteral("INSERT INTO InetCustomer (CustomerNumber, CustomerLogin, CustomerPassword) VALUES (1, 'anna', 'secret')"));
    Sql(QStringLiteral("INSERT INTO CardType (PK_CardType, Type, Name) VALUES (1, 2, 'Member'), (2, 4, 'Other'), "
                       "(3, 12, 'Key')"));
    Sql(QStringLiteral("INSERT INTO Card (PK_Card, CardString, LogNumber) VALUES (1, 'C-300', 1), (2, 'C-100', 1), "
                       "(3, 'C-200', 1), (4, 'C-050', 1)"));
    // C-100 of type 4 does not count, C-050 is no longer linked.
    Sql(QStringLiteral("INSERT INTO CardTypeXTab (FK_Card, FK_CardType) VALUES (1, 1), (2, 2), (3, 3), (4, 1)"));
    // A LogNumberDelete of 0 still counts as linked: card 3 has it and supplies the expected
    // C-200. That is also the lower of the two card strings left, C-200 and C-300.
    Sql(QStringLiteral("INSERT INTO CustomerCardXTab (CustomerNumber, FK_Card, LogNumberCreate, LogNumberDelete) VALUES "
                       "(1, 1, 1, NULL), (1, 2, 1, 0), (1, 3, 1, 0), (1, 4, 1, 17)"));
    // GDPRAction is the latest approve or reject date over all rows of a customer. Customer 1 gets
    // the rejection of 1 February from its second row, customer 2 the approval of 1 March, which
    // is later than the rejection in the same row.
    Sql(QStringLiteral("INSERT INTO GDPRApproveCustomerXTab (FK_CustomerNumber, FK_GDPRApproveId, DateApprove, DateReject, "
                       "FK_UserIdNumberApprove, FK_UserIdNumberReject) VALUES "
                       "(1, 1, '2026-01-05 00:00:00.000', NULL, 1, 1), (1, 2, NULL, '2026-02-01 10:00:00.000', 1, 1), "
                       "(2, 1, '2026-03-01 00:00:00.000', '2026-02-01 00:00:00.000', 1, 1)"));

    // Moves the query to the customer and returns the same dataset, so fields fetched earlier then
    // read the new row. Values of one customer must be checked before the next call.
    const auto row = [](TCustomerFX &AQuery, int32_t ANumber) {
        EXPECT_TRUE(AQuery.LocateById(ANumber)) << ANumber;
        return AQuery.ActiveDataset();
    };
    m_settings.Values[TSetting::hsSearchOrderOnCustomer] = QStringLiteral("0");
    TCustomerSearchCriteria criteria;
    {
        TCustomerFX query;
        query.SelectSearchResult(criteria, QString());
        EXPECT_EQ(Found(query), (QStringList{"1", "2", "3", "7"}));
        TDataSet *data = row(query, 1);
        EXPECT_EQ(data->FieldByName(QStringLiteral("FullName"))->AsString(), QStringLiteral("Anna Berg"));
        EXPECT_EQ(data->FieldByName(QStringLiteral("CardString"))->AsString(), QStringLiteral("C-200"));
        EXPECT_EQ(data->FieldByName(QStringLiteral("InetLogin"))->AsString(), QStringLiteral("anna"));
        // The password is stored in the table, but the result carries the field without its value.
        EXPECT_TRUE(data->FieldByName(QStringLiteral("InetPassword"))->IsNull());
        EXPECT_EQ(data->FieldByName(QStringLiteral("Depersonalised"))->DataType(), TFieldType::ftBoolean);
        EXPECT_FALSE(data->FieldByName(QStringLiteral("Depersonalised"))->AsBoolean());
        TField *action = data->FieldByName(QStringLiteral("GDPRAction"));
        EXPECT_EQ(action->DataType(), TFieldType::ftDateTime);
        EXPECT_EQ(action->AsDateTime(), EncodeDateTime(2026, 2, 1, 10, 0, 0, 0));
        EXPECT_EQ(row(query, 2)->FieldByName(QStringLiteral("GDPRAction"))->AsDateTime(), EncodeDate(2026, 3, 1));
        // Customer 3 has no approval rows and gets 1900-01-01 instead of NULL, so the field always
        // holds a date here.
        EXPECT_EQ(row(query, 3)->FieldByName(QStringLiteral("GDPRAction"))->AsDateTime(), EncodeDate(1900, 1, 1));
        // Without a first name there is no stray blank in front of the last name.
        EXPECT_EQ(row(query, 3)->FieldByName(QStringLiteral("FullName"))->AsString(), QStringLiteral("Solo"));
        // Only one hotel exists so far, and the hotel name column appears only when there are
        // more.
        EXPECT_FALSE(query.FieldExist(QStringLiteral("HotelName")));
    }
    m_settings.Values[TSetting::hsSearchOrderOnCustomer] = QStringLiteral("1");
    {
        TCustomerFX query;
        query.SelectSearchResult(criteria, QString());
        query.Open();
        EXPECT_EQ(row(query, 1)->FieldByName(QStringLiteral("FullName"))->AsString(), QStringLiteral("Berg Anna"));
    }
    criteria.CustomerType = TChosenType::ctCompany;
    {
        TCustomerFX query;
        query.SelectSearchResult(criteria, QString());
        EXPECT_EQ(Found(query), QStringList{"2"});
        // The first name Ole does not show up for the company, although the setting now asks for
        // last name and first name.
        EXPECT_EQ(row(query, 2)->FieldByName(QStringLiteral("FullName"))->AsString(), QStringLiteral("Firma"));
    }
    // A second hotel brings the hotel of the customer's first owned room.
    Customer(8, 7, QString(), QStringLiteral("Hotel B"), 0, 0, QStringLiteral("HotelNumber"), QStringLiteral("2"));
    Sql(QStringLiteral("INSERT INTO Rooms (RoomNumber, Number, HotelNumber, CustomerNumber) VALUES (1, 12, 2, 1)"));
    // The hotels were read by the queries above, when there was one. They must be dropped, or the
    // next query would not take Hotel B into account.
    TCustomerFX::ResetSharedHotels();
    criteria.CustomerType = TChosenType::ctNotDefined;
    {
        TCustomerFX query;
        query.SelectSearchResult(criteria, QString());
        query.Open();
        EXPECT_EQ(row(query, 1)->FieldByName(QStringLiteral("HotelName"))->AsString(), QStringLiteral("Hotel B"));
        // The owned room is shown by its Number, 12, not by its RoomNumber, 1.
        EXPECT_EQ(row(query, 1)->FieldByName(QStringLiteral("OwnerRoomNumber"))->AsInteger(), 12);
    }
}

// Every column of the search grid but the link columns is a field of the result.
TEST_F(CustomerFXSearchTest, EveryColumnOfTheSearchGridIsInTheResult)
{
    // The search grid's columns are loaded when the program starts.
    Customer(1, 1, QStringLiteral("Anna"), QStringLiteral("Berg"));
    // Two hotels are needed, since HotelName is a grid column and is missing from the result with
    // just one. Both are written before the first query, so no reset is required.
    Customer(7, 7, QString(), QStringLiteral("Hotel A"), 0, 0, QStringLiteral("HotelNumber"), QStringLiteral("1"));
    Customer(8, 7, QString(), QStringLiteral("Hotel B"), 0, 0, QStringLiteral("HotelNumber"), QStringLiteral("2"));
    TCustomerSearchCriteria criteria;
    // The grid also has columns that the search delivers only on request, so notes and salesman
    // are switched on.
    criteria.ShowNotes = true;
    criteria.ShowSalesman = true;
    TCustomerFX query;
    query.SelectSearchResult(criteria, QString());
    query.Open();
    QStringList missing;
    int checked = 0;
    for (const TColumnProperty &column : CustomerSearchColumns) {
        if (column.FieldName.compare(QLatin1String("LINK"), Qt::CaseInsensitive) == 0
            || column.FieldName == QLatin1String("LinkLevel"))
            continue;
        ++checked;
        if (!query.FieldExist(column.FieldName))
            missing << column.FieldName;
    }
    // Guards the loop itself: an empty or shortened column list would leave nothing missing and
    // pass. The number has to be changed together with the grid columns.
    EXPECT_EQ(checked, 48);
    EXPECT_EQ(missing, QStringList());
    EXPECT_TRUE(query.FieldExist(QStringLiteral("HotelName")));
}
