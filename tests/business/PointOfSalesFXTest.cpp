#include "business/PointOfSalesFX.h"

#include "framework/BaseX.h"

#include "platform/core/Conversions.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/StatementTrace.h"
#include "platform/sql/sqlite/SqliteConnection.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Points of sale in a real database: 1 "Phone" (sort 3), 2 "Web" (sort 1), 3 "Agent" (sort 2,
// deleted) and 4 "Walk-in" (sort 4, its mark null); segment 10 links 1 and 4, segment 11
// links 2; product 4 links 1, 2 and 3, product 7 links 1, 3 and 4.
class PointOfSalesFXTest : public TestDatabaseFixture
{
protected:
    PointOfSalesFXTest()
        : TestDatabaseFixture({QStringLiteral("PointOfSales"), QStringLiteral("SegmentPointOfSaleXTab"),
                               QStringLiteral("ProductPOSXtab")})
    {
        // The null mark on row 4 separates the two ways of testing for deleted rows: code that
        // turns null into 0 keeps the row, while code that needs a stored 0 loses it. Sort numbers
        // differ from key order, so the full list in sort order is 2, 3, 1, 4 and a missing ORDER
        // BY would show.
        m_database.Execute(QStringLiteral(
            "INSERT INTO PointOfSales (Number, Text, SortNumber, MarkAsDeleted) VALUES "
            "(1, 'Phone', 3, 0), (2, 'Web', 1, 0), (3, 'Agent', 2, 1), (4, 'Walk-in', 4, NULL)"));
        m_database.Execute(QStringLiteral("INSERT INTO SegmentPointOfSaleXTab (SegmentNumber, PointOfSaleNumber) VALUES "
                                          "(10, 1), (10, 4), (11, 2)"));
        m_database.Execute(QStringLiteral("INSERT INTO ProductPOSXtab (ProductNumber, PointOfSaleNumber) VALUES "
                                          "(4, 1), (4, 2), (4, 3), (7, 1), (7, 3), (7, 4)"));
    }
    // This body runs before the base fixture is torn down, so the shared instance goes first. Left
    // in place, it would hand rows cached from this database to the next test.
    ~PointOfSalesFXTest() override { PointOfSalesFX::FShared.reset(); }

    static std::unique_ptr<TPointOfSalesFX> NewQuery()
    {
        // Creation goes through Create and not a plain constructor because Create also runs the
        // virtual IncludeMarkAsDeleted(false), which gives a new query its filter on deleted rows.
        return std::unique_ptr<TPointOfSalesFX>(TProductBaseFX::Create<TPointOfSalesFX>());
    }
    static QStringList Column(TDataSet &AData, const QString &AFieldName)
    {
        QStringList values;
        // First makes the result independent of where the cursor stood, so the same dataset can be
        // read again. The loop leaves the cursor at the end, and a caller that wants a current row
        // must move it back.
        for (AData.First(); !AData.Eof(); AData.Next())
            values << AData.FieldByName(AFieldName)->AsString();
        return values;
    }
    static QStringList Numbers(TPointOfSalesFX &AQuery)
    {
        AQuery.Open();
        return Column(*AQuery.ActiveDataset(), QStringLiteral("Number"));
    }
    static StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }
    // The last statement sent on the default state, its line ends as "\n".
    static QString LastStatement()
    {
        // Calling last() on an empty list is not allowed, so an empty trace gives an empty string
        // and the comparison in the test fails normally.
        if (Trace().Entries().isEmpty())
            return QString();
        QString text = Trace().Entries().last().text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Only line ends are cut. A statement ending in "\n " keeps both characters because the
        // space stops the loop, which is why the RecordCount texts below end that way.
        while (text.endsWith(u'\n'))
            text.chop(1);
        return text;
    }
};

// Records that creation ran the override.
class RecordingProduct : public TProductBaseFX
{
public:
    RecordingProduct(TComponent *AOwner, TXState AState) : TProductBaseFX(AOwner, AState, QStringLiteral("TRecordingProduct")) {}
    void IncludeMarkAsDeleted(bool Value) override
    {
        Calls << Value;
        // The base call does the real work on WhereSQL; with the recording alone the condition
        // list would stay as it was.
        TProductBaseFX::IncludeMarkAsDeleted(Value);
    }
    QList<bool> Calls;
};

