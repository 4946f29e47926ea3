// MERGE of one source row into a table: an update of the matching rows and an insert of the
// row where none matches, on a real database file; every other form is refused.
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/bridge/DialectBridge.h"

namespace {

// Runs MERGE texts against a small counter table and compares a text listing of that table with
// what the merge should leave. SetUp creates and fills the table, Merge() builds the statement for
// one key, hotel and start value, and Counters() turns the rows into strings. The tests cover the
// translated pair of statements and their effect, the refusal of other forms, and the undoing of a
// merge that fails halfway. The table is shared by all steps of a test, so a later expectation
// builds on what earlier steps left.
class BridgeMergeTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE IdentityFields (DBTableName varchar(50) NOT NULL, HotelCustomerNumber int NOT NULL, "
            "IdentityField int NOT NULL, FkDepartment int NOT NULL, ChangeDate datetime NULL)"));
        // The first two rows share key and hotel and differ in department, so one source row can
        // match both. The other two each differ from the first in one ON column, the hotel or the
        // key, which shows a merge that ignores either column.
        m_connection->ExecuteDirect(QStringLiteral(
            "INSERT INTO IdentityFields (DBTableName, HotelCustomerNumber, IdentityField, FkDepartment, ChangeDate) VALUES "
            "('BILLIDENTITY', 70, 100, -1, '2026-01-01'), ('BILLIDENTITY', 70, 300, 4, '2026-01-01'), "
            "('BILLIDENTITY', 71, 100, -1, '2026-01-01'), ('CASHIDENTITY', 70, 100, -1, '2026-01-01')"));
    }

    // The key lands between quotes, so it must not contain an apostrophe. The start value is text
    // and stands unquoted, so that a number as well as a parameter marker such as :Start fits
    // there.
    static QString Merge(const QString &key, int hotel, const QString &start)
    {
        // The CASE keeps the larger of the two values, so a counter cannot go down: start 200
        // turns 100 into 200 and leaves 300. The insert branch is written first here, although the
        // translation has to run the update first.
        return QStringLiteral("/*TIdentityFX.CreateOrUpdateIdentity*/MERGE [dbo].[IdentityFields] T\r\n"
                              "USING (SELECT '%1' [DBTableName], %2 [HotelCustomerNumber], %3 [IdentityField]) S\r\n"
                              "ON (T.[DBTableName]=S.[DBTableName] AND T.[HotelCustomerNumber]=S.[HotelCustomerNumber])\r\n"
                              "WHEN NOT MATCHED BY TARGET THEN\r\n"
                              "\tINSERT ([DBTableName],[HotelCustomerNumber],[IdentityField],[FkDepartment],[ChangeDate])\r\n"
                              "\tVALUES (S.[DBTableName],S.[HotelCustomerNumber],S.[IdentityField],-1,GETDATE())\r\n"
                              "WHEN MATCHED THEN\r\n"
                              "\tUPDATE SET [IdentityField]=CASE WHEN S.[IdentityField]>T.[IdentityField] THEN S.[IdentityField] "
                              "ELSE T.[IdentityField] END , [ChangeDate]=GETDATE()\r\n"
                              ";")
            .arg(key)
            .arg(hotel)
            .arg(start);
    }

    // Every counter: key/hotel/department/value, and "new" when its change date is today's.
    QStringList Counters()
    {
        // The limit lies between the seeded date, 2026-01-01, and the current date that GETDATE()
        // writes, so " new" marks the rows a merge touched. A NULL date fails the comparison and
        // falls to ELSE, giving no mark. The ORDER BY makes whole lists comparable.
        const auto statement = m_connection->Prepare(QStringLiteral(
            "SELECT DBTableName + '/' + CONVERT(VARCHAR(12), HotelCustomerNumber) + '/' + CONVERT(VARCHAR(12), FkDepartment) + '/' "
            "+ CONVERT(VARCHAR(12), IdentityField) + CASE WHEN ChangeDate > '2026-03-01' THEN ' new' ELSE '' END "
            "FROM IdentityFields ORDER BY DBTableName, HotelCustomerNumber, FkDepartment"));
        SqlRowSet rows;
        statement->Execute(&rows);
        QStringList counters;
        for (const QList<Variant> &row : rows.rows)
            counters << row.front().ToString();
        return counters;
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(BridgeMergeTest, OneSourceRowUpdatesTheMatchingRowsOrIsInserted)
{
    const Translation translation = DialectBridge::TranslateUncached(Merge(QStringLiteral("BILLIDENTITY"), 70, QStringLiteral("200")));
    // Fatal on purpose, because the lines below index both statements.
    ASSERT_EQ(translation.statements.size(), 2U);
    // The leading comment of the MERGE stays with the first statement, and the second starts
    // directly with INSERT. The update comes first because a row inserted before it would satisfy
    // the ON condition and be updated as well.
    EXPECT_TRUE(translation.statements[0].sql.startsWith(QStringLiteral("/*TIdentityFX.CreateOrUpdateIdentity*/UPDATE ")))
        << translation.statements[0].sql.toStdString();
    EXPECT_TRUE(translation.statements[1].sql.startsWith(QStringLiteral("INSERT INTO "))) << translation.statements[1].sql.toStdString();
    // The target is reported as the bare table name, without the [dbo] prefix and the brackets of
    // the text.
    EXPECT_EQ(translation.statements[0].targetTable, QStringLiteral("IdentityFields"));
    EXPECT_EQ(translation.statements[1].targetTable, QStringLiteral("IdentityFields"));

    // The cases run in order on one table and each expects what the one before left: the 500 of
    // the second case is still there in the third and fourth. Reordering them or adding one in
    // between changes the expectations after it.
    const struct
    {
        const char *key;
        int hotel;
        const char *start;
        QStringList expected;
    } cases[] = {
        // A lower start keeps every matching row's value (each department's), dates now.
        {"BILLIDENTITY", 70, "200",
         {"BILLIDENTITY/70/-1/200 new", "BILLIDENTITY/70/4/300 new", "BILLIDENTITY/71/-1/100", "CASHIDENTITY/70/-1/100"}},
        // A higher one raises them; another hotel and another key stay.
        {"BILLIDENTITY", 70, "500",
         {"BILLIDENTITY/70/-1/500 new", "BILLIDENTITY/70/4/500 new", "BILLIDENTITY/71/-1/100", "CASHIDENTITY/70/-1/100"}},
        // A missing counter is inserted, once.
        {"Interface.CreditCard.SeqNo", 70, "7",
         {"BILLIDENTITY/70/-1/500 new", "BILLIDENTITY/70/4/500 new", "BILLIDENTITY/71/-1/100", "CASHIDENTITY/70/-1/100",
          "Interface.CreditCard.SeqNo/70/-1/7 new"}},
        {"interface.creditcard.seqno", 70, "3",
         {"BILLIDENTITY/70/-1/500 new", "BILLIDENTITY/70/4/500 new", "BILLIDENTITY/71/-1/100", "CASHIDENTITY/70/-1/100",
          "Interface.CreditCard.SeqNo/70/-1/7 new"}},
    };
    for (const auto &c : cases) {
        // In the last case the key is in lower case yet has to match the stored mixed-case one. As
        // 3 is below 7, the value stays 7 and no second row appears.
        m_connection->ExecuteDirect(Merge(QString::fromLatin1(c.key), c.hotel, QString::fromLatin1(c.start)));
        EXPECT_EQ(Counters(), c.expected) << c.key << " " << c.start;
    }

    // A source value from a parameter; in a transaction the merge goes with it.
    m_connection->BeginTransaction();
    // The text holds :Start once while the merge becomes two statements, so the single Bind has to
    // serve the whole merge. 900 is above the stored 100, which makes the change visible before
    // the rollback takes it back.
    const auto statement = m_connection->Prepare(Merge(QStringLiteral("CASHIDENTITY"), 70, QStringLiteral(":Start")));
    statement->Bind(QStringLiteral("Start"), Variant(900));
    statement->Execute(nullptr);
    EXPECT_TRUE(Counters().contains(QStringLiteral("CASHIDENTITY/70/-1/900 new")));
    m_connection->Rollback();
    EXPECT_TRUE(Counters().contains(QStringLiteral("CASHIDENTITY/70/-1/100")));
}

TEST_F(BridgeMergeTest, EveryOtherFormIsRefused)
{
    // The pieces are joined to full statements below, so each ends with a blank. Key 'X' with
    // number 1 is not among the seeded rows, hence the first run of an accepted merge has to
    // insert.
    const QString source = QStringLiteral("MERGE IdentityFields AS T USING (SELECT 'X' AS DBTableName, 1 AS HotelCustomerNumber) AS S ");
    const QString on = QStringLiteral("ON T.DBTableName = S.DBTableName ");
    const QString insert = QStringLiteral("WHEN NOT MATCHED THEN INSERT (DBTableName, HotelCustomerNumber, IdentityField, FkDepartment) "
                                          "VALUES (S.DBTableName, S.HotelCustomerNumber, 1, -1) ");
    const QString update = QStringLiteral("WHEN MATCHED THEN UPDATE SET IdentityField = IdentityField + 1 ");
    // The shape itself, in either order of its branches, is translated: inserted, then updated.
    for (const QString &text : {source + on + insert + update + u';', source + on + update + insert}) {
        m_connection->ExecuteDirect(text);
        EXPECT_TRUE(Counters().contains(QStringLiteral("X/1/-1/1"))) << text.toStdString();
        m_connection->ExecuteDirect(text);
        EXPECT_TRUE(Counters().contains(QStringLiteral("X/1/-1/2"))) << text.toStdString();
        // Without this the second text would find the row of the first and update it where an
        // insert is expected.
        m_connection->ExecuteDirect(QStringLiteral("DELETE IdentityFields WHERE DBTableName = 'X'"));
    }
    // Departures from the accepted shape: a branch missing, doubled or of another kind, an extra
    // condition or OUTPUT, an ON that is not made of equalities joined by AND, a source that reads
    // a table or leaves its columns unnamed, a target without alias, and a column the source
    // lacks.
    const QString refused[] = {
        source + on + insert,
        source + on + update,
        source + on + insert + insert + update,
        source + on + insert + update + QStringLiteral("WHEN NOT MATCHED BY SOURCE THEN DELETE"),
        source + on + insert + QStringLiteral("WHEN MATCHED THEN DELETE"),
        source + on + insert + QStringLiteral("WHEN MATCHED AND T.IdentityField < 5 THEN UPDATE SET IdentityField = 5"),
        source + on + insert + update + QStringLiteral("OUTPUT inserted.IdentityField"),
        source + QStringLiteral("ON T.DBTableName = S.DBTableName OR T.HotelCustomerNumber = S.HotelCustomerNumber ") + insert + update,
        source + QStringLiteral("ON T.IdentityField > S.HotelCustomerNumber ") + insert + update,
        QStringLiteral("MERGE IdentityFields AS T USING IdentityFields AS S ") + on + insert + update,
        QStringLiteral("MERGE IdentityFields AS T USING (SELECT DBTableName, HotelCustomerNumber FROM IdentityFields) AS S ") + on
            + insert + update,
        QStringLiteral("MERGE IdentityFields AS T USING (SELECT 'X', 1) AS S ") + on + insert + update,
        QStringLiteral("MERGE IdentityFields USING (SELECT 'X' AS DBTableName) AS S ") + on + insert + update,
        source + QStringLiteral("ON T.DBTableName = S.Missing ") + insert + update,
    };
    // Taken after the accepted merges are cleaned up, so the comparison at the end shows that no
    // refused text changed a row.
    const QStringList before = Counters();
    for (const QString &text : refused) {
        try {
            m_connection->ExecuteDirect(text);
            ADD_FAILURE() << "translated: " << text.toStdString();
        } catch (const ESqlError &e) {
            // The error number and the word MERGE in the message are both checked, so a text that
            // fails for some other reason does not pass as refused.
            EXPECT_EQ(e.NativeError(), SqlErrors::NotSupported) << text.toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("MERGE"))) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(Counters(), before);
}

} // namespace

