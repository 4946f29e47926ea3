#include "platform/sql/bridge/LikeRanges.h"

#include "platform/sql/bridge/Translation.h"

#include <QStringView>

#include <initializer_list>
#include <vector>

namespace {

// The driver's statement text in tokens: SQLite's dialect as the bridge writes it.
enum class Kind { Trivia, Word, Name, String, Number, Parameter, Symbol };

struct Piece {
    Kind kind;
    qsizetype begin;
    qsizetype length;
};

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

std::vector<Piece> Scan(const QString &sql)
{
    std::vector<Piece> pieces;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    const auto closeQuote = [&](QChar close) {
        // After the opening quote: up to the closing one, a doubled one being part of the text.
        for (++i; i < n; ++i) {
            if (sql[i] == close && i + 1 < n && sql[i + 1] == close && close != u']')
                ++i;
            else if (sql[i] == close)
                return ++i, true;
        }
        return false;
    };
    while (i < n) {
        const qsizetype begin = i;
        const QChar c = sql[i];
        Kind kind = Kind::Symbol;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            kind = Kind::Trivia;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            kind = Kind::Trivia;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            kind = Kind::Trivia;
        } else if (c == u'\'') {
            if (!closeQuote(u'\''))
                return {};
            kind = Kind::String;
        } else if (c == u'"' || c == u'`' || c == u'[') {
            if (!closeQuote(c == u'[' ? QChar(u']') : c))
                return {};
            kind = Kind::Name;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            while (i < n && (IsWordChar(sql[i]) || sql[i] == u'.'))
                ++i;
            kind = Kind::Number;
        } else if (c == u'?' || c == u':' || c == u'@' || (c == u'$' && i + 1 < n && IsWordChar(sql[i + 1]))) {
            ++i;
            while (i < n && IsWordChar(sql[i]))
                ++i;
            kind = Kind::Parameter;
        } else if (IsWordChar(c)) {
            while (i < n && IsWordChar(sql[i]))
                ++i;
            kind = Kind::Word;
        } else {
            static const QString pairs[] = {QStringLiteral("||"), QStringLiteral(">="), QStringLiteral("<="),
                                            QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("=="),
                                            QStringLiteral("<<"), QStringLiteral(">>"), QStringLiteral("->")};
            i += 1;
            for (const QString &pair : pairs)
                if (QStringView(sql).mid(begin, 2) == pair)
                    i = begin + 2;
        }
        pieces.push_back({kind, begin, i - begin});
    }
    return pieces;
}

class Rewriter
{
public:
    explicit Rewriter(const QString &sql) : m_sql(sql)
    {
        const std::vector<Piece> all = Scan(sql);
        for (const Piece &piece : all)
            if (piece.kind != Kind::Trivia)
                m_pieces.push_back(piece);
    }

    QString Run()
    {
        QString out;
        qsizetype copied = 0;
        for (int k = 0; k < static_cast<int>(m_pieces.size()); ++k) {
            if (!IsWord(k, u"LIKE"))
                continue;
            int operandBegin = 0;
            bool textResult = false;
            if (!Operand(k, &operandBegin, &textResult))
                continue;
            const int pattern = k + 1;
            if (pattern >= static_cast<int>(m_pieces.size()) || m_pieces[pattern].kind != Kind::String || !EndsCondition(pattern + 1))
                continue;
            const QString prefix = FixedPrefix(Unquoted(At(pattern)));
            if (prefix.isEmpty() || (!textResult && !prefix.front().isLetter()))
                continue;
            const Piece &first = m_pieces[operandBegin];
            const Piece &last = m_pieces[pattern];
            if (first.begin < copied)
                continue; // inside an operand already rewritten (cannot happen: operands hold no LIKE)
            const QString operand = m_sql.mid(first.begin, m_pieces[k - 1].begin + m_pieces[k - 1].length - first.begin);
            const QString collate = QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
            out += QStringView(m_sql).mid(copied, first.begin - copied);
            out += u'(' + operand + QStringLiteral(" >= ") + Literal(prefix) + collate + QStringLiteral(" AND ") + operand
                + QStringLiteral(" < max(") + Literal(prefix + QChar(0xFFFF)) + collate + QStringLiteral(", ")
                + Literal(prefix + QString::fromUcs4(U"\U0010FFFF")) + QStringLiteral(") AND ")
                + m_sql.mid(first.begin, last.begin + last.length - first.begin) + u')';
            copied = last.begin + last.length;
        }
        if (copied == 0)
            return m_sql;
        out += QStringView(m_sql).mid(copied);
        return out;
    }

private:
    QStringView At(int k) const { return QStringView(m_sql).mid(m_pieces[k].begin, m_pieces[k].length); }
    bool IsWord(int k, QStringView word) const
    {
        return k >= 0 && k < static_cast<int>(m_pieces.size()) && m_pieces[k].kind == Kind::Word
            && At(k).compare(word, Qt::CaseInsensitive) == 0;
    }
    bool IsAnyWord(int k, std::initializer_list<QStringView> words) const
    {
        for (QStringView word : words)
            if (IsWord(k, word))
                return true;
        return false;
    }
    bool IsSymbol(int k, QStringView symbol) const
    {
        return k >= 0 && k < static_cast<int>(m_pieces.size()) && m_pieces[k].kind == Kind::Symbol && At(k) == symbol;
    }

