/*
 * Checks how TCustomerFX finds customers through the rows of CustomerLinks, by the rows that come
 * back and in places by the generated SQL. The fixture constructor inserts customers, links and
 * mail addresses before each test body, and the expected lists follow from those rows. A test
 * calls a Select method to set up the query, then reads a column through Values, which opens the
 * query if needed. A link leads from CustomerNumber to CustomerLinkNumber; the methods differ in
 * the end they search, the end they return, and whether they keep customer 22 (deleted) or 23
 * (null flag).
 */
#include "business/CustomerFX.h"

#include "platform/sql/StatementTrace.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The balance of the parentheses of a text, literals left out.
int Balance(const QString &AText)
{
    // Quotes switch literal on and off, so a bracket inside a text is not counted: in "f(')')" the
    // first bracket gives 1, the quoted one is skipped and the last gives 0. A doubled quote
    // switches twice and leaves the state as it was.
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

// Companies with contact persons, customer links both ways and family links:
//   10 Firma A (company) with contact persons 20 Anna Berg, 21 Ole Lund, 22 (deleted) and 23
//      (flag null); 11 Firma B (company);
//   30 Per Hansen (guest) links to 10, 11 links to 30, 22 and 23 (customer links);
//   30 links to 40 and 41 (family links); 41 has a first name of 40 characters.
class CustomerFXLinksTest : public TestDatabaseFixture
{
protected:
    CustomerFXLinksTest()
        : TestDatabaseFixture({QStringLiteral("Customer"), QStringLiteral("CustomerLinks"), QStringLiteral("MailAddresses"),
                               QStringLiteral("Countries")})
    {
        // The number after the customer number is the type that the TChosenType cases filter on:
        // 30, 40 and 41 have type 1, the companies 2 and the contact persons 8. Customer 23 gets a
        // real NULL as its flag, because selections that test for 0 and those that test for 1
        // treat it differently.
        Sql(QStringLiteral(
            "INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, FIRSTNAME, LASTNAME, MARKASDELETED, PHONENUMBER) "
            "VALUES (10, 2, '', 'Firma A', 0, '10'), (11, 2, '', 'Firma B', 0, '11'), (20, 8, 'Anna', 'Berg', 0, '20'), "
            "(21, 8, 'Ole', 'Lund', 0, '21'), (22, 8, 'Gone', 'Away', 1, '22'), (23, 8, 'Null', 'Flag', NULL, '23'), "
            "(30, 1, 'Per', 'Hansen', 0, '30'), (40, 1, 'Kim', 'Hansen', 0, '40'), "
            "(41, 1, 'Abcdefghijklmnopqrstuvwxyz0123456789ABCD', 'Hansen', 0, '41')"));
        // The third argument is the LinkTypeNumber: 1 for a contact person, 0 for a customer link,
        // 2 for a family link. The contact person is the start of the link and the company its
        // target.
        Link(20, 10, 1);
        Link(21, 10, 1);
        Link(22, 10, 1);
        Link(23, 10, 1);
        Link(30, 10, 0);
        Link(11, 30, 0);
        Link(11, 22, 0);
        Link(11, 23, 0);
        Link(30, 40, 2);
        Link(30, 41, 2);
        // Customer 10 has two addresses, so a join that did not settle on one address type would
        // return it twice. Customer 11 has none and shows what a missing address yields.
        Sql(QStringLiteral("INSERT INTO MailAddresses (CustomerNumber, MailAddressType, MailAddress) VALUES "
                           "(10, 0, 'a@firma'), (10, 2, 'invoice@firma'), (20, 0, 'anna@berg')"));
    }

    void Sql(const QString &AText) { m_database.Execute(AText); }
    void Link(int32_t AFrom, int32_t ATo, int32_t AType)
    {
        Sql(QStringLiteral("INSERT INTO CustomerLinks (CustomerNumber, CustomerLinkNumber, LinkTypeNumber) VALUES (%1, %2, %3)")
                .arg(AFrom)
                .arg(ATo)
                .arg(AType));
    }
    // Collects one column as text. An open query is not reopened but read again from its first
    // row, so several columns can be compared from one result; after changing parameters the
    // caller must close the query first.
    static QStringList Values(TCustomerFX &AQuery, const QString &AFieldName, bool ASorted = true)
    {
        if (!AQuery.Active())
            AQuery.Open();
        QStringList values;
        TDataSet *data = AQuery.ActiveDataset();
        for (data->First(); !data->Eof(); data->Next())
            values << data->FieldByName(AFieldName)->AsString();
        // The sort is by text, not by number, so expected lists must be in text order. Pass false
        // for ASorted where the order of the rows is itself under test.
        if (ASorted)
            std::sort(values.begin(), values.end());
        return values;
    }
    // Reads the names from the open dataset and, unlike Values, does not open the query itself.
    static QStringList FieldNames(TCustomerFX &AQuery)
    {
        QStringList names;
        TDataSet *data = AQuery.ActiveDataset();
        for (int i = 0; i < data->FieldCount(); ++i)
            names << data->Fields(i)->FieldName();
        return names;
    }
    static StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }
};

