#include "platform/os/DynamicLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <map>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString LoaderError()
{
    const char *text = ::dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

QString ErrnoText(int AErrno)
{
    return QString::fromLocal8Bit(std::strerror(AErrno));
}

QString Mode(mode_t AMode)
{
    return QStringLiteral("%1").arg(AMode & 07777, 4, 8, QLatin1Char('0'));
}

// Closes a descriptor when it goes out of scope.
struct TFd
{
    int Fd = -1;
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// Opens the library AName of AFolder for loading, after the checks of the class comment;
// the open descriptor, or -1 with AError naming the file (APath) and the reason.
int OpenCheckedLibrary(const QString &AFolder, const QString &AName, const QString &APath, QString &AError,
                       struct stat &AFile)
{
    TFd folder{::open(QFile::encodeName(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    struct stat st {};
    if (folder.Fd < 0 || ::fstat(folder.Fd, &st) != 0) {
        AError = APath + QStringLiteral(": the program folder cannot be read (%1)").arg(ErrnoText(errno));
        return -1;
    }
    // Others may not put a file there, unless the sticky bit keeps them from replacing ours
    // (and what they put there fails the owner check below). A folder its group may write
    // stays allowed: installations shared by a group are updated by any of its members.
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX)) {
        AError = APath + QStringLiteral(": the program folder is writable by others (mode %1)").arg(Mode(st.st_mode));
        return -1;
    }
    const int fd = ::openat(folder.Fd, QFile::encodeName(AName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        AError = errno == ELOOP ? APath + QStringLiteral(": it is a symbolic link")
                                : APath + QStringLiteral(": ") + ErrnoText(errno);
        return -1;
    }
    TFd file{fd};
    if (::fstat(fd, &st) != 0) {
        AError = APath + QStringLiteral(": ") + ErrnoText(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        AError = APath + QStringLiteral(": it is not a regular file");
        return -1;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        AError = APath + QStringLiteral(": it belongs to another user (uid %1)").arg(st.st_uid);
        return -1;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        AError = APath + QStringLiteral(": it is writable by group or others (mode %1)").arg(Mode(st.st_mode));
        return -1;
    }
    AFile = st;
    file.Fd = -1;
    return fd;
}

// The loader answers a name it knows with the object it loaded under it, whatever file the
// name stands for now, and an object keeps every name it was opened under for as long as it
// stays loaded (some never leave: those with unique symbols). So each name given to the loader
// is remembered with the file it stood for and the object it gave, until that object is gone;
// a descriptor whose name stands for another file is moved to another number first.
struct TLoadedName
{
    dev_t Device;
    ino_t Inode;
    ElfW(Addr) Base;        // the object's load address
    QByteArray ObjectName;  // and its name, which tell whether it is still loaded
};
QMutex loadedNamesLock;
std::map<QByteArray, TLoadedName> loadedNames;

bool ObjectLoaded(ElfW(Addr) ABase, const QByteArray &AName)
{
    struct TSearch
    {
        ElfW(Addr) Base;
        const QByteArray *Name;
        bool Found;
    } search{ABase, &AName, false};
    ::dl_iterate_phdr(
        [](dl_phdr_info *AInfo, size_t, void *AData) {
            auto *s = static_cast<TSearch *>(AData);
            if (AInfo->dlpi_addr == s->Base && AInfo->dlpi_name && *s->Name == AInfo->dlpi_name)
                s->Found = true;
            return s->Found ? 1 : 0;
        },
        &search);
    return search.Found;
}

// The name under which the loader opens the descriptor ("/proc/self/fd/N"), the descriptor
// moved to another number while that name stands for another file. Called under the lock.
QByteArray DescriptorName(int &AFd, const struct stat &AFile)
{
    for (auto it = loadedNames.begin(); it != loadedNames.end();)
        it = ObjectLoaded(it->second.Base, it->second.ObjectName) ? std::next(it) : loadedNames.erase(it);
    for (;;) {
        const QByteArray name = "/proc/self/fd/" + QByteArray::number(AFd);
        const auto known = loadedNames.find(name);
        if (known == loadedNames.end()
            || (known->second.Device == AFile.st_dev && known->second.Inode == AFile.st_ino))
            return name;
        const int moved = ::fcntl(AFd, F_DUPFD_CLOEXEC, AFd + 1);
        if (moved < 0)
            return QByteArray();
        ::close(AFd);
        AFd = moved;
    }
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
    // The file checked is the file loaded: the loader opens the checked descriptor, so the
    // name cannot be pointed at another file in between.
    struct stat st {};
    TFd file{OpenCheckedLibrary(ProgramFolder(), QFileInfo(path).fileName(), path, FErrorText, st)};
    if (file.Fd < 0)
        return false;
    QMutexLocker locker(&loadedNamesLock);
    const QByteArray name = DescriptorName(file.Fd, st);
    if (name.isEmpty()) {
        FErrorText = path + QStringLiteral(": ") + ErrnoText(errno);
        return false;
    }
    ::dlerror();
    FHandle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        FErrorText = path + QStringLiteral(": ") + LoaderError();
        return false;
    }
    link_map *map = nullptr;
    if (::dlinfo(FHandle, RTLD_DI_LINKMAP, &map) == 0 && map)
        loadedNames[name] = TLoadedName{st.st_dev, st.st_ino, map->l_addr, QByteArray(map->l_name ? map->l_name : "")};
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
