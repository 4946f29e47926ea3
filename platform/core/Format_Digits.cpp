/*
 * Turns numbers into strings of decimal digits, rounds them in that form and lays them out as
 * text. A double or a money amount first becomes a TDecimal, and the later rounding works on its
 * digit characters, not on binary arithmetic. FloatToText lays the digits out in a named format.
 * FloatToTextFmt follows a pattern: SplitSections and ParseSection read it, FormatSection rounds
 * to the places it offers, and LayOut puts the digits over the placeholders. Rounding leaves the
 * negative flag as it was, so the sign has to be settled after rounding, together with IsZero, or
 * a tiny negative value would show as minus zero.
 */
#include "platform/core/Format_Digits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace FormatDigits {

namespace {

void StripTrailingZeros(std::string &digits)
{
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

QString Digits(const std::string &digits)
{
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

// Drops the sign, which the callers write themselves before the digits.
QString ZeroPadded(int64_t value, int minDigits)
{
    QString text = QString::number(value < 0 ? -value : value);
    if (text.size() < minDigits)
        text.prepend(QString(minDigits - text.size(), u'0'));
    return text;
}

// Digits with a thousand separator between each group of three.
QString Grouped(const std::string &digits, QChar separator)
{
    QString text;
    const int count = int(digits.size());
    for (int i = 0; i < count; ++i) {
        text += QLatin1Char(digits[size_t(i)]);
        // Digits still to come decide the separator, so groups count from the right: 1234567 gets
        // one after the 1 and one after the 4.
        const int remaining = count - 1 - i;
        if (remaining > 0 && remaining % 3 == 0)
            text += separator;
    }
    return text;
}

// The currency layouts with "$" for the currency string and "1" for the amount.
constexpr const char *PositiveCurrencyLayouts[] = {"$1", "1$", "$ 1", "1 $"};
constexpr const char *NegativeCurrencyLayouts[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$",
                                                   "1-$",  "1$-", "-1 $", "-$ 1", "1 $-", "$ 1-",
                                                   "$ -1", "1- $", "($ 1)", "(1 $)"};

// Expects the amount without a sign, since the negative layouts bring their own minus or brackets.
// Format numbers outside the tables are clamped to the nearest entry.
QString CurrencyLayout(const QString &amount, bool negative, const TFormatSettings &settings)
{
    const char *layout = negative
        ? NegativeCurrencyLayouts[std::clamp(settings.NegCurrFormat, 0, 15)]
        : PositiveCurrencyLayouts[std::clamp(settings.CurrencyFormat, 0, 3)];
    QString text;
    for (const char *c = layout; *c; ++c) {
        if (*c == '$')
            text += settings.CurrencyString;
        else if (*c == '1')
            text += amount;
        else
            text += QLatin1Char(*c);
    }
    return text;
}

// Expects a value already rounded to the wanted digits; it only pads, and writes no minus for the
// number itself. With trimFraction the mantissa keeps just the digits it has, otherwise zeros fill
// it up to mantissaDigits.
QString ScientificText(const TDecimal &value, int mantissaDigits, bool alwaysSign, int exponentDigits,
                       bool trimFraction, const TFormatSettings &settings)
{
    std::string mantissa = value.digits;
    if (mantissa.empty())
        mantissa.push_back('0');
    if (!trimFraction && int(mantissa.size()) < mantissaDigits)
        mantissa.append(size_t(mantissaDigits - int(mantissa.size())), '0');
    QString text;
    text += QLatin1Char(mantissa[0]);
    if (mantissa.size() > 1) {
        text += settings.DecimalSeparator;
        text += Digits(mantissa.substr(1));
    }
    // The stored form is 0.d1d2..., the printed one d1.d2..., so the exponent drops by one: 1234
    // is stored with exponent 4 and prints as 1.234E3.
    const int exponent = value.IsZero() ? 0 : value.exponent - 1;
    text += u'E';
    if (exponent < 0)
        text += u'-';
    else if (alwaysSign)
        text += u'+';
    text += ZeroPadded(exponent, exponentDigits);
    return text;
}

} // namespace

TDecimal TDecimal::FromDouble(double value, int significant)
{
    TDecimal result;
    if (std::isnan(value)) {
        result.kind = Kind::NaN;
        return result;
    }
    if (std::isinf(value)) {
        result.kind = value > 0 ? Kind::PositiveInfinity : Kind::NegativeInfinity;
        return result;
    }
    result.negative = std::signbit(value);
    // At least one digit is needed for a valid precision below; 17 digits are enough to tell any
    // two doubles apart.
    significant = std::clamp(significant, 1, 17);
    // d.ddddde+XX, correctly rounded from the binary value.
    char buffer[64];
    // to_chars writes no terminator, so one byte of the buffer is held back for it. The sign was
    // taken above, hence the absolute value.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value),
                                       std::chars_format::scientific, significant - 1);
    *written.ptr = '\0';
    std::string digits;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    StripTrailingZeros(digits);
    if (digits.empty() || digits == "0") {
        result.digits.clear();
        result.exponent = 0;
        return result;
    }
    result.digits = digits;
    // Moves from d.ddd to 0.dddd: 1234.5 is written as 1.2345e+03 and becomes digits "12345" with
    // exponent 4.
    result.exponent = exponent + 1;
    return result;
}

TDecimal TDecimal::FromCurrency(Currency value)
{
    TDecimal result;
    const int64_t units = value.Units();
    result.negative = units < 0;
    // The magnitude as unsigned, so that the smallest value has one.
    const uint64_t magnitude = units < 0 ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    std::string digits = std::to_string(magnitude);
    if (magnitude == 0)
        return result;
    // Units are ten-thousandths, so the last four digits are the fraction. 12.34 is 123400 units:
    // six digits give exponent 2, and stripping leaves "1234". The length must be taken before the
    // zeros are stripped.
    result.exponent = int(digits.size()) - 4;
    StripTrailingZeros(digits);
    result.digits = digits;
    return result;
}

// Keeps the first `keep` digits and rounds on the one after them. All the public rounding methods
// end here; those that count decimals add the exponent to find the position.
void TDecimal::RoundAt(int keep, bool halfEven)
{
    if (digits.empty() || keep >= int(digits.size()))
        return;
    // The first digit lies below a tenth of the last kept place, so the value rounds to zero
    // whatever that digit is.
    if (keep < 0) {
        digits.clear();
        exponent = 0;
        return;
    }
    const char first = digits[size_t(keep)];
    bool up = first > '5' || (first == '5' && keep + 1 < int(digits.size()));
    // Trailing zeros are never stored, so a 5 as the last digit is exactly half. Rounding 12.345
    // to two decimals gives 12.35, but half to even gives 12.34 because the 4 before it is even.
    // With keep 0 the digit before counts as an even zero.
    if (first == '5' && keep + 1 == int(digits.size())) {
        // An exact tie.
        up = !halfEven || (keep > 0 && (digits[size_t(keep - 1)] - '0') % 2 == 1);
    }
    digits.resize(size_t(keep));
    if (up) {
        // Carries through the nines. 9.99 at two digits turns "99" into "00", then a leading 1 is
        // inserted and the exponent rises from 1 to 2, giving 10.
        int i = keep - 1;
        while (i >= 0 && digits[size_t(i)] == '9') {
            digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[size_t(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++exponent;
        }
    }
    // Rounding can leave zeros at the end, or nothing at all; both are brought back to the stored
    // form, where zero has no digits and exponent 0.
    StripTrailingZeros(digits);
    if (digits.empty())
        exponent = 0;
}

void TDecimal::RoundToDecimals(int decimals)
{
    RoundAt(exponent + decimals, false);
}

void TDecimal::RoundToSignificant(int count)
{
    RoundAt(count, false);
}

void TDecimal::RoundToDecimalsHalfEven(int decimals)
{
    RoundAt(exponent + decimals, true);
}

std::string TDecimal::IntegralDigits() const
{
    if (exponent <= 0 || digits.empty())
        return std::string();
    std::string result = digits.substr(0, size_t(std::min<int>(exponent, int(digits.size()))));
    // Zeros stripped from a whole number are put back: "12" with exponent 4 gives "1200".
    if (int(result.size()) < exponent)
        result.append(size_t(exponent - int(result.size())), '0');
    return result;
}

std::string TDecimal::FractionDigits(int count) const
{
    std::string result;
    result.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // A negative index stands for zeros between the point and the first stored digit: 0.05 is
        // "5" with exponent -1, so two places give "05". Indexes past the end give padding zeros.
        const int index = exponent + i;
        result += index >= 0 && index < int(digits.size()) ? digits[size_t(index)] : '0';
    }
    return result;
}

QString SpecialText(const TDecimal &value)
{
    switch (value.kind) {
    case TDecimal::Kind::NaN:
        return QStringLiteral("NAN");
    case TDecimal::Kind::PositiveInfinity:
        return QStringLiteral("INF");
    case TDecimal::Kind::NegativeInfinity:
        return QStringLiteral("-INF");
    case TDecimal::Kind::Finite:
        break;
    }
    return QString();
}

QString FloatToText(TDecimal value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &settings)
{
    if (!value.IsFinite())
        return SpecialText(value);
    precision = std::clamp(precision, 1, 19);
    QString text;
    switch (format) {
    case TFloatFormat::ffGeneral: {
        // Rounding comes first because a carry can raise the exponent, which the choice of layout
        // below depends on.
        value.RoundToSignificant(precision);
        if (value.IsZero())
            return QStringLiteral("0");
        // With exponent -3, 0.0001 is still written plainly, while 0.00001 has exponent -4 and
        // becomes 1E-5.
        if (value.exponent > precision || value.exponent < -3) {
            text = ScientificText(value, 1, false, std::clamp(digits, 0, 4), true, settings);
        } else {
            const std::string integral = value.IntegralDigits();
            text = integral.empty() ? QStringLiteral("0") : Digits(integral);
            const int decimals = std::max(0, int(value.digits.size()) - value.exponent);
            if (decimals > 0)
                text += settings.DecimalSeparator + Digits(value.FractionDigits(decimals));
        }
        break;
    }
    case TFloatFormat::ffExponent:
        value.RoundToSignificant(precision);
        text = ScientificText(value, precision, true, std::clamp(digits, 0, 4), false, settings);
        break;
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
        // More integral digits than the precision allows cannot be shown faithfully, so the value
        // goes out in scientific form, without thousand separators or currency string.
        if (value.exponent > precision && !value.IsZero())
            return FloatToText(value, TFloatFormat::ffGeneral, precision, 0, settings);
        digits = std::clamp(digits, 0, 18);
        value.RoundToDecimals(digits);
        std::string integral = value.IntegralDigits();
        if (integral.empty())
            integral.push_back('0');
        text = format == TFloatFormat::ffFixed ? Digits(integral)
                                               : Grouped(integral, settings.ThousandSeparator);
        if (digits > 0)
            text += settings.DecimalSeparator + Digits(value.FractionDigits(digits));
        // Returns here because the layout has already placed the sign; going on would add a second
        // minus.
        if (format == TFloatFormat::ffCurrency)
            return CurrencyLayout(text, value.negative && !value.IsZero(), settings);
        break;
    }
    }
    if (value.negative && !value.IsZero())
        text.prepend(u'-');
    return text;
}

namespace {

// One section of a FormatFloat pattern, parsed.
struct Section
{
    enum class TokenKind { Literal, IntegralPlace, DecimalPoint, FractionPlace, Exponent };
    struct Token
    {
        TokenKind kind;
        QString text; // literal text, or the exponent's letter
    };
    std::vector<Token> tokens;
    int integralPlaces = 0;
    int firstIntegralZero = -1; // index among the integral places
    int fractionPlaces = 0;
    int requiredFraction = 0; // up to and including the last '0' after the point
    bool thousands = false;
    bool scientific = false;
    bool exponentAlwaysSigned = false;
    int exponentDigits = 0;
};

// Splits a pattern into its sections at ";" outside quotes.
std::vector<QString> SplitSections(const QString &format)
{
    // There is always at least one section, even for an empty format. Quotes stay in the section
    // text because ParseSection needs them, and after the third section starts a further ";" is
    // plain text.
    std::vector<QString> sections(1);
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';' && sections.size() < 3) {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

Section ParseSection(const QString &text)
{
    Section section;
    bool afterPoint = false;
    const qsizetype n = text.size();
    // Merges neighbouring literals into one token.
    auto addLiteral = [&section](const QString &literal) {
        if (!section.tokens.empty() && section.tokens.back().kind == Section::TokenKind::Literal)
            section.tokens.back().text += literal;
        else
            section.tokens.push_back({Section::TokenKind::Literal, literal});
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = text.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            const qsizetype stop = end < 0 ? n : end;
            addLiteral(text.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++section.fractionPlaces;
                if (c == u'0')
                    section.requiredFraction = section.fractionPlaces;
                section.tokens.push_back({Section::TokenKind::FractionPlace, QString()});
            } else {
                // Only the first "0" matters, since each integral place after it must show a digit
                // too. "#,##0" has four places with the first zero at index 3.
                if (c == u'0' && section.firstIntegralZero < 0)
                    section.firstIntegralZero = section.integralPlaces;
                ++section.integralPlaces;
                section.tokens.push_back({Section::TokenKind::IntegralPlace, QString()});
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                afterPoint = true;
                section.tokens.push_back({Section::TokenKind::DecimalPoint, QString()});
            }
        } else if (c == u',') {
            if (!afterPoint)
                section.thousands = true;
        } else if ((c == u'E' || c == u'e') && !section.scientific && i + 1 < n
                   && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
            section.scientific = true;
            section.exponentAlwaysSigned = text[i + 1] == u'+';
            i += 2;
            while (i < n && text[i] == u'0') {
                ++section.exponentDigits;
                ++i;
            }
            // The loop stopped on the first character after the zeros; stepping back lets the for
            // loop's increment land on it.
            --i;
            section.tokens.push_back({Section::TokenKind::Exponent, QString(c)});
        } else {
            addLiteral(QString(c));
        }
    }
    return section;
}

// Lays out integral digits and fraction digits over the placeholders of a section.
QString LayOut(const Section &section, std::string integral, std::string fraction, int exponent,
               const TFormatSettings &settings)
{
    // Every place from the first "0" to the point needs a digit: "#,##0" needs one, "000" needs
    // three and turns 5 into "005".
    const int minIntegral = section.firstIntegralZero < 0 ? 0 : section.integralPlaces - section.firstIntegralZero;
    // A lone zero is shown only if a "0" asks for it, so "#.##" shows 0.5 as ".5" and a section of
    // pure text shows zero as just that text.
    if (integral == "0" && minIntegral == 0)
        integral.clear();
    if (int(integral.size()) < minIntegral)
        integral.insert(0, size_t(minIntegral - int(integral.size())), '0');
    // Drops the zeros that only "#" places would show: under "0.0##", 1.5 arrives with "500" and
    // keeps "5".
    while (int(fraction.size()) > section.requiredFraction && fraction.back() == '0')
        fraction.pop_back();

    QString text;
    const int count = int(integral.size());
    auto emitIntegral = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            text += QLatin1Char(integral[size_t(i)]);
            const int remaining = count - 1 - i;
            if (section.thousands && remaining > 0 && remaining % 3 == 0)
                text += settings.ThousandSeparator;
        }
    };
    // Digits beyond the placeholders go before the first one; without placeholders
    // before the point, all of them go where the point or the first placeholder is.
    const int offset = count - section.integralPlaces;
    // A place takes the digit at place + offset. For 12345 under "00-00" the offset is 1, so the
    // extra 1 comes out before the first place and the result is "123-45". A negative offset
    // leaves the first places empty.
    int place = 0;
    int fractionIndex = 0;
    bool integralDone = false;
    // Writes the whole integral part when the section has no place for it, and only once: ".00"
    // shows 12.3 as "12.30". Otherwise the places have written it already.
    auto finishIntegral = [&]() {
        if (!integralDone && section.integralPlaces == 0)
            emitIntegral(0, count);
        integralDone = true;
    };
    for (const Section::Token &token : section.tokens) {
        switch (token.kind) {
        case Section::TokenKind::Literal:
            text += token.text;
            break;
        case Section::TokenKind::IntegralPlace:
            if (place == 0 && offset > 0)
                emitIntegral(0, offset);
            if (place + offset >= 0)
                emitIntegral(place + offset, place + offset + 1);
            ++place;
            break;
        case Section::TokenKind::DecimalPoint:
            finishIntegral();
            // With no fraction left the point goes too, so "0.##" shows 3 as "3".
            if (!fraction.empty())
                text += settings.DecimalSeparator;
            break;
        case Section::TokenKind::FractionPlace:
            finishIntegral();
            if (fractionIndex < int(fraction.size()))
                text += QLatin1Char(fraction[size_t(fractionIndex)]);
            ++fractionIndex;
            break;
        case Section::TokenKind::Exponent:
            finishIntegral();
            text += token.text;
            if (exponent < 0)
                text += u'-';
            else if (section.exponentAlwaysSigned)
                text += u'+';
            text += ZeroPadded(exponent, section.exponentDigits);
            break;
        }
    }
    finishIntegral();
    return text;
}

