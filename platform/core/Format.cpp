/*
 * Expands format strings into text, either against a list of typed arguments or, for FormatFloat
 * and FormatCurr, against one number. The Format overloads all reach a short-lived Formatter,
 * whose Run walks the format once, reads each specifier's fields, draws the arguments and hands
 * the value to a converter chosen by the type letter. Its methods share a position in the format
 * and the index of the next argument. Values with decimals pass through TDecimal, and FormatDigits
 * writes them out.
 */
#include "platform/core/Format.h"

#include "platform/core/Conversions.h"
#include "platform/core/Exception.h"
#include "platform/core/Format_Digits.h"

#include <algorithm>
#include <cstdint>

using FormatDigits::TDecimal;

namespace {

// Widths and precisions beyond this are taken as a broken format, not as a request for
// megabytes of padding.
constexpr int MaxWidth = 65535;

// Holds the format, arguments and settings by reference or pointer, so it must not outlive the
// call that made it. One object serves one Run, because m_pos and m_next are not reset.
class Formatter
{
public:
    Formatter(const QString &format, const TVarRec *args, size_t count, const TFormatSettings &settings)
        : m_format(format), m_args(args), m_count(count), m_settings(settings)
    {
    }

    QString Run();

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(m_format));
    }
    [[noreturn]] void Incompatible(const TVarRec &arg) const
    {
        // Both values go into a single arg call because the format itself contains "%". With
        // chained calls a format such as "%2d" would have its own "%2" replaced by the type name.
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument of type %2")
                                .arg(m_format, VarRecTypeName(arg.VType())));
    }
    const TVarRec &NextArgument()
    {
        if (m_next >= m_count)
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(m_format));
        return m_args[m_next++];
    }
    bool ReadNumber(int &value);
    QString Convert(QChar type, const TVarRec &arg, int precision);
    QString IntegerText(QChar type, const TVarRec &arg, int precision);
    QString FloatText(QChar type, const TVarRec &arg, int precision);
    QString StringText(const TVarRec &arg, int precision);

    const QString &m_format;
    const TVarRec *m_args;
    size_t m_count;
    const TFormatSettings &m_settings;
    size_t m_next = 0;
    qsizetype m_pos = 0;
};

// Reads an optional number at m_pos and tells whether there was one; on false, neither m_pos nor
// value has changed. A "*" consumes an argument, which has to be vtInteger, so the result may be
// negative or above MaxWidth.
bool Formatter::ReadNumber(int &value)
{
    if (m_pos < m_format.size() && m_format[m_pos] == u'*') {
        ++m_pos;
        const TVarRec &arg = NextArgument();
        if (arg.VType() != TVarRecType::vtInteger)
            Incompatible(arg);
        value = int(arg.IntValue());
        return true;
    }
    if (m_pos >= m_format.size() || m_format[m_pos] < u'0' || m_format[m_pos] > u'9')
        return false;
    int64_t number = 0;
    while (m_pos < m_format.size() && m_format[m_pos] >= u'0' && m_format[m_pos] <= u'9') {
        number = number * 10 + (m_format[m_pos].unicode() - '0');
        // Checked at each digit, so number stays far below the int64_t range however many digits
        // follow.
        if (number > MaxWidth)
            Invalid();
        ++m_pos;
    }
    value = int(number);
    return true;
}

