/*
 * Checks the asynchronous steps of the queries on an embedded SQLite database. A worker thread
 * runs the statement while the main thread either waits and processes events (amWait) or returns
 * at once (amNoWait); the end of the step reaches the query through the event loop, which then
 * runs OnTerminate. Time comes from a manual clock, and injected faults make chosen statements
 * slow by that clock. A test sets the mode and the delay before it starts the step, and after
 * amNoWait it must process events to see the end.
 */
#include "framework/BaseX_Query.h"
#include "framework/DataComponents.h"
#include "framework/DbAdaptDBX.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Clock.h"
#include "platform/data/Field.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A manual clock that also counts what the main thread slept (the waits of amWait).
class TWaitClock final : public TClock
{
public:
    QDateTime NowUtc() const override { return m_clock.NowUtc(); }
    QTimeZone TimeZone() const override { return m_clock.TimeZone(); }
    int64_t TickCount() const override { return m_clock.TickCount(); }
    // Both threads sleep through this clock, but only the sleep of the application's thread is
    // added up, so a test can tell the main thread's waiting from the worker's slow statement. The
    // yield gives the other thread a chance to run between sleeps.
    void Sleep(int64_t msecs) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            m_mainSlept += msecs;
        m_clock.Sleep(msecs);
        std::this_thread::yield();
    }
    int64_t MainSlept() const { return m_mainSlept; }

private:
    TManualClock m_clock;
    std::atomic<int64_t> m_mainSlept = 0;
};

