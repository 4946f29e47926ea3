// Temporary tables (#name), SELECT @v = ..., and recursive common table expressions with
// SQL Server's limit of 100 levels, on a real database file.
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"

namespace {

class BridgeTempTablesTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Links (Child int NOT NULL, Parent int NOT NULL, Kind int NOT NULL)"));
        // A tree 1 <- 2 <- 3 <- 4 and 2 <- 5 of kind 1, and a link of kind 2 from 6 to 1.
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Links VALUES (2, 1, 1), (3, 2, 1), (4, 3, 1), (5, 2, 1), (6, 1, 2)"));
    }

    // Every value of the rows of a batch, row by row ("a|b"), or "error N: text".
    QStringList Rows(const QString &text, const QList<QPair<QString, Variant>> &parameters = {})
    {
        try {
            const auto statement = m_connection->Prepare(text);
            for (const auto &[name, value] : parameters)
                statement->Bind(name, value);
            SqlRowSet rows;
            statement->Execute(&rows);
            m_columns = rows.columns;
            QStringList shown;
            for (const QList<Variant> &row : rows.rows) {
                QStringList values;
                for (const Variant &value : row)
                    values << Shown(value);
                shown << values.join(u'|');
            }
            return shown;
        } catch (const ESqlError &e) {
            return {QStringLiteral("error %1: %2").arg(e.NativeError()).arg(e.Message())};
        }
    }

    std::unique_ptr<SqliteConnection> m_connection;
    std::vector<SqlColumn> m_columns;
};

// The descendants of :Root: a recursive expression read twice.
const char *const Descendants =
    "WITH Tree (Child, Parent) AS (\n"
    "  SELECT Child, Parent FROM Links WITH (NOLOCK) WHERE Parent = :Root AND Kind IN (1)\n"
    "  UNION ALL\n"
    "  SELECT L.Child, L.Parent FROM Links L WITH (NOLOCK) JOIN Tree T ON T.Child = L.Parent WHERE L.Kind IN (1))\n"
    "SELECT Child FROM Tree WHERE Child NOT IN (SELECT Parent FROM Tree) ORDER BY Child";

