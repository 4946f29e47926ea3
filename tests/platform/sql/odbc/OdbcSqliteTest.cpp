// The driver's plumbing through the real driver manager and the SQLite ODBC driver on a
// database file. That driver has no wide entry points: unixODBC maps our UTF-16 calls
// onto its 8-bit ones (statement texts and names as UTF-8), and the driver converts
// UTF-16 parameter and column values itself, so non-ASCII text survives as well.
#include "platform/sql/odbc/OdbcConnection.h"

#include "platform/core/DateTime.h"

#include "OdbcTestDrivers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class OdbcSqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseTestOdbcDrivers();
        connection.Connect();
        connection.ExecuteDirect("CREATE TABLE Guests (Id integer, Name varchar(20), Nights integer)");
    }

    SqlRowSet Query(const QString &text)
    {
        SqlRowSet rows;
        connection.Prepare(text)->Execute(&rows);
        return rows;
    }

    int64_t CountGuests(OdbcConnection &on)
    {
        SqlRowSet rows;
        on.Prepare("SELECT count(*) FROM Guests")->Execute(&rows);
        return rows.rows.at(0).at(0).ToInt64();
    }

    TempDir dir;
    QString file = dir.filePath("hotel.db");
    OdbcConnection connection{SqliteConnectionString(file)};
};

TEST_F(OdbcSqliteTest, BindsParametersByNameAndARepeatedNameToEveryMarker)
{
    const auto insert = connection.Prepare("INSERT INTO Guests (Id, Name, Nights) VALUES (:Id, :Name, :ID * 10)");
    EXPECT_EQ(insert->ParameterNames(), (QStringList{"Id", "Name"}));
    for (int id : {1, 2}) {
        insert->Bind("id", id);
        insert->Bind("NAME", QStringLiteral("Guest %1").arg(id));
        insert->Execute();
        EXPECT_EQ(insert->RowsAffected(), 1);
    }
    const SqlRowSet rows = Query("SELECT Id, Name, Nights FROM Guests ORDER BY Id");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[1][0].ToInteger(), 2);
    EXPECT_EQ(rows.rows[1][1].ToString(), "Guest 2");
    EXPECT_EQ(rows.rows[1][2].ToInteger(), 20);
    EXPECT_THROW(insert->Bind("Unknown", 1), ESqlError);

    const TraceEntry last = connection.Trace().Entries().at(2);
    EXPECT_EQ(last.ToString(),
              "INSERT INTO Guests (Id, Name, Nights) VALUES (:Id, :Name, :ID * 10)\r\nParams: Id=2; Name='Guest 2'");
}

TEST_F(OdbcSqliteTest, TheTraceMasksAValueMarkedSecret)
{
    const auto insert = connection.Prepare("INSERT INTO Guests (Id, Name) VALUES (:Id, :Name)");
    insert->MarkSecret("name");
    insert->Bind("Id", 1);
    insert->Bind("Name", QStringLiteral("hunter2"));
    insert->Execute();
    EXPECT_EQ(connection.Trace().Last().ToString(), "INSERT INTO Guests (Id, Name) VALUES (:Id, :Name)\r\nParams: Id=1; Name=***");
    EXPECT_EQ(Query("SELECT Name FROM Guests").rows.at(0).at(0).ToString(), "hunter2");
}

