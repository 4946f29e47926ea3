/*
 * Works out the SQL Server type of an expression straight from its tokens and uses it to translate
 * TOP, AVG and money arithmetic into SQL for the embedded database. TypeOf splits an expression
 * into operands, TypeOfOperand and TypeOfCall type each one, and ArithmeticType folds the results
 * pairwise; an empty type means that it cannot be told. A column has no type here: ColumnReference
 * returns its name and candidate tables instead, found through the FROM clauses that ScanSources
 * reads once per scope. For TOP, ScanTop has to run first, since TopLimit builds the LIMIT from
 * what it stored and from the query text already emitted.
 */
#include "platform/sql/bridge/Translator.h"

#include "platform/sql/SqlError.h"

#include <algorithm>
#include <limits>

namespace EmbeddedDatabase {

namespace {

// A type name split into its lower-case base and its arguments: "decimal(10,2)".
struct TypeName {
    QString base;
    QList<int> arguments;
    // Set for "varchar(max)". The word is also appended to the arguments as 0, so test this flag
    // before reading a length.
    bool max = false;
};

// Splits at the first parenthesis: "Decimal(10, 2)" gives base "decimal" and arguments 10 and 2,
// and "int" gives no arguments. Without a closing parenthesis the rest of the text is taken as
// arguments. An argument that is not a number becomes 0.
TypeName ParseTypeName(QStringView type)
{
    TypeName name;
    const qsizetype open = type.indexOf(u'(');
    name.base = (open < 0 ? type : type.left(open)).trimmed().toString().toLower();
    if (open >= 0) {
        const qsizetype close = type.indexOf(u')', open);
        for (QStringView argument : type.mid(open + 1, close < 0 ? -1 : close - open - 1).split(u',')) {
            if (argument.trimmed().compare(u"max", Qt::CaseInsensitive) == 0)
                name.max = true;
            name.arguments << argument.trimmed().toInt();
        }
    }
    return name;
}

// The comparison is case-sensitive, which works because ParseTypeName has already lowered the
// base.
bool BaseIs(const QString &base, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names)
        if (base == QStringView(name))
            return true;
    return false;
}

} // namespace

// The result type of SUM or AVG over an argument type. Empty means the type cannot be aggregated,
// as for bit, dates and texts; EmitAverage turns that into SQL Server's error 8117.
QString AggregateType(QStringView aggregate, QStringView argumentType)
{
    const TypeName type = ParseTypeName(argumentType);
    const bool average = aggregate.compare(u"AVG", Qt::CaseInsensitive) == 0;
    if (BaseIs(type.base, {u"tinyint", u"smallint", u"int", u"integer"}))
        return QStringLiteral("int");
    if (type.base == u"bigint")
        return QStringLiteral("bigint");
    if (BaseIs(type.base, {u"money", u"smallmoney"}))
        return QStringLiteral("money");
    if (BaseIs(type.base, {u"float", u"real", u"double"}))
        return QStringLiteral("float");
    if (BaseIs(type.base, {u"decimal", u"numeric"})) {
        const int scale = type.arguments.value(1, 0);
        // An average needs room for its fraction, so its scale is at least 6: AVG over
        // decimal(10,2) is decimal(38,6) while SUM over it is decimal(38,2). A larger scale is
        // kept, so AVG over decimal(10,8) is decimal(38,8).
        return QStringLiteral("decimal(38,%1)").arg(average ? std::max(scale, 6) : scale);
    }
    return {};
}

} // namespace EmbeddedDatabase

