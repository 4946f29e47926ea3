// A text comparison under the collation over 100 000 rows: SELECT ... WHERE Name = :p
// (no index, so every row is compared) through the query data set, and the same
// statement through the sqlite3 C API with the collation registered, on the same file.
#include "platform/sql/SqlQuery.h"
#include "platform/sql/bridge/DialectBridge.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/sql/sqlite/SqliteFunctions.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <utility>

namespace {

constexpr int ScanRows = 100000;
const QString ScanSelect = QStringLiteral("SELECT Id, Name FROM Person WHERE Name = :p");
const QString ScanValue = QStringLiteral("PERSON NUMBER 50000 ");

const QString &ScanDatabaseFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("scan.db"));
        SqliteConnection connection(path);
        connection.Connect();
        connection.ExecuteDirect(QStringLiteral("CREATE TABLE Person (Id int NOT NULL, Name nvarchar(40) NOT NULL)"));
        connection.BeginTransaction();
        const auto insert = connection.Prepare(QStringLiteral("INSERT INTO Person (Id, Name) VALUES (:Id, :Name)"));
        for (int i = 0; i < ScanRows; ++i) {
            insert->Bind(QStringLiteral("Id"), Variant(i));
            insert->Bind(QStringLiteral("Name"), Variant(QStringLiteral("Person number %1").arg(i)));
            insert->Execute();
        }
        connection.Commit();
        return path;
    }();
    return file;
}

void CollationScanQueryDataSet(benchmark::State &state)
{
    SqliteConnection connection(ScanDatabaseFile());
    connection.Connect();
    TSQLQuery query;
    query.SetSQLConnection(&connection);
    query.SQL().SetText(ScanSelect);
    query.SetPrepared(true);
    query.ParamByName(QStringLiteral("p")).SetValue(Variant(ScanValue));
    for (auto _ : state) {
        query.Open();
        if (query.RecordCount() != 1)
            state.SkipWithError("the scan did not find its row");
        query.Close();
    }
    state.SetItemsProcessed(state.iterations() * ScanRows);
}
BENCHMARK(CollationScanQueryDataSet)->Unit(benchmark::kMillisecond);

int CompareUnderCollation(void *, int aLength, const void *a, int bLength, const void *b)
{
    return SqliteFunctions::CompareText(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
}

void CollationScanSqlite3(benchmark::State &state)
{
    const QString &file = ScanDatabaseFile();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_create_collation(db, "UNICODE_CI", SQLITE_UTF8, nullptr, CompareUnderCollation);
    // The text the bridge sends.
    const QString translated = DialectBridge::TranslateUncached(ScanSelect).statements.front().sql;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, translated.toUtf8().constData(), -1, &statement, nullptr);
    const QByteArray value = ScanValue.toUtf8();
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
        }
        sqlite3_reset(statement);
        if (rows != 1)
            state.SkipWithError("the scan did not find its row");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * ScanRows);
}
BENCHMARK(CollationScanSqlite3)->Unit(benchmark::kMillisecond);

// One comparison of two names under the collation: printable ASCII (the fast path) and
// accented text (ICU's collator), next to the former comparison (the folded code points),
// which the accented text cost before the collation ordered as SQL Server does.
const std::pair<QByteArray, QByteArray> &Names(bool accented)
{
    static const std::pair<QByteArray, QByteArray> ascii{"Hansen, Jens Peter", "HANSEN, JENS PETRA"};
    static const std::pair<QByteArray, QByteArray> accents{"Ødegård, Élise Müller", "ØDEGÅRD, ÉLISE MÜLLEr"};
    return accented ? accents : ascii;
}

void CollationCompare(benchmark::State &state)
{
    const auto &[a, b] = Names(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(SqliteFunctions::CompareText(a.constData(), int(a.size()), b.constData(), int(b.size())));
}
BENCHMARK(CollationCompare)->Arg(0)->Arg(1);

void CollationCompareFormer(benchmark::State &state)
{
    const auto &[a, b] = Names(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), Qt::CaseInsensitive));
}
BENCHMARK(CollationCompareFormer)->Arg(0)->Arg(1);

} // namespace
