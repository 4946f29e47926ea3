#pragma once

#include "platform/core/Exception.h"

#include <QList>
#include <QString>

// An address that cannot go into a mail: the message names it.
ORVANTA_DECLARE_EXCEPTION(EMailAddressError, Exception)

// One mailbox of an address list: the display name (may be empty) and the address.
struct TMailAddress
{
    QString Name;
    QString Address;

    bool operator==(const TMailAddress &) const = default;
};

// Splits an address list at "," and ";" (not inside a double-quoted display name). Each item,
// trimmed, is "addr" or "Name <addr>" (the name may be in double quotes, with "\" escaping the
// next character); empty items are skipped. Raises EMailAddressError naming the item when an
// item has text after its ">", an unclosed quote or "<", or an address CheckMailAddress refuses.
// Nothing is returned then: a bad address refuses the whole list.
QList<TMailAddress> SplitMailAddresses(const QString &AList);

// The longest address SMTP carries (RFC 5321: a path of 256 with its angle brackets).
inline constexpr qsizetype MaxMailAddressLength = 254;

// Raises EMailAddressError naming AAddress when it holds a control character, a blank (any
// Unicode white space), "<", ">", ",", ";" or a double quote, or not exactly one "@" with text
// on both sides, or is longer than MaxMailAddressLength. Such an address could end an SMTP
// command or a header early.
void CheckMailAddress(const QString &AAddress);
