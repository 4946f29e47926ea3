/*
 * Builds and takes apart the byte frames of the program messages. The encoders lay out header and
 * payload in memory, while the reader collects received bytes in one buffer and hands out frames
 * from m_start, the offset of the first byte that no frame has taken. Feed, and Next when bytes
 * remain, check the header now at the front, so a bad stream is known before its payload arrives
 * and stays refused from then on.
 */
#include "platform/os/ProgramMessageFrame.h"

#include <QtEndian>

#include <cstring>

namespace ProgramMessageFrame {

void AppendInt64(QByteArray &bytes, int64_t value)
{
    char raw[8];
    qToLittleEndian<qint64>(value, raw);
    bytes.append(raw, 8);
}

void AppendUInt32(QByteArray &bytes, uint32_t value)
{
    char raw[4];
    qToLittleEndian<quint32>(value, raw);
    bytes.append(raw, 4);
}

int64_t ReadInt64(const char *bytes)
{
    return qFromLittleEndian<qint64>(bytes);
}

uint32_t ReadUInt32(const char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

QByteArray Encode(uint32_t kind, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(HeaderSize + payload.size());
    frame.append(Magic, sizeof Magic);
    AppendUInt32(frame, kind);
    AppendUInt32(frame, static_cast<uint32_t>(payload.size()));
    frame.append(payload);
    return frame;
}

QByteArray EncodeAnswer(uint32_t requestKind, int64_t result)
{
    QByteArray payload;
    AppendInt64(payload, result);
    return Encode(requestKind | AnswerBit, payload);
}

QByteArray EncodeGreeting(int64_t pid, const QString &programName)
{
    QByteArray payload;
    AppendInt64(payload, pid);
    payload.append(programName.toUtf8());
    return Encode(GreetingKind, payload);
}

} // namespace ProgramMessageFrame

using namespace ProgramMessageFrame;

void TProgramMessageFrameReader::Feed(const char *data, qsizetype size)
{
    if (m_malformed || size <= 0)
        return;
    // Next advances m_start instead of moving bytes, so the part already taken is dropped here,
    // before the buffer grows.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(data, size);
    CheckHeader();
}

bool TProgramMessageFrameReader::CheckHeader()
{
    const qsizetype have = m_buffer.size() - m_start;
    const char *head = m_buffer.constData() + m_start;
    // Compares as many magic bytes as have arrived, so "OX" is refused at two bytes; the length at
    // offset 8 is read once all 12 header bytes are there.
    const qsizetype magicBytes = qMin<qsizetype>(have, sizeof Magic);
    if (std::memcmp(head, Magic, static_cast<size_t>(magicBytes)) != 0
        || (have >= HeaderSize && ReadUInt32(head + 8) > MaxPayload)) {
        m_malformed = true;
        m_buffer.clear();
        m_start = 0;
        return false;
    }
    return true;
}

// Asks for the header first and then for the declared payload: 5 bytes held give 7, a bare header
// declaring 8 gives 8.
qsizetype TProgramMessageFrameReader::Wanted() const
{
    if (m_malformed)
        return 0;
    const qsizetype have = m_buffer.size() - m_start;
    if (have < HeaderSize)
        return HeaderSize - have;
    const qsizetype length = ReadUInt32(m_buffer.constData() + m_start + 8);
    return qMax<qsizetype>(0, HeaderSize + length - have);
}

TProgramMessageFrameReader::TStatus TProgramMessageFrameReader::Next(TProgramMessageFrame &AFrame)
{
    if (m_malformed)
        return frsMalformed;
    const qsizetype have = m_buffer.size() - m_start;
    if (have < HeaderSize)
        return frsIncomplete;
    const char *head = m_buffer.constData() + m_start;
    const qsizetype length = ReadUInt32(head + 8);
    if (have < HeaderSize + length)
        return frsIncomplete;
    AFrame.Kind = ReadUInt32(head + 4);
    // Copies the bytes out, because the buffer is cleared or shifted later while the caller may
    // still keep the frame.
    AFrame.Payload = QByteArray(head + HeaderSize, length);
    m_start += HeaderSize + length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else {
        CheckHeader(); // a malformed rest shows at the next call
    }
    return frsFrame;
}
