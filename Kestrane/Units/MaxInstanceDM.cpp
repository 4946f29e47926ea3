/*
 * Joins an instance slot, the message server and the published handles, so that a launcher without
 * a free slot brings the running one forward. DataModuleCreate sets up the guard and calls GetSem,
 * which calls back into MaxInstanceTooMany before it returns when all slots are taken. FindModule
 * probes other programs with a short-lived guard of the same type.
 */
#include "Kestrane/Units/MaxInstanceDM.h"

#include "Kestrane/Units/MaxInstance.h"

#include "business/HotelSetupTX.h"
#include "business/SystemMX.h"
#include "services/ProgramHandles.h"

#include "platform/os/ProgramMessages.h"

#include <unistd.h>

TDmMaxInstance::TDmMaxInstance(TComponent *AOwner) : TComponent(AOwner)
{
    DataModuleCreate();
}

TDmMaxInstance::~TDmMaxInstance()
{
    DataModuleDestroy();
}

void TDmMaxInstance::DataModuleCreate()
{
    FTooMany = false;
    FMaxInstance = new TMaxInstance(this);
    FMaxInstance->FSemName = TSystemMX::GetUniqueModuleID(TProgramPart::ppKestrane);
    FMaxInstance->FTitle = LauncherTitle;
    FMaxInstance->FMaxInstances = THotelSetupTX::SettingInt(TSetting::hsKestraneInstance);
    FMaxInstance->FBringToFront = true;
    // GetSem raises this handler itself, so it must be set before that call.
    FMaxInstance->FTooMany = [this](TObject *) { MaxInstanceTooMany(); };
    // FAutoKill keeps its default of true, so GetSem has already asked the application to
    // terminate; returning here leaves the running copy's stored handle in place.
    if (FMaxInstance->GetSem() != TMaxInstance::SemHeldResult)
        return;
    // The handle is the process id; the socket it stands for is served first.
    if (!TProgramMessageServer::Running())
        TProgramMessageServer::Start(ProgramPartName(TProgramPart::ppKestrane));
    // GetSem in a later copy reads the handle under this same title.
    ProgramHandles::WriteHandle(LoginTerminal(), LauncherTitle, ::getpid());
}

void TDmMaxInstance::DataModuleDestroy()
{
    if (FMaxInstance)
        FMaxInstance->FreeSem();
}

void TDmMaxInstance::MaxInstanceTooMany()
{
    FTooMany = true;
    // During creation FTitle is still empty, so the guard's title is used.
    const QString title = FTitle.isEmpty() ? FMaxInstance->FTitle : FTitle;
    const int64_t handle = ProgramHandles::ReadHandle(LoginTerminal(), title);
    if (handle <= 0)
        return;
    const TProgramMessageResult state = SendProgramMessage(handle, TProgramMessageKind::pmkQueryState);
    // A failed query skips only the restore; the foreground request is still sent.
    if (state.Ok() && (state.Value & QueryStateMinimized))
        SendProgramMessage(handle, TProgramMessageKind::pmkShowWindow, ShowWindowPayload(swRestore));
    SendProgramMessage(handle, TProgramMessageKind::pmkSetForeground);
}

int TDmMaxInstance::AllowedInstances(TProgramPart AProgramPart)
{
    switch (AProgramPart) {
    case TProgramPart::ppMarketing: return THotelSetupTX::SettingInt(TSetting::hsMarketingInstance);
    case TProgramPart::ppReception: return THotelSetupTX::SettingInt(TSetting::hsReceptionInstance);
    case TProgramPart::ppCashier: return THotelSetupTX::SettingInt(TSetting::hsCashierInstance);
    case TProgramPart::ppManagement: return THotelSetupTX::SettingInt(TSetting::hsManagementInstance);
    case TProgramPart::ppReports: return THotelSetupTX::SettingInt(TSetting::hsReportsInstance);
    default: return 1;
    }
}

bool TDmMaxInstance::FindModule(int64_t &AHandle, TProgramPart AProgramPart)
{
    const QString name = ProgramPartName(AProgramPart);
    bool running = false;
    {
        TMaxInstance probe(nullptr);
        probe.FTitle = name;
        // Otherwise a busy slot would terminate the launcher that is asking.
        probe.FAutoKill = false;
        probe.FSemName = TSystemMX::GetUniqueModuleID(AProgramPart);
        probe.FMaxInstances = AllowedInstances(AProgramPart);
        // This tells whether all slots are taken, not whether one copy runs: with two allowed and
        // one running, the probe gets the second slot and the result is false. A busy set can hold
        // the caller for the default 250 ms.
        running = probe.GetSem() != TMaxInstance::SemHeldResult;
        probe.FreeSem();
    }
    const QString terminal = LoginTerminal();
    AHandle = running && !terminal.isEmpty() ? ProgramHandles::ReadHandle(terminal, name) : 0;
    return running;
}

void TDmMaxInstance::WriteHandleToRegistry(const QString &ATitle, int64_t AMainFormHandle)
{
    if (ATitle.isEmpty() || (ATitle == FTitle && AMainFormHandle == FHandleMainForm))
        return;
    const QString terminal = LoginTerminal();
    // FindModule looks programs up by this name, whatever title the window has.
    ProgramHandles::WriteHandle(terminal, ProgramPartName(TProgramPart::ppKestrane), AMainFormHandle);
    ProgramHandles::WriteHandle(terminal, ATitle, AMainFormHandle);
    FTitle = ATitle;
    FHandleMainForm = AMainFormHandle;
}
