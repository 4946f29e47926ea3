/*
 * Turns a T-SQL query into SQLite text: it walks token ranges [b, e), appends to an output string
 * and refuses by exception what it cannot express. EmitSelect drives the work: it splits a
 * compound into its members, then writes the select list, FROM and the other clauses through the
 * matching Emit methods. State is shared in the Translator: m_selectDepth and m_scopes follow the
 * nesting, m_lastTable ties a lock hint to its table, and m_statement gathers column types and
 * write intent. INTO and variable assignment are only recorded here, and the statement's
 * translation completes them after EmitSelect returns.
 */
#include "platform/sql/bridge/Translator.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteUserFunctions.h"

namespace Bridge {

// compound marks a call for one member of a compound, which is then not split again.
// collateColumns asks the select list to give its expressions the database's collation; queries in
// FROM, in a common table expression or in a compound are translated with it, since their columns
// can be compared further out.
void Translator::EmitSelect(int b, int e, QString &out, bool compound, bool collateColumns)
{
    // The members of a compound SELECT one after the other: a long UNION costs no depth.
    // Its columns take the type of the highest precedence among its members, which is left
    // to the driver's rule.
    static const std::initializer_list<Kw> compounds = {Kw::UNION, Kw::EXCEPT, Kw::INTERSECT};
    // MatchParentheses sets m_hasCompound once for the whole batch, so a batch without set
    // operators skips this search. A set operator inside parentheses is left to the call that
    // translates the parentheses.
    if (!compound && m_hasCompound && FindTopLevel(b, e, compounds) < e) {
        const bool outermost = m_selectDepth == 0;
        if (outermost) {
            // At depth 0 this compound is the statement's own result. Its members run at depth 1
            // and add their types to m_memberColumnTypes, which has to start empty for the count
            // check after the last member.
            m_statement.columnTypes.clear();
            m_memberColumnTypes.clear();
        }
        int member = b;
        int members = 0;
        while (true) {
            const int next = FindTopLevel(member, e, compounds);
            // SQLite takes 500 members at most.
            if (++members > 500)
                Unsupported(QStringLiteral("a UNION of more than 500 SELECTs"), member);
            EmitSelect(member, next, out, true, true);
            // A member with a * adds no entry to m_memberColumnTypes. With three members of which
            // one is SELECT *, two entries face three members, and no types are given.
            if (next == e) {
                // A column whose type every member gives alike (CONVERT(BIT, ...) in each) has it.
                if (outermost && m_memberColumnTypes.size() == static_cast<size_t>(members)) {
                    const std::vector<BridgeColumnType> &first = m_memberColumnTypes.front();
                    for (size_t c = 0; c < first.size(); ++c) {
                        bool alike = !first[c].type.isEmpty();
                        for (const auto &types : m_memberColumnTypes)
                            alike = alike && c < types.size() && types[c].type == first[c].type && types[c].column.isEmpty();
                        // The list grows by one each round, so its index stays the column's
                        // position and a column whose members differ leaves an unknown entry: BIT,
                        // mixed, INT becomes BIT, unknown, INT. Unknown entries at the end carry
                        // nothing and are removed below.
                        m_statement.columnTypes.resize(c + 1);
                        if (alike)
                            m_statement.columnTypes[c] = first[c];
                    }
                    while (!m_statement.columnTypes.empty() && !m_statement.columnTypes.back().IsKnown())
                        m_statement.columnTypes.pop_back();
                }
                if (outermost)
                    m_memberColumnTypes.clear();
                return;
            }
            out += Text(next);
            member = next + 1;
            // ALL belongs to the set operator, and a member has to begin with SELECT, so ALL is
            // written here and stepped over.
            const int all = Skip(member, e);
            if (all < e && IsWord(all, Kw::ALL)) {
                EmitGeneric(member, all + 1, out);
                member = all + 1;
            }
        }
    }
    int i = Skip(b, e);
    EmitTrivia(b, i, out);
    if (i == e || !IsWord(i, Kw::SELECT))
        Unsupported(QStringLiteral("a query that does not begin with SELECT"), i);
    // start, fromAt and orderAt are offsets into the text already written; listBegin and
    // orderBegin are token indexes. TopLimit gets both sorts.
    const qsizetype start = out.size();
    out += Text(i);
    int at = i + 1;
    int next = Skip(at, e);
    const bool distinct = next < e && IsWord(next, Kw::DISTINCT);
    if (next < e && (IsWord(next, Kw::DISTINCT) || IsWord(next, Kw::ALL))) {
        // DISTINCT compares the values of the columns, so expressions among them need the
        // collation; ALL compares nothing.
        collateColumns = collateColumns || distinct;
        EmitGeneric(at, next + 1, out);
        at = next + 1;
        next = Skip(at, e);
    }
    Top top;
    // TOP is only read here. Its limit is appended after the last clause, where SQLite expects
    // LIMIT.
    if (next < e && IsWord(next, Kw::TOP))
        at = ScanTop(next, e, top);
    if (top.withTies && distinct)
        Unsupported(QStringLiteral("TOP ... WITH TIES with DISTINCT"), top.at);
    static const std::initializer_list<Kw> clauses = {Kw::FROM, Kw::WHERE, Kw::GROUP, Kw::HAVING, Kw::ORDER, Kw::UNION,
                                                      Kw::EXCEPT, Kw::INTERSECT, Kw::OPTION, Kw::INTO, Kw::FOR};
    int clause = FindTopLevel(at, e, clauses);
    // The sources of this SELECT, for the types of its columns and its AVG arguments.
    struct ScopeGuard {
        // The destructor restores both members on an exception too. TranslateBranch can catch a
        // refusal and go on with the next statement, which must find the depth at 0 again.
        Translator &translator;
        ~ScopeGuard()
        {
            translator.m_scopes.pop_back();
            --translator.m_selectDepth;
        }
    } scope{*this};
    ++m_selectDepth;
    const int from = clause < e && IsWord(clause, Kw::FROM) ? clause + 1 : e;
    // The scope is pushed before the list is written, although FROM is written later, so that an
    // expression in the list can be typed from the sources behind it. A SELECT without FROM gets
    // the empty range [e, e).
    m_scopes.push_back({from, e, false, {}});
    const int listBegin = at;
    const int listEnd = clause;
    EmitSelectList(at, clause, out, collateColumns);
    if (m_selectDepth == 1 && compound) {
        // A member of the outermost compound: the types its columns have, for the compound's.
        std::vector<BridgeColumnType> types;
        bool star = false;
        for (const SelectItem &item : SelectItems(listBegin, listEnd)) {
            star = star || item.star;
            // A column is a name, qualified or not, that fills the whole item: for T.Total NameEnd
            // reaches the item's end, for Total + 1 it does not. Columns get an empty type, which
            // keeps their position filled.
            const bool column = item.begin < item.end && IsName(item.begin) && NameEnd(item.begin, item.end) == item.end;
            types.push_back(column || item.star ? BridgeColumnType() : TypeOf(item.begin, item.end));
        }
        if (!star)
            m_memberColumnTypes.push_back(std::move(types));
    }
    if (m_selectDepth == 1 && !compound) {
        m_statement.columnTypes.clear();
        m_statement.trailingColumnTypes.clear();
        // Before the first *, the types by position; after the last one, counted from the end.
        std::vector<BridgeColumnType> *types = &m_statement.columnTypes;
        size_t index = 0;
        bool anyTrailing = false;
        for (const SelectItem &item : SelectItems(listBegin, listEnd)) {
            if (item.star) {
                // Each * starts the trailing list again. In SELECT T.*, 1, U.*, 2 the entry for 1
                // is dropped and the one for 2 remains, which is the last column of the result.
                types = &m_statement.trailingColumnTypes;
                types->clear();
                index = 0;
                anyTrailing = false;
                continue;
            }
            // A plain column keeps the declared type SQLite reports for it.
            const bool column = item.begin < item.end && IsName(item.begin) && NameEnd(item.begin, item.end) == item.end
                && !(m_tokens[item.begin].length == 4 && Equals(Text(item.begin), u"NULL"));
            BridgeColumnType type = column ? BridgeColumnType() : TypeOf(item.begin, item.end);
            if (types == &m_statement.columnTypes) {
                // Only a known type is stored, and resize fills the gap before it. For Name,
                // CONVERT(BIT, x) the first item stores nothing; the second has index 1, so the
                // list is resized to 1 and then holds two entries.
                if (type.IsKnown()) {
                    types->resize(index);
                    types->push_back(std::move(type));
                }
            } else {
                anyTrailing = anyTrailing || type.IsKnown();
                // Unknown types are stored as well, because these entries are counted from the end
                // and a missing one would shift the others.
                types->push_back(std::move(type));
            }
            ++index;
        }
        if (!anyTrailing)
            m_statement.trailingColumnTypes.clear();
    }
    const qsizetype fromAt = out.size();
    qsizetype orderAt = -1;
    int orderBegin = e, orderEnd = e;
    while (clause < e) {
        const QStringView keyword = Text(clause);
        const int bodyStart = clause + 1;
        // This form writes nothing and moves on to FROM or the end. A ## name, a qualified name, a
        // nested SELECT or a member of a compound fails the tests and is refused below.
        if (IsWord(clause, Kw::INTO) && m_selectDepth == 1 && !compound) {
            // SELECT ... INTO #name creates a temporary table (see TakeSelectInto).
            const int name = Skip(clause + 1, e);
            const int after = name < e ? Skip(name + 1, e) : e;
            if (name < e && Kind(name) == TokenKind::Word && Text(name).startsWith(u'#') && !Text(name).startsWith(u"##")
                && (after == e || IsWord(after, Kw::FROM))) {
                m_selectInto = Text(name).toString();
                clause = after;
                continue;
            }
        }
        if (IsAny(clause, {Kw::INTO, Kw::FOR}))
            Unsupported(QStringLiteral("SELECT ... %1").arg(keyword.toString().toUpper()), clause);
        if (IsAny(clause, compounds))
            Unsupported(QStringLiteral("this %1").arg(keyword.toString().toUpper()), clause);
        const int bodyEnd = FindTopLevel(bodyStart, e, clauses);
        if (IsWord(clause, Kw::OPTION)) {
            EmitOption(clause, bodyEnd);
        } else if (IsWord(clause, Kw::FROM)) {
            out += keyword;
            EmitFrom(bodyStart, bodyEnd, out);
        } else if (IsAny(clause, {Kw::GROUP, Kw::ORDER})) {
            if (IsWord(clause, Kw::ORDER)) {
                orderAt = out.size();
                orderBegin = bodyStart;
                orderEnd = bodyEnd;
            }
            out += keyword;
            // A compound's ORDER BY sorts its columns, which have their collation.
            EmitGroupingTerms(bodyStart, bodyEnd, out, compound ? -1 : listBegin, listEnd);
        } else {
            out += keyword;
            EmitExpr(bodyStart, bodyEnd, out);
        }
        clause = bodyEnd;
    }
    // SQLite takes LIMIT only after the whole compound, so the TOP of a single member has no place
    // to go.
    if (compound && top.at >= 0)
        Unsupported(QStringLiteral("TOP in a UNION"), b);
    // Without ORDER BY the end of the text stands in for its position, and orderBegin and orderEnd
    // are both e, an empty range.
    if (top.at >= 0)
        out += TopLimit(top, out, start, fromAt, orderAt < 0 ? out.size() : orderAt, listBegin, listEnd, orderBegin,
                        orderEnd);
}

// Writes the terms of GROUP BY or ORDER BY and adds the collation to those that are expressions.
// SQLite uses a column's declared collation but compares the text of other expressions byte by
// byte, so UPPER(Name) would otherwise sort by other rules than Name. A negative listBegin turns
// this off.
void Translator::EmitGroupingTerms(int b, int e, QString &out, int listBegin, int listEnd)
{
    const int by = Skip(b, e);
    if (by == e || !IsWord(by, Kw::BY)) {
        EmitExpr(b, e, out);
        return;
    }
    EmitTrivia(b, by, out);
    out += Text(by);
    // The select list's items, found when a term names or numbers one.
    std::vector<ListItem> items;
    const auto item = [&](int term) -> const ListItem * {
        if (items.empty())
            for (const auto &[ib, ie] : SplitTopLevel(listBegin, listEnd, u","))
                items.push_back(AnalyseSelectItem(ib, ie, true));
        if (Kind(term) == TokenKind::Number) {
            // Ordinals count from 1: with three items, 3 gives items[2], while 0 and 4 give null.
            // A number too large for an int also gives null, because toInt then returns 0.
            const int ordinal = Text(term).toInt();
            return ordinal >= 1 && ordinal <= static_cast<int>(items.size()) ? &items[static_cast<size_t>(ordinal - 1)] : nullptr;
        }
        for (const ListItem &candidate : items)
            if (Equals(candidate.alias, UnquotedName(term)))
                return &candidate;
        return nullptr;
    };
    bool first = true;
    for (const auto &[tb, te] : SplitTopLevel(by + 1, e, u",")) {
        if (!first)
            out += u',';
        first = false;
        // The direction is cut off first, because COLLATE has to stand between the expression and
        // ASC or DESC. EmitGeneric writes the direction afterwards.
        int exprEnd = TrimEnd(tb, te);
        if (exprEnd > tb && (IsWord(exprEnd - 1, Kw::ASC) || IsWord(exprEnd - 1, Kw::DESC)))
            exprEnd = TrimEnd(tb, exprEnd - 1);
        const int term = Skip(tb, exprEnd);
        bool collate = term < exprEnd && listBegin >= 0;
        if (collate && Skip(term + 1, exprEnd) == exprEnd && (IsName(term) || Kind(term) == TokenKind::Number)) {
            // A column, or the alias or number of an item that is an expression.
            const ListItem *named = item(term);
            // A name that is no alias is a column of the sources and has its own collation, so it
            // gets none here; nor does an alias or number that leads to a plain column.
            collate = named && named->text;
        } else if (collate) {
            collate = !IsColumnRange(term, exprEnd) && FindTopLevel(term, exprEnd, {Kw::COLLATE}) == exprEnd;
        }
        EmitExpr(tb, exprEnd, out);
        if (collate)
            out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
        EmitGeneric(exprEnd, te, out);
    }
}

// OPTION (FAST n) only tunes the plan; it is dropped. Any other option is refused.
void Translator::EmitOption(int clause, int end)
{
    // The shape covers the words up to FAST; the number, the closing parenthesis and the end of
    // the clause are checked one by one. There is no output parameter, as nothing is written.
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
void Translator::EmitTail(int b, int e, QString &out)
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
void Translator::EmitSelectList(int b, int e, QString &out, bool collate)
{
    bool first = true;
    for (const auto &[ib, ie] : SplitTopLevel(b, e, u",")) {
        if (!first)
            out += u',';
        first = false;
        // SELECT @v = expr assigns instead of returning a column.
        const int head = Skip(ib, ie);
        if (head < ie && Kind(head) == TokenKind::Variable && Skip(head + 1, ie) < ie && IsSymbol(Skip(head + 1, ie), u"=")) {
            // One variable of the statement's own SELECT: its value is the column.
            if (m_selectDepth != 1 || SplitTopLevel(b, e, u",").size() != 1)
                Unsupported(QStringLiteral("assigning a variable in SELECT (SET %1 = ... is supported)").arg(Text(head)), head);
            const QString key = Text(head).toString().toUpper();
            if (!m_variables.contains(key))
                UndeclaredVariable(head);
            QString literal = m_variables.value(key);
            // TranslateStatement reads m_selectAssign after EmitSelect and turns the query into an
            // assignment. For @n declared as int, SELECT @n = Total becomes SELECT
            // orv_convert('int', Total).
            m_selectAssign = key;
            out += QStringLiteral(" orv_convert('") + literal.replace(u'\'', QStringLiteral("''")) + QStringLiteral("', ");
            const int value = Skip(head + 1, ie) + 1;
            EmitExpr(value, TrimEnd(value, ie), out);
            out += QStringLiteral(") ");
            continue;
        }
        const ListItem item = AnalyseSelectItem(ib, ie, collate);
        // Left as it stands, Name = expr would be a comparison to SQLite and return its truth
        // value.
        if (item.aliasFirst) {
            EmitTrivia(ib, Skip(ib, ie), out);
            EmitExpr(item.exprBegin, item.exprEnd, out);
            if (collate && item.text)
                out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
            out += QStringLiteral(" AS ") + Quote(item.alias);
            EmitTrivia(item.exprEnd, ie, out);
        } else if (collate && item.text) {
            // The expression goes to a string of its own because its text can be needed twice, as
            // the expression and as the column's name. The collation has to come before the alias,
            // so a written alias follows from exprEnd on.
            QString expression;
            EmitExpr(item.exprBegin, item.exprEnd, expression);
            out += expression;
            out += QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName;
            if (item.alias.isEmpty()) {
                // The name SQLite gives the expression without the collation.
                out += QStringLiteral(" AS ") + Quote(expression.trimmed());
                EmitTrivia(item.exprEnd, ie, out);
            } else {
                EmitExpr(item.exprEnd, ie, out);
            }
        } else {
            EmitExpr(ib, ie, out);
        }
    }
}

// Splits an item into its expression and its alias. Without full, only the form Name = expr is
// looked for and other items return early, so a caller that needs alias or text for them must pass
// true.
Translator::ListItem Translator::AnalyseSelectItem(int ib, int ie, bool full) const
{
    ListItem item;
    item.exprBegin = ib;
    item.exprEnd = TrimEnd(ib, ie);
    const int alias = Skip(ib, ie);
    const int equals = alias < ie ? Skip(alias + 1, ie) : ie;
    const auto name = [&](int at) {
        return Kind(at) == TokenKind::String
            ? Text(at).mid(1, Text(at).size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"))
            : UnquotedName(at);
    };
    if (alias < ie && equals < ie && IsSymbol(equals, u"=") && (Kind(alias) == TokenKind::String || IsName(alias))) {
        item.aliasFirst = true;
        item.alias = name(alias);
        item.exprBegin = Skip(equals + 1, item.exprEnd);
    } else if (!full) {
        return item;
    } else if (const int as = FindTopLevel(ib, ie, {Kw::AS}); as < ie) {
        item.exprEnd = TrimEnd(ib, as);
        const int aliasAt = Skip(as + 1, ie);
        if (aliasAt < ie)
            item.alias = name(aliasAt);
    } else if (item.exprEnd > alias + 1 && (IsName(item.exprEnd - 1) || Kind(item.exprEnd - 1) == TokenKind::String)) {
        // expr alias: a name after an operand.
        const int before = TrimEnd(ib, item.exprEnd - 1) - 1;
        // A name behind an operand is an alias. In COUNT(*) n a closing parenthesis stands before
        // it and in Price Total a name, so both have one; in T.Price it is a dot and in a + b a
        // plus, so the last name belongs to the expression.
        const bool afterOperand = IsSymbol(before, u")") || IsWord(before, Kw::END) || Kind(before) == TokenKind::Number
            || Kind(before) == TokenKind::String || Kind(before) == TokenKind::NString || Kind(before) == TokenKind::Parameter
            || IsName(before);
        if (afterOperand) {
            item.alias = name(item.exprEnd - 1);
            item.exprEnd = TrimEnd(ib, item.exprEnd - 1);
        }
    }
    const int start = Skip(item.exprBegin, item.exprEnd);
    const int end = item.exprEnd;
    const bool column = start == end || IsSymbol(start, u"*") || IsColumnRange(start, end)
        || (IsSymbol(start, u"(") && GroupEnd(start) == end && IsColumnRange(start + 1, end - 1))
        || (IsName(start) && IsSymbol(TrimEnd(start, end) - 1, u"*"));
    // text does not test the type: it marks an item that is no column and has no COLLATE of its
    // own. A number is marked too, which does no harm, as a collation does not change how SQLite
    // compares numbers.
    item.text = !column && FindTopLevel(start, end, {Kw::COLLATE}) == end;
    return item;
}

// FROM: table sources, joins with their ON conditions, hints dropped (row-lock hints
// mark the statement's write intent).
void Translator::EmitFrom(int b, int e, QString &out)
{
    // Source expects a table, AfterSource allows hints and an alias, Condition follows an ON. A
    // comma or JOIN leads back to Source from each of them, and a token that fits nowhere reaches
    // the refusal at the end of the loop.
    enum class State { Source, AfterSource, Condition };
    State state = State::Source;
    // The word before was CROSS: CROSS APPLY of a table function is its join.
    bool afterCross = false;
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
            afterCross = IsWord(i, Kw::CROSS);
            ++i;
            continue;
        }
        // CROSS APPLY dbo.F(arguments) A: the function's rows for each row of the sources
        // before it, which SQLite's join of a table-valued function with arguments from the
        // tables on its left gives.
        if (IsWord(i, Kw::APPLY) && afterCross && IsTableFunctionCall(Skip(i + 1, e), e)) {
            // CROSS was written in the round before, so this completes CROSS JOIN.
            out += QStringLiteral("JOIN");
            state = State::Source;
            afterCross = false;
            ++i;
            continue;
        }
        afterCross = false;
        if (IsWord(i, Kw::APPLY) || IsWord(i, Kw::PIVOT) || IsWord(i, Kw::UNPIVOT))
            Unsupported(Text(i).toString().toUpper(), i);
        if (IsWord(i, Kw::ON)) {
            out += Text(i);
            int stop = i + 1;
            // Parentheses are jumped over whole, so the commas between a function's arguments do
            // not end the condition.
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
                // Cleared so that a lock hint behind the parentheses cannot name a table read
                // before them.
                m_lastTable.clear();
                out += u'(';
                if (inner < GroupEnd(i) - 1 && IsWord(inner, Kw::SELECT))
                    EmitSelect(i + 1, GroupEnd(i) - 1, out, false, true);
                else
                    EmitFrom(i + 1, GroupEnd(i) - 1, out);
                out += u')';
                i = GroupEnd(i);
            } else if (IsTableFunctionCall(i, e)) {
                i = EmitTableFunction(i, e, out);
            } else {
                RefuseUnknownTableFunction(i, e);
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
int Translator::SkipHints(int i, int e, QString &out)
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
    // Kept apart until the list has been read, so that a parenthesis that is no hint list leaves
    // no mark on the statement. In INSERT INTO T (Id, Name) the first word stops the scan, and the
    // column list is left to TranslateInsert.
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
int Translator::ScanTableName(int i, int e, QString *table) const
{
    int at = Skip(i, e);
    if (at == e || !IsName(at))
        Unsupported(QStringLiteral("a missing table name"), at);
    std::vector<int> parts{at};
    int next = Skip(at + 1, e);
    while (next < e && IsSymbol(next, u".")) {
        // A name has to follow each dot, so a form with an omitted part, as in Db..T, is refused.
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

bool Translator::IsTableFunctionCall(int i, int e) const
{
    if (!IsName(i))
        return false;
    QString name;
    const int after = ScanTableName(i, e, &name);
    const int open = Skip(after, e);
    if (open == e || !IsSymbol(open, u"("))
        return false;
    // Else a table with the old form of its hints, X (NOLOCK).
    return SqliteUserFunctions::KindOf(name) == SqliteUserFunctions::Kind::Table;
}

// Called after IsTableFunctionCall has said no. F(1), F('x') and F() then call an unknown function
// and get the error SQL Server gives for a missing object.
void Translator::RefuseUnknownTableFunction(int i, int e) const
{
    if (!IsName(i))
        return;
    QString name;
    const int open = Skip(ScanTableName(i, e, &name), e);
    if (open == e || !IsSymbol(open, u"("))
        return;
    // X (NOLOCK) and X (INDEX(...)) hold words: the old form of the table hints.
    const int first = Skip(open + 1, GroupEnd(open) - 1);
    if (first < GroupEnd(open) - 1 && Kind(first) == TokenKind::Word)
        return;
    throw ESqlError(208, QStringLiteral("42S02"), QStringLiteral("Invalid object name 'dbo.%1'.").arg(name), false);
}

// Writes a table's name and keeps it in m_lastTable for a hint behind it. While a common table
// expression is being defined, dbo.Name means the stored table and is written with its schema, so
// that SQLite does not take it for the expression. The bare name in a recursive definition becomes
// the internal name; without an alias in the query, the old name is added as one so that
// Name.Column still resolves.
int Translator::EmitTableName(int i, int e, QString &out, QString *table)
{
    const int at = Skip(i, e);
    EmitTrivia(i, at, out);
    // For a qualified name the token behind the first part lies before after; for a bare name at +
    // 1 equals after. The test below tells the two apart this way.
    const int after = ScanTableName(at, e, table);
    if (!m_definedTableExpression.isEmpty() && Equals(*table, m_definedTableExpression) && Skip(at + 1, e) < after)
        out += EmbeddedDatabase::IsAutonomousTable(*table) ? QualifiedTable(*table) : QStringLiteral("main.") + Quote(*table);
    else if (!m_recursiveTableExpression.isEmpty() && Equals(*table, m_definedTableExpression))
        out += Quote(m_recursiveTableExpression) + (m_recursiveAliased ? QString() : QStringLiteral(" AS ") + Quote(*table));
    else
        out += Quote(*table);
    m_lastTable = *table;
    return after;
}
} // namespace Bridge
