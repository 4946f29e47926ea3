#include "platform/sql/bridge/Translator.h"

#include "platform/sql/SqlError.h"

namespace Bridge {

// CREATE TABLE, CREATE VIEW (its SELECT translated) and CREATE INDEX.
void Translator::TranslateCreate(int i, int end)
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
        EmitSelect(Skip(as + 1, end), end, m_out, false, true);
        return;
    }
    const int index = FindTopLevel(i + 1, end, {Kw::INDEX});
    if (index == end)
        Unsupported(QStringLiteral("CREATE %1").arg(what < end ? Text(what).toString().toUpper() : QString()), what);
    TranslateCreateIndex(i, index, end);
}

// CREATE TABLE: the autonomous tables get their schema, the columns their definitions
// below, and the filegroup clause ON [Primary] is dropped.
void Translator::TranslateCreateTable(int i, int what, int end)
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
QString Translator::QualifiedTable(const QString &table)
{
    if (EmbeddedDatabase::IsAutonomousTable(table))
        return Quote(EmbeddedDatabase::AutonomousSchema) + u'.' + Quote(table);
    return Quote(table);
}

// ON <filegroup> at the end of CREATE TABLE or CREATE INDEX: one file holds everything
// here. Any other text there is refused.
void Translator::SkipFilegroup(int b, int e, const QString &statement) const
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

// The columns and table constraints of CREATE TABLE. An IDENTITY column becomes the
// row id (INTEGER PRIMARY KEY AUTOINCREMENT); a primary key on other columns then
// becomes a UNIQUE constraint on them.
void Translator::EmitTableElements(int b, int e)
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

bool Translator::IsTableConstraint(int b, int e) const
{
    const int first = Skip(b, e);
    return first < e && IsAny(first, {Kw::CONSTRAINT, Kw::PRIMARY, Kw::UNIQUE, Kw::FOREIGN, Kw::CHECK});
}

// The IDENTITY column and the key constraints it changes. IDENTITY other than (1,1)
// and a second IDENTITY column are refused.
Translator::IdentityPlan Translator::PlanIdentity(const std::vector<std::pair<int, int>> &parts) const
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

void Translator::CheckIdentityArguments(int identityAt, int e) const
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
QStringList Translator::ConstraintColumns(int b, int e) const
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
void Translator::EmitTableConstraint(int b, int e, bool keyBecomesUnique)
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

void Translator::EmitIdentityColumn(int b, int e)
{
    const int name = Skip(b, e);
    EmitTrivia(b, name, m_out);
    m_out += Quote(UnquotedName(name)) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    EmitIdentityConstraints(AfterType(name, e), e);
}

// The index after a column's type and its arguments.
int Translator::AfterType(int name, int e) const
{
    const int type = Skip(name + 1, e);
    if (type == e)
        return e;
    const int open = Skip(type + 1, e);
    return open < e && IsSymbol(open, u"(") ? GroupEnd(open) : type + 1;
}

// The constraints of an IDENTITY column without those its new form already says.
void Translator::EmitIdentityConstraints(int b, int e)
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
void Translator::EmitColumnDefinition(int b, int e, bool keyBecomesUnique)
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
QString Translator::ColumnTypeName(int type) const
{
    const QString name = Kind(type) == TokenKind::QuotedName ? UnquotedName(type) : Text(type).toString();
    const bool plain = (Kind(type) == TokenKind::Word || Kind(type) == TokenKind::QuotedName) && !name.isEmpty()
        && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
    if (!plain)
        Unsupported(QStringLiteral("the column type '%1'").arg(Text(type)), type);
    return name;
}

// The arguments of a type, (MAX) as (-1); the first number (a length), or 0.
int Translator::EmitTypeArguments(int open)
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

void Translator::EmitColumnConstraints(int b, int e, bool keyBecomesUnique)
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
int Translator::EmitCollation(int collate, int e)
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
void Translator::TranslateCreateIndex(int i, int index, int end)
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
QString Translator::IndexName(const QString &table, const QString &index)
{
    if (EmbeddedDatabase::IsAutonomousTable(table))
        return Quote(EmbeddedDatabase::AutonomousSchema) + u'.' + Quote(index);
    return Quote(index);
}

