// The search keys of the settings tables compare as SQL Server's default collation
// compares them, without case and trailing blanks, in every statement the settings send:
// on tables created from the schema object.
#include "framework/BaseX.h"
#include "framework/DataComponents.h"
#include "framework/RDBFX.h"

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Shares one seeded database between the tests, with the same key spelled differently in different
// tables, so that an exact comparison of bytes would already fail on the first lookup. The base
// class is given the four tables the statements below need.
class HotelSetupSearchKeyTest : public TestDatabaseFixture
{
protected:
    HotelSetupSearchKeyTest()
        : TestDatabaseFixture({QStringLiteral("HotelSetup"), QStringLiteral("HotelSetupValue"), QStringLiteral("HotelSetupValueXTab"),
                               QStringLiteral("HotelSetup_DefaultValues")})
    {
        // The order of these three inserts matters: the tests count on the numbers the table gives
        // out. EMail_Host becomes row 1, which the link row for customer 7 refers to, and
        // WebupdateInTransaction becomes row 3, which the update test reads back by
        // HotelSetUpNumber.
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue, LabelName) VALUES ('EMail_Host', 'mail.example.org', 'Host')"));
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('DemoHotel', '1')"));
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('WebupdateInTransaction', '0')"));
        // The same key as EMail_Host, in capitals: the join test needs the pair to differ in case
        // only.
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup_DefaultValues (Number, SearchKey, DefaultValue) VALUES (1, 'EMAIL_HOST', '')"));
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup_DefaultValues (Number, SearchKey, DefaultValue) VALUES (2, 'SMTPPort', '25')"));
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetupValue (KeyValue) VALUES ('hotel7.example.org')"));
        // Ties setting 1 (EMail_Host) to value 1 (hotel7.example.org) for customer 7 alone. Other
        // customers have no such row, which gives the function test both an own value and a
        // fallback.
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetupValueXTab (HotelSetupNumber, CustomerNumber, FK_ValueNumber) VALUES (1, 7, 1)"));
    }

    // The first column of a statement's rows, with one text parameter.
    QStringList Column(const QString &text, const QString &parameter, const QString &value) const
    {
        // Opens its own connection to the database file, because the text goes through Prepare and
        // Bind. The key thus arrives as a parameter, blanks included, and not as a literal inside
        // the statement.
        SqliteConnection connection(m_database.DatabaseFile());
        connection.Connect();
        const auto statement = connection.Prepare(text);
        statement->Bind(parameter, Variant(value));
        SqlRowSet rows;
        statement->Execute(&rows);
        QStringList values;
        // An empty result gives an empty list, so a key that finds nothing shows as a failed
        // comparison and not as an error on front().
        for (const auto &row : rows.rows)
            values << row.front().ToString();
        return values;
    }

    // The spellings of one key the settings may send.
    static QStringList Spellings(const QString &key) { return {key, key.toLower(), key.toUpper(), key + QStringLiteral("  ")}; }
};

