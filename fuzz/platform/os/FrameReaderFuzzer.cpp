// Feeds arbitrary bytes, in pieces of a size the input chooses, to the reader of program
// message frames. It must never crash or read past what it was given; every frame it gives
// must be exactly the bytes at its place in the stream and no longer than its declared
// length; and it must call the stream malformed exactly when a straightforward walk over the
// whole stream finds a wrong magic or a length over the limit. Once malformed it stays so.
#include "platform/os/ProgramMessageFrame.h"

#include <QList>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

using namespace ProgramMessageFrame;

// The frames' offsets and whether the stream is malformed, by walking it whole.
struct Walk
{
    QList<qsizetype> Offsets;
    bool Malformed = false;
};

Walk WalkStream(const QByteArray &stream)
{
    Walk walk;
    qsizetype at = 0;
    for (;;) {
        const qsizetype rest = stream.size() - at;
        const qsizetype magic = qMin<qsizetype>(rest, 4);
        if (std::memcmp(stream.constData() + at, Magic, static_cast<size_t>(magic)) != 0) {
            walk.Malformed = true;
            return walk;
        }
        if (rest < HeaderSize)
            return walk;
        const uint32_t length = ReadUInt32(stream.constData() + at + 8);
        if (length > MaxPayload) {
            walk.Malformed = true;
            return walk;
        }
        if (rest < HeaderSize + length)
            return walk;
        walk.Offsets << at;
        at += HeaderSize + length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype chunk = 1 + data[0] * 37;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const Walk expected = WalkStream(stream);

    TProgramMessageFrameReader reader;
    qsizetype fed = 0;
    qsizetype consumed = 0;
    int frames = 0;
    bool malformed = false;
    while (!malformed) {
        TProgramMessageFrame frame;
        const auto status = reader.Next(frame);
        if (status == TProgramMessageFrameReader::frsFrame) {
            Check(frames < expected.Offsets.size() && expected.Offsets[frames] == consumed);
            Check(frame.Payload.size() <= static_cast<qsizetype>(MaxPayload));
            Check(frame.Kind == ReadUInt32(stream.constData() + consumed + 4));
            Check(frame.Payload == stream.mid(consumed + HeaderSize, frame.Payload.size()));
            Check(ReadUInt32(stream.constData() + consumed + 8) == frame.Payload.size());
            consumed += HeaderSize + frame.Payload.size();
            ++frames;
            continue;
        }
        if (status == TProgramMessageFrameReader::frsMalformed) {
            malformed = true;
            break;
        }
        Check(reader.Buffered() == fed - consumed);
        Check(reader.Wanted() > 0);
        if (fed == stream.size())
            break;
        // Fed no more than wanted at times, more at others, as the two ends of a connection do.
        const qsizetype piece = (frames % 2) ? qMin(chunk, reader.Wanted()) : chunk;
        const qsizetype take = qMin(piece, stream.size() - fed);
        reader.Feed(stream.constData() + fed, take);
        fed += take;
    }
    Check(frames == expected.Offsets.size());
    Check(malformed == expected.Malformed);
    if (malformed) {
        TProgramMessageFrame frame;
        reader.Feed("ORV1", 4);
        Check(reader.Next(frame) == TProgramMessageFrameReader::frsMalformed && reader.Malformed());
    }
    return 0;
}
