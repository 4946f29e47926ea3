#pragma once

// The tile menu's printer check: the library "CheckPrinters.dll" ("libCheckPrinters.so" in the
// program folder) is loaded, its export "CheckPrinters" (no arguments; the result is not used)
// called and the library unloaded again, once when the check is made and then every 360 s on
// the installed clock. A missing library or export does nothing.

#include "platform/core/Clock.h"

#include <QString>

class TKestraneMenuPrinterCheck
{
public:
    static constexpr int64_t Interval = 360000;

    // Runs the check once and starts the timer. ALibraryName: the library's Windows name.
    explicit TKestraneMenuPrinterCheck(const QString &ALibraryName = QStringLiteral("CheckPrinters.dll"));
    TKestraneMenuPrinterCheck(const TKestraneMenuPrinterCheck &) = delete;
    TKestraneMenuPrinterCheck &operator=(const TKestraneMenuPrinterCheck &) = delete;

    // Loads, calls and unloads the library; false when the library or the export is missing.
    bool Run();
    bool IsActive() const { return FTimer.IsActive(); }

private:
    QString FLibraryName;
    TClockTimer FTimer;
};
