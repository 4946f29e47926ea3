// The query and stored-procedure data sets over a connection to the embedded database.
#include "EmbeddedDatabaseFixture.h"

#include "platform/data/Field.h"
#include "platform/sql/SqlQuery.h"

namespace {

class SqlQueryTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Hotel (HotelNumber int PRIMARY KEY, Name nvarchar(40), Rate money)"));
        for (int hotel = 1; hotel <= 3; ++hotel)
            m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Hotel VALUES (%1, 'Hotel %1', %1.25)").arg(hotel));
        m_query.SetSQLConnection(m_connection.get());
    }

    std::unique_ptr<SqliteConnection> m_connection;
    TSQLQuery m_query;
};

TEST_F(SqlQueryTest, OpensWithParametersAndWalksBothWays)
{
    m_query.SQL().Add(QStringLiteral("SELECT HotelNumber, Name, Rate FROM dbo.Hotel WITH (NOLOCK)"));
    m_query.SQL().Add(QStringLiteral("WHERE HotelNumber >= :First ORDER BY HotelNumber"));
    ASSERT_EQ(m_query.Params().Count(), 1);
    m_query.ParamByName(QStringLiteral("First")).SetAsInteger(2);
    m_query.Open();
    EXPECT_EQ(m_query.RecordCount(), 2);
    EXPECT_EQ(m_query.FieldByName(QStringLiteral("Name"))->DataType(), TFieldType::ftWideString);
    EXPECT_EQ(m_query.FieldByName(QStringLiteral("Rate"))->DataType(), TFieldType::ftCurrency);
    m_query.Last();
    EXPECT_EQ(m_query.FieldByName(QStringLiteral("HotelNumber"))->AsInteger(), 3);
    m_query.Prior();
    EXPECT_EQ(m_query.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Hotel 2"));
    EXPECT_EQ(m_query.FieldByName(QStringLiteral("Rate"))->AsCurrency(), Currency::FromUnits(22500));

    // A new text keeps the value of a parameter it still uses.
    m_query.SQL().SetText(QStringLiteral("SELECT COUNT(*) AS Hotels FROM Hotel WHERE HotelNumber >= :First"));
    EXPECT_FALSE(m_query.Active());
    m_query.Open();
    EXPECT_EQ(m_query.FieldByName(QStringLiteral("Hotels"))->AsInteger(), 2);
}

TEST_F(SqlQueryTest, PreparedQueryIsReusedWithNewValues)
{
    m_query.SQL().SetText(QStringLiteral("SELECT Name FROM Hotel WHERE HotelNumber = :Hotel"));
    m_query.SetPrepared(true);
    for (int hotel = 1; hotel <= 3; ++hotel) {
        m_query.ParamByName(QStringLiteral("Hotel")).SetAsInteger(hotel);
        m_query.Open();
        EXPECT_EQ(m_query.Fields(0)->AsString(), QStringLiteral("Hotel %1").arg(hotel));
        m_query.Close();
    }
    EXPECT_TRUE(m_query.Prepared());
}

TEST_F(SqlQueryTest, ExecSQLReturnsTheRowsAffectedAndRefusesMissingValues)
{
    m_query.SQL().SetText(QStringLiteral("UPDATE Hotel SET Rate = Rate + :Raise WHERE HotelNumber < :Below"));
    m_query.ParamByName(QStringLiteral("Raise")).SetAsCurrency(Currency::FromUnits(10000));
    try {
        m_query.ExecSQL();
        FAIL() << "a parameter without value";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No value for parameter 'Below'"));
    }
    m_query.ParamByName(QStringLiteral("Below")).SetAsInteger(3);
    EXPECT_EQ(m_query.ExecSQL(), 2);
    m_query.SQL().SetText(QStringLiteral("DELETE Hotel WHERE HotelNumber = 3"));
    EXPECT_EQ(m_query.ExecSQL(true), 1);
    EXPECT_THROW(m_query.Open(), EDatabaseError); // no result set
    EXPECT_EQ(Scalar(*m_connection, QStringLiteral("SELECT SUM(Rate) FROM Hotel")).ToDouble(), 5.5);
}

TEST_F(SqlQueryTest, StoredProcedureReturnsOutputsAndRows)
{
    SqliteProcedures::Register(QStringLiteral("HotelsFrom"), [](SqliteProcedureCall &call) {
        SqlRowSet rows;
        call.Execute(QStringLiteral("SELECT COUNT(*) FROM Hotel WHERE HotelNumber >= :First"), {{QStringLiteral("First"), call.Param(QStringLiteral("@First"))}}, &rows);
        call.SetParam(QStringLiteral("@Count"), rows.rows[0][0]);
        call.Execute(QStringLiteral("SELECT Name FROM Hotel WHERE HotelNumber >= :First ORDER BY Name"),
                     {{QStringLiteral("First"), call.Param(QStringLiteral("@First"))}}, call.sink);
    }, {QStringLiteral("@First"), QStringLiteral("@Count")});
    // The catalogue shows the procedure and its parameters to connections opened later.
    const auto later = Open();
    EXPECT_EQ(Scalar(*later, QStringLiteral("SELECT COUNT(*) FROM sysobjects WITH(NOLOCK) WHERE name = 'hotelsfrom' AND sysobjects.xType = 'p'")).ToInteger(), 1);
    EXPECT_EQ(Scalar(*later, QStringLiteral("SELECT COUNT(*) FROM syscolumns c INNER JOIN sysobjects o ON c.id = o.id "
                                             "WHERE o.name = 'HotelsFrom' AND c.name = '@' + :Parameter"),
                     {{QStringLiteral("Parameter"), Variant(QStringLiteral("count"))}})
                  .ToInteger(),
              1);
    TSQLStoredProc procedure;
    procedure.SetSQLConnection(m_connection.get());
    procedure.SetStoredProcName(QStringLiteral("HotelsFrom"));
    procedure.Params().CreateParam(TFieldType::ftInteger, QStringLiteral("@First"), TParamType::ptInput).SetAsInteger(2);
    procedure.Params().CreateParam(TFieldType::ftInteger, QStringLiteral("@Count"), TParamType::ptOutput);
    procedure.ExecProc();
    EXPECT_EQ(procedure.ParamByName(QStringLiteral("@Count")).AsInteger(), 2);
    procedure.Open();
    EXPECT_EQ(procedure.RecordCount(), 2);
    EXPECT_EQ(procedure.Fields(0)->AsString(), QStringLiteral("Hotel 2"));

    procedure.Close();
    procedure.SetStoredProcName(QStringLiteral("Missing"));
    try {
        procedure.ExecProc();
        FAIL() << "an unknown procedure";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 2812);
    }
}

