#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseCountriesFX.h"

#include "framework/UnitController.h"

#include "platform/core/Currency.h"

#include <QString>

#include <cstdint>

// The country a phone number belongs to (TCountryFX::PhoneToCountry). Without a match Found
// is false, CountryNumber -1 and the texts empty; PhoneNumber is the number as given.
struct TCountryData
{
    bool Found = false;
    int32_t CountryNumber = -1;
    QString CurrencyCode;
    QString CurrencyName;
    QString CountryCode;
    QString CountryName;
    QString PhoneNumber;
};

// The countries with their codes, currencies and phone masks (table Countries).
//
// The class functions answer one lookup each on a temporary instance, on the default state;
// when no row matches they answer the empty text, 0 or false, unless said otherwise. The
// shared instances (Shared, SharedActive, SharedUsed, SharedByCode) are pooled: one open
// instance per default state, kept by the component pool; callers never free them and share
// their cursor.
class TCountryFX : public TBaseCountriesFX
{
    ORVANTA_CLASS(TCountryFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCountryFX(TComponent *AOwner = nullptr, TXState AState = {});

    // --- class functions on a temporary instance ----------------------------------------
    static QString CountryName(int32_t aCountryNumber);
    static int32_t CountryNumber(const QString &aCountryCode);
    static QString CountryCodeFromISO3(const QString &aISO3);
    static bool IsISO2(const QString &aISO2);
    static QString ISO2FromCountryCode(const QString &aCountry);
    static QString ISO2FromCountryName(const QString &aCountry);
    static QString ISO2FromCountryNumber(int32_t aCountryNumber);
    static QString ISO3FromCountryNumber(int32_t aCountryNumber);
    static int32_t CountryNumberFromISO2(const QString &aISO2);
    static int32_t CountryNumberFromISO3(const QString &aISO3);
    static int32_t CountryNumberFromContryName(const QString &aCountryName);
    static QString CurrencyCode(int32_t aCountryNumber);
    static QString GetCurrencyCodeById(int32_t aCountryNumber);
    static QString GetLanguageCode(int32_t aCountryNumber);
    // The exchange factor (CurrencyProduct); 100 when the country does not exist.
    static Currency GetCurrencyLatest(int32_t aCountryNumber);
    // The exchange factor of the first country with the currency; 100 when none has it.
    static Currency GetCurrencyFromCurrencyCode(const QString &aCurrencyCode);
    // The country's LanguageCode, "en" when it is null, empty when the country does not
    // exist.
    static QString GetLanguage(int32_t aCountryNumber);
    static QString GetLanguage(const QString &aCountryCode);
    // True when no row of the tables that refer to countries names the country, deleted
    // rows included; a null reference counts as country 0, which can therefore never be
    // deleted.
    static bool CanBeDeleted(int32_t aCountryNumber);
    // The first active country whose phone mask matches the number (see
    // CountryFX::PhoneMaskMatches), in the order the server gives the rows.
    static TCountryData PhoneToCountry(const QString &APhoneNumber);

    // --- country numbers with translations (comma-separated, on the given state) -------
    // The countries with translations of type aTransslationType; with aWareGroupNumber above
    // 0 only for wares of that group that allow online filtering, and only countries not
    // deleted (without a group, deleted countries are included).
    static QString GetCSVKeysForWare(TXState aXState, int32_t aTransslationType, int32_t aWareGroupNumber);
    // The countries not deleted with translations of the area's rows.
    static QString GetCSVKeysForProducts(TXState aXState);
    static QString GetCSVKeysForRoomSubTypes(TXState aXState);
    static QString GetCSVKeysForHalls(TXState aXState);
    static QString GetCSVKeysForTableSetups(TXState aXState);
    static QString GetCSVKeysForHallTypes(TXState aXState);
    static QString GetCSVKeysForProductGroup(TXState aXState);
    static QString GetCSVKeysForRoomTypes(TXState aXState);
    static QString GetCSVKeysForColors(TXState aXState);
    static QString GetCSVKeysForGDPR(TXState aXState);
    static QString GetCSVKeysForImageKestrane(TXState aXState);
    static QString GetCSVKeysForWareGroups(TXState aXState);
    static QString GetCSVKeysForReceiptLayoutWaregroup(TXState aXState);
    static QString GetCSVKeysForFacilityGroup(TXState aXState);
    static QString GetCSVKeysForFacilityItem(TXState aXState);

    // --- lookups on the shared instances --------------------------------------------------
    // The country of the currency code (without regard to case) in Shared; -1 when none.
    static int32_t GetCountryIDFromCurrencyCode(const QString &aCurrencyCode);
    // The exchange factor of the country "EMU" (without regard to case) in Shared; 0 when
    // there is none.
    static Currency GetEURORate();
    // The code of the country in SharedActive; empty for a deleted or missing country.
    static QString CountryCode(int32_t aCountryNumber);

    // --- shared instances -------------------------------------------------------------------
    // Every country, ordered by SortNumber and CountryName (pool name "TCountryFX.Shared").
    static TCountryFX *Shared();
    // The countries not deleted (SelectActive; "TCountryFX.SharedActive").
    static TCountryFX *SharedActive();
    // The countries of reservation addresses (SelectUsed; "TCountryFX.SharedUsed").
    static TCountryFX *SharedUsed();
    // Every country, ordered by CountryCode (pool name "TCountryFX.Shared").
    static TCountryFX *SharedByCode();

    // --- named selections (take effect at the next Open) -----------------------------------
    void SelectActive();
    void SelectUsed();
    void SelectAllCountries();
    void SelectDefaultCountries();
    // The countries not deleted among the numbers of the comma-separated list; each item is
    // converted to an integer (EConvertError for one that is none); an empty list selects no
    // country.
    void SelectWithCSV(const QString &ACountryNumberCSV);
    void SelectPayments();
    void SelectTemplateRel();
    void SelectOnlyActive();
    void SelectOnlyWithCurrencyProduct();
    void SelectOnlyWithCurrencyCode();
    void SelectWithoutMemberOfEUMoney();
    void SelectOrderBySortNumber();

    // --- operations on the open result -------------------------------------------------------
    // Moves to the country of that number in the active data set; false when it is not there.
    bool Find(int32_t ACountryPk);
    // The CountryNumber of every row of the client data set, joined with ","; the cursor is
    // left after the last row. The client must be open.
    QString GetCSVKeys();

private:
    // The country numbers with translations of type ATranslationType of the rows of
    // ATableName (key column AKeyColumn), not deleted, on AState.
    static QString GetCSVKeysForTranslated(TXState AState, const QString &ATableName, uint8_t ATranslationType,
                                           const QString &AKeyColumn);
};

namespace CountryFX {

// A phone number as the masks are matched against it: every character but "+" and the digits
// 0 to 9 removed, then a leading "00" replaced by "+" ("00 45 12-34" gives "+451234").
QString NormalisePhoneNumber(const QString &APhoneNumber);

// Whether a country's phone mask matches a normalised number. The mask is walked against at
// most the first five characters of the number: "0" requires a digit; "9" takes a digit when
// one stands there and otherwise consumes nothing of the number; "\" makes the next mask
// character a literal, compared without regard to case (a mask ending in "\" does not match);
// "_" consumes nothing of the number; any other character takes whatever stands there. A
// number that ends before the mask does not match. The mask matches when it consumed the
// whole number or exactly five characters of it. An empty mask never matches.
bool PhoneMaskMatches(const QString &AMask, const QString &ANumber);

// The unit globals of the pooled shared instances; they empty themselves when the pool frees
// their instance.
extern TComponentRef<TCountryFX> FShared;
extern TComponentRef<TCountryFX> FSharedActive;
extern TComponentRef<TCountryFX> FSharedUsed;
extern TComponentRef<TCountryFX> FSharedByCode;

// Initialization empties the four globals; Finalization forgets them (the pool owns and frees
// the instances).
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace CountryFX
