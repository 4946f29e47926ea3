#include "platform/core/Currency.h"

#include "platform/core/Exception.h"
#include "platform/core/Format_Digits.h"

#include <QString>

#include <cmath>

namespace {

[[noreturn]] void RaiseOverflow()
{
    throw EIntOverflow(QStringLiteral("Currency value out of range"));
}

int64_t Checked(__int128 units)
{
    if (units > INT64_MAX || units < INT64_MIN)
        RaiseOverflow();
    return int64_t(units);
}

// numerator / denominator rounded half to even.
__int128 DivideHalfEven(__int128 numerator, __int128 denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    __int128 quotient = numerator / denominator;
    const __int128 remainder = numerator % denominator;
    const __int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

} // namespace

Currency Currency::FromInteger(int64_t value)
{
    return FromUnits(Checked(__int128(value) * Scale));
}

bool Currency::TryFromDouble(double value, Currency &result)
{
    if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.5808)
        return false;
    FormatDigits::TDecimal decimal = FormatDigits::TDecimal::FromDouble(value);
    decimal.RoundToDecimalsHalfEven(4);
    __int128 units = 0;
    const std::string digits = decimal.IntegralDigits() + decimal.FractionDigits(4);
    for (const char digit : digits) {
        units = units * 10 + (digit - '0');
        if (units > __int128(INT64_MAX) + 1)
            return false;
    }
    if (decimal.negative)
        units = -units;
    if (units > INT64_MAX || units < INT64_MIN)
        return false;
    result = FromUnits(int64_t(units));
    return true;
}

Currency Currency::FromDouble(double value)
{
    Currency result;
    if (!TryFromDouble(value, result))
        RaiseOverflow();
    return result;
}

double Currency::ToDouble() const
{
    return double(m_units) / double(Scale);
}

int64_t Currency::Round() const
{
    return int64_t(DivideHalfEven(m_units, Scale));
}

Currency Currency::operator-() const
{
    return FromUnits(Checked(-__int128(m_units)));
}

Currency &Currency::operator+=(Currency other)
{
    m_units = Checked(__int128(m_units) + other.m_units);
    return *this;
}

Currency &Currency::operator-=(Currency other)
{
    m_units = Checked(__int128(m_units) - other.m_units);
    return *this;
}

Currency &Currency::operator*=(Currency other)
{
    m_units = Checked(DivideHalfEven(__int128(m_units) * other.m_units, Scale));
    return *this;
}

Currency &Currency::operator/=(Currency other)
{
    if (other.m_units == 0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    m_units = Checked(DivideHalfEven(__int128(m_units) * Scale, other.m_units));
    return *this;
}