// Rounds the value as the section asks and gives the laid-out text without sign.
QString FormatSection(const Section &section, TDecimal value, const TFormatSettings &settings, bool &isZero)
{
    if (section.scientific) {
        const int integralPlaces = std::max(section.integralPlaces, 1);
        value.RoundToSignificant(integralPlaces + section.fractionPlaces);
        isZero = value.IsZero();
        // The mantissa takes integralPlaces digits before the point, and the exponent falls by as
        // many. Under "0.00E+00", 12345 rounds to "123" with exponent 5 and shows as 1.23E+04;
        // under "00.0E+0" it shows as 12.3E+3.
        const int exponent = value.IsZero() ? 0 : value.exponent - integralPlaces;
        std::string mantissa = value.digits;
        // Rounding has already limited the length, so this only pads with zeros, which also makes
        // both substr calls below valid for zero.
        mantissa.resize(size_t(integralPlaces + section.fractionPlaces), '0');
        return LayOut(section, mantissa.substr(0, size_t(integralPlaces)), mantissa.substr(size_t(integralPlaces)),
                      exponent, settings);
    }
    value.RoundToDecimals(section.fractionPlaces);
    isZero = value.IsZero();
    std::string integral = value.IntegralDigits();
    if (integral.empty())
        integral.push_back('0');
    return LayOut(section, integral, value.FractionDigits(section.fractionPlaces), 0, settings);
}

} // namespace

