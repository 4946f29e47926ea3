#include "platform/sql/bridge/DialectBridge.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/bridge/Tokenizer.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <string_view>
#include <initializer_list>
#include <mutex>
#include <shared_mutex>
#include <span>

namespace EmbeddedDatabase {
bool IsAutonomousTable(QStringView name)
{
    for (const char16_t *table : {u"ErrorLog", u"PersonnelLogInfo", u"Maillog", u"IdentityFields"})
        if (name.compare(QStringView(table), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
QStringList ObjectNameParts(QStringView name)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    for (qsizetype c = 0; c < name.size(); ++c) {
        const QChar ch = name[c];
        if (ch == u'[' || ch == u'"') {
            const QChar close = ch == u'[' ? QChar(u']') : QChar(u'"');
            qsizetype next = c + 1;
            for (; next < name.size(); ++next) {
                if (name[next] == close && next + 1 < name.size() && name[next + 1] == close)
                    ++next;
                else if (name[next] == close)
                    break;
                part += name[next];
            }
            if (next == name.size())
                return {};
            quoted = true;
            c = next;
        } else if (ch == u'.') {
            parts << (quoted ? part : part.trimmed());
            part.clear();
            quoted = false;
        } else {
            part += ch;
        }
    }
    parts << (quoted ? part : part.trimmed());
    return parts.contains(QString()) ? QStringList() : parts;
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
    X(CHECK, Reserved) X(CLUSTERED, 0) X(COLLATE, Reserved) X(COLUMN, 0) X(COMMIT, StatementStart)                \
    X(CONSTRAINT, Reserved) X(CONVERT, 0) X(CREATE, Reserved | StatementStart)                       \
    X(CROSS, Reserved | JoinWord) X(CURRENT_TIMESTAMP, 0) X(DATEADD, 0) X(DATEDIFF, 0)               \
    X(DATENAME, 0) X(DATEPART, 0) X(DBCC, StatementStart) X(DECLARE, StatementStart)                 \
    X(DEFAULT, Reserved) X(DELETE, Reserved | StatementStart) X(DENY, StatementStart)                \
    X(DESC, Reserved) X(DISTINCT, Reserved) X(DROP, Reserved | StatementStart) X(ELSE, Reserved)     \
    X(END, Reserved) X(ESCAPE, Reserved) X(EXCEPT, Reserved) X(EXEC, StatementStart)                 \
    X(EXECUTE, StatementStart) X(EXISTS, Reserved) X(FASTFIRSTROW, ReadHint) X(FILLFACTOR, 0) X(FOR, Reserved)        \
    X(FOREIGN, Reserved) X(FROM, Reserved) X(FULL, Reserved | JoinWord) X(GO, StatementStart)        \
    X(GRANT, StatementStart) X(GROUP, Reserved) X(HAVING, Reserved) X(HOLDLOCK, WriteHint)           \
    X(IDENTITY, 0) X(IF, StatementStart) X(IN, Reserved) X(INDEX, 0) X(INNER, Reserved | JoinWord)   \
    X(INSERT, Reserved | StatementStart) X(INTERSECT, Reserved) X(INTO, Reserved) X(IS, Reserved)    \
    X(ISNULL, 0) X(JOIN, Reserved | JoinWord) X(KEY, Reserved) X(LEFT, Reserved | JoinWord)          \
    X(LIKE, Reserved) X(LOCK_TIMEOUT, 0) X(MAX, 0) X(MERGE, StatementStart) X(NCHAR, TextType)                 \
    X(NOCHECK, 0) X(NOLOCK, ReadHint) X(NONCLUSTERED, 0) X(NOT, Reserved) X(NTEXT, TextType)                       \
    X(NVARCHAR, TextType) X(ON, Reserved) X(OPTION, Reserved) X(OR, Reserved) X(ORDER, Reserved)     \
    X(OUTER, Reserved | JoinWord) X(OUTPUT, Reserved) X(OVER, Reserved) X(PAGLOCK, WriteHint)        \
    X(PERCENT, 0) X(PIVOT, Reserved) X(PRIMARY, Reserved) X(PRINT, StatementStart)                   \
    X(RAISERROR, StatementStart) X(READCOMMITTED, ReadHint) X(READPAST, ReadHint)                    \
    X(READUNCOMMITTED, ReadHint) X(REFERENCES, Reserved) X(REPEATABLEREAD, WriteHint)                \
    X(RETURN, StatementStart) X(REVOKE, StatementStart) X(RIGHT, Reserved | JoinWord)                \
    X(ROLLBACK, StatementStart) X(ROWLOCK, WriteHint) X(SAVE, StatementStart)                        \
    X(SELECT, Reserved | StatementStart) X(SERIALIZABLE, WriteHint) X(SET, Reserved | StatementStart) \
    X(SOME, Reserved) X(STATISTICS, 0) X(SYSNAME, TextType) X(TABLE, Reserved) X(TABLOCK, WriteHint)                  \
    X(TABLOCKX, WriteHint) X(TEXT, TextType) X(THEN, Reserved) X(THROW, StatementStart)              \
    X(TOP, Reserved) X(TRAN, 0) X(TRANSACTION, 0) X(TRUNCATE, StatementStart) X(TRY_CONVERT, 0) X(UNION, Reserved)                \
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
    // An open-addressed table of the upper-case names (FNV-1a, a power-of-two size at most
    // a quarter full), filled once: every word of every translated text passes here.
    struct Entry {
        std::string_view name;
        Kw keyword = Kw::None;
    };
    constexpr size_t TableSize = 1024;
    const auto hash = [](std::string_view name) {
        uint32_t h = 2166136261U;
        for (const char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619U;
        return h & (TableSize - 1);
    };
    static const std::array<Entry, TableSize> table = [&hash] {
        std::array<Entry, TableSize> entries{};
        const Entry keywords[] = {
#define ORVANTA_KEYWORD_NAME(name, flags) {#name, Kw::name},
            ORVANTA_KEYWORDS(ORVANTA_KEYWORD_NAME)
#undef ORVANTA_KEYWORD_NAME
        };
        static_assert(std::size(keywords) * 4 <= TableSize);
        for (const Entry &keyword : keywords) {
            size_t slot = hash(keyword.name);
            while (entries[slot].keyword != Kw::None)
                slot = (slot + 1) & (TableSize - 1);
            entries[slot] = keyword;
        }
        return entries;
    }();
    char upper[20];
    if (word.size() > static_cast<qsizetype>(sizeof upper))
        return Kw::None;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 0x80)
            return Kw::None;
        upper[i] = static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    const std::string_view name(upper, static_cast<size_t>(word.size()));
    for (size_t slot = hash(name); table[slot].keyword != Kw::None; slot = (slot + 1) & (TableSize - 1))
        if (table[slot].name == name)
            return table[slot].keyword;
    return Kw::None;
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
        if (TryRollbackBatch(result) || TryUpdateInTransactionBatch(result))
            return result;
        TranslateRange(0, static_cast<int>(m_tokens.size()), result.statements);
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
            return IfEnd(start, end);
        }
        const Kw first = Keyword(start);
        bool sawSelect = first == Kw::SELECT;
        bool sawSet = first == Kw::SET;
        const int alterAction = first == Kw::ALTER ? AlterTableAction(start, end) : -1;
        int previous = start;
        int i = Skip(start + 1, end);
        while (i < end) {
            if (IsSymbol(i, u"(")) {
                previous = GroupEnd(i) - 1;
                i = Skip(GroupEnd(i), end);
                continue;
            }
            if (IsWord(i, Kw::CASE)) {
                previous = CaseEnd(i, end) - 1;
                i = Skip(previous + 1, end);
                continue;
            }
            // ELSE and END outside CASE end the statement of an IF's branch.
            if (IsSymbol(i, u";") || IsWord(i, Kw::ELSE) || IsWord(i, Kw::END))
                return i;
            if (i == alterAction) {
                previous = i;
                i = Skip(i + 1, end);
                continue;
            }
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

    // The marker batch of the schema maintenance's transaction check, recognised by the
    // shape of its declarations: @Varchar holds the text of the constant 0 or 1, and the
    // IF NOT EXISTS ... INSERT ... ELSE UPDATE after them is translated with that literal
    // in its place.
    bool TryUpdateInTransactionBatch(Translation &result)
    {
        static const Shape declarations(QStringLiteral("DECLARE @Value BIT , @Varchar VARCHAR ( 1 ) SET @Value ="));
        static const Shape conversion(QStringLiteral("SET @Varchar = CONVERT ( VARCHAR , @Value )"));
        const int end = static_cast<int>(m_tokens.size());
        int i = 0;
        QStringList none;
        if (!MatchShape(i, end, declarations, none))
            return false;
        const int value = Skip(i, end);
        i = value + 1;
        if (value == end || !(Text(value) == u"0" || Text(value) == u"1") || !MatchShape(i, end, conversion, none))
            return false;
        m_constants.insert(QStringLiteral("@VARCHAR"), u'\'' + Text(value).toString() + u'\'');
        TranslateRange(i, end, result.statements);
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

    // The statements of [b, e), in order.
    void TranslateRange(int b, int e, std::vector<BridgeStatement> &out)
    {
        int i = b;
        while (true) {
            const int start = i;
            i = Skip(i, e);
            if (i == e)
                break;
            if (IsSymbol(i, u";")) {
                ++i;
                continue;
            }
            const int stop = StatementEnd(i, e);
            if (IsWord(i, Kw::IF) && !IsSaveShape(i, stop))
                TranslateIf(start, i, stop, out);
            else
                out.push_back(TranslateOne(start, i, stop));
            i = stop;
        }
    }

    // One statement; its text begins with the comments in [triviaStart, i).
    BridgeStatement TranslateOne(int triviaStart, int i, int stop)
    {
        m_statement = BridgeStatement();
        m_out.clear();
        m_out.reserve(m_text.size() + m_text.size() / 4);
        EmitTrivia(triviaStart, i, m_out);
        TranslateStatement(i, stop);
        m_statement.sql = m_out;
        return std::move(m_statement);
    }

    // IF condition statement-or-block [ELSE statement-or-block]: a Condition statement,
    // the THEN branch, and with an ELSE a Skip statement and the ELSE branch.
    void TranslateIf(int triviaStart, int i, int stop, std::vector<BridgeStatement> &out)
    {
        const int conditionEnd = ConditionEnd(i, stop);
        m_statement = BridgeStatement();
        m_statement.kind = BridgeStatement::Kind::Condition;
        m_out.clear();
        EmitTrivia(triviaStart, i, m_out);
        m_out += QStringLiteral("SELECT CASE WHEN");
        EmitExpr(i + 1, conditionEnd, m_out);
        m_out += QStringLiteral(" THEN 1 ELSE 0 END");
        m_statement.sql = m_out;
        const size_t condition = out.size();
        out.push_back(std::move(m_statement));
        const int thenEnd = BranchEnd(conditionEnd, stop);
        TranslateBranch(conditionEnd, thenEnd, out);
        const int elseWord = Skip(thenEnd, stop);
        if (elseWord < stop) {
            const size_t skip = out.size();
            out.push_back(BridgeStatement{});
            out.back().kind = BridgeStatement::Kind::Skip;
            out[condition].skip = static_cast<int>(out.size() - condition - 1);
            TranslateBranch(elseWord + 1, stop, out);
            out[skip].skip = static_cast<int>(out.size() - skip - 1);
        } else {
            out[condition].skip = static_cast<int>(out.size() - condition - 1);
        }
    }

    // A branch of an IF: one statement, or BEGIN statements END. A branch the bridge does
    // not translate becomes a Refused statement, which fails naming the construct when
    // the condition chooses it (schema maintenance asks whether an object is a constraint
    // before dropping it as one, which never holds here).
    void TranslateBranch(int b, int e, std::vector<BridgeStatement> &out)
    {
        const size_t before = out.size();
        try {
            const int at = Skip(b, e);
            if (IsBlockBegin(at, e))
                TranslateRange(at + 1, TrimEnd(at, e) - 1, out);
            else
                TranslateRange(b, e, out);
        } catch (const ESqlError &e) {
            out.resize(before);
            out.push_back(BridgeStatement{});
            out.back().kind = BridgeStatement::Kind::Refused;
            out.back().sql = e.Message();
        }
    }

    // The end of an IF's condition: the first statement word or BEGIN at the top level.
    int ConditionEnd(int i, int end) const
    {
        const int first = Skip(i + 1, end);
        for (int at = first; at < end; at = Skip(at + 1, end)) {
            if (IsSymbol(at, u"("))
                at = GroupEnd(at) - 1;
            else if (IsWord(at, Kw::CASE))
                at = CaseEnd(at, end) - 1;
            else if (at > first && Has(at, StatementStart))
                return at;
        }
        Unsupported(QStringLiteral("IF without a statement"), i);
    }

    // BEGIN that opens a block (not BEGIN TRAN).
    bool IsBlockBegin(int at, int end) const
    {
        if (at >= end || !IsWord(at, Kw::BEGIN))
            return false;
        const int next = Skip(at + 1, end);
        return next == end || !IsAny(next, {Kw::TRAN, Kw::TRANSACTION});
    }

    // The end of a branch that starts at b: after the END of a block, or the end of its
    // one statement.
    int BranchEnd(int b, int end) const
    {
        const int at = Skip(b, end);
        if (at == end)
            Unsupported(QStringLiteral("IF without a statement"), at);
        if (!IsBlockBegin(at, end))
            return StatementEnd(at, end);
        int depth = 0;
        for (int i = at; i < end; ++i) {
            if (IsSymbol(i, u"(")) {
                i = GroupEnd(i) - 1;
            } else if (IsWord(i, Kw::CASE)) {
                i = CaseEnd(i, end) - 1;
            } else if (IsBlockBegin(i, end)) {
                ++depth;
            } else if (IsWord(i, Kw::END) && --depth == 0) {
                return i + 1;
            }
        }
        Unsupported(QStringLiteral("BEGIN without END"), at);
    }

    // The whole IF statement that starts at `start`: the condition, its branch and an ELSE
    // branch.
    int IfEnd(int start, int end) const
    {
        const int thenEnd = BranchEnd(ConditionEnd(start, end), end);
        const int elseWord = Skip(thenEnd, end);
        if (elseWord < end && IsWord(elseWord, Kw::ELSE))
            return BranchEnd(elseWord + 1, end);
        return thenEnd;
    }

    bool IsSaveShape(int i, int end) const
    {
        QStringList captured;
        return MatchShape(i, end, SaveShape(), captured);
    }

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
        } else if (IsAny(i, {Kw::SAVE, Kw::ROLLBACK})) {
            TranslateSavepoint(i, end);
        } else if (IsWord(i, Kw::DBCC)) {
            TranslateDbcc(i, end);
        } else if (IsWord(i, Kw::CREATE)) {
            TranslateCreate(i, end);
        } else if (IsWord(i, Kw::DROP)) {
            TranslateDrop(i, end);
        } else if (IsWord(i, Kw::ALTER)) {
            TranslateAlter(i, end);
        } else if (IsAny(i, {Kw::EXEC, Kw::EXECUTE})) {
            TranslateExec(i, end);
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
        static const Shape identityInsert(QStringLiteral("SET IDENTITY_INSERT"));
        int afterShape = i;
        QStringList none;
        if (MatchShape(afterShape, end, identityInsert, none)) {
            // SQLite takes explicit values for the row id at any time.
            QString table;
            const int value = Skip(ScanTableName(afterShape, end, &table), end);
            if (value == end || !MatchesAlternative(Text(value), u"ON|OFF") || Skip(value + 1, end) != end)
                Unsupported(QStringLiteral("this form of SET IDENTITY_INSERT"), i);
            m_statement.kind = BridgeStatement::Kind::Accepted;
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

    // SAVE TRAN[SACTION] name and ROLLBACK TRAN[SACTION] name: a savepoint of the running
    // transaction.
    void TranslateSavepoint(int i, int end)
    {
        const int tran = Skip(i + 1, end);
        const int name = tran < end ? Skip(tran + 1, end) : end;
        if (tran == end || !IsAny(tran, {Kw::TRAN, Kw::TRANSACTION}) || name == end || !IsName(name) || Skip(name + 1, end) != end)
            Unsupported(QStringLiteral("this form of %1 (a savepoint name is needed)").arg(Text(i).toString().toUpper()), i);
        m_statement.kind = IsWord(i, Kw::SAVE) ? BridgeStatement::Kind::SaveTransaction : BridgeStatement::Kind::RollbackTransaction;
        m_statement.savepoint = UnquotedName(name);
        m_statement.needsTransaction = true;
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

    // ---- DDL ----------------------------------------------------------------------

    // CREATE TABLE, CREATE VIEW (its SELECT translated) and CREATE INDEX.
    void TranslateCreate(int i, int end)
    {
        m_statement.kind = BridgeStatement::Kind::Command;
        const int what = Skip(i + 1, end);
        if (what < end && IsWord(what, Kw::TABLE)) {
            TranslateCreateTable(i, what, end);
            return;
        }
        if (what < end && IsWord(what, Kw::VIEW)) {
            const int as = FindTopLevel(what + 1, end, {Kw::AS});
            if (as == end)
                Unsupported(QStringLiteral("this form of CREATE VIEW"), as);
            EmitGeneric(i, as + 1, m_out);
            EmitSelect(Skip(as + 1, end), end, m_out);
            return;
        }
        const int index = FindTopLevel(i + 1, end, {Kw::INDEX});
        if (index == end)
            Unsupported(QStringLiteral("CREATE %1").arg(what < end ? Text(what).toString().toUpper() : QString()), what);
        TranslateCreateIndex(i, index, end);
    }

    // CREATE TABLE: the autonomous tables get their schema, the columns their definitions
    // below, and the filegroup clause ON [Primary] is dropped.
    void TranslateCreateTable(int i, int what, int end)
    {
        EmitGeneric(i, what + 1, m_out);
        QString table;
        const int at = ScanTableName(what + 1, end, &table);
        EmitTrivia(what + 1, Skip(what + 1, end), m_out);
        m_out += QualifiedTable(table);
        const int open = Skip(at, end);
        if (open == end || !IsSymbol(open, u"("))
            Unsupported(QStringLiteral("this form of CREATE TABLE"), open);
        EmitTrivia(at, open, m_out);
        m_out += u'(';
        EmitTableElements(open + 1, GroupEnd(open) - 1);
        m_out += u')';
        SkipFilegroup(GroupEnd(open), end, QStringLiteral("CREATE TABLE"));
    }

    // A table name as SQLite text, in the attached file's schema when it lives there.
    static QString QualifiedTable(const QString &table)
    {
        if (EmbeddedDatabase::IsAutonomousTable(table))
            return Quote(EmbeddedDatabase::AutonomousSchema) + u'.' + Quote(table);
        return Quote(table);
    }

    // ON <filegroup> at the end of CREATE TABLE or CREATE INDEX: one file holds everything
    // here. Any other text there is refused.
    void SkipFilegroup(int b, int e, const QString &statement) const
    {
        int at = Skip(b, e);
        if (at == e)
            return;
        const int name = Skip(at + 1, e);
        if (IsWord(at, Kw::ON) && name < e && (IsName(name) || IsWord(name, Kw::PRIMARY))) {
            at = Skip(name + 1, e);
            if (at == e)
                return;
        }
        Unsupported(QStringLiteral("'%1' at the end of %2").arg(Text(at), statement), at);
    }

    // Which parts of CREATE TABLE's list an IDENTITY column changes.
    struct IdentityPlan {
        int identity = -1;   // the column that becomes INTEGER PRIMARY KEY AUTOINCREMENT
        int droppedKey = -1; // the table's key constraint on that column alone, said by the column now
        int uniqueKey = -1;  // a key constraint on other columns, which becomes UNIQUE
    };

    // The columns and table constraints of CREATE TABLE. An IDENTITY column becomes the
    // row id (INTEGER PRIMARY KEY AUTOINCREMENT); a primary key on other columns then
    // becomes a UNIQUE constraint on them.
    void EmitTableElements(int b, int e)
    {
        const auto parts = SplitTopLevel(b, e, u",");
        const IdentityPlan plan = PlanIdentity(parts);
        bool first = true;
        for (int p = 0; p < static_cast<int>(parts.size()); ++p) {
            if (p == plan.droppedKey)
                continue;
            const auto [pb, pe] = parts[static_cast<size_t>(p)];
            if (!first)
                m_out += u',';
            first = false;
            if (IsTableConstraint(pb, pe))
                EmitTableConstraint(pb, pe, p == plan.uniqueKey);
            else if (p == plan.identity)
                EmitIdentityColumn(pb, pe);
            else
                EmitColumnDefinition(pb, pe, plan.identity >= 0);
        }
    }

    bool IsTableConstraint(int b, int e) const
    {
        const int first = Skip(b, e);
        return first < e && IsAny(first, {Kw::CONSTRAINT, Kw::PRIMARY, Kw::UNIQUE, Kw::FOREIGN, Kw::CHECK});
    }

    // The IDENTITY column and the key constraints it changes. IDENTITY other than (1,1)
    // and a second IDENTITY column are refused.
    IdentityPlan PlanIdentity(const std::vector<std::pair<int, int>> &parts) const
    {
        IdentityPlan plan;
        int identityAt = -1;
        for (int p = 0; p < static_cast<int>(parts.size()); ++p) {
            const auto [pb, pe] = parts[static_cast<size_t>(p)];
            const int at = FindTopLevel(pb, pe, {Kw::IDENTITY});
            if (at == pe || IsTableConstraint(pb, pe))
                continue;
            if (plan.identity >= 0)
                Unsupported(QStringLiteral("a second IDENTITY column"), at);
            plan.identity = p;
            identityAt = at;
        }
        if (plan.identity < 0)
            return plan;
        CheckIdentityArguments(identityAt, parts[static_cast<size_t>(plan.identity)].second);
        const auto [ib, ie] = parts[static_cast<size_t>(plan.identity)];
        const QString column = UnquotedName(Skip(ib, ie));
        for (int p = 0; p < static_cast<int>(parts.size()); ++p) {
            const auto [pb, pe] = parts[static_cast<size_t>(p)];
            if (!IsTableConstraint(pb, pe) || FindTopLevel(pb, pe, {Kw::PRIMARY}) == pe)
                continue;
            const QStringList keyColumns = ConstraintColumns(pb, pe);
            if (keyColumns.size() == 1 && Equals(keyColumns.front(), column))
                plan.droppedKey = p;
            else
                plan.uniqueKey = p;
        }
        return plan;
    }

    void CheckIdentityArguments(int identityAt, int e) const
    {
        const int open = Skip(identityAt + 1, e);
        if (open == e || !IsSymbol(open, u"("))
            return;
        QString arguments;
        for (int t = open + 1; t < GroupEnd(open) - 1; ++t)
            if (!m_tokens[static_cast<size_t>(t)].IsTrivia())
                arguments += Text(t);
        if (arguments != u"1,1")
            Unsupported(QStringLiteral("IDENTITY(%1)").arg(arguments), identityAt);
    }

    // The column names in the parentheses of a table constraint.
    QStringList ConstraintColumns(int b, int e) const
    {
        const int open = FindSymbol(b, e, u"(");
        QStringList columns;
        for (int t = open + 1; open < e && t < GroupEnd(open) - 1; ++t)
            if (IsName(t))
                columns << UnquotedName(t);
        return columns;
    }

    // A table constraint; CLUSTERED and NONCLUSTERED are dropped, and PRIMARY KEY becomes
    // UNIQUE when an IDENTITY column took the key.
    void EmitTableConstraint(int b, int e, bool keyBecomesUnique)
    {
        for (int t = b; t < e; ++t) {
            if (IsAny(t, {Kw::CLUSTERED, Kw::NONCLUSTERED}))
                continue;
            if (keyBecomesUnique && IsWord(t, Kw::PRIMARY)) {
                m_out += QStringLiteral("UNIQUE");
                t = Skip(t + 1, e); // KEY
                continue;
            }
            EmitToken(t, m_out);
        }
    }

    void EmitIdentityColumn(int b, int e)
    {
        const int name = Skip(b, e);
        EmitTrivia(b, name, m_out);
        m_out += Quote(UnquotedName(name)) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        EmitIdentityConstraints(AfterType(name, e), e);
    }

    // The index after a column's type and its arguments.
    int AfterType(int name, int e) const
    {
        const int type = Skip(name + 1, e);
        if (type == e)
            return e;
        const int open = Skip(type + 1, e);
        return open < e && IsSymbol(open, u"(") ? GroupEnd(open) : type + 1;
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
            } else if (!IsAny(i, {Kw::PRIMARY, Kw::KEY, Kw::CLUSTERED, Kw::NONCLUSTERED})) {
                EmitToken(i, m_out);
            }
        }
    }

    // name type[(arguments)] constraints..., or the computed column name AS expr, which
    // becomes a virtual generated column. A text type gets the collation (a declared
    // case-insensitive one becomes it); (MAX) becomes (-1), which reads back as a memo or
    // blob; char, nchar, varchar and nvarchar get a CHECK of their length, whose failure
    // the driver reports as error 8152. An inline PRIMARY KEY becomes UNIQUE when
    // another column is the IDENTITY.
    void EmitColumnDefinition(int b, int e, bool keyBecomesUnique)
    {
        const int name = Skip(b, e);
        if (name == e || !IsName(name))
            Unsupported(QStringLiteral("this column definition"), name);
        EmitTrivia(b, name, m_out);
        const QString column = UnquotedName(name);
        m_out += Quote(column);
        const int type = Skip(name + 1, e);
        if (type == e)
            Unsupported(QStringLiteral("a column without a type (%1)").arg(column), name);
        EmitTrivia(name + 1, type, m_out);
        if (IsWord(type, Kw::AS)) {
            m_out += QStringLiteral("AS (");
            const int expressionEnd = TrimEnd(type + 1, e);
            EmitExpr(Skip(type + 1, expressionEnd), expressionEnd, m_out);
            m_out += QStringLiteral(") VIRTUAL");
            EmitTrivia(expressionEnd, e, m_out);
            return;
        }
        const QString typeName = ColumnTypeName(type);
        m_out += typeName;
        int after = type + 1;
        int length = 0;
        const int open = Skip(after, e);
        if (open < e && IsSymbol(open, u"(")) {
            EmitTrivia(after, open, m_out);
            length = EmitTypeArguments(open);
            after = GroupEnd(open);
        }
        const Kw typeKeyword = KeywordOf(typeName);
        if ((KeywordFlags[static_cast<size_t>(typeKeyword)] & TextType) && FindTopLevel(after, e, {Kw::COLLATE}) == e)
            m_out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
        const int last = TrimEnd(after, e);
        EmitColumnConstraints(after, last, keyBecomesUnique);
        if (length > 0 && (typeKeyword == Kw::CHAR || typeKeyword == Kw::NCHAR || typeKeyword == Kw::VARCHAR
                           || typeKeyword == Kw::NVARCHAR))
            m_out += QStringLiteral(" CONSTRAINT %1 CHECK (length(rtrim(%2, ' ')) <= %3)")
                         .arg(Quote(EmbeddedDatabase::LengthCheckPrefix + column), Quote(column))
                         .arg(length);
        EmitTrivia(last, e, m_out);
    }

    // A column's type: a plain word, also when written as [name].
    QString ColumnTypeName(int type) const
    {
        const QString name = Kind(type) == TokenKind::QuotedName ? UnquotedName(type) : Text(type).toString();
        const bool plain = (Kind(type) == TokenKind::Word || Kind(type) == TokenKind::QuotedName) && !name.isEmpty()
            && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
        if (!plain)
            Unsupported(QStringLiteral("the column type '%1'").arg(Text(type)), type);
        return name;
    }

    // The arguments of a type, (MAX) as (-1); the first number (a length), or 0.
    int EmitTypeArguments(int open)
    {
        const int close = GroupEnd(open) - 1;
        const int first = Skip(open + 1, close);
        if (first < close && IsWord(first, Kw::MAX) && Skip(first + 1, close) == close) {
            m_out += QStringLiteral("(-1)");
            return 0;
        }
        m_out += u'(';
        EmitGeneric(open + 1, close, m_out);
        m_out += u')';
        return first < close && Kind(first) == TokenKind::Number ? Text(first).toInt() : 0;
    }

    void EmitColumnConstraints(int b, int e, bool keyBecomesUnique)
    {
        for (int t = b; t < e; ++t) {
            if (IsAny(t, {Kw::CLUSTERED, Kw::NONCLUSTERED}))
                continue;
            if (IsWord(t, Kw::COLLATE)) {
                t = EmitCollation(t, e);
            } else if (keyBecomesUnique && IsWord(t, Kw::PRIMARY)) {
                m_out += QStringLiteral("UNIQUE");
                t = Skip(t + 1, e); // KEY
            } else {
                EmitToken(t, m_out);
            }
        }
    }

    // COLLATE <name>: a case-insensitive collation (its name says _CI) becomes the
    // registered one; any other is refused. Returns the index of the name.
    int EmitCollation(int collate, int e)
    {
        const int name = Skip(collate + 1, e);
        if (name == e || !IsName(name) || !UnquotedName(name).contains(QLatin1String("_CI"), Qt::CaseInsensitive))
            Unsupported(QStringLiteral("the collation '%1'").arg(name < e ? Text(name) : QStringView()), collate);
        m_out += QStringLiteral("COLLATE ") + EmbeddedDatabase::CollationName;
        return name;
    }

    // CREATE [UNIQUE] [CLUSTERED|NONCLUSTERED] INDEX name ON table (columns)
    // [WITH FILLFACTOR = n] [ON filegroup]: the clustering, the fill factor and the
    // filegroup only shape storage and are dropped. An index lives in its table's schema.
    void TranslateCreateIndex(int i, int index, int end)
    {
        bool unique = false;
        for (int t = Skip(i + 1, index); t < index; t = Skip(t + 1, index)) {
            if (IsWord(t, Kw::UNIQUE))
                unique = true;
            else if (!IsAny(t, {Kw::CLUSTERED, Kw::NONCLUSTERED}))
                Unsupported(QStringLiteral("CREATE %1 INDEX").arg(Text(t).toString().toUpper()), t);
        }
        const int name = Skip(index + 1, end);
        const int on = name < end ? Skip(name + 1, end) : end;
        if (name == end || !IsName(name) || on == end || !IsWord(on, Kw::ON))
            Unsupported(QStringLiteral("this form of CREATE INDEX"), name);
        QString table;
        const int open = Skip(ScanTableName(on + 1, end, &table), end);
        if (open == end || !IsSymbol(open, u"("))
            Unsupported(QStringLiteral("this form of CREATE INDEX"), open);
        m_out += unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ");
        m_out += IndexName(table, UnquotedName(name)) + QStringLiteral(" ON ") + Quote(table) + QStringLiteral(" (");
        EmitGeneric(open + 1, GroupEnd(open) - 1, m_out);
        m_out += u')';
        SkipFilegroup(SkipFillFactor(GroupEnd(open), end), end, QStringLiteral("CREATE INDEX"));
    }

    // An index name as SQLite text: in the schema of its table.
    static QString IndexName(const QString &table, const QString &index)
    {
        if (EmbeddedDatabase::IsAutonomousTable(table))
            return Quote(EmbeddedDatabase::AutonomousSchema) + u'.' + Quote(index);
        return Quote(index);
    }

    // WITH FILLFACTOR = n or WITH (FILLFACTOR = n); the index after it, or b.
    int SkipFillFactor(int b, int e) const
    {
        const int with = Skip(b, e);
        if (with == e || !IsWord(with, Kw::WITH))
            return b;
        int at = Skip(with + 1, e);
        const bool grouped = at < e && IsSymbol(at, u"(");
        const int stop = grouped ? GroupEnd(at) - 1 : e;
        if (grouped)
            at = Skip(at + 1, stop);
        const int equals = at < stop ? Skip(at + 1, stop) : stop;
        const int value = equals < stop ? Skip(equals + 1, stop) : stop;
        if (at == stop || !IsWord(at, Kw::FILLFACTOR) || equals == stop || !IsSymbol(equals, u"=") || value == stop
            || Kind(value) != TokenKind::Number || (grouped && Skip(value + 1, stop) != stop))
            Unsupported(QStringLiteral("this WITH clause of CREATE INDEX"), with);
        return grouped ? GroupEnd(Skip(with + 1, e)) : value + 1;
    }

    // DROP INDEX [T].[X] (or X ON T) becomes DROP INDEX "X" in its table's schema; DROP
    // STATISTICS is refused (the embedded database keeps no statistics objects, so none
    // can be named); other DROP statements pass with their names translated.
    void TranslateDrop(int i, int end)
    {
        m_statement.kind = BridgeStatement::Kind::Command;
        const int what = Skip(i + 1, end);
        if (what < end && IsWord(what, Kw::STATISTICS))
            Unsupported(QStringLiteral("DROP STATISTICS (the embedded database keeps no statistics)"), what);
        if (what == end || !IsWord(what, Kw::INDEX)) {
            EmitGeneric(i, end, m_out);
            return;
        }
        std::vector<int> parts;
        int at = Skip(what + 1, end);
        while (at < end && IsName(at)) {
            parts.push_back(at);
            const int dot = Skip(at + 1, end);
            at = dot < end && IsSymbol(dot, u".") ? Skip(dot + 1, end) : dot;
            if (at == dot)
                break;
        }
        QString table;
        if (parts.size() == 1 && at < end && IsWord(at, Kw::ON))
            at = ScanTableName(at + 1, end, &table);
        else if (parts.size() >= 2 && parts.size() <= 3)
            table = UnquotedName(parts[parts.size() - 2]);
        if (table.isEmpty() || Skip(at, end) != end)
            Unsupported(QStringLiteral("this form of DROP INDEX"), what);
        m_out += QStringLiteral("DROP INDEX ") + IndexName(table, UnquotedName(parts.back()));
    }

    // ALTER TABLE name DROP COLUMN c | ADD column-definition [WITH VALUES]. Other actions
    // (constraints among them) are refused.
    void TranslateAlter(int i, int end)
    {
        m_statement.kind = BridgeStatement::Kind::Command;
        const int action = AlterTableAction(i, end);
        if (action < 0)
            Unsupported(QStringLiteral("this ALTER statement"), i);
        if (action == end)
            Unsupported(QStringLiteral("ALTER TABLE without an action"), action);
        QString table;
        ScanTableName(Skip(i + 1, end) + 1, end, &table);
        m_out += QStringLiteral("ALTER TABLE ") + Quote(table) + u' ';
        if (IsWord(action, Kw::DROP))
            EmitDropColumn(action, end);
        else if (IsWord(action, Kw::ADD))
            EmitAddColumn(action, end);
        else
            Unsupported(QStringLiteral("ALTER TABLE ... %1").arg(KeywordsFrom(action, end)), action);
    }

    // The index of the action after ALTER TABLE name, or -1 for another ALTER statement.
    int AlterTableAction(int start, int end) const
    {
        const int table = Skip(start + 1, end);
        if (table == end || !IsWord(table, Kw::TABLE))
            return -1;
        QString name;
        return Skip(ScanTableName(table + 1, end, &name), end);
    }

    // The words from i up to the first name or symbol, upper case: "WITH NOCHECK ADD CONSTRAINT".
    QString KeywordsFrom(int i, int end) const
    {
        QStringList words;
        for (int at = i; at < end && Kind(at) == TokenKind::Word && Keyword(at) != Kw::None && words.size() < 4; at = Skip(at + 1, end))
            words << Text(at).toString().toUpper();
        return words.isEmpty() ? Text(i).toString() : words.join(u' ');
    }

    void EmitDropColumn(int drop, int end)
    {
        const int column = Skip(drop + 1, end);
        const int name = column < end ? Skip(column + 1, end) : end;
        if (column == end || !IsWord(column, Kw::COLUMN) || name == end || !IsName(name) || Skip(name + 1, end) != end)
            Unsupported(QStringLiteral("ALTER TABLE ... %1").arg(KeywordsFrom(drop, end)), drop);
        m_out += QStringLiteral("DROP COLUMN ") + Quote(UnquotedName(name));
    }

    // ADD of one column. WITH VALUES (the default fills the existing rows) is what SQLite
    // does for every added column, so it is dropped; a column that allows nulls and has a
    // DEFAULT without WITH VALUES is refused (SQL Server leaves its existing rows Null).
    void EmitAddColumn(int add, int end)
    {
        const int first = Skip(add + 1, end);
        if (first == end || IsTableConstraint(first, end))
            Unsupported(QStringLiteral("ALTER TABLE ... ADD %1").arg(first < end ? KeywordsFrom(first, end) : QString()), add);
        if (SplitTopLevel(add + 1, end, u",").size() > 1)
            Unsupported(QStringLiteral("ALTER TABLE ... ADD of several columns"), add);
        int definitionEnd = TrimEnd(add + 1, end);
        const int values = definitionEnd - 1;
        const int with = Skip(FindTopLevel(first, definitionEnd, {Kw::WITH}), definitionEnd);
        const bool withValues = with < definitionEnd && IsWord(values, Kw::VALUES) && Skip(with + 1, definitionEnd) == values;
        if (with < definitionEnd && !withValues)
            Unsupported(QStringLiteral("ALTER TABLE ... ADD ... WITH"), with);
        if (withValues)
            definitionEnd = with;
        if (FindTopLevel(first, definitionEnd, {Kw::IDENTITY}) < definitionEnd)
            Unsupported(QStringLiteral("ALTER TABLE ... ADD of an IDENTITY column"), add);
        if (FindTopLevel(first, definitionEnd, {Kw::DEFAULT}) < definitionEnd && !withValues && !SaysNotNull(first, definitionEnd))
            Unsupported(QStringLiteral("ALTER TABLE ... ADD of a column that allows nulls with a DEFAULT but without WITH VALUES"), add);
        m_out += QStringLiteral("ADD COLUMN");
        EmitColumnDefinition(add + 1, definitionEnd, false);
    }

    bool SaysNotNull(int b, int e) const
    {
        for (int at = Skip(b, e); at < e; at = Skip(at + 1, e))
            if (IsWord(at, Kw::NOT) && Skip(at + 1, e) < e && Equals(Text(Skip(at + 1, e)), u"NULL"))
                return true;
        return false;
    }

    // EXEC sp_rename and sp_recompile; any other procedure is refused.
    void TranslateExec(int i, int end)
    {
        const int name = Skip(i + 1, end);
        if (name == end || !IsName(name))
            Unsupported(QStringLiteral("this EXEC statement"), i);
        const int nameEnd = NameEnd(name, end);
        const QString procedure = UnquotedName(nameEnd - 1);
        if (nameEnd - 1 != name && !(Equals(UnquotedName(name), u"dbo") && Skip(Skip(name + 1, end) + 1, end) == nameEnd - 1))
            Unsupported(QStringLiteral("a procedure qualified by a database (%1)").arg(UnquotedName(name)), name);
        if (Equals(procedure, u"sp_rename")) {
            TranslateRename(LiteralArguments(nameEnd, end), i);
        } else if (Equals(procedure, u"sp_recompile")) {
            // Plans are compiled per statement here: there is nothing to mark.
            if (LiteralArguments(nameEnd, end).size() != 1)
                Unsupported(QStringLiteral("sp_recompile without one name"), i);
            m_statement.kind = BridgeStatement::Kind::Accepted;
        } else {
            Unsupported(QStringLiteral("the statement %1 %2").arg(Text(i).toString().toUpper(), procedure), i);
        }
    }

    // The arguments of a procedure call, each a text literal.
    QStringList LiteralArguments(int b, int e) const
    {
        QStringList values;
        if (Skip(b, e) == e)
            return values;
        for (const auto &[ab, ae] : SplitTopLevel(b, e, u",")) {
            const int value = Skip(ab, ae);
            if (value == ae || (Kind(value) != TokenKind::String && Kind(value) != TokenKind::NString) || Skip(value + 1, ae) != ae)
                Unsupported(QStringLiteral("an argument that is not a text literal"), value);
            values << LiteralValue(value);
        }
        return values;
    }

    QString LiteralValue(int i) const
    {
        const QStringView text = Text(i).mid(Kind(i) == TokenKind::NString ? 2 : 1);
        return text.left(text.size() - 1).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    }

    // sp_rename 'T.c', 'n', 'COLUMN' and sp_rename 'T', 'n': ALTER TABLE ... RENAME. The
    // names are read from the literals ([brackets] and a dbo. prefix allowed) and quoted.
    void TranslateRename(const QStringList &arguments, int at)
    {
        if (arguments.size() < 2 || arguments.size() > 3)
            Unsupported(QStringLiteral("sp_rename with %1 arguments").arg(arguments.size()), at);
        const QString kind = arguments.value(2).trimmed();
        const bool column = Equals(kind, u"COLUMN");
        if (!column && !kind.isEmpty() && !Equals(kind, u"OBJECT"))
            Unsupported(QStringLiteral("sp_rename of the kind '%1'").arg(kind), at);
        QStringList parts = ObjectNameParts(arguments[0], at);
        const qsizetype expected = column ? 2 : 1;
        if (parts.size() == expected + 1 && Equals(parts.front(), u"dbo"))
            parts.removeFirst();
        if (parts.size() != expected)
            Unsupported(QStringLiteral("sp_rename of '%1'").arg(arguments[0]), at);
        m_statement.kind = BridgeStatement::Kind::Command;
        m_out += QStringLiteral("ALTER TABLE ") + Quote(parts[0]);
        if (column)
            m_out += QStringLiteral(" RENAME COLUMN ") + Quote(parts[1]) + QStringLiteral(" TO ") + Quote(arguments[1]);
        else
            m_out += QStringLiteral(" RENAME TO ") + Quote(arguments[1]);
    }

    QStringList ObjectNameParts(const QString &name, int at) const
    {
        const QStringList parts = EmbeddedDatabase::ObjectNameParts(name);
        if (parts.isEmpty())
            Unsupported(QStringLiteral("the name '%1'").arg(name), at);
        return parts;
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
        if (EmitCatalogueFunction(name, i, open, out))
            return;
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

    // object_id, OBJECTPROPERTY and INDEXPROPERTY as subqueries of the catalogue views.
    // Constraints are not objects of sysobjects here, so the constraint properties are 0
    // for every object; Null, as on SQL Server, for an id no object has.
    bool EmitCatalogueFunction(QStringView name, int i, int open, QString &out)
    {
        const bool objectId = Equals(name, u"object_id");
        const bool objectProperty = Equals(name, u"OBJECTPROPERTY");
        const bool indexProperty = Equals(name, u"INDEXPROPERTY");
        if (!objectId && !objectProperty && !indexProperty)
            return false;
        const auto args = SplitTopLevel(open + 1, GroupEnd(open) - 1, u",");
        if (args.size() != (objectId ? 1U : objectProperty ? 2U : 3U))
            Unsupported(QStringLiteral("%1 with %2 arguments").arg(name).arg(args.size()), i);
        // The views are aliased inside, so the arguments' names refer to the outer query.
        if (objectId) {
            out += QStringLiteral("(SELECT orv_object.id FROM sysobjects AS orv_object WHERE orv_object.name = orv_object_name(");
            EmitExpr(args[0].first, args[0].second, out);
            out += QStringLiteral("))");
            return true;
        }
        const int property = Skip(args.back().first, args.back().second);
        if (property == args.back().second || (Kind(property) != TokenKind::String && Kind(property) != TokenKind::NString))
            Unsupported(QStringLiteral("%1 without a literal property").arg(name), i);
        const QString value = PropertyValue(objectProperty, LiteralValue(property), i);
        out += QStringLiteral("(SELECT ") + value
            + (objectProperty ? QStringLiteral(" FROM sysobjects AS orv_object WHERE orv_object.id = (")
                              : QStringLiteral(" FROM sysindexes AS orv_index WHERE orv_index.id = ("));
        EmitExpr(args[0].first, args[0].second, out);
        if (indexProperty) {
            out += QStringLiteral(") AND orv_index.name = (");
            EmitExpr(args[1].first, args[1].second, out);
        }
        out += QStringLiteral("))");
        return true;
    }

    // The SQLite expression of a property over sysobjects or sysindexes.
    QString PropertyValue(bool objectProperty, const QString &property, int i) const
    {
        static const std::pair<const char16_t *, const char16_t *> objectProperties[] = {
            {u"IsUserTable", u"orv_object.xtype = 'U'"}, {u"IsTable", u"orv_object.xtype = 'U'"},
            {u"IsView", u"orv_object.xtype = 'V'"},      {u"IsProcedure", u"orv_object.xtype = 'P'"},
            {u"IsTrigger", u"orv_object.xtype = 'TR'"},  {u"IsConstraint", u"0"},
            {u"IsPrimaryKey", u"0"},                     {u"IsForeignKey", u"0"},
            {u"IsDefaultCnst", u"0"},                    {u"IsCheckCnst", u"0"},
        };
        static const std::pair<const char16_t *, const char16_t *> indexProperties[] = {
            {u"IsStatistics", u"0"}, {u"IsUnique", u"orv_index.is_unique"}, {u"IsClustered", u"0"},
        };
        using Properties = std::span<const std::pair<const char16_t *, const char16_t *>>;
        for (const auto &[known, expression] : objectProperty ? Properties(objectProperties) : Properties(indexProperties))
            if (Equals(property, QStringView(known)))
                return QString::fromUtf16(expression);
        Unsupported(QStringLiteral("the property '%1' of %2").arg(property, objectProperty ? u"OBJECTPROPERTY" : u"INDEXPROPERTY"), i);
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
            if (const auto constant = m_constants.constFind(t.toString().toUpper()); constant != m_constants.constEnd()) {
                out += constant.value();
                return;
            }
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
    // Variables of a batch recognised by its shape whose value is a known literal.
    QHash<QString, QString> m_constants;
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
