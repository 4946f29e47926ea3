/*
 * Cuts a batch into statements and turns each into SQLite text or a control entry, collected in a
 * list of BridgeStatement. MatchParentheses pairs parentheses and CASE with END, so that the range
 * walks can jump over them. TranslateRange cuts with StatementEnd and hands IF, DECLARE and MERGE,
 * which can give several entries, to their own methods; the rest goes through TranslateOne, which
 * resets m_statement and m_out and lets TranslateStatement choose by the first word. Declared
 * variables stay in m_variables for the statements after them. A MERGE is rewritten as an UPDATE
 * and an INSERT, which are translated in turn.
 */
#include "platform/sql/bridge/Translator.h"

#include "platform/sql/SqlError.h"

namespace Bridge {

// Throws and does not return; ConditionEnd and BranchEnd end with it in place of a value. The
// position counts from 1, and an index behind the last token gives the end of the text, so a
// caller may pass the end of its range.
void Translator::Unsupported(const QString &what, int i) const
{
    const int at = i < static_cast<int>(m_tokens.size()) ? m_tokens[i].begin : m_text.size();
    throw BridgeError(QStringLiteral("The embedded database does not support %1 (at position %2 of the statement).")
                          .arg(what)
                          .arg(at + 1));
}

void Translator::NestedTooDeeply(int i) const
{
    (void)i;
    throw ESqlError(191, QStringLiteral("42000"),
                    QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or break it up "
                                   "into smaller queries."),
                    false);
}

// Fills m_match: the index of a ( leads to its ), the index of a CASE to its END, and other
// entries stay -1. Unbalanced parentheses throw here, so later walks can count on a partner for
// each one. The same pass sets m_hasCompound for EmitSelect.
void Translator::MatchParentheses()
{
    m_match.assign(m_tokens.size(), -1);
    std::vector<int> open;
    // The open CASE expressions and the number of open parentheses at each.
    std::vector<std::pair<int, size_t>> cases;
    for (int i = 0; i < static_cast<int>(m_tokens.size()); ++i) {
        if (m_tokens[i].kind == TokenKind::Symbol) {
            if (IsSymbol(i, u"(")) {
                // Each open parenthesis is kept by its index, so the size of the list is the
                // current depth. The CASE expressions remember that depth.
                open.push_back(i);
                if (open.size() > static_cast<size_t>(MaxNesting))
                    NestedTooDeeply(i);
            } else if (IsSymbol(i, u")")) {
                if (open.empty())
                    throw BridgeError(QStringLiteral("Incorrect syntax near ')' at position %1.").arg(m_tokens[i].begin + 1));
                m_match[open.back()] = i;
                open.pop_back();
                // A CASE of the group without its END stays unmatched.
                while (!cases.empty() && cases.back().second > open.size())
                    cases.pop_back();
            }
            continue;
        }
        switch (Keyword(i)) {
        case Kw::CASE:
            cases.emplace_back(i, open.size());
            if (cases.size() > static_cast<size_t>(MaxCaseNesting))
                throw ESqlError(125, QStringLiteral("42000"), QStringLiteral("Case expressions may only be nested to level 10."), false);
            break;
        case Kw::END:
            // An END closes a CASE only at the depth where the CASE began; another END belongs to
            // a BEGIN block. In BEGIN SELECT (CASE WHEN 1 = 1 THEN 2 END) END the first END meets
            // the CASE at depth 1, and the second finds no open CASE.
            if (!cases.empty() && cases.back().second == open.size()) {
                m_match[cases.back().first] = i;
                cases.pop_back();
            }
            break;
        case Kw::UNION:
        case Kw::EXCEPT:
        case Kw::INTERSECT:
            m_hasCompound = true;
            break;
        default:
            break;
        }
    }
    if (!open.empty())
        throw BridgeError(QStringLiteral("Incorrect syntax: '(' at position %1 is not closed.").arg(m_tokens[open.back()].begin + 1));
}

// The end of the statement that starts at `start`: the next word that begins a
// statement at the top level, except the SELECT of INSERT ... SELECT and of a UNION
// and the SET of an UPDATE.
int Translator::StatementEnd(int start, int end) const
{
    // The IF ... SAVE TRAN form counts as one statement and ends behind the savepoint's name. The
    // end of another IF takes in its branches.
    if (IsWord(start, Kw::IF)) {
        int i = start;
        QStringList captured;
        if (MatchShape(i, end, SaveShape(), captured))
            return i;
        return IfEnd(start, end);
    }
    const Kw first = Keyword(start);
    if (first == Kw::MERGE) {
        // MERGE holds INSERT, UPDATE and SET of its own; it ends with its ';'.
        for (int i = Skip(start + 1, end); i < end; i = Skip(i + 1, end)) {
            if (IsSymbol(i, u"("))
                i = GroupEnd(i) - 1;
            else if (IsWord(i, Kw::CASE))
                i = CaseEnd(i, end) - 1;
            else if (IsSymbol(i, u";"))
                return i;
        }
        return end;
    }
    // sawSelect tells that the statement has its SELECT or VALUES already, sawSet that an UPDATE
    // has its SET. A second one at the same level then begins a new statement.
    bool sawSelect = first == Kw::SELECT;
    bool sawSet = first == Kw::SET;
    const int alterAction = first == Kw::ALTER ? AlterTableAction(start, end) : -1;
    // previous is the last significant token before i; after a jump it is the closing token of the
    // group, so ON or UNION is seen only when it stands directly before i.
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
        // WITH name (columns) AS (...) or WITH name AS (...) begins a statement; WITH
        // (hints) after a table does not.
        if (IsWord(i, Kw::WITH)) {
            // The name must not be a keyword, and AS or a parenthesis must follow it. Otherwise
            // WITH stays part of the current statement.
            const int name = Skip(i + 1, end);
            const int after = name < end && IsName(name) && Keyword(name) == Kw::None ? Skip(name + 1, end) : end;
            if (after < end && (IsWord(after, Kw::AS) || IsSymbol(after, u"(")))
                return i;
        }
        // The action word of an ALTER TABLE can look like the start of a statement to the test
        // below, so it is passed over by its index.
        if (i == alterAction) {
            previous = i;
            i = Skip(i + 1, end);
            continue;
        }
        // ON DELETE and ON UPDATE are a foreign key's actions.
        const bool foreignKeyAction = IsWord(previous, Kw::ON) && (IsWord(i, Kw::DELETE) || IsWord(i, Kw::UPDATE));
        if (Has(i, StatementStart) && !foreignKeyAction) {
            // These continue the statement: the main SELECT behind the definitions of a WITH, a
            // SELECT behind a set operator or as the source of an INSERT, and the SET of an
            // UPDATE. Another statement word ends it, which is how a batch without semicolons is
            // cut.
            const bool continues =
                (IsWord(i, Kw::SELECT) && first == Kw::WITH && !sawSelect)
                || (IsWord(i, Kw::SELECT) && (IsAny(previous, {Kw::UNION, Kw::ALL, Kw::EXCEPT, Kw::INTERSECT}) || (first == Kw::INSERT && !sawSelect)))
                || (IsWord(i, Kw::SET) && first == Kw::UPDATE && !sawSet);
            if (!continues)
                return i;
            sawSelect = sawSelect || IsWord(i, Kw::SELECT);
            sawSet = sawSet || IsWord(i, Kw::SET);
        }
        // VALUES supplies the rows of an INSERT, so a SELECT behind it is not its source: INSERT
        // INTO T VALUES (1) SELECT 2 is cut before SELECT.
        if (IsWord(i, Kw::VALUES))
            sawSelect = true;
        previous = i;
        i = Skip(i + 1, end);
    }
    return end;
}

