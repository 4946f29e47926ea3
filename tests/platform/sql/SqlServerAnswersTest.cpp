// Answers of the embedded database that must be SQL Server's, taken from the shapes the
// business objects and services send: dates written and compared as text, datetime's
// precision, day 0 of the date functions, numbers and text, NULLIF, ISNULL and common
// table expressions. Each case runs through the bridge on a real database file.
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/sqlite/SqliteFunctions.h"

#include <sqlite3.h>

namespace {

class SqlServerAnswersTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE Journal (Id int NOT NULL, Stamp datetime NULL, Small smalldatetime NULL, Day date NULL, "
            "Code varchar(10) NULL, Amount money NULL, Name varchar(40) NULL)"));
    }

    // The first value of the first row, or the error's number.
    QString Run(const QString &text, const QList<QPair<QString, Variant>> &parameters = {})
    {
        try {
            return Shown(Scalar(*m_connection, text, parameters));
        } catch (const ESqlError &e) {
            return QStringLiteral("error %1").arg(e.NativeError());
        }
    }

    // Runs each case on an empty table: its statements (separated by " | "), then its query.
    template<typename Case, size_t N>
    void RunCases(const Case (&cases)[N])
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.query);
            m_connection->ExecuteDirect(QStringLiteral("DELETE FROM Journal"));
            QString failed;
            for (const QString &statement : QString::fromUtf8(c.setup).split(QStringLiteral(" | "), Qt::SkipEmptyParts)) {
                try {
                    m_connection->ExecuteDirect(statement);
                } catch (const ESqlError &e) {
                    failed = QStringLiteral("error %1").arg(e.NativeError());
                    break;
                }
            }
            EXPECT_EQ(failed.isEmpty() ? Run(QString::fromUtf8(c.query)) : failed, QString::fromUtf8(c.expected));
        }
    }

    struct Case {
        const char *setup;
        const char *query;
        const char *expected;
    };

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(SqlServerAnswersTest, TextWrittenIntoADateColumnIsStoredAsADate)
{
    const Case cases[] = {
        {"INSERT INTO Journal (Id, Stamp) VALUES (1, '20231105')", "SELECT CONVERT(varchar(23), Stamp, 121) FROM Journal",
         "2023-11-05 00:00:00.000"},
        {"INSERT INTO Journal (Id, Stamp) VALUES (1, '2023-11-05 08:30')", "SELECT MONTH(Stamp) * 100 + DAY(Stamp) FROM Journal", "1105"},
        {"INSERT INTO Journal VALUES (1, '11/05/2023 08:30', NULL, NULL, NULL, NULL, NULL)",
         "SELECT CONVERT(varchar(23), Stamp, 121) FROM Journal", "2023-11-05 08:30:00.000"},
        {"INSERT INTO Journal (Id) VALUES (1) | UPDATE Journal SET Stamp = '2023-11-05 08:30' WHERE Id = 1",
         "SELECT CONVERT(varchar(23), Stamp, 121) FROM Journal", "2023-11-05 08:30:00.000"},
        {"INSERT INTO Journal (Id, Day) VALUES (1, '20231105 08:30')", "SELECT CONVERT(varchar(23), Day, 121) FROM Journal",
         "2023-11-05 00:00:00.000"},
        // Text that is no date fails as SQL Server fails.
        {"INSERT INTO Journal (Id, Stamp) VALUES (1, '2023x')", "SELECT COUNT(*) FROM Journal", "error 241"},
        {"INSERT INTO Journal (Id, Stamp) VALUES (1, '20231345')", "SELECT COUNT(*) FROM Journal", "error 242"},
        // A text column keeps the text.
        {"INSERT INTO Journal (Id, Code) VALUES (1, '20231105')", "SELECT Code FROM Journal", "20231105"},
    };
    RunCases(cases);
}

