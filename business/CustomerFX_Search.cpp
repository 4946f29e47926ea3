/*
 * Prepares the customer search on the instance's own SQL lists, in two alternative ways.
 * SelectSearchResult composes a full SELECT with its joins in SelectSQL, then puts the conditions
 * in WhereSQL: first the fixed ones, then the user's criteria through TSearchConditions. That
 * helper writes to the same list and picks AND, OR or an opening parenthesis from the number of
 * lines already there, so the order of the calls decides the meaning of the statement. Search
 * instead clears both lists and sets up a call of a stored procedure with bound parameters. Either
 * method overwrites what the other left behind.
 */
#include "business/CustomerFX.h"

#include "business/HotelSetupTX.h"

#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"

#include "schema/tables/CustomerDef.h"

namespace {

// The integer a number text stands for; 0 when it is no integer.
int32_t NumberOf(const QString &AText)
{
    // Callers take 0 as "no criterion", so a text such as "12a" drops the number condition instead
    // of failing. " 12 " still gives 12.
    return StrToIntDef(AText.trimmed(), 0);
}

// A name text that is only a wildcard counts as no text.
QString NameText(const QString &AText)
{
    // Just the single character counts: "*" becomes empty and is skipped later by Add, while
    // "*berg" is passed on as it stands.
    return AText == QLatin1String("*") || AText == QLatin1String("%") ? QString() : AText;
}

// Both values mean that the search is not limited to one customer type, so no fixed type condition
// is written for them.
bool IsAnyType(TChosenType AType)
{
    return AType == TChosenType::ctDummy || AType == TChosenType::ctNotDefined;
}

// The condition lines of the customer search. Text criteria join the fixed conditions with
// "AND"; under match mode 1 they form one group "AND (... OR ...)" after them.
class TSearchConditions
{
public:
    // Keeps references to the list and the criteria, so both must outlive this object. Lines that
    // the caller adds straight to the list are counted here too.
    TSearchConditions(TStringList &ALines, const TCustomerSearchCriteria &ACriteria)
        : FLines(ALines), FCriteria(ACriteria)
    {
    }

    // The fixed conditions are in place: what follows are text criteria.
    void SetBase() { FBaseCount = FLines.Count(); }
    int BaseCount() const { return FBaseCount; }
    // Works by counting lines, so a fixed condition added after SetBase would pass for a text
    // criterion.
    bool TextAdded() const { return FLines.Count() > FBaseCount; }

    // The word that joins the next criterion to the list.
    QString Connector() const
    {
        // The answer depends on the current length of the list, so ask for it immediately before
        // adding the line. With no fixed conditions the first criterion starts the clause itself,
        // and no group is opened that would need closing.
        if (FLines.Count() == 0)
            return QStringLiteral("WHERE ");
        if (FCriteria.MatchMode == 0)
            return QStringLiteral("AND ");
        // With two fixed lines under match mode 1, the third line starts with "AND (" and the
        // fourth with "OR ". SelectSearchResult adds the closing parenthesis at the very end.
        return FLines.Count() == FBaseCount ? QStringLiteral("AND (") : QStringLiteral("OR ");
    }

    // The line of one text criterion: a prefix that does not open a parenthesis stands for
    // the connector (and the suffix follows the criterion); otherwise the connector comes first.
    void AddLine(const QString &ACriterion, const QString &ASuffix, const QString &APrefix)
    {
        // A prefix such as "OR (" already holds its joining word, so the connector is left out. In
        // the other branch the suffix is not written: a caller whose prefix is empty or starts
        // with a parenthesis must close its group in the criterion itself or in a later line.
        if (!APrefix.isEmpty() && !APrefix.startsWith(u'('))
            FLines.Add(APrefix + ACriterion + ASuffix);
        else
            FLines.Add(Connector() + APrefix + ACriterion);
    }

