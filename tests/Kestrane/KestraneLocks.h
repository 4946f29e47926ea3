#pragma once

// Whether the launcher's single-instance lock and its instance slot are free, as another
// process of the same user finds them (the runtime folder of the environment).

#include "business/SystemMX.h"
#include "framework/SystemKL.h"
#include "platform/os/NamedLocks.h"

inline bool KestraneLockFree()
{
    TNamedLock lock(QStringLiteral("Kestrane"));
    return lock.TryAcquire();
}

inline bool KestraneSlotFree()
{
    TInstanceSlots instance(TSystemMX::GetUniqueModuleID(TProgramPart::ppKestrane), 1);
    return instance.Acquire(0).has_value();
}
