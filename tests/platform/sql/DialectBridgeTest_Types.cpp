// The types of result columns as SQL Server gives them, the aggregates' values, the forms
// of TOP and the names of duplicate result columns: the text the system sends, the SQLite
// text it becomes, its result on a real database file and the field type of the column.
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/data/Field.h"
#include "platform/sql/SqlQuery.h"

namespace {

// Checks how T-SQL selects come out on SQLite: the translated text, the values, the field types,
// the rows TOP keeps, the errors and the names of duplicate columns. Most checks are table driven:
// a case gives the input, Translated gives the SQLite text to compare, and Rows runs the input on
// the data from SetUp. Other tests open a TSQLQuery on the same connection to see the types and
// names its fields get. The expected values are worked out from the five stays inserted in SetUp,
// so a change to those rows changes many cases.
class DialectBridgeTypesTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE dbo.Stay (StayNumber int IDENTITY (1, 1) NOT NULL PRIMARY KEY, Nights int NULL, Guests "
            "smallint NULL, Rate money NULL, Share decimal(10,2) NULL, Fine decimal(12,6) NULL, Arrival datetime NULL, "
            "Paid bit NOT NULL, Name varchar(40) NULL, Note nvarchar(100) NULL, Grp int NULL)"));
        // Money 3 and 4 are stored as integers by SQLite: AVG must still give 3.5.
        const char *const rows[] = {
            "7, 2, 3, 1.25, 0.5, '2026-01-02 00:00:00.000', 1, 'Ann', N'ø', 1",
            "0, 3, 4, 2.50, 0.25, '2026-01-05 00:00:00.000', 0, 'Bob', NULL, 1",
            "-7, 1, 1, 1.00, 1, '2026-01-03 00:00:00.000', 1, 'Cid', NULL, 2",
            "0, 1, 1, 1.00, 1, NULL, 0, 'Dan', NULL, 2",
            "NULL, 1, 3, NULL, NULL, NULL, 0, NULL, NULL, 2",
        };
        // StayNumber is left out, so the identity numbers the stays 1 to 5 in array order, and the
        // cases select them by these numbers. Stays 1 and 2 form group 1 and the other three group
        // 2. Stay 5 holds the NULLs that the ISNULL and AVG cases need.
        for (const char *row : rows)
            m_connection->ExecuteDirect(QStringLiteral(
                "INSERT INTO Stay (Nights, Guests, Rate, Share, Fine, Arrival, Paid, Name, Note, Grp) VALUES (%1)")
                                            .arg(QString::fromUtf8(row)));
        m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Room (RoomNumber int, Name varchar(10), MarkAsDeleted bit)"));
        m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Booking (RoomNumber int, Guest varchar(10), MarkAsDeleted bit)"));
        // Room and Booking carry opposite MarkAsDeleted values for the same room number, so a test
        // can tell which table a duplicate column came from.
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Room VALUES (1, 'Sea', 0), (2, 'Park', 1)"));
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Booking VALUES (1, 'Ann', 1), (2, 'Bob', 0)"));
    }

    // Prepares, binds and runs in one call, and lets an ESqlError from any of these steps reach
    // the caller.
    SqlRowSet Rows(const QString &text, const QList<QPair<QString, Variant>> &parameters = {})
    {
        const auto statement = m_connection->Prepare(text);
        for (const auto &[name, value] : parameters)
            if (text.contains(u':' + name))
                statement->Bind(name, value);
        SqlRowSet rows;
        statement->Execute(&rows);
        return rows;
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

// One select and what is expected of its first column. The translated text is compared exactly,
// spaces included.
struct TypeCase {
    const char *input;
    const char *translated;
    const char *result;    // the first value of the first row
    // Not compared with anything; it is printed when the field type differs, to show which server
    // type was meant.
    const char *sqlServer; // the type SQL Server gives the column
    TFieldType field;      // the field type the data set sees, as over ODBC for that type
    // 0 means that the size is not checked.
    int size = 0;          // characters of a text column
};

// Where the expected types come from: 1.50 has three digits, two of them decimals, so it is
// numeric(3,2). 7 / 2.0 divides numeric(1,0) by numeric(2,1): the scale is at least 6 and the
// precision 1 + 1 + 6 = 8. In these cases scale 2 gives ftBCD and scale 6 ftFMTBcd, whatever the
// precision. AVG skips NULL: group 2 has the nights -7, 0 and NULL, so -7 / 2 is cut to -3, and
// its rates 1, 1 and 3 give 5 / 3, cut to 1.6666.
const TypeCase TypeCases[] = {
    {"SELECT CAST(1 AS bit)", "SELECT orv_convert('bit',1 )", "True", "bit", TFieldType::ftBoolean},
    {"SELECT CONVERT(bit, Nights) FROM Stay WHERE StayNumber = 2", "SELECT orv_convert('bit', Nights) FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 2",
     "False", "bit", TFieldType::ftBoolean},
    {"SELECT CAST(Rate AS int) FROM Stay WHERE StayNumber = 1", "SELECT orv_convert('int',Rate ) FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 1",
     "3", "int", TFieldType::ftInteger},
    {"SELECT CAST(NULL AS INT)", "SELECT orv_convert('int',NULL )", "<null>", "int", TFieldType::ftInteger},
    {"SELECT CAST(Guests AS smallint) FROM Stay", "SELECT orv_convert('smallint',Guests ) FROM \"Stay\"", "2", "smallint",
     TFieldType::ftSmallint},
    {"SELECT CAST(Nights AS money) FROM Stay WHERE StayNumber = 1", "SELECT orv_convert('money',Nights ) FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 1",
     "7", "money", TFieldType::ftCurrency},
    {"SELECT CONVERT(decimal(10,2), '1.5')", "SELECT orv_convert('decimal(10,2)', '1.5')", "1.5", "decimal(10,2)", TFieldType::ftBCD},
    {"SELECT CAST(NULL AS decimal(18,6))", "SELECT orv_convert('decimal(18,6)',NULL )", "<null>", "decimal(18,6)", TFieldType::ftFMTBcd},
    {"SELECT CONVERT(datetime, '20260131')", "SELECT orv_convert('datetime', '20260131')", "2026-01-31 00:00:00.000", "datetime",
     TFieldType::ftDateTime},
    {"SELECT CAST(NULL AS smalldatetime)", "SELECT orv_convert('smalldatetime',NULL )", "<null>", "smalldatetime", TFieldType::ftDateTime},
    {"SELECT CAST(Nights AS varchar(10)) FROM Stay WHERE StayNumber = 1", "SELECT orv_convert('varchar(10)',orv_money_text(Nights , 'Stay', 'Nights')) FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 1",
     "7", "varchar(10)", TFieldType::ftString, 10},
    {"SELECT CAST(Nights AS varchar) FROM Stay WHERE StayNumber = 1", "SELECT orv_convert('varchar',orv_money_text(Nights , 'Stay', 'Nights')) FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 1",
     "7", "varchar(30)", TFieldType::ftString, 30},
    {"SELECT CONVERT(nvarchar(5), Name) FROM Stay WHERE StayNumber = 1", "SELECT orv_convert('nvarchar(5)',orv_money_text( Name, 'Stay', 'Name')) FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 1",
     "Ann", "nvarchar(5)", TFieldType::ftWideString, 5},
    {"SELECT NULL", "SELECT NULL", "<null>", "int", TFieldType::ftInteger},
    {"SELECT NULL AS Empty, 1", "SELECT NULL AS Empty, 1", "<null>", "int", TFieldType::ftInteger},
    {"SELECT 12", "SELECT 12", "12", "int", TFieldType::ftInteger},
    {"SELECT 1.50", "SELECT 1.50", "1.5", "numeric(3,2)", TFieldType::ftBCD},
    {"SELECT 'abc'", "SELECT 'abc'", "abc", "varchar(3)", TFieldType::ftString, 3},
    {"SELECT N'abc'", "SELECT 'abc'", "abc", "nvarchar(3)", TFieldType::ftWideString, 3},
    {"SELECT @@spid - @@spid spid", "SELECT orv_spid() - orv_spid() spid", "0", "smallint", TFieldType::ftSmallint},
    {"SELECT 'Total' = 2 * 3", "SELECT 2 * 3 AS \"Total\"", "6", "int", TFieldType::ftInteger},
    {"SELECT 7 / 2.0", "SELECT 7 / 2.0", "3.5", "numeric(8,6)", TFieldType::ftFMTBcd},
    {"SELECT CASE WHEN Paid = 1 THEN 'yes' ELSE NULL END FROM Stay WHERE StayNumber = 1",
     "SELECT CASE WHEN orv_text_int('Stay', 'Paid', Paid) = 1 THEN 'yes' ELSE NULL END FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 1", "yes", "varchar(3)",
     TFieldType::ftString, 3},
    // ISNULL takes the type of its first argument: a money column with the value 0.
    {"SELECT ISNULL(Rate, 0) FROM Stay WHERE StayNumber = 5", "SELECT ifnull(Rate, 0) FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 5", "3",
     "money", TFieldType::ftCurrency},
    {"SELECT ISNULL(s.Share, 0) FROM dbo.Stay s WHERE s.StayNumber = 5",
     "SELECT ifnull(s.Share, 0) FROM \"Stay\" \"s\" WHERE orv_text_int('Stay', 'StayNumber', s.StayNumber) = 5", "0", "decimal(10,2)", TFieldType::ftBCD},
    {"SELECT ISNULL(Name, 'x') FROM Stay WHERE StayNumber = 5", "SELECT ifnull(Name, 'x') FROM \"Stay\" WHERE orv_text_int('Stay', 'StayNumber', StayNumber) = 5", "x",
     "varchar(40)", TFieldType::ftString, 40},
    {"SELECT ISNULL(NULL, 'abc')", "SELECT ifnull(NULL, 'abc')", "abc", "varchar(3)", TFieldType::ftString, 3},
    {"SELECT ISNULL(CAST(NULL AS bit), 1)", "SELECT ifnull(orv_convert('bit',NULL ), 1)", "True", "bit", TFieldType::ftBoolean},
    // Aggregates. AVG divides as SQL Server does: toward zero, to the scale of its type.
    {"SELECT COUNT(*) FROM Stay", "SELECT COUNT(*) FROM \"Stay\"", "5", "int", TFieldType::ftInteger},
    {"SELECT COUNT(Nights) FROM Stay WHERE 1 = 0", "SELECT COUNT(Nights) FROM \"Stay\" WHERE 1 = 0", "0", "int", TFieldType::ftInteger},
    {"SELECT SUM(Nights) FROM Stay", "SELECT SUM(Nights) FROM \"Stay\"", "0", "int", TFieldType::ftInteger},
    {"SELECT SUM(Guests) FROM Stay", "SELECT SUM(Guests) FROM \"Stay\"", "8", "int", TFieldType::ftInteger},
    {"SELECT SUM(Rate) FROM Stay", "SELECT SUM(Rate) FROM \"Stay\"", "12", "money", TFieldType::ftCurrency},
    {"SELECT SUM(Share) FROM Stay", "SELECT SUM(Share) FROM \"Stay\"", "5.75", "decimal(38,2)", TFieldType::ftBCD},
    {"SELECT AVG(Nights) FROM Stay WHERE Grp = 1", "SELECT orv_avg(Nights, NULL, 'Nights', 'Stay') FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 1", "3",
     "int", TFieldType::ftInteger},
    {"SELECT AVG(Nights) FROM Stay WHERE Grp = 2", "SELECT orv_avg(Nights, NULL, 'Nights', 'Stay') FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 2", "-3",
     "int", TFieldType::ftInteger},
    {"SELECT AVG(s.Guests) FROM Stay AS s", "SELECT orv_avg(s.Guests, NULL, 'Guests', 'Stay') FROM \"Stay\" AS \"s\"", "1", "int",
     TFieldType::ftInteger},
    {"SELECT AVG(Rate) FROM Stay WHERE Grp = 1", "SELECT orv_avg(Rate, NULL, 'Rate', 'Stay') FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 1", "3.5",
     "money", TFieldType::ftCurrency},
    {"SELECT AVG(Rate) FROM Stay WHERE Grp = 2", "SELECT orv_avg(Rate, NULL, 'Rate', 'Stay') FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 2", "1.6666",
     "money", TFieldType::ftCurrency},
    {"SELECT AVG(Share) FROM Stay WHERE Grp = 1", "SELECT orv_avg(Share, NULL, 'Share', 'Stay') FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 1",
     "1.875", "decimal(38,6)", TFieldType::ftFMTBcd},
    {"SELECT AVG(CAST(Nights AS float)) FROM Stay WHERE Grp = 1",
     "SELECT orv_avg(orv_convert('float',Nights ), 'float') FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 1", "3.5", "float", TFieldType::ftFloat},
    {"SELECT AVG(7) FROM Stay WHERE Grp = 1 HAVING AVG(Nights) = 3",
     "SELECT orv_avg(7, 'int') FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 1 HAVING orv_avg(Nights, NULL, 'Nights', 'Stay') = 3", "7", "int",
     TFieldType::ftInteger},
    {"SELECT AVG(Nights) FROM Stay WHERE 1 = 0", "SELECT orv_avg(Nights, NULL, 'Nights', 'Stay') FROM \"Stay\" WHERE 1 = 0", "<null>",
     "int", TFieldType::ftInteger},
    {"SELECT MAX(Arrival) FROM Stay", "SELECT MAX(Arrival) FROM \"Stay\"", "2026-01-05 00:00:00.000", "datetime", TFieldType::ftDateTime},
    {"SELECT MIN(Name) FROM Stay", "SELECT MIN(Name) FROM \"Stay\"", "Ann", "varchar(40)", TFieldType::ftString, 40},
    {"SELECT Grp, AVG(Nights) FROM Stay GROUP BY Grp ORDER BY Grp DESC",
     "SELECT Grp, orv_avg(Nights, NULL, 'Nights', 'Stay') FROM \"Stay\" GROUP BY Grp ORDER BY Grp DESC", "2", "int",
     TFieldType::ftInteger},
    {"SELECT (SELECT AVG(b.Nights) FROM Stay b WHERE b.Grp = a.Grp) FROM Stay a WHERE a.StayNumber = 3",
     "SELECT (SELECT orv_avg(b.Nights, NULL, 'Nights', 'Stay') FROM \"Stay\" \"b\" WHERE b.Grp = a.Grp) FROM \"Stay\" \"a\" WHERE orv_text_int('Stay', 'StayNumber', a.StayNumber) = 3",
     "-3", "int", TFieldType::ftInteger},
};

// Checks the text first and then the result, so a failure shows whether the translation or the
// typing of the column is off.
TEST_F(DialectBridgeTypesTest, ColumnsTakeTheTypeSqlServerGivesTheExpression)
{
    for (const TypeCase &c : TypeCases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Translated(QString::fromUtf8(c.input)), QString::fromUtf8(c.translated));
        const SqlRowSet rows = Rows(QString::fromUtf8(c.input));
        // Stops the test here, since indexing an empty column list below would be undefined.
        ASSERT_FALSE(rows.columns.empty());
        EXPECT_EQ(rows.columns[0].type, c.field) << "SQL Server: " << c.sqlServer;
        // Only the text cases set a size.
        if (c.size != 0) {
            EXPECT_EQ(rows.columns[0].size, c.size);
        }
        ASSERT_FALSE(rows.rows.empty());
        // Only the first value is compared. The smallint case selects all stays without an ORDER
        // BY and expects 2, the Guests of the first stay inserted.
        EXPECT_EQ(Shown(rows.rows[0][0]), QString::fromUtf8(c.result));
    }
}

