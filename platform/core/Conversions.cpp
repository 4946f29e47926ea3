/*
 * Converts numbers, money, dates, times and Booleans to and from text, and 8-bit Windows-1252
 * bytes to and from strings. The parsing sits in the Try functions, which write their output only
 * on success; the plain StrTo forms call them and raise EConvertError on failure, and the Def
 * forms return the caller's default instead. Integers go through ParseInteger, floats and money
 * through ParseDecimal, and dates and times through a Scanner that moves along the text. Output of
 * floats and money meets in FormatDigits::FloatToText, that of dates and times in FormatDateTime.
 */
#include "platform/core/Conversions.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/Format_Digits.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using FormatDigits::TDecimal;

namespace {

[[noreturn]] void RaiseConvert(const char *what, const QString &text)
{
    // Both parts go into one arg call, so a "%2" inside the quoted text stays as it is.
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1StringView(what)));
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool IsDigit(QChar c)
{
    // ASCII digits only, unlike QChar::isDigit, so that subtracting '0' gives 0 to 9.
    return c >= u'0' && c <= u'9';
}

int HexValue(QChar c)
{
    if (IsDigit(c))
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// Delphi's Val for integers within [min, max].
bool ParseInteger(const QString &text, int64_t min, int64_t max, int64_t &result)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only leading blanks are skipped; a blank after the number ends in the digit test below and
    // fails the parse.
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    // The sign comes before the base prefix: "-$10" is -16, while "$-10" is refused.
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left after blanks, sign and prefix, as in "", "-" or "$".
    if (i >= n)
        return false;
    // Accumulate the magnitude; hexadecimal may give the full unsigned range, which wraps
    // to the two's complement as Delphi's Val does for hexadecimal text.
    unsigned __int128 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i].unicode() - '0' : -1);
        if (digit < 0)
            return false;
        magnitude = magnitude * unsigned(base) + unsigned(digit);
        // Checked after each digit, so the 128-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > (unsigned __int128)UINT64_MAX)
            return false;
    }
    __int128 value;
    if (base == 16 && !negative) {
        // The number of steps from min to max, which is 2^32 - 1 for int and 2^64 - 1 for int64_t.
        // The latter does not fit int64_t, hence the 128-bit arithmetic.
        const auto range = (unsigned __int128)((__int128)max - (__int128)min);
        if (magnitude > range)
            return false;
        value = (__int128)magnitude;
        // The upper half of the unsigned range wraps to negative values. For int, "$FFFFFFFF" is
        // 4294967295, above max, and less 2^32 it becomes -1; "$7FFFFFFF" stays as it is.
        if (value > max)
            value -= (__int128)range + 1;
    } else {
        // Decimal text and hexadecimal text with a minus sign do not wrap: "4294967295" fails the
        // range test for int.
        value = negative ? -(__int128)magnitude : (__int128)magnitude;
    }
    if (value < min || value > max)
        return false;
    result = int64_t(value);
    return true;
}

// A decimal number in text: blanks around, sign, digits with the separator, exponent.
// Gives the digits and the position of the point; false for anything else.
bool ParseDecimal(const QString &text, QChar separator, bool &negative, std::string &digits, int64_t &pointPosition)
{
    // The result reads as 0.DIGITS times ten to the power pointPosition. "12.50" gives "1250" and
    // 2; "0.005" gives "5" and -2. The first digit kept is never zero, and a value of zero gives
    // no digits at all.
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    while (n > i && IsBlank(text[n - 1]))
        --n;
    negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    digits.clear();
    int64_t integralCount = 0;
    bool anyDigit = false;
    for (; i < n && IsDigit(text[i]); ++i) {
        anyDigit = true;
        // Leading zeros are dropped and not counted, so "007" gives "7" with the point at 1.
        if (digits.empty() && text[i] == u'0')
            continue;
        digits += char(text[i].unicode());
        ++integralCount;
    }
    int64_t leadingFractionZeros = 0;
    if (i < n && text[i] == separator) {
        ++i;
        for (; i < n && IsDigit(text[i]); ++i) {
            anyDigit = true;
            // Zeros between the point and the first other digit are not stored; they move the
            // point to the left instead.
            if (digits.empty() && text[i] == u'0') {
                ++leadingFractionZeros;
                continue;
            }
            digits += char(text[i].unicode());
        }
    }
    // One digit on either side of the separator is enough: "5." and ".5" pass, a lone separator
    // does not.
    if (!anyDigit)
        return false;
    int64_t exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        if (i >= n || !IsDigit(text[i]))
            return false;
        for (; i < n && IsDigit(text[i]); ++i) {
            // Further exponent digits are read but ignored once the value reaches 100000. It
            // therefore stays below one million and cannot overflow, yet is still far beyond the
            // limits that the callers test.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i].unicode() - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    // Text left over, such as a thousand separator or a unit, makes the whole number invalid.
    if (i != n)
        return false;
    pointPosition = (digits.empty() ? 0 : integralCount - leadingFractionZeros) + exponent;
    return true;
}

QString FloatText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &settings)
{
    return FormatDigits::FloatToText(TDecimal::FromDouble(value), format, precision, digits, settings);
}

