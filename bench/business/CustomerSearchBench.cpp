// The customer search over 100 000 customers with mail addresses, EANs, notes and owned rooms:
// the search opened and read to the end through the business object (...FX), against the same
// translated statement prepared and stepped through the sqlite3 C API on the same file with
// the same registered functions, every column read (...Sqlite3). ...Unindexed runs the
// statement as the bridge translated it before prefix LIKEs became ranges, on a copy of the
// database made without the indexes the driver adds to its tables: the figures before and
// after, in one run (--benchmark_enable_random_interleaving=true interleaves them).
// Beside the search: one read of the login road (a user by login code, with departments) and
// two joined reads (the staff of a department, a customer with its mail addresses).
#include "business/CustomerFX.h"
#include "business/HotelSetupTX.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"
#include "framework/RDBFX_TableDef.h"

#include "business/PersonnelFX.h"
#include "platform/sql/bridge/DialectBridge.h"
#include "platform/sql/bridge/Translator.h"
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

// Runs the same reads over different roads to show what each layer costs. UseDatabase has to come
// first: it installs fixed settings and, through Folder, builds and fills both database files once
// per process, outside the timed loops. The FX benchmarks then create, open and read a business
// object in every iteration. The others take a statement's text, usually from that same business
// object, translate it once and step it in RunThroughSqlite3. All report the rows per iteration,
// so a road that finds a different number of rows shows up in the counters.
constexpr int CustomerCount = 100000;

// Answers from memory, so no setting is read from the database and no result depends on the clock:
// every setting is "0" and the day is always 17 March 2026. Writes report success and keep
// nothing.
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

// The tables created in both files. A table that one of the statements names has to be listed
// here, or SQLite cannot prepare that statement. Fill puts rows into eight of them; the others are
// there to be joined.
const QStringList &SearchTables()
{
    static const QStringList tables{
        QStringLiteral("Customer"),      QStringLiteral("MailAddresses"),  QStringLiteral("Countries"),
        QStringLiteral("Segments"),      QStringLiteral("GuestTypes"),     QStringLiteral("PurposeCodes"),
        QStringLiteral("PointOfSales"),  QStringLiteral("SplitBill"),      QStringLiteral("Ware"),
        QStringLiteral("NoteContents"),  QStringLiteral("Personel"),       QStringLiteral("InetCustomer"),
        QStringLiteral("CustomerEANS"),  QStringLiteral("GDPRMail"),       QStringLiteral("CustomerLinks"),
        QStringLiteral("Rooms"),         QStringLiteral("Card"),           QStringLiteral("CustomerCardXTab"),
        QStringLiteral("CardTypeXTab"),  QStringLiteral("CardType"),       QStringLiteral("GDPRApproveCustomerXTab"),
        QStringLiteral("Departments"),   QStringLiteral("PersonelDepartmentsXtab")};
    return tables;
}

// The rows, the same in both files, through SQLite itself with the database's functions and
// collation.
void Fill(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    SqliteSession session;
    // Done before the inserts, because SQLite must know any custom collation or function that a
    // table or its indexes name when it writes rows. The session is passed by address and has to
    // outlive the use of the connection, which is closed at the end of this function.
    SqliteFunctions::Register(db, &session);
    // The order matters: mail addresses, EANs, notes and rooms are selected from Customer, and the
    // department links from Personel. Customer 100 becomes First100 Hansen, type 2, phone "12 34
    // 100", and owns a room; customer 101 is called Name101 and owns none. Every fiftieth customer
    // is a Hansen, 2000 in all.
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
        // 5000 users in 50 departments of one hotel.
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
        "INSERT INTO Departments (PK_Department, Name, HotelNumber, MarkAsDeleted) SELECT i, 'Department ' || i, 1, 0 "
        "FROM n",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash, ActivePerson, MarkAsDeleted, "
        "UserGroup, UserTypeNumber) SELECT i, 'U' || i, 'First' || i, 'Last' || i, '', 1, 0, 1, 1 FROM n",
        "INSERT INTO PersonelDepartmentsXtab (FK_Department, UserIDNumber) SELECT 1 + UserIDNumber % 50, UserIDNumber "
        "FROM Personel",
    };
    for (const char *sql : fill) {
        char *error = nullptr;
        // Each text runs as one statement and so as one transaction, which keeps 100 000 inserts
        // quick. A failure is printed and the next text still runs, so look at stderr when a rows
        // counter seems wrong. SQLite allocates the message, hence sqlite3_free.
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            fprintf(stderr, "%s\n", error);
            sqlite3_free(error);
        }
    }
    sqlite3_close(db);
}

