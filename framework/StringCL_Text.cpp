// TString: removing and replacing characters, markup, names and capitalisation.

#include "framework/StringCL.h"

#include "platform/core/StrUtils.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Every character of the text for which the predicate holds is replaced by the whole
// replacement text.
template <class Predicate>
QString ReplaceChars(const QString &text, Predicate matches, const QString &replacement)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (matches(c))
            result += replacement;
        else
            result += c;
    }
    return result;
}

// The characters of the text for which the predicate holds.
template <class Predicate>
QString KeepChars(const QString &text, Predicate keep)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (keep(c))
            result += c;
    return result;
}

// Compares with the ASCII range because QChar's own digit test also accepts the digits of other
// scripts.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The GSM 7-bit default alphabet (3GPP TS 23.038, basic character table) by position. The
// escape to the extension table (27) is no character of its own.
constexpr char16_t Gsm7BitAlphabet[128] = {
    u'@', u'£', u'$', u'¥', u'è', u'é', u'ù', u'ì', u'ò', u'Ç', u'\n', u'Ø', u'ø', u'\r', u'Å', u'å',
    u'Δ', u'_', u'Φ', u'Γ', u'Λ', u'Ω', u'Π', u'Ψ', u'Σ', u'Θ', u'Ξ', u'\x1B', u'Æ', u'æ', u'ß', u'É',
    u' ', u'!', u'"', u'#', u'¤', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'¡', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'Ä', u'Ö', u'Ñ', u'Ü', u'§',
    u'¿', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'ä', u'ö', u'ñ', u'ü', u'à',
};

// The position in the table is the code itself, so the order of its entries must not change: '@'
// gives 0 and 'A' gives 65.
char Gsm7BitCode(QChar c)
{
    const auto *end = std::end(Gsm7BitAlphabet);
    const auto *found = std::find(std::begin(Gsm7BitAlphabet), end, c.unicode());
    if (found != end)
        return static_cast<char>(found - std::begin(Gsm7BitAlphabet));
    return static_cast<char>(c.unicode() & 0xFF);
}

// One slot of a name format: the letter's position in the format and the name it stands for.
struct NameSlot
{
    // Index into the format, which lets FormatFullName copy the literal text between two slots.
    qsizetype position;
    QString name;
};

// The middle name appears only when all three names are present. Without a first name, the last
// name stands alone. Trimming removes the space left over when the last name is empty.
QString FormatFullNameWithoutSlots(const QString &first, const QString &last, const QString &middle)
{
    if (!first.isEmpty() && !middle.isEmpty() && !last.isEmpty())
        return Trim(first + u' ' + middle + u' ' + last);
    if (!first.isEmpty())
        return Trim(first + u' ' + last);
    return Trim(last);
}

} // namespace

// --- Removing and replacing characters --------------------------------------------------

QString TString::StripBrackets(const QString &AString)
{
    return KeepChars(AString, [](QChar c) { return c != u'[' && c != u']'; });
}

QString TString::StripInvalidFileChars(const QString &Value, const QString &AReplaceChar)
{
    // The space is in the set too, so "a b:c" with "_" gives "a_b_c". An empty replacement removes
    // the characters.
    static const QString invalid = QStringLiteral(" \"*,/:<>?\\|");
    return ReplaceChars(Value, [](QChar c) { return invalid.contains(c); }, AReplaceChar);
}

QString TString::StripInvalidComponentNameChars(const QString &Value, const QString &AReplaceChar)
{
    // Also refuses characters a file name may keep in StripInvalidFileChars, among them the point
    // and the hyphen.
    static const QString invalid = QStringLiteral(" \"$*,-./:<>?@\\{|}");
    return ReplaceChars(Value, [](QChar c) { return invalid.contains(c); }, AReplaceChar);
}

QString TString::StripInvalidChars(const QString &AString, const QString &AValidChars,
                                   const QString &AReplaceChar)
{
    const auto invalid = [&](QChar c) { return !AValidChars.contains(c); };
    if (AReplaceChar.isEmpty())
        return KeepChars(AString, [&](QChar c) { return !invalid(c); });
    // Only the first character of the replacement is used, so the text keeps its length: "ab-1"
    // with digits as valid characters and "xy" gives "xxx1".
    return ReplaceChars(AString, invalid, QString(AReplaceChar.front()));
}

