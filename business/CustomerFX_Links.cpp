/*
 * Builds the SQL that reads customers through CustomerLinks, whose rows tie the customer in
 * CustomerNumber to the one in CustomerLinkNumber. Matching the given customer on one column
 * returns the customers of the other, so the column decides the direction; some selects cover
 * both. The select methods replace the texts in SelectSQL and WhereSQL and leave opening the query
 * to the caller. The selects after SelectCustomerLinks go through it with a fixed link type and
 * direction. LinkNumber stands apart: it runs its own query and returns a count.
 */
#include "business/CustomerFX.h"

#include "framework/SystemClassComponent.h"

#include "schema/tables/CustomerDef.h"

namespace {

bool IsAnyChosenType(TChosenType AType)
{
    return AType == TChosenType::ctDummy || AType == TChosenType::ctNotDefined;
}

// The enum value is compared with CustomerLinks.LinkTypeNumber, so renumbering TCustomerLinkType
// changes which stored links are found.
int LinkTypeNumber(TCustomerLinkType ALinkType)
{
    return static_cast<int>(ALinkType);
}

// The link types of the set as numbers in ascending order, joined with ",".
QString LinkTypeList(TCustomerLinkTypes ALinkTypes)
{
    QStringList numbers;
    // A link type missing from this list is dropped silently, so a new one has to be added here.
    // An empty set gives an empty string.
    for (TCustomerLinkType type :
         {TCustomerLinkType::clCustomerLink, TCustomerLinkType::clContactPerson, TCustomerLinkType::clFamilyLink})
        if (ALinkTypes.Contains(type))
            numbers << QString::number(LinkTypeNumber(type));
    return numbers.join(u',');
}

// The full name of SelectLink: each part cut to 30 characters.
const QString LinkFullName = QStringLiteral(
    "(CONVERT(VARCHAR, ISNULL(Customer.FirstName, '')) + ' ' + CONVERT(VARCHAR, ISNULL(Customer.LastName, ''))) "
    "AS FullName");

// First name, blank and last name, without a leading blank when there is no first name.
const QString TrimmedFullName =
    QStringLiteral("LTRIM(ISNULL(Customer.FirstName, '') + ' ' + ISNULL(Customer.LastName, '')) AS FullName");

} // namespace

// Returns the customers on the CustomerLinkNumber side. With aCustomerNumber 5 only links whose
// CustomerNumber is 5 count; with 0 or less that condition is left out and the links of all
// customers are taken.
void TCustomerFX::SelectLink(int32_t aCustomerNumber, TCustomerLinkType aLinkType)
{
    const QString hint = GetTableHintSQL();
    SelectSQL().Clear();
    // The hint is joined to the words around it without blanks, so GetTableHintSQL has to bring
    // its own.
    SelectSQL().Add(QStringLiteral("/*") + ClassName() + QStringLiteral(".SelectLink*/ SELECT Customer.CustomerNumber, ")
                    + LinkFullName + QStringLiteral(" FROM dbo.Customer") + hint
                    + QStringLiteral("INNER JOIN dbo.CustomerLinks") + hint
                    + QStringLiteral("ON CustomerLinks.CustomerLinkNumber=Customer.CustomerNumber"));
    WhereSQL().Clear();
    // No WHERE is written here: behind the join, conditions that start with AND continue its ON
    // clause, which for an inner join filters just the same.
    if (aCustomerNumber > 0)
        WhereSQL().Add(QStringLiteral("AND CustomerLinks.CustomerNumber=") + QString::number(aCustomerNumber));
    WhereSQL().Add(QStringLiteral("AND CustomerLinks.LinkTypeNumber=") + QString::number(LinkTypeNumber(aLinkType)));
    WhereSQL().Add(QStringLiteral("AND Customer.MarkAsDeleted <> 1"));
    SetOrderBySQL(QStringLiteral("ORDER BY Customer.LastName"));
}

