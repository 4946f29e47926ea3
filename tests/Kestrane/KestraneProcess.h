#pragma once

// What the tests that start the launcher share: an environment of the test's own, whether its
// lock and slot are free, and dropping what a start leaves in the process's shared objects.

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/PersonelAccessFX.h"
#include "business/SystemMX.h"
#include "framework/SystemKL.h"
#include "platform/core/ApplicationTerminate.h"
#include "platform/core/Component.h"
#include "platform/os/NamedLocks.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoSeed.h"

#include "support/DemoDatabase.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

// The launcher's environment of a test, set for the test's lifetime: a private runtime folder
// and a registry file in a temporary folder of its own, and the demo's terminal.
class KestraneTestEnvironment
{
public:
    KestraneTestEnvironment()
        : m_runtime("XDG_RUNTIME_DIR", QFile::encodeName(PrivateFolder(m_dir.filePath("run")))),
          m_registry("ORVANTA_REGISTRY", QFile::encodeName(m_dir.filePath("registry.ini"))),
          m_terminal("ORVANTA_TERMINAL", DemoTerminal.toUtf8())
    {
    }

    // A path in the temporary folder.
    QString FilePath(const QString &AName) const { return m_dir.filePath(AName); }

private:
    static QString PrivateFolder(const QString &APath)
    {
        QDir().mkpath(APath);
        QFile::setPermissions(APath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return APath;
    }

    TempDir m_dir;
    ScopedEnv m_runtime;
    ScopedEnv m_registry;
    ScopedEnv m_terminal;
};

// Whether the launcher's single-instance lock and its instance slot are free, as another
// process of the same user finds them (the runtime folder of the environment).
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

// Drops the shared settings, rights, staff and hotel lists, the login service's state, the
// card reader's hold by AHolder and a terminate request, so the next start reads its own
// database.
inline void ResetKestraneShared(const QString &AHolder)
{
    for (const QString &name : {THotelSetupMX::SharedName, THotelSetupFX::LockName, THotelSetupFX::ServiceName,
                                TPersonelAccessFX::SharedName, QStringLiteral("TDepartmentFX_SharedInclDisabled"),
                                QStringLiteral("TPersonnelFX_SharedActive"),
                                QStringLiteral("TCustomerFX_SharedHotelsLogin")})
        delete GetNexus()->FindComponent(name);
    TDemoSeed::ReleaseShared();
    TCustomerFX::ResetSharedHotels();
    THotelSetupMX::CacheClear(false);
    THotelSetupMX::SystemDateReload();
    LoginSMX::TUnitController::Finalization();
    LoginSMX::TUnitController::Initialization();
    GetLoginSMX()->SetAppParamList({});
    GetKeyboardReader()->SetEnabled(false, AHolder);
    TApplicationTerminate::Reset();
}
