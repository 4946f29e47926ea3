#include "platform/sql/bridge/DialectBridge.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/bridge/Tokenizer.h"

#include <QHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <initializer_list>
#include <mutex>
#include <shared_mutex>

namespace EmbeddedDatabase {
bool IsAutonomousTable(QStringView name)
{
    for (const char16_t *table : {u"ErrorLog", u"PersonnelLogInfo", u"Maillog", u"IdentityFields"})
        if (name.compare(QStringView(table), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace EmbeddedDatabase

namespace {

bool Equals(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The words the bridge knows, classified once per token.
enum KeywordFlag : uint8_t {
    Reserved = 1,       // never an operand: separates the parts of an expression
    StatementStart = 2, // begins a new statement of a batch
    WriteHint = 4,      // a table hint that takes the write lock
    ReadHint = 8,       // a table hint without effect here
    TextType = 16,      // a text type of a column definition
    JoinWord = 32,      // INNER, LEFT, RIGHT, FULL, OUTER, CROSS, JOIN
};

#define ORVANTA_KEYWORDS(X)                                                                          \
    X(ADD, Reserved) X(ALL, Reserved) X(ALTER, Reserved | StatementStart) X(AND, Reserved)           \
    X(ANY, Reserved) X(APPLY, Reserved) X(AS, Reserved) X(ASC, Reserved) X(BEGIN, StatementStart)    \
    X(BETWEEN, Reserved) X(BY, Reserved) X(CASE, Reserved) X(CAST, 0) X(CHAR, TextType)              \
    X(CHECK, Reserved) X(CLUSTERED, 0) X(COLLATE, Reserved) X(COMMIT, StatementStart)                \
    X(CONSTRAINT, Reserved) X(CONVERT, 0) X(CREATE, Reserved | StatementStart)                       \
    X(CROSS, Reserved | JoinWord) X(CURRENT_TIMESTAMP, 0) X(DATEADD, 0) X(DATEDIFF, 0)               \
    X(DATENAME, 0) X(DATEPART, 0) X(DBCC, StatementStart) X(DECLARE, StatementStart)                 \
    X(DEFAULT, Reserved) X(DELETE, Reserved | StatementStart) X(DENY, StatementStart)                \
    X(DESC, Reserved) X(DISTINCT, Reserved) X(DROP, Reserved | StatementStart) X(ELSE, Reserved)     \
    X(END, Reserved) X(ESCAPE, Reserved) X(EXCEPT, Reserved) X(EXEC, StatementStart)                 \
    X(EXECUTE, StatementStart) X(EXISTS, Reserved) X(FASTFIRSTROW, ReadHint) X(FOR, Reserved)        \
    X(FOREIGN, Reserved) X(FROM, Reserved) X(FULL, Reserved | JoinWord) X(GO, StatementStart)        \
    X(GRANT, StatementStart) X(GROUP, Reserved) X(HAVING, Reserved) X(HOLDLOCK, WriteHint)           \
    X(IDENTITY, 0) X(IF, StatementStart) X(IN, Reserved) X(INDEX, 0) X(INNER, Reserved | JoinWord)   \
    X(INSERT, Reserved | StatementStart) X(INTERSECT, Reserved) X(INTO, Reserved) X(IS, Reserved)    \
    X(ISNULL, 0) X(JOIN, Reserved | JoinWord) X(KEY, Reserved) X(LEFT, Reserved | JoinWord)          \
    X(LIKE, Reserved) X(LOCK_TIMEOUT, 0) X(MERGE, StatementStart) X(NCHAR, TextType)                 \
    X(NOLOCK, ReadHint) X(NONCLUSTERED, 0) X(NOT, Reserved) X(NTEXT, TextType)                       \
    X(NVARCHAR, TextType) X(ON, Reserved) X(OPTION, Reserved) X(OR, Reserved) X(ORDER, Reserved)     \
    X(OUTER, Reserved | JoinWord) X(OUTPUT, Reserved) X(OVER, Reserved) X(PAGLOCK, WriteHint)        \
    X(PERCENT, 0) X(PIVOT, Reserved) X(PRIMARY, Reserved) X(PRINT, StatementStart)                   \
    X(RAISERROR, StatementStart) X(READCOMMITTED, ReadHint) X(READPAST, ReadHint)                    \
    X(READUNCOMMITTED, ReadHint) X(REFERENCES, Reserved) X(REPEATABLEREAD, WriteHint)                \
    X(RETURN, StatementStart) X(REVOKE, StatementStart) X(RIGHT, Reserved | JoinWord)                \
    X(ROLLBACK, StatementStart) X(ROWLOCK, WriteHint) X(SAVE, StatementStart)                        \
    X(SELECT, Reserved | StatementStart) X(SERIALIZABLE, WriteHint) X(SET, Reserved | StatementStart) \
    X(SOME, Reserved) X(SYSNAME, TextType) X(TABLE, Reserved) X(TABLOCK, WriteHint)                  \
    X(TABLOCKX, WriteHint) X(TEXT, TextType) X(THEN, Reserved) X(THROW, StatementStart)              \
    X(TOP, Reserved) X(TRUNCATE, StatementStart) X(TRY_CONVERT, 0) X(UNION, Reserved)                \
    X(UNIQUE, Reserved) X(UNPIVOT, Reserved) X(UPDATE, Reserved | StatementStart) X(UPDLOCK, WriteHint) \
    X(USE, StatementStart) X(VALUES, Reserved) X(VARCHAR, TextType) X(VIEW, 0)                       \
    X(WAITFOR, StatementStart) X(WHEN, Reserved) X(WHERE, Reserved) X(WHILE, StatementStart)         \
    X(WITH, Reserved) X(XLOCK, WriteHint)

enum class Kw : uint8_t {
    None,
#define ORVANTA_KEYWORD_ENUM(name, flags) name,
    ORVANTA_KEYWORDS(ORVANTA_KEYWORD_ENUM)
#undef ORVANTA_KEYWORD_ENUM
};

constexpr uint8_t KeywordFlags[] = {
    0,
#define ORVANTA_KEYWORD_FLAGS(name, flags) static_cast<uint8_t>(flags),
    ORVANTA_KEYWORDS(ORVANTA_KEYWORD_FLAGS)
#undef ORVANTA_KEYWORD_FLAGS
};

// The keyword a word is, without regard to case; None for any other word.
Kw KeywordOf(QStringView word)
{
    static const std::unordered_map<std::string_view, Kw> keywords = {
#define ORVANTA_KEYWORD_NAME(name, flags) {#name, Kw::name},
        ORVANTA_KEYWORDS(ORVANTA_KEYWORD_NAME)
#undef ORVANTA_KEYWORD_NAME
    };
    char upper[20];
    if (word.size() > static_cast<qsizetype>(sizeof upper))
        return Kw::None;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 0x80)
            return Kw::None;
        upper[i] = static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    const auto found = keywords.find(std::string_view(upper, static_cast<size_t>(word.size())));
    return found == keywords.end() ? Kw::None : found->second;
}

QString Quote(QStringView name)
{
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += u'"';
    for (const QChar c : name) {
        if (c == u'"')
            quoted += u'"';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

// A pattern of significant tokens; "*" captures a name, "A|B" accepts either word.
struct Shape {
    QStringList tokens;
    explicit Shape(const QString &pattern) : tokens(pattern.split(u' ', Qt::SkipEmptyParts)) {}
};

class Translator
{
public:
    explicit Translator(const QString &text) : m_text(text), m_tokens(Tokenize(text))
    {
        m_keywords.resize(m_tokens.size(), Kw::None);
        for (size_t i = 0; i < m_tokens.size(); ++i)
            if (m_tokens[i].kind == TokenKind::Word)
                m_keywords[i] = KeywordOf(TokenText(m_text, m_tokens[i]));
        MatchParentheses();
    }

    Translation Run()
    {
        Translation result;
        const int end = static_cast<int>(m_tokens.size());
        if (TryRollbackBatch(result))
            return result;
        int i = 0;
        while (true) {
            const int start = i;
            i = Skip(i, end);
            if (i == end)
                break;
            if (IsSymbol(i, u";")) {
                ++i;
                continue;
            }
            const int stop = StatementEnd(i, end);
            m_statement = BridgeStatement();
            m_out.clear();
            m_out.reserve(m_text.size() + m_text.size() / 4);
            EmitTrivia(start, i, m_out);
            TranslateStatement(i, stop);
            m_statement.sql = m_out;
            result.statements.push_back(std::move(m_statement));
            i = stop;
        }
        return result;
    }

private:
    // ---- token access -------------------------------------------------------------

    QStringView Text(int i) const
    {
        const Token &token = m_tokens[static_cast<size_t>(i)];
        return QStringView(m_text.constData() + token.begin, token.length);
    }
    TokenKind Kind(int i) const { return m_tokens[i].kind; }
    Kw Keyword(int i) const { return m_keywords[static_cast<size_t>(i)]; }
    bool IsWord(int i, Kw keyword) const { return Keyword(i) == keyword; }
    bool IsAny(int i, std::initializer_list<Kw> keywords) const
    {
        return Keyword(i) != Kw::None && std::find(keywords.begin(), keywords.end(), Keyword(i)) != keywords.end();
    }
    bool Has(int i, KeywordFlag flag) const { return (KeywordFlags[static_cast<size_t>(Keyword(i))] & flag) != 0; }
    bool IsSymbol(int i, QStringView s) const
    {
        const Token &token = m_tokens[static_cast<size_t>(i)];
        if (token.kind != TokenKind::Symbol || token.length != s.size())
            return false;
        const QChar *text = m_text.constData() + token.begin;
        return text[0] == s[0] && (token.length == 1 || text[1] == s[1]);
    }
    bool IsName(int i) const
    {
        return Kind(i) == TokenKind::QuotedName || (Kind(i) == TokenKind::Word && !Has(i, Reserved));
    }

    // The first significant token at or after i (before end), or end.
    int Skip(int i, int end) const
    {
        while (i < end && m_tokens[i].IsTrivia())
            ++i;
        return i;
    }

    // The index after the group that opens at i (a '(').
    int GroupEnd(int i) const { return m_match[i] + 1; }

    [[noreturn]] void Unsupported(const QString &what, int i) const
    {
        const int at = i < static_cast<int>(m_tokens.size()) ? m_tokens[i].begin : m_text.size();
        throw BridgeError(QStringLiteral("The embedded database does not support %1 (at position %2 of the statement).")
                              .arg(what)
                              .arg(at + 1));
    }

    void MatchParentheses()
    {
        m_match.assign(m_tokens.size(), -1);
        std::vector<int> open;
        for (int i = 0; i < static_cast<int>(m_tokens.size()); ++i) {
            if (IsSymbol(i, u"(")) {
                open.push_back(i);
            } else if (IsSymbol(i, u")")) {
                if (open.empty())
                    throw BridgeError(QStringLiteral("Incorrect syntax near ')' at position %1.").arg(m_tokens[i].begin + 1));
                m_match[open.back()] = i;
                open.pop_back();
            }
        }
        if (!open.empty())
            throw BridgeError(QStringLiteral("Incorrect syntax: '(' at position %1 is not closed.").arg(m_tokens[open.back()].begin + 1));
    }

    // ---- batches ------------------------------------------------------------------

    // The end of the statement that starts at `start`: the next word that begins a
    // statement at the top level, except the SELECT of INSERT ... SELECT and of a UNION
    // and the SET of an UPDATE.
    int StatementEnd(int start, int end) const
    {
        if (IsWord(start, Kw::IF)) {
            int i = start;
            QStringList captured;
            if (MatchShape(i, end, SaveShape(), captured))
                return i;
            Unsupported(QStringLiteral("IF"), start);
        }
        const Kw first = Keyword(start);
        bool sawSelect = first == Kw::SELECT;
        bool sawSet = first == Kw::SET;
        int previous = start;
        int i = Skip(start + 1, end);
        while (i < end) {
            if (IsSymbol(i, u"(")) {
                previous = GroupEnd(i) - 1;
                i = Skip(GroupEnd(i), end);
                continue;
            }
            if (IsSymbol(i, u";"))
                return i;
            // ON DELETE and ON UPDATE are a foreign key's actions.
            const bool foreignKeyAction = IsWord(previous, Kw::ON) && (IsWord(i, Kw::DELETE) || IsWord(i, Kw::UPDATE));
            if (Has(i, StatementStart) && !foreignKeyAction) {
                const bool continues =
                    (IsWord(i, Kw::SELECT) && (IsAny(previous, {Kw::UNION, Kw::ALL, Kw::EXCEPT, Kw::INTERSECT}) || (first == Kw::INSERT && !sawSelect)))
                    || (IsWord(i, Kw::SET) && first == Kw::UPDATE && !sawSet);
                if (!continues)
                    return i;
                sawSelect = sawSelect || IsWord(i, Kw::SELECT);
                sawSet = sawSet || IsWord(i, Kw::SET);
            }
            if (IsWord(i, Kw::VALUES))
                sawSelect = true;
            previous = i;
            i = Skip(i + 1, end);
        }
        return end;
    }

    static const Shape &SaveShape()
    {
        static const Shape shape(QStringLiteral("IF ( SELECT @@trancount ) >= 1 SAVE TRANSACTION|TRAN *"));
        return shape;
    }

    // Matches the significant tokens from i against a shape; on success i is after it.
    bool MatchShape(int &i, int end, const Shape &shape, QStringList &captured) const
    {
        int at = i;
        for (const QString &expected : shape.tokens) {
            at = Skip(at, end);
            if (at == end)
                return false;
            if (expected == u"*") {
                if (!IsName(at))
                    return false;
                captured << UnquotedName(at);
            } else {
                if (!MatchesAlternative(Text(at), expected))
                    return false;
            }
            ++at;
        }
        i = at;
        return true;
    }

    // A word of a shape: "A|B" accepts either, without regard to case.
    static bool MatchesAlternative(QStringView text, QStringView expected)
    {
        while (true) {
            const qsizetype bar = expected.indexOf(u'|');
            if (Equals(text, bar < 0 ? expected : expected.left(bar)))
                return true;
            if (bar < 0)
                return false;
            expected = expected.mid(bar + 1);
        }
    }

    // The savepoint rollback batch, recognised by its shape as a whole.
    bool TryRollbackBatch(Translation &result) const
    {
        static const Shape shape(QStringLiteral(
            "DECLARE @Version VARCHAR ( 60 ) , @IX INT SELECT @Version = @@version SELECT @IX = CHARINDEX ( '2000' , @Version ) "
            "IF @IX = 0 BEGIN IF ( SELECT @@trancount ) >= 1 AND XACT_STATE ( ) <> - 1 Rollback Transaction|TRAN * END "
            "ELSE IF ( SELECT @@trancount ) >= 1 Rollback Transaction|TRAN *"));
        const int end = static_cast<int>(m_tokens.size());
        int i = 0;
        QStringList captured;
        if (!MatchShape(i, end, shape, captured) || Skip(i, end) != end)
            return false;
        if (!Equals(captured[0], captured[1]))
            throw BridgeError(QStringLiteral("The savepoint rollback batch names two savepoints (%1, %2).").arg(captured[0], captured[1]));
        BridgeStatement statement;
        statement.kind = BridgeStatement::Kind::RollbackTransaction;
        statement.savepoint = captured[0];
        result.statements.push_back(statement);
        return true;
    }

    QString UnquotedName(int i) const
    {
        if (Kind(i) != TokenKind::QuotedName)
            return Text(i).toString();
        const QStringView inner = Text(i).mid(1, Text(i).size() - 2);
        const QChar close = Text(i).back();
        QString name = inner.toString();
        name.replace(QString(2, close), QString(close));
        return name;
    }

    // ---- statements ---------------------------------------------------------------

    void TranslateStatement(int i, int end)
    {
        const QStringView w = Text(i);
        if (Kind(i) != TokenKind::Word)
            Unsupported(QStringLiteral("a statement beginning with '%1'").arg(w), i);
        if (IsWord(i, Kw::SELECT)) {
            m_statement.kind = BridgeStatement::Kind::Query;
            EmitSelect(i, end, m_out);
        } else if (IsWord(i, Kw::INSERT)) {
            TranslateInsert(i, end);
        } else if (IsWord(i, Kw::UPDATE)) {
            TranslateUpdate(i, end);
        } else if (IsWord(i, Kw::DELETE)) {
            TranslateDelete(i, end);
        } else if (IsWord(i, Kw::TRUNCATE)) {
            TranslateTruncate(i, end);
        } else if (IsWord(i, Kw::SET)) {
            TranslateSet(i, end);
        } else if (IsWord(i, Kw::IF)) {
            int at = i;
            QStringList captured;
            MatchShape(at, end, SaveShape(), captured);
            m_statement.kind = BridgeStatement::Kind::SaveTransaction;
            m_statement.savepoint = captured.front();
        } else if (IsWord(i, Kw::DBCC)) {
            TranslateDbcc(i, end);
        } else if (IsWord(i, Kw::CREATE)) {
            TranslateCreate(i, end);
        } else if (IsWord(i, Kw::DROP) || IsWord(i, Kw::ALTER)) {
            m_statement.kind = BridgeStatement::Kind::Command;
            EmitGeneric(i, end, m_out);
        } else {
            Unsupported(QStringLiteral("the statement %1").arg(w.toString().toUpper()), i);
        }
    }

    void TranslateSet(int i, int end)
    {
        int at = Skip(i + 1, end);
        if (at < end && IsWord(at, Kw::LOCK_TIMEOUT)) {
            at = Skip(at + 1, end);
            bool negative = false;
            if (at < end && IsSymbol(at, u"-")) {
                negative = true;
                at = Skip(at + 1, end);
            }
            bool ok = false;
            const int value = at < end && Kind(at) == TokenKind::Number ? Text(at).toInt(&ok) : 0;
            if (!ok || Skip(at + 1, end) != end)
                Unsupported(QStringLiteral("this form of SET LOCK_TIMEOUT"), i);
            m_statement.kind = BridgeStatement::Kind::SetLockTimeOut;
            m_statement.lockTimeOut = negative ? -value : value;
            return;
        }
        static const Shape isolation(QStringLiteral("SET TRANSACTION ISOLATION LEVEL"));
        static const Shape nocount(QStringLiteral("SET NOCOUNT ON|OFF"));
        int cursor = i;
        QStringList captured;
        if (MatchShape(cursor, end, isolation, captured) || (cursor = i, MatchShape(cursor, end, nocount, captured))) {
            // The embedded database reads committed data only; see docs/embedded-database.md.
            m_statement.kind = BridgeStatement::Kind::Accepted;
            return;
        }
        Unsupported(QStringLiteral("this SET statement"), i);
    }

    void TranslateDbcc(int i, int end)
    {
        static const Shape inputBuffer(QStringLiteral("DBCC INPUTBUFFER ("));
        int at = i;
        QStringList captured;
        if (!MatchShape(at, end, inputBuffer, captured))
            Unsupported(QStringLiteral("this DBCC command"), i);
        const int open = at - 1;
        m_statement.kind = BridgeStatement::Kind::Query;
        m_out += QStringLiteral("SELECT 'Language Event' AS EventType, 0 AS Parameters, orv_inputbuffer(");
        EmitExpr(open + 1, GroupEnd(open) - 1, m_out);
        m_out += QStringLiteral(") AS EventInfo");
        if (Skip(GroupEnd(open), end) != end)
            Unsupported(QStringLiteral("text after DBCC INPUTBUFFER"), GroupEnd(open));
    }

    // INSERT [INTO] table [WITH (hints)] [(columns)] VALUES (...) | SELECT ... | DEFAULT VALUES
    void TranslateInsert(int i, int end)
    {
        m_statement.kind = BridgeStatement::Kind::Command;
        m_statement.writeIntent = true;
        m_out += Text(i);
        int at = i + 1;
        const int into = Skip(at, end);
        if (into < end && IsWord(into, Kw::INTO)) {
            EmitGeneric(at, into + 1, m_out);
            at = into + 1;
        } else {
            m_out += QStringLiteral(" INTO");
        }
        at = EmitTableName(at, end, m_out, &m_statement.insertTable);
        m_statement.targetTable = m_statement.insertTable;
        at = SkipHints(at, end, m_out);
        const int next = Skip(at, end);
        if (next < end && IsSymbol(next, u"(")) {
            EmitTrivia(at, next, m_out);
            m_out += u'(';
            EmitExpr(next + 1, GroupEnd(next) - 1, m_out);
            m_out += u')';
            at = GroupEnd(next);
        }
        const int source = Skip(at, end);
        if (source < end && IsWord(source, Kw::SELECT)) {
            EmitTrivia(at, source, m_out);
            EmitSelect(source, end, m_out);
        } else if (source < end && (IsWord(source, Kw::VALUES) || IsWord(source, Kw::DEFAULT))) {
            EmitExpr(at, end, m_out);
        } else {
            Unsupported(QStringLiteral("this form of INSERT"), source);
        }
    }

    // UPDATE table [WITH (hints)] SET column = expr, ... [WHERE ...] [OPTION (...)]
    void TranslateUpdate(int i, int end)
    {
        m_statement.kind = BridgeStatement::Kind::Command;
        m_statement.writeIntent = true;
        m_out += Text(i);
        QString &table = m_statement.targetTable;
        int at = EmitTableName(i + 1, end, m_out, &table);
        at = SkipHints(at, end, m_out);
        const int set = Skip(at, end);
        if (set == end || !IsWord(set, Kw::SET))
            Unsupported(QStringLiteral("this form of UPDATE"), set);
        EmitGeneric(at, set + 1, m_out);
        const int where = FindTopLevel(set + 1, end, {Kw::WHERE, Kw::FROM, Kw::OPTION, Kw::OUTPUT});
        if (where < end && !IsWord(where, Kw::WHERE) && !IsWord(where, Kw::OPTION))
            Unsupported(QStringLiteral("UPDATE with %1").arg(Text(where).toString().toUpper()), where);
        bool firstAssignment = true;
        for (const auto &[b, e] : SplitTopLevel(set + 1, where, u",")) {
            if (!firstAssignment)
                m_out += u',';
            firstAssignment = false;
            EmitAssignment(b, e, table);
        }
        EmitTail(where, end, m_out);
    }

    void EmitAssignment(int b, int e, const QString &table)
    {
        const int name = Skip(b, e);
        EmitTrivia(b, name, m_out);
        if (name == e || !IsName(name))
            Unsupported(QStringLiteral("this assignment in UPDATE"), name);
        int last = name;
        int at = Skip(name + 1, e);
        while (at < e && IsSymbol(at, u".")) {
            if (!Equals(UnquotedName(last), table) && !Equals(UnquotedName(last), u"dbo"))
                Unsupported(QStringLiteral("a column of another table in UPDATE ... SET"), last);
            last = Skip(at + 1, e);
            if (last == e || !IsName(last))
                Unsupported(QStringLiteral("this assignment in UPDATE"), last);
            at = Skip(last + 1, e);
        }
        m_out += Quote(UnquotedName(last));
        if (at == e || !IsSymbol(at, u"="))
            Unsupported(QStringLiteral("this assignment in UPDATE"), at);
        EmitTrivia(last + 1, at, m_out);
        m_out += u'=';
        EmitExpr(at + 1, e, m_out);
    }

    // DELETE [FROM] table [WITH (hints)] [WHERE ...] [OPTION (...)]
    void TranslateDelete(int i, int end)
    {
        m_statement.kind = BridgeStatement::Kind::Command;
        m_statement.writeIntent = true;
        m_out += Text(i);
        int at = i + 1;
        const int from = Skip(at, end);
        if (from < end && IsWord(from, Kw::FROM)) {
            EmitGeneric(at, from + 1, m_out);
            at = from + 1;
        } else {
            m_out += QStringLiteral(" FROM");
        }
        at = EmitTableName(at, end, m_out, &m_statement.targetTable);
        at = SkipHints(at, end, m_out);
        const int next = Skip(at, end);
        if (next < end && !IsWord(next, Kw::WHERE) && !IsWord(next, Kw::OPTION))
            Unsupported(QStringLiteral("DELETE with %1").arg(Text(next).toString().toUpper()), next);
        EmitTail(at, end, m_out);
    }

    void TranslateTruncate(int i, int end)
    {
        const int table = Skip(i + 1, end);
        if (table == end || !IsWord(table, Kw::TABLE))
            Unsupported(QStringLiteral("this form of TRUNCATE"), table);
        m_statement.kind = BridgeStatement::Kind::Command;
        m_statement.writeIntent = true;
        m_out += QStringLiteral("DELETE FROM");
        const int at = EmitTableName(table + 1, end, m_out, &m_statement.targetTable);
        if (Skip(at, end) != end)
            Unsupported(QStringLiteral("text after TRUNCATE TABLE"), at);
    }

    // CREATE TABLE gets the collation on its text columns and the autonomous tables their
    // schema; CREATE VIEW translates its SELECT; CREATE INDEX follows its table's schema.
    void TranslateCreate(int i, int end)
    {
        m_statement.kind = BridgeStatement::Kind::Command;
        const int what = Skip(i + 1, end);
        if (what < end && IsWord(what, Kw::TABLE)) {
            EmitGeneric(i, what + 1, m_out);
            QString table;
            int at = ScanTableName(what + 1, end, &table);
            EmitTrivia(what + 1, Skip(what + 1, end), m_out);
            if (EmbeddedDatabase::IsAutonomousTable(table))
                m_out += Quote(EmbeddedDatabase::AutonomousSchema) + u'.';
            m_out += Quote(table);
            const int open = Skip(at, end);
            if (open == end || !IsSymbol(open, u"("))
                Unsupported(QStringLiteral("this form of CREATE TABLE"), open);
            EmitTrivia(at, open, m_out);
            m_out += u'(';
            EmitColumnDefinitions(open + 1, GroupEnd(open) - 1);
            m_out += u')';
            EmitGeneric(GroupEnd(open), end, m_out);
            return;
        }
        const int view = what < end && IsWord(what, Kw::VIEW) ? what : -1;
        if (view >= 0) {
            const int as = FindTopLevel(view + 1, end, {Kw::AS});
            if (as == end)
                Unsupported(QStringLiteral("this form of CREATE VIEW"), as);
            EmitGeneric(i, as + 1, m_out);
            EmitSelect(Skip(as + 1, end), end, m_out);
            return;
        }
        const int on = FindTopLevel(i + 1, end, {Kw::ON});
        if (on < end) {
            QString table;
            ScanTableName(on + 1, end, &table);
            if (EmbeddedDatabase::IsAutonomousTable(table)) {
                // An index lives in its table's schema: CREATE INDEX autonomous.Name ON Table.
                const int index = FindTopLevel(i + 1, on, {Kw::INDEX});
                const int name = Skip(index + 1, on);
                EmitGeneric(i, name, m_out);
                m_out += Quote(EmbeddedDatabase::AutonomousSchema) + u'.';
                EmitGeneric(name, end, m_out);
                return;
            }
        }
        EmitGeneric(i, end, m_out);
    }

    // Column definitions: a text type gets the collation; an IDENTITY column, which must be
    // the primary key, becomes INTEGER PRIMARY KEY AUTOINCREMENT (its table-level key
    // constraint is then dropped); other table constraints pass.
    void EmitColumnDefinitions(int b, int e)
    {
        const auto parts = SplitTopLevel(b, e, u",");
        const auto [identityPart, keyPart] = IdentityColumn(parts);
        bool first = true;
        for (int p = 0; p < static_cast<int>(parts.size()); ++p) {
            if (p == keyPart)
                continue;
            const auto [pb, pe] = parts[static_cast<size_t>(p)];
            if (!first)
                m_out += u',';
            first = false;
            const int name = Skip(pb, pe);
            const int type = name < pe ? Skip(name + 1, pe) : pe;
            if (name == pe || type == pe || Has(name, Reserved)) {
                EmitDefinitionTokens(pb, pe);
                continue;
            }
            int after = type + 1;
            const int open = Skip(after, pe);
            if (open < pe && IsSymbol(open, u"("))
                after = GroupEnd(open);
            if (p == identityPart) {
                EmitTrivia(pb, name, m_out);
                m_out += Quote(UnquotedName(name)) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
                EmitIdentityConstraints(after, pe);
                continue;
            }
            EmitDefinitionTokens(pb, after);
            if (Has(type, TextType))
                m_out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
            EmitDefinitionTokens(after, pe);
        }
    }

    // The definition that declares IDENTITY, and the table constraint that makes it the
    // primary key (-1 when the definition says PRIMARY KEY itself). IDENTITY other than
    // (1,1), a second one, or one that is not the whole primary key is refused.
    std::pair<int, int> IdentityColumn(const std::vector<std::pair<int, int>> &parts) const
    {
        int identityPart = -1;
        int identityAt = -1;
        for (int p = 0; p < static_cast<int>(parts.size()); ++p) {
            const auto [pb, pe] = parts[static_cast<size_t>(p)];
            const int at = FindTopLevel(pb, pe, {Kw::IDENTITY});
            if (at == pe)
                continue;
            if (identityPart >= 0)
                Unsupported(QStringLiteral("a second IDENTITY column"), at);
            identityPart = p;
            identityAt = at;
        }
        if (identityPart < 0)
            return {-1, -1};
        const auto [ib, ie] = parts[static_cast<size_t>(identityPart)];
        const int open = Skip(identityAt + 1, ie);
        if (open < ie && IsSymbol(open, u"(")) {
            QString arguments;
            for (int t = open + 1; t < GroupEnd(open) - 1; ++t)
                if (!m_tokens[static_cast<size_t>(t)].IsTrivia())
                    arguments += Text(t);
            if (arguments != u"1,1")
                Unsupported(QStringLiteral("IDENTITY(%1)").arg(arguments), identityAt);
        }
        if (FindTopLevel(ib, ie, {Kw::PRIMARY}) < ie)
            return {identityPart, -1};
        const QString column = UnquotedName(Skip(ib, ie));
        for (int p = 0; p < static_cast<int>(parts.size()); ++p) {
            const auto [pb, pe] = parts[static_cast<size_t>(p)];
            const int first = Skip(pb, pe);
            const int primary = FindTopLevel(pb, pe, {Kw::PRIMARY});
            if (p == identityPart || primary == pe || !(IsWord(first, Kw::CONSTRAINT) || IsWord(first, Kw::PRIMARY)))
                continue;
            const int open = FindSymbol(primary, pe, u"(");
            QStringList keyColumns;
            for (int t = open + 1; open < pe && t < GroupEnd(open) - 1; ++t)
                if (IsName(t))
                    keyColumns << UnquotedName(t);
            if (keyColumns.size() == 1 && Equals(keyColumns.front(), column))
                return {identityPart, p};
        }
        Unsupported(QStringLiteral("an IDENTITY column that is not the whole primary key"), identityAt);
    }

    // The constraints of an IDENTITY column without those its new form already says.
    void EmitIdentityConstraints(int b, int e)
    {
        for (int i = b; i < e; ++i) {
            if (IsWord(i, Kw::IDENTITY)) {
                const int open = Skip(i + 1, e);
                i = open < e && IsSymbol(open, u"(") ? GroupEnd(open) - 1 : i;
            } else if (IsWord(i, Kw::CONSTRAINT)) {
                i = Skip(i + 1, e); // the constraint's name
            } else if (!IsWord(i, Kw::PRIMARY) && !IsWord(i, Kw::KEY) && !IsWord(i, Kw::CLUSTERED)
                       && !IsWord(i, Kw::NONCLUSTERED)) {
                EmitToken(i, m_out);
            }
        }
    }

    void EmitDefinitionTokens(int b, int e)
    {
        for (int i = b; i < e; ++i)
            if (!IsWord(i, Kw::CLUSTERED) && !IsWord(i, Kw::NONCLUSTERED))
                EmitToken(i, m_out);
    }

    // The first symbol s at the top level in [b, e), or e.
    int FindSymbol(int b, int e, QStringView symbol) const
    {
        for (int i = b; i < e; ++i)
            if (IsSymbol(i, symbol))
                return i;
        return e;
    }

    // ---- SELECT -------------------------------------------------------------------

    void EmitSelect(int b, int e, QString &out, bool compound = false)
    {
        int i = Skip(b, e);
        EmitTrivia(b, i, out);
        if (i == e || !IsWord(i, Kw::SELECT))
            Unsupported(QStringLiteral("a query that does not begin with SELECT"), i);
        out += Text(i);
        int at = i + 1;
        int next = Skip(at, e);
        if (next < e && (IsWord(next, Kw::DISTINCT) || IsWord(next, Kw::ALL))) {
            EmitGeneric(at, next + 1, out);
            at = next + 1;
            next = Skip(at, e);
        }
        QString limit;
        if (next < e && IsWord(next, Kw::TOP)) {
            at = Skip(next + 1, e);
            if (at < e && Kind(at) == TokenKind::Number) {
                limit = Text(at).toString();
                ++at;
            } else if (at < e && IsSymbol(at, u"(")) {
                EmitExpr(at + 1, GroupEnd(at) - 1, limit);
                at = GroupEnd(at);
            } else {
                Unsupported(QStringLiteral("this form of TOP"), at);
            }
            const int after = Skip(at, e);
            if (after < e && (IsWord(after, Kw::PERCENT) || IsWord(after, Kw::WITH)))
                Unsupported(QStringLiteral("TOP ... %1").arg(Text(after).toString().toUpper()), after);
        }
        static const std::initializer_list<Kw> clauses = {Kw::FROM, Kw::WHERE, Kw::GROUP, Kw::HAVING, Kw::ORDER, Kw::UNION,
                                                          Kw::EXCEPT, Kw::INTERSECT, Kw::OPTION, Kw::INTO, Kw::FOR};
        int clause = FindTopLevel(at, e, clauses);
        EmitSelectList(at, clause, out);
        while (clause < e) {
            const QStringView keyword = Text(clause);
            const int bodyStart = clause + 1;
            if (IsAny(clause, {Kw::INTO, Kw::FOR}))
                Unsupported(QStringLiteral("SELECT ... %1").arg(keyword.toString().toUpper()), clause);
            if (IsAny(clause, {Kw::UNION, Kw::EXCEPT, Kw::INTERSECT})) {
                if (!limit.isEmpty())
                    Unsupported(QStringLiteral("TOP in a UNION"), clause);
                out += keyword;
                int rest = bodyStart;
                const int all = Skip(rest, e);
                if (all < e && IsWord(all, Kw::ALL)) {
                    EmitGeneric(rest, all + 1, out);
                    rest = all + 1;
                }
                EmitSelect(rest, e, out, true);
                return;
            }
            const int bodyEnd = FindTopLevel(bodyStart, e, clauses);
            if (IsWord(clause, Kw::OPTION)) {
                EmitOption(clause, bodyEnd);
            } else if (IsWord(clause, Kw::FROM)) {
                out += keyword;
                EmitFrom(bodyStart, bodyEnd, out);
            } else {
                out += keyword;
                EmitExpr(bodyStart, bodyEnd, out);
            }
            clause = bodyEnd;
        }
        if (compound && !limit.isEmpty())
            Unsupported(QStringLiteral("TOP in a UNION"), b);
        if (!limit.isEmpty())
            out += QStringLiteral(" LIMIT ") + limit;
    }

    // OPTION (FAST n) only tunes the plan; it is dropped. Any other option is refused.
    void EmitOption(int clause, int end)
    {
        static const Shape fast(QStringLiteral("OPTION ( FAST"));
        int at = clause;
        QStringList captured;
        if (!MatchShape(at, end, fast, captured))
            Unsupported(QStringLiteral("this OPTION clause"), clause);
        at = Skip(at, end);
        if (at == end || Kind(at) != TokenKind::Number)
            Unsupported(QStringLiteral("this OPTION clause"), at);
        at = Skip(at + 1, end);
        if (at == end || !IsSymbol(at, u")") || Skip(at + 1, end) != end)
            Unsupported(QStringLiteral("this OPTION clause"), at);
    }

    // The clauses after a table name of UPDATE and DELETE: WHERE and OPTION.
    void EmitTail(int b, int e, QString &out)
    {
        int at = Skip(b, e);
        EmitTrivia(b, at, out);
        while (at < e) {
            const int next = FindTopLevel(at + 1, e, {Kw::WHERE, Kw::OPTION});
            if (IsWord(at, Kw::OPTION)) {
                EmitOption(at, next);
            } else if (IsWord(at, Kw::WHERE)) {
                out += Text(at);
                EmitExpr(at + 1, next, out);
            } else {
                Unsupported(QStringLiteral("'%1' here").arg(Text(at)), at);
            }
            at = next;
        }
    }

    // Select list items; the alias form Name = expr becomes expr AS "Name".
    void EmitSelectList(int b, int e, QString &out)
    {
        bool first = true;
        for (const auto &[ib, ie] : SplitTopLevel(b, e, u",")) {
            if (!first)
                out += u',';
            first = false;
            const int alias = Skip(ib, ie);
            const int equals = alias < ie ? Skip(alias + 1, ie) : ie;
            if (alias < ie && equals < ie && IsSymbol(equals, u"=")
                && (Kind(alias) == TokenKind::String || IsName(alias))) {
                EmitTrivia(ib, alias, out);
                const QString name = Kind(alias) == TokenKind::String
                    ? Text(alias).mid(1, Text(alias).size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"))
                    : UnquotedName(alias);
                const int end = TrimEnd(equals + 1, ie);
                EmitExpr(Skip(equals + 1, end), end, out);
                out += QStringLiteral(" AS ") + Quote(name);
                EmitTrivia(end, ie, out);
            } else {
                EmitExpr(ib, ie, out);
            }
        }
    }

    // FROM: table sources, joins with their ON conditions, hints dropped (row-lock hints
    // mark the statement's write intent).
    void EmitFrom(int b, int e, QString &out)
    {
        enum class State { Source, AfterSource, Condition };
        State state = State::Source;
        int i = b;
        while (i < e) {
            const int at = Skip(i, e);
            EmitTrivia(i, at, out);
            if (at == e)
                break;
            i = at;
            if (IsSymbol(i, u",")) {
                out += u',';
                state = State::Source;
                ++i;
                continue;
            }
            if (Has(i, JoinWord)) {
                out += Text(i);
                if (IsWord(i, Kw::JOIN))
                    state = State::Source;
                ++i;
                continue;
            }
            if (IsWord(i, Kw::APPLY) || IsWord(i, Kw::PIVOT) || IsWord(i, Kw::UNPIVOT))
                Unsupported(Text(i).toString().toUpper(), i);
            if (IsWord(i, Kw::ON)) {
                out += Text(i);
                int stop = i + 1;
                while (stop < e && !(IsSymbol(stop, u",") || Has(stop, JoinWord)))
                    stop = IsSymbol(stop, u"(") ? GroupEnd(stop) : stop + 1;
                EmitExpr(i + 1, stop, out);
                i = stop;
                state = State::Condition;
                continue;
            }
            if (state == State::Source) {
                if (IsSymbol(i, u"(")) {
                    const int inner = Skip(i + 1, GroupEnd(i) - 1);
                    m_lastTable.clear();
                    out += u'(';
                    if (inner < GroupEnd(i) - 1 && IsWord(inner, Kw::SELECT))
                        EmitSelect(i + 1, GroupEnd(i) - 1, out);
                    else
                        EmitFrom(i + 1, GroupEnd(i) - 1, out);
                    out += u')';
                    i = GroupEnd(i);
                } else {
                    QString table;
                    i = EmitTableName(i, e, out, &table);
                }
                state = State::AfterSource;
                continue;
            }
            if (state == State::AfterSource) {
                const int hinted = SkipHints(i, e, out);
                if (hinted != i) {
                    i = hinted;
                    continue;
                }
                if (IsWord(i, Kw::AS)) {
                    out += Text(i);
                    ++i;
                    continue;
                }
                if (IsName(i) || Kind(i) == TokenKind::String) {
                    out += Kind(i) == TokenKind::String ? Quote(Text(i).mid(1, Text(i).size() - 2)) : Quote(UnquotedName(i));
                    ++i;
                    continue;
                }
            }
            Unsupported(QStringLiteral("'%1' in FROM").arg(Text(i)), i);
        }
    }

    // Table hints after a table or an alias: WITH (...), WITH(...) or (...). They are
    // dropped; a row-lock hint marks the statement's write intent. Returns the index
    // after the hints, or i when there are none.
    int SkipHints(int i, int e, QString &out)
    {
        int at = Skip(i, e);
        int open = at;
        if (at < e && IsWord(at, Kw::WITH)) {
            open = Skip(at + 1, e);
            if (open == e || !IsSymbol(open, u"("))
                return i;
        } else if (at == e || !IsSymbol(at, u"(")) {
            return i;
        }
        bool writeIntent = false;
        for (int h = open + 1; h < GroupEnd(open) - 1; ++h) {
            if (m_tokens[h].IsTrivia() || IsSymbol(h, u","))
                continue;
            writeIntent = writeIntent || Has(h, WriteHint);
            if (IsWord(h, Kw::INDEX)) {
                // An index hint only steers the plan.
                const int arg = Skip(h + 1, GroupEnd(open) - 1);
                if (arg < GroupEnd(open) - 1 && IsSymbol(arg, u"(")) {
                    h = GroupEnd(arg) - 1;
                } else if (arg < GroupEnd(open) - 1 && IsSymbol(arg, u"=")) {
                    h = Skip(arg + 1, GroupEnd(open) - 1);
                } else {
                    Unsupported(QStringLiteral("this INDEX hint"), h);
                }
                continue;
            }
            if (!Has(h, WriteHint) && !Has(h, ReadHint)) {
                if (at == open)
                    return i; // "(x)" that is not a hint list: not ours to take
                Unsupported(QStringLiteral("the table hint '%1'").arg(Text(h)), h);
            }
        }
        if (writeIntent) {
            m_statement.writeIntent = true;
            m_statement.rowLockTables << m_lastTable;
        }
        EmitTrivia(i, at, out);
        return GroupEnd(open);
    }

    // A table name: [dbo.]Name, [dbo].[Name]; a database or server qualified name is refused.
    int ScanTableName(int i, int e, QString *table) const
    {
        int at = Skip(i, e);
        if (at == e || !IsName(at))
            Unsupported(QStringLiteral("a missing table name"), at);
        std::vector<int> parts{at};
        int next = Skip(at + 1, e);
        while (next < e && IsSymbol(next, u".")) {
            const int part = Skip(next + 1, e);
            if (part == e || !IsName(part))
                Unsupported(QStringLiteral("a name qualified by a database (%1)").arg(Text(parts.front()).toString()), part);
            parts.push_back(part);
            next = Skip(part + 1, e);
        }
        if (parts.size() > 2 || (parts.size() == 2 && !Equals(UnquotedName(parts.front()), u"dbo")))
            Unsupported(QStringLiteral("a name qualified by a database or server (%1)").arg(UnquotedName(parts.front())), parts.front());
        *table = UnquotedName(parts.back());
        return parts.back() + 1;
    }

    int EmitTableName(int i, int e, QString &out, QString *table)
    {
        const int at = Skip(i, e);
        EmitTrivia(i, at, out);
        const int after = ScanTableName(at, e, table);
        out += Quote(*table);
        m_lastTable = *table;
        return after;
    }

    // ---- expressions --------------------------------------------------------------

    enum class UnitKind { Operand, Additive, Operator, Boundary, Trivia };
    struct Unit {
        UnitKind kind;
        int begin; // first token, trivia before it included
        int end;
    };

    // Splits [b, e) into operands, operators and boundaries at the top level, appended to
    // the unit stack (nested expressions push above and pop back to where they began).
    void PushUnits(int b, int e)
    {
        const size_t base = m_units.size();
        int i = b;
        while (i < e) {
            const int start = i;
            i = Skip(i, e);
            if (i == e) {
                m_units.push_back({UnitKind::Trivia, start, e});
                break;
            }
            UnitKind kind = UnitKind::Operand;
            int stop = i + 1;
            if (IsSymbol(i, u"(")) {
                stop = GroupEnd(i);
            } else if (IsWord(i, Kw::CASE)) {
                stop = CaseEnd(i, e);
            } else if (Kind(i) == TokenKind::Symbol) {
                const QStringView s = Text(i);
                kind = (s == u"+" || s == u"-" || s == u"&" || s == u"|" || s == u"^") ? UnitKind::Additive
                    : (s == u"*" || s == u"/" || s == u"%" || s == u"~" || s == u".") ? UnitKind::Operator
                                                                                     : UnitKind::Boundary;
                if (s == u"*" && m_units.size() > base && m_units.back().kind != UnitKind::Operand)
                    kind = UnitKind::Operand; // SELECT *, COUNT(*)
            } else if (Has(i, Reserved)) {
                const int open = Skip(i + 1, e);
                const bool call = (IsWord(i, Kw::LEFT) || IsWord(i, Kw::RIGHT)) && open < e && IsSymbol(open, u"(");
                if (call)
                    stop = GroupEnd(open);
                else
                    kind = UnitKind::Boundary;
            } else if (IsName(i)) {
                stop = NameEnd(i, e);
                const int open = Skip(stop, e);
                if (open < e && IsSymbol(open, u"("))
                    stop = GroupEnd(open);
            }
            m_units.push_back({kind, start, stop});
            i = stop;
        }
    }

    // The index after a dotted name that starts at i: a.b.c, t.*, with blanks around dots.
    int NameEnd(int i, int e) const
    {
        int last = i;
        int next = Skip(i + 1, e);
        while (next < e && IsSymbol(next, u".")) {
            const int part = Skip(next + 1, e);
            if (part < e && (IsName(part) || IsSymbol(part, u"*"))) {
                last = part;
                next = Skip(part + 1, e);
            } else {
                break;
            }
        }
        return last + 1;
    }

    int CaseEnd(int i, int e) const
    {
        int depth = 0;
        for (int at = i; at < e; ++at) {
            if (IsSymbol(at, u"(")) {
                at = GroupEnd(at) - 1;
            } else if (IsWord(at, Kw::CASE)) {
                ++depth;
            } else if (IsWord(at, Kw::END) && --depth == 0) {
                return at + 1;
            }
        }
        Unsupported(QStringLiteral("CASE without END"), i);
    }

    void EmitExpr(int b, int e, QString &out)
    {
        const size_t base = m_units.size();
        PushUnits(b, e);
        const size_t end = m_units.size();
        size_t segment = base;
        for (size_t u = base; u <= end; ++u) {
            if (u == end || m_units[u].kind == UnitKind::Boundary) {
                EmitSegment(segment, u, out);
                if (u < end)
                    EmitUnit(m_units[u], out);
                segment = u + 1;
            }
        }
        m_units.resize(base);
    }

    // A run of operands and arithmetic operators. When it holds a binary +, the run is
    // rebuilt left to right: a + b becomes orv_add(a, b), which decides at run time
    // between T-SQL's string concatenation and addition.
    void EmitSegment(size_t b, size_t e, QString &out)
    {
        const std::vector<Unit> &units = m_units; // indexed only: nested expressions may grow it
        bool hasPlus = false;
        for (size_t u = b; u < e; ++u)
            hasPlus = hasPlus || (IsBinaryAdditive(b, u) && IsSymbol(Skip(units[u].begin, units[u].end), u"+"));
        if (!hasPlus) {
            for (size_t u = b; u < e; ++u)
                EmitUnit(units[u], out);
            return;
        }
        const bool trailingTrivia = units[e - 1].kind == UnitKind::Trivia;
        if (trailingTrivia)
            --e;
        QString accumulated;
        QString term;
        QString pendingOperator;
        auto fold = [&] {
            if (pendingOperator.isEmpty())
                accumulated = term;
            else if (pendingOperator == u"+")
                accumulated = QStringLiteral("orv_add(%1, %2)").arg(accumulated.trimmed(), term.trimmed());
            else
                accumulated = QStringLiteral("(%1 %2 %3)").arg(accumulated.trimmed(), pendingOperator, term.trimmed());
            term.clear();
        };
        for (size_t u = b; u < e; ++u) {
            if (IsBinaryAdditive(b, u)) {
                fold();
                pendingOperator = Text(Skip(units[u].begin, units[u].end)).toString();
                continue;
            }
            EmitUnit(units[u], term);
        }
        fold();
        out += u' ';
        out += accumulated;
        if (trailingTrivia)
            EmitUnit(units[e], out);
    }

    bool IsBinaryAdditive(size_t b, size_t u) const
    {
        const std::vector<Unit> &units = m_units;
        if (units[u].kind != UnitKind::Additive)
            return false;
        for (size_t p = u; p > b; --p) {
            const UnitKind before = units[p - 1].kind;
            if (before == UnitKind::Trivia)
                continue;
            return before == UnitKind::Operand;
        }
        return false;
    }

    // The unit by value: emitting it may grow the unit stack.
    void EmitUnit(const Unit unit, QString &out)
    {
        const int i = Skip(unit.begin, unit.end);
        EmitTrivia(unit.begin, i, out);
        if (i == unit.end)
            return;
        if (IsSymbol(i, u"(")) {
            const int inner = Skip(i + 1, GroupEnd(i) - 1);
            out += u'(';
            if (inner < GroupEnd(i) - 1 && IsWord(inner, Kw::SELECT))
                EmitSelect(i + 1, GroupEnd(i) - 1, out);
            else
                EmitExpr(i + 1, GroupEnd(i) - 1, out);
            out += u')';
            return;
        }
        if (IsWord(i, Kw::CASE)) {
            out += Text(i);
            EmitExpr(i + 1, unit.end - 1, out);
            out += Text(unit.end - 1);
            return;
        }
        if (IsWord(i, Kw::CURRENT_TIMESTAMP) && unit.end == i + 1) {
            out += QStringLiteral("getdate()");
            return;
        }
        if (unit.kind == UnitKind::Operand && (IsName(i) || IsWord(i, Kw::LEFT) || IsWord(i, Kw::RIGHT))) {
            const int open = Skip(NameEnd(i, unit.end), unit.end);
            if (open < unit.end && IsSymbol(open, u"(")) {
                EmitCall(i, open, out);
                return;
            }
            EmitName(i, unit.end, out);
            return;
        }
        for (int t = i; t < unit.end; ++t)
            EmitToken(t, out);
    }

    // A dotted column or table reference; a leading dbo. is dropped.
    void EmitName(int i, int e, QString &out) const
    {
        std::vector<int> parts;
        for (int at = i; at < e; at = Skip(at + 1, e))
            if (!IsSymbol(at, u"."))
                parts.push_back(at);
        size_t first = 0;
        if (parts.size() >= 3 && Equals(UnquotedName(parts[0]), u"dbo"))
            first = 1;
        if (parts.size() - first > 3)
            Unsupported(QStringLiteral("a name qualified by a database or server (%1)").arg(UnquotedName(parts[0])), i);
        for (size_t p = first; p < parts.size(); ++p) {
            if (p > first)
                out += u'.';
            if (Kind(parts[p]) == TokenKind::QuotedName)
                out += Quote(UnquotedName(parts[p]));
            else
                out += Text(parts[p]);
        }
    }

    // A function call. The dialect's names map to SQLite's or to registered functions;
    // CONVERT, CAST and the date functions get their type or date part as a text argument.
    void EmitCall(int i, int open, QString &out)
    {
        const int close = GroupEnd(open) - 1;
        const int nameEnd = NameEnd(i, open);
        const int last = nameEnd - 1;
        const QStringView name = Kind(last) == TokenKind::Word ? Text(last) : QStringView();
        if (name.isEmpty() || nameEnd - 1 != i) {
            // dbo.Function(...) or a quoted name: the procedures and functions of the
            // embedded database are registered under their plain names.
            std::vector<int> parts;
            for (int at = i; at < nameEnd; at = Skip(at + 1, nameEnd))
                if (!IsSymbol(at, u"."))
                    parts.push_back(at);
            if (parts.size() > 2 || (parts.size() == 2 && !Equals(UnquotedName(parts[0]), u"dbo")))
                Unsupported(QStringLiteral("a function qualified by a database (%1)").arg(UnquotedName(parts[0])), i);
            out += Quote(UnquotedName(parts.back()));
            out += u'(';
            EmitExpr(open + 1, close, out);
            out += u')';
            return;
        }
        if (IsAny(last, {Kw::CONVERT, Kw::TRY_CONVERT})) {
            const auto args = SplitTopLevel(open + 1, close, u",");
            if (args.size() < 2 || args.size() > 3)
                Unsupported(QStringLiteral("CONVERT with %1 arguments").arg(args.size()), i);
            out += QStringLiteral("orv_convert(") + TypeLiteral(args[0].first, args[0].second) + u',';
            EmitExpr(args[1].first, args[1].second, out);
            if (args.size() == 3) {
                out += u',';
                EmitExpr(args[2].first, args[2].second, out);
            }
            out += u')';
            return;
        }
        if (IsWord(last, Kw::CAST)) {
            const int as = FindTopLevel(open + 1, close, {Kw::AS});
            if (as == close)
                Unsupported(QStringLiteral("CAST without AS"), i);
            out += QStringLiteral("orv_convert(") + TypeLiteral(as + 1, close) + u',';
            EmitExpr(open + 1, as, out);
            out += u')';
            return;
        }
        if (IsAny(last, {Kw::DATEADD, Kw::DATEDIFF, Kw::DATEPART, Kw::DATENAME})) {
            const auto args = SplitTopLevel(open + 1, close, u",");
            const int part = args.empty() ? close : Skip(args[0].first, args[0].second);
            if (part == close || Kind(part) != TokenKind::Word || Skip(part + 1, args[0].second) != args[0].second)
                Unsupported(QStringLiteral("%1 without a date part").arg(name.toString().toUpper()), i);
            out += name;
            out += QStringLiteral("('") + Text(part).toString().toLower() + u'\'';
            for (size_t a = 1; a < args.size(); ++a) {
                out += u',';
                EmitExpr(args[a].first, args[a].second, out);
            }
            out += u')';
            return;
        }
        if (IsWord(last, Kw::ISNULL))
            out += QStringLiteral("ifnull");
        else if (IsWord(last, Kw::LEFT) || IsWord(last, Kw::RIGHT))
            out += QStringLiteral("orv_") + name.toString().toLower();
        else
            out += name;
        out += u'(';
        EmitExpr(open + 1, close, out);
        out += u')';
    }

    // A type name of CONVERT or CAST as a text literal: 'varchar(10)', 'decimal(10,2)'.
    QString TypeLiteral(int b, int e) const
    {
        QString type;
        for (int t = b; t < e; ++t)
            if (!m_tokens[t].IsTrivia())
                type += Kind(t) == TokenKind::QuotedName ? UnquotedName(t) : Text(t).toString();
        if (type.isEmpty() || type.contains(u'\''))
            Unsupported(QStringLiteral("this type name"), b);
        return u'\'' + type.toLower() + u'\'';
    }

    // Generic translation of one token (names, literals, parameters, variables).
    void EmitToken(int i, QString &out)
    {
        const QStringView t = Text(i);
        switch (Kind(i)) {
        case TokenKind::Whitespace:
        case TokenKind::LineComment:
        case TokenKind::BlockComment:
            EmitTrivia(i, i + 1, out);
            return;
        case TokenKind::QuotedName:
            out += Quote(UnquotedName(i));
            return;
        case TokenKind::NString:
            out += t.mid(1);
            return;
        case TokenKind::Binary:
            if (t.size() % 2)
                Unsupported(QStringLiteral("a binary literal with an odd number of digits"), i);
            out += QStringLiteral("X'");
            out += t.mid(2);
            out += u'\'';
            return;
        case TokenKind::Parameter:
            out += u'?' + QString::number(ParameterIndex(t.mid(1)));
            return;
        case TokenKind::Variable:
            Unsupported(QStringLiteral("the local variable %1").arg(t), i);
        case TokenKind::SystemVariable:
            out += SystemFunction(i);
            return;
        case TokenKind::Symbol:
            if (t == u"!<")
                out += QStringLiteral(">=");
            else if (t == u"!>")
                out += QStringLiteral("<=");
            else if (t == u";")
                Unsupported(QStringLiteral("';' inside a statement"), i);
            else
                out += t;
            return;
        case TokenKind::Word:
        case TokenKind::String:
        case TokenKind::Number:
            out += t;
            return;
        }
    }

    // Generic translation of a range (DDL): every token on its own, groups recursively.
    void EmitGeneric(int b, int e, QString &out)
    {
        for (int i = b; i < e; ++i) {
            if (IsName(i) && Equals(UnquotedName(i), u"dbo") && i + 1 < e && IsSymbol(i + 1, u".")) {
                ++i; // the dbo. prefix
                continue;
            }
            EmitToken(i, out);
        }
    }

    QString SystemFunction(int i) const
    {
        const QStringView name = Text(i).mid(2);
        for (const auto &[variable, function] : {std::pair{u"spid", u"orv_spid()"}, {u"trancount", u"orv_trancount()"},
                                                  {u"identity", u"orv_identity()"}, {u"rowcount", u"orv_rowcount()"},
                                                  {u"version", u"orv_version()"}, {u"error", u"orv_error()"}})
            if (Equals(name, QStringView(variable)))
                return QString::fromUtf16(function);
        Unsupported(QStringLiteral("the system variable %1").arg(Text(i)), i);
    }

    int ParameterIndex(QStringView name)
    {
        QStringList &names = m_statement.parameters;
        for (int p = 0; p < names.size(); ++p)
            if (Equals(names[p], name))
                return p + 1;
        names << name.toString();
        return static_cast<int>(names.size());
    }

    // Comments stay (origin tags); a line comment becomes a block comment, so text that
    // the translation appends after it is never commented out.
    void EmitTrivia(int b, int e, QString &out) const
    {
        for (int i = b; i < e; ++i) {
            const QStringView t = Text(i);
            switch (Kind(i)) {
            case TokenKind::Whitespace:
                out += t;
                break;
            case TokenKind::LineComment:
                out += QStringLiteral("/*") + CommentBody(t.mid(2)) + QStringLiteral("*/");
                break;
            case TokenKind::BlockComment:
                out += QStringLiteral("/*") + CommentBody(t.mid(2, t.size() - 4)) + QStringLiteral("*/");
                break;
            default:
                break;
            }
        }
    }

    // SQLite's comments do not nest: inner markers are broken up.
    static QString CommentBody(QStringView body)
    {
        QString text = body.toString();
        if (text.contains(QStringLiteral("*/")) || text.contains(QStringLiteral("/*"))) {
            text.replace(QStringLiteral("*/"), QStringLiteral("* /"));
            text.replace(QStringLiteral("/*"), QStringLiteral("/ *"));
        }
        return text;
    }

    // ---- ranges -------------------------------------------------------------------

    // The index after the last significant token of [b, e).
    int TrimEnd(int b, int e) const
    {
        while (e > b && m_tokens[e - 1].IsTrivia())
            --e;
        return e;
    }

    // The first of the words at the top level in [b, e), or e.
    int FindTopLevel(int b, int e, std::initializer_list<Kw> words) const
    {
        for (int i = b; i < e; ++i) {
            if (IsSymbol(i, u"(")) {
                i = GroupEnd(i) - 1;
                continue;
            }
            if (IsAny(i, words))
                return i;
        }
        return e;
    }

    std::vector<std::pair<int, int>> SplitTopLevel(int b, int e, QStringView separator) const
    {
        std::vector<std::pair<int, int>> parts;
        int start = b;
        for (int i = b; i < e; ++i) {
            if (IsSymbol(i, u"(")) {
                i = GroupEnd(i) - 1;
            } else if (IsWord(i, Kw::CASE)) {
                i = CaseEnd(i, e) - 1;
            } else if (IsSymbol(i, separator)) {
                parts.emplace_back(start, i);
                start = i + 1;
            }
        }
        parts.emplace_back(start, e);
        return parts;
    }

    const QString &m_text;
    std::vector<Token> m_tokens;
    std::vector<Kw> m_keywords;
    std::vector<int> m_match;
    std::vector<Unit> m_units;
    BridgeStatement m_statement;
    QString m_out;
    QString m_lastTable;
};

struct Cache {
    std::shared_mutex mutex;
    QHash<QString, std::shared_ptr<const Translation>> entries;
    static constexpr qsizetype Capacity = 4096;
};

Cache &TheCache()
{
    static Cache cache;
    return cache;
}

} // namespace

Translation DialectBridge::TranslateUncached(const QString &text)
{
    return Translator(text).Run();
}

std::shared_ptr<const Translation> DialectBridge::Translate(const QString &text)
{
    Cache &cache = TheCache();
    {
        std::shared_lock lock(cache.mutex);
        const auto found = cache.entries.constFind(text);
        if (found != cache.entries.constEnd())
            return found.value();
    }
    auto translation = std::make_shared<const Translation>(TranslateUncached(text));
    std::unique_lock lock(cache.mutex);
    // A simple bound: the system sends a few thousand distinct texts at most.
    if (cache.entries.size() >= Cache::Capacity)
        cache.entries.clear();
    cache.entries.insert(text, translation);
    return translation;
}

void DialectBridge::ClearCache()
{
    Cache &cache = TheCache();
    std::unique_lock lock(cache.mutex);
    cache.entries.clear();
}