// --- dates ------------------------------------------------------------------------------

enum class DateOrder { DMY, MDY, YMD };

DateOrder OrderOf(const QString &shortDateFormat)
{
    // The first Y, M or D in the format decides: "dd.mm.yyyy" gives DMY, "yyyy-mm-dd" gives YMD. A
    // format with none of them counts as MDY.
    for (const QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'Y':
            return DateOrder::YMD;
        case 'M':
            return DateOrder::MDY;
        case 'D':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

// A cursor over the text being read as a date or time.
class Scanner
{
public:
    // Keeps a reference, so the text must outlive the scanner.
    explicit Scanner(const QString &text) : m_text(text) {}

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
            ++m_pos;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos >= m_text.size();
    }
    // A number of at most `maxDigits` digits; its digit count in `count`.
    bool Number(int &value, int maxDigits = 4, int *count = nullptr)
    {
        SkipBlanks();
        int digits = 0;
        value = 0;
        while (m_pos < m_text.size() && IsDigit(m_text[m_pos]) && digits < maxDigits) {
            value = value * 10 + (m_text[m_pos].unicode() - '0');
            ++m_pos;
            ++digits;
        }
        if (count)
            *count = digits;
        // Fails when another digit follows the allowed ones: with maxDigits 4, "12345" is refused
        // and not split into 1234 and 5. The position has moved even on failure, so a caller that
        // wants to go on must restore it.
        return digits > 0 && !(m_pos < m_text.size() && IsDigit(m_text[m_pos]));
    }
    bool Char(QChar c)
    {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Word(const QString &word)
    {
        SkipBlanks();
        // An empty word is refused because it would match at every position, which matters when
        // the settings have no AM or PM text.
        if (word.isEmpty() || !QStringView(m_text).mid(m_pos).startsWith(word, Qt::CaseInsensitive))
            return false;
        m_pos += word.size();
        return true;
    }
    qsizetype Position() const { return m_pos; }
    void SetPosition(qsizetype pos) { m_pos = pos; }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

int ExpandYear(int year, int digits, const TFormatSettings &settings)
{
    // Decided by the digits typed, not by the value: "24" is expanded, "0024" remains year 24.
    if (digits > 2)
        return year;
    int currentYear = YearOf(Now());
    // The start of the hundred-year window. In 2025 with a window of 50 it is 1975: 80 becomes
    // 1980 and stays, while 24 becomes 1924, lies before 1975 and moves to 2024. With a window of
    // 0 the year just gets the current century.
    currentYear -= settings.TwoDigitYearCenturyWindow;
    year += currentYear / 100 * 100;
    if (settings.TwoDigitYearCenturyWindow > 0 && year < currentYear)
        year += 100;
    return year;
}

bool ScanDate(Scanner &scan, TDateTime &result, const TFormatSettings &settings)
{
    int n1 = 0, n2 = 0, n3 = 0;
    int c1 = 0, c2 = 0, c3 = 0;
    if (!scan.Number(n1, 4, &c1) || !scan.Char(settings.DateSeparator) || !scan.Number(n2, 4, &c2))
        return false;
    const qsizetype afterTwo = scan.Position();
    // The third number is optional. If it can't be read, the scanner goes back to just after the
    // second, so that the separator remains as unread text for the caller to judge.
    bool three = scan.Char(settings.DateSeparator) && scan.Number(n3, 4, &c3);
    if (!three)
        scan.SetPosition(afterTwo);
    int year = 0, month = 0, day = 0, yearDigits = 4;
    const DateOrder order = OrderOf(settings.ShortDateFormat);
    if (three) {
        switch (order) {
        case DateOrder::DMY:
            day = n1, month = n2, year = n3, yearDigits = c3;
            break;
        case DateOrder::MDY:
            month = n1, day = n2, year = n3, yearDigits = c3;
            break;
        case DateOrder::YMD:
            year = n1, month = n2, day = n3, yearDigits = c1;
            break;
        }
    } else {
        // Without a third number the current year is used. yearDigits is still 4, so ExpandYear
        // returns it unchanged, and a YMD format reads the two numbers as month and day.
        year = YearOf(Now());
        if (order == DateOrder::DMY)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    year = ExpandYear(year, yearDigits, settings);
    // No range is checked here; TryEncodeDate decides whether year, month and day are accepted.
    return TryEncodeDate(year, month, day, result);
}

bool ScanAmPm(Scanner &scan, const TFormatSettings &settings, int &marker)
{
    // The marker is the number of hours to add, 0 or 12. The texts of the settings are tried
    // first, then the English ones; without a match the marker keeps the caller's value.
    if (scan.Word(settings.TimeAMString) || scan.Word(QStringLiteral("AM"))) {
        marker = 0;
        return true;
    }
    if (scan.Word(settings.TimePMString) || scan.Word(QStringLiteral("PM"))) {
        marker = 12;
        return true;
    }
    return false;
}

bool ScanTime(Scanner &scan, TDateTime &result, const TFormatSettings &settings)
{
    // -1 means that no marker has been seen. It may stand before or after the time, and the second
    // place is tried only when the first had none.
    int marker = -1;
    ScanAmPm(scan, settings, marker);
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!scan.Number(hour, 2))
        return false;
    // Minutes and seconds are optional, so "7" is seven o'clock; but once a separator has been
    // read, a number must follow it.
    if (scan.Char(settings.TimeSeparator)) {
        if (!scan.Number(minute, 2))
            return false;
        if (scan.Char(settings.TimeSeparator)) {
            if (!scan.Number(second, 2))
                return false;
            // The digits count whole milliseconds and are not read as a fraction: ".5" is 5 ms and
            // ".500" is 500 ms.
            if (scan.Char(settings.DecimalSeparator) && !scan.Number(msec, 3))
                return false;
        }
    }
    if (marker < 0)
        ScanAmPm(scan, settings, marker);
    if (marker >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        // Twelve counts as zero before the marker is added: 12 AM gives 0, 12 PM gives 12 and 3 PM
        // gives 15.
        hour = hour % 12 + marker;
    }
    return TryEncodeTime(hour, minute, second, msec, result);
}

} // namespace

// --- integers -----------------------------------------------------------------------------

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

QString UIntToStr(uint64_t value)
{
    return QString::number(value);
}

QString IntToHex(int64_t value, int digits)
{
    // A negative value that fits 32 bits is written as a 32-bit pattern unless more than 8 digits
    // are asked for: -1 gives "FFFFFFFF" with digits 4, and sixteen F with digits 16.
    const uint64_t bits = value < 0 && value >= INT32_MIN && digits <= 8 ? uint64_t(uint32_t(int32_t(value)))
                                                                          : uint64_t(value);
    QString text = QString::number(bits, 16).toUpper();
    // The width is a minimum, here limited to 64; longer text is not cut. 255 with digits 4 gives
    // "00FF".
    digits = std::min(digits, 64);
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), u'0'));
    return text;
}