namespace Bridge {

namespace {

using EmbeddedDatabase::ParseTypeName;
using EmbeddedDatabase::TypeName;

// Only the type is filled in. The column, tables and aggregate stay at their defaults, which is
// how callers tell a known type from a column still to be looked up.
BridgeColumnType Known(const QString &type)
{
    BridgeColumnType known;
    known.type = type;
    return known;
}

// The rank of a type in SQL Server's data type precedence (higher wins), -1 for a type
// outside the numbers, dates and texts.
int Precedence(const QString &base)
{
    // The position is the rank, and the callers compare ranks as bands: texts are 0 to 5, exact
    // numbers run from bit at 6 to decimal at 13, then come real and float, and dates start at 16.
    // A new name has to go inside its band, or IsText, IsExactNumber and the date test in
    // ArithmeticType will misplace it.
    static const char16_t *const order[] = {u"char",     u"varchar",  u"nchar",      u"nvarchar", u"text",
                                             u"ntext",    u"bit",      u"tinyint",    u"smallint", u"int",
                                             u"bigint",   u"smallmoney", u"money",    u"decimal",  u"real",
                                             u"float",    u"date",     u"smalldatetime", u"datetime"};
    // The synonyms share the rank of their main name, so numeric and decimal tie and so do integer
    // and int.
    const QString name = base == u"numeric" ? QStringLiteral("decimal") : base == u"integer" ? QStringLiteral("int") : base;
    for (size_t r = 0; r < std::size(order); ++r)
        if (name == QStringView(order[r]))
            return static_cast<int>(r);
    return -1;
}

bool IsText(const QString &base)
{
    // The lower bound matters: an unknown type has rank -1 and would otherwise count as a text.
    return Precedence(base) >= 0 && Precedence(base) <= Precedence(QStringLiteral("ntext"));
}

bool IsExactNumber(const QString &base)
{
    return Precedence(base) >= Precedence(QStringLiteral("bit")) && Precedence(base) <= Precedence(QStringLiteral("decimal"));
}

// The precision and scale an exact number takes in decimal arithmetic.
std::pair<int, int> DecimalOf(const TypeName &type)
{
    // A decimal without arguments counts as decimal(18,0), and one with only a precision has scale
    // 0.
    if (type.base == u"decimal" || type.base == u"numeric")
        return {type.arguments.value(0, 18), type.arguments.value(1, 0)};
    // The types below carry no arguments, so each gets the digits that hold its range: money
    // becomes decimal(19,4) and int becomes decimal(10,0).
    if (type.base == u"money")
        return {19, 4};
    if (type.base == u"smallmoney")
        return {10, 4};
    if (type.base == u"bigint")
        return {19, 0};
    if (type.base == u"int" || type.base == u"integer")
        return {10, 0};
    if (type.base == u"smallint")
        return {5, 0};
    if (type.base == u"tinyint")
        return {3, 0};
    return {1, 0}; // bit
}

// The type of a op b for two known types, as SQL Server types arithmetic; empty where
// the bridge does not tell it.
QString ArithmeticType(const QString &left, QChar op, const QString &right)
{
    const TypeName a = ParseTypeName(left);
    const TypeName b = ParseTypeName(right);
    // Plus on two texts is concatenation and has to be handled before the numeric rules, which
    // reject texts.
    if (op == u'+' && IsText(a.base) && IsText(b.base)) {
        // One national operand makes the result national. Both bases are texts here, so the
        // leading n cannot come from numeric.
        const bool wide = a.base.startsWith(u'n') || b.base.startsWith(u'n');
        // This comes before the lengths are added because a max type carries the argument 0, which
        // would give a wrong size.
        if (a.max || b.max || a.base.endsWith(QStringLiteral("text")) || b.base.endsWith(QStringLiteral("text")))
            return wide ? QStringLiteral("nvarchar(max)") : QStringLiteral("varchar(max)");
        // The lengths add up to the limit of the result: varchar(10) + nvarchar(5) is
        // nvarchar(15), and varchar(5000) + varchar(5000) stays at varchar(8000). A text without a
        // length counts as 1.
        const int size = std::min(a.arguments.value(0, 1) + b.arguments.value(0, 1), wide ? 4000 : 8000);
        return QStringLiteral("%1(%2)").arg(wide ? u"nvarchar" : u"varchar").arg(size);
    }
    const int pa = Precedence(a.base);
    const int pb = Precedence(b.base);
    // Rejects a text mixed with a number as well as unknown types, whose rank of -1 also lies
    // below bit.
    if (pa < Precedence(QStringLiteral("bit")) || pb < Precedence(QStringLiteral("bit")))
        return {};
    const int dates = Precedence(QStringLiteral("date"));
    // Exactly one side may be a date, and only for plus and minus. Two dates, or a date multiplied
    // by something, have no type here.
    if (pa >= dates || pb >= dates) {
        // A date plus or minus a number of days keeps the date's type.
        if ((op == u'+' || op == u'-') && (pa >= dates) != (pb >= dates))
            return pa >= dates ? left : right;
        return {};
    }
    // With dates out of the way, a rank of real or above can only be real or float, and either one
    // makes the result float.
    if (pa >= Precedence(QStringLiteral("real")) || pb >= Precedence(QStringLiteral("real")))
        return QStringLiteral("float");
    const bool decimals = a.base == u"decimal" || a.base == u"numeric" || b.base == u"decimal" || b.base == u"numeric";
    if (!decimals) {
        // Among integers, bit and money the higher rank wins: int * bigint is bigint and money /
        // int is money, which EmitMoneySteps relies on. Two bits give int.
        const QString &higher = pa >= pb ? a.base : b.base;
        return higher == u"bit" ? QStringLiteral("int") : higher;
    }
    if (!IsExactNumber(a.base) || !IsExactNumber(b.base))
        return {};
    // An integer or money operand is first widened to its decimal form, so int + decimal(10,2) is
    // worked out as decimal(10,0) + decimal(10,2).
    const auto [p1, s1] = DecimalOf(a);
    const auto [p2, s2] = DecimalOf(b);
    int precision = 0, scale = 0;
    switch (op.unicode()) {
    case u'+':
    case u'-':
        // The larger fraction and the larger whole part are kept, plus one digit for the carry:
        // decimal(10,2) + decimal(5,4) has scale 4 and precision 4 + 8 + 1, so decimal(13,4).
        scale = std::max(s1, s2);
        precision = scale + std::max(p1 - s1, p2 - s2) + 1;
        break;
    case u'*':
        // decimal(10,2) * decimal(5,4) is decimal(16,6).
        scale = s1 + s2;
        precision = p1 + p2 + 1;
        break;
    case u'/':
        // The quotient keeps at least 6 decimals: decimal(10,2) / decimal(5,4) has scale 2 + 5 + 1
        // = 8 and precision 10 - 2 + 4 + 8 = 20, so decimal(20,8).
        scale = std::max(6, s1 + p2 + 1);
        precision = p1 - s1 + s2 + scale;
        break;
    default:
        // What is left is the remainder, which is never larger than either operand, so the smaller
        // whole part is enough: decimal(10,2) % decimal(5,4) is decimal(5,4).
        scale = std::max(s1, s2);
        precision = std::min(p1 - s1, p2 - s2) + scale;
        break;
    }
    // Digits over 38 are taken from the fraction, but not below 6 decimals, or below the scale
    // itself if that is smaller. Precision 49 with scale 12 would leave 1 decimal and so becomes
    // decimal(38,6); precision 40 with scale 12 becomes decimal(38,10).
    if (precision > 38) {
        scale = std::max(std::min(scale, 6), scale - (precision - 38));
        precision = 38;
    }
    return QStringLiteral("decimal(%1,%2)").arg(precision).arg(scale);
}

// The type of a CASE or COALESCE of known types: the highest in precedence.
QString HighestType(const std::vector<QString> &types)
{
    QString highest;
    int rank = -1;
    // The longest text length seen so far. It becomes -1 at the first max type and stays there.
    int textSize = 0;
    for (const QString &type : types) {
        const TypeName name = ParseTypeName(type);
        const int r = Precedence(name.base);
        // One type that cannot be ranked makes the whole result unknown.
        if (r < 0)
            return {};
        if (IsText(name.base))
            textSize = name.max ? -1 : textSize < 0 ? textSize : std::max(textSize, name.arguments.value(0, 1));
        if (r > rank) {
            rank = r;
            highest = type;
        }
    }
    const TypeName name = ParseTypeName(highest);
    // The winning text type takes the longest length of all the texts, not its own: varchar(10)
    // with nvarchar(4) gives nvarchar(10). The types text and ntext take no length and are
    // returned unchanged, as is a number or date that outranks the texts.
    if (IsText(name.base) && !name.base.endsWith(QStringLiteral("text")))
        return textSize < 0 ? name.base + QStringLiteral("(max)") : QStringLiteral("%1(%2)").arg(name.base).arg(textSize);
    return highest;
}

QString SqlLiteral(const QString &text)
{
    QString literal = text;
    // A quote inside the text is doubled so that it does not end the literal: it's becomes
    // 'it''s'.
    literal.replace(u'\'', QStringLiteral("''"));
    return u'\'' + literal + u'\'';
}

} // namespace

// ---- TOP --------------------------------------------------------------------------

int Translator::ScanTop(int i, int e, Top &top)
{
    // i is the TOP token, and the return value is the index just after the clause, where the
    // select list goes on. The count is stored as SQL text, ready to be placed into the LIMIT.
    top.at = i;
    int at = Skip(i + 1, e);
    // Remembers the token that decides whether the count is a literal. It moves to the number
    // inside TOP (10), but stays on the parenthesis for TOP (@n + 1), so later tests of its kind
    // treat TOP 10 and TOP (10) alike.
    int count = at;
    if (at < e && Kind(at) == TokenKind::Number) {
        top.count = Text(at).toString();
        ++at;
    } else if (at < e && IsSymbol(at, u"(")) {
        const int inner = Skip(at + 1, GroupEnd(at) - 1);
        if (Kind(inner) == TokenKind::Number && Skip(inner + 1, GroupEnd(at) - 1) == GroupEnd(at) - 1)
            count = inner;
        EmitExpr(at + 1, GroupEnd(at) - 1, top.count);
        top.count = top.count.trimmed();
        at = GroupEnd(at);
    }
    // Reached with an empty count when neither a number nor a parenthesis follows TOP, or when the
    // parentheses are empty.
    if (top.count.isEmpty())
        Unsupported(QStringLiteral("this form of TOP"), at);
    int after = Skip(at, e);
    if (after < e && IsWord(after, Kw::PERCENT)) {
        top.percent = true;
        if (Kind(count) == TokenKind::Number) {
            // A literal out of range is refused before it runs, as SQL Server refuses it.
            bool ok = false;
            const double value = Text(count).toString().toDouble(&ok);
            if (!ok || value < 0 || value > 100)
                throw ESqlError(1031, QStringLiteral("42000"), QStringLiteral("Percent values must be between 0 and 100."), false);
        } else {
            // The value of an expression is not known during translation, so the range test above
            // cannot be made here and the count is passed through a function of the embedded
            // database instead.
            top.count = QStringLiteral("orv_top_percent(%1)").arg(top.count);
        }
        at = after + 1;
        after = Skip(at, e);
    } else if (Kind(count) != TokenKind::Number) {
        top.count = QStringLiteral("orv_top_rows(%1)").arg(top.count);
    }
    if (after < e && IsWord(after, Kw::WITH)) {
        const int ties = Skip(after + 1, e);
        // Directly after TOP, WITH can only introduce TIES; other words are refused.
        if (ties == e || !Equals(Text(ties), u"TIES"))
            Unsupported(QStringLiteral("TOP ... WITH"), after);
        top.withTies = true;
        at = ties + 1;
    }
    return at;
}

QString Translator::TopLimit(const Top &top, const QString &out, qsizetype start, qsizetype fromAt, qsizetype orderAt,
                             int listBegin, int listEnd, int orderBegin, int orderEnd)
{
    // Works on text already written to out: the query begins at start, its FROM at fromAt and its
    // ORDER BY at orderAt. The pieces are copied into subqueries, so these offsets must still
    // match out when this is called.
    QString count = top.count;
    if (top.percent) {
        // The rows of the query, times n / 100, rounded up.
        count = QStringLiteral("(SELECT CAST(orv_share AS INTEGER) + (orv_share > CAST(orv_share AS INTEGER)) FROM "
                               "(SELECT %1 * COUNT(*) / 100.0 AS orv_share FROM (%2)))")
                    .arg(count, QStringView(out).mid(start, orderAt - start));
    }
    if (!top.withTies)
        return QStringLiteral(" LIMIT ") + count;
    // Without an order there are no ties to speak of, so this is refused with SQL Server's own
    // error.
    if (orderBegin == orderEnd)
        throw ESqlError(1062, QStringLiteral("42000"),
                        QStringLiteral("The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."),
                        false);
    // The rows ranked at most n by the ORDER BY keys: n and the rows tied with the n-th.
    // The keys are ranked over the same FROM ... HAVING; a key that names a column of the
    // select list by its alias or position stands for that column's expression.
    const std::vector<SelectItem> items = SelectItems(listBegin, listEnd);
    // An alias may be written as a string literal or as a name, and both forms have to compare
    // equal to the key.
    const auto aliasName = [this](int alias) {
        return Kind(alias) == TokenKind::String ? LiteralValue(alias) : UnquotedName(alias);
    };
    QString keys = QStringLiteral("ORDER BY");
    // The first token of the range is taken to be BY, and the keys start right after it.
    const int by = Skip(orderBegin, orderEnd);
    bool first = true;
    for (const auto &[kb, ke] : SplitTopLevel(by + 1, orderEnd, u",")) {
        if (!first)
            keys += u',';
        first = false;
        const int key = Skip(kb, ke);
        int rest = key < ke ? Skip(key + 1, ke) : ke;
        // A key can stand for a select-list column only if it is a single token with at most ASC
        // or DESC after it. In "price + 1" the rest is more than a direction, so the key is
        // emitted as an expression.
        const bool onlyDirection = rest == ke || (IsAny(rest, {Kw::ASC, Kw::DESC}) && Skip(rest + 1, ke) == ke);
        const SelectItem *column = nullptr;
        if (key < ke && onlyDirection && Kind(key) == TokenKind::Number) {
            const int position = Text(key).toInt();
            // A star covers an unknown number of columns, so positions at or after it cannot be
            // counted. With SELECT a, *, b the key 1 is accepted, while 2 and 3 are refused.
            for (size_t p = 0; p < items.size() && static_cast<int>(p) < position; ++p)
                if (items[p].star)
                    Unsupported(QStringLiteral("TOP ... WITH TIES ordered by the position of a column of *"), key);
            // The subscript below relies on Unsupported not returning for a position outside the
            // list.
            if (position < 1 || position > static_cast<int>(items.size()))
                Unsupported(QStringLiteral("ORDER BY position %1").arg(position), key);
            column = &items[static_cast<size_t>(position - 1)];
        } else if (key < ke && onlyDirection && (Kind(key) == TokenKind::Word || Kind(key) == TokenKind::QuotedName)) {
            for (const SelectItem &item : items)
                if (!item.star && item.alias >= 0 && Equals(aliasName(item.alias), UnquotedName(key)))
                    column = &item;
        }
        if (column) {
            keys += u' ';
            // The ranking subquery selects nothing but the rank, so aliases and positions of the
            // outer list mean nothing in it. The expression is written in their place, followed by
            // the direction that came after the key.
            EmitExpr(column->begin, column->end, keys);
            EmitExpr(key + 1, ke, keys);
        } else {
            EmitExpr(kb, ke, keys);
        }
    }
    // RANK leaves gaps after ties, which makes the count come out right: for keys 10, 20, 20, 30
    // the ranks are 1, 2, 2, 4, so TOP 2 counts 3 rows and becomes LIMIT 3. DENSE_RANK would let
    // in further rows when ties come earlier.
    return QStringLiteral(" LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER (%1) AS orv_rank %2) WHERE orv_rank <= %3)")
        .arg(keys, QStringView(out).mid(fromAt, orderAt - fromAt), count);
}

// ---- select list and sources ---------------------------------------------------------

std::vector<Translator::SelectItem> Translator::SelectItems(int b, int e) const
{
    std::vector<SelectItem> items;
    for (const auto &[ib, ie] : SplitTopLevel(b, e, u",")) {
        SelectItem item{Skip(ib, ie), TrimEnd(ib, ie), -1, false};
        // An empty item is still stored, so that an item's index stays equal to its position in
        // the list.
        if (item.begin >= item.end) {
            items.push_back(item);
            continue;
        }
        const int last = item.end - 1;
        // The last token before the final one that is not trivia. It may end up before item.begin
        // when the item is a single token, hence the range tests below.
        int previous = last - 1;
        while (previous >= item.begin && m_tokens[previous].IsTrivia())
            --previous;
        const int equals = Skip(item.begin + 1, item.end);
        // Accepts "*" and "t.*".
        if (IsSymbol(last, u"*") && (previous < item.begin || IsSymbol(previous, u"."))) {
            item.star = true;
        } else if (equals < item.end && IsSymbol(equals, u"=")
                   && (Kind(item.begin) == TokenKind::String || IsName(item.begin))) {
            item.alias = item.begin;
            // For "total = a + b" the alias is the first token and the expression starts after the
            // equals sign.
            item.begin = Skip(equals + 1, item.end);
        } else if (previous >= item.begin && IsWord(previous, Kw::AS)
                   && (IsName(last) || Kind(last) == TokenKind::String)) {
            item.alias = last;
            item.end = TrimEnd(item.begin, previous);
        } else if (previous >= item.begin && IsName(last)
                   && (IsSymbol(previous, u")") || IsName(previous) || IsWord(previous, Kw::END)
                       || Kind(previous) == TokenKind::Number || Kind(previous) == TokenKind::String
                       || Kind(previous) == TokenKind::NString || Kind(previous) == TokenKind::Parameter
                       || Kind(previous) == TokenKind::SystemVariable)) {
            // An alias without AS counts only if the token before it can end an expression. In "a
            // + b total" the name b comes before total, so total is the alias; in "a + b" the plus
            // sign comes before b, and in "t.price" the dot comes before price, so neither has
            // one.
            item.alias = last;
            item.end = previous + 1;
        }
        items.push_back(item);
    }
    return items;
}

std::vector<Translator::Source> Translator::ScanSources(int b, int e) const
{
    // Source expects a table, AfterSource accepts an alias for the table just read, and Condition
    // ignores names until a comma, JOIN or APPLY opens the next source. Without it, the columns of
    // an ON condition would be read as tables.
    enum class State { Source, AfterSource, Condition };
    std::vector<Source> sources;
    State state = State::Source;
    for (int i = Skip(b, e); i < e; i = Skip(i, e)) {
        if (IsAny(i, {Kw::WHERE, Kw::GROUP, Kw::HAVING, Kw::ORDER, Kw::UNION, Kw::EXCEPT, Kw::INTERSECT, Kw::OPTION,
                      Kw::INTO, Kw::FOR}))
            break; // the end of FROM
        if (IsSymbol(i, u",")) {
            state = State::Source;
            ++i;
        } else if (Has(i, JoinWord) || IsWord(i, Kw::APPLY)) {
            // Words such as INNER or LEFT are stepped over. Only JOIN or APPLY itself is followed
            // by a source.
            if (IsWord(i, Kw::JOIN) || IsWord(i, Kw::APPLY))
                state = State::Source;
            ++i;
        } else if (IsWord(i, Kw::ON)) {
            state = State::Condition;
            ++i;
        } else if (IsSymbol(i, u"(")) {
            if (state == State::Source) {
                const int inner = Skip(i + 1, GroupEnd(i) - 1);
                if (inner < GroupEnd(i) - 1 && IsWord(inner, Kw::SELECT)) {
                    // A derived table is stored with an empty table name and gets its alias from
                    // the token after it. ColumnReference needs the entry to see that the alias
                    // exists but leads to no table.
                    sources.push_back({});
                } else {
                    // Parentheses around a join rather than a SELECT hold ordinary sources, which
                    // are added in order.
                    const std::vector<Source> nested = ScanSources(i + 1, GroupEnd(i) - 1);
                    sources.insert(sources.end(), nested.begin(), nested.end());
                }
                state = State::AfterSource;
            }
            // The group is passed over as a whole, so commas and keywords inside a subquery, a
            // condition or a hint do not change the state.
            i = GroupEnd(i);
        } else if (state == State::Source && IsName(i)) {
            const int end = NameEnd(i, e);
            const QString table = UnquotedName(end - 1);
            // Only the last part of a qualified name is kept, and it serves as the alias until one
            // is read: "dbo.Orders o" is first stored as Orders, Orders and then becomes Orders
            // with alias o.
            sources.push_back({table, table});
            state = State::AfterSource;
            i = end;
        } else if (state == State::AfterSource && (IsName(i) || Kind(i) == TokenKind::String) && !sources.empty()) {
            sources.back().alias = Kind(i) == TokenKind::String ? LiteralValue(i) : UnquotedName(i);
            ++i;
        } else {
            ++i;
        }
    }
    return sources;
}

const std::vector<Translator::Source> &Translator::SourcesOf(Scope &scope) const
{
    // Scanned on first use and kept in the scope, so from and end have to be set before the first
    // call, and later changes to them have no effect on the list.
    if (!scope.scanned) {
        scope.sources = ScanSources(scope.from, scope.end);
        scope.scanned = true;
    }
    return scope.sources;
}

// ---- types ------------------------------------------------------------------------

BridgeColumnType Translator::TypeOf(int b, int e, bool columns)
{
    b = Skip(b, e);
    e = TrimEnd(b, e);
    BridgeColumnType result;
    QChar op;
    bool first = true;
    for (int i = b; i < e;) {
        // Leading signs belong to the operand, so that the minus of -5 is not taken for a
        // subtraction.
        const int operand = i;
        while (i < e && (IsSymbol(i, u"-") || IsSymbol(i, u"+") || m_tokens[i].IsTrivia()))
            ++i;
        if (i == e)
            return {};
        int stop = i + 1;
        if (IsSymbol(i, u"(")) {
            stop = GroupEnd(i);
        } else if (IsWord(i, Kw::CASE)) {
            stop = CaseEnd(i, e);
        } else if (IsName(i) || IsWord(i, Kw::LEFT) || IsWord(i, Kw::RIGHT)) {
            stop = NameEnd(i, e);
            const int open = Skip(stop, e);
            if (open < e && IsSymbol(open, u"("))
                stop = GroupEnd(open);
        } else if (Kind(i) == TokenKind::Symbol || Has(i, Reserved)) {
            return {};
        }
        // An operand of arithmetic counts only with a type of its own.
        const int next = Skip(stop, e);
        // A column reference is accepted only when it is the whole expression: "price" returns the
        // column, but "price * 2" has no type, since the arithmetic needs a type that is not known
        // here.
        const BridgeColumnType type = TypeOfOperand(operand, stop, columns && first && next == e);
        if (first) {
            result = type;
        } else if (!result.type.isEmpty() && !type.type.isEmpty()) {
            result = Known(ArithmeticType(result.type, op, type.type));
        } else {
            return {};
        }
        first = false;
        i = Skip(stop, e);
        if (i == e)
            break;
        const QStringView symbol = Text(i);
        // Only one-character arithmetic operators continue the expression. A comparison or a
        // following keyword makes the type unknown.
        if (Kind(i) != TokenKind::Symbol || symbol.size() != 1 || !QStringView(u"+-*/%").contains(symbol[0]))
            return {};
        op = symbol[0];
        ++i;
        if (result.type.isEmpty())
            return {};
    }
    return result;
}

bool Translator::EmitMoneySteps(size_t b, size_t e, QString &out)
{
    // Returns false without having touched out, so the caller can still emit the units in the
    // usual way. It accepts only a chain of operands joined by * and /, where each operand has a
    // type of its own.
    std::vector<size_t> operands;
    std::vector<QChar> operators;
    for (size_t u = b; u < e; ++u) {
        const Unit &unit = m_units[u];
        if (unit.kind == UnitKind::Trivia)
            continue;
        // Operands and operators have to alternate, starting with an operand, so equal counts mean
        // that an operand is due.
        const bool operandExpected = operands.size() == operators.size();
        if (unit.kind == UnitKind::Operand && operandExpected) {
            operands.push_back(u);
            continue;
        }
        const int at = Skip(unit.begin, unit.end);
        if (unit.kind != UnitKind::Operator || operandExpected || !(IsSymbol(at, u"*") || IsSymbol(at, u"/")))
            return false;
        operators.push_back(Text(at)[0]);
    }
    if (operators.empty() || operands.size() != operators.size() + 1)
        return false;
    std::vector<QString> types;
    for (const size_t u : operands) {
        types.push_back(TypeOfOperand(m_units[u].begin, m_units[u].end, false).type);
        if (types.back().isEmpty())
            return false;
    }
    // The steps whose result is money: each is rounded to money's 4 decimals.
    std::vector<bool> money;
    // The type is carried from left to right just as the steps are evaluated. For money / int *
    // decimal(5,2) the first step is money and the second is decimal, so only the first is
    // rounded.
    QString running = types[0];
    bool any = false;
    for (size_t k = 0; k < operators.size(); ++k) {
        running = ArithmeticType(running, operators[k], types[k + 1]);
        money.push_back(running == u"money" || running == u"smallmoney");
        any = any || money.back();
        if (running.isEmpty())
            return false;
    }
    if (!any)
        return false;
    const auto emitted = [&](size_t u) {
        QString text;
        EmitUnit(m_units[u], text);
        return text.trimmed();
    };
    QString chain = emitted(operands[0]);
    for (size_t k = 0; k < operators.size(); ++k) {
        chain += u' ';
        chain += operators[k];
        chain += u' ';
        chain += emitted(operands[k + 1]);
        // Wrapping everything built so far rounds the intermediate result before the next step
        // uses it: m / 3 * 2 becomes orv_money(orv_money(m / 3) * 2). It also keeps the
        // left-to-right grouping.
        if (money[k])
            chain = QStringLiteral("orv_money(") + chain + u')';
    }
    // The texts of the operands were trimmed, so the blanks or comments before the first one are
    // written here.
    EmitTrivia(m_units[b].begin, Skip(m_units[b].begin, m_units[b].end), out);
    out += chain;
    return true;
}

BridgeColumnType Translator::TypeOfOperand(int i, int e, bool columns)
{
    i = Skip(i, e);
    while (i < e && (IsSymbol(i, u"-") || IsSymbol(i, u"+")))
        i = Skip(i + 1, e);
    if (i >= e)
        return {};
    if (IsSymbol(i, u"(")) {
        const int inner = Skip(i + 1, GroupEnd(i) - 1);
        // The parentheses must enclose the whole operand, and a scalar subquery inside them is not
        // typed.
        if (GroupEnd(i) != TrimEnd(i, e) || (inner < GroupEnd(i) - 1 && IsWord(inner, Kw::SELECT)))
            return {};
        return TypeOf(i + 1, GroupEnd(i) - 1, columns);
    }
    const QStringView text = Text(i);
    switch (Kind(i)) {
    case TokenKind::Number: {
        if (text.contains(u'e') || text.contains(u'E'))
            return Known(QStringLiteral("float"));
        const qsizetype point = text.indexOf(u'.');
        if (point >= 0) {
            // Every character except the point counts as a digit: 12.50 is numeric(4,2) and .5 is
            // numeric(1,1).
            const qsizetype digits = text.size() - 1;
            const qsizetype scale = text.size() - point - 1;
            return Known(QStringLiteral("numeric(%1,%2)").arg(std::max<qsizetype>(digits, 1)).arg(scale));
        }
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok && value <= std::numeric_limits<int>::max())
            return Known(QStringLiteral("int"));
        // A whole number beyond int becomes numeric with as many digits as are written, not
        // bigint, as SQL Server does: 3000000000 is numeric(10,0).
        return Known(QStringLiteral("numeric(%1,0)").arg(text.size()));
    }
    case TokenKind::String:
        // The length comes from the decoded value, so a doubled quote counts once. An empty
        // literal still has length 1, because a type of length 0 does not exist.
        return Known(QStringLiteral("varchar(%1)").arg(std::max<qsizetype>(LiteralValue(i).size(), 1)));
    case TokenKind::NString:
        return Known(QStringLiteral("nvarchar(%1)").arg(std::max<qsizetype>(LiteralValue(i).size(), 1)));
    case TokenKind::Binary:
        // Two characters go to the 0x prefix and each further pair is one byte: 0x1F2B is
        // varbinary(2).
        return Known(QStringLiteral("varbinary(%1)").arg(std::max<qsizetype>((text.size() - 2) / 2, 1)));
    case TokenKind::Variable: {
        // Variables are looked up in upper case, so m_variables has to be filled with upper-case
        // names.
        const auto declared = m_variables.constFind(text.toString().toUpper());
        return declared == m_variables.constEnd() || TrimEnd(i, e) != i + 1 ? BridgeColumnType() : Known(declared.value());
    }
    case TokenKind::SystemVariable: {
        const QStringView name = text.mid(2);
        if (Equals(name, u"spid"))
            return Known(QStringLiteral("smallint"));
        if (Equals(name, u"trancount") || Equals(name, u"rowcount") || Equals(name, u"error"))
            return Known(QStringLiteral("int"));
        if (Equals(name, u"identity"))
            return Known(QStringLiteral("numeric(38,0)"));
        return {};
    }
    case TokenKind::Word:
    case TokenKind::QuotedName:
        break;
    default:
        return {};
    }
    if (IsWord(i, Kw::CURRENT_TIMESTAMP))
        return Known(QStringLiteral("datetime"));
    if (IsWord(i, Kw::CASE)) {
        // The highest in precedence of its results; a bare NULL among them has none.
        std::vector<QString> results;
        for (int at = Skip(i + 1, e); at < e - 1;) {
            if (!IsAny(at, {Kw::THEN, Kw::ELSE})) {
                // Nested groups and inner CASE expressions are jumped over, so that their THEN and
                // ELSE are not taken for those of this CASE. The bound e - 1 leaves out the
                // closing END.
                at = IsSymbol(at, u"(") ? GroupEnd(at) : IsWord(at, Kw::CASE) ? CaseEnd(at, e) : at + 1;
                continue;
            }
            int stop = at + 1;
            while (stop < e - 1 && !IsAny(stop, {Kw::WHEN, Kw::ELSE}))
                stop = IsSymbol(stop, u"(") ? GroupEnd(stop) : IsWord(stop, Kw::CASE) ? CaseEnd(stop, e - 1) : stop + 1;
            const int value = Skip(at + 1, stop);
            if (!(Kind(value) == TokenKind::Word && Equals(Text(value), u"NULL") && Skip(value + 1, stop) == stop)) {
                // Columns are not accepted here, so a CASE with a plain column among its results
                // has no type.
                const BridgeColumnType type = TypeOf(at + 1, stop, false);
                if (type.type.isEmpty())
                    return {};
                results.push_back(type.type);
            }
            at = stop;
        }
        // If every result is NULL the type is int, the same as for a bare NULL below.
        return results.empty() ? Known(QStringLiteral("int")) : Known(HighestType(results));
    }
    if (Kind(i) == TokenKind::Word && Equals(text, u"NULL") && Skip(i + 1, e) == e)
        return Known(QStringLiteral("int"));
    if (Has(i, Reserved) && !IsWord(i, Kw::LEFT) && !IsWord(i, Kw::RIGHT))
        return {};
    const int end = NameEnd(i, e);
    const int open = Skip(end, e);
    // The call has to fill the whole operand. Anything after its closing parenthesis, such as OVER
    // (...), leaves the type untold.
    if (open < e && IsSymbol(open, u"("))
        return GroupEnd(open) == TrimEnd(i, e) ? TypeOfCall(i, open) : BridgeColumnType();
    return end == TrimEnd(i, e) && columns ? ColumnReference(i, end) : BridgeColumnType();
}

