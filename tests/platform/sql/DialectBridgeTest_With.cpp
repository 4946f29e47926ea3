// Common table expressions in front of a SELECT, on a real database file: one named like the
// table it reads keeps reading the stored table through dbo.
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/bridge/DialectBridge.h"

namespace {

class BridgeWithTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE Personel (UserIDNumber int NOT NULL, UserTypeNumber int NULL, Name varchar(30) NULL)"));
        m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Departments (UserIDNumber int NOT NULL, HotelNumber int NULL)"));
        m_connection->ExecuteDirect(QStringLiteral(
            "INSERT INTO Personel (UserIDNumber, UserTypeNumber, Name) VALUES (1, 1, 'anna'), (2, 7, 'Bo'), (3, 3, 'night'), "
            "(4, 1, 'Dan')"));
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Departments (UserIDNumber, HotelNumber) VALUES (1, 1), (2, 2), (4, 9)"));
    }

    // The first column of every row, in order.
    QStringList Column(const QString &text)
    {
        const auto statement = m_connection->Prepare(text);
        SqlRowSet rows;
        statement->Execute(&rows);
        QStringList values;
        for (const QList<Variant> &row : rows.rows)
            values << row.front().ToString();
        return values;
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(BridgeWithTest, ATableExpressionInFrontOfASelect)
{
    const struct
    {
        const char *text;
        QStringList expected;
    } cases[] = {
        // Named like its table: dbo.Personel inside is the stored table, Personel after it the expression.
        {"/*TPersonnelFX.SelectForSearch*/;\r\nWITH Personel AS (\r\n"
         "   SELECT Personel.* FROM dbo.Personel WITH (NOLOCK)\r\n"
         "   INNER JOIN dbo.Departments WITH (NOLOCK) ON Personel.UserIDNumber=Departments.UserIDNumber AND HotelNumber IN (1,2)\r\n"
         "   WHERE Personel.UserTypeNumber IN (1, 7)\r\n"
         "   UNION\r\n"
         "   SELECT Personel.* FROM dbo.Personel WITH (NOLOCK)\r\n"
         "   WHERE UserTypeNumber in (3,4,10)\r\n"
         ")\r\n"
         "SELECT DISTINCT Personel.* FROM Personel\r\n"
         "WHERE Personel.Name LIKE '%N%' ORDER BY UserIDNumber",
         {"1", "3"}},
        {"WITH [Personel] AS (SELECT * FROM [dbo].[Personel] WHERE UserTypeNumber = 1) SELECT COUNT(*) FROM Personel", {"2"}},
        // Column names, two expressions, the second reading the first.
        {"WITH Kinds (Kind, Id) AS (SELECT UserTypeNumber, UserIDNumber FROM Personel), "
         "Staff AS (SELECT Id FROM Kinds WHERE Kind = 1) SELECT Id FROM Staff ORDER BY Id DESC",
         {"4", "1"}},
        // Text compares as the database compares it inside the expression too.
        {"WITH Named AS (SELECT Name FROM Personel WHERE Name = 'ANNA') SELECT Name FROM Named", {"anna"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Column(QString::fromUtf8(c.text)), c.expected) << c.text;

    const char *refused[] = {
        "WITH X AS (SELECT 1 AS A) UPDATE Personel SET Name = 'x'",
        "WITH X AS (SELECT 1 AS A)",
        "WITH X AS (Personel) SELECT * FROM X",
        "WITH X (A + 1) AS (SELECT 1) SELECT * FROM X",
    };
    for (const char *text : refused) {
        try {
            m_connection->ExecuteDirect(QString::fromUtf8(text));
            ADD_FAILURE() << "translated: " << text;
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), SqlErrors::NotSupported) << text;
        }
    }
    EXPECT_EQ(Column(QStringLiteral("SELECT Name FROM Personel WHERE UserIDNumber = 1")), QStringList{QStringLiteral("anna")});
}

} // namespace