TEST_F(PointOfSalesFXTest, ProductBaseCreationRunsTheOverrideAndTheFilterReplacesTheConditionList)
{
    std::unique_ptr<RecordingProduct> product(TProductBaseFX::Create<RecordingProduct>());
    // One recorded call with false proves that creation reached the override. A virtual call made
    // inside the base constructor would have run the base version and left Calls empty.
    EXPECT_EQ(product->Calls, QList<bool>{false});
    EXPECT_EQ(product->WhereSQL().ToStringList(), QStringList{"AND IsNull(MarkAsDeleted,0)=0"});
    product->WhereSQL().Add(QStringLiteral("AND Other = 1"));
    // Passing true empties the whole list, including the unrelated condition just added. Extra
    // conditions therefore have to be added after this call.
    product->IncludeMarkAsDeleted(true);
    EXPECT_TRUE(product->WhereSQL().ToStringList().isEmpty());
    product->WhereSQL().Add(QStringLiteral("AND Other = 1"));
    // Passing false also drops what was there: the list ends with the mark condition alone, not
    // with two entries.
    product->IncludeMarkAsDeleted(false);
    EXPECT_EQ(product->WhereSQL().ToStringList(), QStringList{"AND IsNull(MarkAsDeleted,0)=0"});
}

TEST_F(PointOfSalesFXTest, ANewQueryHidesDeletedRowsAndSelectAllShowsThem)
{
    auto query = NewQuery();
    // Row 3 is filtered out and row 4 stays, since IsNull turns its null mark into 0. The rest
    // follows the sort numbers 1, 3, 4.
    EXPECT_EQ(Numbers(*query), (QStringList{"2", "1", "4"}));
    // Numbers left the cursor at the end, and Properties reads the current row, so the query is
    // moved back to its first row, number 2.
    query->ActiveDataset()->First();
    EXPECT_EQ(query->Properties()->Text(), "Web");

    auto all = NewQuery();
    all->SelectAll();
    EXPECT_EQ(Numbers(*all), (QStringList{"2", "3", "1", "4"}));
    EXPECT_EQ(LastStatement(), "/*TPointOfSalesFX.SelectAll*/\nSELECT * FROM PointOfSales WITH (NOLOCK) \n"
                               "ORDER BY dbo.PointOfSales.SortNumber");

    auto active = NewQuery();
    active->SelectAll();
    // The later call wins: SelectOnlyActive puts back the filter that SelectAll removed.
    active->SelectOnlyActive();
    EXPECT_EQ(Numbers(*active), (QStringList{"2", "1", "4"}));

    auto setup = NewQuery();
    setup->SelectForSetup();
    setup->Open();
    TDataSet &rows = *setup->ActiveDataset();
    EXPECT_EQ(Column(rows, QStringLiteral("Number")), (QStringList{"2", "3", "1", "4"}));
    // The field object is fetched once and follows the cursor, so the checks after each Locate
    // read the row just found.
    TField *deleted = rows.FieldByName(QStringLiteral("MarkAsDeleted"));
    EXPECT_EQ(deleted->DataType(), TFieldType::ftBoolean);
    // A failed Locate must end the test here, or the next checks would read some other row. Row 4
    // stores a null mark, yet the ISNULL and CAST in the statement deliver a real false.
    ASSERT_TRUE(rows.Locate(QStringLiteral("Number"), 4));
    EXPECT_FALSE(deleted->IsNull());
    EXPECT_FALSE(deleted->AsBoolean());
    ASSERT_TRUE(rows.Locate(QStringLiteral("Number"), 3));
    EXPECT_TRUE(deleted->AsBoolean());
    // Only the start of the statement is compared, so whatever follows the table name is left
    // open; the full text is streamed to show it on failure.
    EXPECT_TRUE(LastStatement().startsWith(
        "/*TPointOfSalesFX.SelectForSetup*/\nSELECT Number, Text, VATcode, Description, CAST(ISNULL(MarkAsDeleted, 0) "
        "AS BIT) AS MarkAsDeleted, SortNumber,\nRogerKeyCardAddKeyAction, RogerKeyCardCheckOutAction\n"
        "FROM PointOfSales WITH (NOLOCK) "))
        << qPrintable(LastStatement());
}

