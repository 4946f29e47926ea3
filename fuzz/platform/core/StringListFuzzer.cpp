// Splits arbitrary text with CommaText, DelimitedText and Text: it must never crash, and the
// items must survive being joined and split again. The first byte chooses the delimiter,
// the quote character and StrictDelimiter.
#include "platform/core/StringList.h"
#include "platform/core/StrUtils.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Splits Text, joins the items and splits the result again: the same items.
void CheckRoundTrip(TStringList &list, const QString &text, bool comma)
{
    comma ? list.SetCommaText(text) : list.SetDelimitedText(text);
    const QStringList items = list.ToStringList();
    const QString joined = comma ? list.CommaText() : list.DelimitedText();
    comma ? list.SetCommaText(joined) : list.SetDelimitedText(joined);
    Check(list.ToStringList() == items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char16_t delimiters[] = {u',', u';', u'|', u'\t', u' ', u'"', u'\''};
    const uint8_t mode = data[0];
    const QString text = DecodeTextFile(QByteArray(reinterpret_cast<const char *>(data + 1),
                                                   static_cast<qsizetype>(size - 1)));
    TStringList list;
    list.SetStrictDelimiter(mode & 1);
    const QChar delimiter = delimiters[(mode >> 1) % 7];
    const QChar quoteChar = (mode & 16) ? QChar(u'\'') : QChar(u'"');
    list.SetDelimiter(delimiter);
    list.SetQuoteChar(quoteChar);

    CheckRoundTrip(list, text, true);
    // A blank delimiter joins empty items into a run of blanks that the non-strict split
    // skips, and a delimiter equal to the quote character is ambiguous: as in the original,
    // no round trip is promised for those.
    const bool roundTrips = delimiter != quoteChar && (list.StrictDelimiter() || delimiter.unicode() > u' ');
    if (roundTrips)
        CheckRoundTrip(list, text, false);
    else
        list.SetDelimitedText(text);

    list.SetText(text);
    const QStringList lines = list.ToStringList();
    list.SetText(list.Text());
    Check(list.ToStringList() == lines);

    // Lookups over whatever the items are.
    for (int i = 0; i < list.Count() && i < 16; ++i)
        list.Values(list.Names(i));
    list.SetSorted(true);
    Check(list.Count() <= lines.size());
    return 0;
}