// A column's declared type and the type of the Variant in its rows are separate results; this test
// looks at the values first and then at the fields of a query.
TEST_F(DialectBridgeTypesTest, ValuesComeBackInTheTypeOfTheirField)
{
    // SQLite allows the bare column Rate beside aggregates and takes it from some row of the
    // group. Its value is therefore left open and only its type is checked.
    const SqlRowSet rows = Rows(QStringLiteral(
        "SELECT AVG(Nights), AVG(Rate), CAST(1 AS bit), ISNULL(Rate, 0), COUNT(*) FROM Stay WHERE Grp = 1"));
    // Aggregates without GROUP BY give exactly one row.
    ASSERT_EQ(rows.rows.size(), 1U);
    const QList<Variant> &row = rows.rows.front();
    EXPECT_EQ(row[0].VarType(), varInteger);
    EXPECT_EQ(row[1].VarType(), varCurrency);
    // Currency counts in ten-thousandths, so the average of the rates 3 and 4, 3.5, is 35000
    // units.
    EXPECT_EQ(row[1].ToCurrency(), Currency::FromUnits(35000));
    EXPECT_EQ(row[2].VarType(), varBoolean);
    EXPECT_EQ(row[3].VarType(), varCurrency);
    EXPECT_EQ(row[4].VarType(), varInteger);

    // The query data set's fields take those types.
    TSQLQuery query;
    // The fixture keeps ownership of the connection. The local query is destroyed at the end of
    // the test body, before the fixture's member.
    query.SetSQLConnection(m_connection.get());
    query.SQL().SetText(QStringLiteral("SELECT CAST(Nights AS bit) AS Flag, NULL AS Empty, AVG(Nights) AS Average, "
                                       "ISNULL(Rate, 0) AS Rate FROM Stay WHERE Grp = 2"));
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("Flag"))->DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Empty"))->DataType(), TFieldType::ftInteger);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Average"))->DataType(), TFieldType::ftInteger);
    // Group 2 again: -7 / 2 without the NULL, cut toward zero.
    EXPECT_EQ(query.FieldByName(QStringLiteral("Average"))->AsInteger(), -3);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Rate"))->DataType(), TFieldType::ftCurrency);

    // A column after a * keeps the driver's rule; those before it are typed.
    const SqlRowSet star = Rows(QStringLiteral("SELECT CAST(0 AS bit) AS Flag, * FROM Room WHERE RoomNumber = 1"));
    // Flag and the three columns of Room, so index 3 is MarkAsDeleted, which gets its Boolean type
    // from the bit in its declaration.
    ASSERT_EQ(star.columns.size(), 4U);
    EXPECT_EQ(star.columns[0].type, TFieldType::ftBoolean);
    EXPECT_EQ(star.columns[3].type, TFieldType::ftBoolean);
}

