/*
 * Checks how pooled items are matched, handed out, returned and refused, and how the pool hangs
 * under the process's nexus. A request is described by a meta object: the collection looks for a
 * free item that fits it, and when there is none the caller builds a new item from the same meta.
 * Returning an item marks a range or reserved one as free, while a shared one stays in use. The
 * later tests cover the factory's checks and the lifetime of the nexus and the pool.
 */
#include "framework/Context.h"
#include "framework/Poolable.h"
#include "framework/SystemClassComponent.h"

#include "DBStateFixture.h"

namespace {

// A pool collection with room for two items.
class TTestPool : public TPoolableCollection
{
    ORVANTA_CLASS(TTestPool)
public:
    TTestPool() : TPoolableCollection(nullptr) { SetCapacity(2); }
};

// Shared and Reserved both become a TPoolMetaSingleton and differ in its shared flag, while Range
// becomes a TPoolMetaRange.
enum class Kind { Shared, Reserved, Range };

// The meta starts out in use. The database is its one parameter, so passing another name gives a
// request whose parameters do not match.
std::unique_ptr<TPoolMeta> Meta(Kind kind, const QString &name, const QString &database = QStringLiteral("Hotel"))
{
    std::unique_ptr<TPoolMeta> meta;
    if (kind == Kind::Range)
        meta = std::make_unique<TPoolMetaRange>(name, 0, false, 0, 0);
    else
        meta = std::make_unique<TPoolMetaSingleton>(name, kind == Kind::Shared);
    meta->Params().AddPair(QStringLiteral("Database"), database);
    return meta;
}

// An item for the request: a free one that serves it, else a new one.
TPoolableItem *Take(TPoolableCollection &pool, std::unique_ptr<TPoolMeta> meta)
{
    // The meta is passed by reference because its ownership depends on the outcome: without a
    // match it is still ours to move into the new item, and after an exception it is gone.
    if (TPoolableItem *item = pool.Get(IsPoolableItemOf<TPoolableItem>, meta))
        return item;
    return new TPoolableItem(&pool, std::move(meta));
}

class PoolTest : public ::testing::Test
{
protected:
    // Declared before the scoped clock that refers to it, and before the pool. Members are
    // destroyed in reverse order, so the clock outlives both.
    TManualClock m_clock;
    TScopedClock m_scopedClock{m_clock};
    TTestPool m_pool;
};

TEST_F(PoolTest, MetaMatching)
{
    struct Case {
        Kind self;
        bool selfInUse;
        Kind other;
        QString otherName;
        bool sameParams;
        const char *equals; // "true", "false" or "raises"
        bool compatible;
    };
    // Two singletons are equal by name and parameters, two ranges by parameters alone and only
    // while the first is free. Compatibility is about names: a singleton and a range clash when
    // they share one, so Shared "A" goes with Range "B" but Reserved "A" does not go with Range
    // "A".
    const Case cases[] = {
        {Kind::Shared, true, Kind::Shared, "A", true, "true", true},
        {Kind::Shared, true, Kind::Shared, "B", true, "false", true},
        {Kind::Shared, true, Kind::Shared, "A", false, "false", true},
        {Kind::Reserved, false, Kind::Reserved, "A", true, "true", true},
        {Kind::Reserved, true, Kind::Reserved, "A", true, "raises", true},
        {Kind::Reserved, true, Kind::Shared, "A", true, "true", true},
        {Kind::Range, false, Kind::Range, "B", true, "true", true},
        {Kind::Range, true, Kind::Range, "A", true, "false", true},
        {Kind::Range, false, Kind::Range, "A", false, "false", true},
        {Kind::Range, true, Kind::Shared, "A", true, "false", false},
        {Kind::Range, false, Kind::Shared, "A/", true, "false", false}, // a free range item is named "A/"
        {Kind::Range, true, Kind::Reserved, "A", true, "false", false},
        {Kind::Reserved, false, Kind::Range, "A", true, "false", false},
        {Kind::Shared, false, Kind::Range, "B", true, "false", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(&c - cases);
        const auto self = Meta(c.self, "A");
        // Releasing a range also changes its name from "A" to "A/", whereas a singleton keeps its
        // name.
        if (!c.selfInUse)
            self->SetInUse(false, QString());
        const auto other = Meta(c.other, c.otherName, c.sameParams ? "Hotel" : "Other");
        QString equals;
        try {
            equals = self->Equals(other.get()) ? "true" : "false";
        } catch (const ERangeError &e) {
            equals = "raises";
            EXPECT_EQ(e.Message(), "TPoolMetaSingleton.Equals Reserved item is in use: PoolItemMetaClass = "
                                   "TPoolMetaSingleton\rNew Item: InstanceName=A\rPool Item located: InstanceName=A; InUse=1");
        }
        EXPECT_EQ(equals, c.equals);
        EXPECT_EQ(self->IsCompatible(other.get()), c.compatible);
        // Compatibility has to give the same answer from either side.
        EXPECT_EQ(other->IsCompatible(self.get()), c.compatible);
    }
    EXPECT_FALSE(Meta(Kind::Shared, "A")->IsExclusive());
    EXPECT_TRUE(Meta(Kind::Reserved, "A")->IsExclusive());
    EXPECT_TRUE(Meta(Kind::Range, "A")->IsExclusive());
}

TEST_F(PoolTest, TheLastAddedFreeItemWins)
{
    TPoolableItem *first = Take(m_pool, Meta(Kind::Range, "Invoice"));
    // The first item is still in use, so this request cannot reuse it and creates another.
    TPoolableItem *second = Take(m_pool, Meta(Kind::Range, "Invoice"));
    EXPECT_NE(first, second);
    m_pool.Return(first);
    m_pool.Return(second);
    // Ranges ignore the name, so both free items fit "Order". The one added last is taken, which
    // leaves the first for "Bill".
    EXPECT_EQ(Take(m_pool, Meta(Kind::Range, "Order")), second);
    EXPECT_EQ(Take(m_pool, Meta(Kind::Range, "Bill")), first);
}

TEST_F(PoolTest, ReleasedRangeItemsShowTheirLastUserWithASlash)
{
    m_clock.SetTimeZone(QTimeZone("Europe/Copenhagen"));
    TPoolableItem *item = Take(m_pool, Meta(Kind::Range, "Invoice"));
    TPoolMeta *meta = item->PoolMeta();
    EXPECT_TRUE(meta->InUse());
    EXPECT_EQ(meta->StateChanged(), m_clock.Now()) << "local time";

    m_clock.Advance(60000);
    m_pool.Return(item);
    EXPECT_FALSE(meta->InUse());
    EXPECT_EQ(meta->InstanceName(), "Invoice/");
    EXPECT_EQ(meta->StateChanged(), m_clock.Now());
    // A second return is not refused and appends another slash.
    m_pool.Return(item);
    EXPECT_EQ(meta->InstanceName(), "Invoice//");

    // Reuse puts the new user's name in place and moves the previous one, slashes included, to
    // InstanceNameOld.
    EXPECT_EQ(Take(m_pool, Meta(Kind::Range, "Order")), item);
    EXPECT_EQ(meta->InstanceName(), "Order");
    EXPECT_EQ(meta->InstanceNameOld(), "Invoice//");

    // A shared singleton stays in use and keeps its name.
    TPoolableItem *shared = Take(m_pool, Meta(Kind::Shared, "ReadOnlyState"));
    m_pool.Return(shared);
    EXPECT_TRUE(shared->PoolMeta()->InUse());
    EXPECT_EQ(shared->PoolMeta()->InstanceName(), "ReadOnlyState");
}

TEST_F(PoolTest, RecyclableRangeReportsItsStateChanges)
{
    auto meta = TPoolMetaFactory::Range("Invoice", 0, true, 30, 60);
    int calls = 0;
    // Attached after creation, so just the two changes below can count, and a call from another
    // sender would add 0.
    meta->OnRangeMinPeriodKeepEvent = [&](TPoolMeta *sender) { calls += sender == meta.get(); };
    meta->SetInUse(false, QString());
    meta->SetInUse(true, "Order");
    EXPECT_EQ(calls, 2);
}

TEST_F(PoolTest, RequestsThatCannotBeServed)
{
    // These two items fill the capacity of 2, and both stay in use until the invoice is returned
    // at the end.
    TPoolableItem *invoice = Take(m_pool, Meta(Kind::Reserved, "Invoice"));
    Take(m_pool, Meta(Kind::Range, "Order"));

    std::unique_ptr<TPoolMeta> request = Meta(Kind::Reserved, "Invoice");
    EXPECT_EQ(MessageOf([&] { m_pool.Get(IsPoolableItemOf<TPoolableItem>, request); }),
              "TPoolableCollection.Get: TPoolMetaSingleton.Equals Reserved item is in use: PoolItemMetaClass = "
              "TPoolMetaSingleton\rNew Item: InstanceName=Invoice\rPool Item located: InstanceName=Invoice; InUse=1");
    EXPECT_EQ(request, nullptr) << "a failed request frees its meta";

    // A range would fit the "Order" item, but that one is in use and there is no room for a third,
    // so the request raises.
    request = Meta(Kind::Range, "Bill");
    EXPECT_EQ(MessageOf([&] { m_pool.Get(IsPoolableItemOf<TPoolableItem>, request); }),
              "TPoolableCollection.Get: TTestPool.Get: Capacity range overflow: Capacity = 2. by PoolMetaClass = "
              "'TPoolMetaRange' and item 'Bill'.\rItems in pool collection: Invoice, Order.");
    // With the limit lifted, the same request gives null instead, which tells the caller to create
    // the item.
    m_pool.SetUnlimitedCapacity(true);
    request = Meta(Kind::Range, "Bill");
    EXPECT_EQ(m_pool.Get(IsPoolableItemOf<TPoolableItem>, request), nullptr);
    EXPECT_NE(request, nullptr) << "the meta stays the caller's for the new item";

    // Built directly, because the factory already refuses an empty name and the collection's own
    // validation would not be reached.
    request = std::make_unique<TPoolMetaSingleton>(QString(), false);
    EXPECT_EQ(MessageOf([&] { m_pool.Get(IsPoolableItemOf<TPoolableItem>, request); }),
              "TPoolableCollection.Get: TTestPool.Get: Invalid Pool Meta Data! Validation failed");

    // An exclusive item cannot take the name of an item of the other kind.
    EXPECT_EQ(MessageOf([&] { new TPoolableItem(&m_pool, Meta(Kind::Reserved, "Order")); }),
              "TPoolableItem.Get.BeforeCreateCheck Reserved item in use: PoolItemMetaClass = 'TPoolMetaSingleton'");
    // The refused item was not added to the collection.
    EXPECT_EQ(m_pool.Count(), 2);

    m_pool.Return(invoice);
    EXPECT_EQ(Take(m_pool, Meta(Kind::Reserved, "Invoice")), invoice);
}

TEST(PoolMetaFactory, ValidatesRangesAndSingletons)
{
    struct Case {
        int maxCount;
        bool recyclable;
        int keep;
        int expire;
        QString error;
    };
    // A maximum of 1 or below 0 is refused, and periods need a recyclable range. An expiry other
    // than 0 must exceed the keep period: 60 with 60 fails and 30 with 60 passes, while 90 with 0
    // passes because there is no expiry to compare.
    const Case cases[] = {
        {1, false, 0, 0, "Range can be 0 or >1. For one instance use Singleton."},
        {-1, false, 0, 0, "Range can be 0 or >1. For one instance use Singleton."},
        {0, false, 30, 60, "Periods can only be used with Recyclable."},
        {0, false, 0, 60, "Periods can only be used with Recyclable."},
        {0, true, 60, 60, "Expired items can not be defined with value less then minimum period to keep value."},
        {0, true, 30, 60, ""},
        {5, false, 0, 0, ""},
        {0, true, 90, 0, ""},
    };
    for (const Case &c : cases) {
        // The inner checks run only for accepted ranges, since a refused one raises before them.
        const QString error = MessageOf([&] {
            const auto meta = TPoolMetaFactory::Range("Invoice", c.maxCount, c.recyclable, c.keep, c.expire);
            EXPECT_EQ(meta->MaxCount(), c.maxCount);
            EXPECT_EQ(meta->MaxPeriodExpire(), c.expire);
        });
        EXPECT_EQ(error, c.error.isEmpty() ? "(no error)" : "TPoolMetaFactory.Range: " + c.error) << c.maxCount;
    }
    EXPECT_EQ(MessageOf([] { TPoolMetaFactory::Singleton(QString(), true); }),
              "TPoolMetaFactory.Singleton: Singleton items have to be marked with a unique identifier name.");
    EXPECT_TRUE(TPoolMetaFactory::Singleton("Invoice", true)->Shared());
}

TEST(Nexus, InaccessibleAfterDestruction)
{
    TNexusSlot slot;
    // Current only looks, while Get creates the nexus on first use and then keeps returning the
    // same one.
    EXPECT_EQ(slot.Current(), nullptr);
    TComponent *nexus = slot.Get();
    EXPECT_EQ(slot.Get(), nexus);
    bool freed = false;
    // Sets a flag when destroyed, which makes the chain visible: the nexus owns the holder and the
    // holder owns this object.
    struct Watched : TObject {
        bool *freed;
        explicit Watched(bool *f) : freed(f) {}
        ~Watched() override { *freed = true; }
    };
    auto *holder = new TObjectComponent(nexus);
    holder->SetItem(std::make_unique<Watched>(&freed));

    slot.Done();
    EXPECT_TRUE(freed) << "the nexus frees what it owns";
    EXPECT_EQ(slot.Current(), nullptr);
    // Get raises here rather than creating a second nexus, so late users fail loudly.
    EXPECT_EQ(MessageOf([&] { slot.Get(); }),
              "Context.InitNexus_: Singleton Nexus is by design after destruction inaccessible. Use it before or "
              "postpone destruction.");
}

TEST(Pool, LivesUnderTheNexusByName)
{
    // Removes a pool left by earlier tests. Deleting null does nothing.
    delete FindPool();
    EXPECT_EQ(FindPool(), nullptr);
    TPool *pool = GetPool();
    EXPECT_EQ(pool->Name(), "TPool_Singleton");
    EXPECT_EQ(pool->Owner(), GetNexus());
    EXPECT_EQ(GetPool(), pool);
    EXPECT_EQ(FindPool(), pool);
    auto *states = pool->GetCollection<TStateCollection>();
    EXPECT_EQ(pool->GetCollection<TStateCollection>(), states);
    EXPECT_EQ(pool->List(), std::vector<TPoolableCollection *>({states}));
    // Removing a collection only unlinks it, so it still has to be deleted here.
    pool->RemoveCollection(states);
    EXPECT_TRUE(pool->List().empty());
    delete states;
    delete pool;
    EXPECT_EQ(FindPool(), nullptr);
}

} // namespace
