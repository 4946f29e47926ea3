/*
 * Checks the pool that lets business objects share or reuse queries by name and database state. A
 * caller asks with Get, and on null creates the component and registers it with Put. A shared
 * component can then be fetched repeatedly, while a range component is held from Put or Get until
 * Drop. Other component types are refused, and the number of registrations is limited.
 */
#include "framework/PoolableComponent.h"

#include "DBStateFixture.h"

namespace {

// The component pool of a fresh pool component, on a temporary embedded database.
class PoolableComponentTest : public StatePoolFixture
{
protected:
    TComponentCollection *Components() const { return GetComponentCollection(); }
    // A query owned by the pool component, as the business objects create them.
    TBaseQuery *NewQuery(TXState state) const { return new TBaseQuery(GetPool(), state); }
};

TEST_F(PoolableComponentTest, ASharedQueryIsFoundForItsNameAndStateOnly)
{
    const TXState defaultState = TXState::GetDefaultState();
    TBaseQuery *query = NewQuery(defaultState);
    Components()->Put(QStringLiteral("TCountryFX.Shared"), query, true, true);

    // Fetched twice without a Drop in between, since using a shared query does not reserve it.
    EXPECT_EQ(Components()->Get<TBaseQuery>(QStringLiteral("TCountryFX.Shared"), true, defaultState), query);
    EXPECT_EQ(Components()->Get<TBaseQuery>(QStringLiteral("TCountryFX.Shared"), true, defaultState), query)
        << "a singleton is never held";
    EXPECT_EQ(Components()->Get<TBaseQuery>(QStringLiteral("TCountryFX.SharedActive"), true, defaultState), nullptr);

    // Same name but a separate state. A query is bound to the state it was created with, so it
    // must not be handed out for another.
    const TXState invoice = TXState::Get(QStringLiteral("Invoice"), {}, false);
    EXPECT_EQ(Components()->Get<TBaseQuery>(QStringLiteral("TCountryFX.Shared"), true, invoice), nullptr)
        << "another state does not match";
    TXState::Drop(invoice);
}

TEST_F(PoolableComponentTest, ARangeComponentIsHeldUntilDropped)
{
    const TXState state = TXState::GetDefaultState();
    TBaseQuery *query = NewQuery(state);
    Components()->Put(QStringLiteral("TCountryFX.Work"), query, false, false);
    EXPECT_EQ(Components()->Get<TBaseQuery>(QStringLiteral("TCountryFX.Work"), false, state), nullptr) << "in use";

    // Never registered, so dropping it must neither raise nor release the query that is still
    // held.
    TBaseQuery unregistered(nullptr, state);
    Components()->Drop(&unregistered);
    EXPECT_EQ(Components()->Get<TBaseQuery>(QStringLiteral("TCountryFX.Work"), false, state), nullptr);

    // Dropping the registered query frees it for the next request instead of deleting it.
    Components()->Drop(query);
    EXPECT_EQ(Components()->Get<TBaseQuery>(QStringLiteral("TCountryFX.Work"), false, state), query);
}

TEST_F(PoolableComponentTest, OnlyQueriesAndServicesArePooled)
{
    const TXState state = TXState::GetDefaultState();
    const QString unsupported = QStringLiteral("Currently only TBaseMX and TBaseQuery or any derived classes supported!");
    EXPECT_EQ(MessageOf([&] { Components()->Get<TComponent>(QStringLiteral("X"), true, state); }),
              "TComponentCollection.Get: " + unsupported);
    TComponent plain;
    EXPECT_EQ(MessageOf([&] { Components()->Put(QStringLiteral("X"), &plain, true, true); }),
              "TComponentCollection.Put: " + unsupported);
    // An integer is accepted by the parameter's type but holds no object, so it fails before the
    // check on the component's class.
    EXPECT_EQ(MessageOf([&] { Components()->Put(QStringLiteral("X"), 42, true, true); }),
              "TXE5Fix.GetObject - expecting object");
    // None of the refused calls left a registration behind.
    EXPECT_EQ(Components()->Count(), 0);
}

TEST_F(PoolableComponentTest, AtMostFiftyRegistrations)
{
    const TXState state = TXState::GetDefaultState();
    // Each query is registered as a range component and stays in use, so the request below finds
    // neither a free one nor room for another. It fails in Get, before the caller would create a
    // 51st query.
    for (int i = 0; i < TComponentCollection::ComponentCapacity; ++i)
        Components()->Put(QStringLiteral("Q%1").arg(i), NewQuery(state), false, false);
    const QString error =
        MessageOf([&] { Components()->Get<TBaseQuery>(QStringLiteral("Another"), false, state); });
    EXPECT_TRUE(error.startsWith("TPoolableCollection.Get: TComponentCollection.Get: Capacity range overflow: "
                                 "Capacity = 50."))
        << error.toStdString();
}

} // namespace