// The parameter form: the caller sets CustomerNumber and LinkTypeNumber before opening, so one
// prepared statement serves different values.
void TCustomerFX::SelectLink()
{
    const QString linkType = QStringLiteral("LinkTypeNumber");
    // A negative answer means the entry is not there yet; the check keeps a second call on the
    // same object from adding it twice.
    if (TableDef()->Exist(linkType) < 0)
        TableDef()->Add(*TableDef()->GetItem(TCustomerDef::CustomerTypeNumber()), linkType);
    const QString hint = GetTableHintSQL();
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*") + ClassName()
                    + QStringLiteral(".SelectLink*/ DECLARE @CustomerId INT, @LinkTypeId INT"));
    // A NULL customer number becomes 0, and 0 switches off the customer condition below: 0 returns
    // the links of all customers, 5 only those whose CustomerNumber is 5.
    SelectSQL().Add(QStringLiteral("SET @CustomerId = ISNULL(:CustomerNumber, 0) SET @LinkTypeId = :LinkTypeNumber"));
    SelectSQL().Add(QStringLiteral("SELECT Customer.CustomerNumber, ") + LinkFullName
                    + QStringLiteral(", Customer.FirstName, Customer.LastName"));
    SelectSQL().Add(QStringLiteral("FROM dbo.Customer") + hint + QStringLiteral("INNER JOIN dbo.CustomerLinks") + hint
                    + QStringLiteral("ON CustomerLinks.CustomerLinkNumber=Customer.CustomerNumber"));
    SelectSQL().EndUpdate();
    WhereSQL().BeginUpdate();
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("WHERE (@CustomerId = 0 OR CustomerLinks.CustomerNumber= @CustomerId)"));
    WhereSQL().Add(QStringLiteral("  AND CustomerLinks.LinkTypeNumber= @LinkTypeId"));
    WhereSQL().Add(QStringLiteral("  AND Customer.MarkAsDeleted <> 1"));
    WhereSQL().EndUpdate();
    TableDef()->GetItem(TCustomerDef::LASTNAME())->SortNumber = 1;
    PrepareStatement();
}

// Goes against the link: for aCustomerNumber 8 and a link with CustomerNumber 5 and
// CustomerLinkNumber 8 it returns customer 5. Only link type 1 is read.
void TCustomerFX::SelectUpLinks(int32_t aCustomerNumber)
{
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectUpLinks*/SELECT Customer.CustomerNumber, "
                                   "Customer.CustomerTypeNumber, Customer.PhoneNumber, Customer.IATANumber, ")
                    + TrimmedFullName);
    SelectSQL().Add(QStringLiteral("FROM dbo.Customer WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral(
        "  JOIN dbo.CustomerLinks WITH (NOLOCK) ON CustomerLinks.CustomerNumber = Customer.CustomerNumber "));
    SelectSQL().Add(QStringLiteral("WHERE CustomerLinks.LinkTypeNumber = 1 AND CustomerLinks.CustomerLinkNumber = ")
                    + QString::number(aCustomerNumber) + QStringLiteral(" AND ISNULL(Customer.MarkAsDeleted, 0) = 0 "));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
    SetOrderBySQL(QStringLiteral("ORDER BY Customer.CustomerNumber "));
}

namespace {

// One half of the link unions: the customers on the AOwnSide of the links of the type whose
// other side is the customer (every link of the type when ACustomerFilter is false).
void AddLinkHalf(TStrings &ASQL, const QString &AColumns, const QString &AOwnSide, const QString &AOtherSide,
                 int32_t aCustomerNumber, bool ACustomerFilter, int ALinkType)
{
    ASQL.Add(QStringLiteral("SELECT ") + AColumns);
    ASQL.Add(QStringLiteral("FROM dbo.Customer WITH (NOLOCK) "));
    ASQL.Add(QStringLiteral("  JOIN dbo.CustomerLinks WITH (NOLOCK) ON CustomerLinks.") + AOwnSide
             + QStringLiteral(" = Customer.CustomerNumber "));
    // The address type is tested in the ON clause, since in the WHERE it would remove customers
    // without a mail address of type 0. Two different addresses of that type give a customer two
    // rows.
    ASQL.Add(QStringLiteral("  LEFT JOIN MailAddresses WITH (NOLOCK) ON MailAddresses.CustomerNumber = "
                            "Customer.CustomerNumber AND MailAddresses.MailAddressType = 0 "));
    QString condition = QStringLiteral("WHERE CustomerLinks.LinkTypeNumber = ") + QString::number(ALinkType);
    if (ACustomerFilter)
        condition += QStringLiteral(" AND CustomerLinks.") + AOtherSide + QStringLiteral(" = ")
                     + QString::number(aCustomerNumber);
    // ISNULL lets a customer whose MarkAsDeleted is NULL count as not deleted.
    ASQL.Add(condition + QStringLiteral(" AND ISNULL(Customer.MarkAsDeleted, 0) = 0 "));
}

} // namespace

