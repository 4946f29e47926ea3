#include "Kestrane/Units.h"

#include "services/SystemCL.h"
#include "services/Units.h"

#include "platform/os/ProgramMessages.h"

void RegisterKestraneUnits(TUnitList &units)
{
    RegisterServicesUnits(units);

    // A program the launcher starts is ready once it serves its message socket.
    units.Add(
        QStringLiteral("ProgramStart"),
        [] { TSystemCL::SetReadyTest([](qint64 AProcessId) { return IsWindow(AProcessId); }); },
        [] { TSystemCL::SetReadyTest(nullptr); });
}
