#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

#include <QString>

#include <cstdint>

// Delphi's conversions between text and numbers, money, dates and Booleans. Without a
// TFormatSettings they use the process-wide FormatSettings(). The raising forms
// raise EConvertError with Delphi's texts ("'abc' is not a valid integer value",
// "'x' is not a valid floating point value", "'x' is not a valid date", "... time",
// "... date and time", "'x' is not a valid boolean value"); the Def forms return the
// default instead, the Try forms false.

// --- integers -------------------------------------------------------------------------

QString IntToStr(int64_t value);
QString UIntToStr(uint64_t value);
// Upper-case hexadecimal with at least `digits` digits; a negative value as its 64-bit
// two's complement (32-bit for values that fit an int when digits <= 8, as Delphi's
// Integer overload).
QString IntToHex(int64_t value, int digits);

// Text to integer as Delphi's Val: leading blanks allowed, an optional sign, decimal
// digits or a hexadecimal number after "$", "0x" or "0X"; nothing after the digits; the
// value must fit (int: 32-bit, Int64: 64-bit).
int StrToInt(const QString &text);
int StrToIntDef(const QString &text, int defaultValue);
bool TryStrToInt(const QString &text, int &value);
int64_t StrToInt64(const QString &text);
int64_t StrToInt64Def(const QString &text, int64_t defaultValue);
bool TryStrToInt64(const QString &text, int64_t &value);

// --- floating values and money ----------------------------------------------------------

// Delphi's FloatToStrF formats.
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Text to floating value: blanks around allowed, an optional sign, digits with the
// settings' decimal separator, an optional exponent "E[+-]digits". No thousand separators.
double StrToFloat(const QString &text, const TFormatSettings &settings = FormatSettings());
double StrToFloatDef(const QString &text, double defaultValue,
                     const TFormatSettings &settings = FormatSettings());
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings = FormatSettings());

// Delphi's FloatToStr: general format with 15 significant digits ("0.3" for 0.1 + 0.2,
// "1E20", "1.5E-7"; "NAN", "INF", "-INF").
QString FloatToStr(double value, const TFormatSettings &settings = FormatSettings());
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &settings = FormatSettings());

// Money as text: up to four decimals without trailing zeros ("1.5", "-0.0001", "3").
QString CurrToStr(Currency value, const TFormatSettings &settings = FormatSettings());
QString CurrToStrF(Currency value, TFloatFormat format, int digits,
                   const TFormatSettings &settings = FormatSettings());
// Text to money: as StrToFloat, but exact in decimal (more than four decimals round half
// to even).
Currency StrToCurr(const QString &text, const TFormatSettings &settings = FormatSettings());
Currency StrToCurrDef(const QString &text, Currency defaultValue,
                      const TFormatSettings &settings = FormatSettings());
bool TryStrToCurr(const QString &text, Currency &value, const TFormatSettings &settings = FormatSettings());

// --- dates and times --------------------------------------------------------------------

// ShortDateFormat; LongTimeFormat; ShortDateFormat and LongTimeFormat with the time left
// out at midnight.
QString DateToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
QString DateTimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());

// Text to date as Delphi reads it: up to three numbers separated by the DateSeparator (or
// blanks), in the order of ShortDateFormat (day, month, year or its permutation); two
// numbers are day and month (or month and day) of the current year; a year of one or two
// digits is placed by TwoDigitYearCenturyWindow. Times: the hour, then optionally minutes,
// seconds and milliseconds separated by TimeSeparator (DecimalSeparator before the
// milliseconds), with an optional AM/PM marker before or after (hour 1 to 12 with it).
// Date and time: the date, blanks, the time.
TDateTime StrToDate(const QString &text, const TFormatSettings &settings = FormatSettings());
TDateTime StrToDateDef(const QString &text, TDateTime defaultValue,
                       const TFormatSettings &settings = FormatSettings());
bool TryStrToDate(const QString &text, TDateTime &value, const TFormatSettings &settings = FormatSettings());
TDateTime StrToTime(const QString &text, const TFormatSettings &settings = FormatSettings());
TDateTime StrToTimeDef(const QString &text, TDateTime defaultValue,
                       const TFormatSettings &settings = FormatSettings());
bool TryStrToTime(const QString &text, TDateTime &value, const TFormatSettings &settings = FormatSettings());
TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings = FormatSettings());
TDateTime StrToDateTimeDef(const QString &text, TDateTime defaultValue,
                           const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTime(const QString &text, TDateTime &value,
                      const TFormatSettings &settings = FormatSettings());

// --- Booleans ---------------------------------------------------------------------------

// "-1"/"0" (Delphi's default), or "True"/"False" with useBoolStrs.
QString BoolToStr(bool value, bool useBoolStrs = false);
// "True"/"False" (any case) and numbers (zero is false, any other number true).
bool StrToBool(const QString &text);
bool StrToBoolDef(const QString &text, bool defaultValue);
bool TryStrToBool(const QString &text, bool &value);

// --- 8-bit text ---------------------------------------------------------------------------

// The original's 8-bit strings are Windows-1252. Characters outside it become "?".
QString Windows1252ToString(const QByteArray &bytes);
QByteArray StringToWindows1252(const QString &text);
