// Text comparison under the collation wherever T-SQL compares text, the refusals of
// empty lists, and deep or long input: the text the system sends, the SQLite text it
// becomes, and its result on a real database file next to the result SQL Server gives
// under the database's default collation (case-insensitive, accent-sensitive, trailing
// blanks ignored).
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"

namespace {

// Runs T-SQL through the embedded database and checks both the SQLite text it becomes and the rows
// it returns. A fresh connection is filled with two small tables whose texts differ from each
// other in letter case or trailing blanks, so a byte comparison and a collated one give different
// row counts. The tests walk arrays of cases and read results through Rows, which flattens a
// result into one line of text. Refusal tests call the same Rows and look at the ESqlError it lets
// through. Nothing after the setup writes to the tables, so the expected values rest on exactly
// these inserted rows.
class CollationBridgeTest : public EmbeddedDatabaseFixture
{
protected:
    // Googletest runs this before each test on a new fixture object. Changing, adding or removing
    // a row here shifts counts and Id lists throughout the case arrays below.
    void SetUp() override
    {
        m_connection = Open();
        // There is no key and no index, which the join test relies on. Note and Code allow Null so
        // that ISNULL and COALESCE have something to replace.
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE Guest (Id int NOT NULL, Name nvarchar(40) NOT NULL, Note varchar(40) NULL, Code varchar(10) NULL)"));
        // The join partner for Guest.Code and Guest.Note, declared without a length in common with
        // either of them.
        m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Color (Name varchar(20) NULL)"));
        // Rows 1 and 2 hold the same name under the collation: they differ in the case of a
        // non-ASCII letter, in the case of the rest, and in one trailing blank. Folding only ASCII
        // letters would keep them apart.
        m_connection->ExecuteDirect(QStringLiteral(
            "INSERT INTO Guest (Id, Name, Note, Code) VALUES (1, N'Æble', NULL, 'GREEN')"));
        m_connection->ExecuteDirect(QStringLiteral(
            "INSERT INTO Guest (Id, Name, Note, Code) VALUES (2, N'æBLE ', 'green ', 'x')"));
        // Rows 3 and 4 differ in case only, so the case-sensitive comparison with 'bob' finds row
        // 4 alone while the default collation finds both.
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Guest (Id, Name, Note, Code) VALUES (3, 'Bob', 'Green', 'Y')"));
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Guest (Id, Name, Note, Code) VALUES (4, 'bob', NULL, 'blue')"));
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Color (Name) VALUES ('green')"));
        // The trailing blank makes this text longer than the 'blue' in Guest.Code that it has to
        // meet in a join.
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Color (Name) VALUES ('BLUE ')"));
    }

