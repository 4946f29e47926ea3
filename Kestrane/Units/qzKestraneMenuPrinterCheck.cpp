/*
 * Calls one library export at construction and then on a repeating timer, loading the library
 * afresh for each run.
 */
#include "Kestrane/Units/qzKestraneMenuPrinterCheck.h"

#include "platform/os/DynamicLibrary.h"

TKestraneMenuPrinterCheck::TKestraneMenuPrinterCheck(const QString &ALibraryName)
    : FLibraryName(ALibraryName), FTimer([this] { Run(); })
{
    Run();
    FTimer.SetSingleShot(false);
    FTimer.Start(Interval);
}

bool TKestraneMenuPrinterCheck::Run()
{
    TDynamicLibrary library;
    if (!library.Load(TDynamicLibrary::LinuxLibraryName(FLibraryName)))
        return false;
    using TCheckPrinters = void (*)();
    // The looked-up symbol carries no type, so TCheckPrinters must match the export's real
    // signature.
    const auto check = reinterpret_cast<TCheckPrinters>(library.Entry(QStringLiteral("CheckPrinters")));
    if (check == nullptr)
        return false;
    check();
    return true;
}