    // Nothing for an empty text.
    bool Add(const QString &AColumn, const QString &AText, bool AReplaceSpaces = false,
             const QString &ASuffix = QString(), const QString &APrefix = QString())
    {
        // The result tells the caller whether a line was written, so that follow-up lines and
        // closing parentheses can depend on it.
        if (AText.isEmpty())
            return false;
        AddLine(TString::FormatCriteria(AColumn, AText, AReplaceSpaces), ASuffix, APrefix);
        return true;
    }

    // Whether a name criterion over the type set applies to the searched type.
    bool NameApplies(TChosenTypeSet ATypes) const
    {
        // When one type is searched and a non-empty set lacks it, the name text is left out
        // altogether: with the set {1, 8} and a search for type 2, it adds no condition. An empty
        // set stands for no restriction.
        return IsAnyType(FCriteria.CustomerType) || ATypes.IsEmpty() || ATypes.Contains(FCriteria.CustomerType);
    }

    // The type condition of a name criterion, with the text that closes its group.
    void AddTypeCondition(TChosenTypeSet ATypes, const QString &AClosing)
    {
        QStringList numbers;
        // If the searched type is in the set, the fixed conditions already demand that type, so no
        // numbers are collected and just the closing text remains to be written.
        if (IsAnyType(FCriteria.CustomerType) || !ATypes.Contains(FCriteria.CustomerType)) {
            for (int type = 0; type <= 9; ++type)
                if (ATypes.Contains(static_cast<TChosenType>(type)))
                    numbers << QString::number(type);
        }
        // For an unrestricted search, the set {1, 8} gives "AND Customer.CustomerTypeNumber IN
        // (1,8)" and the set {1} gives "= 1". The closing text is appended to this line because
        // the type condition belongs inside the name's group.
        if (numbers.size() == 1)
            FLines.Add(QStringLiteral("AND Customer.CustomerTypeNumber = ") + numbers.first() + AClosing);
        else if (numbers.size() > 1)
            FLines.Add(QStringLiteral("AND Customer.CustomerTypeNumber IN (") + numbers.join(u',') + u')' + AClosing);
        else if (!AClosing.isEmpty())
            FLines.Add(AClosing);
    }

private:
    TStringList &FLines;
    const TCustomerSearchCriteria &FCriteria;
    int FBaseCount = 0;
};

} // namespace

