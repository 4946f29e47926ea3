// The customer search over 100 000 customers with mail addresses, EANs, notes and owned rooms:
// the search opened and read to the end through the business object, against the same
// translated statement prepared and stepped through the sqlite3 C API on the same file with
// the same registered functions, every column read.
#include "business/CustomerFX.h"
#include "business/HotelSetupTX.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"
#include "framework/RDBFX_TableDef.h"

#include "platform/sql/bridge/DialectBridge.h"
#include "platform/sql/sqlite/SqliteAggregates.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/sql/sqlite/SqliteFunctions.h"
#include "schema/OrvantaFX.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

constexpr int CustomerCount = 100000;

class TBenchSettings : public IHotelSetupService
{
public:
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { return QStringLiteral("0"); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override { return true; }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return EncodeDate(2026, 3, 17); }
    TDateTime SystemDateTime() override { return EncodeDate(2026, 3, 17); }
    void SystemDateReload() override {}
};

const QStringList &SearchTables()
{
    static const QStringList tables{
        QStringLiteral("Customer"),      QStringLiteral("MailAddresses"),  QStringLiteral("Countries"),
        QStringLiteral("Segments"),      QStringLiteral("GuestTypes"),     QStringLiteral("PurposeCodes"),
        QStringLiteral("PointOfSales"),  QStringLiteral("SplitBill"),      QStringLiteral("Ware"),
        QStringLiteral("NoteContents"),  QStringLiteral("Personel"),       QStringLiteral("InetCustomer"),
        QStringLiteral("CustomerEANS"),  QStringLiteral("GDPRMail"),       QStringLiteral("CustomerLinks"),
        QStringLiteral("Rooms"),         QStringLiteral("Card"),           QStringLiteral("CustomerCardXTab"),
        QStringLiteral("CardTypeXTab"),  QStringLiteral("CardType"),       QStringLiteral("GDPRApproveCustomerXTab")};
    return tables;
}

// The folder with the connection file and the database of 100 000 customers, made once.
const QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        CreateOrvantaDef();
        const QString file = dir.filePath(QStringLiteral("hotel.db"));
        QFile connectionFile(dir.filePath(QStringLiteral("UserId.Sys")));
        connectionFile.open(QIODevice::WriteOnly);
        connectionFile.write(QStringLiteral("[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=SQLite\n"
                                            "DatabaseFile=%1\n")
                                 .arg(file)
                                 .toUtf8());
        connectionFile.close();
        SqliteConnection connection(file);
        connection.Connect();
        for (const QString &name : SearchTables())
            connection.ExecuteDirect(
                TRDBFXTableDefSql::CreateTableSQL(*OrvantaDef->GetTableByName(name)).join(QStringLiteral("\r\n")));
        connection.Disconnect();
        // The rows through SQLite itself, with the database's functions and collation.
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        SqliteSession session;
        SqliteFunctions::Register(db, &session);
        const char *fill[] = {
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, FIRSTNAME, LASTNAME, PHONENUMBER, CELLPHONENUMBER, "
            "MARKASDELETED, CustomerAnonymized, ADDRESS1, COMPANYNUMBER, MemberCardNumber) "
            "SELECT i, 1 + i % 3, 'First' || (i % 997), CASE i % 50 WHEN 0 THEN 'Hansen' ELSE 'Name' || i END, "
            "substr('12 34 ' || i, 1, 30), '99' || i, 0, 0, 'Street ' || i, 'DK' || i, 'M' || i FROM n",
            "INSERT INTO MailAddresses (CustomerNumber, MailAddressType, MailAddress) "
            "SELECT CustomerNumber, 0, 'c' || CustomerNumber || '@example.com' FROM Customer",
            "INSERT INTO CustomerEANS (CustomerNumber, EAN, EANType) SELECT CustomerNumber, '579' || CustomerNumber, 0 "
            "FROM Customer",
            "INSERT INTO NoteContents (CustomerNumber, PageNumber, Contents) SELECT CustomerNumber, 1, 'Note ' || "
            "CustomerNumber FROM Customer",
            "INSERT INTO Rooms (RoomNumber, Number, HotelNumber, CustomerNumber) SELECT CustomerNumber, CustomerNumber % "
            "500, 1, CustomerNumber FROM Customer WHERE CustomerNumber % 10 = 0",
        };
        for (const char *sql : fill) {
            char *error = nullptr;
            if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
                fprintf(stderr, "%s\n", error);
                sqlite3_free(error);
            }
        }
        sqlite3_close(db);
        return true;
    }();
    (void)made;
    return dir;
}

