/*
 * Builds the customer selections and writes for contact persons, GDPR reporting, member cards and
 * the Calverin table. The Select methods put their SQL into the object they are called on and
 * leave the opening to the caller, so texts left by an earlier selection have to be cleared first.
 * TarnveldInsert and TarnveldUpdate also use the object itself: they reset it, set its fields and
 * execute. The lookups and AlterGDPRMailBlocked run on a query of their own, which leaves the
 * caller's fields and SQL alone. Where a lookup returns a number, FirstRowInteger turns a missing
 * row or a null into the default that method has chosen.
 */
#include "business/CustomerFX.h"
#include "business/CustomerKL.h"
#include "business/HotelSetupTX.h"
#include "business/IdentityFX.h"
#include "business/PointOfSalesFX.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"

#include "schema/tables/CustomerDef.h"

#include <memory>

namespace {

// The phone number as the contact-person import stores it.
QString ImportedPhone(const QString &APhoneNumber)
{
    // A longer number is cut after 30 characters and a shorter one passes unchanged. Insert and
    // update both come through here, so one number is stored the same way by either.
    return APhoneNumber.left(30);
}

bool IsTrueText(const QString &AText)
{
    // Any other text, the empty one included, counts as false. SelectContactPersonsTarnveld writes
    // the same words, 'True' and 'False', into its Deleted column.
    return AText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// The point of sale of an imported contact person: the one named by the text; else, when
// asked for, the hotel's default; else none is written.
void SetImportedPointOfSale(TCustomerFX &AQuery, const QString &aPOS, bool aUseDefaultPOS)
{
    // A negative result means that the text named no point of sale. Zero is a usable number and is
    // written. With a negative result and aUseDefaultPOS off, the field is not set at all, so an
    // update leaves the stored point of sale as it was.
    const int32_t pointOfSale = TPointOfSalesFX::GetNumberFromText(aPOS);
    if (pointOfSale >= 0)
        AQuery.SetAsInteger(TCustomerDef::PointOfSaleNumber(), pointOfSale);
    else if (aUseDefaultPOS)
        AQuery.SetAsInteger(TCustomerDef::PointOfSaleNumber(), THotelSetupTX::SettingInt(TSetting::hsDefaultPOS));
}

// The first row's integer of an opened data set; ADefault without a row or for null.
int32_t FirstRowInteger(TDataSet &AData, const QString &AFieldName, int32_t ADefault)
{
    if (AData.IsEmpty())
        return ADefault;
    TField *field = AData.FieldByName(AFieldName);
    // The null test matters for aggregates: MAX over an empty table returns one row holding null,
    // so GetMaxCustomerNumber gets its 0 from here and not from the IsEmpty test above.
    return field->IsNull() ? ADefault : field->AsInteger();
}

} // namespace

// --- contact persons of the corporate customer ---------------------------------------------------

void TCustomerFX::SelectAllContactPersons()
{
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectAllContactPersons*/SELECT CustomerNumber, "
                                   "(FirstName + ' ' + Lastname) AS Fullname, PhoneNumber, FaxNumber, "
                                   "MemberCardNumber, FlagD "));
    SelectSQL().Add(QStringLiteral("FROM Customer WITH (NOLOCK) "));
    SelectSQL().EndUpdate();
    WhereSQL().BeginUpdate();
    WhereSQL().Clear();
    // The conditions start with AND, so they rely on a WHERE clause having been opened in front of
    // them. SelectContactPersonsTarnveld instead writes its own WHERE into the select text.
    WhereSQL().Add(QStringLiteral("AND CustomerTypeNumber = ")
                   + QString::number(static_cast<int>(TChosenType::ctContactPerson)));
    // ISNULL makes a flag that was never written count as 0, so rows with null or 0 stay and
    // marked rows drop out.
    WhereSQL().Add(QStringLiteral("AND ISNULL(MarkAsDeleted, 0) = 0"));
    WhereSQL().EndUpdate();
}