TEST_F(SqlServerAnswersTest, ADateColumnComparedWithTextComparesDates)
{
    const char *setup = "INSERT INTO Journal (Id, Stamp) VALUES (1, '2023-11-05 08:30:00.000')";
    const Case cases[] = {
        {setup, "SELECT COUNT(*) FROM Journal WHERE Stamp >= '20231105'", "1"},
        {setup, "SELECT COUNT(*) FROM Journal WHERE Stamp < '20231106'", "1"},
        {setup, "SELECT COUNT(*) FROM Journal WHERE '20231105' <= Stamp", "1"},
        {setup, "SELECT COUNT(*) FROM Journal WHERE Stamp BETWEEN '20231105' AND '20231105 23:59:59:997'", "1"},
        {setup, "SELECT COUNT(*) FROM Journal j WHERE j.Stamp = '11/05/2023 08:30'", "1"},
        {setup, "SELECT CASE WHEN Stamp > '2023-11-05' THEN 1 ELSE 0 END FROM Journal", "1"},
        {"INSERT INTO Journal (Id, Stamp) VALUES (1, '2023-11-05 08:30:00.000') | "
         "UPDATE Journal SET Code = 'x' WHERE Stamp >= '20231105'",
         "SELECT Code FROM Journal", "x"},
        {setup, "SELECT COUNT(*) FROM Journal WHERE Stamp >= '2023x'", "error 241"},
    };
    RunCases(cases);
}

TEST_F(SqlServerAnswersTest, DatetimeKeepsSqlServersPrecision)
{
    const auto stamp = [](int msec) { return Variant(TDateTime::FromQDateTime(QDate(2023, 11, 5), QTime(23, 59, 59, msec))); };
    const std::pair<int, const char *> bound[] = {
        {998, "2023-11-05 23:59:59.997"}, {999, "2023-11-06 00:00:00.000"}, {995, "2023-11-05 23:59:59.997"},
        {994, "2023-11-05 23:59:59.993"}, {991, "2023-11-05 23:59:59.990"}, {2, "2023-11-05 23:59:59.003"},
    };
    for (const auto &[msec, expected] : bound) {
        SCOPED_TRACE(msec);
        m_connection->ExecuteDirect(QStringLiteral("DELETE FROM Journal"));
        const auto insert = m_connection->Prepare(QStringLiteral("INSERT INTO Journal (Id, Stamp) VALUES (1, :Stamp)"));
        insert->Bind(QStringLiteral("Stamp"), stamp(msec));
        insert->Execute(nullptr);
        EXPECT_EQ(Run(QStringLiteral("SELECT CONVERT(varchar(23), Stamp, 121) FROM Journal")), QString::fromUtf8(expected));
        // The day's end bound of the cash journal: a row of the day's last moments is in one day.
        EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM Journal WHERE Stamp BETWEEN :From AND :To"),
                      {{QStringLiteral("From"), Variant(TDateTime::FromQDateTime(QDate(2023, 11, 5), QTime(0, 0)))},
                       {QStringLiteral("To"), stamp(997)}})
                      .toInt()
                      + Run(QStringLiteral("SELECT COUNT(*) FROM Journal WHERE Stamp BETWEEN :From AND :To"),
                            {{QStringLiteral("From"), Variant(TDateTime::FromQDateTime(QDate(2023, 11, 6), QTime(0, 0)))},
                             {QStringLiteral("To"), Variant(TDateTime::FromQDateTime(QDate(2023, 11, 6), QTime(23, 59, 59, 997)))}})
                            .toInt(),
                  1);
    }
    const Case cases[] = {
        {"INSERT INTO Journal (Id, Stamp) VALUES (1, '2023-11-05 23:59:59.998')",
         "SELECT CONVERT(varchar(23), Stamp, 121) FROM Journal", "2023-11-05 23:59:59.997"},
        {"", "SELECT CONVERT(varchar(23), CONVERT(datetime, '2023-11-05 23:59:59.999'), 121)", "2023-11-06 00:00:00.000"},
        {"", "SELECT CONVERT(varchar(23), DATEADD(ms, 2, '2023-11-05 10:00:00.000'), 121)", "2023-11-05 10:00:00.003"},
        // smalldatetime counts minutes: 29.998 seconds round down, 29.999 up.
        {"INSERT INTO Journal (Id, Small) VALUES (1, '2023-11-05 08:30:29.998')",
         "SELECT CONVERT(varchar(23), Small, 121) FROM Journal", "2023-11-05 08:30:00.000"},
        {"INSERT INTO Journal (Id, Small) VALUES (1, '2023-11-05 08:30:29.999')",
         "SELECT CONVERT(varchar(23), Small, 121) FROM Journal", "2023-11-05 08:31:00.000"},
        {"", "SELECT CONVERT(varchar(23), CONVERT(smalldatetime, '2023-11-05 23:59:45'), 121)", "2023-11-06 00:00:00.000"},
    };
    RunCases(cases);
}

