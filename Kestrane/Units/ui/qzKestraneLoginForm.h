#pragma once

// The unit of the launcher's older login form. The form is not built in this system; the unit
// keeps its controller: a finalized flag and the unit's shared form, freed at shutdown when
// one exists.

#include "framework/UnitController.h"

class QWidget;

namespace qzKestraneLoginForm {

// Whether the unit has shut down (false after its start-up).
bool Finalized();
// The unit's shared form (nullptr: none; nothing creates one).
QWidget *SharedForm();
// Hands the unit a shared form, which it then owns.
void SetSharedForm(QWidget *AForm);

class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};
    // Clears the finalized flag.
    static void Initialization();
    // Sets the finalized flag and frees the shared form when one exists.
    static void Finalization();
};

} // namespace qzKestraneLoginForm
