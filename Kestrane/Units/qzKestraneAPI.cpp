/*
 * Holds the process-wide slots behind the launcher's API: the file version, the assertion handler
 * and the menu-view factory. The key conversions keep no state.
 */
#include "Kestrane/Units/qzKestraneAPI.h"

#include "platform/core/StringList.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>

namespace {

QMutex versionLock;
// Built on the first call, so it is ready even for code that runs during static initialization.
// Callers hold versionLock.
QString &FileVersion()
{
    static QString version;
    return version;
}

std::atomic<TKestraneAssertHandler> assertHandler{nullptr};
TKestraneMenuViewFactory menuViewFactory = nullptr;

void DefaultAssertHandler(const char *AMessage)
{
#ifndef NDEBUG
    std::fprintf(stderr, "Assertion failed: %s\n", AMessage);
    std::abort();
#else
    (void)AMessage;
#endif
}

} // namespace

TObject *KestraneKeyToObject(int AKey)
{
    return IntegerToObject(AKey);
}

int KestraneObjectToKey(const TObject *AObject)
{
    return ObjectToInteger(AObject);
}

QString KestraneFileVersion()
{
    // The returned copy is made before the lock is released.
    QMutexLocker locker(&versionLock);
    return FileVersion();
}

void SetKestraneFileVersion(const QString &AVersion)
{
    QMutexLocker locker(&versionLock);
    FileVersion() = AVersion;
}

void KestraneAssert(bool ACondition, const char *AMessage)
{
    if (ACondition)
        return;
    // Loaded once, so the pointer tested for null is the one called, even when another thread
    // replaces the handler meanwhile.
    const TKestraneAssertHandler handler = assertHandler.load();
    (handler ? handler : DefaultAssertHandler)(AMessage);
}

void SetKestraneAssertHandler(TKestraneAssertHandler AHandler)
{
    assertHandler.store(AHandler);
}

void TKestraneSystem::RegisterMenuViewFactory(TKestraneMenuViewFactory AFactory)
{
    menuViewFactory = AFactory;
}

void TKestraneSystem::UnregisterMenuViewFactory(TKestraneMenuViewFactory AFactory)
{
    if (menuViewFactory == AFactory)
        menuViewFactory = nullptr;
}

TKestraneMenuViewFactory TKestraneSystem::MenuViewFactory()
{
    return menuViewFactory;
}

void TKestraneSystem::CreateMenuView(QWidget *AParent, IntfPtr<IKestraneViewMenu> &AMenu)
{
    // When the handler returns, an empty slot leaves AMenu as it was.
    KestraneAssert(menuViewFactory != nullptr, "CreateMenuView without a registered menu-view factory");
    if (menuViewFactory)
        menuViewFactory(AParent, AMenu);
}
