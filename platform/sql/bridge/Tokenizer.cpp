#include "platform/sql/bridge/Tokenizer.h"

#include "platform/sql/SqlError.h"

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsWordStart(QChar c)
{
    const char16_t u = c.unicode();
    return IsAsciiLetter(u) || u == u'_' || (u >= 0x80 && c.isLetter());
}

bool IsWordPart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return IsAsciiLetter(u) || (u >= u'0' && u <= u'9') || u == u'_' || u == u'$' || u == u'#' || u == u'@';
    return c.isLetterOrNumber();
}

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\n' || u == u'\r' || u == u'\t' || (u >= 0x80 || u == u'\f' || u == u'\v' ? c.isSpace() : false);
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

[[noreturn]] void Fail(const char *what, int position)
{
    throw BridgeError(QStringLiteral("Incorrect syntax: %1 at position %2.")
                          .arg(QLatin1String(what))
                          .arg(position + 1));
}

class Scanner
{
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    std::vector<Token> Run()
    {
        std::vector<Token> tokens;
        tokens.reserve(m_text.size() / 3 + 4);
        while (m_pos < m_text.size()) {
            const int begin = m_pos;
            const TokenKind kind = Next();
            tokens.push_back(Token{kind, begin, m_pos - begin});
        }
        return tokens;
    }

private:
    QChar At(int i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    TokenKind Next()
    {
        const QChar c = m_text[m_pos];
        if (IsBlank(c)) {
            while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
                ++m_pos;
            return TokenKind::Whitespace;
        }
        if (c == u'-' && At(m_pos + 1) == u'-') {
            while (m_pos < m_text.size() && m_text[m_pos] != u'\n' && m_text[m_pos] != u'\r')
                ++m_pos;
            return TokenKind::LineComment;
        }
        if (c == u'/' && At(m_pos + 1) == u'*')
            return BlockComment();
        if ((c == u'N' || c == u'n') && At(m_pos + 1) == u'\'') {
            ++m_pos;
            Quoted(u'\'', "unterminated string");
            return TokenKind::NString;
        }
        if (c == u'\'') {
            Quoted(u'\'', "unterminated string");
            return TokenKind::String;
        }
        if (c == u'"') {
            Quoted(u'"', "unterminated quoted name");
            return TokenKind::QuotedName;
        }
        if (c == u'[') {
            Quoted(u']', "unterminated [name]");
            return TokenKind::QuotedName;
        }
        if (c == u'0' && (At(m_pos + 1) == u'x' || At(m_pos + 1) == u'X')) {
            m_pos += 2;
            while (IsHexDigit(At(m_pos)))
                ++m_pos;
            return TokenKind::Binary;
        }
        if (IsDigit(c) || (c == u'.' && IsDigit(At(m_pos + 1))))
            return Number();
        // A temporary table's name begins with "#" ("##" for a global one).
        const bool temporary = c == u'#' && (IsWordStart(At(m_pos + 1)) || (At(m_pos + 1) == u'#' && IsWordStart(At(m_pos + 2))));
        if (IsWordStart(c) || temporary) {
            while (m_pos < m_text.size() && IsWordPart(m_text[m_pos]))
                ++m_pos;
            return TokenKind::Word;
        }
        if (c == u'@') {
            const bool system = At(m_pos + 1) == u'@';
            const int nameStart = m_pos + (system ? 2 : 1);
            if (!IsWordStart(At(nameStart)))
                Fail("'@' without a name", m_pos);
            m_pos = nameStart;
            while (m_pos < m_text.size() && IsWordPart(m_text[m_pos]))
                ++m_pos;
            return system ? TokenKind::SystemVariable : TokenKind::Variable;
        }
        if (c == u':' && IsWordStart(At(m_pos + 1))) {
            ++m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
                ++m_pos;
            return TokenKind::Parameter;
        }
        return Symbol();
    }

    TokenKind BlockComment()
    {
        const int begin = m_pos;
        int depth = 0;
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == u'/' && At(m_pos + 1) == u'*') {
                ++depth;
                m_pos += 2;
            } else if (m_text[m_pos] == u'*' && At(m_pos + 1) == u'/') {
                m_pos += 2;
                if (--depth == 0)
                    return TokenKind::BlockComment;
            } else {
                ++m_pos;
            }
        }
        Fail("unterminated comment", begin);
    }

    // A literal or name closed by `close`, where a doubled `close` stands for itself.
    void Quoted(char16_t close, const char *error)
    {
        const int begin = m_pos;
        ++m_pos;
        while (true) {
            if (m_pos >= m_text.size())
                Fail(error, begin);
            if (m_text[m_pos] == close) {
                if (At(m_pos + 1) == close) {
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return;
            }
            ++m_pos;
        }
    }

    TokenKind Number()
    {
        while (IsDigit(At(m_pos)))
            ++m_pos;
        if (At(m_pos) == u'.') {
            ++m_pos;
            while (IsDigit(At(m_pos)))
                ++m_pos;
        }
        if ((At(m_pos) == u'e' || At(m_pos) == u'E')
            && (IsDigit(At(m_pos + 1))
                || ((At(m_pos + 1) == u'+' || At(m_pos + 1) == u'-') && IsDigit(At(m_pos + 2))))) {
            m_pos += 2;
            while (IsDigit(At(m_pos)))
                ++m_pos;
        }
        if (IsWordStart(At(m_pos)))
            Fail("a number runs into a name", m_pos);
        return TokenKind::Number;
    }

    TokenKind Symbol()
    {
        const QChar c = m_text[m_pos];
        const QChar n = At(m_pos + 1);
        if ((c == u'<' && (n == u'>' || n == u'=')) || (c == u'>' && n == u'=')
            || (c == u'!' && (n == u'=' || n == u'<' || n == u'>'))) {
            m_pos += 2;
            return TokenKind::Symbol;
        }
        static const QStringView singles = u"(),.;+-*/%=<>&|^~";
        if (!singles.contains(c))
            Fail("unexpected character", m_pos);
        ++m_pos;
        return TokenKind::Symbol;
    }

    QStringView m_text;
    int m_pos = 0;
};

} // namespace

std::vector<Token> Tokenize(QStringView text)
{
    // SQLite reads a statement's text only up to a NUL character, so one inside a literal
    // or a comment would cut the statement short.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        throw BridgeError(QStringLiteral("The embedded database does not support a NUL character in a statement's text "
                                         "(at position %1); pass the value as a parameter.")
                              .arg(nul + 1));
    return Scanner(text).Run();
}
