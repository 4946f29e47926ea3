#pragma once

// What the launcher program's main installs for the program's life besides its units: the
// handlers of SIGTERM and SIGINT, and the widgets' dialog provider and desktop opener.

#include "services/DialogProvider.h"
#include "services/ui/QtDialogProvider.h"

// Installs them while it lives; the program makes one after its application object and before
// its units. The signal handlers stay for the process's life.
class TKestraneProgramInstalls
{
public:
    TKestraneProgramInstalls();
    ~TKestraneProgramInstalls();
    TKestraneProgramInstalls(const TKestraneProgramInstalls &) = delete;
    TKestraneProgramInstalls &operator=(const TKestraneProgramInstalls &) = delete;

private:
    TQtDialogProvider FDialogs;
    TScopedDialogProvider FInstalledDialogs;
    TQtDesktopOpener FOpener;
    TDesktopOpener *FPreviousOpener = nullptr;
};
