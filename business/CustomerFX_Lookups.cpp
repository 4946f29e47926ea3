// The per-customer lookups: class functions that read one value of one customer, each on a
// temporary instance that selects the customer by its number unless said otherwise.
#include "business/CustomerFX.h"

#include "schema/tables/CustomerDef.h"

#include "platform/core/Component.h"
#include "platform/core/Format.h"

#include <QScopeGuard>

#include <memory>

namespace {

// A temporary instance (on AState, else the default state) opened on one customer.
class TOneCustomer : public TTemporaryInstance<TCustomerFX>
{
public:
    // The number set in Properties is the criterion the select is opened with, so it has to be set
    // before Open.
    explicit TOneCustomer(int32_t aCustomerNumber, TXState AState = {}) : TTemporaryInstance<TCustomerFX>(AState)
    {
        Get()->Properties()->SetCustomerNumber(aCustomerNumber);
        Get()->Open();
    }
    bool Found() const { return !Get()->ActiveDataset()->IsEmpty(); }
    // The reference is meant for use only while this object lives, so callers copy the values out.
    TCustomerAccess &Row() const { return *Get()->Properties(); }
};

// The same, read through its client data set.
class TOneCustomerClient : public TTemporaryInstance<TCustomerFX>
{
public:
    explicit TOneCustomerClient(int32_t aCustomerNumber, TXState AState = {})
        : TTemporaryInstance<TCustomerFX>(AState)
    {
        Get()->Properties()->SetCustomerNumber(aCustomerNumber);
        Get()->Client()->Open();
    }
    bool Found() const { return !Get()->Client()->IsEmpty(); }
    TField *Field(const QString &AName) const { return Get()->Client()->FieldByName(AName); }
};

// The customer number of the first row of a query opened with its criteria; -1 without a row.
int32_t FirstCustomerNumber(TCustomerFX &AQuery)
{
    AQuery.Open();
    if (AQuery.ActiveDataset()->IsEmpty())
        return -1;
    // After Open, Properties gives the values of the row found, not the criterion. With several
    // matches only the first row counts, and no order is set here.
    return AQuery.Properties()->CustomerNumber();
}

} // namespace

QString TCustomerFX::GetLastName(int32_t aCustomerNumber)
{
    TOneCustomer customer(aCustomerNumber);
    return customer.Found() ? customer.Row().LASTNAME() : QString();
}

// AFullName is emptied first, so it does not keep an old value when the answer is false. For
// customer 42, Ann Lee, it becomes "Ann Lee", or "42: Ann Lee" with AExtended.
bool TCustomerFX::GetCustomerFullName(int32_t aCustomerNumber, QString &AFullName, bool AExtended)
{
    AFullName.clear();
    TOneCustomer customer(aCustomerNumber);
    if (!customer.Found())
        return false;
    const QString name = (customer.Row().FIRSTNAME() + u' ' + customer.Row().LASTNAME()).trimmed();
    AFullName = AExtended ? QString::number(aCustomerNumber) + QStringLiteral(": ") + name : name;
    return true;
}

// Gives for example "Ann Lee(42)", with no blank before the bracket. Trimming works only on the
// ends: without a first name the result is "Lee(42)", without a last name "Ann (42)".
QString TCustomerFX::GetCustomerRoomOwnerInfo(int32_t aCustomerNumber)
{
    TOneCustomer customer(aCustomerNumber);
    if (!customer.Found())
        return QString();
    return (customer.Row().FIRSTNAME() + u' ' + customer.Row().LASTNAME() + u'(' + QString::number(aCustomerNumber)
            + u')')
        .trimmed();
}

// Takes the language and the country number from the same row. Without a row thisCountryNumber
// keeps the value it came in with, so the caller has to preset it.
QString TCustomerFX::GetLanguage(int32_t aCustomerNumber, int32_t &thisCountryNumber)
{
    TTemporaryInstance<TCustomerFX> query;
    query->SelectWithCountry();
    // SelectWithCountry must run first, because its statement brings the CustomerNumber parameter.
    query->ParamByName(QStringLiteral("CustomerNumber")).SetAsInteger(aCustomerNumber);
    TDataSet *client = query->Client();
    client->Open();
    if (client->IsEmpty())
        return QString();
    thisCountryNumber = client->FieldByName(QStringLiteral("CountryNumber"))->AsInteger();
    return client->FieldByName(QStringLiteral("Language"))->AsString();
}