const Shape &Translator::SaveShape()
{
    // In a shape, * stands for a name, which is captured, and | separates alternatives.
    static const Shape shape(QStringLiteral("IF ( SELECT @@trancount ) >= 1 SAVE TRANSACTION|TRAN *"));
    return shape;
}

// Matches the significant tokens from i against a shape; on success i is after it.
bool Translator::MatchShape(int &i, int end, const Shape &shape, QStringList &captured) const
{
    // The match runs on a copy of i, so a failed one leaves the caller's index alone. captured is
    // not rolled back: names taken before the mismatch stay in it. Tokens behind the shape are not
    // looked at, so a caller that needs the end of the range checks for it.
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
bool Translator::MatchesAlternative(QStringView text, QStringView expected)
{
    while (true) {
        // For TRANSACTION|TRAN and the text tran, the first round compares TRANSACTION and cuts
        // expected down to TRAN; the second round matches.
        const qsizetype bar = expected.indexOf(u'|');
        if (Equals(text, bar < 0 ? expected : expected.left(bar)))
            return true;
        if (bar < 0)
            return false;
        expected = expected.mid(bar + 1);
    }
}

// The savepoint rollback batch, recognised by its shape as a whole.
bool Translator::TryRollbackBatch(Translation &result) const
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
    // The first captured name comes from the IF branch and the second from the ELSE. The server
    // would run just one of them, so the batch can become a single rollback only when both name
    // the same savepoint.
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
bool Translator::TryUpdateInTransactionBatch(Translation &result)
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
    // The value goes between quotes as the literal for @Varchar: SET @Value = 1 stores '1' under
    // @VARCHAR. It has to be stored before the rest is translated, which reads it. Nothing is
    // stored on the paths that return false, so the batch can still be translated in another way.
    m_constants.insert(QStringLiteral("@VARCHAR"), u'\'' + Text(value).toString() + u'\'');
    TranslateRange(i, end, result.statements);
    return true;
}

QString Translator::UnquotedName(int i) const
{
    // Other tokens come back as written. A quoted name loses its outer characters, and a doubled
    // closing character becomes one: [a]]b] gives a]b, and "x""y" gives x"y.
    if (Kind(i) != TokenKind::QuotedName)
        return Text(i).toString();
    const QStringView inner = Text(i).mid(1, Text(i).size() - 2);
    const QChar close = Text(i).back();
    QString name = inner.toString();
    name.replace(QString(2, close), QString(close));
    return name;
}

// The statements of [b, e), in order.
void Translator::TranslateRange(int b, int e, std::vector<BridgeStatement> &out)
{
    int i = b;
    while (true) {
        // start is taken before spaces and comments are skipped, so that they go to the statement
        // behind them. Each round moves on, because StatementEnd searches behind the first word.
        const int start = i;
        i = Skip(i, e);
        if (i == e)
            break;
        if (IsSymbol(i, u";")) {
            ++i;
            continue;
        }
        const int stop = StatementEnd(i, e);
        // The save form begins with IF but is a single statement, so it falls through to
        // TranslateOne. The methods called here append to out themselves.
        if (IsWord(i, Kw::IF) && !IsSaveShape(i, stop))
            TranslateIf(start, i, stop, out);
        else if (IsWord(i, Kw::DECLARE))
            TranslateDeclare(start, i, stop, out);
        else if (IsWord(i, Kw::MERGE))
            TranslateMerge(start, i, stop, out);
        else
            out.push_back(TranslateOne(start, i, stop));
        i = stop;
    }
}

// One statement; its text begins with the comments in [triviaStart, i).
BridgeStatement Translator::TranslateOne(int triviaStart, int i, int stop)
{
    m_statement = BridgeStatement();
    m_out.clear();
    // Room for the statement's own text (not the batch's: a batch of many statements
    // would keep a copy of that room in each).
    const int length = stop > triviaStart ? m_tokens[stop - 1].begin + m_tokens[stop - 1].length - m_tokens[triviaStart].begin : 0;
    m_out.reserve(length + length / 4);
    EmitTrivia(triviaStart, i, m_out);
    TranslateStatement(i, stop);
    m_statement.sql = m_out;
    // m_statement is moved from, so it must be assigned anew before its next use, as the methods
    // that build a statement do.
    return std::move(m_statement);
}

