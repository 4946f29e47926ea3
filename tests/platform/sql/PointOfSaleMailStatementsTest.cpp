// Statement shapes of the point-of-sale and mail-address selections, run on a real embedded
// database with SQL Server's answers as the expected results.

#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"

namespace {

class PointOfSaleMailStatementsTest : public EmbeddedDatabaseFixture
{
protected:
    PointOfSaleMailStatementsTest()
    {
        m_connection = Open();
        for (const char *statement : {
                 "CREATE TABLE PointOfSales (Number int IDENTITY(1,1) NOT NULL, Text varchar(30) NULL, "
                 "SortNumber int NULL, MarkAsDeleted bit NULL)",
                 "CREATE TABLE ProductPOSXtab (ProductNumber int NOT NULL, PointOfSaleNumber int NOT NULL)",
                 "CREATE TABLE Segments (Number int NOT NULL, ExternalAccommodationType varchar(10) NULL)",
                 "CREATE TABLE MailAddresses (CustomerNumber int NOT NULL, MailAddress varchar(150) NOT NULL, "
                 "MailAddressType tinyint NULL)",
                 "INSERT INTO PointOfSales (Text, SortNumber, MarkAsDeleted) VALUES ('A', 3, 0), ('B', 1, 0), "
                 "('C', 2, 1)",
                 "INSERT INTO ProductPOSXtab VALUES (4, 1), (4, 2), (7, 1), (7, 3), (9, 1), (9, 3)",
                 "INSERT INTO Segments VALUES (1, 'E'), (2, 'X'), (3, NULL)",
                 "INSERT INTO MailAddresses VALUES (1, 'a@one.dk', 0), (2, 'b@Two.dk', 0), (3, 'c@two.dk', 0), "
                 "(4, 'nodomain', 0), (5, 'd@three.dk', 1)",
             })
            m_connection->ExecuteDirect(QString::fromLatin1(statement));
    }

    QStringList Column(const QString &text, const QList<QPair<QString, Variant>> &parameters = {})
    {
        const auto statement = m_connection->Prepare(text);
        for (const auto &[name, value] : parameters)
            statement->Bind(name, value);
        SqlRowSet rows;
        statement->Execute(&rows);
        m_columns = rows.columns;
        QStringList values;
        for (const auto &row : rows.rows)
            values << (row.front().IsNull() ? QStringLiteral("<null>") : row.front().ToString());
        return values;
    }

    std::unique_ptr<SqliteConnection> m_connection;
    std::vector<SqlColumn> m_columns;
};

TEST_F(PointOfSaleMailStatementsTest, StatementsAsTheSelectionsWriteThem)
{
    const struct
    {
        const char *text;
        QStringList expected;
    } cases[] = {
        // INTERSECT between the SELECTs inside "IN (" ... ")".
        {"SELECT * FROM PointOfSales pos (NOLOCK)\nWHERE pos.Number IN (\nSELECT PointOfSaleNumber FROM ProductPOSXtab\n"
         "WHERE ProductNumber = 4\nINTERSECT\nSELECT PointOfSaleNumber FROM ProductPOSXtab\nWHERE ProductNumber = 7\n)\n"
         "ORDER BY SortNumber",
         {"1"}},
        {"SELECT * FROM PointOfSales pos (NOLOCK)\nWHERE pos.Number IN (\nSELECT PointOfSaleNumber FROM ProductPOSXtab\n"
         "WHERE ProductNumber = 7\nINTERSECT\nSELECT PointOfSaleNumber FROM ProductPOSXtab\nWHERE ProductNumber = 9\n)\n"
         "ORDER BY SortNumber",
         {"3", "1"}},
        // "(NOLOCK)" after a table's alias, without WITH, in a join too.
        {"SELECT * FROM PointOfSales pos (NOLOCK)\nINNER JOIN ProductPOSXtab posx (NOLOCK) ON pos.Number = "
         "posx.PointOfSaleNumber AND posx.ProductNumber = 7\nORDER BY SortNumber",
         {"3", "1"}},
        // A scalar subquery as an item of an IN list.
        {"SELECT Number FROM Segments S WHERE ISNULL(S.ExternalAccommodationType, 'E') IN ('E', 'F', \n"
         " (SELECT ISNULL(ExternalAccommodationType,  'E') FROM Segments WITH (NOLOCK) WHERE NUMBER = 2)) ORDER BY Number",
         {"1", "2", "3"}},
        {"SELECT Number FROM Segments S WHERE ISNULL(S.ExternalAccommodationType, 'E') IN ('E', 'F', \n"
         " (SELECT ISNULL(ExternalAccommodationType,  'E') FROM Segments WITH (NOLOCK) WHERE NUMBER = 99)) ORDER BY Number",
         {"1", "3"}},
        // SUBSTRING, CHARINDEX and LEN with a "--" comment closing the line; DISTINCT compares
        // the domains as text columns compare, so the two spellings of one domain are one row.
        {"SELECT DISTINCT SUBSTRING(MailAddress, CHARINDEX('@', MailAddress, 1) + 1, LEN(MailAddress)) --, *\n"
         "FROM MailAddresses (NOLOCK)\nWHERE MailAddressType = 0",
         {"nodomain", "one.dk", "two.dk"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList actual = Column(QString::fromLatin1(c.text));
        if (QString::fromLatin1(c.text).startsWith(QLatin1String("SELECT DISTINCT"))) {
            for (QString &value : actual)
                value = value.toLower();
            actual.sort();
        }
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(PointOfSaleMailStatementsTest, CastOfZeroToBitArrivesAsABoolean)
{
    EXPECT_EQ(Column(QStringLiteral("SELECT CAST(0 AS Bit) AS Selected, MailAddresses.MailAddress FROM MailAddresses "
                                    "WITH (NOLOCK) WHERE CustomerNumber = 1")),
              QStringList{"False"});
    ASSERT_FALSE(m_columns.empty());
    EXPECT_EQ(m_columns.front().name, "Selected");
    EXPECT_EQ(m_columns.front().type, TFieldType::ftBoolean);
}

TEST_F(PointOfSaleMailStatementsTest, AUniqueKeyRefusesASecondAddressOfOneType)
{
    m_connection->ExecuteDirect(
        QStringLiteral("CREATE UNIQUE INDEX IX_MailAddresses ON MailAddresses (CustomerNumber, MailAddressType)"));
    try {
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO MailAddresses VALUES (1, 'again@one.dk', 0)"));
        FAIL() << "a duplicate";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 2601);
    }
}

} // namespace

namespace {

TEST_F(PointOfSaleMailStatementsTest, AStandInProcedureCanBeRemovedAgain)
{
    SqliteProcedures::Register(QStringLiteral("StandIn"), [](SqliteProcedureCall &) {}, {QStringLiteral("@OldPOS")});
    ASSERT_TRUE(SqliteProcedures::Find(QStringLiteral("standin")));
    SqliteProcedures::Unregister(QStringLiteral("STANDIN"));
    EXPECT_FALSE(SqliteProcedures::Find(QStringLiteral("StandIn")));
    EXPECT_FALSE(SqliteProcedures::Names().contains(QStringLiteral("StandIn"), Qt::CaseInsensitive));
    EXPECT_TRUE(SqliteProcedures::Parameters(QStringLiteral("StandIn")).isEmpty());
    EXPECT_EQ(Scalar(*Open(), QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE name = 'StandIn'")).ToInteger(), 0);
    SqliteProcedures::Unregister(QStringLiteral("NeverRegistered"));
}

} // namespace