bool TryStrToInt(const QString &text, int &value)
{
    int64_t result = 0;
    if (!ParseInteger(text, INT32_MIN, INT32_MAX, result))
        return false;
    // The bounds passed to ParseInteger make this narrowing lossless.
    value = int(result);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        RaiseConvert("integer value", text);
    return value;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TryStrToInt64(const QString &text, int64_t &value)
{
    return ParseInteger(text, INT64_MIN, INT64_MAX, value);
}

int64_t StrToInt64(const QString &text)
{
    int64_t value = 0;
    if (!TryStrToInt64(text, value))
        RaiseConvert("integer value", text);
    return value;
}

int64_t StrToInt64Def(const QString &text, int64_t defaultValue)
{
    int64_t value = 0;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

// --- floating values and money ----------------------------------------------------------

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    bool negative = false;
    std::string digits;
    int64_t point = 0;
    if (!ParseDecimal(text, settings.DecimalSeparator, negative, digits, point))
        return false;
    // Zero keeps its sign, so "-0" gives -0.0.
    if (digits.empty()) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    // Far beyond the largest double, about 1.8e308, so the text is refused; on the small side the
    // value becomes zero. Both tests also keep extreme exponents away from from_chars.
    if (point > 400) {
        return false;
    }
    if (point < -400) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    // Rebuilt with a point whatever the separator of the settings, as from_chars expects: "12,5"
    // read with a comma becomes "0.125e2".
    const std::string canonical = "0." + digits + "e" + std::to_string(point);
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), parsed);
    // The same error code reports both overflow and underflow; the sign of the exponent tells them
    // apart. "1e-350" has its point at -349 and becomes zero, while "1e350" fails.
    if (error == std::errc::result_out_of_range && point < 0)
        parsed = 0.0;
    else if (error != std::errc() || !std::isfinite(parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

double StrToFloat(const QString &text, const TFormatSettings &settings)
{
    double value = 0.0;
    if (!TryStrToFloat(text, value, settings))
        RaiseConvert("floating point value", text);
    return value;
}

double StrToFloatDef(const QString &text, double defaultValue, const TFormatSettings &settings)
{
    double value = 0.0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

QString FloatToStr(double value, const TFormatSettings &settings)
{
    // A double holds 15 significant decimal digits reliably, and FloatToStrF caps its precision at
    // the same number.
    return FloatText(value, TFloatFormat::ffGeneral, 15, 0, settings);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &settings)
{
    return FloatText(value, format, std::min(precision, 15), digits, settings);
}

QString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings &settings)
{
    // The digits come straight from the Currency, without a detour through double. 19 digits are
    // enough for any 64-bit count of units.
    return FormatDigits::FloatToText(TDecimal::FromCurrency(value), format, 19, digits, settings);
}

QString CurrToStr(Currency value, const TFormatSettings &settings)
{
    return CurrToStrF(value, TFloatFormat::ffGeneral, 0, settings);
}

bool TryStrToCurr(const QString &text, Currency &value, const TFormatSettings &settings)
{
    TDecimal decimal;
    int64_t point = 0;
    if (!ParseDecimal(text, settings.DecimalSeparator, decimal.negative, decimal.digits, point))
        return false;
    // The first digit is not zero, so stripping zeros from the end cannot empty a number other
    // than zero.
    while (!decimal.digits.empty() && decimal.digits.back() == '0')
        decimal.digits.pop_back();
    if (decimal.digits.empty()) {
        value = Currency();
        return true;
    }
    // Currency is a 64-bit count of ten-thousandths, at most 922337203685477.5807. That has 15
    // digits before the point, so a point further right cannot fit; one left of -10 is far too
    // small to survive four decimals.
    if (point > 15)
        return false;
    if (point < -10) {
        value = Currency();
        return true;
    }
    decimal.exponent = int(point);
    // Rounded as decimal digits, before any binary arithmetic. "12.34567" becomes 12.3457, whose
    // digits "12" and "3457" are then joined to 123457 units.
    decimal.RoundToDecimalsHalfEven(4);
    __int128 units = 0;
    for (const char digit : decimal.IntegralDigits() + decimal.FractionDigits(4))
        units = units * 10 + (digit - '0');
    if (decimal.negative)
        units = -units;
    // Needed although the point was limited: 15 digits and four decimals can reach
    // 9999999999999999999, which is above INT64_MAX but still fits the 128-bit sum.
    if (units > INT64_MAX || units < INT64_MIN)
        return false;
    value = Currency::FromUnits(int64_t(units));
    return true;
}

Currency StrToCurr(const QString &text, const TFormatSettings &settings)
{
    Currency value;
    if (!TryStrToCurr(text, value, settings))
        RaiseConvert("floating point value", text);
    return value;
}

Currency StrToCurrDef(const QString &text, Currency defaultValue, const TFormatSettings &settings)
{
    Currency value;
    return TryStrToCurr(text, value, settings) ? value : defaultValue;
}

// --- dates and times --------------------------------------------------------------------

QString DateToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("ddddd"), value, settings);
}

