// TString: searching, splitting and joining.

#include "framework/StringCL.h"

#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"

#include <algorithm>
#include <utility>

namespace {

// The Windows-1252 characters of the bytes 0x80 to 0x9F; the other bytes are Latin-1. The
// five bytes the code page leaves undefined keep their code, as the system's conversion does.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only 0x80 to 0x9F go through the table: 0x80 becomes U+20AC, while 0xE9 is taken over as U+00E9.
QString FromWindows1252(QByteArrayView bytes)
{
    QString result;
    result.reserve(bytes.size());
    for (char byte : bytes) {
        // char may be signed; without the cast, bytes from 0x80 up could be negative and miss the
        // range test.
        const auto code = static_cast<unsigned char>(byte);
        result += QChar(code >= 0x80 && code < 0xA0 ? Windows1252High[code - 0x80] : char16_t(code));
    }
    return result;
}

// The texts a PosToken frame is made of: the first count elements of a variant array, or the
// text of a single value (Null as "").
QStringList FrameTexts(const Variant &values, int count)
{
    // A single value yields one text whatever the count says.
    if (!values.IsArray())
        return {VarToStr(values)};
    QStringList texts;
    // The count is capped by the array's own bounds: 5 asked of three elements gives three. A
    // count of 0 gives an empty list, with which PosToken finds nothing.
    const int high = std::min(values.HighBound(), values.LowBound() + count - 1);
    for (int index = values.LowBound(); index <= high; ++index)
        texts.append(VarToStr(values[index]));
    return texts;
}

} // namespace

int TString::CharacterCount(QChar ACharValue, const QString &AString)
{
    return static_cast<int>(AString.count(ACharValue));
}

bool TString::CharInString(const TSysCharSet &ACharSet, const QString &AStr)
{
    return std::any_of(AStr.begin(), AStr.end(), [&](QChar c) { return ACharSet.Contains(c); });
}

// Matches do not overlap, since the search resumes behind each hit: "aa" occurs twice in "aaaa".
// An empty SubStr has to be refused, because it would match without moving the search forward and
// the loop would not end.
int TString::CountPos(const QString &SubStr, const QString &S)
{
    if (SubStr.isEmpty() || S.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype at = S.indexOf(SubStr); at >= 0; at = S.indexOf(SubStr, at + SubStr.size()))
        ++count;
    return count;
}

// The position counts from 1, and 0 means not found: "ab" in "abcab" gives 4. The empty text is
// refused first because lastIndexOf would report a match for it.
int TString::LastPos(const QString &SubStr, const QString &S)
{
    if (SubStr.isEmpty())
        return 0;
    return static_cast<int>(S.lastIndexOf(SubStr) + 1);
}

// Index is a number of characters counted from the right end, not a position: "abcdef" with 2
// gives "ef".
QString TString::RightSubString(const QString &S, int Index)
{
    return RightStr(S, Index);
}

