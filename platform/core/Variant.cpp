/*
 * Holds a value of changeable type as a type tag plus a QVariant payload, and converts, compares
 * and calculates with it. The tag decides how the payload is read, so the code that sets one must
 * set the other to match. The To methods are the core: each converts from the stored type or
 * raises, and VarAsType, comparison and arithmetic are built on them. Operators first choose a
 * common type for both operands and then call the matching To method. Arrays are a list of
 * variants with a low bound, and the scalar conversions reject them. Empty mostly counts as zero
 * or empty text, while Null raises in conversions and passes through arithmetic.
 */
#include "platform/core/Variant.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format_Digits.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>

namespace {

// varUInt64 is left out on purpose: callers read these types with toLongLong as a signed 64-bit
// value, which cannot hold the upper half of the unsigned range. An array tag carries an extra
// flag and so matches no case.
bool IsIntegerType(TVarType type)
{
    switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

bool IsFloatType(TVarType type)
{
    return type == varSingle || type == varDouble;
}

bool IsStringType(TVarType type)
{
    return type == varUString || type == varString || type == varOleStr;
}

bool IsNumberLike(TVarType type)
{
    return IsIntegerType(type) || IsFloatType(type) || type == varUInt64 || type == varCurrency
        || type == varDate || type == varBoolean;
}

[[noreturn]] void RaiseOverflow(TVarType from, TVarType to)
{
    throw EVariantOverflowError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

[[noreturn]] void RaiseInvalidOperation()
{
    throw EVariantError(QStringLiteral("Invalid variant operation"));
}

// Rounds half to even into an int64_t, as Delphi rounds a floating variant to an integer.
bool RoundToInt64(double value, int64_t &result)
{
    if (!std::isfinite(value))
        return false;
    // With the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // The bounds are -2^63 and 2^63. The lower one fits an int64_t and is accepted; the upper one
    // is one more than the largest int64_t, so it is excluded. Casting a double outside this range
    // would be undefined.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        return false;
    result = int64_t(rounded);
    return true;
}

using VariantList = QList<Variant>;

} // namespace

Variant::Variant(bool value) : m_type(varBoolean), m_value(value) {}

// The payload is widened to double; only the tag remembers the single precision, which ToString
// needs to choose its number of digits.
Variant::Variant(float value) : m_type(varSingle), m_value(double(value)) {}

Variant::Variant(double value) : m_type(varDouble), m_value(value) {}

Variant::Variant(Currency value) : m_type(varCurrency), m_value(QVariant::fromValue(value)) {}

Variant::Variant(TDateTime value) : m_type(varDate), m_value(QVariant::fromValue(value)) {}

Variant::Variant(const QString &value) : m_type(varUString), m_value(value) {}

Variant::Variant(const char *utf8) : Variant(QString::fromUtf8(utf8)) {}

Variant::Variant(QChar value) : Variant(QString(value)) {}

// The bytes are kept as they are; ToString later reads them as Windows-1252.
Variant::Variant(const QByteArray &value) : m_type(varString), m_value(value) {}

// Every signed or narrow integer type shares one qint64 payload and differs only in its tag. The
// value is not checked against the range of the type, so the caller passes one that fits.
void Variant::SetInteger(int64_t value, TVarType type)
{
    m_type = type;
    m_value = QVariant(qint64(value));
}

void Variant::SetUInt64(uint64_t value)
{
    m_type = varUInt64;
    m_value = QVariant(quint64(value));
}

Variant Null()
{
    Variant v;
    v.m_type = varNull;
    // A null pointer makes the payload valid but null, which is how FromQVariant tells Null from
    // Empty, whose QVariant is invalid. Both states therefore survive a trip through ToQVariant
    // and back.
    v.m_value = QVariant::fromValue(nullptr);
    return v;
}

Variant Variant::FromQVariant(const QVariant &value)
{
    if (!value.isValid())
        return Variant();
    // Tested before the type switch, so a null QVariant that still names a type becomes Null and
    // not a zero or empty value of that type.
    if (value.isNull())
        return Null();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::Int:
        return Variant(value.toInt());
    case QMetaType::UInt:
        return Variant(value.toUInt());
    case QMetaType::LongLong:
    case QMetaType::Long:
        return Variant(qint64(value.toLongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return Variant(quint64(value.toULongLong()));
    case QMetaType::Short:
        return Variant(qint16(value.toInt()));
    case QMetaType::UShort:
        return Variant(quint16(value.toUInt()));
    case QMetaType::SChar:
        return Variant(qint8(value.toInt()));
    case QMetaType::UChar:
        return Variant(quint8(value.toUInt()));
    // A plain char becomes a one-character string, whereas signed and unsigned char stay numbers.
    case QMetaType::Char:
        return Variant(QChar::fromLatin1(char(value.toInt())));
    case QMetaType::Float:
        return Variant(value.toFloat());
    case QMetaType::Double:
        return Variant(value.toDouble());
    case QMetaType::QString:
        return Variant(value.toString());
    case QMetaType::QChar:
        return Variant(value.toChar());
    case QMetaType::QByteArray:
        return Variant(value.toByteArray());
    case QMetaType::QDate:
        return Variant(TDateTime::FromQDate(value.toDate()));
    case QMetaType::QTime:
        return Variant(TDateTime::FromQTime(value.toTime()));
    case QMetaType::QDateTime:
        return Variant(TDateTime::FromQDateTime(value.toDateTime()));
    case QMetaType::QVariantList: {
        // Elements are converted recursively, so nested lists become nested arrays. One element of
        // an unsupported type makes the whole conversion raise.
        VariantList elements;
        for (const QVariant &element : value.toList())
            elements.append(FromQVariant(element));
        return VarArrayOf(elements);
    }
    default:
        break;
    }
    // These types get their ids at run time and cannot be case labels. They are tested before the
    // text fallback below, so that a type which also converts to a string keeps its own type.
    if (value.metaType() == QMetaType::fromType<TDateTime>())
        return Variant(value.value<TDateTime>());
    if (value.metaType() == QMetaType::fromType<Currency>())
        return Variant(value.value<Currency>());
    if (value.metaType() == QMetaType::fromType<Variant>())
        return value.value<Variant>();
    if (value.canConvert<QString>())
        return Variant(value.toString());
    throw EVariantError(QStringLiteral("Unsupported variant type %1").arg(QString::fromLatin1(value.typeName())));
}

// The result can lose detail: the narrow integer types all become int, a single becomes a double
// and an array gives up its low bound. A varByte 5 comes back through the Int case of
// FromQVariant.
QVariant Variant::ToQVariant() const
{
    if (IsArray()) {
        QVariantList list;
        for (const Variant &element : Elements())
            list.append(element.ToQVariant());
        return list;
    }
    switch (m_type) {
    case varInteger:
    case varSmallint:
    case varShortInt:
    case varByte:
    case varWord:
        return QVariant(int(m_value.toLongLong()));
    case varLongWord:
        return QVariant(uint(m_value.toLongLong()));
    default:
        return m_value;
    }
}

// Only a string of length zero counts as blank; a single space does not, and neither does Null.
bool Variant::IsEmptyOrBlankString() const
{
    if (m_type == varEmpty)
        return true;
    if (m_type == varUString)
        return m_value.toString().isEmpty();
    if (m_type == varString)
        return m_value.toByteArray().isEmpty();
    return false;
}

// Never returns. The callers rely on it: several switch cases end in this call without a break and
// would otherwise run into the next case.
void Variant::ThrowCast(TVarType target) const
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(m_type), VarTypeAsText(target)));
}