// Finds partners in either direction. For customer 5 the first half turns a link from 8 to 5 into
// customer 8, the second does the same for a link from 5 to 8. UNION merges equal rows, so a
// partner linked both ways is not listed twice.
void TCustomerFX::SelectLinks(int32_t aCustomerNumber, TCustomerLinkType aLinkType)
{
    // The order of a union names a column of its result, so the number carries its name.
    const QString columns = QStringLiteral(
        "Customer.CustomerNumber AS CustomerNumber, Customer.CustomerTypeNumber, Customer.PhoneNumber, "
        "Customer.CellPhoneNumber, "
        "Customer.Title, Customer.FaxNumber, Customer.IATANumber, Customer.MemberCardNumber, Customer.FlagD, ")
        + TrimmedFullName + QStringLiteral(", MailAddresses.MailAddress ");
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectLinks*/"));
    AddLinkHalf(SelectSQL(), columns, QStringLiteral("CustomerNumber"), QStringLiteral("CustomerLinkNumber"),
                aCustomerNumber, true, LinkTypeNumber(aLinkType));
    SelectSQL().Add(QStringLiteral("UNION "));
    AddLinkHalf(SelectSQL(), columns, QStringLiteral("CustomerLinkNumber"), QStringLiteral("CustomerNumber"),
                aCustomerNumber, true, LinkTypeNumber(aLinkType));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
    SetOrderBySQL(QStringLiteral("ORDER BY CustomerNumber "));
}

// Lists the customers on both sides of all links of the type. A link from 5 to 8 yields 5 in the
// first half and 8 in the second, and UNION keeps a customer with many links from repeating.
void TCustomerFX::SelectLinkTypes(TCustomerLinkType aLinkType)
{
    const QString columns = QStringLiteral(
        "Customer.CustomerNumber, Customer.CustomerTypeNumber, Customer.PhoneNumber, Customer.IATANumber, "
        "Customer.MemberCardNumber, Customer.FaxNumber, ")
        + TrimmedFullName + QStringLiteral(", MailAddresses.MailAddress, Customer.FlagD ");
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectLinkTypes*/"));
    AddLinkHalf(SelectSQL(), columns, QStringLiteral("CustomerNumber"), QString(), 0, false, LinkTypeNumber(aLinkType));
    SelectSQL().Add(QStringLiteral("UNION "));
    AddLinkHalf(SelectSQL(), columns, QStringLiteral("CustomerLinkNumber"), QString(), 0, false,
                LinkTypeNumber(aLinkType));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
    SetOrderBySQL(QString());
}

