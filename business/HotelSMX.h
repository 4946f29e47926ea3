#pragma once

#include <QString>

#include <cstdint>

// The facts of a hotel. With one hotel per database (any central-booking type but cotMPMS)
// they are the settings of the current hotel and the hotel number is ignored (HotelName
// excepted); under cotMPMS they come from the hotel's row in the shared hotel list or from
// the settings stored for its customer number, and a missing hotel gives the empty text or 0.
//
// HotelName, and under cotMPMS every fact that takes a hotel number, leave the shared hotel
// list on the hotel's row when it is found; CountryCode and CurrencyCode move no cursor.
// Class functions only; main thread only.
class THotelSMX
{
public:
    THotelSMX() = delete;

    // The hotel's LASTNAME in the shared hotel list; with ARelaxed and no name, HotelNames
    // joined with " / ".
    static QString HotelName(int32_t AHotelNumber, bool ARelaxed);
    // Under cotMPMS every hotel's name in list order, leaving the list after its last row.
    static QString HotelNames(const QString &ADelimiter);
    static QString Address(int32_t AHotelNumber);
    static QString ZipCode(int32_t AHotelNumber);
    static QString City(int32_t AHotelNumber);
    static QString PhoneNumber(int32_t AHotelNumber);
    static QString CVRNumber(int32_t AHotelNumber);
    // Under cotMPMS the default mail address of the hotel's customer; when it has none and
    // ARelaxed, the setting hsEMail of the current hotel; empty for a missing hotel.
    static QString EmailAddress(int32_t AHotelNumber, bool ARelaxed);
    static QString JournalNumber(int32_t AHotelNumber);
    static int32_t CountryNumber(int32_t AHotelNumber);
    static QString CountryCode(int32_t AHotelNumber);
    static QString CurrencyCode(int32_t AHotelNumber);
    // With one hotel the setting as an integer and true; under cotMPMS the hotel's value,
    // false when the hotel is missing or the value is no integer.
    static bool GetNumberOfBeds(int32_t AHotelNumber, int32_t &ANumberOfBeds);
    static bool GetNumberOfConferenceRooms(int32_t AHotelNumber, int32_t &ANumber);
    static bool GetNumberOfConferenceSquareMeters(int32_t AHotelNumber, int32_t &ANumber);
    static bool GetNumberOfConferenceParticipants(int32_t AHotelNumber, int32_t &ANumber);
    static bool GetNumberOfStars(int32_t AHotelNumber, int32_t &ANumber);
    // GetNumberOfBeds, 0 when it answers false.
    static int32_t NumberOfBeds(int32_t AHotelNumber);
    // hsHotelCurrency; hsCountryCode when that is -1.
    static int32_t Currency();
};