QString Variant::ToString() const
{
    if (IsArray())
        ThrowCast(varUString);
    switch (m_type) {
    case varEmpty:
        return QString();
    // Null has no text here. Callers that want an empty string for it use VarToStr, which tests
    // for Null first.
    case varNull:
        ThrowCast(varUString);
    case varBoolean:
        return m_value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case varUInt64:
        return QString::number(m_value.toULongLong());
    // Seven digits are about what a float holds. The single 0.1 is stored as the double
    // 0.10000000149..., and full double precision would show digits that were never meant.
    case varSingle:
        return FormatDigits::FloatToText(FormatDigits::TDecimal::FromDouble(m_value.toDouble(), 7),
                                         TFloatFormat::ffGeneral, 7, 0, FormatSettings());
    case varDouble:
        return FloatToStr(m_value.toDouble());
    case varCurrency:
        return CurrToStr(m_value.value<Currency>());
    case varDate:
        return DateTimeToStr(m_value.value<TDateTime>());
    case varUString:
        return m_value.toString();
    case varString:
        return Windows1252ToString(m_value.toByteArray());
    default:
        if (IsIntegerType(m_type))
            return QString::number(m_value.toLongLong());
        ThrowCast(varUString);
    }
}

// Converts by stored type: integers directly, floating values and dates by rounding, text by
// parsing. A value outside the range raises an overflow error, while a type or text without a
// numeric meaning raises a cast error; Null falls in the second group.
int64_t Variant::ToInt64() const
{
    if (IsArray())
        ThrowCast(varInt64);
    if (IsIntegerType(m_type))
        return m_value.toLongLong();
    switch (m_type) {
    case varEmpty:
        return 0;
    case varBoolean:
        return m_value.toBool() ? -1 : 0;
    case varUInt64: {
        const quint64 value = m_value.toULongLong();
        if (value > quint64(std::numeric_limits<int64_t>::max()))
            RaiseOverflow(m_type, varInt64);
        return int64_t(value);
    }
    case varCurrency:
        return m_value.value<Currency>().Round();
    case varSingle:
    case varDouble:
    case varDate: {
        int64_t result = 0;
        if (!RoundToInt64(ToDouble(), result))
            RaiseOverflow(m_type, varInt64);
        return result;
    }
    case varUString:
    case varString: {
        const QString text = ToString();
        int64_t result = 0;
        // Whole numbers are parsed as integers first because a double keeps only 53 bits:
        // 9007199254740993 would come back as 9007199254740992. Text such as 2.5 fails here and is
        // then parsed as a float and rounded to 2.
        if (TryStrToInt64(text, result))
            return result;
        double number = 0.0;
        if (!TryStrToFloat(text, number))
            ThrowCast(varInt64);
        if (!RoundToInt64(number, result))
            RaiseOverflow(m_type, varInt64);
        return result;
    }
    default:
        ThrowCast(varInt64);
    }
}