// The temporary TOneCustomer lives until the end of the return statement, so the value is read
// before the query is gone.
int32_t TCustomerFX::GetCustomerGuestTypeNumber(TXState aState, int32_t aCustomerNumber)
{
    return TOneCustomer(aCustomerNumber, aState).Row().GuestTypeNumber();
}

int32_t TCustomerFX::GetCustomerSplitBill(int32_t aCustomerNumber)
{
    return GetCustomerSplitBill(TXState(), aCustomerNumber);
}

// A missing customer gives -1, which keeps it apart from a stored value of 0. The value is read by
// column name from the client data set.
int32_t TCustomerFX::GetCustomerSplitBill(TXState aState, int32_t aCustomerNumber)
{
    TOneCustomerClient customer(aCustomerNumber, aState);
    return customer.Found() ? customer.Field(TCustomerDef::SplitBillNumber())->AsInteger() : -1;
}

// The stored number is cast as it is, without a check that TChosenType has such a value. Errors
// while reading reach the caller, unlike in GetChosenType.
TChosenType TCustomerFX::GetCustomerTypeNumber(int32_t aCustomerNumber)
{
    return static_cast<TChosenType>(TOneCustomer(aCustomerNumber).Row().CustomerTypeNumber());
}

TChosenType TCustomerFX::GetChosenType(int32_t aNumber)
{
    // Callers map a customer they cannot read to "no type": whatever fails on the way
    // (the connection, the database, the read) answers ctNotDefined.
    try {
        return GetCustomerTypeNumber(aNumber);
    } catch (...) {
        return TChosenType::ctNotDefined;
    }
}

int32_t TCustomerFX::GetCustomerPurposeCodeNumber(TXState aState, int32_t aCustomerNumber)
{
    return TOneCustomer(aCustomerNumber, aState).Row().PurposeCodeNumber();
}

// Reads the one column with a select of its own instead of the usual row. A number of 0 or less
// gives an empty string without going to the database.
QString TCustomerFX::GetDebitorAccount(int32_t ACustomerNumber)
{
    if (ACustomerNumber <= 0)
        return QString();
    TTemporaryInstance<TCustomerFX> query;
    query->SelectSQL().Add(
        QStringLiteral("/*TCustomerFX.GetDebitorAccount*/SELECT DebtorAccount FROM [Customer] WITH (NOLOCK) "
                       "WHERE CustomerNumber=")
        + QString::number(ACustomerNumber));
    query->Open();
    TDataSet *data = query->ActiveDataset();
    return data->IsEmpty() ? QString() : data->Fields(0)->AsString();
}

bool TCustomerFX::Exists(int32_t aCustomerNumber)
{
    if (aCustomerNumber <= 0)
        return false;
    return TOneCustomer(aCustomerNumber).Found();
}

