/*
 * Defines which customers count as hotels, keeps shared lists of them and answers questions about
 * hotel and customer numbers. SelectHotelsOnly holds the rule as conditions; both shared lists and
 * the checked selections are built on it. The lists live as named components under the nexus, and
 * most number and name lookups read the client data set of SharedHotels, so they answer from rows
 * loaded earlier until ResetSharedHotels frees that list. Questions that need current data, such
 * as BlockDeletion or HotelNumberExists, run a query of their own. Several selections append to
 * the SQL texts, so select list, joins and conditions must be added in that order.
 */
#include "business/CustomerFX.h"

#include "business/HotelList.h"
#include "business/HotelSetupTX.h"
#include "business/LoginState.h"

#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/core/StringList.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/CustomerDef.h"

#include <memory>

namespace {

// These names are the keys under which the lists are found again in the nexus. Building, finding
// and freeing a list must use the same one.
const QString SharedHotelsName = QStringLiteral("TCustomerFX_SharedHotels");
const QString SharedHotelsLoginName = QStringLiteral("TCustomerFX_SharedHotelsLogin");

// The table hint clause of a query.
QString Hint(const TCustomerFX &AQuery)
{
    return AQuery.GetTableHintSQL();
}

// A value looked up in an open data set; -1 when no row has the key or the value is null.
bool LookupInt(TDataSet &ADataSet, const QString &AKeyField, int32_t AKey, const QString &AResultField,
               int32_t &AResult)
{
    const Variant value = ADataSet.Lookup(AKeyField, AKey, AResultField);
    // A missing row and a null value look alike to the caller: false, with AResult set to -1.
    // AResult is overwritten in either case, so a value preset by the caller does not survive a
    // miss.
    if (VarIsEmptyOrNull(value)) {
        AResult = -1;
        return false;
    }
    AResult = value.ToInteger();
    return true;
}

// The first column of the first row of a plain query's statement, as an integer; 0 without a
// row.
int32_t FirstInteger(TBaseQuery &AQuery)
{
    // The query is opened here, so callers pass it unopened with its SQL and parameters complete.
    // For the COUNT statements below, 0 is a true count; for GetHotelNumberFromLastName it means
    // that nothing was found.
    AQuery.Open();
    if (AQuery.IsEmpty() || AQuery.Fields(0)->IsNull())
        return 0;
    return AQuery.Fields(0)->AsInteger();
}

// The items of a comma-separated list of numbers translated one by one; untranslatable items
// are skipped.
template<class TTranslate>
QString TranslateList(const QString &AList, TTranslate ATranslate)
{
    // Splitting an empty text yields one empty item and not none, and that item would go to
    // StrToInt. The early return prevents this.
    if (AList.isEmpty())
        return QString();
    QStringList result;
    for (const QString &item : AList.split(u',')) {
        int32_t translated = -1;
        // For "10, 20,30" with 20 unknown, the result holds the translations of 10 and 30 only. It
        // can thus be shorter than the input, and positions in the two lists need not correspond.
        if (ATranslate(StrToInt(item.trimmed()), translated))
            result << QString::number(translated);
    }
    return result.join(u',');
}

// The hotel list of the settings walks: the client data set of SharedHotels, taken afresh at
// every call, since ResetSharedHotels frees the list.
class TSharedHotelList : public IHotelList
{
public:
    void First() override { Data().First(); }
    void Next() override { Data().Next(); }
    bool Eof() const override { return Data().Eof(); }
    int32_t CustomerNumber() const override
    {
        return Data().FieldByName(TCustomerDef::CustomerNumber())->AsInteger();
    }
    // A bookmark belongs to the data set it was taken from, so it must not be kept across
    // ResetSharedHotels, after which Data() returns a new one.
    TBookmark GetBookmark() const override { return Data().GetBookmark(); }
    void GotoBookmark(const TBookmark &ABookmark) override
    {
        TDataSet &data = Data();
        TDataSetHotelList(data).GotoBookmark(ABookmark);
    }

private:
    // SharedHotels builds the list when there is none, so even Eof can trigger a query. The cursor
    // is that of the shared data set itself: a walk moves it for all other users of the list, and
    // a nested walk has to save and restore the position by bookmark.
    static TDataSet &Data() { return *TCustomerFX::SharedHotels()->Client(); }
};

TSharedHotelList SharedHotelList;

} // namespace

