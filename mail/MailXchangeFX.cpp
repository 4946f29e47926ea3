/*
 * Stores mails as rows of the mail-exchange store and converts their bodies to and from the stored
 * binary form. That form is the body's UTF-8 bytes behind a length written in groups of seven
 * bits, lowest group first. Add writes it through BodyBinaryOf; BodyOfBodyBinary is the reverse
 * and reports damaged data by its result and an error text instead of raising.
 */
#include "mail/MailXchangeFX.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/Exception.h"
#include "platform/data/Field.h"

#include <QStringDecoder>

TMailXchangeFX::TMailXchangeFX(TComponent *AOwner, TXState AState) : TBaseMailXchangeFX(AOwner, AState, StaticClassName())
{
}

// The length counts UTF-8 bytes, not characters. The high bit of a group says that another
// follows: 300 bytes give 0xAC (44 plus the high bit) and 0x02, as 44 + 2 * 128 = 300. An empty
// body still gets one group, 0x00, because the loop runs at least once.
QByteArray TMailXchangeFX::BodyBinaryOf(const QString &ABody)
{
    const QByteArray utf8 = ABody.toUtf8();
    QByteArray stored;
    uint64_t length = static_cast<uint64_t>(utf8.size());
    do {
        uint8_t group = length & 0x7F;
        length >>= 7;
        if (length != 0)
            group |= 0x80;
        stored += static_cast<char>(group);
    } while (length != 0);
    return stored + utf8;
}

// ABody is filled only on success; on failure it is empty and AError holds the reason.
bool TMailXchangeFX::BodyOfBodyBinary(const QByteArray &AStored, QString &ABody, QString &AError)
{
    // Five groups carry 35 bits, so the largest shift below is 28 and stays well within the 64-bit
    // length.
    constexpr qsizetype MaxGroups = 5;
    ABody.clear();
    AError.clear();
    uint64_t length = 0;
    qsizetype pos = 0;
    for (;;) {
        if (pos >= AStored.size()) {
            AError = QStringLiteral("The stored body's length is cut off.");
            return false;
        }
        if (pos >= MaxGroups) {
            AError = QStringLiteral("The stored body's length has more than %1 groups.").arg(MaxGroups);
            return false;
        }
        const auto group = static_cast<uint8_t>(AStored.at(pos));
        length |= static_cast<uint64_t>(group & 0x7F) << (7 * pos);
        ++pos;
        if ((group & 0x80) == 0)
            break;
    }
    const auto available = static_cast<uint64_t>(AStored.size() - pos);
    // Checked before the slice, which must not reach past the data: a length of 10 with 4 bytes
    // left is refused. Bytes beyond the stated length are ignored.
    if (length > available) {
        AError = QStringLiteral("The stored body's length %1 is beyond its %2 bytes of data.").arg(length).arg(available);
        return false;
    }
    // Stateless makes a character cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so hasError means something
    // only after this assignment.
    QString body = decoder(QByteArrayView(AStored).sliced(pos, static_cast<qsizetype>(length)));
    if (decoder.hasError()) {
        AError = QStringLiteral("The stored body is not UTF-8.");
        return false;
    }
    ABody = std::move(body);
    return true;
}

// An ID of 0 or less inserts a new mail and returns its identity; a positive one changes that mail
// and returns the same ID, or raises when there is no such row.
int32_t TMailXchangeFX::Add(TXState AState, const TOrvantaMailParams &AMailParams)
{
    TTemporaryInstance<TMailXchangeFX> query(AState);
    const bool isNew = AMailParams.MailXChangeID <= 0;
    // A new mail opens on no row (identities start at 1), so no stored mail is read.
    query->Properties()->SetID(isNew ? 0 : AMailParams.MailXChangeID);
    TDataSet *client = query->Client();
    client->Open();
    if (isNew) {
        client->Insert();
    } else {
        // Editing no row would insert one: a new mail under a new id, answered with the old.
        if (client->IsEmpty())
            throw EOrvantaException(QStringLiteral("MailXchange: there is no mail with ID %1.")
                                        .arg(AMailParams.MailXChangeID));
        client->Edit();
    }
    const auto set = [client](const QString &AName, const QString &AValue) {
        client->FieldByName(AName)->SetAsString(AValue);
    };
    set(QStringLiteral("FromAddress"), AMailParams.FromAddress);
    set(QStringLiteral("FromName"), AMailParams.FromName);
    set(QStringLiteral("ToAddress"), AMailParams.ToAddress);
    set(QStringLiteral("CCAddress"), AMailParams.CCAddress);
    set(QStringLiteral("BCCAddress"), AMailParams.BCCAddress);
    set(QStringLiteral("Subject"), AMailParams.Subject);
    // A blank body is not written, so an edited mail keeps the body it had. Any other body is
    // stored untrimmed.
    if (!AMailParams.Body.trimmed().isEmpty())
        client->FieldByName(QStringLiteral("BodyBinary"))->SetAsBytes(BodyBinaryOf(AMailParams.Body));
    set(QStringLiteral("MailType"), QString::number(static_cast<int>(AMailParams.MailType)));
    set(QStringLiteral("ErrorMessage"), AMailParams.ErrorMessage);
    set(QStringLiteral("ExeFilename"), AMailParams.ExeFilename);
    client->FieldByName(QStringLiteral("LoginHotelCustomerNumber"))->SetAsInteger(AMailParams.LoginHotelCustomerNumber);
    client->FieldByName(QStringLiteral("LoginUserIDNumber"))->SetAsInteger(AMailParams.LoginUserIDNumber);
    client->Post();
    query->Client()->ApplyUpdates(0);
    if (!isNew)
        return AMailParams.MailXChangeID;
    // Only an inserted row has a new identity, and it can be read only after ApplyUpdates has
    // stored the row.
    int32_t id = 0;
    query->GetIdentity(id, false);
    return id;
}