// Composes the statement without opening it. The parts must agree with each other: a column of an
// optional table needs its join further down, and the room and EAN criteria change both the select
// part and the conditions.
void TCustomerFX::SelectSearchResult(const TCustomerSearchCriteria &ACriteria, const QString &AVisibleFields)
{
    Q_UNUSED(AVisibleFields);
    const TCustomerSearchCriteria &c = ACriteria;
    const QString ownerRoomField = QStringLiteral("OwnerRoomNumber");
    // A negative index means the field is not defined yet. The check lets the search be built
    // repeatedly on one instance without adding the field twice.
    if (TableDef()->Exist(ownerRoomField) < 0) {
        TableDef()->Add(ownerRoomField, TFieldType::ftInteger, 4, false, true, false, 0, 0, QString(), QString(),
                        QString(), QString());
        // Made by the select, not a column of the table.
        TableDef()->GetItem(ownerRoomField)->Original = false;
    }
    const int32_t roomNumber = NumberOf(c.RoomNumber);

    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(QStringLiteral("SELECT "));
    sql.Add(QStringLiteral("  Customer.CustomerNumber, Customer.CustomerTypeNumber, Customer.MarkAsDeleted, Customer.NBDate, "));
    sql.Add(QStringLiteral("  Customer.Title, Customer.FirstName, Customer.LastName, Customer.Address1, Customer.Address2, "
                           "Customer.Address3, "));
    sql.Add(QStringLiteral("  Customer.ZipCodeOverWrite, Customer.CityOverWrite, Customer.CountryNumber, "));
    sql.Add(QStringLiteral("  Customer.PhoneNumber, Customer.CellPhoneNumber, Customer.FaxNumber, Customer.WWWAddress, "));
    sql.Add(QStringLiteral("  Customer.CompanyNumber, Customer.IATANumber, Customer.MemberCardNumber, "
                           "Customer.ExternDebitorNumber, "));
    sql.Add(QStringLiteral("  Customer.FlagA, Customer.FlagB, Customer.FlagC, Customer.FlagD, "));
    sql.Add(QStringLiteral("  Customer.MappedCustomerNumber, Customer.DebtorAccount, "));
    sql.Add(QStringLiteral("  CAST (ISNULL(Customer.CustomerAnonymized, 0) AS BIT) Depersonalised, "));
    sql.Add(QStringLiteral("  MailAddresses.MailAddress, E1.EAN, Customer.HotelNumber"));
    // These aliases rely on the three NoteContents joins below, which are added under the same
    // flag.
    if (c.ShowNotes)
        sql.Add(QStringLiteral(", n1.Contents AS Note1, n2.Contents AS Note2, n3.Contents AS Note3"));
    // Fetched as a subquery with MAX, so several mails to one customer give one date and do not
    // multiply the rows.
    sql.Add(QStringLiteral(", (SELECT MAX(GDPRMailDate) "));
    sql.Add(QStringLiteral("   FROM GDPRMail WITH (NOLOCK) "));
    sql.Add(QStringLiteral("   WHERE GDPRMail.CustomerNumber = Customer.CustomerNumber) AS GDPRMail "));
    if (c.ShowLinkedCompany) {
        sql.Add(QStringLiteral(", (SELECT MAX(CustomerNumber) "));
        sql.Add(QStringLiteral("   FROM CustomerLinks WITH (NOLOCK) "));
        sql.Add(QStringLiteral("   WHERE CustomerLinks.CustomerLinkNumber = Customer.CustomerNumber) AS CustomerNumber_CLs "));
    }
    // Needs the Personel join that the same flag adds below.
    if (c.ShowSalesman)
        sql.Add(QStringLiteral(", Personel.UserIDCode"));

    const int customerType = static_cast<int>(c.CustomerType);
    // For these types the full name is put together from both name columns; the others use
    // LastName alone.
    if (customerType == 1 || customerType == 8 || customerType == 9) {
        sql.Add(QStringLiteral(", CASE"));
        // A NULL first name also ends in the ELSE branch, since NULL <> '' is not true. Without
        // the CASE, joining a NULL with + would normally make the whole name NULL.
        sql.Add(QStringLiteral("  WHEN Customer.FirstName <> '' THEN"));
        // A setting below 1 gives "Anna Berg", 1 or more gives "Berg Anna".
        if (THotelSetupTX::SettingInt(TSetting::hsSearchOrderOnCustomer) < 1)
            sql.Add(QStringLiteral("    Customer.FirstName + ' ' + Customer.LastName"));
        else
            sql.Add(QStringLiteral("    Customer.LastName + ' ' + Customer.FirstName"));
        sql.Add(QStringLiteral("  ELSE Customer.LastName"));
        sql.Add(QStringLiteral("END AS FullName"));
    } else {
        sql.Add(QStringLiteral(", Customer.LastName AS FullName"));
    }

    sql.Add(QStringLiteral(", Segments.Text AS Segments1 "));
    sql.Add(QStringLiteral(", GuestTypes.Text AS GuestTypes1 "));
    sql.Add(QStringLiteral(", PurposeCodes.Text AS Purpose "));
    sql.Add(QStringLiteral(", PointOfSales.Text AS PointOfSale "));
    sql.Add(QStringLiteral(", Countries.CountryCode, Countries.CountryName "));
    sql.Add(QStringLiteral(", SplitBill.Name SplitBill, Ware.WareName Payment "));

    // The hotel name is selected when there is more than one hotel to tell apart. TOP 1 keeps the
    // subquery to a single value for a customer with several rooms.
    if (SharedHotels()->Client()->RecordCount() > 1) {
        sql.Add(QStringLiteral(", (SELECT TOP 1 HTL.LASTNAME "));
        sql.Add(QStringLiteral("   FROM CUSTOMER HTL WITH (NOLOCK) "));
        sql.Add(QStringLiteral("     JOIN ROOMS R WITH (NOLOCK) ON "));
        sql.Add(QStringLiteral("       R.HotelNumber = HTL.HotelNumber AND "));
        sql.Add(QStringLiteral("       R.CustomerNumber = Customer.CustomerNumber) AS HotelName "));
    }

    // Under match mode 0 the room condition is joined with AND, so each hit owns the searched room
    // and its number can be written as a constant. Otherwise a row may match by another criterion,
    // and a room is looked up for it, which need not be the searched one.
    if (roomNumber != 0 && c.MatchMode == 0) {
        sql.Add(Format(QStringLiteral(", %d OwnerRoomNumber "), {roomNumber}));
    } else {
        sql.Add(QStringLiteral(", (SELECT TOP 1 R.NUMBER "));
        sql.Add(QStringLiteral("   FROM ROOMS R (NOLOCK) WHERE R.CustomerNumber = Customer.CustomerNumber) OwnerRoomNumber "));
    }

    sql.Add(QStringLiteral(", InetCustomer.CustomerLogin InetLogin"));
    // The stored password never leaves the table.
    sql.Add(QStringLiteral(", CONVERT(VARCHAR(50), NULL) AS InetPassword"));
    // MIN reduces several matching cards to one value, as a subquery in the select list may return
    // just one. Card links with a non-zero LogNumberDelete are passed over.
    sql.Add(QStringLiteral(", (SELECT MIN(CD.CardString) "));
    sql.Add(QStringLiteral("   FROM CARD CD WITH (NOLOCK) "));
    sql.Add(QStringLiteral("     JOIN CustomerCardXTab CCX WITH (NOLOCK) ON CCX.CustomerNumber = Customer.CustomerNumber "));
    sql.Add(QStringLiteral("       AND CCX.FK_Card = CD.PK_Card AND ISNULL(CCX.LogNumberDelete, 0) = 0 "));
    sql.Add(QStringLiteral("     JOIN CardTypeXTab CTX WITH (NOLOCK) ON CTX.FK_Card = CD.PK_Card "));
    sql.Add(QStringLiteral("     JOIN CardType CT WITH (NOLOCK) ON CT.PK_CardType = CTX.FK_CardType "));
    sql.Add(QStringLiteral("       AND CT.Type IN (2, 12, 14)) AS CardString "));
    // The later of the latest approval and the latest rejection; 1900-01-01 without either.
    sql.Add(QStringLiteral(", (SELECT CASE WHEN ISNULL(MAX(GA.DateApprove), CONVERT(DATETIME, 0)) "));
    sql.Add(QStringLiteral("                  > ISNULL(MAX(GA.DateReject), CONVERT(DATETIME, 0)) "));
    sql.Add(QStringLiteral("             THEN ISNULL(MAX(GA.DateApprove), CONVERT(DATETIME, 0)) "));
    sql.Add(QStringLiteral("             ELSE ISNULL(MAX(GA.DateReject), CONVERT(DATETIME, 0)) END "));
    sql.Add(QStringLiteral("   FROM GDPRApproveCustomerXTab GA WITH (NOLOCK) "));
    sql.Add(QStringLiteral("   WHERE GA.FK_CustomerNumber = Customer.CustomerNumber) AS GDPRAction "));

    sql.Add(QStringLiteral("FROM Customer WITH (NOLOCK) "));
    sql.Add(QStringLiteral("  LEFT JOIN MailAddresses WITH (NOLOCK) ON MailAddresses.CustomerNumber = Customer.CustomerNumber "));
    // The type test belongs to the join. In the WHERE clause it would remove customers without
    // such an address, who now stay with a NULL MailAddress.
    sql.Add(QStringLiteral("    AND MailAddresses.MailAddressType = 0"));
    sql.Add(QStringLiteral("  LEFT JOIN Countries WITH (NOLOCK) ON Countries.CountryNumber = Customer.CountryNumber "));
    sql.Add(QStringLiteral("  LEFT JOIN Segments WITH (NOLOCK) ON Segments.Number = Customer.SegmentNumber "));
    sql.Add(QStringLiteral("  LEFT JOIN GuestTypes WITH (NOLOCK) ON GuestTypes.TypeNumber = Customer.GuestTypeNumber "));
    sql.Add(QStringLiteral("  LEFT JOIN PurposeCodes WITH (NOLOCK) ON PurposeCodes.PurposeCodeNumber = Customer.PurposeCodeNumber "));
    sql.Add(QStringLiteral("  LEFT JOIN PointOfSales WITH (NOLOCK) ON PointOfSales.Number = Customer.PointOfSaleNumber "));
    sql.Add(QStringLiteral("  LEFT JOIN SplitBill WITH (NOLOCK) ON SplitBill.SplitBillNumber = Customer.SplitBillNumber "));
    sql.Add(QStringLiteral("  LEFT JOIN Ware WITH (NOLOCK) ON Ware.WareNumber = Customer.PaymentTypeWareNumber "));
    if (c.ShowNotes) {
        // arg replaces each %1 in the text, so page 2 joins NoteContents as N2 with N2.PageNumber
        // = 2. One join per page keeps the three notes in one row.
        for (int page = 1; page <= 3; ++page)
            sql.Add(QStringLiteral("  LEFT JOIN NoteContents N%1 WITH (NOLOCK) ON N%1.CustomerNumber = Customer.CustomerNumber "
                                   "AND N%1.PageNumber = %1 ")
                        .arg(page));
    }
    // As the test for deleted personnel is part of the join, a customer whose salesman is marked
    // as deleted stays in the result without a UserIDCode.
    if (c.ShowSalesman)
        sql.Add(QStringLiteral("  LEFT JOIN Personel WITH (NOLOCK) ON Customer.SalesmanNumber=Personel.UserIdNumber AND "
                               "IsNull(Personel.MarkAsDeleted,0)=0"));
    sql.Add(QStringLiteral("  LEFT JOIN InetCustomer WITH (NOLOCK) ON InetCustomer.CustomerNumber = Customer.CustomerNumber "));
    sql.Add(QStringLiteral("  LEFT JOIN CustomerEANS E1 WITH (NOLOCK) ON E1.CustomerNumber = Customer.CustomerNumber "));
    // Without an EAN criterion the type 0 entry is shown. With one, all types have to be joined so
    // that the text can match any of them; the condition on E1.EANTYPE below then narrows the rows
    // again.
    if (c.EAN.isEmpty())
        sql.Add(QStringLiteral("    AND E1.EANTYPE = 0"));
    sql.EndUpdate();

    // --- the conditions ---------------------------------------------------------------------
    TStringListFX &where = WhereSQL();
    where.BeginUpdate();
    where.Clear();
    // With anonymized customers included, an anonymized record passes even if it is also marked as
    // deleted. With neither kind included, this line and the next condition both apply.
    if (!c.IncludeDeleted) {
        if (c.IncludeAnonymized)
            where.Add(QStringLiteral("AND (ISNULL(Customer.MarkAsDeleted,0) = 0 OR ISNULL(Customer.CustomerAnonymized,0) <> 0)"));
        else
            where.Add(QStringLiteral("AND (ISNULL(Customer.MarkAsDeleted,0) = 0)"));
    }
    if (!c.IncludeAnonymized)
        where.Add(QStringLiteral("AND (ISNULL(Customer.CustomerAnonymized,0) = 0)"));
    if (!IsAnyType(c.CustomerType))
        where.Add(QStringLiteral("AND Customer.CustomerTypeNumber = ") + QString::number(customerType));
    if (c.ExcludeSalesChannels)
        where.Add(QStringLiteral("AND Customer.CustomerTypeNumber <> ")
                  + QString::number(static_cast<int>(TChosenType::ctSalesChannel)));
    // A condition of the calling program, never a text a user typed.
    if (!c.Criteria.isEmpty())
        where.Add(QStringLiteral("AND ") + c.Criteria);

    // Has to follow the last fixed condition, because SetBase remembers the current line count as
    // the border between the fixed conditions and the text criteria.
    TSearchConditions conditions(where, c);
    conditions.SetBase();

    // The name, and the last and first name: one group when both are searched under match mode 0.
    const QString name = NameText(c.Name);
    const QString lastName = NameText(c.LastName);
    const QString firstName = NameText(c.FirstName);
    // The flags are settled before any line is written, since the parentheses of the name depend
    // on whether a person criterion will follow.
    const bool nameAdded = !name.isEmpty() && conditions.NameApplies(c.NameTypes);
    const bool personAdded = (!lastName.isEmpty() || !firstName.isEmpty()) && conditions.NameApplies(c.PersonTypes);
    // Joined by plain ANDs, the name and the person criteria would both have to match. Pairing
    // them makes either one sufficient.
    const bool paired = c.MatchMode == 0 && nameAdded && personAdded;
    // A paired search builds "AND ((name AND types) OR (last AND first AND types))". The name
    // opens two parentheses and closes one; the person part opens one more and closes two. Under
    // match mode 1 the name gets a single pair, which keeps its type condition out of the
    // surrounding ORs.
    if (nameAdded) {
        QString prefix;
        if (c.MatchMode == 1)
            prefix = QStringLiteral("(");
        else if (paired)
            prefix = QStringLiteral("((");
        conditions.Add(QStringLiteral("Customer.LastName"), name, false, QString(), prefix);
        conditions.AddTypeCondition(c.NameTypes, prefix.isEmpty() ? QString() : QStringLiteral(")"));
    }
    if (personAdded) {
        QString closing;
        // The same text in both fields, ignoring case, is looked for in either column instead of
        // requiring both to match. A search for "berg" and "Berg" thus finds a customer who has it
        // in just one of them.
        if (!lastName.isEmpty() && lastName.compare(firstName, Qt::CaseInsensitive) == 0) {
            conditions.Add(QStringLiteral("Customer.LastName"), lastName, false, QString(),
                           paired ? QStringLiteral("OR ((") : QStringLiteral("(("));
            // The suffix closes the inner group around the two columns, so the type condition that
            // follows applies to both. The outer parenthesis is left to the closing text.
            conditions.Add(QStringLiteral("Customer.FirstName"), lastName, false, QStringLiteral(")"),
                           QStringLiteral("OR "));
            closing = paired ? QStringLiteral("))") : QStringLiteral(")");
        } else if (c.MatchMode == 1) {
            // Last and first name must match together here, although other criteria are joined
            // with OR. If the last name is empty, its Add writes nothing and the first name opens
            // the parenthesis instead.
            conditions.Add(QStringLiteral("Customer.LastName"), lastName, false, QString(), QStringLiteral("("));
            conditions.Add(QStringLiteral("Customer.FirstName"), firstName, false, QString(),
                           lastName.isEmpty() ? QStringLiteral("(") : QStringLiteral("AND "));
            closing = QStringLiteral(")");
        } else if (paired) {
            // "OR (" does not start with a parenthesis, so it replaces the connector and ties this
            // part to the name's still open group. The closing text ends both this group and the
            // outer one.
            conditions.Add(QStringLiteral("Customer.LastName"), lastName, false, QString(), QStringLiteral("OR ("));
            conditions.Add(QStringLiteral("Customer.FirstName"), firstName, false, QString(),
                           lastName.isEmpty() ? QStringLiteral("OR (") : QStringLiteral("AND "));
            closing = QStringLiteral("))");
        } else {
            // No group is needed: each text that is present becomes its own AND line, and an empty
            // one is skipped.
            conditions.Add(QStringLiteral("Customer.LastName"), lastName);
            conditions.Add(QStringLiteral("Customer.FirstName"), firstName);
        }
        conditions.AddTypeCondition(c.PersonTypes, closing);
    }

    // The phone and the mobile number, each in both phone columns, blanks not counted.
    const auto addPhone = [&](const QString &AText) {
        // Under match mode 0 the two columns form a group of their own, "AND (phone OR mobile)".
        // Both calls get the same text, so an empty one skips both lines and leaves no parenthesis
        // open. Otherwise the connector already supplies OR.
        if (c.MatchMode == 0) {
            conditions.Add(QStringLiteral("Customer.PhoneNumber"), AText, true, QString(), QStringLiteral("AND ("));
            conditions.Add(QStringLiteral("Customer.CellPhoneNumber"), AText, true, QStringLiteral(")"),
                           QStringLiteral("OR "));
        } else {
            conditions.Add(QStringLiteral("Customer.PhoneNumber"), AText, true);
            conditions.Add(QStringLiteral("Customer.CellPhoneNumber"), AText, true);
        }
    };
    addPhone(c.Phone);
    // Equal numbers would repeat the same condition. Different ones each get their own, and under
    // match mode 0 both must then be found.
    if (c.Mobile != c.Phone)
        addPhone(c.Mobile);

    const int32_t customerNumber = NumberOf(c.CustomerNumber);
    if (customerNumber != 0) {
        // The exact comparison is written straight to the list, so the connector has to be fetched
        // here. The other branch treats the number as a text criterion.
        if (c.ExactCustomerNumber)
            where.Add(conditions.Connector() + QStringLiteral("Customer.CustomerNumber = ")
                      + QString::number(customerNumber));
        else
            conditions.Add(QStringLiteral("Customer.CustomerNumber"), QString::number(customerNumber));
    }

    bool iataJoined = false;
    if (!c.MemberCard.isEmpty()) {
        const QString card = TString::FormatCriteria(QStringLiteral("UPPER(Customer.MemberCardNumber)"), c.MemberCard, false);
        if (c.MatchMode == 0) {
            // For an undefined customer type, a member card and an IATA number are alternatives:
            // "AND (card OR IATA)". The flag stops the IATA number from being demanded again
            // afterwards.
            iataJoined = !c.IATANumber.isEmpty() && c.CustomerType == TChosenType::ctNotDefined;
            const QString alternative = iataJoined
                ? QStringLiteral(" OR ") + TString::FormatCriteria(QStringLiteral("Customer.IATANumber"), c.IATANumber, false)
                : QString();
            // The closing parenthesis is part of the criterion because AddLine writes no suffix
            // for a prefix that starts with a parenthesis. It also balances the group when there
            // is no IATA alternative.
            conditions.AddLine(card + alternative + u')', QString(), QStringLiteral("("));
        } else {
            conditions.AddLine(card, QString(), QString());
        }
    }
    if (!iataJoined)
        conditions.Add(QStringLiteral("Customer.IATANumber"), c.IATANumber);

    conditions.Add(QStringLiteral("COMPANYNUMBER"), c.CompanyNumber);
    conditions.Add(QStringLiteral("Customer.DebtorAccount"), c.DebtorAccount);
    conditions.Add(QStringLiteral("MailAddresses.MailAddress"), c.MailAddress);
    // The group opened here is closed by the last "))", whose first parenthesis ends the subquery.
    // The lowest matching type is kept: if EANs of types 1 and 3 both match, the type 1 row
    // remains and the customer is not listed for both.
    if (conditions.Add(QStringLiteral("E1.EAN"), c.EAN, false, QString(), QStringLiteral("("))) {
        where.Add(QStringLiteral("AND E1.EANTYPE = (SELECT MIN (EANTYPE) FROM CustomerEANS E2 WITH (NOLOCK)"));
        where.Add(QStringLiteral("  WHERE E2.CustomerNumber = Customer.CustomerNumber AND ")
                  + TString::FormatCriteria(QStringLiteral("E2.EAN"), c.EAN, false) + QStringLiteral("))"));
    }
    // EXISTS tests for the room without joining ROOMS, so it adds no extra rows. The connector is
    // trimmed because the format string supplies the space after it.
    if (roomNumber != 0)
        where.Add(Format(QStringLiteral("%s EXISTS (SELECT 1 FROM ROOMS R WHERE R.NUMBER = %d AND R.CustomerNumber = "
                                        "Customer.CustomerNumber)"),
                         {conditions.Connector().trimmed(), roomNumber}));

    // Closes the group of text criteria opened after the fixed conditions.
    if (c.MatchMode == 1 && conditions.BaseCount() > 0 && conditions.TextAdded())
        where.Add(QStringLiteral(")"));
    where.EndUpdate();
}

