/*
 * Answers questions about countries: their names, codes, currencies and languages, the country
 * behind a phone number, and which countries have translations. Most single-value lookups run one
 * query on a temporary instance and give a fixed answer when no row matches; a few search the
 * pooled shared instances instead. The named selections write the SELECT, WHERE and ORDER BY texts
 * of an instance and have to run before it is opened, while Find and GetCSVKeys work on the rows
 * of an open one. The unit controller clears the references to the shared instances at start and
 * shutdown.
 */
#include "business/CountryFX.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/ColorHotelXTABDef.h"
#include "schema/tables/ConferenceRoomTypesDef.h"
#include "schema/tables/ConferenceRoomsDef.h"
#include "schema/tables/ConferenceroomTablesDef.h"
#include "schema/tables/FacilityGroupDef.h"
#include "schema/tables/FacilityItemDef.h"
#include "schema/tables/GDPRApproveDef.h"
#include "schema/tables/OnlineImageURLDef.h"
#include "schema/tables/ProductGroupDef.h"
#include "schema/tables/ProductsDef.h"
#include "schema/tables/RoomSubTypesDef.h"
#include "schema/tables/RoomTypesDef.h"
#include "schema/tables/WareGroupBillSortTypesXTabDef.h"
#include "schema/tables/WaregroupsDef.h"

namespace CountryFX {

// One reference for each shared instance, filled by the accessor of the same name through
// PooledShared. They do not own the instance.
TComponentRef<TCountryFX> FShared;
TComponentRef<TCountryFX> FSharedActive;
TComponentRef<TCountryFX> FSharedUsed;
TComponentRef<TCountryFX> FSharedByCode;

void TUnitController::Initialization()
{
    FShared.Clear();
    FSharedActive.Clear();
    FSharedUsed.Clear();
    FSharedByCode.Clear();
}

void TUnitController::Finalization()
{
    // The instances stay the pool's.
    FShared.Clear();
    FSharedActive.Clear();
    FSharedUsed.Clear();
    FSharedByCode.Clear();
}

} // namespace CountryFX

namespace {

// The table hint clause of a query, behind the main table of a named selection.
QString Hint(const TCountryFX &AQuery)
{
    return AQuery.GetTableHintSQL();
}

// A class function's answer: AResult of the first row of the temporary instance, once it is
// open with the criterion set by ASetCriterion; AEmpty when no row matches.
template<class TResult, class TSet, class TRead>
TResult FirstRow(TSet ASetCriterion, TRead ARead, TResult AEmpty)
{
    // A separate instance keeps the criterion and the cursor away from the shared instances, whose
    // position other callers may rely on.
    TTemporaryInstance<TCountryFX> query;
    // The criterion has to be set before Open, because it decides which rows are fetched. After
    // Open the same properties read the current row.
    ASetCriterion(*query->Properties());
    query->Open();
    // Checked before ARead runs, since without a row the properties have no country to read from.
    // AEmpty therefore means "no such country"; an empty column in an existing row comes back
    // through ARead.
    if (query->ActiveDataset()->IsEmpty())
        return AEmpty;
    return ARead(*query->Properties());
}

// The values of the first column of an open data set, joined with ",".
QString JoinFirstColumn(TDataSet &ADataSet, const QString &AFieldName)
{
    QStringList keys;
    // Starts at the first row whatever the current position, and leaves the cursor at the end.
    // Rows with 1, 5 and 12 give "1,5,12"; a data set without rows gives an empty string. The
    // values are not quoted, so the result suits numeric keys.
    ADataSet.First();
    while (!ADataSet.Eof()) {
        keys << ADataSet.FieldByName(AFieldName)->AsString();
        ADataSet.Next();
    }
    return keys.join(u',');
}

} // namespace

TCountryFX::TCountryFX(TComponent *AOwner, TXState AState) : TBaseCountriesFX(AOwner, AState, StaticClassName())
{
}

// --- class functions --------------------------------------------------------------------