// Runs each lookup with four spellings: EMail_Host, email_host, EMAIL_HOST and EMail_Host followed
// by two blanks. All of them must reach the same row.
TEST_F(HotelSetupSearchKeyTest, EqualsLikeAndTheFunctionIgnoreCaseAndTrailingBlanks)
{
    for (const QString &key : Spellings(QStringLiteral("EMail_Host"))) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(Column(QStringLiteral("/*THotelSetupFX.GetSetting*/SELECT KeyValue FROM HotelSetup WITH (NOLOCK) WHERE SearchKey = :SearchKey"),
                         QStringLiteral("SearchKey"), key),
                  QStringList{QStringLiteral("mail.example.org")});
        // The stored key is EMAIL_HOST here, so the spelling that is exact for HotelSetup is the
        // one that differs in this table.
        EXPECT_EQ(Column(QStringLiteral("SELECT Number FROM HotelSetup_DefaultValues WITH (NOLOCK) WHERE SearchKey = :SearchKey"),
                         QStringLiteral("SearchKey"), key),
                  QStringList{QStringLiteral("1")});
        // Customer 7 has a linked value, which wins over the KeyValue of the HotelSetup row.
        EXPECT_EQ(Column(QStringLiteral("SELECT [dbo].[GetHotelSetupKeyValue] (:SearchKey, 7)"), QStringLiteral("SearchKey"), key),
                  QStringList{QStringLiteral("hotel7.example.org")});
        // Customer 8 has no linked value, so the function falls back to the installation's
        // KeyValue, mail.example.org.
        EXPECT_EQ(Column(QStringLiteral("SELECT [dbo].[GetHotelSetupKeyValue] (:SearchKey, 8)"), QStringLiteral("SearchKey"), key),
                  QStringList{QStringLiteral("mail.example.org")});
    }
    // The editor's search: LIKE through a variable of the batch, on both tables.
    const QString report = QStringLiteral(
        "/*THotelSetupFX.SelectForHotelSetupReport*/DECLARE @SearchKey NVARCHAR(4000)\r"
        "SET @SearchKey = '%'+ :SearchKey +'%'\r"
        "SELECT *, CONVERT(BIT, 0) AS PerHotel FROM HotelSetup WITH (NOLOCK)\r"
        "WHERE 1 = 1 AND ( ISNULL(@SearchKey, '') = '' OR SearchKey LIKE @SearchKey OR LabelName LIKE @SearchKey OR TextValue LIKE @SearchKey)");
    // Returns the number alone, so the row can be checked by value; the report above selects * and
    // is checked by its row count.
    const QString defaults = QStringLiteral(
        "/*SelectPrepared*/DECLARE @SearchKey NVARCHAR(4000)\r"
        "SET @SearchKey = '%'+ :SearchKey +'%'\r"
        "SELECT HSD.Number FROM HotelSetup_DefaultValues HSD WITH (NOLOCK)\r"
        "WHERE ( ISNULL(@SearchKey, '') = '' OR HSD.SearchKey LIKE @SearchKey)");
    // MAIL_h becomes the pattern %MAIL_h%, which has to match inside EMail_Host and EMAIL_HOST.
    // The underscore is a LIKE wildcard for one character and so also matches the underscore that
    // is stored.
    for (const QString &part : {QStringLiteral("MAIL_h"), QStringLiteral("mail_host")}) {
        SCOPED_TRACE(part.toStdString());
        EXPECT_EQ(Column(report, QStringLiteral("SearchKey"), part).size(), 1);
        EXPECT_EQ(Column(defaults, QStringLiteral("SearchKey"), part), QStringList{QStringLiteral("1")});
    }
    // The value's trailing blanks do not count; the pattern's own characters do.
    m_database.Execute(QStringLiteral("UPDATE HotelSetup_DefaultValues SET SearchKey = 'SMTPPort   ' WHERE Number = 2"));
    // The pattern has no percent sign, so it must cover the whole value; row 2 is still found with
    // three blanks behind its key.
    EXPECT_EQ(Column(QStringLiteral("SELECT Number FROM HotelSetup_DefaultValues WHERE SearchKey LIKE :K"), QStringLiteral("K"),
                     QStringLiteral("smtpport")),
              QStringList{QStringLiteral("2")});
}

// Checks the comparison between two columns, where no parameter takes part: first as an anti-join
// that keeps unmatched defaults, then as an inner join.
TEST_F(HotelSetupSearchKeyTest, TheJoinOfTheDefaultsFindsTheSettingsWithoutCase)
{
    // The defaults of settings that have no HotelSetup row: EMAIL_HOST has one as EMail_Host.
    const QString prepared = QStringLiteral(
        "/*SelectPrepared*/DECLARE @SearchKey NVARCHAR(4000)\r"
        "SET @SearchKey = '%'+ :SearchKey +'%'\r"
        "SELECT HSD.Number, * FROM HotelSetup_DefaultValues HSD WITH (NOLOCK)\r"
        "  LEFT JOIN HotelSetup HS WITH (NOLOCK) ON HSD.SearchKey = HS.SearchKey\r"
        "WHERE 1 = 1 AND ( ISNULL(@SearchKey, '') = '' OR HSD.SearchKey LIKE @SearchKey) AND HS.SearchKey IS NULL");
    // An empty search must not filter: a NULL pattern passes through ISNULL, and empty text gives
    // %%, which matches any key. Row 1 drops out because EMAIL_HOST joins EMail_Host, which leaves
    // row 2, SMTPPort.
    EXPECT_EQ(Column(prepared, QStringLiteral("SearchKey"), QString()), QStringList{QStringLiteral("2")});
    // Differs from SMTPPort in case and by a trailing blank, so the join has to ignore both at
    // once to empty the list.
    m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('smtpport ', '587')"));
    EXPECT_EQ(Column(prepared, QStringLiteral("SearchKey"), QString()), QStringList());
    // Reads the joined value, which proves that the new row is the partner found. Column binds
    // text only, so the number is sent as '2'.
    EXPECT_EQ(Column(QStringLiteral("SELECT HS.KeyValue FROM HotelSetup_DefaultValues HSD INNER JOIN HotelSetup HS ON HS.SearchKey = HSD.SearchKey "
                                    "WHERE HSD.Number = :N"),
                     QStringLiteral("N"), QStringLiteral("2")),
              QStringList{QStringLiteral("587")});
}

