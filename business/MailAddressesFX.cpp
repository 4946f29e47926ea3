/*
 * Stores customers' mail addresses by type, finds customers by address and builds the selects for
 * mailings. Most functions use a short-lived query instance, where the order of calls matters: a
 * property set before Open, Edit or Delete picks the rows, one set after Insert or Edit is a value
 * to write. The SelectFor methods only prepare the statement of their instance, which has to be
 * opened afterwards. DecorateMail writes nothing to the database; it fills the caller's data set
 * from up to two customers' addresses.
 */
#include "business/MailAddressesFX.h"

#include "business/CustomerKL.h"
#include "business/HotelSetupTX.h"

#include "framework/DBProcess.h"

#include "schema/tables/MailAddressesDef.h"

#include "platform/data/ClientDataSet.h"

#include <QRegularExpression>

#include <memory>

namespace {

// Upper bound of the loops in InsertAll and UpdateTarnveld. They count up from 0, so a type
// inserted before this one in the enumeration would be written by both.
constexpr TMailAddressType LastTarnveldType = TMailAddressType::maAutoMail2;

int32_t Ordinal(TMailAddressType AType)
{
    return static_cast<int32_t>(AType);
}

TSmallSet SmallSet(TChosenTypeSet ATypes)
{
    return static_cast<TSmallSet>(ATypes.ToUInt64());
}

// Sets the two columns that identify an address row. Before Open, Edit or Delete they choose the
// row; after Insert they are values of the new one.
void SetKey(TMailAddressesFX &AQuery, int32_t ACustomerNumber, int32_t AType)
{
    AQuery.Properties()->SetCustomerNumber(ACustomerNumber);
    AQuery.Properties()->SetMailAddressType(AType);
}

} // namespace

TMailAddressesFX::TMailAddressesFX(TComponent *AOwner, TXState AState)
    : TBaseMailAddressesFX(AOwner, AState, StaticClassName())
{
}

void TMailAddressesFX::Save(TXState aState, int32_t aCustomerNumber, TMailAddressType aMailAddressType,
                            const QString &aContents)
{
    const int32_t type = Ordinal(aMailAddressType);
    // Reads on aState as well, so that a row written earlier in the caller's open transaction
    // counts as present and is not inserted a second time.
    TMailAddressesFX read(nullptr, aState);
    SetKey(read, aCustomerNumber, type);
    read.Client()->Open();
    const bool present = !read.Client()->IsEmpty();
    read.Client()->Close();

    // A fresh instance does the writing, so nothing of the opened read query carries over into the
    // statement.
    TMailAddressesFX write(nullptr, aState);
    if (present) {
        // The key comes before Edit or Delete because it has to select the existing row; in the
        // insert branch below it follows Insert, being part of the new row.
        SetKey(write, aCustomerNumber, type);
        if (!aContents.isEmpty()) {
            write.Edit();
            write.Properties()->SetMailAddress(aContents);
        } else {
            write.Delete();
        }
        write.ExecSQL(false, true);
    } else if (!aContents.isEmpty()) {
        write.Insert();
        SetKey(write, aCustomerNumber, type);
        write.Properties()->SetMailAddress(aContents);
        write.ExecSQL(false, true);
    }
}

void TMailAddressesFX::InsertAll(TXState aState, int32_t aCustomerNumber, const QString &aContents)
{
    TMailAddressesFX query(nullptr, aState);
    // One instance serves all rounds, and Insert starts each new row. If a round fails, the rows
    // of the earlier rounds remain in the caller's transaction, since nothing is rolled back here.
    for (int32_t type = 0; type <= Ordinal(LastTarnveldType); ++type) {
        query.Insert();
        SetKey(query, aCustomerNumber, type);
        query.Properties()->SetMailAddress(aContents);
        query.ExecSQL(false, true);
    }
}

void TMailAddressesFX::InsertTarnveld(TXState aState, int32_t aCustomerNumber, const QString &aContents)
{
    if (aCustomerNumber >= 0)
        InsertAll(aState, aCustomerNumber, aContents);
}

void TMailAddressesFX::UpdateTarnveld(TXState aState, int32_t aCustomerNumber, const QString &aContents)
{
    if (aCustomerNumber < 0)
        return;
    TMailAddressesFX query(nullptr, aState);
    for (int32_t type = 0; type <= Ordinal(LastTarnveldType); ++type) {
        // The key is set anew before each Edit, so every round addresses its own row. Unlike Save,
        // an empty aContents is written into the rows and does not delete them.
        SetKey(query, aCustomerNumber, type);
        query.Edit();
        query.Properties()->SetMailAddress(aContents);
        query.ExecSQL(false, true);
    }
}

