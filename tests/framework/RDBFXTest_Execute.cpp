#include "framework/RDBFX.h"

#include "framework/DbAdaptDBX.h"
#include "framework/DbUser.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/data/ClientDataSet.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/recording/RecordingConnection.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One question the schema maintenance asked.
struct Question
{
    QString QuestMsg;
    QString Description;
    int32_t StatusCode;
};

// A caller that answers the failure question from a list (the last answer repeats) and
// keeps the questions.
class ScriptedCaller
{
public:
    explicit ScriptedCaller(QList<int32_t> AAnswers) : FAnswers(std::move(AAnswers)) {}

    TDialogEvent Event()
    {
        return [this](int32_t &ModalResult, const QString &QuestMsg, const QString &Description, int32_t AStatusCode) {
            Questions << Question{QuestMsg, Description, AStatusCode};
            ModalResult = FAnswers.value(Questions.size() - 1, FAnswers.isEmpty() ? 0 : FAnswers.last());
        };
    }

    QList<Question> Questions;

private:
    QList<int32_t> FAnswers;
};

// A database state of its own, on the recording driver or on an embedded database file.
class RDBFXStateFixture : public ::testing::Test
{
protected:
    ~RDBFXStateFixture() override
    {
        TMSSQLRDBFX::ReleaseProcessState();
        m_state.reset();
        TSqlDrivers::Unregister(RecordingDriver);
    }

    void Connect(bool ARecording)
    {
        TSqlDrivers::Register(RecordingDriver, [](const TStrings &) { return std::make_unique<RecordingConnection>(); });
        m_state = std::make_unique<TPSQLConnection>();
        TStringList params;
        params.AddPair("HostName", "SRV1");
        params.AddPair("Database", "Hotel");
        params.AddPair("Driver", ARecording ? RecordingDriver : QStringLiteral("SQLite"));
        params.AddPair("DatabaseFile", m_dir.filePath("hotel.db"));
        m_state->SetupConnection("rdbfx", params, false, 2000);
        // The database name of the state's connection record.
        auto *user = new TDbUser(&m_users);
        user->Params().AddPair("Database", "Hotel");
        m_state->SetDbUser(user);
        m_state->SetConnected(true);
    }

    TXState State() const { return m_state.get(); }

    static inline const QString RecordingDriver = QStringLiteral("RDBFXRecording");

    TempDir m_dir;
    TCollection m_users;
    std::unique_ptr<TPSQLConnection> m_state;
};

// The executing operations on the recording driver, whose marker row reads 1 unless a test
// scripts otherwise.
class RDBFXRecorded : public RDBFXStateFixture
{
protected:
    RDBFXRecorded()
    {
        Connect(true);
        m_start = Recorder().Texts().size();
    }

    RecordingConnection &Recorder() const { return dynamic_cast<RecordingConnection &>(*m_state->SQLConnection()); }

    void MarkerReads(const QString &AValue, int ATimes = -1)
    {
        Recorder()
            .On("SELECT KeyValue FROM HotelSetup")
            .Returns({{"KeyValue", TFieldType::ftString, 10}}, {{Variant(AValue)}})
            .Times(ATimes);
    }

    // The statements sent since the test began (or since Restart), the marker reads shown
    // as "check".
    QStringList Sent() const
    {
        QStringList texts;
        for (const QString &text : Recorder().Texts().mid(m_start))
            texts << (text.contains("IsTransactionStateInSync") ? QStringLiteral("check") : text);
        return texts;
    }
    void Restart() { m_start = Recorder().Texts().size(); }

    qsizetype m_start = 0;
};

TEST_F(RDBFXRecorded, EachAnswerOfTheFailureQuestion)
{
    MarkerReads("1");
    const QString drop = "ALTER TABLE [Rooms] DROP COLUMN [Price]";
    Recorder().On("DROP COLUMN").Fails(4922, "First line\nThe column is referenced.");

    ScriptedCaller ignore({TMSSQLRDBFX::mrIgnore});
    EXPECT_FALSE(TMSSQLRDBFX::DeleteColumn(ignore.Event(), State(), "Rooms", "Price"));
    ASSERT_EQ(ignore.Questions.size(), 1);
    EXPECT_EQ(ignore.Questions[0].QuestMsg, "Exception in DeleteColumn 'Rooms.Price'");
    EXPECT_EQ(ignore.Questions[0].Description.trimmed(), "The column is referenced.");
    EXPECT_EQ(ignore.Questions[0].StatusCode, 0); // no check ran

    ScriptedCaller abort({TMSSQLRDBFX::mrAbort});
    EXPECT_THROW(TMSSQLRDBFX::DeleteColumn(abort.Event(), State(), "Rooms", "Price"), EAbort);

    ScriptedCaller other({1});
    EXPECT_THROW(TMSSQLRDBFX::DeleteColumn(other.Event(), State(), "Rooms", "Price"), ESqlError);

    // Without a callback the failure is swallowed.
    EXPECT_FALSE(TMSSQLRDBFX::DeleteColumn({}, State(), "Rooms", "Price"));
    EXPECT_EQ(Sent().count(drop), 4);
}

