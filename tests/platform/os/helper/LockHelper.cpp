// A helper program of the operating-system layer's tests: takes or holds a named lock or an
// instance slot, or writes and watches the registry file, in a process of its own, and
// reports on standard output, one line per event.
//
//   lock <name>               "locked" or "refused"; holds the lock until standard input
//                             ends or reads "release" (then "released")
//   slot <name> <count>       "slot <k>" or "none"; holds the slot as above
//   slot-spawn <name> <count> takes a slot, starts "idle" as a child of its own and reports
//                             "slot <k> child <pid>"; holds the slot as above
//   idle                      waits until killed
//   write <key> <prefix> <n>  writes the values <prefix>000 ... (n of them) into the registry
//                             key, each "v" followed by its name, then "done"
//   watch <file> <key> <stop> reads the registry file until the file <stop> exists and checks
//                             each snapshot (below); "ok <passes>" or "damaged <why>"
#include "platform/os/NamedLocks.h"
#include "platform/os/Registry.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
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

int Write(const QString &key, const QString &prefix, int count)
{
    TRegistry registry;
    if (!registry.OpenKey(key, false)) {
        Report(QStringLiteral("no key"));
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        registry.WriteString(name, QStringLiteral("v") + name);
    }
    Report(QStringLiteral("done"));
    return 0;
}

// One snapshot of the file must hold the section "[<key>]" with only lines "<X><nnn>=v<X><nnn>",
// each name once, every name of the snapshot before, and the other lines of the file as they
// were in the first snapshot.
int Watch(const QString &fileName, const QString &key, const QString &stopFile)
{
    static const QRegularExpression entry(QStringLiteral("^([A-Z][0-9]{3})=v\\1$"));
    const QString header = QLatin1Char('[') + key + QLatin1Char(']');
    QSet<QString> seen;
    QStringList others;
    bool first = true;
    int passes = 0;
    bool stop = false;
    while (!stop) {
        stop = QFile::exists(stopFile); // one more pass after the stop file appeared
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            Report(QStringLiteral("damaged: the file cannot be read"));
            return 1;
        }
        QString text = QString::fromUtf8(file.readAll());
        if (!text.endsWith(QStringLiteral("\r\n"))) {
            Report(QStringLiteral("damaged: the file does not end with a line break"));
            return 1;
        }
        text.chop(2);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QSet<QString> names;
        QStringList rest;
        bool inKey = false;
        for (const QString &line : lines) {
            if (line.startsWith(u'[')) {
                inKey = line == header;
                rest.append(line);
                continue;
            }
            if (!inKey) {
                rest.append(line);
                continue;
            }
            const QRegularExpressionMatch match = entry.match(line);
            if (!match.hasMatch()) {
                Report(QStringLiteral("damaged: the line \"%1\"").arg(line));
                return 1;
            }
            if (names.contains(match.captured(1))) {
                Report(QStringLiteral("damaged: %1 twice").arg(match.captured(1)));
                return 1;
            }
            names.insert(match.captured(1));
        }
        if (!names.contains(seen)) {
            Report(QStringLiteral("damaged: values lost (%1 before, %2 now)").arg(seen.size()).arg(names.size()));
            return 1;
        }
        if (first)
            others = rest;
        else if (rest != others) {
            Report(QStringLiteral("damaged: other entries changed: %1").arg(rest.join(u'|')));
            return 1;
        }
        first = false;
        seen = names;
        ++passes;
    }
    Report(QStringLiteral("ok %1 %2").arg(passes).arg(seen.size()));
    return 0;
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
        if (command == QLatin1String("write") && args.size() == 4)
            return Write(args[1], args[2], args[3].toInt());
        if (command == QLatin1String("watch") && args.size() == 4)
            return Watch(args[1], args[2], args[3]);
    } catch (const Exception &e) {
        Report(QStringLiteral("error: ") + e.Message());
        return 1;
    }
    Report(QStringLiteral("usage: lock|slot|slot-spawn|idle|write|watch ..."));
    return 2;
}
