/*
 * Checks the SQL that TRDBFXTableDefSql derives from the schema's table descriptors, first as text
 * and column data, then by running it on an SQLite database. The text tests read the descriptors
 * through the global OrvantaDef and need no connection. The fixture tests start from a new
 * database each, so a test has to create its tables before it inserts into them. The expected SQL
 * is in SQL Server's dialect, so the fixture tests also depend on SqliteConnection accepting forms
 * such as dbo., IDENTITY and getdate().
 */
#include "framework/RDBFX_TableDef.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/OrvantaFX.h"
#include "schema/tables/AccountDailyDef.h"
#include "schema/tables/AllocationProfileDef.h"
#include "schema/tables/MailXchangeDef.h"
#include "schema/tables/MaillogDef.h"
#include "schema/tables/ZipCodesDef.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using Builder = TRDBFXTableDefSql;

TEST(RDBFXTableDef, SqlTypeOfEveryDeclaredKind)
{
    // The size takes part in choosing the type, not just the length: ftMemo with -1 gives varchar,
    // with 16 it gives text. For ftWideString the expected length is doubled, so 20 becomes 40.
    const struct
    {
        TFieldType type;
        int size;
        TRDBFXSqlType sql;
    } cases[] = {
        {TFieldType::ftAutoInc, 4, {"Int", 0, true}},        {TFieldType::ftAutoInc, 2, {"smallint", 0, true}},
        {TFieldType::ftInteger, 4, {"Int"}},                  {TFieldType::ftSmallint, 2, {"smallint"}},
        {TFieldType::ftByte, 1, {"tinyint"}},                 {TFieldType::ftBoolean, 1, {"Bit"}},
        {TFieldType::ftString, 50, {"varchar", 50}},          {TFieldType::ftString, 8000, {"varchar", 8000}},
        {TFieldType::ftTimeStamp, 8, {"DateTime"}},           {TFieldType::ftTimeStamp, 4, {"SmallDateTime"}},
        {TFieldType::ftDate, 3, {"date"}},                    {TFieldType::ftTime, 3, {"time", 3}},
        {TFieldType::ftBCD, 4, {"Money"}},                    {TFieldType::ftFMTBcd, 4, {"Money"}},
        {TFieldType::ftFloat, 8, {"Float"}},                  {TFieldType::ftFloat, 9, {"Float"}},
        {TFieldType::ftMemo, -1, {"varchar", -1}},            {TFieldType::ftMemo, 16, {"text"}},
        {TFieldType::ftWideMemo, -1, {"NVarchar", -1}},       {TFieldType::ftBlob, -1, {"varbinary", -1}},
        {TFieldType::ftBlob, 16, {"Image"}},                  {TFieldType::ftWideString, 20, {"NVarchar", 40}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Builder::SqlTypeOf(c.type, c.size), c.sql) << FieldTypeName(c.type).toStdString() << " " << c.size;

    // What no declaration uses is refused rather than guessed.
    EXPECT_THROW(Builder::SqlTypeOf(TFieldType::ftAutoInc, 8), Exception);
    EXPECT_THROW(Builder::SqlTypeOf(TFieldType::ftString, 0), Exception);
    // ftFMTBcd passes above with size 4, so this shows that a known kind is still refused when its
    // size is not one of the declared ones.
    EXPECT_THROW(Builder::SqlTypeOf(TFieldType::ftFMTBcd, 6), Exception);
    EXPECT_THROW(Builder::SqlTypeOf(TFieldType::ftUnknown, 0), Exception);
    EXPECT_THROW(Builder::SqlTypeOf(TFieldType::ftGuid, 38), Exception);
}

TEST(RDBFXTableDef, CreateTableTexts)
{
    // Ends the test before the case table below calls through the pointer.
    ASSERT_NE(OrvantaDef, nullptr);
    const struct
    {
        const TTableDef *table;
        // One element per line of the statement, with the key constraint and the closing bracket
        // together in the last one.
        QStringList lines;
    } cases[] = {
        {OrvantaDef->ZipCodes(),
         {"CREATE TABLE dbo.[ZipCodes] (", "[CityName] varchar (50) NULL,", "[CountryNumber] Int NULL,",
          "[ZipCode] varchar (10) NULL,", "[ZipCodeNumber] Int IDENTITY (1, 1) NOT NULL,",
          "CONSTRAINT [PK_ZipCodes] PRIMARY KEY ([ZipCodeNumber])) ON [Primary]"}},
        {OrvantaDef->AccountDaily(),
         {"CREATE TABLE dbo.[AccountDaily] (", "[AccountNumber] Int NOT NULL,", "[AmountCredit] Int NULL,",
          "[AmountDebit] Int NULL,", "[Date] varchar (8) NOT NULL,", "[FK_DepartmentNumber] smallint NOT NULL,",
          "[HotelCustomerNumber] Int NOT NULL,", "[TurnOverCredit] Money NULL,", "[TurnOverDebit] Money NULL,",
          "CONSTRAINT [PK_AccountDaily] PRIMARY KEY ([AccountNumber],[Date],[FK_DepartmentNumber],[HotelCustomerNumber])) "
          "ON [Primary]"}},
    };
    // Joining both sides makes the number of lines, their order and their exact text all count,
    // and a mismatch prints as one readable statement.
    for (const auto &c : cases)
        EXPECT_EQ(Builder::CreateTableSQL(*c.table).join(u'\n'), c.lines.join(u'\n')) << c.table->TableName().toStdString();

    const QList<TRDBFXColumn> allocation = Builder::Columns(*OrvantaDef->AllocationProfile());
    ASSERT_FALSE(allocation.isEmpty());
    // Looked up by name, so the test does not depend on where the column stands in the list.
    const auto number = std::find_if(allocation.begin(), allocation.end(), [](const TRDBFXColumn &c) {
        return c.Name == TAllocationProfileDef::AllocationProfileNumber();
    });
    // The checks below dereference the iterator, which must not be the end.
    ASSERT_NE(number, allocation.end());
    EXPECT_EQ(number->Type, "smallint");
    EXPECT_TRUE(number->IsIdentity);
    EXPECT_FALSE(number->AllowNull);
}

TEST(RDBFXTableDef, EveryTableOfTheSchemaHasColumnsAndTypes)
{
    ASSERT_NE(OrvantaDef, nullptr);
    int keyless = 0;
    for (int i = 0; i < OrvantaDef->Count(); ++i) {
        const TTableDef &table = *(*OrvantaDef)[i];
        const QList<TRDBFXColumn> columns = Builder::Columns(table);
        EXPECT_FALSE(columns.isEmpty()) << table.TableName().toStdString();
        if (Builder::KeyColumns(table).isEmpty())
            ++keyless;
    }
    // An exact count, so a table that loses its key unnoticed fails here. Adding or removing a
    // keyless table in the schema means changing this number too.
    EXPECT_EQ(keyless, 30);
}

// Every table of the schema, created on a real embedded database from its descriptor.
class RDBFXTableDefOnSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_connection = std::make_unique<SqliteConnection>(m_dir.filePath("orvanta.db"));
        m_connection->Connect();
    }

    void Create(const TTableDef &ATable) { m_connection->ExecuteDirect(Builder::CreateTableSQL(ATable).join("\r\n")); }

    // Returns 0 when the statement succeeds, so a test expecting a non-zero number also fails if
    // the database accepts the row. Exceptions other than ESqlError pass through to the test.
    int NativeMessageOf(const QString &ASQL)
    {
        try {
            m_connection->ExecuteDirect(ASQL);
        } catch (const ESqlError &e) {
            return e.NativeError();
        }
        return 0;
    }

    // Declared before the connection because members are destroyed in reverse order: the
    // connection must go before the directory that holds its file.
    TempDir m_dir;
    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(RDBFXTableDefOnSqlite, CreatesEveryTable)
{
    // Failures are collected instead of stopping at the first, so one run names every table that
    // could not be created.
    QStringList failures;
    for (int i = 0; i < OrvantaDef->Count(); ++i) {
        const TTableDef &table = *(*OrvantaDef)[i];
        try {
            Create(table);
        } catch (const Exception &e) {
            failures << table.TableName() + ": " + e.Message();
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " tables failed:\n" << failures.join("\n").toStdString();
}

TEST(RDBFXTableDef, ColumnsTheDatabaseFillsHaveTheirDefault)
{
    const struct
    {
        const TTableDef *table;
        QString line;
    } cases[] = {
        {OrvantaDef->MailXchange(), "[CreateTimestamp] DateTime NULL DEFAULT (getdate()),"},
        {OrvantaDef->Maillog(), "[DateStamp] DateTime NULL DEFAULT (getdate()),"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table->TableName().toStdString());
        const QStringList lines = Builder::CreateTableSQL(*c.table);
        // Matches a whole line, including the trailing comma, not a part of one.
        EXPECT_TRUE(lines.contains(c.line)) << lines.join(u'\n').toStdString();
        // Exactly one line mentions DEFAULT, so no other column has picked one up.
        EXPECT_EQ(lines.filter("DEFAULT").size(), 1);
    }
    EXPECT_TRUE(Builder::ColumnDefaults(*OrvantaDef->ZipCodes()).isEmpty());
}

TEST_F(RDBFXTableDefOnSqlite, AnInsertWithoutTheColumnGetsTheClocksTime)
{
    TManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15), QTimeZone::utc())};
    // Must stay in scope until the inserts have run, since the expected timestamps come from this
    // fixed clock.
    TScopedClock scopedClock{clock};
    Create(*OrvantaDef->MailXchange());
    Create(*OrvantaDef->Maillog());
    // The timestamp column is left out on purpose; naming it, even with NULL, would bypass the
    // default.
    m_connection->ExecuteDirect("INSERT INTO MailXchange (Subject) VALUES ('s')");
    m_connection->ExecuteDirect("INSERT INTO Maillog (UserIDNumber, Subject) VALUES (1, 's')");
    // Style 120 writes yyyy-mm-dd hh:mi:ss, which is exactly 19 characters, so the result can be
    // compared as text.
    for (const char *sql : {"SELECT CONVERT(varchar(19), CreateTimestamp, 120) FROM MailXchange",
                            "SELECT CONVERT(varchar(19), DateStamp, 120) FROM Maillog"}) {
        SqlRowSet rows;
        m_connection->Prepare(QString::fromLatin1(sql))->Execute(&rows);
        ASSERT_EQ(rows.rows.size(), 1u) << sql;
        EXPECT_EQ(rows.rows.front().front().ToString(), "2026-03-14 09:30:15") << sql;
    }
}