QString TMailAddressesFX::GetMailAddress(int32_t aCustomerNumber, TMailAddressType aMailAddressType)
{
    TTemporaryInstance<TMailAddressesFX> query;
    // Only the customer is a criterion, so one query brings all types and both searches below run
    // on the same rows.
    query->Properties()->SetCustomerNumber(aCustomerNumber);
    query->Client()->Open();
    // The second search runs only when the first fails, and the successful one leaves the cursor
    // on the row that is read next. A row of the wanted type with an empty address still counts as
    // found, so the default address does not replace it.
    if (query->LocateMailType(Ordinal(aMailAddressType))
        || query->LocateMailType(Ordinal(TMailAddressType::maDefaultMail)))
        return query->Properties()->MailAddress();
    return QString();
}

QString TMailAddressesFX::GetBonusSystemMail(int32_t LCustomerNumber)
{
    const int32_t type = THotelSetupTX::SettingInt(TSetting::hsEmailTypeBonusSystem);
    // The setting is a free number, so its range is checked before the cast; a value outside the
    // enumeration falls back to the default address.
    if (type < 0 || type > Ordinal(TMailAddressType::maSystemMail))
        return GetMailAddress(LCustomerNumber, TMailAddressType::maDefaultMail);
    return GetMailAddress(LCustomerNumber, static_cast<TMailAddressType>(type));
}

int32_t TMailAddressesFX::GetCustomerNumberFromEmailAddress(const QString &aEMailAddress)
{
    TTemporaryInstance<TMailAddressesFX> query;
    query->Properties()->SetMailAddress(aEMailAddress);
    query->Properties()->SetMailAddressType(Ordinal(TMailAddressType::maDefaultMail));
    query->Open();
    // When several customers share the address, the first row delivered decides; no order is
    // requested here.
    return query->ActiveDataset()->IsEmpty() ? -1 : query->Properties()->CustomerNumber();
}

bool TMailAddressesFX::CheckEmailAddressExists(const QString &aEMailAddress)
{
    TTemporaryInstance<TMailAddressesFX> query;
    query->Properties()->SetMailAddress(aEMailAddress);
    query->Properties()->SetMailAddressType(Ordinal(TMailAddressType::maDefaultMail));
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

bool TMailAddressesFX::CheckEmailAddressExistsForGuestType(const QString &aEMailAddress, TAddressType aGuestType)
{
    TTemporaryInstance<TMailAddressesFX> query;
    query->SelectForOTASync(aEMailAddress, aGuestType);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

int32_t TMailAddressesFX::GetCustomerNumberFromEmailAddressForGuestType(const QString &aEMailAddress,
                                                                        TAddressType aGuestType)
{
    TTemporaryInstance<TMailAddressesFX> query;
    query->SelectForOTASync(aEMailAddress, aGuestType);
    query->Open();
    TDataSet *rows = query->ActiveDataset();
    // Both joined tables bring a CustomerNumber column. The join condition makes them equal, so it
    // does not matter which of them the name finds.
    return rows->IsEmpty() ? -1 : rows->FieldByName(TMailAddressesDef::CustomerNumber())->AsInteger();
}

int32_t TMailAddressesFX::GetGuest(TXState aState, const QString &aEMailAddress, int32_t aSegment)
{
    TBaseQuery query(nullptr, aState ? aState : TXState::GetDefaultState());
    TStringList &sql = query.SQL();
    sql.Add(QStringLiteral("SELECT C.CustomerNumber "));
    sql.Add(QStringLiteral("FROM Customer C WITH (NOLOCK) "));
    sql.Add(QStringLiteral("  JOIN MailAddresses M WITH (NOLOCK) ON M.CustomerNumber = C.CustomerNumber "));
    // A left join, so that a guest without a segment stays in the result; the ISNULL in the
    // condition below then turns the missing type into E.
    sql.Add(QStringLiteral("  LEFT JOIN Segments S WITH (NOLOCK) ON S.Number = C.SegmentNumber "));
    sql.Add(QStringLiteral("WHERE M.MailAddress = :pMailAddress AND M.MailAddressType = ")
            + QString::number(Ordinal(TMailAddressType::maDefaultMail)));
    sql.Add(QStringLiteral("  AND ISNULL(C.MarkAsDeleted, 0) = 0 "));
    sql.Add(QStringLiteral("  AND ISNULL(S.ExternalAccommodationType, 'E') IN ('E', 'F', "));
    // If pSegment matches no segment, this subquery gives NULL: types E and F still pass, and any
    // other type drops out because its comparison is unknown.
    sql.Add(QStringLiteral(" (SELECT ISNULL(ExternalAccommodationType,  'E') FROM Segments WITH (NOLOCK) WHERE NUMBER = "
                           ":pSegment)) "));
    sql.Add(QStringLiteral("  AND C.CustomerTypeNumber = ") + QString::number(1));
    query.ParamByName(QStringLiteral("pMailAddress")).SetAsString(aEMailAddress);
    query.ParamByName(QStringLiteral("pSegment")).SetAsInteger(aSegment);
    query.Open();
    // Without an ORDER BY, the choice among several matching guests is left to the database.
    const int32_t guest = query.IsEmpty() ? -1 : query.Fields(0)->AsInteger();
    query.Close();
    return guest;
}

TMailAddressTypeSet TMailAddressesFX::CSV2MailAddressType(const QString &aValue)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]"));
    const QStringList items = aValue.split(separators, Qt::SkipEmptyParts);
    TMailAddressTypeSet types;
    // Items are compared as text with each type number. From "0, 01,x" come the items 0, 01 and x,
    // and only type 0 is included; 01 and x match nothing and are ignored without an error.
    for (int32_t type = 0; type <= Ordinal(TMailAddressType::maSystemMail); ++type)
        if (items.contains(QString::number(type)))
            types.Include(static_cast<TMailAddressType>(type));
    return types;
}