QString TCountryFX::CountryName(int32_t aCountryNumber)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryNumber(aCountryNumber); },
                    [](TCountriesAccess &p) { return p.CountryName(); }, QString());
}

int32_t TCountryFX::CountryNumber(const QString &aCountryCode)
{
    // An unknown code gives 0, unlike GetCountryIDFromCurrencyCode, which gives -1 when it finds
    // nothing.
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryCode(aCountryCode); },
                    [](TCountriesAccess &p) { return p.CountryNumber(); }, 0);
}

QString TCountryFX::CountryCodeFromISO3(const QString &aISO3)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetISO_3166_A3(aISO3); },
                    [](TCountriesAccess &p) { return p.CountryCode(); }, QString());
}

bool TCountryFX::IsISO2(const QString &aISO2)
{
    // The row itself is not read: that one exists for the code is already the answer.
    return FirstRow([&](TCountriesAccess &p) { p.SetISO_3166_A2(aISO2); }, [](TCountriesAccess &) { return true; },
                    false);
}

QString TCountryFX::ISO2FromCountryCode(const QString &aCountry)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryCode(aCountry); },
                    [](TCountriesAccess &p) { return p.ISO_3166_A2(); }, QString());
}

QString TCountryFX::ISO2FromCountryName(const QString &aCountry)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryName(aCountry); },
                    [](TCountriesAccess &p) { return p.ISO_3166_A2(); }, QString());
}

QString TCountryFX::ISO2FromCountryNumber(int32_t aCountryNumber)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryNumber(aCountryNumber); },
                    [](TCountriesAccess &p) { return p.ISO_3166_A2(); }, QString());
}

QString TCountryFX::ISO3FromCountryNumber(int32_t aCountryNumber)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryNumber(aCountryNumber); },
                    [](TCountriesAccess &p) { return p.ISO_3166_A3(); }, QString());
}

int32_t TCountryFX::CountryNumberFromISO2(const QString &aISO2)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetISO_3166_A2(aISO2); },
                    [](TCountriesAccess &p) { return p.CountryNumber(); }, 0);
}

int32_t TCountryFX::CountryNumberFromISO3(const QString &aISO3)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetISO_3166_A3(aISO3); },
                    [](TCountriesAccess &p) { return p.CountryNumber(); }, 0);
}

int32_t TCountryFX::CountryNumberFromContryName(const QString &aCountryName)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryName(aCountryName); },
                    [](TCountriesAccess &p) { return p.CountryNumber(); }, 0);
}

QString TCountryFX::CurrencyCode(int32_t aCountryNumber)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryNumber(aCountryNumber); },
                    [](TCountriesAccess &p) { return p.CurrencyCode(); }, QString());
}

QString TCountryFX::GetCurrencyCodeById(int32_t aCountryNumber)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryNumber(aCountryNumber); },
                    [](TCountriesAccess &p) { return p.CurrencyCode(); }, QString());
}

QString TCountryFX::GetLanguageCode(int32_t aCountryNumber)
{
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryNumber(aCountryNumber); },
                    [](TCountriesAccess &p) { return p.LanguageCode(); }, QString());
}

Currency TCountryFX::GetCurrencyLatest(int32_t aCountryNumber)
{
    // An unknown country gives 100, not zero. The fallback covers only a missing row; a country
    // that exists returns its own CurrencyProduct, whatever that is.
    return FirstRow([&](TCountriesAccess &p) { p.SetCountryNumber(aCountryNumber); },
                    [](TCountriesAccess &p) { return p.CurrencyProduct(); }, Currency::FromInteger(100));
}

Currency TCountryFX::GetCurrencyFromCurrencyCode(const QString &aCurrencyCode)
{
    // Several countries can share a currency code, as the euro countries do. The value then comes
    // from whichever matching row the query returns first.
    return FirstRow([&](TCountriesAccess &p) { p.SetCurrencyCode(aCurrencyCode); },
                    [](TCountriesAccess &p) { return p.CurrencyProduct(); }, Currency::FromInteger(100));
}

