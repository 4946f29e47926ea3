// T-SQL's built-in functions on the embedded database: the text the system sends, the
// SQLite text it becomes, and its result on a real database file next to the result SQL
// Server documents; CONVERT between text and dates in each style; the refusals.
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/sqlite/SqliteUserFunctions.h"

namespace {

// Feeds single T-SQL expressions to the embedded database and compares the first value returned
// with the one expected of SQL Server. Run turns both a value and an ESqlError into text, so
// conversions that succeed and conversions that fail can share one array. Tests that need more of
// an error than its number and message, such as whether it reached the server, call the connection
// directly and catch it themselves. User functions are registered through static calls and not on
// the connection, so the test that adds them also has to remove them.
class FunctionsTest : public EmbeddedDatabaseFixture
{
protected:
    // Runs before each test, so the cases can address the rows by Id 1 and 2.
    void SetUp() override
    {
        m_connection = Open();
        // Mail is used for texts cut at a found position, Name for trailing blanks and Arrival for
        // the date functions and styles.
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE Stay (Id int NOT NULL, Arrival datetime NULL, Name varchar(20) NULL, Note nvarchar(20) NULL, Mail varchar(50) NULL)"));
        // The values are picked for their edges. The two blanks after 'ab' make LEN give 2 and
        // RIGHT(Name, 3) give 'b  '. The time has an hour below ten and milliseconds that are not
        // zero, so padding and fractions show in the converted texts.
        m_connection->ExecuteDirect(QStringLiteral(
            "INSERT INTO Stay (Id, Arrival, Name, Note, Mail) VALUES (1, '2026-03-14 09:26:53.590', 'ab  ', N'ab', 'bob@example.com')"));
        // The time falls on a whole second, which is what makes style 126 leave out the fraction:
        // 2026-01-31T10:00:00.
        m_connection->ExecuteDirect(QStringLiteral(
            "INSERT INTO Stay (Id, Arrival, Name, Note, Mail) VALUES (2, '2026-01-31 10:00:00.000', NULL, NULL, NULL)"));
    }

    // The first value of the first row, or the error's number and text.
    QString Run(const char *text)
    {
        try {
            // Scalar takes the connection by reference and Shown turns the value into the text the
            // arrays hold, with "<null>" for Null.
            return Shown(Scalar(*m_connection, QString::fromUtf8(text)));
        } catch (const ESqlError &e) {
            // The message is inserted last, so a percent sign followed by a digit inside it is not
            // taken for a place to fill.
            return QStringLiteral("error %1: %2").arg(e.NativeError()).arg(e.Message());
        }
    }

