// The recovery of a table query whose opening fails: lock time-outs, single-user mode, a lost
// connection, on a real embedded database with injected faults.
#include "DataComponentsTest_Fixture.h"

#include "framework/SystemClassComponent.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteFaults.h"

namespace {

// Opens a query on three guests while something makes the reading fail, and checks what the query
// makes of it. Lock conflicts come from a second state that keeps the write lock or from a
// scripted answer of the recording driver; the other errors are faults registered for the database
// file. Each test then looks at what Open returned or threw and at the query's state afterwards;
// some also count the statements in the connection's trace. Faults are kept by file name outside
// the fixture, so the destructor clears them.
class RecoveryTest : public TableQueryFixture
{
protected:
    RecoveryTest()
    {
        Execute(QStringLiteral("INSERT INTO Guest (LastName, HotelNumber) VALUES ('Ann', 1), ('Bob', 2), ('Cid', 1)"));
        m_query.SetTableDef(&m_guest);
    }
    ~RecoveryTest() override { SqliteFaults::Clear(DatabaseFile()); }

    // How many statements the query's state sent that contain the part.
    int Sent(const QString &part) const
    {
        int count = 0;
        // Adding the result of contains counts a statement once, even if it holds the part twice.
        // The trace covers all that this connection has sent so far, so a test comparing with 1
        // must not have sent a matching statement earlier.
        for (const TraceEntry &entry : m_state->SQLConnection()->Trace().Entries())
            count += entry.text.contains(part);
        return count;
    }

    // Another state of this thread holds the write lock of the database.
    std::unique_ptr<TPSQLConnection> HoldWriteLock() const
    {
        // The UPDATE inside the open transaction takes the lock, and it lasts until that
        // transaction ends. Callers must keep the returned state alive and roll it back before
        // they expect the lock to be free.
        auto holder = NewState();
        holder->BeginTrans();
        holder->Execute(QStringLiteral("UPDATE Guest SET Phone = '1' WHERE GuestNumber = 1"));
        return holder;
    }

    void InjectOnGuest(SqliteFaultKind kind, int times = 1) const
    {
        // The text ties the fault to the form in which the query names its table. The fixture's
        // own statements write plain Guest, so they do not use up the fault. With times at 1 a
        // second attempt succeeds; with 2 the recovery fails as well.
        SqliteFaults::Inject(DatabaseFile(), SqliteFault{kind, times, 0, QStringLiteral("FROM dbo.Guest")});
    }

