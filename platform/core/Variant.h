#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <compare>
#include <concepts>
#include <cstdint>
#include <initializer_list>

// Delphi's variant type codes (VarType). An array is varArray | element type.
using TVarType = uint16_t;
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
constexpr TVarType varString = 0x0100;  // 8-bit text: a QByteArray
constexpr TVarType varUString = 0x0102; // UTF-16 text: a QString
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;

// Raised when a variant cannot be converted to the type asked for, and when a converted
// value does not fit.
ORVANTA_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
ORVANTA_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
ORVANTA_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)

// Delphi's Variant: Unassigned, Null or a value of one of Delphi's variant types. Unlike
// a bare QVariant it keeps Null apart from "" and 0: converting Null to a string, number,
// date or Boolean raises EVariantTypeCastError ("Could not convert variant of type (Null)
// into type (Integer)"); VarToStr(Null) is "". Unassigned converts to 0, "", False as in
// Delphi.
//
// Conversions follow Delphi: numbers to text with FloatToStr/CurrToStr, dates with
// DateTimeToStr, Booleans as "True"/"False"; text to numbers as StrToFloat does (the
// process-wide FormatSettings), text to Boolean accepting "True"/"False" and numbers;
// floating values to integers rounded half to even; True is -1 as a number.
class Variant
{
public:
    // Unassigned.
    Variant() = default;

    Variant(bool value);
    // Integers keep their Delphi type: int8_t is varShortInt, int16_t varSmallint,
    // int varInteger, int64_t varInt64, and the unsigned ones varByte, varWord,
    // varLongWord, varUInt64. Character types are text.
    template<std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t>
                 && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>
                 && !std::same_as<T, wchar_t>)
    Variant(T value)
    {
        if constexpr (std::same_as<T, signed char>)
            SetInteger(value, varShortInt);
        else if constexpr (std::same_as<T, unsigned char>)
            SetInteger(value, varByte);
        else if constexpr (std::is_signed_v<T> && sizeof(T) == 2)
            SetInteger(value, varSmallint);
        else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 2)
            SetInteger(value, varWord);
        else if constexpr (std::is_signed_v<T> && sizeof(T) == 4)
            SetInteger(value, varInteger);
        else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 4)
            SetInteger(value, varLongWord);
        else if constexpr (std::is_signed_v<T>)
            SetInteger(static_cast<int64_t>(value), varInt64);
        else
            SetUInt64(static_cast<uint64_t>(value));
    }
    Variant(float value);
    Variant(double value);
    Variant(Currency value);
    Variant(TDateTime value);
    Variant(const QString &value);
    Variant(const char *utf8);
    Variant(QChar value);
    Variant(char latin1) : Variant(QChar::fromLatin1(latin1)) {}
    Variant(char16_t value) : Variant(QChar(value)) {}
    // 8-bit text (varString), taken as Windows-1252 when converted to a QString.
    Variant(const QByteArray &value);

    // A QVariant from Qt or a driver: invalid is Unassigned, nullptr (or a null QVariant of
    // a value type) is Null; QDate, QTime and QDateTime become a date (wall-clock fields).
    static Variant FromQVariant(const QVariant &value);
    // The held value as a QVariant: Unassigned is invalid, Null holds nullptr, a date a
    // TDateTime, money a Currency, an array a QVariantList.
    QVariant ToQVariant() const;

    TVarType VarType() const { return m_type; }
    bool IsEmpty() const { return m_type == varEmpty; }
    bool IsNull() const { return m_type == varNull; }
    bool IsArray() const { return (m_type & varArray) != 0; }
    // Unassigned, or a string variant that is empty.
    bool IsEmptyOrBlankString() const;

    // Conversions in Delphi's manner; see the class comment. They raise
    // EVariantTypeCastError for Null and for text that does not convert, and
    // EVariantOverflowError when the value does not fit.
    QString ToString() const;
    int ToInteger() const;
    int64_t ToInt64() const;
    double ToDouble() const;
    bool ToBoolean() const;
    Currency ToCurrency() const;
    TDateTime ToDateTime() const;
    // The bytes of an 8-bit string, or a UTF-16 string as UTF-8; other values by their text.
    QByteArray ToByteArray() const;

    // Array access (one dimension). Index errors raise EVariantBadIndexError; using a
    // non-array as an array raises EVariantError.
    int LowBound() const;
    int HighBound() const;
    const Variant &operator[](int index) const;
    void SetElement(int index, const Variant &value);
    const QList<Variant> &Elements() const;

    // Equality as Delphi compares variants: Null equals Null and nothing else; Unassigned
    // equals Unassigned, 0 and ""; text with a number compares as numbers (text that is no
    // number raises); text with text is case-sensitive.
    friend bool operator==(const Variant &a, const Variant &b);
    // Ordering: Null before everything else, then as for equality. Arrays do not compare.
    friend std::partial_ordering operator<=>(const Variant &a, const Variant &b);

    // Delphi's variant arithmetic: Null propagates, text + text concatenates, otherwise
    // numbers (integers stay integers while they fit, money stays money, a date plus a
    // number stays a date).
    friend Variant operator+(const Variant &a, const Variant &b);
    friend Variant operator-(const Variant &a, const Variant &b);
    friend Variant operator*(const Variant &a, const Variant &b);
    // Always a floating result; a division by zero raises EZeroDivide.
    friend Variant operator/(const Variant &a, const Variant &b);
    Variant &operator+=(const Variant &other) { return *this = *this + other; }