QString TimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("tt"), value, settings);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

bool TryStrToDate(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scan(text);
    TDateTime date;
    // AtEnd skips trailing blanks and refuses other text, so a date followed by a time is not a
    // valid date here.
    if (!ScanDate(scan, date, settings) || !scan.AtEnd())
        return false;
    value = date;
    return true;
}

bool TryStrToTime(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scan(text);
    TDateTime time;
    if (!ScanTime(scan, time, settings) || !scan.AtEnd())
        return false;
    value = time;
    return true;
}

bool TryStrToDateTime(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scan(text);
    TDateTime date;
    // A date must come first, and a time may follow it. Once a date has been read, a bad remainder
    // fails the whole text; the time-only reading is tried from the start only when no valid date
    // was found.
    if (ScanDate(scan, date, settings)) {
        if (scan.AtEnd()) {
            value = date;
            return true;
        }
        TDateTime time;
        if (!ScanTime(scan, time, settings) || !scan.AtEnd())
            return false;
        value = ComposeDateTime(date, time);
        return true;
    }
    return TryStrToTime(text, value, settings);
}

namespace {

using TryParse = bool (*)(const QString &, TDateTime &, const TFormatSettings &);

// Shared by the raising forms for dates and times; `what` completes the message, as in "'x' is not
// a valid date".
TDateTime ParseOrRaise(TryParse parse, const char *what, const QString &text, const TFormatSettings &settings)
{
    TDateTime value;
    if (!parse(text, value, settings))
        RaiseConvert(what, text);
    return value;
}

TDateTime ParseOrDefault(TryParse parse, const QString &text, TDateTime defaultValue, const TFormatSettings &settings)
{
    TDateTime value;
    return parse(text, value, settings) ? value : defaultValue;
}

} // namespace