// Copies plain characters and expands one specifier per turn. "%*.*f" draws width, precision and
// value in that order, so 8, 2 and 3.14159 give "3.14" with four blanks before it.
QString Formatter::Run()
{
    QString out;
    const qsizetype n = m_format.size();
    while (m_pos < n) {
        const QChar c = m_format[m_pos++];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (m_pos >= n)
            Invalid();
        if (m_format[m_pos] == u'%') {
            out += u'%';
            ++m_pos;
            continue;
        }
        // The first number is an index only if ":" follows; otherwise it is already the width. In
        // "%1:8d" the 1 moves m_next and hasValue is cleared, so that 8 is read as the width
        // below.
        int value = 0;
        bool hasValue = ReadNumber(value);
        if (hasValue && m_pos < n && m_format[m_pos] == u':') {
            if (value < 0)
                Invalid();
            // Later specifiers go on from here: "%1:s %s" takes arguments 1 and 2, counted from 0.
            m_next = size_t(value);
            ++m_pos;
            hasValue = false;
        }
        bool left = false;
        if (m_pos < n && m_format[m_pos] == u'-') {
            left = true;
            ++m_pos;
        }
        if (!hasValue)
            hasValue = ReadNumber(value);
        const int width = hasValue ? value : 0;
        // -1 stands for no precision, and a negative one from "*" acts the same. A "." without
        // digits means 0.
        int precision = -1;
        if (m_pos < n && m_format[m_pos] == u'.') {
            ++m_pos;
            if (!ReadNumber(precision))
                precision = 0;
        }
        // Repeats the limit for numbers from "*", which ReadNumber does not check. A negative
        // width passes and adds no padding.
        if (m_pos >= n || width > MaxWidth || precision > MaxWidth)
            Invalid();
        const QChar type = m_format[m_pos++].toLower();
        QString text = Convert(type, NextArgument(), precision);
        if (width > text.size()) {
            const QString padding(width - text.size(), u' ');
            text = left ? text + padding : padding + text;
        }
        out += text;
    }
    return out;
}

QString Formatter::Convert(QChar type, const TVarRec &arg, int precision)
{
    switch (type.unicode()) {
    case 'd':
    case 'u':
    case 'x':
        return IntegerText(type, arg, precision);
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm':
        return FloatText(type, arg, precision);
    case 's':
        return StringText(arg, precision);
    case 'p':
        if (arg.VType() != TVarRecType::vtPointer && arg.VType() != TVarRecType::vtObject)
            Incompatible(arg);
        return QStringLiteral("%1").arg(quintptr(arg.PointerValue()), 16, 16, QChar(u'0')).toUpper();
    default:
        Invalid();
    }
}

// Accepts vtInteger, vtInt64 and Variants that convert to an integer; vtBoolean and vtCurrency are
// refused although TVarRec keeps them in the same integer field. A Variant counts as 64 bits wide
// whatever it holds.
QString Formatter::IntegerText(QChar type, const TVarRec &arg, int precision)
{
    int64_t value = 0;
    bool wide = true;
    switch (arg.VType()) {
    case TVarRecType::vtInteger:
        value = arg.IntValue();
        wide = false;
        break;
    case TVarRecType::vtInt64:
        value = arg.IntValue();
        break;
    case TVarRecType::vtVariant:
        try {
            value = arg.VariantValue().ToInt64();
        } catch (const EVariantError &) {
            Incompatible(arg);
        }
        break;
    default:
        Incompatible(arg);
    }
    bool negative = false;
    uint64_t magnitude = 0;
    // For "%x" a 32-bit -1 gives FFFFFFFF, while a 64-bit or Variant -1 gives sixteen F's.
    if (type == u'd') {
        negative = value < 0;
        // Subtracting as unsigned also gives the magnitude of the lowest int64_t, whose plain
        // negation would overflow.
        magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    } else {
        // Unsigned and hexadecimal show the two's complement of the argument's width.
        magnitude = wide ? uint64_t(value) : uint64_t(uint32_t(int32_t(value)));
    }
    QString digits = QString::number(magnitude, type == u'x' ? 16 : 10).toUpper();
    // Digits are counted without the sign: "%.4d" turns -42 into "-0042".
    if (precision > digits.size())
        digits.prepend(QString(precision - digits.size(), u'0'));
    return negative ? u'-' + digits : digits;
}