int Variant::ToInteger() const
{
    int64_t value = 0;
    // Errors from ToInt64 name Int64 as the target. They are raised again with varInteger so that
    // the message names the type the caller asked for.
    try {
        value = ToInt64();
    } catch (const EVariantOverflowError &) {
        RaiseOverflow(m_type, varInteger);
    } catch (const EVariantTypeCastError &) {
        ThrowCast(varInteger);
    }
    // ToInt64 accepts the full 64-bit range, so a value such as 3000000000 gets this far and is
    // stopped here.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        RaiseOverflow(m_type, varInteger);
    return int(value);
}

double Variant::ToDouble() const
{
    if (IsArray())
        ThrowCast(varDouble);
    // Integers beyond 2^53 may lose their last digits here, which is why comparison and arithmetic
    // stay with ToInt64 where both operands allow it.
    if (IsIntegerType(m_type))
        return double(m_value.toLongLong());
    switch (m_type) {
    case varEmpty:
        return 0.0;
    case varBoolean:
        return m_value.toBool() ? -1.0 : 0.0;
    case varUInt64:
        return double(m_value.toULongLong());
    case varSingle:
    case varDouble:
        return m_value.toDouble();
    case varCurrency:
        return m_value.value<Currency>().ToDouble();
    case varDate:
        return m_value.value<TDateTime>().Value();
    case varUString:
    case varString: {
        double number = 0.0;
        if (!TryStrToFloat(ToString(), number))
            ThrowCast(varDouble);
        return number;
    }
    default:
        ThrowCast(varDouble);
    }
}