TEST_F(SqlServerAnswersTest, TheNumberZeroIsTheFirstOfJanuary1900)
{
    const Case cases[] = {
        {"", "SELECT CONVERT(varchar(23), DATEADD(day, DATEDIFF(day, 0, '2023-11-05 08:30:00.000'), 0), 121)",
         "2023-11-05 00:00:00.000"},
        {"", "SELECT CONVERT(varchar(23), DATEADD(month, DATEDIFF(month, 0, '2023-11-05 08:30:00.000'), 0), 121)",
         "2023-11-01 00:00:00.000"},
        {"", "SELECT CONVERT(varchar(23), DATEADD(day, 1, 0), 121)", "1900-01-02 00:00:00.000"},
        {"", "SELECT DATEDIFF(day, 0, '1900-01-01 00:00:00.000')", "0"},
        {"", "SELECT YEAR(0) * 10000 + MONTH(0) * 100 + DAY(0)", "19000101"},
        {"", "SELECT CONVERT(varchar(23), CONVERT(datetime, 0), 121)", "1900-01-01 00:00:00.000"},
    };
    RunCases(cases);
}

TEST_F(SqlServerAnswersTest, NumbersKeepTheirExactDecimals)
{
    const Case cases[] = {
        // decimal casts round the decimal as written, half away from zero
        {"", "SELECT CAST(2.675 AS decimal(10,2))", "2.68"},
        {"", "SELECT CAST(-2.675 AS decimal(10,2))", "-2.68"},
        {"", "SELECT CONVERT(decimal(10,1), 0.25)", "0.3"},
        {"", "SELECT CAST(1.00005 AS money)", "1.0001"},
        // money keeps four decimals after every step
        {"", "SELECT CAST(1 AS money) / 3 * 3", "0.9999"},
        {"", "DECLARE @m MONEY SET @m = 1 SELECT @m / 3 * 3", "0.9999"},
        {"", "SELECT CONVERT(money, 2) / 3", "0.6667"},
        {"", "SELECT CAST(1 AS decimal(10,2)) / 3 * 3", "1"},
        // money as text has two decimals
        {"", "SELECT CONVERT(varchar(20), CAST(7.5 AS money))", "7.50"},
        {"", "SELECT CAST(CAST(12 AS money) AS varchar(10))", "12.00"},
        {"INSERT INTO Journal (Id, Amount) VALUES (1, 7.5)", "SELECT CONVERT(varchar(20), Amount) FROM Journal", "7.50"},
        {"INSERT INTO Journal (Id, Amount) VALUES (1, 7.5)", "SELECT CONVERT(varchar(20), j.Amount) FROM Journal j", "7.50"},
        {"", "DECLARE @m MONEY SET @m = 3 SELECT CONVERT(varchar(20), @m)", "3.00"},
        // other numbers as before
        {"INSERT INTO Journal (Id, Amount) VALUES (1, 7.5)", "SELECT CONVERT(varchar(20), Id) FROM Journal", "1"},
        {"", "SELECT CONVERT(varchar(20), 7.5)", "7.5"},
    };
    RunCases(cases);
}

