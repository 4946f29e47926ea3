// The table query on a real embedded database: reading by criteria, typed reads, writing by
// statement.
#include "DataComponentsTest_Fixture.h"

#include "framework/MadExceptDebugHandler.h"
#include "framework/SystemClassComponent.h"

#include "platform/data/Field.h"

#include <functional>

namespace {

// Three guests: Ann (hotel 1), Bob (hotel 2, no phone), Cid (hotel 1).
class SQLiteTest : public TableQueryFixture
{
protected:
    SQLiteTest()
    {
        // The rows are chosen to tell conditions apart: Bob alone has no phone and a balance of
        // exactly 0, Cid's balance is negative, and Bob arrives exactly at midnight, on the limit
        // used by the date case.
        Execute(QStringLiteral(
            "INSERT INTO Guest (LastName, HotelNumber, Balance, Arrival, Active, Email, Phone) VALUES "
            "('Ann', 1, 12.5, '2026-01-31 14:30:00.000', 1, 'ann@example.org', '111'), "
            "('Bob', 2, 0, '2026-02-01 00:00:00.000', 0, NULL, NULL), "
            "('Cid', 1, -3.25, '2026-02-02 00:00:00.000', 1, NULL, '333')"));
        m_query.SetTableDef(&m_guest);
    }

    QStringList Names(const QString &where = QString()) const
    {
        QStringList names;
        // The rows are read on a connection of their own, so only committed changes show. The
        // condition is put into the statement as it stands and must bring its own WHERE.
        for (const auto &row : Rows(QStringLiteral("SELECT LastName FROM Guest ") + where
                                    + QStringLiteral(" ORDER BY GuestNumber")))
            names << row.front().ToString();
        return names;
    }

    // The last names of the open query's rows.
    QStringList QueryNames()
    {
        QStringList names;
        // The loop moves the query's own cursor and leaves it behind the last row; a test that
        // reads single values must do so before or position the query again.
        for (m_query.First(); !m_query.Eof(); m_query.Next())
            names << m_query.GetAsString(QStringLiteral("LastName"));
        return names;
    }

    std::unique_ptr<TPSQLConnection> m_state = NewState();
    TExtQuery m_query{nullptr, m_state.get()};
};

TEST_F(SQLiteTest, SelectsByCriteriaAndReadsTyped)
{
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 1);
    // Hotel 1 leaves Ann and Cid, and the pattern leaves Ann. The small letter is deliberate: the
    // comparison has to ignore case as the tests expect of the server.
    m_query.SetAsString(QStringLiteral("LastName"), QStringLiteral("a%"));
    m_query.SetOperator(QStringLiteral("LastName"), {TOperatorInWhere::oiwLIKE});
    m_query.TableDef()->GetItem(QStringLiteral("Balance"))->SortNumber = -1;
    m_query.Open();
    ASSERT_EQ(m_query.RecordCount(), 1);
    EXPECT_EQ(m_query.GetAsString(QStringLiteral("LastName")), QStringLiteral("Ann"));
    EXPECT_EQ(m_query.GetAsInteger(QStringLiteral("HotelNumber")), 1);
    EXPECT_EQ(m_query.GetAsCurrency(QStringLiteral("Balance")), Currency::FromDouble(12.5));
    EXPECT_DOUBLE_EQ(m_query.GetAsFloat(QStringLiteral("Balance")), 12.5);
    EXPECT_EQ(m_query.GetAsDateTime(QStringLiteral("Arrival")), EncodeDateTime(2026, 1, 31, 14, 30, 0, 0));
    EXPECT_EQ(m_query.GetAsSQLTimeStamp(QStringLiteral("Arrival")).Hour, 14);
    EXPECT_TRUE(m_query.GetAsBoolean(QStringLiteral("Active")));
    EXPECT_FALSE(m_query.GetIsNull(QStringLiteral("Email")));
    EXPECT_TRUE(m_query.FieldExist(QStringLiteral("email")));
    EXPECT_EQ(m_query.GetValues(QStringLiteral("Phone")), Variant(QStringLiteral("111")));

