// Against a real SQL Server, only when ORVANTA_TEST_MSSQL_DSN names one: either a whole
// ODBC connection string ("Driver={ODBC Driver 18 for SQL Server};Server=...;UID=...;
// PWD=...") or the name of a data source of odbc.ini. Skipped otherwise.
#include "platform/sql/odbc/OdbcConnection.h"
#include "platform/sql/odbc/OdbcError.h"
#include "platform/sql/SqlQuery.h"

#include "OdbcLiveDatabase.h"
#include "OdbcTestDrivers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

std::unique_ptr<OdbcConnection> LiveConnection()
{
    if (OdbcLive::ConnectionString().isEmpty())
        return nullptr;
    UseTestOdbcDrivers(); // keeps the system's drivers and data sources
    return OdbcLive::Connect();
}

class OdbcLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        connection = LiveConnection();
        if (!connection)
            GTEST_SKIP() << "ORVANTA_TEST_MSSQL_DSN is not set";
    }

    SqlRowSet Query(const QString &text, const QList<QPair<QString, Variant>> &parameters = {})
    {
        const auto statement = connection->Prepare(text);
        for (const auto &[name, value] : parameters)
            statement->Bind(name, value);
        SqlRowSet rows;
        statement->Execute(&rows);
        return rows;
    }

    Variant Scalar(const QString &text) { return Query(text).rows.at(0).at(0); }

    std::unique_ptr<OdbcConnection> connection;
};