TEST_F(SqlServerAnswersTest, NullIfAndIsNullFollowTheirTypes)
{
    const Case cases[] = {
        // NULLIF compares under the collation
        {"", "SELECT NULLIF('q', 'Q  ')", "<null>"},
        {"", "SELECT NULLIF('q', 'r')", "q"},
        {"INSERT INTO Journal (Id, Name) VALUES (1, 'Anna')", "SELECT NULLIF(Name, 'ANNA ') FROM Journal", "<null>"},
        // ISNULL gives its first argument's type: the replacement is cut to its length
        {"", "DECLARE @v VARCHAR(3) SET @v = NULL SELECT ISNULL(@v, 'wxyz')", "wxy"},
        {"", "DECLARE @v VARCHAR(3) SET @v = 'ab' SELECT ISNULL(@v, 'wxyz')", "ab"},
        {"", "SELECT ISNULL(CAST(NULL AS varchar(2)), 'wxyz')", "wx"},
        {"", "SELECT ISNULL(NULL, 'wxyz')", "wxyz"},
    };
    RunCases(cases);
}

TEST_F(SqlServerAnswersTest, TextComparedWithANumberComparesNumbers)
{
    const char *codes = "INSERT INTO Journal (Id, Code) VALUES (1, '7') | INSERT INTO Journal (Id, Code) VALUES (2, '007') | "
                        "INSERT INTO Journal (Id, Code) VALUES (3, ' 8') | INSERT INTO Journal (Id, Code) VALUES (4, NULL)";
    const Case cases[] = {
        {codes, "SELECT COUNT(*) FROM Journal WHERE Code = 7", "2"},
        {codes, "SELECT COUNT(*) FROM Journal WHERE 7 = Code", "2"},
        {codes, "SELECT COUNT(*) FROM Journal j WHERE j.Code <> 7", "1"},
        {codes, "SELECT COUNT(*) FROM Journal WHERE Code > 7", "1"},
        {codes, "SELECT COUNT(*) FROM Journal WHERE Code IN (7, 8)", "3"},
        {codes, "SELECT COUNT(*) FROM Journal WHERE Code BETWEEN 1 AND 7", "2"},
        {codes, "SELECT COUNT(*) FROM Journal WHERE Code = 7.0", "2"},
        {"INSERT INTO Journal (Id, Code) VALUES (1, '7') | INSERT INTO Journal (Id, Code) VALUES (2, '007') | "
         "UPDATE Journal SET Name = 'seven' WHERE Code = 7",
         "SELECT COUNT(*) FROM Journal WHERE Name = 'seven'", "2"},
        // a text that is no number fails as SQL Server fails
        {"INSERT INTO Journal (Id, Code) VALUES (1, 'A7')", "SELECT COUNT(*) FROM Journal WHERE Code = 7", "error 245"},
        {"INSERT INTO Journal (Id, Code) VALUES (1, 'A7')", "SELECT COUNT(*) FROM Journal WHERE Code = 7.5", "error 8114"},
        // a number column compares as before; a text literal converts to the column's type
        {codes, "SELECT COUNT(*) FROM Journal WHERE Id = 2", "1"},
        {codes, "SELECT COUNT(*) FROM Journal WHERE Id = '002'", "1"},
        {codes, "SELECT COUNT(*) FROM Journal WHERE Id = '2x'", "error 245"},
        {codes, "SELECT COUNT(*) FROM Journal WHERE Code = '7'", "1"},
    };
    RunCases(cases);
}

