#pragma once

#include <QStringView>

#include <array>
#include <cstdint>

// Credit-card constants shared by the card library, the payment interfaces and the
// card-number helpers. Every table is a compile-time constant, so the unit has no start-up
// or shutdown work.

namespace CC_Types {

// The error kind that the payment library reports through its ErrorType arguments. The
// card-number check of the card classes has an enumeration of the same name in its own
// scope.
enum class TCreditCardError : uint8_t { cceNone, cceUnspecified, cceRecNotFound };

} // namespace CC_Types

// One card kind: IKind is its two-digit code, Kind its number; IText and Text are the two
// spellings of its name (they differ for "Discoverer"/"Discover" and "DanCard"/"Dankort").
struct TCreditCardKindRecord
{
    QStringView IKind;
    int32_t Kind;
    QStringView IText;
    QStringView Text;
};

// The card kinds in their fixed order. Code and number part ways from the eleventh entry
// on, and the code "99" occurs twice ("Unknown" and "SmyrilLine").
inline constexpr std::array<TCreditCardKindRecord, 22> CreditCardKinds{{
    {u"00", 0, u"None", u"None"},
    {u"99", 99, u"Unknown", u"Unknown"},
    {u"01", 1, u"Visa", u"Visa"},
    {u"02", 2, u"MasterCard", u"MasterCard"},
    {u"03", 3, u"EuroCard", u"EuroCard"},
    {u"04", 4, u"Amex", u"Amex"},
    {u"05", 5, u"Diners", u"Diners"},
    {u"07", 7, u"Discoverer", u"Discover"},
    {u"08", 8, u"DanCard", u"Dankort"},
    {u"09", 9, u"EnRoute", u"EnRoute"},
    {u"13", 10, u"BonusCard", u"BonusCard"},
    {u"14", 11, u"VisaElectron", u"VisaElectron"},
    {u"11", 12, u"JCB", u"JCB"},
    {u"15", 13, u"VisaErlent", u"VisaErlent"},
    {u"16", 14, u"UnionPay", u"UnionPay"},
    {u"12", 15, u"LandsBanki", u"LandsBanki"},
    {u"10", 16, u"Maestro", u"Maestro"},
    {u"17", 17, u"BankAxept", u"BankAxept"},
    {u"99", 18, u"SmyrilLine", u"SmyrilLine"},
    {u"26", 19, u"Akiliut", u"Akiliut"},
    {u"41", 20, u"GN Gavekort", u"GN Gavekort"},
    {u"58", 21, u"Mobile Pay", u"Mobile Pay"},
}};

// The card fields of a payment, by their field names and, in the same order, by the column
// names of table BillCardInfo.
inline constexpr std::array<QStringView, 7> CreditCardFieldNames{
    u"CardTypeText", u"CardNo", u"ExpireDate", u"ResearchNo",
    u"AuthStatus", u"AuthCode", u"AccountCreditText"};
inline constexpr std::array<QStringView, 7> CreditCardColumnNames{
    u"CardTypeText", u"CardNumberHotCopy", u"ExpireDate", u"ResearchNumber",
    u"AuthorizationStatus", u"AuthorizationCode", u"AccountCreditText"};

// The names of the card-payment interfaces.
inline constexpr std::array<QStringView, 2> CreditCardInterfaceNames{u"None", u"Genidata"};