bool Variant::ToBoolean() const
{
    if (IsArray())
        ThrowCast(varBoolean);
    switch (m_type) {
    case varEmpty:
        return false;
    case varNull:
        ThrowCast(varBoolean);
    case varBoolean:
        return m_value.toBool();
    case varCurrency:
        // Looks at the raw units, so even the smallest non-zero amount is true without a detour
        // through double.
        return m_value.value<Currency>().Units() != 0;
    case varUString:
    case varString: {
        bool value = false;
        if (!TryStrToBool(ToString(), value))
            ThrowCast(varBoolean);
        return value;
    }
    default:
        // Integers, floats and dates are true when not zero. NaN also counts as true, since it
        // compares unequal to zero.
        if (IsNumberLike(m_type))
            return ToDouble() != 0.0;
        ThrowCast(varBoolean);
    }
}

Currency Variant::ToCurrency() const
{
    if (IsArray())
        ThrowCast(varCurrency);
    if (m_type == varCurrency)
        return m_value.value<Currency>();
    if (m_type == varEmpty)
        return Currency();
    if (IsIntegerType(m_type) || m_type == varBoolean) {
        const int64_t value = ToInt64();
        // Checked before FromInteger is called: 922337203685477 still passes, 922337203685478
        // raises an overflow. A Boolean arrives as -1 or 0.
        if (value > 922337203685477LL || value < -922337203685477LL)
            RaiseOverflow(m_type, varCurrency);
        return Currency::FromInteger(value);
    }
    // Text is parsed straight into a Currency, not through a double, so decimal digits are not
    // disturbed by binary rounding.
    if (IsStringType(m_type)) {
        Currency value;
        if (TryStrToCurr(ToString(), value))
            return value;
        ThrowCast(varCurrency);
    }
    // Integers, Booleans and Currency have been dealt with above; what remains is varUInt64, the
    // floating types and dates.
    if (IsNumberLike(m_type)) {
        Currency value;
        if (!Currency::TryFromDouble(ToDouble(), value))
            RaiseOverflow(m_type, varCurrency);
        return value;
    }
    ThrowCast(varCurrency);
}

TDateTime Variant::ToDateTime() const
{
    if (IsArray())
        ThrowCast(varDate);
    if (m_type == varDate)
        return m_value.value<TDateTime>();
    if (IsStringType(m_type)) {
        TDateTime value;
        if (TryStrToDateTime(ToString(), value))
            return value;
        ThrowCast(varDate);
    }
    if (m_type == varEmpty || IsNumberLike(m_type))
        return TDateTime(ToDouble());
    ThrowCast(varDate);
}

// The encoding depends on the type: a varString returns its stored bytes, everything else the
// UTF-8 form of its text. The letter é is one byte in the first case and two in the second.
QByteArray Variant::ToByteArray() const
{
    if (m_type == varString)
        return m_value.toByteArray();
    return ToString().toUtf8();
}

// Answers a reference into the payload, not a copy, so it must not be used after this variant is
// changed or destroyed. The cast relies on array variants holding exactly a VariantList, as
// VarArrayOf and VarArrayCreate store it.
const QList<Variant> &Variant::Elements() const
{
    if (!IsArray())
        RaiseInvalidOperation();
    return *static_cast<const VariantList *>(m_value.constData());
}

int Variant::LowBound() const
{
    // Called only for its check: it raises when this is not an array.
    Elements();
    return m_lowBound;
}

int Variant::HighBound() const
{
    // An empty array gives the low bound minus one, so a loop from LowBound to HighBound runs zero
    // times. Three elements from low bound 1 give 3.
    return m_lowBound + int(Elements().size()) - 1;
}

const Variant &Variant::operator[](int index) const
{
    const VariantList &elements = Elements();
    // Turns the caller's index into a list position: with low bound 3, index 5 is position 2. The
    // index is widened before the subtraction.
    const qsizetype position = qsizetype(index) - m_lowBound;
    if (position < 0 || position >= elements.size())
        throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
    return elements[position];
}

void Variant::SetElement(int index, const Variant &value)
{
    // Same index rule as operator[]. The value is stored as it is, without conversion to the
    // element type in the array's tag. Access through data() detaches a shared payload, so other
    // copies of the array keep their old element.
    const qsizetype position = qsizetype(index) - m_lowBound;
    if (position < 0 || position >= Elements().size())
        throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
    (*static_cast<VariantList *>(m_value.data()))[position] = value;
}