namespace CustomerFX {

void TUnitController::Initialization()
{
    // The registered object holds no data of its own, so its address stays usable when the list
    // behind it is freed and rebuilt. Finalization withdraws the pointer again.
    SetHotelList(&SharedHotelList);
}

void TUnitController::Finalization()
{
    SetHotelList(nullptr);
}

} // namespace CustomerFX

TCustomerFX::TCustomerFX(TComponent *AOwner, TXState AState)
    : TBaseCustomerFX(AOwner, AState, StaticClassName())
{
}

// Creates an in-memory table that is ready for Append when the constructor returns.
// CreateCheckedHotelDataset fills it.
TCheckedHotelsClientDataset::TCheckedHotelsClientDataset(TComponent *AOwner) : TClientDataSet(AOwner)
{
    FieldDefs().Add(QStringLiteral("HotelNumber"), TFieldType::ftInteger);
    FieldDefs().Add(QStringLiteral("CustomerNumber"), TFieldType::ftInteger);
    // The size is taken from the LASTNAME column, which is where the name is copied from, so a
    // full-length name fits.
    FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString,
                    OrvantaDef->Customer()->GetItem(TCustomerDef::LASTNAME())->FieldSize);
    FieldDefs().Add(QStringLiteral("Checked"), TFieldType::ftInteger);
    CreateDataSet();
}

// --- the hotel rule and the hotel selections ---------------------------------------------------

void TCustomerFX::SelectHotelsOnly()
{
    // The conditions are added without clearing WhereSQL, which lets callers combine them with
    // joins and further conditions. A caller reusing an object has to clear the old conditions
    // first, as SelectHotelsByLocationCSV does.
    WhereSQL().Add(QStringLiteral("AND (Customer.CustomerTypeNumber=7)"));
    // The local hotel counts even without a hotel number above 0. The parentheses keep the OR from
    // overriding the type and deletion conditions around it.
    WhereSQL().Add(QStringLiteral("AND (Customer.HotelNumber>0 OR LocalHotel=1)"));
    WhereSQL().Add(QStringLiteral("AND ISNULL(Customer.MarkAsDeleted, 0) = 0"));
}

// Writes the number, local hotel and deletion conditions straight into the select text. Unlike
// SelectHotelsOnly, it does not test the customer type.
void TCustomerFX::SelectHotelBasics()
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectHotelCustomerNumbers*/ "));
    SelectSQL().Add(QStringLiteral("SELECT CustomerNumber, HotelNumber, LastName FROM Customer WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral(
        "WHERE (Customer.HotelNumber > 0 OR Customer.LocalHotel = 1) AND ISNULL(Customer.MarkAsDeleted, 0) = 0 "));
}

