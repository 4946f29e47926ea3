// The customer flag updates, the methods on an open result and the selections, on a real
// embedded database.
#include "CustomerFXTestFixture.h"

#include "framework/Context.h"
#include "framework/FolioTypes.h"

#include "platform/core/Conversions.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteUserFunctions.h"

#include <functional>

namespace {

// Two readers are added to the fixture. Numbers reads through the object under test, while
// CustomerRows reads the table with plain SQL, so an update is checked without the class that made
// it.
class CustomerUpdatesTest : public CustomerFXTestFixture
{
protected:
    // The customers of a statement's rows, in their order.
    static QStringList Numbers(TCustomerFX &AQuery, const QString &AField = QStringLiteral("CustomerNumber"))
    {
        // The query comes in selected but need not be open. Some tests pass one that is already
        // open, or pass the same one twice, and still expect the full list.
        AQuery.Open();
        QStringList values;
        TDataSet *data = AQuery.ActiveDataset();
        // First rewinds, so the result doesn't depend on where an earlier walk stopped. Afterwards
        // the cursor stands at the end, and a test that wants one row must locate it again.
        for (data->First(); !data->Eof(); data->Next())
            values << data->FieldByName(AField)->AsString();
        return values;
    }
    // The rows of Customer as "number:column=value" for the columns, null shown as NULL.
    QStringList CustomerRows(const QString &AColumns) const
    {
        // Each column becomes its name, an equals sign and its value. ISNULL is needed because one
        // null in a concatenation would make the whole row's text null. "MARKASDELETED, LASTNAME"
        // gives for customer 1 "1:MARKASDELETED=1;LASTNAME=A". The name appears as the caller
        // wrote it, and a stored text 'NULL' would look the same as a null.
        QStringList parts;
        for (const QString &column : AColumns.split(u','))
            parts << QStringLiteral("'%1=' + ISNULL(CONVERT(varchar(20), %1), 'NULL')").arg(column.trimmed());
        // The order by number matters because callers compare the list position by position.
        return Column(QStringLiteral("SELECT CONVERT(varchar(10), CustomerNumber) + ':' + %1 FROM Customer ORDER BY "
                                     "CustomerNumber")
                          .arg(parts.join(QStringLiteral(" + ';' + "))));
    }
};

// --- flag updates ----------------------------------------------------------------------------

TEST_F(CustomerUpdatesTest, AlterStatusChangesTheMarkOfThatCustomerOnly)
{
    // Both customers start with 0, so an update that missed its customer condition would show on
    // number 2.
    Customer(1, TChosenType::ctGuest, QStringLiteral("MARKASDELETED, LASTNAME"), QStringLiteral("0, 'A'"));
    Customer(2, TChosenType::ctGuest, QStringLiteral("MARKASDELETED, LASTNAME"), QStringLiteral("0, 'B'"));
    // A locked customer is changed too.
    Execute(QStringLiteral("INSERT INTO LockedCustomers (CustomerNumber, FK_UserIdNumber, UserName) VALUES (1, 5, 'x')"));
    // The update runs on a state of its own, while CustomerRows is given no state. That is why the
    // first check below still reads 0 for customer 1.
    TXState state = TXState::Get(QStringLiteral("Caller"));
    TCustomerFX::AlterStatus(state, 1, 1);
    EXPECT_EQ(CustomerRows(QStringLiteral("MARKASDELETED")), (QStringList{"1:MARKASDELETED=0", "2:MARKASDELETED=0"}))
        << "committing is the caller's";
    // Dropping the state with true makes the change visible to CustomerRows. LASTNAME is read as
    // well, to show that the update leaves other columns alone.
    TXState::Drop(state, true);
    EXPECT_EQ(CustomerRows(QStringLiteral("MARKASDELETED, LASTNAME")),
              (QStringList{"1:MARKASDELETED=1;LASTNAME=A", "2:MARKASDELETED=0;LASTNAME=B"}));
}

// The update touches a row when the customer is not locked and ISNULL(AddressHidden, 0) differs
// from the wanted value. Null to hidden: 0 differs from 1, so one row changes. Null to shown: 0
// equals 0, so no row changes and the null stays.
TEST_F(CustomerUpdatesTest, AlterAddressHiddenCountsANullFlagAsShownAndLeavesLockedCustomers)
{
    const struct
    {
        const char *name;
        // SQL text pasted into the insert, not a value. "NULL" therefore stores a real null, and
        // it is also what CustomerRows prints for one, so the same string serves as the
        // expectation.
        QString stored;
        bool locked;
        bool value;
        // Rows the update should report. 0 means that the flag already had the wanted value or
        // that the customer was locked.
        int rows;
        // The flag of customer 10 afterwards, as CustomerRows prints it.
        QString after;
    } cases[] = {
        {"0 hidden", "0", false, true, 1, "1"},
        {"1 hidden", "1", false, true, 0, "1"},
        {"null hidden", "NULL", false, true, 1, "1"},
        {"locked hidden", "0", true, true, 0, "0"},
        {"0 shown", "0", false, false, 0, "0"},
        {"1 shown", "1", false, false, 1, "0"},
        {"null shown", "NULL", false, false, 0, "NULL"},
        {"locked shown", "1", true, false, 0, "1"},
    };
    for (const auto &c : cases) {
        // Customers 10 and 11 are inserted anew for each case, so the old rows must go first.
        Execute(QStringLiteral("DELETE FROM Customer"));
        // A lock left over from "locked hidden" would also block "1 shown", which expects one
        // changed row.
        Execute(QStringLiteral("DELETE FROM LockedCustomers"));
        // NoMandatoryEmail is set to 1 to show that the update leaves this neighbouring flag
        // alone.
        Customer(10, TChosenType::ctGuest, QStringLiteral("AddressHidden, LASTNAME, NoMandatoryEmail"),
                 c.stored + QStringLiteral(", 'Berg', 1"));
        // Customer 11 has the same stored flag and is not locked in any case. It must keep that
        // value, which proves that the update is limited to customer 10.
        Customer(11, TChosenType::ctGuest, QStringLiteral("AddressHidden, LASTNAME"), c.stored + QStringLiteral(", 'Lind'"));
        if (c.locked)
            Execute(QStringLiteral("INSERT INTO LockedCustomers (CustomerNumber, FK_UserIdNumber, UserName) "
                                   "VALUES (10, 5, 'x')"));
        TXState state = TXState::Get(QStringLiteral("Caller"));
        TCustomerFX::AlterAddressHidden(state, 10, c.value);
        // Starts at -1, so a count that was not filled in can't pass for the expected 0.
        int changed = -1;
        // The count is asked on the state that ran the update, straight after it and before the
        // drop. Another statement between the two could replace the count.
        TBaseQuery(nullptr, state).GetRowCount(changed);
        TXState::Drop(state, true);
        EXPECT_EQ(changed, c.rows) << c.name;
        EXPECT_EQ(CustomerRows(QStringLiteral("AddressHidden, LASTNAME, NoMandatoryEmail")),
                  (QStringList{QStringLiteral("10:AddressHidden=%1;LASTNAME=Berg;NoMandatoryEmail=1").arg(c.after),
                               QStringLiteral("11:AddressHidden=%1;LASTNAME=Lind;NoMandatoryEmail=NULL").arg(c.stored)}))
            << c.name;
    }
}

// Pins the exact text and order of the flag statements. The hide flag asks the lock list and
// compares the old value, the email flag does neither, and the status goes through the SQL builder
// with named parameters instead of numbers in the text.
TEST_F(CustomerUpdatesTest, FlagUpdatesSendTheirStatements)
{
    // No flags are given here, so AddressHidden starts as null. Since the customer is locked, both
    // hide updates match no row and it is still null at the end.
    Customer(10, TChosenType::ctGuest);
    Execute(QStringLiteral("INSERT INTO LockedCustomers (CustomerNumber, FK_UserIdNumber, UserName) VALUES (10, 5, 'x')"));
    TXState state = TXState::Get(QStringLiteral("Caller"));
    // A reference into the state's connection, so it is read before the state is dropped.
    StatementTrace &trace = state->SQLConnection()->Trace();
    // Transaction statements are left out because they are not the methods' own. Trimming and
    // turning CRLF into LF lets the expected texts use plain \n, while a space before a line break
    // inside the text still counts.
    const auto sent = [&trace] {
        QStringList texts;
        for (const TraceEntry &entry : trace.Entries())
            if (!StatementTrace::IsTransactionStatement(entry.text))
                texts << entry.text.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return texts;
    };
    // Removes what getting the state may have sent, so the list starts with the first update.
    trace.Clear();
    TCustomerFX::AlterAddressHidden(state, 10, true);
    TCustomerFX::AlterNoMandatoryEmail(state, 10, true);
    // The second email update reverses the first, so the stored flag ends as 0. Two writes to the
    // same row also show that no comparison with the old value is part of this statement.
    TCustomerFX::AlterNoMandatoryEmail(state, 10, false);
    TCustomerFX::AlterAddressHidden(state, 10, false);
    TCustomerFX::AlterStatus(state, 10, 1);
    EXPECT_EQ(sent(),
              (QStringList{"UPDATE Customer \nSET AddressHidden = 1\nWHERE CustomerNumber NOT IN (SELECT CustomerNumber "
                           "FROM LOCKEDCUSTOMERS (NOLOCK)) \n  AND CustomerNumber = 10 AND ISNULL(AddressHidden, 0) <> 1",
                           "UPDATE Customer \nSET NoMandatoryEmail = 1\nWHERE CustomerNumber = 10",
                           "UPDATE Customer \nSET NoMandatoryEmail = 0\nWHERE CustomerNumber = 10",
                           "UPDATE Customer \nSET AddressHidden = 0\nWHERE CustomerNumber NOT IN (SELECT CustomerNumber "
                           "FROM LOCKEDCUSTOMERS (NOLOCK)) \n  AND CustomerNumber = 10 AND ISNULL(AddressHidden, 0) <> 0",
                           "/*TCustomerFX.ExecSQLBuild.SQLUpdateBuild*/ UPDATE dbo.Customer SET "
                           "MARKASDELETED=:MARKASDELETED\nWHERE dbo.Customer.CustomerNumber=:CustomerNumber"}));
    // The rows are read after this commit, on a path of their own.
    TXState::Drop(state, true);
    // The lock list is not asked: a locked customer's flag changes.
    EXPECT_EQ(CustomerRows(QStringLiteral("NoMandatoryEmail, AddressHidden, MARKASDELETED")),
              QStringList{"10:NoMandatoryEmail=0;AddressHidden=NULL;MARKASDELETED=1"});
}

// --- on the open result ------------------------------------------------------------------------

TEST_F(CustomerUpdatesTest, FullNameFollowsTypeAndSwitch)
{
    // With a first name, the switch chooses between "Anna Berg" and "Berg, Anna". Without one, a
    // switched call splits the last name at its first comma, trims both parts and turns them
    // round: "Berg,Anna,Maria" gives "Anna,Maria Berg". Unswitched, the last name is returned as
    // stored, and a name without a comma has nothing to turn.
    const struct
    {
        TChosenType type;
        QString first;
        QString last;
        // Zero is off and other values are on: -1 gives the same result as 1.
        int32_t switchNames;
        QString expected;
    } cases[] = {
        {TChosenType::ctGuest, "Anna", "Berg", 0, "Anna Berg"},
        {TChosenType::ctGuest, "Anna", "Berg", 1, "Berg, Anna"},
        {TChosenType::ctGuest, "Anna", "Berg", -1, "Berg, Anna"},
        {TChosenType::ctContactPerson, "Per", "Dahl", 0, "Per Dahl"},
        {TChosenType::ctContactPerson, "Per", "Dahl", 1, "Dahl, Per"},
        {TChosenType::ctCompany, "Anna", "Nordlys", 1, "Nordlys"},
        {TChosenType::ctCompany, "Anna", "Nordlys", 0, "Nordlys"},
        {TChosenType::ctGuest, "", "Berg , Anna ", 1, "Anna Berg"},
        {TChosenType::ctGuest, "", "Berg, Anna", 0, "Berg, Anna"},
        {TChosenType::ctGuest, QString(), "Berg,Anna,Maria", 1, "Anna,Maria Berg"},
        {TChosenType::ctContactPerson, "", "Dahl, Per", 1, "Per Dahl"},
        {TChosenType::ctGuest, "", "Berg", 1, "Berg"},
    };
    // Each case gets a customer number of its own, so no clearing is needed between cases. The
    // number also identifies the case in a failure message.
    int32_t number = 0;
    for (const auto &c : cases) {
        ++number;
        Customer(number, c.type, QStringLiteral("FIRSTNAME, LASTNAME"),
                 Literal(c.first) + QStringLiteral(", ") + Literal(c.last));
        TCustomerFX query;
        // The number restricts the selection to this case's row, although the earlier customers
        // are still in the table.
        query.Properties()->SetCustomerNumber(number);
        query.Open();
        EXPECT_EQ(query.GetFullName(c.switchNames), c.expected) << number;
    }
}

// The two methods are tested on one open result because both depend on its cursor: the CSV walks
// all the rows, while the ledger check reads the row the cursor stands on.
TEST_F(CustomerUpdatesTest, AllAsCSVWalksEveryRowAndLedgerNeedsADebtorAccount)
{
    // The three companies cover a filled account, an empty text and a column that was not given in
    // the insert. The last two must be treated alike.
    Customer(1, TChosenType::ctCompany, QStringLiteral("DebtorAccount"), QStringLiteral("'4711'"));
    Customer(2, TChosenType::ctCompany, QStringLiteral("DebtorAccount"), QStringLiteral("''"));
    Customer(3, TChosenType::ctCompany);
    TCustomerFX query;
    query.OrderByFlagD();
    // The CSV is compared as one string, so the rows need a fixed order.
    query.SetOrderBySQL(QStringLiteral("ORDER BY CustomerNumber"));
    query.Open();
    // The cursor is moved to the last row on purpose. A walk that began at the current row would
    // give "3" instead of "1,2,3".
    query.ActiveDataset()->Last();
    EXPECT_EQ(query.GetAllAsCSV(QStringLiteral("CustomerNumber")), QStringLiteral("1,2,3"));
    // The walk doesn't restore the cursor. A caller that needs a row afterwards has to locate it,
    // as the loop below does.
    EXPECT_TRUE(query.ActiveDataset()->Eof());

    // Without the check every customer may post. With it, only customer 1 may, since its account
    // is not empty.
    const struct
    {
        int32_t number;
        bool check;
        bool expected;
    } cases[] = {{1, true, true}, {1, false, true}, {2, true, false}, {2, false, true}, {3, true, false}, {3, false, true}};
    for (const auto &c : cases) {
        // An assertion that stops the test, since the checks below would otherwise be made on some
        // other row.
        ASSERT_TRUE(query.LocateById(c.number));
        EXPECT_EQ(query.CanPostLedger(c.check), c.expected) << c.number << c.check;
        // The set is filled beforehand with the code in question and an unrelated value. Both must
        // be gone on success, and only the account code may remain on refusal, so the overload
        // replaces the caller's set instead of adding to it.
        TResultCodeFolioSet codes{TResultCodeFolio::rcfPaymentLedgerDebtorAccount, TResultCodeFolio(3)};
        EXPECT_EQ(query.CanPostLedger(codes, c.check), c.expected) << c.number << c.check;
        EXPECT_EQ(codes, c.expected ? TResultCodeFolioSet() : TResultCodeFolioSet{TResultCodeFolio::rcfPaymentLedgerDebtorAccount})
            << c.number << c.check;
    }

    // No customer has number 99. An open result without rows gives an empty string and raises
    // nothing.
    TCustomerFX empty;
    empty.Properties()->SetCustomerNumber(99);
    empty.Open();
    EXPECT_EQ(empty.GetAllAsCSV(QStringLiteral("CustomerNumber")), QString());
}

// --- selections --------------------------------------------------------------------------------

TEST_F(CustomerUpdatesTest, SelectionsSendTheirStatements)
{
    const struct
    {
        const char *name;
        // A function rather than a method pointer, so that a case can combine several calls or set
        // a parameter after selecting.
        std::function<void(TCustomerFX &)> select;
        // The expected text, followed by a "Params:" line when the statement has parameters.
        QString statement;
    } cases[] = {
        {"all active", [](TCustomerFX &q) { q.SelectAllActive(); },
         "/*TCustomerFX.CreateSQL*/ SELECT * FROM dbo.Customer WITH (NOLOCK) \nWHERE ISNULL(Customer.MarkAsDeleted, 0) = 0"},
        {"by customer type", [](TCustomerFX &q) { q.SelectByCustomerType(TChosenType::ctCompany); },
         "/*TCustomerFX.CreateSQL*/ SELECT * FROM dbo.Customer WITH (NOLOCK) \nWHERE CustomerTypeNumber = 2\nAND "
         "MarkAsDeleted = 0"},
        {"with country", [](TCustomerFX &q) {
             q.SelectWithCountry();
             // The parameter is set after the selection because it belongs to the text that the
             // selection has just put in place.
             q.ParamByName(QStringLiteral("CustomerNumber")).SetAsInteger(7);
         },
         "/*TCustomerFX.SelectWithCountry*/DECLARE @PkCustomer INT SET @PkCustomer = :CustomerNumber\nSELECT "
         "Customer.EfMappingRule\n, Countries.CountryCode, Countries.CountryNumber, ISNULL(Countries.LanguageCode, 'en') "
         "Language\nFROM Countries WITH (NOLOCK) JOIN Customer WITH (NOLOCK)\n  ON Customer.CountryNumber = "
         "Countries.CountryNumber\n    AND Customer.CustomerNumber = @PkCustomer\nParams: CustomerNumber=7"},
        {"with geographic", [](TCustomerFX &q) { q.SelectWithGeographic(); },
         "SELECT DISTINCT Customer.*, dbo.CustomerGeographics(Customer.CustomerNumber) AS CustomerGeographics FROM "
         "dbo.Customer WITH (NOLOCK) LEFT OUTER JOIN dbo.CustomerGeographic WITH (NOLOCK) ON "
         "Customer.CustomerNumber=CustomerGeographic.CustomerNumber"},
        {"with geographic and geographics", [](TCustomerFX &q) {
             q.SelectWithGeographic();
             // The list is rebuilt from its parsed numbers, so " 3, 4 " arrives in the statement
             // as (3,4) without the blanks.
             q.SelectGeographics(QStringLiteral(" 3, 4 "));
         },
         "SELECT DISTINCT Customer.*, dbo.CustomerGeographics(Customer.CustomerNumber) AS CustomerGeographics FROM "
         "dbo.Customer WITH (NOLOCK) LEFT OUTER JOIN dbo.CustomerGeographic WITH (NOLOCK) ON "
         "Customer.CustomerNumber=CustomerGeographic.CustomerNumber\nWHERE GeographicNumber IN (3,4)"},
        {"follow-up box by follow-up", [](TCustomerFX &q) { q.SelectForFollowupBox(6, 1); },
         "SELECT Customer.Customernumber, Customer.CustomerTypeNumber, RTRIM(LTRIM(ISNULL(Customer.FirstName, '') + ' '+ "
         "Customer.LastName)) AS FullName, \n  Customer.PhoneNumber, Customer.Address1, Customer.Address2, "
         "Customer.Address3, \n  RTRIM(LTRIM(Customer.ZipCodeOverwrite + ' '+ Customer.CityOverWrite)) AS PostBy, \n  "
         "Customer.PhoneNumber, MailAddresses.MailAddress EMail \nFROM Customer  WITH (NOLOCK) LEFT JOIN MailAddresses "
         "WITH (NOLOCK) \n ON MailAddresses.CustomerNumber = Customer.CustomerNumber AND\n    "
         "MailAddresses.MailAddressType = 0\n  JOIN CustomerXTABFollowUP WITH (NOLOCK) on Customer.Customernumber = "
         "CustomerXTABFollowUP.Customernumber \nWHERE CustomerXTABFollowUP.FollowupNumber = 6"},
        {"follow-up box by customer", [](TCustomerFX &q) { q.SelectForFollowupBox(0, 2); },
         "SELECT Customer.Customernumber, Customer.CustomerTypeNumber, RTRIM(LTRIM(ISNULL(Customer.FirstName, '') + ' '+ "
         "Customer.LastName)) AS FullName, \n  Customer.PhoneNumber, Customer.Address1, Customer.Address2, "
         "Customer.Address3, \n  RTRIM(LTRIM(Customer.ZipCodeOverwrite + ' '+ Customer.CityOverWrite)) AS PostBy, \n  "
         "Customer.PhoneNumber, MailAddresses.MailAddress EMail \nFROM Customer  WITH (NOLOCK) LEFT JOIN MailAddresses "
         "WITH (NOLOCK) \n ON MailAddresses.CustomerNumber = Customer.CustomerNumber AND\n    "
         "MailAddresses.MailAddressType = 0\nWHERE Customer.CustomerNumber = 2"},
        {"owner customer", [](TCustomerFX &q) { q.SelectOwnerCustomer(QStringLiteral("101, 102"), 2); },
         "SELECT Customer.*, Rooms.Number, Rooms.RoomNumber AS RoomNumberKey FROM dbo.Customer  WITH (NOLOCK) \nINNER "
         "JOIN dbo.Rooms  WITH (NOLOCK)  ON Rooms.CustomerNumber = Customer.CustomerNumber\nWHERE Rooms.Number IN "
         "(101,102)\nAND Rooms.HotelNumber = 2\nAND OwnerSettlementType > 0\nORDER BY Rooms.Number"},
        {"owner customer, every room and hotel", [](TCustomerFX &q) { q.SelectOwnerCustomer(QString(), -1); },
         "SELECT Customer.*, Rooms.Number, Rooms.RoomNumber AS RoomNumberKey FROM dbo.Customer  WITH (NOLOCK) \nINNER "
         "JOIN dbo.Rooms  WITH (NOLOCK)  ON Rooms.CustomerNumber = Customer.CustomerNumber\nWHERE OwnerSettlementType > "
         "0\nORDER BY Rooms.Number"},
        {"by personnel count", [](TCustomerFX &q) { q.SelectCustomersByPersonelCount(QString(), true); },
         "Select count(CustomerNumber) as CustomerCount from dbo.Customer  WITH (NOLOCK) "},
        {"by personnel count, a list", [](TCustomerFX &q) { q.SelectCustomersByPersonelCount(QStringLiteral("5,6"), false); },
         "Select count(CustomerNumber) as CustomerCount from dbo.Customer  WITH (NOLOCK) \nWHERE  SalesManNumber in (5,6)"},
        {"by personnel count, negated", [](TCustomerFX &q) { q.SelectCustomersByPersonelCount(QStringLiteral("5"), true); },
         "Select count(CustomerNumber) as CustomerCount from dbo.Customer  WITH (NOLOCK) \nWHERE Not SalesManNumber in (5)"},
        {"bonus payment", [](TCustomerFX &q) {
             q.SelectBonusPayment();
             // The number is given after the selection and must still reach the WHERE clause and
             // the parameters.
             q.Properties()->SetCustomerNumber(3);
         },
         "Select BonusPaymentNumber FROM Customer WITH (NOLOCK) \nWHERE dbo.Customer.CustomerNumber=:CustomerNumber"
         "\nParams: CustomerNumber=3"},
    };
    // The embedded database has no such function by itself, and the two geographic cases could not
    // be opened without it. The value returned is irrelevant, as just the text is compared.
    SqliteUserFunctions::RegisterScalar(QStringLiteral("CustomerGeographics"), 1,
                                        [](const SqliteFunctionCall &) { return Variant(QStringLiteral("")); });
    for (const auto &c : cases) {
        TCustomerFX query;
        c.select(query);
        // Cleared between selecting and opening, so the list below holds what Open sends and
        // nothing else.
        Trace().Clear();
        query.Open();
        QStringList sent = Statements(true);
        EXPECT_EQ(sent, QStringList{c.statement}) << c.name;
    }
    // The registration is by name and not tied to a query, so it would outlast this test. Another
    // test relies on the function being absent.
    SqliteUserFunctions::Unregister(QStringLiteral("CustomerGeographics"));
}

// The two selections treat a null mark differently. ISNULL(MarkAsDeleted, 0) = 0 turns it into 0
// and keeps customer 2, but for the plain MarkAsDeleted = 0 a comparison with null is not true and
// customer 2 drops out.
TEST_F(CustomerUpdatesTest, ActiveAndTypeSelectionsReadTheDeletedMarkTheirOwnWay)
{
    Customer(1, TChosenType::ctCompany, QStringLiteral("MARKASDELETED"), QStringLiteral("0"));
    Customer(2, TChosenType::ctCompany, QStringLiteral("MARKASDELETED"), QStringLiteral("NULL"));
    Customer(3, TChosenType::ctCompany, QStringLiteral("MARKASDELETED"), QStringLiteral("1"));
    Customer(4, TChosenType::ctGuest, QStringLiteral("MARKASDELETED"), QStringLiteral("0"));

    TCustomerFX active;
    active.SelectByCustomerType(TChosenType::ctGuest); // emptied by SelectAllActive
    active.SelectAllActive();
    // Set after the selection, which supplies its own WHERE clause but no order.
    active.SetOrderBySQL(QStringLiteral("ORDER BY CustomerNumber"));
    EXPECT_EQ(Numbers(active), (QStringList{"1", "2", "4"})) << "null is not deleted";

    TCustomerFX companies;
    companies.SelectByCustomerType(TChosenType::ctCompany);
    EXPECT_EQ(Numbers(companies), QStringList{"1"}) << "only a stored 0";

    TCustomerFX prepared;
    // The number is set before preparing, so its condition is already part of the prepared text.
    prepared.Properties()->SetCustomerNumber(4);
    prepared.SelectPrepared();
    EXPECT_TRUE(prepared.Prepared());
    // Together with Prepared, this shows that the text is settled before Open. The number appears
    // in it as a parameter, so another customer needs no new text.
    EXPECT_FALSE(prepared.SqlChanged());
    EXPECT_EQ(prepared.SQL().ToStringList().join(u'\n'),
              QStringLiteral("/*TCustomerFX.CreateSQL*/ SELECT * FROM dbo.Customer WITH (NOLOCK) \nWHERE "
                             "dbo.Customer.CustomerNumber=:CustomerNumber"));
    EXPECT_EQ(Numbers(prepared), QStringList{"4"});
}

// Lists arrive as text and are placed directly in the statement. Parsing each item as an integer
// first is what keeps other SQL out of it.
TEST_F(CustomerUpdatesTest, ListsOfNumbersAreReadAsIntegersBeforeAnythingIsSent)
{
    Customer(1, TChosenType::ctGuest, QStringLiteral("SalesManNumber"), QStringLiteral("5"));
    Customer(2, TChosenType::ctGuest, QStringLiteral("SalesManNumber"), QStringLiteral("6"));
    Customer(3, TChosenType::ctGuest, QStringLiteral("SalesManNumber"), QStringLiteral("7"));
    // This customer has no sales person, which matters for the negated case.
    Customer(4, TChosenType::ctGuest);
    // An empty list adds no condition, so all four are counted, negated or not. For "5, 6" negated
    // the result is 1: customer 3 has 7 and counts, but for customer 4 both IN and NOT IN give
    // unknown on the null, so it is left out.
    const struct
    {
        QString list;
        bool negate;
        int32_t count;
    } cases[] = {{"", false, 4}, {"", true, 4}, {"5,6", false, 2}, {"5, 6", true, 1}, {" 7 ", false, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(TCustomerFX::CustomersByPersonelCount(c.list, c.negate), c.count) << qPrintable(c.list) << c.negate;

    // One bad item is enough to refuse the whole list, even after a valid number. The last case
    // shows that a quoted number is refused too.
    const std::function<void(TCustomerFX &)> selections[] = {
        [](TCustomerFX &q) { q.SelectCustomersByPersonelCount(QStringLiteral("1,x"), false); },
        [](TCustomerFX &q) { q.SelectCustomersByPersonelCount(QStringLiteral("1) OR (1=1"), true); },
        [](TCustomerFX &q) { q.SelectOwnerCustomer(QStringLiteral("101,1 OR 1=1"), 2); },
        [](TCustomerFX &q) { q.SelectGeographics(QStringLiteral("3,'4'")); },
    };
    int index = 0;
    for (const auto &select : selections) {
        Trace().Clear();
        // Created after the trace is cleared, so the empty trace covers construction as well as
        // selection.
        TCustomerFX query;
        // The error must come from the selection itself. Waiting for Open would be too late, as
        // the text would already have been built.
        EXPECT_THROW(select(query), EConvertError) << index;
        EXPECT_EQ(Statements(), QStringList()) << index;
        ++index;
    }
    Trace().Clear();
    // The static count method parses its list by the same rule, so it raises before sending as
    // well.
    EXPECT_THROW(TCustomerFX::CustomersByPersonelCount(QStringLiteral("1,x"), false), EConvertError);
    EXPECT_EQ(Statements(), QStringList());
}

// The report's text must reach the database unchanged by Open, and its joins must find the right
// lookup row for each column.
TEST_F(CustomerUpdatesTest, CustomerReportRunsItsOwnText)
{
    // The lookup rows have different numbers, 45 and 11 to 14, so a join on the wrong column finds
    // nothing instead of matching by accident.
    Execute(QStringLiteral("INSERT INTO Countries (CountryNumber, CountryCode, CountryGroupNumber) VALUES (45, 'DK', 1)"));
    Execute(QStringLiteral("INSERT INTO Segments (Number, Text) VALUES (11, 'Leisure')"));
    Execute(QStringLiteral("INSERT INTO PointOfSales (Number, Text) VALUES (12, 'Web')"));
    Execute(QStringLiteral("INSERT INTO PurposeCodes (PurposeCodeNumber, Text) VALUES (13, 'Holiday')"));
    Execute(QStringLiteral("INSERT INTO GuestTypes (TypeNumber, Text) VALUES (14, 'Regular')"));
    // Three users that differ in UserTypeNumber, one for each of the first three customers.
    Execute(QStringLiteral("INSERT INTO Personel (UserIDNumber, UserTypeNumber, FirstName, LastName, PasswordHash, "
                           "UserIDCode) VALUES (1, 1, 'a', 'a', '', 'A'), (2, 2, 'b', 'b', '', 'B'), "
                           "(3, 3, 'c', 'c', '', 'C')"));
    // The one customer with all its lookups filled; its row is checked field by field at the end.
    Customer(1, TChosenType::ctGuest,
             QStringLiteral("FIRSTNAME, LASTNAME, SalesManNumber, CountryNumber, SegmentNumber, PointOfSaleNumber, "
                            "PurposeCodeNumber, GuestTypeNumber, CityOverWrite"),
             QStringLiteral("'Anna', 'Berg', 1, 45, 11, 12, 13, 14, 'Aarhus'"));
    Customer(2, TChosenType::ctCompany, QStringLiteral("LASTNAME, SalesManNumber"), QStringLiteral("'Nordlys', 2"));
    // Left out of the expected rows. Its sales person has type 3, while those of customers 1 and 2
    // have types 1 and 2.
    Customer(3, TChosenType::ctCompany, QStringLiteral("LASTNAME, SalesManNumber"), QStringLiteral("'Type 3', 3"));
    // Has the same sales person as customer 1, so the deleted mark alone must keep it out.
    Customer(4, TChosenType::ctCompany, QStringLiteral("LASTNAME, SalesManNumber, MARKASDELETED"),
             QStringLiteral("'Deleted', 1, 1"));
    Customer(5, TChosenType::ctCompany, QStringLiteral("LASTNAME"), QStringLiteral("'No sales person'"));
    // Two addresses for one customer: the report must show the one of type 0 and must not list the
    // customer twice.
    Execute(QStringLiteral("INSERT INTO MailAddresses (CustomerNumber, MailAddress, MailAddressType) VALUES "
                           "(1, 'anna@example.org', 0), (1, 'work@example.org', 1)"));

    TCustomerFX query;
    query.SelectForCustomerReport();
    // Taken before Open and compared with what was sent, which shows that opening doesn't rebuild
    // the text.
    const QStringList own = query.SQL().ToStringList();
    Trace().Clear();
    query.Open();
    // Stops the test if nothing was sent, since reading the front of an empty list is not allowed.
    ASSERT_EQ(Statements().size(), 1);
    EXPECT_EQ(Statements().front(), own.join(u'\n'));
    EXPECT_TRUE(own.front().startsWith(QStringLiteral("/*TCustomerFX.SelectForCustomerReport*/")));
    EXPECT_EQ(Numbers(query), (QStringList{"1", "2"}));
    // Numbers has left the cursor at the end, so the row has to be found again before its fields
    // are read.
    ASSERT_TRUE(query.LocateById(1));
    TDataSet *data = query.ActiveDataset();
    const struct
    {
        const char *field;
        QString value;
    } fields[] = {{"FirstName", "Anna"},      {"LastName", "Berg"},     {"City", "Aarhus"},
                  {"CountryCode", "DK"},      {"SegmentText", "Leisure"}, {"POSText", "Web"},
                  {"PurposeText", "Holiday"}, {"GuesttypeText", "Regular"}, {"EMail", "anna@example.org"}};
    for (const auto &f : fields)
        EXPECT_EQ(data->FieldByName(QString::fromLatin1(f.field))->AsString(), f.value) << f.field;
}

// Reads the rows behind the statements that are pinned above as text, using data where each filter
// has something to leave out.
TEST_F(CustomerUpdatesTest, GeographicOwnerAndFollowupSelectionsFindTheirRows)
{
    Customer(1, TChosenType::ctGuest, QStringLiteral("FIRSTNAME, LASTNAME, PHONENUMBER, ZipCodeOverwrite, CityOverWrite"),
             QStringLiteral("'Anna', 'Berg', '111', '8000', 'Aarhus'"));
    Customer(2, TChosenType::ctCompany, QStringLiteral("LASTNAME, PHONENUMBER"), QStringLiteral("'Nordlys', '222'"));
    Customer(3, TChosenType::ctGuest, QStringLiteral("LASTNAME"), QStringLiteral("'Holm'"));
    // Customer 1 is in two areas and so comes twice out of the join. Filtering on 4 leaves the
    // pairs (1, 4) and (2, 4), hence customers 1 and 2.
    Execute(QStringLiteral("INSERT INTO CustomerGeographic (CustomerNumber, GeographicNumber) VALUES (1, 3), (1, 4), "
                           "(2, 4), (3, 5)"));
    // Room 103 is in another hotel than the rest, and room 104 has settlement type 0, which the
    // condition "greater than 0" removes in every case.
    Execute(QStringLiteral("INSERT INTO Rooms (Number, RoomNumber, CustomerNumber, HotelNumber, OwnerSettlementType) "
                           "VALUES (101, 1, 1, 2, 1), (102, 2, 2, 2, 1), (103, 3, 3, 3, 1), (104, 4, 3, 2, 0)"));
    Execute(QStringLiteral("INSERT INTO CustomerXTABFollowUP (CustomerNumber, FollowupNumber) VALUES (2, 6), (3, 6), (1, 7)"));
    // Customer 2 has an address of type 1 only and customer 3 has none. Both must still be listed,
    // since the addresses are joined with a left join.
    Execute(QStringLiteral("INSERT INTO MailAddresses (CustomerNumber, MailAddress, MailAddressType) VALUES "
                           "(1, 'anna@example.org', 0), (2, 'work@example.org', 1)"));

    // The database's function of a customer's geographic areas, for this test only.
    SqliteUserFunctions::RegisterScalar(QStringLiteral("CustomerGeographics"), 1, [](const SqliteFunctionCall &call) {
        // The answer contains the argument, so the test also proves that each row's own customer
        // number is passed in.
        return Variant(QStringLiteral("areas of ") + call.arguments[0].ToString());
    });
    {
        // The block ends the query before the function is taken away.
        TCustomerFX query;
        query.SelectWithGeographic();
        query.SelectGeographics(QStringLiteral("4"));
        query.SetOrderBySQL(QStringLiteral("ORDER BY Customer.CustomerNumber"));
        EXPECT_EQ(Numbers(query), (QStringList{"1", "2"}));
        EXPECT_EQ(Numbers(query, QStringLiteral("CustomerGeographics")), (QStringList{"areas of 1", "areas of 2"}));
    }
    SqliteUserFunctions::Unregister(QStringLiteral("CustomerGeographics"));
    {
        TCustomerFX query;
        query.SelectWithGeographic();
        // A try block instead of EXPECT_THROW, because the error's number is checked too.
        // ADD_FAILURE covers the case where no error is raised.
        try {
            query.Open();
            ADD_FAILURE() << "the function is the database's";
        } catch (const ESqlError &e) {
            // The number SQL Server uses for a function it can't find; the embedded database
            // reports the same one.
            EXPECT_EQ(e.NativeError(), 4121);
        }
    }

    // An empty room list and hotel -1 each mean no filter. For "102,103,104" in every hotel, 102
    // belongs to customer 2, 103 to customer 3, and 104 drops out by its settlement type, which
    // leaves 2 and 3.
    const struct
    {
        QString rooms;
        int32_t hotel;
        QStringList owners;
        // The key is the room's RoomNumber under another name, not the Number that the list
        // filters by: room 102 has key 2.
        QStringList keys;
    } owners[] = {{"", -1, {"1", "2", "3"}, {"1", "2", "3"}},
                  {"", 2, {"1", "2"}, {"1", "2"}},
                  {"102,103,104", -1, {"2", "3"}, {"2", "3"}},
                  {"103", 2, {}, {}}};
    for (const auto &o : owners) {
        TCustomerFX query;
        query.SelectOwnerCustomer(o.rooms, o.hotel);
        EXPECT_EQ(Numbers(query), o.owners) << qPrintable(o.rooms) << o.hotel;
        EXPECT_EQ(Numbers(query, QStringLiteral("RoomNumberKey")), o.keys) << qPrintable(o.rooms) << o.hotel;
    }

    // A follow-up number other than 0 wins and the customer is then ignored, so (6, 1) gives 2 and
    // 3 but not 1. With follow-up 0 the customer decides, and when both are 0 all customers are
    // listed.
    const struct
    {
        int32_t followup;
        int32_t customer;
        QStringList rows;
    } followups[] = {{6, 0, {"2", "3"}}, {6, 1, {"2", "3"}}, {0, 1, {"1"}}, {0, 0, {"1", "2", "3"}}, {8, 0, {}}};
    for (const auto &f : followups) {
        TCustomerFX query;
        query.SelectForFollowupBox(f.followup, f.customer);
        // The selection has no order of its own, and the rows are compared by position.
        query.SetOrderBySQL(QStringLiteral("ORDER BY Customer.CustomerNumber"));
        EXPECT_EQ(Numbers(query), f.rows) << f.followup << f.customer;
    }
    TCustomerFX box;
    box.SelectForFollowupBox(0, 1);
    box.Open();
    TDataSet *data = box.ActiveDataset();
    // First and last name are joined with a blank and trimmed in SQL; PostBy is made the same way
    // from postal code and city.
    EXPECT_EQ(data->FieldByName(QStringLiteral("FullName"))->AsString(), QStringLiteral("Anna Berg"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("PostBy"))->AsString(), QStringLiteral("8000 Aarhus"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("EMail"))->AsString(), QStringLiteral("anna@example.org"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("PhoneNumber"))->AsString(), QStringLiteral("111"));
    // The column list names PhoneNumber in two places, and both count. Reading it by name still
    // gives one value, as both come from the same column.
    EXPECT_EQ(data->FieldCount(), 10) << "PhoneNumber twice";
}

// The lookup keeps one query as a named component of the nexus and gives it a new number at each
// call. The test follows that instance to show that it is closed between calls but stays prepared.
TEST_F(CustomerUpdatesTest, BonusPaymentNumberReusesOnePreparedInstance)
{
    Customer(1, TChosenType::ctCompany, QStringLiteral("BonusPaymentNumber"), QStringLiteral("40"));
    Customer(2, TChosenType::ctCompany, QStringLiteral("BonusPaymentNumber"), QStringLiteral("41"));
    Customer(3, TChosenType::ctCompany);
    const QString name = QStringLiteral("TCustomerFX_GetBonusPaymentNumber");
    // An instance left by another test would make the checks on creation meaningless, so the test
    // stops here if there is one.
    ASSERT_EQ(GetNexus()->FindComponent(name), nullptr);

    EXPECT_EQ(TCustomerFX::GetBonusPaymentNumber(1, 7), 40);
    auto *shared = dynamic_cast<TCustomerFX *>(GetNexus()->FindComponent(name));
    // Also fails when the component exists under this name but is of another class, since
    // dynamic_cast gives null in both cases.
    ASSERT_NE(shared, nullptr);
    // Closed so that the next call can open it with another number, yet still prepared so that the
    // statement is reused.
    EXPECT_FALSE(shared->Active());
    EXPECT_TRUE(shared->Prepared());
    const QStringList statement = shared->SQL().ToStringList();

    Trace().Clear();
    EXPECT_EQ(TCustomerFX::GetBonusPaymentNumber(2, -1), 41);
    // A customer without a bonus payment and an unknown customer both give 0, so a caller can't
    // tell the two apart.
    EXPECT_EQ(TCustomerFX::GetBonusPaymentNumber(3, 7), 0);
    EXPECT_EQ(TCustomerFX::GetBonusPaymentNumber(99, 7), 0);
    EXPECT_EQ(GetNexus()->FindComponent(name), shared);
    EXPECT_FALSE(shared->Active());
    EXPECT_TRUE(shared->Prepared());
    EXPECT_FALSE(shared->SqlChanged()) << "the statement is not built again";
    EXPECT_EQ(shared->SQL().ToStringList(), statement);
    const QString text = "Select BonusPaymentNumber FROM Customer WITH (NOLOCK) \nWHERE "
                         "dbo.Customer.CustomerNumber=:CustomerNumber\nParams: CustomerNumber=";
    // Three calls send three statements that differ in the parameter alone.
    EXPECT_EQ(Statements(true), (QStringList{text + "2", text + "3", text + "99"}));
    // The lookup would keep the instance for further calls. The test frees it so that it doesn't
    // reach into later tests.
    delete shared;
}

} // namespace
