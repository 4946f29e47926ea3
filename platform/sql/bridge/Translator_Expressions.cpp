/*
 * Rewrites T-SQL expressions, held as half-open ranges of token indexes, into SQLite text appended
 * to an output string. EmitExpr has PushUnits cut a range into units, then walks the segments
 * between boundaries and picks a form for each: a converting wrapper around a column or literal,
 * or the plain and additive form of EmitSegment. EmitUnit writes a single unit and recurses
 * through EmitExpr or EmitSelect for parentheses and CASE. The levels share the stack m_units and
 * the running height m_childHeight, so each level must restore both before it returns. The small
 * predicates only read units and tokens, and the token-level emitters and range helpers at the end
 * serve the expression code above them.
 */
#include "platform/sql/bridge/Translator.h"

#include "platform/sql/SqlError.h"

#include <algorithm>

namespace Bridge {

// Makes a double-quoted identifier, doubling the quotes inside it: a"b becomes "a""b". The
// argument must be the bare name, because quotes already around it would be doubled too.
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

// Splits [b, e) into operands, operators and boundaries at the top level, appended to
// the unit stack (nested expressions push above and pop back to where they began).
void Translator::PushUnits(int b, int e)
{
    // Units below base belong to enclosing expressions. Looking back at the previous unit is
    // allowed only while the stack is higher than base.
    const size_t base = m_units.size();
    int i = b;
    while (i < e) {
        // A unit starts at the blanks and comments in front of its first significant token, so
        // spacing survives emission. Code that wants the token itself therefore has to call
        // Skip(unit.begin, unit.end) first.
        const int start = i;
        i = Skip(i, e);
        // Only what trails the last token becomes a Trivia unit, so a level has at most one and it
        // is its last unit.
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
        } else if (IsWord(i, Kw::COLLATE)) {
            // COLLATE and its name form one Operand of two tokens. It follows the operand it
            // belongs to, which makes two operands in a row legal; HasCollate and the alias test
            // in EmitSegment rely on this shape.
            const int name = Skip(i + 1, e);
            stop = name < e ? name + 1 : e; // the operand's postfix, emitted with its name
        } else if (Kind(i) == TokenKind::Symbol) {
            // Additive symbols are kept apart from the tighter operators because EmitSegment
            // regroups a chain at them. Symbols outside both lists, such as = or a comma, are
            // boundaries and end a segment.
            const QStringView s = Text(i);
            kind = (s == u"+" || s == u"-" || s == u"&" || s == u"|" || s == u"^") ? UnitKind::Additive
                : (s == u"*" || s == u"/" || s == u"%" || s == u"~" || s == u".") ? UnitKind::Operator
                                                                                 : UnitKind::Boundary;
            if (s == u"*" && m_units.size() > base && m_units.back().kind != UnitKind::Operand)
                kind = UnitKind::Operand; // SELECT *, COUNT(*)
        } else if (Has(i, Reserved)) {
            // LEFT and RIGHT are reserved as join words but are also functions. LEFT(x, 2) becomes
            // one operand including its arguments, while the LEFT of LEFT JOIN remains a boundary.
            const int open = Skip(i + 1, e);
            const bool call = (IsWord(i, Kw::LEFT) || IsWord(i, Kw::RIGHT)) && open < e && IsSymbol(open, u"(");
            if (call)
                stop = GroupEnd(open);
            else
                kind = UnitKind::Boundary;
        } else if (IsName(i)) {
            stop = NameEnd(i, e);
            // A name followed by a parenthesis, even after blanks, is a call, and the whole
            // argument group joins the operand. The arguments are cut into units later, when
            // EmitUnit reaches them.
            const int open = Skip(stop, e);
            if (open < e && IsSymbol(open, u"("))
                stop = GroupEnd(open);
        }
        m_units.push_back({kind, start, stop});
        i = stop;
    }
}

