#include "services/ui/Units.h"

#include "services/ui/CreditCardDLLHooks.h"
#include "services/ui/KeyboardReader.h"

#include "services/Units.h"

void RegisterServicesUiUnits(TUnitList &units)
{
    RegisterServicesUnits(units);

    // The card reader.
    units.Add<KeyboardReader::TUnitController>(QStringLiteral("KeyboardReader"));
    // The card reader and the main window of the payment-terminal wrapper.
    units.Add<CreditCardDLLHooks::TUnitController>(QStringLiteral("CreditCardDLLHooks"));
}
