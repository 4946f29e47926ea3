// A helper program of the operating-system layer's tests: takes or holds a named lock or an
// instance slot in a process of its own, and reports on standard output, one line per event.
//
//   lock <name>               "locked" or "refused"; holds the lock until standard input
//                             ends or reads "release" (then "released")
//   slot <name> <count>       "slot <k>" or "none"; holds the slot as above
//   slot-spawn <name> <count> takes a slot, starts "idle" as a child of its own and reports
//                             "slot <k> child <pid>"; holds the slot as above
//   idle                      waits until killed
#include "platform/os/NamedLocks.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <optional>
#include <spawn.h>
#include <string>
#include <unistd.h>

extern char **environ;

namespace {

void Report(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Holds until standard input ends or asks for the release; Release runs on "release".
template <typename ReleaseFn>
int HoldUntilTold(ReleaseFn &&release)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release") {
            release();
            Report(QStringLiteral("released"));
            return 0;
        }
    }
    return 0;
}

std::optional<int> TakeSlot(TInstanceSlots &instances)
{
    const std::optional<int> slot = instances.Acquire(0);
    Report(slot ? QStringLiteral("slot %1").arg(*slot) : QStringLiteral("none"));
    return slot;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const QString command = args.value(0);
    try {
        if (command == QLatin1String("lock") && args.size() == 2) {
            TNamedLock lock(args[1]);
            Report(lock.TryAcquire() ? QStringLiteral("locked") : QStringLiteral("refused"));
            return HoldUntilTold([&] { lock.Release(); });
        }
        if (command == QLatin1String("slot") && args.size() == 3) {
            TInstanceSlots instances(args[1], args[2].toInt());
            TakeSlot(instances);
            return HoldUntilTold([&] { instances.Release(); });
        }
        if (command == QLatin1String("slot-spawn") && args.size() == 3) {
            TInstanceSlots instances(args[1], args[2].toInt());
            const std::optional<int> slot = instances.Acquire(0);
            pid_t child = 0;
            char idle[] = "idle";
            char *childArgs[] = {argv[0], idle, nullptr};
            if (::posix_spawn(&child, argv[0], nullptr, nullptr, childArgs, environ) != 0) {
                Report(QStringLiteral("spawn failed"));
                return 1;
            }
            Report(QStringLiteral("slot %1 child %2").arg(slot.value_or(-1)).arg(child));
            return HoldUntilTold([&] { instances.Release(); });
        }
        if (command == QLatin1String("idle") && args.size() == 1) {
            for (;;)
                ::pause();
        }
    } catch (const Exception &e) {
        Report(QStringLiteral("error: ") + e.Message());
        return 1;
    }
    Report(QStringLiteral("usage: lock|slot|slot-spawn|idle ..."));
    return 2;
}
