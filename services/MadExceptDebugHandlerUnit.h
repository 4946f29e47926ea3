#pragma once

#include "framework/UnitController.h"

// The exception report's unit: at start-up it installs the report behind
// TMadExceptDebugHandler::InvokeSilently and a std::terminate handler that writes the
// exception that ends the program, with its call stack, to standard error; at shutdown it
// removes both and forgets the last report.
//
// The hook road needs the widgets' application object (TApplication of platform/ui), which
// hands what escapes an event handler to TMadExceptDebugHandler::ExceptionHook: the services'
// widget unit ApplicationExceptionHook (services/ui/ApplicationExceptionHook.h), started after
// this one, installs it.
namespace MadExceptDebugHandler {

class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace MadExceptDebugHandler
