#pragma once

#include "framework/UnitController.h"

namespace CreditCardDLLHooks {

// Start-up gives the payment-terminal wrapper the keyboard-wedge card reader (its enabled state
// and switch) and the main form's window id; shutdown takes them back.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace CreditCardDLLHooks