// With AOnlyLeading the run of ALeadingChar at the start is dropped, the next character is kept
// without a check, and only the rest is filtered: "00-1-2" with digits as valid characters, '0'
// leading and no replacement gives "-12". Here the whole replacement text is inserted for each
// invalid character, unlike in the overload without AOnlyLeading.
QString TString::StripInvalidChars(const QString &AString, const QString &AValidChars,
                                   bool AOnlyLeading, QChar ALeadingChar,
                                   const QString &AReplaceChar)
{
    if (!AOnlyLeading)
        return StripInvalidChars(AString, AValidChars, AReplaceChar);
    qsizetype first = 0;
    while (first < AString.size() && AString[first] == ALeadingChar)
        ++first;
    // A text made up of the leading character alone, or an empty one, has no first character to
    // keep; this test also guards the index below.
    if (first == AString.size())
        return QString();
    return AString[first]
        + ReplaceChars(AString.mid(first + 1), [&](QChar c) { return !AValidChars.contains(c); },
                       AReplaceChar);
}

// Drops both kinds of quote, whereas EscapeString keeps an apostrophe by doubling it.
QString TString::StripInvalidSQLChars(const QString &Value)
{
    return KeepChars(Value, [](QChar c) { return c != u'"' && c != u'\''; });
}

QString TString::StripQuotationMarks(const QString &AString)
{
    return KeepChars(AString, [](QChar c) { return c != u'"'; });
}

QString TString::FastKeepChars(const QString &AText, const TSysCharSet &AChars)
{
    return KeepChars(AText, [&](QChar c) { return AChars.Contains(c); });
}

QString TString::QualifyString(const QString &AStr)
{
    // These are kept besides ASCII letters and digits; everything else goes, spaces included.
    static const QString extra = QStringLiteral("*+-/ÅÆÖØåæöø");
    return KeepChars(AStr, [](QChar c) { return IsAsciiDigit(c) || IsAsciiLetter(c) || extra.contains(c); });
}

QString TString::ExtractNumbers(const QString &AStr)
{
    return KeepChars(AStr, IsAsciiDigit);
}

// Doubles each ampersand rather than removing it: "A&B" becomes "A&&B". A text that already holds
// a double one is returned as it is, so a second call does not double it again.
QString TString::RemoveAmpersand(const QString &AValue)
{
    if (AValue.contains(QStringLiteral("&&")))
        return AValue;
    return ReplaceChars(AValue, [](QChar c) { return c == u'&'; }, QStringLiteral("&&"));
}

// Gives one byte per character; the 7-bit codes are not packed together.
QByteArray TString::ConvertTo7Bit(const QString &AText)
{
    QByteArray result;
    result.reserve(AText.size());
    for (QChar c : AText)
        result += Gsm7BitCode(c);
    return result;
}

QString TString::TrimChar(const QString &S, QChar C)
{
    return TrimCharRight(TrimCharLeft(S, C), C);
}

// A text consisting only of C ends with first equal to its size, for which mid returns an empty
// text.
QString TString::TrimCharLeft(const QString &S, QChar C)
{
    qsizetype first = 0;
    while (first < S.size() && S[first] == C)
        ++first;
    return S.mid(first);
}

QString TString::TrimCharRight(const QString &S, QChar C)
{
    qsizetype length = S.size();
    while (length > 0 && S[length - 1] == C)
        --length;
    return S.left(length);
}

// Chars is a set, not a suffix: its characters are removed in any order until another one appears,
// so "10.00" with "0." is cut down to "1".
QString TString::RightTrimChars(const QString &S, const QString &Chars)
{
    qsizetype length = S.size();
    while (length > 0 && Chars.contains(S[length - 1]))
        --length;
    return S.left(length);
}

// Removes a single CR LF pair; further pairs and a lone line feed stay.
QString TString::TrimTrailingLineFeed(const QString &AString)
{
    if (AString.endsWith(QStringLiteral("\r\n")))
        return AString.left(AString.size() - 2);
    return AString;
}

// Everything up to and including the first underscore goes: "+45_00 00" becomes "00 00". A mask
// without one is unchanged.
QString TString::RemoveCountryCodeFromPhoneMask(const QString &APhoneMask)
{
    const qsizetype underscore = APhoneMask.indexOf(u'_');
    return underscore < 0 ? APhoneMask : APhoneMask.mid(underscore + 1);
}