bool TMailAddressesFX::LocateMailType(int32_t aValue)
{
    return ActiveDataset()->Locate(TMailAddressesDef::MailAddressType(), aValue);
}

void TMailAddressesFX::SelectForOTASync(const QString &aEMailAddress, TAddressType aGuestType)
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT *"));
    SelectSQL().Add(QStringLiteral("FROM MailAddresses WITH (NOLOCK)"));
    SelectSQL().Add(
        QStringLiteral("INNER JOIN Customer WITH (NOLOCK) ON Customer.CustomerNumber = MailAddresses.CustomerNumber"));
    // The address is the criterion of the query's own column: it becomes the WHERE line with
    // its parameter.
    Properties()->SetMailAddress(aEMailAddress);
    WhereSQL().Clear();
    // These lines start with AND because they continue the WHERE that the address criterion opens.
    WhereSQL().Add(QStringLiteral("  AND MailAddresses.MailAddressType = ")
                   + QString::number(Ordinal(TMailAddressType::maDefaultMail)));
    WhereSQL().Add(QStringLiteral("  AND Customer.CustomerTypeNumber = ")
                   + QString::number(static_cast<int>(aGuestType)));
    ClearSortOrder();
}

void TMailAddressesFX::SelectForOrvantaEmail(TChosenTypeSet ACustomerTypes)
{
    TStringListFX &sql = SelectSQL();
    sql.Clear();
    sql.Add(QStringLiteral("SELECT CAST(0 AS Bit) AS Selected, CUSTOMER.FirstName, CUSTOMER.Lastname, "
                           "MailAddresses.MailAddress, Customer.Address1, Customer.Address2, CCompany.LASTNAME AS Company"));
    sql.Add(QStringLiteral(", CUSTOMER.CustomerNumber"));
    sql.Add(QStringLiteral("FROM MailAddresses WITH (NOLOCK)"));
    sql.Add(QStringLiteral("INNER JOIN Customer WITH (NOLOCK) ON MailAddresses.CustomerNumber = CUSTOMER.CustomerNumber"));
    // Left joins keep customers without a link in the list; their Company is then NULL.
    sql.Add(QStringLiteral("LEFT JOIN CustomerLinks (NOLOCK) ON Customer.CustomerNumber = CustomerLinks.CustomerNumber"));
    sql.Add(QStringLiteral(
        "LEFT JOIN Customer CCompany (NOLOCK) ON CustomerLinks.CustomerLinkNumber = CCompany.CustomerNumber"));
    // A condition that is always true, so that every following line can start with AND.
    sql.Add(QStringLiteral("WHERE (1=1)"));
    // SQL does not accept an empty IN list, so the empty set is written as the single number -1.
    if (ACustomerTypes.IsEmpty())
        sql.Add(QStringLiteral("  AND Customer.CustomerTypeNumber IN (-1)"));
    else
        sql.Add(QStringLiteral("  AND Customer.CustomerTypeNumber IN ( ") + SmallSetToCSV(SmallSet(ACustomerTypes))
                + u')');
    sql.Add(QStringLiteral("  AND MailAddresses.MailAddressType = ")
            + QString::number(Ordinal(TMailAddressType::maDefaultMail)));
    // A mark of NULL does not pass this comparison, while GetGuest counts NULL as not deleted.
    sql.Add(QStringLiteral("  AND Customer.MarkAsDeleted = 0"));
    sql.Add(QStringLiteral("ORDER BY Customer.LastName ASC, Customer.FirstName ASC"));
    // The statement above carries its own WHERE and ORDER BY, so the instance must not add another
    // of either.
    WhereSQL().Clear();
    ClearSortOrder();
}

