#pragma once

#include "platform/core/Exception.h"

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>

// A set over an enumeration, one bit per value, as the original's set types: ordinals 0 to
// 255. Operators follow the original's: + union, * intersection, - difference, <= subset,
// >= superset, == equality; Contains is its "in".
//
//     using TFieldFlags = Set<TFieldFlag>;
//     TFieldFlags flags{TFieldFlag::pfInWhere, TFieldFlag::pfInKey};
//     if (flags.Contains(TFieldFlag::pfInKey)) ...
//
// Iteration visits the values in ascending ordinal order.
template <class E>
class Set
{
    static_assert(std::is_enum_v<E>, "Set<E> needs an enumeration");

public:
    static constexpr int MaxOrdinal = 255;

    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> values)
    {
        for (E value : values)
            Include(value);
    }

    // Every value from low to high, both included (the original's [low..high]).
    static constexpr Set Range(E low, E high)
    {
        Set result;
        for (int ordinal = Ordinal(low); ordinal <= Ordinal(high); ++ordinal)
            result.Include(static_cast<E>(ordinal));
        return result;
    }

    // The set whose bit n is bit n of bits (ordinals 0 to 63), as sets are stored in integers.
    static constexpr Set FromUInt64(std::uint64_t bits)
    {
        Set result;
        result.m_words[0] = bits;
        return result;
    }
    // Bits 0 to 63 of the set.
    constexpr std::uint64_t ToUInt64() const { return m_words[0]; }

    constexpr bool Contains(E value) const
    {
        const int ordinal = Ordinal(value);
        return (m_words[ordinal / 64] >> (ordinal % 64)) & 1U;
    }
    constexpr Set &Include(E value)
    {
        const int ordinal = Ordinal(value);
        m_words[ordinal / 64] |= std::uint64_t(1) << (ordinal % 64);
        return *this;
    }
    constexpr Set &Exclude(E value)
    {
        const int ordinal = Ordinal(value);
        m_words[ordinal / 64] &= ~(std::uint64_t(1) << (ordinal % 64));
        return *this;
    }

    constexpr bool IsEmpty() const
    {
        for (std::uint64_t word : m_words)
            if (word)
                return false;
        return true;
    }
    constexpr int Count() const
    {
        int count = 0;
        for (std::uint64_t word : m_words)
            count += std::popcount(word);
        return count;
    }

    friend constexpr Set operator+(Set a, const Set &b)
    {
        for (int i = 0; i < WordCount; ++i)
            a.m_words[i] |= b.m_words[i];
        return a;
    }
    friend constexpr Set operator*(Set a, const Set &b)
    {
        for (int i = 0; i < WordCount; ++i)
            a.m_words[i] &= b.m_words[i];
        return a;
    }
    friend constexpr Set operator-(Set a, const Set &b)
    {
        for (int i = 0; i < WordCount; ++i)
            a.m_words[i] &= ~b.m_words[i];
        return a;
    }
    friend constexpr Set operator+(Set a, E value) { return a.Include(value); }
    friend constexpr Set operator-(Set a, E value) { return a.Exclude(value); }
    constexpr Set &operator+=(const Set &other) { return *this = *this + other; }
    constexpr Set &operator*=(const Set &other) { return *this = *this * other; }
    constexpr Set &operator-=(const Set &other) { return *this = *this - other; }
    constexpr Set &operator+=(E value) { return Include(value); }
    constexpr Set &operator-=(E value) { return Exclude(value); }

    friend constexpr bool operator==(const Set &a, const Set &b) = default;
    // Subset and superset (the original's <= and >=); not a total order.
    friend constexpr bool operator<=(const Set &a, const Set &b) { return (a - b).IsEmpty(); }
    friend constexpr bool operator>=(const Set &a, const Set &b) { return b <= a; }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = E;
        using difference_type = std::ptrdiff_t;
        using pointer = const E *;
        using reference = E;

        constexpr const_iterator() = default;
        constexpr E operator*() const { return static_cast<E>(m_ordinal); }
        constexpr const_iterator &operator++()
        {
            m_ordinal = m_set->NextOrdinal(m_ordinal + 1);
            return *this;
        }
        constexpr const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend constexpr bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_ordinal == b.m_ordinal;
        }

    private:
        friend class Set;
        constexpr const_iterator(const Set *set, int ordinal) : m_set(set), m_ordinal(ordinal) {}
        const Set *m_set = nullptr;
        int m_ordinal = MaxOrdinal + 1;
    };
    constexpr const_iterator begin() const { return const_iterator(this, NextOrdinal(0)); }
    constexpr const_iterator end() const { return const_iterator(this, MaxOrdinal + 1); }

private:
    static constexpr int WordCount = (MaxOrdinal + 1) / 64;

    static constexpr int Ordinal(E value)
    {
        const auto ordinal = static_cast<long long>(static_cast<std::underlying_type_t<E>>(value));
        if (ordinal < 0 || ordinal > MaxOrdinal)
            throw ERangeError(QStringLiteral("Range check error"));
        return static_cast<int>(ordinal);
    }
    constexpr int NextOrdinal(int from) const
    {
        for (int ordinal = from; ordinal <= MaxOrdinal; ++ordinal)
            if ((m_words[ordinal / 64] >> (ordinal % 64)) & 1U)
                return ordinal;
        return MaxOrdinal + 1;
    }

    std::array<std::uint64_t, WordCount> m_words{};
};
