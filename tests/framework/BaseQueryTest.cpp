#include "framework/BaseX_Query.h"
#include "framework/DataSetCL.h"
#include "framework/DbAdaptDBX.h"
#include "framework/DepricatedUnit.h"
#include "framework/SystemClassComponent.h"

#include "DBStateFixture.h"

#include "platform/data/DataSetProvider.h"
#include "platform/sql/recording/RecordingConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"

namespace {

// A pool on a temporary embedded database, whose Guests table holds three rows.
class BaseQueryTest : public StatePoolFixture
{
protected:
    BaseQueryTest()
    {
        m_database.Execute(QStringLiteral("INSERT INTO Guests (Name) VALUES ('Ann'), ('Bob'), ('Cid')"));
    }

    // A writeable state of its own on the database.
    std::unique_ptr<TPSQLConnection> OwnState()
    {
        auto state = std::make_unique<TPSQLConnection>();
        TStringList params;
        m_database.FillParams(params);
        state->SetupConnection(QStringLiteral("own"), params, false, 2000);
        state->SetConnected(true);
        return state;
    }

    // The statements the connection sent whose text contains the part.
    static int Sent(TXState state, const QString &part)
    {
        int count = 0;
        for (const TraceEntry &entry : state->SQLConnection()->Trace().Entries())
            count += entry.text.contains(part);
        return count;
    }
};

TEST_F(BaseQueryTest, AQueryRunsInItsStateOrInTheDefaultState)
{
    auto own = OwnState();
    TBaseQuery given(nullptr, own.get());
    EXPECT_EQ(given.State(), TXState(own.get()));
    EXPECT_EQ(given.SQLConnection(), own->SQLConnection());
    EXPECT_FALSE(TXState::GetDefaultStateAssigned()) << "a given state never asks for the default state";

    TBaseQuery plain;
    EXPECT_EQ(plain.State(), TXState::GetDefaultState());
    plain.SQL().SetText(QStringLiteral("SELECT Name FROM Guests ORDER BY Id"));
    plain.Open();
    EXPECT_EQ(plain.RecordCount(), 3);

    // A null state is forgotten; the connection stays.
    plain.Close();
    plain.SetState(nullptr);
    EXPECT_FALSE(plain.State());
    EXPECT_EQ(plain.SQLConnection(), TXState::GetDefaultState()->SQLConnection());
    // Another state: the connection follows, and a prepared query is prepared again on it.
    plain.SetPrepared(true);
    plain.SetState(own.get());
    EXPECT_EQ(plain.SQLConnection(), own->SQLConnection());
    EXPECT_TRUE(plain.Prepared());
}

TEST_F(BaseQueryTest, TheProviderIsReadOnlyExactlyOnReadOnlyStates)
{
    class ProvidedQuery : public TBaseQuery
    {
    public:
        using TBaseQuery::SetProvider;
        using TBaseQuery::TBaseQuery;
    };
    auto own = OwnState();
    ProvidedQuery query(nullptr, own.get());
    TDataSetProvider provider;
    provider.SetOptions({TProviderOption::poReadOnly});
    query.SetProvider(&provider);
    EXPECT_FALSE(provider.Options().Contains(TProviderOption::poReadOnly));
    query.SetState(TXState::GetDefaultState());
    EXPECT_TRUE(provider.Options().Contains(TProviderOption::poReadOnly));
}

TEST_F(BaseQueryTest, SqlErrorCodesByMessageText)
{
    auto own = OwnState();
    const struct
    {
        const char *message;
        int alive;
        int dead;
    } cases[] = {
        {"Lock request time out period exceeded.", 1222, 1222},
        {"Database 'Hotel' is already open and can only have one user at a time.", 924, 924},
        {"Transaction (Process ID 57) was deadlocked on lock resources with another process and has been chosen as "
         "the deadlock victim. A deadlock was detected.",
         1205, 1205},
        {"Lock request time out period exceeded; a deadlock was detected", 1222, 1222},
        {"[DBNETLIB]General network error. Check your network documentation.", 1200, 1200},
        {"SQL Server does not exist or access denied.", 1200, 1200},
        {"Connection failure", 1200, 1200},
        {"Login failed for user 'clerk'.", 1201, 1201},
        {"lock request time out period exceeded.", 0, -1},
        {"Invalid column name 'Nme'.", 0, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TBaseQuery::GetSQLErrorCode(own.get(), c.message), c.alive) << c.message;
        EXPECT_EQ(TBaseQuery::GetSQLErrorCode(nullptr, c.message), c.dead) << c.message;
    }
}

TEST_F(BaseQueryTest, FieldExistsAsksTheServerOncePerExistingColumn)
{
    // The memory lives as long as the process: names of their own.
    const QString table = QStringLiteral("FieldProbe%1").arg(QDateTime::currentMSecsSinceEpoch());
    m_database.Execute(QStringLiteral("CREATE TABLE %1 (Id INTEGER, Name VARCHAR(20))").arg(table));
    const TXState state = TXState::GetDefaultState();
    const QString tag = QStringLiteral("/*TBaseQuery.FieldExistsSQL*/");

    EXPECT_TRUE(TBaseQuery::FieldExistsSQL(QStringLiteral("Name"), table));
    EXPECT_TRUE(TBaseQuery::FieldExistsSQL(QStringLiteral("NAME"), table.toUpper()));
    EXPECT_EQ(Sent(state, tag), 1);

    EXPECT_FALSE(TBaseQuery::FieldExistsSQL(QStringLiteral("Price"), table));
    EXPECT_FALSE(TBaseQuery::FieldExistsSQL(QStringLiteral("Price"), table));
    EXPECT_EQ(Sent(state, tag), 3) << "a missing column is asked again";
    // Schema maintenance adds the column: it is seen at once.
    m_database.Execute(QStringLiteral("ALTER TABLE %1 ADD Price INTEGER").arg(table));
    EXPECT_TRUE(TBaseQuery::FieldExistsSQL(QStringLiteral("price"), table));
    EXPECT_TRUE(TTDataSet::CheckIfFieldExistsSQL(QStringLiteral("Price"), table));
    EXPECT_FALSE(TTDataSet::CheckIfFieldExistsSQL(QStringLiteral("Rate"), table));

    TBaseQuery::TFieldExistsSQLCache cache;
    cache.AddField(QStringLiteral("Name"), QStringLiteral("Hotel"), false);
    EXPECT_EQ(cache.Check(QStringLiteral("name"), QStringLiteral("HOTEL")), TBaseQuery::TFieldExistsSQLState::fessDead);
    EXPECT_EQ(cache.Check(QStringLiteral("Id"), QStringLiteral("Hotel")),
              TBaseQuery::TFieldExistsSQLState::fessNotInCache);
}

TEST_F(BaseQueryTest, ObjectExistenceIdentityAndRowCount)
{
    auto own = OwnState();
    TBaseQuery query(nullptr, own.get());
    const struct
    {
        const char *name;
        TSQLObjectType type;
        int count;
    } cases[] = {
        {"Guests", TSQLObjectType::sotUserTable, 1},
        {"guests", TSQLObjectType::sotUserTable, 1},
        {"Guests", TSQLObjectType::sotView, 0},
        {"Nothing", TSQLObjectType::sotUserTable, 0},
    };
    for (const auto &c : cases) {
        query.SelectSQLObjectExist(c.name, c.type);
        query.Open();
        EXPECT_EQ(query.Fields(0)->AsInteger(), c.count) << c.name;
        query.Close();
    }
    EXPECT_EQ(query.SQL().Text().trimmed(), "/*TBaseQuery.SelectSQLObjectExist*/SELECT COUNT(*) FROM sysobjects WITH "
                                            "(NOLOCK) WHERE name = :ObjectName AND type = :ObjectType");
    // The data-set helpers ask the same way on a state of their own choosing.
    EXPECT_TRUE(TTDataSet::SQLObjectExists(QStringLiteral("guests"), TSQLObjectType::sotUserTable, own.get()));
    EXPECT_FALSE(TTDataSet::SQLObjectExists(QStringLiteral("Guests"), TSQLObjectType::sotView, own.get()));

    int identity = -1;
    EXPECT_FALSE(query.GetIdentity(identity)) << "no identity yet";
    EXPECT_EQ(identity, 0);
    own->Execute(QStringLiteral("CREATE TABLE Bookings (Id INT IDENTITY(1,1) PRIMARY KEY, Name VARCHAR(20))"));
    own->Execute(QStringLiteral("INSERT INTO Bookings (Name) VALUES ('Dan'), ('Eve')"));
    EXPECT_TRUE(query.GetIdentity(identity));
    EXPECT_EQ(identity, 2);

    own->Execute(QStringLiteral("UPDATE Guests SET Name = Name WHERE Id < 4"));
    int rows = -1;
    EXPECT_TRUE(query.GetRowCount(rows));
    EXPECT_EQ(rows, 3);
    SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::LostConnection, 1, 0, QString()});
    EXPECT_FALSE(query.GetRowCount(rows));
    SqliteFaults::Clear(m_database.DatabaseFile());
}