// Reads both directions with an OR in the join, and UPLINK tells them apart. For customer 5 a link
// from 5 to 8 returns customer 8 with UPLINK 1, a link from 3 to 5 returns customer 3 with UPLINK
// 0. A partner linked both ways appears twice, once with each value.
void TCustomerFX::SelectLinkedCustomers(int32_t aCustomerNumber)
{
    const QString number = QString::number(aCustomerNumber);
    const QString linkType = QString::number(LinkTypeNumber(TCustomerLinkType::clCustomerLink));
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectLinkedCustomers*/SELECT "));
    SelectSQL().Add(QStringLiteral("  CASE WHEN CustomerLinks.CustomerNumber = ") + number
                    + QStringLiteral(" THEN 1 ELSE 0 END AS UPLINK, "));
    SelectSQL().Add(QStringLiteral("  LTRIM(RTRIM(ISNULL(Customer.FirstName, '') + ' ' + ISNULL(Customer.LastName, ''))) "
                                   "AS FullName, "));
    SelectSQL().Add(QStringLiteral("  Customer.CustomerTypeNumber, Customer.CustomerNumber, Customer.Address1, "
                                   "Customer.ZipCodeOverWrite, Customer.CityOverWrite "));
    SelectSQL().Add(QStringLiteral("FROM dbo.Customer WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral("  JOIN dbo.CustomerLinks WITH (NOLOCK) ON (CustomerLinks.CustomerNumber = ") + number
                    + QStringLiteral(" AND CustomerLinks.CustomerLinkNumber = Customer.CustomerNumber) "));
    SelectSQL().Add(QStringLiteral("    OR (CustomerLinks.CustomerLinkNumber = ") + number
                    + QStringLiteral(" AND CustomerLinks.CustomerNumber = Customer.CustomerNumber) "));
    SelectSQL().Add(QStringLiteral("WHERE CustomerLinks.LinkTypeNumber = ") + linkType
                    + QStringLiteral(" AND Customer.MarkAsDeleted = 0 "));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
    SetOrderBySQL(QStringLiteral("ORDER BY Customer.CustomerNumber "));
}

// Collects the tree of links around one customer: climb to the top customers, descend from them,
// return everyone found. With links 1 to 2, 2 to 3 and 1 to 4, customer 3 leads up to 1 and down
// to 2, 3 and 4, so 1, 2, 3 and 4 are returned, without 3 if AIncludeCustomer is false. aLinkTypes
// must not be empty, because IN () is not valid SQL.
void TCustomerFX::SelectLinkRecursive(int32_t aCustomerNumber, TCustomerLinkTypes aLinkTypes, bool AIncludeCustomer)
{
    const QString types = LinkTypeList(aLinkTypes);
    const QString number = QString::number(aCustomerNumber);
    // Builds both halves of the final UNION, which keeps their columns alike. %1 becomes the table
    // alias and %2 the customer number.
    const auto columns = [&number](const QString &C) {
        return QStringLiteral("SELECT %1.CustomerNumber, %1.CustomerTypeNumber, %1.PhoneNumber, %1.CellPhoneNumber, "
                              "%1.FirstName, %1.LastName, %1.Title, %1.FaxNumber, %1.IATANumber, %1.MemberCardNumber, "
                              "%1.FlagD, %1.Address1, %1.Address2, %1.Address3, %1.ZipCodeOverwrite, %1.CityOverWrite, "
                              "CO.CountryCode, CO.CountryName, "
                              "(ISNULL(%1.FirstName, '') + ' ' + ISNULL(%1.LastName, '')) AS FullName, "
                              "M.MailAddress, CASE WHEN %1.CustomerNumber = %2 THEN CONVERT(BIT, 1) ELSE CONVERT(BIT, 0) "
                              "END AS Selected")
            .arg(C, number);
    };
    const auto joins = [](const QString &C) {
        return QStringList{
            QStringLiteral("  LEFT JOIN Countries CO WITH (NOLOCK) ON CO.CountryNumber = %1.CountryNumber").arg(C),
            QStringLiteral("  LEFT JOIN MailAddresses M WITH (NOLOCK) ON M.CustomerNumber = %1.CustomerNumber "
                           "AND M.MailAddressType = 0")
                .arg(C)};
    };

    QStringList lines;
    lines << QStringLiteral("/*TCustomerFX.SelectLinkRecursive*/DECLARE @RootID INT");
    // Climbs: starts with the links that end at the customer, then repeatedly adds those that end
    // at a CustomerNumber already found. Customer 3 gives 2 to 3, then 1 to 2. The links must not
    // form a ring, as the recursion then only stops at SQL Server's limit, with an error.
    lines << QStringLiteral("WITH CustLink1 (CustomerNumber, CustomerLinkNumber) AS (");
    lines << QStringLiteral("  SELECT CustomerNumber, CustomerLinkNumber FROM customerlinks WITH (NOLOCK)");
    lines << QStringLiteral("  WHERE LinktypeNumber IN (%1) AND CustomerLinkNumber = %2").arg(types, number);
    lines << QStringLiteral("  UNION ALL");
    lines << QStringLiteral("  SELECT CL.CustomerNumber, CL.CustomerLinkNumber FROM customerlinks CL WITH (NOLOCK)");
    lines << QStringLiteral("  JOIN CustLink1 CTE1 ON CTE1.CustomerNumber = CL.CustomerLinkNumber");
    lines << QStringLiteral("  WHERE CL.LinktypeNumber IN (%1))").arg(types);
    lines << QStringLiteral("SELECT CustomerNumber INTO #TEMP from CustLink1");
    // A top is a CustomerNumber that no climbed link points to. In the example 2 and 1 were found,
    // 3 and 2 are pointed to, so 1 remains.
    lines << QStringLiteral("WHERE CustomerNumber NOT IN (SELECT CustomerLinkNumber FROM CustLink1)");
    lines << QStringLiteral("SELECT @RootID = CustomerNumber FROM #TEMP");
    lines << QStringLiteral("IF ISNULL(@RootID, 0) = 0");
    lines << QStringLiteral("SET @RootID = %1;").arg(number);
    lines << QStringLiteral("INSERT INTO #TEMP");
    lines << QStringLiteral("VALUES (%1);").arg(number);
    // Descends from the customers in #TEMP, following each CustomerLinkNumber to the links that
    // leave it. This also reaches branches the climb never touched, such as 4 below 1.
    lines << QStringLiteral("WITH CustLink2 (CustomerNumber, CustomerLinkNumber) AS (");
    lines << QStringLiteral("  SELECT CL.CustomerNumber, CL.CustomerLinkNumber FROM customerlinks CL WITH (NOLOCK)");
    lines << QStringLiteral("  JOIN #TEMP T ON T.CustomerNumber = CL.CustomerNumber");
    lines << QStringLiteral("  WHERE CL.LinktypeNumber IN (%1)").arg(types);
    lines << QStringLiteral("  UNION ALL");
    lines << QStringLiteral("  SELECT CL.CustomerNumber, CL.CustomerLinkNumber FROM customerlinks CL WITH (NOLOCK)");
    lines << QStringLiteral("  JOIN CustLink2 CTE2 ON CL.CustomerNumber = CTE2.CustomerLinkNumber");
    lines << QStringLiteral("  WHERE CL.LinktypeNumber IN (%1))").arg(types);
    lines << columns(QStringLiteral("C"));
    lines << QStringLiteral("FROM CustLink2 CL2 JOIN Customer C WITH (NOLOCK) ON C.CustomerNumber = CL2.CustomerLinkNumber");
    lines << joins(QStringLiteral("C"));
    lines << QStringLiteral("WHERE ISNULL(C.MarkAsDeleted, 0) = 0");
    if (!AIncludeCustomer)
        lines << QStringLiteral("  AND CL2.CustomerLinkNumber <> %1").arg(number);
    // The first half returns only customers a link points to, so the starting points in #TEMP are
    // added here. UNION drops the repeats of those reached along several paths.
    lines << QStringLiteral("UNION");
    lines << columns(QStringLiteral("C2"));
    lines << QStringLiteral("FROM Customer C2 WITH (NOLOCK) JOIN #TEMP T2 ON T2.CustomerNumber = C2.CustomerNumber");
    lines << joins(QStringLiteral("C2"));
    lines << QStringLiteral("WHERE ISNULL(C2.MarkAsDeleted, 0) = 0");
    if (!AIncludeCustomer)
        lines << QStringLiteral("  AND C2.CustomerNumber <> %1").arg(number);
    // SELECT INTO fails when #TEMP still exists, so the batch removes it for the next run on the
    // same connection.
    lines << QStringLiteral("DROP TABLE #TEMP");

    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    for (const QString &line : std::as_const(lines))
        SelectSQL().Add(line);
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
    SetOrderBySQL(QString());
}

// Shared by the five selects that follow. Without AReverse ACustNo is matched with CustomerNumber
// and the customers in CustomerLinkNumber are returned; with it the sides swap. For a link from 5
// to 8, ACustNo 5 gives 8, and ACustNo 8 with AReverse gives 5.
void TCustomerFX::SelectCustomerLinks(int32_t ACustNo, TCustomerLinkType ALinkType, bool AReverse,
                                      TCustomerFieldTypeSet AFieldSet, TChosenType ACustType,
                                      TCustomerSelectOptionSet AOptions)
{
    QString columns;
    if (AFieldSet.Contains(TCustomerFieldType::cftAll)) {
        columns = QStringLiteral("Customer.*, MailAddresses.MailAddress ");
    } else {
        // The columns come out in the order of this table. A field type without a row here is
        // ignored, and a set with nothing else ends in the exception.
        static const std::pair<TCustomerFieldType, const char *> order[] = {
            {TCustomerFieldType::cftCustomerNumber, "Customer.CustomerNumber"},
            {TCustomerFieldType::cftPhoneNumber, "Customer.PhoneNumber"},
            {TCustomerFieldType::cftFaxNumber, "Customer.FaxNumber"},
            {TCustomerFieldType::cftEmail, "MailAddresses.MailAddress"},
            {TCustomerFieldType::cftFullName, "(LTRIM(IsNull(FirstName,'')+' '+IsNull(LastName,''))) AS FullName"},
            {TCustomerFieldType::cftFirstName, "Customer.FirstName"},
            {TCustomerFieldType::cftLastName, "Customer.LastName"},
            {TCustomerFieldType::cftCustomerType, "Customer.CustomerTypeNumber"},
            {TCustomerFieldType::cftTitle, "Customer.Title"},
            {TCustomerFieldType::cftCellPhoneNumber, "Customer.CellPhoneNumber"},
        };
        QStringList chosen;
        for (const auto &[field, column] : order)
            if (AFieldSet.Contains(field))
                chosen << QLatin1String(column);
        // Thrown before any SQL text is touched, so the object keeps its previous statement.
        if (chosen.isEmpty())
            throw EOrvantaException(ClassName(), QStringLiteral("SelectCustomerLinks"),
                                    QStringLiteral("At least one field must be chosen."));
        columns = chosen.join(QStringLiteral(", "));
    }
    columns += QStringLiteral(",MarkAsDeleted,MemberCardNumber");

    const QString hint = GetTableHintSQL();
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT ") + columns
                    + QStringLiteral(" FROM dbo.Customer WITH (NOLOCK) LEFT JOIN MailAddresses WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral(" ON MailAddresses.CustomerNumber = Customer.CustomerNumber AND"));
    SelectSQL().Add(QStringLiteral("    MailAddresses.MailAddressType = 0"));
    // The AND lines from here on extend the ON clause of the CustomerLinks join and must follow
    // it. An inner join filters there as in a WHERE, so WhereSQL stays empty.
    if (!AReverse) {
        SelectSQL().Add(QStringLiteral("  JOIN dbo.CustomerLinks") + hint
                        + QStringLiteral("ON CustomerLinks.CustomerLinkNumber=Customer.CustomerNumber"));
        // In this direction 0 or less takes the links of all customers; the reverse direction
        // always compares with ACustNo.
        if (ACustNo > 0)
            SelectSQL().Add(QStringLiteral("AND CustomerLinks.CustomerNumber=") + QString::number(ACustNo));
    } else {
        SelectSQL().Add(QStringLiteral("  JOIN dbo.CustomerLinks") + hint
                        + QStringLiteral("ON CustomerLinks.CustomerNumber=Customer.CustomerNumber"));
        SelectSQL().Add(QStringLiteral("AND CustomerLinks.CustomerLinkNumber=") + QString::number(ACustNo));
    }
    SelectSQL().Add(QStringLiteral("AND CustomerLinks.LinkTypeNumber=") + QString::number(LinkTypeNumber(ALinkType)));
    if (!IsAnyChosenType(ACustType))
        SelectSQL().Add(QStringLiteral("AND Customer.CustomerTypeNumber=") + QString::number(static_cast<int>(ACustType)));
    // Without this option deleted customers are returned too, and MarkAsDeleted, which is always
    // selected, tells them apart.
    if (AOptions.Contains(TCustomerSelectOption::csoExcludeDeleted))
        SelectSQL().Add(QStringLiteral("AND ISNULL(Customer.MarkAsDeleted, 0) = 0"));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
}

void TCustomerFX::SelectCustomersLinkedToMe(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet, TChosenType aCustType)
{
    SelectCustomerLinks(aCustNo, TCustomerLinkType::clCustomerLink, false, aFieldSet, aCustType,
                        {TCustomerSelectOption::csoExcludeDeleted});
}

// Runs the links of SelectCustomersLinkedToMe backwards: for aCustNo 8 a link from 5 to 8 returns
// customer 5.
void TCustomerFX::SelectCustomersLinkedToByMe(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet, TChosenType aCustType)
{
    SelectCustomerLinks(aCustNo, TCustomerLinkType::clCustomerLink, true, aFieldSet, aCustType,
                        {TCustomerSelectOption::csoExcludeDeleted});
}

// The contact persons stand in CustomerLinkNumber, aCustNo in CustomerNumber. Deleted ones are
// left out only if aOptions asks for it.
void TCustomerFX::SelectMyContactPersons(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet,
                                         TCustomerSelectOptionSet aOptions)
{
    SelectCustomerLinks(aCustNo, TCustomerLinkType::clContactPerson, false, aFieldSet, TChosenType::ctNotDefined,
                        aOptions);
}

// Here aCustNo is the contact person, matched with CustomerLinkNumber, and the customers in
// CustomerNumber are returned.
void TCustomerFX::SelectMyCompanies(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet, TCustomerSelectOptionSet aOptions)
{
    SelectCustomerLinks(aCustNo, TCustomerLinkType::clContactPerson, true, aFieldSet, TChosenType::ctNotDefined,
                        aOptions);
}

// Like SelectMyCompanies with no options, so customers marked deleted are included.
void TCustomerFX::SelectCustomersWhereIAmContactPerson(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet)
{
    SelectCustomerLinks(aCustNo, TCustomerLinkType::clContactPerson, true, aFieldSet, TChosenType::ctNotDefined, {});
}

// Adds two counts of links of type 0, one per direction. For customer 5 the links 5 to 8 and 9 to
// 5 give 1 + 1 = 2, and a partner linked both ways counts twice. Links count only while the
// customer at the other end has MarkAsDeleted 0.
int32_t TCustomerFX::LinkNumber(int32_t aCustomerNumber)
{
    const QString number = QString::number(aCustomerNumber);
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("/*TCustomerFX.LinkNumber*/SELECT "));
    query.SQL().Add(QStringLiteral("  (SELECT COUNT(*) FROM CustomerLinks CL WITH (NOLOCK) "));
    query.SQL().Add(QStringLiteral("     JOIN Customer C WITH (NOLOCK) ON C.CustomerNumber = CL.CustomerLinkNumber "));
    query.SQL().Add(QStringLiteral("   WHERE CL.CustomerNumber = ") + number
                    + QStringLiteral(" AND CL.LinkTypeNumber = 0 AND C.MarkAsDeleted = 0) "));
    query.SQL().Add(QStringLiteral("+ (SELECT COUNT(*) FROM CustomerLinks CL WITH (NOLOCK) "));
    query.SQL().Add(QStringLiteral("     JOIN Customer C WITH (NOLOCK) ON C.CustomerNumber = CL.CustomerNumber "));
    query.SQL().Add(QStringLiteral("   WHERE CL.CustomerLinkNumber = ") + number
                    + QStringLiteral(" AND CL.LinkTypeNumber = 0 AND C.MarkAsDeleted = 0) "));
    query.SQL().Add(QStringLiteral(" NUMBER "));
    query.Open();
    if (query.IsEmpty() || query.Fields(0)->IsNull())
        return 0;
    return query.Fields(0)->AsInteger();
}