// A writeable state on an embedded database with three guests, and an asynchronous query
// on it whose end handler counts its calls.
class BaseQueryThreadsTest : public ::testing::Test
{
protected:
    // The table is made through a connection of its own before the state under test connects to
    // the same file. The scoped clock is a member and thus already in force here.
    BaseQueryThreadsTest()
    {
        SqliteConnection setup(File());
        setup.Connect();
        setup.ExecuteDirect(QStringLiteral("CREATE TABLE Guests (Id INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        setup.ExecuteDirect(QStringLiteral("INSERT INTO Guests (Name) VALUES ('Ann'), ('Bob'), ('Cid')"));
        TStringList params;
        params.AddPair(QStringLiteral("Driver"), QStringLiteral("SQLite"));
        params.AddPair(QStringLiteral("DatabaseFile"), File());
        m_state.SetupConnection(QStringLiteral("1"), params, false, 2000);
        m_state.SetConnected(true);
        m_query = std::make_unique<TBaseQuery>(nullptr, &m_state);
        // Keeps the error as an exception pointer, so that a test can examine it after the step
        // and after the handler has returned.
        m_query->OnTerminate = [this](TBaseQuery *sender) {
            ++m_terminated;
            m_error = sender->AsynchronError();
        };
    }
    ~BaseQueryThreadsTest() override
    {
        // The query goes first, because its destruction may have to wait for a worker that still
        // uses the state. Clearing the faults afterwards drops a delay that no statement has used
        // up.
        m_query.reset();
        SqliteFaults::Clear(File());
    }

    QString File() const { return m_dir.filePath(QStringLiteral("hotel.db")); }
    // The next statement containing the text takes that long (through the clock).
    void SlowDown(const QString &text, int64_t msecs)
    {
        SqliteFaults::Inject(File(), {SqliteFaultKind::SlowStatement, 1, msecs, text});
    }
    // Runs the application's events until the step has ended.
    void ProcessUntilTerminated()
    {
        // The loop has no time limit and returns at once when the counter is not 0, so a test that
        // runs a second step must reset the counter first.
        while (m_terminated == 0)
            QCoreApplication::processEvents();
    }
    // An exception pointer can be read only by throwing it again. It must not be null, which is
    // why the tests assert the error before they call this.
    static QString MessageOf(std::exception_ptr error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const Exception &e) {
            return e.Message();
        }
    }

    // The order of the members matters: the clock comes before the scope that refers to it, and
    // the directory before the state and the query. Destruction runs the other way, so the query
    // and the state are gone before the file and the clock are.
    TWaitClock m_clock;
    TScopedClock m_scopedClock{m_clock};
    TempDir m_dir;
    TPSQLConnection m_state;
    std::unique_ptr<TBaseQuery> m_query;
    int m_terminated = 0;
    std::exception_ptr m_error;
};

TEST_F(BaseQueryThreadsTest, WaitingKeepsEventsRunningAndReturnsTheStepsResult)
{
    m_query->SetAsynchron(TAsynchronMode::amWait);
    int beforeWait = 0;
    m_query->OnBeforeWait = [&](TBaseQuery *) { ++beforeWait; };
    bool timerFiredDuringStep = false;
    QString reentered;
    // A zero timer fires when events are processed, which here happens inside the wait of ExecSQL.
    // So the handler runs in the middle of the step, and its own Open must be refused without
    // disturbing that step.
    QTimer::singleShot(0, [&] {
        timerFiredDuringStep = m_query->InProgress();
        try {
            m_query->Open();
        } catch (const EOrvantaException &e) {
            reentered = e.Message();
        }
    });

    SlowDown(QStringLiteral("UPDATE"), 1000);
    m_query->SQL().SetText(QStringLiteral("UPDATE Guests SET Name = Name || '!' WHERE Id <= 3"));
    // All three guests have an id up to 3, so the worker's count of changed rows comes back as the
    // result, just as in a synchronous call.
    EXPECT_EQ(m_query->ExecSQL(), 3);
    EXPECT_EQ(beforeWait, 1);
    EXPECT_EQ(m_terminated, 1);
    EXPECT_FALSE(m_error);
    EXPECT_TRUE(timerFiredDuringStep);
    EXPECT_EQ(reentered, "TBaseQuery.SetActive: Invalid attempt to use the query while asynchron command in progress")
        << "a main-thread call beside the worker is refused";
    EXPECT_FALSE(m_query->InProgress());

    SlowDown(QStringLiteral("SELECT"), 1000);
    m_query->SQL().SetText(QStringLiteral("SELECT Name FROM Guests ORDER BY Id"));
    m_query->Open();
    // The counters run on from the first step: one call before the wait and one at the end for
    // each step.
    EXPECT_EQ(beforeWait, 2);
    EXPECT_EQ(m_terminated, 2);
    ASSERT_TRUE(m_query->Active());
    EXPECT_EQ(m_query->RecordCount(), 3);
    // The name carries the mark that the first step appended, so the rows come from the changed
    // table.
    EXPECT_EQ(m_query->Fields(0)->AsString(), "Ann!");
}

TEST_F(BaseQueryThreadsTest, AFailingStepInAmWaitSurfacesItsError)
{
    m_query->SetAsynchron(TAsynchronMode::amWait);
    // The column Nme does not exist, so the statement fails on the worker. Open throws that error
    // in the calling thread, and the end handler still runs once.
    m_query->SQL().SetText(QStringLiteral("SELECT Nme FROM Guests"));
    EXPECT_THROW(m_query->Open(), ESqlError);
    EXPECT_EQ(m_terminated, 1);
    EXPECT_FALSE(m_query->Active());
}

TEST_F(BaseQueryThreadsTest, AbortEndsTheWaitWithinOneSleepAndCancelsTheStatement)
{
    m_query->SetAsynchron(TAsynchronMode::amWait);
    // Stays -1 until the abort, which limits the abort to one tick and lets the test check
    // afterwards that it took place.
    int64_t sleptAtAbort = -1;
    QTimer ticks;
    int tick = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        // Once the worker's statement runs (the driver traces it as it starts).
        const bool running = m_state.SQLConnection()->Trace().Last().text.contains(QLatin1String("FROM Guests"));
        // The abort waits for the third tick and for the traced statement, so that it hits a
        // running statement and not a step that is just starting.
        if (++tick >= 3 && running && sleptAtAbort < 0) {
            sleptAtAbort = m_clock.MainSlept();
            m_query->AsynchronAbort();
        }
    });
    ticks.start(0);
    SlowDown(QStringLiteral("SELECT"), 600000);
    m_query->SQL().SetText(QStringLiteral("SELECT Name FROM Guests"));
    // Returns without throwing although the step was aborted; the cancellation is reported to the
    // end handler instead.
    m_query->Open();
    ticks.stop();
    ASSERT_GE(sleptAtAbort, 0);
    // After the abort the main thread may sleep 300 ms at most, against the 600000 ms given to the
    // statement.
    EXPECT_LE(m_clock.MainSlept() - sleptAtAbort, 300);
    EXPECT_FALSE(m_query->Active());

    // Open may return before the worker has finished, so the end of the step is awaited here
    // before its error is read.
    ProcessUntilTerminated();
    ASSERT_TRUE(m_error);
    EXPECT_EQ(MessageOf(m_error), "Operation cancelled by the caller.");
    EXPECT_FALSE(m_query->Aborted()) << "the end of the step clears the abort";
    EXPECT_FALSE(m_query->InProgress());
}