bool TString::Unique(const QString &AString)
{
    // Sorting a copy puts equal characters side by side, so one pass over neighbours finds a
    // duplicate. Case counts, so "Aa" is unique, and so is an empty text.
    QString sorted = AString;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// The set differs from the one in FormatCriteria: *, ? and the backslash count here, square
// brackets do not.
bool TString::AnyWildCard(const QString &AStr)
{
    static const QString wildcards = QStringLiteral("%*?\\_");
    return std::any_of(AStr.begin(), AStr.end(), [](QChar c) { return wildcards.contains(c); });
}

// Tells whether the value is present, ignoring case, and not at which index.
bool TString::IndexOf(const QString &Value, const QStringList &Array)
{
    const QString upperValue = UpperCase(Value);
    return std::any_of(Array.begin(), Array.end(),
                       [&](const QString &element) { return UpperCase(element) == upperValue; });
}

// Every text must occur, in whatever order and case. One empty element makes the result false,
// while an empty list gives true.
bool TString::TextInString(const QStringList &Texts, const QString &AString)
{
    const QString upperText = UpperCase(AString);
    return std::all_of(Texts.begin(), Texts.end(), [&](const QString &element) {
        return !element.isEmpty() && upperText.contains(UpperCase(element));
    });
}

// Compares whole items instead of searching the text, so "1" is not found in "10,11".
bool TString::IsElementInCommalist(const QString &AElement, const QString &ACommalist)
{
    TStringList items;
    items.SetCommaText(ACommalist);
    for (int i = 0; i < items.Count(); ++i)
        if (AnsiSameText(items[i], AElement))
            return true;
    return false;
}

int TString::StringArrayElementMaxLength(const QStringList &AStringArray)
{
    qsizetype longest = 0;
    for (const QString &element : AStringArray)
        longest = std::max(longest, element.size());
    return static_cast<int>(longest);
}

// SubStr is searched together with a separator on both sides, so that "1" does not match inside
// "10". Str therefore needs separators at its ends as well: "B" is found in ",A,B," but not in
// "A,B". The position returned is that of the leading separator, here 3.
int TString::PosCSV(const QString &SubStr, const QString &Str, int EmptyValue, const QString &Sep)
{
    if (Str.isEmpty())
        return EmptyValue;
    return Pos(AnsiUpperCase(Sep + SubStr + Sep), AnsiUpperCase(Str));
}

// Tries SubStr between each pair of start and end text and returns the leftmost position, counted
// from the start text, or 0. With BreakAfterFirstMatch the order of the frames decides instead:
// for "x" in " x (x)", with the frame ( ) tried before a pair of spaces, the result is 4 rather
// than 1.
int TString::PosToken(const QString &SubStr, const QString &Str, int StartCount, int EndCount,
                      const Variant &StartValues, const Variant &EndValues,
                      bool BreakAfterFirstMatch)
{
    const QStringList starts = FrameTexts(StartValues, StartCount);
    const QStringList ends = FrameTexts(EndValues, EndCount);
    int best = 0;
    for (const QString &start : starts) {
        for (const QString &end : ends) {
            const int position = Pos(start + SubStr + end, Str);
            if (position > 0 && (best == 0 || position < best)) {
                best = position;
                if (BreakAfterFirstMatch)
                    return best;
            }
        }
    }
    return best;
}

// Fields count from 1, and an index past the end gives the last field: field 5 of "a;b" is "b".
// The split yields at least one field even for an empty text, so the index is valid.
QString TString::GetField(const QString &s, int FieldIndex, QChar Delimiter)
{
    if (FieldIndex < 1)
        return QString();
    const QStringList fields = s.split(Delimiter);
    return Trim(fields[std::min<qsizetype>(FieldIndex, fields.size()) - 1]);
}

// Takes the token out of S together with its delimiter: "a;b" returns "a" and leaves "b". The last
// token leaves S empty, and so does "a;", so a loop that runs until S is empty does not see an
// empty token at the end.
QString TString::ResolveNextToken(QString &S, QChar Token)
{
    const qsizetype at = S.indexOf(Token);
    if (at < 0)
        return std::exchange(S, QString());
    const QString token = S.left(at);
    S.remove(0, at + 1);
    return token;
}

ShortStringArray TString::Explode(const QString &AStr, QChar ASeparator)
{
    // Splitting an empty text would give a list with one empty element instead of an empty list.
    if (AStr.isEmpty())
        return {};
    return AStr.split(ASeparator);
}

QString TString::Implode(const QList<QByteArray> &AList, const QString &ASeparator)
{
    QStringList items;
    items.reserve(AList.size());
    // Each item is cut to 255 bytes before it is decoded. The minimum is needed because first must
    // not be asked for more bytes than the item has.
    for (const QByteArray &item : AList)
        items.append(FromWindows1252(QByteArrayView(item).first(std::min<qsizetype>(item.size(), 255))));
    return items.join(ASeparator);
}

// The wildcard is put in only behind existing text, so a result built up from an empty Target does
// not begin with one.
QString TString::ConcatWithWildcard(const QString &Target, const QString &Source,
                                    const QString &Wildcard)
{
    return Target.isEmpty() ? Source : Target + Wildcard + Source;
}

// Keeps the file name and up to Depth folders above it, including the delimiter in front: Depth 1
// turns C:\a\b\c.txt into \b\c.txt. A negative Depth counts as 0, and a name without delimiters is
// returned whole.
QString TString::ExcludeRedundantPath(const QString &AFileName, int Depth)
{
    const auto isDelimiter = [](QChar c) { return c == u'\\' || c == u'/'; };
    qsizetype start = -1;
    int components = 0;
    for (qsizetype i = AFileName.size() - 1; i >= 0 && components <= std::max(Depth, 0); --i) {
        if (isDelimiter(AFileName[i])) {
            start = i;
            ++components;
        }
    }
    return start < 0 ? AFileName : AFileName.mid(start);
}

// "localhost:8080" splits at its first colon; without a colon Port becomes empty. Host is written
// before Port is read from Value, so Value must not be the same object as Host.
void TString::SplitIPAddress(QString &Host, QString &Port, const QString &Value)
{
    const qsizetype colon = Value.indexOf(u':');
    Host = colon < 0 ? Value : Value.left(colon);
    Port = colon < 0 ? QString() : Value.mid(colon + 1);
}

// Without coByChar the result is the sign of a locale-aware comparison. With it, unequal texts are
// judged by the characters of Str: 0 if all of them occur in AStr, otherwise the number that do
// not. "AB1" against "ABC" gives 1, and coRemoveInvalidChars then leaves "AB" in Str.
int TString::CompareStr(QString &Str, const QString &AStr, TCompareOptionSet CompareOptionSet)
{
    QString other = AStr;
    if (CompareOptionSet.Contains(TCompareOption::coCaseInsensitive)) {
        // Str is the caller's variable, so it stays in upper case after a comparison that ignores
        // case.
        Str = AnsiUpperCase(Str);
        other = AnsiUpperCase(other);
    }
    const int result = QString::localeAwareCompare(Str, other);
    if (result == 0 || !CompareOptionSet.Contains(TCompareOption::coByChar) || Str.isEmpty()
        || other.isEmpty())
        return result;
    QString kept;
    for (QChar c : Str)
        if (other.contains(c))
            kept += c;
    if (kept.size() == Str.size())
        return 0;
    const int removed = static_cast<int>(Str.size() - kept.size());
    if (CompareOptionSet.Contains(TCompareOption::coRemoveInvalidChars))
        Str = kept;
    return removed;
}
