#include "Kestrane/Units/ui/Units.h"

#include "Kestrane/Units/ui/qzKestraneMenu.h"

void RegisterKestraneUiUnits(TUnitList &units)
{
    units.Add(
        QStringLiteral("qzKestraneMenu"),
        [] { TKestraneSystem::RegisterMenuViewFactory(&TFormMenu::CreateMenuView); },
        [] { TKestraneSystem::UnregisterMenuViewFactory(&TFormMenu::CreateMenuView); });
}