// The statements the framework's database state sends, each once, as it sends them.
TEST_F(OdbcLiveTest, RunsTheFixedStatementsOfTheFramework)
{
    EXPECT_EQ(Scalar("/*TSQLQuery.GetServerDateTime*/ SELECT getdate()").VarType(), varDate);
    const int spid = Scalar("/*TSQLQuery.SetSPID*/SELECT @@spid").ToInteger();
    EXPECT_GT(spid, 0);
    EXPECT_EQ(connection->ServerProcessId(), spid);
    EXPECT_EQ(Scalar("/*TPSQLConnection.TransactionCount*/SELECT @@trancount").ToInteger(), 0);

    connection->ExecuteDirect(
        "/*TPSQLConnection.SetExplicitDefaults*/SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
    connection->ExecuteDirect("/*TPSQLConnection.SetExplicitDefaults*/SET LOCK_TIMEOUT 2000");
    EXPECT_EQ(Scalar("SELECT @@LOCK_TIMEOUT").ToInteger(), 2000);

    // A transaction is open on the server as soon as it is begun.
    connection->BeginTransaction();
    EXPECT_EQ(Scalar("/*TPSQLConnection.TransactionCount*/SELECT @@trancount").ToInteger(), 1);
    connection->ExecuteDirect("/*TPDbxNestedTransaction.BeginTran*/IF (SELECT @@trancount) >= 1 Save Transaction Level0");
    connection->ExecuteDirect(
        "/* TPDbxNestedTransaction.Rollback*/DECLARE @Version VARCHAR(60), @IX INT\rSELECT @Version = @@version\r"
        "SELECT @IX =CHARINDEX('2000', @Version)\rIF @IX = 0\rBEGIN\r  IF (SELECT @@trancount) >= 1 AND XACT_STATE() <> -1 "
        "Rollback Transaction Level0\rEND\r  ELSE IF (SELECT @@trancount) >= 1 Rollback Transaction Level0");
    EXPECT_EQ(Scalar("SELECT @@trancount").ToInteger(), 1);
    connection->Commit();
    EXPECT_EQ(Scalar("SELECT @@trancount").ToInteger(), 0);
}

TEST_F(OdbcLiveTest, UnicodeTextAndTypedValuesRoundTrip)
{
    connection->ExecuteDirect("CREATE TABLE #Guests (Id int, Name nvarchar(40), Code varchar(10), Rate money, "
                              "Exact decimal(28,10), Arrival datetime, Photo varbinary(max), Ref uniqueidentifier, "
                              "Note nvarchar(max), Vip bit, Big bigint)");
    const QString name = QString::fromUtf8("Zo\u00eb \u00d8rsted \u6771\u4eac \U0001F3E8");
    QString note;
    while (note.size() < 9000)
        note += name;
    const TDateTime arrival = EncodeDateTime(2024, 2, 29, 23, 59, 58, 997);
    const QByteArray photo("\x00\xff\x10", 3);
    const auto insert = connection->Prepare(
        "INSERT INTO #Guests VALUES (:Id, :Name, 'ABC', :Rate, 123456789012345678.0123456789, :Arrival, :Photo, "
        "'0a1b2c3d-4e5f-00ab-cdef-0123456789ab', :Note, :Vip, :Big)");
    insert->Bind("Id", 1);
    insert->Bind("Name", name);
    insert->Bind("Rate", Currency::FromUnits(-1234567));
    insert->Bind("Arrival", arrival);
    insert->Bind("Photo", Variant(photo), TFieldType::ftBlob);
    insert->Bind("Note", note);
    insert->Bind("Vip", true);
    insert->Bind("Big", int64_t(1) << 40);
    insert->Execute();
    EXPECT_EQ(insert->RowsAffected(), 1);

    const SqlRowSet rows = Query("SELECT Name, Code, Rate, Exact, Arrival, Photo, Ref, Note, Vip, Big, "
                                 "N'\u00e9t\u00e9 \u6771' AS Literal FROM #Guests WHERE Name = :Name",
                                 {{"Name", name}});
    ASSERT_EQ(rows.rows.size(), 1u);
    const QList<Variant> &row = rows.rows[0];
    EXPECT_EQ(rows.columns[0].type, TFieldType::ftWideString);
    EXPECT_EQ(rows.columns[0].size, 40);
    EXPECT_EQ(row[0].ToString(), name);
    EXPECT_EQ(rows.columns[1].type, TFieldType::ftString);
    EXPECT_EQ(row[1].ToString(), "ABC");
    EXPECT_EQ(rows.columns[2].type, TFieldType::ftCurrency);
    EXPECT_EQ(row[2].ToCurrency(), Currency::FromUnits(-1234567));
    EXPECT_EQ(rows.columns[3].type, TFieldType::ftFMTBcd);
    EXPECT_EQ(row[3].ToString(), "123456789012345678.0123456789");
    EXPECT_EQ(row[4].ToDateTime(), arrival);
    EXPECT_EQ(row[5].ToByteArray(), photo);
    EXPECT_EQ(rows.columns[6].type, TFieldType::ftGuid);
    EXPECT_EQ(row[6].ToString(), "{0A1B2C3D-4E5F-00AB-CDEF-0123456789AB}");
    EXPECT_EQ(rows.columns[7].type, TFieldType::ftWideMemo);
    EXPECT_EQ(row[7].ToString(), note);
    EXPECT_EQ(row[8].VarType(), varBoolean);
    EXPECT_TRUE(row[8].ToBoolean());
    EXPECT_EQ(row[9].ToInt64(), int64_t(1) << 40);
    EXPECT_EQ(row[10].ToString(), QString::fromUtf8("\u00e9t\u00e9 \u6771"));

}

// A batch: the first result's rows reach the sink, later results are read and dropped,
// the count is the last write statement's, and an error in a later statement is raised.
TEST_F(OdbcLiveTest, BatchesAreReadToTheirEnd)
{
    connection->ExecuteDirect("CREATE TABLE #Rooms (Id int, Code varchar(10))");
    EXPECT_EQ(connection->ExecuteDirect("INSERT INTO #Rooms VALUES (1, 'A'); INSERT INTO #Rooms VALUES (2, 'B'), (3, 'C')"), 2);
    EXPECT_EQ(connection->ExecuteDirect("UPDATE #Rooms SET Code = 'X'; UPDATE #Rooms SET Code = 'Y' WHERE 1 = 0"), 0);

    const auto batch = connection->Prepare("SELECT Id FROM #Rooms WHERE Id < :Max; SELECT 2; UPDATE #Rooms SET Code = 'Q' WHERE Id = 1");
    batch->Bind("Max", 3);
    SqlRowSet rows;
    batch->Execute(&rows);
    EXPECT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.columns.at(0).name, "Id");
    EXPECT_EQ(batch->RowsAffected(), 1);

    try {
        connection->ExecuteDirect("SELECT Id FROM #Rooms; SELECT 1 / 0");
        FAIL() << "a division by zero passed";
    } catch (const ESqlError &error) {
        EXPECT_EQ(error.NativeError(), 8134);
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM #Rooms WHERE Code = 'Q'").ToInteger(), 1);
}

TEST_F(OdbcLiveTest, ProcedureCallReturnsOutputParametersAndItsReturnValue)
{
    connection->ExecuteDirect("CREATE PROCEDURE #OrvantaDouble @In int, @Out int OUTPUT, @Text nvarchar(20) OUTPUT AS "
                              "BEGIN SELECT @In AS Echo; SET @Out = @In * 2; SET @Text = N'\u00e9' + CAST(@In AS nvarchar(10)); "
                              "RETURN @In + 1 END");
    using P = QPair<QString, SqlParamDirection>;
    const auto call = connection->PrepareProcedure(
        "#OrvantaDouble", {P{"@RETURN_VALUE", SqlParamDirection::Output}, P{"@In", SqlParamDirection::Input},
                           P{"@Out", SqlParamDirection::Output}, P{"@Text", SqlParamDirection::Output}});
    call->Bind("@In", 21);
    call->Bind("@Out", Null(), TFieldType::ftInteger);
    SqlRowSet rows;
    call->Execute(&rows);
    EXPECT_EQ(rows.rows.at(0).at(0).ToInteger(), 21);
    EXPECT_EQ(call->OutputValue("@Out").ToInteger(), 42);
    EXPECT_EQ(call->OutputValue("@Text").ToString(), QString::fromUtf8("\u00e921"));
    EXPECT_EQ(call->OutputValue("@RETURN_VALUE").ToInteger(), 22);
    EXPECT_EQ(connection->Trace().Last().ToString(), "EXEC #OrvantaDouble\r\nParams: @In=21");
}

// The parameters of a call go by name: one the call leaves out, between others, takes the
// procedure's default instead of shifting the values after it.
TEST_F(OdbcLiveTest, AProcedureParameterLeftOutTakesItsDefault)
{
    connection->ExecuteDirect("CREATE PROCEDURE #OrvantaDefault @A int, @B int = 5, @C int, @Out int OUTPUT AS "
                              "SET @Out = @A * 100 + ISNULL(@B, 0) * 10 + @C");
    using P = QPair<QString, SqlParamDirection>;
    const auto call = connection->PrepareProcedure(
        "#OrvantaDefault", {P{"@A", SqlParamDirection::Input}, P{"@C", SqlParamDirection::Input},
                            P{"@Out", SqlParamDirection::Output}});
    call->Bind("@A", 1);
    call->Bind("@C", 3);
    call->Execute();
    EXPECT_EQ(call->OutputValue("@Out").ToInteger(), 153);
}

// A stored-procedure data set takes the parameters the server declares.
TEST_F(OdbcLiveTest, ProcedureParametersComeFromTheServersCatalogue)
{
    connection->ExecuteDirect("IF OBJECT_ID('dbo.Orvanta_Probe') IS NOT NULL DROP PROCEDURE dbo.Orvanta_Probe");
    connection->ExecuteDirect("CREATE PROCEDURE dbo.Orvanta_Probe @In int, @Out int OUTPUT AS "
                              "BEGIN SET @Out = @In * 2; RETURN 7 END");
    struct DropProbe {
        OdbcConnection &connection;
        ~DropProbe() { connection.ExecuteDirect("DROP PROCEDURE dbo.Orvanta_Probe"); }
    } drop{*connection};
    using P = QPair<QString, SqlParamDirection>;
    const QList<P> declared = {P{"@RETURN_VALUE", SqlParamDirection::Output}, P{"@In", SqlParamDirection::Input},
                               P{"@Out", SqlParamDirection::InputOutput}};
    EXPECT_EQ(connection->ProcedureParameters("dbo.Orvanta_Probe"), declared);
    EXPECT_EQ(connection->ProcedureParameters("[dbo].[Orvanta_Probe]"), declared);
    EXPECT_EQ(connection->ProcedureParameters("Orvanta_Probe"), declared);
    EXPECT_TRUE(connection->ProcedureParameters("dbo.OrvantaXProbe").isEmpty());

    TSQLStoredProc procedure;
    procedure.SetSQLConnection(connection.get());
    procedure.SetStoredProcName("Orvanta_Probe");
    procedure.SetSchemaName("dbo");
    procedure.ParamByName("@In").SetValue(Variant(21));
    procedure.ExecProc();
    EXPECT_EQ(procedure.ParamByName("@Out").Value().ToInteger(), 42);
    EXPECT_EQ(procedure.ParamByName("@RETURN_VALUE").Value().ToInteger(), 7);
}

TEST_F(OdbcLiveTest, ServerErrorsKeepTheirNumbers)
{
    try {
        connection->ExecuteDirect("SELECT * FROM OrvantaMissingTable");
        FAIL() << "a missing table was found";
    } catch (const ESqlError &error) {
        EXPECT_EQ(error.NativeError(), SqlErrors::InvalidObject);
        EXPECT_EQ(error.SqlState(), "42S02");
        EXPECT_TRUE(error.Message().startsWith("Invalid object name 'OrvantaMissingTable'.")) << error.Message().toStdString();
        EXPECT_TRUE(error.ReachedServer());
    }

    // A lock held by another session runs into the lock time-out.
    const auto holder = LiveConnection();
    const QString table = QStringLiteral("##OrvantaLock%1").arg(holder->ServerProcessId());
    holder->ExecuteDirect("CREATE TABLE " + table + " (Id int)");
    holder->ExecuteDirect("INSERT INTO " + table + " VALUES (1)");
    holder->BeginTransaction();
    holder->ExecuteDirect("UPDATE " + table + " SET Id = 2");
    connection->ExecuteDirect("SET LOCK_TIMEOUT 100");
    try {
        connection->ExecuteDirect("SELECT * FROM " + table + " WITH (UPDLOCK)");
        FAIL() << "a locked row was read";
    } catch (const ESqlError &error) {
        EXPECT_EQ(error.NativeError(), SqlErrors::LockTimeOut);
        EXPECT_TRUE(error.Message().startsWith(SqlErrors::LockTimeOutText)) << error.Message().toStdString();
    }
    holder->Rollback();
}

TEST_F(OdbcLiveTest, CancelStopsAWaitingStatementAndTheConnectionGoesOn)
{
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection->Cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    try {
        connection->ExecuteDirect("WAITFOR DELAY '00:00:30'");
        ADD_FAILURE() << "the wait was not cancelled";
    } catch (const ESqlError &error) {
        EXPECT_EQ(error.SqlState(), "HY008");
    }
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(Scalar("SELECT 1").ToInteger(), 1);
}

} // namespace
