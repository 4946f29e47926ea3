// The recording driver: exact statement texts and scripted answers for what the embedded
// database cannot run.
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/recording/RecordingConnection.h"

namespace {

TEST(RecordingConnectionTest, RecordsTheExactTextAndAnswersFromTheScript)
{
    RecordingConnection connection(57);
    connection.Connect();
    connection.On(QStringLiteral("master..sysprocesses"))
        .Returns({{QStringLiteral("spid"), TFieldType::ftInteger}, {QStringLiteral("hpid"), TFieldType::ftString}},
                 {{Variant(57), Variant(QStringLiteral("4711"))}});
    connection.On(QStringLiteral("DBCC INPUTBUFFER")).Fails(1222, SqlErrors::LockTimeOutText).Times(1);

    const QString text = QStringLiteral("/*TDbProcess.SelectProcessInfo*/SELECT spid FROM master..sysprocesses  WITH (NOLOCK) where spid = :spid");
    const auto statement = connection.Prepare(text);
    EXPECT_EQ(statement->ParameterNames(), QStringList{QStringLiteral("spid")});
    statement->Bind(QStringLiteral("SPID"), Variant(12));
    SqlRowSet rows;
    statement->Execute(&rows);
    ASSERT_EQ(rows.rows.size(), 1U);
    EXPECT_EQ(rows.rows[0][1].ToString(), QStringLiteral("4711"));

    try {
        connection.ExecuteDirect(QStringLiteral("/*DataComponents.GetLastSQL*/DBCC INPUTBUFFER (12)"));
        FAIL() << "the scripted error";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 1222);
        EXPECT_EQ(e.Message(), SqlErrors::LockTimeOutText);
    }
    // Used up: the second time there is no answer.
    EXPECT_EQ(connection.ExecuteDirect(QStringLiteral("DBCC INPUTBUFFER (12)")), 0);

    ASSERT_EQ(connection.Statements().size(), 3);
    EXPECT_EQ(connection.Statements()[0].text, text);
    EXPECT_EQ(connection.Statements()[0].parameters[0].second.ToInteger(), 12);
    EXPECT_EQ(connection.Trace().Last().text, QStringLiteral("DBCC INPUTBUFFER (12)"));
}

TEST(RecordingConnectionTest, StrictConnectionRefusesStatementsWithoutAnswer)
{
    RecordingConnection connection;
    connection.SetStrict(true);
    connection.Connect();
    connection.On(QStringLiteral("sp_setapprole")).Outputs(QStringLiteral("@cookie"), Variant(5));
    const auto call = connection.PrepareProcedure(QStringLiteral("sp_setapprole"),
                                                  {{QStringLiteral("@cookie"), SqlParamDirection::Output}});
    call->Execute();
    EXPECT_EQ(call->OutputValue(QStringLiteral("@COOKIE")).ToInteger(), 5);
    EXPECT_THROW(connection.ExecuteDirect(QStringLiteral("SELECT 1")), ESqlError);
    EXPECT_EQ(connection.Texts(), (QStringList{QStringLiteral("EXEC sp_setapprole"), QStringLiteral("SELECT 1")}));
}

} // namespace