TEST_F(RDBFXRecorded, RetryRunsTheStepAgainInALoop)
{
    MarkerReads("1");
    Recorder().On("DROP COLUMN").Fails(1205, "Deadlock").Times(3);
    ScriptedCaller retry({TMSSQLRDBFX::mrRetry});
    EXPECT_TRUE(TMSSQLRDBFX::DeleteColumn(retry.Event(), State(), "Rooms", "Price"));
    EXPECT_EQ(retry.Questions.size(), 3);
    EXPECT_EQ(Sent(), (QStringList{"ALTER TABLE [Rooms] DROP COLUMN [Price]", "ALTER TABLE [Rooms] DROP COLUMN [Price]",
                                   "ALTER TABLE [Rooms] DROP COLUMN [Price]", "ALTER TABLE [Rooms] DROP COLUMN [Price]",
                                   "check"}));
}

TEST_F(RDBFXRecorded, IgnoreAllSilencesEveryLaterFailure)
{
    MarkerReads("1");
    Recorder().On("DROP").Fails(3701, "Cannot drop");
    ScriptedCaller all({TMSSQLRDBFX::mrAll});
    EXPECT_FALSE(TMSSQLRDBFX::DeleteTable(all.Event(), State(), "Rooms"));
    EXPECT_FALSE(TMSSQLRDBFX::DeleteColumn(all.Event(), State(), "Rooms", "Price"));
    EXPECT_FALSE(TMSSQLRDBFX::DeleteConstraint(all.Event(), State(), "Rooms", "PK_Rooms", TConstraintType::ctPKey));
    EXPECT_EQ(all.Questions.size(), 1);
    // Triggers keep their result true after an ignored failure.
    Recorder().On("sp_msforeachtable").Fails(50000, "no");
    EXPECT_TRUE(TMSSQLRDBFX::HandleTriggers(all.Event(), State(), true));
}

