// orvanta-probe: answers from outside whether the launcher runs, as the suite's programs see it.
//   orvanta-probe launcher-window   exit 0 when the application handle the launcher published for
//                                   this terminal is a window of the launcher, else 1
//   orvanta-probe launcher-free     exit 0 when the launcher's single-instance lock and every
//                                   instance slot of the runtime folder are free, else 1
// The terminal is this machine's (ORVANTA_TERMINAL chooses it), the registry store and the
// runtime folder those of the environment (ORVANTA_REGISTRY, XDG_RUNTIME_DIR).

#include "services/ProgramHandles.h"

#include "framework/SystemKL.h"
#include "framework/Win32CL.h"

#include "platform/core/Exception.h"
#include "platform/os/NamedLocks.h"
#include "platform/os/ProgramMessages.h"
#include "platform/os/RuntimeFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int LauncherWindow(QTextStream &AOut)
{
    const QString program = ProgramPartName(TProgramPart::ppKestrane);
    const int64_t handle =
        ProgramHandles::ReadHandle(TWin32CL::GetTerminal(), ProgramHandles::ApplicationTitle(program));
    const bool window = handle != 0 && IsWindow(handle, program);
    AOut << "handle " << handle << (window ? " is a window" : " is no window") << "\n";
    return window ? 0 : 1;
}

int LauncherFree(QTextStream &AOut)
{
    bool free = true;
    TNamedLock lock(ProgramPartName(TProgramPart::ppKestrane));
    if (!lock.TryAcquire()) {
        AOut << "the lock " << lock.Name() << " is held\n";
        free = false;
    }
    // The launcher's slot set is named after the database when the installation counts
    // instances per database, so every slot file of the runtime folder is tried: the check runs
    // with a runtime folder of its own.
    const QDir slotFolder(TRuntimeFolder::SubFolder(QStringLiteral("slots")));
    for (const QString &name : slotFolder.entryList(QDir::Files, QDir::Name)) {
        const int fd = ::open(QFile::encodeName(slotFolder.filePath(name)).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            AOut << "the slot " << name << " is held\n";
            free = false;
        }
        ::close(fd);
    }
    if (free)
        AOut << "the lock and the slots are free\n";
    return free ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    try {
        if (arguments == QStringList{QStringLiteral("launcher-window")})
            return LauncherWindow(out);
        if (arguments == QStringList{QStringLiteral("launcher-free")})
            return LauncherFree(out);
        err << "usage: orvanta-probe launcher-window | launcher-free\n";
        return 2;
    } catch (const Exception &e) {
        err << e.Message() << "\n";
        return 2;
    }
}