TEST_F(SqlServerAnswersTest, AccentedLettersSortNextToTheirBaseLetter)
{
    const char *names[] = {"Zoe", "Élise", "Eva", "Ærø", "Adam", "Ñandu", "Nils", "Øby", "Åse", "Otto", "Über", "Ulla", "ebbe", "Dora", "Fie", "Emil"};
    for (const char *name : names)
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Journal (Id, Name) VALUES (1, '%1')").arg(QString::fromUtf8(name)));
    m_connection->ExecuteDirect(QStringLiteral("CREATE INDEX IX_JournalName ON Journal (Name)"));
    QStringList order;
    SqlRowSet rows;
    m_connection->Prepare(QStringLiteral("SELECT Name FROM Journal ORDER BY Name"))->Execute(&rows);
    for (const auto &row : rows.rows)
        order << row.front().ToString();
    // Case ignored, accents not: an accented letter follows its base letter and comes before the next one.
    // The letters decide before the accents do (Élise before Emil).
    EXPECT_EQ(order, (QStringList{"Adam", "Ærø", "Åse", "Dora", "ebbe", "Élise", "Emil", "Eva", "Fie", "Ñandu", "Nils",
                                  "Øby", "Otto", "Über", "Ulla", "Zoe"}));
    const Case cases[] = {
        {"", "SELECT COUNT(*) FROM Journal WHERE Name >= 'D' AND Name < 'F'", "5"},
        {"", "SELECT COUNT(*) FROM Journal WHERE Name BETWEEN 'E' AND 'EZ'", "4"},
        {"", "SELECT MIN(Name) FROM Journal WHERE Name > 'Ez'", "Fie"},
        {"", "SELECT MAX(Name) FROM Journal WHERE Name < 'Em'", "Élise"},
        {"", "SELECT COUNT(*) FROM Journal WHERE Name > 'Zz'", "0"},
        // equality as before: case and trailing blanks ignored, accents and letters not
        {"", "SELECT COUNT(*) FROM Journal WHERE Name = 'ÉLISE  '", "1"},
        {"", "SELECT COUNT(*) FROM Journal WHERE Name = 'Elise'", "0"},
        {"", "SELECT COUNT(*) FROM Journal WHERE Name = 'Aerø'", "0"},
        {"", "SELECT CASE WHEN 'é' < 'f' AND 'É' > 'e' AND 'Ø' < 'P' THEN 1 ELSE 0 END", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Run(QString::fromUtf8(c.query)), QString::fromUtf8(c.expected));
    }
}

// The order of printable ASCII under the fast path is the collator's.
TEST(CollationOrderTest, TheAsciiFastPathOrdersAsTheCollator)
{
    QList<QByteArray> texts;
    for (char c = 0x20; c < 0x7f; ++c) {
        texts << QByteArray(1, c);
        texts << QByteArray("a") + c << QByteArray(1, c) + "B" << QByteArray("x") + c + "y";
    }
    texts << "Abc" << "abc" << "ab" << "ab-c" << "ab_c" << "a c" << "a1" << "A10" << "a9";
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QByteArray &a : texts)
        for (const QByteArray &b : texts)
            ASSERT_EQ(sign(SqliteFunctions::CompareText(a.constData(), int(a.size()), b.constData(), int(b.size()))),
                      sign(SqliteFunctions::CompareTextByCollator(a.constData(), int(a.size()), b.constData(), int(b.size()))))
                << a.constData() << " / " << b.constData();
}

// A file whose text index was built under the former order (code points of the folded
// text) is rebuilt when it is opened: lookups through the index find what they must.
TEST_F(SqlServerAnswersTest, AFileOfTheFormerOrderHasItsTextIndexesRebuiltOnOpen)
{
    m_connection->ExecuteDirect(QStringLiteral("CREATE INDEX IX_JournalName ON Journal (Name)"));
    for (const char *name : {"Zoe", "Élise", "Eva", "Adam", "Ærø", "Fie", "Dora"})
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Journal (Id, Name) VALUES (1, '%1')").arg(QString::fromUtf8(name)));
    m_connection->Disconnect();
    // The file as the former order left it: its index in code point order, no order kept.
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(DatabaseFile().toUtf8().constData(), &db), SQLITE_OK);
        const auto former = [](void *, int al, const void *a, int bl, const void *b) {
            return QString::compare(QString::fromUtf8(static_cast<const char *>(a), al).trimmed(),
                                    QString::fromUtf8(static_cast<const char *>(b), bl).trimmed(), Qt::CaseInsensitive);
        };
        sqlite3_create_collation(db, "UNICODE_CI", SQLITE_UTF8, nullptr, former);
        EXPECT_EQ(sqlite3_exec(db, "REINDEX UNICODE_CI; DROP VIEW orv_collation", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    m_connection = Open();
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM Journal WHERE Name >= 'D' AND Name < 'F'")), QStringLiteral("3"));
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM Journal WHERE Name = 'élise'")), QStringLiteral("1"));
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM Journal WHERE Name = 'ærø'")), QStringLiteral("1"));
    // The catalogue does not list the table that keeps the order.
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE name = 'orv_collation'")), QStringLiteral("0"));
}

} // namespace