    // Opened anew in SetUp, so no test sees a connection another one has used.
    std::unique_ptr<SqliteConnection> m_connection;
};

// One expression with its translation and its value, filled by position in the array below.
struct FunctionCase {
    const char *input;
    // Operators and names change where SQLite's meaning differs: + becomes orv_add because
    // SQLite's + only adds numbers, and a date part such as year becomes the text 'year' because
    // SQLite would read the bare word as a column. DATALENGTH gets a second argument, 1 for
    // Unicode text and 0 otherwise.
    const char *translated;
    const char *result; // SQL Server's result; "<null>" for Null
};

// Each function at its edges. Results are SQL Server's (numbers shown without trailing
// decimal zeros: ROUND(748.58, -1) is 750.00 there).
const FunctionCase Functions[] = {
    // SUBSTRING: the length counts from the start position, also before the text.
    {"SELECT SUBSTRING('abcdef', 2, 3)", "SELECT orv_substring('abcdef', 2, 3)", "bcd"},
    {"SELECT SUBSTRING('abcdef', -1, 3)", "SELECT orv_substring('abcdef', -1, 3)", "a"},
    {"SELECT SUBSTRING('abcdef', 0, 3)", "SELECT orv_substring('abcdef', 0, 3)", "ab"},
    {"SELECT SUBSTRING('abcdef', 5, 10)", "SELECT orv_substring('abcdef', 5, 10)", "ef"},
    {"SELECT SUBSTRING('abcdef', 10, 2)", "SELECT orv_substring('abcdef', 10, 2)", ""},
    {"SELECT SUBSTRING('abcdef', 2, 0)", "SELECT orv_substring('abcdef', 2, 0)", ""},
    {"SELECT SUBSTRING(NULL, 1, 2)", "SELECT orv_substring(NULL, 1, 2)", "<null>"},
    {"SELECT SUBSTRING('abc', NULL, 2)", "SELECT orv_substring('abc', NULL, 2)", "<null>"},
    {"SELECT CAST(SUBSTRING('15.0.2000.5', 0, CHARINDEX('.', '15.0.2000.5')) AS INT)",
     "SELECT orv_convert('int',orv_substring('15.0.2000.5', 0, CHARINDEX('.', '15.0.2000.5')) )", "15"},
    {"SELECT SUBSTRING(Mail, CHARINDEX('@', Mail, 1) + 1, LEN(Mail)) FROM Stay WHERE Id = 1",
     "SELECT orv_substring(Mail, orv_add(CHARINDEX('@', Mail, 1), 1), LEN(Mail)) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "example.com"},
    // LEFT and RIGHT
    {"SELECT LEFT('abc', 0)", "SELECT orv_left('abc', 0)", ""},
    {"SELECT LEFT('abc', 5)", "SELECT orv_left('abc', 5)", "abc"},
    {"SELECT LEFT(NULL, 2)", "SELECT orv_left(NULL, 2)", "<null>"},
    {"SELECT RIGHT('abc', 5)", "SELECT orv_right('abc', 5)", "abc"},
    {"SELECT RIGHT('abc', 0)", "SELECT orv_right('abc', 0)", ""},
    {"SELECT LEFT('abc', NULL)", "SELECT orv_left('abc', NULL)", "<null>"},
    {"SELECT '[' + RIGHT(Name, 3) + ']' FROM Stay WHERE Id = 1", "SELECT orv_add(orv_add('[', orv_right(Name, 3)), ']') FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "[b  ]"},
    // LEN ignores trailing blanks only; DATALENGTH counts bytes, two per character of Unicode text.
    {"SELECT LEN(Name) FROM Stay WHERE Id = 1", "SELECT LEN(Name) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "2"},
    {"SELECT LEN('  ab')", "SELECT LEN('  ab')", "4"},
    {"SELECT LEN('')", "SELECT LEN('')", "0"},
    {"SELECT LEN(NULL)", "SELECT LEN(NULL)", "<null>"},
    {"SELECT LEN(12345)", "SELECT LEN(12345)", "5"},
    {"SELECT DATALENGTH('ab  ')", "SELECT orv_datalength('ab  ', 0)", "4"},
    {"SELECT DATALENGTH(N'ab  ')", "SELECT orv_datalength('ab  ', 1)", "8"},
    {"SELECT DATALENGTH(CAST('abc' AS nvarchar(10)))", "SELECT orv_datalength(orv_convert('nvarchar(10)','abc' ), 1)", "6"},
    {"SELECT DATALENGTH(CONVERT(varchar(10), N'abc'))", "SELECT orv_datalength(orv_convert('varchar(10)', 'abc'), 0)", "3"},
    {"SELECT DATALENGTH(CONVERT(varchar(10), NULL))", "SELECT orv_datalength(orv_convert('varchar(10)', NULL), 0)", "<null>"},
    // CHARINDEX: case-insensitive, from a start (below 1 counts as 1)
    {"SELECT CHARINDEX('b', 'abcabc', 3)", "SELECT CHARINDEX('b', 'abcabc', 3)", "5"},
    {"SELECT CHARINDEX('B', 'abc')", "SELECT CHARINDEX('B', 'abc')", "2"},
    {"SELECT CHARINDEX('b', 'abc', -5)", "SELECT CHARINDEX('b', 'abc', -5)", "2"},
    {"SELECT CHARINDEX('z', 'abc')", "SELECT CHARINDEX('z', 'abc')", "0"},
    {"SELECT CHARINDEX(NULL, 'abc')", "SELECT CHARINDEX(NULL, 'abc')", "<null>"},
    // REPLACE without regard to case
    {"SELECT REPLACE('aBcabc', 'b', 'x')", "SELECT REPLACE('aBcabc', 'b', 'x')", "axcaxc"},
    {"SELECT REPLACE(' 12 34 ', ' ', '')", "SELECT REPLACE(' 12 34 ', ' ', '')", "1234"},
    {"SELECT REPLACE('abc', NULL, 'x')", "SELECT REPLACE('abc', NULL, 'x')", "<null>"},
    // ROUND: half away from zero, a negative length left of the point, a third argument truncates.
    {"SELECT ROUND(748.58, -1)", "SELECT orv_round(748.58, -1)", "750"},
    {"SELECT ROUND(748.58, -2)", "SELECT orv_round(748.58, -2)", "700"},
    {"SELECT ROUND(748.58, -4)", "SELECT orv_round(748.58, -4)", "0"},
    {"SELECT ROUND(123.4545, 2)", "SELECT orv_round(123.4545, 2)", "123.45"},
    {"SELECT ROUND(2.675, 2)", "SELECT orv_round(2.675, 2)", "2.68"},
    {"SELECT ROUND(150.75, 0)", "SELECT orv_round(150.75, 0)", "151"},
    {"SELECT ROUND(150.75, 0, 1)", "SELECT orv_round(150.75, 0, 1)", "150"},
    {"SELECT ROUND(-150.75, 0, 1)", "SELECT orv_round(-150.75, 0, 1)", "-150"},
    {"SELECT ROUND(1250, -2)", "SELECT orv_round(1250, -2)", "1300"},
    {"SELECT ROUND(-1250, -2)", "SELECT orv_round(-1250, -2)", "-1300"},
    {"SELECT ROUND(1259, -2, 1)", "SELECT orv_round(1259, -2, 1)", "1200"},
    {"SELECT ROUND(NULL, 1)", "SELECT orv_round(NULL, 1)", "<null>"},
    // CHAR and ASCII in the 8-bit code page, NCHAR and UNICODE in UTF-16
    {"SELECT CHAR(65) + CHAR(128)", "SELECT orv_add(orv_char(65), orv_char(128))", "A€"},
    {"SELECT CHAR(256)", "SELECT orv_char(256)", "<null>"},
    {"SELECT CHAR(-1)", "SELECT orv_char(-1)", "<null>"},
    {"SELECT NCHAR(8364)", "SELECT orv_nchar(8364)", "€"},
    {"SELECT NCHAR(65536)", "SELECT orv_nchar(65536)", "<null>"},
    {"SELECT ASCII('A')", "SELECT orv_ascii('A')", "65"},
    {"SELECT ASCII('€uro')", "SELECT orv_ascii('€uro')", "128"},
    {"SELECT ASCII(N'Ω')", "SELECT orv_ascii('Ω')", "63"},
    {"SELECT ASCII('')", "SELECT orv_ascii('')", "<null>"},
    {"SELECT UNICODE(N'Ω')", "SELECT orv_unicode('Ω')", "937"},
    {"SELECT UNICODE('')", "SELECT orv_unicode('')", "<null>"},
    // STR: right-aligned, rounded, asterisks when the number does not fit
    {"SELECT STR(123.45, 6, 1)", "SELECT orv_str(123.45, 6, 1)", " 123.5"},
    {"SELECT STR(123.45, 2, 2)", "SELECT orv_str(123.45, 2, 2)", "**"},
    {"SELECT STR(FLOOR(123.45), 8, 3)", "SELECT orv_str(orv_floor(123.45), 8, 3)", " 123.000"},
    {"SELECT STR(123.456, 5, 2)", "SELECT orv_str(123.456, 5, 2)", "123.5"},
    {"SELECT STR(2.5)", "SELECT orv_str(2.5)", "         3"},
    {"SELECT STR(-12.3456, 8, 2)", "SELECT orv_str(-12.3456, 8, 2)", "  -12.35"},
    {"SELECT STR(NULL)", "SELECT orv_str(NULL)", "<null>"},
    // SPACE, REPLICATE, LTRIM, RTRIM
    {"SELECT '[' + SPACE(0) + ']'", "SELECT orv_add(orv_add('[', SPACE(0)), ']')", "[]"},
    {"SELECT SPACE(-1)", "SELECT SPACE(-1)", "<null>"},
    {"SELECT REPLICATE('ab', 3)", "SELECT orv_replicate('ab', 3)", "ababab"},
    {"SELECT REPLICATE('ab', 0)", "SELECT orv_replicate('ab', 0)", ""},
    {"SELECT REPLICATE('ab', -1)", "SELECT orv_replicate('ab', -1)", "<null>"},
    {"SELECT '[' + LTRIM('  a ') + ']'", "SELECT orv_add(orv_add('[', LTRIM('  a ')), ']')", "[a ]"},
    {"SELECT '[' + RTRIM(LTRIM(' a  ')) + ']'", "SELECT orv_add(orv_add('[', RTRIM(LTRIM(' a  '))), ']')", "[a]"},
    // ABS, FLOOR, CEILING
    {"SELECT ABS(-5)", "SELECT orv_abs(-5)", "5"},
    {"SELECT ABS(-1.5)", "SELECT orv_abs(-1.5)", "1.5"},
    {"SELECT ABS(NULL)", "SELECT orv_abs(NULL)", "<null>"},
    {"SELECT FLOOR(-123.45)", "SELECT orv_floor(-123.45)", "-124"},
    {"SELECT CEILING(123.45)", "SELECT orv_ceiling(123.45)", "124"},
    {"SELECT CEILING(-123.45)", "SELECT orv_ceiling(-123.45)", "-123"},
    // Null handling and the session's names
    {"SELECT ISNULL(NULL, 'x')", "SELECT ifnull(NULL, 'x')", "x"},
    {"SELECT COALESCE(NULL, NULL, 3)", "SELECT COALESCE(NULL, NULL, 3)", "3"},
    {"SELECT NULLIF(1, 1)", "SELECT NULLIF(1, 1)", "<null>"},
    {"SELECT user_name(1)", "SELECT orv_user_name(1)", "dbo"},
    {"SELECT DB_NAME()", "SELECT orv_db_name()", "orvanta"},
    // Aggregates
    {"SELECT COUNT(*) + MAX(Id) + MIN(Id) + SUM(Id) FROM Stay", "SELECT orv_add(orv_add(orv_add(COUNT(*), MAX(Id)), MIN(Id)), SUM(Id)) FROM \"Stay\"", "8"},
    // DATEPART and DATENAME of each part (2026-03-14 is a Saturday in the 11th week)
    {"SELECT DATEPART(year, Arrival) FROM Stay WHERE Id = 1", "SELECT DATEPART('year', Arrival) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "2026"},
    {"SELECT DATEPART(qq, Arrival) FROM Stay WHERE Id = 1", "SELECT DATEPART('qq', Arrival) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "1"},
    {"SELECT DATEPART(dayofyear, Arrival) FROM Stay WHERE Id = 1", "SELECT DATEPART('dayofyear', Arrival) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "73"},
    {"SELECT DATEPART(wk, Arrival) FROM Stay WHERE Id = 1", "SELECT DATEPART('wk', Arrival) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "11"},
    {"SELECT DATEPART(weekday, Arrival) FROM Stay WHERE Id = 1", "SELECT DATEPART('weekday', Arrival) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "7"},
    {"SELECT DATEPART(ms, Arrival) FROM Stay WHERE Id = 1", "SELECT DATEPART('ms', Arrival) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "590"},
    {"SELECT DATENAME(month, Arrival) FROM Stay WHERE Id = 1", "SELECT DATENAME('month', Arrival) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "March"},
    {"SELECT DATENAME(dw, Arrival) FROM Stay WHERE Id = 1", "SELECT DATENAME('dw', Arrival) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1", "Saturday"},
    {"SELECT DATENAME(mm, '2026-12-01 00:00:00.000')", "SELECT DATENAME('mm', '2026-12-01 00:00:00.000')", "December"},
    {"SELECT DATENAME(weekday, '20260315')", "SELECT DATENAME('weekday', '20260315')", "Sunday"},
    {"SELECT DATENAME(year, Arrival) + '/' + DATENAME(day, Arrival) + '/' + DATENAME(hour, Arrival) FROM Stay WHERE Id = 1",
     "SELECT orv_add(orv_add(orv_add(orv_add(DATENAME('year', Arrival), '/'), DATENAME('day', Arrival)), '/'), DATENAME('hour', Arrival)) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1",
     "2026/14/9"},
    {"SELECT DATENAME(minute, Arrival) + ':' + DATENAME(second, Arrival) + ' q' + DATENAME(quarter, Arrival) FROM Stay WHERE Id = 1",
     "SELECT orv_add(orv_add(orv_add(orv_add(DATENAME('minute', Arrival), ':'), DATENAME('second', Arrival)), ' q'), DATENAME('quarter', Arrival)) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 1",
     "26:53 q1"},
};

// SUBSTRING('abcdef', -1, 3) covers positions -1, 0 and 1, of which only 1 exists, so the result
// is 'a'. In the version number case CHARINDEX finds the dot at 3; three positions from 0 are 0, 1
// and 2, which leaves '15'. STR(123.456, 5, 2) would need six characters for 123.46, so it gives
// up a decimal and returns 123.5, whereas STR(123.45, 2, 2) cannot even hold the whole part and
// returns asterisks.
TEST_F(FunctionsTest, EachFunctionTranslatesAndRunsWithTsqlSemantics)
{
    // Some numbers in the array can be worked out by hand. March 14 is day 31 + 28 + 14 = 73 of
    // 2026. The year starts on a Thursday and weeks start on Sunday, so day 73 closes week 11 as
    // weekday 7. The aggregate case adds 2 rows, the highest Id 2, the lowest Id 1 and the sum 3,
    // which makes 8.
    for (const FunctionCase &c : Functions) {
        SCOPED_TRACE(c.input);
        // The translation is compared even where the text stays the same, as for LEN or CHARINDEX,
        // so that a change in which functions are rewritten is noticed.
        EXPECT_EQ(Translated(QString::fromUtf8(c.input)), QString::fromUtf8(c.translated));
        // ROUND(2.675, 2) must give 2.68 although the nearest double lies slightly below 2.675;
        // rounding the binary value as it stands would give 2.67. ASCII(N'Ω') gives 63, the
        // question mark, because the 8-bit code page has no such letter, while UNICODE returns its
        // real code 937.
        EXPECT_EQ(Run(c.input), QString::fromUtf8(c.result));
    }
}

// CONVERT and CAST between text and dates in each style, both ways.
const std::pair<const char *, const char *> Conversions[] = {
    // text to a date
    {"SELECT CONVERT(datetime, '01/31/2026', 101)", "2026-01-31 00:00:00.000"},
    {"SELECT CONVERT(datetime, '31/01/2026', 103)", "2026-01-31 00:00:00.000"},
    {"SELECT CONVERT(datetime, '31.01.2026', 104)", "2026-01-31 00:00:00.000"},
    {"SELECT CONVERT(datetime, '31-01-2026', 105)", "2026-01-31 00:00:00.000"},
    {"SELECT CONVERT(datetime, '01-31-2026', 110)", "2026-01-31 00:00:00.000"},
    {"SELECT CONVERT(datetime, '2026/01/31', 111)", "2026-01-31 00:00:00.000"},
    {"SELECT CONVERT(datetime, '20260131', 112)", "2026-01-31 00:00:00.000"},
    {"SELECT CONVERT(datetime, '2026-01-31 10:11:12', 120)", "2026-01-31 10:11:12.000"},
    {"SELECT CONVERT(datetime, '2026-01-31 10:11:12.345', 121)", "2026-01-31 10:11:12.347"}, // rounded to 1/300 s
    {"SELECT CONVERT(datetime, '2026-01-31T10:11:12.347', 126)", "2026-01-31 10:11:12.347"},
    {"SELECT CONVERT(datetime, '01/31/2026')", "2026-01-31 00:00:00.000"},
    {"SELECT CONVERT(datetime, '20260131 10:11', 103)", "2026-01-31 10:11:00.000"},
    {"SELECT CONVERT(datetime, '2026-01-31T10:11:12', 103)", "2026-01-31 10:11:12.000"},
    {"SELECT CONVERT(datetime, 'Jan 31 2026 10:11PM')", "2026-01-31 22:11:00.000"},
    {"SELECT CONVERT(date, '31/01/2026 10:11', 103)", "2026-01-31 00:00:00.000"},
    {"SELECT CAST('2026-01-31' AS datetime)", "2026-01-31 00:00:00.000"},
    {"SELECT CAST('' AS datetime)", "1900-01-01 00:00:00.000"},
    {"SELECT CAST('2026' AS datetime)", "2026-01-01 00:00:00.000"},
    {"SELECT CAST('10:11' AS datetime)", "1900-01-01 10:11:00.000"},
    {"SELECT CONVERT(datetime, NULL, 103)", "<null>"},
    // digits after a colon are milliseconds, after a dot a fraction of a second
    {"SELECT CONVERT(DATETIME, '20260301 23:59:59:997')", "2026-03-01 23:59:59.997"},
    {"SELECT CONVERT(DATETIME, '20260301 00:00:00:000')", "2026-03-01 00:00:00.000"},
    {"SELECT CONVERT(DATETIME, '20260301 10:11:12:5')", "2026-03-01 10:11:12.007"},
    {"SELECT CONVERT(DATETIME, '20260301 10:11:12.5')", "2026-03-01 10:11:12.500"},
    {"SELECT CONVERT(DATETIME, 0)", "1900-01-01 00:00:00.000"},
    // text without a length holds 30 characters
    {"SELECT CONVERT(VARCHAR, 'Abcdefghijklmnopqrstuvwxyz0123456789')", "Abcdefghijklmnopqrstuvwxyz0123"},
    {"SELECT CAST('Abcdefghijklmnopqrstuvwxyz0123456789' AS VARCHAR)", "Abcdefghijklmnopqrstuvwxyz0123"},
    {"SELECT CONVERT(NVARCHAR, 'Abcdefghijklmnopqrstuvwxyz0123456789')", "Abcdefghijklmnopqrstuvwxyz0123"},
    {"SELECT CONVERT(VARCHAR, 1234567)", "1234567"},
    {"SELECT CONVERT(VARCHAR, 'ab') + '|'", "ab|"},
    // a date to text
    {"SELECT CONVERT(varchar(10), Arrival, 101) FROM Stay WHERE Id = 1", "03/14/2026"},
    {"SELECT CONVERT(varchar(10), Arrival, 103) FROM Stay WHERE Id = 1", "14/03/2026"},
    {"SELECT CONVERT(varchar(10), Arrival, 104) FROM Stay WHERE Id = 1", "14.03.2026"},
    {"SELECT CONVERT(varchar(10), Arrival, 105) FROM Stay WHERE Id = 1", "14-03-2026"},
    {"SELECT CONVERT(varchar(10), Arrival, 110) FROM Stay WHERE Id = 1", "03-14-2026"},
    {"SELECT CONVERT(varchar(10), Arrival, 111) FROM Stay WHERE Id = 1", "2026/03/14"},
    {"SELECT CONVERT(VARCHAR(8), Arrival, 112) FROM Stay WHERE Id = 1", "20260314"},
    {"SELECT CONVERT(varchar(19), Arrival, 120) FROM Stay WHERE Id = 1", "2026-03-14 09:26:53"},
    {"SELECT CONVERT(varchar(23), Arrival, 121) FROM Stay WHERE Id = 1", "2026-03-14 09:26:53.590"},
    {"SELECT CONVERT(varchar(23), Arrival, 126) FROM Stay WHERE Id = 1", "2026-03-14T09:26:53.590"},
    {"SELECT CONVERT(varchar(23), Arrival, 126) FROM Stay WHERE Id = 2", "2026-01-31T10:00:00"},
    {"SELECT CONVERT(varchar(30), Arrival) FROM Stay WHERE Id = 1", "Mar 14 2026  9:26AM"},
    {"SELECT CONVERT(varchar(8), Arrival, 108) FROM Stay WHERE Id = 1", "09:26:53"},
    {"SELECT CONVERT(varchar(11), Arrival, 106) FROM Stay WHERE Id = 1", "14 Mar 2026"},
    // both ways
    {"SELECT CONVERT(datetime, CONVERT(varchar(10), Arrival, 103), 103) FROM Stay WHERE Id = 1", "2026-03-14 00:00:00.000"},
    {"SELECT COUNT(*) FROM Stay WHERE Arrival >= CONVERT(datetime, '14.03.2026', 104)", "1"},
    // text that does not fit the style, or no such day
    {"SELECT CONVERT(datetime, 'abc', 103)", "error 241: Conversion failed when converting date and/or time from character string."},
    {"SELECT CONVERT(datetime, '31/01/2026x', 103)", "error 241: Conversion failed when converting date and/or time from character string."},
    {"SELECT CONVERT(datetime, '2026.01.31', 104)", "error 241: Conversion failed when converting date and/or time from character string."},
    {"SELECT CAST('2026-01-31 25:00' AS date)", "error 241: Conversion failed when converting date and/or time from character string."},
    {"SELECT CONVERT(date, '31/01/2026', 101)", "error 241: Conversion failed when converting date and/or time from character string."},
    {"SELECT CONVERT(datetime, '31/01/2026', 101)",
     "error 242: The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
    {"SELECT CONVERT(datetime, '02/30/2026')",
     "error 242: The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
    {"SELECT CONVERT(varchar(10), Arrival, 999) FROM Stay WHERE Id = 1",
     "error 281: 999 is not a valid style number when converting from datetime to a character string."},
};

// A + chain ends before the column's alias written without AS.
TEST_F(FunctionsTest, PlusChainEndsBeforeAnAliasWithoutAs)
{
    // An alias without AS follows the last operand with nothing but a blank between them. Since a
    // + chain is rewritten as a call of orv_add, the closing parenthesis has to land before that
    // word, or the alias would end up inside the arguments. The operands cover subqueries,
    // literals and a column, and the last but one case has the ordinary AS for comparison.
    const std::pair<const char *, const char *> cases[] = {
        {"SELECT (SELECT COUNT(*) FROM Stay) + (SELECT COUNT(*) FROM Stay WHERE Id = 1) NUMBER", "3"},
        {"SELECT X.NUMBER FROM (SELECT (SELECT 1) + (SELECT 2) NUMBER) X", "3"},
        {"SELECT 'a' + 'b' Joined", "ab"},
        {"SELECT 1 + 2 AS Total", "3"},
        {"SELECT Mail + '!' Shout FROM Stay WHERE Id = 1", "bob@example.com!"},
    };
    // The first case adds the counts 2 and 1, and the second adds the values 1 and 2 inside a
    // derived table whose outer query reads the column by its alias. That one fails if the alias
    // is lost, even when the sum is right.
    for (const auto &[input, result] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(Run(input), QString::fromUtf8(result));
    }
}

// Only results are compared, so the translated form of CONVERT can change without touching this
// array.
TEST_F(FunctionsTest, ConvertReadsAndWritesDatesInEachStyle)
{
    // A datetime keeps steps of 1/300 second. A fraction of .345 is 103.5 steps, rounded to 104,
    // which reads .347. ":5" means 5 milliseconds, or 1.5 steps, rounded to 2 and shown as .007,
    // while ".5" means half a second and gives .500. Parts that are missing are filled in: a time
    // alone falls on 1900-01-01, a year alone on January 1.
    for (const auto &[input, result] : Conversions) {
        SCOPED_TRACE(input);
        // The expected text may be an error. '31/01/2026' in style 101 has month 31: converting it
        // to datetime gives 242, out of range, but converting it to date gives 241, a failed
        // conversion. Text that does not fit the style's pattern, such as '2026.01.31' in style
        // 104, gives 241. The forms 20260131 and 2026-01-31T10:11:12 are read the same way under
        // style 103.
        EXPECT_EQ(Run(input), QString::fromUtf8(result));
    }
}

// These statements fail on their text alone, before any row is read. Run is not used because it
// keeps only the number and the message, and the last check needs the error itself.
TEST_F(FunctionsTest, FunctionsTheBridgeDoesNotTranslateAreRefusedBeforeSending)
{
    // The number depends on where the unknown name stands. A bare call gives 195, a call with a
    // schema gives 4121, and a name used as a table gives 208, where a missing schema is reported
    // as dbo. A wrong argument count gives 174 for functions with a fixed number and 189 for
    // ROUND, which takes a range. 40000 marks functions SQL Server has but the embedded database
    // lacks. DATALENGTH of a column is refused as well, because whether to count one or two bytes
    // per character depends on a type the translation does not know.
    const std::tuple<const char *, int, const char *> cases[] = {
        // SQLite's functions are not T-SQL's
        {"SELECT substr('abc', 1, 1)", 195, "'substr' is not a recognized built-in function name."},
        {"SELECT printf('%d', Id) FROM Stay", 195, "'printf' is not a recognized built-in function name."},
        {"SELECT Foo(1)", 195, "'Foo' is not a recognized built-in function name."},
        {"SELECT dbo.Missing(1)", 4121,
         "Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.Missing\", or the name is ambiguous."},
        {"SELECT Other.Missing(1)", 4121,
         "Cannot find either column \"Other\" or the user-defined function or aggregate \"Other.Missing\", or the name is ambiguous."},
        // a table function the database does not have, as an object it does not have
        {"SELECT * FROM dbo.MissingRows(1, 'x')", 208, "Invalid object name 'dbo.MissingRows'."},
        {"SELECT * FROM MissingRows()", 208, "Invalid object name 'dbo.MissingRows'."},
        {"SELECT * FROM Stay s JOIN dbo.MissingRows(:P) m ON m.Id = s.Id", 208, "Invalid object name 'dbo.MissingRows'."},
        {"SELECT SUBSTRING('abc', 1)", 174, "The substring function requires 3 argument(s)."},
        {"SELECT DATEADD(day, 1)", 174, "The dateadd function requires 3 argument(s)."},
        {"SELECT ROUND(1)", 189, "The round function requires 2 to 3 arguments."},
        // built-in functions of SQL Server the embedded database lacks
        {"SELECT FORMAT(getdate(), 'yyyy')", 40000, "the function FORMAT"},
        {"SELECT TRY_CONVERT(int, 'x')", 40000, "the function TRY_CONVERT"},
        {"SELECT SERVERPROPERTY('ProductVersion')", 40000, "the function SERVERPROPERTY"},
        {"SELECT DATALENGTH(Name) FROM Stay", 40000, "DATALENGTH of an expression whose type is not known"},
    };
    for (const auto &[input, native, message] : cases) {
        SCOPED_TRACE(input);
        try {
            // Called for its exception alone; a statement that gets through is reported on the
            // next line and the loop goes on.
            m_connection->ExecuteDirect(QString::fromUtf8(input));
            ADD_FAILURE() << "translated";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), native);
            // Matches a part of the message, because the cases with 40000 list only the words that
            // name the function or the reason.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(message))) << e.Message().toStdString();
            // Tells a refusal by the bridge from an error that arose while the statement ran.
            EXPECT_FALSE(e.ReachedServer());
        }
    }
}

// Here the number of arguments is right and their value is not, so the error comes from the
// function itself. Compare SUBSTRING('abc', 1), refused with 174 for its missing argument, with
// SUBSTRING('abc', 1, -1), which is called and fails with 537.
TEST_F(FunctionsTest, RuntimeFailuresAreSqlServersErrors)
{
    // A negative length is an error for these functions, unlike a length of zero, which gives an
    // empty text in the array above. SUBSTRING has a number of its own, while LEFT and RIGHT share
    // 536 and differ in the name inside the message.
    const std::pair<const char *, const char *> cases[] = {
        {"SELECT SUBSTRING('abc', 1, -1)", "error 537: Invalid length parameter passed to the substring function."},
        {"SELECT LEFT('abc', -1)", "error 536: Invalid length parameter passed to the left function."},
        {"SELECT RIGHT('abc', -1)", "error 536: Invalid length parameter passed to the right function."},
        {"SELECT ABS('x')", "error 8114: Error converting data type varchar to float."},
    };
    for (const auto &[input, result] : cases) {
        SCOPED_TRACE(input);
        // Run has already turned the exception into text, so a call that wrongly returns a value
        // shows up as a plain mismatch.
        EXPECT_EQ(Run(input), QString::fromUtf8(result));
    }
}

// Follows two functions through their whole life on one open connection: registered, translated,
// called with right and wrong arguments, and removed.
TEST_F(FunctionsTest, RegisteredUserFunctionsAreCalledByTheirDboName)
{
    // Registered after the connection opened: the connection still finds it.
    SqliteUserFunctions::RegisterScalar(QStringLiteral("TestTwice"), 1, [](const SqliteFunctionCall &call) {
        // Reading arguments[0] relies on the count of 1 given at registration; calls with another
        // count are turned down with 313 or 8144, as checked below.
        const QList<Variant> &arguments = call.arguments;
        // Null in gives Null out, decided before the value is read as a number.
        return arguments[0].IsNull() ? Null() : Variant(arguments[0].ToInt64() * 2);
    });
    // Takes part in the test for its argument's type: a datetime column has to arrive as a date
    // and not as the text it is stored as.
    SqliteUserFunctions::RegisterScalar(QStringLiteral("TestDay"), 1, [](const SqliteFunctionCall &call) {
        const QList<Variant> &arguments = call.arguments;
        // An error thrown inside a function must come out of the statement with its own number and
        // message, which the call with an Id provokes further down.
        if (arguments[0].VarType() != varDate)
            throw ESqlError(50000, QStringLiteral("42000"), QStringLiteral("TestDay wants a date."), true);
        return Variant(arguments[0].ToDateTime().ToQDate().day());
    });
    // The call goes through the one function orv_call, which gets the registered name as its first
    // argument. The schema is dropped and the original arguments follow.
    EXPECT_EQ(Translated(QStringLiteral("SELECT dbo.TestTwice(Id) FROM Stay WHERE Id = 2")),
              QStringLiteral("SELECT orv_call('TestTwice',Id) FROM \"Stay\" WHERE orv_text_int('Stay', 'Id', Id) = 2"));
    // Row 2 has Id 2, doubled to 4.
    EXPECT_EQ(Run("SELECT dbo.TestTwice(Id) FROM Stay WHERE Id = 2"), QStringLiteral("4"));
    // Brackets around the names and a different letter case must still find the function
    // registered as TestTwice.
    EXPECT_EQ(Run("SELECT [dbo].[testtwice](NULL)"), QStringLiteral("<null>"));
    EXPECT_EQ(Run("SELECT dbo.TestDay(Arrival) FROM Stay WHERE Id = 1"), QStringLiteral("14"));
    // Id is an int, so the type check in the function throws.
    EXPECT_EQ(Run("SELECT dbo.TestDay(Id) FROM Stay WHERE Id = 1"), QStringLiteral("error 50000: TestDay wants a date."));
    // Too few and too many arguments are separate errors in SQL Server, 313 and 8144, and both
    // name the function with its schema.
    EXPECT_EQ(Run("SELECT dbo.TestTwice()"),
              QStringLiteral("error 313: An insufficient number of arguments were supplied for the procedure or function dbo.TestTwice."));
    EXPECT_EQ(Run("SELECT dbo.TestTwice(1, 2)"), QStringLiteral("error 8144: Procedure or function dbo.TestTwice has too many arguments specified."));
    // The registrations do not belong to this connection, so they would outlive the fixture. The
    // checks above use EXPECT, which goes on after a mismatch; an ASSERT would return before these
    // two lines.
    SqliteUserFunctions::Unregister(QStringLiteral("TestTwice"));
    SqliteUserFunctions::Unregister(QStringLiteral("TestDay"));
    // The same connection, which has called the function several times by now, must treat the name
    // as unknown again, with the error given for a function that was never there.
    EXPECT_EQ(Run("SELECT dbo.TestTwice(1)"),
              QStringLiteral("error 4121: Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.TestTwice\", or the name is ambiguous."));
}

} // namespace
