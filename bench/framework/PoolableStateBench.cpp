// One write of a caller: a named state from the pool with its transaction, a one-row
// insert and the drop with commit (TXState.Get, Execute, TXState.Drop), against the same
// work through the embedded database's driver alone and through the sqlite3 C API, on the
// same database file. The folder is the temporary one (TMPDIR=/dev/shm leaves out the
// disk's flushes, which otherwise dominate).
#include "framework/BaseX.h"
#include "framework/DbUser.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"

#include "platform/sql/sqlite/SqliteConnection.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const QString Insert = QStringLiteral("INSERT INTO BenchRows (Name) VALUES ('Guest')");

// The database file and its connection file "UserId.Sys", created once for the run.
const QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    static const bool created = [] {
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        QFile sys(dir.filePath(QStringLiteral("UserId.Sys")));
        sys.open(QIODevice::WriteOnly);
        sys.write(QStringLiteral("[Database]\nServerName=BENCH\nDatabaseName=Hotel\nDriver=SQLite\nDatabaseFile=%1\n")
                      .arg(file)
                      .toUtf8());
        SqliteConnection connection(file);
        connection.Connect();
        connection.ExecuteDirect(QStringLiteral("CREATE TABLE BenchRows (Id INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        return true;
    }();
    (void)created;
    return dir;
}

void StateGetInsertDrop(benchmark::State &state)
{
    delete FindPool();
    GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(Folder().path(), QString(), QString()));
    TXState::Drop(TXState::Get(QStringLiteral("Bench")), true); // the state exists from here on
    for (auto _ : state) {
        const TXState writer = TXState::Get(QStringLiteral("Bench"));
        writer->Execute(Insert);
        TXState::Drop(writer, true);
    }
    delete FindPool();
}
BENCHMARK(StateGetInsertDrop)->Unit(benchmark::kMicrosecond);

void DriverBeginInsertCommit(benchmark::State &state)
{
    SqliteConnection connection(Folder().filePath(QStringLiteral("bench.db")));
    connection.Connect();
    for (auto _ : state) {
        connection.BeginTransaction();
        connection.ExecuteDirect(Insert);
        connection.Commit();
    }
}
BENCHMARK(DriverBeginInsertCommit)->Unit(benchmark::kMicrosecond);

void SqliteBeginInsertCommit(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(Folder().filePath(QStringLiteral("bench.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    const QByteArray insert = Insert.toUtf8();
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}
BENCHMARK(SqliteBeginInsertCommit)->Unit(benchmark::kMicrosecond);

} // namespace