namespace {

// GetLanguage: the select of the language, with the criterion set by ASetCriterion.
template<class TSet>
QString LanguageOf(TSet ASetCriterion)
{
    TTemporaryInstance<TCountryFX> query;
    // Replaces the default select, so the only column of the result is Language. Reading another
    // country property from this query would find no value for it.
    query->SelectSQL().Clear();
    // A country without a language code (null) answers "en". An empty but non-null code is
    // returned as it is, and a country that does not exist gives an empty string, so callers can
    // tell "unknown country" from "no language set".
    query->SelectSQL().Add(QStringLiteral("SELECT ISNULL(LanguageCode, 'en') Language "));
    query->SelectSQL().Add(QStringLiteral("FROM Countries WITH (NOLOCK) "));
    ASetCriterion(*query);
    query->Client()->Open();
    if (query->Client()->IsEmpty())
        return QString();
    return query->Client()->FieldByName(QStringLiteral("Language"))->AsString();
}

} // namespace

QString TCountryFX::GetLanguage(int32_t aCountryNumber)
{
    return LanguageOf([&](TCountryFX &AQuery) {
        // Added after the FROM line, which the statement needs in this order. The value is
        // formatted from an integer, so it needs no quoting.
        AQuery.SelectSQL().Add(QStringLiteral("WHERE CountryNumber = ") + QString::number(aCountryNumber) + u' ');
    });
}

QString TCountryFX::GetLanguage(const QString &aCountryCode)
{
    // The code is text, so it goes in as a criterion through the property instead of being pasted
    // into the statement like the number in the other overload.
    return LanguageOf([&](TCountryFX &AQuery) { AQuery.Properties()->SetCountryCode(aCountryCode); });
}

bool TCountryFX::CanBeDeleted(int32_t aCountryNumber)
{
    // The columns that refer to a country, the first table first.
    static const char *const References[][2] = {
        {"ArrangementLines", "FK_CurrencyCountryNumber"},
        {"Customer", "CountryNumber"},
        {"Geographic", "CountryNumber"},
        {"OnlineRoomTypesTranslated", "CountryNumber"},
        {"ProductDescription", "FK_CountryNumber"},
        {"ReservationAddress", "CountryNumber"},
        {"ReservationConferenceLine", "FK_CurrencyCountryNumber"},
        {"ReservationRoomline", "FK_CurrencyCountryNumber"},
        {"Reservations", "FK_CurrencyCountryNumber"},
        {"Templates", "CountryNumber"},
        {"Titles", "CountryNumber"},
        {"Translation", "CountryNumber"},
        {"Ware", "CountryNumber"},
        {"ZipCodes", "CountryNumber"},
    };
    // The query returns the country's own row only if its number is missing from the combined list
    // of references. For country 7, a single customer with CountryNumber 7 puts 7 in the list, no
    // row comes back and the answer is false. A number that is not in Countries at all also gives
    // false. A new table that refers to countries has to be added to References, or its rows will
    // not prevent a deletion.
    TTemporaryInstance<TCountryFX> query;
    TStringListFX &sql = query->SelectSQL();
    sql.Clear();
    sql.Add(QStringLiteral("SELECT * FROM COUNTRIES (NOLOCK) "));
    sql.Add(QStringLiteral("WHERE CountryNumber = ") + QString::number(aCountryNumber)
            + QStringLiteral(" AND COUNTRYNUMBER NOT IN "));
    sql.Add(QStringLiteral(" ( "));
    bool first = true;
    // ISNULL is essential here: in SQL, NOT IN is never true when the list contains a null, so one
    // unset reference would make every country look used. Unset references count as country 0
    // instead.
    for (const auto &reference : References) {
        const QString table = QString::fromLatin1(reference[0]);
        const QString column = QString::fromLatin1(reference[1]);
        // Only the first select stands without UNION; the others are chained to it. UNION also
        // drops duplicate numbers, so the list stays short however many rows refer to the same
        // country.
        if (first)
            sql.Add(QStringLiteral("        SELECT ISNULL(%1, 0) FROM %2 (NOLOCK) ").arg(column, table));
        else
            sql.Add(QStringLiteral("  UNION SELECT ISNULL(%1, 0) FROM %2(NOLOCK) ").arg(column, table));
        first = false;
    }
    sql.Add(QStringLiteral(" ) "));
    query->Client()->Open();
    return !query->Client()->IsEmpty();
}