TDateTime StrToDate(const QString &text, const TFormatSettings &settings)
{
    return ParseOrRaise(TryStrToDate, "date", text, settings);
}

TDateTime StrToDateDef(const QString &text, TDateTime defaultValue, const TFormatSettings &settings)
{
    return ParseOrDefault(TryStrToDate, text, defaultValue, settings);
}

TDateTime StrToTime(const QString &text, const TFormatSettings &settings)
{
    return ParseOrRaise(TryStrToTime, "time", text, settings);
}

TDateTime StrToTimeDef(const QString &text, TDateTime defaultValue, const TFormatSettings &settings)
{
    return ParseOrDefault(TryStrToTime, text, defaultValue, settings);
}

TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings)
{
    return ParseOrRaise(TryStrToDateTime, "date and time", text, settings);
}

TDateTime StrToDateTimeDef(const QString &text, TDateTime defaultValue, const TFormatSettings &settings)
{
    return ParseOrDefault(TryStrToDateTime, text, defaultValue, settings);
}

// --- Booleans ---------------------------------------------------------------------------

QString BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    // Both forms can be read back by TryStrToBool, which takes a number other than zero as true.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TryStrToBool(const QString &text, bool &value)
{
    double number = 0.0;
    // Numbers are tried first and with the default settings; only then are the words compared,
    // without regard to case.
    if (TryStrToFloat(text, number)) {
        value = number != 0.0;
        return true;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (trimmed.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(const QString &text)
{
    bool value = false;
    if (!TryStrToBool(text, value))
        RaiseConvert("boolean value", text);
    return value;
}

bool StrToBoolDef(const QString &text, bool defaultValue)
{
    bool value = false;
    return TryStrToBool(text, value) ? value : defaultValue;
}

// --- 8-bit text ---------------------------------------------------------------------------

namespace {

// Windows-1252 differs from Latin-1 only in 0x80 .. 0x9F.
constexpr char16_t Windows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString Windows1252ToString(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Plain char may be signed, and bytes from 0x80 up would then be negative and miss the
        // table range. With the cast, 0x80 takes entry 0 and 0x9F entry 31.
        const auto code = static_cast<unsigned char>(byte);
        text += code >= 0x80 && code < 0xA0 ? QChar(Windows1252High[code - 0x80]) : QChar(code);
    }
    return text;
}

QByteArray StringToWindows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // These codes are the same in both encodings. The rest, including 0x80 to 0x9F, must be
        // found in the table.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes += char(code);
            continue;
        }
        // Stays '?' when the table has no such code; a character stored as a surrogate pair gives
        // two of them. Bytes decoded by Windows1252ToString come back unchanged, since the table
        // entries are all different and lie outside the ranges copied directly.
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (Windows1252High[i] == code) {
                mapped = char(0x80 + i);
                break;
            }
        }
        bytes += mapped;
    }
    return bytes;
}