TBenchSettings Settings;

// A state pool on the benchmark's database, with the settings in memory.
void UseDatabase()
{
    static const bool set = [] {
        THotelSetupTX::SetService(&Settings);
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(Folder().path(), QString(), QString()));
        return true;
    }();
    (void)set;
}

TCustomerSearchCriteria LastNameSearch()
{
    TCustomerSearchCriteria criteria;
    criteria.LastName = QStringLiteral("Hans");
    return criteria;
}

TCustomerSearchCriteria PhoneSearch()
{
    TCustomerSearchCriteria criteria;
    criteria.Phone = QStringLiteral("12 34 999");
    return criteria;
}

void SearchThroughCustomerFX(benchmark::State &state, const TCustomerSearchCriteria &ACriteria)
{
    UseDatabase();
    int64_t rows = 0;
    for (auto _ : state) {
        TCustomerFX query;
        query.SelectSearchResult(ACriteria, QString());
        query.Open();
        TDataSet *data = query.ActiveDataset();
        for (data->First(); !data->Eof(); data->Next()) {
            for (int c = 0; c < data->FieldCount(); ++c)
                benchmark::DoNotOptimize(data->Fields(c)->AsString());
            ++rows;
        }
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void SearchThroughSqlite3(benchmark::State &state, const TCustomerSearchCriteria &ACriteria)
{
    UseDatabase();
    QString text;
    {
        TCustomerFX query;
        query.SelectSearchResult(ACriteria, QString());
        query.PrepareStatement();
        text = query.SQL().ToStringList().join(QStringLiteral("\r\n"));
    }
    const QString translated = DialectBridge::TranslateUncached(text).statements.front().sql;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(Folder().filePath(QStringLiteral("hotel.db")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    SqliteSession session;
    SqliteFunctions::Register(db, &session);
    SqliteAggregates::Register(db, &session);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, translated.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        state.SkipWithError(sqlite3_errmsg(db));
    int64_t rows = 0;
    for (auto _ : state) {
        if (!statement)
            break;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(
                        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)),
                                          sqlite3_column_bytes(statement, c)));
                    break;
                default:
                    break;
                }
            }
            ++rows;
        }
        sqlite3_reset(statement);
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void CustomerSearchLastNameFX(benchmark::State &state)
{
    SearchThroughCustomerFX(state, LastNameSearch());
}
BENCHMARK(CustomerSearchLastNameFX)->Unit(benchmark::kMillisecond);

void CustomerSearchLastNameSqlite3(benchmark::State &state)
{
    SearchThroughSqlite3(state, LastNameSearch());
}
BENCHMARK(CustomerSearchLastNameSqlite3)->Unit(benchmark::kMillisecond);

void CustomerSearchPhoneFX(benchmark::State &state)
{
    SearchThroughCustomerFX(state, PhoneSearch());
}
BENCHMARK(CustomerSearchPhoneFX)->Unit(benchmark::kMillisecond);

void CustomerSearchPhoneSqlite3(benchmark::State &state)
{
    SearchThroughSqlite3(state, PhoneSearch());
}
BENCHMARK(CustomerSearchPhoneSqlite3)->Unit(benchmark::kMillisecond);

} // namespace