TEST_F(OdbcSqliteTest, ValuesRoundTripWithTheirTypes)
{
    connection.ExecuteDirect("CREATE TABLE Typed (I integer, L bigint, F double, M numeric(19,4), D timestamp, "
                             "T varchar(20), B blob, N integer)");
    const auto insert = connection.Prepare("INSERT INTO Typed VALUES (:I, :L, :F, :M, :D, :T, :B, :N)");
    const TDateTime arrival = EncodeDateTime(2024, 2, 29, 23, 59, 58, 678);
    const QByteArray bytes("\x00\x01\xfe\xff", 4);
    insert->Bind("I", -42);
    insert->Bind("L", int64_t(1) << 40);
    insert->Bind("F", 2.5);
    insert->Bind("M", Currency::FromUnits(123456));
    insert->Bind("D", arrival);
    insert->Bind("T", QStringLiteral("it's; {odd}"), TFieldType::ftString); // sent as varchar
    insert->Bind("B", Variant(bytes), TFieldType::ftBlob);
    insert->Bind("N", Null(), TFieldType::ftInteger);
    insert->Execute();

    const SqlRowSet rows = Query("SELECT I, L, F, M, D, T, B, N FROM Typed");
    ASSERT_EQ(rows.rows.size(), 1u);
    const QList<Variant> &row = rows.rows[0];
    const QList<TFieldType> types = {TFieldType::ftInteger, TFieldType::ftLargeint, TFieldType::ftFloat,
                                     TFieldType::ftFloat,   TFieldType::ftDateTime, TFieldType::ftString,
                                     TFieldType::ftBlob,    TFieldType::ftInteger};
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(rows.columns[i].type, types[i]) << rows.columns[i].name.toStdString();
    EXPECT_EQ(rows.columns[5].size, 20);
    EXPECT_EQ(row[0].ToInteger(), -42);
    EXPECT_EQ(row[1].VarType(), varInt64);
    EXPECT_EQ(row[1].ToInt64(), int64_t(1) << 40);
    EXPECT_EQ(row[2].ToDouble(), 2.5);
    EXPECT_EQ(row[3].ToDouble(), 12.3456); // this driver reports numeric as double
    EXPECT_EQ(row[4].VarType(), varDate);
    EXPECT_EQ(row[4].ToDateTime(), arrival);
    EXPECT_EQ(row[5].ToString(), "it's; {odd}");
    EXPECT_EQ(row[6].ToByteArray(), bytes);
    EXPECT_TRUE(row[7].IsNull());
}

TEST_F(OdbcSqliteTest, NonAsciiTextSurvivesTheMappingToTheNarrowDriver)
{
    const QString name = QString::fromUtf8("Zo\u00eb \u00d8rsted \u6771\u4eac");
    const auto insert = connection.Prepare(QString::fromUtf8("INSERT INTO Guests VALUES (1, :Name, 0), (2, 'Cura\u00e7ao', 0)"));
    insert->Bind("Name", name);
    insert->Execute();
    const SqlRowSet rows = Query("SELECT Name, length(Name) FROM Guests ORDER BY Id");
    EXPECT_EQ(rows.rows.at(0).at(0).ToString(), name);
    EXPECT_EQ(rows.rows.at(0).at(1).ToInteger(), name.size());
    EXPECT_EQ(rows.rows.at(1).at(0).ToString(), QString::fromUtf8("Cura\u00e7ao"));
}

TEST_F(OdbcSqliteTest, LongTextArrivesWhole)
{
    connection.ExecuteDirect("CREATE TABLE Notes (Body text)");
    QString body;
    for (int i = 0; body.size() < 20000; ++i)
        body += QStringLiteral("line %1; ").arg(i);
    const auto insert = connection.Prepare("INSERT INTO Notes VALUES (:Body)");
    insert->Bind("Body", body);
    insert->Execute();
    EXPECT_EQ(Query("SELECT Body FROM Notes").rows.at(0).at(0).ToString(), body);
}

TEST_F(OdbcSqliteTest, CountsRowsAffectedAndRowsRead)
{
    EXPECT_EQ(connection.ExecuteDirect("INSERT INTO Guests VALUES (1, 'a', 1)"), 1);
    connection.ExecuteDirect("INSERT INTO Guests SELECT Id + 1, Name, Nights FROM Guests");
    EXPECT_EQ(connection.ExecuteDirect("INSERT INTO Guests SELECT Id + 2, Name, Nights FROM Guests"), 2);
    EXPECT_EQ(connection.ExecuteDirect("UPDATE Guests SET Nights = 5 WHERE Id > 1"), 3);
    EXPECT_EQ(connection.ExecuteDirect("DELETE FROM Guests WHERE Id > 100"), 0);
    const auto select = connection.Prepare("SELECT Id FROM Guests WHERE Nights = :n");
    select->Bind("n", 5);
    select->Execute(); // without a sink the rows are still read to the end
    EXPECT_EQ(select->RowsAffected(), 3);
}

