/*
 * Recognises a payment card by the leading digits of its number, checks number and expiry date,
 * and masks numbers. Texts are first reduced to plain digits, so separators do not matter. One
 * table ties prefix, name and number to each TCreditCardType by position; the type found there
 * decides which lengths pass before the check digit is tested. Apart from SetNumber, the methods
 * here work on their arguments and leave FNumber alone.
 */
#include "services/CreditCard.h"

#include <array>
#include <cmath>

namespace {

struct TCardTypeRow
{
    const char *prefix;
    const char *name;
    // Shared by related rows: all Diners Club rows carry 5, while Dankort has 8 and VISA/Dankort
    // counts as 1.
    uint8_t number;
};

// One row per TCreditCardType, in its order.
constexpr std::array<TCardTypeRow, 27> CardTypes{{
    {"", "Invalid", 0},
    {"2014", "enRoute", 9},
    {"2149", "enRoute", 9},
    {"300", "Diners Club/Carte Blanche", 5},
    {"301", "Diners Club/Carte Blanche", 5},
    {"302", "Diners Club/Carte Blanche", 5},
    {"303", "Diners Club/Carte Blanche", 5},
    {"304", "Diners Club/Carte Blanche", 5},
    {"305", "Diners Club/Carte Blanche", 5},
    {"34", "American Express", 4},
    {"361480", "Diners Club (DK)", 5},
    {"36", "Diners Club/Carte Blanche", 5},
    {"3747", "American Express (DK)", 4},
    {"37", "American Express", 4},
    {"38", "Diners Club/Carte Blanche", 5},
    {"4571", "VISA/Dankort", 1},
    {"417500", "VISA Electron (DK)", 1},
    {"4", "VISA", 1},
    {"5019", "Dankort", 8},
    {"5100", "Mastercard/Eurocard", 2},
    {"51", "Mastercard", 2},
    {"52", "Mastercard", 2},
    {"53", "Mastercard", 2},
    {"541303", "Mastercard/Eurocard", 2},
    {"54", "Mastercard", 2},
    {"55", "Mastercard", 2},
    {"6011", "Discover", 7},
}};

const TCardTypeRow &Row(TCreditCardType AType)
{
    // The index is not range-checked, so AType must lie within the table's 27 rows.
    return CardTypes[static_cast<size_t>(AType)];
}

// Whether a number of ALength digits suits the type.
bool LengthSuits(TCreditCardType AType, qsizetype ALength)
{
    using T = TCreditCardType;
    // The ranges rely on the order of the enumeration. Two Diners types lie between the American
    // Express ones and are left out here; they need 14 digits, not 15.
    if (AType >= T::ccAmericanExpress1 && AType <= T::ccAmericanExpress3 && AType != T::ccDinersDK &&
        AType != T::ccDiners7)
        return ALength == 15;
    if (AType >= T::ccVisaDK && AType <= T::ccDankort)
        return ALength == 13 || ALength == 16;
    if (AType >= T::ccMasterCardEuroCard1 && AType <= T::ccDiscover)
        return ALength == 16;
    if ((AType >= T::ccDiners1 && AType <= T::ccDiners6) || AType == T::ccDinersDK || AType == T::ccDiners7 ||
        AType == T::ccDiners8)
        return ALength == 14;
    return false;
}

// The Luhn check. ADigits must hold only "0" to "9", which Digits ensures for ValidCardNumber.
bool LuhnHolds(const QString &ADigits)
{
    int sum = 0;
    bool doubled = false;
    // Starting at the right keeps the last digit undoubled whatever the length. For "59" the sum
    // is 9 + (10 - 9) = 10, so the check holds.
    for (qsizetype i = ADigits.size() - 1; i >= 0; --i) {
        int digit = ADigits.at(i).unicode() - u'0';
        if (doubled) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

} // namespace

void TCreditCard::SetNumber(const QString &AValue)
{
    FNumber = Digits(AValue);
}

QString TCreditCard::Digits(const QString &AText)
{
    QString digits;
    digits.reserve(AText.size());
    // Compared with the plain range because QChar::isDigit also accepts digits of other scripts,
    // which LuhnHolds could not convert by subtracting "0".
    for (QChar c : AText)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

TCreditCardType TCreditCard::GetCreditCardType(const QString &ACreditCardNumber)
{
    const QString digits = Digits(ACreditCardNumber);
    // The last row whose prefix fits wins, so row order decides between overlapping prefixes. Row
    // 0 is not searched; it is the answer when nothing fits.
    for (size_t row = CardTypes.size() - 1; row > 0; --row)
        if (digits.startsWith(QLatin1StringView(CardTypes[row].prefix)))
            return static_cast<TCreditCardType>(row);
    return TCreditCardType::ccInvalid;
}

uint8_t TCreditCard::GetCreditCardTypeNumber(const QString &ACreditCardNumber)
{
    return TypeNumber(GetCreditCardType(ACreditCardNumber));
}

QString TCreditCard::GetCreditCardName(const QString &ACreditCardNumber)
{
    return TypeName(GetCreditCardType(ACreditCardNumber));
}

uint8_t TCreditCard::TypeNumber(TCreditCardType AType)
{
    return Row(AType).number;
}

QString TCreditCard::TypeName(TCreditCardType AType)
{
    return QString::fromLatin1(Row(AType).name);
}

QString TCreditCard::TypePrefix(TCreditCardType AType)
{
    return QString::fromLatin1(Row(AType).prefix);
}

TCreditCard::TCreditCardError TCreditCard::ValidCardNumber(const QString &ACreditCardNumber)
{
    const QString digits = Digits(ACreditCardNumber);
    // Text without a single digit counts as no card given, not as an error.
    if (digits.isEmpty())
        return TCreditCardError::cceNone;
    const TCreditCardType type = GetCreditCardType(digits);
    if (type == TCreditCardType::ccInvalid || digits.size() >= 29 || digits.size() <= 11 ||
        !LengthSuits(type, digits.size()))
        return TCreditCardError::cceInvalidCardNumber;
    return LuhnHolds(digits) ? TCreditCardError::cceNone : TCreditCardError::cceInvalidCardNumber;
}

TCreditCard::TCreditCardError TCreditCard::ValidExpireDate(TDateTime AExpireDate)
{
    // A value below 1 holds no whole day and is taken as no date given.
    if (AExpireDate.Value() < 1)
        return TCreditCardError::cceNone;
    // Time of day is dropped, so the card stays valid through its expiry day: with 45000 it
    // expires once today's value reaches 45001.
    if (std::trunc(Date().Value()) > std::trunc(AExpireDate.Value()))
        return TCreditCardError::cceCardExpired;
    return TCreditCardError::cceNone;
}

TCreditCard::TCreditCardErrors TCreditCard::ValidCard(const QString &ACreditCardNumber, TDateTime AExpireDate)
{
    // Both checks run in any case, so a bad number does not hide a past date; a passed check hands
    // in cceNone.
    return TCreditCardErrors{ValidCardNumber(ACreditCardNumber), ValidExpireDate(AExpireDate)};
}

QString TCreditCard::BlurCardNumber(const QString &ACreditCardNumber)
{
    QString digits = Digits(ACreditCardNumber);
    // Up to ten digits, the six leading and four trailing ones left readable below would reveal
    // the whole number, so everything is masked.
    if (digits.size() <= 10)
        return QString(digits.size(), u'X');
    // Of 16 digits, the indexes 6 to 11 become "X"; of 11 digits, only index 6 does.
    for (qsizetype i = 6; i < digits.size() - 4; ++i)
        digits[i] = u'X';
    return digits;
}