// The whole statement, its WHERE included, goes into SelectSQL, and WhereSQL is emptied so that
// conditions from an earlier selection are not added to it. Unlike SelectAllContactPersons, this
// selection keeps deleted contact persons and reports them through the Deleted column.
void TCustomerFX::SelectContactPersonsTarnveld()
{
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectTarnveld*/ "));
    SelectSQL().Add(QStringLiteral("SELECT C.EXTERNALID, C.FIRSTNAME, C.MIDDLENAME, C.LASTNAME, C.PHONENUMBER, "
                                   "M.MAILADDRESS, P.TEXT, "));
    SelectSQL().Add(QStringLiteral("CASE WHEN ISNULL(C.MARKASDELETED, 0) = 0 THEN 'False' ELSE 'True' END AS Deleted "));
    SelectSQL().Add(QStringLiteral("FROM Customer C WITH (NOLOCK) "));
    // The address type is tested in the join and not in the WHERE clause, where it would drop
    // contact persons without such an address. A person with two addresses of type 0 comes back as
    // two rows.
    SelectSQL().Add(QStringLiteral("  LEFT JOIN MailAddresses M WITH (NOLOCK) ON M.CustomerNumber = C.CustomerNumber "
                                   "AND M.MailAddressType = 0 "));
    SelectSQL().Add(QStringLiteral("  LEFT JOIN PointOfSales P WITH (NOLOCK) ON P.NUMBER = C.POINTOFSALENUMBER "));
    SelectSQL().Add(QStringLiteral("WHERE C.CustomerTypeNumber = ")
                    + QString::number(static_cast<int>(TChosenType::ctContactPerson)));
    // Null and empty keys are both excluded by the one comparison, so the result holds contact
    // persons that carry an ExternalID.
    SelectSQL().Add(QStringLiteral("  AND ISNULL(C.EXTERNALID, '') <> ''"));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
}

// Adds a contact person under a newly drawn customer number. It does not look for an existing row
// with the same aExternalID, so the caller must already know that the person is new;
// TarnveldUpdate handles the known ones.
void TCustomerFX::TarnveldInsert(const QString &aExternalID, const QString &aFirstName, const QString &aMiddlename,
                                 const QString &aLastName, const QString &aPhoneNumber, const QString &aPOS,
                                 const QString &aDeleted, bool aUseDefaultPOS)
{
    Reset();
    Insert();
    // Drawn on the number series' own state: a failed draw writes nothing.
    SetAsInteger(TCustomerDef::CustomerNumber(),
                 TIdentityFX::GetNext(TIdentityType::idtCustomer, 1, -1, -1, TDateTime(0), TXState()));
    // The day comes from the hotel's system date, not from the computer's clock, and both date
    // columns get the same value. Eight digits without separators are read by SQL Server the same
    // way under every language setting.
    const QString today = FormatDateTime(QStringLiteral("yyyymmdd"), THotelSetupTX::SystemDateGet());
    SetAsString(TCustomerDef::ESTABLISHDATE(), today);
    SetAsString(TCustomerDef::ArchiveDate(), today);
    SetAsInteger(TCustomerDef::CustomerTypeNumber(), static_cast<int>(TChosenType::ctContactPerson));
    SetAsString(TCustomerDef::ExternalID(), aExternalID);
    SetAsString(TCustomerDef::FIRSTNAME(), aFirstName);
    SetAsString(TCustomerDef::MiddleName(), aMiddlename);
    SetAsString(TCustomerDef::LASTNAME(), aLastName);
    SetAsString(TCustomerDef::PHONENUMBER(), ImportedPhone(aPhoneNumber));
    SetImportedPointOfSale(*this, aPOS, aUseDefaultPOS);
    // A contact person deleted in the corporate customer's system arrives deleted.
    SetAsInteger(TCustomerDef::MARKASDELETED(), IsTrueText(aDeleted) ? 1 : 0);
    ExecSQL(false, true);
}

void TCustomerFX::TarnveldUpdate(const QString &aExternalID, const QString &aFirstName, const QString &aMiddlename,
                                 const QString &aLastName, const QString &aPhoneNumber, const QString &aPOS,
                                 const QString &aDeleted, bool aUseDefaultPOS)
{
    // An empty key would give every customer without one this contact person's names.
    if (aExternalID.trimmed().isEmpty())
        throw EOrvantaException(ClassName(), QStringLiteral("TarnveldUpdate"), QStringLiteral("Empty ExternalID"));
    Reset();
    // The key is set before Edit and so selects the rows to change; the fields set after Edit are
    // the new values. Moving this line below Edit would turn the key into a value to write. The
    // emptiness test above trims the key, but the search uses it exactly as passed.
    SetAsString(TCustomerDef::ExternalID(), aExternalID);
    Edit();
    SetAsString(TCustomerDef::FIRSTNAME(), aFirstName);
    SetAsString(TCustomerDef::MiddleName(), aMiddlename);
    SetAsString(TCustomerDef::LASTNAME(), aLastName);
    SetAsString(TCustomerDef::PHONENUMBER(), ImportedPhone(aPhoneNumber));
    SetImportedPointOfSale(*this, aPOS, aUseDefaultPOS);
    // This works in one direction: "True" sets the mark, and any other text leaves the stored mark
    // alone, so an update does not bring a deleted contact person back. TarnveldInsert, in
    // contrast, writes 0 or 1 in either case.
    if (IsTrueText(aDeleted))
        SetAsInteger(TCustomerDef::MARKASDELETED(), 1);
    ExecSQL(false, true);
}

