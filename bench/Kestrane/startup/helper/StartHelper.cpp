// Starts the launcher as its main block does and ends it once the login screen has been
// painted: one cold start per process.
#include "Kestrane/KestraneStart.h"
#include "Kestrane/qzKestraneApplication.h"

#include "platform/core/Units.h"
#include "platform/ui/Application.h"
#include "services/ui/QtDialogProvider.h"

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    TQtDialogProvider dialogs;
    TScopedDialogProvider installed(dialogs);
    TUnitList units;
    RegisterKestraneProgramUnits(units);
    TUnitScope running(units);
    bool painted = false;
    TKestraneStartHooks hooks;
    hooks.LoginScreenPainted = [&painted](TDataModuleApplication &AApplication) {
        painted = true;
        AApplication.Terminate();
    };
    const int code = KestraneStart({QStringLiteral("NOPIC")}, hooks);
    return code == 0 && painted ? 0 : 3;
}
