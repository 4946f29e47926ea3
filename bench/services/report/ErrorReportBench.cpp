// One silent exception report end to end, as a user waits for it: the screenshot of the
// 1280 x 1024 offscreen screen as JPEG, the report's facts, and the ErrorLog row in its own
// transaction on a real embedded database; against the screenshot alone and the report
// without a screenshot.
#include "framework/MadExceptDebugHandler.h"

#include "services/Units.h"

#include "services/HotelSetupMX.h"

#include "business/HotelSetupTX.h"

#include "framework/DbUser.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"
#include "framework/RDBFX_TableDef.h"

#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/OrvantaFX.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

// Puts the settings service of the services' unit back behind the facade.
void RestoreSettingsService()
{
    static THotelSetupService service;
    THotelSetupTX::SetService(&service);
}

class TSettings : public IHotelSetupService
{
public:
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { return QStringLiteral("742"); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime::FromQDate(QDate(2026, 3, 4)); }
    TDateTime SystemDateTime() override { return SystemDate() + 0.5; }
    void SystemDateReload() override {}
};

void BM_SilentReport(benchmark::State &state)
{
    Exception error(QStringLiteral("TDbState.Commit: Broken connection"));
    for (auto _ : state)
        TMadExceptDebugHandler::InvokeSilently(&error);
}
BENCHMARK(BM_SilentReport)->Unit(benchmark::kMillisecond);

void BM_SilentReportWithoutScreenShot(benchmark::State &state)
{
    Exception error(QStringLiteral("TDbState.Commit: Broken connection"));
    for (auto _ : state)
        TMadExceptDebugHandler::InvokeSilentlyNS(&error);
}
BENCHMARK(BM_SilentReportWithoutScreenShot)->Unit(benchmark::kMillisecond);

void BM_ScreenShotAlone(benchmark::State &state)
{
    QByteArray jpeg;
    for (auto _ : state) {
        TMadExceptDebugHandler::GetScreenShot(TScreenShotType::sstPrimaryMonitor, jpeg);
        benchmark::DoNotOptimize(jpeg.size());
    }
}
BENCHMARK(BM_ScreenShotAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANTA_BENCH_OFFSCREEN_CONFIG);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    TUnitList units;
    RegisterServicesUnits(units);
    TUnitScope running(units);

    // The embedded database with ErrorLog, and its connection file.
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("hotel.db"));
    QFile connectionFile(dir.filePath(QStringLiteral("UserId.Sys")));
    connectionFile.open(QIODevice::WriteOnly);
    connectionFile.write(QStringLiteral("[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=SQLite\n"
                                        "DatabaseFile=%1\n")
                             .arg(database)
                             .toUtf8());
    connectionFile.close();
    {
        SqliteConnection connection(database);
        connection.Connect();
        connection.ExecuteDirect(
            TRDBFXTableDefSql::CreateTableSQL(*OrvantaDef->GetTableByName(QStringLiteral("ErrorLog")))
                .join(QStringLiteral("\r\n")));
    }
    GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(dir.path(), QString(), QString()));
    TSettings settings;
    THotelSetupTX::SetService(&settings);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    RestoreSettingsService();
    delete FindPool();
    return 0;
}
