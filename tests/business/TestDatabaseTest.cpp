#include "framework/BaseX.h"
#include "framework/DataComponents.h"

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class TestDatabaseCheck : public TestDatabaseFixture
{
protected:
    TestDatabaseCheck() : TestDatabaseFixture({QStringLiteral("Countries")}) {}
};

TEST_F(TestDatabaseCheck, DefaultStateOpensTheTablesOfTheSchema)
{
    m_database.Execute(QStringLiteral("INSERT INTO Countries (CountryGroupNumber, Name) VALUES (1, 'Denmark')"));
    TExtQuery query(nullptr);
    query.SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("Countries")));
    query.SetAsString(QStringLiteral("Name"), QStringLiteral("Denmark"));
    query.Open();
    EXPECT_EQ(query.GetAsInteger(QStringLiteral("CountryNumber")), 1);
}

TEST(TestDatabase, UnknownTableIsAnError)
{
    EXPECT_THROW(TestDatabase({QStringLiteral("NoSuchTable")}), Exception);
}

} // namespace
