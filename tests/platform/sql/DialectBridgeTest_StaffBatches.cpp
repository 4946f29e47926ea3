// The staff rights' batches as sent, on a real database file: local variables in DELETE,
// INSERT ... SELECT and a join condition, TOP 1 inside IN (...), and the alias form
// 'Name' = CASE ... END.
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"

namespace {

// Sends whole staff rights batches to a SQLite file and checks the rows they leave or return.
// SetUp builds the tables with a few users, departments and customers; the tests then go through
// Prepare, Bind and Execute on the one connection. Column turns a result into one string per row,
// so that expected lists can stand inline. The rights test changes PersonelAccess as it goes, so
// the order of its cases matters.
class BridgeStaffBatchesTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        // Tables come before their rows, one statement per call. Users 20 and 21 are the type 7
        // users of departments 1 and 2, which lead to customers 100 and 200; user 5 is in both
        // departments and user 3 in none. User 5 starts with a row of nines, which the first copy
        // has to delete.
        for (const char *text : {
                 "CREATE TABLE PersonelAccess (Access int NULL, AreaFunctionNumber int NULL, AreaNumber int NULL, UserIdNumber int NULL)",
                 "CREATE TABLE Personel (UserIDNumber int NOT NULL, UserIDCode varchar(20) NULL, FirstName varchar(30) NULL, "
                 "UserTypeNumber int NULL, ActivePerson bit NULL, MarkAsDeleted bit NULL)",
                 "CREATE TABLE PersonelDepartmentsXtab (UserIDNumber int NOT NULL, FK_Department int NOT NULL)",
                 "CREATE TABLE Departments (PK_Department int NOT NULL, HotelNumber int NULL, MarkAsDeleted bit NULL)",
                 "CREATE TABLE Customer (CustomerNumber int NOT NULL, CustomerTypeNumber int NULL, HotelNumber int NULL)",
                 "INSERT INTO Personel VALUES (5, 'ANN', 'Ann', 1, 1, 0), (20, 'H1', 'Hotel', 7, 1, 0), (21, 'H2', 'Two', 7, 1, 0), "
                 "(3, 'DAY', 'Day', 3, 1, 0)",
                 "INSERT INTO Departments VALUES (1, 1, 0), (2, 2, 0)",
                 "INSERT INTO PersonelDepartmentsXtab VALUES (5, 1), (5, 2), (20, 1), (21, 2)",
                 "INSERT INTO Customer VALUES (100, 7, 1), (200, 7, 2)",
                 "INSERT INTO PersonelAccess (UserIdNumber, AreaNumber, AreaFunctionNumber, Access) VALUES "
                 "(20, 2, 7, 0), (20, 10, 6, 2), (21, 3, 3, 1), (5, 9, 9, 9)",
             })
            m_connection->ExecuteDirect(QString::fromUtf8(text));
    }

    // Gives each row as its cells joined by "/", such as 20/2/7/0. Parameter names are passed
    // without the colon they have in the SQL text.
    QStringList Column(const QString &text, const QList<QPair<QString, Variant>> &parameters = {})
    {
        const auto statement = m_connection->Prepare(text);
        for (const auto &[name, value] : parameters)
            statement->Bind(name, value);
        SqlRowSet rows;
        statement->Execute(&rows);
        QStringList values;
        for (const QList<Variant> &row : rows.rows) {
            QStringList cells;
            for (const Variant &cell : row)
                cells << cell.ToString();
            values << cells.join(u'/');
        }
        return values;
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(BridgeStaffBatchesTest, TheRightsCopyAndTheHotelsOfAUser)
{
    // Two variables in one DECLARE; each SET on a line of its own; the variables in DELETE,
    // INSERT ... SELECT and the TOP 1 subquery inside IN (...).
    const QString copy = QStringLiteral(
        "/*TPersonelAccessFX.InsertFromDefaultSQL*/DECLARE @Hcn INT, @UserId INT\r\n"
        "SET @Hcn = :Hcn\r\n"
        "SET @UserId = :UserIdNumber\r\n"
        "DELETE PERSONELACCESS WHERE UserIdNumber = @UserId\r\n"
        "INSERT INTO PersonelAccess (UserIdNumber, AreaFunctionNumber, Access, AreaNumber)\r\n"
        "  SELECT @UserId, AreaFunctionNumber, Access, AreaNumber FROM PersonelAccess (NOLOCK) WHERE UserIDNumber IN (\r\n"
        "    SELECT Top 1 P.UserIdNumber FROM Personel P WITH (NOLOCK)\r\n"
        "      INNER JOIN PersonelDepartmentsXtab PDX WITH (NOLOCK) ON PDX.UserIDNumber = P.UserIDNumber\r\n"
        "      INNER JOIN Departments D WITH (NOLOCK) ON D.PK_Department = PDX.FK_Department AND IsNull(D.MarkAsDeleted,0) = 0\r\n"
        "      INNER JOIN Customer C WITH (NOLOCK) ON C.HotelNumber = D.HotelNumber\r\n"
        "    WHERE P.UserTypeNumber = 7 AND C.CustomerNumber = @Hcn AND Isnull(P.ActivePerson,1) = 1 AND IsNull(P.MarkAsDeleted,0) = 0\r\n"
        "  )");
    const QString rights = QStringLiteral(
        "SELECT UserIdNumber, AreaNumber, AreaFunctionNumber, Access FROM PersonelAccess ORDER BY UserIdNumber, AreaNumber");
    const struct
    {
        // hotel holds a CustomerNumber, not a HotelNumber: the batch follows it through Customer
        // and Departments to the hotel user.
        int user, hotel;
        QStringList ownRows;
    } copies[] = {
        {5, 100, {"5/2/7/0", "5/10/6/2"}}, // hotel 1's hotel user 20, into the named columns
        {5, 200, {"5/3/3/1"}},             // hotel 2's hotel user 21 replaces them
        {5, 999, {}},                      // no hotel user: no rows
    };
    // The cases share one table, so each DELETE has to clear what the case before inserted.
    // Customer 999 matches no hotel user, yet the DELETE still runs and leaves user 5 with
    // nothing.
    for (const auto &c : copies) {
        const auto statement = m_connection->Prepare(copy);
        statement->Bind(QStringLiteral("Hcn"), Variant(c.hotel));
        statement->Bind(QStringLiteral("UserIdNumber"), Variant(c.user));
        // No row set is passed because the batch only writes; its effect is read back with the
        // rights query.
        statement->Execute(nullptr);
        QStringList own;
        for (const QString &row : Column(rights))
            if (row.startsWith(QStringLiteral("5/")))
                own << row;
        EXPECT_EQ(own, c.ownRows) << c.hotel;
    }
    // Two rows of user 20 and one of user 21; user 5 has none after the last case.
    EXPECT_EQ(Column(rights).size(), 3) << "the hotel users' rows stay";

    // DECLARE and SET on one line; the variable in a join condition.
    const QString hotels = QStringLiteral(
        "/*TPersonelDepartmentsXtabFX.GetHotelNumbersFromUserIDNumber*/DECLARE @UserIdNumber INT SET @UserIdNumber = :UserIDNumber\r\n"
        "SELECT DISTINCT C.HotelNumber FROM Personel P WITH (NOLOCK) INNER JOIN PersonelDepartmentsXTab PDX WITH (NOLOCK) ON "
        "PDX.UserIDNumber = P.UserIDNumber AND (@UserIdNumber = 0 OR P.UserIdNumber = @UserIdNumber)INNER JOIN Departments D WITH "
        "(NOLOCK) ON D.PK_Department = PDX.FK_Department INNER JOIN Customer C WITH (NOLOCK) ON C.CustomerTypeNumber = 7 AND  "
        "C.HotelNumber = D.HotelNumber ORDER BY C.HotelNumber");
    // User 0 switches the filter off through @UserIdNumber = 0: users 5, 20 and 21 then reach
    // hotels 1 and 2 twice each, and DISTINCT leaves two rows. User 3 has no department, so the
    // inner join gives nothing.
    const struct
    {
        int user;
        QStringList expected;
    } users[] = {{5, {"1", "2"}}, {21, {"2"}}, {3, {}}, {0, {"1", "2"}}};
    for (const auto &c : users)
        EXPECT_EQ(Column(hotels, {{QStringLiteral("UserIDNumber"), Variant(c.user)}}), c.expected) << c.user;
}

TEST_F(BridgeStaffBatchesTest, TheAliasFormNamesTheColumn)
{
    // SQLite would read 'UserIdCode' = CASE ... END as a comparison of a text with the value.
    const QString text = QStringLiteral(
        "/*TPersonnelFX.SelectForReportAutomationSetup*/SELECT\r\n"
        "'UserIdCode' = CASE\r\n"
        "    WHEN UserTypeNumber = 3 THEN 'Day run'\r\n"
        "    WHEN UserTypeNumber = 4 THEN 'Night''s run'\r\n"
        "    ELSE UserIdCode\r\n"
        "  END, *\r\n"
        "FROM Personel WITH (NOLOCK)\r\n"
        "WHERE UserTypeNumber IN (3,4,7) ORDER BY UserIDNumber");
    const auto statement = m_connection->Prepare(text);
    SqlRowSet rows;
    statement->Execute(&rows);
    ASSERT_FALSE(rows.columns.empty());
    // The * after the CASE brings the table's own UserIDCode too, so the column is checked by
    // position and not looked up by name.
    EXPECT_EQ(rows.columns.front().name, QStringLiteral("UserIdCode"));
    QStringList values;
    for (const QList<Variant> &row : rows.rows)
        values << row.front().ToString();
    // Users 3, 20 and 21 in number order; user 5 has type 1 and is filtered out. No user has type
    // 4, so that branch only shows that a doubled quote gets through the translation.
    EXPECT_EQ(values, QStringList({"Day run", "H1", "H2"}));
}

} // namespace
