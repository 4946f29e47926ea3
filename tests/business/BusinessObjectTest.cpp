/*
 * Tests the ways a business object is shared or used briefly: owned by the pool, owned by the
 * nexus or another component, held by a unit global, or created as a temporary. A small query
 * class over Countries counts its live instances, and each test compares that count with the value
 * at its start to show when an instance is created and freed. The fixture fills the table before
 * it starts a unit whose initialization and finalization empty the two globals, so no instance is
 * carried from one test to the next.
 */
#include "business/BusinessObject.h"

#include "framework/DataComponents.h"

#include "platform/core/Units.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// A business object over table Countries that counts its instances.
class TPatternCountryFX : public TExtQuery
{
    ORVANTA_CLASS(TPatternCountryFX)
public:
    TPatternCountryFX(TComponent *AOwner, TXState AState) : TExtQuery(AOwner, AState, StaticClassName())
    {
        // The descriptor is looked up by name at run time, so this class has no typed columns and
        // its fields are reached by name, as CountryName below does.
        SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("Countries")));
        ++Alive;
    }
    ~TPatternCountryFX() override { --Alive; }

    // Counts constructions minus destructions in the whole program, so tests look at the
    // difference from their own starting value, not at the number itself.
    static inline int Alive = 0;

    // A class function on a temporary instance.
    static QString CountryName(int32_t aCountryNumber)
    {
        // Freed on every way out, also when Open raises; the returned string is built before that.
        // For a number without a row the result is the empty string.
        TTemporaryInstance<TPatternCountryFX> query;
        query->SetAsInteger(QStringLiteral("CountryNumber"), aCountryNumber);
        query->Open();
        return query->GetAsString(QStringLiteral("CountryName"));
    }
};

// The unit globals of a unit with a unit-held and a pooled shared instance.
namespace PatternCountryFX {

// The two globals differ in ownership: the first owns its instance and frees it on reset, while
// the second refers to one the pool owns and turns null when the pool frees it.
std::unique_ptr<TPatternCountryFX> SharedHeld;
TComponentRef<TPatternCountryFX> SharedPooled;

// The unit list takes this class as a template argument and reaches its two static functions
// through it.
class TUnitController
{
public:
    static void Initialization()
    {
        SharedHeld.reset();
        SharedPooled.Clear();
    }
    static void Finalization()
    {
        SharedHeld.reset();
        SharedPooled.Clear();
    }
};

TPatternCountryFX *Shared()
{
    // The string is the name under which the instance is registered in the pool; the tests look it
    // up there by the same name.
    return PooledShared(SharedPooled, QStringLiteral("TPatternCountryFX.Shared"));
}

} // namespace PatternCountryFX

class BusinessObjectPattern : public TestDatabaseFixture
{
protected:
    BusinessObjectPattern() : TestDatabaseFixture({QStringLiteral("Countries")})
    {
        m_database.Execute(QStringLiteral(
            "INSERT INTO Countries (CountryGroupNumber, CountryName) VALUES (1, 'Denmark'), (1, 'Norway')"));
        m_units.Add<PatternCountryFX::TUnitController>(QStringLiteral("PatternCountryFX"));
        m_units.Initialize();
    }
    // In the test that finalizes the units itself this is the second call; the globals are already
    // empty then.
    ~BusinessObjectPattern() override { m_units.Finalize(); }

    // A new pool: its default state opens the same database.
    void ReplacePool()
    {
        // FindPool() may give null, which delete accepts. The finder is set again because the
        // states of the new pool must find the test's database file too.
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(m_database.Finder());
    }

    TUnitList m_units;
};

TEST_F(BusinessObjectPattern, PooledSharedInstanceIsOneOpenInstanceOnTheDefaultState)
{
    const int before = TPatternCountryFX::Alive;
    TPatternCountryFX *shared = PatternCountryFX::Shared();
    EXPECT_EQ(PatternCountryFX::Shared(), shared);
    // Two calls, one construction: the second call was answered from the global.
    EXPECT_EQ(TPatternCountryFX::Alive, before + 1);
    EXPECT_TRUE(shared->Client()->Active());
    EXPECT_EQ(shared->Client()->RecordCount(), 2);
    EXPECT_TRUE(shared->State() == TXState::GetDefaultState());
    EXPECT_EQ(shared->Owner(), GetPool());
    // Registered in the pool, free for the next request on the default state.
    EXPECT_EQ(GetComponentCollection()->Get<TPatternCountryFX>(QStringLiteral("TPatternCountryFX.Shared"), true,
                                                               TXState::GetDefaultState()),
              shared);
    // A caller that closed it gets it opened again.
    shared->Client()->Close();
    EXPECT_TRUE(PatternCountryFX::Shared()->Client()->Active());
}

TEST_F(BusinessObjectPattern, PooledSharedInstanceOfAReplacedDefaultStateIsNeverReadAgain)
{
    const int before = TPatternCountryFX::Alive;
    PatternCountryFX::Shared();
    // The global still refers to an instance of the old pool at this point, which makes it the
    // dangerous moment for a dangling pointer.
    ReplacePool();
    // The old pool freed its instance and the global emptied itself.
    EXPECT_EQ(TPatternCountryFX::Alive, before);
    EXPECT_EQ(PatternCountryFX::SharedPooled.Get(), nullptr);

    // With the global empty, the call builds a new instance on the new default state, and the call
    // after it returns that same one.
    TPatternCountryFX *shared = PatternCountryFX::Shared();
    EXPECT_TRUE(shared->State() == TXState::GetDefaultState());
    EXPECT_EQ(shared->Owner(), GetPool());
    EXPECT_EQ(shared->Client()->RecordCount(), 2);
    EXPECT_EQ(PatternCountryFX::Shared(), shared);
}

