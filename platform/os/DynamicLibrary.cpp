#include "platform/os/DynamicLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

QString LoaderError()
{
    const char *text = ::dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

TDynamicLibrary::~TDynamicLibrary()
{
    Unload();
}

bool TDynamicLibrary::Load(const QString &AFileName)
{
    if (FHandle)
        return true;
    const QString path = QDir::isAbsolutePath(AFileName) ? QDir::cleanPath(AFileName) : ProgramFolderPath(AFileName);
    FFileName = path;
    if (AFileName.isEmpty() || QFileInfo(path).absolutePath() != ProgramFolder()) {
        FErrorText = path + QStringLiteral(" is not in the program folder");
        return false;
    }
    ::dlerror();
    FHandle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        FErrorText = LoaderError();
        return false;
    }
    FErrorText.clear();
    return true;
}

void *TDynamicLibrary::Entry(const QString &AName)
{
    if (!FHandle) {
        FErrorText = FFileName + QStringLiteral(" isn't loaded");
        return nullptr;
    }
    ::dlerror();
    void *address = ::dlsym(FHandle, AName.toLatin1().constData());
    if (!address) {
        const QString error = LoaderError();
        FErrorText = error.isEmpty() ? AName + QStringLiteral(": entry is null") : error;
        return nullptr;
    }
    return address;
}

bool TDynamicLibrary::Unload()
{
    if (!FHandle)
        return true;
    void *handle = FHandle;
    FHandle = nullptr;
    ::dlerror();
    if (::dlclose(handle) != 0) {
        FErrorText = LoaderError();
        return false;
    }
    return true;
}

QString TDynamicLibrary::ProgramFolder()
{
    static const QString folder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return folder;
}

QString TDynamicLibrary::ProgramFolderPath(const QString &AFileName)
{
    return ProgramFolder() + u'/' + AFileName;
}

QString TDynamicLibrary::LinuxLibraryName(const QString &AWindowsName)
{
    if (AWindowsName.endsWith(QStringLiteral(".so")))
        return AWindowsName;
    QString base = AWindowsName;
    if (base.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    return QStringLiteral("lib") + base + QStringLiteral(".so");
}