TEST_F(CustomerFXLinksTest, SelectLinkListsTheLinkedCustomers)
{
    // Here the given customer is the start of the link and the target is returned. Customer 0
    // stands for any start, so the four contact person links give 10 four times; the flags of 22
    // and 23 do not matter there, since they are the starts and not the returned customers.
    const struct
    {
        int32_t customer;
        TCustomerLinkType type;
        QStringList found;
    } cases[] = {
        {20, TCustomerLinkType::clContactPerson, {"10"}},
        {0, TCustomerLinkType::clContactPerson, {"10", "10", "10", "10"}},
        {30, TCustomerLinkType::clCustomerLink, {"10"}},
        // A linked customer whose flag is null is left out, as a deleted one.
        {11, TCustomerLinkType::clCustomerLink, {"30"}},
        {30, TCustomerLinkType::clFamilyLink, {"40", "41"}},
    };
    for (const auto &c : cases) {
        TCustomerFX query;
        query.SelectLink(c.customer, c.type);
        EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber")), c.found) << c.customer;
    }
    TCustomerFX family;
    family.SelectLink(30, TCustomerLinkType::clFamilyLink);
    // The first name of 41 is cut to 30 characters, the 26 letters and 0123, before the last name
    // is added.
    EXPECT_EQ(Values(family, QStringLiteral("FullName")),
              (QStringList{"Abcdefghijklmnopqrstuvwxyz0123 Hansen", "Kim Hansen"}));
}

TEST_F(CustomerFXLinksTest, PreparedSelectLinkIsReopenedWithNewCriteria)
{
    TCustomerFX query;
    query.SelectLink();
    // Kept to show that new criteria travel as parameters: the text must be the same after each
    // run.
    const QStringList statement = query.SQL().ToStringList();
    const struct
    {
        int32_t customer;
        int32_t type;
        QStringList found;
    } cases[] = {
        {20, 1, {"10"}},
        {30, 2, {"40", "41"}},
        {11, 0, {"30"}},
        {0, 1, {"10", "10", "10", "10"}},
    };
    for (const auto &c : cases) {
        // Without this, Values would find the query still active and read the rows of the previous
        // case again.
        query.Close();
        query.SetAsInteger(QStringLiteral("CustomerNumber"), c.customer);
        query.SetAsInteger(QStringLiteral("LinkTypeNumber"), c.type);
        EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber")), c.found) << c.customer << "/" << c.type;
        EXPECT_EQ(query.SQL().ToStringList(), statement);
    }
    // The rows above are compared sorted, so the order asked of the server is checked here in the
    // text.
    EXPECT_EQ(statement.last(), QStringLiteral("ORDER BY dbo.Customer.LASTNAME"));
}

