// The mail-exchange store's Add of a mail with one 10 MB attachment (read from its file,
// stored with its link in one transaction of a pooled state), against inserting the same bytes
// as a blob through the sqlite3 C API in one transaction on the same kind of database file.
#include "mail/MailXchangeMX.h"

#include "framework/DbUser.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"

#include "tools/demodb/DemoTables.h"

#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/OrvantaFX.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr qsizetype AttachmentSize = 10 * 1024 * 1024;

// The database "Hotel" with the three mail-exchange tables, its connection file, and the
// attachment file; the state pool points at it.
struct MailDatabase
{
    MailDatabase()
    {
        CreateOrvantaDef();
        QFile userId(dir.filePath(QStringLiteral("UserId.Sys")));
        userId.open(QIODevice::WriteOnly);
        userId.write(QStringLiteral("[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=SQLite\nDatabaseFile=%1\n")
                         .arg(DatabaseFile())
                         .toUtf8());
        userId.close();
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        for (const QString &name : {QStringLiteral("MailXchange"), QStringLiteral("MailXchangeAttachments"),
                                    QStringLiteral("MailXchangeXtab")})
            for (const QString &statement : DemoTables::CreateStatements(*OrvantaDef->GetTableByName(name)))
                connection.ExecuteDirect(statement);
        connection.ExecuteDirect(QStringLiteral("CREATE TABLE RawBlobs (ID INTEGER PRIMARY KEY, Content BLOB)"));
        QByteArray content(AttachmentSize, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>((i * 131) >> 3);
        QFile file(AttachmentFile());
        file.open(QIODevice::WriteOnly);
        file.write(content);
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(dir.path(), QString(), QString()));
    }

    QString DatabaseFile() const { return dir.filePath(QStringLiteral("hotel.db")); }
    QString AttachmentFile() const { return dir.filePath(QStringLiteral("report.pdf")); }

    QTemporaryDir dir;
};

MailDatabase &Database()
{
    static MailDatabase database;
    return database;
}

void StoreAddWithTenMegabyteAttachment(benchmark::State &state)
{
    TOrvantaMailParams mail;
    mail.ToAddress = QStringLiteral("guest@example.org");
    mail.Subject = QStringLiteral("Your invoice");
    mail.Body = QStringLiteral("Please find the invoice attached.");
    mail.AttachmentFilenames = Database().AttachmentFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(TMailXchangeMX::Add(mail));
    state.SetBytesProcessed(state.iterations() * AttachmentSize);
}

void SqliteBlobInsertOfTheSameBytes(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(Database().DatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO RawBlobs (Content) VALUES (?1)", -1, &insert, nullptr);
    for (auto _ : state) {
        // The same work as the store's: the file read, then the blob written in one transaction.
        QFile file(Database().AttachmentFile());
        file.open(QIODevice::ReadOnly);
        const QByteArray content = file.readAll();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_blob(insert, 1, content.constData(), static_cast<int>(content.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError("insert failed");
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetBytesProcessed(state.iterations() * AttachmentSize);
}

} // namespace

BENCHMARK(StoreAddWithTenMegabyteAttachment)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteBlobInsertOfTheSameBytes)->Unit(benchmark::kMillisecond);
