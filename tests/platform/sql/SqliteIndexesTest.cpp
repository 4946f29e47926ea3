// The indexes of the embedded database: made with a table through the driver, added to a
// file made before them when it is opened, under the collation the comparisons use, and
// chosen by SQLite for the searches, the login and the joins they are for (the plan of the
// statement as the driver runs it, read with EXPLAIN QUERY PLAN on the same file).
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/bridge/DialectBridge.h"
#include "platform/sql/sqlite/SqliteFunctions.h"
#include "platform/sql/sqlite/SqliteIndexes.h"

#include <sqlite3.h>

namespace {

// The customer and staff tables with the columns the statements below read, as the schema
// maintenance writes them (text columns get the collation).
const char *const Tables[] = {
    "CREATE TABLE Customer (CustomerNumber int NOT NULL, LASTNAME varchar(60) NULL, FIRSTNAME varchar(50) NULL, "
    "PHONENUMBER varchar(30) NULL, CELLPHONENUMBER varchar(30) NULL, MemberCardNumber varchar(128) NULL, "
    "COMPANYNUMBER varchar(30) NULL, MARKASDELETED smallint NULL, CONSTRAINT PK_Customer PRIMARY KEY (CustomerNumber))",
    "CREATE TABLE MailAddresses (CustomerNumber int NULL, MailAddressType int NULL, MailAddress varchar(100) NULL)",
    "CREATE TABLE GDPRMail (CustomerNumber int NULL, GDPRMailDate datetime NULL)",
    "CREATE TABLE Personel (UserIDNumber int NOT NULL, UserIDCode varchar(20) NOT NULL, "
    "CONSTRAINT PK_Personel PRIMARY KEY (UserIDNumber))",
    "CREATE TABLE PersonelDepartmentsXtab (FK_Department smallint NOT NULL, UserIDNumber int NOT NULL, "
    "CONSTRAINT PK_PersonelDepartmentsXtab PRIMARY KEY (FK_Department, UserIDNumber))",
};

class SqliteIndexesTest : public EmbeddedDatabaseFixture
{
protected:
    // The file's indexes of a table, in name order ("sqlite_" ones left out).
    QStringList IndexesOf(const QString &table) const
    {
        QStringList names;
        for (const QStringList &row :
             RawRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '%1' AND name NOT "
                                    "LIKE 'sqlite%' ORDER BY name")
                         .arg(table)))
            names << row.front();
        return names;
    }

    // A query through SQLite itself, on the file (the main one unless named), with the
    // database's functions, its text prepared as the driver prepares it.
    QList<QStringList> RawRows(const QString &text, const QString &file = {}) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open((file.isEmpty() ? DatabaseFile() : file).toUtf8().constData(), &db);
        SqliteSession session;
        SqliteFunctions::Register(db, &session);
        const QString sql = SqliteFunctions::ResolveTextNumbers(db, text);
        QList<QStringList> rows;
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db) << "\n" << sql.toStdString();
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            rows << row;
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    // The tables made straight through SQLite from the bridge's text: a file as every
    // database was before the driver made indexes.
    void CreateWithoutIndexes() const
    {
        sqlite3 *db = nullptr;
        sqlite3_open(DatabaseFile().toUtf8().constData(), &db);
        SqliteSession session;
        SqliteFunctions::Register(db, &session);
        for (const char *table : Tables)
            for (const BridgeStatement &statement : DialectBridge::TranslateUncached(QString::fromLatin1(table)).statements)
                EXPECT_EQ(sqlite3_exec(db, statement.sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // The plan of a statement as the driver runs it.
    QString Plan(const QString &text) const
    {
        QStringList steps;
        for (const QStringList &row :
             RawRows(QStringLiteral("EXPLAIN QUERY PLAN ") + DialectBridge::TranslateUncached(text).statements.front().sql))
            steps << row[3];
        return steps.join(QStringLiteral("; "));
    }
};

TEST_F(SqliteIndexesTest, ATableMadeThroughTheDriverHasItsIndexesUnderTheCollation)
{
    const auto connection = Open();
    for (const char *table : Tables)
        connection->ExecuteDirect(QString::fromLatin1(table));
    // Those whose columns the table has; the customer table here lacks the lookup columns.
    EXPECT_EQ(IndexesOf(QStringLiteral("Customer")),
              (QStringList{"IX_Customer_CELLPHONENUMBER", "IX_Customer_CELLPHONENUMBER_Digits", "IX_Customer_COMPANYNUMBER",
                           "IX_Customer_FIRSTNAME", "IX_Customer_LASTNAME", "IX_Customer_MemberCardNumber",
                           "IX_Customer_MemberCardNumber_Upper", "IX_Customer_PHONENUMBER",
                           "IX_Customer_PHONENUMBER_Digits"}));
    EXPECT_EQ(IndexesOf(QStringLiteral("MailAddresses")),
              (QStringList{"IX_MailAddresses_CustomerNumber", "IX_MailAddresses_MailAddress"}));
    EXPECT_EQ(IndexesOf(QStringLiteral("GDPRMail")), QStringList{"IX_GDPRMail_CustomerNumber"});
    EXPECT_EQ(IndexesOf(QStringLiteral("PersonelDepartmentsXtab")), QStringList{"IX_PersonelDepartmentsXtab_UserIDNumber"});
    // Text keys under the collation, also the expressions; numbers under none of their own.
    const struct {
        const char *index;
        const char *collation;
    } keys[] = {
        {"IX_Customer_LASTNAME", "UNICODE_CI"},
        {"IX_Customer_PHONENUMBER_Digits", "UNICODE_CI"},
        {"IX_Personel_UserIDCode_Upper", "UNICODE_CI"},
        {"IX_MailAddresses_CustomerNumber", "BINARY"},
    };
    for (const auto &key : keys)
        EXPECT_EQ(RawRows(QStringLiteral("SELECT coll FROM pragma_index_xinfo('%1') WHERE key = 1").arg(key.index)),
                  QList<QStringList>{QStringList{key.collation}})
            << key.index;
    // A table of the autonomous file gets its indexes there.
    connection->ExecuteDirect(QStringLiteral("CREATE TABLE PersonnelLogInfo (FK_UserIdNumber int NULL, FK_CashBox int NULL)"));
    EXPECT_EQ(RawRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
                      SqliteConnection::AutonomousFileOf(DatabaseFile())),
              (QList<QStringList>{{"IX_PersonnelLogInfo_FK_CashBox"}, {"IX_PersonnelLogInfo_FK_UserIdNumber"}}));
    // A table the list does not know: no index.
    connection->ExecuteDirect(QStringLiteral("CREATE TABLE Other (Id int NULL, Name varchar(10) NULL)"));
    EXPECT_TRUE(IndexesOf(QStringLiteral("Other")).isEmpty());
}

TEST_F(SqliteIndexesTest, AFileMadeBeforeTheIndexesGetsThemWhenOpened)
{
    CreateWithoutIndexes();
    ASSERT_TRUE(IndexesOf(QStringLiteral("Customer")).isEmpty());
    const auto connection = Open();
    EXPECT_EQ(IndexesOf(QStringLiteral("Customer")).size(), 9);
    EXPECT_EQ(IndexesOf(QStringLiteral("MailAddresses")),
              (QStringList{"IX_MailAddresses_CustomerNumber", "IX_MailAddresses_MailAddress"}));
    EXPECT_EQ(IndexesOf(QStringLiteral("Personel")), (QStringList{"IX_Personel_UserIDCode", "IX_Personel_UserIDCode_Upper"}));
    // Opened again: nothing more to add.
    sqlite3 *db = nullptr;
    sqlite3_open(DatabaseFile().toUtf8().constData(), &db);
    SqliteSession session;
    SqliteFunctions::Register(db, &session);
    EXPECT_EQ(SqliteIndexes::AddMissing(db), 0);
    sqlite3_close(db);
}

TEST_F(SqliteIndexesTest, WhileAnotherConnectionWritesTheOpeningAddsNothingAndDoesNotWait)
{
    CreateWithoutIndexes();
    // The file already keeps this build's collation order (an opening waits for a writer only
    // to rebuild text indexes made under another order).
    for (const QString &file : {DatabaseFile(), SqliteConnection::AutonomousFileOf(DatabaseFile())}) {
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        const QString view = QStringLiteral("CREATE VIEW orv_collation AS SELECT '%1' AS version")
                                 .arg(SqliteFunctions::CollationVersion());
        EXPECT_EQ(sqlite3_exec(db, view.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Made through the driver by a first connection (so it brings its indexes), which then
    // keeps a write open; the older tables still lack theirs.
    sqlite3 *writer = nullptr;
    sqlite3_open(DatabaseFile().toUtf8().constData(), &writer);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; "
                                   "INSERT INTO GDPRMail (CustomerNumber) VALUES (1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        const auto connection = Open(); // returns at once (a wait would never end here)
        EXPECT_TRUE(IndexesOf(QStringLiteral("Customer")).isEmpty());
        EXPECT_EQ(Scalar(*connection, QStringLiteral("SELECT COUNT(*) FROM Customer")).ToInteger(), 0);
    }
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    const auto connection = Open();
    EXPECT_EQ(IndexesOf(QStringLiteral("Customer")).size(), 9);
}

TEST_F(SqliteIndexesTest, TheSearchesLoginAndJoinsUseTheIndexes)
{
    {
        const auto connection = Open();
        for (const char *table : Tables)
            connection->ExecuteDirect(QString::fromLatin1(table));
    }
    const struct {
        const char *road;
        const char *text;
        const char *step; // a step the plan must hold
    } cases[] = {
        {"last name from its start", "SELECT CustomerNumber FROM Customer WITH (NOLOCK) WHERE Customer.LastName LIKE 'Hans%'",
         "SEARCH Customer USING INDEX IX_Customer_LASTNAME (LASTNAME>? AND LASTNAME<?)"},
        {"phone without blanks, both columns",
         "SELECT CustomerNumber FROM Customer WHERE (ISNULL(Customer.MarkAsDeleted,0) = 0) AND "
         "(REPLACE(Customer.PhoneNumber, ' ', '') LIKE '1234999%' OR REPLACE(Customer.CellPhoneNumber, ' ', '') LIKE "
         "'1234999%')",
         "MULTI-INDEX OR; INDEX 1; SEARCH Customer USING INDEX IX_Customer_PHONENUMBER_Digits (<expr>>? AND <expr><?); "
         "INDEX 2; SEARCH Customer USING INDEX IX_Customer_CELLPHONENUMBER_Digits (<expr>>? AND <expr><?)"},
        {"member card in upper case", "SELECT CustomerNumber FROM Customer WHERE UPPER(Customer.MemberCardNumber) LIKE 'M47%'",
         "SEARCH Customer USING INDEX IX_Customer_MemberCardNumber_Upper (<expr>>? AND <expr><?)"},
        {"company number equal", "SELECT CustomerNumber FROM Customer WHERE COMPANYNUMBER = 'dk4711'",
         "SEARCH Customer USING INDEX IX_Customer_COMPANYNUMBER (COMPANYNUMBER=?)"},
        {"ordered by name", "SELECT LastName FROM Customer ORDER BY LastName", "SCAN Customer USING COVERING INDEX IX_Customer_LASTNAME"},
        {"login code in upper case", "SELECT UserIDNumber FROM Personel WHERE UPPER(Personel.UserIDCode) = 'U4711'",
         "SEARCH Personel USING INDEX IX_Personel_UserIDCode_Upper (<expr>=?)"},
        {"a user's departments",
         "SELECT FK_Department FROM Personel P LEFT OUTER JOIN PersonelDepartmentsXtab PDX ON PDX.UserIDNumber = "
         "P.UserIDNumber WHERE P.UserIDNumber = 7",
         "SEARCH PDX USING INDEX IX_PersonelDepartmentsXtab_UserIDNumber (UserIDNumber=?)"},
        {"customer with its mail addresses",
         "SELECT MailAddress FROM Customer INNER JOIN MailAddresses ON MailAddresses.CustomerNumber = "
         "Customer.CustomerNumber WHERE Customer.CustomerNumber = 4711",
         "SEARCH MailAddresses USING INDEX IX_MailAddresses_CustomerNumber (CustomerNumber=?)"},
        {"a correlated subquery per customer",
         "SELECT (SELECT MAX(GDPRMailDate) FROM GDPRMail WITH (NOLOCK) WHERE GDPRMail.CustomerNumber = "
         "Customer.CustomerNumber) FROM Customer",
         "SEARCH GDPRMail USING INDEX IX_GDPRMail_CustomerNumber (CustomerNumber=?)"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(Plan(QString::fromUtf8(c.text)).contains(QString::fromUtf8(c.step)))
            << c.road << "\n  plan: " << Plan(QString::fromUtf8(c.text)).toStdString();
}

} // namespace