    // The operand of the LIKE at k: a column, or a call of a function whose result is text;
    // it must start right after a token that begins an operand.
    bool Operand(int k, int *begin, bool *textResult) const
    {
        int j = k - 1;
        if (j < 0 || IsWord(j, u"NOT"))
            return false;
        if (IsSymbol(j, u")")) {
            int depth = 0;
            for (; j >= 0; --j) {
                if (IsSymbol(j, u")"))
                    ++depth;
                else if (IsSymbol(j, u"(") && --depth == 0)
                    break;
                else if (m_pieces[j].kind == Kind::Parameter || IsAnyWord(j, {u"SELECT", u"LIKE"}))
                    return false;
            }
            if (j < 1 || !IsAnyWord(j - 1, {u"replace", u"upper", u"lower"}))
                return false;
            *begin = j - 1;
            *textResult = true;
        } else {
            if (!IsNamePiece(j))
                return false;
            while (IsSymbol(j - 1, u".") && IsNamePiece(j - 2))
                j -= 2;
            *begin = j;
            *textResult = false;
        }
        return StartsOperand(*begin - 1);
    }

    bool IsNamePiece(int k) const
    {
        if (k < 0)
            return false;
        if (m_pieces[k].kind == Kind::Name)
            return true;
        return m_pieces[k].kind == Kind::Word
            && !IsAnyWord(k, {u"NULL", u"END", u"CASE", u"NOT", u"AND", u"OR", u"THEN", u"ELSE", u"WHEN", u"EXISTS",
                              u"SELECT", u"WHERE", u"ON", u"HAVING", u"COLLATE", u"ESCAPE", u"IS", u"IN", u"BETWEEN"});
    }

    bool StartsOperand(int k) const
    {
        if (k < 0)
            return true;
        if (IsSymbol(k, u"(") || IsSymbol(k, u","))
            return true;
        if (IsAnyWord(k, {u"WHERE", u"OR", u"ON", u"NOT", u"WHEN", u"THEN", u"ELSE", u"HAVING", u"SELECT"}))
            return true;
        if (!IsWord(k, u"AND"))
            return false;
        // "x BETWEEN a AND b LIKE ..." reads "(x BETWEEN a AND b) LIKE ...": that AND belongs
        // to a BETWEEN when one stands before it at the same depth, before any other AND.
        int depth = 0;
        for (int j = k - 1; j >= 0; --j) {
            if (IsSymbol(j, u")"))
                ++depth;
            else if (IsSymbol(j, u"(")) {
                if (depth-- == 0)
                    return true;
            } else if (depth == 0) {
                if (IsWord(j, u"BETWEEN"))
                    return false;
                if (IsAnyWord(j, {u"AND", u"OR", u"WHERE", u"ON", u"WHEN", u"THEN", u"ELSE", u"HAVING", u"SELECT"})
                    || IsSymbol(j, u","))
                    return true;
            }
        }
        return true;
    }

    // After the pattern: the end of the condition (nothing that would bind to the pattern or
    // the LIKE, as ESCAPE, COLLATE or an operator do).
    bool EndsCondition(int k) const
    {
        if (k >= static_cast<int>(m_pieces.size()))
            return true;
        if (IsSymbol(k, u")") || IsSymbol(k, u",") || IsSymbol(k, u";"))
            return true;
        return IsAnyWord(k, {u"AND", u"OR", u"THEN", u"WHEN", u"ELSE", u"END", u"ORDER", u"GROUP", u"HAVING", u"LIMIT",
                             u"UNION", u"EXCEPT", u"INTERSECT", u"AS", u"FROM", u"WHERE", u"WINDOW", u"JOIN", u"LEFT",
                             u"INNER", u"CROSS", u"NATURAL", u"FULL", u"RIGHT"});
    }

    static QString Unquoted(QStringView literal)
    {
        return literal.mid(1, literal.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    }

    static QString Literal(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

    // The pattern's characters before its first wildcard (%, _ or a [set]).
    static QString FixedPrefix(const QString &pattern)
    {
        qsizetype end = 0;
        while (end < pattern.size() && pattern[end] != u'%' && pattern[end] != u'_' && pattern[end] != u'[')
            ++end;
        // A prefix never ends inside a surrogate pair.
        if (end > 0 && pattern[end - 1].isHighSurrogate())
            --end;
        return pattern.left(end);
    }

    const QString &m_sql;
    std::vector<Piece> m_pieces;
};

} // namespace

namespace LikeRanges {

QString Rewrite(const QString &sql)
{
    if (!sql.contains(QLatin1String("LIKE"), Qt::CaseInsensitive))
        return sql;
    return Rewriter(sql).Run();
}

} // namespace LikeRanges