TEST_F(CustomerFXLinksTest, LinkListsAndCounts)
{
    {
        TCustomerFX query;
        query.SelectUpLinks(10);
        // Returns the starts of the contact person links to 10. The deleted 22 is left out but 23
        // with its null flag stays, unlike in SelectLink; 30 is missing because its link to 10 is
        // a customer link.
        EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber"), false), (QStringList{"20", "21", "23"}));
        EXPECT_EQ(Values(query, QStringLiteral("FullName")), (QStringList{"Anna Berg", "Null Flag", "Ole Lund"}));
    }
    {
        TCustomerFX query;
        query.SelectLinks(30, TCustomerLinkType::clCustomerLink);
        // Both directions count: 30 links to 10, and 11 links to 30.
        EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber"), false), (QStringList{"10", "11"}));
        // Customer 10 appears once, with its type 0 address and not the invoice one; 11 has no
        // address but keeps its row, with an empty text.
        EXPECT_EQ(Values(query, QStringLiteral("MailAddress"), false), (QStringList{"a@firma", ""}));
        EXPECT_EQ(Values(query, QStringLiteral("FullName"), false), (QStringList{"Firma A", "Firma B"}));
    }
    {
        TCustomerFX query;
        query.SelectLinkTypes(TCustomerLinkType::clContactPerson);
        // Both ends of the contact person links are listed, each customer once, although 10 is the
        // target of four links.
        EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber")), (QStringList{"10", "20", "21", "23"}));
    }
    {
        TCustomerFX query;
        query.SelectLinkedCustomers(30);
        EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber"), false), (QStringList{"10", "11"}));
        // UPLINK tells the direction: 1 when the given customer is the start of the link (30 to
        // 10), 0 when it is the target (11 to 30).
        EXPECT_EQ(Values(query, QStringLiteral("UPLINK"), false), (QStringList{"1", "0"}));
        EXPECT_EQ(Values(query, QStringLiteral("FullName"), false), (QStringList{"Firma A", "Firma B"}));
    }
    {
        TCustomerFX query;
        query.SelectLinkedCustomers(11);
        // Customer 11 also links to 22 and 23, but here the null flag drops a customer just as the
        // deleted one does.
        EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber"), false), (QStringList{"30"}));
        EXPECT_EQ(Values(query, QStringLiteral("UPLINK"), false), (QStringList{"1"}));
    }
    // Customer links are counted in both directions, other types not: 30 has 10 and 11, while its
    // two family links are ignored. Customer 11 gets 1, as 22 and 23 do not count; 20 has just a
    // contact person link, and 99 does not exist.
    const std::pair<int32_t, int32_t> counts[] = {{30, 2}, {11, 1}, {10, 1}, {20, 0}, {99, 0}};
    for (const auto &[customer, count] : counts)
        EXPECT_EQ(TCustomerFX::LinkNumber(customer), count) << customer;
}

