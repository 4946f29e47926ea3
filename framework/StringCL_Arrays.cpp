// TString: texts of arrays, sets and variants; Base64.

#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/StrUtils.h"
#include "platform/core/Variant.h"

#include <QBuffer>

#include <algorithm>

namespace {

// The 6-bit value of a character of the Base64 alphabet (RFC 2045), -1 for a character outside the alphabet.
int Base64Value(QChar c)
{
    const char16_t code = c.unicode();
    if (code >= u'A' && code <= u'Z')
        return code - u'A';
    if (code >= u'a' && code <= u'z')
        return code - u'a' + 26;
    if (code >= u'0' && code <= u'9')
        return code - u'0' + 52;
    if (code == u'+')
        return 62;
    if (code == u'/')
        return 63;
    return -1;
}

// The number of padding characters at the end of a Base64 text.
int PaddingCount(const QString &code)
{
    if (code.isEmpty())
        return 0;
    const bool last = code.back() == u'=';
    if (code.size() == 1)
        return last ? 1 : 0;
    const bool secondLast = code[code.size() - 2] == u'=';
    if (secondLast && !last)
        throw EMimeError(QStringLiteral("Invalid Mime Code"));
    return last ? (secondLast ? 2 : 1) : 0;
}

} // namespace

QString TString::ArrayToCSV(const QString &ASeparatorStr, const QString &ABeginStr,
                            const QString &AEndStr, const QStringList &AArray)
{
    QStringList items;
    items.reserve(AArray.size());
    for (const QString &element : AArray)
        items.append(ABeginStr + element + AEndStr);
    return items.join(ASeparatorStr);
}

QString TString::StringCSVToAnsiQuoted(const QString &AStrCSV, const QString &ADelimiter)
{
    if (AStrCSV.isEmpty())
        return QString();
    QStringList quoted;
    QString element;
    for (QChar c : AStrCSV) {
        if (ADelimiter.contains(c)) {
            quoted.append(QuotedStr(Trim(element)));
            element.clear();
        } else {
            element += c;
        }
    }
    quoted.append(QuotedStr(Trim(element)));
    return quoted.join(u',');
}

QString TString::VarArrayToCSV(const Variant &AVariant)
{
    if (!AVariant.IsArray())
        return QString();
    QStringList texts;
    for (int index = std::max(0, AVariant.LowBound()); index <= AVariant.HighBound(); ++index)
        texts.append(VarToStr(AVariant[index]));
    return texts.join(u',');
}

QString TString::VarToStrDef(const Variant &AVariant, const QString &ADefaultValue)
{
    return AVariant.IsNull() ? ADefaultValue : VarToStr(AVariant);
}

QString TString::IntegerArrayToStr(const QList<int32_t> &AArray)
{
    QStringList numbers;
    numbers.reserve(AArray.size());
    for (int32_t number : AArray)
        numbers.append(QString::number(number));
    return numbers.join(QStringLiteral(", "));
}

QList<int32_t> TString::StrToIntegerArray(const QString &AStr)
{
    QList<int32_t> numbers;
    QString rest = AStr;
    while (!rest.isEmpty())
        numbers.append(StrToInt(Trim(ResolveNextToken(rest, u','))));
    return numbers;
}

QString TString::JoinOrdinals(const QList<int> &ordinals, const QStringList &names)
{
    QStringList items;
    items.reserve(ordinals.size());
    for (int ordinal : ordinals)
        items.append(ordinal < names.size() && !names[ordinal].isEmpty() ? names[ordinal]
                                                                          : QString::number(ordinal));
    return items.join(u',');
}

int32_t TString::Array2Int(QStringView A, int FromPos)
{
    if (A.size() < 2 || FromPos != A.size() - 2)
        return 0;
    const uint32_t value = (uint32_t(A[FromPos + 1].unicode()) << 16) | A[FromPos].unicode();
    return static_cast<int32_t>(value);
}

QString TString::Array2String(QStringView A, int FromPos)
{
    if (FromPos < 0 || FromPos >= A.size())
        return QString();
    return A.mid(FromPos).toString();
}

QString TString::MIMEEncode(const QByteArray &P, qsizetype ASize)
{
    if (ASize < 0 || ASize > P.size())
        throw EMimeError(QStringLiteral("Cannot encode %1 bytes of %2").arg(ASize).arg(P.size()));
    return QString::fromLatin1(P.left(ASize).toBase64());
}

std::unique_ptr<QBuffer> TString::MIMEDeCode(const QString &ACode, int &ADiscard)
{
    ADiscard = PaddingCount(ACode);
    QString code = ACode;
    for (qsizetype i = code.size() - ADiscard; i < code.size(); ++i)
        code[i] = u'A';

    QByteArray bytes;
    bytes.reserve(code.size() / 4 * 3);
    uint32_t group = 0;
    int groupLength = 0;
    for (QChar c : code) {
        const int value = Base64Value(c);
        if (value < 0)
            continue;
        group = (group << 6) | uint32_t(value);
        if (++groupLength == 4) {
            bytes += static_cast<char>(group >> 16);
            bytes += static_cast<char>((group >> 8) & 0xFF);
            bytes += static_cast<char>(group & 0xFF);
            group = 0;
            groupLength = 0;
        }
    }
    // An incomplete last group is ignored.
    auto stream = std::make_unique<QBuffer>();
    stream->setData(bytes);
    stream->open(QIODevice::ReadWrite);
    return stream;
}