// The index after a dotted name that starts at i: a.b.c, t.*, with blanks around dots.
int Translator::NameEnd(int i, int e) const
{
    // The last confirmed name part is remembered rather than the scan position, so blanks after
    // the name and a dot without a part behind it stay outside the result.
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

// Returns the index after the END paired with the CASE at i. The pairing is read from m_match,
// where a negative entry means no partner; an END at or beyond e counts as missing as well.
int Translator::CaseEnd(int i, int e) const
{
    const int end = m_match[static_cast<size_t>(i)];
    if (end < 0 || end >= e)
        Unsupported(QStringLiteral("CASE without END"), i);
    return end + 1;
}

// Translates the tokens [b, e) and appends the result. The units of this level are addressed by
// index, since nested calls push onto the same vector and may reallocate it.
void Translator::EmitExpr(int b, int e, QString &out)
{
    const size_t base = m_units.size();
    PushUnits(b, e);
    const size_t end = m_units.size();
    // The height of the tree SQLite builds: each AND and OR of this level, the operators
    // of the longest term between them, and the deepest nested expression.
    int logical = 0;
    // For a = 1 AND b + c * 2 > 0 there is one logical operator, and the terms hold one operator
    // (=) and three (+, *, >). That gives 1 + 3, plus 1 for the operand at the bottom: height 5
    // before nested expressions are added. A comma is not counted, because list items do not nest
    // in each other.
    int operators = 0;
    int longestTerm = 0;
    for (size_t u = base; u < end; ++u) {
        const Unit &unit = m_units[u];
        if (unit.kind == UnitKind::Operand || unit.kind == UnitKind::Trivia)
            continue;
        const int at = Skip(unit.begin, unit.end);
        if (IsWord(at, Kw::AND) || IsWord(at, Kw::OR)) {
            ++logical;
            operators = 0;
        } else if (!IsSymbol(at, u",")) {
            longestTerm = std::max(longestTerm, ++operators);
        }
    }
    // Tested before anything nested is emitted, so an oversized level is refused without
    // descending into it. The exact test, which includes the children, can only follow emission.
    if (logical + longestTerm >= MaxExpressionHeight)
        NestedTooDeeply(b);
    // Starting from zero lets the nested EmitExpr calls leave their greatest height here. The
    // outer value is merged back at the end with max, so siblings of height 3 and 5 count as 5 and
    // not 8.
    const int outerHeight = m_childHeight;
    m_childHeight = 0;
    size_t segment = base;
    // The loop runs one step past the last unit: u == end acts as a closing boundary, so the final
    // segment is emitted too. Only real boundaries are emitted after their segment.
    for (size_t u = base; u <= end; ++u) {
        if (u == end || m_units[u].kind == UnitKind::Boundary) {
            QString tables, column;
            bool real = false;
            if (ColumnAgainstNumber(base, segment, u, end, &tables, &column, &real)) {
                // The converting functions take the same leading arguments as orv_as_column, so
                // its opening is reused with the function name cut off: orv_as_column('t', 'c',
                // becomes orv_text_int('t', 'c', for whole numbers.
                const QString opening = (real ? QStringLiteral("orv_text_real(") : QStringLiteral("orv_text_int("))
                    + AsColumnOpening(tables, column).mid(QStringLiteral("orv_as_column(").size());
                for (size_t part = segment; part < u; ++part) {
                    const Unit unit = m_units[part];
                    if (unit.kind == UnitKind::Trivia) {
                        EmitUnit(unit, out);
                        continue;
                    }
                    // The blanks and comments go out first, so the wrapper opens directly at the
                    // column name and the spacing to the previous token stays.
                    const int name = Skip(unit.begin, unit.end);
                    EmitTrivia(unit.begin, name, out);
                    out += opening;
                    EmitUnit({unit.kind, name, unit.end}, out);
                    out += u')';
                }
            } else if (LiteralAgainstColumn(base, segment, u, end, &tables, &column)) {
                for (size_t part = segment; part < u; ++part) {
                    const Unit unit = m_units[part];
                    if (unit.kind == UnitKind::Trivia) {
                        EmitUnit(unit, out);
                        continue;
                    }
                    const int literal = Skip(unit.begin, unit.end);
                    EmitTrivia(unit.begin, literal, out);
                    out += AsColumnOpening(tables, column);
                    // The literal goes through EmitToken, which also drops the N of an N'...'
                    // literal.
                    EmitToken(literal, out);
                    out += u')';
                    EmitTrivia(literal + 1, unit.end, out);
                }
            } else {
                EmitSegment(segment, u, out);
            }
            if (u < end) {
                // The left operand of a comparison: the collation unless a column or an
                // explicit COLLATE decides.
                size_t comparison = u;
                // In x NOT IN (...) the left operand ends at NOT, not at IN, so the collation has
                // to be written here. A NOT that is not followed by IN or BETWEEN compares
                // nothing, and comparison = end switches the step off.
                if (IsWord(Skip(m_units[u].begin, m_units[u].end), Kw::NOT)) {
                    comparison = u + 1;
                    while (comparison < end && m_units[comparison].kind == UnitKind::Trivia)
                        ++comparison;
                    if (comparison == end || !IsInOrBetween(comparison))
                        comparison = end;
                }
                // The collation is appended before the boundary is written, so it attaches to the
                // left operand. SQLite lets an explicit COLLATE outrank a column's own collation,
                // which is why columns and operands that already carry one are left alone.
                if (segment < u && comparison < end && IsComparison(comparison) && !IsColumnSegment(segment, u)
                    && !HasCollate(segment, u)) {
                    // The right operand; a number on either side compares as a number.
                    size_t right = comparison + 1;
                    while (right < end && m_units[right].kind != UnitKind::Boundary)
                        ++right;
                    bool collate = !IsNumberSegment(comparison + 1, right);
                    const int at = Skip(m_units[comparison].begin, m_units[comparison].end);
                    // BETWEEN goes without a collation only when both bounds are numbers. With
                    // BETWEEN 1 AND 'b' the upper bound is text, so the collation is added.
                    if (IsWord(at, Kw::BETWEEN) && right < end && IsWord(Skip(m_units[right].begin, m_units[right].end), Kw::AND)) {
                        size_t upper = right + 1;
                        while (upper < end && m_units[upper].kind != UnitKind::Boundary)
                            ++upper;
                        collate = collate || !IsNumberSegment(right + 1, upper);
                    } else if (IsWord(at, Kw::IN)) {
                        // For IN only a list made up entirely of numbers avoids the collation; a
                        // subquery or one text item brings it in.
                        const int open = comparison + 1 < end ? Skip(m_units[comparison + 1].begin, m_units[comparison + 1].end) : e;
                        collate = !(open < e && IsSymbol(open, u"(") && IsNumberList(open + 1, GroupEnd(open) - 1));
                    } else if (collate) {
                        // A column or an explicit COLLATE on the right must be able to decide the
                        // comparison, and one written on the left would take precedence over it.
                        collate = !IsColumnSegment(comparison + 1, right) && !HasCollate(comparison + 1, right);
                    }
                    if (collate)
                        out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
                }
                if (IsWord(Skip(m_units[u].begin, m_units[u].end), Kw::IN)) {
                    // SQLite accepts an empty list after IN but T-SQL does not, so IN () and IN (
                    // ) raise the syntax error here instead of quietly matching nothing.
                    size_t list = u + 1;
                    while (list < end && m_units[list].kind == UnitKind::Trivia)
                        ++list;
                    const int open = list < end ? Skip(m_units[list].begin, m_units[list].end) : e;
                    if (open < e && IsSymbol(open, u"(") && Skip(open + 1, GroupEnd(open) - 1) == GroupEnd(open) - 1)
                        throw ESqlError(SqlErrors::SyntaxError, QStringLiteral("42000"), QStringLiteral("Incorrect syntax near ')'."), false);
                }
                EmitUnit(m_units[u], out);
            }
            segment = u + 1;
        }
    }
    // Pops this level's units; the enclosing level continues with its own indexes unchanged.
    m_units.resize(base);
    const int height = logical + longestTerm + 1 + m_childHeight;
    if (height > MaxExpressionHeight)
        NestedTooDeeply(b);
    m_childHeight = std::max(outerHeight, height);
}

// True for a range holding exactly one string literal whose first character other than a space is
// a digit: '2024-01-31' and N' 5' qualify, 'abc', '-5' and '' do not. Searching for the quote
// steps over the N prefix, and in a blank literal the scan stops at the closing quote, which is no
// digit.
bool Translator::IsConvertibleLiteral(int b, int e) const
{
    const int i = Skip(b, e);
    if (i == e || (Kind(i) != TokenKind::String && Kind(i) != TokenKind::NString) || Skip(i + 1, e) != e)
        return false;
    const QStringView text = Text(i);
    const qsizetype quote = text.indexOf(u'\'');
    for (qsizetype c = quote + 1; c < text.size(); ++c) {
        if (text[c] == u' ')
            continue;
        return text[c].isDigit();
    }
    return false;
}

// Builds the call up to the place of the value; the caller appends the value and the closing
// parenthesis. Both names become SQL string literals, so quotes in them are doubled: column a'b is
// passed as 'a''b'.
QString Translator::AsColumnOpening(const QString &tables, const QString &column)
{
    const auto literal = [](QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; };
    return QStringLiteral("orv_as_column(") + literal(tables) + QStringLiteral(", ") + literal(column) + QStringLiteral(", ");
}

// Finds the tables and the column name behind a segment that is a lone column reference. Several
// candidate tables are joined with commas. On false the outputs may already have been written and
// must not be used.
bool Translator::ColumnOfSegment(size_t b, size_t e, QString *tables, QString *column)
{
    if (!IsColumnSegment(b, e))
        return false;
    size_t unit = b;
    while (m_units[unit].kind == UnitKind::Trivia)
        ++unit;
    const int first = Skip(m_units[unit].begin, m_units[unit].end);
    const BridgeColumnType type = ColumnReference(first, TrimEnd(first, m_units[unit].end));
    *column = type.column;
    QStringList names = type.tables;
    // With no tables from ColumnReference, the target table of the statement stands in, and the
    // last part of the dotted name is the column: t.c gives c.
    if (names.isEmpty() && !m_statement.targetTable.isEmpty()) {
        // The WHERE of an UPDATE or DELETE: its table's column.
        *column = UnquotedName(TrimEnd(first, m_units[unit].end) - 1);
        names << m_statement.targetTable;
    }
    *tables = names.join(u',');
    return !names.isEmpty() && !column->isEmpty();
}

// Decides whether the segment [b, e) is a lone literal compared with a column, and names that
// column. Here base and end delimit the whole level, because the column lies in a neighbouring
// segment. The places tried are the left side of the preceding comparison, the tested value of a
// BETWEEN, and the right side of the following comparison.
bool Translator::LiteralAgainstColumn(size_t base, size_t b, size_t e, size_t end, QString *tables, QString *column)
{
    size_t literal = b;
    while (literal < e && m_units[literal].kind == UnitKind::Trivia)
        ++literal;
    if (literal == e || m_units[literal].kind != UnitKind::Operand || !IsConvertibleLiteral(m_units[literal].begin, m_units[literal].end))
        return false;
    for (size_t u = literal + 1; u < e; ++u)
        if (m_units[u].kind != UnitKind::Trivia)
            return false;
    // The start of the segment that ends at boundary `at`.
    const auto segmentBefore = [&](size_t at) {
        size_t start = at;
        while (start > base && m_units[start - 1].kind != UnitKind::Boundary)
            --start;
        return start;
    };
    const auto boundaryWord = [&](size_t at, Kw word) { return IsWord(Skip(m_units[at].begin, m_units[at].end), word); };
    if (b > base) {
        const size_t before = b - 1; // the boundary in front of the literal
        // This also serves the lower bound of BETWEEN, which IsComparison accepts. IN is excluded
        // because what follows it is a list or subquery, not one literal.
        if (IsComparison(before) && !boundaryWord(before, Kw::IN)
            && ColumnOfSegment(segmentBefore(before), before, tables, column))
            return true;
        if (boundaryWord(before, Kw::AND)) {
            // In c BETWEEN '1' AND '9' the units are numbered 0 to 4. For '9' the AND is unit 3,
            // the lower bound starts at unit 2, BETWEEN is unit 1, and the column is the segment
            // that ends there. An ordinary AND has no BETWEEN in front of its left segment and
            // fails the test.
            const size_t lower = segmentBefore(before);
            if (lower > base && boundaryWord(lower - 1, Kw::BETWEEN)
                && ColumnOfSegment(segmentBefore(lower - 1), lower - 1, tables, column))
                return true;
        }
    }
    if (e < end && IsComparison(e) && !IsInOrBetween(e)) {
        size_t right = e + 1;
        while (right < end && m_units[right].kind != UnitKind::Boundary)
            ++right;
        return ColumnOfSegment(e + 1, right, tables, column);
    }
    return false;
}

// The counterpart of LiteralAgainstColumn: the segment is a column and the other side consists of
// numbers. It sets *real when one of those numbers has a fraction or an exponent, and never clears
// it, so the caller must pass it in as false.
bool Translator::ColumnAgainstNumber(size_t base, size_t b, size_t e, size_t end, QString *tables, QString *column, bool *real)
{
    if (b == e || !IsColumnSegment(b, e))
        return false;
    const auto boundaryWord = [&](size_t at, Kw word) { return IsWord(Skip(m_units[at].begin, m_units[at].end), word); };
    const auto segmentEnd = [&](size_t from) {
        while (from < end && m_units[from].kind != UnitKind::Boundary)
            ++from;
        return from;
    };
    // The number literals the column meets, as tokens of [from, to).
    const auto numbers = [&](int from, int to) {
        for (int t = from; t < to; ++t)
            if (Kind(t) == TokenKind::Number) {
                // One such literal decides for the whole comparison: c IN (1, 2.5) uses the real
                // conversion for the column, c IN (1, 2) the integer one.
                const QStringView n = Text(t);
                *real = *real || n.contains(u'.') || n.contains(u'e') || n.contains(u'E');
            }
    };
    bool compared = false;
    if (e < end && IsComparison(e)) {
        const size_t right = segmentEnd(e + 1);
        if (boundaryWord(e, Kw::IN)) {
            size_t list = e + 1;
            while (list < end && m_units[list].kind == UnitKind::Trivia)
                ++list;
            const int open = list < end ? Skip(m_units[list].begin, m_units[list].end) : -1;
            if (open >= 0 && IsSymbol(open, u"(") && IsNumberList(open + 1, GroupEnd(open) - 1)) {
                numbers(open + 1, GroupEnd(open) - 1);
                compared = true;
            }
        } else if (boundaryWord(e, Kw::BETWEEN)) {
            // Without an AND after the lower bound there is no upper segment. The token range
            // handed to numbers() spans the AND too, which does no harm because only Number tokens
            // are examined.
            const size_t upper = right < end && boundaryWord(right, Kw::AND) ? segmentEnd(right + 1) : end;
            if (right < end && IsNumberSegment(e + 1, right) && upper <= end && IsNumberSegment(right + 1, upper)) {
                numbers(m_units[e + 1].begin, m_units[upper - 1].end);
                compared = true;
            }
        } else if (IsNumberSegment(e + 1, right)) {
            numbers(m_units[e + 1].begin, m_units[right - 1].end);
            compared = true;
        }
    }
    // The mirrored form, such as 5 < c, is tried only if the right side gave no match. Unit b - 1
    // is the comparison and the number's segment ends just before it.
    if (!compared && b > base && IsComparison(b - 1) && !IsInOrBetween(b - 1)) {
        size_t left = b - 1;
        while (left > base && m_units[left - 1].kind != UnitKind::Boundary)
            --left;
        if (left < b - 1 && IsNumberSegment(left, b - 1)) {
            numbers(m_units[left].begin, m_units[b - 2].end);
            compared = true;
        }
    }
    if (!compared)
        return false;
    // A numeric comparison alone is not enough: when no table or column name can be found for the
    // reference, the result is false and the column is emitted unwrapped.
    return ColumnOfSegment(b, e, tables, column);
}

bool Translator::IsInOrBetween(size_t u) const
{
    if (m_units[u].kind != UnitKind::Boundary)
        return false;
    const int at = Skip(m_units[u].begin, m_units[u].end);
    return IsWord(at, Kw::IN) || IsWord(at, Kw::BETWEEN);
}

// Counts IN and BETWEEN as well as the comparison symbols, so callers that need a single operand
// on the right must rule those two out with IsInOrBetween. Other words, LIKE among them, are not
// comparisons here and get neither a conversion nor a collation.
bool Translator::IsComparison(size_t u) const
{
    if (m_units[u].kind != UnitKind::Boundary)
        return false;
    const int at = Skip(m_units[u].begin, m_units[u].end);
    if (IsWord(at, Kw::IN) || IsWord(at, Kw::BETWEEN))
        return true;
    if (Kind(at) != TokenKind::Symbol)
        return false;
    const QStringView s = Text(at);
    if (s[0] != u'=' && s[0] != u'<' && s[0] != u'>' && s[0] != u'!')
        return false;
    return s == u"=" || s == u"<>" || s == u"!=" || s == u"<" || s == u">" || s == u"<=" || s == u">=" || s == u"!<"
        || s == u"!>";
}

// Requires exactly one unit besides trivia; found == e means none seen so far. A column with a
// COLLATE behind it has two units and is therefore no column segment.
bool Translator::IsColumnSegment(size_t b, size_t e) const
{
    size_t found = e;
    for (size_t u = b; u < e; ++u) {
        if (m_units[u].kind == UnitKind::Trivia)
            continue;
        if (found != e)
            return false;
        found = u;
    }
    return found != e && m_units[found].kind == UnitKind::Operand && IsColumnRange(m_units[found].begin, m_units[found].end);
}

// True when the range is one dotted name and nothing else. f(x) fails because the parenthesis is
// left over after the name, and t.* because it stands for several columns.
bool Translator::IsColumnRange(int b, int e) const
{
    const int i = Skip(b, e);
    if (i == e || !IsName(i) || IsWord(i, Kw::CURRENT_TIMESTAMP))
        return false;
    const int end = NameEnd(i, e);
    return Skip(end, e) == e && !IsSymbol(end - 1, u"*");
}

// Accepts one number with any signs in front, such as -5. Once the number is found a further + or
// - fails the test, so 5 - 3 is not a number segment.
bool Translator::IsNumberSegment(size_t b, size_t e) const
{
    size_t found = e;
    for (size_t u = b; u < e; ++u) {
        if (m_units[u].kind == UnitKind::Trivia || (found == e && m_units[u].kind == UnitKind::Additive))
            continue;
        if (found != e)
            return false;
        found = u;
    }
    if (found == e || m_units[found].kind != UnitKind::Operand)
        return false;
    const int at = Skip(m_units[found].begin, m_units[found].end);
    return Kind(at) == TokenKind::Number && Skip(at + 1, m_units[found].end) == m_units[found].end;
}

// Takes the tokens between the parentheses. Each number may have one sign; an empty list, a
// trailing comma, or an item that is anything but a number gives false.
bool Translator::IsNumberList(int b, int e) const
{
    for (int i = Skip(b, e); i < e; i = Skip(i + 1, e)) {
        const bool sign = IsSymbol(i, u"-") || IsSymbol(i, u"+");
        if (sign)
            i = Skip(i + 1, e);
        if (i == e || Kind(i) != TokenKind::Number)
            return false;
        i = Skip(i + 1, e);
        if (i == e)
            return true;
        if (!IsSymbol(i, u","))
            return false;
    }
    return false;
}

// Sees only the units of this level; a COLLATE inside parentheses or a call's arguments does not
// count.
bool Translator::HasCollate(size_t b, size_t e) const
{
    for (size_t u = b; u < e; ++u)
        if (m_units[u].kind == UnitKind::Operand && IsWord(Skip(m_units[u].begin, m_units[u].end), Kw::COLLATE))
            return true;
    return false;
}

// Maps the many T-SQL collation names onto two by searching for a part of the name:
// Latin1_General_CS_AS selects the case-sensitive collation, a name with _CI_AS the general one.
// Others, such as _CI_AI, are reported as unsupported rather than compared under different rules.
void Translator::EmitExplicitCollation(int collate, int e, QString &out) const
{
    const int name = Skip(collate + 1, e);
    const QString collation = name < e && IsName(name) ? UnquotedName(name) : QString();
    const auto says = [&](QLatin1String part) { return collation.contains(part, Qt::CaseInsensitive); };
    out += Text(collate);
    out += u' ';
    if (says(QLatin1String("_CI_AS")) || collation.compare(QLatin1String("DATABASE_DEFAULT"), Qt::CaseInsensitive) == 0)
        out += EmbeddedDatabase::CollationName;
    else if (says(QLatin1String("_CS_AS")))
        out += EmbeddedDatabase::CaseSensitiveCollationName;
    else
        Unsupported(QStringLiteral("the collation '%1'").arg(name < e ? Text(name) : QStringView()), collate);
}

// MIN and MAX of one argument and COUNT(DISTINCT x): a text argument that is not a
// column gets the collation, so the order and the duplicates are found under it.
bool Translator::EmitAggregate(int i, int open, QString &out)
{
    // A false result is returned before anything is written, because EmitUnit then passes the same
    // tokens to EmitCall. The name must be a bare word directly before the parenthesis; a dotted
    // or quoted name is no aggregate here.
    if (Skip(i + 1, open) != open || Kind(i) != TokenKind::Word
        || !(Equals(Text(i), u"MIN") || Equals(Text(i), u"MAX") || Equals(Text(i), u"COUNT")))
        return false;
    const int close = GroupEnd(open) - 1;
    int argument = Skip(open + 1, close);
    const bool distinct = argument < close && IsWord(argument, Kw::DISTINCT);
    if (argument < close && (distinct || IsWord(argument, Kw::ALL)))
        argument = Skip(argument + 1, close);
    if (argument == close || SplitTopLevel(argument, close, u",").size() != 1 || IsSymbol(argument, u"*")
        || IsColumnRange(argument, close) || FindTopLevel(argument, close, {Kw::COLLATE}) != close
        || (Equals(Text(i), u"COUNT") && !distinct))
        return false;
    out += Text(i);
    EmitTrivia(i + 1, open, out);
    out += u'(';
    // Emission starts right after the parenthesis, so DISTINCT or ALL is carried along. The range
    // ends at the last significant token, which puts COLLATE next to the argument and before any
    // trailing blanks or comments.
    EmitExpr(open + 1, TrimEnd(open + 1, close), out);
    out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
    EmitTrivia(TrimEnd(open + 1, close), close, out);
    out += u')';
    return true;
}

// A run of operands and arithmetic operators. When it holds a binary +, the run is
// rebuilt left to right: a + b becomes orv_add(a, b), which decides at run time
// between T-SQL's string concatenation and addition.
void Translator::EmitSegment(size_t b, size_t e, QString &out)
{
    const std::vector<Unit> &units = m_units; // indexed only: nested expressions may grow it
    bool hasPlus = false;
    for (size_t u = b; u < e && !hasPlus; ++u)
        hasPlus = IsBinaryAdditive(b, u) && IsSymbol(Skip(units[u].begin, units[u].end), u"+");
    if (!hasPlus) {
        // EmitMoneySteps gets the first try at a run without a binary +. When it has written the
        // run, the trailing trivia is still to be emitted here.
        if (EmitMoneySteps(b, e, out)) {
            if (units[e - 1].kind == UnitKind::Trivia)
                EmitUnit(units[e - 1], out);
            return;
        }
        for (size_t u = b; u < e; ++u)
            EmitUnit(units[u], out);
        return;
    }
    // Trailing trivia is set aside so that it ends up after the closing parentheses instead of
    // inside the last term.
    const bool trailingTrivia = units[e - 1].kind == UnitKind::Trivia;
    if (trailingTrivia)
        --e;
    // The terms and the operators between them; the result is built in one pass, the
    // openers of every step first, so a long chain costs linear time.
    std::vector<QString> terms(1);
    std::vector<QStringView> operators;
    bool operandBefore = false;
    // A name right after an operand is the column's alias written without AS
    // ("(a) + (b) NUMBER"): the chain ends before it.
    size_t aliasAt = e;
    for (size_t u = b; u < e; ++u) {
        const UnitKind kind = units[u].kind;
        if (kind == UnitKind::Operand && operandBefore) {
            const int first = Skip(units[u].begin, units[u].end);
            // Only a lone word counts as an alias. A COLLATE postfix is also an operand after an
            // operand, but it has two tokens and stays in its term.
            if (Kind(first) == TokenKind::Word && Skip(first + 1, units[u].end) == units[u].end) {
                aliasAt = u;
                while (aliasAt > b && units[aliasAt - 1].kind == UnitKind::Trivia)
                    --aliasAt;
                break;
            }
        }
        // An additive symbol without an operand before it is a sign and belongs to the term that
        // follows: a + -b has the terms a and -b.
        if (kind == UnitKind::Additive && operandBefore) {
            operators.push_back(Text(Skip(units[u].begin, units[u].end)));
            terms.emplace_back();
            operandBefore = false;
            continue;
        }
        if (kind != UnitKind::Trivia)
            operandBefore = kind == UnitKind::Operand;
        EmitUnit(units[u], terms.back());
    }
    // Every operator adds one nested call or parenthesis, so the chain length is limited just as
    // nesting is.
    if (operators.size() >= static_cast<size_t>(MaxNesting))
        NestedTooDeeply(units[b].begin);
    // The terms are trimmed below, so this blank keeps the result apart from a word in front of
    // it.
    out += u' ';
    // For a + b - c the openers run from the last operator to the first, giving (orv_add( and,
    // with the terms filled in, (orv_add(a, b) - c). The explicit parentheses also hold the
    // left-to-right order for & and |, which SQLite binds more loosely than + and -.
    for (size_t k = operators.size(); k-- > 0;)
        out += operators[k] == u"+" ? QStringLiteral("orv_add(") : QStringLiteral("(");
    out += QStringView(terms[0]).trimmed();
    for (size_t k = 0; k < operators.size(); ++k) {
        if (operators[k] == u"+") {
            out += QStringLiteral(", ");
        } else {
            out += u' ';
            out += operators[k];
            out += u' ';
        }
        out += QStringView(terms[k + 1]).trimmed();
        out += u')';
    }
    for (size_t u = aliasAt; u < e; ++u)
        EmitUnit(units[u], out);
    if (trailingTrivia)
        EmitUnit(units[e], out);
}

// An additive symbol is binary when the nearest unit before it, trivia aside, is an operand. At
// the start of the segment or after another operator it is a sign.
bool Translator::IsBinaryAdditive(size_t b, size_t u) const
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
void Translator::EmitUnit(const Unit unit, QString &out)
{
    const int i = Skip(unit.begin, unit.end);
    EmitTrivia(unit.begin, i, out);
    if (i == unit.end)
        return;
    if (IsSymbol(i, u"(")) {
        // A parenthesis that opens with SELECT is a subquery. Any other content, including the
        // list of an IN, is an expression whose commas are boundaries.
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
        // A simple CASE compares its value with each WHEN as = does.
        int when = i + 1;
        // Looks for this CASE's own first WHEN, jumping over groups and nested CASE expressions
        // whose WHENs are not its own. If nothing stands between CASE and that WHEN it is the
        // searched form, which has no value to collate.
        while (when < unit.end - 1 && !IsWord(when, Kw::WHEN))
            when = IsSymbol(when, u"(") ? GroupEnd(when) : IsWord(when, Kw::CASE) ? CaseEnd(when, unit.end) : when + 1;
        const int value = Skip(i + 1, when);
        if (value < when && !IsColumnRange(value, when) && FindTopLevel(value, when, {Kw::COLLATE}) == when) {
            EmitExpr(i + 1, TrimEnd(i + 1, when), out);
            out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
            // The remainder from WHEN up to END is emitted as a separate expression, so the
            // collation lands directly behind the compared value.
            EmitExpr(TrimEnd(i + 1, when), unit.end - 1, out);
        } else {
            EmitExpr(i + 1, unit.end - 1, out);
        }
        out += Text(unit.end - 1);
        return;
    }
    if (IsWord(i, Kw::COLLATE)) {
        EmitExplicitCollation(i, unit.end, out);
        return;
    }
    if (IsWord(i, Kw::CURRENT_TIMESTAMP) && unit.end == i + 1) {
        out += QStringLiteral("getdate()");
        return;
    }
    if (unit.kind == UnitKind::Operand && (IsName(i) || IsWord(i, Kw::LEFT) || IsWord(i, Kw::RIGHT))) {
        // LEFT and RIGHT reach this branch as operands only when PushUnits saw their parenthesis.
        // EmitAggregate is asked first, and EmitCall handles what it declines.
        const int open = Skip(NameEnd(i, unit.end), unit.end);
        if (open < unit.end && IsSymbol(open, u"(")) {
            if (!EmitAggregate(i, open, out))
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
void Translator::EmitName(int i, int e, QString &out) const
{
    std::vector<int> parts;
    for (int at = i; at < e; at = Skip(at + 1, e))
        if (!IsSymbol(at, u"."))
            parts.push_back(at);
    // dbo is dropped only in front of at least two more parts: dbo.t.c becomes t.c, while a
    // two-part dbo.t is written with both. After that at most three parts may remain.
    size_t first = 0;
    if (parts.size() >= 3 && Equals(UnquotedName(parts[0]), u"dbo"))
        first = 1;
    if (parts.size() - first > 3)
        Unsupported(QStringLiteral("a name qualified by a database or server (%1)").arg(UnquotedName(parts[0])), i);
    for (size_t p = first; p < parts.size(); ++p) {
        if (p > first)
            out += u'.';
        // A temporary table's "#" is no name character to SQLite.
        if (Kind(parts[p]) == TokenKind::QuotedName || Has(parts[p], SqliteKeyword) || Text(parts[p]).startsWith(u'#'))
            out += Quote(UnquotedName(parts[p]));
        else
            out += Text(parts[p]);
    }
}

// Generic translation of one token (names, literals, parameters, variables).
void Translator::EmitToken(int i, QString &out)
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
        // The length includes the 0x prefix, which does not change its parity. SQLite's X'...'
        // form needs whole bytes: 0x1F becomes X'1F', while 0x1F2 is rejected.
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
        // A variable with a known constant is written into the text as its value and takes no
        // parameter slot. Otherwise it must be declared, and its upper-cased name is the key for
        // all its uses.
        if (const auto constant = m_constants.constFind(t.toString().toUpper()); constant != m_constants.constEnd()) {
            out += constant.value();
            return;
        }
        if (!m_variables.contains(t.toString().toUpper()))
            UndeclaredVariable(i);
        out += u'?' + QString::number(ParameterIndex(t.toString().toUpper()));
        return;
    case TokenKind::SystemVariable:
        out += SystemFunction(i);
        return;
    case TokenKind::Symbol:
        // SQLite has no !< and !>; "not less than" is >=, and "not greater than" is <=.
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
        if (Has(i, SqliteKeyword))
            out += Quote(t);
        else
            out += t;
        return;
    case TokenKind::String:
    case TokenKind::Number:
        out += t;
        return;
    }
}

// Generic translation of a range (DDL): every token on its own, groups recursively.
void Translator::EmitGeneric(int b, int e, QString &out)
{
    for (int i = b; i < e; ++i) {
        // The dot must follow dbo immediately. Unlike EmitName, this removes the prefix from
        // two-part names too.
        if (IsName(i) && Equals(UnquotedName(i), u"dbo") && i + 1 < e && IsSymbol(i + 1, u".")) {
            ++i; // the dbo. prefix
            continue;
        }
        EmitToken(i, out);
    }
}

// Returns the 1-based number for SQLite's ?N form, adding a name at its first use. Repeated names
// share a number, so the uses a, b, a give ?1, ?2, ?1. The list's order is the binding order, so
// entries must not be moved or removed once a number has been written.
int Translator::ParameterIndex(QStringView name)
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
void Translator::EmitTrivia(int b, int e, QString &out) const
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
        // Tokens other than trivia are dropped without notice, so callers must pass ranges that
        // contain only blanks and comments.
        default:
            break;
        }
    }
}

// SQLite's comments do not nest: inner markers are broken up.
QString Translator::CommentBody(QStringView body)
{
    QString text = body.toString();
    if (text.contains(QStringLiteral("*/")) || text.contains(QStringLiteral("/*"))) {
        text.replace(QStringLiteral("*/"), QStringLiteral("* /"));
        text.replace(QStringLiteral("/*"), QStringLiteral("/ *"));
    }
    return text;
}

// The index after the last significant token of [b, e).
int Translator::TrimEnd(int b, int e) const
{
    // A range of nothing but trivia gives b, an empty range.
    while (e > b && m_tokens[e - 1].IsTrivia())
        --e;
    return e;
}

// The first of the words at the top level in [b, e), or e.
int Translator::FindTopLevel(int b, int e, std::initializer_list<Kw> words) const
{
    // Jumps over parentheses but not over CASE, so a word between CASE and END is found as well.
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

// Splits at separators outside parentheses and CASE expressions: a, f(b, c) gives two parts. The
// parts keep their surrounding blanks. There is always at least one, so an empty range yields one
// empty part and callers must check for content themselves.
std::vector<std::pair<int, int>> Translator::SplitTopLevel(int b, int e, QStringView separator) const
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
} // namespace Bridge