TEST_F(CustomerFXLinksTest, LinkSelectionsByDirectionTypeAndOptions)
{
    using Select = std::function<void(TCustomerFX &, TCustomerFieldTypeSet)>;
    // The first case goes from the start of a link to its target, the next ones from target 10
    // back to its starts. SelectCustomersLinkedToMe returns the targets of the links of 11,
    // without 22 but with 23, and ctGuest then drops 23 for its type 8.
    // SelectCustomersLinkedToByMe returns the starts of the links to 30, hence 11 and not 10.
    const struct
    {
        const char *name;
        Select select;
        QStringList found;
    } cases[] = {
        {"my contact persons", [](TCustomerFX &q, TCustomerFieldTypeSet f) { q.SelectMyContactPersons(20, f, {}); }, {"10"}},
        {"my companies",
         [](TCustomerFX &q, TCustomerFieldTypeSet f) { q.SelectMyCompanies(10, f, {}); },
         {"20", "21", "22", "23"}},
        {"my companies, without deleted",
         [](TCustomerFX &q, TCustomerFieldTypeSet f) {
             // Excluding deleted customers removes 22 but keeps 23, so a null flag counts as not
             // deleted here.
             q.SelectMyCompanies(10, f, {TCustomerSelectOption::csoExcludeDeleted});
         },
         {"20", "21", "23"}},
        {"where I am contact person",
         [](TCustomerFX &q, TCustomerFieldTypeSet f) { q.SelectCustomersWhereIAmContactPerson(10, f); },
         {"20", "21", "22", "23"}},
        {"linked to me",
         [](TCustomerFX &q, TCustomerFieldTypeSet f) { q.SelectCustomersLinkedToMe(11, f, TChosenType::ctNotDefined); },
         {"23", "30"}},
        {"linked to me, guests",
         [](TCustomerFX &q, TCustomerFieldTypeSet f) { q.SelectCustomersLinkedToMe(11, f, TChosenType::ctGuest); },
         {"30"}},
        {"linked to by me",
         [](TCustomerFX &q, TCustomerFieldTypeSet f) { q.SelectCustomersLinkedToByMe(30, f, TChosenType::ctDummy); },
         {"11"}},
    };
    for (const auto &c : cases) {
        {
            TCustomerFX query;
            c.select(query, {TCustomerFieldType::cftAll});
            EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber")), c.found) << c.name;
        }
        {
            TCustomerFX query;
            // The fields are named in another order than they appear in the statement, which shows
            // that the column order is fixed. MarkAsDeleted and MemberCardNumber are added without
            // being asked for.
            c.select(query, {TCustomerFieldType::cftEmail, TCustomerFieldType::cftFullName,
                             TCustomerFieldType::cftCustomerNumber});
            EXPECT_EQ(query.SelectSQL().ToStringList().first(),
                      QStringLiteral("SELECT Customer.CustomerNumber, MailAddresses.MailAddress, "
                                     "(LTRIM(IsNull(FirstName,'')+' '+IsNull(LastName,''))) AS FullName,MarkAsDeleted,"
                                     "MemberCardNumber FROM dbo.Customer WITH (NOLOCK) LEFT JOIN MailAddresses WITH (NOLOCK) "))
                << c.name;
            EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber")), c.found) << c.name;
            // The dataset reports MARKASDELETED although the statement spells it MarkAsDeleted, so
            // this list cannot simply be copied from the text above.
            EXPECT_EQ(FieldNames(query), (QStringList{"CustomerNumber", "MailAddress", "FullName", "MARKASDELETED",
                                                      "MemberCardNumber"}))
                << c.name;
        }
        {
            TCustomerFX query;
            c.select(query, {TCustomerFieldType::cftFullName, TCustomerFieldType::cftEmail});
            // Opened by hand, because FieldNames needs an open dataset and CustomerNumber is not
            // among the fields for Values to read.
            query.Open();
            EXPECT_EQ(FieldNames(query), (QStringList{"MailAddress", "FullName", "MARKASDELETED", "MemberCardNumber"}))
                << c.name;
        }
        // Without a field nothing is sent.
        TCustomerFX query;
        // The trace belongs to the connection of the default state and still holds the statements
        // of the earlier queries, so it must be emptied right before the call.
        Trace().Clear();
        EXPECT_EQ(MessageOf([&] { c.select(query, {}); }),
                  QStringLiteral("TCustomerFX.SelectCustomerLinks: At least one field must be chosen."))
            << c.name;
        EXPECT_TRUE(Trace().Entries().isEmpty()) << c.name;
    }
}

// The batch of the link tree: the types in ascending order, the customer as its own root, and
// itself left out of both halves unless asked for.
TEST_F(CustomerFXLinksTest, LinkTreeBatchText)
{
    TCustomerFX query;
    // The types are given as 2 and 0 to show that the text lists them as (0,2). The query is not
    // opened; only the batch is compared.
    query.SelectLinkRecursive(30, {TCustomerLinkType::clFamilyLink, TCustomerLinkType::clCustomerLink}, false);
    const QStringList lines = query.SelectSQL().ToStringList();
    EXPECT_EQ(lines.first(), QStringLiteral("/*TCustomerFX.SelectLinkRecursive*/DECLARE @RootID INT"));
    EXPECT_EQ(lines.last(), QStringLiteral("DROP TABLE #TEMP"));
    // Whole lines are compared, so leading blanks count. The first recursion starts at the links
    // to 30 and walks back to their starts; customers that are no link's target go into #TEMP. If
    // that yields no root, 30 itself is inserted, and the second recursion follows links from
    // start to target.
    for (const char *line : {"  WHERE LinktypeNumber IN (0,2) AND CustomerLinkNumber = 30",
                             "  JOIN CustLink1 CTE1 ON CTE1.CustomerNumber = CL.CustomerLinkNumber",
                             "SELECT CustomerNumber INTO #TEMP from CustLink1",
                             "WHERE CustomerNumber NOT IN (SELECT CustomerLinkNumber FROM CustLink1)",
                             "SELECT @RootID = CustomerNumber FROM #TEMP", "IF ISNULL(@RootID, 0) = 0",
                             "SET @RootID = 30;", "INSERT INTO #TEMP", "VALUES (30);",
                             "  JOIN CustLink2 CTE2 ON CL.CustomerNumber = CTE2.CustomerLinkNumber",
                             "  AND CL2.CustomerLinkNumber <> 30", "  AND C2.CustomerNumber <> 30"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    // Searched in the joined text, since this expression need not fill a line of its own.
    EXPECT_TRUE(lines.join(u'\n').contains(
        QStringLiteral("CASE WHEN C.CustomerNumber = 30 THEN CONVERT(BIT, 1) ELSE CONVERT(BIT, 0) END AS Selected")));

    TCustomerFX with;
    with.SelectLinkRecursive(30, {TCustomerLinkType::clContactPerson}, true);
    const QString text = with.SelectSQL().ToStringList().join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("LinktypeNumber IN (1) AND CustomerLinkNumber = 30")));
    // With the customer included, both conditions that leave it out must be gone from the batch.
    EXPECT_FALSE(text.contains(QStringLiteral("<> 30")));
    EXPECT_EQ(Balance(text), 0);
}

