#pragma once

#include "business/EnumArray.h"

#include "platform/core/Set.h"

#include <QString>

#include <cstdint>

// The kinds of customer; the ordinal is stored in Customer.CustomerTypeNumber. The hotels of
// the installation are rows of ctSalesChannel that carry a hotel number or are the local hotel.
enum class TChosenType : uint8_t
{
    ctDummy,
    ctGuest,
    ctCompany,
    ctAgency,
    ctCompanyCorp,
    ctAgencyCorp,
    ctAgent,
    ctSalesChannel,
    ctContactPerson,
    // No type chosen: selections read it as any type.
    ctNotDefined,
};
template <>
inline constexpr std::size_t EnumCount<TChosenType> = std::size_t(TChosenType::ctNotDefined) + 1;
// Stored in 16 bits (bit n = type n).
using TChosenTypeSet = Set<TChosenType>;

// The set of the types whose number ("0" to "9") occurs anywhere in the text; every other
// character is ignored ("2,3,8" gives company, agency and contact person).
TChosenTypeSet CSV2CustomerTypeSet(const QString &ACSVStr);

// The kinds of mail address a customer has, one address per kind.
enum class TMailAddressType : uint8_t
{
    maDefaultMail,
    maPrivateMail,
    maInvoiceMail,
    maVoucherMail,
    maDirectMail,
    maConfirmationMail,
    maCertificateMail,
    maAutoMail2,
    maSystemMail,
};
template <>
inline constexpr std::size_t EnumCount<TMailAddressType> = std::size_t(TMailAddressType::maSystemMail) + 1;
// Stored in 16 bits.
using TMailAddressTypeSet = Set<TMailAddressType>;

// The kind of a row of CustomerLinks (LinkTypeNumber). For a contact-person link the contact
// person is on the CustomerNumber side and the company on the CustomerLinkNumber side.
enum class TCustomerLinkType : uint8_t
{
    clCustomerLink,
    clContactPerson,
    clFamilyLink,
};
using TCustomerLinkTypes = Set<TCustomerLinkType>;

// The columns a link selection returns.
enum class TCustomerFieldType : uint8_t
{
    cftAll,
    cftCustomerNumber,
    cftFullName,
    cftPhoneNumber,
    cftFaxNumber,
    cftEmail,
    cftFirstName,
    cftLastName,
    cftCustomerType,
    cftTitle,
    cftCellPhoneNumber,
};
// Stored in 16 bits.
using TCustomerFieldTypeSet = Set<TCustomerFieldType>;

enum class TCustomerSelectOption : uint8_t
{
    csoExcludeDeleted,
};
using TCustomerSelectOptionSet = Set<TCustomerSelectOption>;