void TMailAddressesFX::SelectForValidMailDomains(TChosenTypeSet ACustomerTypes)
{
    TStringListFX &sql = SelectSQL();
    sql.Clear();
    // With "@" at position 3 the text is cut from position 4; without one CHARINDEX gives 0, and
    // the cut starts at 1, keeping the whole text. LEN is more than what remains, and SUBSTRING
    // then stops at the end. The "--" turns the rest of its line into an SQL comment, so FROM has
    // to stay on a line of its own.
    sql.Add(QStringLiteral(
        "SELECT DISTINCT SUBSTRING(MailAddress, CHARINDEX('@', MailAddress, 1) + 1, LEN(MailAddress)) --, *"));
    sql.Add(QStringLiteral("FROM MailAddresses (NOLOCK)"));
    sql.Add(QStringLiteral("INNER JOIN Customer (NOLOCK) ON Customer.CustomerNumber = MailAddresses.CustomerNumber"));
    // There is no WHERE here: the AND lines extend the ON condition, which for an inner join
    // filters the rows just the same.
    if (ACustomerTypes.IsEmpty())
        sql.Add(QStringLiteral("AND Customer.CustomerTypeNumber = ") + QString::number(7));
    else
        sql.Add(QStringLiteral("AND Customer.CustomerTypeNumber IN (") + SmallSetToCSV(SmallSet(ACustomerTypes))
                + u')');
    sql.Add(QStringLiteral("AND MailAddresses.MailAddressType = ")
            + QString::number(Ordinal(TMailAddressType::maDefaultMail)));
    WhereSQL().Clear();
    ClearSortOrder();
}

namespace {

// One address source of DecorateMail: the addresses of one customer, read on first use.
class TMailSource
{
public:
    explicit TMailSource(int32_t ACustomerNumber) : FCustomerNumber(ACustomerNumber) {}