// Integer arguments are refused, so "%f" needs 3.0 rather than 3. For "e" and "g" the precision is
// passed as the number of significant digits; for the other letters that number is fixed at 18 and
// the precision sets the decimals.
QString Formatter::FloatText(QChar type, const TVarRec &arg, int precision)
{
    TDecimal value;
    switch (arg.VType()) {
    case TVarRecType::vtExtended:
        value = TDecimal::FromDouble(arg.FloatValue());
        break;
    case TVarRecType::vtCurrency:
        value = TDecimal::FromCurrency(arg.CurrencyValue());
        break;
    case TVarRecType::vtVariant:
        try {
            // Money in a Variant keeps its Currency route and so avoids a detour through double.
            const Variant &v = arg.VariantValue();
            value = v.VarType() == varCurrency ? TDecimal::FromCurrency(v.ToCurrency())
                                               : TDecimal::FromDouble(v.ToDouble());
        } catch (const EVariantError &) {
            Incompatible(arg);
        }
        break;
    default:
        Incompatible(arg);
    }
    switch (type.unicode()) {
    case 'e':
        return FormatDigits::FloatToText(value, TFloatFormat::ffExponent, precision < 0 ? 15 : precision, 3, m_settings);
    case 'g':
        return FormatDigits::FloatToText(value, TFloatFormat::ffGeneral, precision < 0 ? 15 : precision, 0, m_settings);
    case 'f':
        return FormatDigits::FloatToText(value, TFloatFormat::ffFixed, 18, precision < 0 ? 2 : precision, m_settings);
    case 'n':
        return FormatDigits::FloatToText(value, TFloatFormat::ffNumber, 18, precision < 0 ? 2 : precision, m_settings);
    default:
        return FormatDigits::FloatToText(value, TFloatFormat::ffCurrency, 18,
                                         precision < 0 ? m_settings.CurrencyDecimals : precision, m_settings);
    }
}

QString Formatter::StringText(const TVarRec &arg, int precision)
{
    QString text;
    switch (arg.VType()) {
    case TVarRecType::vtChar:
    case TVarRecType::vtString:
    case TVarRecType::vtPChar:
    case TVarRecType::vtWideChar:
    case TVarRecType::vtPWideChar:
    case TVarRecType::vtAnsiString:
    case TVarRecType::vtWideString:
    case TVarRecType::vtUnicodeString:
        text = arg.TextValue();
        break;
    case TVarRecType::vtVariant:
        try {
            text = VarToStr(arg.VariantValue());
        } catch (const EVariantError &) {
            Incompatible(arg);
        }
        break;
    default:
        Incompatible(arg);
    }
    // Precision is a maximum here: "%.3s" turns "abcdef" into "abc".
    if (precision >= 0 && precision < text.size())
        text.truncate(precision);
    return text;
}

QString FormatArgs(const QString &format, const TVarRec *args, size_t count, const TFormatSettings &settings)
{
    return Formatter(format, args, count, settings).Run();
}

} // namespace

TVarRec::TVarRec(const char *utf8) : m_type(TVarRecType::vtPChar), m_text(QString::fromUtf8(utf8)) {}

TVarRec::TVarRec(const QByteArray &value) : m_type(TVarRecType::vtAnsiString), m_text(Windows1252ToString(value)) {}

TVarRec::TVarRec(const Variant &value) : m_type(TVarRecType::vtVariant), m_variant(value) {}

// Names follows the order of TVarRecType, so a new kind has to be entered at the same place in
// both. A value beyond the table comes back as its number.
QString VarRecTypeName(TVarRecType type)
{
    static const char *const Names[] = {"vtInteger",   "vtBoolean",     "vtChar",     "vtExtended",   "vtString",
                                        "vtPointer",   "vtPChar",       "vtObject",   "vtClass",      "vtWideChar",
                                        "vtPWideChar", "vtAnsiString",  "vtCurrency", "vtVariant",    "vtInterface",
                                        "vtWideString", "vtInt64",      "vtUnicodeString"};
    const auto index = static_cast<size_t>(type);
    return index < std::size(Names) ? QString::fromLatin1(Names[index]) : QString::number(index);
}

QString Format(const QString &format, std::initializer_list<TVarRec> args)
{
    return FormatArgs(format, args.begin(), args.size(), FormatSettings());
}

QString Format(const QString &format, std::initializer_list<TVarRec> args, const TFormatSettings &settings)
{
    return FormatArgs(format, args.begin(), args.size(), settings);
}

QString Format(const QString &format, const TVarRecs &args)
{
    return FormatArgs(format, args.data(), args.size(), FormatSettings());
}

QString Format(const QString &format, const TVarRecs &args, const TFormatSettings &settings)
{
    return FormatArgs(format, args.data(), args.size(), settings);
}

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, FormatSettings());
}

QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    return FormatDigits::FloatToTextFmt(TDecimal::FromDouble(value), format, settings);
}

QString FormatCurr(const QString &format, Currency value)
{
    return FormatCurr(format, value, FormatSettings());
}

QString FormatCurr(const QString &format, Currency value, const TFormatSettings &settings)
{
    return FormatDigits::FloatToTextFmt(TDecimal::FromCurrency(value), format, settings);
}
