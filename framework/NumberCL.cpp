#include "framework/NumberCL.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <cmath>

namespace {

const QString IntegerOverflow = QStringLiteral("Integer overflow");

bool IsStringVariant(const Variant &value)
{
    const TVarType type = value.VarType() & varTypeMask;
    return type == varString || type == varUString || type == varOleStr;
}

} // namespace

int64_t TInteger::Round(double X)
{
    // 2^63, the first double beyond the 64-bit range.
    constexpr double Limit = 9223372036854775808.0;
    if (std::isnan(X) || X >= Limit || X < -Limit)
        throw EIntOverflow(IntegerOverflow);
    if (X < 0)
        return static_cast<int64_t>(std::trunc(X));
    const double whole = std::floor(X);
    const int64_t result = static_cast<int64_t>(whole);
    return X - whole >= 0.5 ? result + 1 : result;
}

int TInteger::VarToIntDef(const Variant &AValue, int ADefaultValue)
{
    if (AValue.IsNull())
        return ADefaultValue;
    if (IsStringVariant(AValue) && AValue.IsEmptyOrBlankString())
        return ADefaultValue;
    try {
        return AValue.ToInteger();
    } catch (const Exception &) {
        return ADefaultValue;
    }
}

bool TInteger::VarToBoolDef(const Variant &AValue, bool ADefaultValue)
{
    return (VarToIntDef(AValue, ADefaultValue ? 1 : 0) & 0xFF) != 0;
}

int TInteger::IncR(int &X, int N)
{
    const int before = X;
    int sum = 0;
    if (__builtin_add_overflow(X, N, &sum))
        throw EIntOverflow(IntegerOverflow);
    X = sum;
    return before;
}

int TInteger::Max(int Value, int AMax)
{
    return Value < AMax ? Value : AMax;
}

int TInteger::NegAsZero(int AValue)
{
    return AValue < 0 ? 0 : AValue;
}

Currency TFloat::Round(Currency AValue, int ADecimales)
{
    // Dropping the last (4 - ADecimales) of the amount's ten-thousandths, halves away from
    // zero: the same as t = (10^d * v +- 5000) / 10000 taken toward zero, then t / 10^d.
    const int dropped = 4 - ADecimales;
    if (dropped <= 0)
        return AValue;
    if (dropped > 18)
        return Currency();
    __int128 step = 1;
    for (int i = 0; i < dropped; ++i)
        step *= 10;
    const __int128 v = AValue.Units();
    const __int128 t = v >= 0 ? (v + step / 2) / step : (v - step / 2) / step;
    const __int128 units = t * step;
    if (units > INT64_MAX || units < INT64_MIN)
        throw EIntOverflow(IntegerOverflow);
    return Currency::FromUnits(static_cast<int64_t>(units));
}

double TFloat::VarToFloatDef(const Variant &AValue, double ADefaultValue)
{
    if (AValue.IsNull())
        return ADefaultValue;
    try {
        return AValue.ToDouble();
    } catch (const Exception &) {
        return ADefaultValue;
    }
}
