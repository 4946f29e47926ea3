// The state pool over the live SQL Server (skipped unless ORVANTA_TEST_MSSQL_DSN is set).
#include "platform/sql/odbc/OdbcLiveStateFixture.h"

#include "framework/BaseX.h"

#include "platform/data/Field.h"
#include "platform/sql/SqlQuery.h"

namespace {

// Adds nothing to the shared fixture and just gives these tests a suite name of their own.
class OdbcLiveStateTest : public OdbcLiveStateFixture
{
};

TEST_F(OdbcLiveStateTest, APooledStateRunsTheSettingsSearchOnTheServer)
{
    EnsureTables({QStringLiteral("HotelSetup")});
    const QString key = QStringLiteral("OrvantaLiveTest_SearchKeyOfFortyCharacters_Z");
    const QString remove = QStringLiteral("DELETE FROM HotelSetup WHERE SearchKey = '%1'").arg(key);
    // Clears a row left by an interrupted run, which would disturb the count of 1 expected below.
    // The same statement is registered to remove this run's row.
    Execute(remove);
    AtTearDown(remove);
    Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('%1', 'v')").arg(key));

    TXState state = TXState::Get(QStringLiteral("OdbcLiveStateTest"));
    TSQLQuery query;
    query.SetSQLConnection(state->SQLConnection());
    query.SQL().SetText(QStringLiteral("/*THotelSetupFX.SelectForHotelSetupReport*/DECLARE @SearchKey NVARCHAR(4000)\r\n"
                                       "SET @SearchKey = '%'+ :SearchKey +'%'\r\n"
                                       "SELECT *, CONVERT(BIT, 0) AS PerHotel FROM HotelSetup WITH (NOLOCK)\r\n"
                                       "WHERE 1 = 1 AND ( ISNULL(@SearchKey, '') = '' OR SearchKey LIKE @SearchKey)"));
    // The first 40 of the key's 44 characters, in lower case. The row is therefore found by part
    // of its key, and only under a collation that ignores case.
    const QString search = key.left(40).toLower();
    ASSERT_EQ(search.size(), 40);
    query.ParamByName(QStringLiteral("SearchKey")).SetAsString(search);
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("PerHotel"))->DataType(), TFieldType::ftBoolean);
    // Closed before the state is dropped, because the query runs on that state's connection.
    query.Close();
    TXState::Drop(state, false);
}

} // namespace