TEST_F(BaseQueryTest, AsynchronModeCannotChangeWhileAStepRunsButSticksOtherwise)
{
    auto own = OwnState();
    TBaseQuery query(nullptr, own.get());
    query.SetAsynchron(TAsynchronMode::amNoWait);
    EXPECT_EQ(query.Asynchron(), TAsynchronMode::amNoWait);
    EXPECT_FALSE(query.InProgress());
    // An aborted query does nothing until its step has ended.
    query.AsynchronAbort();
    query.SQL().SetText(QStringLiteral("UPDATE Guests SET Name = 'X'"));
    EXPECT_EQ(query.ExecSQL(), 0);
    EXPECT_EQ(m_database.Names(), QStringList({"Ann", "Bob", "Cid"}));
}

TEST_F(BaseQueryTest, ValidationErrorsAreListedOncePerDataSetRecordAndCode)
{
    TValidateDataSet errors;
    errors.ErrorAdd(QStringLiteral("Master"), 3, 17, QStringLiteral("Price"));
    errors.ErrorAdd(QStringLiteral("Master"), 3, 17, QStringLiteral("Price"));
    errors.ErrorAdd(QStringLiteral("Master"), 3, 18, QStringLiteral("Name;Price"));
    errors.ErrorAdd(QStringLiteral("Master"), 4, 17, QStringLiteral("Price"));
    errors.ErrorAdd(QStringLiteral("O'Neil"), 3, 17, QStringLiteral("Price"));
    EXPECT_EQ(errors.RecordCount(), 4);
    EXPECT_TRUE(errors.ErrorExist(QStringLiteral("Master"), 3, 18));
    EXPECT_EQ(errors.Fields(), QStringLiteral("Name;Price"));
    EXPECT_EQ(errors.DataSetName(), QStringLiteral("Master"));
    EXPECT_EQ(errors.RecordNo(), 3);
    EXPECT_EQ(errors.ErrorCode(), 18);
    EXPECT_FALSE(errors.ErrorExist(QStringLiteral("Master"), 4, 18));
    EXPECT_TRUE(errors.ErrorsExist(QStringLiteral("Master"), 4));
    EXPECT_FALSE(errors.ErrorsExist(QStringLiteral("Detail"), 3));

    EXPECT_EQ(errors.ErrorDeleteAll(QStringLiteral("Master"), 3), 2);
    EXPECT_FALSE(errors.Filtered());
    EXPECT_EQ(errors.RecordCount(), 2);
    EXPECT_EQ(errors.ErrorDeleteAll(QStringLiteral("O'Neil"), 3), 1);
    EXPECT_EQ(errors.ErrorDeleteAll(QStringLiteral("Master"), 3), 0);
    EXPECT_EQ(errors.RecordCount(), 1);
}