// Asks for a row that matches both the number and MARKASDELETED 1, so finding one is the answer.
// False therefore also covers a customer that does not exist.
bool TCustomerFX::IsCustomerMarkedAsDeleted(int32_t aCustomerNumber)
{
    if (aCustomerNumber <= 0)
        return false;
    TTemporaryInstance<TCustomerFX> query;
    query->Properties()->SetCustomerNumber(aCustomerNumber);
    query->Properties()->SetMARKASDELETED(1);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

// Only the stored value 1 counts as on; any other number is off.
bool TCustomerFX::InvoiceFeeOn(int32_t aCustomerNumber)
{
    return TOneCustomer(aCustomerNumber).Row().InvoiceFee() == 1;
}

int32_t TCustomerFX::GetInvoiceAutoSettingID(int32_t aCustomerNumber)
{
    TOneCustomer customer(aCustomerNumber);
    return customer.Found() ? customer.Row().FK_InvoiceAutoSettingId() : 0;
}

QString TCustomerFX::GetKeyCode(int32_t aCustomerNumber)
{
    TOneCustomer customer(aCustomerNumber);
    return customer.Found() ? customer.Row().KeyCode() : QString();
}

void TCustomerFX::GetSegmentAndPOS(int32_t aCustomerNumber, int32_t &ASegment, int32_t &aPOS)
{
    TOneCustomer customer(aCustomerNumber);
    ASegment = customer.Row().SegmentNumber();
    aPOS = customer.Row().PointOfSaleNumber();
}

QString TCustomerFX::GetFlagD(TXState aState, int32_t aCustomerNumber)
{
    return TOneCustomer(aCustomerNumber, aState).Row().FLAGD();
}

int32_t TCustomerFX::GetCompanyLinkNumber(int32_t aCustomerNumber)
{
    return TOneCustomer(aCustomerNumber).Row().CompanyLinkNumber();
}

bool TCustomerFX::GetPDFConversion(int32_t aNumber)
{
    return TOneCustomer(aNumber).Row().PDFConversion();
}

// The order of the test matters: Found() is checked first, so the field of an empty data set is
// never read.
bool TCustomerFX::GetNotWanted(int32_t aCustomerNumber)
{
    TOneCustomerClient customer(aCustomerNumber);
    return customer.Found() && customer.Field(TCustomerDef::NotWanted())->AsBoolean();
}

// Both outputs are emptied first, so a missing customer leaves them empty instead of with the
// caller's old values.
void TCustomerFX::LinkInfo(int32_t aCustomerNumber, QString &IATA, QString &Phone)
{
    IATA.clear();
    Phone.clear();
    TOneCustomer customer(aCustomerNumber);
    if (!customer.Found())
        return;
    IATA = customer.Row().IATANumber();
    Phone = customer.Row().PHONENUMBER();
}

// Both criteria have to match. Blanks around the number are removed before the comparison; -1
// means no match.
int32_t TCustomerFX::GetCustomerNumberFromCVRNumber(const QString &ACVRNumber, TChosenType aCustomerType)
{
    TTemporaryInstance<TCustomerFX> query;
    query->Properties()->SetCOMPANYNUMBER(ACVRNumber.trimmed());
    query->Properties()->SetCustomerTypeNumber(static_cast<int32_t>(aCustomerType));
    return FirstCustomerNumber(*query);
}

int32_t TCustomerFX::GetCustomerNumberFromPhoneNumber(const QString &aPhoneNumber, TChosenType aCustomerType)
{
    TTemporaryInstance<TCustomerFX> query;
    query->Properties()->SetPHONENUMBER(aPhoneNumber.trimmed());
    query->Properties()->SetCustomerTypeNumber(static_cast<int32_t>(aCustomerType));
    return FirstCustomerNumber(*query);
}

int32_t TCustomerFX::GetCustomerNumberFromExternalID(const QString &aExternalID)
{
    TTemporaryInstance<TCustomerFX> query;
    query->Properties()->SetExternalID(aExternalID);
    return FirstCustomerNumber(*query);
}

// Runs on the caller's state, where the other searches for a customer number use the default one.
int32_t TCustomerFX::GetCustomerNumberFromFlagD(TXState aState, const QString &aFlagD)
{
    TTemporaryInstance<TCustomerFX> query(aState);
    query->Properties()->SetFLAGD(aFlagD);
    return FirstCustomerNumber(*query);
}

// aCustomerColorNumber decides whether aNumber is a customer number or a hotel number; every value
// but ccnCustomerNumber means hotel. If several rows match, the first one decides. Without a row
// the colour is clActiveCaption.
TColor TCustomerFX::CustomerColor(int32_t aNumber, TCustomerColorNumber aCustomerColorNumber)
{
    TTemporaryInstance<TCustomerFX> query;
    if (aCustomerColorNumber == TCustomerColorNumber::ccnCustomerNumber)
        query->Properties()->SetCustomerNumber(aNumber);
    else
        query->Properties()->SetHotelNumber(aNumber);
    query->Open();
    if (query->ActiveDataset()->IsEmpty())
        return clActiveCaption;
    return static_cast<TColor>(query->Properties()->ColourSetting());
}

// Keeps one query as a component of the GetNexus object and finds it again by its name, so the
// statement is built on the first call and later calls only change the customer number. Calls that
// get the same owner share this object.
int32_t TCustomerFX::GetBonusPaymentNumber(int32_t aCustomerNumber, int32_t /*aHotelNumber*/)
{
    static const QString name = QStringLiteral("TCustomerFX_GetBonusPaymentNumber");
    TComponent *owner = GetNexus();
    auto *query = dynamic_cast<TCustomerFX *>(owner->FindComponent(name));
    if (!query) {
        // Until release the unique_ptr holds the new query, so an exception during the setup
        // destroys it and no half built component is left for a later call. After release its
        // owner is responsible for it.
        auto created = std::make_unique<TCustomerFX>(owner, TXState());
        created->SetName(name);
        created->SelectBonusPayment();
        created->Properties()->SetCustomerNumber(aCustomerNumber);
        created->CreateSQL();
        query = created.release();
    }
    if (!query->Prepared())
        query->SetPrepared(true);
    query->Properties()->SetCustomerNumber(aCustomerNumber);
    query->Open();
    // Closes the query on every way out, after the result has been read, so that the next call can
    // open it with another number.
    const auto close = qScopeGuard([query] { query->Close(); });
    TDataSet *data = query->ActiveDataset();
    TField *field = data->FindField(TCustomerDef::BonusPaymentNumber());
    // No row and a missing column both give 0; FindField can answer null, so the field is tested
    // before it is read.
    if (data->IsEmpty() || !field)
        return 0;
    return field->AsInteger();
}

bool TCustomerFX::CustomerHasSignatureFile(int32_t aCustomerNumber)
{
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("SELECT COUNT(*)"));
    query.SQL().Add(QStringLiteral("FROM Attachment WITH (NOLOCK)"));
    query.SQL().Add(QStringLiteral("INNER JOIN CustomerAttachmentXTab WITH (NOLOCK) ON Attachment.AttachmentNumber = "
                                   "CustomerAttachmentXTab.AttachmentNumber"));
    query.SQL().Add(QStringLiteral("WHERE CustomerAttachmentXTab.CustomerNumber = :pCustomerNumber"));
    query.SQL().Add(QStringLiteral("  AND Attachment.FileGroup = :pFileGroup"));
    query.ParamByName(QStringLiteral("pCustomerNumber")).SetAsInteger(aCustomerNumber);
    // File group 7: the customer's signature.
    query.ParamByName(QStringLiteral("pFileGroup")).SetAsInteger(7);
    query.Open();
    return !query.IsEmpty() && query.Fields(0)->AsInteger() > 0;
}