TCountryData TCountryFX::PhoneToCountry(const QString &APhoneNumber)
{
    TCountryData result;
    // The number is returned as the caller gave it, also when no country is found. The normalised
    // form is used for matching only.
    result.PhoneNumber = APhoneNumber;
    if (APhoneNumber.isEmpty())
        return result;
    const QString number = CountryFX::NormalisePhoneNumber(APhoneNumber);
    TTemporaryInstance<TCountryFX> query;
    // Countries marked as deleted are left out before the search, so their phone formats cannot
    // win a match.
    query->SelectOnlyActive();
    query->Open();
    TDataSet *rows = query->ActiveDataset();
    // The reference is taken once but reads the current row, so its values follow rows->Next()
    // through the loop.
    TCountriesAccess &p = *query->Properties();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // The mask is compared with the normalised number, not with APhoneNumber, so both sides
        // have to follow the form that NormalisePhoneNumber produces.
        if (!CountryFX::PhoneMaskMatches(p.PhoneFormat(), number))
            continue;
        result.Found = true;
        result.CountryNumber = p.CountryNumber();
        result.CurrencyCode = p.CurrencyCode();
        result.CurrencyName = p.CurrencyName();
        result.CountryCode = p.CountryCode();
        result.CountryName = p.CountryName();
        // The first match wins. Where the masks of two countries both fit a number, the row order
        // of the query decides.
        break;
    }
    return result;
}

// --- country numbers with translations ------------------------------------------------------

QString TCountryFX::GetCSVKeysForTranslated(TXState AState, const QString &ATableName, uint8_t ATranslationType,
                                            const QString &AKeyColumn)
{
    TBaseQuery query(nullptr, AState);
    // DISTINCT is needed because the joins give one row per translated object: a country with 200
    // translated products would otherwise appear 200 times in the list.
    query.SQL().Add(QStringLiteral("SELECT DISTINCT Countries.CountryNumber FROM Countries WITH (NOLOCK)"));
    query.SQL().Add(
        QStringLiteral("INNER JOIN Translation WITH (NOLOCK) ON Translation.CountryNumber = Countries.CountryNumber"));
    // Continues the ON clause of the join above, so it has to stay directly behind that line. The
    // same holds for the MarkAsDeleted condition behind the second join; as both are inner joins,
    // these conditions filter just as a WHERE would.
    query.SQL().Add(Format(QStringLiteral("AND Translation.Type = %d"), {static_cast<int>(ATranslationType)}));
    // %0:s goes back to the first argument and the following %s takes the second, so two arguments
    // fill three places. With "Products" and "ProductNumber" the text becomes INNER JOIN Products
    // WITH (NOLOCK) ON Products.ProductNumber = Translation.ObjectNumber. The join drops
    // translations whose object no longer exists.
    query.SQL().Add(Format(QStringLiteral("INNER JOIN %s WITH (NOLOCK) ON %0:s.%s = Translation.ObjectNumber"),
                           {ATableName, AKeyColumn}));
    query.SQL().Add(QStringLiteral("AND Countries.MarkAsDeleted = 0"));
    query.Open();
    return JoinFirstColumn(query, QStringLiteral("CountryNumber"));
}

