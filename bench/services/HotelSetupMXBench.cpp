// The hotel settings service: a read answered from the one-entry cache of the settings table,
// and a first installation-wide read (nothing cached) answered from the in-memory copy of
// table HotelSetup with a row for each of the 2138 settings. Both send no statement; the
// counter "statements" shows how many reached the database per read.
#include "business/HotelSetupKL.h"
#include "business/HotelSetupTX.h"
#include "framework/DbUser.h"
#include "framework/PoolableState.h"
#include "framework/RDBFX_TableDef.h"
#include "services/HotelSetupMX.h"
#include "services/Units.h"

#include "platform/sql/StatementTrace.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/OrvantaFX.h"
#include "schema/TableDef.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// The units of the services started once for the run, the state pool pointed at an embedded
// database whose HotelSetup holds one row per setting, and the in-memory copy read.
class BenchSettings
{
public:
    BenchSettings()
    {
        const QString file = m_dir.filePath(QStringLiteral("hotel.db"));
        QFile connectionFile(m_dir.filePath(QStringLiteral("UserId.Sys")));
        connectionFile.open(QIODevice::WriteOnly);
        connectionFile.write(QStringLiteral("[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=SQLite\n"
                                            "DatabaseFile=%1\n")
                                 .arg(file)
                                 .toUtf8());
        connectionFile.close();

        RegisterServicesUnits(m_units);
        m_units.Initialize();

        SqliteConnection connection(file);
        connection.Connect();
        connection.ExecuteDirect(
            TRDBFXTableDefSql::CreateTableSQL(*OrvantaDef->GetTableByName(QStringLiteral("HotelSetup")))
                .join(QStringLiteral("\r\n")));
        connection.BeginTransaction();
        const auto insert =
            connection.Prepare(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES (:SearchKey, :KeyValue)"));
        for (const TSettingRecord &entry : HotelSetupSettings) {
            insert->Bind(QStringLiteral("SearchKey"), Variant(entry.SearchKey));
            insert->Bind(QStringLiteral("KeyValue"), Variant(entry.Default + QStringLiteral("x")));
            insert->Execute();
        }
        connection.Commit();

        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_dir.path(), QString(), QString()));
        THotelSetupMX::Shared();
    }

    StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }

private:
    QTemporaryDir m_dir;
    TUnitList m_units;
};

BenchSettings &Settings()
{
    static BenchSettings settings;
    return settings;
}

void BM_CachedRead(benchmark::State &state)
{
    StatementTrace &trace = Settings().Trace();
    benchmark::DoNotOptimize(THotelSetupTX::Setting(TSetting::hsHotelName));
    trace.Clear();
    for (auto _ : state)
        benchmark::DoNotOptimize(THotelSetupTX::Setting(TSetting::hsHotelName));
    state.counters["statements"] = benchmark::Counter(static_cast<double>(trace.Entries().size()),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CachedRead);

void BM_FirstInstallationWideRead(benchmark::State &state)
{
    StatementTrace &trace = Settings().Trace();
    trace.Clear();
    int index = 1;
    const int count = static_cast<int>(HotelSetupSettings.size());
    for (auto _ : state) {
        const auto setting = static_cast<TSetting>(index);
        HotelSetupSettings[setting].Loaded = -1;
        benchmark::DoNotOptimize(THotelSetupTX::Setting(setting));
        index = index + 1 < count ? index + 1 : 1;
    }
    state.counters["statements"] = benchmark::Counter(static_cast<double>(trace.Entries().size()),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstInstallationWideRead);

} // namespace