    // Open, the criteria calls are refused and the closed criteria stay.
    EXPECT_EQ(m_query.GetAsNULL(QStringLiteral("Phone")), TNullInWhere::niwNone);
    EXPECT_EQ(m_query.GetOperator(QStringLiteral("LastName")), TOperatorInWhereSet{TOperatorInWhere::oiwEquals});
    try {
        m_query.SetAsNULL(QStringLiteral("Phone"), TNullInWhere::niwOR);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TExtQuery.SetAsNULL (Guest table, Phone field does not exist."));
    }
    EXPECT_THROW(m_query.SetOperator(QStringLiteral("Phone"), {}), Exception);

    // Null modes and descending sort numbers on the real database.
    m_query.Close();
    m_query.ClearValues(true);
    // Only guests with a phone are wanted, which drops Bob. The sort number set on Balance
    // outlives Close and ClearValues, so Ann with 12.5 comes before Cid with -3.25.
    m_query.SetAsNULL(QStringLiteral("Phone"), TNullInWhere::niwNAND);
    m_query.Open();
    EXPECT_EQ(QueryNames(), (QStringList{"Ann", "Cid"}));
    m_query.Close();
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 2);
    m_query.SetAsNULL(QStringLiteral("Phone"), TNullInWhere::niwOR);
    m_query.Open();
    EXPECT_EQ(QueryNames(), (QStringList{"Bob"})) << "HotelNumber=2 OR Phone IS NULL";
    m_query.Close();
    m_query.ClearValues(true);
    // The apostrophe in O'Hara would end a quoted text too early if it were not doubled or passed
    // as a parameter. No guest has the name, so the result is Bob with 0 and then Cid with -3.25.
    m_query.SetAsCSV(QStringLiteral("LastName"), QStringLiteral("Cid,Bob,O'Hara"));
    m_query.Open();
    EXPECT_EQ(QueryNames(), (QStringList{"Bob", "Cid"})) << "sorted by Balance descending";
}

TEST_F(SQLiteTest, EveryStatementFormRunsOnTheEmbeddedDatabase)
{
    using O = TOperatorInWhere;
    // Each case sets up a new query in one way and gives the number of rows it must find. The
    // point is that the statement runs at all; the count shows that the condition was not lost on
    // the way.
    const struct {
        const char *name;
        std::function<void(TExtQuery &)> set;
        int rows;
    } cases[] = {
        {"value or null", [](TExtQuery &q) {
             q.SetAsString(QStringLiteral("Phone"), QStringLiteral("333"));
             // The condition is Phone equal to 333 or null, so Cid and Bob match. With niwNOR in
             // the next case the null rows are excluded and Cid remains.
             q.SetAsNULL(QStringLiteral("Phone"), TNullInWhere::niwOR);
         }, 2},
        {"value and not null", [](TExtQuery &q) {
             q.SetAsString(QStringLiteral("Phone"), QStringLiteral("333"));
             q.SetAsNULL(QStringLiteral("Phone"), TNullInWhere::niwNOR);
         }, 1},
        {"not in", [](TExtQuery &q) {
             q.SetAsInteger(QStringLiteral("HotelNumber"), 1);
             q.SetOperator(QStringLiteral("HotelNumber"), {O::oiwNotIN});
         }, 1},
        {"greater or equal", [](TExtQuery &q) {
             // An empty Currency is zero, and the two operators together mean at least: Ann with
             // 12.5 and Bob with 0 match, Cid with -3.25 does not.
             q.SetAsCurrency(QStringLiteral("Balance"), Currency());
             q.SetOperator(QStringLiteral("Balance"), {O::oiwGreaterThan, O::oiwEquals});
         }, 2},
        {"date", [](TExtQuery &q) {
             // Bob's arrival equals the limit and must not count, so Ann of 31 January is the one
             // row.
             q.SetAsDateTime(QStringLiteral("Arrival"), EncodeDateTime(2026, 2, 1, 0, 0, 0, 0));
             q.SetOperator(QStringLiteral("Arrival"), {O::oiwLessThan});
         }, 1},
        {"value list", [](TExtQuery &q) {
             TStringList values;
             // The number attached to the entry is the value compared, the text is merely its
             // label, so the match is Bob in hotel 2. The next case expects Ann and Cid of hotel
             // 1, so the list must not carry over to another query.
             values.AddObject(QStringLiteral("two"), IntegerToObject(2));
             q.TableDef()->Add(QStringLiteral("HotelNumber"), values);
         }, 1},
        {"extra lines, fast, sorted", [](TExtQuery &q) {
             // The line starts with AND although no criterion is set, so the query has to put a
             // condition before it for the statement to be valid. Ann and Cid are active, which is
             // well below the limit of 10.
             q.WhereSQL().Add(QStringLiteral("AND Active = 1"));
             q.SetOptionFast(10);
             q.TableDef()->GetItem(QStringLiteral("LastName"))->SortNumber = -1;
         }, 2},
        {"nothing", [](TExtQuery &q) { q.SetSelectMode({TSelectMode::smNone}); }, 0},
        {"duplicate key", [](TExtQuery &q) { q.SelectHandleDuplicateKey(QStringLiteral("GuestNumber = 2")); }, 1},
        {"mapping text", [](TExtQuery &q) { q.AddMappingFieldStr(); }, 3},
        {"mapping key", [](TExtQuery &q) { q.AddMappingField(QStringLiteral("LastName")); }, 3},
        {"catalogue", [](TExtQuery &q) {
             q.SelectFieldExist(QStringLiteral("Guest"), QStringLiteral("Phone"));
         }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TExtQuery query(nullptr, m_state.get());
        query.SetTableDef(&m_guest);
        c.set(query);
        EXPECT_NO_THROW(query.Open());
        EXPECT_EQ(query.RecordCount(), c.rows);
    }

    // GetCount works on the closed query and counts by its criteria: Ann and Cid.
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 1);
    EXPECT_EQ(m_query.GetCount(), 2);
}