// Relies on SelectCustomersByPersonelCount giving a row with a CustomerCount column, as a count
// does even when nothing matches.
int32_t TCustomerFX::CustomersByPersonelCount(const QString &APersonelNumbers, bool ANegate)
{
    TTemporaryInstance<TCustomerFX> query;
    query->SelectCustomersByPersonelCount(APersonelNumbers, ANegate);
    query->Open();
    return query->ActiveDataset()->FieldByName(QStringLiteral("CustomerCount"))->AsInteger();
}

// True when at least one reservation with a status below 6 has an address of type 1 linked to the
// customer: status 5 counts, status 6 does not. A reservation counted more than once changes
// nothing, as only zero or more matters.
bool TCustomerFX::NotAllCheckedOut(TXState aState, int32_t aCustomerNumber)
{
    TBaseQuery query(nullptr, aState);
    query.SQL().Add(QStringLiteral("SELECT COUNT (*) "));
    query.SQL().Add(QStringLiteral("FROM RESERVATIONADDRESS RA (NOLOCK) "));
    query.SQL().Add(QStringLiteral("  JOIN RESERVATIONADDRESSXTAB RAX (NOLOCK) ON RA.ADDRESSNUMBER = RAX.ADDRESSNUMBER "));
    // An address without a LINK counts as 0, so aCustomerNumber 0 would match all addresses
    // without a link.
    query.SQL().Add(QStringLiteral("    AND RA.ADDRESSTYPE = 1 AND ISNULL(RA.LINK, 0) = ") + QString::number(aCustomerNumber));
    query.SQL().Add(QStringLiteral("  JOIN RESERVATIONS R (NOLOCK) ON RAX.REFERENCENUMBER = R.REFERENCENUMBER "));
    query.SQL().Add(QStringLiteral("    AND RAX.GUESTNUMBER = R.GUESTNUMBER AND R.STATUS < 6 "));
    query.Open();
    return !query.IsEmpty() && query.Fields(0)->AsInteger() > 0;
}