// Leaves the search to a stored procedure and passes the criteria as parameters. The statement is
// prepared and filled here but not opened.
void TCustomerFX::Search(TXState aState, uint8_t aIncludeDeleted, uint8_t aIncludeLinkRecords,
                         uint8_t aExcludeSalesChannels, uint8_t aSwitchNameOrder, uint8_t aCustomerType,
                         int32_t aRoomNumber, int32_t aCustomerNumber, const QString &aFirstName,
                         const QString &aLastName, const QString &aPhone, const QString &aMobile,
                         const QString &aMemberCard, const QString &aMemberCardEncrypted, const QString &aIATANumber,
                         const QString &aCompanyNumber, const QString &aDebtorAccount, const QString &aMailAddress,
                         const QString &aEAN, const QString &aCardString, const QString &aCriteria)
{
    // The search runs on this instance's state, whatever state the caller names.
    Q_UNUSED(aState);
    // Conditions or an order left from an earlier search do not fit an EXEC statement, so all
    // three parts are reset first.
    SelectSQL().Clear();
    WhereSQL().Clear();
    SetOrderBySQL(QString());
    // The placeholders are passed to the procedure by position, so their order must follow its
    // declaration. RoomNumber stands before CustomerType here, the reverse of this method's
    // arguments.
    SelectSQL().Add(QStringLiteral(
        "EXEC GettingCustomerSearchResult :IncludeDeleted, :IncludeLinkRecords, :ExcludeSalesChannels, "
        ":SwitchNameOrder,  :RoomNumber, :CustomerType, :CustomerNumber, :FirstName, :LastName, :Phone, :Mobile, "
        ":MemberCard, :MemberCardEncrypted, :IATANumber, :CompanyNumber, :DebtorAccount, :MailAddress, :EAN, "
        ":CardString, :Criteria "));
    // Comes after the text is complete and before the parameters are looked up by name.
    PrepareStatement();

    // These 7 names and the 13 texts below cover the 20 placeholders. Values are bound by name, so
    // the order within the tables is free, but a name must match its placeholder.
    const std::pair<const char *, int32_t> integers[] = {
        {"IncludeDeleted", aIncludeDeleted},   {"IncludeLinkRecords", aIncludeLinkRecords},
        {"ExcludeSalesChannels", aExcludeSalesChannels}, {"SwitchNameOrder", aSwitchNameOrder},
        {"RoomNumber", aRoomNumber},           {"CustomerType", aCustomerType},
        {"CustomerNumber", aCustomerNumber},
    };
    for (const auto &[name, value] : integers)
        ParamByName(QLatin1String(name)).SetAsInteger(value);
    // Holds pointers to the arguments, which avoids copying the strings and is valid because they
    // outlive this call.
    const std::pair<const char *, const QString *> texts[] = {
        {"FirstName", &aFirstName},         {"LastName", &aLastName},
        {"Phone", &aPhone},                 {"Mobile", &aMobile},
        {"MemberCard", &aMemberCard},       {"MemberCardEncrypted", &aMemberCardEncrypted},
        {"IATANumber", &aIATANumber},       {"CompanyNumber", &aCompanyNumber},
        {"DebtorAccount", &aDebtorAccount}, {"MailAddress", &aMailAddress},
        {"EAN", &aEAN},                     {"CardString", &aCardString},
        {"Criteria", &aCriteria},
    };
    for (const auto &[name, value] : texts)
        ParamByName(QLatin1String(name)).SetAsString(*value);
    // The card's identification never shows in a trace or an error text.
    ParamByName(QStringLiteral("CardString")).SetSecret(true);
    // The encrypted form of the member card is marked in the same way as the card string.
    ParamByName(QStringLiteral("MemberCardEncrypted")).SetSecret(true);
}
