/*
 * Answers questions about a hotel from one of two sources, chosen anew on every call by the
 * central-booking type. With one hotel the answer comes from the settings; under cotMPMS a hotel
 * number leads to a row of the shared hotel list, and that row gives either the column itself or
 * the customer number under which a setting or mail address is stored. Fact and Count hold this
 * choice for most of the public functions. The shared list has a single cursor, so a row must be
 * read before another call moves it.
 */
#include "business/HotelSMX.h"

#include "business/CentralOfficeSMX.h"
#include "business/CountryFX.h"
#include "business/CustomerFX.h"
#include "business/HotelSetupTX.h"
#include "business/MailAddressesFX.h"

#include "platform/core/Conversions.h"

#include "schema/tables/CountriesDef.h"
#include "schema/tables/CustomerDef.h"

namespace {

bool SeveralHotels()
{
    return TCentralOfficeSMX::CentralBookingType() == TCentralOfficeType::cotMPMS;
}

// The shared hotel list standing on the hotel's row; null when the hotel is missing.
TCustomerFX *LocatedHotel(int32_t AHotelNumber)
{
    // The pointer returned is the shared list itself, not a copy of the row: read the columns
    // before anything else locates in it.
    TCustomerFX *hotels = TCustomerFX::SharedHotels();
    return hotels->LocateHotel(AHotelNumber) ? hotels : nullptr;
}

// The setting with one hotel, else the column of the hotel's row.
QString Fact(TSetting ASetting, int32_t AHotelNumber, const QString &AColumn)
{
    if (!SeveralHotels())
        return THotelSetupTX::Setting(ASetting);
    TCustomerFX *hotel = LocatedHotel(AHotelNumber);
    return hotel ? hotel->Client()->FieldByName(AColumn)->AsString() : QString();
}

// The setting as an integer with one hotel; the hotel's own value, strictly converted, under
// cotMPMS.
bool Count(TSetting ASetting, int32_t AHotelNumber, int32_t &ANumber)
{
    if (!SeveralHotels()) {
        ANumber = THotelSetupTX::SettingInt(ASetting);
        return true;
    }
    // Cleared first, so that a missing hotel and a failed conversion both leave 0 and not the
    // caller's old number: a stored "12a" gives false and 0.
    ANumber = 0;
    TCustomerFX *hotel = LocatedHotel(AHotelNumber);
    if (!hotel)
        return false;
    // Settings are stored by customer number, not by hotel number, so the hotel's row is needed
    // for the translation.
    const int32_t customerNumber = hotel->Client()->FieldByName(TCustomerDef::CustomerNumber())->AsInteger();
    int value = 0;
    if (!TryStrToInt(THotelSetupTX::Setting(ASetting, customerNumber), value))
        return false;
    ANumber = value;
    return true;
}

// The hotel's country without moving any cursor.
int32_t CountryOf(int32_t AHotelNumber)
{
    if (!SeveralHotels())
        return THotelSetupTX::SettingInt(TSetting::hsCountryCode);
    const Variant country = TCustomerFX::SharedHotels()->Client()->Lookup(TCustomerDef::HotelNumber(), AHotelNumber,
                                                                         TCustomerDef::CountryNumber());
    return VarIsEmptyOrNull(country) ? 0 : country.ToInteger();
}

// Two lookups in a chain: hotel number to country number, then country number to AColumn. A
// missing hotel yields country 0, and the text is empty if no country has that number.
QString CountryColumn(int32_t AHotelNumber, const QString &AColumn)
{
    const Variant value =
        TCountryFX::SharedByCode()->Client()->Lookup(TCountriesDef::CountryNumber(), CountryOf(AHotelNumber), AColumn);
    return VarIsEmptyOrNull(value) ? QString() : value.ToString();
}

} // namespace

QString THotelSMX::HotelName(int32_t AHotelNumber, bool ARelaxed)
{
    // Read from the list with one hotel too; the settings come in only through the relaxed
    // fallback.
    TCustomerFX *hotel = LocatedHotel(AHotelNumber);
    const QString name = hotel ? hotel->Client()->FieldByName(TCustomerDef::LASTNAME())->AsString() : QString();
    // A hotel that is found but has a blank name falls back like a missing one. Under cotMPMS the
    // fallback walks the list to its end, so the cursor does not stay on the hotel.
    if (name.isEmpty() && ARelaxed)
        return HotelNames(QStringLiteral(" / "));
    return name;
}

QString THotelSMX::HotelNames(const QString &ADelimiter)
{
    if (!SeveralHotels())
        return THotelSetupTX::Setting(TSetting::hsHotelName);
    TDataSet *hotels = TCustomerFX::SharedHotels()->Client();
    QStringList names;
    // Blank names keep their place: "A", "" and "B" joined with "/" give "A//B".
    for (hotels->First(); !hotels->Eof(); hotels->Next())
        names << hotels->FieldByName(TCustomerDef::LASTNAME())->AsString();
    return names.join(ADelimiter);
}