BridgeColumnType Translator::TypeOfCall(int i, int open)
{
    const int close = GroupEnd(open) - 1;
    // The function is recognised by the last part of its name, so a schema in front of it makes no
    // difference.
    const int last = NameEnd(i, open) - 1;
    const QStringView name = Text(last);
    const auto args = SplitTopLevel(open + 1, close, u",");
    // The type of the n-th argument, or an empty one if there are fewer. DISTINCT and ALL are
    // stepped over because they do not change the type.
    const auto argument = [&](size_t n) {
        if (n >= args.size())
            return BridgeColumnType();
        int b = Skip(args[n].first, args[n].second);
        if (b < args[n].second && IsAny(b, {Kw::DISTINCT, Kw::ALL}))
            ++b;
        return TypeOf(b, args[n].second);
    };
    if (IsWord(last, Kw::CAST)) {
        const int as = FindTopLevel(open + 1, close, {Kw::AS});
        return as == close ? BridgeColumnType() : Known(CastType(as + 1, close));
    }
    if (IsAny(last, {Kw::CONVERT, Kw::TRY_CONVERT}))
        return args.size() < 2 ? BridgeColumnType() : Known(CastType(args[0].first, args[0].second));
    if (IsWord(last, Kw::ISNULL)) {
        // The type of the first argument; a bare NULL there has none, and the second's counts.
        const int value = args.empty() ? close : Skip(args[0].first, args[0].second);
        const bool null = value < args[0].second && Kind(value) == TokenKind::Word && Equals(Text(value), u"NULL")
            && Skip(value + 1, args[0].second) == args[0].second;
        return argument(null ? 1 : 0);
    }
    if (Equals(name, u"COUNT") || Equals(name, u"LEN") || Equals(name, u"CHARINDEX") || IsWord(last, Kw::DATEDIFF)
        || IsWord(last, Kw::DATEPART) || Equals(name, u"YEAR") || Equals(name, u"MONTH") || Equals(name, u"DAY")
        || Equals(name, u"object_id") || Equals(name, u"OBJECTPROPERTY") || Equals(name, u"INDEXPROPERTY"))
        return Known(QStringLiteral("int"));
    if (Equals(name, u"COUNT_BIG"))
        return Known(QStringLiteral("bigint"));
    if (Equals(name, u"getdate") || Equals(name, u"getutcdate") || IsWord(last, Kw::DATEADD))
        return Known(QStringLiteral("datetime"));
    // These return the type of their argument. For MAX(price) that may be a column reference,
    // which is passed on unchanged.
    if (Equals(name, u"MIN") || Equals(name, u"MAX") || Equals(name, u"ABS") || Equals(name, u"ROUND")
        || Equals(name, u"UPPER") || Equals(name, u"LOWER") || Equals(name, u"LTRIM") || Equals(name, u"RTRIM"))
        return argument(0);
    if (Equals(name, u"COALESCE")) {
        std::vector<QString> types;
        for (size_t a = 0; a < args.size(); ++a) {
            const BridgeColumnType type = argument(a);
            if (type.type.isEmpty())
                return {};
            types.push_back(type.type);
        }
        return Known(HighestType(types));
    }
    if (Equals(name, u"SUM") || Equals(name, u"AVG")) {
        BridgeColumnType type = argument(0);
        if (!type.type.isEmpty())
            return Known(EmbeddedDatabase::AggregateType(name, type.type));
        // Without a type, only a plain column can be carried further, and a second aggregate
        // around it is refused.
        if (type.column.isEmpty() || !type.aggregate.isEmpty())
            return {};
        // The column's type decides the result, so the aggregate is recorded beside the column for
        // whoever resolves it to apply.
        type.aggregate = name.toString().toUpper();
        return type;
    }
    return {};
}

