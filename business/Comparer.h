#pragma once

#include <functional>
#include <memory>
#include <utility>

// The order of the values of a type, as an interface that lists and searches take: Compare
// answers a negative value, zero or a positive value as Left sorts before, with or after
// Right. The call operator is the "less than" the standard algorithms take:
//
//     std::sort(lines.begin(), lines.end(), std::cref(*RoomlineInfoComparer));
//
// A comparer is shared: whoever holds it keeps it alive.
template <class T>
class IComparer
{
public:
    virtual ~IComparer() = default;
    virtual int Compare(const T &Left, const T &Right) const = 0;

    bool operator()(const T &Left, const T &Right) const { return Compare(Left, Right) < 0; }
};

template <class T>
using IComparerPtr = std::shared_ptr<const IComparer<T>>;

// Builds a comparer on a comparison function.
template <class T>
class TComparer final : public IComparer<T>
{
public:
    using TComparison = std::function<int(const T &Left, const T &Right)>;

    static IComparerPtr<T> Construct(TComparison AComparison)
    {
        return std::make_shared<const TComparer>(std::move(AComparison));
    }

    explicit TComparer(TComparison AComparison) : FComparison(std::move(AComparison)) {}
    int Compare(const T &Left, const T &Right) const override { return FComparison(Left, Right); }

private:
    TComparison FComparison;
};

// The default order of integers: -1, 0 or 1 (never a difference, which overflows).
template <class TInt>
constexpr int CompareValues(TInt Left, TInt Right)
{
    return (Left > Right) - (Left < Right);
}