Variant VarArrayOf(const QList<Variant> &values)
{
    Variant v;
    v.m_type = varArray | varVariant;
    v.m_value = QVariant::fromValue(VariantList(values));
    v.m_lowBound = 0;
    return v;
}

Variant VarArrayCreate(int lowBound, int highBound, TVarType elementType)
{
    // A high bound one below the low bound is allowed and makes an empty array; anything lower
    // raises. The upper limit allows at most 2^24 elements. The arithmetic is 64-bit because the
    // distance between two int bounds can exceed an int.
    if (qint64(highBound) < qint64(lowBound) - 1 || qint64(highBound) - lowBound >= (qint64(1) << 24))
        throw EVariantError(QStringLiteral("Variant array bounds error"));
    Variant v;
    v.m_type = varArray | (elementType & varTypeMask);
    // The elements start as Empty whatever the element type is. Bounds 1 and 3 give three of them.
    v.m_value = QVariant::fromValue(VariantList(qsizetype(qint64(highBound) - lowBound + 1)));
    v.m_lowBound = lowBound;
    return v;
}

int VarArrayDimCount(const Variant &v)
{
    return v.IsArray() ? 1 : 0;
}

namespace {

// Arrays have exactly one dimension, numbered 1. A variant that is no array is reported first,
// whatever dimension was asked for.
void CheckDimension(const Variant &v, int dim)
{
    if (!v.IsArray())
        throw EVariantError(QStringLiteral("Invalid variant operation"));
    if (dim != 1)
        throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
}

} // namespace

int VarArrayLowBound(const Variant &v, int dim)
{
    CheckDimension(v, dim);
    return v.LowBound();
}

int VarArrayHighBound(const Variant &v, int dim)
{
    CheckDimension(v, dim);
    return v.HighBound();
}

Variant VarArrayGet(const Variant &v, int index)
{
    return v[index];
}

void VarArrayPut(Variant &v, const Variant &value, int index)
{
    v.SetElement(index, value);
}

bool VarIsNumeric(const Variant &v)
{
    return IsIntegerType(v.VarType()) || IsFloatType(v.VarType()) || v.VarType() == varUInt64
        || v.VarType() == varCurrency;
}

bool VarIsStr(const Variant &v)
{
    return IsStringType(v.VarType());
}

bool VarIsOrdinal(const Variant &v)
{
    return IsIntegerType(v.VarType()) || v.VarType() == varUInt64 || v.VarType() == varBoolean;
}

// Currency answers true here and in VarIsNumeric; a date answers true only here.
bool VarIsFloat(const Variant &v)
{
    return IsFloatType(v.VarType()) || v.VarType() == varCurrency || v.VarType() == varDate;
}

QString VarTypeAsText(TVarType type)
{
    QString name;
    switch (type & varTypeMask) {
    case varEmpty: name = QStringLiteral("Empty"); break;
    case varNull: name = QStringLiteral("Null"); break;
    case varSmallint: name = QStringLiteral("Smallint"); break;
    case varInteger: name = QStringLiteral("Integer"); break;
    case varSingle: name = QStringLiteral("Single"); break;
    case varDouble: name = QStringLiteral("Double"); break;
    case varCurrency: name = QStringLiteral("Currency"); break;
    case varDate: name = QStringLiteral("Date"); break;
    case varOleStr: name = QStringLiteral("OleStr"); break;
    case varDispatch: name = QStringLiteral("Dispatch"); break;
    case varError: name = QStringLiteral("Error"); break;
    case varBoolean: name = QStringLiteral("Boolean"); break;
    case varVariant: name = QStringLiteral("Variant"); break;
    case varUnknown: name = QStringLiteral("Unknown"); break;
    case varShortInt: name = QStringLiteral("ShortInt"); break;
    case varByte: name = QStringLiteral("Byte"); break;
    case varWord: name = QStringLiteral("Word"); break;
    case varLongWord: name = QStringLiteral("Cardinal"); break;
    case varInt64: name = QStringLiteral("Int64"); break;
    case varUInt64: name = QStringLiteral("UInt64"); break;
    case varString: name = QStringLiteral("String"); break;
    case varUString: name = QStringLiteral("UnicodeString"); break;
    // A code without a name is shown as a dollar sign and at least four upper-case hex digits, for
    // example $001A, so error messages can still name it.
    default: name = QStringLiteral("$%1").arg(type & varTypeMask, 4, 16, QChar(u'0')).toUpper(); break;
    }
    return (type & varArray) ? QStringLiteral("Array ") + name : name;
}