// WITH FILLFACTOR = n or WITH (FILLFACTOR = n); the index after it, or b.
int Translator::SkipFillFactor(int b, int e) const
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
void Translator::TranslateDrop(int i, int end)
{
    m_statement.kind = BridgeStatement::Kind::Command;
    const int what = Skip(i + 1, end);
    if (what < end && IsWord(what, Kw::STATISTICS))
        Unsupported(QStringLiteral("DROP STATISTICS (the embedded database keeps no statistics)"), what);
    if (what < end && IsWord(what, Kw::TABLE)) {
        // A temporary table of the connection.
        const int name = Skip(what + 1, end);
        if (name < end && Kind(name) == TokenKind::Word && Text(name).startsWith(u'#') && Skip(name + 1, end) == end) {
            m_out += QStringLiteral("DROP TABLE temp.") + Quote(Text(name).toString());
            return;
        }
    }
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
void Translator::TranslateAlter(int i, int end)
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
int Translator::AlterTableAction(int start, int end) const
{
    const int table = Skip(start + 1, end);
    if (table == end || !IsWord(table, Kw::TABLE))
        return -1;
    QString name;
    return Skip(ScanTableName(table + 1, end, &name), end);
}

// The words from i up to the first name or symbol, upper case: "WITH NOCHECK ADD CONSTRAINT".
QString Translator::KeywordsFrom(int i, int end) const
{
    QStringList words;
    for (int at = i; at < end && Kind(at) == TokenKind::Word && Keyword(at) != Kw::None && words.size() < 4; at = Skip(at + 1, end))
        words << Text(at).toString().toUpper();
    return words.isEmpty() ? Text(i).toString() : words.join(u' ');
}

void Translator::EmitDropColumn(int drop, int end)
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
void Translator::EmitAddColumn(int add, int end)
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

bool Translator::SaysNotNull(int b, int e) const
{
    for (int at = Skip(b, e); at < e; at = Skip(at + 1, e))
        if (IsWord(at, Kw::NOT) && Skip(at + 1, e) < e && Equals(Text(Skip(at + 1, e)), u"NULL"))
            return true;
    return false;
}

// EXEC sp_rename and sp_recompile, and calls of the embedded database's procedures.
void Translator::TranslateExec(int i, int end)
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
        TranslateProcedureCall(Text(i).toString().toUpper(), procedure, nameEnd, end);
    }
}

// EXEC [dbo.]Name argument, ... of a procedure the embedded database implements: the
// arguments by position, each a caller's parameter, a declared local variable (with
// OUTPUT to receive the procedure's value), a number, a text literal or NULL. Named
// arguments (@Name = value) and expressions are refused. Whether the procedure exists is
// decided when the call runs: one the embedded database lacks fails with error 2812, as on
// SQL Server.
void Translator::TranslateProcedureCall(const QString &exec, const QString &procedure, int b, int e)
{
    const QString statement = exec + u' ' + procedure;
    m_statement.kind = BridgeStatement::Kind::Call;
    m_statement.procedure = procedure;
    if (Skip(b, e) == e)
        return;
    for (const auto &[ab, ae] : SplitTopLevel(b, e, u",")) {
        int value = Skip(ab, ae);
        if (value == ae)
            Unsupported(QStringLiteral("the statement %1 with an empty argument").arg(statement), ab);
        bool negative = false;
        if (IsSymbol(value, u"-")) {
            negative = true;
            value = Skip(value + 1, ae);
        }
        int next = value < ae ? Skip(value + 1, ae) : ae;
        bool output = false;
        if (next < ae && Equals(Text(next), u"OUTPUT")) {
            output = true;
            next = Skip(next + 1, ae);
        }
        if (value == ae || next != ae)
            Unsupported(QStringLiteral("the statement %1 with this argument (a parameter, a variable, a number, a text or NULL is supported)").arg(statement), ab);
        const TokenKind kind = Kind(value);
        QString argument;
        if (kind == TokenKind::Parameter && !negative) {
            argument = Text(value).toString();
            ParameterIndex(Text(value).mid(1));
        } else if (kind == TokenKind::Variable && !negative) {
            argument = Text(value).toString().toUpper();
            if (!m_variables.contains(argument))
                UndeclaredVariable(value);
        } else if (kind == TokenKind::Number) {
            argument = (negative ? QStringLiteral("-") : QString()) + Text(value).toString();
        } else if ((kind == TokenKind::String || kind == TokenKind::NString) && !negative) {
            argument = u'\'' + LiteralValue(value).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
        } else if (kind == TokenKind::Word && Equals(Text(value), u"NULL") && !negative) {
            argument = QStringLiteral("NULL");
        } else {
            Unsupported(QStringLiteral("the statement %1 with this argument (a parameter, a variable, a number, a text or NULL is supported)").arg(statement), value);
        }
        if (output && kind != TokenKind::Variable)
            Unsupported(QStringLiteral("the statement %1 with OUTPUT of an argument that is no local variable").arg(statement), value);
        m_statement.arguments << argument;
        m_statement.outputs << output;
    }
}

// The arguments of a procedure call, each a text literal.
QStringList Translator::LiteralArguments(int b, int e) const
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

QString Translator::LiteralValue(int i) const
{
    const QStringView text = Text(i).mid(Kind(i) == TokenKind::NString ? 2 : 1);
    return text.left(text.size() - 1).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
}

// sp_rename 'T.c', 'n', 'COLUMN' and sp_rename 'T', 'n': ALTER TABLE ... RENAME. The
// names are read from the literals ([brackets] and a dbo. prefix allowed) and quoted.
void Translator::TranslateRename(const QStringList &arguments, int at)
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

QStringList Translator::ObjectNameParts(const QString &name, int at) const
{
    const QStringList parts = EmbeddedDatabase::ObjectNameParts(name);
    if (parts.isEmpty())
        Unsupported(QStringLiteral("the name '%1'").arg(name), at);
    return parts;
}

// The first symbol s at the top level in [b, e), or e.
int Translator::FindSymbol(int b, int e, QStringView symbol) const
{
    for (int i = b; i < e; ++i)
        if (IsSymbol(i, symbol))
            return i;
    return e;
}
} // namespace Bridge
