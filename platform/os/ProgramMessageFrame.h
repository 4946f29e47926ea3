#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The frames that the suite's programs exchange over their message sockets.
//
// A frame is the four bytes "ORV1", the kind as a little-endian uint32, the payload's length
// as a little-endian uint32, then the payload (at most MaxPayload bytes). A request carries
// the message's kind; the one answer to it carries the same kind with AnswerBit set and an
// 8-byte payload, the result as a little-endian int64. The server's greeting is the kind
// GreetingKind (AnswerBit alone) with the server's process id as a little-endian int64 and
// then its program name in UTF-8.
namespace ProgramMessageFrame {

inline constexpr char Magic[4] = {'O', 'R', 'V', '1'};
inline constexpr qsizetype HeaderSize = 12;
inline constexpr uint32_t MaxPayload = 64 * 1024;
inline constexpr uint32_t AnswerBit = 0x80000000u;
inline constexpr uint32_t GreetingKind = AnswerBit;

QByteArray Encode(uint32_t kind, const QByteArray &payload);
// The answer to a request of the kind: the kind with AnswerBit set, the result as payload.
QByteArray EncodeAnswer(uint32_t requestKind, int64_t result);
QByteArray EncodeGreeting(int64_t pid, const QString &programName);

// Little-endian integers at the front of a payload.
void AppendInt64(QByteArray &bytes, int64_t value);
void AppendUInt32(QByteArray &bytes, uint32_t value);
int64_t ReadInt64(const char *bytes);
uint32_t ReadUInt32(const char *bytes);

} // namespace ProgramMessageFrame

// One received frame.
struct TProgramMessageFrame
{
    uint32_t Kind = 0;
    QByteArray Payload;
};

// Cuts the bytes of one connection into frames. Bytes are fed as they arrive, in pieces of
// any size; each complete frame is taken out with Next. A wrong magic (seen as soon as a
// byte of it differs) or a declared length over MaxPayload makes the stream malformed for
// good: the connection is to be closed and nothing more taken from it. A frame never reaches
// past its declared length: the bytes after it start the next frame.
class TProgramMessageFrameReader
{
public:
    enum TStatus { frsIncomplete, frsFrame, frsMalformed };

    // Appends received bytes (ignored once malformed).
    void Feed(const char *data, qsizetype size);
    void Feed(const QByteArray &bytes) { Feed(bytes.constData(), bytes.size()); }
    // Takes the next complete frame out into AFrame (frsFrame), or says that more bytes are
    // needed (frsIncomplete) or that the stream is malformed (frsMalformed).
    TStatus Next(TProgramMessageFrame &AFrame);

    bool Malformed() const { return m_malformed; }
    // Bytes held that no frame has taken yet.
    qsizetype Buffered() const { return m_buffer.size() - m_start; }
    // How many more bytes complete the frame that has begun (its header first): a reader
    // fed no more than this never holds more than one frame.
    qsizetype Wanted() const;

private:
    bool CheckHeader();

    QByteArray m_buffer;
    qsizetype m_start = 0;
    bool m_malformed = false;
};