// A column of a table of the FROM clauses around it: an alias or table name before it
// chooses the table; an unqualified name may come from any of them, the innermost first.
BridgeColumnType Translator::ColumnReference(int i, int e)
{
    std::vector<int> parts;
    for (int at = i; at < e; at = Skip(at + 1, e))
        if (!IsSymbol(at, u"."))
            parts.push_back(at);
    if (parts.empty() || IsSymbol(parts.back(), u"*"))
        return {};
    BridgeColumnType type;
    type.column = UnquotedName(parts.back());
    if (parts.size() == 1) {
        // Walks from the innermost scope outwards, so the order of the tables is the order in
        // which they should be tried. Derived tables are left out, and a table joined twice is
        // listed once.
        for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope)
            for (const Source &source : SourcesOf(*scope))
                if (!source.table.isEmpty() && !type.tables.contains(source.table, Qt::CaseInsensitive))
                    type.tables << source.table;
        return type.tables.isEmpty() ? BridgeColumnType() : type;
    }
    // In "dbo.Orders.Total" the part just before the column is the qualifier, so the schema is
    // ignored.
    const QString qualifier = UnquotedName(parts[parts.size() - 2]);
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope)
        for (const Source &source : SourcesOf(*scope))
            if (Equals(source.alias, qualifier)) {
                // The innermost match decides. If it is a derived table the search ends without a
                // type, since an outer table with the same alias is hidden by it.
                if (source.table.isEmpty())
                    return {};
                type.tables << source.table;
                return type;
            }
    // No alias matches, so the qualifier itself is taken as the table name.
    type.tables << qualifier;
    return type;
}

