/*
 * Adds three units to the list in a fixed order, the menu through a pair of start and stop
 * functions and the other two through their controller types.
 */
#include "Kestrane/Units/ui/Units.h"

#include "Kestrane/Units/ui/qzKestraneMenu.h"

#include "Kestrane/Units/ui/ModalFormVisible.h"
#include "Kestrane/Units/ui/qzKestraneLoginForm.h"

void RegisterKestraneUiUnits(TUnitList &units)
{
    // Both functions must name the same factory, so that stopping removes what starting
    // registered.
    units.Add(
        QStringLiteral("qzKestraneMenu"),
        [] { TKestraneSystem::RegisterMenuViewFactory(&TFormMenu::CreateMenuView); },
        [] { TKestraneSystem::UnregisterMenuViewFactory(&TFormMenu::CreateMenuView); });

    // The modal forms' display style; the older login form's unit.
    units.Add<ModalFormVisible::TUnitController>(QStringLiteral("ModalFormVisible"));
    units.Add<qzKestraneLoginForm::TUnitController>(QStringLiteral("qzKestraneLoginForm"));
}
