/*
 * Turns the text of a filter into a tree of nodes and tests rows against it. Parse splits the text
 * into tokens, then builds the nodes bottom-up in one array where they refer to each other by
 * index. Field names are only collected, not looked up: a node keeps its name's position in that
 * list, and the row passed to Evaluate supplies the value for the position. Syntax errors
 * therefore surface in Parse, as EDatabaseError, before a row is tested.
 */
#include "platform/data/FilterExpression.h"

#include "platform/core/Exception.h"

#include <compare>

namespace {

enum class TokenKind { End, Name, Text, Number, LParen, RParen, Op, Keyword };

struct Token
{
    // A token left at its defaults is the end mark, which Tokenize relies on when the text runs
    // out.
    TokenKind kind = TokenKind::End;
    QString text;
    int position = 0;
};

// Kept in upper case because Tokenize upper-cases the keywords it finds and TakeKeyword then
// compares exactly. A field named like one of these has to be written in brackets, as [Null].
const QStringList Keywords = {QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"),
                              QStringLiteral("IS"), QStringLiteral("NULL"), QStringLiteral("TRUE"),
                              QStringLiteral("FALSE")};

} // namespace

// Recursive-descent parser over a token list; builds the node array of the expression.
class TFilterParser
{
public:
    explicit TFilterParser(const QString &text) : m_text(text) { Tokenize(); }

    TFilterExpression Run()
    {
        TFilterExpression result;
        // Points at a local, so the parse methods may add nodes and names only while Run is
        // active.
        m_result = &result;
        if (m_tokens.front().kind == TokenKind::End)
            return result;
        result.m_root = Expr(0);
        // Expr stops at the first token it can't use. Without this check the rest would be dropped
        // silently: in "1 < A < 5" the second "<" is reported here.
        if (Peek().kind != TokenKind::End)
            Fail(QStringLiteral("unexpected '%1'").arg(Peek().text), Peek().position);
        return result;
    }

private:
    using Expression = TFilterExpression;
    using Kind = TFilterExpression::Kind;
    using Op = TFilterExpression::Op;

    [[noreturn]] void Fail(const QString &what, int position) const
    {
        // Positions are counted from 0 inside the parser and from 1 in the message.
        throw EDatabaseError(QStringLiteral("Invalid filter expression \"%1\": %2 at position %3")
                                 .arg(m_text, what)
                                 .arg(position + 1));
    }

