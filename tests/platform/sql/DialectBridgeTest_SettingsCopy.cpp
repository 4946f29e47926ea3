// The layout settings' copy batch as sent, on a real database file: a list of user numbers
// turned into rows by dbo.iter_intlist_to_table_No_Dummy, read in IN (...) and in a FULL
// JOIN, variables set from parameters, DELETE with a dbo. prefix and no FROM, and the hint
// "(NOLOCK)" after an alias.
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"

namespace {

// Runs the copying of settings between users, and the SQL constructs it is built from, on a table
// of five rows. Fill() puts the table back to its starting rows, Rows() runs a query with named
// parameters and returns one string per row, and Settings() lists the table through it. The tests
// go from the list function alone, to the whole batch, to the exact translated text of single
// constructs.
class BridgeSettingsCopyTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE UISetting (ID int IDENTITY(1,1) NOT NULL, Name varchar(50) NOT NULL, Setting image NULL, "
            "Type smallint NULL, UserIdNumber int NOT NULL)"));
        Fill();
    }

    // Empties the table before inserting, so it can be called between cases to undo what the last
    // one did.
    void Fill()
    {
        m_connection->ExecuteDirect(QStringLiteral("DELETE FROM UISetting"));
        // User 1 is the source of the copies and has two forms; users 2, 3 and 4 have one each,
        // with setting texts that tell whose row it was.
        m_connection->ExecuteDirect(QStringLiteral(
            "INSERT INTO UISetting (Name, Setting, Type, UserIdNumber) VALUES ('FormA', 'a1', 1, 1), ('FormB', 'b1', 1, 1), "
            "('FormA', 'a2', 1, 2), ('FormC', 'c3', 1, 3), ('FormA', 'a4', 1, 4)"));
    }

    // Parameters are bound by name without the colon. Cells are joined with '/', so a row of
    // several columns compares as one string, such as "1/FormA/a1/1".
    QStringList Rows(const QString &text, const QList<QPair<QString, Variant>> &parameters = {})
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

    QStringList Settings()
    {
        // The image column is cast to text to be comparable. ID is left out, so expectations do
        // not depend on the numbers IDENTITY hands out.
        return Rows(QStringLiteral("SELECT UserIdNumber, Name, CAST(Setting AS varchar(10)), Type FROM UISetting "
                                   "ORDER BY UserIdNumber, Name"));
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(BridgeSettingsCopyTest, TheListFunctionGivesOneRowPerItem)
{
    const QString select = QStringLiteral("SELECT Number FROM DBO.iter_intlist_to_table_No_Dummy(:List) IL");
    // Blanks around an item are dropped, repeated items stay and keep their place. A comma at the
    // end adds no item, but an empty item between two commas counts as 0: "1,,2" gives 1, 0, 2. A
    // null list gives no rows.
    const struct
    {
        Variant list;
        QStringList numbers;
    } cases[] = {
        {Variant(QStringLiteral("3,4")), {"3", "4"}},
        {Variant(QStringLiteral(" 3 , 12,3 ")), {"3", "12", "3"}},
        {Variant(QStringLiteral("7,")), {"7"}},
        {Variant(QStringLiteral("1,,2")), {"1", "0", "2"}},
        {Variant(QStringLiteral("-5")), {"-5"}},
        {Variant(QString()), {}},
        {Null(), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rows(select, {{QStringLiteral("List"), c.list}}), c.numbers) << qPrintable(c.list.ToString());

    // One bad item fails the whole query with a conversion error. The text after "3" in the first
    // is read as part of the item, and the last exceeds the range of a 32-bit int.
    for (const char *bad : {"3;DELETE FROM UISetting", "x", "1.5", "99999999999"}) {
        try {
            Rows(select, {{QStringLiteral("List"), Variant(QString::fromUtf8(bad))}});
            ADD_FAILURE() << bad << " was read";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), SqlErrors::ConversionFailed) << bad;
        }
    }
    // Still the five rows of Fill(), so the DELETE inside the first bad list was not run.
    EXPECT_EQ(Settings().size(), 5);

    // In IN (...), with a variable set from a parameter.
    EXPECT_EQ(Rows(QStringLiteral("DECLARE @List NVARCHAR(MAX)\r\nSET @List = :Name\r\n"
                                  "SELECT UserIdNumber FROM UISetting UIS (NOLOCK) WHERE UserIdNumber IN (\r\n"
                                  "  SELECT Number FROM DBO.iter_intlist_to_table_No_Dummy(@List)) ORDER BY UserIdNumber"),
                   {{QStringLiteral("Name"), Variant(QStringLiteral("2, 4"))}}),
              (QStringList{"2", "4"}));
}