TEST_F(BaseQueryThreadsTest, NoWaitReturnsAtOnceAndTheEndHandlerGetsTheFailure)
{
    m_query->SetAsynchron(TAsynchronMode::amNoWait);
    SlowDown(QStringLiteral("UPDATE"), 2000);
    m_query->SQL().SetText(QStringLiteral("UPDATE Guests SET Name = 'X'"));
    // The result is 0 because the count of rows is not known when the call returns. The main
    // thread has not slept at all.
    EXPECT_EQ(m_query->ExecSQL(), 0);
    EXPECT_TRUE(m_query->InProgress());
    EXPECT_EQ(m_clock.MainSlept(), 0);
    EXPECT_TRUE(TStateWorkers::InUse(&m_state)) << "the state is not to be given back yet";
    try {
        m_query->SetAsynchron(TAsynchronMode::amNone);
        ADD_FAILURE() << "mode changed during the step";
    } catch (const EOrvantaException &e) {
        EXPECT_EQ(e.Message(),
                  "TBaseQuery.SetAsync: Invalid attempt to change value while asynchron command in progress");
    }
    ProcessUntilTerminated();
    EXPECT_FALSE(m_query->InProgress());
    EXPECT_FALSE(m_error);
    // The next statement needs the same state, so the test waits until no worker holds it.
    TStateWorkers::WaitUntilFree(&m_state);

    m_query->SQL().SetText(QStringLiteral("UPDATE NoSuchTable SET Name = 'X'"));
    // Without this reset the wait below would end at once on the count of the first step. The
    // failure does not come out of ExecSQL here; the handler receives it.
    m_terminated = 0;
    m_query->ExecSQL();
    ProcessUntilTerminated();
    ASSERT_TRUE(m_error);
    EXPECT_TRUE(MessageOf(m_error).contains("NoSuchTable"));
}

TEST_F(BaseQueryThreadsTest, DestroyingAQueryWhileItsStepRunsWaitsForTheStep)
{
    m_query->SetAsynchron(TAsynchronMode::amNoWait);
    SlowDown(QStringLiteral("SELECT"), 60000);
    m_query->SQL().SetText(QStringLiteral("SELECT Name FROM Guests"));
    m_query->Open();
    EXPECT_TRUE(m_query->InProgress());
    // Blocks until the running step has ended, so the state is free as soon as this returns.
    m_query.reset();
    EXPECT_FALSE(TStateWorkers::InUse(&m_state));
    // The end of the step that the worker posted finds no query.
    QCoreApplication::processEvents();
    // The handler is not called for a query that no longer exists, even though the worker has
    // posted the end of its step.
    EXPECT_EQ(m_terminated, 0);
}