// The text alone does not tell how many columns a * stands for, so the position of an expression
// behind it is known only when counted from the end. The cases list their types in that direction.
TEST_F(DialectBridgeTypesTest, ColumnsAfterAStarAreTypedFromTheEnd)
{
    // Room 1 now has two bookings, so the join case returns more than one row; the checks below
    // read the first.
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Booking (RoomNumber, Guest, MarkAsDeleted) VALUES (1, '7', 0)"));
    const struct {
        const char *text;
        // A list may be shorter than the result. In the last case it has two entries: the first is
        // Last and the second is MarkAsDeleted, the final column of the *, not First.
        std::vector<TFieldType> types; // of the columns from the end, the last first
    } cases[] = {
        {"SELECT *, CONVERT(BIT, 0) AS PerHotel FROM Room WITH (NOLOCK) WHERE RoomNumber = 1", {TFieldType::ftBoolean}},
        {"SELECT *, CAST(RoomNumber AS varchar(5)) AS N, CONVERT(BIT, 1) AS Flag FROM Room", {TFieldType::ftBoolean, TFieldType::ftString}},
        {"SELECT R.*, B.*, CONVERT(varchar(3), B.RoomNumber) AS Text, CAST(0 AS money) FROM Room R JOIN Booking B ON B.RoomNumber = R.RoomNumber",
         {TFieldType::ftCurrency, TFieldType::ftString}},
        // A plain column and an unknown expression after the * keep the driver's rule.
        {"SELECT *, CONVERT(BIT, 0) AS PerHotel, Name, RoomNumber + 1 FROM Room", {TFieldType::ftInteger, TFieldType::ftString, TFieldType::ftBoolean}},
        {"SELECT CAST(1 AS bit) AS First, *, CAST(0 AS bit) AS Last FROM Room", {TFieldType::ftBoolean, TFieldType::ftBoolean}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const SqlRowSet rows = Rows(QString::fromUtf8(c.text));
        // Guards the index below: size() - 1 - k is unsigned and would wrap round if there were
        // fewer columns than types.
        ASSERT_GE(rows.columns.size(), c.types.size());
        // With k = 0 this is the last column. SELECT *, PerHotel, Name, RoomNumber + 1 on Room has
        // six columns, so k = 2 looks at index 3, which is PerHotel.
        for (size_t k = 0; k < c.types.size(); ++k)
            EXPECT_EQ(rows.columns[rows.columns.size() - 1 - k].type, c.types[k]) << k;
        ASSERT_FALSE(rows.rows.empty());
        // Covers just the three types that occur as a last column in the cases. A case that ends
        // in another type needs its own branch here, or it will be expected to be an integer.
        EXPECT_EQ(rows.rows[0].back().VarType(), c.types[0] == TFieldType::ftBoolean ? varBoolean
                                                  : c.types[0] == TFieldType::ftCurrency ? varCurrency
                                                                                          : varInteger);
    }
    // The query data set gets a Boolean field, as the settings editor's select wants it.
    TSQLQuery query;
    query.SetSQLConnection(m_connection.get());
    query.SQL().SetText(QStringLiteral("SELECT *, CONVERT(BIT, 0) AS PerHotel FROM Room WITH (NOLOCK)"));
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("PerHotel"))->DataType(), TFieldType::ftBoolean);
    EXPECT_FALSE(query.FieldByName(QStringLiteral("PerHotel"))->AsBoolean());
    // A column that comes from the * keeps its Boolean type beside the converted one.
    EXPECT_EQ(query.FieldByName(QStringLiteral("MarkAsDeleted"))->DataType(), TFieldType::ftBoolean);
}