    // The source's address of the type, false when there is no source or no such row.
    bool Address(TMailAddressType AType, QString &AAddress)
    {
        if (FCustomerNumber <= 0)
            return false;
        // The query is kept for the types that follow, so a source is read at most once per
        // DecorateMail call, and not at all if no type asks for it.
        if (!FQuery) {
            FQuery = std::make_unique<TMailAddressesFX>();
            FQuery->Properties()->SetCustomerNumber(FCustomerNumber);
            FQuery->Client()->SetIndexFieldNames(TMailAddressesDef::MailAddressType());
            FQuery->Client()->Open();
        }
        TClientDataSet *data = FQuery->Client();
        data->First();
        if (!data->Locate(TMailAddressesDef::MailAddressType(), Ordinal(AType)))
            return false;
        // Set only on a hit. A row with an empty address is a hit too, so true does not mean that
        // there is text.
        AAddress = data->FieldByName(TMailAddressesDef::MailAddress())->AsString();
        return true;
    }

private:
    int32_t FCustomerNumber;
    std::unique_ptr<TMailAddressesFX> FQuery;
};

const QString TypeField = QStringLiteral("MailAddressType");
const QString TypeTextField = QStringLiteral("MailAddressTypeText");
const QString ImportedField = QStringLiteral("Imported");
const QString AddressField = QStringLiteral("MailAddress");
const QString OldValueField = QStringLiteral("OldValue");

bool UpdateRow(TClientDataSet &AClient, TMailSource &ASource, TMailAddressType AType, bool AForced)
{
    QString address;
    if (!ASource.Address(AType, address))
        return false;
    // A forced row is written even when the address is the same, which also brings OldValue in
    // line with the source.
    if (AClient.FieldByName(AddressField)->AsString() == address && !AForced)
        return false;
    AClient.Edit();
    AClient.FieldByName(AddressField)->SetAsString(address);
    AClient.FieldByName(OldValueField)->SetAsString(address);
    AClient.Post();
    return true;
}

void AppendTyped(TClientDataSet &AClient, TMailAddressType AType, const QString &AAddress, const QString &AOldValue)
{
    AClient.Append();
    AClient.FieldByName(TypeField)->SetAsInteger(Ordinal(AType));
    AClient.FieldByName(TypeTextField)->SetAsString(CustomerMailTypeCaptions[AType]);
    // Marks the row as not typed by the user, so a later DecorateMail may rewrite it without being
    // forced.
    AClient.FieldByName(ImportedField)->SetAsBoolean(true);
    AClient.FieldByName(AddressField)->SetAsString(AAddress);
    AClient.FieldByName(OldValueField)->SetAsString(AOldValue);
    AClient.Post();
}

bool AppendRow(TClientDataSet &AClient, TMailSource &ASource, TMailAddressType AType, const QString &AFallback)
{
    QString address;
    if (!ASource.Address(AType, address))
        return false;
    QString text = address.trimmed();
    // The fallback applies where the source has a default row whose address is empty; with no such
    // row, the function has already returned.
    if (AType == TMailAddressType::maDefaultMail && address.isEmpty())
        text = AFallback.trimmed();
    if (text.isEmpty())
        return false;
    // OldValue takes the source's text unchanged, while the address shown is trimmed or the
    // fallback: " abc " gives "abc" with old value " abc ", and an empty default row with fallback
    // "abc" gives "abc" with an empty old value.
    AppendTyped(AClient, AType, text, address);
    return true;
}

} // namespace

void TMailAddressesFX::DecorateMail(TClientDataSet *aClient, int32_t aAttentionNumber, int32_t aCustomerNumber,
                                    const QString &aSetting, const QString &aMailOld,
                                    TMailAddressTypeSet AMailTypeSet)
{
    if (!aClient || !aClient->Active())
        return;
    if (aClient->RecordCount() >= 9 && AMailTypeSet.IsEmpty())
        return;
    const TMailAddressTypeSet preferCustomer = CSV2MailAddressType(aSetting);
    // Creating the sources costs no query; each reads its addresses when first asked.
    TMailSource customer(aCustomerNumber);
    TMailSource contact(aAttentionNumber);
    for (int32_t ordinal = 0; ordinal <= Ordinal(TMailAddressType::maSystemMail); ++ordinal) {
        const auto type = static_cast<TMailAddressType>(ordinal);
        if (!AMailTypeSet.IsEmpty() && !AMailTypeSet.Contains(type))
            continue;
        // With an empty AMailTypeSet this is false for every type; otherwise the test above has
        // skipped the types outside the set, and it is true for each one that gets here.
        const bool forced = AMailTypeSet.Contains(type);
        // With aSetting "0", type 0 asks the customer first and the contact person second; type 1
        // asks them the other way round.
        TMailSource &first = preferCustomer.Contains(type) ? customer : contact;
        TMailSource &other = preferCustomer.Contains(type) ? contact : customer;
        // Locate also makes the found row current, and that is the row UpdateRow edits. When a row
        // is missing, only the second source is given aMailOld, so an empty default row of the
        // first source does not hide an address that the second one has.
        if (aClient->Locate(TypeField, ordinal)) {
            if (!aClient->FieldByName(ImportedField)->AsBoolean() && !forced)
                continue;
            if (!UpdateRow(*aClient, first, type, forced))
                UpdateRow(*aClient, other, type, forced);
        } else if (!AppendRow(*aClient, first, type, QString()) && !AppendRow(*aClient, other, type, aMailOld)) {
            // Reached when neither source yields text. The row is appended all the same, so that
            // each type handled has a row to edit, and OldValue stays empty because no stored
            // address stands behind it.
            AppendTyped(*aClient, type, type == TMailAddressType::maDefaultMail ? aMailOld : QString(), QString());
        }
    }
}
