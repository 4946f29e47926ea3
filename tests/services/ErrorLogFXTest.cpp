/*
 * Runs the error log queries against a test database and checks both the text of the statements
 * and the rows they return or delete. Every test starts from the same four rows. The statement is
 * prepared before its text is read, rows are read through the query's client dataset, and
 * deletions are judged by reading the table directly.
 */
#include "services/ErrorLogFX.h"

#include "platform/sql/SqlError.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Four rows: 1 and 3 not yet mailed, 2 mailed, 4 without a state.
class ErrorLogFXTest : public TestDatabaseFixture
{
protected:
    ErrorLogFXTest() : TestDatabaseFixture({QStringLiteral("ErrorLog")})
    {
        // The row numbers are left to the database, and the tests count on 1 to 4 in this order.
        // The dates run differently: among the rows in state 1, 'one' comes before 'three', while
        // 'two' is the oldest of all.
        m_database.Execute(QStringLiteral(
            "INSERT INTO ErrorLog (Date, State, Note, LogFile) VALUES "
            "('2026-03-02', 1, 'one', 0x41), ('2026-03-01', 2, 'two', 0x42), "
            "('2026-03-03', 1, 'three', 0x43), ('2026-03-04', 0, 'four', 0x44)"));
    }

    static QStringList Statement(TErrorLogFX &AQuery)
    {
        AQuery.PrepareStatement();
        return AQuery.SQL().ToStringList();
    }

    // Keeps the order of the dataset, so comparing the lists also checks the sorting.
    static QStringList Rows(TErrorLogFX &AQuery, const QString &AFieldName)
    {
        QStringList rows;
        TDataSet *client = AQuery.Client();
        client->Open();
        for (client->First(); !client->Eof(); client->Next())
            rows << client->FieldByName(AFieldName)->AsString();
        return rows;
    }

    // Asks the database without TErrorLogFX, so a deletion is not judged by the class that made
    // it.
    QStringList Numbers() const
    {
        return m_database.Column(QStringLiteral("SELECT ErrorLogNumber FROM ErrorLog ORDER BY ErrorLogNumber"));
    }
};

TEST_F(ErrorLogFXTest, SelectErrorLogsListsTheStatesInOrder)
{
    TErrorLogFX query;
    query.SelectErrorLogs({TErrorLogState::eltSendt, TErrorLogState::eltPending});
    EXPECT_EQ(Statement(query),
              (QStringList{"/*TErrorLogFX.SelectErrorLogs*/SELECT ErrorLogNumber, Date, Note, State ",
                           "FROM ErrorLog  WITH (NOLOCK) ", "WHERE State IN(1,2)"}));
    // 'four' has state 0 and is left out.
    EXPECT_EQ(Rows(query, QStringLiteral("Note")), (QStringList{"one", "two", "three"}));
}

TEST_F(ErrorLogFXTest, AnEmptyStateSetFailsAsOnTheServer)
{
    TErrorLogFX query;
    // An empty set is accepted here and becomes "IN()"; the error comes only when the dataset is
    // opened.
    query.SelectErrorLogs({});
    try {
        query.Client()->Open();
        ADD_FAILURE() << "the empty list was accepted";
    } catch (const ESqlError &e) {
        // 102 is SQL Server's number for a syntax error.
        EXPECT_EQ(e.NativeError(), 102);
        EXPECT_STREQ(e.what(), "Incorrect syntax near ')'.");
    }
    EXPECT_EQ(query.SQL().ToStringList().last(), "WHERE State IN()");
}

TEST_F(ErrorLogFXTest, NotMailedStatementsInTheirCountAndRowForms)
{
    TErrorLogFX query;
    // Rows 1 and 3 are the two in state 1.
    EXPECT_EQ(query.GetNotMailedErrorLogCount(), 2);
    EXPECT_EQ(Statement(query).first(),
              "/*TErrorLogFX.SetupNotMailedErrorLogSQL*/SELECT Count(*) AS LogCount FROM ErrorLog WITH (NOLOCK) ");
    query.Close();

    const struct {
        // The number after TOP. 0 means no limit: TOP is left out and its place shows as two
        // blanks after SELECT.
        int maxCount;
        QString select;
        QStringList notes;
    } cases[] = {
        {1, "/*TErrorLogFX.SetupNotMailedErrorLogSQL*/SELECT TOP 1 ErrorLog.* FROM ErrorLog WITH (NOLOCK) ", {"one"}},
        {5, "/*TErrorLogFX.SetupNotMailedErrorLogSQL*/SELECT TOP 5 ErrorLog.* FROM ErrorLog WITH (NOLOCK) ",
         {"one", "three"}},
        {0, "/*TErrorLogFX.SetupNotMailedErrorLogSQL*/SELECT  ErrorLog.* FROM ErrorLog WITH (NOLOCK) ",
         {"one", "three"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxCount);
        TErrorLogFX rows;
        rows.SelectNotMailedErrorLogs(c.maxCount);
        const QStringList statement = Statement(rows);
        EXPECT_EQ(statement.first(), c.select);
        EXPECT_TRUE(statement.contains("WHERE State = 1")) << statement.join(u'\n').toStdString();
        EXPECT_EQ(statement.last(), "ORDER BY Date");
        // With TOP 1 the sorting by date decides: 'one' of 2 March goes before 'three' of 3 March.
        EXPECT_EQ(Rows(rows, QStringLiteral("Note")), c.notes);
    }
}

TEST_F(ErrorLogFXTest, DeleteCsvDeletesExactlyTheListedRows)
{
    TXState state = TXState::Get(QStringLiteral("DeleteCsvTest"));
    {
        TErrorLogFX query(nullptr, state);
        // An empty list deletes nothing and raises nothing.
        query.DeleteCsv(QString());
        EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3", "4"}));
        // Blanks around the numbers are accepted.
        query.DeleteCsv(QStringLiteral("1, 3 "));
    }
    // The block above has ended the query before the state it was built on is dropped.
    TXState::Drop(state);
    EXPECT_EQ(Numbers(), (QStringList{"2", "4"}));
}

TEST_F(ErrorLogFXTest, DeleteCsvRefusesAnythingButNumbersAndSendsNothing)
{
    // One bad item refuses the whole list: with "1,x" row 1 stays too. An empty item and a
    // hexadecimal number are refused as well.
    for (const QString &csv : {QStringLiteral("1;DELETE FROM ErrorLog"), QStringLiteral("1,x"),
                              QStringLiteral("1,,2"), QStringLiteral("1) OR (1=1"), QStringLiteral("0x1")}) {
        SCOPED_TRACE(csv.toStdString());
        TXState state = TXState::Get(QStringLiteral("DeleteCsvTest"));
        {
            TErrorLogFX query(nullptr, state);
            EXPECT_EQ(MessageOf([&] { query.DeleteCsv(csv); }),
                      QStringLiteral("TErrorLogFX.DeleteCsv: '%1' is not a list of error-log numbers.").arg(csv));
            // The list is checked before the statement is written, so no DELETE has reached the
            // query's text.
            EXPECT_TRUE(query.SQL().ToStringList().join(' ').indexOf("DELETE") < 0);
        }
        TXState::Drop(state);
        EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3", "4"}));
    }
}

} // namespace