void TCustomerFX::SelectHotelsExtended()
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectHotelsExtended*/ "));
    SelectSQL().Add(QStringLiteral("SELECT Customer.*,"));
    SelectSQL().Add(QStringLiteral("  ISNULL(CustomerFieldsPerHotel.AllotmentNumber1, 0) AS AllotmentNumber1,"));
    SelectSQL().Add(QStringLiteral(
        "  ISNULL(CustomerFieldsPerHotel.OvernightProductNumber1, 0) AS SingleOvernightProductNumber,"));
    // The column numbers do not follow the order of the aliases: 3 is the conference product, 5
    // day meetings, 2 groups. Check the pair when adding or moving a line, since a swapped number
    // would still be valid SQL.
    SelectSQL().Add(QStringLiteral(
        "  ISNULL(CustomerFieldsPerHotel.OvernightProductNumber3, 0) AS ConferenceOvernightProductNumber,"));
    SelectSQL().Add(QStringLiteral(
        "  ISNULL(CustomerFieldsPerHotel.OvernightProductNumber5, 0) AS DaymeetingOvernightProductNumber,"));
    SelectSQL().Add(QStringLiteral(
        "  ISNULL(CustomerFieldsPerHotel.OvernightProductNumber2, 0) AS GroupOvernightProductNumber,"));
    SelectSQL().Add(QStringLiteral(
        "  ISNULL(CustomerFieldsPerHotel.OvernightProductNumber4, 0) AS WalkInOvernightProductNumber,"));
    SelectSQL().Add(QStringLiteral(
        "  ISNULL(CustomerFieldsPerHotel.OvernightProductNumber7, 0) AS OtherOvernightProduct1Number,"));
    SelectSQL().Add(QStringLiteral(
        "  ISNULL(CustomerFieldsPerHotel.OvernightProductNumber8, 0) AS OtherOvernightProduct2Number,"));
    SelectSQL().Add(QStringLiteral(
        "  ISNULL(CustomerFieldsPerHotel.OvernightProductNumber6, 0) AS InternetOvernightProductNumber"));
    SelectSQL().Add(QStringLiteral("FROM Customer WITH (NOLOCK) "));
    SelectSQL().Add(QStringLiteral("LEFT JOIN CustomerFieldsPerHotel WITH (NOLOCK) "));
    // Customer and hotel number both come from the same Customer row, so this picks the record a
    // hotel keeps for itself and not those other hotels keep for it. Without such a record the
    // ISNULL calls above give 0.
    SelectSQL().Add(QStringLiteral("  ON CustomerFieldsPerHotel.CustomerNumber = Customer.CustomerNumber"));
    SelectSQL().Add(QStringLiteral("    AND CustomerFieldsPerHotel.HotelNumber = Customer.HotelNumber"));
    SelectSQL().Add(QStringLiteral(
        "WHERE (Customer.HotelNumber > 0 OR Customer.LocalHotel = 1) AND ISNULL(Customer.MarkAsDeleted, 0) = 0 "));
}

void TCustomerFX::SelectHotelsByLocation(int32_t ALocationID)
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT Customer.* FROM Customer (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("LEFT OUTER JOIN LocationCustomerXTAB (NOLOCK) ON CustomerNumber = FKCustomerNumber"));
    // This condition also drops the rows that the outer join filled with nulls, so customers
    // linked to the location remain. The hotel rule is not added here; SelectHotelsByLocationCSV
    // does add it.
    WhereSQL().Add(Format(QStringLiteral("AND FKLocationID = %d"), {ALocationID}));
}

void TCustomerFX::SelectHotelsByLocationCSV(const QString &ALocationIdCSV)
{
    QStringList ids;
    // Each item is converted to a number and back, so nothing but numbers reaches the IN list: "3,
    // 07,,12" becomes 3,7,12.
    for (const QString &item : ALocationIdCSV.split(u',', Qt::SkipEmptyParts))
        ids << QString::number(StrToInt(item.trimmed()));
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectHotelsByLocationCSV*/SELECT Customer.*"));
    SelectSQL().Add(QStringLiteral("FROM Customer WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral(
        "INNER JOIN LocationCustomerXTAB WITH (NOLOCK) ON LocationCustomerXTAB.FKCustomerNumber = Customer.CustomerNumber"));
    SelectSQL().Add(QStringLiteral("  AND LocationCustomerXTAB.FKLocationID IN (") + ids.join(u',') + u')');
    WhereSQL().Clear();
    SelectHotelsOnly();
}

namespace {

// The Checked column of the checked-hotel selections: 1 for the hotels of the list, which
// reaches the database function as one text literal.
QString CheckedColumn(const QString &AHotelList, const QString &AHint)
{
    // Without a list the function call is replaced by a constant 0, so the result keeps the same
    // columns. Both variants end with the FROM clause, which is why joins can be appended directly
    // after this text.
    if (AHotelList.isEmpty())
        return QStringLiteral("0 AS Checked FROM dbo.Customer") + AHint;
    QString literal = AHotelList;
    // Doubling the quotes keeps the list inside one SQL literal: a'b is sent as a''b.
    literal.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("CASE WHEN dbo.IsHotelInHotelList(HotelNumber,'") + literal
           + QStringLiteral("' )=1 THEN 1 ELSE 0 END AS Checked FROM dbo.Customer") + AHint;
}

} // namespace