// The folder with the connection file and the two databases of 100 000 customers, made once:
// hotel.db with its tables made through the driver (which adds their indexes), unindexed.db
// with the same tables made straight through SQLite from the bridge's text (no indexes but
// the primary keys), as every database was before.
const QTemporaryDir &Folder()
{
    // Static, so the folder and both databases last until the program ends and are then removed.
    static QTemporaryDir dir;
    static const bool made = [] {
        CreateOrvantaDef();
        // Uses dir directly: a call to Folder() from here would enter the initialization of made a
        // second time while it is still running.
        const QString file = dir.filePath(QStringLiteral("hotel.db"));
        QFile connectionFile(dir.filePath(QStringLiteral("UserId.Sys")));
        connectionFile.open(QIODevice::WriteOnly);
        connectionFile.write(QStringLiteral("[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=SQLite\n"
                                            "DatabaseFile=%1\n")
                                 .arg(file)
                                 .toUtf8());
        // Closing writes out what is still buffered, so the file is complete before anything reads
        // it.
        connectionFile.close();
        SqliteConnection connection(file);
        connection.Connect();
        sqlite3 *plain = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("unindexed.db")).toUtf8().constData(), &plain);
        SqliteSession session;
        SqliteFunctions::Register(plain, &session);
        // One pass makes each table in both files from the same text, so their columns agree and
        // Fill can run the same inserts on both.
        for (const QString &name : SearchTables()) {
            const QString create =
                TRDBFXTableDefSql::CreateTableSQL(*OrvantaDef->GetTableByName(name)).join(QStringLiteral("\r\n"));
            connection.ExecuteDirect(create);
            // One CREATE text may translate into several statements, and each is run by itself.
            for (const BridgeStatement &statement : DialectBridge::TranslateUncached(create).statements)
                sqlite3_exec(plain, statement.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        // Both connections are closed before Fill opens the files with connections of its own.
        connection.Disconnect();
        sqlite3_close(plain);
        Fill(file);
        Fill(dir.filePath(QStringLiteral("unindexed.db")));
        return true;
    }();
    (void)made;
    return dir;
}

// SetService is given the address of this object, so it lives as long as the program and not just
// for one benchmark.
TBenchSettings Settings;

// A state pool on the benchmark's database, with the settings in memory.
void UseDatabase()
{
    // The work is done on the first call only, so every benchmark can call this without caring
    // which one runs first. That first call also pays for building both databases, which is why it
    // belongs before a timed loop.
    static const bool set = [] {
        THotelSetupTX::SetService(&Settings);
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(Folder().path(), QString(), QString()));
        return true;
    }();
    (void)set;
}

// The data holds 2000 last names that begin like this, all of them Hansen.
TCustomerSearchCriteria LastNameSearch()
{
    TCustomerSearchCriteria criteria;
    criteria.LastName = QStringLiteral("Hans");
    return criteria;
}

// In the data 111 phone numbers begin with this text: those of customers 999, 9990 to 9999 and
// 99900 to 99999.
TCustomerSearchCriteria PhoneSearch()
{
    TCustomerSearchCriteria criteria;
    criteria.Phone = QStringLiteral("12 34 999");
    return criteria;
}

// A search inside the names: no index can serve it.
TCustomerSearchCriteria InsideSearch()
{
    // Aims at the same 2000 Hansens as LastNameSearch, but with no fixed beginning to look up.
    TCustomerSearchCriteria criteria;
    criteria.LastName = QStringLiteral("*ansen*");
    return criteria;
}

// Reads every row and column of an open business object.
template<typename TQuery> int64_t ReadAll(TQuery &AQuery)
{
    // The query must be open already. An empty result skips the loop and gives 0.
    int64_t rows = 0;
    TDataSet *data = AQuery.ActiveDataset();
    for (data->First(); !data->Eof(); data->Next()) {
        // Every column is read as text whatever its type, so the conversion of numbers and dates
        // is part of the FX figures.
        for (int c = 0; c < data->FieldCount(); ++c)
            benchmark::DoNotOptimize(data->Fields(c)->AsString());
        ++rows;
    }
    return rows;
}

// Gives the text without opening the query. PrepareStatement comes first, and the lines are then
// joined into one string for Translated.
template<typename TQuery> QString StatementText(TQuery &AQuery)
{
    AQuery.PrepareStatement();
    return AQuery.SQL().ToStringList().join(QStringLiteral("\r\n"));
}

// Goes through the same SelectSearchResult call as SearchThroughCustomerFX, so both roads time the
// same search.
QString SearchText(const TCustomerSearchCriteria &ACriteria)
{
    TCustomerFX query;
    query.SelectSearchResult(ACriteria, QString());
    return StatementText(query);
}

// The SQLite text of a statement: as the driver runs it, or as the bridge translated it before
// prefix LIKEs became ranges.
QString Translated(const QString &AText, bool AWithRanges)
{
    // Takes the first translated statement only, so the text must hold exactly one query. The
    // uncached call leaves no dependence on what was translated earlier.
    return AWithRanges ? DialectBridge::TranslateUncached(AText).statements.front().sql
                       : Bridge::Translator(AText).Run().statements.front().sql;
}

