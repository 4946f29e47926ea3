// TString: texts for SQL LIKE criteria and URL queries.

#include "framework/StringCL.h"

#include "platform/core/StrUtils.h"

#include <algorithm>

// Turns search input into SQL LIKE conditions and values into URL query text. FormatCriteria
// builds a whole condition and sends its value through EscapeString with only apostrophes doubled,
// so that wildcards stay active. The other mode of EscapeString also brackets them to be matched
// literally: 5% becomes 5[%]. ConvertParam works on its own and shares no state with the two.
QString TString::EscapeString(const QString &AStr, bool AOnlyApostrophe)
{
    static const QString likeWildcards = QStringLiteral("%-[]_");
    QString result;
    result.reserve(AStr.size() + 8);
    for (QChar c : AStr) {
        if (c == u'\'')
            result += QStringLiteral("''");
        else if (!AOnlyApostrophe && likeWildcards.contains(c))
            result += u'[' + QString(c) + u']';
        else
            result += c;
    }
    return result;
}

// Whether a value holds a wildcard is decided by the value alone: column names such as
// PK_Department hold "_" themselves.
QString TString::FormatCriteria(const QString &AFieldName, const QString &AValue, bool AReplaceSpaces)
{
    QString field = AFieldName;
    QString value = AValue;
    if (AReplaceSpaces) {
        // Spaces go from both sides of the comparison; removing them from one alone would prevent
        // matches.
        field = QStringLiteral("REPLACE(%1, ' ', '')").arg(AFieldName);
        value.remove(u' ');
    }
    value = Trim(value);
    // Must precede the wildcard test, so that a typed * or ? counts as one: "Sm?th" gives LIKE
    // 'Sm_th', while plain "Smi" becomes the prefix search LIKE 'Smi%'.
    value.replace(u'*', u'%').replace(u'?', u'_');
    static const QString wildcards = QStringLiteral("%[]_");
    const bool holdsWildcard =
        std::any_of(value.begin(), value.end(), [](QChar c) { return wildcards.contains(c); });
    return field + QStringLiteral(" LIKE '") + EscapeString(value, true)
        + (holdsWildcard ? QStringLiteral("'") : QStringLiteral("%'"));
}

// "a&b c" becomes a%26b+c. Codes below 16 are padded to two hex digits, so a tab gives %09.
QString TString::ConvertParam(const QString &AParam)
{
    QString result;
    result.reserve(AParam.size() * 3);
    for (QChar c : AParam) {
        const char16_t code = c.unicode();
        const bool kept = (code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'Z')
            || (code >= u'a' && code <= u'z') || code >= 256;
        if (kept)
            result += c;
        else if (c == u' ')
            result += u'+';
        else
            result += u'%' + QString::number(code, 16).toUpper().rightJustified(2, u'0');
    }
    return result;
}
