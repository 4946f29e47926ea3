// Two connections to one database file, each used by its own thread as the states of
// the system are: lock waits end after the lock time-out with SQL Server's error 1222.
#include "../EmbeddedDatabaseFixture.h"

#include <thread>

namespace {

// Runs a call on a thread of its own and returns what it raised, if anything.
template<typename Call>
std::exception_ptr OnOtherThread(Call call)
{
    std::exception_ptr raised;
    std::thread thread([&] {
        try {
            call();
        } catch (...) {
            raised = std::current_exception();
        }
    });
    thread.join();
    return raised;
}

int NativeErrorOf(const std::exception_ptr &raised)
{
    if (!raised)
        return -1;
    try {
        std::rethrow_exception(raised);
    } catch (const ESqlError &e) {
        return e.NativeError();
    } catch (...) {
        return -2;
    }
}

class LockingTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_first = Open();
        m_first->ExecuteDirect(QStringLiteral("CREATE TABLE Room (RoomNumber int PRIMARY KEY, State varchar(10))"));
        m_first->ExecuteDirect(QStringLiteral("CREATE TABLE ErrorLog (Id INTEGER PRIMARY KEY AUTOINCREMENT, Msg varchar(100))"));
        m_first->ExecuteDirect(QStringLiteral("INSERT INTO Room VALUES (1, 'free') INSERT INTO Room VALUES (2, 'free')"));
        m_first->ExecuteDirect(QStringLiteral("SET LOCK_TIMEOUT 2000"));
        OnOtherThread([&] {
            m_second = Open();
            m_second->ExecuteDirect(QStringLiteral("SET LOCK_TIMEOUT 2000"));
        });
    }

    void TearDown() override
    {
        OnOtherThread([&] { m_second.reset(); });
    }

    std::unique_ptr<SqliteConnection> m_first;
    std::unique_ptr<SqliteConnection> m_second;
};

TEST_F(LockingTest, SecondWriterWaitsForTheLockTimeOutAndFailsWith1222)
{
    m_first->BeginTransaction();
    m_first->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'dirty' WHERE RoomNumber = 1"));
    const int64_t slept = m_clock.SleptMilliseconds();
    const std::exception_ptr raised = OnOtherThread([&] {
        m_second->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'clean' WHERE RoomNumber = 2"));
    });
    EXPECT_EQ(NativeErrorOf(raised), SqlErrors::LockTimeOut);
    EXPECT_GE(m_clock.SleptMilliseconds() - slept, 2000);
    try {
        std::rethrow_exception(raised);
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.Message(), SqlErrors::LockTimeOutText);
        EXPECT_TRUE(e.ReachedServer());
    }
    m_first->Commit();
    // Once the lock is free the same write goes through.
    EXPECT_EQ(NativeErrorOf(OnOtherThread([&] {
                  m_second->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'clean' WHERE RoomNumber = 2"));
              })),
              -1);
}

TEST_F(LockingTest, ReaderIsNotBlockedAndSeesCommittedRowsOnly)
{
    m_first->BeginTransaction();
    m_first->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'dirty' WHERE RoomNumber = 1"));
    const int64_t slept = m_clock.SleptMilliseconds();
    Variant state;
    EXPECT_FALSE(OnOtherThread([&] {
        state = Scalar(*m_second, QStringLiteral("SELECT State FROM Room WITH (NOLOCK) WHERE RoomNumber = 1"));
    }));
    EXPECT_EQ(VarToStr(state), QStringLiteral("free"));
    EXPECT_EQ(m_clock.SleptMilliseconds(), slept);
    m_first->Rollback();
}

TEST_F(LockingTest, StaleSnapshotFailsWith1222AndIsRolledBack)
{
    m_first->BeginTransaction();
    EXPECT_EQ(VarToStr(Scalar(*m_first, QStringLiteral("SELECT State FROM Room WHERE RoomNumber = 1"))), QStringLiteral("free"));
    EXPECT_FALSE(OnOtherThread([&] {
        m_second->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'sold' WHERE RoomNumber = 2"));
    }));
    const int64_t slept = m_clock.SleptMilliseconds();
    try {
        m_first->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'dirty' WHERE RoomNumber = 1"));
        FAIL() << "a write on a stale snapshot";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), SqlErrors::LockTimeOut);
        EXPECT_TRUE(e.Message().startsWith(SqlErrors::LockTimeOutText));
    }
    EXPECT_GE(m_clock.SleptMilliseconds() - slept, 2000);
    EXPECT_FALSE(m_first->InTransaction());
    EXPECT_EQ(VarToStr(Scalar(*m_first, QStringLiteral("SELECT @@trancount"))), QStringLiteral("0"));
    EXPECT_EQ(VarToStr(Scalar(*m_first, QStringLiteral("SELECT State FROM Room WHERE RoomNumber = 1"))), QStringLiteral("free"));
}

