#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Object.h"
#include "platform/core/Variant.h"

#include <QChar>
#include <QString>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

// The kinds of a typed value in an argument list ("array of const"), with Delphi's
// numbering 0 .. 17.
enum class TVarRecType : uint8_t {
    vtInteger,
    vtBoolean,
    vtChar,
    vtExtended,
    vtString,
    vtPointer,
    vtPChar,
    vtObject,
    vtClass,
    vtWideChar,
    vtPWideChar,
    vtAnsiString,
    vtCurrency,
    vtVariant,
    vtInterface,
    vtWideString,
    vtInt64,
    vtUnicodeString,
};

// The kind's name as Delphi spells it: "vtInteger", "vtUnicodeString" ...
QString VarRecTypeName(TVarRecType type);

// One typed value of an argument list, as Delphi passes "array of const": integers up to
// 32 bits are vtInteger, wider and unsigned 32-bit ones vtInt64, floating values and dates
// vtExtended, money vtCurrency, QString and string literals vtUnicodeString, a const
// char* vtPChar (UTF-8), QByteArray vtAnsiString (Windows-1252), QChar vtWideChar, char
// vtChar, bool vtBoolean, a TObject* vtObject, other pointers vtPointer, a Variant vtVariant.
class TVarRec
{
public:
    TVarRec(bool value) : m_type(TVarRecType::vtBoolean), m_int(value) {}
    template<std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>)
    TVarRec(T value)
        : m_type((std::is_signed_v<T> && sizeof(T) <= 4) || sizeof(T) < 4 ? TVarRecType::vtInteger
                                                                         : TVarRecType::vtInt64)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
            // Delphi passes a UInt64 as vtInt64; values above the signed range keep
            // their bits, as there.
            m_int = static_cast<int64_t>(value);
        } else {
            m_int = value;
        }
    }
    TVarRec(char value) : m_type(TVarRecType::vtChar), m_text(QChar::fromLatin1(value)) {}
    TVarRec(QChar value) : m_type(TVarRecType::vtWideChar), m_text(value) {}
    TVarRec(char16_t value) : TVarRec(QChar(value)) {}
    TVarRec(double value) : m_type(TVarRecType::vtExtended), m_float(value) {}
    TVarRec(float value) : TVarRec(double(value)) {}
    TVarRec(TDateTime value) : TVarRec(value.Value()) {}
    TVarRec(Currency value) : m_type(TVarRecType::vtCurrency), m_int(value.Units()) {}
    TVarRec(const QString &value) : m_type(TVarRecType::vtUnicodeString), m_text(value) {}
    TVarRec(const char *utf8);
    TVarRec(const QByteArray &value);
    TVarRec(const Variant &value);
    TVarRec(const TObject *object) : m_type(TVarRecType::vtObject), m_pointer(object) {}
    TVarRec(std::nullptr_t) : m_type(TVarRecType::vtPointer) {}
    template<typename T>
        requires(!std::is_base_of_v<TObject, T> && !std::same_as<std::remove_cv_t<T>, char>)
    TVarRec(T *pointer) : m_type(TVarRecType::vtPointer), m_pointer(pointer)
    {
    }

    TVarRecType VType() const { return m_type; }
    // The integer of vtInteger, vtInt64 and vtBoolean (0/1), the units of vtCurrency.
    int64_t IntValue() const { return m_int; }
    double FloatValue() const { return m_float; }
    // The text of the string and character kinds.
    const QString &TextValue() const { return m_text; }
    const void *PointerValue() const { return m_pointer; }
    const Variant &VariantValue() const { return m_variant; }
    Currency CurrencyValue() const { return Currency::FromUnits(m_int); }

private:
    TVarRecType m_type;
    int64_t m_int = 0;
    double m_float = 0.0;
    const void *m_pointer = nullptr;
    QString m_text;
    Variant m_variant;
};

using TVarRecs = std::vector<TVarRec>;

// Delphi's Format: "%" ["-"] [index ":"] ["-"] [width] ["." precision] type, where index,
// width and precision may be "*" (taken from the next integer argument) and type is one of
//   d  decimal integer (precision: minimum digits, zero-padded)
//   u  unsigned decimal (a negative integer as its 32- or 64-bit two's complement)
//   x  hexadecimal, upper case (precision: minimum digits)
//   e  scientific, precision digits in total (default 15), "E+000" style exponent
//   f  fixed, precision decimals (default 2)
//   g  general, precision significant digits (default 15)
//   n  like f with thousand separators
//   m  money in the settings' currency format (precision default CurrencyDecimals)
//   s  text (a character, string, or a Variant's text)
//   p  pointer as 16 hexadecimal digits
// and "%%" is a percent sign. Floating values round half away from zero on their decimal
// digits, after being taken at 15 significant digits: 0.125 and 2.675 with two decimals
// give "0.13" and "2.68". A type the argument does not have raises EConvertError
// "Format '<format>' invalid or incompatible with argument" (followed by the argument's
// kind); a missing argument raises EConvertError "No argument for format '<format>'".
QString Format(const QString &format, std::initializer_list<TVarRec> args);
QString Format(const QString &format, std::initializer_list<TVarRec> args,
               const TFormatSettings &settings);
QString Format(const QString &format, const TVarRecs &args);
QString Format(const QString &format, const TVarRecs &args, const TFormatSettings &settings);

// Delphi's FormatFloat: up to three sections separated by ";" (positive; negative; zero),
// each with "0" (digit), "#" (optional digit), "." (decimal separator), "," (thousand
// separators), "E+", "E-", "e+", "e-" (scientific, followed by "0"s for the exponent
// digits), quoted literals '...' and "...", other characters copied. An empty format
// gives FloatToStr's text. Rounds half away from zero as Format does.
QString FormatFloat(const QString &format, double value);
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings);
// FormatFloat over money, exact to four decimals.
QString FormatCurr(const QString &format, Currency value);
QString FormatCurr(const QString &format, Currency value, const TFormatSettings &settings);

// Delphi's FormatDateTime:
//   c       ShortDateFormat, then LongTimeFormat unless the time is 00:00:00
//   d dd ddd dddd   day, two-digit day, short and long day name
//   ddddd dddddd    ShortDateFormat, LongDateFormat
//   m mm mmm mmmm   month, two-digit month, short and long month name; m and mm right
//                   after h or hh (literals between allowed) are minutes
//   yy yyyy         two- and four-digit year
//   h hh n nn s ss  hour, minute, second; z zzz milliseconds
//   t tt            ShortTimeFormat, LongTimeFormat
//   am/pm a/p ampm  twelve-hour clock for the preceding h, with the marker
//   / :             DateSeparator, TimeSeparator
//   '...' "..."     literal text
// An empty format is "c". Letters are case-insensitive, as in Delphi.
QString FormatDateTime(const QString &format, TDateTime value);
QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings);
