// TString: numbers, prices and dates rendered as text, random texts.

#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/StrUtils.h"

#include <QRandomGenerator>

namespace {

// count random characters drawn uniformly from the alphabet.
QString RandomText(int count, QStringView alphabet)
{
    QString result;
    if (count <= 0)
        return result;
    result.reserve(count);
    auto *generator = QRandomGenerator::global();
    // bounded excludes its upper limit, so the index stays inside the alphabet, which must not be
    // empty.
    for (int i = 0; i < count; ++i)
        result += alphabet[generator->bounded(static_cast<int>(alphabet.size()))];
    return result;
}

} // namespace

// The zeros fill up what the number's own text leaves of ADigits: 42 with 6 digits gives "000042".
QString TString::FormatNumber(int ANumber, int ADigits)
{
    const QString text = QString::number(ANumber);
    return StringOfChar(u'0', ADigits - static_cast<int>(text.size())) + text;
}

QString TString::FormatReferenceNumber(int ANumber)
{
    return FormatNumber(ANumber, 6);
}

QString TString::FormatGuestNumber(int ANumber)
{
    return FormatNumber(ANumber, 3);
}

// 1234 and 5 with '/' give "001234/005". Without a guest number, AFullLength adds four spaces, the
// width of the separator and three digits, so both forms are ten characters long while the numbers
// fit their widths.
QString TString::FormatCompleteNumber(int AReferenceNumber, int AGuestNumber, bool AFullLength,
                                      QChar AChar)
{
    QString result = FormatReferenceNumber(AReferenceNumber);
    if (AGuestNumber > 0)
        result += AChar + FormatGuestNumber(AGuestNumber);
    else if (AFullLength)
        result += QStringLiteral("    ");
    return result;
}

// Reverses FormatCompleteNumber for texts joined with '/', the only separator recognised here:
// "001234/005" gives 1234 and 5. Without a slash the guest number is 0. Both results are written
// even when the method returns false, and -1 marks the part that could not be read.
bool TString::UnformatCompleteNumber(const QString &ACompleteNumber, int &AReferenceNumber,
                                     int &AGuestNumber)
{
    const qsizetype slash = ACompleteNumber.indexOf(u'/');
    if (slash < 0) {
        AReferenceNumber = StrToIntDef(ACompleteNumber, -1);
        AGuestNumber = 0;
    } else {
        AReferenceNumber = StrToIntDef(Trim(ACompleteNumber.left(slash)), -1);
        // At most four characters after the slash are read; anything behind them is ignored.
        AGuestNumber = StrToIntDef(Trim(ACompleteNumber.mid(slash + 1, 4)), -1);
    }
    return AReferenceNumber != -1 && AGuestNumber != -1;
}

// Spaces inside Value become zeros too, and a text that is too long keeps its right end: " 12"
// with 4 digits gives "0012", "12345" with 3 gives "345".
QString TString::LeadingZeros(int NumDigit, const QString &Value)
{
    QString aligned = StringOfChar(u' ', NumDigit - static_cast<int>(Value.size())) + Value;
    aligned.replace(u' ', u'0');
    return aligned.size() > NumDigit ? RightStr(aligned, NumDigit) : aligned;
}

QString TString::LeadingZeros(int NumDigit, int Value)
{
    // Widened before qAbs, because the absolute value of the smallest int does not fit into an
    // int.
    const QString digits = QString::number(qAbs(static_cast<int64_t>(Value)));
    const QString text = (Value < 0 ? QStringLiteral("-") : QString())
        + StringOfChar(u'0', NumDigit - static_cast<int>(digits.size())) + digits;
    return text.size() > NumDigit ? RightStr(text, NumDigit) : text;
}

// Cuts a text that is too long at its right end, unlike LeadingZeros: "12345" with length 3 gives
// "123", and "7" padded with '0' gives "007".
QString TString::LeftPadStr(const QString &AStr, QChar AChar, int ALength)
{
    if (AStr.size() >= ALength)
        return LeftStr(AStr, ALength);
    return StringOfChar(AChar, ALength - static_cast<int>(AStr.size())) + AStr;
}

// Supplies the fraction part of the price formats: 2 gives ".00". Zero decimals give no text at
// all, so that the format does not end in a bare point.
QString TString::Decimals(uint8_t NumberOfDecimalsInPrices)
{
    if (NumberOfDecimalsInPrices == 0)
        return QString();
    return u'.' + StringOfChar(u'0', NumberOfDecimalsInPrices);
}

QString TString::FormatPrice(uint8_t NumberOfDecimalsInPrices, Currency Value)
{
    return FormatCurr(QStringLiteral("#,##0") + Decimals(NumberOfDecimalsInPrices), Value);
}

// The pattern has no thousands grouping, unlike the one in FormatPrice: two decimals give "0.00"
// instead of "#,##0.00".
QString TString::FormatPriceSOAP(uint8_t NumberOfDecimalsInPrices, Currency Value)
{
    return FormatCurr(u'0' + Decimals(NumberOfDecimalsInPrices), Value);
}

// Only the exact texts "0" and "-1" are mapped, to an empty cell and to "1"; "00" passes
// unchanged.
QString TString::StrToStringGrid(const QString &S)
{
    if (S == u'0')
        return QString();
    if (S == QLatin1StringView("-1"))
        return QStringLiteral("1");
    return S;
}

QString TString::ModalResultToText(int LValue)
{
    // The order is significant: value 1 picks the first name and 8 the last, while 9 falls through
    // to "mrNotDefined=9".
    static const QStringList names = {
        QStringLiteral("mrOK"),    QStringLiteral("mrCancel"), QStringLiteral("mrAbort"),
        QStringLiteral("mrRetry"), QStringLiteral("mrIgnore"), QStringLiteral("mrYes"),
        QStringLiteral("mrNo"),    QStringLiteral("mrAll"),
    };
    if (LValue >= 1 && LValue <= names.size())
        return names[LValue - 1];
    return QStringLiteral("mrNotDefined=") + QString::number(LValue);
}

QString TString::Datetime2Str(TDateTime ADatetime)
{
    // The time format is changed in a local variable, for this one conversion; zzz adds the
    // milliseconds.
    TFormatSettings settings = FormatSettings();
    settings.LongTimeFormat = QStringLiteral("hh:mm:ss zzz");
    return DateTimeToStr(ADatetime, settings);
}

// Both draw from the process-wide generator, which is seeded once from the system's entropy
// source: reseeding from the clock on every call would hand out the same text twice within a
// clock tick, and predictable texts.
QString TString::RandomNumbers(int ALength)
{
    return RandomText(ALength, u"012345678");
}

QString TString::RandomString(int ALength)
{
    return RandomText(ALength, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}
