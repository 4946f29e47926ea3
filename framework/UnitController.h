#pragma once

#include <cstdint>

// The markers of a unit controller. A unit with start-up or shutdown work declares, in a
// namespace named after the unit, a class TUnitController with two static operations,
// Initialization and Finalization, and marks them with these attributes:
//
//     namespace OrvantaBroadcaster {
//     class TUnitController
//     {
//     public:
//         static constexpr UnitControllerAttribute Controller{};
//         static constexpr InitAttribute Init{-6};
//         static constexpr DoneAttribute Done{9};
//         static void Initialization();
//         static void Finalization();
//     };
//     }
//
// The indices are declared only; nothing reads them at run time. The order in which the
// units start and stop is the order of the unit list the program runs.

// Marks a class as a unit controller.
struct UnitControllerAttribute
{
};

// An attribute carrying an index.
class TCommonAttribute
{
public:
    constexpr explicit TCommonAttribute(int32_t AIndex) : FIndex(AIndex) {}
    constexpr int32_t Index() const { return FIndex; }

private:
    int32_t FIndex;
};

// Marks a controller's Initialization.
class InitAttribute : public TCommonAttribute
{
public:
    using TCommonAttribute::TCommonAttribute;
};

// Marks a controller's Finalization.
class DoneAttribute : public TCommonAttribute
{
public:
    using TCommonAttribute::TCommonAttribute;
};
