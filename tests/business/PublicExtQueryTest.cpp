/*
 * Checks that text written to TPublicExtQuery is the statement that really runs, for selects and
 * for updates, and that a query can be created with its own table descriptor. Updates go through a
 * named state and are read back after its commit; the other tests need no state of their own.
 */
#include "business/PublicExtQuery.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/TerminalsDef.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two settings rows, one of them stored with its search key in other letters, and two
// terminals in the middle of a night audit.
class PublicExtQueryTest : public TestDatabaseFixture
{
protected:
    PublicExtQueryTest() : TestDatabaseFixture({QStringLiteral("HotelSetup"), QStringLiteral("Terminals")})
    {
        // The row 'Other' is touched by none of the updates and shows that their WHERE clauses
        // hold.
        m_database.Execute(QStringLiteral(
            "INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('nightauditonscreen', 'TERMINAL1'), "
            "('MISCalcRunning', '1'), ('Other', 'kept')"));
        m_database.Execute(QStringLiteral(
            "INSERT INTO Terminals (Name, NightAuditRunning) VALUES ('T1', 1), ('T2', 1)"));
    }
};

TEST_F(PublicExtQueryTest, WritingSqlReplacesTheStatementThatRunsNext)
{
    TPublicExtQuery query;
    query.SQL().SetText(QStringLiteral("SELECT KeyValue FROM HotelSetup WHERE SearchKey = 'Other'"));
    // The qualified call reads the base class's statement, which is the text to be run, and
    // compares it with the one written here. Both are trimmed so that a closing line end does not
    // matter.
    EXPECT_EQ(query.TBaseQuery::SQL().Text().trimmed(), query.SQL().Text().trimmed())
        << "the statement text follows at once";
    query.Open();
    EXPECT_EQ(query.Fields(0)->AsString(), "kept");

    TStringList lines;
    lines.Add(QStringLiteral("SELECT COUNT(*)"));
    lines.Add(QStringLiteral("FROM Terminals"));
    // The list replaces the previous statement as a whole, its two lines forming one query; the
    // count is then 2, one for each terminal.
    query.SetSQL(lines);
    EXPECT_FALSE(query.Active()) << "a new statement closes the query";
    query.Open();
    EXPECT_EQ(query.Fields(0)->AsInteger(), 2);
}

TEST_F(PublicExtQueryTest, TheFixedUpdatesRunAsWrittenOnAWriteableState)
{
    const TXState state = TXState::Get(QStringLiteral("PublicExtQueryTest"));
    {
        // The query must be gone before its state is dropped, hence the inner block.
        TPublicExtQuery query(nullptr, state);
        for (const char *statement : {"UPDATE HotelSetup SET KeyValue = '' WHERE SearchKey = 'NightAuditOnScreen'",
                                      "UPDATE HotelSetup SET KeyValue = '0' WHERE SearchKey = 'MISCalcRunning'",
                                      "UPDATE Terminals SET NightAuditRunning = 0"}) {
            SCOPED_TRACE(statement);
            query.SQL().SetText(QString::fromUtf8(statement));
            // At least one row must change, so an update that matches nothing fails. The first one
            // finds 'nightauditonscreen' only if the comparison ignores letter case.
            EXPECT_GE(query.ExecSQL(false, true), 1);
            EXPECT_EQ(query.SQL().Count(), 0) << "reset afterwards";
        }
    }
    // Commits the three updates so that the fixture's own reads can see them.
    TXState::Drop(state, true);

    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT KeyValue FROM HotelSetup ORDER BY HotelSetUpNumber")),
              QStringList({"", "0", "kept"}));
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT NightAuditRunning FROM Terminals")), QStringList({"False", "False"}));
}

TEST_F(PublicExtQueryTest, CreateExtBindsACopyOfTheTableDescriptor)
{
    // With a null owner nothing else frees the query, so the test holds it in a unique_ptr.
    const std::unique_ptr<TPublicExtQuery> query(TPublicExtQuery::CreateExt(nullptr, OrvantaDef->Terminals()));
    ASSERT_NE(query->TableDef(), nullptr);
    // A different address with the same table name shows that the query has its own copy, not the
    // shared descriptor.
    EXPECT_NE(query->TableDef(), OrvantaDef->Terminals());
    EXPECT_EQ(query->TableDef()->TableName(), "Terminals");
    query->SQL().SetText(QStringLiteral("SELECT Name FROM Terminals WHERE Name = 'T2'"));
    query->Open();
    EXPECT_EQ(query->Fields(0)->AsString(), "T2");
}

} // namespace
