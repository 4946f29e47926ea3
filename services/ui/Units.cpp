#include "services/ui/Units.h"

#include "services/ui/ApplicationExceptionHook.h"
#include "services/ui/CreditCardDLLHooks.h"
#include "services/ui/DMStyleRepository.h"
#include "services/ui/KeyboardReader.h"

#include "services/Units.h"

void RegisterServicesUiUnits(TUnitList &units)
{
    RegisterServicesUnits(units);

    // The exception report's hook road: what escapes an event handler or a program message's
    // handler becomes an ErrorLog row.
    units.Add<ApplicationExceptionHook::TUnitController>(QStringLiteral("ApplicationExceptionHook"));
    // The style repository: the decimals of prices from the hotel setting; the repository is
    // freed at shutdown.
    units.Add<StyleRepository::TUnitController>(QStringLiteral("DMStyleRepository"));

    // The card reader.
    units.Add<KeyboardReader::TUnitController>(QStringLiteral("KeyboardReader"));
    // The card reader and the main window of the payment-terminal wrapper.
    units.Add<CreditCardDLLHooks::TUnitController>(QStringLiteral("CreditCardDLLHooks"));
}