QString VarToStr(const Variant &v)
{
    return v.IsNull() ? QString() : v.ToString();
}

// Both Null and Empty give the default, but a string of length zero is a value and is returned as
// it is.
QString VarToStrDef(const Variant &v, const QString &defaultValue)
{
    return v.IsNull() || v.IsEmpty() ? defaultValue : v.ToString();
}

Variant VarAsType(const Variant &v, TVarType type)
{
    // Null stays Null for every target, even one the switch below would reject.
    if (v.IsNull())
        return v;
    switch (type) {
    case varEmpty: return Variant();
    case varSmallint: return Variant(qint16(v.ToInteger()));
    case varInteger: return Variant(v.ToInteger());
    case varSingle: return Variant(float(v.ToDouble()));
    case varDouble: return Variant(v.ToDouble());
    case varCurrency: return Variant(v.ToCurrency());
    case varDate: return Variant(v.ToDateTime());
    case varOleStr:
    case varUString: return Variant(v.ToString());
    case varString: return Variant(StringToWindows1252(v.ToString()));
    case varBoolean: return Variant(v.ToBoolean());
    case varShortInt: return Variant(qint8(v.ToInteger()));
    case varByte: return Variant(quint8(v.ToInteger()));
    case varWord: return Variant(quint16(v.ToInteger()));
    // Goes through ToInt64 because values above 2147483647 are valid for this type but would
    // overflow in ToInteger.
    case varLongWord: return Variant(quint32(v.ToInt64()));
    case varInt64: return Variant(qint64(v.ToInt64()));
    case varVariant: return v;
    default:
        throw EVariantError(QStringLiteral("Invalid variant type conversion"));
    }
}

// --- comparison and arithmetic ----------------------------------------------------------

