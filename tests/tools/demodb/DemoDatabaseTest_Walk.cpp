#include "tools/demodb/DemoDatabase.h"

#include "business/PointOfSalesFX.h"

#include "framework/BaseX.h"
#include "framework/RDBFX_TableDef.h"
#include "framework/StoredProcCL.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/bridge/Translation.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/OrvantaFX.h"
#include "schema/TableDef.h"

#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <memory>

namespace {

// The rows of a query on a database file, read with the sqlite3 C API, each as texts.
QList<QStringList> Rows(sqlite3 *ADb, const QString &ASql)
{
    QList<QStringList> rows;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(ADb, ASql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << ASql.toStdString() << ": " << sqlite3_errmsg(ADb);
        return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
        rows << row;
    }
    sqlite3_finalize(statement);
    return rows;
}

// One seeded demo database with every table for the whole program.
class DemoDatabaseWalk : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_database = new TDemoTestDatabase(); }
    static void TearDownTestSuite()
    {
        delete s_database;
        s_database = nullptr;
    }
    static TDemoTestDatabase *s_database;
};
TDemoTestDatabase *DemoDatabaseWalk::s_database = nullptr;

// What SQLite holds of a table: the columns of its primary key (the row id among them), the
// unique keys of its other columns, and whether its sequence is AUTOINCREMENT.
struct TStoredTable
{
    QStringList PrimaryKey;
    QList<QStringList> UniqueKeys;
    bool AutoIncrement = false;
};

TStoredTable Stored(sqlite3 *ADb, const QString &ATable)
{
    TStoredTable stored;
    QMap<int, QString> key;
    for (const QStringList &column : Rows(ADb, QStringLiteral("PRAGMA table_info(\"%1\")").arg(ATable)))
        if (column[5].toInt() > 0)
            key.insert(column[5].toInt(), column[1]);
    stored.PrimaryKey = key.values();
    for (const QStringList &index : Rows(ADb, QStringLiteral("PRAGMA index_list(\"%1\")").arg(ATable))) {
        if (index[2] != "1" || index[3] == "pk")
            continue;
        QStringList columns;
        for (const QStringList &column : Rows(ADb, QStringLiteral("PRAGMA index_info(\"%1\")").arg(index[1])))
            columns << column[2];
        stored.UniqueKeys << columns;
    }
    const auto sql = Rows(ADb, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(ATable));
    stored.AutoIncrement = !sql.isEmpty() && sql.first().first().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
    return stored;
}