// The type of CAST ... AS type and CONVERT(type, ...) as a name: lower case, without
// blanks; a text or binary type without a length has 30, as SQL Server gives it there.
QString Translator::CastType(int b, int e) const
{
    QString type = TypeLiteral(b, e);
    // TypeLiteral returns the type inside quotes; they are cut off here.
    type = type.mid(1, type.size() - 2);
    static const char16_t *const sized[] = {u"char", u"varchar", u"nchar", u"nvarchar", u"binary", u"varbinary"};
    // The comparison is with the whole text, so only a bare name gets the length: "varchar"
    // becomes "varchar(30)", while "varchar(10)" and "varchar(max)" pass unchanged.
    for (const char16_t *name : sized)
        if (type == QStringView(name))
            return type + QStringLiteral("(30)");
    if (type == u"decimal" || type == u"numeric")
        return type + QStringLiteral("(18,0)");
    return type;
}

// ---- AVG --------------------------------------------------------------------------

void Translator::EmitAverage(int i, int open, QString &out)
{
    const int close = GroupEnd(open) - 1;
    const auto args = SplitTopLevel(open + 1, close, u",");
    int b = Skip(args[0].first, args[0].second);
    if (args.size() != 1 || b == args[0].second)
        Unsupported(QStringLiteral("AVG with %1 arguments").arg(b == args[0].second ? 0 : args.size()), i);
    if (IsWord(b, Kw::DISTINCT))
        Unsupported(QStringLiteral("AVG(DISTINCT ...)"), b);
    // ALL is the default and is dropped before the argument is typed and emitted.
    if (IsWord(b, Kw::ALL))
        b = Skip(b + 1, args[0].second);
    const BridgeColumnType type = TypeOf(b, args[0].second);
    // A type that is known but cannot be averaged, such as varchar, is an error in the query
    // itself. The test below is for types that cannot be told, which is a limit of the
    // translation.
    if (!type.type.isEmpty() && EmbeddedDatabase::AggregateType(u"AVG", type.type).isEmpty())
        throw ESqlError(8117, QStringLiteral("42000"),
                        QStringLiteral("Operand data type %1 is invalid for avg operator.").arg(ParseTypeName(type.type).base),
                        false);
    if (!type.IsKnown() || !type.aggregate.isEmpty())
        Unsupported(QStringLiteral("AVG of an expression whose type the embedded database cannot tell"), b);
    out += QStringLiteral("orv_avg(");
    EmitExpr(b, args[0].second, out);
    // With a known type the call becomes orv_avg(expr, 'int'). For a column it becomes
    // orv_avg(expr, NULL, 'price', 'Orders', ...): NULL marks the missing type, and the column
    // name and candidate tables follow in search order.
    if (!type.type.isEmpty()) {
        out += QStringLiteral(", ") + SqlLiteral(type.type);
    } else {
        out += QStringLiteral(", NULL, ") + SqlLiteral(type.column);
        for (const QString &table : type.tables)
            out += QStringLiteral(", ") + SqlLiteral(table);
    }
    out += u')';
}
} // namespace Bridge
