// The registered functions where SQL Server's rules are easy to get wrong: LIKE's
// patterns and blanks, and the date functions' boundaries.
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/sqlite/SqliteFunctions.h"
#include "platform/sql/sqlite/SqliteValues.h"

#include <QFile>

#include <limits>

namespace {

// Checks functions that stand in for SQL Server's own against tables of inputs and expected
// results. The LIKE matcher is called directly, without a database, while the date functions and
// DB_ID run as statements on an open connection, so their translation and registration are tested
// too. The DB_ID test compares the numbers that several connections get, to the same file and to
// different ones.
TEST(SqliteFunctionsTest, LikeFollowsTsqlPatterns)
{
    struct Case {
        const char *value;
        const char *pattern;
        bool matches;
    };
    // The backslash makes the next pattern character literal, so 100\% matches "100%" but not
    // "1000". For "xyz" with two blanks against "xyz" with one, the pattern uses up the first
    // blank and the second may stay unmatched. An underscore can take a blank, and a bracket that
    // is never closed matches nothing here.
    const Case cases[] = {
        {"abc", "a%", true},          {"ABC", "a_c", true},       {"abc  ", "abc", true},
        {"abc", "abc ", false},       {"Hansen", "[a-h]%", true}, {"Hansen", "[^a-h]%", false},
        {"100%", "100\\%", true},     {"1000", "100\\%", false},  {"a_c", "a\\_c", true},
        {"abc", "a\\_c", false},      {"æble", "ÆB%", true},      {"", "%", true},
        {"abc", "%b%c", true},        {"abcb", "%b", true},       {"ab", "a[", false},
        // Every character of the pattern counts, its trailing blanks too; the value's own
        // trailing blanks may stay unmatched.
        {"xyz", "xyz ", false},       {"xyz ", "xyz ", true},     {"xyz ", "xyz", true},
        {"xyz  ", "xyz ", true},      {"xyz  ", "%z ", true},     {"xyz ", "xyz_", true},
        {" ;1& 4711?77tpbc ", " %& 4711?% ", true},               {" ;1& 4711?77tpbc", " %& 4711?% ", false},
        {" a tpbc x ", " %tpbc% ", true},                         {"a tpbc x ", " %tpbc% ", false},
        // A range spans the collation's order.
        {"ábc", "[a-c]%", true},      {"Ébbe", "[d-f]%", true},   {"Øby", "[a-n]%", false},
        {"C", "[a-c]", true},         {" ", "[a-c]", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqliteFunctions::Like(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern), QChar(u'\\')), c.matches)
            << c.value << " LIKE " << c.pattern;
}

class DateFunctionsTest : public EmbeddedDatabaseFixture
{
};

TEST_F(DateFunctionsTest, DateAddAndDateDiffCountAsSqlServerDoes)
{
    const auto connection = Open();
    // DATEADD keeps to the last day of a shorter month: 31 January plus one month is 28 February.
    // DATEDIFF counts the boundaries crossed, not the time elapsed: 10:59 to 11:01 is two minutes
    // but one hour boundary, so 1. Weeks begin on Sunday, which is also why DATEPART gives 1 for
    // 15 March. The getdate case, 2026 * 100 + 3, holds only while the clock stands in March 2026.
    const std::pair<const char *, const char *> cases[] = {
        {"SELECT DATEADD(month, 1, '2026-01-31 10:00:00.000')", "2026-02-28 10:00:00.000"},
        {"SELECT DATEADD(yy, -1, '2024-02-29 00:00:00.000')", "2023-02-28 00:00:00.000"},
        {"SELECT DATEADD(mi, 90, '2026-03-14 23:00:00.000')", "2026-03-15 00:30:00.000"},
        {"SELECT DATEADD(d, -1, '1899-12-30 06:00:00.000')", "1899-12-29 06:00:00.000"},
        {"SELECT DATEDIFF(month, '2026-01-31 00:00:00.000', '2026-02-01 00:00:00.000')", "1"},
        {"SELECT DATEDIFF(year, '2025-12-31 23:59:59.000', '2026-01-01 00:00:00.000')", "1"},
        {"SELECT DATEDIFF(week, '2026-03-14 00:00:00.000', '2026-03-15 00:00:00.000')", "1"}, // Saturday to Sunday
        {"SELECT DATEDIFF(hh, '2026-03-14 10:59:00.000', '2026-03-14 11:01:00.000')", "1"},
        {"SELECT DATEDIFF(day, '2026-03-15 00:00:00.000', '2026-03-14 23:00:00.000')", "-1"},
        {"SELECT DATEPART(dw, '2026-03-15 00:00:00.000')", "1"},
        {"SELECT YEAR(getdate()) * 100 + MONTH(getdate())", "202603"},
        {"SELECT CONVERT(datetime, '20260131')", "2026-01-31 00:00:00.000"},
        {"SELECT CONVERT(varchar(10), CONVERT(datetime, '2026-01-31 10:11:12.000'), 104)", "31.01.2026"},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        const Variant value = Scalar(*connection, QString::fromUtf8(text));
        // Dates are written out with their milliseconds so they compare as text; numbers, and the
        // date already converted to varchar, take the plain conversion.
        const QString shown = value.VarType() == varDate ? SqliteValues::DateText(value.ToDateTime()) : VarToStr(value);
        EXPECT_EQ(shown, QString::fromUtf8(expected));
    }
}

class DbIdTest : public EmbeddedDatabaseFixture
{
};

// The id of a database file: one number for every connection to the file, also reached
// through a symbolic link, and another for another file.
TEST_F(DbIdTest, OneIdPerDatabaseFile)
{
    const auto first = Open();
    const auto second = Open();
    const Variant id = Scalar(*first, QStringLiteral("select db_id()"));
    EXPECT_GT(id.ToInt64(), 0);
    // Read as 64 bits, so an id too large for SQL Server's int would show here instead of wrapping
    // round.
    EXPECT_LE(id.ToInt64(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Scalar(*second, QStringLiteral("SELECT DB_ID()")).ToInt64(), id.ToInt64());

    const QString link = m_dir.filePath(QStringLiteral("link.db"));
    // Without the link the next connection would not be reaching the first file by another path,
    // so the test stops here if it cannot be made.
    ASSERT_TRUE(QFile::link(DatabaseFile(), link));
    SqliteConnection linked(link);
    linked.Connect();
    // The path differs but the file is the same, so the id cannot come from the path as it was
    // given.
    EXPECT_EQ(Scalar(linked, QStringLiteral("select db_id()")).ToInt64(), id.ToInt64());

    // In the same directory as the first file, so the directory alone must not decide the id.
    SqliteConnection other(m_dir.filePath(QStringLiteral("other.db")));
    other.Connect();
    EXPECT_NE(Scalar(other, QStringLiteral("select db_id()")).ToInt64(), id.ToInt64());
}

} // namespace
