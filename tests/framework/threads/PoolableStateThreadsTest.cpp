#include "framework/BaseX.h"
#include "framework/SystemClassComponent.h"

#include "framework/DBStateFixture.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <atomic>
#include <latch>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

using StatePoolThreads = StatePoolFixture;

TEST_F(StatePoolThreads, CallersGetDropAndReadAtOnce)
{
    constexpr int Callers = 16;
    constexpr int Rounds = 20;
    const QString logName = QStringLiteral("PersonnelLogInfo_SaveToDb");

    // Like the login service, an observer of new states that asks the pool for a state of its
    // own while the pool announces one.
    HeardMessages heard;
    TOrvantaObserver recorder([&](TqzObserver *, int32_t msg, void *data) {
        if (msg != OrvantaMsgStateCreated || static_cast<TDbState *>(data)->Title() == logName)
            return;
        TXState::Drop(TXState::Get(logName), true);
    });

    std::latch start(Callers);
    std::mutex failuresMutex;
    QStringList failures;
    std::vector<std::thread> callers;
    for (int c = 0; c < Callers; ++c) {
        callers.emplace_back([&, c] {
            start.arrive_and_wait();
            const bool reserved = c % 2 == 0;
            const QString name = reserved ? QStringLiteral("Reserved%1").arg(c) : QStringLiteral("Range%1").arg(c % 4);
            try {
                for (int r = 0; r < Rounds; ++r) {
                    const TXState reader = TXState::GetDefaultState();
                    SqlRowSet rows;
                    reader->SQLConnection()->Prepare(QStringLiteral("SELECT COUNT(*) FROM Guests"))->Execute(&rows);
                    if (!reader->IsAlive())
                        throw Exception(QStringLiteral("The default state is dead"));
                    TXState::Drop(reader, true);
                    const TXState state = TXState::Get(name, {}, true, reserved);
                    if (!state->InTransaction() || state->Title() != name || state->TransactionCount() != 1)
                        throw Exception(QStringLiteral("%1 handed out wrongly").arg(name));
                    TXState::Drop(state, true);
                }
            } catch (const Exception &e) {
                std::lock_guard lock(failuresMutex);
                failures << e.Message();
            }
        });
    }
    for (std::thread &caller : callers)
        caller.join();

    EXPECT_EQ(failures, QStringList());
    // No state lost: every named state is free again, the default one is shared.
    TStateCollection *pool = Pool();
    EXPECT_LE(pool->Count(), 1 + Callers / 2 + Callers / 2 + 1);
    for (int i = 0; i < pool->Count(); ++i) {
        const TPoolMeta *meta = pool->PoolItems(i)->PoolMeta();
        EXPECT_EQ(meta->InUse(), meta->InstanceName() == TStateCollection::ReadOnlyStateName) << meta->InstanceName().toStdString();
    }
    EXPECT_EQ(heard.Count(OrvantaMsgStateCreated), pool->Count() - 1) << "once for every new state but the default";
}

TEST_F(StatePoolThreads, AStateDroppedTwiceReachesNoOtherCaller)
{
    constexpr int Callers = 64;
    constexpr int Rounds = 8;
    constexpr int Misuser = 1;
    constexpr uint16_t LongLockTimeOut = 60000;
    const QString logName = QStringLiteral("PersonnelLogInfo_SaveToDb");
    // The writers wait for each other's write lock for real, up to the lock time-out.
    TSystemClock systemClock;
    TScopedClock scopedClock(systemClock);

    HeardMessages heard;
    TOrvantaObserver recorder([&](TqzObserver *, int32_t msg, void *data) {
        if (msg != OrvantaMsgStateCreated || static_cast<TDbState *>(data)->Title() == logName)
            return;
        TXState::Drop(TXState::Get(logName), true);
    });

    // Tells the misusing caller when another caller has taken the state it gave back (every
    // hand-out prepares the state, which sends message 40).
    std::atomic<TDbState *> givenBack = nullptr;
    std::atomic<bool> takenAgain = false;
    TOrvantaObserver handOuts([&](TqzObserver *, int32_t msg, void *data) {
        if (msg == OrvantaMsgStateReconnecting && data == givenBack.load())
            takenAgain = true;
    });

    // At most ten callers hold a state at once, so that the pool's thirty states suffice:
    // the default one, eight reserved ones, one range state per holder and the observer's.
    std::counting_semaphore<10> holders(10);
    std::latch start(Callers);
    std::mutex failuresMutex;
    QStringList failures;
    std::atomic<int> refused = 0;
    std::vector<std::thread> callers;
    for (int c = 0; c < Callers; ++c) {
        callers.emplace_back([&, c] {
            start.arrive_and_wait();
            const bool reserved = c % 8 == 4;
            const QString name = reserved ? QStringLiteral("Reserved%1").arg(c) : QStringLiteral("Range%1").arg(c % 4);
            for (int r = 0; r < Rounds; ++r) {
                holders.acquire();
                bool holding = true;
                try {
                    const TXState state = TXState::Get(name, {}, true, reserved);
                    if (!state->InTransaction() || state->Title() != name || state->TransactionCount() != 1)
                        throw Exception(QStringLiteral("%1 handed out wrongly").arg(name));
                    // Ten holders' transactions queue for the write lock; on a loaded machine
                    // their turns take longer than the default lock time-out, which this test
                    // is not about: each writer waits for its turn (the bound only ends a hang).
                    state->SetLockTimeOut(LongLockTimeOut);
                    state->Execute(QStringLiteral("INSERT INTO Guests (Name) VALUES ('%1-%2')").arg(c).arg(r));
                    if (state->Title() != name)
                        throw Exception(QStringLiteral("%1 taken over by %2").arg(name, state->Title()));
                    if (c == Misuser) {
                        // The commit fails (the transaction went with the connection), the
                        // state goes back all the same, and the caller drops it once more.
                        state->Reconnect();
                        try {
                            TXState::Drop(state, true);
                        } catch (const EBrokenConnectionException &) {
                        }
                        // Another caller takes the state meanwhile (mostly; the wait is bounded).
                        takenAgain = false;
                        givenBack = state.State();
                        holders.release();
                        holding = false;
                        for (int i = 0; i < 100000 && !takenAgain; ++i)
                            std::this_thread::yield();
                        try {
                            TXState::Drop(state, false);
                        } catch (const EOrvantaException &e) {
                            if (e.Message().endsWith(QStringLiteral(") which you have given back already!")))
                                ++refused;
                        }
                    } else {
                        TXState::Drop(state, true);
                    }
                } catch (const Exception &e) {
                    std::lock_guard lock(failuresMutex);
                    failures << QStringLiteral("%1: %2").arg(c).arg(e.Message());
                }
                if (holding)
                    holders.release();
            }
        });
    }
    for (std::thread &caller : callers)
        caller.join();

    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(refused, Rounds) << "every second drop refused";
    QStringList expected;
    for (int c = 0; c < Callers; ++c) {
        for (int r = 0; r < Rounds && c != Misuser; ++r)
            expected << QStringLiteral("%1-%2").arg(c).arg(r);
    }
    QStringList names = m_database.Names();
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "every other caller's rows are committed, the misusing caller's are not";
    TStateCollection *pool = Pool();
    EXPECT_LE(pool->Count(), TStateCollection::StateCapacity);
    for (int i = 0; i < pool->Count(); ++i) {
        const TPoolMeta *meta = pool->PoolItems(i)->PoolMeta();
        EXPECT_EQ(meta->InUse(), meta->InstanceName() == TStateCollection::ReadOnlyStateName) << meta->InstanceName().toStdString();
    }
}

} // namespace
