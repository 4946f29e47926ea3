// A prefix LIKE made a range an index can serve: which texts are rewritten and how, and that
// the rewritten statement answers exactly as the LIKE alone does, on a real file, for texts
// that sort in the collation's corners (case, accents, trailing blanks, characters above
// U+FFFF, the replacement character, numbers in text and numeric columns).
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/bridge/LikeRanges.h"

namespace {

// Checks the rewriting of a prefix LIKE twice: as text, against the range built here, and by its
// answers on a real table. For the prefix Hans the range runs from 'Hans' up to, but not
// including, the later of 'Hans' + U+FFFF and 'Hans' + U+10FFFF in the collation's order. The
// prefix goes into the literals as it stands, so a quote in it must already be doubled. The answer
// tests compare each LIKE with an equivalent condition that is not rewritten, so a range that
// loses rows shows up as a difference.
QString Range(const QString &operand, const QString &prefix)
{
    // SQLite's max() with several arguments compares by the collation of the first argument that
    // has one, so a single COLLATE inside it is enough. The four texts are filled in by one arg()
    // call, which leaves any % inside them alone.
    return QStringLiteral("%1 >= '%2' COLLATE UNICODE_CI AND %1 < max('%2%3' COLLATE UNICODE_CI, '%2%4')")
        .arg(operand, prefix, QString(QChar(0xFFFF)), QString::fromUcs4(U"\U0010FFFF"));
}

// The original LIKE stays behind the range, which only narrows the rows it has to judge. The
// prefix ends at the first wildcard, so 'Ab[c-e]%' gives Ab, and a pattern without one gives its
// whole text. The parentheses keep the pair together: after NOT, a bare range would have only its
// first comparison negated.
TEST(LikeRanges, RewritesAFixedPrefixOfAColumnOrATextFunctionOnly)
{
    // The unchanged cases are those where a range would be unknown or would alter the meaning. A
    // parameter's text is not there to read. In 'Ha%' || 'x' the pattern is really 'Ha%x', because
    // || binds tighter than LIKE. The AND of a BETWEEN joins its bounds, not two conditions. And 1
    // = Name LIKE 'Ha%' groups from the left in SQLite, as (1 = Name) LIKE 'Ha%'. Digits are
    // accepted after REPLACE, whose result is text, but not after a plain column.
    const struct {
        const char *construct;
        const char *sql;
        QString expected; // empty: unchanged
    } cases[] = {
        {"column, prefix then %", "SELECT a FROM T WHERE Customer.LastName LIKE 'Hans%'",
         QStringLiteral("SELECT a FROM T WHERE (") + Range("Customer.LastName", "Hans") + " AND Customer.LastName LIKE 'Hans%')"},
        {"quoted column, a set after the prefix", "SELECT a FROM T WHERE \"T\".\"Name\" LIKE 'Ab[c-e]%' ORDER BY a",
         QStringLiteral("SELECT a FROM T WHERE (") + Range("\"T\".\"Name\"", "Ab") + " AND \"T\".\"Name\" LIKE 'Ab[c-e]%') ORDER BY a"},
        {"no wildcard", "SELECT a FROM T WHERE Name LIKE 'Hans'",
         QStringLiteral("SELECT a FROM T WHERE (") + Range("Name", "Hans") + " AND Name LIKE 'Hans')"},
        {"a quote in the prefix", "SELECT a FROM T WHERE Name LIKE 'O''B%'",
         QStringLiteral("SELECT a FROM T WHERE (") + Range("Name", "O''B") + " AND Name LIKE 'O''B%')"},
        {"replace, digits", "SELECT a FROM T WHERE (REPLACE(T.Phone, ' ', '') LIKE '12%' OR x = 1)",
         QStringLiteral("SELECT a FROM T WHERE ((") + Range("REPLACE(T.Phone, ' ', '')", "12")
             + " AND REPLACE(T.Phone, ' ', '') LIKE '12%') OR x = 1)"},
        {"upper after NOT", "SELECT a FROM T WHERE NOT upper(Card) LIKE 'M4%'",
         QStringLiteral("SELECT a FROM T WHERE NOT (") + Range("upper(Card)", "M4") + " AND upper(Card) LIKE 'M4%')"},
        {"a column and digits (a numeric column converts the text)", "SELECT a FROM T WHERE Number LIKE '12%'", {}},
        {"a leading wildcard", "SELECT a FROM T WHERE Name LIKE '%ans%'", {}},
        {"a leading one-character wildcard", "SELECT a FROM T WHERE Name LIKE '_ans%'", {}},
        {"NOT LIKE", "SELECT a FROM T WHERE Name NOT LIKE 'Hans%'", {}},
        {"ESCAPE", "SELECT a FROM T WHERE Name LIKE 'Ha!%%' ESCAPE '!'", {}},
        {"a parameter", "SELECT a FROM T WHERE Name LIKE ?1", {}},
        {"a parameter in the operand", "SELECT a FROM T WHERE replace(Name, ?1, '') LIKE 'a%'", {}},
        {"COLLATE on the pattern", "SELECT a FROM T WHERE Name LIKE 'Ha%' COLLATE UNICODE_CS", {}},
        {"a pattern joined to more", "SELECT a FROM T WHERE Name LIKE 'Ha%' || 'x'", {}},
        {"another function", "SELECT a FROM T WHERE orv_add(Name, 'x') LIKE 'Ha%'", {}},
        {"the end of a BETWEEN", "SELECT a FROM T WHERE x BETWEEN 'a' AND Name LIKE 'Ha%'", {}},
        {"after an operator", "SELECT a FROM T WHERE 1 = Name LIKE 'Ha%'", {}},
        {"in a string", "SELECT 'Name LIKE ''Ha%''' FROM T", {}},
        {"in a comment", "SELECT a FROM T /* Name LIKE 'Ha%' */", {}},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(LikeRanges::Rewrite(sql), c.expected.isEmpty() ? sql : c.expected) << c.construct;
    }
}

// Holds one table whose names sit close to the edges of the tested ranges. The answers are
// compared as lists of ids.
class LikeRangesAnswerTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE Guest (Id int NOT NULL, Name nvarchar(40) NULL, Code varchar(20) NULL, Amount money NULL)"));
        // The index gives the range on Name something to be served from, so the answers can also
        // depend on the index order.
        m_connection->ExecuteDirect(QStringLiteral("CREATE INDEX IX_Guest_Name ON Guest (Name)"));
        // A name's id is its position here plus one: Hans is 1 and z is 32. Adding or moving a
        // name shifts the ids listed at the end of the last test.
        const QStringList names = {
            QStringLiteral("Hans"),          QStringLiteral("hans"),          QStringLiteral("HANSEN"),
            QStringLiteral("Hans "),         QStringLiteral("Hans  x"),       QStringLiteral("Hans\tx"),
            QStringLiteral("Hansü"),         QStringLiteral("Hänsel"),        QStringLiteral("Hanß"),
            QStringLiteral("Hant"),          QStringLiteral("Hanr"),          QStringLiteral("Han"),
            QStringLiteral("Ħans"),          QStringLiteral("Hans") + QString::fromUcs4(U"\U0001F600"),
            QStringLiteral("Hans\uFFFD"),    QStringLiteral("Hansz"),         QStringLiteral("Hans{"),
            QStringLiteral("Hans~"),         QStringLiteral("Hans\u00FF"),    QStringLiteral("Hans\uFB01"),
            QStringLiteral("ÆBLE"),          QStringLiteral("æble "),         QStringLiteral("Æblegrød"),
            QStringLiteral("Ab"),            QStringLiteral("abc"),           QStringLiteral("Abd"),
            QStringLiteral("O'Brien"),       QStringLiteral("o'b"),           QStringLiteral(""),
            QStringLiteral("12 34"),         QStringLiteral("1234"),          QStringLiteral("z"),
        };
        for (int i = 0; i < names.size(); ++i) {
            const auto statement = m_connection->Prepare(
                QStringLiteral("INSERT INTO Guest (Id, Name, Code, Amount) VALUES (:Id, :Name, :Code, :Amount)"));
            statement->Bind(QStringLiteral("Id"), Variant(i + 1));
            statement->Bind(QStringLiteral("Name"), Variant(names[i]));
            // Digits in a text column: the row with i = 18 holds 126, which '12%' finds. Amount
            // below puts the same patterns to a numeric column.
            statement->Bind(QStringLiteral("Code"), Variant(QString::number(i * 7)));
            statement->Bind(QStringLiteral("Amount"), Variant(i * 1.5));
            statement->Execute();
        }
        // With NULL in all three searched columns, LIKE and its doubly negated form are both
        // unknown, so this row belongs in neither answer.
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Guest (Id, Name) VALUES (99, NULL)"));
    }

    // The ids of the rows a condition holds for, in id order.
    QString Ids(const QString &condition)
    {
        SqlRowSet rows;
        // The ORDER BY is needed for the comparison: rows read through the index on Name would
        // otherwise come in name order, and equal sets could look different.
        m_connection->Prepare(QStringLiteral("SELECT Id FROM Guest WHERE ") + condition + QStringLiteral(" ORDER BY Id"))
            ->Execute(&rows);
        QStringList ids;
        for (const auto &row : rows.rows)
            ids << VarToStr(row.front());
        return ids.join(u',');
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(LikeRangesAnswerTest, TheRangeNeverChangesTheAnswer)
{
    // The last two are UTF-8 bytes for U+1F600 and U+FFFD, which names 14 and 15 contain after
    // Hans. The quote in O''B is doubled because the loop puts plain quotes around each pattern.
    const char *const patterns[] = {
        "Hans%",  "hans%",  "HANS",   "Hans ",  "Hans %", "Hans_",  "Han%",  "Hä%",  "ħ%",   "Hans[ü]%",
        "æble%",  "Æ%",     "ab%",    "O''B%",  "12%",    "1234",   "z%",    "Z",    "Hanß", "Hansﬁ%",
        "Hans\xF0\x9F\x98\x80%", "Hans\xEF\xBF\xBD%",
    };
    for (const char *pattern : patterns) {
        const QString literal = u'\'' + QString::fromUtf8(pattern) + u'\'';
        // NOT (x NOT LIKE p) is the same condition, in a form that is never rewritten.
        for (const QString &operand : {QStringLiteral("Name"), QStringLiteral("REPLACE(Name, ' ', '')"),
                                       QStringLiteral("UPPER(Name)"), QStringLiteral("Code"), QStringLiteral("Amount")})
            EXPECT_EQ(Ids(operand + QStringLiteral(" LIKE ") + literal),
                      Ids(QStringLiteral("NOT (") + operand + QStringLiteral(" NOT LIKE ") + literal + u')'))
                << operand.toStdString() << " LIKE " << pattern;
    }
    // The rewrite is there (not a test of nothing).
    EXPECT_NE(LikeRanges::Rewrite(QStringLiteral("SELECT Id FROM Guest WHERE Name LIKE 'Hans%'")),
              QStringLiteral("SELECT Id FROM Guest WHERE Name LIKE 'Hans%'"));
    // Equal answers could also be equally wrong, so one list is fixed. Case, trailing blanks and
    // whatever follows Hans do not matter, but the prefix itself must match: Hänsel (8), Hanß (9),
    // Hant (10), Hanr (11), Han (12) and Ħans (13) stay out.
    EXPECT_EQ(Ids(QStringLiteral("Name LIKE 'Hans%'")), QStringLiteral("1,2,3,4,5,6,7,14,15,16,17,18,19,20"));
}

} // namespace