// 8117 is SQL Server's number for an operand type the aggregate cannot take, here bit and varchar.
// A bare parameter and DISTINCT are refused with the project's own NotSupported code instead.
TEST_F(DialectBridgeTypesTest, AggregatesRefuseWhatSqlServerRefuses)
{
    const std::pair<const char *, int> cases[] = {
        {"SELECT AVG(CAST(Paid AS bit)) FROM Stay", 8117},
        {"SELECT AVG(Paid) FROM Stay", 8117},
        {"SELECT AVG(Name) FROM Stay", 8117},
        {"SELECT AVG(:Value) FROM Stay", SqlErrors::NotSupported},
        {"SELECT AVG(DISTINCT Nights) FROM Stay", SqlErrors::NotSupported},
    };
    for (const auto &[input, native] : cases) {
        SCOPED_TRACE(input);
        try {
            // Value is offered to all cases, but Rows binds it only where the text has :Value.
            Rows(QString::fromUtf8(input), {{QStringLiteral("Value"), 1}});
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "ran";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), native) << e.Message().toStdString();
            // The wording is checked for the server's error only; the NotSupported cases are
            // compared by number.
            if (native == 8117) {
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Operand data type "))) << e.Message().toStdString();
            }
        }
    }
}

// One TOP select and the rows it must keep. A null translated means that only the result is
// checked, and a parameter of 0 means that no :Count is bound, so 0 itself cannot be tested as a
// bound count here.
struct TopCase {
    const char *input;
    const char *translated;
    const char *rows; // the first column of every row, sorted (the order of ties is open)
    int parameter = 0;
};