// The statement prepared once and stepped to its end per iteration through the sqlite3 C API.
void RunThroughSqlite3(benchmark::State &state, const QString &AFile, const QString &ASql)
{
    UseDatabase();
    sqlite3 *db = nullptr;
    // Opened for reading only, so no benchmark can change the rows that the next one reads.
    sqlite3_open_v2(Folder().filePath(AFile).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    SqliteSession session;
    // Functions and aggregates are registered before the prepare, since SQLite resolves their
    // names while it compiles the statement.
    SqliteFunctions::Register(db, &session);
    SqliteAggregates::Register(db, &session);
    sqlite3_stmt *statement = nullptr;
    // When the prepare fails SQLite leaves the statement null. The error is reported here, and the
    // test inside the loop keeps a null statement from being stepped.
    if (sqlite3_prepare_v2(db, ASql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        state.SkipWithError(sqlite3_errmsg(db));
    int64_t rows = 0;
    for (auto _ : state) {
        if (!statement)
            break;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                // SQLite types each value, not each column, so the type is asked for in every row.
                // Nulls and blobs fall to the default and are not read.
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_TEXT:
                    // Decoded into a QString, so this road pays for making Qt strings too.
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
        // Rewinds the compiled statement for the next iteration. The prepare is therefore not in
        // the time, whereas the FX road starts with a new object each time.
        sqlite3_reset(statement);
    }
    // The sum over all iterations is divided by their number: 50 iterations of 2000 rows show as
    // 2000.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    // Finalized before the close, because sqlite3_close refuses while a statement is still open.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// These two names must match the files that Folder makes.
const QString Indexed = QStringLiteral("hotel.db");
const QString Unindexed = QStringLiteral("unindexed.db");

// Times the whole life of the business object: building the search, opening it, reading all rows
// and destroying it.
void SearchThroughCustomerFX(benchmark::State &state, const TCustomerSearchCriteria &ACriteria)
{
    UseDatabase();
    int64_t rows = 0;
    for (auto _ : state) {
        TCustomerFX query;
        query.SelectSearchResult(ACriteria, QString());
        query.Open();
        rows += ReadAll(query);
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void CustomerSearchLastNameFX(benchmark::State &state)
{
    SearchThroughCustomerFX(state, LastNameSearch());
}
BENCHMARK(CustomerSearchLastNameFX)->Unit(benchmark::kMillisecond);

void CustomerSearchLastNameSqlite3(benchmark::State &state)
{
    // Needed although RunThroughSqlite3 calls it as well: the search text is an argument, so its
    // query object is made before that function is entered.
    UseDatabase();
    RunThroughSqlite3(state, Indexed, Translated(SearchText(LastNameSearch()), true));
}
BENCHMARK(CustomerSearchLastNameSqlite3)->Unit(benchmark::kMillisecond);

void CustomerSearchLastNameUnindexed(benchmark::State &state)
{
    UseDatabase();
    // Two things differ from the Sqlite3 variant, the file without the added indexes and the
    // translation without ranges, so the gap between the figures is the effect of both together.
    RunThroughSqlite3(state, Unindexed, Translated(SearchText(LastNameSearch()), false));
}
BENCHMARK(CustomerSearchLastNameUnindexed)->Unit(benchmark::kMillisecond);

void CustomerSearchPhoneFX(benchmark::State &state)
{
    SearchThroughCustomerFX(state, PhoneSearch());
}
BENCHMARK(CustomerSearchPhoneFX)->Unit(benchmark::kMillisecond);

void CustomerSearchPhoneSqlite3(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Indexed, Translated(SearchText(PhoneSearch()), true));
}
BENCHMARK(CustomerSearchPhoneSqlite3)->Unit(benchmark::kMillisecond);

void CustomerSearchPhoneUnindexed(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Unindexed, Translated(SearchText(PhoneSearch()), false));
}
BENCHMARK(CustomerSearchPhoneUnindexed)->Unit(benchmark::kMillisecond);

void CustomerSearchInsideFX(benchmark::State &state)
{
    SearchThroughCustomerFX(state, InsideSearch());
}
BENCHMARK(CustomerSearchInsideFX)->Unit(benchmark::kMillisecond);

void CustomerSearchInsideSqlite3(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Indexed, Translated(SearchText(InsideSearch()), true));
}
BENCHMARK(CustomerSearchInsideSqlite3)->Unit(benchmark::kMillisecond);

void CustomerSearchInsideUnindexed(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Unindexed, Translated(SearchText(InsideSearch()), false));
}
BENCHMARK(CustomerSearchInsideUnindexed)->Unit(benchmark::kMillisecond);

// What a search inside the names cannot do without: one pass over the customer table with
// the search's conditions, the matching rows' numbers read.
void CustomerTableOnePass(benchmark::State &state)
{
    UseDatabase();
    // Written with the two-argument ISNULL of SQL Server, which SQLite does not have, so it goes
    // through the translation like the others. All 2000 Hansens pass the two zero tests, as Fill
    // sets both columns to 0. Compare with CustomerSearchInsideSqlite3: what that takes beyond
    // this is the rest of the search.
    RunThroughSqlite3(state, Indexed,
                      Translated(QStringLiteral("SELECT Customer.CustomerNumber FROM Customer WHERE "
                                                "(ISNULL(Customer.MarkAsDeleted,0) = 0) AND "
                                                "(ISNULL(Customer.CustomerAnonymized,0) = 0) AND "
                                                "Customer.LastName LIKE '%ansen%'"),
                                 true));
}
BENCHMARK(CustomerTableOnePass)->Unit(benchmark::kMillisecond);

// --- the login road and joined reads ------------------------------------------------------------

QString LoginText()
{
    TPersonnelFX query;
    // The code is stored as "U4711", so the lower-case letter finds it only where case is ignored
    // or evened out on the way. User 4711 belongs to department 12, from 1 + 4711 % 50.
    query.SelectUserForLogin(QStringLiteral("u4711"), 1);
    return StatementText(query);
}

QString StaffOfDepartmentText()
{
    TPersonnelFX query;
    // Department 17 has 100 users in the data: 16, 66, 116 and so on up to 4966. Keep the number
    // equal to the one in StaffOfDepartmentFX, or the two roads read different staff.
    query.SelectPersonelByDepartment(17);
    return StatementText(query);
}

// Customer 47110 has a single mail address in the data, so the join gives one row. The NOLOCK
// hints are SQL Server syntax and have to pass through Translated before SQLite can prepare the
// text.
const QString CustomerWithMailAddressesText = QStringLiteral(
    "SELECT Customer.CustomerNumber, Customer.LastName, Customer.FirstName, MailAddresses.MailAddressType, "
    "MailAddresses.MailAddress FROM Customer WITH (NOLOCK) "
    "INNER JOIN MailAddresses WITH (NOLOCK) ON MailAddresses.CustomerNumber = Customer.CustomerNumber "
    "WHERE Customer.CustomerNumber = 47110 ORDER BY MailAddresses.MailAddressType");

// Builds the query anew in each iteration with the same arguments as LoginText, so this and the
// two benchmarks below ask for the same user.
void LoginUserByCodeFX(benchmark::State &state)
{
    UseDatabase();
    int64_t rows = 0;
    for (auto _ : state) {
        TPersonnelFX query;
        query.SelectUserForLogin(QStringLiteral("u4711"), 1);
        query.Open();
        rows += ReadAll(query);
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(LoginUserByCodeFX)->Unit(benchmark::kMicrosecond);

void LoginUserByCodeSqlite3(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Indexed, Translated(LoginText(), true));
}
BENCHMARK(LoginUserByCodeSqlite3)->Unit(benchmark::kMicrosecond);

void LoginUserByCodeUnindexed(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Unindexed, Translated(LoginText(), false));
}
BENCHMARK(LoginUserByCodeUnindexed)->Unit(benchmark::kMicrosecond);

void StaffOfDepartmentFX(benchmark::State &state)
{
    UseDatabase();
    int64_t rows = 0;
    for (auto _ : state) {
        TPersonnelFX query;
        query.SelectPersonelByDepartment(17);
        query.Open();
        rows += ReadAll(query);
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(StaffOfDepartmentFX)->Unit(benchmark::kMicrosecond);

void StaffOfDepartmentSqlite3(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Indexed, Translated(StaffOfDepartmentText(), true));
}
BENCHMARK(StaffOfDepartmentSqlite3)->Unit(benchmark::kMicrosecond);

void StaffOfDepartmentUnindexed(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Unindexed, Translated(StaffOfDepartmentText(), false));
}
BENCHMARK(StaffOfDepartmentUnindexed)->Unit(benchmark::kMicrosecond);

// The text is a constant and comes from no business object, so this read has only the two sqlite3
// roads.
void CustomerWithMailAddressesSqlite3(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Indexed, Translated(CustomerWithMailAddressesText, true));
}
BENCHMARK(CustomerWithMailAddressesSqlite3)->Unit(benchmark::kMicrosecond);

void CustomerWithMailAddressesUnindexed(benchmark::State &state)
{
    UseDatabase();
    RunThroughSqlite3(state, Unindexed, Translated(CustomerWithMailAddressesText, false));
}
BENCHMARK(CustomerWithMailAddressesUnindexed)->Unit(benchmark::kMicrosecond);

} // namespace