QString TCountryFX::GetCSVKeysForWare(TXState aXState, int32_t aTransslationType, int32_t aWareGroupNumber)
{
    TBaseQuery query(nullptr, aXState);
    TStringList &sql = query.SQL();
    // The leading SQL comment names the caller inside the statement and has no effect on the
    // result.
    sql.Add(QStringLiteral("/*") + query.ClassName()
            + QStringLiteral(".GetCSVKeysForWareGroup*/SELECT DISTINCT Countries.CountryNumber FROM Countries WITH "
                             "(NOLOCK)"));
    sql.Add(
        QStringLiteral("INNER JOIN Translation WITH (NOLOCK) ON Translation.CountryNumber = Countries.CountryNumber"));
    sql.Add(QStringLiteral("AND Translation.Type =") + QString::number(aTransslationType));
    // Only a positive group number brings in the ware tables. The result is then limited to
    // countries with a translation for a ware of that group that has AllowFilterOrvantaOnline set.
    // Otherwise any translation of the given type counts, whatever object it belongs to.
    if (aWareGroupNumber > 0) {
        sql.Add(QStringLiteral("INNER JOIN Ware WITH (NOLOCK) ON Ware.WareNumber = Translation.ObjectNumber AND "
                               "Ware.AllowFilterOrvantaOnline =1"));
        sql.Add(QStringLiteral(
            "INNER JOIN WareGroups WITH (NOLOCK) ON Ware.WareGroupNumber = WareGroups.WareGroupNumber"));
        sql.Add(QStringLiteral("AND WareGroups.WareGroupNumber = ") + QString::number(aWareGroupNumber));
        sql.Add(QStringLiteral("AND Countries.MarkAsDeleted = 0"));
    }
    query.Open();
    return JoinFirstColumn(query, QStringLiteral("CountryNumber"));
}

QString TCountryFX::GetCSVKeysForProducts(TXState aXState)
{
    // The translation type, the table and the key column belong together here and in the methods
    // below. Translation.ObjectNumber is a bare number whose meaning depends on Type, so a wrong
    // combination raises no error but joins unrelated objects. The schema object has to exist
    // before any of these methods is called.
    return GetCSVKeysForTranslated(aXState, OrvantaDef->Products()->TableName(), 2, TProductsDef::ProductNumber());
}

QString TCountryFX::GetCSVKeysForRoomSubTypes(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->RoomSubTypes()->TableName(), 3,
                                   TRoomSubTypesDef::RoomSubTypeNumber());
}

QString TCountryFX::GetCSVKeysForHalls(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->ConferenceRooms()->TableName(), 4,
                                   TConferenceRoomsDef::ConferenceRoomNumber());
}

QString TCountryFX::GetCSVKeysForTableSetups(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->ConferenceroomTables()->TableName(), 5,
                                   TConferenceroomTablesDef::ConferenceRoomTableNumber());
}

QString TCountryFX::GetCSVKeysForHallTypes(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->ConferenceRoomTypes()->TableName(), 6,
                                   TConferenceRoomTypesDef::ConferenceRoomTypeNumber());
}

QString TCountryFX::GetCSVKeysForProductGroup(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->ProductGroup()->TableName(), 9,
                                   TProductGroupDef::ProductGroupID());
}

QString TCountryFX::GetCSVKeysForRoomTypes(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->RoomTypes()->TableName(), 10, TRoomTypesDef::RoomTypeNumber());
}

QString TCountryFX::GetCSVKeysForColors(TXState aXState)
{
    // The translations belong to the rows of the cross table, so the key is ColorHotelXTABID and
    // not the number of a colour or a hotel.
    return GetCSVKeysForTranslated(aXState, OrvantaDef->ColorHotelXTAB()->TableName(), 12,
                                   TColorHotelXTABDef::ColorHotelXTABID());
}

QString TCountryFX::GetCSVKeysForGDPR(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->GDPRApprove()->TableName(), 13, TGDPRApproveDef::Id());
}

QString TCountryFX::GetCSVKeysForImageKestrane(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->OnlineImageURL()->TableName(), 14, TOnlineImageURLDef::ID());
}