// --- GDPR ----------------------------------------------------------------------------------------

void TCustomerFX::SelectForGDPRReport(TDateTime AFromDate, TDateTime AToDate, int32_t AMaxNumberOfRecords,
                                      TReportSortMode AReportSortMode)
{
    const auto quoted = [](const QString &AText) { return QuotedStr(AText); };
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectForGDPRReport*/SELECT"));
    // Zero or a negative maximum means no limit. With a limit, the server sorts first and cuts
    // afterwards, so the sort mode also decides which records are returned: 50 with rsmDateStamp
    // gives the 50 earliest AnonymizeDate values of the period.
    if (AMaxNumberOfRecords > 0)
        SelectSQL().Add(QStringLiteral("TOP ") + QString::number(AMaxNumberOfRecords));
    SelectSQL().Add(QStringLiteral("AnonymizeDate, CustomerNumber"));
    SelectSQL().Add(QStringLiteral("FROM Customer WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("WHERE AnonymizeDate BETWEEN CONVERT(DATETIME, ")
                    + quoted(FormatDateTime(QStringLiteral("yyyymmdd"), AFromDate) + QStringLiteral(" 00:00:00:000"))
                    + u')');
    // This AND belongs to the BETWEEN opened above and is not a further condition. DATETIME has
    // steps of about three milliseconds, which makes 997 the last value of a day; 999 would round
    // up to the next midnight and let in a record stamped at exactly that moment.
    SelectSQL().Add(QStringLiteral("  AND CONVERT(DATETIME, ")
                    + quoted(FormatDateTime(QStringLiteral("yyyymmdd"), AToDate) + QStringLiteral(" 23:59:59:997"))
                    + u')');
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
    switch (AReportSortMode) {
    case TReportSortMode::rsmCustomerNumber:
        SetOrderBySQL(QStringLiteral("ORDER BY CustomerNumber"));
        break;
    case TReportSortMode::rsmDateStamp:
        SetOrderBySQL(QStringLiteral("ORDER BY AnonymizeDate"));
        break;
    // The order text is emptied for the remaining modes, since one set by an earlier call on the
    // same object would otherwise stay in force.
    default:
        SetOrderBySQL(QString());
        break;
    }
}

void TCustomerFX::SelectGDPRCountReport(const QString &AHotelCustomerNumberCSV)
{
    SelectSQL().Clear();
    WhereSQL().Clear();
    // Both WHERE and ORDER BY have to be empty here, because an EXEC statement accepts neither
    // after it.
    SetOrderBySQL(QString());
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectGDPRReport*/EXEC GDPRReport :AHotelCustomerNumberCSV"));
    // The statement is prepared before ParamByName looks the parameter up in it. The list travels
    // as a bound value, so its content needs no quoting.
    PrepareStatement();
    ParamByName(QStringLiteral("AHotelCustomerNumberCSV")).SetAsString(AHotelCustomerNumberCSV);
}

void TCustomerFX::AlterGDPRMailBlocked(TXState aState, int32_t aCustomerNumber, bool AValue)
{
    const QString value = AValue ? QStringLiteral("1") : QStringLiteral("0");
    TTemporaryInstance<TCustomerFX> query(aState);
    TStringListFX &sql = query->SelectSQL();
    sql.BeginUpdate();
    sql.Add(QStringLiteral("UPDATE Customer "));
    sql.Add(QStringLiteral("SET GDPRMailBlocked = ") + value);
    // A customer listed in LOCKEDCUSTOMERS is skipped silently: the method returns nothing, so the
    // caller cannot tell this from a flag that already had the wanted value.
    sql.Add(QStringLiteral("WHERE CustomerNumber NOT IN (SELECT CustomerNumber FROM LOCKEDCUSTOMERS (NOLOCK)) "));
    // A customer whose flag was never written counts as not blocked.
    sql.Add(QStringLiteral("  AND CustomerNumber = ") + QString::number(aCustomerNumber)
            + QStringLiteral(" AND ISNULL(GDPRMailBlocked, 0) <> ") + value);
    sql.EndUpdate();
    query->ExecSQL(false, true);
}

bool TCustomerFX::IsAnonymized(int32_t aCustomerNumber)
{
    // Zero and negative numbers are answered without a query. An unknown customer and a null flag
    // also give false, so false does not prove that the customer exists.
    if (aCustomerNumber <= 0)
        return false;
    TTemporaryInstance<TCustomerFX> query;
    // A field set before Open serves as a search condition. The member card methods below find
    // their rows in the same way.
    query->SetAsInteger(TCustomerDef::CustomerNumber(), aCustomerNumber);
    query->Open();
    TDataSet *data = query->ActiveDataset();
    if (data->IsEmpty())
        return false;
    TField *field = data->FieldByName(TCustomerDef::CustomerAnonymized());
    return !field->IsNull() && field->AsBoolean();
}

// --- member cards and numbers ----------------------------------------------------------------------

QString TCustomerFX::GetMemberCard(TXState aState, int32_t aCustomerNumber)
{
    TTemporaryInstance<TCustomerFX> query(aState);
    query->SetAsInteger(TCustomerDef::CustomerNumber(), aCustomerNumber);
    query->Open();
    TDataSet *data = query->ActiveDataset();
    if (data->IsEmpty())
        return QString();
    return data->FieldByName(TCustomerDef::MemberCardNumber())->AsString();
}

// Lists the other customers holding one of two member cards, leaving out aID itself. The list is
// created at the first hit, so the result is null, not an empty list, when nobody else holds
// either card. The caller owns the returned list.
TStringList *TCustomerFX::GetMemberCardSiblings(int32_t aID, const QString &aValue1, const QString &aValue2)
{
    std::unique_ptr<TStringList> result;
    const auto addHolders = [&](const QString &ACard) {
        // Customers without a card are no siblings of one another.
        if (ACard.trimmed().isEmpty())
            return;
        TTemporaryInstance<TCustomerFX> query;
        query->SetAsString(TCustomerDef::MemberCardNumber(), ACard);
        query->Open();
        TDataSet *data = query->ActiveDataset();
        for (data->First(); !data->Eof(); data->Next()) {
            const int32_t number = data->FieldByName(TCustomerDef::CustomerNumber())->AsInteger();
            if (number == aID)
                continue;
            const QString firstName = data->FieldByName(TCustomerDef::FIRSTNAME())->AsString();
            const QString lastName = data->FieldByName(TCustomerDef::LASTNAME())->AsString();
            if (!result)
                result = std::make_unique<TStringList>();
            // Customer 42 with the names Ann and Berg becomes the caption followed by " 42, Ann
            // Berg". Without a first name it ends in " 42, Berg", with no stray space.
            result->Add(CustomerCaption() + u' ' + QString::number(number) + QStringLiteral(", ")
                        + (firstName.isEmpty() ? lastName : firstName + u' ' + lastName));
        }
    };
    addHolders(aValue1);
    addHolders(aValue2);
    return result.release();
}

int32_t TCustomerFX::GetCustomerNumberFromMemberCardNumber(const QString &aNumber, TChosenType aCustomerType)
{
    TTemporaryInstance<TCustomerFX> query;
    query->SetAsString(TCustomerDef::MemberCardNumber(), aNumber);
    // The card has to belong to a customer of the given type; a holder of another type is not
    // found. When several match, the first row is taken, and no order is set here.
    query->SetAsInteger(TCustomerDef::CustomerTypeNumber(), static_cast<int>(aCustomerType));
    query->Client()->Open();
    return FirstRowInteger(*query->Client(), TCustomerDef::CustomerNumber(), -1);
}

int32_t TCustomerFX::GetMaxCustomerNumber(TXState AState)
{
    TBaseQuery query(nullptr, AState);
    query.SQL().Add(QStringLiteral("/*TCustomerFX.GetMaxCustomerNumber*/ SELECT MAX(CustomerNumber) FROM Customer (NOLOCK) "));
    query.Open();
    // The MAX column has no alias in the statement, so its field name is taken from the opened
    // query before FirstRowInteger looks it up by name.
    return FirstRowInteger(query, query.Fields(0)->FieldName(), 0);
}

// --- chain loyalty table ---------------------------------------------------------------------------

void TCustomerFX::SelectCalverin(int32_t aCustomerNumber)
{
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectCalverin*/ "));
    SelectSQL().Add(QStringLiteral("SELECT Customer.*, Calverin.*, "));
    SelectSQL().Add(QStringLiteral("  Regions.RegionAbbreviation, Regions.RegionName, Countries.CountryCode, "
                                   "Countries.CountryName "));
    // The inner join means that a customer without a matching Calverin row gives no row at all.
    // Region and country are left joined below, so a missing one leaves just its own columns null.
    SelectSQL().Add(QStringLiteral("FROM Customer WITH (NOLOCK) JOIN Calverin WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral("  ON Calverin.ZWR_ID = Customer.Calverin "));
    SelectSQL().Add(QStringLiteral("    AND Customer.CustomerNumber = ") + QString::number(aCustomerNumber));
    SelectSQL().Add(QStringLiteral("  LEFT JOIN Regions WITH (NOLOCK) ON Regions.ID = Customer.RegionID "));
    SelectSQL().Add(QStringLiteral("  LEFT JOIN Countries WITH (NOLOCK) ON Countries.CountryNumber = Customer.CountryNumber "));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
}

// Gives the same Calverin, region and country columns as the overload above, but for a guest of a
// reservation. The address comes from RESERVATIONADDRESS, and RESERVATIONADDRESSXTAB turns the
// pair of reference and guest number into its address number.
void TCustomerFX::SelectCalverin(int32_t aReferenceNumber, int32_t aGuestNumber)
{
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectCalverin*/ "));
    SelectSQL().Add(QStringLiteral("SELECT RESERVATIONADDRESS.*, Calverin.*, "));
    SelectSQL().Add(QStringLiteral("  Regions.RegionAbbreviation, Regions.RegionName, Countries.CountryCode, "
                                   "Countries.CountryName "));
    SelectSQL().Add(QStringLiteral("FROM RESERVATIONADDRESS WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral("  JOIN RESERVATIONADDRESSXTAB WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral("    ON RESERVATIONADDRESSXTAB.ADDRESSNUMBER = RESERVATIONADDRESS.ADDRESSNUMBER "));
    SelectSQL().Add(QStringLiteral("    AND RESERVATIONADDRESSXTAB.REFERENCENUMBER = ") + QString::number(aReferenceNumber));
    SelectSQL().Add(QStringLiteral("    AND RESERVATIONADDRESSXTAB.GUESTNUMBER = ") + QString::number(aGuestNumber));
    SelectSQL().Add(QStringLiteral("  JOIN Calverin WITH (NOLOCK) ON Calverin.ZWR_ID = RESERVATIONADDRESS.FK_Calverin "));
    SelectSQL().Add(QStringLiteral("  LEFT JOIN Regions WITH (NOLOCK) ON Regions.ID = RESERVATIONADDRESS.FK_RegionID "));
    SelectSQL().Add(QStringLiteral("  LEFT JOIN Countries WITH (NOLOCK) ON Countries.CountryNumber = "
                                   "RESERVATIONADDRESS.CountryNumber "));
    SelectSQL().EndUpdate();
    WhereSQL().Clear();
}

void TCustomerFX::SelectCustomerByCalverin(int32_t AZWRID)
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT * FROM Customer WITH (NOLOCK)"));
    WhereSQL().Clear();
    WhereSQL().Add(Format(QStringLiteral("WHERE Calverin = %d"), {AZWRID}));
}

int32_t TCustomerFX::GetCustomerNumberFromCalverin(int32_t AZWRID)
{
    TTemporaryInstance<TCustomerFX> query;
    query->SelectCustomerByCalverin(AZWRID);
    query->Client()->Open();
    // No match is reported as 0 here, while GetCustomerNumberFromMemberCardNumber reports it as
    // -1; callers have to test for the right one.
    return FirstRowInteger(*query->Client(), TCustomerDef::CustomerNumber(), 0);
}
