/*
 * Gives two sources one destination: exceptions from the application and from program messages
 * both end in TMadExceptDebugHandler::ExceptionHook, until Finalization installs empty handlers.
 */
#include "services/ui/ApplicationExceptionHook.h"

#include "framework/MadExceptDebugHandler.h"
#include "platform/os/ProgramMessages.h"
#include "platform/ui/Application.h"

namespace ApplicationExceptionHook {

void TUnitController::Initialization()
{
    TApplication::SetExceptionHandler([](std::exception_ptr AException) {
        bool handled = false;
        TMadExceptDebugHandler::ExceptionHook(std::move(AException), handled);
    });
    // The hook takes an exception_ptr, so the Exception is copied into one; handled is not read
    // afterwards.
    TProgramMessageServer::SetExceptionReport([](const Exception &AException) {
        bool handled = false;
        TMadExceptDebugHandler::ExceptionHook(std::make_exception_ptr(AException), handled);
    });
}

void TUnitController::Finalization()
{
    TProgramMessageServer::SetExceptionReport({});
    TApplication::SetExceptionHandler({});
}

} // namespace ApplicationExceptionHook