QString TCountryFX::GetCSVKeysForWareGroups(TXState aXState)
{
    // Joins the ware groups themselves; GetCSVKeysForWare uses the group only to narrow down wares
    // and takes its translation type from the caller.
    return GetCSVKeysForTranslated(aXState, OrvantaDef->Waregroups()->TableName(), 15,
                                   TWaregroupsDef::WareGroupNumber());
}

QString TCountryFX::GetCSVKeysForReceiptLayoutWaregroup(TXState aXState)
{
    // Here too a cross table row is the translated object, identified by ItemId, not the ware
    // group.
    return GetCSVKeysForTranslated(aXState, OrvantaDef->WareGroupBillSortTypesXTab()->TableName(), 17,
                                   TWareGroupBillSortTypesXTabDef::ItemId());
}

QString TCountryFX::GetCSVKeysForFacilityGroup(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->FacilityGroup()->TableName(), 18, TFacilityGroupDef::Id());
}

QString TCountryFX::GetCSVKeysForFacilityItem(TXState aXState)
{
    return GetCSVKeysForTranslated(aXState, OrvantaDef->FacilityItem()->TableName(), 19, TFacilityItemDef::Id());
}

// --- lookups on the shared instances -------------------------------------------------------

int32_t TCountryFX::GetCountryIDFromCurrencyCode(const QString &aCurrencyCode)
{
    // LocateX moves the cursor of the shared instance to the row found, and the number is then
    // read from that row. Code that is itself walking through Shared() loses its position by
    // calling this method.
    TCountryFX *shared = Shared();
    if (!shared->LocateX(TCountriesDef::CurrencyCode(), aCurrencyCode, {TLocateOption::loCaseInsensitive}))
        return -1;
    return shared->Properties()->CountryNumber();
}

Currency TCountryFX::GetEURORate()
{
    TCountryFX *shared = Shared();
    // The rate is kept on the country row with code "EMU". Without that row the answer is a
    // default Currency, not the 100 that GetCurrencyLatest gives, so a caller that divides by the
    // rate has to check it first. This search also moves the cursor of Shared().
    if (!shared->LocateX(TCountriesDef::CountryCode(), QStringLiteral("EMU"), {TLocateOption::loCaseInsensitive}))
        return Currency();
    return shared->Properties()->CurrencyProduct();
}

QString TCountryFX::CountryCode(int32_t aCountryNumber)
{
    // Searches the active countries only, so the number of a country marked as deleted gives an
    // empty string even though its row still exists.
    const Variant code =
        SharedActive()->Client()->Lookup(TCountriesDef::CountryNumber(), aCountryNumber, TCountriesDef::CountryCode());
    return VarIsEmptyOrNull(code) ? QString() : code.ToString();
}

// --- shared instances -------------------------------------------------------------------------

namespace {

void SortBy(TCountryFX &AQuery, std::initializer_list<QString> AColumns)
{
    // Numbers the columns from 1 in the order given: {SortNumber, CountryName} makes SortNumber
    // the first sort key and CountryName the second. The SortNumber assigned here is the sort
    // position in the table definition, not the Countries column of the same name.
    int32_t sortNumber = 0;
    for (const QString &column : AColumns)
        AQuery.TableDef()->GetItem(column)->SortNumber = ++sortNumber;
}

} // namespace

TCountryFX *TCountryFX::Shared()
{
    return PooledShared<TCountryFX>(CountryFX::FShared, StaticClassName() + QStringLiteral(".Shared"),
                                    [](TCountryFX &AQuery) {
                                        // Countries with the same SortNumber are ordered by name.
                                        // No selection is added, so this instance also holds
                                        // countries marked as deleted, which lookups of older data
                                        // may need.
                                        SortBy(AQuery, {TCountriesDef::SortNumber(), TCountriesDef::CountryName()});
                                    });
}

TCountryFX *TCountryFX::SharedActive()
{
    return PooledShared<TCountryFX>(CountryFX::FSharedActive, StaticClassName() + QStringLiteral(".SharedActive"),
                                    [](TCountryFX &AQuery) {
                                        SortBy(AQuery, {TCountriesDef::SortNumber(), TCountriesDef::CountryName()});
                                        // The only difference from Shared() in content: countries
                                        // marked as deleted are left out.
                                        AQuery.SelectActive();
                                    });
}