TEST_F(RDBFXTableDefOnSqlite, ReportsViolationsWithServerNumbers)
{
    Create(*OrvantaDef->AccountDaily());
    // The second placeholder stands outside quotes, so "3" becomes a number and "NULL" a real SQL
    // NULL.
    const QString insert = "INSERT INTO AccountDaily (AccountNumber, Date, FK_DepartmentNumber, HotelCustomerNumber) "
                           "VALUES (1, '%1', 2, %2)";
    m_connection->ExecuteDirect(insert.arg("20260101", "3"));
    EXPECT_EQ(NativeMessageOf(insert.arg("20260101", "3")), SqlErrors::DuplicateKey);
    // The date differs from the stored row, which leaves the NULL as the only rule broken.
    EXPECT_EQ(NativeMessageOf(insert.arg("20260102", "NULL")), SqlErrors::NullNotAllowed);

    // An identity key numbers the rows itself.
    Create(*OrvantaDef->ZipCodes());
    // ZipCodeNumber is omitted so that IDENTITY (1, 1) supplies it: Aarhus gets 1 and Odense 2.
    m_connection->ExecuteDirect("INSERT INTO ZipCodes (CityName, ZipCode) VALUES ('Aarhus', '8000')");
    m_connection->ExecuteDirect("INSERT INTO ZipCodes (CityName, ZipCode) VALUES ('Odense', '5000')");
    SqlRowSet rows;
    m_connection->Prepare("SELECT ZipCodeNumber FROM ZipCodes WHERE ZipCode = '5000'")->Execute(&rows);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].ToInteger(), 2);
}

// SQLite by itself ignores the length in varchar (8), so the refusal has to come from the layer
// above it. The value '202601021' has nine characters, one too many, while the other columns are
// valid.
TEST_F(RDBFXTableDefOnSqlite, EnforcesStringLengths)
{
    Create(*OrvantaDef->AccountDaily());
    // Date is varchar (8).
    EXPECT_EQ(NativeMessageOf("INSERT INTO AccountDaily (AccountNumber, Date, FK_DepartmentNumber, HotelCustomerNumber) "
                            "VALUES (1, '202601021', 2, 3)"),
              8152);
}

} // namespace