void TCustomerFX::SelectWithHotelsChecked(const QString &AHotelList, int32_t AUserIdNumber, THotelSortOrder ASortOrder)
{
    SetSelectMode({TSelectMode::smCustom});
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*") + ClassName()
                    + QStringLiteral(".SelectWithHotelsChecked*/SELECT DISTINCT HotelNumber, CustomerNumber, "
                                     "LastName AS Name,"));
    SelectSQL().Add(CheckedColumn(AHotelList, Hint(*this)));
    // The join has to follow the FROM clause that CheckedColumn has just written. A negative user
    // number adds no join, and the selection then covers the hotels of all users.
    SelectWithPersonelHotel(AUserIdNumber);
    SelectHotelsOnly();
    // With SELECT DISTINCT, SQL Server sorts only by columns of the select list. Both sort columns
    // are in it, LastName under the alias Name; a new sort order would need its column added there
    // too.
    switch (ASortOrder) {
    case THotelSortOrder::hsoNumber:
        SetOrderBySQL(QStringLiteral("ORDER BY Customer.HotelNumber"));
        break;
    case THotelSortOrder::hsoName:
        SetOrderBySQL(QStringLiteral("ORDER BY Customer.LastName"));
        break;
    }
}

void TCustomerFX::SelectWithHotelsCheckedSortedByName(const QString &AHotelList)
{
    SetSelectMode({TSelectMode::smCustom});
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT HotelNumber, CustomerNumber, LastName AS Name,"));
    SelectSQL().Add(CheckedColumn(AHotelList, Hint(*this)));
    SelectHotelsOnly();
    SetOrderBySQL(QStringLiteral("ORDER By Customer.HotelNumber"));
}

// Limits the selection to the hotels assigned to a user by means of an inner join. It must be
// called while the select text still ends in its FROM clause or a join.
void TCustomerFX::SelectWithPersonelHotel(int32_t AUserIdNumber)
{
    if (AUserIdNumber < 0)
        return;
    SelectSQL().Add(QStringLiteral("INNER JOIN PersonelHotelXTab WITH (NOLOCK) ON "
                                   "PersonelHotelXTab.FK_HotelCustomerNumber = Customer.CustomerNumber"));
    SelectSQL().Add(QStringLiteral("  AND PersonelHotelXTab.FK_UserIdNumber = ") + QString::number(AUserIdNumber));
}

void TCustomerFX::SelectForSharedHotels()
{
    SelectSQL().Add(QStringLiteral("/*TCustomerFX.SelectForSharedHotels*/SELECT Customer.* FROM Customer WITH (NOLOCK)"));
}

void TCustomerFX::SelectHotelNumberExists(int32_t aHotelNumber)
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT Customer.HotelNumber FROM dbo.Customer") + Hint(*this));
    WhereSQL().Clear();
    // A null hotel number compares as -1, so asking for -1 finds customers without one. Neither
    // deletion nor customer type is tested, so a deleted customer still occupies its number for
    // HotelNumberExists.
    WhereSQL().Add(QStringLiteral("AND IsNull(HotelNumber, -1) = ") + QString::number(aHotelNumber));
}

void TCustomerFX::OrderByHotelNumber()
{
    SetOrderBySQL(QStringLiteral("ORDER BY HotelNumber"));
}

void TCustomerFX::OrderByLastName()
{
    SetOrderBySQL(QStringLiteral("ORDER BY LastName"));
}

void TCustomerFX::OrderByFlagD()
{
    SetOrderBySQL(QStringLiteral("ORDER BY FlagD"));
}

// --- shared hotel lists ------------------------------------------------------------------------

TCustomerFX *TCustomerFX::SharedHotels()
{
    // The lambda shapes the list when it is built, so a changed sort setting takes effect after
    // ResetSharedHotels. Settings other than 0 and 1 leave the list without an order.
    return NexusShared<TCustomerFX>(SharedHotelsName, [](TCustomerFX &AQuery) {
        AQuery.SelectHotelsOnly();
        switch (THotelSetupTX::SettingInt(TSetting::hsSortHotelList, 0)) {
        case 0:
            AQuery.OrderByHotelNumber();
            break;
        case 1:
            AQuery.OrderByLastName();
            break;
        default:
            break;
        }
    });
}