TCountryFX *TCountryFX::SharedUsed()
{
    return PooledShared<TCountryFX>(CountryFX::FSharedUsed, StaticClassName() + QStringLiteral(".SharedUsed"),
                                    [](TCountryFX &AQuery) {
                                        SortBy(AQuery, {TCountriesDef::SortNumber(), TCountriesDef::CountryName()});
                                        // The rows carry just the four columns that SelectUsed
                                        // lists. Currency, language or ISO codes have to be read
                                        // from another instance.
                                        AQuery.SelectUsed();
                                    });
}

TCountryFX *TCountryFX::SharedByCode()
{
    return PooledShared<TCountryFX>(CountryFX::FSharedByCode, StaticClassName() + QStringLiteral(".Shared"),
                                    [](TCountryFX &AQuery) { SortBy(AQuery, {TCountriesDef::CountryCode()}); });
}

// --- named selections ---------------------------------------------------------------------------

void TCountryFX::SelectActive()
{
    SelectSQL().Add(*this, QStringLiteral("SelectDefaultCountries"),
                    QStringLiteral("SELECT * FROM Countries  ") + Hint(*this));
    // Drops conditions set earlier, so call this selection first and add narrowing ones such as
    // SelectOnlyWithCurrencyCode afterwards.
    WhereSQL().Clear();
    // Every WHERE piece in this class starts with AND, so that pieces can be stacked in any number
    // and order. A new piece has to do the same.
    WhereSQL().Add(QStringLiteral("AND MarkAsDeleted = 0"));
}

void TCountryFX::SelectUsed()
{
    // The join gives one row per reservation address, and Distinct brings that back to one row per
    // country. Distinct compares all selected columns, so adding a column from the address table
    // would bring the duplicates back. The hint follows the alias r, where SQL Server expects it.
    SelectSQL().Add(*this, QStringLiteral("SelectUsedCountries"),
                    QStringLiteral("SELECT Distinct Countries.CountryCode, Countries.CountryName, "
                                   "Countries.CountryNumber, Countries.SortNumber ")
                        + QStringLiteral("FROM Countries") + Hint(*this)
                        + QStringLiteral(" inner join RESERVATIONADDRESS r ") + Hint(*this)
                        + QStringLiteral(" on r.CountryNumber= Countries.CountryNumber "));
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("AND MarkAsDeleted = 0"));
}

void TCountryFX::SelectAllCountries()
{
    // Sets no condition of its own, so countries marked as deleted are included. Conditions
    // already present in WhereSQL are not cleared either.
    SelectSQL().Add(*this, QStringLiteral("SelectAllCountries"),
                    QStringLiteral(" Select Countryname, CountryNumber from Countries WITH (NOLOCK)"));
}

void TCountryFX::SelectDefaultCountries()
{
    SelectSQL().Add(*this, QStringLiteral("SelectDefaultCountries"),
                    QStringLiteral("SELECT CountryNumber, CountryName FROM Countries  ") + Hint(*this));
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("AND MarkAsDeleted = 0"));
    // These are values of CountryCode, which is a separate column from ISO_3166_A2.
    WhereSQL().Add(QStringLiteral("AND CountryCode IN ('GB','D','I')"));
    SetOrderBySQL(QStringLiteral("ORDER BY CountryName"));
}