TEST_F(BusinessObjectPattern, PooledSharedInstanceThatFailsToOpenLeavesNothingInThePool)
{
    // With the table gone the instance can still be constructed but not opened, so the failure
    // comes when there is already something to clean up.
    m_database.Execute(QStringLiteral("DROP TABLE Countries"));
    const int before = TPatternCountryFX::Alive;
    EXPECT_THROW(PatternCountryFX::Shared(), Exception);
    EXPECT_EQ(TPatternCountryFX::Alive, before);
    EXPECT_EQ(PatternCountryFX::SharedPooled.Get(), nullptr);
    EXPECT_EQ(GetComponentCollection()->Get<TPatternCountryFX>(QStringLiteral("TPatternCountryFX.Shared"), true,
                                                               TXState::GetDefaultState()),
              nullptr);
}

TEST_F(BusinessObjectPattern, NexusOwnedSharedInstanceIsFoundByNameAndFreedWithItsOwner)
{
    const int before = TPatternCountryFX::Alive;
    auto owner = std::make_unique<TComponent>();
    int prepared = 0;
    const TSharedPrepare<TPatternCountryFX> prepare = [&](TPatternCountryFX &AInstance) {
        ++prepared;
        // The fragment begins with AND because it is added to a where clause that the query
        // builds. It leaves one of the two rows, which shows below that the preparation ran before
        // the open.
        AInstance.WhereSQL().Add(QStringLiteral("AND CountryName = 'Norway'"));
    };
    const QString name = NexusSharedName<TPatternCountryFX>();
    EXPECT_EQ(name, "TPatternCountryFX_Shared");
    TPatternCountryFX *shared = NexusShared(name, prepare, owner.get());
    EXPECT_EQ(NexusShared(name, prepare, owner.get()), shared);
    // The second call found the instance by name under the owner, so the preparation was not run
    // again.
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(owner->FindComponent(name), shared);
    EXPECT_EQ(shared->Client()->RecordCount(), 1);
    EXPECT_EQ(TPatternCountryFX::Alive, before + 1);
    owner.reset();
    EXPECT_EQ(TPatternCountryFX::Alive, before);
}

TEST_F(BusinessObjectPattern, NexusOwnedSharedInstanceLivesUnderTheNexus)
{
    const QString name = NexusSharedName<TPatternCountryFX>();
    TPatternCountryFX *shared = NexusShared<TPatternCountryFX>(name);
    EXPECT_EQ(shared->Owner(), GetNexus());
    EXPECT_EQ(GetNexus()->FindComponent(name), shared);
    EXPECT_EQ(NexusShared<TPatternCountryFX>(name), shared);
    // The nexus outlives this test's database.
    delete shared;
    EXPECT_EQ(GetNexus()->FindComponent(name), nullptr);
}

TEST_F(BusinessObjectPattern, NexusOwnedSharedInstanceThatFailsToOpenIsNotLeftUnderItsOwner)
{
    m_database.Execute(QStringLiteral("DROP TABLE Countries"));
    const int before = TPatternCountryFX::Alive;
    TComponent owner;
    EXPECT_THROW(NexusShared<TPatternCountryFX>(QStringLiteral("Countries_Shared"), {}, &owner), Exception);
    // The failed instance was removed from its owner as well as freed; a leftover would be found
    // by name on the next call.
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(TPatternCountryFX::Alive, before);
}

TEST_F(BusinessObjectPattern, NexusOwnedSharedNameTakenByAnotherComponentIsAnError)
{
    TComponent owner;
    (new TComponent(&owner))->SetName(QStringLiteral("Taken"));
    // The name is taken by a component of another class. The call raises instead of casting it or
    // adding a second component under that name.
    EXPECT_EQ(MessageOf([&] { NexusShared<TPatternCountryFX>(QStringLiteral("Taken"), {}, &owner); }),
              "TPatternCountryFX.Shared: The component Taken is no TPatternCountryFX.");
}

TEST_F(BusinessObjectPattern, UnitHeldSharedInstanceIsFreedByTheUnitsFinalization)
{
    const int before = TPatternCountryFX::Alive;
    TPatternCountryFX *shared = UnitShared(PatternCountryFX::SharedHeld);
    EXPECT_EQ(UnitShared(PatternCountryFX::SharedHeld), shared);
    // It has no component owner, so the unique_ptr alone frees it and there is no second deletion.
    EXPECT_EQ(shared->Owner(), nullptr);
    EXPECT_TRUE(shared->Client()->Active());
    EXPECT_EQ(TPatternCountryFX::Alive, before + 1);
    m_units.Finalize();
    EXPECT_EQ(TPatternCountryFX::Alive, before);
    EXPECT_EQ(PatternCountryFX::SharedHeld, nullptr);
}

TEST_F(BusinessObjectPattern, TemporaryInstanceIsFreedAlsoWhenItsQueryRaises)
{
    const int before = TPatternCountryFX::Alive;
    EXPECT_EQ(TPatternCountryFX::CountryName(2), "Norway");
    // There is no country 9: the query opens empty and that is not an error.
    EXPECT_EQ(TPatternCountryFX::CountryName(9), "");
    EXPECT_EQ(TPatternCountryFX::Alive, before);

    m_database.Execute(QStringLiteral("DROP TABLE Countries"));
    const QString message = MessageOf([] { TPatternCountryFX::CountryName(2); });
    EXPECT_TRUE(message.contains(QStringLiteral("Countries"))) << message.toStdString();
    EXPECT_EQ(TPatternCountryFX::Alive, before);
}

} // namespace