TCustomerFX *TCustomerFX::SharedHotelsLogin()
{
    // The list remembers the user it was built for in its Tag; it serves that user only.
    ILoginState &login = GetLoginState();
    TComponent *nexus = GetNexus();
    if (auto *list = dynamic_cast<TCustomerFX *>(nexus->FindComponent(SharedHotelsLoginName))) {
        if (login.LoginState() == TLoginState::lsLoggedIn && login.UserIDNumber() == list->Tag())
            return list;
        // The old list has to go before a new one is built under the same name. This ends the life
        // of pointers handed out earlier, so callers should fetch the list afresh at each use and
        // not store it.
        delete list;
    }
    // Nobody signed in: the critical read offers the sign-in and raises when still nobody is.
    const int32_t user = login.UserIDNumber();
    // The three calls follow the order of the statement: FROM clause, join to the user's hotels,
    // then the conditions.
    TCustomerFX *list = NexusShared<TCustomerFX>(SharedHotelsLoginName, [user](TCustomerFX &AQuery) {
        AQuery.SelectForSharedHotels();
        AQuery.SelectWithPersonelHotel(user);
        AQuery.SelectHotelsOnly();
    });
    list->SetTag(user);
    return list;
}

void TCustomerFX::ResetSharedHotels()
{
    // Deleting a component also removes it from its owner, so the next SharedHotels call builds a
    // new list. When there is none, deleting the null pointer does nothing. The login list is not
    // touched.
    delete GetNexus()->FindComponent(SharedHotelsName);
}

void TCustomerFX::ResetAllHotels(TXState aState)
{
    TTemporaryInstance<TCustomerFX> query(aState);
    query->SelectHotelsOnly();
    TDataSet *client = query->Client();
    client->Open();
    // Clearing the number can take a row out of the hotel rule, but the walk runs over rows
    // already loaded and is not disturbed. The changes collect in the client data set until
    // ApplyUpdates sends them.
    for (client->First(); !client->Eof(); client->Next()) {
        client->Edit();
        client->FieldByName(TCustomerDef::HotelNumber())->Clear();
        TField *local = client->FieldByName(TCustomerDef::LocalHotel());
        // A set flag becomes null, not false; rows where it is null or false are left alone.
        if (!local->IsNull() && local->AsBoolean())
            local->Clear();
        client->Post();
    }
    // The 0 is the number of errors tolerated, so the update stops at the first row that fails.
    query->Client()->ApplyUpdates(0);
}

bool TCustomerFX::ShowAllInHotelList()
{
    const int logins = SharedHotelsLogin()->Client()->RecordCount();
    // The login list follows the same rule plus the user's assignments, so equal counts mean that
    // the user has every hotel. With 5 of 5 this is true, with 4 of 5 false, and with 1 of 1 also
    // false, since a choice of all makes no sense for one hotel.
    return logins == SharedHotels()->Client()->RecordCount() && logins > 1;
}

void TCustomerFX::InsertAllItem()
{
    // The row goes into this object's client data set, which must already be open. It carries
    // customer number -1, which code walking the list has to recognise as the entry for all
    // hotels.
    if (!ShowAllInHotelList() || !HasClient() || !Client()->Active())
        return;
    TDataSet *client = Client();
    client->Insert();
    client->FieldByName(TCustomerDef::CustomerNumber())->SetAsInteger(-1);
    client->FieldByName(TCustomerDef::LASTNAME())->SetAsString(QStringLiteral("<All>"));
    client->Post();
}

// --- hotel lookups -------------------------------------------------------------------------------

bool TCustomerFX::GetCustomerNumberFromHotelNumber(int32_t aHotelNumber, int32_t &CustomerNumber)
{
    // The shared list holds just the customers that meet the hotel rule, so a deleted hotel is not
    // found here even though its row still exists.
    return LookupInt(*SharedHotels()->Client(), TCustomerDef::HotelNumber(), aHotelNumber,
                     TCustomerDef::CustomerNumber(), CustomerNumber);
}

