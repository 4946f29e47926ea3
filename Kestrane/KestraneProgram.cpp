/*
 * Installs the dialogs, the signal handlers and then the opener, and gives the earlier opener back
 * on destruction.
 */
#include "Kestrane/KestraneProgram.h"

#include "Kestrane/KestraneStart.h"

#include "services/SystemCL.h"

TKestraneProgramInstalls::TKestraneProgramInstalls() : FInstalledDialogs(FDialogs)
{
    InstallKestraneSignalHandlers();
    FPreviousOpener = TSystemCL::SetDesktopOpener(&FOpener);
}

TKestraneProgramInstalls::~TKestraneProgramInstalls()
{
    TSystemCL::SetDesktopOpener(FPreviousOpener);
}