    // Every row, its cells joined by ',' and the rows by '|'.
    QString Rows(const QString &text, const QString &parameter = {})
    {
        // Prepare and Execute let an ESqlError pass to the caller; the refusal tests depend on
        // that.
        const auto statement = m_connection->Prepare(text);
        // The test is for a null QString, not an empty one, so an empty text would still be bound.
        // The name is given without the colon that marks :p in the statement.
        if (!parameter.isNull())
            statement->Bind(QStringLiteral("p"), Variant(parameter));
        SqlRowSet rows;
        statement->Execute(&rows);
        QStringList shown;
        for (const auto &row : rows.rows) {
            QStringList cells;
            // Null gets a visible mark of its own, since an empty cell would otherwise read the
            // same as an empty text.
            for (const Variant &cell : row)
                cells << (cell.IsNull() ? QStringLiteral("<null>") : VarToStr(cell));
            shown << cells.join(u',');
        }
        // A result without rows gives an empty text, the same as a single row with one empty cell.
        // Cases that count therefore select COUNT(*), which yields "0" and cannot be confused with
        // no row at all.
        return shown.join(u'|');
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

// One comparison in three forms, checked by a single loop. Members are filled by position, so
// their order must match the initializers below.
struct ComparisonCase {
    // Shown in the trace of a failing case; it has no part in the check itself.
    const char *construct;
    const char *input;
    // Compared character for character, including blanks the translation keeps or adds, such as
    // the one after "MIN(".
    const char *translated;
    const char *sqlServer; // the rows SQL Server returns
    // Stays null for a case without :p, which tells the loop to bind nothing.
    const char *parameter = nullptr; // the value of :p
};

// SQLite prefers an explicit COLLATE to a column's own collation, and compares bytes when it has
// neither. So a comparison with a plain column stays unchanged, while one between computed values
// or literals gets COLLATE UNICODE_CI on its left operand; IN and CASE take the collation from
// there too. A COLLATE already in the T-SQL is mapped instead, and no second one is added. Where
// an unaliased column of a DISTINCT or UNION gains a COLLATE, an AS with the old expression text
// keeps its name. Numeric expressions get none.
const ComparisonCase Comparisons[] = {
    {"= column and literal (the column's collation, unchanged)", "SELECT Id FROM Guest WHERE Name = 'ÆBLE' ORDER BY Id",
     "SELECT Id FROM \"Guest\" WHERE Name = 'ÆBLE' ORDER BY Id", "1|2"},
    {"= column and parameter (unchanged)", "SELECT Id FROM Guest WHERE Name = :p ORDER BY Id",
     "SELECT Id FROM \"Guest\" WHERE Name = ?1 ORDER BY Id", "1|2", "æble"},
    {"= function result and literal", "SELECT Id FROM Guest WHERE ISNULL(Note, '') = 'GREEN' ORDER BY Id",
     "SELECT Id FROM \"Guest\" WHERE ifnull(Note, '') COLLATE UNICODE_CI = 'GREEN' ORDER BY Id", "2|3"},
    {"= a literal at the end of the text, blanks after it", "SELECT COUNT(*) FROM Guest WHERE COALESCE(Note, '') = 'green'  \n",
     "SELECT COUNT(*) FROM \"Guest\" WHERE COALESCE(Note, '') COLLATE UNICODE_CI = 'green'  \n", "2"},
    {"= two literals", "SELECT CASE WHEN 'abc' = 'ABC  ' THEN 1 ELSE 0 END",
     "SELECT CASE WHEN 'abc' COLLATE UNICODE_CI = 'ABC  ' THEN 1 ELSE 0 END", "1"},
    {"= parameter and literal, non-ASCII", "SELECT CASE WHEN :p = N'æBLE ' THEN 1 ELSE 0 END",
     "SELECT CASE WHEN ?1 COLLATE UNICODE_CI = 'æBLE ' THEN 1 ELSE 0 END", "1", "Æble"},
    {"= LOWER and a literal, non-ASCII", "SELECT Id FROM Guest WHERE LOWER(Name) = N'ÆBLE' ORDER BY Id",
     "SELECT Id FROM \"Guest\" WHERE LOWER(Name) COLLATE UNICODE_CI = 'ÆBLE' ORDER BY Id", "1|2"},
    {"<> RTRIM", "SELECT COUNT(*) FROM Guest WHERE RTRIM(Name) <> 'BOB'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE RTRIM(Name) COLLATE UNICODE_CI <> 'BOB'", "2"},
    {"< LOWER", "SELECT COUNT(*) FROM Guest WHERE LOWER(Code) < 'H'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE LOWER(Code) COLLATE UNICODE_CI < 'H'", "2"},
    {"> LOWER", "SELECT COUNT(*) FROM Guest WHERE LOWER(Code) > 'X'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE LOWER(Code) COLLATE UNICODE_CI > 'X'", "1"},
    {"<= LTRIM", "SELECT COUNT(*) FROM Guest WHERE LTRIM(Code) <= 'X'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE LTRIM(Code) COLLATE UNICODE_CI <= 'X'", "3"},
    {">= SUBSTRING", "SELECT COUNT(*) FROM Guest WHERE SUBSTRING(Code, 1, 10) >= 'y'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE orv_substring(Code, 1, 10) COLLATE UNICODE_CI >= 'y'", "1"},
    {"!< and !>", "SELECT COUNT(*) FROM Guest WHERE UPPER(Code) !< 'x' AND UPPER(Code) !> 'x'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE UPPER(Code) COLLATE UNICODE_CI >= 'x' AND UPPER(Code) COLLATE UNICODE_CI <= 'x'", "1"},
    {"BETWEEN LEFT", "SELECT COUNT(*) FROM Guest WHERE LEFT(Code, 10) BETWEEN 'a' AND 'H'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE orv_left(Code, 10) COLLATE UNICODE_CI BETWEEN 'a' AND 'H'", "2"},
    {"NOT BETWEEN RIGHT", "SELECT COUNT(*) FROM Guest WHERE RIGHT(Code, 10) NOT BETWEEN 'a' AND 'H'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE orv_right(Code, 10) COLLATE UNICODE_CI NOT BETWEEN 'a' AND 'H'", "2"},
    {"IN a list", "SELECT COUNT(*) FROM Guest WHERE UPPER(Name) IN ('bob', 'x')",
     "SELECT COUNT(*) FROM \"Guest\" WHERE UPPER(Name) COLLATE UNICODE_CI IN ('bob', 'x')", "2"},
    {"IN a subquery", "SELECT COUNT(*) FROM Guest WHERE REPLACE(Name, 'x', 'y') IN (SELECT 'BOB  ')",
     "SELECT COUNT(*) FROM \"Guest\" WHERE REPLACE(Name, 'x', 'y') COLLATE UNICODE_CI IN (SELECT 'BOB  ')", "2"},
    {"NOT IN", "SELECT COUNT(*) FROM Guest WHERE LOWER(Name) NOT IN (N'ÆBLE', 'BOB')",
     "SELECT COUNT(*) FROM \"Guest\" WHERE LOWER(Name) COLLATE UNICODE_CI NOT IN ('ÆBLE', 'BOB')", "0"},
    {"simple CASE", "SELECT CASE ISNULL(Note, '') WHEN 'GREEN' THEN 'g' ELSE '-' END FROM Guest ORDER BY Id",
     "SELECT CASE ifnull(Note, '') COLLATE UNICODE_CI WHEN 'GREEN' THEN 'g' ELSE '-' END FROM \"Guest\" ORDER BY Id", "-|g|g|-"},
    {"searched CASE over string +", "SELECT CASE WHEN Code + '' = 'green' THEN 1 ELSE 0 END FROM Guest ORDER BY Id",
     "SELECT CASE WHEN orv_add(Code, '') COLLATE UNICODE_CI = 'green' THEN 1 ELSE 0 END FROM \"Guest\" ORDER BY Id", "1|0|0|0"},
    {"a CASE result compared", "SELECT COUNT(*) FROM Guest WHERE CASE WHEN Id > 2 THEN Name ELSE Code END = 'BOB'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE CASE WHEN orv_text_int('Guest', 'Id', Id) > 2 THEN Name ELSE Code END COLLATE UNICODE_CI = 'BOB'", "2"},
    {"COALESCE", "SELECT Id FROM Guest WHERE COALESCE(Note, Code) = 'Blue' ORDER BY Id",
     "SELECT Id FROM \"Guest\" WHERE COALESCE(Note, Code) COLLATE UNICODE_CI = 'Blue' ORDER BY Id", "4"},
    {"CAST to a text type", "SELECT Id FROM Guest WHERE CAST(Code AS varchar(10)) = 'Blue '",
     "SELECT Id FROM \"Guest\" WHERE orv_convert('varchar(10)',orv_money_text(Code , 'Guest', 'Code')) COLLATE UNICODE_CI = 'Blue '", "4"},
    {"CONVERT to a text type", "SELECT Id FROM Guest WHERE CONVERT(varchar(10), Code) = 'BLUE'",
     "SELECT Id FROM \"Guest\" WHERE orv_convert('varchar(10)',orv_money_text( Code, 'Guest', 'Code')) COLLATE UNICODE_CI = 'BLUE'", "4"},
    {"a subquery result", "SELECT Id FROM Guest WHERE (SELECT MAX(g.Code) FROM Guest g WHERE g.Id = Guest.Id) = 'X'",
     "SELECT Id FROM \"Guest\" WHERE (SELECT MAX(g.Code) FROM \"Guest\" \"g\" WHERE g.Id = Guest.Id) COLLATE UNICODE_CI = 'X'", "2"},
    {"a literal on the left of a column", "SELECT COUNT(*) FROM Guest WHERE 'BOB' = Name",
     "SELECT COUNT(*) FROM \"Guest\" WHERE 'BOB' = Name", "2"},
    {"a join on function results",
     "SELECT g.Id FROM Guest g INNER JOIN Color c ON RTRIM(c.Name) = UPPER(g.Code) ORDER BY g.Id",
     "SELECT g.Id FROM \"Guest\" \"g\" INNER JOIN \"Color\" \"c\" ON RTRIM(c.Name) COLLATE UNICODE_CI = UPPER(g.Code) ORDER BY g.Id", "1|4"},
    {"DISTINCT", "SELECT COUNT(*) FROM (SELECT DISTINCT ISNULL(Note, 'NONE') AS N FROM Guest) d",
     "SELECT COUNT(*) FROM (SELECT DISTINCT ifnull(Note, 'NONE') COLLATE UNICODE_CI AS N FROM \"Guest\") \"d\"", "2"},
    {"DISTINCT keeps the name of an unaliased column", "SELECT DISTINCT UPPER(Name) FROM Guest",
     "SELECT DISTINCT UPPER(Name) COLLATE UNICODE_CI AS \"UPPER(Name)\" FROM \"Guest\"", "ÆBLE|BOB"},
    {"a derived table's expression column", "SELECT d.Id FROM (SELECT Id, Code + '' AS C FROM Guest) d WHERE d.C = 'BLUE'",
     "SELECT d.Id FROM (SELECT Id, orv_add(Code, '') COLLATE UNICODE_CI AS C FROM \"Guest\") \"d\" WHERE d.C = 'BLUE'", "4"},
    {"GROUP BY", "SELECT COUNT(*) FROM (SELECT UPPER(Name) AS N FROM Guest GROUP BY UPPER(Name)) g",
     "SELECT COUNT(*) FROM (SELECT UPPER(Name) COLLATE UNICODE_CI AS N FROM \"Guest\" GROUP BY UPPER(Name) COLLATE UNICODE_CI) \"g\"", "2"},
    {"MIN", "SELECT MIN(Code + '') FROM Guest", "SELECT MIN( orv_add(Code, '') COLLATE UNICODE_CI) FROM \"Guest\"", "blue"},
    {"MAX", "SELECT MAX(ISNULL(Code, '')) FROM Guest", "SELECT MAX(ifnull(Code, '') COLLATE UNICODE_CI) FROM \"Guest\"", "Y"},
    {"COUNT(DISTINCT)", "SELECT COUNT(DISTINCT ISNULL(Note, Code)) FROM Guest",
     "SELECT COUNT(DISTINCT ifnull(Note, Code) COLLATE UNICODE_CI) FROM \"Guest\"", "2"},
    {"UNION removes duplicates under the collation", "SELECT COUNT(*) FROM (SELECT LOWER(Name) AS N FROM Guest UNION SELECT 'BOB') u",
     "SELECT COUNT(*) FROM (SELECT LOWER(Name) COLLATE UNICODE_CI AS N FROM \"Guest\" UNION SELECT 'BOB' COLLATE UNICODE_CI AS \"'BOB'\") \"u\"", "2"},
    {"UNION ALL keeps them", "SELECT COUNT(*) FROM (SELECT LOWER(Name) AS N FROM Guest UNION ALL SELECT 'BOB') u",
     "SELECT COUNT(*) FROM (SELECT LOWER(Name) COLLATE UNICODE_CI AS N FROM \"Guest\" UNION ALL SELECT 'BOB' COLLATE UNICODE_CI AS \"'BOB'\") \"u\"", "5"},
    {"ORDER BY an expression", "SELECT Code FROM Guest ORDER BY Code + ''",
     "SELECT Code FROM \"Guest\" ORDER BY orv_add(Code, '') COLLATE UNICODE_CI", "blue|GREEN|x|Y"},
    {"ORDER BY the alias of an expression", "SELECT Code + '' AS C FROM Guest ORDER BY C DESC",
     "SELECT orv_add(Code, '') AS C FROM \"Guest\" ORDER BY C COLLATE UNICODE_CI DESC", "Y|x|GREEN|blue"},
    {"ORDER BY the number of an expression", "SELECT Id, ISNULL(Code, '') FROM Guest ORDER BY 2",
     "SELECT Id, ifnull(Code, '') FROM \"Guest\" ORDER BY 2 COLLATE UNICODE_CI", "4,blue|1,GREEN|2,x|3,Y"},
    {"ORDER BY a column (unchanged)", "SELECT Code FROM Guest ORDER BY Code", "SELECT Code FROM \"Guest\" ORDER BY Code",
     "blue|GREEN|x|Y"},
    {"explicit case-sensitive COLLATE", "SELECT Id FROM Guest WHERE Name = 'bob' COLLATE Latin1_General_CS_AS",
     "SELECT Id FROM \"Guest\" WHERE Name = 'bob' COLLATE UNICODE_CS", "4"},
    {"explicit case-sensitive COLLATE ignores trailing blanks", "SELECT COUNT(*) FROM Guest WHERE Name COLLATE Latin1_General_CS_AS = N'æBLE'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE Name COLLATE UNICODE_CS = 'æBLE'", "1"},
    {"explicit case-insensitive COLLATE", "SELECT COUNT(*) FROM Guest WHERE ISNULL(Note, '') COLLATE SQL_Latin1_General_CP1_CI_AS = 'GREEN'",
     "SELECT COUNT(*) FROM \"Guest\" WHERE ifnull(Note, '') COLLATE UNICODE_CI = 'GREEN'", "2"},
    {"COLLATE DATABASE_DEFAULT", "SELECT COUNT(*) FROM Guest WHERE Code + '' = 'blue' COLLATE DATABASE_DEFAULT",
     "SELECT COUNT(*) FROM \"Guest\" WHERE orv_add(Code, '') = 'blue' COLLATE UNICODE_CI", "1"},
    {"a number compares as a number", "SELECT COUNT(*) FROM Guest WHERE ISNULL(Id, 0) = 2 OR Id + 0 IN (3, 4)",
     "SELECT COUNT(*) FROM \"Guest\" WHERE ifnull(Id, 0) = 2 OR orv_add(Id, 0) IN (3, 4)", "3"},
    {"a stored date compares as before", "SELECT CASE WHEN ISNULL(NULL, '2026-01-02 00:00:00.000') > '2026-01-01 23:59:59.997' THEN 1 ELSE 0 END",
     "SELECT CASE WHEN ifnull(NULL, '2026-01-02 00:00:00.000') COLLATE UNICODE_CI > '2026-01-01 23:59:59.997' THEN 1 ELSE 0 END", "1"},
    {"binary values compare as bytes", "SELECT CASE WHEN ISNULL(NULL, 0x41) = 0x61 THEN 1 ELSE 0 END",
     "SELECT CASE WHEN ifnull(NULL, X'41') COLLATE UNICODE_CI = X'61' THEN 1 ELSE 0 END", "0"},
};

// EXPECT lets the remaining cases run after a mismatch, but an exception out of Rows ends the
// whole test at that case.
TEST_F(CollationBridgeTest, TextComparesUnderTheCollationWhateverTheOperands)
{
    for (const ComparisonCase &c : Comparisons) {
        SCOPED_TRACE(c.construct);
        // The case texts hold non-ASCII letters as UTF-8, so they are decoded explicitly.
        const QString input = QString::fromUtf8(c.input);
        // Checks the text apart from the result, because a wrong translation can still return the
        // right rows on so little data.
        EXPECT_EQ(Translated(input), QString::fromUtf8(c.translated));
        // For ISNULL(Note, '') = 'GREEN', rows 1 and 4 turn into empty texts, while 'green ' in
        // row 2 and 'Green' in row 3 match, giving "2|3". With UNION, the four lowered names and
        // 'BOB' fall into two groups, giving "2"; UNION ALL keeps all five.
        EXPECT_EQ(Rows(input, c.parameter ? QString::fromUtf8(c.parameter) : QString()), QString::fromUtf8(c.sqlServer));
    }
}

// The first two cases swap the order of the tables and must agree. GREEN meets 'green' and 'blue'
// meets 'BLUE ', so Ids 1 and 4 remain.
TEST_F(CollationBridgeTest, JoinsMatchTextsThatDifferInLengthOnly)
{
    // Neither table has an index, so SQLite builds an automatic one for the join: texts
    // equal under the collation but of different lengths (trailing blanks) must still meet,
    // whichever side is scanned.
    const struct {
        const char *text;
        // Stored texts come back as inserted, hence the trailing blank in "BLUE ": the collation
        // affects matching, not the value returned. In the LEFT JOIN case the Null notes of rows 1
        // and 4 match nothing, and those are the Ids that remain.
        const char *rows;
    } cases[] = {
        {"SELECT G.Id, C.Name FROM Guest G INNER JOIN Color C ON C.Name = G.Code ORDER BY G.Id", "1,green|4,BLUE "},
        {"SELECT G.Id, C.Name FROM Color C INNER JOIN Guest G ON G.Code = C.Name ORDER BY G.Id", "1,green|4,BLUE "},
        {"SELECT G.Id FROM Guest G LEFT JOIN Color C ON G.Note = C.Name WHERE C.Name IS NULL ORDER BY G.Id", "1|4"},
        {"SELECT C.Name FROM Color C WHERE NOT EXISTS (SELECT * FROM Guest G WHERE G.Note = C.Name)", "BLUE "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Only the rows are checked here, since how the two sides meet matters and not how the
        // statement is written.
        EXPECT_EQ(Rows(QString::fromUtf8(c.text)), QString::fromUtf8(c.rows));
    }
}

// SQLite names an unaliased column after its expression text, so a COLLATE added for DISTINCT
// would show up in the name that callers look up.
TEST_F(CollationBridgeTest, ColumnNamesStayAsBefore)
{
    // In a select list, 'X' = LOWER(Code) is T-SQL's way of giving the alias X, not a comparison,
    // so the third column must be called X. The others cover an expression without an alias, an
    // alias with AS and a plain column.
    const auto statement = m_connection->Prepare(QStringLiteral(
        "SELECT DISTINCT UPPER(Name), Code + '' AS Joined, 'X' = LOWER(Code), Id FROM Guest"));
    SqlRowSet rows;
    statement->Execute(&rows);
    QStringList names;
    // Names are read from the result's column descriptions; the values of the rows play no part.
    for (const SqlColumn &column : rows.columns)
        names << column.name;
    EXPECT_EQ(names.join(u','), QStringLiteral("UPPER(Name),Joined,X,Id"));
}

// A statement that must fail, with the error number and text it has to fail with.
struct RefusalCase {
    const char *construct;
    const char *input;
    // 102 is SQL Server's own syntax error. 40000 goes with the messages that say what the
    // embedded database does not support.
    int native;
    const char *message; // the start of the message
};

// Builds the long inputs from a repeated piece. A count of zero or less gives an empty text, and a
// chain of n terms needs n - 1 repeats after its first term.
std::string Repeated(const char *part, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

TEST_F(CollationBridgeTest, RefusesWhatItCannotCompare)
{
    // SQLite itself accepts an empty IN list, so the refusal has to come from the bridge. The
    // second case puts a comment between the parentheses: a list is empty when it holds no value,
    // not only when the parentheses touch.
    const RefusalCase cases[] = {
        {"empty IN list", "SELECT Id FROM Guest WHERE Id IN ()", 102, "Incorrect syntax near ')'."},
        {"empty NOT IN list", "SELECT Id FROM Guest WHERE Name NOT IN ( /* none */ )", 102, "Incorrect syntax near ')'."},
        {"accent-insensitive collation", "SELECT Id FROM Guest WHERE Name = 'x' COLLATE Latin1_General_CI_AI", 40000,
         "The embedded database does not support the collation 'Latin1_General_CI_AI'"},
        {"binary collation", "SELECT Id FROM Guest ORDER BY Name COLLATE Latin1_General_BIN", 40000,
         "The embedded database does not support the collation 'Latin1_General_BIN'"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.construct);
        try {
            // The result is dropped; reaching the next line is already the failure.
            Rows(QString::fromUtf8(c.input));
            // Records the failure without leaving the loop, so the later cases still run.
            ADD_FAILURE() << "not refused";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), c.native);
            // Only the start is compared, which leaves room for further text after the collation's
            // name.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << e.Message().toStdString();
            // The error must report that the statement was turned down before execution.
            EXPECT_FALSE(e.ReachedServer());
        }
    }
}

// Long and deep input is translated or refused, never a crash; SQLite never gets what it
// cannot parse.
TEST_F(CollationBridgeTest, DeepAndLongInput)
{
    // The full text of error 191, compared whole below.
    const QString nestedTooDeeply = QStringLiteral(
        "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.");
    // The input is a std::string because the texts are assembled at run time and reach several
    // hundred thousand characters.
    struct DeepCase {
        const char *construct;
        std::string input;
        int native;              // 0: runs
        const char *result = ""; // when it runs
    };
    // Several constructs appear on both sides of their limit: 10 nested CASE run and 11 are
    // refused, 32 parentheses run and 20 000 are refused. The running cases also prove the value:
    // 800 OR terms still find only row 2, so the count is 1, and 0 followed by 19 times "+ 1"
    // gives 19. The 16 000 nested CASE expect 125, not 191, so the CASE limit must be reported
    // ahead of the general depth limit.
    const DeepCase cases[] = {
        {"50 000 OR terms", "SELECT COUNT(*) FROM Guest WHERE Id = 0" + Repeated(" OR Id = 2", 49999), 191},
        {"800 OR terms", "SELECT COUNT(*) FROM Guest WHERE Id = 0" + Repeated(" OR Id = 2", 799), 0, "1"},
        {"20 000 nested parentheses", "SELECT " + Repeated("(", 20000) + "1" + Repeated(")", 20000), 191},
        {"32 nested parentheses", "SELECT " + Repeated("(", 32) + "1" + Repeated(")", 32), 0, "1"},
        {"16 000 nested CASE", "SELECT " + Repeated("CASE WHEN 1 = 1 THEN ", 16000) + "1" + Repeated(" END", 16000), 125},
        {"11 nested CASE", "SELECT " + Repeated("CASE WHEN 1 = 1 THEN ", 11) + "1" + Repeated(" END", 11), 125},
        {"10 nested CASE", "SELECT " + Repeated("CASE WHEN 1 = 1 THEN ", 10) + "1" + Repeated(" END", 10), 0, "1"},
        {"a 100 000-term + chain", "SELECT 0" + Repeated(" + 1", 99999), 191},
        {"a 20-term + chain", "SELECT 0" + Repeated(" + 1", 19), 0, "19"},
        {"32 nested calls (SQLite's parser stack)", "SELECT " + Repeated("ABS(", 32) + "1" + Repeated(")", 32), 191},
        {"40 nested IF", Repeated("IF 1 = 1 ", 40) + "SELECT 1", 191},
        {"600 SELECTs in a UNION", "SELECT 1" + Repeated(" UNION SELECT 1", 599), 40000},
    };
    // The trace carries the construct's short name, since printing the input would bury the
    // message.
    for (const DeepCase &c : cases) {
        SCOPED_TRACE(c.construct);
        try {
            const QString result = Rows(QString::fromStdString(c.input));
            // Reached when the statement ran, so a case that expects an error number fails here.
            EXPECT_EQ(c.native, 0) << "not refused";
            EXPECT_EQ(result, QString::fromUtf8(c.result));
        } catch (const ESqlError &e) {
            // A case that should have run has 0 here and fails with the message of the error that
            // stopped it.
            EXPECT_EQ(e.NativeError(), c.native) << e.Message().toStdString();
            // The message is checked for 191 and 125 only; for the UNION of 600 SELECTs the number
            // alone counts.
            if (c.native == 191) {
                EXPECT_EQ(e.Message(), nestedTooDeeply);
            } else if (c.native == 125) {
                EXPECT_EQ(e.Message(), QStringLiteral("Case expressions may only be nested to level 10."));
            }
        }
    }
}

} // namespace
