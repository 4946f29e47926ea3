// Making the demo database, which a user waits for at the first run: the whole database with
// its seed, against creating its tables alone (the part the schema object decides).

#include "tools/demodb/DemoDatabase.h"

#include "services/Units.h"

#include "platform/core/Units.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// The units of the services, started once for the run.
TUnitList &Units()
{
    static TUnitList *units = [] {
        auto *list = new TUnitList;
        RegisterPlatformCoreUnits(*list);
        RegisterServicesUnits(*list);
        list->Initialize();
        return list;
    }();
    return *units;
}

void BM_CreateAllTables(benchmark::State &state)
{
    Units();
    for (auto _ : state) {
        QTemporaryDir dir;
        TDemoDatabase::CreateTables(dir.filePath(TDemoDatabase::MainFile));
    }
}
BENCHMARK(BM_CreateAllTables)->Unit(benchmark::kMillisecond);

void BM_MakeDemoDatabase(benchmark::State &state)
{
    Units();
    TDemoOptions options;
    options.CreationTime = EncodeDateTime(2026, 3, 17, 18, 30, 0, 0);
    options.Terminal = QStringLiteral("BENCH");
    for (auto _ : state) {
        QTemporaryDir dir;
        TDemoDatabase::Make(dir.path(), options);
    }
}
BENCHMARK(BM_MakeDemoDatabase)->Unit(benchmark::kMillisecond);

} // namespace
