#pragma once

#include "framework/SystemKL.h"

#include "platform/core/Component.h"

#include <QString>

#include <cstdint>

class TMaxInstance;

// The launcher's single-instance guard. Its creation limits the launcher to the number of
// copies that the hotel setting hsKestraneInstance allows for this user: a copy that gets a
// slot serves its message socket and publishes its handle under "Kestrane\Application" for
// the login's terminal (ProgramHandles.h); a copy that finds no slot sets FTooMany, brings the
// stored window forward (restored when minimized) and tells the application to terminate,
// without a message. A slot failure (a setting below 1, a refused runtime folder) terminates
// the same way. The creation runs before anything else of the application module, so the
// program's main reads TApplicationTerminate::Terminated before it starts its event loop.
//
// It also answers whether another program of the suite runs (FindModule) and records the
// launcher's main window for the other programs (WriteHandleToRegistry).
//
// Main thread only.
class TDmMaxInstance : public TComponent
{
    ORVANTA_CLASS(TDmMaxInstance)
public:
    // The title the launcher publishes its application window under.
    static inline const QString LauncherTitle = QStringLiteral("Kestrane\\Application");

    // Runs the creation handler (DataModuleCreate).
    explicit TDmMaxInstance(TComponent *AOwner = nullptr);
    // Runs the destruction handler (DataModuleDestroy).
    ~TDmMaxInstance() override;

    // True when the program has no free instance slot (a slot failure counts as such). AHandle
    // is then the handle stored for its program name under the login's terminal, 0 when none
    // is stored or the terminal is empty; else 0. It probes by taking a slot and giving it back
    // at once (while the slots are all taken, the running copy gets the Activate message). The
    // instances allowed: hsMarketingInstance, hsReceptionInstance, hsCashierInstance,
    // hsManagementInstance and hsReportsInstance for those programs, 1 for any other. A
    // program part without a module identifier gets private slots and never counts as
    // running (with hsInstancePerDatabase on, all of them share one name). The stored handle
    // is not checked: it may name a program that has ended.
    static bool FindModule(int64_t &AHandle, TProgramPart AProgramPart);
    // The instances allowed for a program part, as FindModule counts them.
    static int AllowedInstances(TProgramPart AProgramPart);

    // When ATitle is not empty and it differs from FTitle or the handle from FHandleMainForm:
    // writes the handle under the launcher's program name and under ATitle for the login's
    // terminal, and keeps both.
    void WriteHandleToRegistry(const QString &ATitle, int64_t AMainFormHandle);

    TMaxInstance *FMaxInstance = nullptr;
    int64_t FHandleMainForm = 0;
    QString FTitle;
    bool FTooMany = false;

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    // No free slot: the running copy's stored window forward.
    void MaxInstanceTooMany();
};