QString FloatToTextFmt(const TDecimal &value, const QString &format, const TFormatSettings &settings)
{
    if (!value.IsFinite())
        return SpecialText(value);
    const std::vector<QString> sections = SplitSections(format);
    // An exponent above 18 means a magnitude of at least 10^18; such values ignore the pattern.
    if (format.isEmpty() || (value.exponent > 18 && !value.IsZero()))
        return FloatToText(value, TFloatFormat::ffGeneral, 15, 0, settings);

    // An empty section counts as absent: negatives then use the first section with a minus in
    // front, and zeros use the first section.
    const bool hasNegative = sections.size() > 1 && !sections[1].isEmpty();
    const bool hasZero = sections.size() > 2 && !sections[2].isEmpty();
    const bool useNegative = value.negative && hasNegative && !value.IsZero();
    bool isZero = false;
    QString text = FormatSection(ParseSection(sections[useNegative ? 1 : 0]), value, settings, isZero);
    // Zero is judged after rounding to the chosen section's places. With "0.00;(0.00)", -0.001
    // starts in the negative section, rounds to zero and is laid out again as "0.00".
    if (isZero && (hasZero || useNegative)) {
        // A value that shows as zero takes the zero section, or the positive one: never a
        // minus sign or the negative section's brackets around a zero.
        TDecimal zero;
        return FormatSection(ParseSection(sections[hasZero ? 2 : 0]), zero, settings, isZero);
    }
    // The negative section carries its own sign marks, so a minus is added only when the first
    // section showed a nonzero negative value.
    if (value.negative && !useNegative && !isZero)
        text.prepend(u'-');
    return text;
}

} // namespace FormatDigits