// --- Markup --------------------------------------------------------------------------------

QString TString::StripHTMLTags(const QString &AHTML)
{
    const auto isCollapsingSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
    const auto endsSpaceRun = [](QChar next) {
        return next == u'\t' || next == u'\n' || next == u'\r' || next == u' ' || next == u'<';
    };
    QString text;
    text.reserve(AHTML.size());
    bool insideTag = false;
    for (qsizetype i = 0; i < AHTML.size(); ++i) {
        const QChar c = AHTML[i];
        // Line breaks are dropped before the tag test, inside and outside tags, and nothing takes
        // their place.
        if (c == u'\r' || c == u'\n')
            continue;
        // A single flag tracks the tag, without nesting: the next '>' ends it however many '<'
        // came before. Neither bracket reaches the result.
        if (c == u'<' || c == u'>') {
            insideTag = c == u'<';
            continue;
        }
        if (insideTag)
            continue;
        // Looks one character ahead, so that of a run of spaces only the last can remain; that one
        // goes too when a line break or a tag follows.
        if (isCollapsingSpace(c) && i + 1 < AHTML.size() && endsSpaceRun(AHTML[i + 1]))
            continue;
        text += c;
    }
    // Entities are decoded only after the tags are gone, otherwise a decoded "<" would be taken
    // for the start of a tag.
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    // Has to come last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand earlier
    // would turn it into "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

QString TString::StripRTFTags(const QString &ARTF)
{
    QString text;
    text.reserve(ARTF.size());
    qsizetype i = 0;
    while (i < ARTF.size()) {
        const QChar c = ARTF[i];
        if (c != u'\\') {
            text += c;
            ++i;
            continue;
        }
        // At the end of the text a null character stands in, which matches none of the escapes, so
        // a final backslash does not cause a read past the end.
        const QChar next = i + 1 < ARTF.size() ? ARTF[i + 1] : QChar();
        if (next == u'\\' || next == u'{' || next == u'}') {
            text += next;
            i += 2;
            continue;
        }
        // Both outcomes move i forward, to just behind the semicolon or to the end of the text, so
        // the loop always finishes.
        const qsizetype semicolon = ARTF.indexOf(u';', i);
        i = semicolon < 0 ? ARTF.size() : semicolon + 1;
    }
    return text;
}

// Tag and content are both trimmed, so spaces around the content do not survive a round trip
// through TaggedToString: " x " in tag "a" gives "<a>x</a>".
QString TString::TagAdd(const QString &aTag, const QString &AString)
{
    const QString tag = Trim(aTag);
    return u'<' + tag + u'>' + Trim(AString) + QStringLiteral("</") + tag + u'>';
}

// The result says whether the opening tag was found, in exact case. It is true even when no
// closing tag follows it, and AString is then empty. AString is cleared before the content is
// copied, so it must not be the same object as ATaggedValue.
bool TString::TaggedToString(const QString &aTag, const QString &ATaggedValue, QString &AString)
{
    const QString tag = Trim(aTag);
    const QString openingTag = u'<' + tag + u'>';
    const qsizetype opening = ATaggedValue.indexOf(openingTag);
    AString.clear();
    if (opening < 0)
        return false;
    const qsizetype start = opening + openingTag.size();
    const qsizetype closing = ATaggedValue.indexOf(QStringLiteral("</") + tag + u'>');
    if (closing >= start)
        AString = ATaggedValue.mid(start, closing - start);
    return true;
}

// Ignores the case of the tags, unlike TaggedToString, but takes the content from the original
// text: "name" in "<Name>Bo</NAME>" gives "Bo". A missing tag and empty content both give an empty
// text, so a caller cannot tell them apart.
QString TString::ExtractData(const QString &ATag, const QString &AXMLStr, bool AUpperCaseResult)
{
    // AnsiUpperCase keeps the length, so positions in the upper-cased text are positions in
    // AXMLStr.
    const QString tag = AnsiUpperCase(ATag);
    const QString upperText = AnsiUpperCase(AXMLStr);
    const QString openingTag = u'<' + tag + u'>';
    const qsizetype opening = upperText.indexOf(openingTag);
    const qsizetype closing = upperText.indexOf(QStringLiteral("</") + tag + u'>');
    if (opening < 0 || closing < 0)
        return QString();
    const qsizetype start = opening + openingTag.size();
    // The first closing tag may stand before the opening one; the length passed to mid would then
    // be negative.
    if (closing < start)
        return QString();
    const QString data = AXMLStr.mid(start, closing - start);
    return AUpperCaseResult ? AnsiUpperCase(data) : data;
}

// --- Names and capitalisation ----------------------------------------------------------

QString TString::FormatFullName(const QString &AFormat, const QString &AFirstName,
                                const QString &ALastName, const QString &AMiddleName)
{
    // Upper-casing lets "f" and "F" both mark a slot; the literal parts are copied from this text
    // as well.
    const QString format = AnsiUpperCase(AFormat);
    QList<NameSlot> nameSlots;
    // The first three slot letters count, wherever they stand; later ones remain literal text.
    for (qsizetype i = 0; i < format.size() && nameSlots.size() < 3; ++i) {
        switch (format[i].unicode()) {
        case u'F': nameSlots.append({i, AFirstName}); break;
        case u'L': nameSlots.append({i, ALastName}); break;
        case u'M': nameSlots.append({i, AMiddleName}); break;
        default: break;
        }
    }
    if (nameSlots.isEmpty())
        return FormatFullNameWithoutSlots(AFirstName, ALastName, AMiddleName);

    QString result = format.left(nameSlots.front().position);
    for (qsizetype i = 0; i < nameSlots.size(); ++i) {
        if (nameSlots[i].name.isEmpty())
            continue;
        // The literal text in front of a slot is added together with its name, so an empty name
        // takes its separator along: "L, F M" with Ann, Lee and no middle name gives "Lee, Ann".
        if (i > 0) {
            const qsizetype from = nameSlots[i - 1].position + 1;
            result += format.mid(from, nameSlots[i].position - from);
        }
        result += nameSlots[i].name;
    }
    result += format.mid(nameSlots.back().position + 1);
    return Trim(result);
}

QString TString::UpcaseFirstChar(const QString &AString)
{
    // Everything is put in lower case first, so capitals in the input do not survive: "MCDONALD
    // o'neil" becomes "McDonald O'Neil".
    QString result = AnsiLowerCase(AString);
    if (result.isEmpty())
        return result;
    result[0] = result[0].toUpper();
    // Collects the letters since the last capital set in the loop, beginning with the first letter
    // of the text, so that a text starting with "Mc" gets a capital after it.
    QString word(result[0]);
    for (qsizetype i = 1; i < result.size(); ++i) {
        const QChar previous = result[i - 1];
        if (previous == u' ' || previous == u'\'' || previous == u'-' || word == QLatin1StringView("Mc")) {
            result[i] = result[i].toUpper();
            word.clear();
        } else {
            word += result[i];
        }
    }
    return result;
}

// Gives a translated placeholder for a text that is empty or blank; other texts come back trimmed.
QString TString::Empty(const QString &AStr)
{
    const QString trimmed = Trim(AStr);
    return trimmed.isEmpty() ? QCoreApplication::translate("TString", "(Empty)") : trimmed;
}

QString TString::Space(bool Condition)
{
    return Condition ? QStringLiteral(" ") : QString();
}

QString TString::AKIntToStrNoZero(int i)
{
    return i == 0 ? QString() : QString::number(i);
}

// --- TSysCharSet -----------------------------------------------------------------------

TSysCharSet::TSysCharSet(QStringView chars)
{
    for (QChar c : chars)
        Include(c);
}

// Both ends are included. Codes from 256 up are left out, and a first above last gives an empty
// set.
TSysCharSet TSysCharSet::Range(char16_t first, char16_t last)
{
    TSysCharSet result;
    for (char32_t c = first; c <= last && c < 256; ++c)
        result.m_bits.set(c);
    return result;
}

// A character above 255 is ignored without notice, which also holds for the constructor, since it
// adds its characters through this method. Returning the set lets calls be chained.
TSysCharSet &TSysCharSet::Include(QChar c)
{
    if (c.unicode() < 256)
        m_bits.set(c.unicode());
    return *this;
}
