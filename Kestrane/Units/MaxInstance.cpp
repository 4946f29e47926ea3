#include "Kestrane/Units/MaxInstance.h"

#include "services/LoginSMX.h"
#include "services/ProgramHandles.h"


#include "platform/core/ApplicationTerminate.h"
#include "platform/os/NamedLocks.h"
#include "platform/os/ProgramMessages.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/ui/ProgramWindowActions.h"

#include <cerrno>

namespace {

// The program's answer to Activate: its main window restored when minimized and brought to
// the front. One function for the whole process, so no component is referred to.
int64_t ActivateApplication(const QByteArray &)
{
    return TProgramWindowActions::Activate(TProgramWindowActions::TargetWindow());
}

// The system error of a failed slot set: errno as the failing call left it, else the error
// that stands for the refusal.
uint32_t FailureCode(int ASavedErrno, int AFallback)
{
    return static_cast<uint32_t>(ASavedErrno != 0 ? ASavedErrno : AFallback);
}

} // namespace

QString LoginTerminal()
{
    return GetLoginSMX()->Terminal();
}

TMaxInstance::TMaxInstance(TComponent *AOwner) : TComponent(AOwner)
{
    TProgramMessageServer::SetHandler(TProgramMessageKind::pmkActivate, &ActivateApplication);
}

TMaxInstance::~TMaxInstance()
{
    try {
        FreeSem();
    } catch (...) {
    }
}

int TMaxInstance::HeldSlot() const
{
    return SemHandle && SemHandle->HeldSlot() ? *SemHandle->HeldSlot() : -1;
}

int TMaxInstance::GetSem()
{
    SemHeld = false;
    ErrorCode = 0;
    // "Local\" + FSemName: the per-user scope, which every slot set has here. The name is
    // the text after the prefix; an empty one is refused as an invalid name, and the retry
    // without the prefix gives the private slots of this object.
    const QString name = (LocalPrefix + FSemName).mid(LocalPrefix.size());
    if (!SemHandle || SemHandle->Name() != name || SemHandle->Count() != FMaxInstances) {
        SemHandle.reset();
        errno = 0;
        try {
            SemHandle = std::make_unique<TInstanceSlots>(name, FMaxInstances);
        } catch (const Exception &) {
            Failure(FailureCode(errno, EINVAL));
            return SemFailed;
        }
    }

    std::optional<int> slot;
    errno = 0;
    try {
        slot = SemHandle->Acquire(FTimeOut);
    } catch (const ERuntimeFolderError &) {
        Failure(FailureCode(errno, EACCES));
        return SemFailed;
    } catch (const Exception &) {
        Failure(FailureCode(errno, EIO));
        return SemFailed;
    }
    if (slot) {
        SemHeld = true;
        return SemHeldResult;
    }

    if (FTooMany)
        FTooMany(this);
    if (FBringToFront) {
        const int64_t handle = ProgramHandles::ReadHandle(LoginTerminal(), FTitle);
        if (handle > 0)
            PostProgramMessage(handle, TProgramMessageKind::pmkActivate);
    }
    if (FAutoKill)
        TApplicationTerminate::Terminate();
    return SemTimedOut;
}

void TMaxInstance::Failure(uint32_t AError)
{
    ErrorCode = AError;
    if (FSemFailure)
        FSemFailure(this);
    if (FAutoKill)
        TApplicationTerminate::Terminate();
}

void TMaxInstance::FreeSem()
{
    if (!SemHandle)
        return;
    try {
        if (SemHeld || SemHandle->HeldSlot())
            SemHandle->Release();
        SemHeld = false;
        SemHandle.reset();
    } catch (const Exception &) {
        ErrorCode = FailureCode(errno, EIO);
    }
}