TEST_F(RDBFXRecorded, TransactionCheckAfterEachStatement)
{
    // The marker reads 0: the server rolled the run's transaction back.
    MarkerReads("0", 1);
    ScriptedCaller ignore({TMSSQLRDBFX::mrIgnore});
    EXPECT_FALSE(TMSSQLRDBFX::DeleteTable(ignore.Event(), State(), "Rooms"));
    EXPECT_EQ(Sent(), (QStringList{"DROP TABLE [dbo].[Rooms]", "check"}));
    ASSERT_EQ(ignore.Questions.size(), 1);
    EXPECT_EQ(ignore.Questions[0].QuestMsg, "Exception by Deleting Table 'Rooms'");
    EXPECT_EQ(ignore.Questions[0].Description.trimmed(), "Drop Table"); // the words, not the statement
    EXPECT_EQ(ignore.Questions[0].StatusCode, 0);

    // No marker row reads as a rolled-back transaction too.
    Recorder().On("SELECT KeyValue FROM HotelSetup").Returns({{"KeyValue", TFieldType::ftString, 10}}, {});
    EXPECT_FALSE(TMSSQLRDBFX::IsTransactionStateInSync(State()));

    // Turning the check off writes 0 and stops reading the marker.
    TMSSQLRDBFX::UpdateInTransaction(State(), false);
    EXPECT_TRUE(Recorder().Texts().last().contains("SET @Value = 0\r"));
    EXPECT_TRUE(TMSSQLRDBFX::IsTransactionStateInSync(State()));
    Restart();
    EXPECT_TRUE(TMSSQLRDBFX::DeleteTable(ignore.Event(), State(), "Rooms"));
    EXPECT_EQ(Sent(), QStringList{"DROP TABLE [dbo].[Rooms]"});

    // Turning it on outside a transaction writes nothing.
    Restart();
    TMSSQLRDBFX::UpdateInTransaction(State(), true);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(RDBFXRecorded, AddConstraintAsksWithItsAdvice)
{
    MarkerReads("1");
    Recorder().On("ADD CONSTRAINT").Fails(547, "Header\nconflict").Times(1);
    ScriptedCaller retry({TMSSQLRDBFX::mrRetry});
    EXPECT_TRUE(TMSSQLRDBFX::AddConstraint(retry.Event(), State(), "Rooms", "FK_X",
                                           "ALTER TABLE [Rooms] WITH NOCHECK ADD CONSTRAINT [FK_X] DEFAULT 0 FOR [A]"));
    ASSERT_EQ(retry.Questions.size(), 1);
    EXPECT_EQ(retry.Questions[0].QuestMsg, "Exception in AddConstraint 'Rooms.FK_X'");
    EXPECT_TRUE(retry.Questions[0].Description.endsWith(
        "\r Please validate data: Ex. By creating foreign keys with check the data can be inconsistent."));
}

TEST_F(RDBFXRecorded, CreateTableFromTheColumnDataSet)
{
    MarkerReads("1");
    TClientDataSet tables, columns, defaults;
    tables.FieldDefs().Add("Name", TFieldType::ftString, 50);
    tables.CreateDataSet();
    tables.AppendRecord({Variant(QStringLiteral("Rooms"))});
    columns.FieldDefs().Add("Name", TFieldType::ftString, 50);
    columns.FieldDefs().Add("Type", TFieldType::ftString, 50);
    columns.FieldDefs().Add("Length", TFieldType::ftString, 10);
    columns.FieldDefs().Add("AllowNull", TFieldType::ftBoolean);
    columns.FieldDefs().Add("IsIdentity", TFieldType::ftBoolean);
    columns.FieldDefs().Add("IsComputed", TFieldType::ftBoolean);
    columns.FieldDefs().Add("Text", TFieldType::ftString, 100);
    columns.CreateDataSet();
    columns.AppendRecord({Variant(QStringLiteral("Id")), Variant(QStringLiteral("int")), Variant(QStringLiteral("4")),
                          Variant(false), Variant(true), Variant(false), Variant(QString())});
    columns.AppendRecord({Variant(QStringLiteral("Price")), Variant(QStringLiteral("money")), Variant(QStringLiteral("x")),
                          Variant(true), Variant(false), Variant(false), Variant(QString())});
    defaults.FieldDefs().Add("NameColumn", TFieldType::ftString, 50);
    defaults.FieldDefs().Add("Value", TFieldType::ftString, 50);
    defaults.CreateDataSet();
    defaults.AppendRecord({Variant(QStringLiteral("Other")), Variant(QStringLiteral("(1)"))});
    defaults.AppendRecord({Variant(QStringLiteral("PRICE")), Variant(QStringLiteral("(0)"))});

    EXPECT_TRUE(TMSSQLRDBFX::CreateTable({}, State(), tables, columns, &defaults));
    EXPECT_EQ(Sent(), (QStringList{"CREATE TABLE dbo.[Rooms] (\r\n[Id] Int IDENTITY (1, 1) NOT NULL,\r\n"
                                   "[Price] Money NULL DEFAULT (0)) ON [Primary]\r\n",
                                   "check"}));
    ASSERT_EQ(defaults.RecordCount(), 1);
    defaults.First();
    EXPECT_EQ(defaults.FieldByName("NameColumn")->AsString(), "Other");
    EXPECT_TRUE(columns.Eof());
}

TEST_F(RDBFXRecorded, ScriptBatchesAndTheirFailures)
{
    MarkerReads("1", 7);
    Recorder().On("FAILS").Fails(208, "Header\nInvalid object name 'X'.");
    TStringList script;
    script.SetText("UPDATE A SET B = 1\nGO\nSELECT * FROM FAILS\ngo\nUPDATE C SET D = 2\n");

    ScriptedCaller ignore({TMSSQLRDBFX::mrIgnore});
    EXPECT_TRUE(TMSSQLRDBFX::ExecFileScript(ignore.Event(), State(), script, "/srv/update/scripts/2026/Fix01.sql"));
    ASSERT_EQ(ignore.Questions.size(), 1);
    EXPECT_EQ(ignore.Questions[0].QuestMsg, "Exception in script /scripts/2026/Fix01.sql");
    EXPECT_EQ(ignore.Questions[0].StatusCode, 1); // a check made at the moment of the failure
    // The check after each batch; for the failing one also at the moment of the failure.
    EXPECT_EQ(Sent(), (QStringList{"UPDATE A SET B = 1\r\n", "check", "SELECT * FROM FAILS\r\n", "check", "check",
                                   "UPDATE C SET D = 2\r\n", "check"}));

    // Swallowed without a question: the run goes on but does not report success.
    EXPECT_FALSE(TMSSQLRDBFX::ExecFileScript({}, State(), script, "Fix01.sql"));

    TStringList blank;
    blank.SetText("\n  \n");
    EXPECT_FALSE(TMSSQLRDBFX::ExecFileScript({}, State(), blank, "Blank.sql"));

    // A transaction rolled back by the server stops the run.
    MarkerReads("0");
    Restart();
    EXPECT_THROW(TMSSQLRDBFX::ExecFileScript({}, State(), script, "Fix01.sql"), EOrvantaException);
    EXPECT_EQ(Sent(), (QStringList{"UPDATE A SET B = 1\r\n", "check"}));
}

TEST_F(RDBFXRecorded, DatabaseNameGoesInAsAParameter)
{
    TMSSQLRDBFX::UpdateSingleMode(State(), true);
    const QList<RecordedStatement> statements = Recorder().Statements();
    ASSERT_EQ(statements.size(), 2);
    EXPECT_TRUE(statements[1].text.contains("SINGLE_USER WITH ROLLBACK IMMEDIATE"));
    ASSERT_EQ(statements[1].parameters.size(), 1);
    EXPECT_EQ(statements[1].parameters[0].second.ToString(), "Hotel");
}

TEST_F(RDBFXRecorded, SingleModeAndServerVersions)
{
    Recorder().On("SingleUserMode").Fails(924, "Database is in single-user mode");
    EXPECT_TRUE(TMSSQLRDBFX::GetSingleMode(State()));

    Recorder().On("@@version").Returns({{"v", TFieldType::ftString, 200}},
                                       {{Variant(QStringLiteral("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5"))}});
    Recorder().On("productversion").Returns({{"v", TFieldType::ftString, 100}}, {{Variant(QStringLiteral("15.0.2000.5"))}});
    EXPECT_EQ(TMSSQLRDBFX::GetMSSQLVersion(State()), "2019");
    const TVersionNumber version = TMSSQLRDBFX::GetMSSQLVersionNew(State());
    EXPECT_EQ(version.V1, 15);
    EXPECT_EQ(version.V3, 2000);
    EXPECT_EQ(version.Comments, "15.0.2000.5");
}

TEST_F(RDBFXRecorded, ConstraintTextsFromTheDataSets)
{
    TClientDataSet constraint, nested;
    constraint.FieldDefs().Add("Name", TFieldType::ftString, 50);
    constraint.FieldDefs().Add("IsUnique", TFieldType::ftBoolean);
    constraint.FieldDefs().Add("Clustered", TFieldType::ftBoolean);
    constraint.FieldDefs().Add("FillFactor", TFieldType::ftInteger);
    constraint.CreateDataSet();
    constraint.AppendRecord({Variant(QStringLiteral("IX_Rooms")), Variant(false), Variant(true), Variant(0)});
    nested.FieldDefs().Add("Name", TFieldType::ftString, 50);
    nested.FieldDefs().Add("Descending", TFieldType::ftBoolean);
    nested.CreateDataSet();
    nested.AppendRecord({Variant(QStringLiteral("Other")), Variant(false)});
    nested.AppendRecord({Variant(QStringLiteral("Floor")), Variant(true)});
    nested.AppendRecord({Variant(QStringLiteral("Number")), Variant(false)});
    // An index takes its columns from the nested data set's current row on.
    nested.First();
    nested.Next();
    EXPECT_EQ(TMSSQLRDBFX::AddConstraintSQL(TConstraintType::ctIndex, "Rooms", constraint, nested, nullptr),
              "CREATE CLUSTERED INDEX [IX_Rooms] ON [Rooms] ([Floor] DESC,[Number]) ON [Primary]");
    EXPECT_TRUE(nested.Eof());

    // A primary key: its columns from the first row, descending as its index says.
    TClientDataSet keyIndex;
    keyIndex.FieldDefs().Add("Clustered", TFieldType::ftBoolean);
    keyIndex.FieldDefs().Add("FillFactor", TFieldType::ftInteger);
    TFieldDef &indexColumns = keyIndex.FieldDefs().Add("ColumnIndex", TFieldType::ftDataSet);
    indexColumns.ChildDefs().Add("Name", TFieldType::ftString, 50);
    indexColumns.ChildDefs().Add("Descending", TFieldType::ftBoolean);
    keyIndex.CreateDataSet();
    keyIndex.AppendRecord({Variant(true), Variant(80)});
    auto *field = dynamic_cast<TDataSetField *>(keyIndex.FieldByName("ColumnIndex"));
    ASSERT_NE(field, nullptr);
    field->NestedDataSet()->AppendRecord({Variant(QStringLiteral("NUMBER")), Variant(true)});
    constraint.Edit();
    constraint.FieldByName("Name")->SetAsString("PK_Rooms");
    constraint.Post();
    nested.Last();
    EXPECT_EQ(TMSSQLRDBFX::AddConstraintSQL(TConstraintType::ctPKey, "Rooms", constraint, nested, &keyIndex),
              "ALTER TABLE [Rooms] WITH NOCHECK ADD CONSTRAINT [PK_Rooms] PRIMARY KEY  CLUSTERED ([Other],[Floor],"
              "[Number] DESC) WITH FILLFACTOR = 80");

    TMSSQLRDBFX query(nullptr, State());
    query.DeleteConstraintSQL();
    query.ParamByName("Name").SetAsString("PK_Rooms");
    query.ParamByName("ConstraintType").SetAsInteger(static_cast<int>(TConstraintType::ctPKey));
    query.Open();
    const RecordedStatement sent = Recorder().Statements().last();
    EXPECT_TRUE(sent.text.startsWith("SELECT COUNT(*) from sysobjects"));
    ASSERT_EQ(sent.parameters.size(), 2);
}

// On the embedded database.
class RDBFXEmbedded : public RDBFXStateFixture
{
protected:
    RDBFXEmbedded()
    {
        Connect(false);
        // The marker row the transaction check reads.
        Execute("CREATE TABLE HotelSetup (SearchKey VARCHAR(50), KeyValue VARCHAR(10))");
        Execute("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('WebupdateInTransaction', '1')");
    }

    void Execute(const QString &ASQL) { State()->Execute(ASQL); }

    QStringList Column(const QString &ASQL)
    {
        TBaseQuery query(nullptr, State());
        query.SQL().SetText(ASQL);
        query.Open();
        QStringList values;
        for (query.First(); !query.Eof(); query.Next())
            values << query.Fields(0)->AsString();
        return values;
    }
};

TEST_F(RDBFXEmbedded, NoServerVersionIsKnown)
{
    EXPECT_EQ(TMSSQLRDBFX::GetMSSQLVersion(State()), QString());
    TVersionNumber given;
    given.V1 = 7;
    given.Comments = "given";
    EXPECT_EQ(TMSSQLRDBFX::GetMSSQLVersionNew(State(), given), given);
}

TEST_F(RDBFXEmbedded, ScriptWithBatchesAndTheRunOnceRecord)
{
    TStringList script;
    script.SetText("CREATE TABLE Rooms (Number INT, Name VARCHAR(20))\n"
                   "GO\n"
                   "INSERT INTO Rooms (Number, Name) VALUES (1, 'One')\n"
                   "INSERT INTO Rooms (Number, Name) VALUES (2, 'Two')\n"
                   "  go  \n"
                   "UPDATE Rooms SET Name = 'Twee' WHERE Number = 2\n");
    EXPECT_TRUE(TMSSQLRDBFX::ExecFileScript({}, State(), script, "Fix01.sql"));
    EXPECT_EQ(Column("SELECT Name FROM Rooms ORDER BY Number"), (QStringList{"One", "Twee"}));

    Execute("CREATE TABLE ScriptsOnce (FileName VARCHAR(50) NOT NULL, Done VARCHAR(8) NOT NULL)");
    TManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(23, 30), QTimeZone::utc()));
    TScopedClock scopedClock(clock);
    TMSSQLRDBFX::SaveScriptDoneOnce(State(), "fix'01.sql");
    TStringList entries;
    entries.SetText(":Fix02.sql\nFix03.sql\n\n");
    TMSSQLRDBFX::SaveScriptList(State(), entries);
    TStringList done;
    TMSSQLRDBFX::MakeScriptList(State(), done);
    EXPECT_EQ(done.Text(), "FIX'01.SQL\r\nFIX02.SQL\r\n");
    EXPECT_EQ(Column("SELECT DISTINCT Done FROM ScriptsOnce"), QStringList{"20260307"});
}

} // namespace
