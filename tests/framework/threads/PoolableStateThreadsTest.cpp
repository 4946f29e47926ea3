#include "framework/BaseX.h"

#include "framework/DBStateFixture.h"

#include <atomic>
#include <latch>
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

} // namespace
