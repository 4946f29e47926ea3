// The launcher's main block: the application object, the signals that end it and the dialogs of
// the widgets, the program's units, then the launcher's start.
#include "Kestrane/KestraneProgram.h"
#include "Kestrane/KestraneStart.h"

#include "platform/core/Units.h"
#include "platform/ui/Application.h"

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    TKestraneProgramInstalls installs;
    TUnitList units;
    RegisterKestraneProgramUnits(units);
    TUnitScope running(units);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return KestraneStart(arguments);
}
