// The generated base objects: a table query bound to a copy of its table's descriptor, with
// the typed columns in Properties().
#include "business/base/AllBase.h"

#include "framework/BaseX.h"
#include "schema/tables/CountriesDef.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A business object as the later units write them: its class name reaches the query.
class TTestCountryFX : public TBaseCountriesFX
{
    ORVANTA_CLASS(TTestCountryFX)
public:
    // Hands this class's own name to the base constructor. Without it the query would carry the
    // name of the base, and neither Name() nor the statement tags checked below would show
    // TTestCountryFX.
    explicit TTestCountryFX(TComponent *AOwner = nullptr, TXState AState = {})
        : TBaseCountriesFX(AOwner, AState, StaticClassName())
    {
    }
};

class BaseObjectTest : public TestDatabaseFixture
{
protected:
    // The rows are inserted without a CountryNumber, and the tests count on the numbers following
    // the insert order: 1 for Denmark, 2 for Norway.
    BaseObjectTest() : TestDatabaseFixture({QStringLiteral("Countries")})
    {
        m_database.Execute(QStringLiteral("INSERT INTO Countries (CountryGroupNumber, CountryName) VALUES "
                                          "(1, 'Denmark'), (1, 'Norway')"));
    }
};

TEST_F(BaseObjectTest, CreateBindsACopyOfTheDescriptorOnTheDefaultState)
{
    const std::unique_ptr<TBaseCountriesFX> countries(TBaseCountriesFX::Create(nullptr));
    ASSERT_NE(countries->Properties(), nullptr);
    EXPECT_TRUE(countries->State() == TXState::GetDefaultState());
    ASSERT_NE(countries->TableDef(), nullptr);
    // A different address proves the copy. Were the descriptor shared, a criterion set on one
    // query would leak into every other query on the table.
    EXPECT_NE(countries->TableDef(), static_cast<const TTableDef *>(OrvantaDef->Countries()));
    EXPECT_EQ(countries->TableDef()->TableName(), QStringLiteral("Countries"));

    // Before Open a typed setter sets a search criterion; after Open the getters of the same
    // object read the current record, here Norway with number 2.
    countries->Properties()->SetCountryName(QStringLiteral("Norway"));
    EXPECT_TRUE(OrvantaDef->Countries()->GetItem(TCountriesDef::CountryName())->FieldValue.IsEmpty())
        << "the criterion is set on the query's copy only";
    countries->Open();
    ASSERT_EQ(countries->RecordCount(), 1);
    EXPECT_EQ(countries->Properties()->CountryNumber(), 2);
}

TEST_F(BaseObjectTest, CreateOnAStateAndOwnedByAComponent)
{
    TXState state = TXState::Get(QStringLiteral("BaseObjectTest"));
    {
        // The inner block ends the owner, and with it the query, before the state they work on is
        // dropped.
        TComponent owner(nullptr);
        TBaseCountriesFX *countries = TBaseCountriesFX::Create(&owner, state);
        EXPECT_TRUE(countries->State() == state);
        EXPECT_EQ(countries->Owner(), &owner);
        countries->Properties()->SetCountryNumber(1);
        countries->Open();
        EXPECT_EQ(countries->Properties()->CountryName(), QStringLiteral("Denmark"));
    } // the owner frees the base object and its properties
    TXState::Drop(state, false);
}

TEST_F(BaseObjectTest, ABusinessObjectNamesItselfAndTagsItsStatements)
{
    TTestCountryFX first;
    TTestCountryFX second;
    EXPECT_EQ(first.Name(), QStringLiteral("TestCountryFX"));
    EXPECT_EQ(TBaseCountriesFX().Name(), QStringLiteral("BaseCountriesFX"));
    // The count is read through GetCount() without a call of Open().
    first.SelectCount();
    EXPECT_EQ(first.GetCount(), 2);
    EXPECT_TRUE(first.SQL().Text().startsWith(QStringLiteral("/*TTestCountryFX.SelectCount*/ SELECT COUNT(*) FROM Countries")))
        << first.SQL().Text().toStdString();
    // A second, untouched instance, so the tag of its ordinary select is not mixed up with the
    // count statement of the first.
    second.Open();
    EXPECT_TRUE(second.SQL().Text().startsWith(QStringLiteral("/*TTestCountryFX.CreateSQL*/")))
        << second.SQL().Text().toStdString();
}

} // namespace