TEST_F(SQLiteTest, ColumnServicesWorkOnTheRows)
{
    m_query.Open();
    // The query is put on its last row so that a cursor left elsewhere by GetMaxInt, which has to
    // look at all rows, would be noticed.
    m_query.Last();
    EXPECT_EQ(m_query.GetMaxInt(QStringLiteral("HotelNumber")), 2);
    EXPECT_EQ(m_query.GetAsString(QStringLiteral("LastName")), QStringLiteral("Cid")) << "the row is kept";
    QString csv = QStringLiteral("x");
    // The list is appended to what the string already holds, in row order and with repeated values
    // kept: hotels 1, 2 and 1 give (1,2,1) after the x.
    EXPECT_TRUE(m_query.GetDSFieldCSV(QStringLiteral("HotelNumber"), csv));
    EXPECT_EQ(csv, QStringLiteral("x(1,2,1)"));

    // Ann is also in hotel 1 and comes first, so reaching Cid shows that both columns are
    // compared. A failed search does not keep the position but goes to the first row.
    EXPECT_TRUE(m_query.LocateX(QStringLiteral("HotelNumber;LastName"), VarArrayOf({1, QStringLiteral("Cid")})));
    EXPECT_EQ(m_query.GetAsString(QStringLiteral("LastName")), QStringLiteral("Cid"));
    EXPECT_FALSE(m_query.LocateX(QStringLiteral("LastName"), QStringLiteral("Dan")));
    EXPECT_EQ(m_query.GetAsString(QStringLiteral("LastName")), QStringLiteral("Ann")) << "back on the first row";
    try {
        m_query.LocateX(QStringLiteral("HotelNumber;LastName"), 1);
        ADD_FAILURE();
    } catch (const EOrvantaException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TExtQuery.Locate: Diff name vs value item count."));
    }

    EXPECT_EQ(m_query.GetPrimaryKey(0), QStringLiteral("GuestNumber"));
    // Asking beyond the last key column gives an empty name and no error, so a caller can count
    // upwards until nothing comes back.
    EXPECT_EQ(m_query.GetPrimaryKey(1), QString());

    m_query.Close();
    QString none;
    EXPECT_FALSE(m_query.GetDSFieldCSV(QStringLiteral("HotelNumber"), none));
}

