#pragma once

#include "platform/core/Component.h"
#include "platform/core/DateTime.h"
#include "platform/core/Set.h"

#include <QString>

#include <cstdint>

// The card types the suite recognises by a card number's leading digits.
enum class TCreditCardType : uint8_t {
    ccInvalid,
    ccEnRoute1,
    ccEnRoute2,
    ccDiners1,
    ccDiners2,
    ccDiners3,
    ccDiners4,
    ccDiners5,
    ccDiners6,
    ccAmericanExpress1,
    ccDinersDK,
    ccDiners7,
    ccAmericanExpress2,
    ccAmericanExpress3,
    ccDiners8,
    ccVisaDK,
    ccVisaElectronDK,
    ccVisa,
    ccDankort,
    ccMasterCardEuroCard1,
    ccMasterCard1,
    ccMasterCard2,
    ccMasterCard3,
    ccMasterCardEuroCard2,
    ccMasterCard4,
    ccMasterCard5,
    ccDiscover,
};

// A card number with its expiry date: the checks of a number and a date, the card type, and
// the masked number that is the only form of it that may be shown or logged. The class
// functions take the number as argument; the instance ones use the stored number and date.
class TCreditCard : public TComponent
{
    ORVANTA_CLASS(TCreditCard)
public:
    // The result of a check of a card number or expiry date.
    enum class TCreditCardError : uint8_t { cceUnknown, cceNone, cceInvalidCardNumber, cceCardExpired };
    using TCreditCardErrors = Set<TCreditCardError>;

    using TComponent::TComponent;

    // The stored number: only the digits of what was given.
    QString Number() const { return FNumber; }
    void SetNumber(const QString &AValue);
    TDateTime ExpireDate() const { return FExpireDate; }
    void SetExpireDate(TDateTime AValue) { FExpireDate = AValue; }
    QString ControlCode() const { return FControlCode; }
    void SetControlCode(const QString &AValue) { FControlCode = AValue; }

    // The digits of a text.
    static QString Digits(const QString &AText);

    // The type by the number's leading digits: the prefix table is searched from its last row,
    // so a shorter prefix of a later row wins ("4571..." is ccVisa); no match is ccInvalid.
    static TCreditCardType GetCreditCardType(const QString &ACreditCardNumber);
    // The type's number (0 for ccInvalid) and name.
    static uint8_t GetCreditCardTypeNumber(const QString &ACreditCardNumber);
    static QString GetCreditCardName(const QString &ACreditCardNumber);
    static uint8_t TypeNumber(TCreditCardType AType);
    static QString TypeName(TCreditCardType AType);
    static QString TypePrefix(TCreditCardType AType);

    // cceNone for a number without digits, or for a number of a known type whose length suits
    // the type (12 to 28 digits) and whose Luhn checksum holds; else cceInvalidCardNumber.
    static TCreditCardError ValidCardNumber(const QString &ACreditCardNumber);
    // cceNone when the date is not set (below 1) or today (the installed clock) is not after
    // it, comparing whole dates; else cceCardExpired.
    static TCreditCardError ValidExpireDate(TDateTime AExpireDate);
    // Both results.
    static TCreditCardErrors ValidCard(const QString &ACreditCardNumber, TDateTime AExpireDate);
    // The digits with all but the first six and the last four replaced by "X"; ten digits or
    // fewer become all "X".
    static QString BlurCardNumber(const QString &ACreditCardNumber);

    TCreditCardType CreditCardType() const { return GetCreditCardType(FNumber); }
    uint8_t CreditCardTypeNumber() const { return GetCreditCardTypeNumber(FNumber); }
    QString CreditCardName() const { return GetCreditCardName(FNumber); }
    TCreditCardError ValidNumber() const { return ValidCardNumber(FNumber); }
    TCreditCardError ValidDate() const { return ValidExpireDate(FExpireDate); }
    TCreditCardErrors Valid() const { return ValidCard(FNumber, FExpireDate); }
    QString BlurredNumber() const { return BlurCardNumber(FNumber); }

private:
    QString FNumber;
    TDateTime FExpireDate;
    QString FControlCode;
};