bool TCustomerFX::GetHotelNumberFromCustomerNumber(int32_t ACustomerHotelNumber, int32_t &HotelNumber)
{
    return LookupInt(*SharedHotels()->Client(), TCustomerDef::CustomerNumber(), ACustomerHotelNumber,
                     TCustomerDef::HotelNumber(), HotelNumber);
}

bool TCustomerFX::GetDIBSHotelIDFromHotelNumber(int32_t aHotelNumber, int32_t &ADIBSHotelID)
{
    return LookupInt(*SharedHotels()->Client(), TCustomerDef::HotelNumber(), aHotelNumber,
                     TCustomerDef::DIBSHotelID(), ADIBSHotelID);
}

bool TCustomerFX::GetLocalGiftTokenNumberFromHotelNumber(int32_t aHotelNumber, int32_t &LocalGiftTokenNumber)
{
    return LookupInt(*SharedHotels()->Client(), TCustomerDef::HotelNumber(), aHotelNumber,
                     TCustomerDef::GlobalGiftTokenHotelId(), LocalGiftTokenNumber);
}

QString TCustomerFX::GetHotelNameFromHotelNumber(int32_t aHotelNumber)
{
    const Variant name =
        SharedHotels()->Client()->Lookup(TCustomerDef::HotelNumber(), aHotelNumber, TCustomerDef::LASTNAME());
    return VarIsEmptyOrNull(name) ? QString() : name.ToString();
}

QString TCustomerFX::LookupHotelOrgNoByCustomerNumber(int32_t AHcn)
{
    const Variant number =
        SharedHotels()->Client()->Lookup(TCustomerDef::CustomerNumber(), AHcn, TCustomerDef::COMPANYNUMBER());
    return VarIsEmptyOrNull(number) ? QString() : number.ToString().trimmed();
}

QString TCustomerFX::GetCustomerNumbersFromHotelNumbers(const QString &AHotelNumbers)
{
    return TranslateList(AHotelNumbers, &GetCustomerNumberFromHotelNumber);
}

QString TCustomerFX::GetHotelNumbersFromCustomerNumbers(const QString &ACustomerHotelNumberCSV)
{
    return TranslateList(ACustomerHotelNumberCSV, &GetHotelNumberFromCustomerNumber);
}

int32_t TCustomerFX::HotelNumberByCustomerNumber(int32_t AHotelCustomerNumber)
{
    int32_t hotelNumber = -1;
    // Searches this object's own rows, not the shared list, so a hotel outside its current
    // selection gives -1.
    LookupInt(*Client(), TCustomerDef::CustomerNumber(), AHotelCustomerNumber, TCustomerDef::HotelNumber(),
              hotelNumber);
    return hotelNumber;
}

bool TCustomerFX::LocateHotel(int32_t aHotelNumber)
{
    // A list that is not open gives false and is not opened here. On a hit the cursor stays on the
    // hotel found.
    if (!HasClient() || !Client()->Active())
        return false;
    return Client()->Locate(TCustomerDef::HotelNumber(), aHotelNumber, {});
}

bool TCustomerFX::LocateById(int32_t AValue)
{
    if (!Active())
        return false;
    return LocateX(TCustomerDef::CustomerNumber(), AValue);
}

bool TCustomerFX::LocateByHotelCustomerNumber(int32_t AHotelCustomerNumber)
{
    return LocateById(AHotelCustomerNumber);
}

bool TCustomerFX::HotelNumberExists(int32_t aHotelNumber)
{
    TTemporaryInstance<TCustomerFX> query;
    query->SelectHotelNumberExists(aHotelNumber);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

int32_t TCustomerFX::GetHotelNumberFromLastName(const QString &aLastName)
{
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("SELECT HotelNumber"));
    query.SQL().Add(QStringLiteral("FROM Customer WITH (NOLOCK)"));
    query.SQL().Add(QStringLiteral("WHERE LastName = :pLastName"));
    query.SQL().Add(QStringLiteral("AND CustomerTypeNumber = 7"));
    // The name is bound as a parameter, so an apostrophe in it cannot break the statement.
    query.ParamByName(QStringLiteral("pLastName")).SetAsString(aLastName);
    return FirstInteger(query);
}