// WITH TIES becomes a LIMIT that counts the rows ranked within n. Ordered by Guests, three stays
// have 1 and share rank 1, so TOP 2 gives a count of 3. The window cannot use a column number or
// alias of the select list, so ORDER BY 2 becomes Guests and Stays becomes COUNT(*) inside RANK.
// For PERCENT the share is cut to an integer, and one is added if anything was cut off: 30 * 5 /
// 100.0 = 1.5 gives 1 + 1, while 40 percent is exactly 2 and gets nothing added.
const TopCase TopCases[] = {
    {"SELECT TOP 2 Name FROM Stay ORDER BY Guests DESC", "SELECT Name FROM \"Stay\" ORDER BY Guests DESC LIMIT 2", "Ann,Bob"},
    // The second and third rows tie on Guests = 1 with the fourth and fifth.
    {"SELECT TOP 2 WITH TIES Name FROM Stay ORDER BY Guests, StayNumber DESC",
     "SELECT Name FROM \"Stay\" ORDER BY Guests, StayNumber DESC LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER (ORDER BY "
     "Guests, StayNumber DESC) AS orv_rank FROM \"Stay\" ) WHERE orv_rank <= 2)",
     "<null>,Dan"},
    {"SELECT TOP 2 WITH TIES Name FROM Stay ORDER BY Guests",
     "SELECT Name FROM \"Stay\" ORDER BY Guests LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER (ORDER BY Guests) AS orv_rank "
     "FROM \"Stay\" ) WHERE orv_rank <= 2)",
     "<null>,Cid,Dan"},
    {"SELECT TOP 1 WITH TIES Grp, COUNT(*) AS Stays FROM Stay GROUP BY Grp ORDER BY Stays",
     "SELECT Grp, COUNT(*) AS Stays FROM \"Stay\" GROUP BY Grp ORDER BY Stays COLLATE UNICODE_CI LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER "
     "(ORDER BY COUNT(*)) AS orv_rank FROM \"Stay\" GROUP BY Grp ) WHERE orv_rank <= 1)",
     "1"},
    {"SELECT TOP 3 WITH TIES Name, Guests FROM Stay ORDER BY 2 DESC",
     "SELECT Name, Guests FROM \"Stay\" ORDER BY 2 DESC LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER (ORDER BY Guests DESC) AS "
     "orv_rank FROM \"Stay\" ) WHERE orv_rank <= 3)",
     "<null>,Ann,Bob,Cid,Dan"},
    {"SELECT TOP (:Count) WITH TIES Name FROM Stay WHERE Grp = 1 ORDER BY Guests DESC",
     "SELECT Name FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 1 ORDER BY Guests DESC LIMIT (SELECT COUNT(*) FROM (SELECT "
     "RANK() OVER (ORDER BY Guests DESC) AS orv_rank FROM \"Stay\" WHERE orv_text_int('Stay', 'Grp', Grp) = 1 ) WHERE orv_rank <= "
     "orv_top_rows(?1))",
     "Bob", 1},
    {"SELECT TOP (:Count) Name FROM Stay ORDER BY StayNumber", "SELECT Name FROM \"Stay\" ORDER BY StayNumber LIMIT orv_top_rows(?1)",
     "Ann,Bob,Cid", 3},
    {"SELECT TOP (2) Name FROM Stay ORDER BY StayNumber", "SELECT Name FROM \"Stay\" ORDER BY StayNumber LIMIT 2", "Ann,Bob"},
    // 30 percent of 5 rows is 1.5: SQL Server rounds up to 2.
    {"SELECT TOP 30 PERCENT Name FROM Stay ORDER BY StayNumber",
     "SELECT Name FROM \"Stay\" ORDER BY StayNumber LIMIT (SELECT CAST(orv_share AS INTEGER) + (orv_share > CAST(orv_share AS "
     "INTEGER)) FROM (SELECT 30 * COUNT(*) / 100.0 AS orv_share FROM (SELECT Name FROM \"Stay\" )))",
     "Ann,Bob"},
    {"SELECT TOP 40 PERCENT Name FROM Stay ORDER BY StayNumber", nullptr, "Ann,Bob"},
    {"SELECT TOP 0.1 PERCENT Name FROM Stay ORDER BY StayNumber", nullptr, "Ann"},
    {"SELECT TOP 0 PERCENT Name FROM Stay ORDER BY StayNumber", nullptr, ""},
    {"SELECT DISTINCT TOP 50 PERCENT Grp FROM Stay ORDER BY Grp", nullptr, "1"},
    {"SELECT TOP (:Count) PERCENT Name FROM Stay ORDER BY StayNumber", nullptr, "<null>,Ann,Bob,Cid,Dan", 100},
    // 20 percent is one row, and the rows tied with it on Guests come along.
    {"SELECT TOP 20 PERCENT WITH TIES Name FROM Stay ORDER BY Guests", nullptr, "<null>,Cid,Dan"},
};