// Returns number and last name of the first customer found, such as "42 Lee", or an empty string.
// A negative aHotelNumber means all hotels, while 0 is a hotel to filter by.
QString TCustomerFX::GetCustomerOnAllotment(int32_t aAllotmentNumber, int32_t aHotelNumber)
{
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("/*TCustomerFX.GetCustomerOnAllotment*/ "));
    query.SQL().Add(QStringLiteral("SELECT Customer.CustomerNumber, Customer.LastName "));
    query.SQL().Add(QStringLiteral("FROM Customer WITH (NOLOCK) "));
    query.SQL().Add(QStringLiteral("  JOIN CustomerAllotmentsXTab WITH (NOLOCK) "
                                   "ON CustomerAllotmentsXTab.CustomerNumber = Customer.CustomerNumber "));
    query.SQL().Add(QStringLiteral("WHERE ISNULL(Customer.MarkAsDeleted, 0) = 0 "));
    query.SQL().Add(QStringLiteral("  AND CustomerAllotmentsXTab.AllotmentNumber = ") + QString::number(aAllotmentNumber));
    if (aHotelNumber >= 0)
        query.SQL().Add(QStringLiteral("  AND CustomerAllotmentsXTab.HotelNumber = ") + QString::number(aHotelNumber));
    query.Open();
    if (query.IsEmpty())
        return QString();
    return query.Fields(0)->AsString() + u' ' + query.Fields(1)->AsString();
}

// The joins are inner, so a reservation without such an address gives no row and the result comes
// back as a default TCustomerPhoneNumbers.
TCustomerPhoneNumbers TCustomerFX::GetReservationAddressPhoneNumber(int32_t ReferenceNumber, int32_t GuestNumber)
{
    // The guest's own address of the reservation is its address of type 1.
    TExtQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("/*TCustomerFX.GetReservationAddressPhoneNumber*/ "));
    query.SQL().Add(QStringLiteral("SELECT ReservationAddress.Cell, ReservationAddress.Phone, ReservationAddress.CountryCode "));
    query.SQL().Add(QStringLiteral("FROM Reservations WITH (NOLOCK) "));
    query.SQL().Add(QStringLiteral("  JOIN ReservationAddressXTab WITH (NOLOCK) "
                                   "ON ReservationAddressXTab.ReferenceNumber = Reservations.ReferenceNumber "));
    query.SQL().Add(QStringLiteral("    AND ReservationAddressXTab.GuestNumber = Reservations.GuestNumber "));
    query.SQL().Add(QStringLiteral("  JOIN ReservationAddress WITH (NOLOCK) "
                                   "ON ReservationAddress.AddressNumber = ReservationAddressXTab.AddressNumber "));
    query.SQL().Add(QStringLiteral("    AND ReservationAddress.AddressType = 1 "));
    query.SQL().Add(Format(QStringLiteral("WHERE Reservations.ReferenceNumber = %d AND Reservations.GuestNumber = %d"),
                           {ReferenceNumber, GuestNumber}));
    query.Open();
    TCustomerPhoneNumbers numbers;
    if (query.IsEmpty())
        return numbers;
    numbers.Cell = query.FieldByName(QStringLiteral("Cell"))->AsString();
    numbers.Phone = query.FieldByName(QStringLiteral("Phone"))->AsString();
    numbers.CountryCode = query.FieldByName(QStringLiteral("CountryCode"))->AsString();
    return numbers;
}

// Prefers the cell number and falls back to the other. An empty result means neither is there or
// no row was found; the country code is not put in front.
QString TCustomerFX::GetCellOrLandlinePhoneNumber(int32_t ReferenceNumber, int32_t GuestNumber)
{
    const TCustomerPhoneNumbers numbers = GetReservationAddressPhoneNumber(ReferenceNumber, GuestNumber);
    return numbers.Cell.isEmpty() ? numbers.Phone : numbers.Cell;
}