QString TCustomerFX::GetLocalHotelName()
{
    TTemporaryInstance<TCustomerFX> query;
    query->Properties()->SetLocalHotel(true);
    query->Open();
    if (query->ActiveDataset()->IsEmpty())
        return QString();
    return (query->Properties()->FIRSTNAME() + query->Properties()->LASTNAME()).trimmed();
}

bool TCustomerFX::AllowLocalHotelSetting(TChosenType aCustomerType)
{
    if (aCustomerType != TChosenType::ctSalesChannel)
        return false;
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("SELECT COUNT (*) "));
    query.SQL().Add(QStringLiteral("FROM CUSTOMER WITH (NOLOCK) "));
    query.SQL().Add(QStringLiteral("WHERE CUSTOMERTYPENUMBER = ")
                    + QString::number(static_cast<int>(TChosenType::ctSalesChannel)));
    query.SQL().Add(QStringLiteral("  AND LOCALHOTEL = 1 "));
    // A null flag counts as not deleted, as in the hotel rule.
    query.SQL().Add(QStringLiteral("  AND ISNULL(MARKASDELETED, 0) = 0 "));
    // A null number counts as 0 and passes; a local hotel with a negative number is not counted
    // and so does not prevent another from being set.
    query.SQL().Add(QStringLiteral("  AND ISNULL(HOTELNUMBER, 0) >= 0 "));
    // The setting is allowed while no other undeleted sales channel is marked local, which keeps
    // the local hotel unique.
    return FirstInteger(query) == 0;
}

bool TCustomerFX::BlockDeletion(int32_t aHotelNumber)
{
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("SELECT COUNT (*) RESCOUNT "));
    query.SQL().Add(QStringLiteral("FROM RESERVATIONMAIN (NOLOCK) JOIN RESERVATIONS (NOLOCK) "));
    query.SQL().Add(QStringLiteral("  ON RESERVATIONS.REFERENCENUMBER = RESERVATIONMAIN.REFERENCENUMBER "));
    // The bound is the hotel's system date and includes it: a reservation arriving today blocks
    // the deletion, one that arrived yesterday does not.
    query.SQL().Add(QStringLiteral("    AND RESERVATIONS.ARRIVALDATE >=  '")
                    + FormatDateTime(QStringLiteral("yyyymmdd"), THotelSetupTX::SystemDateGet()) + u'\'');
    query.SQL().Add(QStringLiteral("WHERE STATUS <= 5 AND ISNULL(HOTELNUMBER, -1) = ") + QString::number(aHotelNumber));
    return FirstInteger(query) > 0;
}

bool TCustomerFX::AllowChangeOfStatus(int32_t aNumber, bool IsMasterLogin)
{
    int32_t hotelNumber = 0;
    bool localHotel = false;
    {
        // The inner block releases this query before BlockDeletion opens its own; the two values
        // needed later are copied out first.
        TTemporaryInstance<TCustomerFX> query;
        query->Properties()->SetCustomerNumber(aNumber);
        query->Open();
        if (query->ActiveDataset()->IsEmpty())
            return false;
        // Customers that are not sales channels may be changed whatever the login. An unknown
        // number was already refused above.
        if (query->Properties()->CustomerTypeNumber() != static_cast<int>(TChosenType::ctSalesChannel))
            return true;
        hotelNumber = query->Properties()->HotelNumber();
        localHotel = query->Properties()->LocalHotel();
    }
    // The order of the tests saves a query: reservations are counted only for a master login and a
    // hotel that is not local.
    return IsMasterLogin && !localHotel && !BlockDeletion(hotelNumber);
}