TEST_F(LockingTest, RowLockSelectBlocksASecondRowLockSelect)
{
    const QString rowLock = QStringLiteral(
        "/*TRoomFX.CreateSQL*/ SELECT * FROM dbo.Room WITH (UPDLOCK,ROWLOCK)  WHERE dbo.Room.RoomNumber=:RoomNumber");
    m_first->BeginTransaction();
    const auto statement = m_first->Prepare(rowLock);
    statement->Bind(QStringLiteral("RoomNumber"), Variant(1));
    statement->Execute();
    const std::exception_ptr raised = OnOtherThread([&] {
        m_second->BeginTransaction();
        try {
            Scalar(*m_second, rowLock, {{QStringLiteral("RoomNumber"), Variant(1)}});
        } catch (...) {
            m_second->Rollback();
            throw;
        }
    });
    EXPECT_EQ(NativeErrorOf(raised), SqlErrors::LockTimeOut);
    // Without the hint the same row reads at once.
    EXPECT_FALSE(OnOtherThread([&] {
        Scalar(*m_second, QStringLiteral("SELECT * FROM dbo.Room WITH (NOLOCK) WHERE RoomNumber = 1"));
    }));
    m_first->Commit();
}

TEST_F(LockingTest, AutonomousTableWriteDoesNotWaitForTheMainWriteLock)
{
    m_first->BeginTransaction();
    m_first->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'dirty' WHERE RoomNumber = 1"));
    const int64_t slept = m_clock.SleptMilliseconds();
    EXPECT_FALSE(OnOtherThread([&] {
        m_second->ExecuteDirect(QStringLiteral("/*TErrorLog.Save*/INSERT INTO dbo.ErrorLog (Msg) VALUES ('failed')"));
    }));
    EXPECT_EQ(m_clock.SleptMilliseconds(), slept);
    m_first->Rollback();
    EXPECT_EQ(VarToStr(Scalar(*m_first, QStringLiteral("SELECT COUNT(*) FROM ErrorLog"))), QStringLiteral("1"));
}

TEST_F(LockingTest, LockHeldBySameThreadFailsAtOnce)
{
    auto third = Open();
    third->ExecuteDirect(QStringLiteral("SET LOCK_TIMEOUT 2000"));
    m_first->BeginTransaction();
    m_first->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'dirty' WHERE RoomNumber = 1"));
    const int64_t slept = m_clock.SleptMilliseconds();
    try {
        third->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'clean' WHERE RoomNumber = 2"));
        FAIL() << "a wait for a lock of the same thread";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), SqlErrors::LockTimeOut);
        EXPECT_TRUE(e.Message().contains(QLatin1String("same thread")));
    }
    EXPECT_EQ(m_clock.SleptMilliseconds(), slept);
    m_first->Rollback();
}

TEST_F(LockingTest, AutonomousTableBusyOnAnotherThreadIsWaitedFor)
{
    // This thread's first state holds the main file; another thread holds the ErrorLog
    // file. A second state of this thread must wait for the other thread, not fail at once.
    auto third = Open();
    third->ExecuteDirect(QStringLiteral("SET LOCK_TIMEOUT 2000"));
    m_first->BeginTransaction();
    m_first->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'dirty' WHERE RoomNumber = 1"));
    EXPECT_FALSE(OnOtherThread([&] {
        m_second->BeginTransaction();
        m_second->ExecuteDirect(QStringLiteral("INSERT INTO ErrorLog (Msg) VALUES ('held')"));
    }));
    const int64_t slept = m_clock.SleptMilliseconds();
    try {
        third->ExecuteDirect(QStringLiteral("INSERT INTO ErrorLog (Msg) VALUES ('waits')"));
        FAIL() << "the ErrorLog file is held by the other thread";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.Message(), SqlErrors::LockTimeOutText);
    }
    EXPECT_GE(m_clock.SleptMilliseconds() - slept, 2000);
    EXPECT_FALSE(OnOtherThread([&] { m_second->Rollback(); }));
    m_first->Rollback();
}

TEST_F(LockingTest, ConnectionSerialisesCallsFromTwoThreads)
{
    // The framework's query worker uses a state's connection while its owner waits; the
    // connection's mutex keeps each call whole.
    const auto work = [&](int room) {
        for (int i = 0; i < 50; ++i) {
            m_first->ExecuteDirect(QStringLiteral("UPDATE Room SET State = 'n%1' WHERE RoomNumber = %2").arg(i).arg(room));
            EXPECT_EQ(VarToStr(Scalar(*m_first, QStringLiteral("SELECT State FROM Room WHERE RoomNumber = %1").arg(room))),
                      QStringLiteral("n%1").arg(i));
        }
    };
    std::thread other(work, 2);
    work(1);
    other.join();
    EXPECT_EQ(m_first->Trace().Entries().size(), StatementTrace::Capacity);
}

TEST_F(LockingTest, CancelFromAnotherThreadEndsASlowStatement)
{
    TSystemClock realClock;
    TScopedClock scoped(realClock);
    SqliteFaults::Inject(DatabaseFile(), {SqliteFaultKind::SlowStatement, 1, 60000, QStringLiteral("Room")});
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_first->Cancel();
    });
    try {
        Scalar(*m_first, QStringLiteral("SELECT COUNT(*) FROM Room"));
        ADD_FAILURE() << "not cancelled";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.SqlState(), QStringLiteral("HY008"));
    }
    canceller.join();
    SqliteFaults::Clear(DatabaseFile());
    EXPECT_EQ(VarToStr(Scalar(*m_first, QStringLiteral("SELECT COUNT(*) FROM Room"))), QStringLiteral("2"));
}

} // namespace