TEST_F(SQLiteTest, AClosedQueryReadsItsCriteria)
{
    // Columns without a criterion read as zero, empty or false while the query is closed, without
    // an exception. GetIsNull also answers false, so it cannot be used to find out whether a
    // criterion was set.
    EXPECT_EQ(m_query.GetAsInteger(QStringLiteral("HotelNumber")), 0);
    EXPECT_EQ(m_query.GetAsDateTime(QStringLiteral("Arrival")), TDateTime(0));
    EXPECT_EQ(m_query.GetAsString(QStringLiteral("LastName")), QString());
    EXPECT_FALSE(m_query.GetAsBoolean(QStringLiteral("Active")));
    EXPECT_EQ(m_query.GetAsBlob(QStringLiteral("LastName")), nullptr);
    m_query.SetAsCurrency(QStringLiteral("Balance"), Currency::FromDouble(1.5));
    EXPECT_EQ(m_query.GetAsCurrency(QStringLiteral("Balance")), Currency::FromDouble(1.5));
    m_query.SetAsCSV(QStringLiteral("HotelNumber"), QStringLiteral("1,2"));
    // SetAsCSV changes the operator to IN by itself; a caller does not have to call SetOperator
    // after it.
    EXPECT_EQ(m_query.GetOperator(QStringLiteral("HotelNumber")), TOperatorInWhereSet{TOperatorInWhere::oiwIN});
    EXPECT_EQ(m_query.GetAsCSV(QStringLiteral("HotelNumber")), QStringLiteral("1,2"));
    EXPECT_FALSE(m_query.GetIsNull(QStringLiteral("Phone")));

    try {
        m_query.SetAsInteger(QStringLiteral("Nope"), 5);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TExtQuery.SetValues: Attribute 'Nope' doesn't exist! (Value = 5)"));
    }
    EXPECT_THROW(m_query.SetAsString(QStringLiteral("Nope"), QStringLiteral("x")), Exception);

    TExtQuery bare(nullptr, m_state.get());
    bare.SetAsInteger(QStringLiteral("Anything"), 5);
    EXPECT_TRUE(bare.GetValues(QStringLiteral("Anything")).IsEmpty()) << "without a descriptor nothing is kept";
}

TEST_F(SQLiteTest, APreparedQueryTakesNewValuesAndNewCriteria)
{
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 2);
    m_query.PrepareStatement();
    m_query.Open();
    EXPECT_EQ(QueryNames(), QStringList{"Bob"});
    m_query.Close();

    // HotelNumber is already part of the prepared statement, so a new value just replaces the
    // parameter and the preparation is kept. Adding LastName below changes the WHERE clause, which
    // calls for a new text; the hotel criterion still applies beside it.
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 1);
    EXPECT_FALSE(m_query.SqlChanged()) << "only the parameter changes";
    EXPECT_TRUE(m_query.Prepared());
    m_query.Open();
    EXPECT_EQ(QueryNames(), (QStringList{"Ann", "Cid"}));
    m_query.Close();

    m_query.SetAsString(QStringLiteral("LastName"), QStringLiteral("Cid"));
    EXPECT_TRUE(m_query.SqlChanged()) << "a new criterion rebuilds the statement";
    m_query.Open();
    EXPECT_EQ(QueryNames(), QStringList{"Cid"});
}