// Every table of the schema in its file, with its keys and identity as declared. A table
// whose identity is not its key has the identity as the row id and its key unique; a table
// with an identity and no key has the row id and no key.
TEST_F(DemoDatabaseWalk, EveryTableWithItsKeysAndIdentityInItsFile)
{
    sqlite3 *main = nullptr;
    sqlite3 *autonomous = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(s_database->DatabaseFile()).constData(), &main, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(TDemoDatabase::AutonomousFileOf(s_database->DatabaseFile())).constData(), &autonomous,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto names = [](sqlite3 *ADb) {
        QSet<QString> set;
        for (const QStringList &row : Rows(ADb, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"))
            set << row.first().toLower();
        return set;
    };
    const QSet<QString> inMain = names(main);
    const QSet<QString> inAutonomous = names(autonomous);
    EXPECT_EQ(inMain.size() + inAutonomous.size(), 456);
    EXPECT_EQ(inAutonomous, QSet<QString>({"errorlog", "personnelloginfo", "maillog", "identityfields"}));

    QStringList identityNotKey;
    QStringList identityWithoutKey;
    QStringList failures;
    ASSERT_EQ(OrvantaDef->Count(), 456);
    for (int i = 0; i < OrvantaDef->Count(); ++i) {
        const TTableDef &table = *(*OrvantaDef)[i];
        const QString name = table.TableName();
        const bool second = EmbeddedDatabase::IsAutonomousTable(name);
        if (!(second ? inAutonomous : inMain).contains(name.toLower())) {
            failures << name + ": missing from its file";
            continue;
        }
        QString identity;
        for (const TRDBFXColumn &column : TRDBFXTableDefSql::Columns(table))
            if (column.IsIdentity)
                identity = column.Name;
        const QStringList key = TRDBFXTableDefSql::KeyColumns(table);
        const TStoredTable stored = Stored(second ? autonomous : main, name);
        QStringList reportedKey = stored.PrimaryKey;
        if (!identity.isEmpty()) {
            if (stored.PrimaryKey != QStringList{identity} || !stored.AutoIncrement)
                failures << name + ": the identity is not the row id";
            if (key != QStringList{identity}) {
                // The row id is no key of the table.
                reportedKey = stored.UniqueKeys.value(0);
                if (key.isEmpty())
                    identityWithoutKey << name;
                else if (!key.contains(identity))
                    identityNotKey << name;
            }
        }
        if (reportedKey != key)
            failures << QStringLiteral("%1: key (%2), declared (%3)").arg(name, reportedKey.join(", "), key.join(", "));
    }
    sqlite3_close(main);
    sqlite3_close(autonomous);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    EXPECT_EQ(identityNotKey, QStringList({"WareBillSortTypesXTab", "WareGroupBillSortTypesXTab"}));
    EXPECT_EQ(identityWithoutKey, QStringList({"CarResJourneyList", "CarResReservationXtab", "CategoryGroupType", "ProductWareXtab"}));
}

// The routines of the inventory in docs/demo-database.md, each as the demo database answers it.
struct TRoutine
{
    QString Name;
    QString Kind; // P, FN or TF
    bool Registered;
    QString Call;
};

QList<TRoutine> Inventory()
{
    QFile file(QStringLiteral(ORVANTA_TEST_SOURCE_DIR "/docs/demo-database.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QRegularExpression row(QStringLiteral("^\\| `(\\w+)` \\| (P|FN|TF) \\| (registered|absent) \\| `(.+)` \\|$"));
    QList<TRoutine> routines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const auto match = row.match(line);
        if (match.hasMatch())
            routines << TRoutine{match.captured(1), match.captured(2), match.captured(3) == "registered", match.captured(4)};
    }
    return routines;
}

// Each registered routine is listed and answers; each absent one is not listed, and a call
// fails with the server's error naming it.
TEST_F(DemoDatabaseWalk, TheRoutineInventory)
{
    const QList<TRoutine> routines = Inventory();
    ASSERT_EQ(routines.size(), 18);
    SqliteConnection connection(s_database->DatabaseFile());
    connection.Connect();
    for (const TRoutine &routine : routines) {
        SCOPED_TRACE(routine.Name.toStdString());
        SqlRowSet listed;
        auto statement = connection.Prepare("SELECT type FROM sysobjects WHERE name = :Name");
        statement->Bind("Name", routine.Name);
        statement->Execute(&listed);
        connection.BeginTransaction();
        int error = 0;
        QString message;
        try {
            SqlRowSet rows;
            connection.Prepare(routine.Call)->Execute(&rows);
        } catch (const ESqlError &e) {
            error = e.NativeError();
            message = e.Message();
        }
        connection.Rollback();
        if (routine.Registered) {
            ASSERT_EQ(listed.rows.size(), 1u);
            EXPECT_EQ(listed.rows.front().front().ToString().trimmed(), routine.Kind);
            EXPECT_TRUE(error == 0 || error == 50000) << error << " " << message.toStdString();
        } else {
            EXPECT_TRUE(listed.rows.empty());
            const int expected = routine.Kind == "P" ? 2812 : routine.Kind == "FN" ? 4121 : 208;
            EXPECT_EQ(error, expected) << message.toStdString();
            EXPECT_TRUE(message.contains(routine.Name)) << message.toStdString();
        }
    }
}

// StoredProcExists answers from the catalogue through the state pool: true for the
// registered procedures, false for the absent ones.
class DemoDatabaseRoutines : public TDemoDatabaseFixture
{
protected:
    DemoDatabaseRoutines() : TDemoDatabaseFixture({"HotelSetup", "IdentityFields"}, false) {}
};

TEST_F(DemoDatabaseRoutines, StoredProcExistsForTheRegisteredProceduresOnly)
{
    for (const TRoutine &routine : Inventory()) {
        if (routine.Kind != "P")
            continue;
        SCOPED_TRACE(routine.Name.toStdString());
        EXPECT_EQ(TStoredProcCL::StoredProcExists(TXState::GetDefaultState(), routine.Name), routine.Registered);
    }
    // A caller of an absent procedure gets the server's error; nothing answers in its place.
    try {
        TPointOfSalesFX::Inactivate({}, 1, 2);
        ADD_FAILURE() << "InactivatePOS answered";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 2812);
        EXPECT_STREQ(e.what(), "Could not find stored procedure 'InactivatePOS'.");
    }
}

} // namespace