bool TCustomerFX::IsBrenholmSweden()
{
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("SELECT COUNT (*) CNT "));
    query.SQL().Add(QStringLiteral("FROM CUSTOMER WITH (NOLOCK) "));
    query.SQL().Add(QStringLiteral("WHERE CUSTOMERTYPENUMBER = ")
                    + QString::number(static_cast<int>(TChosenType::ctSalesChannel)));
    // A null flag does not satisfy this comparison, so the customer is counted when the flag was
    // explicitly written as 0.
    query.SQL().Add(QStringLiteral("  AND LOCALHOTEL = 0 "));
    query.SQL().Add(QStringLiteral("  AND LASTNAME = 'Hotel Kyrnholm'"));
    return FirstInteger(query) > 0;
}

void TCustomerFX::SelectStayLocationNumber(int32_t AHotelNumber)
{
    ClearSQL(false);
    SetSelectMode({TSelectMode::smCustom});
    SelectSQL().Add(QStringLiteral("SELECT FKLocationID FROM LocationCustomerXTab (NOLOCK)"));
    SelectSQL().Add(Format(
        QStringLiteral("INNER JOIN CUSTOMER (NOLOCK) ON FKCustomerNumber = CustomerNumber AND HotelNUMBER = %d"),
        {AHotelNumber}));
    // Locations of type 4 are left out. A hotel linked to several others gives several rows, of
    // which GetStayLocationNumber takes the first; it returns 0 when none is left.
    SelectSQL().Add(QStringLiteral("INNER JOIN Location (NOLOCK) ON FKLocationID = ID and LocationType <> 4"));
}

int32_t TCustomerFX::GetStayLocationNumber(int32_t AHotelNumber)
{
    TTemporaryInstance<TCustomerFX> query;
    query->SelectStayLocationNumber(AHotelNumber);
    query->Open();
    TDataSet *data = query->ActiveDataset();
    if (data->IsEmpty() || data->Fields(0)->IsNull())
        return 0;
    return data->Fields(0)->AsInteger();
}

void TCustomerFX::HotelsOnlyAsStrings(TStrings &HotelList)
{
    HotelList.Clear();
    TTemporaryInstance<TCustomerFX> query;
    query->SelectHotelsOnly();
    query->Open();
    TDataSet *data = query->ActiveDataset();
    for (data->First(); !data->Eof(); data->Next()) {
        // The object slot carries the hotel number packed into a pointer. It must be converted
        // back to an integer and never dereferenced or deleted.
        HotelList.AddObject(query->Properties()->FIRSTNAME() + QStringLiteral(", ") + query->Properties()->LASTNAME(),
                            IntegerToObject(query->Properties()->HotelNumber()));
    }
}

TClientDataSet *TCustomerFX::CreateCheckedHotelDataset(TComponent *AOwner, const QString &AHotelList,
                                                       bool AShowAllHotels)
{
    // Until the release at the end, the smart pointer frees the half-filled data set if a read or
    // a post raises. AOwner is the component owner of the finished one.
    auto checked = std::make_unique<TCheckedHotelsClientDataset>(AOwner);
    TDataSet *source = (AShowAllHotels ? SharedHotels() : SharedHotelsLogin())->Client();
    // The added commas give the first and last entries a delimiter on both sides: "3,12" becomes
    // ",3,12,".
    const QString list = u',' + AHotelList + u',';
    // The walk moves the cursor of the shared list itself and leaves it at the end, so code that
    // relies on its position must not call this in the middle of a walk.
    for (source->First(); !source->Eof(); source->Next()) {
        const int32_t hotelNumber = source->FieldByName(TCustomerDef::HotelNumber())->AsInteger();
        checked->Append();
        checked->FieldByName(QStringLiteral("HotelNumber"))->SetAsInteger(hotelNumber);
        checked->FieldByName(QStringLiteral("CustomerNumber"))
            ->SetAsInteger(source->FieldByName(TCustomerDef::CustomerNumber())->AsInteger());
        checked->FieldByName(QStringLiteral("Name"))
            ->SetAsString(source->FieldByName(TCustomerDef::LASTNAME())->AsString());
        checked->FieldByName(QStringLiteral("Checked"))
            ->SetAsInteger(TString::PosCSV(QString::number(hotelNumber), list, 0, QStringLiteral(",")) > 0 ? 1 : 0);
        checked->Post();
    }
    return checked.release();
}
