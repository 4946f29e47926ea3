#pragma once

#include <QMetaType>

// A point in time as the original stored it: days since 1899-12-30, the time of day as
// the fraction. A type of its own (not a bare double), so that a variant remembers that
// it holds a date.
class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : m_value(value) {}

    constexpr double Value() const { return m_value; }

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.m_value == b.m_value; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.m_value <=> b.m_value; }

private:
    double m_value = 0.0;
};

Q_DECLARE_METATYPE(TDateTime)
