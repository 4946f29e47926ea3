// Local variables of a batch: DECLARE, SET @v = expression, and the statements after
// them reading the variable, on a real database file.
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"

namespace {

// Runs batches with local variables through the SQL bridge and a real SQLite file, and checks how
// they are split, what they answer and how they fail. SetUp gives each test a fresh table with
// three keys. One search batch, built with a varying declared type, is examined as a translation
// and then executed through Keys. Short batches go through the inherited Scalar, and refused ones
// through ExecuteDirect, where the native error number is compared.
class BridgeVariablesTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        // The identity column numbers the rows in insertion order, which the batch's ORDER BY
        // relies on. LabelName is left NULL by the inserts below, so a search can only match
        // through SearchKey.
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE HotelSetup (HotelSetUpNumber int IDENTITY(1,1) NOT NULL, SearchKey varchar(60) NOT NULL, "
            "LabelName varchar(100) NULL, TextValue varchar(2000) NULL, KeyValue varchar(2000) NULL)"));
        for (const char *key : {"EMail_Host", "EMail_Port", "AVeryLongSearchKeyOfTheHotelSetupNumberOne"})
            m_connection->ExecuteDirect(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('%1', 'v')").arg(QLatin1String(key)));
    }

    // The search keys a batch returns, in order.
    QStringList Keys(const QString &text, const QList<QPair<QString, Variant>> &parameters)
    {
        const auto statement = m_connection->Prepare(text);
        for (const auto &[name, value] : parameters)
            statement->Bind(name, value);
        SqlRowSet rows;
        statement->Execute(&rows);
        QStringList keys;
        // Only the first column is read, so the batch must select the key first.
        for (const QList<Variant> &row : rows.rows)
            keys << row.front().ToString();
        return keys;
    }

    // Destroyed before the base class's m_dir, so the connection is gone before the temporary
    // folder is.
    std::unique_ptr<SqliteConnection> m_connection;
};

// The declared type is the only part that varies. The quoted '%' signs survive arg() because no
// digit follows them. No semicolons separate the three statements, so the bridge has to find their
// ends itself.
QString SearchBatch(const char *type)
{
    return QStringLiteral("/*THotelSetupFX.SelectForHotelSetupReport*/DECLARE @SearchKey %1\r"
                          "SET @SearchKey = '%'+ :SearchKey +'%'\r"
                          "SELECT SearchKey FROM HotelSetup WITH (NOLOCK)\r"
                          "WHERE 1 = 1 AND ( ISNULL(@SearchKey, '') = '' OR SearchKey LIKE @SearchKey OR LabelName LIKE @SearchKey)\r"
                          "ORDER BY HotelSetUpNumber")
        .arg(QLatin1String(type));
}

TEST_F(BridgeVariablesTest, ABatchDeclaresSetsAndReadsAVariable)
{
    const QString batch = SearchBatch("NVARCHAR(4000)");
    const Translation translation = DialectBridge::TranslateUncached(batch);
    // An assertion rather than an expectation, because the lines below index the three statements.
    ASSERT_EQ(translation.statements.size(), 3U);
    EXPECT_EQ(translation.statements[0].kind, BridgeStatement::Kind::Assign);
    // A DECLARE without a value still yields an Assign, but with no SQL to run.
    EXPECT_TRUE(translation.statements[0].sql.isEmpty());
    EXPECT_EQ(translation.statements[1].kind, BridgeStatement::Kind::Assign);
    // The name is folded to upper case, which makes @SearchKey and @SEARCHKEY one variable.
    EXPECT_EQ(translation.statements[1].variable, QStringLiteral("@SEARCHKEY"));
    EXPECT_EQ(translation.statements[1].variableType, QStringLiteral("nvarchar(4000)"));
    // Each + becomes a nested orv_add, grouped from the left, and the sum is converted to the
    // declared type on assignment. That conversion is what applies the length.
    EXPECT_EQ(translation.statements[1].sql, QStringLiteral("SELECT orv_convert('nvarchar(4000)', orv_add(orv_add('%', ?1), '%'))"));
    // The SELECT reads the variable three times but lists it once as a parameter.
    EXPECT_EQ(translation.statements[2].parameters, QStringList{QStringLiteral("@SEARCHKEY")});
    // The caller sees its own parameter only.
    EXPECT_EQ(m_connection->Prepare(batch)->ParameterNames(), QStringList{QStringLiteral("SearchKey")});

    // The underscore is a wildcard here: %mail_% needs one more character after "mail", and both
    // EMail keys have it. Case is ignored.
    EXPECT_EQ(Keys(batch, {{"SearchKey", Variant(QStringLiteral("mail_"))}}),
              (QStringList{QStringLiteral("EMail_Host"), QStringLiteral("EMail_Port")}));
    EXPECT_EQ(Keys(batch, {{"SearchKey", Variant(QStringLiteral("PORT"))}}), QStringList{QStringLiteral("EMail_Port")});
    // '%' + Null is Null, which ISNULL turns into '': every row.
    EXPECT_EQ(Keys(batch, {{"SearchKey", Null()}}).size(), 3);
    EXPECT_EQ(Keys(batch, {{"SearchKey", Variant(QStringLiteral("nothing"))}}), QStringList());
}