void TCountryFX::SelectWithCSV(const QString &ACountryNumberCSV)
{
    // Only numbers reach the statement.
    QStringList numbers;
    // Each item is converted to an integer and back, so "07,12" becomes 7,12. The check for an
    // empty string is needed because split would return one empty item for it.
    if (!ACountryNumberCSV.isEmpty()) {
        for (const QString &item : ACountryNumberCSV.split(u','))
            numbers << QString::number(StrToInt(item));
    }
    // SQL does not accept an empty IN list. With -1 in its place the statement stays valid and, as
    // long as no country has that number, returns no rows.
    const QString list = numbers.isEmpty() ? QStringLiteral("-1") : numbers.join(u',');
    SelectSQL().Add(*this, QStringLiteral("SelectWithCSV"),
                    QStringLiteral("SELECT CountryNumber, CountryName FROM Countries  ") + Hint(*this));
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("AND MarkAsDeleted=0"));
    WhereSQL().Add(QStringLiteral("AND CountryNumber IN (") + list + u')');
    SetOrderBySQL(QStringLiteral("ORDER BY CountryName"));
}

void TCountryFX::SelectPayments()
{
    SelectSQL().Add(*this, QStringLiteral("SelectPayments"), QStringLiteral("SELECT * FROM Countries") + Hint(*this));
    // The result has one row per matching ware, not per country: a country with three payment
    // wares appears three times. Wares with country number 0 or none are left out.
    SelectSQL().Add(QStringLiteral(
        "INNER JOIN Ware WITH (NOLOCK) ON Countries.CountryNumber=Ware.CountryNumber AND Ware.CountryNumber>0"));
    SelectSQL().Add(QStringLiteral("INNER JOIN WareGroups WITH (NOLOCK) ON "
                                   "Ware.WareGroupNumber=WareGroups.WareGroupNumber AND WareGroups.Payment=")
                    + QStringLiteral("1") + QStringLiteral("/*wgtPayment*/"));
}

void TCountryFX::SelectTemplateRel()
{
    SelectSQL().Clear();
    // The count is a subquery rather than a join, so countries without templates stay in the
    // result with TemplateRelCount 0 and no country is repeated.
    SelectSQL().Add(*this, QStringLiteral("SelectTemplateRel"),
                    QStringLiteral("SELECT Countries.*, (SELECT COUNT(*) FROM Templates T WITH (NOLOCK) WHERE "
                                   "T.CountryNumber = Countries.CountryNumber) AS TemplateRelCount FROM Countries")
                        + Hint(*this));
}

void TCountryFX::SelectOnlyActive()
{
    // Unlike SelectActive, this only adds a condition and leaves the select and earlier conditions
    // in place. It can therefore be combined with the other narrowing selections below.
    WhereSQL().Add(QStringLiteral("AND MarkAsDeleted = 0"));
}

void TCountryFX::SelectOnlyWithCurrencyProduct()
{
    // Leaves out countries whose CurrencyProduct is null, zero or negative.
    WhereSQL().Add(QStringLiteral("AND ISNULL(CurrencyProduct, 0) > 0"));
}

void TCountryFX::SelectOnlyWithCurrencyCode()
{
    // Null and empty codes are treated alike. SQL Server ignores trailing blanks in this
    // comparison, so a code of blanks only is left out as well.
    WhereSQL().Add(QStringLiteral("AND ISNULL(CurrencyCode, '') <> ''"));
}

void TCountryFX::SelectWithoutMemberOfEUMoney()
{
    // A country where the membership was never filled in (null) counts as a non-member and stays
    // in the result.
    WhereSQL().Add(QStringLiteral("AND ISNULL(MemberOfEUMoney, 0) = 0"));
}

void TCountryFX::SelectOrderBySortNumber()
{
    SetOrderBySQL(QStringLiteral("ORDER BY SortNumber ASC"));
}

// --- operations on the open result ------------------------------------------------------------

bool TCountryFX::Find(int32_t ACountryPk)
{
    // Searches only the rows of the current selection, so a country that the selection leaves out
    // gives false. On success the cursor is on that country and Properties() reads it.
    return LocateX(TCountriesDef::CountryNumber(), ACountryPk);
}

QString TCountryFX::GetCSVKeys()
{
    // The selection has to include CountryNumber and be open. The walk leaves the cursor at the
    // end, so position again, for instance with Find, before reading Properties(). The result has
    // the form that SelectWithCSV takes.
    return JoinFirstColumn(*Client(), TCountriesDef::CountryNumber());
}