TEST_F(SqlQueryTest, StoredProcedureTakesItsParametersFromTheDeclaration)
{
    SqliteProcedures::Register(QStringLiteral("Doubles"), [](SqliteProcedureCall &call) {
        call.SetParam(QStringLiteral("@Twice"), call.Param(QStringLiteral("@Value")).ToInteger() * 2);
    }, {QStringLiteral("@Value"), QStringLiteral("@Twice output")});
    TSQLStoredProc procedure;
    procedure.SetSQLConnection(m_connection.get());
    procedure.SetStoredProcName(QStringLiteral("Doubles"));
    procedure.ParamByName(QStringLiteral("@Value")).SetAsInteger(21);
    ASSERT_EQ(procedure.Params().Count(), 2);
    EXPECT_EQ(procedure.Params()[0].ParamType(), TParamType::ptInput);
    EXPECT_EQ(procedure.Params()[1].ParamType(), TParamType::ptInputOutput);
    procedure.ExecProc();
    EXPECT_EQ(procedure.ParamByName(QStringLiteral("@Twice")).Value().ToInteger(), 42);
    // The catalogue names the parameter without OUTPUT.
    EXPECT_EQ(Scalar(*Open(), QStringLiteral("SELECT COUNT(*) FROM syscolumns c INNER JOIN sysobjects o ON c.id = o.id "
                                             "WHERE o.name = 'Doubles' AND c.name = '@Twice'"))
                  .ToInteger(),
              1);

    EXPECT_THROW(SqliteProcedures::Register(QStringLiteral("BadlyDeclared"), [](SqliteProcedureCall &) {}, {QStringLiteral("@A INT")}),
                 ESqlError);
    EXPECT_FALSE(SqliteProcedures::Find(QStringLiteral("BadlyDeclared")));
}

TEST_F(SqlQueryTest, AFailureInsideAProcedureReachedTheServer)
{
    // One procedure fails on a statement the bridge refuses after a first one ran, the
    // other with an error that did not reach the server on its own.
    SqliteProcedures::Register(QStringLiteral("WritesThenFails"), [](SqliteProcedureCall &call) {
        call.Execute(QStringLiteral("DELETE Hotel WHERE HotelNumber = 1"));
        call.Execute(QStringLiteral("SELECT @Unknown"));
    });
    SqliteProcedures::Register(QStringLiteral("FailsUnsent"), [](SqliteProcedureCall &) {
        throw ESqlError(SqlErrors::NetworkError, QStringLiteral("08S01"), SqlErrors::NetworkErrorText, false);
    });
    for (const char *name : {"WritesThenFails", "FailsUnsent"}) {
        SCOPED_TRACE(name);
        TSQLStoredProc procedure;
        procedure.SetSQLConnection(m_connection.get());
        procedure.SetStoredProcName(QString::fromLatin1(name));
        try {
            procedure.ExecProc();
            ADD_FAILURE() << "the procedure failed";
        } catch (const ESqlError &e) {
            EXPECT_TRUE(e.ReachedServer()) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(Scalar(*m_connection, QStringLiteral("SELECT COUNT(*) FROM Hotel WHERE HotelNumber = 1")).ToInteger(), 0);
}

} // namespace