TEST_F(BridgeVariablesTest, AVariableKeepsItsDeclaredLength)
{
    // 29 characters: with VARCHAR(30) the closing '%' is cut off, as on SQL Server.
    const Variant search(QStringLiteral("LongSearchKeyOfTheHotelSetupN"));
    EXPECT_EQ(Keys(SearchBatch("NVARCHAR(4000)"), {{"SearchKey", search}}),
              QStringList{QStringLiteral("AVeryLongSearchKeyOfTheHotelSetupNumberOne")});
    // The pattern is 1 + 29 + 1 = 31 characters, so 30 keep everything but the last '%'. A key
    // would then have to end in "SetupN", while the stored one goes on with "umberOne".
    EXPECT_EQ(Keys(SearchBatch("VARCHAR(30)"), {{"SearchKey", search}}), QStringList());

    // Each batch yields one value, shown as text. VARCHAR without a length holds one character, so
    // 'abc' becomes "a"; CHAR(5) pads 'ab' with three blanks; MONEY rounds 1.23456 to four
    // decimals. The key 'email_host ' still finds its row, since case and the trailing blank do
    // not count.
    const std::pair<const char *, const char *> cases[] = {
        {"DECLARE @v VARCHAR SET @v = 'abc' SELECT @v", "a"},
        {"DECLARE @v CHAR(5) SET @v = 'ab' SELECT @v + '|'", "ab   |"},
        {"DECLARE @v NVARCHAR(MAX) SET @v = REPLICATE('x', 5000) SELECT LEN(@v)", "5000"},
        {"DECLARE @n INT = 5 SELECT @n + 1", "6"},
        {"DECLARE @n INT, @m INT = 2 SET @n = @m * 3 SELECT @n", "6"},
        {"DECLARE @n INT SET @n = '12' SELECT @n + 1", "13"},
        {"DECLARE @b BIT SET @b = 5 SELECT @b", "True"},
        {"DECLARE @m MONEY SET @m = 1.23456 SELECT @m", "1.2346"},
        {"DECLARE @d DATETIME SET @d = '2026-01-31' SELECT @d", "2026-01-31 00:00:00.000"},
        {"DECLARE @v VARCHAR(10) SELECT ISNULL(@v, 'unset')", "unset"},
        {"DECLARE @v VARCHAR(10) SET @v = NULL SELECT @v", "<null>"},
        {"DECLARE @k VARCHAR(60) SET @k = 'email_host ' SELECT COUNT(*) FROM HotelSetup WHERE SearchKey = @k", "1"},
        {"DECLARE @k VARCHAR(60) SET @k = (SELECT MAX(SearchKey) FROM HotelSetup) SELECT @k", "EMail_Port"},
        {"DECLARE @n INT SET @n = 1 IF @n = 1 SELECT 'one' ELSE SELECT 'other'", "one"},
        {"declare @Lower int set @LOWER = 3 select @lower", "3"},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Shown(Scalar(*m_connection, QString::fromUtf8(text))), QString::fromUtf8(expected));
    }

    // An update by a variable, and the type a variable gives a result column.
    const QString update = QStringLiteral("DECLARE @Key VARCHAR(60) SET @Key = :Key UPDATE HotelSetup SET KeyValue = 'new' WHERE SearchKey = @Key");
    const auto statement = m_connection->Prepare(update);
    statement->Bind(QStringLiteral("Key"), Variant(QStringLiteral("EMAIL_PORT")));
    statement->Execute();
    // The count is that of the UPDATE, not of the assignment before it. EMAIL_PORT matches the
    // stored EMail_Port regardless of case.
    EXPECT_EQ(statement->RowsAffected(), 1);
    SqlRowSet rows;
    m_connection->Prepare(QStringLiteral("DECLARE @v VARCHAR(25), @b BIT SET @v = 'x' SELECT @v AS V, @b AS B"))->Execute(&rows);
    ASSERT_EQ(rows.columns.size(), 2U);
    EXPECT_EQ(rows.columns[0].type, TFieldType::ftString);
    // The size is the declared 25, although the value 'x' has one character.
    EXPECT_EQ(rows.columns[0].size, 25);
    // @b is never set, so the column type can only come from its declaration.
    EXPECT_EQ(rows.columns[1].type, TFieldType::ftBoolean);
}

TEST_F(BridgeVariablesTest, WrongUsesFailWithSqlServersErrors)
{
    // The numbers are SQL Server's own: 137 for an undeclared variable, 134 for a name declared
    // twice (@a and @A are the same), 2715 for an unknown type, 2739 for a type no local variable
    // may have, 245 for a failed conversion. NotSupported marks forms SQL Server accepts but the
    // bridge refuses.
    const std::pair<const char *, int> cases[] = {
        {"SELECT @x", 137},
        {"IF @IX = 0 SELECT 1", 137},
        {"SET @x = 1", 137},
        {"DECLARE @a INT SELECT @b", 137},
        {"DECLARE @a INT, @A VARCHAR(2)", 134},
        {"DECLARE @a NoSuchType", 2715},
        {"DECLARE @a TEXT", 2739},
        {"DECLARE @n INT SET @n = 'abc'", 245},
        {"DECLARE @t TABLE (A int)", SqlErrors::NotSupported},
        {"DECLARE @c CURSOR", SqlErrors::NotSupported},
        {"DECLARE @u UNIQUEIDENTIFIER", SqlErrors::NotSupported},
        {"DECLARE @n INT, @m INT SELECT @n = 1, @m = 2", SqlErrors::NotSupported},
        {"DECLARE @n INT SET @n += 1", SqlErrors::NotSupported},
    };
    for (const auto &[text, native] : cases) {
        SCOPED_TRACE(text);
        try {
            m_connection->ExecuteDirect(QString::fromUtf8(text));
            // Reached only when no error was thrown. It records the failure and lets the loop go
            // on to the next case.
            ADD_FAILURE() << "ran";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), native) << e.Message().toStdString();
        }
    }
}

} // namespace
