/*
 * Turns the suite's two CopyData records into fixed byte layouts and back. Each Encode fills a
 * zeroed buffer of exactly Size bytes through the Put helpers, and Decode reads the same offsets
 * through the Get helpers, so an offset changed on one side must change on the other and in the
 * receiving programs. Decode tells the records apart by length alone, so the two sizes must stay
 * different.
 */
#include "business/ModuleComTL.h"

#include "platform/core/Conversions.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace {

constexpr int ShortStringSize = 256;
constexpr int ShortStringMax = 255;

void PutInt32(QByteArray &AData, int AOffset, int32_t AValue)
{
    qToLittleEndian<int32_t>(AValue, AData.data() + AOffset);
}

void PutDate(QByteArray &AData, int AOffset, TDateTime AValue)
{
    // The bits of the double travel as a 64-bit integer, so the byte order can be fixed without
    // touching the value. The offset may be unaligned (13 and 21 are), which the Qt endian
    // functions accept.
    qToLittleEndian<uint64_t>(std::bit_cast<uint64_t>(AValue.Value()), AData.data() + AOffset);
}

void PutShortString(QByteArray &AData, int AOffset, const QString &AText)
{
    const QByteArray text = ModuleComRecords::EncodeShortString(AText);
    std::memcpy(AData.data() + AOffset, text.constData(), ShortStringSize);
}

int32_t GetInt32(const QByteArray &AData, int AOffset)
{
    return qFromLittleEndian<int32_t>(AData.constData() + AOffset);
}

TDateTime GetDate(const QByteArray &AData, int AOffset)
{
    return TDateTime(std::bit_cast<double>(qFromLittleEndian<uint64_t>(AData.constData() + AOffset)));
}

QString GetShortString(const QByteArray &AData, int AOffset)
{
    // Through uint8_t a length byte of 200 stays 200, where a signed char would give -56. At most
    // 255 characters follow, so the field at 29 is read up to byte 284 and not into the one at
    // 285.
    const int length = static_cast<uint8_t>(AData.at(AOffset));
    return Windows1252ToString(AData.mid(AOffset + 1, length));
}

} // namespace

QByteArray ModuleComRecords::EncodeShortString(const QString &AText)
{
    // Cutting before the conversion keeps the result at 255 bytes or fewer, so the length fits its
    // byte and the copy fits behind it: a text of 300 units gives length 255 and fills the buffer
    // to its end.
    const QByteArray bytes = StringToWindows1252(AText.left(ShortStringMax));
    QByteArray result(ShortStringSize, '\0');
    result[0] = static_cast<char>(static_cast<uint8_t>(bytes.size()));
    std::memcpy(result.data() + 1, bytes.constData(), static_cast<size_t>(bytes.size()));
    return result;
}

QByteArray TModuleRequestData::Encode() const
{
    QByteArray data(Size, '\0');
    data[0] = static_cast<char>(static_cast<uint8_t>(Action));
    PutInt32(data, 1, ReferenceNumber);
    PutInt32(data, 5, GuestNumber);
    PutInt32(data, 9, CustomerNumber);
    PutDate(data, 13, StartDate);
    PutDate(data, 21, EndDate);
    PutShortString(data, 29, ReferenceNumberStr);
    PutShortString(data, 285, GuestNumberCSV);
    return data;
}

QByteArray TMailHandOffData::Encode() const
{
    QByteArray data(Size, '\0');
    PutInt32(data, 0, MailXChangeID);
    PutShortString(data, 4, MailXChangeIDText);
    PutInt32(data, 260, LoginHotelCustomerNumber);
    PutInt32(data, 264, Version);
    return data;
}

std::variant<TModuleRequestData, TMailHandOffData> ModuleComRecords::Decode(const QByteArray &AData)
{
    if (AData.size() == TModuleRequestData::Size) {
        // Read unsigned, the value cannot be negative, so the upper bound alone decides before the
        // cast.
        const int action = static_cast<uint8_t>(AData.at(0));
        if (action >= CommunicationActionCount)
            throw EModuleComRecordError(QStringLiteral("Unknown request action %1.").arg(action));
        TModuleRequestData request;
        request.Action = static_cast<TCommunicationAction>(action);
        request.ReferenceNumber = GetInt32(AData, 1);
        request.GuestNumber = GetInt32(AData, 5);
        request.CustomerNumber = GetInt32(AData, 9);
        request.StartDate = GetDate(AData, 13);
        request.EndDate = GetDate(AData, 21);
        request.ReferenceNumberStr = GetShortString(AData, 29);
        request.GuestNumberCSV = GetShortString(AData, 285);
        return request;
    }
    if (AData.size() == TMailHandOffData::Size) {
        TMailHandOffData handOff;
        handOff.MailXChangeID = GetInt32(AData, 0);
        handOff.MailXChangeIDText = GetShortString(AData, 4);
        handOff.LoginHotelCustomerNumber = GetInt32(AData, 260);
        handOff.Version = GetInt32(AData, 264);
        return handOff;
    }
    throw EModuleComRecordError(QStringLiteral("A record of %1 bytes is no request and no mail hand-off.").arg(AData.size()));
}
