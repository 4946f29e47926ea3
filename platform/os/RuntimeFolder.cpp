#include "platform/os/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QMutex fallbackLock;
QString fallbackBase; // empty: "/run/user"

// The longest socket path the folder must hold: "msg/" and a process id of up to 7 digits.
const QString LongestSocketName = QStringLiteral("/msg/4194304");

QString ErrnoText(int AErrno)
{
    return QString::fromLocal8Bit(std::strerror(AErrno));
}

// "name (uid N)", or "uid N" for an id without a name.
QString OwnerText(uid_t AUid)
{
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(AUid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(AUid);
    return QStringLiteral("uid %1").arg(AUid);
}

[[noreturn]] void Refuse(const QString &path, const QString &check)
{
    throw ERuntimeFolderError(
        QStringLiteral("The runtime folder \"%1\" cannot be used: %2.").arg(path, check));
}

// The base folder of the system's per-user runtime folders.
QString SystemRunBase()
{
    QMutexLocker locker(&fallbackLock);
    return fallbackBase.isEmpty() ? QStringLiteral("/run/user") : QDir::cleanPath(fallbackBase);
}

// True when APath is a real folder of the owner AOwner that only AOwner may write (and, with
// APrivate, that group and others cannot reach at all).
bool SafeFolder(const QString &APath, uid_t AOwner, bool APrivate)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(APath).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != AOwner)
        return false;
    return (st.st_mode & (APrivate ? 077 : 022)) == 0;
}

// The system's runtime folder of the user, when it made one: "/run/user/<uid>", in a folder
// of root's that others cannot write.
QString SystemRuntimeFolder()
{
    const QString base = SystemRunBase();
    struct stat st {};
    if (::lstat(QFile::encodeName(base).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || (st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & 022) != 0)
        return QString();
    const QString folder = base + QStringLiteral("/%1").arg(::geteuid());
    return SafeFolder(folder, ::geteuid(), true) ? folder : QString();
}

QString HomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home);
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(found->pw_dir));
    return QString();
}

// The user's cache folder: $XDG_CACHE_HOME, else "$HOME/.cache".
QString CacheFolder()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cache.isEmpty() && QDir::isAbsolutePath(cache))
        return QDir::cleanPath(cache);
    const QString home = HomeFolder();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.cache");
}

QString HostPart()
{
    QString host;
    for (const QChar c : QSysInfo::machineHostName())
        host += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'.' || c == u'_' ? c : QChar(u'_');
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

// Whether the folder serves what the runtime folder is for: a local socket bound in it, and a
// file lock taken in it. Some network file systems refuse either.
QString RefusalOfUse(const QString &AFolder)
{
    if (QFile::encodeName(AFolder + LongestSocketName).size() >= int(sizeof(sockaddr_un::sun_path)))
        return QStringLiteral("its path is too long for a local socket");
    const QByteArray probe = QFile::encodeName(AFolder + QStringLiteral("/.probe-%1").arg(::getpid()));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return QStringLiteral("no local socket can be made (%1)").arg(ErrnoText(errno));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, probe.constData(), static_cast<size_t>(probe.size()));
    ::unlink(probe.constData());
    const bool bound = ::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    const int bindErrno = errno;
    ::close(sock);
    ::unlink(probe.constData());
    if (!bound)
        return QStringLiteral("a local socket cannot be bound in it (%1)").arg(ErrnoText(bindErrno));
    const QByteArray lockProbe = probe + ".lock";
    const int fd = ::open(lockProbe.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return QStringLiteral("a file cannot be made in it (%1)").arg(ErrnoText(errno));
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int lockErrno = errno;
    ::close(fd);
    ::unlink(lockProbe.constData());
    if (!locked)
        return QStringLiteral("a file cannot be locked in it (%1)").arg(ErrnoText(lockErrno));
    return QString();
}

// The folder in the user's cache folder, made and checked; raises when it cannot serve.
QString CacheRuntimeFolder()
{
    const QString cache = CacheFolder();
    const QString folder = (cache.isEmpty() ? QStringLiteral("~/.cache") : cache) + QStringLiteral("/orvanta-run-")
                           + HostPart();
    if (cache.isEmpty())
        Refuse(folder, QStringLiteral("the user has no home folder"));
    if (::mkdir(QFile::encodeName(cache).constData(), 0700) != 0 && errno != EEXIST)
        Refuse(folder, QStringLiteral("the cache folder \"%1\" cannot be created (%2)").arg(cache, ErrnoText(errno)));
    // Nobody else may create the folder first: the cache folder is the user's, and only the
    // user may write it (a link to such a folder serves as well).
    struct stat st {};
    if (::stat(QFile::encodeName(cache).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        Refuse(folder, QStringLiteral("the cache folder \"%1\" is not a folder").arg(cache));
    if (st.st_uid != ::geteuid())
        Refuse(folder, QStringLiteral("the cache folder \"%1\" belongs to another user, %2").arg(cache, OwnerText(st.st_uid)));
    if ((st.st_mode & 022) != 0)
        Refuse(folder, QStringLiteral("others may write the cache folder \"%1\" (mode %2)")
                           .arg(cache)
                           .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0')));
    TRuntimeFolder::EnsurePrivateFolder(folder);
    const QString refusal = RefusalOfUse(folder);
    if (!refusal.isEmpty())
        Refuse(folder, refusal);
    return folder;
}

// The folder the fallback decided, per environment, so the probe runs once.
struct TDecided
{
    QString Key;
    QString Folder;
};
QMutex decidedLock;
TDecided decided;

} // namespace

void TRuntimeFolder::EnsurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        Refuse(path, QStringLiteral("it cannot be created (%1)").arg(ErrnoText(errno)));

    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        Refuse(path, QStringLiteral("it cannot be read (%1)").arg(ErrnoText(errno)));
    if (S_ISLNK(st.st_mode))
        Refuse(path, QStringLiteral("it is a symbolic link, owner %1").arg(OwnerText(st.st_uid)));
    if (!S_ISDIR(st.st_mode))
        Refuse(path, QStringLiteral("it is not a folder, owner %1").arg(OwnerText(st.st_uid)));
    if (st.st_uid != ::geteuid())
        Refuse(path, QStringLiteral("it belongs to another user, %1").arg(OwnerText(st.st_uid)));
    if ((st.st_mode & 077) != 0)
        Refuse(path, QStringLiteral("its group or others have access (mode %1)")
                         .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0')));
}

QString TRuntimeFolder::Path()
{
    QString path;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        path = QDir::cleanPath(xdg) + QStringLiteral("/orvanta");
    } else {
        const QString system = SystemRuntimeFolder();
        if (!system.isEmpty()) {
            path = system + QStringLiteral("/orvanta");
        } else {
            const QString key = CacheFolder() + u'\n' + SystemRunBase();
            {
                QMutexLocker locker(&decidedLock);
                if (decided.Key == key && !decided.Folder.isEmpty())
                    path = decided.Folder;
            }
            if (path.isEmpty()) {
                path = CacheRuntimeFolder();
                QMutexLocker locker(&decidedLock);
                decided = TDecided{key, path};
            }
        }
    }
    EnsurePrivateFolder(path);
    return path;
}

QString TRuntimeFolder::SubFolder(const QString &name)
{
    const QString path = Path() + QLatin1Char('/') + name;
    EnsurePrivateFolder(path);
    return path;
}

void TRuntimeFolder::SetFallbackBase(const QString &base)
{
    QMutexLocker locker(&fallbackLock);
    fallbackBase = base;
}
