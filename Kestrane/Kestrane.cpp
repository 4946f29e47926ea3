// The launcher's main block: the application object, the dialogs of the widgets, the program's
// units and the signals that end it, then the launcher's start.
#include "Kestrane/KestraneStart.h"

#include "platform/core/Units.h"
#include "platform/ui/Application.h"
#include "services/ui/QtDialogProvider.h"

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    InstallKestraneSignalHandlers();
    TQtDialogProvider dialogs;
    TScopedDialogProvider installed(dialogs);
    TQtDesktopOpener opener;
    TSystemCL::SetDesktopOpener(&opener);
    TUnitList units;
    RegisterKestraneProgramUnits(units);
    TUnitScope running(units);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = KestraneStart(arguments);
    TSystemCL::SetDesktopOpener(nullptr);
    return code;
}
