#include "platform/os/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex fallbackLock;
QString fallbackBase; // empty: "/tmp"

[[noreturn]] void Refuse(const QString &path, const QString &check)
{
    throw ERuntimeFolderError(
        QStringLiteral("The runtime folder \"%1\" cannot be used: %2.").arg(path, check));
}

} // namespace

void TRuntimeFolder::EnsurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        Refuse(path, QStringLiteral("it cannot be created (%1)")
                         .arg(QString::fromLocal8Bit(std::strerror(errno))));

    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        Refuse(path, QStringLiteral("it cannot be read (%1)")
                         .arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(st.st_mode))
        Refuse(path, QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        Refuse(path, QStringLiteral("it is not a folder"));
    if (st.st_uid != ::geteuid())
        Refuse(path, QStringLiteral("it belongs to another user"));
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
        QMutexLocker locker(&fallbackLock);
        const QString base = fallbackBase.isEmpty() ? QStringLiteral("/tmp") : fallbackBase;
        path = QDir::cleanPath(base) + QStringLiteral("/orvanta-%1").arg(::geteuid());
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