// IF condition statement-or-block [ELSE statement-or-block]: a Condition statement,
// the THEN branch, and with an ELSE a Skip statement and the ELSE branch.
void Translator::TranslateIf(int triviaStart, int i, int stop, std::vector<BridgeStatement> &out)
{
    const NestingGuard guard(*this, i);
    const int conditionEnd = ConditionEnd(i, stop);
    m_statement = BridgeStatement();
    m_statement.kind = BridgeStatement::Kind::Condition;
    m_out.clear();
    EmitTrivia(triviaStart, i, m_out);
    // The condition becomes a query with one row and one column, 1 or 0. A NULL result falls to
    // ELSE and so counts as false, as it does for IF on SQL Server.
    m_out += QStringLiteral("SELECT CASE WHEN");
    EmitExpr(i + 1, conditionEnd, m_out);
    m_out += QStringLiteral(" THEN 1 ELSE 0 END");
    m_statement.sql = m_out;
    // The Condition is stored before its branch is translated, because the branch uses m_statement
    // and m_out again. An index is kept instead of a reference, since out may reallocate while it
    // grows.
    const size_t condition = out.size();
    out.push_back(std::move(m_statement));
    const int thenEnd = BranchEnd(conditionEnd, stop);
    TranslateBranch(conditionEnd, thenEnd, out);
    const int elseWord = Skip(thenEnd, stop);
    // stop comes from IfEnd, which ends at the THEN branch or takes in the ELSE branch too, so
    // what is left here begins with ELSE.
    if (elseWord < stop) {
        const size_t skip = out.size();
        out.push_back(BridgeStatement{});
        out.back().kind = BridgeStatement::Kind::Skip;
        // skip counts the entries to pass over. IF c INSERT ... ELSE DELETE ... gives Condition,
        // INSERT, Skip, DELETE at 0 to 3. With three entries stored, out[0].skip is 3 - 0 - 1 = 2,
        // which leads to DELETE; in the end out[2].skip is 4 - 2 - 1 = 1, which leads past it.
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
void Translator::TranslateBranch(int b, int e, std::vector<BridgeStatement> &out)
{
    // Marks where the branch begins in out. On a refusal the entries stored since then are
    // removed, so a branch is translated whole or stands as one Refused entry. TranslateIf takes
    // its counts from out.size() afterwards, so they stay right.
    const size_t before = out.size();
    try {
        const int at = Skip(b, e);
        // BranchEnd has made END the last token of a block's range, so TrimEnd(at, e) - 1 is that
        // END and the inner range holds just the statements.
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
int Translator::ConditionEnd(int i, int end) const
{
    // The first token behind IF is taken as part of the condition without a test, so an empty
    // condition is not recognised as ending there.
    const int first = Skip(i + 1, end);
    for (int at = first; at < end; at = Skip(at + 1, end)) {
        // Subqueries stand in parentheses, so the SELECT of IF EXISTS (SELECT ...) does not end
        // the condition.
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
bool Translator::IsBlockBegin(int at, int end) const
{
    if (at >= end || !IsWord(at, Kw::BEGIN))
        return false;
    const int next = Skip(at + 1, end);
    return next == end || !IsAny(next, {Kw::TRAN, Kw::TRANSACTION});
}

// The end of a branch that starts at b: after the END of a block, or the end of its
// one statement.
int Translator::BranchEnd(int b, int end) const
{
    const int at = Skip(b, end);
    if (at == end)
        Unsupported(QStringLiteral("IF without a statement"), at);
    if (!IsBlockBegin(at, end))
        return StatementEnd(at, end);
    // depth counts the open blocks. In BEGIN IF @a = 1 BEGIN SELECT 1 END END it goes 1, 2, 1, 0,
    // and the index behind the last END is returned. A CASE is jumped over whole, because its END
    // would be counted as a block's.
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
int Translator::IfEnd(int start, int end) const
{
    const NestingGuard guard(*this, start);
    // For a branch that is itself an IF, BranchEnd comes back here through StatementEnd. The inner
    // call looks for an ELSE first, so an ELSE belongs to the nearest IF.
    const int thenEnd = BranchEnd(ConditionEnd(start, end), end);
    const int elseWord = Skip(thenEnd, end);
    if (elseWord < end && IsWord(elseWord, Kw::ELSE))
        return BranchEnd(elseWord + 1, end);
    return thenEnd;
}

bool Translator::IsSaveShape(int i, int end) const
{
    QStringList captured;
    return MatchShape(i, end, SaveShape(), captured);
}

void Translator::TranslateStatement(int i, int end)
{
    const QStringView w = Text(i);
    if (Kind(i) != TokenKind::Word)
        Unsupported(QStringLiteral("a statement beginning with '%1'").arg(w), i);
    if (IsWord(i, Kw::SELECT)) {
        m_statement.kind = BridgeStatement::Kind::Query;
        EmitSelect(i, end, m_out);
        // Has to follow EmitSelect, which records the #name and writes the query that the table is
        // created from.
        TakeSelectInto();
        // EmitSelectList has set this for SELECT @v = expr, and the query becomes an assignment.
        // assignsFromRows tells it from SET @v = expr, which leaves the flag alone. The name is
        // cleared at the end, or the next SELECT would become an assignment too.
        if (!m_selectAssign.isEmpty()) {
            m_statement.kind = BridgeStatement::Kind::Assign;
            m_statement.variable = m_selectAssign;
            m_statement.variableType = m_variables.value(m_selectAssign);
            m_statement.assignsFromRows = true;
            BridgeColumnType column;
            column.type = m_statement.variableType;
            m_statement.columnTypes = {column};
            m_selectAssign.clear();
        }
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
        // TranslateRange sends an IF here only in the save form, so the match holds and captured
        // has its one name. needsTransaction stays as it is, since the text itself tests
        // @@trancount.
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
    } else if (IsWord(i, Kw::WITH)) {
        TranslateWith(i, end);
    } else {
        Unsupported(QStringLiteral("the statement %1").arg(w.toString().toUpper()), i);
    }
}

void Translator::TranslateSet(int i, int end)
{
    int at = Skip(i + 1, end);
    if (at < end && Kind(at) == TokenKind::Variable) {
        const int equals = Skip(at + 1, end);
        if (equals == end || !IsSymbol(equals, u"="))
            Unsupported(QStringLiteral("this form of SET %1 (SET %1 = expression is supported)").arg(Text(at)), equals);
        if (!m_variables.contains(Text(at).toString().toUpper()))
            UndeclaredVariable(at);
        // The value begins behind the =, and the check before it makes sure that
        // TranslateAssignment finds the variable's type.
        TranslateAssignment(at, equals + 1, end);
        return;
    }
    if (at < end && IsWord(at, Kw::LOCK_TIMEOUT)) {
        at = Skip(at + 1, end);
        // The minus is a token of its own, so SET LOCK_TIMEOUT -1 is read as a sign and the number
        // 1.
        bool negative = false;
        if (at < end && IsSymbol(at, u"-")) {
            negative = true;
            at = Skip(at + 1, end);
        }
        bool ok = false;
        const int value = at < end && Kind(at) == TokenKind::Number ? Text(at).toInt(&ok) : 0;
        // ok stays false when no number follows and is cleared by toInt for a number that does not
        // fit an int. Both are refused, as is anything behind the number.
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
        // The table is scanned to find ON or OFF behind it and to refuse a foreign qualifier; its
        // name is not kept.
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

void Translator::UndeclaredVariable(int i) const
{
    throw ESqlError(137, QStringLiteral("42000"), QStringLiteral("Must declare the scalar variable \"%1\".").arg(Text(i)), false);
}

void Translator::TranslateDeclare(int triviaStart, int i, int stop, std::vector<BridgeStatement> &out)
{
    // Each variable gives one Assign entry: with a value it holds the SQL that computes it,
    // without one just the name and the type. position counts from 1 and appears in the error for
    // an unknown type.
    int position = 0;
    int trivia = triviaStart;
    for (const auto &[b, e] : SplitTopLevel(i + 1, stop, u",")) {
        ++position;
        const int name = Skip(b, e);
        if (name == e || Kind(name) != TokenKind::Variable)
            Unsupported(QStringLiteral("this form of DECLARE"), name);
        int type = Skip(name + 1, e);
        if (type < e && IsWord(type, Kw::AS))
            type = Skip(type + 1, e);
        // The type ends at the =, so for @n INT = 5 VariableType sees INT, and 5 is translated
        // apart.
        const int equals = FindSymbol(type, e, u"=");
        const QString declared = VariableType(type, equals, position);
        const QString key = Text(name).toString().toUpper();
        if (m_variables.contains(key))
            throw ESqlError(134, QStringLiteral("42000"),
                            QStringLiteral("The variable name '%1' has already been declared. Variable names must be unique within a "
                                           "query batch or stored procedure.")
                                .arg(Text(name)),
                            false);
        // Stored before TranslateAssignment runs, which looks the type up by this key. Keys are in
        // upper case, so @id and @ID are the same variable and the second declaration is an error.
        m_variables.insert(key, declared);
        m_statement = BridgeStatement();
        m_out.clear();
        if (equals < e) {
            EmitTrivia(trivia, i, m_out);
            TranslateAssignment(name, equals + 1, e);
            m_statement.sql = m_out;
        } else {
            m_statement.kind = BridgeStatement::Kind::Assign;
            m_statement.variable = key;
            m_statement.variableType = declared;
        }
        // Comments before DECLARE are offered to the first variable; later ones get the empty
        // range [i, i), so the comments are not written twice.
        trivia = i;
        out.push_back(std::move(m_statement));
    }
}

// Returns the type in one normal form, in lower case and without spaces or brackets round the
// name: DECIMAL ( 10 , 2 ) gives decimal(10,2), [INT] gives int and VARCHAR gives varchar(1). This
// text is stored in m_variables and later passed to orv_convert.
QString Translator::VariableType(int b, int e, int position) const
{
    const int name = Skip(b, e);
    if (name == e)
        Unsupported(QStringLiteral("DECLARE without a type"), name);
    if (IsWord(name, Kw::TABLE) || Equals(Text(name), u"CURSOR"))
        Unsupported(QStringLiteral("%1 variables").arg(Text(name).toString().toUpper()), name);
    const QString base = (Kind(name) == TokenKind::QuotedName ? UnquotedName(name) : Text(name).toString()).toLower();
    static const QStringList texts = {QStringLiteral("char"), QStringLiteral("varchar"), QStringLiteral("nchar"),
                                      QStringLiteral("nvarchar")};
    static const QStringList others = {
        QStringLiteral("bit"),      QStringLiteral("tinyint"),  QStringLiteral("smallint"),      QStringLiteral("int"),
        QStringLiteral("bigint"),   QStringLiteral("decimal"),  QStringLiteral("numeric"),       QStringLiteral("money"),
        QStringLiteral("smallmoney"), QStringLiteral("float"),  QStringLiteral("real"),          QStringLiteral("datetime"),
        QStringLiteral("smalldatetime"), QStringLiteral("date"), QStringLiteral("sysname")};
    if (base == u"text" || base == u"ntext" || base == u"image")
        throw ESqlError(2739, QStringLiteral("42000"), QStringLiteral("The text, ntext, and image data types are invalid for local variables."),
                        false);
    // Two failures are kept apart: a type that SQL Server has and the bridge does not is refused
    // as unsupported, while an unknown name gets SQL Server's own error 2715.
    if (!texts.contains(base) && !others.contains(base)) {
        static const QStringList serverTypes = {QStringLiteral("binary"), QStringLiteral("varbinary"), QStringLiteral("time"),
                                                QStringLiteral("datetime2"), QStringLiteral("datetimeoffset"),
                                                QStringLiteral("uniqueidentifier"), QStringLiteral("xml"),
                                                QStringLiteral("sql_variant"), QStringLiteral("hierarchyid")};
        if (serverTypes.contains(base))
            Unsupported(QStringLiteral("a variable of type %1").arg(base), name);
        throw ESqlError(2715, QStringLiteral("42000"),
                        QStringLiteral("Column, parameter, or variable #%1: Cannot find data type %2.").arg(position).arg(Text(name)),
                        false);
    }
    const int open = Skip(name + 1, e);
    QString arguments;
    if (open < e && IsSymbol(open, u"(")) {
        for (int t = open + 1; t < GroupEnd(open) - 1; ++t)
            if (!m_tokens[t].IsTrivia())
                arguments += Text(t).toString().toLower();
        if (Skip(GroupEnd(open), e) != e)
            Unsupported(QStringLiteral("this variable type"), GroupEnd(open));
    } else if (open < e) {
        Unsupported(QStringLiteral("this variable type"), open);
    }
    // SQL Server gives a character variable declared without a length the length 1.
    if (arguments.isEmpty() && texts.contains(base))
        arguments = QStringLiteral("1");
    return arguments.isEmpty() ? base : base + u'(' + arguments + u')';
}

// Writes the value as a query of one column that converts to the variable's type: for @n declared
// as int, SET @n = 5 becomes SELECT orv_convert('int', 5). The variable must be in m_variables
// already; TranslateSet checks that, and TranslateDeclare inserts it first.
void Translator::TranslateAssignment(int variable, int b, int e)
{
    if (Skip(b, e) == e)
        Unsupported(QStringLiteral("an assignment without a value"), variable);
    const QString key = Text(variable).toString().toUpper();
    const QString type = m_variables.value(key);
    m_statement.kind = BridgeStatement::Kind::Assign;
    m_statement.variable = key;
    m_statement.variableType = type;
    // A copy, because replace changes the string in place and the type itself is needed again for
    // the column.
    QString literal = type;
    m_out += QStringLiteral("SELECT orv_convert('") + literal.replace(u'\'', QStringLiteral("''")) + QStringLiteral("',");
    EmitExpr(b, TrimEnd(b, e), m_out);
    m_out += u')';
    BridgeColumnType column;
    column.type = type;
    m_statement.columnTypes = {column};
}

// SAVE TRAN[SACTION] name and ROLLBACK TRAN[SACTION] name: a savepoint of the running
// transaction.
void Translator::TranslateSavepoint(int i, int end)
{
    // The name is required: ROLLBACK TRAN without one would end the whole transaction, which is
    // refused here.
    const int tran = Skip(i + 1, end);
    const int name = tran < end ? Skip(tran + 1, end) : end;
    if (tran == end || !IsAny(tran, {Kw::TRAN, Kw::TRANSACTION}) || name == end || !IsName(name) || Skip(name + 1, end) != end)
        Unsupported(QStringLiteral("this form of %1 (a savepoint name is needed)").arg(Text(i).toString().toUpper()), i);
    m_statement.kind = IsWord(i, Kw::SAVE) ? BridgeStatement::Kind::SaveTransaction : BridgeStatement::Kind::RollbackTransaction;
    m_statement.savepoint = UnquotedName(name);
    // Set for the bare statements only. The forms that test @@trancount themselves leave it alone.
    m_statement.needsTransaction = true;
}

void Translator::TranslateDbcc(int i, int end)
{
    static const Shape inputBuffer(QStringLiteral("DBCC INPUTBUFFER ("));
    int at = i;
    QStringList captured;
    if (!MatchShape(at, end, inputBuffer, captured))
        Unsupported(QStringLiteral("this DBCC command"), i);
    // The shape ends with the parenthesis, so that is the token just before at.
    const int open = at - 1;
    m_statement.kind = BridgeStatement::Kind::Query;
    // The result has the three columns of the server's command. The first two are constants; the
    // text comes from orv_inputbuffer, which gets the session argument as an expression.
    m_out += QStringLiteral("SELECT 'Language Event' AS EventType, 0 AS Parameters, orv_inputbuffer(");
    EmitExpr(open + 1, GroupEnd(open) - 1, m_out);
    m_out += QStringLiteral(") AS EventInfo");
    if (Skip(GroupEnd(open), end) != end)
        Unsupported(QStringLiteral("text after DBCC INPUTBUFFER"), GroupEnd(open));
}

// INSERT [INTO] table [WITH (hints)] [(columns)] VALUES (...) | SELECT ... | DEFAULT VALUES
void Translator::TranslateInsert(int i, int end)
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
        // T-SQL lets INTO be left out, SQLite does not.
        m_out += QStringLiteral(" INTO");
    }
    // insertTable has to be set before the values are written, because EmitValues names the table
    // in each conversion.
    at = EmitTableName(at, end, m_out, &m_statement.insertTable);
    m_statement.targetTable = m_statement.insertTable;
    at = SkipHints(at, end, m_out);
    const int next = Skip(at, end);
    QStringList columns;
    if (next < end && IsSymbol(next, u"(")) {
        EmitTrivia(at, next, m_out);
        m_out += u'(';
        EmitExpr(next + 1, GroupEnd(next) - 1, m_out);
        m_out += u')';
        // The last token of an item is the column, so T.Name gives Name. An empty item adds an
        // empty name, which keeps the positions in step and turns the conversion off for that
        // place.
        for (const auto &[b, e] : SplitTopLevel(next + 1, GroupEnd(next) - 1, u","))
            columns << (TrimEnd(b, e) > b ? UnquotedName(TrimEnd(b, e) - 1) : QString());
        at = GroupEnd(next);
    }
    const int source = Skip(at, end);
    if (source < end && IsWord(source, Kw::SELECT)) {
        EmitTrivia(at, source, m_out);
        EmitSelect(source, end, m_out);
    } else if (source < end && IsWord(source, Kw::VALUES)) {
        EmitValues(at, source, end, columns);
    } else if (source < end && IsWord(source, Kw::DEFAULT)) {
        EmitExpr(at, end, m_out);
    } else {
        Unsupported(QStringLiteral("this form of INSERT"), source);
    }
}

// Writes the rows of VALUES one after the other. A comma behind a row leads to the next; anything
// else goes to EmitExpr as the rest and ends the loop.
void Translator::EmitValues(int at, int values, int end, const QStringList &columns)
{
    EmitTrivia(at, values, m_out);
    m_out += Text(values);
    at = values + 1;
    while (true) {
        const int open = Skip(at, end);
        if (open == end || !IsSymbol(open, u"(")) {
            EmitExpr(at, end, m_out);
            return;
        }
        EmitTrivia(at, open, m_out);
        m_out += u'(';
        int position = 0;
        for (const auto &[b, e] : SplitTopLevel(open + 1, GroupEnd(open) - 1, u",")) {
            if (position > 0)
                m_out += u',';
            // A text literal takes the type of its column (a date column reads it as a date).
            const QString column = columns.isEmpty() ? QString::number(position + 1) : columns.value(position);
            // Without a column list the position counted from 1 stands in for the name, so the
            // second value gets column "2". If a row has more values than the list has names,
            // value() gives an empty string and the item is translated as it stands.
            if (!column.isEmpty() && IsConvertibleLiteral(b, e)) {
                const int literal = Skip(b, e);
                EmitTrivia(b, literal, m_out);
                // AsColumnOpening leaves a parenthesis open, which is closed behind the literal.
                // The spaces and comments around the literal are written outside the literal token
                // itself, so they are kept.
                m_out += AsColumnOpening(m_statement.insertTable, column);
                EmitToken(literal, m_out);
                m_out += u')';
                EmitTrivia(literal + 1, e, m_out);
            } else {
                EmitExpr(b, e, m_out);
            }
            ++position;
        }
        m_out += u')';
        at = GroupEnd(open);
        const int comma = Skip(at, end);
        if (comma == end || !IsSymbol(comma, u",")) {
            EmitExpr(at, end, m_out);
            return;
        }
        EmitTrivia(at, comma, m_out);
        m_out += u',';
        at = comma + 1;
    }
}

// UPDATE table [WITH (hints)] SET column = expr, ... [WHERE ...] [OPTION (...)]
void Translator::TranslateUpdate(int i, int end)
{
    m_statement.kind = BridgeStatement::Kind::Command;
    m_statement.writeIntent = true;
    m_out += Text(i);
    // A reference into m_statement: EmitTableName fills it, and EmitAssignment then compares
    // qualifiers with it.
    QString &table = m_statement.targetTable;
    int at = EmitTableName(i + 1, end, m_out, &table);
    at = SkipHints(at, end, m_out);
    const int set = Skip(at, end);
    if (set == end || !IsWord(set, Kw::SET))
        Unsupported(QStringLiteral("this form of UPDATE"), set);
    EmitGeneric(at, set + 1, m_out);
    // FROM and OUTPUT are searched for as well, so that they are refused by name and not read as
    // part of the last assignment. Without a match where is end, and EmitTail has nothing to do.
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

void Translator::EmitAssignment(int b, int e, const QString &table)
{
    const int name = Skip(b, e);
    EmitTrivia(b, name, m_out);
    if (name == e || !IsName(name))
        Unsupported(QStringLiteral("this assignment in UPDATE"), name);
    // SQLite takes no qualifier before a column in SET, so the loop walks to the last part and
    // only that is written. For dbo.T.Name in an UPDATE of T, last goes from dbo to T to Name; a
    // qualifier other than dbo or the table is refused.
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
    // The conversion needs the column's bare name, which the walk above has left in last. An
    // expression on the right side takes the other path.
    if (IsConvertibleLiteral(at + 1, e)) {
        // A text literal takes the type of its column (a date column reads it as a date).
        const int literal = Skip(at + 1, e);
        EmitTrivia(at + 1, literal, m_out);
        m_out += AsColumnOpening(table, UnquotedName(last));
        EmitToken(literal, m_out);
        m_out += u')';
        EmitTrivia(literal + 1, e, m_out);
        return;
    }
    EmitExpr(at + 1, e, m_out);
}

// DELETE [FROM] table [WITH (hints)] [WHERE ...] [OPTION (...)]
void Translator::TranslateDelete(int i, int end)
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
        // T-SQL lets FROM be left out, SQLite does not.
        m_out += QStringLiteral(" FROM");
    }
    at = EmitTableName(at, end, m_out, &m_statement.targetTable);
    at = SkipHints(at, end, m_out);
    const int next = Skip(at, end);
    // A second FROM, as in a DELETE with a join, and OUTPUT are refused here with a message of
    // their own, before EmitTail writes anything.
    if (next < end && !IsWord(next, Kw::WHERE) && !IsWord(next, Kw::OPTION))
        Unsupported(QStringLiteral("DELETE with %1").arg(Text(next).toString().toUpper()), next);
    EmitTail(at, end, m_out);
}

void Translator::TranslateTruncate(int i, int end)
{
    const int table = Skip(i + 1, end);
    if (table == end || !IsWord(table, Kw::TABLE))
        Unsupported(QStringLiteral("this form of TRUNCATE"), table);
    m_statement.kind = BridgeStatement::Kind::Command;
    m_statement.writeIntent = true;
    // SQLite has no TRUNCATE; a DELETE without WHERE empties the table. writeIntent is set as for
    // the other writing statements.
    m_out += QStringLiteral("DELETE FROM");
    const int at = EmitTableName(table + 1, end, m_out, &m_statement.targetTable);
    if (Skip(at, end) != end)
        Unsupported(QStringLiteral("text after TRUNCATE TABLE"), at);
}
} // namespace Bridge

namespace Bridge {

QString Translator::RawText(int b, int e) const
{
    // Spaces and comments are cut from both ends and kept inside. The test for an empty range
    // matters, because the last line reads the token at e - 1.
    b = Skip(b, e);
    e = TrimEnd(b, e);
    if (b >= e)
        return QString();
    return m_text.mid(m_tokens[b].begin, m_tokens[e - 1].begin + m_tokens[e - 1].length - m_tokens[b].begin);
}

// Takes one form of MERGE: a source of one row, columns compared in ON, one update branch and one
// insert branch. The parts are found and checked first; then two statements are built as T-SQL
// text and translated by Translators of their own, so that names and types follow the usual rules.
// Nothing is added to out before the MERGE has been checked.
void Translator::TranslateMerge(int triviaStart, int i, int stop, std::vector<BridgeStatement> &out)
{
    const int e = TrimEnd(i, stop);
    const auto refuse = [this](const QString &what, int at) -> void {
        Unsupported(QStringLiteral("this form of MERGE (%1)").arg(what), at);
    };
    // USING, MATCHED and TARGET are compared by their text. Only a bare word counts, so [USING] in
    // brackets stays a name.
    const auto isWordText = [this, e](int at, QStringView word) { return at < e && Kind(at) == TokenKind::Word && Equals(Text(at), word); };
    // An alias after [AS]: its index, or -1.
    const auto alias = [this, e, &isWordText](int &at) {
        if (at < e && IsWord(at, Kw::AS))
            at = Skip(at + 1, e);
        // USING is shut out as an alias; in MERGE T USING ... it would otherwise pass for the
        // alias of T. at moves on only when there is an alias, apart from an AS already read.
        if (at >= e || !IsName(at) || isWordText(at, u"USING"))
            return -1;
        const int name = at;
        at = Skip(at + 1, e);
        return name;
    };

    if (const int output = FindTopLevel(i + 1, e, {Kw::OUTPUT}); output < e)
        refuse(QStringLiteral("OUTPUT"), output);
    // The target and its alias.
    int at = Skip(i + 1, e);
    if (at < e && IsWord(at, Kw::INTO))
        at = Skip(at + 1, e);
    if (at >= e || !IsName(at))
        refuse(QStringLiteral("a target table is needed"), at);
    // The target is kept as written, with its qualifier, and goes into both statements; the new
    // Translators resolve or refuse it.
    const int targetBegin = at;
    const int targetEnd = NameEnd(at, e);
    const QString target = RawText(targetBegin, targetEnd);
    at = Skip(targetEnd, e);
    const int targetAlias = alias(at);
    if (targetAlias < 0)
        refuse(QStringLiteral("the target needs an alias"), at);

    // USING (SELECT ...) S: one row, its columns by name.
    if (!isWordText(at, u"USING"))
        refuse(QStringLiteral("USING is expected"), at);
    const int open = Skip(at + 1, e);
    if (open >= e || !IsSymbol(open, u"("))
        refuse(QStringLiteral("the source must be USING (SELECT ...)"), open);
    const int close = GroupEnd(open) - 1;
    const int select = Skip(open + 1, close);
    // A FROM, WHERE, TOP or set operator could give no row or several, while the rewrite puts one
    // expression in the place of each source column.
    if (select >= close || !IsWord(select, Kw::SELECT)
        || FindTopLevel(select + 1, close, {Kw::FROM, Kw::WHERE, Kw::UNION, Kw::EXCEPT, Kw::INTERSECT, Kw::GROUP, Kw::ORDER, Kw::TOP,
                                            Kw::DISTINCT, Kw::INTO})
               != close)
        refuse(QStringLiteral("the source must be one row, SELECT expression [AS] name, ... without FROM"), select);
    // Maps a column's name in upper case to its expression as written. For SELECT 7 AS Id, Qty = 5
    // it holds ID with 7 and QTY with 5.
    QHash<QString, QString> source;
    for (const auto &[b, end] : SplitTopLevel(select + 1, close, u",")) {
        const int first = Skip(b, end);
        const int last = TrimEnd(b, end) - 1;
        const int equals = first < end ? Skip(first + 1, end) : end;
        if (first < end && (IsName(first) || Kind(first) == TokenKind::String) && equals < end && IsSymbol(equals, u"=")) {
            const QString name = Kind(first) == TokenKind::String ? Text(first).mid(1, Text(first).size() - 2).toString() : UnquotedName(first);
            source.insert(name.toUpper(), RawText(equals + 1, end));
            continue;
        }
        // A single token leaves no room for a name behind it, so SELECT @Id alone is refused.
        if (last <= first || !IsName(last))
            refuse(QStringLiteral("every column of the source needs a name"), first);
        // Walks back from the alias over spaces and comments to an AS, if there is one. For 7 AS
        // Id the expression's range ends before AS, and RawText trims what is left.
        int expressionEnd = last;
        while (expressionEnd > first && m_tokens[expressionEnd - 1].IsTrivia())
            --expressionEnd;
        if (IsWord(expressionEnd - 1, Kw::AS))
            --expressionEnd;
        source.insert(UnquotedName(last).toUpper(), RawText(first, expressionEnd));
    }
    at = Skip(close + 1, e);
    const int sourceAlias = alias(at);
    if (sourceAlias < 0)
        refuse(QStringLiteral("the source needs an alias"), at);

    // ON: column = column, joined by AND.
    if (at >= e || !IsWord(at, Kw::ON))
        refuse(QStringLiteral("ON is expected"), at);
    const int conditionBegin = at + 1;
    // The next WHEN of the MERGE itself (not of a CASE).
    const auto nextWhen = [this, e](int from) {
        for (int t = from; t < e; ++t) {
            if (IsSymbol(t, u"("))
                t = GroupEnd(t) - 1;
            else if (IsWord(t, Kw::CASE))
                t = CaseEnd(t, e) - 1;
            else if (IsWord(t, Kw::WHEN))
                return t;
        }
        return e;
    };
    const int conditionEnd = nextWhen(conditionBegin);
    {
        int b = Skip(conditionBegin, conditionEnd);
        int end = TrimEnd(b, conditionEnd);
        // Parentheses round the whole condition are peeled off, nested ones too. In (a = b) AND (c
        // = d) the first group ends before the condition does, so nothing is peeled.
        while (b < end && IsSymbol(b, u"(") && GroupEnd(b) == end) {
            b = Skip(b + 1, end - 1);
            end = TrimEnd(b, end - 1);
        }
        int part = b;
        while (true) {
            // Checks that a name stands at from and returns the first significant token behind it.
            // Each round of the loop so reads a name, =, a name, and then AND or the end.
            const auto column = [&](int from) {
                if (from >= end || !IsName(from))
                    refuse(QStringLiteral("ON must compare columns with = joined by AND"), from);
                return Skip(NameEnd(from, end), end);
            };
            const int equals = column(part);
            if (equals >= end || !IsSymbol(equals, u"="))
                refuse(QStringLiteral("ON must compare columns with = joined by AND"), equals);
            const int after = column(Skip(equals + 1, end));
            if (after == end)
                break;
            if (!IsWord(after, Kw::AND))
                refuse(QStringLiteral("ON must compare columns with = joined by AND"), after);
            part = Skip(after + 1, end);
        }
    }

    // The two branches.
    int insertColumns = -1, insertValues = -1, updateBegin = -1, updateEnd = -1;
    at = conditionEnd;
    while (at < e) {
        // at stands on a WHEN, so the search for the next one begins behind it, and the branch is
        // what lies between the two.
        const int branchEnd = nextWhen(at + 1);
        int word = Skip(at + 1, branchEnd);
        const bool notMatched = word < branchEnd && IsWord(word, Kw::NOT);
        if (notMatched)
            word = Skip(word + 1, branchEnd);
        if (!isWordText(word, u"MATCHED"))
            refuse(QStringLiteral("WHEN [NOT] MATCHED is expected"), word);
        word = Skip(word + 1, branchEnd);
        if (notMatched && word < branchEnd && IsWord(word, Kw::BY)) {
            word = Skip(word + 1, branchEnd);
            if (!isWordText(word, u"TARGET"))
                refuse(QStringLiteral("only WHEN NOT MATCHED [BY TARGET] inserts"), word);
            word = Skip(word + 1, branchEnd);
        }
        if (word >= branchEnd || !IsWord(word, Kw::THEN))
            refuse(QStringLiteral("a branch takes no condition of its own"), word);
        const int action = Skip(word + 1, branchEnd);
        if (notMatched) {
            const int columns = Skip(action + 1, branchEnd);
            // A missing part sets these to branchEnd, so that the one test below can refuse it. A
            // second insert branch is refused there as well, because insertColumns is set already.
            const int values = columns < branchEnd && IsSymbol(columns, u"(") ? Skip(GroupEnd(columns), branchEnd) : branchEnd;
            const int valuesOpen = values < branchEnd && IsWord(values, Kw::VALUES) ? Skip(values + 1, branchEnd) : branchEnd;
            if (insertColumns >= 0 || action >= branchEnd || !IsWord(action, Kw::INSERT) || values == branchEnd
                || valuesOpen == branchEnd || !IsSymbol(valuesOpen, u"(") || Skip(GroupEnd(valuesOpen), branchEnd) != branchEnd)
                refuse(QStringLiteral("one WHEN NOT MATCHED THEN INSERT (columns) VALUES (...)"), action);
            insertColumns = columns;
            insertValues = valuesOpen;
        } else {
            const int set = Skip(action + 1, branchEnd);
            if (updateBegin >= 0 || action >= branchEnd || !IsWord(action, Kw::UPDATE) || set >= branchEnd || !IsWord(set, Kw::SET))
                refuse(QStringLiteral("one WHEN MATCHED THEN UPDATE SET ..."), action);
            // The assignments run to the end of the branch; they are checked later, when the built
            // UPDATE is translated.
            updateBegin = set + 1;
            updateEnd = branchEnd;
        }
        at = branchEnd;
    }
    if (insertColumns < 0 || updateBegin < 0)
        refuse(QStringLiteral("it needs one insert and one update branch"), e);

    // [b, e) as written, S.x replaced by the source's x; T.x by x, or kept with the target's alias.
    const auto substituted = [&](int b, int end, bool keepTargetAlias) {
        QString text;
        for (int t = b; t < end; ++t) {
            const int dot = Skip(t + 1, end);
            const int column = dot < end && IsSymbol(dot, u".") ? Skip(dot + 1, end) : end;
            if (IsName(t) && column < end && IsName(column)) {
                const QString name = UnquotedName(t);
                if (Equals(name, UnquotedName(sourceAlias))) {
                    const auto found = source.constFind(UnquotedName(column).toUpper());
                    if (found == source.constEnd())
                        refuse(QStringLiteral("%1 is no column of the source").arg(RawText(t, column + 1)), t);
                    // The parentheses keep the expression together: with Qty given as 2 + 3, S.Qty
                    // * 2 becomes (2 + 3) * 2. t is moved to the column's token, so the qualifier
                    // and the dot are not copied.
                    text += u'(' + *found + u')';
                    t = column;
                    continue;
                }
                // The built UPDATE has no alias, so T.Id has to become Id there. The built INSERT
                // declares the alias in its subquery, and T.Id is kept.
                if (!keepTargetAlias && Equals(name, UnquotedName(targetAlias))) {
                    text += RawText(column, column + 1);
                    t = column;
                    continue;
                }
            }
            text += m_text.mid(m_tokens[t].begin, m_tokens[t].length);
        }
        return text;
    };

    const QString trivia = triviaStart < i ? m_text.mid(m_tokens[triviaStart].begin, m_tokens[i].begin - m_tokens[triviaStart].begin)
                                           : QString();
    const QString condition = substituted(conditionBegin, conditionEnd, true);
    // With target Orders T, source SELECT 7 AS Id, 5 AS Qty and ON T.Id = S.Id, this gives UPDATE
    // Orders SET Qty = (5) WHERE Id = (7). The comments in front of the MERGE go to this statement
    // alone.
    const QString update = trivia + QStringLiteral("UPDATE ") + target + QStringLiteral(" SET ")
                           + substituted(updateBegin, updateEnd, false) + QStringLiteral(" WHERE ")
                           + substituted(conditionBegin, conditionEnd, false);
    // For the same MERGE this gives INSERT INTO Orders (Id, Qty) SELECT (7), (5) WHERE NOT EXISTS
    // (SELECT 1 FROM Orders T WHERE T.Id = (7)). The subquery takes the place of NOT MATCHED.
    const QString insert = QStringLiteral("INSERT INTO ") + target + u' ' + RawText(insertColumns, GroupEnd(insertColumns))
                           + QStringLiteral(" SELECT ") + substituted(insertValues + 1, GroupEnd(insertValues) - 1, true)
                           + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + target + u' '
                           + m_text.mid(m_tokens[targetAlias].begin, m_tokens[targetAlias].length) + QStringLiteral(" WHERE ")
                           + condition + u')';
    const size_t first = out.size();
    // The UPDATE comes first, whichever branch the MERGE names first. In the other order it would
    // find the row just inserted and change it as if it had been matched.
    for (const QString &text : {update, insert}) {
        Translator statement(text);
        // A new Translator starts without the batch's declarations, so variables and constants are
        // handed over; the expressions of the source often name them.
        statement.m_variables = m_variables;
        statement.m_constants = m_constants;
        statement.TranslateRange(0, static_cast<int>(statement.m_tokens.size()), out);
    }
    // The first entry carries how many entries belong together: the UPDATE and the INSERT make 2.
    out[first].atomicStatements = static_cast<int>(out.size() - first);
}

} // namespace Bridge

namespace Bridge {

// Writes the definitions one by one and then the SELECT that reads them. A recursive definition
// becomes two: one under an internal name with a level column in front, and one under the name the
// query uses, without it.
void Translator::TranslateWith(int i, int end)
{
    m_statement.kind = BridgeStatement::Kind::Query;
    m_out += Text(i);
    int at = Skip(i + 1, end);
    while (true) {
        if (at >= end || !IsName(at))
            Unsupported(QStringLiteral("this form of WITH (a common table expression needs a name)"), at);
        const QString name = UnquotedName(at);
        const int nameAt = at;
        at = Skip(at + 1, end);
        QStringList columns;
        if (at < end && IsSymbol(at, u"(")) {
            for (const auto &[b, e] : SplitTopLevel(at + 1, GroupEnd(at) - 1, u",")) {
                const int column = Skip(b, e);
                if (column >= e || !IsName(column) || Skip(column + 1, e) != e)
                    Unsupported(QStringLiteral("this form of WITH (its columns must be names)"), column);
                columns << Quote(UnquotedName(column));
            }
            at = Skip(GroupEnd(at), end);
        }
        const int open = at < end && IsWord(at, Kw::AS) ? Skip(at + 1, end) : end;
        const int select = open < end && IsSymbol(open, u"(") ? Skip(open + 1, GroupEnd(open) - 1) : end;
        if (select >= end || !IsWord(select, Kw::SELECT))
            Unsupported(QStringLiteral("this form of WITH (name AS (SELECT ...) is supported)"), at);
        const RecursiveMember recursive = FindRecursiveMember(name, nameAt, open + 1, GroupEnd(open) - 1);
        // Taken before the level is put in front, because the second expression lists only the
        // columns the query knows.
        const QStringList visibleColumns = columns;
        if (recursive.unionAt >= 0) {
            if (columns.isEmpty())
                Unsupported(QStringLiteral("a recursive common table expression without its column list"), nameAt);
            // The level of each row comes first: SQL Server stops after 100 levels. The
            // expression with its level has a name of its own; the name the statement reads
            // gives its columns without the level.
            columns.prepend(QStringLiteral("orv_level"));
            // EmitTableName reads both of these while the definition is written, to put the
            // internal name in place of the expression's own.
            m_recursiveTableExpression = RecursiveName(name);
            m_recursiveAliased = recursive.aliased;
            m_out += u' ' + Quote(m_recursiveTableExpression);
        } else {
            m_out += u' ' + Quote(name);
        }
        if (!columns.isEmpty())
            m_out += QStringLiteral(" (") + columns.join(u',') + u')';
        m_out += QStringLiteral(" AS (");
        m_definedTableExpression = name;
        // Keeps the definition from passing for the statement's own SELECT, which starts at depth
        // 0. Its types would otherwise be taken for the result's, and INTO or an assignment inside
        // it would be accepted.
        ++m_selectDepth;
        try {
            if (recursive.unionAt >= 0) {
                // The anchor is wrapped in a query of its own, so that level 0 can stand before
                // its columns without a change to its select list.
                m_out += QStringLiteral("SELECT 0, * FROM (");
                EmitSelect(open + 1, recursive.unionAt, m_out, false, true);
                m_out += QStringLiteral(") UNION ALL ");
                // The member is written apart, because the level goes in right behind SELECT:
                // left(6) is that word and mid(6) the rest. This needs a text that begins with
                // SELECT, which holds because recursive.select is that very token. For C (n),
                // SELECT n + 1 FROM C begins as SELECT orv_recursion_level("C".orv_level + 1), n +
                // 1.
                QString member;
                EmitSelect(recursive.select, GroupEnd(open) - 1, member, true, true);
                m_out += member.left(6) + QStringLiteral(" orv_recursion_level(") + Quote(recursive.alias)
                         + QStringLiteral(".orv_level + 1),") + member.mid(6);
            } else {
                EmitSelect(open + 1, GroupEnd(open) - 1, m_out, false, true);
            }
        } catch (...) {
            // A refusal inside a branch of an IF is caught by TranslateBranch, and translation
            // goes on with this same object. Names left set here would then be replaced in later
            // statements.
            --m_selectDepth;
            m_definedTableExpression.clear();
            m_recursiveTableExpression.clear();
            throw;
        }
        --m_selectDepth;
        // From here on the name is an ordinary one: later definitions and the final SELECT read
        // the expression under it without any replacement.
        m_definedTableExpression.clear();
        m_out += u')';
        if (!m_recursiveTableExpression.isEmpty()) {
            m_out += QStringLiteral(", ") + Quote(name) + QStringLiteral(" (") + visibleColumns.join(u',')
                     + QStringLiteral(") AS (SELECT ") + visibleColumns.join(u',') + QStringLiteral(" FROM ")
                     + Quote(m_recursiveTableExpression) + u')';
            m_recursiveTableExpression.clear();
        }
        at = Skip(GroupEnd(open), end);
        if (at < end && IsSymbol(at, u",")) {
            m_out += u',';
            at = Skip(at + 1, end);
            continue;
        }
        break;
    }
    if (at >= end || !IsWord(at, Kw::SELECT))
        Unsupported(QStringLiteral("WITH without a SELECT after it"), at);
    m_out += u' ';
    // The depth is 0 again, so this SELECT counts as the statement's own and sets its column
    // types. It may also carry INTO, which TakeSelectInto then completes.
    EmitSelect(at, end, m_out);
    TakeSelectInto();
}

// The recursive member of a common table expression's definition [b, e): a definition
// that reads its own name is an anchor, UNION ALL and one recursive member whose FROM reads
// the expression once (under an alias or its name). unionAt is -1 for a definition that is
// not recursive.
Translator::RecursiveMember Translator::FindRecursiveMember(const QString &AName, int nameAt, int b, int e) const
{
    RecursiveMember member;
    int self = -1;
    // A name next to a dot is a qualifier or the stored table (dbo.Name), not the expression.
    for (int t = b; t < e; ++t)
        if ((Kind(t) == TokenKind::Word || Kind(t) == TokenKind::QuotedName) && UnquotedName(t).compare(AName, Qt::CaseInsensitive) == 0
            && !(t > b && IsSymbol(t - 1, u".")) && !(t + 1 < e && IsSymbol(t + 1, u"."))) {
            self = t;
            break;
        }
    // The definition does not read itself, so it is returned without a union index, and
    // TranslateWith writes it as a plain expression.
    if (self < 0)
        return member;
    const int unionAt = FindTopLevel(b, e, {Kw::UNION});
    // The reference has to stand behind UNION ALL: one in the anchor gives self < all and is
    // refused below, as is a further set operator at this level.
    const int all = unionAt < e ? Skip(unionAt + 1, e) : e;
    if (unionAt >= e || all >= e || !IsWord(all, Kw::ALL) || self < all
        || FindTopLevel(all + 1, e, {Kw::UNION, Kw::EXCEPT, Kw::INTERSECT}) < e)
        Unsupported(QStringLiteral("this recursive common table expression (anchor UNION ALL one recursive member is "
                                   "supported)"),
                    nameAt);
    member.unionAt = unionAt;
    member.select = Skip(all + 1, e);
    const int next = Skip(self + 1, e);
    // In FROM C WHERE n < 5 the word behind the name is a keyword, so there is no alias and the
    // level is read through C itself. In FROM C AS P or FROM C P it is read through P.
    int alias = next < e && IsWord(next, Kw::AS) ? Skip(next + 1, e) : next;
    member.aliased = alias < e && IsName(alias) && Keyword(alias) == Kw::None;
    member.alias = member.aliased ? UnquotedName(alias) : AName;
    // The level is put in directly behind SELECT. DISTINCT, TOP or ALL would then stand behind the
    // first column, where they cannot be, so they are refused.
    const int distinct = Skip(member.select + 1, e);
    if (!IsWord(member.select, Kw::SELECT) || IsAny(distinct, {Kw::DISTINCT, Kw::TOP, Kw::ALL}))
        Unsupported(QStringLiteral("this recursive member of a common table expression"), member.select);
    return member;
}

// SELECT ... INTO #name: the query becomes the creation of the temporary table (one set per
// connection, as on SQL Server).
void Translator::TakeSelectInto()
{
    if (m_selectInto.isEmpty())
        return;
    // Put in front of the whole text, so the definitions of a WITH stay part of the query behind
    // AS. The rows go to the table and not to the caller, so the column types are dropped, and
    // clearing m_selectInto keeps the next SELECT a plain query.
    m_out = QStringLiteral("CREATE TEMP TABLE ") + Quote(m_selectInto) + QStringLiteral(" AS ") + m_out;
    m_statement.kind = BridgeStatement::Kind::Command;
    m_statement.temporaryTable = m_selectInto;
    m_statement.columnTypes.clear();
    m_statement.trailingColumnTypes.clear();
    m_selectInto.clear();
}

} // namespace Bridge
