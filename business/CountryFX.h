#pragma once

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

} // namespace CountryFX
