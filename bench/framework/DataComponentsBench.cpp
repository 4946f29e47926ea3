// The table query: building the SELECT of Customer with three criteria, and opening and
// reading 10 000 rows through the query against the same read through the sqlite3 C API on
// the same file.
#include "bench/support/BenchDatabase.h"
#include "framework/DataComponents.h"
#include "framework/DbAdaptDBX.h"

#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/OrvantaFX.h"
#include "schema/tables/CustomerDef.h"


#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int RowCount = 10000;

// The query with its statement builder reachable.
class BenchQuery : public TExtQuery
{
public:
    using TExtQuery::CreateSQL;
    using TExtQuery::TExtQuery;
};

// The database file with the table Guest of 10 000 rows, created once per run.
const QString &DatabaseFile()
{
    static const QString file = CreateBenchDatabase(
        QStringLiteral("CREATE TABLE Guest (GuestNumber int PRIMARY KEY, LastName nvarchar(40), City varchar(40), "
                       "Balance money, Arrival datetime, Active bit, HotelNumber int)"),
        QStringLiteral("INSERT INTO Guest VALUES (:GuestNumber, :LastName, :City, :Balance, :Arrival, :Active, "
                       ":HotelNumber)"),
        RowCount, [](SqlStatement &insert, int i) {
            insert.Bind(QStringLiteral("GuestNumber"), Variant(i));
            insert.Bind(QStringLiteral("LastName"), Variant(QStringLiteral("Guest number %1").arg(i)));
            insert.Bind(QStringLiteral("City"), Variant(QStringLiteral("Copenhagen")));
            insert.Bind(QStringLiteral("Balance"), Variant(Currency::FromUnits(1234500 + i)));
            insert.Bind(QStringLiteral("Arrival"), Variant(TDateTime(46000.5 + i)));
            insert.Bind(QStringLiteral("Active"), Variant(i % 2 == 0));
            insert.Bind(QStringLiteral("HotelNumber"), Variant(i % 7));
        });
    return file;
}

// The descriptor of the table Guest.
const TTableDef &GuestDef()
{
    static const std::unique_ptr<TTableDef> guest = [] {
        auto def = std::make_unique<TTableDef>();
        def->SetTableName(QStringLiteral("Guest"));
        const auto add = [&def](const char *name, TFieldType type, int size) {
            def->Add(QString::fromLatin1(name), type, size, false, true, false, 0, 0, QString(), QString(), QString(),
                     QString());
        };
        add("GuestNumber", TFieldType::ftInteger, 4);
        add("LastName", TFieldType::ftString, 40);
        add("City", TFieldType::ftString, 40);
        add("Balance", TFieldType::ftBCD, 4);
        add("Arrival", TFieldType::ftTimeStamp, 8);
        add("Active", TFieldType::ftBoolean, 1);
        add("HotelNumber", TFieldType::ftInteger, 4);
        return def;
    }();
    return *guest;
}

std::unique_ptr<TPSQLConnection> NewState()
{
    auto state = std::make_unique<TPSQLConnection>();
    TStringList params;
    params.AddPair(QStringLiteral("Driver"), QStringLiteral("SQLite"));
    params.AddPair(QStringLiteral("DatabaseFile"), DatabaseFile());
    state->SetupConnection(QStringLiteral("bench"), params, true, 2000);
    state->SetConnected(true);
    return state;
}

const TTableDef &Customer()
{
    static const bool created = [] {
        CreateOrvantaDef();
        return true;
    }();
    (void)created;
    return *OrvantaDef->Customer();
}

// Sets three criteria on the closed query and builds its statement. With ANewText the
// comparison of one criterion alternates, so that the text changes every time and replaces
// the query's SQL (its parameters are parsed again); otherwise the text stays and only the
// parameters take the new values.
void BuildCustomerSelect(benchmark::State &state, bool ANewText)
{
    auto dbState = NewState();
    BenchQuery query(nullptr, dbState.get());
    query.SetTableDef(&Customer());
    const TOperatorInWhereSet equal{TOperatorInWhere::oiwEquals};
    const TOperatorInWhereSet greater{TOperatorInWhere::oiwGreaterThan};
    int i = 0;
    for (auto _ : state) {
        ++i;
        query.SetAsInteger(TCustomerDef::CustomerNumber(), i);
        query.SetAsString(TCustomerDef::LASTNAME(), QStringLiteral("Hansen"));
        query.SetAsInteger(TCustomerDef::HotelNumber(), i % 7);
        if (ANewText)
            query.SetOperator(TCustomerDef::CustomerNumber(), i % 2 ? greater : equal);
        query.CreateSQL();
        benchmark::DoNotOptimize(query.SQL().Count());
    }
}
BENCHMARK_CAPTURE(BuildCustomerSelect, SameText, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BuildCustomerSelect, NewText, true)->Unit(benchmark::kMicrosecond);

// Opens the SELECT of Guest and reads four columns of every row by name.
void TableQueryRead(benchmark::State &state)
{
    auto dbState = NewState();
    TExtQuery query(nullptr, dbState.get());
    query.SetTableDef(&GuestDef());
    for (auto _ : state) {
        query.Open();
        int64_t sum = 0;
        for (query.First(); !query.Eof(); query.Next()) {
            sum += query.GetAsInteger(QStringLiteral("GuestNumber")) + query.GetAsInteger(QStringLiteral("HotelNumber"));
            benchmark::DoNotOptimize(query.GetAsString(QStringLiteral("LastName")));
            benchmark::DoNotOptimize(query.GetAsCurrency(QStringLiteral("Balance")));
        }
        benchmark::DoNotOptimize(sum);
        query.Close();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(TableQueryRead)->Unit(benchmark::kMillisecond);

// The same rows through the sqlite3 C API: every column read (texts made QStrings, as the
// query's data set does when it opens), the same four columns summed.
void SqliteApiRead(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Guest", -1, &statement, nullptr);
    const auto text = [statement](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    };
    for (auto _ : state) {
        int64_t sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            sum += sqlite3_column_int64(statement, 0) + sqlite3_column_int64(statement, 6)
                + sqlite3_column_int64(statement, 5);
            benchmark::DoNotOptimize(text(1));
            benchmark::DoNotOptimize(text(2));
            benchmark::DoNotOptimize(text(4));
            benchmark::DoNotOptimize(sqlite3_column_double(statement, 3));
        }
        benchmark::DoNotOptimize(sum);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(SqliteApiRead)->Unit(benchmark::kMillisecond);

// Opening alone, through the table query and through the platform's query data set with the
// same text: what the table query adds to an open.
void TableQueryOpen(benchmark::State &state)
{
    auto dbState = NewState();
    TExtQuery query(nullptr, dbState.get());
    query.SetTableDef(&GuestDef());
    for (auto _ : state) {
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
        query.Close();
    }
}
BENCHMARK(TableQueryOpen)->Unit(benchmark::kMillisecond);

void SqlQueryOpen(benchmark::State &state)
{
    SqliteConnection connection(DatabaseFile());
    connection.Connect();
    TSQLQuery query;
    query.SetSQLConnection(&connection);
    query.SQL().SetText(QStringLiteral("/*TExtQuery.CreateSQL*/ SELECT * FROM dbo.Guest WITH (NOLOCK) "));
    for (auto _ : state) {
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
        query.Close();
    }
}
BENCHMARK(SqlQueryOpen)->Unit(benchmark::kMillisecond);

} // namespace