QString THotelSMX::Address(int32_t AHotelNumber)
{
    return Fact(TSetting::hsAddress, AHotelNumber, TCustomerDef::ADDRESS1());
}

QString THotelSMX::ZipCode(int32_t AHotelNumber)
{
    return Fact(TSetting::hsZipCode, AHotelNumber, TCustomerDef::ZipCodeOverwrite());
}

QString THotelSMX::City(int32_t AHotelNumber)
{
    return Fact(TSetting::hsCityName, AHotelNumber, TCustomerDef::CityOverWrite());
}

QString THotelSMX::PhoneNumber(int32_t AHotelNumber)
{
    return Fact(TSetting::hsTelephone, AHotelNumber, TCustomerDef::PHONENUMBER());
}

QString THotelSMX::CVRNumber(int32_t AHotelNumber)
{
    return Fact(TSetting::hsSENo, AHotelNumber, TCustomerDef::COMPANYNUMBER());
}

QString THotelSMX::EmailAddress(int32_t AHotelNumber, bool ARelaxed)
{
    if (!SeveralHotels())
        return THotelSetupTX::Setting(TSetting::hsEMail);
    TCustomerFX *hotel = LocatedHotel(AHotelNumber);
    // Leaves before the fallback: ARelaxed helps a hotel without an address, not a hotel that does
    // not exist.
    if (!hotel)
        return QString();
    const QString address = TMailAddressesFX::GetMailAddress(
        hotel->Client()->FieldByName(TCustomerDef::CustomerNumber())->AsInteger(), TMailAddressType::maDefaultMail);
    if (address.isEmpty() && ARelaxed)
        return THotelSetupTX::Setting(TSetting::hsEMail);
    return address;
}

QString THotelSMX::JournalNumber(int32_t AHotelNumber)
{
    if (!SeveralHotels())
        return THotelSetupTX::Setting(TSetting::hsJournalNo);
    TCustomerFX *hotel = LocatedHotel(AHotelNumber);
    if (!hotel)
        return QString();
    return THotelSetupTX::Setting(TSetting::hsJournalNo,
                                  hotel->Client()->FieldByName(TCustomerDef::CustomerNumber())->AsInteger());
}

// Moves the shared cursor under cotMPMS; CountryOf finds the same number by a lookup for callers
// that must keep the position.
int32_t THotelSMX::CountryNumber(int32_t AHotelNumber)
{
    if (!SeveralHotels())
        return THotelSetupTX::SettingInt(TSetting::hsCountryCode);
    TCustomerFX *hotel = LocatedHotel(AHotelNumber);
    return hotel ? hotel->Client()->FieldByName(TCustomerDef::CountryNumber())->AsInteger() : 0;
}

QString THotelSMX::CountryCode(int32_t AHotelNumber)
{
    return CountryColumn(AHotelNumber, TCountriesDef::CountryCode());
}

QString THotelSMX::CurrencyCode(int32_t AHotelNumber)
{
    return CountryColumn(AHotelNumber, TCountriesDef::CurrencyCode());
}

bool THotelSMX::GetNumberOfBeds(int32_t AHotelNumber, int32_t &ANumberOfBeds)
{
    return Count(TSetting::hsNoOfBeds, AHotelNumber, ANumberOfBeds);
}

bool THotelSMX::GetNumberOfConferenceRooms(int32_t AHotelNumber, int32_t &ANumber)
{
    return Count(TSetting::hsNoOfConferenceRooms, AHotelNumber, ANumber);
}

bool THotelSMX::GetNumberOfConferenceSquareMeters(int32_t AHotelNumber, int32_t &ANumber)
{
    return Count(TSetting::hsNoOfConferenceSquareMeters, AHotelNumber, ANumber);
}

bool THotelSMX::GetNumberOfConferenceParticipants(int32_t AHotelNumber, int32_t &ANumber)
{
    return Count(TSetting::hsNoOfConferenceParticipants, AHotelNumber, ANumber);
}

bool THotelSMX::GetNumberOfStars(int32_t AHotelNumber, int32_t &ANumber)
{
    return Count(TSetting::hsNoOfStars, AHotelNumber, ANumber);
}

// A 0 may be a stored 0 or no answer at all; GetNumberOfBeds tells the two apart.
int32_t THotelSMX::NumberOfBeds(int32_t AHotelNumber)
{
    int32_t beds = 0;
    return GetNumberOfBeds(AHotelNumber, beds) ? beds : 0;
}

int32_t THotelSMX::Currency()
{
    // No hotel number is taken, so under cotMPMS too this is the setting read without a customer
    // number. With hsHotelCurrency -1 and hsCountryCode 7 the answer is 7.
    const int32_t currency = THotelSetupTX::SettingInt(TSetting::hsHotelCurrency);
    return currency == -1 ? THotelSetupTX::SettingInt(TSetting::hsCountryCode) : currency;
}
