#pragma once

#include <QMetaType>
#include <cstdint>

// Money as the original stored it: fixed point over a 64-bit integer, four decimal
// places, exact arithmetic.
//
// Rounding: a result that needs more than four decimals (a product, a quotient, a double
// converted to money) is rounded half to even, as the original's floating-point unit
// rounded when it stored a currency value. A double is first taken at 15 significant
// decimal digits, so 2.675 becomes exactly 2.675 and 0.1 + 0.2 becomes 0.3. Text
// formatting (Format, FormatCurr, CurrToStr) rounds half away from zero instead.
// A result outside the range raises EIntOverflow; a division by zero raises EZeroDivide.
class Currency
{
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    // The value with its four implied decimals: FromUnits(12345) is 1.2345.
    static constexpr Currency FromUnits(int64_t units)
    {
        Currency c;
        c.m_units = units;
        return c;
    }
    constexpr int64_t Units() const { return m_units; }

    // A whole amount; raises EIntOverflow outside +-922337203685477.
    static Currency FromInteger(int64_t value);
    // Rounded to four decimals (see above); raises EIntOverflow for a value outside the
    // range or not a number.
    static Currency FromDouble(double value);
    static bool TryFromDouble(double value, Currency &result);

    double ToDouble() const;
    // The integral part, and the value rounded to a whole number half to even.
    int64_t Trunc() const { return m_units / Scale; }
    int64_t Round() const;

    static constexpr Currency MinValue() { return FromUnits(INT64_MIN); }
    static constexpr Currency MaxValue() { return FromUnits(INT64_MAX); }

    Currency operator-() const;
    Currency &operator+=(Currency other);
    Currency &operator-=(Currency other);
    Currency &operator*=(Currency other);
    Currency &operator/=(Currency other);

    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, Currency b) { return a *= b; }
    friend Currency operator/(Currency a, Currency b) { return a /= b; }
    // Scaling by a whole number, exact (a product still raises on overflow).
    friend Currency operator*(Currency a, int64_t factor) { return a * FromInteger(factor); }
    friend Currency operator*(int64_t factor, Currency a) { return a * FromInteger(factor); }

    friend constexpr bool operator==(Currency a, Currency b) { return a.m_units == b.m_units; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.m_units <=> b.m_units; }

private:
    int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Currency)