// The link tree on the embedded database: 102 and 104 (deleted) link to 101, 101 and 103 to
// 100; 105 has no links.
TEST_F(CustomerFXLinksTest, LinkTreeFromEveryLevel)
{
    Sql(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, FIRSTNAME, LASTNAME, MARKASDELETED) VALUES "
                       "(100, 2, '', 'Top', 0), (101, 8, 'Mid', 'Dle', 0), (102, 8, 'Lea', 'F', 0), (103, 8, 'Oth', 'Er', NULL), "
                       "(104, 8, 'Del', 'Eted', 1), (105, 1, 'Lo', 'Ne', 0)"));
    Link(101, 100, 1);
    Link(103, 100, 1);
    Link(102, 101, 1);
    Link(104, 101, 1);
    const TCustomerLinkTypes contacts{TCustomerLinkType::clContactPerson};
    // The tree holds what links to the customer, directly or through others, and what can be
    // reached from there. From 101 that is 102 below and 100 above, but not 103, which hangs on
    // 100 by another branch. The deleted 104 is left out, while 103 with its null flag is kept.
    // Customer 105 has no links and is its own root, so leaving it out gives an empty list.
    const struct
    {
        int32_t customer;
        bool include;
        QStringList found;
    } cases[] = {
        {100, true, {"100", "101", "102", "103"}}, {100, false, {"101", "102", "103"}},
        {101, true, {"100", "101", "102"}},        {101, false, {"100", "102"}},
        {102, true, {"100", "101", "102"}},        {102, false, {"100", "101"}},
        {105, true, {"105"}},                      {105, false, {}},
    };
    for (const auto &c : cases) {
        TCustomerFX query;
        query.SelectLinkRecursive(c.customer, contacts, c.include);
        EXPECT_EQ(Values(query, QStringLiteral("CustomerNumber")), c.found) << c.customer << c.include;
        TDataSet *data = query.ActiveDataset();
        EXPECT_EQ(data->FieldByName(QStringLiteral("Selected"))->DataType(), TFieldType::ftBoolean);
        // Just the row of the given customer is marked; when it is left out, no row may be marked.
        for (data->First(); !data->Eof(); data->Next())
            EXPECT_EQ(data->FieldByName(QStringLiteral("Selected"))->AsBoolean(),
                      data->FieldByName(QStringLiteral("CustomerNumber"))->AsInteger() == c.customer)
                << c.customer;
    }
    {
        TCustomerFX query;
        // An empty set of types is accepted here and fails only on Open, with the server's syntax
        // error.
        query.SelectLinkRecursive(101, {}, true);
        const QString message = MessageOf([&] { query.Open(); });
        EXPECT_TRUE(message.contains(QStringLiteral("syntax"))) << message.toStdString();
    }
    // A cycle ends with the server's error; the next call on the same state finds nothing left.
    Link(100, 102, 1);
    {
        TCustomerFX query;
        query.SelectLinkRecursive(100, contacts, true);
        const QString message = MessageOf([&] { query.Open(); });
        EXPECT_TRUE(message.contains(QStringLiteral("The maximum recursion 100 has been exhausted"))) << message.toStdString();
    }
    // Removes just the link that closed the ring, as 100 is the start of no other link. The tree
    // from 101 must then give the same rows as before the error.
    Sql(QStringLiteral("DELETE FROM CustomerLinks WHERE CustomerNumber = 100"));
    TCustomerFX again;
    again.SelectLinkRecursive(101, contacts, true);
    EXPECT_EQ(Values(again, QStringLiteral("CustomerNumber")), (QStringList{"100", "101", "102"}));
}