    std::unique_ptr<TPSQLConnection> m_state = NewState();
    TExtQuery m_query{nullptr, m_state.get()};
};

TEST_F(RecoveryTest, ALockTimeOutWithRowLockHintsReadsOnceMoreWithoutThem)
{
    auto holder = HoldWriteLock();
    m_state->BeginTrans();
    // False here does not mean closed: the rows were read, but without the lock that was asked
    // for. The first SELECT with UPDLOCK,ROWLOCK times out, the second goes out with NOLOCK and
    // finds all three guests, and the hint set ends up empty so that the caller can see the lock
    // is missing.
    EXPECT_FALSE(m_query.Open({TSQLTableHint::sthRowLock}));
    EXPECT_TRUE(m_query.Active());
    EXPECT_EQ(m_query.RecordCount(), 3);
    EXPECT_EQ(m_query.TableHintSet(), TSQLTableHintSet{});
    EXPECT_EQ(Sent(QStringLiteral("WITH (UPDLOCK,ROWLOCK)")), 1);
    EXPECT_EQ(Sent(QStringLiteral("WITH (NOLOCK)")), 1);
    m_state->RollBack();
    holder->RollBack();
}

TEST_F(RecoveryTest, ALockTimeOutWithTheLockHintIsAbsorbedAndChangesTheHintSet)
{
    auto holder = HoldWriteLock();
    m_state->BeginTrans();
    EXPECT_FALSE(m_query.Open({TSQLTableHint::sthNoLock, TSQLTableHint::sthLock}));
    EXPECT_FALSE(m_query.Active());
    // Just sthLock is taken out of the set and sthNoLock stays, which tells the caller which wish
    // failed. Unlike the row lock case, the query is left closed.
    EXPECT_EQ(m_query.TableHintSet(), TSQLTableHintSet{TSQLTableHint::sthNoLock});
    EXPECT_EQ(Sent(QStringLiteral("SELECT")), 1) << "no second attempt";
    m_state->RollBack();
    holder->RollBack();

    EXPECT_TRUE(m_query.Open({TSQLTableHint::sthLock})) << "granted once the lock is free";
}

TEST_F(RecoveryTest, ALockTimeOutWithoutRowLockHintsReachesTheCaller)
{
    // Readers of the embedded database never wait: the server's answer is scripted.
    TSqlDrivers::Register(RecordingDriver, [](const TStrings &) { return std::make_unique<RecordingConnection>(); });
    auto recording = NewState(false, true);
    auto &recorder = dynamic_cast<RecordingConnection &>(*recording->SQLConnection());
    // The failure is scripted for one time, so an unwanted second attempt would not fail the same
    // way but would show as a count of 2 in the recorded texts below.
    recorder.On(QStringLiteral("FROM dbo.Guest")).Fails(SqlErrors::LockTimeOut, SqlErrors::LockTimeOutText).Times(1);
    TExtQuery query(nullptr, recording.get());
    query.SetTableDef(&m_guest);
    query.SetAsInteger(QStringLiteral("HotelNumber"), 7);
    try {
        query.Open();
        ADD_FAILURE() << "the lock time-out was absorbed";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), SqlErrors::LockTimeOut);
    }
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(recorder.Texts().filter(QStringLiteral("FROM dbo.Guest")).size(), 1);
    recording.reset();
    TSqlDrivers::Unregister(RecordingDriver);
}

TEST_F(RecoveryTest, SingleUserModeIsWaitedForOnce)
{
    InjectOnGuest(SqliteFaultKind::SingleUser);
    const int64_t slept = m_clock.SleptMilliseconds();
    m_query.Open();
    EXPECT_EQ(m_query.RecordCount(), 3);
    // The manual clock adds up the requested sleeps instead of waiting, so the test compares with
    // the sum taken before the opening. Exactly 2000 means one wait; a second one would raise the
    // difference.
    EXPECT_EQ(m_clock.SleptMilliseconds() - slept, 2000);
}

TEST_F(RecoveryTest, AFailingRecoveryNamesTheCriteriaWithSecretsMasked)
{
    // Two faults are needed to reach this message: the first meets the opening, the second the
    // attempt after the wait. PasswordHash is masked although the test marks no column as secret.
    InjectOnGuest(SqliteFaultKind::SingleUser, 2);
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 1);
    m_query.SetAsString(QStringLiteral("PasswordHash"), QStringLiteral("5EC4E7"));
    try {
        m_query.Open();
        ADD_FAILURE();
    } catch (const EOrvantaException &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TExtQuery.SetActive: (After recovery attempt)\rParams: Guest params: "
                                 "HotelNumber=1;,PasswordHash=***;\rOriginal SQL Error (code=924): Database 'hotel' is "
                                 "already open and can only have one user at a time."));
    }
    EXPECT_EQ(m_query.GetAsString(QStringLiteral("PasswordHash")), QStringLiteral("5EC4E7")) << "the value stays";
}

TEST_F(RecoveryTest, ALostConnectionIsReconnectedOnceOutsideATransaction)
{
    InjectOnGuest(SqliteFaultKind::LostConnection);
    m_query.Open();
    EXPECT_EQ(m_query.RecordCount(), 3);
    EXPECT_TRUE(m_state->IsAlive());

    m_query.Close();
    // The first fault was used up by the opening above, so another is injected. With reconnecting
    // switched off the driver's error goes straight to the caller.
    m_query.SetReconnectEnabled(false);
    InjectOnGuest(SqliteFaultKind::LostConnection);
    EXPECT_THROW(m_query.Open(), ESqlError);
}