private:
    friend Variant Null();
    friend Variant VarArrayCreate(int lowBound, int highBound, TVarType elementType);
    friend Variant VarArrayOf(const QList<Variant> &values);

    void SetInteger(int64_t value, TVarType type);
    void SetUInt64(uint64_t value);
    [[noreturn]] void ThrowCast(TVarType target) const;

    TVarType m_type = varEmpty;
    QVariant m_value;
    int m_lowBound = 0;
};

Q_DECLARE_METATYPE(Variant)

// The two states without a value.
Variant Null();
inline Variant Unassigned() { return Variant(); }

// Delphi's variant functions.
inline TVarType VarType(const Variant &v) { return v.VarType(); }
inline bool VarIsEmpty(const Variant &v) { return v.IsEmpty(); }
inline bool VarIsNull(const Variant &v) { return v.IsNull(); }
// Unassigned (Delphi's VarIsClear, for the types this system holds).
inline bool VarIsClear(const Variant &v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant &v) { return v.IsArray(); }
// Null or Unassigned.
inline bool VarIsEmptyOrNull(const Variant &v) { return v.IsEmpty() || v.IsNull(); }
bool VarIsNumeric(const Variant &v);
bool VarIsStr(const Variant &v);
bool VarIsOrdinal(const Variant &v);
bool VarIsFloat(const Variant &v);
// Delphi's names of the type codes: "Empty", "Null", "Integer", "UnicodeString",
// "Array Variant" ...
QString VarTypeAsText(TVarType type);
// Null and Unassigned give ""; anything else its text.
QString VarToStr(const Variant &v);
// Null and Unassigned give the default.
QString VarToStrDef(const Variant &v, const QString &defaultValue);
// Converts to the given type code (a scalar type), raising as the conversions do;
// Null stays Null.
Variant VarAsType(const Variant &v, TVarType type);

// Variant arrays. VarArrayOf gives the bounds 0 .. n-1 and element type varVariant.
Variant VarArrayOf(const QList<Variant> &values);
inline Variant VarArrayOf(std::initializer_list<Variant> values) { return VarArrayOf(QList<Variant>(values)); }
// A one-dimensional array of Unassigned elements; raises EVariantError when the high
// bound is below the low bound - 1 or the array would exceed 2^24 elements.
Variant VarArrayCreate(int lowBound, int highBound, TVarType elementType = varVariant);
// Only one dimension exists: dim 1; any other raises EVariantBadIndexError.
int VarArrayDimCount(const Variant &v);
int VarArrayLowBound(const Variant &v, int dim = 1);
int VarArrayHighBound(const Variant &v, int dim = 1);
Variant VarArrayGet(const Variant &v, int index);
void VarArrayPut(Variant &v, const Variant &value, int index);