// Checks which rows are kept, not their order: TOP 2 by Guests DESC finds Bob before Ann but is
// compared as "Ann,Bob".
TEST_F(DialectBridgeTypesTest, TopGivesTheRowsSqlServerGives)
{
    for (const TopCase &c : TopCases) {
        SCOPED_TRACE(c.input);
        if (c.translated) {
            EXPECT_EQ(Translated(QString::fromUtf8(c.input)), QString::fromUtf8(c.translated));
        }
        QList<QPair<QString, Variant>> parameters;
        if (c.parameter != 0)
            parameters << qMakePair(QStringLiteral("Count"), Variant(c.parameter));
        QStringList names;
        for (const QList<Variant> &row : Rows(QString::fromUtf8(c.input), parameters).rows)
            names << Shown(row.front());
        // The expected lists have to be written in this sorted order. "<null>" comes first in
        // them, because "<" sorts before the letters.
        names.sort();
        EXPECT_EQ(names.join(u','), QString::fromUtf8(c.rows));
    }
}

// Covers limits written as literals and limits that arrive as a parameter. A literal such as 101
// can be judged from the text, but 150 or -1 in :Count is known only once it is bound.
TEST_F(DialectBridgeTypesTest, TopRefusesWhatSqlServerRefuses)
{
    const struct {
        const char *input;
        // Bound only in the cases whose text has :Count; the 0 of the others is not used.
        int parameter;
        int native;
        const char *message;
    } cases[] = {
        {"SELECT TOP 2 WITH TIES Name FROM Stay", 0, 1062,
         "The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."},
        {"SELECT TOP 101 PERCENT Name FROM Stay ORDER BY Name", 0, 1031, "Percent values must be between 0 and 100."},
        {"SELECT TOP (:Count) PERCENT Name FROM Stay ORDER BY Name", 150, 1031, "Percent values must be between 0 and 100."},
        {"SELECT TOP (:Count) Name FROM Stay ORDER BY Name", -1, 1014, "A TOP or FETCH clause contains an invalid value."},
        {"SELECT TOP 1 WITH Name FROM Stay ORDER BY Name", 0, SqlErrors::NotSupported, "TOP ... WITH"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        try {
            // Rows does the preparing, binding and running inside the try, so it does not matter
            // which of these steps raises the error.
            Rows(QString::fromUtf8(c.input), {{QStringLiteral("Count"), c.parameter}});
            ADD_FAILURE() << "ran";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), c.native);
            // Looks for a part of the message, since the NotSupported case names just the fragment
            // "TOP ... WITH".
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
    }
}

