#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

// The number of values of an enumeration whose values run from ordinal 0 without gaps. Each
// enumeration that indexes a TEnumArray specializes it beside its declaration:
//
//     enum class TCleaningStatus { csClean, ..., csStay };
//     template <>
//     inline constexpr std::size_t EnumCount<TCleaningStatus> =
//         std::size_t(TCleaningStatus::csStay) + 1;
template <class E>
inline constexpr std::size_t EnumCount = 0;

// An array with one element per value of the enumeration E, indexed by the value (or by its
// ordinal, as the suite's code also does).
template <class E, class T>
class TEnumArray : public std::array<T, EnumCount<E>>
{
    static_assert(std::is_enum_v<E>, "TEnumArray<E, T> needs an enumeration");
    static_assert(EnumCount<E> > 0, "EnumCount<E> is not specialized for this enumeration");

public:
    using std::array<T, EnumCount<E>>::operator[];
    T &operator[](E value) { return (*this)[static_cast<std::size_t>(value)]; }
    const T &operator[](E value) const { return (*this)[static_cast<std::size_t>(value)]; }
};