    // Fills m_tokens so that it always ends with one End token, even for blank text. Run, Peek and
    // Take depend on that to stay within the list.
    void Tokenize()
    {
        const QString &s = m_text;
        int i = 0;
        while (true) {
            while (i < s.size() && s[i].isSpace())
                ++i;
            Token token;
            token.position = i;
            if (i >= s.size()) {
                m_tokens.push_back(token);
                return;
            }
            const QChar c = s[i];
            if (c.isLetter() || c == u'_') {
                int end = i;
                // A dot belongs to the name, so "A.B" is one field name and not two.
                while (end < s.size() && (s[end].isLetterOrNumber() || s[end] == u'_' || s[end] == u'.'))
                    ++end;
                token.text = s.mid(i, end - i);
                token.kind = Keywords.contains(token.text, Qt::CaseInsensitive) ? TokenKind::Keyword
                                                                                : TokenKind::Name;
                if (token.kind == TokenKind::Keyword)
                    token.text = token.text.toUpper();
                i = end;
            } else if (c == u'[') {
                // Brackets allow spaces and other characters in a name; the text between them is
                // taken as it stands and is never a keyword.
                const int end = s.indexOf(u']', i + 1);
                if (end < 0)
                    Fail(QStringLiteral("unterminated field name"), i);
                token.kind = TokenKind::Name;
                token.text = s.mid(i + 1, end - i - 1);
                i = end + 1;
            } else if (c == u'\'') {
                int end = i + 1;
                while (true) {
                    if (end >= s.size())
                        Fail(QStringLiteral("unterminated text"), i);
                    if (s[end] == u'\'') {
                        // A doubled quote stands for one quote inside the text: 'O''Neil' gives
                        // O'Neil. A single one ends it.
                        if (end + 1 < s.size() && s[end + 1] == u'\'') {
                            token.text += u'\'';
                            end += 2;
                            continue;
                        }
                        break;
                    }
                    token.text += s[end++];
                }
                token.kind = TokenKind::Text;
                i = end + 1;
            } else if (c.isDigit() || (c == u'.' && i + 1 < s.size() && s[i + 1].isDigit())) {
                int end = i;
                // Takes any run of digits and dots. "1.2.3" becomes one token and is refused later
                // by NumberLiteral; exponents are not known, so "1e5" splits into 1 and the name
                // e5.
                while (end < s.size() && (s[end].isDigit() || s[end] == u'.'))
                    ++end;
                token.kind = TokenKind::Number;
                token.text = s.mid(i, end - i);
                i = end;
            } else if (c == u'(' || c == u')') {
                token.kind = c == u'(' ? TokenKind::LParen : TokenKind::RParen;
                token.text = c;
                ++i;
            } else if (c == u'=' || c == u'<' || c == u'>') {
                token.kind = TokenKind::Op;
                token.text = c;
                // Joins "<=", ">=" and "<>" into one token; "=" never takes a second character, so
                // "=<" stays two tokens.
                if (c != u'=' && i + 1 < s.size() && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>')))
                    token.text += s[i + 1];
                i += token.text.size();
            } else if (c == u'-') {
                token.kind = TokenKind::Op;
                token.text = c;
                ++i;
            } else {
                Fail(QStringLiteral("unexpected character '%1'").arg(c), i);
            }
            m_tokens.push_back(token);
        }
    }

    const Token &Peek() const { return m_tokens[m_pos]; }
    // Stays on the End token once it is reached, so Peek remains valid after any number of calls.
    Token Take() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    bool TakeKeyword(const char *keyword)
    {
        if (Peek().kind == TokenKind::Keyword && Peek().text == QLatin1String(keyword)) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Returns the node's index. Indexes stay right when the array grows and moves its nodes, which
    // pointers would not.
    int Add(Expression::Node node)
    {
        m_result->m_nodes.push_back(std::move(node));
        return static_cast<int>(m_result->m_nodes.size()) - 1;
    }
    int AddBinary(Kind kind, int left, int right, Op op = Op::Eq)
    {
        Expression::Node node;
        node.kind = kind;
        node.left = left;
        node.right = right;
        node.op = op;
        return Add(std::move(node));
    }

    void CheckDepth(int depth) const
    {
        // Bounds the parser's recursion so that deep nesting raises an error instead of exhausting
        // the stack. Expr, Term and Factor each add one, so a pair of parentheses costs three
        // levels (Expr 0, Term 1, Factor 2, inner Expr 3) and a NOT costs one.
        if (depth > Expression::MaxDepth)
            Fail(QStringLiteral("nested too deeply"), Peek().position);
    }

    int Expr(int depth)
    {
        CheckDepth(depth);
        int left = Term(depth + 1);
        // Groups from the left: "A OR B OR C" becomes (A OR B) OR C. Since Term collects the ANDs
        // first, AND binds tighter than OR.
        while (TakeKeyword("OR"))
            left = AddBinary(Kind::Or, left, Term(depth + 1));
        return left;
    }

    int Term(int depth)
    {
        int left = Factor(depth + 1);
        while (TakeKeyword("AND"))
            left = AddBinary(Kind::And, left, Factor(depth + 1));
        return left;
    }

    int Factor(int depth)
    {
        CheckDepth(depth);
        // NOT covers one whole comparison but binds tighter than AND: "NOT A = 1 AND B = 2" means
        // (NOT A = 1) AND B = 2.
        if (TakeKeyword("NOT"))
            return AddBinary(Kind::Not, Factor(depth + 1), -1);
        if (Peek().kind == TokenKind::LParen) {
            // Parentheses enclose conditions, not operands. "(A) = 1" fails, because nothing after
            // the closing one looks for a comparison.
            Take();
            const int inner = Expr(depth + 1);
            if (Peek().kind != TokenKind::RParen)
                Fail(QStringLiteral("')' expected"), Peek().position);
            Take();
            return inner;
        }
        return Comparison();
    }

    int Comparison()
    {
        const int left = Operand();
        if (TakeKeyword("IS")) {
            const bool negated = TakeKeyword("NOT");
            if (!TakeKeyword("NULL"))
                Fail(QStringLiteral("NULL expected"), Peek().position);
            return AddBinary(negated ? Kind::IsNotNull : Kind::IsNull, left, -1);
        }
        // A minus is only a sign in front of a number, not a subtraction, so "A - 1" ends here
        // after A and Run reports the minus.
        if (Peek().kind == TokenKind::Op && Peek().text != QLatin1String("-")) {
            const QString op = Take().text;
            const Op code = op == QLatin1String("=")    ? Op::Eq
                            : op == QLatin1String("<>") ? Op::Ne
                            : op == QLatin1String("<")  ? Op::Lt
                            : op == QLatin1String(">")  ? Op::Gt
                            : op == QLatin1String("<=") ? Op::Le
                                                        : Op::Ge;
            return AddBinary(Kind::Compare, left, Operand(), code);
        }
        // An operand alone is a condition too, such as a boolean field or TRUE; Test judges it by
        // its value.
        return left;
    }

    int Operand()
    {
        const Token token = Take();
        Expression::Node node;
        switch (token.kind) {
        case TokenKind::Name: {
            node.kind = Kind::Field;
            QStringList &names = m_result->m_fieldNames;
            int index = -1;
            // Each field is listed once, in its first spelling: "Qty > 5 OR QTY < 2" gives one
            // name, and both nodes hold index 0.
            for (int i = 0; i < names.size() && index < 0; ++i)
                if (names[i].compare(token.text, Qt::CaseInsensitive) == 0)
                    index = i;
            if (index < 0) {
                names.append(token.text);
                index = static_cast<int>(names.size()) - 1;
            }
            node.field = index;
            break;
        }
        case TokenKind::Text:
            node.literal = token.text;
            break;
        case TokenKind::Number:
            node.literal = NumberLiteral(token, false);
            break;
        case TokenKind::Op:
            if (token.text == QLatin1String("-") && Peek().kind == TokenKind::Number) {
                node.literal = NumberLiteral(Take(), true);
                break;
            }
            Fail(QStringLiteral("operand expected"), token.position);
        case TokenKind::Keyword:
            if (token.text == QLatin1String("TRUE") || token.text == QLatin1String("FALSE")) {
                node.literal = token.text == QLatin1String("TRUE");
                break;
            }
            if (token.text == QLatin1String("NULL")) {
                // Allowed as an operand, but Compare is false for null on either side, so "A =
                // NULL" matches no row; IS NULL is the test for it.
                node.literal = Null();
                break;
            }
            Fail(QStringLiteral("operand expected before '%1'").arg(token.text), token.position);
        default:
            Fail(QStringLiteral("operand expected"), token.position);
        }
        return Add(std::move(node));
    }

    Variant NumberLiteral(const Token &token, bool negative) const
    {
        bool ok = false;
        // Whole numbers stay exact as 64-bit integers. One too large for that, such as
        // 9223372036854775808, falls through and becomes a double.
        if (!token.text.contains(u'.')) {
            const qlonglong value = token.text.toLongLong(&ok);
            if (ok)
                return Variant(static_cast<int64_t>(negative ? -value : value));
        }
        const double value = token.text.toDouble(&ok);
        if (!ok)
            Fail(QStringLiteral("invalid number '%1'").arg(token.text), token.position);
        return Variant(negative ? -value : value);
    }

    QString m_text;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    TFilterExpression *m_result = nullptr;
};

TFilterExpression TFilterExpression::Parse(const QString &text)
{
    return TFilterParser(text).Run();
}

bool TFilterExpression::Evaluate(const TFilterRow &row, const TFilterCompareRules &rules) const
{
    // A negative root means there is no condition, and every row passes.
    return m_root < 0 || Test(m_root, row, rules);
}

Variant TFilterExpression::Value(int index, const TFilterRow &row) const
{
    const Node &node = m_nodes[static_cast<size_t>(index)];
    // Called only with the index of an operand, since the parser puts nothing but fields and
    // literals below a comparison or null test.
    return node.kind == Kind::Field ? row.FieldValue(node.field) : node.literal;
}

bool TFilterExpression::Test(int index, const TFilterRow &row, const TFilterCompareRules &rules) const
{
    const Node &node = m_nodes[static_cast<size_t>(index)];
    switch (node.kind) {
    case Kind::And:
        return Test(node.left, row, rules) && Test(node.right, row, rules);
    case Kind::Or:
        return Test(node.left, row, rules) || Test(node.right, row, rules);
    case Kind::Not:
        // Logic is two-valued, unlike SQL's: with A null, "A = 5" is false and so "NOT A = 5" is
        // true, while "A <> 5" is false.
        return !Test(node.left, row, rules);
    case Kind::IsNull:
    case Kind::IsNotNull: {
        const Variant value = Value(node.left, row);
        // One comparison serves both kinds: a null value gives true == true for IsNull and true ==
        // false for IsNotNull.
        return VarIsEmptyOrNull(value) == (node.kind == Kind::IsNull);
    }
    case Kind::Compare:
        return Compare(node, row, rules);
    case Kind::Field:
    case Kind::Literal: {
        const Variant value = Value(index, row);
        return !VarIsEmptyOrNull(value) && value.ToBoolean();
    }
    }
    return false;
}

bool TFilterExpression::Compare(const Node &node, const TFilterRow &row, const TFilterCompareRules &rules) const
{
    const Variant left = Value(node.left, row);
    const Variant right = Value(node.right, row);
    if (VarIsEmptyOrNull(left) || VarIsEmptyOrNull(right))
        return false;

    std::partial_ordering order = std::partial_ordering::unordered;
    if (VarIsStr(left) && VarIsStr(right)) {
        const Qt::CaseSensitivity cs = rules.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        QString a = left.ToString();
        QString b = right.ToString();
        // A trailing * asks for a prefix match, but only with = or <> and only when written as a
        // literal on the right: Name = 'Sm*' accepts Smith. In a field's value, or with <, the
        // star is an ordinary character.
        const bool partial = rules.PartialCompare && (node.op == Op::Eq || node.op == Op::Ne)
                             && m_nodes[static_cast<size_t>(node.right)].kind == Kind::Literal
                             && b.endsWith(u'*');
        if (partial) {
            const bool match = a.startsWith(b.left(b.size() - 1), cs);
            return node.op == Op::Eq ? match : !match;
        }
        const int c = a.compare(b, cs);
        order = c < 0 ? std::partial_ordering::less
                      : c > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent;
    } else {
        // Values that are not both text are left to Variant's own ordering, which may find them
        // unordered.
        order = left <=> right;
    }
    switch (node.op) {
    case Op::Eq: return order == 0;
    // Unordered also counts as "not equal to 0", so it is excluded by hand. The other operators
    // are already false for it, and a pair that can't be ordered thus satisfies none of them.
    case Op::Ne: return order != 0 && order != std::partial_ordering::unordered;
    case Op::Lt: return order < 0;
    case Op::Gt: return order > 0;
    case Op::Le: return order <= 0;
    case Op::Ge: return order >= 0;
    }
    return false;
}