// The first column of a name keeps it and the later ones get _1, _2 and so on. The numbers count
// the repeats of that name, so r.Name between them does not use one up.
TEST_F(DialectBridgeTypesTest, DuplicateColumnNamesAreNumberedInTheQuery)
{
    TSQLQuery query;
    query.SetSQLConnection(m_connection.get());
    query.SQL().SetText(QStringLiteral(
        "SELECT r.MarkAsDeleted, b.MarkAsDeleted, r.Name, b.MarkAsDeleted FROM Room r INNER JOIN Booking b ON b.RoomNumber = "
        "r.RoomNumber WHERE r.RoomNumber = 1"));
    query.Open();
    // Fatal, because the checks below index fields up to 3.
    ASSERT_EQ(query.FieldCount(), 4);
    EXPECT_EQ(query.Fields(0)->FieldName(), QStringLiteral("MarkAsDeleted"));
    EXPECT_EQ(query.Fields(1)->FieldName(), QStringLiteral("MarkAsDeleted_1"));
    EXPECT_EQ(query.Fields(3)->FieldName(), QStringLiteral("MarkAsDeleted_2"));
    // Room 1 has MarkAsDeleted 0 and its booking has 1, so these two checks prove that the plain
    // name is Room's column and _1 is Booking's. The lower case name also shows that the lookup
    // ignores case.
    EXPECT_FALSE(query.FieldByName(QStringLiteral("MarkAsDeleted"))->AsBoolean());
    EXPECT_TRUE(query.FieldByName(QStringLiteral("markasdeleted_1"))->AsBoolean());

    // SELECT * over a join: the second table's columns of the same names.
    query.SQL().SetText(QStringLiteral("SELECT * FROM Room r, Booking b WHERE r.RoomNumber = 2 AND b.RoomNumber = 2"));
    // Opened a second time on the same object with new text and no Close in between. The fields
    // have to be rebuilt: the six names below replace the four from before, and the numbering
    // starts again at _1.
    query.Open();
    QStringList names;
    for (int f = 0; f < query.FieldCount(); ++f)
        names << query.Fields(f)->FieldName();
    EXPECT_EQ(names, (QStringList{"RoomNumber", "Name", "MarkAsDeleted", "RoomNumber_1", "Guest", "MarkAsDeleted_1"}));
    // Room 2 is marked as deleted and its booking is not, the reverse of room 1, so the plain name
    // again has to be Room's column.
    EXPECT_TRUE(query.FieldByName(QStringLiteral("MarkAsDeleted"))->AsBoolean());
    EXPECT_EQ(query.FieldByName(QStringLiteral("Guest"))->AsString(), QStringLiteral("Bob"));
}

} // namespace