TEST_F(PointOfSalesFXTest, ClassFunctions)
{
    EXPECT_EQ(TPointOfSalesFX::GetNumberFromText(QStringLiteral("Phone")), 1);
    // The text lookup ignores letter case, and -1 is the answer when no row qualifies.
    EXPECT_EQ(TPointOfSalesFX::GetNumberFromText(QStringLiteral("phone")), 1);
    EXPECT_EQ(TPointOfSalesFX::GetNumberFromText(QStringLiteral("Agent")), -1);   // deleted
    EXPECT_EQ(TPointOfSalesFX::GetNumberFromText(QStringLiteral("Walk-in")), -1); // mark null
    // The quote has to stay part of the searched text. If it ended the literal, OR 1=1 would match
    // rows and a number other than -1 could come back.
    EXPECT_EQ(TPointOfSalesFX::GetNumberFromText(QStringLiteral("x' OR 1=1 --")), -1);
    EXPECT_TRUE(TPointOfSalesFX::IsPOS(1));
    EXPECT_FALSE(TPointOfSalesFX::IsPOS(3));
    // Row 4 exists but its null mark does not count as active here, unlike in the list of a new
    // query.
    EXPECT_FALSE(TPointOfSalesFX::IsPOS(4));
    EXPECT_FALSE(TPointOfSalesFX::IsPOS(99));
    EXPECT_EQ(TPointOfSalesFX::PointOfSalesText(1), "Phone");
    // The text lookup does accept the null mark, so number 4 has a text although IsPOS(4) is
    // false. A deleted number and an unknown one both give an empty string and cannot be told
    // apart.
    EXPECT_EQ(TPointOfSalesFX::PointOfSalesText(4), "Walk-in");
    EXPECT_EQ(TPointOfSalesFX::PointOfSalesText(3), "");
    EXPECT_EQ(TPointOfSalesFX::PointOfSalesText(99), "");

    EXPECT_EQ(TPointOfSalesFX::RecordCount(true), 4);
    EXPECT_EQ(LastStatement(), "SELECT COUNT(*) FROM PointOfSales WITH (NOLOCK) \n ");
    // Without deleted rows the count is 3: rows 1, 2 and 4, the last because its null is read as
    // 0.
    EXPECT_EQ(TPointOfSalesFX::RecordCount(false), 3);
    EXPECT_EQ(LastStatement(), "SELECT COUNT(*) FROM PointOfSales WITH (NOLOCK) \n"
                               "WHERE ISNUll(MarkAsDeleted, 0) = 0\n ");
}

TEST_F(PointOfSalesFXTest, ReceptionDropDown)
{
    // Expected numbers are in sort order. For "4,7", product 4 links 1, 2, 3 and product 7 links
    // 1, 3, 4; both share 1 and 3, listed as 3, 1 by their sort numbers 2 and 3. Number 3 appears
    // although deleted, because this selection has no mark filter. The product list counts only
    // with onePos, and the segment only with filterOnSegment.
    const struct
    {
        const char *products;
        int32_t segment;
        bool onePos;
        bool filterOnSegment;
        QStringList expected;
    } cases[] = {
        {"4,7", 0, true, false, {"3", "1"}},
        {"4, 7", 0, true, false, {"3", "1"}},
        {"7", 0, true, false, {"3", "1", "4"}},
        {"4,7", 0, false, false, {"2", "3", "1", "4"}},
        {"", 10, false, true, {"1", "4"}},
        {"", 10, false, false, {"2", "3", "1", "4"}},
        {"7", 10, true, true, {"1", "4"}},
    };
    for (const auto &c : cases) {
        // Names the failing case, since every row of the table runs through the same assertion.
        SCOPED_TRACE(testing::Message() << c.products << " " << c.segment << " " << c.onePos << " " << c.filterOnSegment);
        auto query = NewQuery();
        query->SelectForReceptionDropDown(QString::fromLatin1(c.products), c.segment, c.onePos, c.filterOnSegment);
        EXPECT_EQ(Numbers(*query), c.expected);
    }

    auto several = NewQuery();
    several->SelectForReceptionDropDown(QStringLiteral("4,7"), 0, true, false);
    several->Open();
    // Several products are joined by INTERSECT, so a point of sale must be linked to each of them.
    // A plain IN over the products would also let in number 2, which is linked to product 4 alone.
    EXPECT_EQ(LastStatement(), "SELECT * FROM PointOfSales pos (NOLOCK)\nWHERE pos.Number IN (\n"
                               "SELECT PointOfSaleNumber FROM ProductPOSXtab\nWHERE ProductNumber = 4\nINTERSECT\n"
                               "SELECT PointOfSaleNumber FROM ProductPOSXtab\nWHERE ProductNumber = 7\n)\n"
                               "ORDER BY SortNumber");
    auto one = NewQuery();
    one->SelectForReceptionDropDown(QStringLiteral("7"), 10, true, true);
    one->Open();
    // A single product needs no intersection and becomes a join, next to the segment's join.
    // Product 7 gives 1, 3, 4 and segment 10 gives 1, 4, which leaves 1 and 4.
    EXPECT_EQ(LastStatement(), "SELECT * FROM PointOfSales pos (NOLOCK)\n"
                               "INNER JOIN SegmentPointOfSaleXTab spx ON pos.Number = spx.PointOfSaleNumber and "
                               "spx.SegmentNumber = 10\n"
                               "INNER JOIN ProductPOSXtab posx (NOLOCK) ON pos.Number = posx.PointOfSaleNumber AND "
                               "posx.ProductNumber = 7\nORDER BY SortNumber");

    // A list item that is no number: nothing reaches the database.
    auto bad = NewQuery();
    // Opening the earlier queries filled the trace; clearing it makes the final check speak for
    // the two rejected calls alone.
    Trace().Clear();
    // The first item is a valid number, so the whole list has to be converted before anything is
    // sent.
    EXPECT_THROW(bad->SelectForReceptionDropDown(QStringLiteral("4,x"), 0, true, false), EConvertError);
    EXPECT_THROW(bad->SelectForRatesPlanDropDown(QStringLiteral("10,1 OR 1=1"), true), EConvertError);
    EXPECT_TRUE(Trace().Entries().isEmpty());
}

