#include "platform/sql/sqlite/SqliteFaults.h"

#include <QFileInfo>
#include <QHash>
#include <QList>

#include <mutex>

namespace {
struct Registry {
    std::mutex mutex;
    QHash<QString, QList<SqliteFault>> faults;
};

Registry &TheRegistry()
{
    static Registry registry;
    return registry;
}

QString Key(const QString &file)
{
    return QFileInfo(file).absoluteFilePath();
}
} // namespace

void SqliteFaults::Inject(const QString &databaseFile, const SqliteFault &fault)
{
    std::lock_guard lock(TheRegistry().mutex);
    TheRegistry().faults[Key(databaseFile)].append(fault);
}

void SqliteFaults::Clear(const QString &databaseFile)
{
    std::lock_guard lock(TheRegistry().mutex);
    TheRegistry().faults.remove(Key(databaseFile));
}

std::optional<SqliteFault> SqliteFaults::Take(const QString &databaseFile, bool connecting, const QString &text)
{
    std::lock_guard lock(TheRegistry().mutex);
    if (TheRegistry().faults.isEmpty())
        return std::nullopt;
    const auto found = TheRegistry().faults.find(Key(databaseFile));
    if (found == TheRegistry().faults.end())
        return std::nullopt;
    QList<SqliteFault> &faults = found.value();
    for (qsizetype i = 0; i < faults.size(); ++i) {
        SqliteFault &fault = faults[i];
        if (connecting && fault.kind == SqliteFaultKind::SlowStatement)
            continue;
        if (!connecting && !fault.textContains.isEmpty() && !text.contains(fault.textContains, Qt::CaseInsensitive))
            continue;
        const SqliteFault hit = fault;
        if (fault.times > 0 && --fault.times == 0)
            faults.removeAt(i);
        return hit;
    }
    return std::nullopt;
}
