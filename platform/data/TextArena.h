#pragma once

#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A text cell of a row store as it arrived: a QString (shared, as the caller gave it) or
// UTF-8 bytes in a TTextArena (as the embedded database hands them over, decoded only
// when somebody reads them). A view: valid until its store changes.
class TStoredText
{
public:
    explicit TStoredText(const QString &string) : m_string(&string) {}
    explicit TStoredText(QUtf8StringView utf8) : m_utf8(utf8) {}

    bool IsUtf8() const { return m_string == nullptr; }
    QUtf8StringView Utf8() const { return m_utf8; }
    const QString &String() const { return *m_string; }

    // The text as a QString; UTF-8 decoded as QString::fromUtf8 decodes it.
    QString ToString() const { return m_string ? *m_string : QString::fromUtf8(m_utf8.data(), m_utf8.size()); }

    // Orders two texts exactly as QString::compare orders their QStrings (UTF-16 code
    // units, optionally folded); without decoding where the first difference of two UTF-8
    // texts lies in ASCII. Returns <0, 0 or >0.
    int Compare(TStoredText other, Qt::CaseSensitivity cs) const;
    // The two texts are the same QString.
    bool operator==(TStoredText other) const;

private:
    const QString *m_string = nullptr;
    QUtf8StringView m_utf8;
};

// Append-only storage for UTF-8 texts: entries packed into blocks (growing from 1 KB to
// 64 KB), so storing a text costs no allocation of its own and freeing the arena frees a
// few blocks instead of one string per cell. An entry never moves or changes until Clear.
class TTextArena
{
public:
    TTextArena() = default;
    // Takes the entries over; the other arena is left empty.
    TTextArena(TTextArena &&other) noexcept { *this = std::move(other); }
    TTextArena &operator=(TTextArena &&other) noexcept;

    // Stores a copy of 'text' and returns its entry (never null).
    const uint64_t *Add(QUtf8StringView text);
    static QUtf8StringView Text(const uint64_t *entry)
    {
        return {reinterpret_cast<const char *>(entry + 1), static_cast<qsizetype>(*entry)};
    }

    // Drops every entry.
    void Clear();

private:
    uint64_t *Allocate(size_t words);

    std::vector<std::unique_ptr<uint64_t[]>> m_blocks;
    uint64_t *m_next = nullptr;
    size_t m_free = 0;       // words left in the current block
    size_t m_blockWords = 0; // size of the current block
};
