#pragma once

// Decimal digits of numbers and their layout as Delphi's text formatting lays them out.
// Shared by Format, FormatFloat, FloatToStr and Currency; not part of the public surface.

#include "platform/core/Conversions.h"
#include "platform/core/Currency.h"
#include "platform/core/FormatSettings.h"

#include <QString>

#include <string>

namespace FormatDigits {

// A number as decimal digits: value = 0.d1 d2 d3 ... x 10^exponent, no leading or
// trailing zeros in `digits` (empty for zero).
struct TDecimal
{
    enum class Kind { Finite, NaN, PositiveInfinity, NegativeInfinity };
    Kind kind = Kind::Finite;
    bool negative = false;
    std::string digits;
    int exponent = 0;

    // A double taken at `significant` decimal digits (correctly rounded from its binary
    // value), which is the decimal expansion every formatting starts from.
    static TDecimal FromDouble(double value, int significant = 15);
    // Money, exact.
    static TDecimal FromCurrency(Currency value);

    bool IsFinite() const { return kind == Kind::Finite; }
    bool IsZero() const { return digits.empty(); }

    // Keeps at most `decimals` digits after the point / `count` significant digits,
    // rounding half away from zero.
    void RoundToDecimals(int decimals);
    void RoundToSignificant(int count);
    // Keeps at most `decimals` digits after the point, rounding half to even.
    void RoundToDecimalsHalfEven(int decimals);

    // The digits before the point ("" for none) and the first `count` after it, zero-padded.
    std::string IntegralDigits() const;
    std::string FractionDigits(int count) const;

private:
    void RoundAt(int keep, bool halfEven);
};

// The text of "NAN", "INF", "-INF".
QString SpecialText(const TDecimal &value);

// Delphi's FloatToText: the number laid out in one of the five formats.
QString FloatToText(TDecimal value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &settings);

// Delphi's FloatToTextFmt: the number laid out by a FormatFloat pattern.
QString FloatToTextFmt(const TDecimal &value, const QString &format, const TFormatSettings &settings);

} // namespace FormatDigits