TEST_F(PointOfSalesFXTest, RatesPlanDropDownListsDeletedPointsOfSale)
{
    auto query = NewQuery();
    query->SelectForRatesPlanDropDown(QStringLiteral("10,11"), true);
    // Segment 10 gives 1 and 4, segment 11 gives 2, sorted as 2, 1, 4. No segment links the
    // deleted number 3, so it shows up only in the unfiltered lists below.
    EXPECT_EQ(Numbers(*query), (QStringList{"2", "1", "4"}));
    EXPECT_EQ(LastStatement(), "SELECT * FROM PointOfSales pos (NOLOCK)\n"
                               "INNER JOIN SegmentPointOfSaleXTab spx ON pos.Number = spx.PointOfSaleNumber and "
                               "spx.SegmentNumber in (10,11)\nORDER BY SortNumber");
    auto all = NewQuery();
    // An empty segment list switches the filter off even with the flag true; it does not mean "no
    // rows".
    all->SelectForRatesPlanDropDown(QString(), true);
    EXPECT_EQ(Numbers(*all), (QStringList{"2", "3", "1", "4"}));
    auto unfiltered = NewQuery();
    unfiltered->SelectForRatesPlanDropDown(QStringLiteral("10"), false);
    EXPECT_EQ(Numbers(*unfiltered), (QStringList{"2", "3", "1", "4"}));
}

TEST_F(PointOfSalesFXTest, ExistsMovesTheClientOnly)
{
    auto query = NewQuery();
    query->Client()->Open();
    // Opening the client makes it the active dataset, so Properties reads the row on which Exists
    // places the client.
    ASSERT_EQ(query->ActiveDataset(), query->Client());
    EXPECT_TRUE(query->Exists(4));
    EXPECT_EQ(query->Properties()->Number(), 4);
    EXPECT_FALSE(query->Exists(3)); // hidden as deleted
    // A failed search leaves the cursor on the last row found, here number 4, so callers can keep
    // using the current row.
    EXPECT_EQ(query->Properties()->Number(), 4);
    EXPECT_FALSE(query->Exists(99));
    EXPECT_EQ(query->Properties()->Number(), 4);
}

TEST_F(PointOfSalesFXTest, SharedIsOneInstanceNeverRefreshed)
{
    TPointOfSalesFX *shared = TPointOfSalesFX::Shared();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, TPointOfSalesFX::Shared());
    EXPECT_EQ(shared->Owner(), nullptr);
    // The rows can be read without an Open here, because Shared returns an instance whose client
    // is already loaded.
    EXPECT_EQ(Column(*shared->Client(), QStringLiteral("Number")), (QStringList{"2", "1", "4"}));
    m_database.Execute(QStringLiteral("INSERT INTO PointOfSales (Number, Text, SortNumber, MarkAsDeleted) "
                                      "VALUES (5, 'Mail', 0, 0)"));
    // The new row has sort number 0 and would come first if the rows were read again; the
    // unchanged list shows the cached ones are still in use.
    EXPECT_EQ(Column(*TPointOfSalesFX::Shared()->Client(), QStringLiteral("Number")), (QStringList{"2", "1", "4"}));
    // The unit's end frees it.
    PointOfSalesFX::TUnitController::Finalization();
    // The raw pointer in shared is dangling from here on. The fixture's later reset then finds an
    // empty holder and does nothing.
    EXPECT_FALSE(PointOfSalesFX::FShared);
}

