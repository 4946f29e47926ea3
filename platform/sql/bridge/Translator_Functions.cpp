/*
 * Translates T-SQL function calls into SQLite text appended to an output string, working on
 * half-open ranges of token positions. EmitCall picks the route: a qualified or quoted name goes
 * to EmitUserFunctionCall, then come the catalogue functions, AVG, CONVERT and CAST, the date
 * functions and DATALENGTH, and the sorted BuiltIns table serves the rest. Arguments go back
 * through EmitExpr, while types, date parts and property names are settled during translation. A
 * call that breaks T-SQL's own rules ends in RefuseCall with a native error number, and one the
 * embedded database cannot run ends in Unsupported. Both are relied on not to return.
 */
#include "platform/sql/bridge/Translator.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteUserFunctions.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <string_view>

#include <span>

namespace Bridge {

namespace {

// T-SQL's built-in functions by upper-case name: the SQLite function each becomes (one
// of SQLite's where its rules are T-SQL's, else a registered one) and its numbers of
// arguments; without a SQLite name, a built-in function the embedded database lacks.
struct BuiltIn {
    std::string_view name;
    const char16_t *sqlite;
    // Both bounds are inclusive. Entries without a SQLite name carry 0, 0, which is not read,
    // because EmitCall stops at the null name before it counts arguments.
    int least;
    int most;
};

// The order is by character code, where the underscore comes after the capital letters:
// COLUMNPROPERTY stands before COL_LENGTH because U is less than _. CONVERT, CAST, DATEADD and the
// other functions that EmitCall handles by name before the lookup need no entry here.
constexpr BuiltIn BuiltIns[] = {
    {"ABS", u"orv_abs", 1, 1},
    {"ACOS", nullptr, 0, 0},
    {"APP_NAME", nullptr, 0, 0},
    {"ASCII", u"orv_ascii", 1, 1},
    {"ASIN", nullptr, 0, 0},
    {"ATAN", nullptr, 0, 0},
    {"ATN2", nullptr, 0, 0},
    {"AVG", u"avg", 1, 1},
    {"BINARY_CHECKSUM", nullptr, 0, 0},
    {"CEILING", u"orv_ceiling", 1, 1},
    {"CHAR", u"orv_char", 1, 1},
    {"CHARINDEX", u"charindex", 2, 3},
    {"CHECKSUM", nullptr, 0, 0},
    {"CHECKSUM_AGG", nullptr, 0, 0},
    {"CHOOSE", nullptr, 0, 0},
    {"COALESCE", u"coalesce", 2, 255},
    {"COLUMNPROPERTY", nullptr, 0, 0},
    {"COL_LENGTH", nullptr, 0, 0},
    {"COL_NAME", nullptr, 0, 0},
    {"CONCAT", nullptr, 0, 0},
    {"CONCAT_WS", nullptr, 0, 0},
    {"COS", nullptr, 0, 0},
    {"COT", nullptr, 0, 0},
    {"COUNT", u"count", 1, 1},
    {"COUNT_BIG", nullptr, 0, 0},
    {"CURSOR_STATUS", nullptr, 0, 0},
    {"DATABASEPROPERTYEX", nullptr, 0, 0},
    {"DATALENGTH", u"orv_datalength", 1, 1},
    {"DATEDIFF_BIG", nullptr, 0, 0},
    {"DATEFROMPARTS", nullptr, 0, 0},
    {"DATETIMEFROMPARTS", nullptr, 0, 0},
    {"DAY", u"day", 1, 1},
    {"DB_ID", u"orv_db_id", 0, 0},
    {"DB_NAME", u"orv_db_name", 0, 0},
    {"DEGREES", nullptr, 0, 0},
    {"DENSE_RANK", nullptr, 0, 0},
    {"DIFFERENCE", nullptr, 0, 0},
    {"EOMONTH", nullptr, 0, 0},
    {"ERROR_LINE", nullptr, 0, 0},
    {"ERROR_MESSAGE", nullptr, 0, 0},
    {"ERROR_NUMBER", nullptr, 0, 0},
    {"ERROR_PROCEDURE", nullptr, 0, 0},
    {"ERROR_SEVERITY", nullptr, 0, 0},
    {"ERROR_STATE", nullptr, 0, 0},
    {"EXP", nullptr, 0, 0},
    {"FILEPROPERTY", nullptr, 0, 0},
    {"FIRST_VALUE", nullptr, 0, 0},
    {"FLOOR", u"orv_floor", 1, 1},
    {"FORMAT", nullptr, 0, 0},
    {"FORMATMESSAGE", nullptr, 0, 0},
    {"GETDATE", u"getdate", 0, 0},
    {"GETUTCDATE", u"getutcdate", 0, 0},
    {"GREATEST", nullptr, 0, 0},
    {"GROUPING", nullptr, 0, 0},
    {"GROUPING_ID", nullptr, 0, 0},
    {"HASHBYTES", nullptr, 0, 0},
    {"HAS_DBACCESS", nullptr, 0, 0},
    {"HOST_ID", nullptr, 0, 0},
    {"HOST_NAME", nullptr, 0, 0},
    {"IDENT_CURRENT", nullptr, 0, 0},
    {"IDENT_INCR", nullptr, 0, 0},
    {"IDENT_SEED", nullptr, 0, 0},
    {"IIF", nullptr, 0, 0},
    {"ISDATE", nullptr, 0, 0},
    {"ISJSON", nullptr, 0, 0},
    {"ISNULL", u"ifnull", 2, 2},
    {"ISNUMERIC", nullptr, 0, 0},
    {"IS_MEMBER", nullptr, 0, 0},
    {"IS_SRVROLEMEMBER", nullptr, 0, 0},
    {"JSON_QUERY", nullptr, 0, 0},
    {"JSON_VALUE", nullptr, 0, 0},
    {"LAG", nullptr, 0, 0},
    {"LAST_VALUE", nullptr, 0, 0},
    {"LEAD", nullptr, 0, 0},
    {"LEAST", nullptr, 0, 0},
    {"LEFT", u"orv_left", 2, 2},
    {"LEN", u"len", 1, 1},
    {"LOG", nullptr, 0, 0},
    {"LOG10", nullptr, 0, 0},
    {"LOWER", u"lower", 1, 1},
    {"LTRIM", u"ltrim", 1, 1},
    {"MAX", u"max", 1, 1},
    {"MIN", u"min", 1, 1},
    {"MONTH", u"month", 1, 1},
    {"NCHAR", u"orv_nchar", 1, 1},
    {"NEWID", nullptr, 0, 0},
    {"NEWSEQUENTIALID", nullptr, 0, 0},
    {"NTILE", nullptr, 0, 0},
    {"NULLIF", u"nullif", 2, 2},
    {"OBJECTPROPERTYEX", nullptr, 0, 0},
    {"OBJECT_NAME", nullptr, 0, 0},
    {"OBJECT_SCHEMA_NAME", nullptr, 0, 0},
    {"PARSE", nullptr, 0, 0},
    {"PATINDEX", nullptr, 0, 0},
    {"PERMISSIONS", nullptr, 0, 0},
    {"PI", nullptr, 0, 0},
    {"POWER", nullptr, 0, 0},
    {"QUOTENAME", nullptr, 0, 0},
    {"RADIANS", nullptr, 0, 0},
    {"RAND", nullptr, 0, 0},
    {"RANK", nullptr, 0, 0},
    {"REPLACE", u"replace", 3, 3},
    {"REPLICATE", u"orv_replicate", 2, 2},
    {"REVERSE", nullptr, 0, 0},
    {"RIGHT", u"orv_right", 2, 2},
    {"ROUND", u"orv_round", 2, 3},
    {"ROW_NUMBER", nullptr, 0, 0},
    {"RTRIM", u"rtrim", 1, 1},
    {"SCHEMA_ID", nullptr, 0, 0},
    {"SCHEMA_NAME", nullptr, 0, 0},
    {"SCOPE_IDENTITY", nullptr, 0, 0},
    {"SERVERPROPERTY", nullptr, 0, 0},
    {"SIGN", nullptr, 0, 0},
    {"SIN", nullptr, 0, 0},
    {"SOUNDEX", nullptr, 0, 0},
    {"SPACE", u"space", 1, 1},
    {"SQRT", nullptr, 0, 0},
    {"SQUARE", nullptr, 0, 0},
    {"STDEV", nullptr, 0, 0},
    {"STDEVP", nullptr, 0, 0},
    {"STR", u"orv_str", 1, 3},
    {"STRING_AGG", nullptr, 0, 0},
    {"STRING_ESCAPE", nullptr, 0, 0},
    {"STUFF", nullptr, 0, 0},
    {"SUBSTRING", u"orv_substring", 3, 3},
    {"SUM", u"sum", 1, 1},
    {"SUSER_NAME", nullptr, 0, 0},
    {"SUSER_SID", nullptr, 0, 0},
    {"SUSER_SNAME", nullptr, 0, 0},
    {"SWITCHOFFSET", nullptr, 0, 0},
    {"SYSDATETIME", nullptr, 0, 0},
    {"SYSDATETIMEOFFSET", nullptr, 0, 0},
    {"SYSUTCDATETIME", nullptr, 0, 0},
    {"TAN", nullptr, 0, 0},
    {"TODATETIMEOFFSET", nullptr, 0, 0},
    {"TRANSLATE", nullptr, 0, 0},
    {"TRIM", nullptr, 0, 0},
    {"TRY_CAST", nullptr, 0, 0},
    {"TRY_CONVERT", nullptr, 0, 0},
    {"TRY_PARSE", nullptr, 0, 0},
    {"TYPE_ID", nullptr, 0, 0},
    {"TYPE_NAME", nullptr, 0, 0},
    {"UNICODE", u"orv_unicode", 1, 1},
    {"UPPER", u"upper", 1, 1},
    {"USER_ID", nullptr, 0, 0},
    {"USER_NAME", u"orv_user_name", 0, 1},
    {"VAR", nullptr, 0, 0},
    {"VARP", nullptr, 0, 0},
    {"XACT_STATE", nullptr, 0, 0},
    {"YEAR", u"year", 1, 1},
};

// The comparison is strict, so a name entered twice fails as well as one out of order.
constexpr bool Sorted()
{
    for (size_t i = 1; i < std::size(BuiltIns); ++i)
        if (!(BuiltIns[i - 1].name < BuiltIns[i].name))
            return false;
    return true;
}
// FindBuiltIn searches by halves and would miss names in an unsorted table; checked here, a
// misplaced entry stops the build instead.
static_assert(Sorted(), "BuiltIns must be sorted by name");

// Folds the name to ASCII capitals and searches the table by halves. The result points into the
// static table, or is null for a name that is not there.
const BuiltIn *FindBuiltIn(QStringView name)
{
    // No terminator is stored, since the key below carries its length, so a name of exactly 24
    // characters still fits. An entry with a longer name would need a larger buffer to be found.
    char upper[24];
    if (name.size() > static_cast<qsizetype>(sizeof upper))
        return nullptr;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // This must come before the narrowing to char: U+0141 cut to eight bits would be 0x41, an
        // A, and could match a built-in function.
        if (c >= 0x80)
            return nullptr;
        upper[i] = static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    const std::string_view key(upper, static_cast<size_t>(name.size()));
    const auto found = std::lower_bound(std::begin(BuiltIns), std::end(BuiltIns), key,
                                        [](const BuiltIn &b, std::string_view k) { return b.name < k; });
    // lower_bound gives the first entry not less than the key, which need not be equal: ABT lands
    // on ACOS. The end test comes first because the end must not be dereferenced.
    return found != std::end(BuiltIns) && found->name == key ? found : nullptr;
}

// Whether the SQLite function has the built-in function's name (SQLite's names are lower case).
bool SameName(const BuiltIn &builtIn)
{
    // The SQLite name must not be null here. The index outlives the loop so that both names can be
    // tested for having ended together; without that, a name that is only the beginning of the
    // other would pass.
    size_t c = 0;
    for (; c < builtIn.name.size() && builtIn.sqlite[c]; ++c)
        if (builtIn.sqlite[c] != (builtIn.name[c] >= 'A' && builtIn.name[c] <= 'Z' ? builtIn.name[c] + 32 : builtIn.name[c]))
            return false;
    return c == builtIn.name.size() && !builtIn.sqlite[c];
}

QString Upper(QStringView name)
{
    return name.toString().toUpper();
}

} // namespace

// Always throws, so callers need no return after it. The native number tells the cases apart, such
// as 174 for a wrong number of arguments and 195 for an unknown name; the SQLSTATE is the same for
// all.
void Translator::RefuseCall(int nativeError, const QString &message)
{
    throw ESqlError(nativeError, QStringLiteral("42000"), message, false);
}

// The number of arguments in the parentheses that open at `open`.
int Translator::ArgumentCount(int open) const
{
    // GroupEnd gives the position after the closing parenthesis, so close is the parenthesis
    // itself and serves as the exclusive end of the arguments.
    const int close = GroupEnd(open) - 1;
    // Parentheses holding nothing but blanks or comments have no argument; without this test they
    // would count as one.
    if (Skip(open + 1, close) == close)
        return 0;
    int count = 1;
    for (int at = open + 1; at < close; ++at) {
        // Nested parentheses and CASE expressions are jumped over as a whole, so their commas do
        // not count: f(a, g(b, c)) gives 2. The jump lands on the last token of the group and the
        // loop's own step leaves it.
        if (IsSymbol(at, u"("))
            at = GroupEnd(at) - 1;
        else if (IsWord(at, Kw::CASE))
            at = CaseEnd(at, close) - 1;
        else if (IsSymbol(at, u","))
            ++count;
    }
    return count;
}

// A function call. T-SQL's built-in functions map to SQLite's where the rules are the
// same, else to registered functions with T-SQL's rules; CONVERT, CAST and the date
// functions get their type or date part as a text argument.
void Translator::EmitCall(int i, int open, QString &out)
{
    const int close = GroupEnd(open) - 1;
    const int nameEnd = NameEnd(i, open);
    const int last = nameEnd - 1;
    // The name stays empty for a quoted token, so [len](x) goes the same way as dbo.f(x) and is
    // refused there, not taken for the built-in LEN.
    const QStringView name = Kind(last) == TokenKind::Word ? Text(last) : QStringView();
    if (name.isEmpty() || nameEnd - 1 != i) {
        EmitUserFunctionCall(i, nameEnd, open, out);
        return;
    }
    // A false result means nothing was written, so the search for the right route can go on with
    // out unchanged.
    if (EmitCatalogueFunction(name, i, open, out))
        return;
    // Must come before the table lookup, whose entry would write a plain avg.
    if (Equals(name, u"AVG")) {
        EmitAverage(i, open, out);
        return;
    }
    // CONVERT has the type first, then the value and an optional style. CONVERT(varchar(10), x,
    // 120) becomes a call of orv_convert with 'varchar(10)', the value and 120; EmitConvertedValue
    // may wrap the value.
    if (IsWord(last, Kw::CONVERT)) {
        const auto args = SplitTopLevel(open + 1, close, u",");
        if (args.size() < 2 || args.size() > 3)
            Unsupported(QStringLiteral("CONVERT with %1 arguments").arg(args.size()), i);
        out += QStringLiteral("orv_convert(") + TypeLiteral(args[0].first, args[0].second) + u',';
        EmitConvertedValue(args[0].first, args[0].second, args[1].first, args[1].second, out);
        if (args.size() == 3) {
            out += u',';
            EmitExpr(args[2].first, args[2].second, out);
        }
        out += u')';
        return;
    }
    if (IsWord(last, Kw::CAST)) {
        // Only an AS outside nested parentheses counts, so in CAST(CAST(a AS int) AS varchar(5))
        // the second one is found. The value stands before it and the type after it, the reverse
        // of CONVERT.
        const int as = FindTopLevel(open + 1, close, {Kw::AS});
        if (as == close)
            Unsupported(QStringLiteral("CAST without AS"), i);
        out += QStringLiteral("orv_convert(") + TypeLiteral(as + 1, close) + u',';
        EmitConvertedValue(as + 1, close, open + 1, as, out);
        out += u')';
        return;
    }
    if (IsAny(last, {Kw::DATEADD, Kw::DATEDIFF, Kw::DATEPART, Kw::DATENAME})) {
        const auto args = SplitTopLevel(open + 1, close, u",");
        const size_t wanted = IsAny(last, {Kw::DATEADD, Kw::DATEDIFF}) ? 3 : 2;
        if (args.size() != wanted)
            RefuseCall(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(Upper(name).toLower()).arg(wanted));
        // The first argument must be one bare word and nothing more: after it, Skip has to reach
        // the end of the argument.
        const int part = Skip(args[0].first, args[0].second);
        if (part == close || Kind(part) != TokenKind::Word || Skip(part + 1, args[0].second) != args[0].second)
            Unsupported(QStringLiteral("%1 without a date part").arg(name.toString().toUpper()), i);
        // The date part becomes a text literal because SQLite would read a bare word as a column
        // name: DATEADD(Day, 1, d) passes 'day' first. The function keeps its spelling, as SQLite
        // ignores case in function names.
        out += name;
        out += QStringLiteral("('") + Text(part).toString().toLower() + u'\'';
        for (size_t a = 1; a < args.size(); ++a) {
            out += u',';
            EmitExpr(args[a].first, args[a].second, out);
        }
        out += u')';
        return;
    }
    const BuiltIn *builtIn = FindBuiltIn(name);
    if (!builtIn)
        RefuseCall(195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(name));
    // Leaves before the general path, which would pass on the single argument without the flag for
    // the text type that EmitDataLength adds.
    if (builtIn->name == "DATALENGTH") {
        EmitDataLength(i, open, out);
        return;
    }
    // A null name marks a real T-SQL function, so the message differs from error 195 above. The
    // test must stay ahead of SameName, which reads through the pointer.
    if (!builtIn->sqlite)
        Unsupported(QStringLiteral("the function %1").arg(Upper(name)), i);
    const int count = ArgumentCount(open);
    // A fixed number and a range have different errors: LEN() has 0 arguments where exactly 1 is
    // needed and gives 174, while ROUND(x) has 1 where 2 to 3 are allowed and gives 189.
    if (count < builtIn->least || count > builtIn->most) {
        if (builtIn->least == builtIn->most)
            RefuseCall(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(Upper(name).toLower()).arg(builtIn->least));
        RefuseCall(189, QStringLiteral("The %1 function requires %2 to %3 arguments.")
                            .arg(Upper(name).toLower()).arg(builtIn->least).arg(builtIn->most));
    }
    const auto args = SplitTopLevel(open + 1, close, u",");
    // A call that already names a collation takes the general path, so the one written there is
    // not overridden; so do calls where a side is a column or a list of numbers.
    if (builtIn->name == "NULLIF" && args.size() == 2 && !IsColumnRange(args[0].first, args[0].second)
        && !IsColumnRange(args[1].first, args[1].second) && !IsNumberList(args[0].first, args[0].second)
        && !IsNumberList(args[1].first, args[1].second) && FindTopLevel(open + 1, close, {Kw::COLLATE}) == close) {
        // NULLIF compares as = does: under the collation when neither side is a column.
        out += QStringLiteral("nullif(");
        // One COLLATE on the first argument is enough, since SQLite's nullif takes its collating
        // function from the first argument that defines one. TrimEnd ends the range before
        // trailing blanks, so COLLATE follows the value directly.
        EmitExpr(args[0].first, TrimEnd(args[0].first, args[0].second), out);
        out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName + u',';
        EmitExpr(args[1].first, args[1].second, out);
        out += u')';
        return;
    }
    QString resultType;
    if (builtIn->name == "ISNULL" && args.size() == 2) {
        // The result has the first argument's type: a text of a known length cuts the
        // replacement to it (char pads it).
        const BridgeColumnType first = TypeOf(args[0].first, args[0].second);
        // Matches a text type with a length in digits, such as char(5) or nvarchar(20), but not
        // varchar(max) or int; those leave resultType empty and the call unwrapped.
        static const QRegularExpression textType(QStringLiteral("^n?(var)?char\\(\\d+\\)$"));
        if (textType.match(first.type).hasMatch())
            resultType = first.type;
    }
    // For a varchar(3) column code, ISNULL(code, 'unknown') becomes
    // orv_convert('varchar(3)',ifnull(...)), so the replacement comes out as unk. The second
    // closing parenthesis at the end depends on the same test.
    if (!resultType.isEmpty())
        out += QStringLiteral("orv_convert('") + resultType + QStringLiteral("',");
    // A function of the same name keeps its spelling.
    if (SameName(*builtIn))
        out += name;
    else
        out += QStringView(builtIn->sqlite);
    out += u'(';
    // The whole argument list goes through as one range, commas included; the split list above
    // serves only the special cases.
    EmitExpr(open + 1, close, out);
    out += u')';
    if (!resultType.isEmpty())
        out += u')';
}

// Writes the value in b to e for a conversion to the type in typeBegin to typeEnd, wrapping it
// only where money may become text. The call of orv_convert around it is written by EmitCall.
void Translator::EmitConvertedValue(int typeBegin, int typeEnd, int b, int e, QString &out)
{
    const QString target = CastType(typeBegin, typeEnd);
    // Testing only the beginning lets a length follow, as in varchar(10). For other targets the
    // number is passed on as it is, since the two decimals matter only in text.
    const bool toText = target.startsWith(QLatin1String("char")) || target.startsWith(QLatin1String("varchar"))
        || target.startsWith(QLatin1String("nchar")) || target.startsWith(QLatin1String("nvarchar"));
    if (!toText) {
        EmitExpr(b, e, out);
        return;
    }
    // money as text has two decimals: the value's type decides, told here or, for a
    // column, from its declared type when the statement runs.
    const BridgeColumnType type = TypeOf(b, e);
    if (type.type == u"money" || type.type == u"smallmoney") {
        out += QStringLiteral("orv_money_text(");
        EmitExpr(b, e, out);
        out += u')';
    } else if (type.type.isEmpty() && !type.column.isEmpty() && type.aggregate.isEmpty()) {
        // The type is unknown but the column is known, so the candidate tables, joined by commas,
        // and the column name go along as text, for example 'Orders,Items' and 'Price'. An
        // aggregate over a column is left to the plain branch below.
        out += QStringLiteral("orv_money_text(");
        EmitExpr(b, e, out);
        QString tables = type.tables.join(u',');
        QString column = type.column;
        // Quotes are doubled to keep the names inside their literals. replace changes the string
        // in place, which is why copies are taken from the const type.
        out += QStringLiteral(", '") + tables.replace(u'\'', QStringLiteral("''")) + QStringLiteral("', '")
            + column.replace(u'\'', QStringLiteral("''")) + QStringLiteral("')");
    } else {
        EmitExpr(b, e, out);
    }
}

// dbo.Name(...): a registered user-defined function, called through orv_call('Name', ...).
void Translator::EmitUserFunctionCall(int i, int nameEnd, int open, QString &out)
{
    // Holds the token positions of the name's parts without the dots: one for a quoted name alone,
    // two for schema and function, more when a database stands in front.
    std::vector<int> parts;
    for (int at = i; at < nameEnd; at = Skip(at + 1, nameEnd))
        if (!IsSymbol(at, u"."))
            parts.push_back(at);
    if (parts.size() > 2)
        Unsupported(QStringLiteral("a function qualified by a database (%1)").arg(UnquotedName(parts[0])), i);
    const QString function = UnquotedName(parts.back());
    if (parts.size() == 1) // a quoted name is no built-in function
        RefuseCall(195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(function));
    const QString schema = UnquotedName(parts[0]);
    const QString qualified = schema + u'.' + function;
    // The value -1 stands for another schema, an unknown name and a function that is not scalar
    // alike, so a table function called as a value also ends in error 4121.
    const int declared = Equals(schema, u"dbo") && SqliteUserFunctions::KindOf(function) == SqliteUserFunctions::Kind::Scalar
        ? SqliteUserFunctions::Arguments(function)
        : -1;
    if (declared < 0)
        RefuseCall(4121, QStringLiteral("Cannot find either column \"%1\" or the user-defined function or aggregate \"%2\", or the name is ambiguous.")
                             .arg(schema, qualified));
    const int count = ArgumentCount(open);
    if (count < declared)
        RefuseCall(313, QStringLiteral("An insufficient number of arguments were supplied for the procedure or function %1.").arg(qualified));
    if (count > declared)
        RefuseCall(8144, QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(qualified));
    QString literal = function;
    literal.replace(u'\'', QStringLiteral("''"));
    out += QStringLiteral("orv_call('") + literal + u'\'';
    // The comma after the name is written only when arguments follow; with none the call is just
    // orv_call('Name').
    if (count > 0) {
        out += u',';
        EmitExpr(open + 1, GroupEnd(open) - 1, out);
    }
    out += u')';
}

// dbo.Name(...) in FROM: a registered table function, read as its eponymous table with
// the arguments in its hidden columns.
int Translator::EmitTableFunction(int i, int e, QString &out)
{
    // The position i must already be at a call of a registered table function, for the schema, the
    // kind and the opening parenthesis are not tested here. Returns the position after the closing
    // parenthesis, where the caller can read on.
    const int at = Skip(i, e);
    EmitTrivia(i, at, out);
    QString function;
    const int after = ScanTableName(at, e, &function);
    const int open = Skip(after, e);
    const QString qualified = QStringLiteral("dbo.") + function;
    const int declared = SqliteUserFunctions::Arguments(function);
    const int count = ArgumentCount(open);
    if (count < declared)
        RefuseCall(313, QStringLiteral("An insufficient number of arguments were supplied for the procedure or function %1.").arg(qualified));
    if (count > declared)
        RefuseCall(8144, QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(qualified));
    out += Quote(SqliteUserFunctions::TableName(function)) + u'(';
    EmitExpr(open + 1, GroupEnd(open) - 1, out);
    out += u')';
    // The statement lists each table function once, in the spelling met first, however often and
    // in whatever case it is used.
    if (!m_statement.tableFunctions.contains(function, Qt::CaseInsensitive))
        m_statement.tableFunctions << function;
    // Forgets the table remembered from earlier in the statement, as this source is a function and
    // sets none.
    m_lastTable.clear();
    return GroupEnd(open);
}

// DATALENGTH(expression): its bytes by the expression's type, which must be known here.
void Translator::EmitDataLength(int i, int open, QString &out)
{
    // Finds the type from the form of the argument alone and passes it on as a flag. In T-SQL
    // N'abc' has 6 bytes and 'abc' has 3, so the length cannot be told from the characters.
    const int close = GroupEnd(open) - 1;
    if (ArgumentCount(open) != 1)
        RefuseCall(174, QStringLiteral("The datalength function requires 1 argument(s)."));
    const int first = Skip(open + 1, close);
    const int end = TrimEnd(first, close);
    int type = -1; // the first token of the type name
    // A literal counts only when it is the whole argument; in N'a' + x more tokens follow and the
    // type stays unknown.
    if (Kind(first) == TokenKind::String || Kind(first) == TokenKind::NString) {
        if (first + 1 == end)
            type = first;
    } else if (IsAny(first, {Kw::CAST, Kw::CONVERT})) {
        // The parentheses must close at the end of the argument, so CAST(a AS char(3)) + b is not
        // taken for a char. The type name follows AS in CAST and comes first in CONVERT.
        const int inner = Skip(first + 1, end);
        if (inner < end && IsSymbol(inner, u"(") && GroupEnd(inner) == end)
            type = IsWord(first, Kw::CAST) ? Skip(FindTopLevel(inner + 1, end - 1, {Kw::AS}) + 1, end - 1) : Skip(inner + 1, end - 1);
    }
    // 1 for the national text types, 0 for the other text types and -1 while undecided. A CAST to
    // int stays at -1 too, and is refused below.
    int unicode = -1;
    if (type >= 0 && Kind(type) == TokenKind::NString) {
        unicode = 1;
    } else if (type >= 0 && Kind(type) == TokenKind::String) {
        unicode = 0;
    } else if (type >= 0 && type < end) {
        const QString typeName = Kind(type) == TokenKind::QuotedName ? UnquotedName(type) : Text(type).toString();
        if (Equals(typeName, u"nchar") || Equals(typeName, u"nvarchar") || Equals(typeName, u"ntext") || Equals(typeName, u"sysname"))
            unicode = 1;
        else if (Equals(typeName, u"char") || Equals(typeName, u"varchar") || Equals(typeName, u"text"))
            unicode = 0;
    }
    if (unicode < 0)
        Unsupported(QStringLiteral("DATALENGTH of an expression whose type is not known before it runs (a text literal, or CAST or "
                                   "CONVERT to a text type, is known)"),
                    i);
    out += QStringLiteral("orv_datalength(");
    EmitExpr(open + 1, close, out);
    out += unicode ? QStringLiteral(", 1)") : QStringLiteral(", 0)");
}

// object_id, OBJECTPROPERTY and INDEXPROPERTY as subqueries of the catalogue views.
// Constraints are not objects of sysobjects here, so the constraint properties are 0
// for every object; Null, as on SQL Server, for an id no object has.
bool Translator::EmitCatalogueFunction(QStringView name, int i, int open, QString &out)
{
    // Returns false, with nothing written, for any other name. Otherwise it writes one scalar
    // subquery in parentheses, which gives Null when no row matches, as object_id does for an
    // unknown name.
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
    // The property is the last argument and must be a literal, because it chooses the expression
    // of the subquery now, before the statement runs.
    const int property = Skip(args.back().first, args.back().second);
    if (property == args.back().second || (Kind(property) != TokenKind::String && Kind(property) != TokenKind::NString))
        Unsupported(QStringLiteral("%1 without a literal property").arg(name), i);
    const QString value = PropertyValue(objectProperty, LiteralValue(property), i);
    // OBJECTPROPERTY(x, 'IsView') selects orv_object.xtype = 'V', which SQLite evaluates to 1 or
    // 0, from the row whose id is x. The parentheses around the argument keep its operators apart
    // from the comparison.
    out += QStringLiteral("(SELECT ") + value
        + (objectProperty ? QStringLiteral(" FROM sysobjects AS orv_object WHERE orv_object.id = (")
                          : QStringLiteral(" FROM sysindexes AS orv_index WHERE orv_index.id = ("));
    EmitExpr(args[0].first, args[0].second, out);
    // An index is found by its table's id and its own name together, so the second argument is
    // needed besides the id.
    if (indexProperty) {
        out += QStringLiteral(") AND orv_index.name = (");
        EmitExpr(args[1].first, args[1].second, out);
    }
    out += QStringLiteral("))");
    return true;
}

// The SQLite expression of a property over sysobjects or sysindexes.
QString Translator::PropertyValue(bool objectProperty, const QString &property, int i) const
{
    // The expressions use the alias orv_object, and those below orv_index, so they must match the
    // aliases written by EmitCatalogueFunction. A constant 0 is still selected through the WHERE
    // clause, so an unknown id gives Null and not 0.
    static const std::pair<const char16_t *, const char16_t *> objectProperties[] = {
        {u"IsUserTable", u"orv_object.xtype = 'U'"}, {u"IsTable", u"orv_object.xtype = 'U'"},
        {u"IsView", u"orv_object.xtype = 'V'"},      {u"IsProcedure", u"orv_object.xtype = 'P'"},
        {u"IsTrigger", u"orv_object.xtype = 'TR'"},  {u"IsConstraint", u"0"},
        {u"IsScalarFunction", u"orv_object.xtype = 'FN'"}, {u"IsTableFunction", u"orv_object.xtype = 'TF'"},
        {u"IsPrimaryKey", u"0"},                     {u"IsForeignKey", u"0"},
        {u"IsDefaultCnst", u"0"},                    {u"IsCheckCnst", u"0"},
    };
    static const std::pair<const char16_t *, const char16_t *> indexProperties[] = {
        {u"IsStatistics", u"0"}, {u"IsUnique", u"orv_index.is_unique"}, {u"IsClustered", u"0"},
    };
    using Properties = std::span<const std::pair<const char16_t *, const char16_t *>>;
    // The two arrays differ in length and so in type; viewing both as spans lets one conditional
    // choose between them.
    for (const auto &[known, expression] : objectProperty ? Properties(objectProperties) : Properties(indexProperties))
        if (Equals(property, QStringView(known)))
            return QString::fromUtf16(expression);
    Unsupported(QStringLiteral("the property '%1' of %2").arg(property, objectProperty ? u"OBJECTPROPERTY" : u"INDEXPROPERTY"), i);
}

// A type name of CONVERT or CAST as a text literal: 'varchar(10)', 'decimal(10,2)'.
QString Translator::TypeLiteral(int b, int e) const
{
    // Joins the tokens without blanks, comments or name quotes: [decimal] ( 10, 2 ) becomes
    // 'decimal(10,2)'.
    QString type;
    for (int t = b; t < e; ++t)
        if (!m_tokens[t].IsTrivia())
            type += Kind(t) == TokenKind::QuotedName ? UnquotedName(t) : Text(t).toString();
    // A name with a quote is refused, so the text can be put between quotes below without doubling
    // any.
    if (type.isEmpty() || type.contains(u'\''))
        Unsupported(QStringLiteral("this type name"), b);
    return u'\'' + type.toLower() + u'\'';
}

QString Translator::SystemFunction(int i) const
{
    // Cuts off the leading @@, so the token at i must be a system variable: @@rowcount is looked
    // up as rowcount and becomes orv_rowcount().
    const QStringView name = Text(i).mid(2);
    for (const auto &[variable, function] : {std::pair{u"spid", u"orv_spid()"}, {u"trancount", u"orv_trancount()"},
                                              {u"identity", u"orv_identity()"}, {u"rowcount", u"orv_rowcount()"},
                                              {u"version", u"orv_version()"}, {u"error", u"orv_error()"}})
        if (Equals(name, QStringView(variable)))
            return QString::fromUtf16(function);
    Unsupported(QStringLiteral("the system variable %1").arg(Text(i)), i);
}
} // namespace Bridge
