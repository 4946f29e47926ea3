/*
 * Packs and unpacks the payloads that travel inside the program message frames, with integers in
 * little-endian order through the frame helpers. The decoders check the size before reading, since
 * ReadInt64 and ReadUInt32 take a bare pointer and cannot see where the payload ends.
 */
#include "platform/os/ProgramMessages.h"
#include "platform/os/ProgramMessageFrame.h"

using namespace ProgramMessageFrame;

QByteArray TCopyDataMessage::Encode() const
{
    QByteArray payload;
    payload.reserve(12 + Data.size());
    AppendInt64(payload, Sender);
    AppendUInt32(payload, DataKind);
    payload.append(Data);
    return payload;
}

TCopyDataMessage TCopyDataMessage::Decode(const QByteArray &APayload)
{
    // Exactly 12 bytes pass and give an empty Data: 8 for the sender, 4 for the data kind.
    if (APayload.size() < 12)
        throw EProgramMessageError(
            QStringLiteral("A copy-data message of %1 bytes is shorter than its 12-byte head.").arg(APayload.size()));
    TCopyDataMessage message;
    message.Sender = ReadInt64(APayload.constData());
    message.DataKind = ReadUInt32(APayload.constData() + 8);
    message.Data = APayload.mid(12);
    return message;
}

QByteArray ShowWindowPayload(int32_t ACommand)
{
    QByteArray payload;
    AppendUInt32(payload, static_cast<uint32_t>(ACommand));
    return payload;
}

QByteArray NcActivatePayload(bool AActive)
{
    QByteArray payload;
    AppendUInt32(payload, AActive ? 1 : 0);
    return payload;
}

int32_t ShowWindowCommand(const QByteArray &APayload)
{
    if (APayload.size() != 4)
        throw EProgramMessageError(QStringLiteral("A show-window message needs a 4-byte command, not %1 bytes.")
                                       .arg(APayload.size()));
    // The cast back restores a negative command: -1 travels as 0xFFFFFFFF.
    return static_cast<int32_t>(ReadUInt32(APayload.constData()));
}

bool NcActivateFlag(const QByteArray &APayload)
{
    if (APayload.size() != 4)
        throw EProgramMessageError(QStringLiteral("An activation message needs a 4-byte flag, not %1 bytes.")
                                       .arg(APayload.size()));
    // Any non-zero flag counts as active, not just the 1 that NcActivatePayload writes.
    return ReadUInt32(APayload.constData()) != 0;
}