// The update and the insert a MERGE becomes run as one statement: when the insert fails, the
// update is undone too, inside a transaction and outside one.
TEST_F(BridgeMergeTest, AFailingMergeChangesNothing)
{
    // The update moves the matching row out of the ON condition, so the insert runs after it
    // and fails on the NOT NULL column.
    const QString merge = QStringLiteral(
        "MERGE IdentityFields AS T USING (SELECT 'CASHIDENTITY' AS DBTableName, NULL AS IdentityField) AS S "
        "ON T.DBTableName = S.DBTableName "
        "WHEN MATCHED THEN UPDATE SET DBTableName = 'MOVED' "
        "WHEN NOT MATCHED THEN INSERT (DBTableName, HotelCustomerNumber, IdentityField, FkDepartment) "
        "VALUES (S.DBTableName, 70, S.IdentityField, -1);");
    const QStringList before = Counters();
    // Used outside and inside a transaction. CASHIDENTITY is first renamed to MOVED, then no row
    // matches and the insert brings NULL for IdentityField. Were the match decided after the undo
    // or before the update, there would be no insert and no error 515.
    const auto failingMerge = [&] {
        try {
            m_connection->ExecuteDirect(merge);
            ADD_FAILURE() << "the merge went through";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), 515) << e.Message().toStdString();
        }
    };
    failingMerge();
    EXPECT_EQ(Counters(), before);
    // Whatever holds the two statements together must be closed again after the failure, leaving
    // no transaction open on the connection.
    EXPECT_FALSE(m_connection->InTransaction());

    // In a transaction the failed statement alone is undone; the transaction goes on.
    m_connection->BeginTransaction();
    // Earlier work of the transaction, on a row the merge does not match: 100 becomes 1. It has to
    // survive the failed merge, which shows that the undo stops at the statement.
    m_connection->ExecuteDirect(QStringLiteral("UPDATE IdentityFields SET IdentityField = 1 WHERE HotelCustomerNumber = 71"));
    failingMerge();
    // Fatal, since the Commit below needs the transaction still open.
    ASSERT_TRUE(m_connection->InTransaction());
    EXPECT_TRUE(Counters().contains(QStringLiteral("BILLIDENTITY/71/-1/1")));
    EXPECT_TRUE(Counters().contains(QStringLiteral("CASHIDENTITY/70/-1/100")));
    m_connection->Commit();
    EXPECT_TRUE(Counters().contains(QStringLiteral("BILLIDENTITY/71/-1/1")));
}
