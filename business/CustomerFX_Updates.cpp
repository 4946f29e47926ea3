// The customer flag updates, the methods on an open result and the report and list
// selections.
#include "business/CustomerFX.h"

#include "framework/FolioTypes.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"

#include "schema/tables/CustomerDef.h"

namespace {

// The items of a comma-separated list of numbers, each read as an integer and written back
// as one, so that nothing but numbers reaches the statement. An item that is no integer
// raises the conversion error; an empty list gives an empty text.
QString IntegerList(const QString &AList)
{
    // Splitting an empty text still yields one empty item, which StrToInt would refuse, so the
    // empty list has to leave before the loop.
    if (AList.isEmpty())
        return QString();
    QStringList numbers;
    // Blanks around an item are dropped: "12, 7 ,30" becomes "12,7,30". An empty item in the
    // middle, as in "1,,2", counts as no integer and raises.
    for (const QString &item : AList.split(u','))
        numbers << QString::number(StrToInt(item.trimmed()));
    return numbers.join(u',');
}

// The SQL literal for a flag. AlterAddressHidden needs it twice in one statement, as the new value
// and as the value to compare with.
QString Bit(bool AValue)
{
    return AValue ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// --- flag updates ----------------------------------------------------------------------------

void TCustomerFX::AlterStatus(TXState aState, int32_t aCustomerNumber, int32_t AValue)
{
    // Unlike the two methods below, this one writes no statement text: the change goes through the
    // column properties, with the customer number set before Edit and the new value after it. The
    // query is local to the call, so a result the caller has open on another object keeps its row.
    TCustomerFX query(nullptr, aState);
    query.Properties()->SetCustomerNumber(aCustomerNumber);
    query.Edit();
    query.Properties()->SetMARKASDELETED(AValue);
    query.ExecSQL(false, true);
}

void TCustomerFX::AlterAddressHidden(TXState aState, int32_t aCustomerNumber, bool AValue)
{
    // A locked customer keeps its flag; a null flag counts as 0, so that hiding the address
    // of a customer never set reaches it.
    TCustomerFX query(nullptr, aState);
    // The last condition leaves out a row that already holds the value. With a null flag, hiding
    // compares 0 <> 1 and updates the row, while showing compares 0 <> 0 and leaves the null in
    // place.
    query.WriteOwnStatement({QStringLiteral("UPDATE Customer "), QStringLiteral("SET AddressHidden = ") + Bit(AValue),
                             QStringLiteral("WHERE CustomerNumber NOT IN (SELECT CustomerNumber FROM LOCKEDCUSTOMERS "
                                            "(NOLOCK)) "),
                             QStringLiteral("  AND CustomerNumber = ") + QString::number(aCustomerNumber)
                                 + QStringLiteral(" AND ISNULL(AddressHidden, 0) <> ") + Bit(AValue)});
    query.ExecSQL();
}

void TCustomerFX::AlterNoMandatoryEmail(TXState aState, int32_t aCustomerNumber, bool AValue)
{
    TCustomerFX query(nullptr, aState);
    // There is no test for locked customers and none for the present value here, so the row is
    // written even when the flag does not change.
    query.WriteOwnStatement({QStringLiteral("UPDATE Customer "), QStringLiteral("SET NoMandatoryEmail = ") + Bit(AValue),
                             QStringLiteral("WHERE CustomerNumber = ") + QString::number(aCustomerNumber)});
    query.ExecSQL();
}

// --- on the open result ------------------------------------------------------------------------

QString TCustomerFX::GetFullName(int32_t ASwitchFirstLastAttentionName)
{
    const bool switchNames = ASwitchFirstLastAttentionName != 0;
    const int32_t type = Properties()->CustomerTypeNumber();
    const QString lastName = Properties()->LASTNAME();
    // Only guests and contact persons have a name in two parts. For the other types the last name
    // is returned as stored, so a comma in a company name is never taken for a separator.
    if (type != static_cast<int32_t>(TChosenType::ctGuest) && type != static_cast<int32_t>(TChosenType::ctContactPerson))
        return lastName;
    const QString firstName = Properties()->FIRSTNAME();
    if (firstName.isEmpty()) {
        // A name stored as "family name, given name" in the last name alone.
        const qsizetype comma = lastName.indexOf(u',');
        // Only the first comma separates: "Smith, John" becomes "John Smith". Without the switch,
        // or without a comma, the stored text is returned unchanged.
        if (switchNames && comma >= 0)
            return lastName.mid(comma + 1).trimmed() + u' ' + lastName.left(comma).trimmed();
        return lastName;
    }
    // The switch turns round whichever order the storage gives. Separate fields read "John Smith"
    // without it and "Smith, John" with it, which is the opposite of the single-field case above.
    return switchNames ? lastName + QStringLiteral(", ") + firstName : firstName + u' ' + lastName;
}

QString TCustomerFX::GetAllAsCSV(const QString &AFieldName)
{
    // The loop runs over the whole result and leaves the cursor at its end, so a caller that still
    // needs its current row must move back to it. An empty result gives an empty text. The values
    // are joined without quotes, which suits columns whose values hold no comma, such as numbers.
    TDataSet *data = ActiveDataset();
    QStringList values;
    for (data->First(); !data->Eof(); data->Next())
        values << data->FieldByName(AFieldName)->AsString();
    return values.join(u',');
}

bool TCustomerFX::CanPostLedger(bool CheckDeptorAccount)
{
    // The account is read from the current row, and only when the check is asked for; without the
    // check the answer is true whatever the row holds.
    return !(CheckDeptorAccount && Properties()->DebtorAccount().isEmpty());
}

bool TCustomerFX::CanPostLedger(TResultCodeFolioSet &ResultCodeSet, bool CheckDeptorAccount)
{
    // The set is emptied first so that codes left from an earlier call do not survive. It is
    // therefore empty exactly when the method returns true.
    ResultCodeSet = TResultCodeFolioSet();
    const bool canPost = CanPostLedger(CheckDeptorAccount);
    if (!canPost)
        ResultCodeSet.Include(TResultCodeFolio::rcfPaymentLedgerDebtorAccount);
    return canPost;
}

// --- selections --------------------------------------------------------------------------------

void TCustomerFX::SelectAllActive()
{
    // Clearing comes first, since it would otherwise take the new condition with it. ISNULL lets a
    // customer whose flag was never set count as active.
    ClearSQL(false);
    WhereSQL().Add(QStringLiteral("AND ISNULL(Customer.MarkAsDeleted, 0) = 0"));
}

void TCustomerFX::SelectByCustomerType(TChosenType aCustomerType)
{
    // Nothing is cleared here, so both conditions narrow whatever selection the object already
    // carries.
    WhereSQL().Add(Format(QStringLiteral("AND CustomerTypeNumber = %d"), {static_cast<int32_t>(aCustomerType)}));
    WhereSQL().Add(QStringLiteral("AND MarkAsDeleted = 0"));
}

void TCustomerFX::SelectPrepared()
{
    PrepareStatement();
}

void TCustomerFX::SelectWithCountry()
{
    // The parameter is copied once into a local variable, and the join below refers to that
    // variable. The method gives :CustomerNumber no value; that is left to the caller before
    // opening.
    SelectSQL().Add(*this, QStringLiteral("SelectWithCountry"),
                    QStringLiteral("DECLARE @PkCustomer INT SET @PkCustomer = :CustomerNumber"));
    SelectSQL().Add(QStringLiteral("SELECT Customer.EfMappingRule"));
    SelectSQL().Add(QStringLiteral(", Countries.CountryCode, Countries.CountryNumber, "
                                   "ISNULL(Countries.LanguageCode, 'en') Language"));
    // An inner join: a customer whose country number matches no country gives no row at all, so
    // the 'en' default covers only a country without a language code.
    SelectSQL().Add(QStringLiteral("FROM Countries WITH (NOLOCK) JOIN Customer WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("  ON Customer.CountryNumber = Countries.CountryNumber"));
    SelectSQL().Add(QStringLiteral("    AND Customer.CustomerNumber = @PkCustomer"));
    CreateSQL();
}

void TCustomerFX::SelectWithGeographic()
{
    // The same hint serves both tables. The text pieces around it have no blanks of their own, so
    // they rely on the hint to separate the words.
    const QString hint = GetTableHintSQL();
    SetSelectMode({TSelectMode::smCustom});
    SelectSQL().Clear();
    // The left join repeats a customer for each of its geographic rows. No column of the joined
    // table is selected, so the repeats are identical and DISTINCT folds them into one.
    SelectSQL().Add(QStringLiteral("SELECT DISTINCT Customer.*, dbo.CustomerGeographics(Customer.CustomerNumber) AS "
                                   "CustomerGeographics FROM dbo.Customer")
                    + hint + QStringLiteral("LEFT OUTER JOIN dbo.CustomerGeographic") + hint
                    + QStringLiteral("ON Customer.CustomerNumber=CustomerGeographic.CustomerNumber"));
}

void TCustomerFX::SelectGeographics(const QString &Geographics)
{
    // The list must hold at least one number, because IntegerList turns an empty list into an
    // empty text and SQL Server accepts no empty IN list.
    WhereSQL().Add(QStringLiteral("AND GeographicNumber IN (") + IntegerList(Geographics) + u')');
}

void TCustomerFX::SelectForFollowupBox(int32_t aFollowupNumber, int32_t aCustomerNumber)
{
    // ISNULL keeps a missing first name from making the whole concatenation null, and the trimming
    // then removes the blank left in front of the last name.
    SelectSQL().Add(QStringLiteral("SELECT Customer.Customernumber, Customer.CustomerTypeNumber, "
                                   "RTRIM(LTRIM(ISNULL(Customer.FirstName, '') + ' '+ Customer.LastName)) AS FullName, "));
    SelectSQL().Add(QStringLiteral("  Customer.PhoneNumber, Customer.Address1, Customer.Address2, Customer.Address3, "));
    SelectSQL().Add(
        QStringLiteral("  RTRIM(LTRIM(Customer.ZipCodeOverwrite + ' '+ Customer.CityOverWrite)) AS PostBy, "));
    SelectSQL().Add(QStringLiteral("  Customer.PhoneNumber, MailAddresses.MailAddress EMail "));
    SelectSQL().Add(QStringLiteral("FROM Customer  WITH (NOLOCK) LEFT JOIN MailAddresses WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral(" ON MailAddresses.CustomerNumber = Customer.CustomerNumber AND"));
    // The address type is tested in the join and not in the where part, so a customer without an
    // address of type 0 stays in the list with a null EMail.
    SelectSQL().Add(QStringLiteral("    MailAddresses.MailAddressType = 0"));
    // The follow-up number takes precedence: with 12 and 500 only follow-up 12 is filtered and
    // customer 500 is ignored. When neither is above zero no condition is added. The extra join is
    // appended here because it must follow the finished mail address join.
    if (aFollowupNumber > 0) {
        SelectSQL().Add(QStringLiteral("  JOIN CustomerXTABFollowUP WITH (NOLOCK) on Customer.Customernumber = "
                                       "CustomerXTABFollowUP.Customernumber "));
        WhereSQL().Add(QStringLiteral("AND CustomerXTABFollowUP.FollowupNumber = ") + QString::number(aFollowupNumber));
    } else if (aCustomerNumber > 0) {
        WhereSQL().Add(QStringLiteral("AND Customer.CustomerNumber = ") + QString::number(aCustomerNumber));
    }
}

// The lookups are left joins, so a customer without a segment or a mail address gets null in that
// column. The address type is tested inside its join for the same reason. A customer with several
// addresses of type 0 appears once for each.
void TCustomerFX::SelectForCustomerReport()
{
    // The statement is the query's own text: opening runs it as written.
    WriteOwnStatement({
        QStringLiteral("/*TCustomerFX.SelectForCustomerReport*/"),
        QStringLiteral("SELECT Customer.FirstName, Customer.LastName, "),
        QStringLiteral("  Customer.Address1, Customer.Address2, Customer.Address3, "),
        QStringLiteral("  Customer.CustomerTypeNumber, Customer.CustomerNumber, "),
        QStringLiteral("  Customer.PhoneNumber, Customer.CellPhoneNumber, Customer.FaxNumber, Customer.WWWAddress, "),
        QStringLiteral("  Customer.ZipCodeOverwrite AS ZipCode, Customer.CityOverWrite AS City, Countries.CountryCode, "),
        QStringLiteral("  Segments.Text AS SegmentText, PointOfSales.Text AS POSText, PurposeCodes.Text AS PurposeText, "),
        QStringLiteral("  GuestTypes.Text AS GuesttypeText, MailAddresses.MailAddress AS EMail "),
        QStringLiteral("FROM Customer WITH (NOLOCK) "),
        QStringLiteral("  LEFT JOIN COUNTRIES WITH (NOLOCK) ON Countries.CountryNumber = Customer.CountryNumber "),
        QStringLiteral("  LEFT JOIN SEGMENTS WITH (NOLOCK) ON Segments.Number = Customer.SegmentNumber "),
        QStringLiteral("  LEFT JOIN POINTOFSALES WITH (NOLOCK) ON PointOfSales.Number = Customer.PointOfSaleNumber "),
        QStringLiteral("  LEFT JOIN PURPOSECODES WITH (NOLOCK) ON PurposeCodes.PurposeCodeNumber = "
                       "Customer.PurposeCodeNumber "),
        QStringLiteral("  LEFT JOIN GUESTTYPES WITH (NOLOCK) ON GuestTypes.TypeNumber = Customer.GuestTypeNumber "),
        QStringLiteral("  LEFT JOIN PERSONEL WITH (NOLOCK) ON Customer.SalesManNumber = Personel.UserIDNumber "),
        QStringLiteral("  LEFT JOIN MailAddresses WITH (NOLOCK) ON MailAddresses.CustomerNumber = Customer.CustomerNumber "),
        QStringLiteral("    AND MailAddresses.MailAddressType = 0 "),
        QStringLiteral("WHERE ISNULL(Customer.MarkAsDeleted, 0) = 0 "),
        QStringLiteral("  AND UserTypeNumber IN (1, 2) "),
    });
}

void TCustomerFX::SelectOwnerCustomer(const QString &ARoomNumbers, int32_t aHotelNumber)
{
    // The list is converted before any text is cleared, so a bad item raises while the object's
    // earlier selection is still whole.
    const QString rooms = IntegerList(ARoomNumbers);
    const QString hint = GetTableHintSQL();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT Customer.*, Rooms.Number, Rooms.RoomNumber AS RoomNumberKey FROM dbo.Customer ")
                    + hint);
    SelectSQL().Add(QStringLiteral("INNER JOIN dbo.Rooms ") + hint
                    + QStringLiteral(" ON Rooms.CustomerNumber = Customer.CustomerNumber"));
    WhereSQL().Clear();
    // An empty list means no restriction on rooms, and a negative hotel number none on hotels;
    // hotel 0 is a number like any other. "101, 102" with hotel 2 gives IN (101,102) and
    // HotelNumber = 2.
    if (!rooms.isEmpty())
        WhereSQL().Add(QStringLiteral("AND Rooms.Number IN (") + rooms + u')');
    if (aHotelNumber >= 0)
        WhereSQL().Add(QStringLiteral("AND Rooms.HotelNumber = ") + QString::number(aHotelNumber));
    WhereSQL().Add(QStringLiteral("AND OwnerSettlementType > 0"));
    SetOrderBySQL(QStringLiteral("ORDER BY Rooms.Number"));
}

void TCustomerFX::SelectCustomersByPersonelCount(const QString &APersonelNumbers, bool ANegate)
{
    // Converted first, as in SelectOwnerCustomer, so that a bad item leaves the selection
    // untouched.
    const QString users = IntegerList(APersonelNumbers);
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("Select count(CustomerNumber) as CustomerCount from dbo.Customer ")
                    + GetTableHintSQL());
    WhereSQL().Clear();
    // With "3,5" and ANegate the condition reads "AND Not SalesManNumber in (3,5)". A null
    // SalesManNumber meets neither form, so such customers are in neither count. With an empty
    // list ANegate has no effect and no condition on the salesman is added.
    if (!users.isEmpty())
        WhereSQL().Add(QStringLiteral("AND ") + (ANegate ? QStringLiteral("Not") : QString())
                       + QStringLiteral(" SalesManNumber in (") + users + u')');
}

void TCustomerFX::SelectBonusPayment()
{
    SelectSQL().Clear();
    // Only the select part is replaced; conditions already in WhereSQL stay in force. Column and
    // table names come from the definition, so they follow a change there.
    SelectSQL().Add(QStringLiteral("Select ") + TCustomerDef::BonusPaymentNumber() + QStringLiteral(" FROM ")
                    + TableDef()->TableName() + GetTableHintSQL());
}
