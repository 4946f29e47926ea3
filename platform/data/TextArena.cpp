#include "platform/data/TextArena.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t FirstBlockWords = 128; // 1 KB
constexpr size_t MaxBlockWords = 8192;  // 64 KB; an entry over a quarter of it gets a block of its own

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

unsigned char FoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The order of two UTF-8 texts where it is decided in ASCII: the first bytes that differ
// (ASCII letters folded when case does not count) are both ASCII, or one text ends where
// the other goes on with ASCII. UTF-16 order and code-point order agree there, and the
// equal bytes before decode alike. Returns false when the decoded texts must decide.
bool AsciiOrder(QUtf8StringView a, QUtf8StringView b, Qt::CaseSensitivity cs, int *result)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return false;
        if (cs == Qt::CaseInsensitive) {
            x = FoldAscii(x);
            y = FoldAscii(y);
            if (x == y)
                continue;
        }
        *result = x < y ? -1 : 1;
        return true;
    }
    if (a.size() == b.size()) {
        *result = 0;
        return true;
    }
    const auto next = static_cast<unsigned char>(a.size() > common ? a[common] : b[common]);
    if (next >= 0x80)
        return false;
    *result = a.size() < b.size() ? -1 : 1;
    return true;
}

// The text as UTF-16: its own units, or decoded as QString::fromUtf8 decodes into 'buffer'.
QStringView AsUtf16(TStoredText text, QVarLengthArray<char16_t, 256> &buffer)
{
    if (!text.IsUtf8())
        return text.String();
    // Like QString::fromUtf8: a leading byte-order mark is dropped, bad bytes become U+FFFD.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    buffer.resize(decoder.requiredSpace(text.Utf8().size()));
    auto *begin = reinterpret_cast<QChar *>(buffer.data());
    const QChar *end = decoder.appendToBuffer(begin, QByteArrayView(text.Utf8().data(), text.Utf8().size()));
    return QStringView(begin, end - begin);
}

} // namespace

int TStoredText::Compare(TStoredText other, Qt::CaseSensitivity cs) const
{
    if (!IsUtf8() && !other.IsUtf8())
        return Sign(String().compare(other.String(), cs));
    int result = 0;
    if (IsUtf8() && other.IsUtf8() && AsciiOrder(Utf8(), other.Utf8(), cs, &result))
        return result;
    QVarLengthArray<char16_t, 256> mine;
    QVarLengthArray<char16_t, 256> theirs;
    return Sign(AsUtf16(*this, mine).compare(AsUtf16(other, theirs), cs));
}

bool TStoredText::operator==(TStoredText other) const
{
    if (!IsUtf8() && !other.IsUtf8())
        return String() == other.String();
    if (IsUtf8() && other.IsUtf8() && Utf8().size() == other.Utf8().size()
        && std::memcmp(Utf8().data(), other.Utf8().data(), static_cast<size_t>(Utf8().size())) == 0)
        return true;
    // Different bytes can still decode alike (malformed UTF-8), and a QString must be decoded against.
    return Compare(other, Qt::CaseSensitive) == 0;
}

const uint64_t *TTextArena::Add(QUtf8StringView text)
{
    const auto bytes = static_cast<size_t>(text.size());
    uint64_t *entry = Allocate(1 + (bytes + 7) / 8);
    entry[0] = bytes;
    if (bytes > 0)
        std::memcpy(entry + 1, text.data(), bytes);
    return entry;
}

uint64_t *TTextArena::Allocate(size_t words)
{
    if (words > MaxBlockWords / 4) {
        m_blocks.push_back(std::make_unique_for_overwrite<uint64_t[]>(words));
        return m_blocks.back().get();
    }
    if (words > m_free) {
        m_blockWords = std::max(std::min(m_blockWords == 0 ? FirstBlockWords : m_blockWords * 2, MaxBlockWords), words);
        m_blocks.push_back(std::make_unique_for_overwrite<uint64_t[]>(m_blockWords));
        m_next = m_blocks.back().get();
        m_free = m_blockWords;
    }
    uint64_t *entry = m_next;
    m_next += words;
    m_free -= words;
    return entry;
}

TTextArena &TTextArena::operator=(TTextArena &&other) noexcept
{
    if (this == &other)
        return *this;
    m_blocks = std::move(other.m_blocks);
    m_next = std::exchange(other.m_next, nullptr);
    m_free = std::exchange(other.m_free, 0);
    m_blockWords = std::exchange(other.m_blockWords, 0);
    other.m_blocks.clear();
    return *this;
}

void TTextArena::Clear()
{
    m_blocks.clear();
    m_next = nullptr;
    m_free = 0;
    m_blockWords = 0;
}
