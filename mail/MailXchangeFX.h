#pragma once

#include "mail/MailTL.h"

#include "business/BusinessObject.h"
#include "business/base/BaseMailXchangeFX.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The mails handed over to the mail program (table MailXchange). The mail program reads the
// rows: their format binds it.
class TMailXchangeFX : public TBaseMailXchangeFX
{
    ORVANTA_CLASS(TMailXchangeFX)
public:
    explicit TMailXchangeFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Stores the mail in AState: a new row when MailXChangeID is 0 or less, else the row of
    // that id (EOrvantaException naming the table and the id, nothing stored, when there is
    // no such row). The body goes to BodyBinary (BodyBinaryOf) unless it is empty after trimming,
    // which leaves the column as it was; MailType is written as its ordinal in decimal text.
    // Answers MailXChangeID when it was above 0, else the new row's identity. The caller
    // commits.
    static int32_t Add(TXState AState, const TOrvantaMailParams &AMailParams);

    // The stored form of a body: the length in bytes of its UTF-8 encoding as an unsigned
    // number of 7-bit groups, least significant first, the high bit set on every byte but
    // the last; then the UTF-8 bytes, without byte-order mark.
    static QByteArray BodyBinaryOf(const QString &ABody);
    // Reads a body back from its stored form into ABody. False, with the reason in AError and
    // ABody empty, for a length that is cut off or has more than five groups, a length beyond
    // the data, or bytes that are not UTF-8; never reads past AStored.
    static bool BodyOfBodyBinary(const QByteArray &AStored, QString &ABody, QString &AError);
};