TEST_F(BridgeSettingsCopyTest, TheCopyBatchReplacesTheDestinationUsersRows)
{
    // The DELETE spares the source user even when listed, so its rows are still there to be read
    // by the INSERT. The join pairs each source row with every listed number other than the
    // source's own, and the WHERE drops what the FULL JOIN adds for other users. For "2,3" the two
    // forms of user 1 times two numbers give four new rows; for "1, 4" only number 4 pairs, giving
    // two.
    const QString batch = QStringLiteral(
        "/*TUISettingFX.CopyDslAll*/\r\n"
        "DECLARE @UserIdDestCsv NVARCHAR(MAX), @UserIdSource INT\r\n"
        "SET @UserIdDestCsv = :Name\r\n"
        "SET @UserIdSource = :UserIdNumber\r\n"
        "DELETE dbo.UISetting WHERE UserIdNumber IN (\r\n"
        "  SELECT Number FROM DBO.iter_intlist_to_table_No_Dummy(@UserIdDestCsv))\r\n"
        "  AND UserIdNumber <> @UserIdSource\r\n"
        "INSERT INTO UISetting (Name, UserIdNumber, Setting, Type)\r\n"
        "SELECT UIS.Name, IL.Number AS UserIdNumber, UIS.Setting, UIS.Type FROM UISetting UIS (NOLOCK)\r\n"
        "  FULL JOIN DBO.iter_intlist_to_table_No_Dummy(@UserIdDestCsv) IL ON IL.Number <> UIS.UserIdNumber\r\n"
        "WHERE UIS.UserIdNumber = @UserIdSource\r\n");
    const struct
    {
        const char *dest;
        QStringList settings;
    } cases[] = {
        // Every row of user 1 (both forms) to users 2 and 3, whose own rows go.
        {"2,3", {"1/FormA/a1/1", "1/FormB/b1/1", "2/FormA/a1/1", "2/FormB/b1/1", "3/FormA/a1/1", "3/FormB/b1/1",
                 "4/FormA/a4/1"}},
        // The source among the destinations keeps its rows and gets no second copy.
        {"1, 4", {"1/FormA/a1/1", "1/FormB/b1/1", "2/FormA/a2/1", "3/FormC/c3/1", "4/FormA/a1/1", "4/FormB/b1/1"}},
    };
    for (const auto &c : cases) {
        // Each case starts from the same five rows, so the cases do not depend on their order.
        Fill();
        const auto statement = m_connection->Prepare(batch);
        // The list is bound once as :Name, and the variable set from it feeds both the DELETE and
        // the INSERT.
        statement->Bind(QStringLiteral("Name"), Variant(QString::fromUtf8(c.dest)));
        statement->Bind(QStringLiteral("UserIdNumber"), Variant(1));
        statement->Execute(nullptr);
        EXPECT_EQ(Settings(), c.settings) << c.dest;
    }
}

TEST_F(BridgeSettingsCopyTest, TheConstructsOfTheBatch)
{
    // The rules share one table and run in order. The first deletes user 2's row and leaves four;
    // the second then counts two rows of user 1 and one of user 3, which makes 3. A null check
    // means the input is itself the query whose result is compared.
    const struct
    {
        const char *rule;
        const char *input;
        const char *translated;
        const char *check;
        const char *result;
    } rules[] = {
        {"DELETE with dbo. and without FROM", "DELETE dbo.UISetting WHERE UserIdNumber = 2",
         "DELETE FROM \"UISetting\" WHERE orv_text_int('UISetting', 'UserIdNumber', UserIdNumber) = 2", "SELECT COUNT(*) FROM UISetting", "4"},
        {"the function in IN",
         "SELECT COUNT(*) FROM UISetting WHERE UserIdNumber IN (SELECT Number FROM DBO.iter_intlist_to_table_No_Dummy('1,3'))",
         "SELECT COUNT(*) FROM \"UISetting\" WHERE UserIdNumber IN (SELECT Number FROM "
         "\"orv_function_iter_intlist_to_table_no_dummy\"('1,3'))",
         nullptr, "3"},
        {"the function in a FULL JOIN, (NOLOCK) after an alias",
         "SELECT COUNT(*) FROM UISetting UIS (NOLOCK) FULL JOIN DBO.iter_intlist_to_table_No_Dummy('3') IL "
         "ON IL.Number <> UIS.UserIdNumber",
         "SELECT COUNT(*) FROM \"UISetting\" \"UIS\"  FULL JOIN \"orv_function_iter_intlist_to_table_no_dummy\"('3') "
         "\"IL\" ON IL.Number <> UIS.UserIdNumber",
         nullptr, "4"}, // (user 2 deleted above) three rows of other users with 3, user 3's row alone
    };
    for (const auto &r : rules) {
        SCOPED_TRACE(r.rule);
        // The comparison is exact, blanks included: the removed (NOLOCK) leaves two of them before
        // FULL JOIN.
        EXPECT_EQ(Translated(QString::fromUtf8(r.input)), QString::fromUtf8(r.translated));
        if (r.check) {
            // A statement that returns no rows is run first, and its effect is then read by the
            // check query.
            m_connection->ExecuteDirect(QString::fromUtf8(r.input));
            EXPECT_EQ(Rows(QString::fromUtf8(r.check)), QStringList{QString::fromUtf8(r.result)});
        } else {
            EXPECT_EQ(Rows(QString::fromUtf8(r.input)), QStringList{QString::fromUtf8(r.result)});
        }
    }
}

} // namespace