TEST_F(BridgeTempTablesTest, BatchesWithTemporaryTablesAndVariables)
{
    const struct
    {
        const char *text;
        QStringList rows;
    } cases[] = {
        // the leaves under 1 and under 3
        {Descendants, {"4", "5"}},
        // * of a recursive expression gives its own columns only
        {"WITH Tree (Child, Parent) AS (\n"
         "  SELECT Child, Parent FROM Links WHERE Parent = :Root AND Kind IN (1)\n"
         "  UNION ALL\n"
         "  SELECT Links.Child, Links.Parent FROM Links JOIN Tree ON Tree.Child = Links.Parent WHERE Links.Kind IN (1))\n"
         "SELECT * FROM Tree WHERE Child = 4",
         {"4|3"}},
        // a temporary table made by SELECT ... INTO, written, joined and dropped
        {"SELECT Child INTO #T FROM Links WHERE Kind = 1 AND Parent = 2\n"
         "INSERT INTO #T VALUES (9);\n"
         "SELECT L.Parent FROM #T JOIN Links L ON L.Child = #T.Child ORDER BY L.Parent;\n"
         "DROP TABLE #T",
         {"2", "2"}},
        {"SELECT COUNT(*) AS N FROM Links WHERE 1 = 0", {"0"}},
        // SELECT @v = ...: the last row's value; without a row the value stays
        {"DECLARE @v INT, @w INT SET @w = 7\n"
         "SELECT @v = Child FROM Links WHERE Kind = 1 ORDER BY Child\n"
         "SELECT @w = Child FROM Links WHERE Kind = 9\n"
         "SELECT @v, @w",
         {"5|7"}},
        // IF ... SET on its own line, statements ended by ";"
        {"DECLARE @Root INT\n"
         "SELECT @Root = Parent FROM Links WHERE Child = 99\n"
         "IF ISNULL(@Root, 0) = 0\n"
         "SET @Root = 42;\n"
         "SELECT @Root;",
         {"42"}},
        // a missing temporary table is an unknown object, as on SQL Server
        {"SELECT Child FROM #Missing", {"error 208: Invalid object name '#Missing'."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Rows(text, text.contains(QLatin1String(":Root")) ? QList<QPair<QString, Variant>>{{QStringLiteral("Root"), 1}}
                                                                    : QList<QPair<QString, Variant>>{}),
                  c.rows);
    }
}

TEST_F(BridgeTempTablesTest, TemporaryTablesBelongToTheirConnection)
{
    EXPECT_EQ(Rows(QStringLiteral("SELECT Child INTO #Mine FROM Links WHERE Kind = 2 SELECT Child FROM #Mine")),
              QStringList{"6"});
    const auto other = Open();
    try {
        Scalar(*other, QStringLiteral("SELECT Child FROM #Mine"));
        ADD_FAILURE() << "the other connection saw the table";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 208);
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT Child FROM #Mine")), QStringList{"6"});
    EXPECT_EQ(Rows(QStringLiteral("DROP TABLE #Mine SELECT 1")), QStringList{"1"});
}

// A cycle ends after 100 levels with SQL Server's error, and the batch's temporary table goes
// with the failure: the same batch runs again on the connection once the cycle is gone.
TEST_F(BridgeTempTablesTest, RecursionStopsAfter100LevelsAndAFailedBatchLeavesNoTemporaryTable)
{
    const QString batch = QStringLiteral(
        "SELECT Child INTO #Seen FROM Links WHERE Child = 2\n"
        "WITH Up (Child, Parent) AS (\n"
        "  SELECT Child, Parent FROM Links WHERE Child = 2\n"
        "  UNION ALL\n"
        "  SELECT L.Child, L.Parent FROM Links AS L JOIN Up ON Up.Parent = L.Child)\n"
        "SELECT COUNT(*) FROM Up");
    EXPECT_EQ(Rows(batch), QStringList{"1"});
    EXPECT_EQ(Rows(QStringLiteral("DROP TABLE #Seen SELECT 0")), QStringList{"0"});

    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Links VALUES (1, 4, 1)"));
    EXPECT_EQ(Rows(batch), QStringList{"error 530: The statement terminated. The maximum recursion 100 has been exhausted "
                                       "before statement completion."});
    EXPECT_EQ(Rows(QStringLiteral("SELECT Child FROM #Seen")), QStringList{"error 208: Invalid object name '#Seen'."});
    m_connection->ExecuteDirect(QStringLiteral("DELETE FROM Links WHERE Child = 1"));
    EXPECT_EQ(Rows(batch), QStringList{"1"});

    // 100 levels below the anchor are allowed, the 101st is not.
    m_connection->ExecuteDirect(QStringLiteral("DELETE FROM Links"));
    for (int i = 1; i <= 102; ++i)
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Links VALUES (%1, %2, 1)").arg(i).arg(i + 1));
    const QString chain = QStringLiteral(
        "WITH Up (Child, Parent) AS (SELECT Child, Parent FROM Links WHERE Child = %1 UNION ALL "
        "SELECT L.Child, L.Parent FROM Links L JOIN Up U ON U.Parent = L.Child) SELECT COUNT(*) FROM Up");
    EXPECT_EQ(Rows(chain.arg(1)).value(0).left(9), QStringLiteral("error 530"));
    EXPECT_EQ(Rows(chain.arg(2)), QStringList{"101"});
}

// A column every member of a UNION converts to the same type has that type.
TEST_F(BridgeTempTablesTest, UnionColumnsOfOneConvertedTypeKeepIt)
{
    EXPECT_EQ(Rows(QStringLiteral("SELECT Child, CASE WHEN Child = 2 THEN CONVERT(BIT, 1) ELSE CONVERT(BIT, 0) END AS Selected "
                                  "FROM Links WHERE Child IN (2, 3) UNION SELECT 9, CONVERT(BIT, 0) ORDER BY Child")),
              (QStringList{"2|True", "3|False", "9|False"}));
    ASSERT_EQ(m_columns.size(), 2U);
    EXPECT_EQ(m_columns[1].type, TFieldType::ftBoolean);
    Rows(QStringLiteral("SELECT Child, CONVERT(BIT, 1) FROM Links UNION SELECT Child, Kind FROM Links"));
    ASSERT_EQ(m_columns.size(), 2U);
    EXPECT_NE(m_columns[1].type, TFieldType::ftBoolean);
}

} // namespace