TEST_F(BaseQueryTest, AnOrdinaryFailureKeepsTheConnectionAndItsTransaction)
{
    auto own = OwnState();
    own->BeginTrans();
    TExtSQLQuery query(nullptr, own.get());
    query.SQL().SetText(QStringLiteral("SELECT Nme FROM Guests"));
    EXPECT_THROW(query.Open(), ESqlError);
    EXPECT_TRUE(own->InTransaction());
    EXPECT_FALSE(own->TransactionLost());
    own->RollBack();
}

TEST_F(BaseQueryTest, ADeadWriteableStateIsReconnectedUnlessTheFailureIsALockTimeOut)
{
    TSqlDrivers::Register(QStringLiteral("Recording"),
                          [](const TStrings &) { return std::make_unique<RecordingConnection>(); });
    const struct
    {
        const char *failure;
        bool reconnects;
    } cases[] = {{"Lock request time out period exceeded.", false}, {"General network error.", true}};
    for (const auto &c : cases) {
        TPSQLConnection state;
        TStringList params;
        params.AddPair(QStringLiteral("Driver"), QStringLiteral("Recording"));
        state.SetupConnection(QStringLiteral("rec"), params, false, 2000);
        state.SetUseSQLTranCount(true);
        state.SetConnected(true);
        auto &recorder = dynamic_cast<RecordingConnection &>(*state.SQLConnection());
        recorder.On(QStringLiteral("@@trancount")).Fails(11, QStringLiteral("General network error."));
        recorder.On(QStringLiteral("FROM Guests")).Fails(1222, QString::fromLatin1(c.failure));
        state.BeginTrans();
        TExtSQLQuery query(nullptr, &state);
        query.SQL().SetText(QStringLiteral("SELECT Name FROM Guests"));
        EXPECT_THROW(query.Open(), ESqlError) << c.failure;
        EXPECT_EQ(state.TransactionLost(), c.reconnects) << c.failure;
    }
    TSqlDrivers::Unregister(QStringLiteral("Recording"));
}

} // namespace
