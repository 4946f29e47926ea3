#pragma once

#include "framework/UnitController.h"

// The hook road of the exception report in a program with widgets: what escapes an event
// handler or a queued call reaches the application object's notify (TApplication of
// platform/ui), and what escapes a handler of a program message reaches the message server's
// exception report (platform/os/ProgramMessages.h); both hand it to
// TMadExceptDebugHandler::ExceptionHook, so that it becomes an ErrorLog row with its report and
// screenshot and the program goes on. The report itself and the silent road are the services'
// (services/MadExceptDebugHandlerUnit.h), which start before this unit.
namespace ApplicationExceptionHook {

// Start-up installs the hook as the application's exception handler and as the program
// messages' exception report; shutdown removes both, and what escapes goes to standard error
// and the debug log again.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace ApplicationExceptionHook