TEST_F(RecoveryTest, ALostConnectionInsideATransactionIsAnError)
{
    // A new connection would not have the work of the open transaction, so going on silently would
    // lose it. The query therefore reports an exception type of its own instead of reconnecting.
    m_state->BeginTrans();
    InjectOnGuest(SqliteFaultKind::LostConnection);
    try {
        m_query.Open();
        ADD_FAILURE() << "the lost transaction went unnoticed";
    } catch (const EBrokenConnectionException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TExtQuery.SetActive: Broken connection (transaction lost)\rOriginal SQL "
                                              "Error (code=1200): ")
                                   + SqlErrors::NetworkErrorText);
    }
    EXPECT_FALSE(m_query.Active());
}

} // namespace

namespace {

TEST_F(RecoveryTest, AColumnMarkedSecretIsMaskedInTheCriteriaAndTheTrace)
{
    m_query.SetSecretColumn(QStringLiteral("Email"));
    EXPECT_TRUE(m_query.IsSecretColumn(QStringLiteral("EMAIL")));
    EXPECT_TRUE(m_query.IsSecretColumn(QStringLiteral("PasswordHash")));
    EXPECT_FALSE(m_query.IsSecretColumn(QStringLiteral("Phone")));
    InjectOnGuest(SqliteFaultKind::SingleUser, 2);
    m_query.SetAsString(QStringLiteral("Email"), QStringLiteral("hunter2@example.org"));
    try {
        m_query.Open();
        ADD_FAILURE();
    } catch (const EOrvantaException &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("Email=***;"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QLatin1String("hunter2"))) << e.Message().toStdString();
    }
    SqliteFaults::Clear(DatabaseFile());

    // Writes: the value reaches the driver marked secret, also as the old value of a
    // criterion column that takes a new one.
    TExtQuery query(nullptr, m_state.get());
    query.SetTableDef(&m_guest);
    query.SetSecretColumn(QStringLiteral("Email"));
    query.SetAsInteger(QStringLiteral("HotelNumber"), 1);
    query.Edit();
    query.SetAsString(QStringLiteral("Email"), QStringLiteral("hunter2@example.org"));
    // Values set before Edit choose the rows and values set after it are written. Ann and Cid are
    // in hotel 1, hence 2.
    EXPECT_EQ(query.ExecSQL(false, true), 2);
    QString traced = m_state->SQLConnection()->Trace().Last().ToString();
    EXPECT_TRUE(traced.contains(QLatin1String("Email=***"))) << traced.toStdString();
    EXPECT_FALSE(traced.contains(QLatin1String("hunter2"))) << traced.toStdString();

    query.SetAsString(QStringLiteral("Email"), QStringLiteral("hunter2@example.org"));
    query.Edit();
    query.SetAsString(QStringLiteral("Email"), QStringLiteral("swordfish@example.org"));
    // Email is now criterion and new value at once, so the statement carries both addresses. Both
    // must be absent from the trace, while the count below shows that the real value reached the
    // table.
    EXPECT_EQ(query.ExecSQL(false, true), 2);
    traced = m_state->SQLConnection()->Trace().Last().ToString();
    EXPECT_FALSE(traced.contains(QLatin1String("hunter2"))) << traced.toStdString();
    EXPECT_FALSE(traced.contains(QLatin1String("swordfish"))) << traced.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Guest WHERE Email = 'swordfish@example.org'")).at(0).at(0).ToInteger(), 2);

    // Cleared, the column's values show again.
    query.SetSecretColumn(QStringLiteral("Email"), false);
    query.SetAsInteger(QStringLiteral("GuestNumber"), 2);
    query.Edit();
    query.SetAsString(QStringLiteral("Email"), QStringLiteral("bob@example.org"));
    // One row is found because ExecSQL dropped the earlier criteria: Bob is in hotel 2 and has no
    // address yet, so a leftover HotelNumber=1 or Email condition would give 0.
    EXPECT_EQ(query.ExecSQL(false, true), 1);
    traced = m_state->SQLConnection()->Trace().Last().ToString();
    EXPECT_TRUE(traced.contains(QLatin1String("Email='bob@example.org'"))) << traced.toStdString();
}

} // namespace