TEST_F(BaseQueryThreadsTest, TheEndHandlerMayDestroyTheQuery)
{
    m_query->SetAsynchron(TAsynchronMode::amWait);
    // The handler runs while ExecSQL is still waiting further up the same stack, so after the
    // handler returns ExecSQL must not touch the query's members.
    m_query->OnTerminate = [this](TBaseQuery *) {
        ++m_terminated;
        m_query.reset();
    };
    SlowDown(QStringLiteral("SELECT"), 1000);
    // Taken because m_query is null once the handler has run. The pointer is not to be used after
    // ExecSQL returns, when it points to a destroyed query.
    TBaseQuery *query = m_query.get();
    query->SQL().SetText(QStringLiteral("SELECT Name FROM Guests"));
    EXPECT_EQ(query->ExecSQL(), 0);
    EXPECT_EQ(m_terminated, 1);
    EXPECT_FALSE(m_query);
}

// The descriptor of Guests: the identity key Id and the hidden column Name.
class TGuestsDef : public TTableDef
{
public:
    TGuestsDef()
    {
        SetTableName(QStringLiteral("Guests"));
        Add(QStringLiteral("Id"), TFieldType::ftAutoInc, 4, false, true, true, 0, 0, QString(), QString(), QString(),
            QString());
        Add(QStringLiteral("Name"), TFieldType::ftString, 20, false, false, false, 0, 0, QString(), QString(),
            QString(), QString());
    }
};

TEST_F(BaseQueryThreadsTest, AnAsynchronousOpenOfATableQueryPreparesItsFieldsOnceWhenItsStepEnds)
{
    // Declared before the query that is given its address, so it is still there when the query is
    // destroyed.
    const TGuestsDef guests;
    TExtQuery query(nullptr, &m_state);
    query.SetTableDef(&guests);
    query.SetAsynchron(TAsynchronMode::amWait);
    TProviderFlags keyFlagsAtEnd;
    bool hiddenAtEnd = false;
    query.OnTerminate = [&](TBaseQuery *) {
        // Reading the flags inside the handler shows that the fields were prepared before it was
        // called, and not after Open had finished waiting.
        keyFlagsAtEnd = query.FieldByName(QStringLiteral("Id"))->ProviderFlags();
        hiddenAtEnd = !query.FieldByName(QStringLiteral("Name"))->Visible();
        // Changes a prepared field on purpose: if Open prepared the fields again after the
        // handler, this flag would be lost.
        query.FieldByName(QStringLiteral("Name"))->SetProviderFlags({TProviderFlag::pfHidden});
    };
    SlowDown(QStringLiteral("SELECT"), 1000);
    query.Open();
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(keyFlagsAtEnd, (TProviderFlags{TProviderFlag::pfInWhere, TProviderFlag::pfInKey}))
        << "the key is flagged before the end of the step is told";
    EXPECT_TRUE(hiddenAtEnd);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Name"))->ProviderFlags(), TProviderFlags{TProviderFlag::pfHidden})
        << "the fields are prepared once: what the end handler set stays";

    // The mode can be changed because no step is running. The new handler leaves the flags alone,
    // so the last check sees what the query itself sets.
    query.Close();
    query.SetAsynchron(TAsynchronMode::amNoWait);
    query.OnTerminate = [&](TBaseQuery *) { ++m_terminated; };
    query.Open();
    EXPECT_TRUE(query.InProgress());
    ProcessUntilTerminated();
    ASSERT_TRUE(query.Active());
    // Opening again prepares the fields anew: pfHidden from the first round is gone and Name has
    // pfInUpdate.
    EXPECT_EQ(query.FieldByName(QStringLiteral("Name"))->ProviderFlags(), TProviderFlags{TProviderFlag::pfInUpdate});
}

} // namespace
