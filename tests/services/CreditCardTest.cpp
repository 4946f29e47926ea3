/*
 * Checks the card functions against tables of numbers with their expected answers, then a card
 * object whose number and expiry date are set, judged and set again. The tables hand over raw
 * text, in some rows with blanks and hyphens, so dropping separators is part of what is checked.
 * Only the expiry test depends on the time of day and sets it with a manual clock.
 */
#include "services/CreditCard.h"

#include "support/QStringPrinter.h"

#include "platform/core/Clock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using TError = TCreditCard::TCreditCardError;

// The type follows from the leading digits alone. 4571000000000000 has the Luhn sum 8+5+5+1 = 19,
// which is no multiple of ten, and is still ccVisa.
TEST(CreditCard, TypeAndTypeNumberByPrefix)
{
    const struct
    {
        const char *number;
        TCreditCardType type;
        // Coarser than the type: ccMasterCard1 and ccMasterCard5 both give 2, and 0 goes with
        // ccInvalid.
        uint8_t typeNumber;
        const char *name;
    } cases[] = {
        {"4111111111111111", TCreditCardType::ccVisa, 1, "VISA"},
        {"4571000000000000", TCreditCardType::ccVisa, 1, "VISA"},
        {"4175000000000000", TCreditCardType::ccVisa, 1, "VISA"},
        {"2014000000000", TCreditCardType::ccEnRoute1, 9, "enRoute"},
        {"2149000000000", TCreditCardType::ccEnRoute2, 9, "enRoute"},
        {"30300000000000", TCreditCardType::ccDiners4, 5, "Diners Club/Carte Blanche"},
        {"340000000000000", TCreditCardType::ccAmericanExpress1, 4, "American Express"},
        {"361480000000000", TCreditCardType::ccDiners7, 5, "Diners Club/Carte Blanche"},
        {"374700000000000", TCreditCardType::ccAmericanExpress3, 4, "American Express"},
        {"380000000000000", TCreditCardType::ccDiners8, 5, "Diners Club/Carte Blanche"},
        {"5019000000000000", TCreditCardType::ccDankort, 8, "Dankort"},
        {"5100000000000000", TCreditCardType::ccMasterCard1, 2, "Mastercard"},
        {"5300000000000000", TCreditCardType::ccMasterCard3, 2, "Mastercard"},
        {"5413030000000000", TCreditCardType::ccMasterCard4, 2, "Mastercard"},
        {"5500000000000004", TCreditCardType::ccMasterCard5, 2, "Mastercard"},
        {"6011000000000000", TCreditCardType::ccDiscover, 7, "Discover"},
        {"3530000000000000", TCreditCardType::ccInvalid, 0, "Invalid"},
        {"5600000000000000", TCreditCardType::ccInvalid, 0, "Invalid"},
        {"", TCreditCardType::ccInvalid, 0, "Invalid"},
        {"4111-1111 1111 1111", TCreditCardType::ccVisa, 1, "VISA"},
    };
    for (const auto &c : cases) {
        const QString number = QString::fromLatin1(c.number);
        EXPECT_EQ(TCreditCard::GetCreditCardType(number), c.type) << c.number;
        EXPECT_EQ(TCreditCard::GetCreditCardTypeNumber(number), c.typeNumber) << c.number;
        EXPECT_EQ(TCreditCard::GetCreditCardName(number), QLatin1StringView(c.name)) << c.number;
    }
}

// Text without a digit counts as no error, so an empty field passes. 4111111111111111 has the Luhn
// sum 30 and passes, the same number ending in 2 has 31 and fails. 3530111333300000 has the sum 40
// and is refused all the same: its prefix gives ccInvalid in the table above.
TEST(CreditCard, ValidCardNumber)
{
    const struct
    {
        const char *number;
        TError result;
    } cases[] = {
        {"4111111111111111", TError::cceNone},
        {"411111111111111", TError::cceInvalidCardNumber},
        {"", TError::cceNone},
        {"no digits", TError::cceNone},
        {"30569309025904", TError::cceNone},
        {"378282246310005", TError::cceNone},
        {"4111111111111112", TError::cceInvalidCardNumber},
        {"4111 1111-1111 1111", TError::cceNone},
        {"5105105105105100", TError::cceNone},
        {"4222222222222", TError::cceNone},
        {"3530111333300000", TError::cceInvalidCardNumber},
        {"2014000000000009", TError::cceInvalidCardNumber},
        {"41111111111", TError::cceInvalidCardNumber},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCreditCard::ValidCardNumber(QString::fromLatin1(c.number)), c.result) << c.number;
}

TEST(CreditCard, ValidExpireDateComparesWholeDatesWithToday)
{
    // Declared before the scoped installer, so that it is destroyed after it.
    TManualClock clock(QDateTime(QDate(2026, 12, 17), QTime(18, 30), QTimeZone::utc()));
    TScopedClock installed(clock);
    EXPECT_EQ(TCreditCard::ValidExpireDate(EncodeDate(2026, 12, 17)), TError::cceNone);
    // 0.1 of a day is 02:24, long before the clock's 18:30. A comparison with the time of day
    // would call this card expired.
    EXPECT_EQ(TCreditCard::ValidExpireDate(EncodeDate(2026, 12, 17) + 0.1), TError::cceNone) << "earlier in the day";
    EXPECT_EQ(TCreditCard::ValidExpireDate(EncodeDate(2026, 12, 16)), TError::cceCardExpired);
    // Day 0 with a time of noon still means no date, so only the whole days decide.
    EXPECT_EQ(TCreditCard::ValidExpireDate(TDateTime(0.5)), TError::cceNone) << "not set";

    TCreditCard card;
    card.SetNumber(QStringLiteral("4111 1111 1111 1112"));
    card.SetExpireDate(EncodeDate(2026, 12, 16));
    EXPECT_EQ(card.Number(), QStringLiteral("4111111111111112"));
    // Both checks are made and both errors reported; the first one does not end the check.
    EXPECT_EQ(card.Valid(), (TCreditCard::TCreditCardErrors{TError::cceInvalidCardNumber, TError::cceCardExpired}));
    card.SetNumber(QStringLiteral("4111111111111111"));
    card.SetExpireDate(EncodeDate(2027, 3, 31));
    // A good card gives a set holding cceNone, not an empty set.
    EXPECT_EQ(card.Valid(), TCreditCard::TCreditCardErrors{TError::cceNone});
    EXPECT_EQ(card.CreditCardType(), TCreditCardType::ccVisa);
    EXPECT_EQ(card.BlurredNumber(), QStringLiteral("411111XXXXXX1111"));
}

// The first six and last four digits stay. Eleven digits leave one to hide, while ten would be
// shown completely and are therefore all replaced. Separators are dropped before counting.
TEST(CreditCard, BlurCardNumber)
{
    const struct
    {
        const char *number;
        const char *blurred;
    } cases[] = {
        {"1234567890", "XXXXXXXXXX"},
        {"4111111111111111", "411111XXXXXX1111"},
        {"41111111111", "411111X1111"},
        {"4111-1111 1111-1111", "411111XXXXXX1111"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCreditCard::BlurCardNumber(QString::fromLatin1(c.number)), QLatin1StringView(c.blurred)) << c.number;
}

} // namespace
