#pragma once

#include "business/BusinessObject.h"
#include "business/CustomerTL.h"
#include "business/ReservationTL.h"
#include "business/base/BaseMailAddressesFX.h"

#include <QString>

class TClientDataSet;

#include <cstdint>

// The mail addresses of the customers, one per customer and TMailAddressType (table
// MailAddresses).
//
// The class functions read on the default state unless they take a state; the writes (Save,
// InsertAll and the Tarnveld variants) run on the caller's state and leave committing to the
// caller. Lookups that find nothing answer -1, false or the empty text. Every address and
// text reaches the database as a parameter.
class TMailAddressesFX : public TBaseMailAddressesFX
{
    ORVANTA_CLASS(TMailAddressesFX)
public:
    explicit TMailAddressesFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Writes the customer's address of one type on aState: updates the row when there is one
    // and aContents is not empty, deletes it when aContents is empty, inserts one when there is
    // none and aContents is not empty; nothing when there is none and aContents is empty.
    static void Save(TXState aState, int32_t aCustomerNumber, TMailAddressType aMailAddressType,
                     const QString &aContents);
    // Inserts one row per type maDefaultMail to maAutoMail2 (never maSystemMail), all with
    // aContents, on aState; fails on the first type the customer has already.
    static void InsertAll(TXState aState, int32_t aCustomerNumber, const QString &aContents);
    // InsertAll, only when aCustomerNumber is 0 or more.
    static void InsertTarnveld(TXState aState, int32_t aCustomerNumber, const QString &aContents);
    // When aCustomerNumber is 0 or more, sets the address of each existing row of the types
    // maDefaultMail to maAutoMail2; creates no missing row.
    static void UpdateTarnveld(TXState aState, int32_t aCustomerNumber, const QString &aContents);
    // The customer's address of the type, else the customer's default address, else empty.
    static QString GetMailAddress(int32_t aCustomerNumber, TMailAddressType aMailAddressType);
    // GetMailAddress of the type the hotel setting hsEmailTypeBonusSystem names.
    static QString GetBonusSystemMail(int32_t LCustomerNumber);
    // The customer whose default address is aEMailAddress; -1 when none.
    static int32_t GetCustomerNumberFromEmailAddress(const QString &aEMailAddress);
    // Whether a customer has aEMailAddress as default address.
    static bool CheckEmailAddressExists(const QString &aEMailAddress);
    // The same for customers whose type number equals the ordinal of aGuestType (atAgent, 4,
    // meets the customer type 4, company corp.).
    static bool CheckEmailAddressExistsForGuestType(const QString &aEMailAddress, TAddressType aGuestType);
    static int32_t GetCustomerNumberFromEmailAddressForGuestType(const QString &aEMailAddress,
                                                                 TAddressType aGuestType);
    // The guest (customer type 1, not deleted) whose default address is aEMailAddress and whose
    // segment has the accommodation type E, F or that of segment aSegment (no segment or no type
    // counts as E); -1 when none. On aState, or on the default state when none is given.
    static int32_t GetGuest(TXState aState, const QString &aEMailAddress, int32_t aSegment);
    // The types whose numbers are items of the text (commas and blanks separate the items).
    static TMailAddressTypeSet CSV2MailAddressType(const QString &aValue);

    // Fills the caller's mail-address editing data set (fields MailAddressType,
    // MailAddressTypeText, Imported, MailAddress, OldValue) from the addresses of the customer
    // aCustomerNumber and of the contact person aAttentionNumber (a number of 0 or below is no
    // source). The types of aSetting (a comma text) come first from the customer, the others
    // first from the contact person. Only the types of AMailTypeSet when it is not empty; a
    // row the user typed (Imported false) is rewritten only when its type is in AMailTypeSet.
    // A missing default row takes aMailOld when no source has a default address; other missing
    // types are appended empty. Nothing happens for a missing or closed data set, nor for one
    // of 9 rows or more when AMailTypeSet is empty.
    static void DecorateMail(TClientDataSet *aClient, int32_t aAttentionNumber, int32_t aCustomerNumber,
                             const QString &aSetting, const QString &aMailOld, TMailAddressTypeSet AMailTypeSet);

    // Moves the active data set to the row of the type; false when there is none.
    bool LocateMailType(int32_t aValue);
    // The rows of the default addresses of customers of aGuestType with that address.
    void SelectForOTASync(const QString &aEMailAddress, TAddressType aGuestType);
    // The recipients of mails: the default addresses of the customers of the types (none for
    // the empty set) whose mark is 0, with the last name of a linked customer as Company (one
    // row per link).
    void SelectForOrvantaEmail(TChosenTypeSet ACustomerTypes);
    // The distinct domains (the text after "@", an address without "@" whole) of the default
    // addresses of the customers of the types; for the empty set of the hotels.
    void SelectForValidMailDomains(TChosenTypeSet ACustomerTypes);
};