// Covers writes, where a missed key would change nothing without raising an error; the affected
// rows are therefore counted.
TEST_F(HotelSetupSearchKeyTest, UpdatesByTheSearchKeyFindTheirRow)
{
    SqliteConnection connection(m_database.DatabaseFile());
    connection.Connect();
    // Prepared once and bound anew for each spelling. The update changes KeyValue and leaves
    // SearchKey alone, so the next round still finds the row.
    const auto update = connection.Prepare(QStringLiteral("/*THotelSetupFX.SetSetting*/UPDATE dbo.HotelSetup SET KeyValue=:KeyValue WHERE SearchKey=:SearchKey"));
    for (const QString &key : Spellings(QStringLiteral("EMail_Host"))) {
        update->Bind(QStringLiteral("KeyValue"), Variant(key));
        update->Bind(QStringLiteral("SearchKey"), Variant(key));
        update->Execute();
        EXPECT_EQ(update->RowsAffected(), 1) << key.toStdString();
    }
    // The launcher's fixed update of the schema maintenance's marker, spelled as it sends it.
    connection.ExecuteDirect(QStringLiteral(
        "DECLARE @Value BIT, @Varchar VARCHAR(1)\rSET @Value = 1\rSET @Varchar = CONVERT (VARCHAR, @Value)\r"
        "IF NOT EXISTS (SELECT * FROM HotelSetup WITH (NOLOCK) WHERE SearchKey = 'WEBUPDATEINTRANSACTION ')\r"
        "  INSERT INTO HotelSetup (SearchKey, LabelName, UserGroup, KeyValue, TextValue) VALUES\r"
        "    ('WebupdateInTransaction', 'WebupdateInTransaction', NULL, @Varchar, @Varchar)\r"
        "ELSE\r"
        "  UPDATE HotelSetup SET KeyValue = @Varchar, TextValue = @Varchar WHERE SearchKey = 'webupdateintransaction'"));
    // Row 3 was seeded with '0'. Reading '1' shows that the ELSE branch ran, and so that EXISTS
    // and the UPDATE both found the key in their own spelling.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT KeyValue FROM HotelSetup WHERE HotelSetUpNumber = 3")), QStringList{QStringLiteral("1")});
    // Still the three seeded rows: had EXISTS missed the key, the batch would have inserted a
    // fourth.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT COUNT(*) FROM HotelSetup")), QStringList{QStringLiteral("3")});
    const auto defaults = connection.Prepare(QStringLiteral("UPDATE HotelSetup_DefaultValues SET DefaultValue = '2' WHERE SearchKey = :SearchKey"));
    defaults->Bind(QStringLiteral("SearchKey"), Variant(QStringLiteral("email_host ")));
    defaults->Execute();
    EXPECT_EQ(defaults->RowsAffected(), 1);
}

// Reaches the same comparison through the framework's own roads, a table query with a lock hint
// and GetIsDemoDb, and not through statements written in the test.
TEST_F(HotelSetupSearchKeyTest, TheLockQueryAndTheDemoQuestionFindTheirRow)
{
    // The lock query: the table query on HotelSetup with the row-lock hint, inside a state's
    // transaction.
    TXState state = TXState::Get(QStringLiteral("HotelSetupSearchKeyTest"));
    TExtQuery lock(nullptr, state);
    lock.SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("HotelSetup")));
    // Sets the search value before Open, in lower case and with a trailing blank, while the row
    // holds EMail_Host.
    lock.SetAsString(QStringLiteral("SearchKey"), QStringLiteral("email_host "));
    EXPECT_TRUE(lock.Open(TSQLTableHintSet{TSQLTableHint::sthRowLock}));
    EXPECT_EQ(lock.RecordCount(), 1);
    EXPECT_EQ(lock.GetAsString(QStringLiteral("KeyValue")), QStringLiteral("mail.example.org"));
    // The query is closed before the state whose transaction it uses is dropped.
    lock.Close();
    TXState::Drop(state, false);

    // The schema maintenance's question, spelled as it sends it, on a key stored otherwise.
    m_database.Execute(QStringLiteral("UPDATE HotelSetup SET SearchKey = 'demohotel ' WHERE SearchKey = 'DemoHotel'"));
    // The row still has its seeded KeyValue '1', so the answer is true although the key is now
    // stored as 'demohotel '.
    EXPECT_TRUE(TMSSQLRDBFX::GetIsDemoDb(TXState::GetDefaultState()));
    // This update relies on the comparison too: DEMOHOTEL must find 'demohotel ', or the value
    // would stay '1' and the next check would fail.
    m_database.Execute(QStringLiteral("UPDATE HotelSetup SET KeyValue = '0' WHERE SearchKey = 'DEMOHOTEL'"));
    EXPECT_FALSE(TMSSQLRDBFX::GetIsDemoDb(TXState::GetDefaultState()));
}

} // namespace
