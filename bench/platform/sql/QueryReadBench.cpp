// Reading 10 000 rows of a 10-column table: through the query data set, through the
// sqlite3 C API directly, and through QSqlQuery, on the same file. And the dialect
// bridge's translation of a typical SELECT, uncached and cached.
#include "bench/support/BenchDatabase.h"
#include "platform/data/Field.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/bridge/DialectBridge.h"
#include "platform/sql/sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int RowCount = 10000;
const QString SelectAll = QStringLiteral(
    "SELECT Id, Name, City, Rate, Amount, Created, Active, Visits, Code, Note FROM Guest ORDER BY Id");

// The database file, created once for all benchmarks of the run.
const QString &DatabaseFile()
{
    static const QString file = CreateBenchDatabase(
        QStringLiteral("CREATE TABLE Guest (Id int PRIMARY KEY, Name nvarchar(40), City varchar(40), Rate money, "
                       "Amount float, Created datetime, Active bit, Visits int, Code varchar(10), Note nvarchar(100))"),
        QStringLiteral("INSERT INTO Guest VALUES (:Id, :Name, :City, :Rate, :Amount, :Created, :Active, :Visits, :Code, "
                       ":Note)"),
        RowCount, [](SqlStatement &insert, int i) {
            insert.Bind(QStringLiteral("Id"), Variant(i));
            insert.Bind(QStringLiteral("Name"), Variant(QStringLiteral("Guest number %1").arg(i)));
            insert.Bind(QStringLiteral("City"), Variant(QStringLiteral("Copenhagen")));
            insert.Bind(QStringLiteral("Rate"), Variant(Currency::FromUnits(1234500 + i)));
            insert.Bind(QStringLiteral("Amount"), Variant(i * 1.5));
            insert.Bind(QStringLiteral("Created"), Variant(TDateTime(46000.5 + i)));
            insert.Bind(QStringLiteral("Active"), Variant(i % 2 == 0));
            insert.Bind(QStringLiteral("Visits"), Variant(i % 17));
            insert.Bind(QStringLiteral("Code"), Variant(QStringLiteral("C%1").arg(i % 100)));
            insert.Bind(QStringLiteral("Note"), Variant(QStringLiteral("A note of moderate length for guest %1").arg(i)));
        });
    return file;
}

// A prepared query data set of SelectAll on its own connection to the file.
struct PreparedQuery
{
    SqliteConnection connection{DatabaseFile()};
    TSQLQuery query;
    PreparedQuery()
    {
        connection.Connect();
        query.SetSQLConnection(&connection);
        query.SQL().SetText(SelectAll);
        query.SetPrepared(true);
    }
};

