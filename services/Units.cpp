#include "services/Units.h"

#include "services/CreditCardDLL.h"
#include "services/FiscalDLL.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/MadExceptDebugHandlerUnit.h"
#include "services/NotificationSMX.h"
#include "services/UISettingMX.h"

#include "business/Units.h"

void RegisterServicesUnits(TUnitList &units)
{
    RegisterBusinessUnits(units);

    // The hotel settings service, installed behind the settings facade.
    units.Add<HotelSetupMX::TUnitController>(QStringLiteral("HotelSetupMX"));
    // The notification list.
    units.Add<NotificationSMX::TUnitController>(QStringLiteral("NotificationSMX"));
    // The payment-terminal library (its state reset at start, its library freed at shutdown).
    units.Add<CreditCardDLL::TUnitController>(QStringLiteral("CreditCardDLL"));
    // The fiscal-control-unit library (freed at shutdown).
    units.Add<FiscalDLL::TUnitController>(QStringLiteral("FiscalDLL"));

    // The exception report: the silent report behind the data layer's hook, and the
    // terminate handler.
    units.Add<MadExceptDebugHandler::TUnitController>(QStringLiteral("MadExceptDebugHandler"));

    // The login: installed behind the business objects' login state and the exception
    // report's login facts; the login object is freed at shutdown.
    units.Add<LoginSMX::TUnitController>(QStringLiteral("LoginSMX"));
    // The layout settings' shared data set by type (freed at shutdown).
    units.Add<UISettingMX::TUnitController>(QStringLiteral("UISettingMX"));
}