// InactivatePOS as the database would hold it: the uses move, the point of sale is marked.
class InactivateTest : public PointOfSalesFXTest
{
protected:
    void Register(bool AFailAfterWriting)
    {
        // The flag is captured by value because the procedure runs after Register has returned.
        SqliteProcedures::Register(
            QStringLiteral("InactivatePOS"),
            [AFailAfterWriting](SqliteProcedureCall &call) {
                call.Execute(QStringLiteral("UPDATE PointOfSales SET MarkAsDeleted = 1 WHERE Number = :Old"),
                             {{QStringLiteral("Old"), call.Param(QStringLiteral("@OldPOS"))}});
                call.Execute(QStringLiteral("UPDATE SegmentPointOfSaleXTab SET PointOfSaleNumber = :New "
                                            "WHERE PointOfSaleNumber = :Old"),
                             {{QStringLiteral("Old"), call.Param(QStringLiteral("@OldPOS"))},
                              {QStringLiteral("New"), call.Param(QStringLiteral("@NewPOS"))}});
                // The error comes after both updates, so a test that finds the old data has seen a
                // rollback and not merely a call that wrote nothing.
                if (AFailAfterWriting)
                    throw ESqlError(50000, QStringLiteral("42000"), QStringLiteral("The uses could not move."), true);
            },
            {QStringLiteral("@OldPOS"), QStringLiteral("@NewPOS")});
    }
    // The registration is static and would otherwise reach later tests. One test has already
    // unregistered the name by the time this runs, so a second call must be harmless.
    ~InactivateTest() override { SqliteProcedures::Unregister(QStringLiteral("InactivatePOS")); }

    QStringList Marked() const
    {
        // Reads through the fixture's database object, which does not see a state's uncommitted
        // changes. Number 3 is marked from the start and is therefore in every expected list.
        return m_database.Column(QStringLiteral("SELECT Number FROM PointOfSales WHERE MarkAsDeleted = 1 ORDER BY Number"));
    }
};

TEST_F(InactivateTest, AnOwnStateCommits)
{
    Register(false);
    // An empty state makes Inactivate open its own and commit it, so both updates are visible at
    // once: 1 joins the marked rows, and segment 10 changes from 1, 4 to 2, 4.
    TPointOfSalesFX::Inactivate(TXState(), 1, 2);
    EXPECT_EQ(Marked(), (QStringList{"1", "3"}));
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT PointOfSaleNumber FROM SegmentPointOfSaleXTab "
                                               "WHERE SegmentNumber = 10 ORDER BY PointOfSaleNumber")),
              (QStringList{"2", "4"}));
}

TEST_F(InactivateTest, AGivenStateIsLeftToTheCaller)
{
    Register(false);
    TXState state = TXState::Get(QStringLiteral("Caller"));
    TPointOfSalesFX::Inactivate(state, 1, 2);
    EXPECT_EQ(Marked(), (QStringList{"3"})); // not committed yet
    // Dropping with false discards the work. The mark on 1 would have become visible if Inactivate
    // had committed the caller's state itself.
    TXState::Drop(state, false);
    EXPECT_EQ(Marked(), (QStringList{"3"}));
}

TEST_F(InactivateTest, AFailureRollsAnOwnStateBack)
{
    Register(true);
    EXPECT_THROW(TPointOfSalesFX::Inactivate(TXState(), 1, 2), Exception);
    EXPECT_EQ(Marked(), (QStringList{"3"}));
}

TEST_F(InactivateTest, WithoutTheProcedureTheServersErrorIsRaised)
{
    SqliteProcedures::Unregister(QStringLiteral("InactivatePOS"));
    // A try block is used because the error's number and message are both checked, which
    // EXPECT_THROW alone cannot do.
    try {
        TPointOfSalesFX::Inactivate(TXState(), 1, 2);
        // Reached only if the call returns normally; FAIL then leaves the test.
        FAIL() << "no procedure";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 2812);
        EXPECT_EQ(e.Message(), "Could not find stored procedure 'InactivatePOS'.");
    }
    EXPECT_EQ(Marked(), (QStringList{"3"}));
}

} // namespace