TEST_F(OdbcSqliteTest, CommitsAndRollsBackInManualCommitMode)
{
    OdbcConnection other{SqliteConnectionString(file)};
    other.Connect();
    EXPECT_FALSE(connection.InTransaction());

    connection.BeginTransaction();
    EXPECT_TRUE(connection.InTransaction());
    connection.ExecuteDirect("INSERT INTO Guests VALUES (1, 'a', 1)");
    connection.Rollback();
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(CountGuests(connection), 0);

    connection.BeginTransaction();
    connection.ExecuteDirect("INSERT INTO Guests VALUES (2, 'b', 1)");
    connection.Commit();
    EXPECT_EQ(CountGuests(other), 1);

    // Outside a transaction every statement commits on its own.
    connection.ExecuteDirect("INSERT INTO Guests VALUES (3, 'c', 1)");
    EXPECT_EQ(CountGuests(other), 2);
    connection.Commit(); // nothing open: nothing to do
}

TEST_F(OdbcSqliteTest, FailureKeepsNativeNumberSqlStateAndTheServerMessage)
{
    try {
        connection.ExecuteDirect("SELECT * FROM Missing");
        FAIL() << "a missing table was found";
    } catch (const ESqlError &error) {
        EXPECT_EQ(error.NativeError(), 1); // SQLite's SQLITE_ERROR
        EXPECT_EQ(error.SqlState(), "HY000");
        EXPECT_TRUE(error.Message().startsWith("no such table: Missing")) << error.Message().toStdString();
        EXPECT_TRUE(error.ReachedServer());
    }
    EXPECT_EQ(connection.Trace().Last().text, "SELECT * FROM Missing");
    // The connection stays usable after a failed statement.
    EXPECT_EQ(CountGuests(connection), 0);
}

TEST_F(OdbcSqliteTest, CallsOnAClosedConnectionFailWithoutReachingTheServer)
{
    const auto statement = connection.Prepare("SELECT 1");
    connection.Disconnect();
    EXPECT_FALSE(connection.Connected());
    for (const auto &call : std::initializer_list<std::function<void()>>{
             [&] { connection.ExecuteDirect("SELECT 1"); }, [&] { statement->Execute(); },
             [&] { connection.BeginTransaction(); }}) {
        try {
            call();
            FAIL() << "a call on a closed connection succeeded";
        } catch (const ESqlError &error) {
            EXPECT_EQ(error.SqlState(), "08003");
            EXPECT_FALSE(error.ReachedServer());
        }
    }
    connection.Connect(); // a statement prepared earlier runs again after a reconnect
    EXPECT_NO_THROW(statement->Execute());
}

TEST_F(OdbcSqliteTest, StatementOutlivingItsConnectionFailsCleanly)
{
    auto owner = std::make_unique<OdbcConnection>(SqliteConnectionString(file));
    owner->Connect();
    const auto statement = owner->Prepare("SELECT 1");
    owner.reset();
    EXPECT_THROW(statement->Execute(), ESqlError);
}

TEST_F(OdbcSqliteTest, ACatalogueWithoutProceduresDeclaresNoParameters)
{
    EXPECT_TRUE(connection.ProcedureParameters("dbo.Get_Next_Id").isEmpty());
    EXPECT_TRUE(connection.ProcedureParameters("[dbo].[Guests]").isEmpty());
    EXPECT_EQ(CountGuests(connection), 0);
}

TEST_F(OdbcSqliteTest, ValuesTheServerRefusesAreRefusedAsOnTheEmbeddedDatabase)
{
    const auto insert = connection.Prepare("INSERT INTO Guests (Id, Name, Nights) VALUES (:Id, 'x', :Nights)");
    insert->Bind("Nights", 1);
    const std::pair<Variant, int> refused[] = {
        {Variant(TDateTime(std::numeric_limits<double>::quiet_NaN())), 8115},
        {Variant(EncodeDate(1700, 1, 1)), 8115},
        {Variant(std::numeric_limits<double>::infinity()), 8023},
    };
    for (const auto &[value, native] : refused) {
        try {
            insert->Bind("Id", value);
            ADD_FAILURE() << "bound";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), native);
            EXPECT_FALSE(e.ReachedServer());
        }
    }
    EXPECT_EQ(CountGuests(connection), 0);
}

} // namespace