void QueryDataSetOpen(benchmark::State &state)
{
    PreparedQuery prepared;
    TSQLQuery &query = prepared.query;
    for (auto _ : state) {
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
        query.Close();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(QueryDataSetOpen)->Unit(benchmark::kMillisecond);

// The driver alone: every row as variants, handed to a sink that drops them.
void DriverFetch(benchmark::State &state)
{
    struct Counter : SqlRowSink {
        int64_t rows = 0;
        void BeginRows(const std::vector<SqlColumn> &) override {}
        void Row(const QList<Variant> &) override { ++rows; }
    } counter;
    SqliteConnection connection(DatabaseFile());
    connection.Connect();
    const auto statement = connection.Prepare(SelectAll);
    for (auto _ : state)
        statement->Execute(&counter);
    benchmark::DoNotOptimize(counter.rows);
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(DriverFetch)->Unit(benchmark::kMillisecond);

void QueryDataSetOpenAndRead(benchmark::State &state)
{
    PreparedQuery prepared;
    TSQLQuery &query = prepared.query;
    for (auto _ : state) {
        query.Open();
        std::vector<TField *> fields;
        for (int f = 0; f < query.FieldCount(); ++f)
            fields.push_back(query.Fields(f));
        int64_t sum = 0;
        for (; !query.Eof(); query.Next()) {
            sum += fields[0]->AsInteger() + fields[7]->AsInteger();
            benchmark::DoNotOptimize(fields[1]->AsString());
            benchmark::DoNotOptimize(fields[3]->AsCurrency());
            benchmark::DoNotOptimize(fields[5]->AsDateTime());
        }
        benchmark::DoNotOptimize(sum);
        query.Close();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(QueryDataSetOpenAndRead)->Unit(benchmark::kMillisecond);

// The same read through the sqlite3 C API; readText takes each text cell.
template<class ReadText>
void ReadThroughSqlite3(benchmark::State &state, ReadText readText)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, SelectAll.toUtf8().constData(), -1, &statement, nullptr);
    for (auto _ : state) {
        int64_t sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            sum += sqlite3_column_int64(statement, 0) + sqlite3_column_int64(statement, 7) + sqlite3_column_int(statement, 6);
            for (int c : {1, 2, 5, 8, 9})
                readText(statement, c);
            benchmark::DoNotOptimize(sqlite3_column_double(statement, 3) + sqlite3_column_double(statement, 4));
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void Sqlite3Api(benchmark::State &state)
{
    ReadThroughSqlite3(state, [](sqlite3_stmt *statement, int c) {
        benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
    });
}
BENCHMARK(Sqlite3Api)->Unit(benchmark::kMillisecond);

// As above, each text cell made a QString, as every layer above the C API needs it.
void Sqlite3ApiWithQStrings(benchmark::State &state)
{
    ReadThroughSqlite3(state, [](sqlite3_stmt *statement, int c) {
        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)),
                                                   sqlite3_column_bytes(statement, c)));
    });
}
BENCHMARK(Sqlite3ApiWithQStrings)->Unit(benchmark::kMillisecond);

void QtSqlQuery(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "bench_platform_sql";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        database.setDatabaseName(DatabaseFile());
        database.open();
        QSqlQuery query(database);
        query.setForwardOnly(true);
        query.prepare(SelectAll);
        for (auto _ : state) {
            query.exec();
            int64_t sum = 0;
            while (query.next()) {
                sum += query.value(0).toLongLong() + query.value(7).toLongLong() + query.value(6).toInt();
                for (int c : {1, 2, 5, 8, 9})
                    benchmark::DoNotOptimize(query.value(c));
                benchmark::DoNotOptimize(query.value(3).toDouble() + query.value(4).toDouble());
            }
            benchmark::DoNotOptimize(sum);
        }
        query.finish();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(QtSqlQuery)->Unit(benchmark::kMillisecond);

// A SELECT of the table query's kind, about 500 characters.
const QString TypicalSelect = QStringLiteral(
    "/*TReservationFX.CreateSQL*/ SELECT r.ReservationNumber, r.ArrivalDate, r.DepartureDate, "
    "c.Name + ', ' + IsNull(c.FirstName, '') AS GuestName, r.RoomNumber, r.Rate, r.Status "
    "FROM dbo.Reservation r WITH (NOLOCK) "
    "INNER JOIN dbo.Customer c WITH (NOLOCK) ON c.CustomerNumber = r.CustomerNumber "
    "LEFT JOIN dbo.Room o (NOLOCK) ON o.RoomNumber = r.RoomNumber AND o.HotelNumber = r.HotelNumber "
    "WHERE dbo.Reservation.HotelNumber=:HotelNumber AND r.ArrivalDate >= :FromDate AND r.Status IN (1,2,3) "
    "AND IsNull(r.Deleted, 0) = 0 ORDER BY r.ArrivalDate, c.Name\nOPTION (FAST 50)");

void BridgeTranslate(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DialectBridge::TranslateUncached(TypicalSelect));
    state.counters["characters"] = static_cast<double>(TypicalSelect.size());
}
BENCHMARK(BridgeTranslate)->Unit(benchmark::kMicrosecond);

void BridgeCacheHit(benchmark::State &state)
{
    DialectBridge::Translate(TypicalSelect);
    for (auto _ : state)
        benchmark::DoNotOptimize(DialectBridge::Translate(TypicalSelect));
}
BENCHMARK(BridgeCacheHit)->Unit(benchmark::kMicrosecond);

} // namespace