TEST_F(SQLiteTest, InsertsAndReadsTheIdentityBack)
{
    m_query.Insert();
    m_query.SetAsString(QStringLiteral("LastName"), QStringLiteral("Dan"));
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 3);
    m_query.SetAsCurrency(QStringLiteral("Balance"), Currency::FromDouble(7.25));
    m_query.SetAsDateTime(QStringLiteral("Arrival"), EncodeDateTime(2026, 3, 1, 8, 0, 0, 0));
    m_query.SetAsBoolean(QStringLiteral("Active"), true);
    EXPECT_EQ(m_query.ExecSQL(false, true), 1);
    int identity = 0;
    EXPECT_TRUE(m_query.GetIdentity(identity));
    // The three guests of the fixture took the numbers 1 to 3. After ExecSQL the query is back to
    // taking criteria, so the number set next selects the new row instead of being written.
    EXPECT_EQ(identity, 4);

    m_query.SetAsInteger(QStringLiteral("GuestNumber"), identity);
    m_query.Open();
    ASSERT_EQ(m_query.RecordCount(), 1);
    EXPECT_EQ(m_query.GetAsString(QStringLiteral("LastName")), QStringLiteral("Dan"));
    EXPECT_EQ(m_query.GetAsCurrency(QStringLiteral("Balance")), Currency::FromDouble(7.25));
    EXPECT_EQ(m_query.GetAsDateTime(QStringLiteral("Arrival")), EncodeDateTime(2026, 3, 1, 8, 0, 0, 0));
    EXPECT_TRUE(m_query.GetAsBoolean(QStringLiteral("Active")));
}

TEST_F(SQLiteTest, UpdatesAndDeletesByCriteria)
{
    // A SELECT ran first: the writes must not carry it along.
    m_query.Open();
    m_query.Close();

    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 1);
    m_query.Edit();
    m_query.SetAsString(QStringLiteral("Email"), QStringLiteral("one@example.org"));
    EXPECT_EQ(m_query.ExecSQL(false, true), 2);
    EXPECT_EQ(Names(QStringLiteral("WHERE Email = 'one@example.org'")), (QStringList{"Ann", "Cid"}));

    // The criterion column also takes the new value: the rows are found by the old one.
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 1);
    m_query.Edit();
    m_query.SetAsInteger(QStringLiteral("HotelNumber"), 9);
    EXPECT_EQ(m_query.ExecSQL(false, true), 2);
    EXPECT_EQ(Names(QStringLiteral("WHERE HotelNumber = 9")), (QStringList{"Ann", "Cid"}));

    m_query.Delete();
    // The small initial letter still finds Bob, as equality ignores case here too. After Delete
    // the values set are conditions; there is no second group of new values as with Edit.
    m_query.SetAsString(QStringLiteral("LastName"), QStringLiteral("bob"));
    EXPECT_EQ(m_query.ExecSQL(false, true), 1);
    EXPECT_EQ(Names(), (QStringList{"Ann", "Cid"}));

    // The previous ExecSQL dropped its criteria, so nothing limits this DELETE. It is stopped by
    // an exception before any row goes, which the unchanged names confirm.
    m_query.Delete();
    EXPECT_THROW(m_query.ExecSQL(false, true), EOrvantaException);
    EXPECT_EQ(Names(), (QStringList{"Ann", "Cid"})) << "a DELETE without criteria is refused";
}

TEST_F(SQLiteTest, WritingThroughAReadOnlyStateIsReportedAndCarriedOut)
{
    // The reports are kept for the whole process, so they are cleared before the test to compare
    // an exact list and again after it to leave nothing for others.
    TMadExceptDebugHandler::ClearRecordedReports();
    auto readOnly = NewState(true);
    TExtQuery query(nullptr, readOnly.get());
    query.SetTableDef(&m_guest);
    query.SetAsInteger(QStringLiteral("HotelNumber"), 2);
    query.Edit();
    query.SetAsString(QStringLiteral("Phone"), QStringLiteral("222"));
    // The write through the read-only state is not blocked: one row is changed and one report is
    // recorded, so callers cannot rely on the read-only setting to protect the data.
    EXPECT_EQ(query.ExecSQL(false, true), 1);
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports(),
              QStringList{"TExtQuery.ExecSQL: Do not use ReadOnly connection!"});
    EXPECT_EQ(Names(QStringLiteral("WHERE Phone = '222'")), QStringList{"Bob"});
    TMadExceptDebugHandler::ClearRecordedReports();
}

} // namespace
