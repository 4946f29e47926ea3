// The exact statements of the table query, as the recording driver receives them.
#include "DataComponentsTest_Fixture.h"

#include "framework/SystemClassComponent.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/ZipCodesDef.h"

#include <functional>

namespace {

// First line of the table query's SELECT with the default hint. The trailing blank belongs to the
// text and is compared too.
const QString Select = QStringLiteral("/*TExtQuery.CreateSQL*/ SELECT * FROM dbo.Guest WITH (NOLOCK) ");

using TextsTest = TableQueryTextFixture;

TEST_F(TextsTest, APlainSelectIsOneLineWithItsOriginTag)
{
    TExtQuery query(nullptr, m_state.get());
    query.SetTableDef(OrvantaDef->ZipCodes());
    query.Open();
    EXPECT_EQ(LastLines(), QStringList{QStringLiteral("/*TExtQuery.CreateSQL*/ SELECT * FROM dbo.ZipCodes WITH (NOLOCK) ")});
    EXPECT_EQ(OrvantaDef->ZipCodes()->Count(), query.TableDef()->Count());
    // Equal column counts but different objects: values set on the query stay out of the shared
    // schema definition.
    EXPECT_NE(OrvantaDef->ZipCodes(), query.TableDef()) << "the query works on a copy";
}

TEST_F(TextsTest, TheHintSetGivesTheHintClause)
{
    using H = TSQLTableHint;
    // Without sthReadCommitted, a lock hint gives UPDLOCK,ROWLOCK and everything else falls back
    // to NOLOCK, even sthReadPast alone. With it, sthReadPast or sthNoLock puts READPAST in front
    // and a lock hint appends UPDLOCK,ROWLOCK.
    const struct {
        TSQLTableHintSet hints;
        const char *clause;
    } cases[] = {
        {{}, " WITH (NOLOCK) "},
        {{H::sthNone}, " WITH (NOLOCK) "},
        {{H::sthNoLock}, " WITH (NOLOCK) "},
        {{H::sthReadPast}, " WITH (NOLOCK) "},
        {{H::sthRowLock}, " WITH (UPDLOCK,ROWLOCK) "},
        {{H::sthLock, H::sthNoLock}, " WITH (UPDLOCK,ROWLOCK) "},
        {{H::sthReadCommitted}, " WITH (READCOMMITTED) "},
        {{H::sthReadCommitted, H::sthReadPast}, " WITH (READPAST,READCOMMITTED) "},
        {{H::sthReadCommitted, H::sthRowLock}, " WITH (READCOMMITTED,UPDLOCK,ROWLOCK) "},
        {{H::sthReadCommitted, H::sthNoLock, H::sthLock}, " WITH (READPAST,READCOMMITTED,UPDLOCK,ROWLOCK) "},
    };
    for (const auto &c : cases) {
        m_query->SetTableHintSet(c.hints);
        EXPECT_EQ(m_query->GetTableHintSQL(), QString::fromLatin1(c.clause)) << c.clause;
    }
    // The query still carries the hints of the loop's last case, so the order of the table decides
    // which clause is expected here.
    m_query->Open();
    EXPECT_EQ(LastLines().first(),
              QStringLiteral("/*TExtQuery.CreateSQL*/ SELECT * FROM dbo.Guest WITH (READPAST,READCOMMITTED,UPDLOCK,ROWLOCK) "));
}

// One case: what is set on the closed query, the lines after the SELECT, the parameters sent.
struct CriteriaCase {
    // Shown by SCOPED_TRACE when a case fails, so it should tell the cases apart.
    const char *name;
    std::function<void(TExtQuery &)> set;
    // The select test puts the common SELECT line in front of these; the write test compares them
    // as the whole statement.
    QStringList lines;
    // Name and value in the order sent. Empty where the statement holds the values itself or needs
    // none.
    QStringList params;
};

TEST_F(TextsTest, ColumnValuesBecomeCriteriaLines)
{
    using O = TOperatorInWhere;
    using N = TNullInWhere;
    const auto hotel = [](TExtQuery &q) { q.SetAsInteger(QStringLiteral("HotelNumber"), 5); };
    // Sets the value first and the operator second, because setting a text afterwards puts the
    // operator back to equals, as the LIKE reset case shows. Greater with equals gives >=, greater
    // beats less, and an empty set compares equal.
    const auto op = [hotel](TOperatorInWhereSet ops) {
        // Captures by copy, since the returned function is run long after this helper has
        // returned.
        return [hotel, ops](TExtQuery &q) {
            hotel(q);
            q.SetOperator(QStringLiteral("HotelNumber"), ops);
        };
    };
    // A value combined with a null mode. With niwOR a null phone is replaced by the parameter, so
    // 3 = 3 keeps the row; with niwNOR the same row gives 3 <> 3 and drops out. niwNAND compares
    // plainly, while niwAND tests for null only and sends no parameter.
    const auto phone = [](N mode) {
        return [mode](TExtQuery &q) {
            q.SetAsString(QStringLiteral("Phone"), QStringLiteral("3"));
            q.SetAsNULL(QStringLiteral("Phone"), mode);
        };
    };
    // A null mode without a value; afterHotel decides whether another criterion comes first.
    // niwOR, niwNAND and niwAND then join with OR, AND NOT and AND, and niwNOR writes no line. As
    // the first criterion the joining word gives way to WHERE, and the double blanks this leaves
    // are part of the expected text.
    const auto email = [hotel](N mode, bool afterHotel) {
        return [=](TExtQuery &q) {
            if (afterHotel)
                hotel(q);
            q.SetAsNULL(QStringLiteral("Email"), mode);
        };
    };
    const QString hotelLine = QStringLiteral("WHERE dbo.Guest.HotelNumber=:HotelNumber");
    // Single values travel as parameters, but lists are written into the statement. A comma list
    // for a text column is split at the commas and each piece becomes a quoted literal with its
    // quotes doubled: "Smith,O'Hara) OR (1=1" gives the two literals 'Smith' and 'O''Hara) OR
    // (1=1'.
    const CriteriaCase cases[] = {
        {"integer", hotel, {hotelLine}, {"HotelNumber=5"}},
        {"two criteria in list order",
         [hotel](TExtQuery &q) {
             // Set first but written second: the lines follow the order of the columns in the
             // table definition, not the order of the calls.
             hotel(q);
             q.SetAsString(QStringLiteral("LastName"), QStringLiteral("O'Hara"));
         },
         {"WHERE dbo.Guest.LastName=:LastName", "AND dbo.Guest.HotelNumber=:HotelNumber"},
         {"LastName=O'Hara", "HotelNumber=5"}},
        {"not equals", op({O::oiwNotEquals}), {"WHERE dbo.Guest.HotelNumber <> :HotelNumber"}, {"HotelNumber=5"}},
        {"like",
         [](TExtQuery &q) {
             q.SetAsString(QStringLiteral("LastName"), QStringLiteral("Sm%"));
             // Must follow the text, or the text would reset it; the next case shows that order.
             q.SetOperator(QStringLiteral("LastName"), {O::oiwLIKE});
         },
         {"WHERE dbo.Guest.LastName LIKE :LastName"},
         {"LastName=Sm%"}},
        {"like reset by a new text",
         [](TExtQuery &q) {
             q.SetOperator(QStringLiteral("LastName"), {O::oiwLIKE});
             q.SetAsString(QStringLiteral("LastName"), QStringLiteral("Sm"));
         },
         {"WHERE dbo.Guest.LastName=:LastName"},
         {"LastName=Sm"}},
        {"not in", op({O::oiwNotIN}), {"WHERE dbo.Guest.HotelNumber NOT IN (:HotelNumber)"}, {"HotelNumber=5"}},
        {"greater or equal", op({O::oiwGreaterThan, O::oiwEquals}), {"WHERE dbo.Guest.HotelNumber>=:HotelNumber"},
         {"HotelNumber=5"}},
        {"less", op({O::oiwLessThan}), {"WHERE dbo.Guest.HotelNumber<:HotelNumber"}, {"HotelNumber=5"}},
        {"greater wins over less", op({O::oiwGreaterThan, O::oiwLessThan}),
         {"WHERE dbo.Guest.HotelNumber>:HotelNumber"}, {"HotelNumber=5"}},
        {"no operator compares equal", op({}), {hotelLine}, {"HotelNumber=5"}},
        {"value or null", phone(N::niwOR), {"WHERE IsNull(dbo.Guest.Phone, :Phone) = :Phone"}, {"Phone=3"}},
        {"value and not null", phone(N::niwNOR), {"WHERE IsNull(dbo.Guest.Phone, :Phone) <> :Phone"}, {"Phone=3"}},
        {"value, null not allowed", phone(N::niwNAND), {"WHERE dbo.Guest.Phone=:Phone"}, {"Phone=3"}},
        {"value with null required", phone(N::niwAND), {"WHERE  dbo.Guest.Phone IS NULL"}, {}},
        {"is null first", email(N::niwOR, false), {"WHERE dbo.Guest.Email IS NULL"}, {}},
        {"or is null after a criterion", email(N::niwOR, true), {hotelLine, " OR dbo.Guest.Email IS NULL"},
         {"HotelNumber=5"}},
        {"not null first", email(N::niwNAND, false), {"WHERE  NOT dbo.Guest.Email IS NULL"}, {}},
        {"and not null", email(N::niwNAND, true), {hotelLine, " AND NOT dbo.Guest.Email IS NULL"}, {"HotelNumber=5"}},
        {"null first", email(N::niwAND, false), {"WHERE  dbo.Guest.Email IS NULL"}, {}},
        {"and null", email(N::niwAND, true), {hotelLine, " AND dbo.Guest.Email IS NULL"}, {"HotelNumber=5"}},
        {"no value without null test", email(N::niwNOR, true), {hotelLine}, {"HotelNumber=5"}},
        {"a criterion without a line leaves the WHERE to the next",
         [](TExtQuery &q) {
             // This column comes first in the list but yields no line. The WHERE has to go to the
             // first line actually written, or the statement would begin its conditions with AND.
             q.SetAsNULL(QStringLiteral("LastName"), N::niwNOR);
             q.SetAsInteger(QStringLiteral("HotelNumber"), 5);
         },
         {hotelLine},
         {"HotelNumber=5"}},
        {"value list",
         [](TExtQuery &q) {
             TStringList values;
             // The number attached to each entry goes into the list, not its text, so the
             // criterion reads in (3,7).
             values.AddObject(QStringLiteral("three"), IntegerToObject(3));
             values.AddObject(QStringLiteral("seven"), IntegerToObject(7));
             q.TableDef()->Add(QStringLiteral("HotelNumber"), values);
         },
         {"WHERE dbo.Guest.HotelNumber in (3,7)"},
         {}},
        {"comma list of numbers", [](TExtQuery &q) { q.SetAsCSV(QStringLiteral("HotelNumber"), QStringLiteral("1,2, 3")); },
         {"WHERE dbo.Guest.HotelNumber in (1,2,3)"}, {}},
        {"comma list of texts never changes the statement",
         [](TExtQuery &q) { q.SetAsCSV(QStringLiteral("LastName"), QStringLiteral("Smith,O'Hara) OR (1=1")); },
         {"WHERE dbo.Guest.LastName in ('Smith','O''Hara) OR (1=1')"},
         {}},
        {"prefix",
         [hotel](TExtQuery &q) {
             // The prefix replaces dbo.Guest before the column, while the parameter keeps its
             // plain name.
             q.TableDef()->PrefixAllAttr(QStringLiteral("G"));
             hotel(q);
         },
         {"WHERE G.HotelNumber=:HotelNumber"},
         {"HotelNumber=5"}},
        {"a column added under another name is written bare",
         [](TExtQuery &q) {
             // Copies the column under a second name. That name is then used for both column and
             // parameter, without the table in front.
             q.TableDef()->Add(*q.TableDef()->GetItem(QStringLiteral("HotelNumber")), QStringLiteral("HotelNo"));
             q.SetAsInteger(QStringLiteral("HotelNo"), 4);
         },
         {"WHERE HotelNo=:HotelNo"},
         {"HotelNo=4"}},
        {"sort numbers, negative descending",
         [](TExtQuery &q) {
             // The absolute value gives the position and the sign the direction: -1 puts
             // HotelNumber first and descending, then 2 and 3 follow. The column order of the
             // table plays no part.
             q.TableDef()->GetItem(QStringLiteral("LastName"))->SortNumber = 2;
             q.TableDef()->GetItem(QStringLiteral("HotelNumber"))->SortNumber = -1;
             q.TableDef()->GetItem(QStringLiteral("Email"))->SortNumber = 3;
         },
         {"ORDER BY dbo.Guest.HotelNumber DESC,dbo.Guest.LastName,dbo.Guest.Email"},
         {}},
        {"custom order and having",
         [](TExtQuery &q) {
             // Both texts are passed on unchanged, the order first and the having text as the last
             // line.
             q.SetOrderBySQL(QStringLiteral("ORDER BY LastName"));
             q.SetHavingSQL(QStringLiteral("-- end"));
         },
         {"ORDER BY LastName", "-- end"},
         {}},
        {"fast", [](TExtQuery &q) { q.SetOptionFast(50); }, {"OPTION (FAST 50)"}, {}},
        {"select nothing",
         [hotel](TExtQuery &q) {
             hotel(q);
             // This mode overrides everything else set here: criterion, FAST option, extra line
             // and sort number all vanish, and 1=2 matches no row.
             q.SetSelectMode({TSelectMode::smNone});
             q.SetOptionFast(50);
             q.WhereSQL().Add(QStringLiteral("AND Active = 1"));
             q.TableDef()->GetItem(QStringLiteral("LastName"))->SortNumber = 1;
         },
         {"WHERE 1=2"},
         {}},
        {"column values are no conditions of a select with smCustom added",
         [hotel](TExtQuery &q) {
             hotel(q);
             // With smCustom in the set, the hotel value gives neither a line nor a parameter;
             // only the extra lines count as conditions.
             q.SetSelectMode({TSelectMode::smParam, TSelectMode::smCustom});
             // As the first condition, a leading AND is replaced by WHERE, and without one WHERE
             // is put in front. Only the whole word counts, in either case: "  and(HotelNumber =
             // 1)" becomes "  WHERE(HotelNumber = 1)", but "Android_Id = 1" stays whole behind a
             // new WHERE, and an AND further inside is left alone.
             q.WhereSQL().Add(QStringLiteral("AND Active = 1"));
         },
         {"WHERE Active = 1"},
         {}},
        {"extra line starting with AND", [](TExtQuery &q) { q.WhereSQL().Add(QStringLiteral("AND HotelNumber = 1")); },
         {"WHERE HotelNumber = 1"}, {}},
        {"extra line without AND", [](TExtQuery &q) { q.WhereSQL().Add(QStringLiteral("Active = 1")); },
         {"WHERE Active = 1"}, {}},
        {"extra line with a leading and in lower case",
         [](TExtQuery &q) { q.WhereSQL().Add(QStringLiteral("  and(HotelNumber = 1)")); }, {"  WHERE(HotelNumber = 1)"},
         {}},
        {"extra line whose names hold the letters AND",
         [](TExtQuery &q) { q.WhereSQL().Add(QStringLiteral("Standard = 1 AND Brand = 'AND'")); },
         {"WHERE Standard = 1 AND Brand = 'AND'"}, {}},
        {"extra line starting with a name that begins with AND",
         [](TExtQuery &q) { q.WhereSQL().Add(QStringLiteral("Android_Id = 1")); }, {"WHERE Android_Id = 1"}, {}},
        {"extra line whose literal holds AND", [](TExtQuery &q) { q.WhereSQL().Add(QStringLiteral("LastName = 'ANDERSEN'")); },
         {"WHERE LastName = 'ANDERSEN'"}, {}},
    };
    for (const CriteriaCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new query for each case, so no operator, sort number or extra line carries over to the
        // next.
        TExtQuery query(nullptr, m_state.get());
        query.SetTableDef(&m_guest);
        c.set(query);
        query.Open();
        EXPECT_EQ(LastLines(), QStringList{Select} + c.lines);
        EXPECT_EQ(LastParams(), c.params);
        // All cases share m_guest. A value leaking into it would turn up as a criterion in the
        // cases that follow.
        EXPECT_TRUE(m_guest.GetItem(QStringLiteral("HotelNumber"))->FieldValue.IsEmpty()) << "the schema stays as it is";
    }
}

TEST_F(TextsTest, AQueryWithoutDescriptorRebuildsItsStatementFromItsText)
{
    TExtQuery query(nullptr, m_state.get());
    // No table definition is set, so this text is the base and the extra lines and the order are
    // appended to it.
    query.SQL().Add(QStringLiteral("SELECT * FROM Guest"));
    query.WhereSQL().Add(QStringLiteral("AND HotelNumber = 1"));
    query.SetOrderBySQL(QStringLiteral("ORDER BY LastName"));
    query.Open();
    EXPECT_EQ(LastLines(), (QStringList{"SELECT * FROM Guest", "WHERE HotelNumber = 1", "ORDER BY LastName"}));

    query.Close();
    query.WhereSQL().Add(QStringLiteral("AND Active = 1"));
    query.Open();
    // The base is kept apart from what was appended. Rebuilding from the finished text instead
    // would repeat the WHERE and ORDER BY lines of the first Open.
    EXPECT_EQ(LastLines(),
              (QStringList{"SELECT * FROM Guest", "WHERE HotelNumber = 1", "AND Active = 1", "ORDER BY LastName"}));

    query.Close();
    // Replaces the earlier order instead of adding to it, and the FAST option goes behind it.
    query.SetOrderBySQL(QStringLiteral("ORDER BY HotelNumber"));
    query.SetOptionFast(10);
    query.Open();
    EXPECT_EQ(LastLines(), (QStringList{"SELECT * FROM Guest", "WHERE HotelNumber = 1", "AND Active = 1",
                                        "ORDER BY HotelNumber", "OPTION (FAST 10)"}));

    // A text of the caller's own is the new base.
    query.Close();
    query.SQL().SetText(QStringLiteral("SELECT * FROM Guest WHERE Active = 0"));
    // The extra conditions are held separately and outlive a new base text, just as the order and
    // the FAST option do below, so they have to be cleared on their own.
    query.WhereSQL().Clear();
    query.Open();
    EXPECT_EQ(LastLines(), (QStringList{"SELECT * FROM Guest WHERE Active = 0", "ORDER BY HotelNumber",
                                        "OPTION (FAST 10)"}));
}

TEST_F(TextsTest, ParameterListsBecomeExtraLines)
{
    m_query->SetAsInteger(QStringLiteral("HotelNumber"), 5);
    // The two lists pair up by position, with blanks around a column trimmed: Active goes with
    // IsActive. A question mark stands for no column and gives "-1 <> :Any", which holds for the
    // value 0 and so filters nothing while still carrying the parameter.
    m_query->CreateParams(QStringLiteral(" Active; ?"), QStringLiteral("IsActive;Any"));
    m_query->PrepareStatement();
    m_query->ParamByName(QStringLiteral("IsActive")).SetAsBoolean(true);
    m_query->ParamByName(QStringLiteral("Any")).SetAsInteger(0);
    m_query->Open();
    EXPECT_EQ(LastLines(), (QStringList{Select, "WHERE dbo.Guest.HotelNumber=:HotelNumber", "AND Active = :IsActive",
                                        "AND -1 <> :Any"}));
    // Two columns with one parameter name cannot be paired.
    EXPECT_THROW(m_query->CreateParams(QStringLiteral("A;B"), QStringLiteral("P")), EListError);
}

TEST_F(TextsTest, ACustomTextThatNamesTheParameterOnlyGetsItsValue)
{
    // The name given here becomes the origin tag in front of the text when it is sent.
    m_query->SelectSQL().Add(*m_query, QStringLiteral("SelectHotel"),
                             QStringLiteral("SELECT * FROM dbo.Guest WHERE HotelNumber = :HotelNumber"));
    m_query->SetAsInteger(QStringLiteral("HotelNumber"), 5);
    m_query->Open();
    // The text already names :HotelNumber, so the value only fills the parameter and no second
    // WHERE line follows.
    EXPECT_EQ(LastLines(), QStringList{"/*TExtQuery.SelectHotel*/SELECT * FROM dbo.Guest WHERE HotelNumber = :HotelNumber"});
    EXPECT_EQ(LastParams(), QStringList{"HotelNumber=5"});
}

TEST_F(TextsTest, CountsAndCataloguesHaveTheirOwnTexts)
{
    // The recorder answers a statement containing this text with one row holding 4, which GetCount
    // must read back.
    Recorder().On(QStringLiteral("COUNT(*)")).Returns({{QStringLiteral("Count"), TFieldType::ftInteger}}, {{Variant(4)}});
    m_query->SetAsInteger(QStringLiteral("HotelNumber"), 5);
    EXPECT_EQ(m_query->GetCount(), 4);
    // The count uses the same criteria as the select, so it counts the rows that the query would
    // return.
    EXPECT_EQ(LastLines(), (QStringList{"/*TExtQuery.SelectCount*/ SELECT COUNT(*) FROM Guest WITH (NOLOCK) ",
                                        "WHERE dbo.Guest.HotelNumber=:HotelNumber"}));

    Recorder().On(QStringLiteral("SysColumns")).Returns({{QStringLiteral("Name"), TFieldType::ftString}}, {});
    TExtQuery catalogue(nullptr, m_state.get());
    // The names are written as literals, so the quote in O'Name has to be doubled to keep the
    // literal from ending early.
    catalogue.SelectFieldExist(QStringLiteral("Guest"), QStringLiteral("O'Name"));
    catalogue.Open();
    EXPECT_EQ(LastLines(), QStringList{"SELECT DISTINCT SysColumns.Name FROM SysColumns WITH(NOLOCK)  INNER JOIN "
                                       "SysObjects WITH(NOLOCK) ON SysColumns.ID = SysObjects.ID WHERE "
                                       "SysObjects.Name = 'Guest' AND SysColumns.Name = 'O''Name'"});
}

// One write: what is set on the closed query, and the lines and parameters it sends.
TEST_F(TextsTest, WritesAreBuiltFromTheColumnValues)
{
    // The calls Insert, Edit and Delete choose the kind of statement, and for Edit their place
    // among the value calls decides what a value means.
    const CriteriaCase cases[] = {
        {"insert, columns in reverse list order",
         [](TExtQuery &q) {
             // Columns are written from the end of the table's list to its start, so HotelNumber
             // precedes LastName although it is set later.
             q.Insert();
             q.SetAsString(QStringLiteral("LastName"), QStringLiteral("Ann"));
             q.SetAsInteger(QStringLiteral("HotelNumber"), 2);
         },
         {"/*TExtQuery.ExecSQLBuild.SQLInsertBuild*/ INSERT INTO dbo.Guest /* WITH (ROWLOCK) */ (HotelNumber,LastName) "
          "VALUES (:HotelNumber,:LastName)"},
         {"HotelNumber=2", "LastName=Ann"}},
        {"update",
         [](TExtQuery &q) {
             // Set before Edit, so it becomes the criterion. The values set after Edit go into the
             // SET list, in table order.
             q.SetAsInteger(QStringLiteral("GuestNumber"), 7);
             q.Edit();
             q.SetAsString(QStringLiteral("LastName"), QStringLiteral("Bo"));
             q.SetAsInteger(QStringLiteral("HotelNumber"), 2);
             q.SetAsString(QStringLiteral("Email"), QStringLiteral("bo@example.org"));
         },
         {"/*TExtQuery.ExecSQLBuild.SQLUpdateBuild*/ UPDATE dbo.Guest SET LastName=:LastName", ",Email=:Email",
          ",HotelNumber=:HotelNumber", "WHERE dbo.Guest.GuestNumber=:GuestNumber"},
         {"LastName=Bo", "Email=bo@example.org", "HotelNumber=2", "GuestNumber=7"}},
        {"update of the criterion column",
         [](TExtQuery &q) {
             q.SetAsInteger(QStringLiteral("HotelNumber"), 1);
             q.Edit();
             // The same column is now both criterion and new value. The criterion's parameter gets
             // the suffix _Old, so 1 still finds the row while 2 is written to it.
             q.SetAsInteger(QStringLiteral("HotelNumber"), 2);
         },
         {"/*TExtQuery.ExecSQLBuild.SQLUpdateBuild*/ UPDATE dbo.Guest SET HotelNumber=:HotelNumber",
          "WHERE dbo.Guest.HotelNumber=:HotelNumber_Old"},
         {"HotelNumber=2", "HotelNumber_Old=1"}},
        {"delete",
         [](TExtQuery &q) {
             q.Delete();
             // A delete has no new values, so a value set after Delete is its criterion.
             q.SetAsInteger(QStringLiteral("GuestNumber"), 7);
         },
         {"/*TExtQuery.ExecSQLBuild*/ DELETE FROM dbo.Guest /* WITH (ROWLOCK)*/", "WHERE dbo.Guest.GuestNumber=:GuestNumber"},
         {"GuestNumber=7"}},
        {"update of a query whose selects leave out the column values",
         [](TExtQuery &q) {
             // This mode keeps column values out of selects, but a write still needs them: without
             // the criterion the UPDATE would cover every row or be refused.
             q.SetSelectMode({TSelectMode::smParam, TSelectMode::smCustom});
             q.SetAsInteger(QStringLiteral("GuestNumber"), 7);
             q.Edit();
             q.SetAsString(QStringLiteral("LastName"), QStringLiteral("Bo"));
         },
         {"/*TExtQuery.ExecSQLBuild.SQLUpdateBuild*/ UPDATE dbo.Guest SET LastName=:LastName",
          "WHERE dbo.Guest.GuestNumber=:GuestNumber"},
         {"LastName=Bo", "GuestNumber=7"}},
        {"delete of a query whose selects leave out the column values",
         [](TExtQuery &q) {
             q.SetSelectMode({TSelectMode::smParam, TSelectMode::smCustom});
             // The DELETE likewise keeps its criterion in this mode.
             q.Delete();
             q.SetAsInteger(QStringLiteral("GuestNumber"), 7);
         },
         {"/*TExtQuery.ExecSQLBuild*/ DELETE FROM dbo.Guest /* WITH (ROWLOCK)*/", "WHERE dbo.Guest.GuestNumber=:GuestNumber"},
         {"GuestNumber=7"}},
        {"delete of every row asked for",
         [](TExtQuery &q) {
             q.Delete();
             // Needed because a delete without a criterion is otherwise refused.
             q.SetWriteAllRows(true);
         },
         {"/*TExtQuery.ExecSQLBuild*/ DELETE FROM dbo.Guest /* WITH (ROWLOCK)*/"},
         {}},
    };
    for (const CriteriaCase &c : cases) {
        SCOPED_TRACE(c.name);
        TExtQuery query(nullptr, m_state.get());
        query.SetTableDef(&m_guest);
        query.Open(); // a SELECT the write must not carry along
        query.Close();
        c.set(query);
        query.ExecSQL(false, true);
        EXPECT_EQ(LastLines(), c.lines);
        EXPECT_EQ(LastParams(), c.params);
        // Mode and text are both cleared, so the next use of the query does not start from the
        // finished write.
        EXPECT_EQ(query.ExecSQLMode(), TExecSQLMode::esqlNone);
        EXPECT_EQ(query.SQL().Count(), 0) << "reset after the statement";
    }
}

TEST_F(TextsTest, AnUpdateOrDeleteWithoutCriteriaIsRefused)
{
    // Taken before the attempts, because the recorder may already hold statements from the
    // fixture's setup.
    const int sent = Recorder().Statements().size();
    m_query->Delete();
    EXPECT_THROW(m_query->ExecSQL(false, true), EOrvantaException);
    m_query->Edit();
    // Set after Edit, so it is a new value and not a criterion; the UPDATE would change every row.
    m_query->SetAsInteger(QStringLiteral("HotelNumber"), 2);
    try {
        m_query->ExecSQL();
        ADD_FAILURE() << "an UPDATE of every row ran";
    } catch (const EOrvantaException &e) {
        // The message names the statement kind, the table and the call that lifts the refusal.
        EXPECT_EQ(e.Message(), QStringLiteral("TExtQuery.ExecSQL: UPDATE of every row of Guest refused: no criterion is "
                                              "set (SetWriteAllRows allows it)."));
    }
    EXPECT_EQ(Recorder().Statements().size(), sent) << "nothing was sent";
    // A refused write leaves its mode as well, so a later use does not try the same statement
    // again.
    EXPECT_EQ(m_query->ExecSQLMode(), TExecSQLMode::esqlNone);
}

} // namespace