namespace {

// How two non-null scalar variants are brought to a common type.
enum class Common { Text, Integer, Money, Float };

// The tests run from narrow to wide, and the first that fits both operands wins. Two texts stay
// text, so "10" sorts before "9"; a text with a number gives Float, so "10" compares above 9.
// Empty fits text as well as integers and adapts to the other side; two Empties count as text.
Common CommonType(const Variant &a, const Variant &b)
{
    const TVarType ta = a.VarType();
    const TVarType tb = b.VarType();
    const bool textA = IsStringType(ta) || ta == varEmpty;
    const bool textB = IsStringType(tb) || tb == varEmpty;
    if (textA && textB)
        return Common::Text;
    auto integral = [](TVarType t) { return IsIntegerType(t) || t == varBoolean || t == varEmpty; };
    if (integral(ta) && integral(tb))
        return Common::Integer;
    auto money = [&](TVarType t) { return t == varCurrency || integral(t); };
    if (money(ta) && money(tb))
        return Common::Money;
    return Common::Float;
}

std::partial_ordering CompareScalars(const Variant &a, const Variant &b)
{
    if (a.IsArray() || b.IsArray())
        RaiseInvalidOperation();
    // Null equals Null and sorts before everything else. This must come before CommonType, since
    // the conversions raise for Null.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? std::partial_ordering::equivalent
            : a.IsNull()              ? std::partial_ordering::less
                                      : std::partial_ordering::greater;
    if (a.VarType() == varUInt64 || b.VarType() == varUInt64) {
        // Two unsigned values are compared exactly; as Float they could look equal above 2^53. An
        // unsigned value with any other type goes on to the Float case.
        if (a.VarType() == b.VarType())
            return a.ToQVariant().toULongLong() <=> b.ToQVariant().toULongLong();
    }
    switch (CommonType(a, b)) {
    case Common::Text: {
        const int c = a.ToString().compare(b.ToString(), Qt::CaseSensitive);
        return c < 0 ? std::partial_ordering::less : c > 0 ? std::partial_ordering::greater
                                                           : std::partial_ordering::equivalent;
    }
    case Common::Integer:
        return a.ToInt64() <=> b.ToInt64();
    case Common::Money:
        return a.ToCurrency() <=> b.ToCurrency();
    case Common::Float:
        return a.ToDouble() <=> b.ToDouble();
    }
    return std::partial_ordering::unordered;
}

TVarType IntegerResultType(int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max() ? varInteger
                                                                                                  : varInt64;
}

// Picks the smallest of the two result types: 2147483647 + 1 becomes a varInt64 holding 2147483648
// and does not wrap.
Variant IntegerResult(int64_t value)
{
    if (IntegerResultType(value) == varInteger)
        return Variant(int(value));
    return Variant(qint64(value));
}

enum class Operation { Add, Subtract, Multiply };

Variant Arithmetic(const Variant &a, const Variant &b, Operation op)
{
    if (a.IsArray() || b.IsArray())
        RaiseInvalidOperation();
    if (a.IsNull() || b.IsNull())
        return Null();
    const Common common = CommonType(a, b);
    // Only addition joins text. Subtracting or multiplying two texts goes on to the double code
    // below, so "3" - "1" gives the number 2.
    if (common == Common::Text && op == Operation::Add)
        return Variant(a.ToString() + b.ToString());
    if (common == Common::Integer) {
        const int64_t x = a.ToInt64();
        const int64_t y = b.ToInt64();
        int64_t result = 0;
        const bool overflow = op == Operation::Add        ? __builtin_add_overflow(x, y, &result)
                              : op == Operation::Subtract ? __builtin_sub_overflow(x, y, &result)
                                                          : __builtin_mul_overflow(x, y, &result);
        // On overflow nothing is returned here; control drops to the double calculation below,
        // which gives an approximate result instead of a wrapped one.
        if (!overflow)
            return IntegerResult(result);
    } else if (common == Common::Money) {
        const Currency x = a.ToCurrency();
        const Currency y = b.ToCurrency();
        return Variant(op == Operation::Add ? x + y : op == Operation::Subtract ? x - y : x * y);
    }
    const double x = a.ToDouble();
    const double y = b.ToDouble();
    const double result = op == Operation::Add ? x + y : op == Operation::Subtract ? x - y : x * y;
    // A date plus or minus a number stays a date; the difference of two dates is a number.
    const bool dateA = a.VarType() == varDate;
    const bool dateB = b.VarType() == varDate;
    // A number minus a date, and any product with a date, is a plain double.
    if (op != Operation::Multiply && (dateA != dateB) && (dateA || op == Operation::Add))
        return Variant(TDateTime(result));
    return Variant(result);
}

} // namespace

bool operator==(const Variant &a, const Variant &b)
{
    // Null is settled before CompareScalars, which rejects arrays first: an array == Null is
    // simply false, whereas <=> raises for the same pair.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    return CompareScalars(a, b) == std::partial_ordering::equivalent;
}

std::partial_ordering operator<=>(const Variant &a, const Variant &b)
{
    return CompareScalars(a, b);
}

Variant operator+(const Variant &a, const Variant &b)
{
    return Arithmetic(a, b, Operation::Add);
}

Variant operator-(const Variant &a, const Variant &b)
{
    return Arithmetic(a, b, Operation::Subtract);
}

Variant operator*(const Variant &a, const Variant &b)
{
    return Arithmetic(a, b, Operation::Multiply);
}

Variant operator/(const Variant &a, const Variant &b)
{
    if (a.IsArray() || b.IsArray())
        RaiseInvalidOperation();
    if (a.IsNull() || b.IsNull())
        return Null();
    // Division is done in double for every type, so 7 / 2 gives 3.5 and 6 / 3 gives a double 2. An
    // Empty divisor converts to 0 and raises like a zero, but Null on either side has already
    // given Null above.
    const double divisor = b.ToDouble();
    if (divisor == 0.0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    return Variant(a.ToDouble() / divisor);
}
