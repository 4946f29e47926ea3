#pragma once

#include "framework/SystemTL.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>

// The records one program of the suite hands another in a CopyData message (data kind 2).
// Their layouts bind the receiving programs: packed, little-endian, a TDateTime as a 64-bit
// IEEE double, and a text as a short string (a length byte, then the characters in
// Windows-1252, zero-filled to 256 bytes). Each UTF-16 unit gives one byte: its Windows-1252
// byte, or "?" when it has none (so a character outside the basic plane gives "??"); a text
// longer than 255 units is cut at 255.

ORVANTA_DECLARE_EXCEPTION(EModuleComRecordError, Exception)

// The data kind that both records travel with.
inline constexpr uint32_t ModuleComDataKind = 2;

// A request about a reservation, a folio or a report (541 bytes):
//   0 Action (1), 1 ReferenceNumber (4), 5 GuestNumber (4), 9 CustomerNumber (4),
//   13 StartDate (8), 21 EndDate (8), 29 ReferenceNumberStr (256), 285 GuestNumberCSV (256).
struct TModuleRequestData
{
    static constexpr int Size = 541;

    TCommunicationAction Action = TCommunicationAction::caPostStay;
    int32_t ReferenceNumber = 0;
    int32_t GuestNumber = 0;
    int32_t CustomerNumber = 0;
    TDateTime StartDate;
    TDateTime EndDate;
    QString ReferenceNumberStr;
    QString GuestNumberCSV; // guest numbers separated by commas

    QByteArray Encode() const;

    friend bool operator==(const TModuleRequestData &, const TModuleRequestData &) = default;
};

// A stored mail for the mail program (268 bytes):
//   0 MailXChangeID (4), 4 MailXChangeIDText (256), 260 LoginHotelCustomerNumber (4), 264 Version (4).
struct TMailHandOffData
{
    static constexpr int Size = 268;

    int32_t MailXChangeID = 0;
    QString MailXChangeIDText; // the id as decimal text
    int32_t LoginHotelCustomerNumber = 0;
    int32_t Version = 1;

    QByteArray Encode() const;

    friend bool operator==(const TMailHandOffData &, const TMailHandOffData &) = default;
};

namespace ModuleComRecords {

// A text as a short string of 256 bytes (see above).
QByteArray EncodeShortString(const QString &AText);

// Takes a received record apart by its length: 541 bytes is a request, 268 a mail hand-off.
// Raises EModuleComRecordError for any other length and for a request whose action is no
// TCommunicationAction.
std::variant<TModuleRequestData, TMailHandOffData> Decode(const QByteArray &AData);

} // namespace ModuleComRecords
