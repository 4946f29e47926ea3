#pragma once

#include <QMetaType>
#include <cstdint>

// Money as the original stored it: fixed point over a 64-bit integer, four decimal
// places, exact arithmetic.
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

    friend constexpr bool operator==(Currency a, Currency b) { return a.m_units == b.m_units; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.m_units <=> b.m_units; }

private:
    int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Currency)
