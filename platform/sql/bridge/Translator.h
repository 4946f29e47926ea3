#pragma once

#include "platform/sql/bridge/Keywords.h"
#include "platform/sql/bridge/Tokenizer.h"
#include "platform/sql/bridge/Translation.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

// The translator behind DialectBridge: one text, its tokens and the statements made of
// them. Its rules are spread over topic files: Translator_Statements.cpp (batches, IF,
// DML and the session statements), Translator_Schema.cpp (CREATE, ALTER, DROP,
// sp_rename), Translator_Select.cpp (SELECT and its clauses), Translator_Expressions.cpp
// (expressions, string +, names and parameters) and Translator_Functions.cpp (function
// calls and the catalogue functions).
namespace Bridge {

inline bool Equals(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A name as an SQLite identifier in double quotes.
QString Quote(QStringView name);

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

    [[noreturn]] void Unsupported(const QString &what, int i) const;

    // The deepest nesting of parentheses (groups, calls, subqueries) and of IF statements
    // the bridge translates; deeper text fails with SQL Server's error 191. SQLite's
    // parser takes little more.
    static constexpr int MaxNesting = 32;
    // SQL Server's limit of CASE expressions inside each other (error 125).
    static constexpr int MaxCaseNesting = 10;
    // The deepest expression tree the bridge passes on, estimated from the operators of
    // each level: SQLite refuses trees deeper than 1000.
    static constexpr int MaxExpressionHeight = 900;

    [[noreturn]] void NestedTooDeeply(int i) const;

    // Pairs each '(' with its ')' and each CASE with its END, once for the whole text.
    // Fails with error 191 beyond MaxNesting parentheses and with error 125 beyond
    // MaxCaseNesting CASE expressions.
    void MatchParentheses();

    // Counts one level of the translator's own recursion (IF inside IF) for its lifetime.
    class NestingGuard
    {
    public:
        NestingGuard(const Translator &translator, int i) : m_depth(translator.m_nesting)
        {
            if (++m_depth > MaxNesting) {
                --m_depth;
                translator.NestedTooDeeply(i);
            }
        }
        ~NestingGuard() { --m_depth; }
        NestingGuard(const NestingGuard &) = delete;
        NestingGuard &operator=(const NestingGuard &) = delete;

    private:
        int &m_depth;
    };

    // ---- batches ------------------------------------------------------------------

    // The end of the statement that starts at `start`: the next word that begins a
    // statement at the top level, except the SELECT of INSERT ... SELECT and of a UNION
    // and the SET of an UPDATE.
    int StatementEnd(int start, int end) const;

    static const Shape &SaveShape();

    // Matches the significant tokens from i against a shape; on success i is after it.
    bool MatchShape(int &i, int end, const Shape &shape, QStringList &captured) const;

    // A word of a shape: "A|B" accepts either, without regard to case.
    static bool MatchesAlternative(QStringView text, QStringView expected);

    // The savepoint rollback batch, recognised by its shape as a whole.
    bool TryRollbackBatch(Translation &result) const;

    // The marker batch of the schema maintenance's transaction check, recognised by the
    // shape of its declarations: @Varchar holds the text of the constant 0 or 1, and the
    // IF NOT EXISTS ... INSERT ... ELSE UPDATE after them is translated with that literal
    // in its place.
    bool TryUpdateInTransactionBatch(Translation &result);

    QString UnquotedName(int i) const;

    // ---- statements ---------------------------------------------------------------

    // The statements of [b, e), in order.
    void TranslateRange(int b, int e, std::vector<BridgeStatement> &out);

    // One statement; its text begins with the comments in [triviaStart, i).
    BridgeStatement TranslateOne(int triviaStart, int i, int stop);

    // IF condition statement-or-block [ELSE statement-or-block]: a Condition statement,
    // the THEN branch, and with an ELSE a Skip statement and the ELSE branch.
    void TranslateIf(int triviaStart, int i, int stop, std::vector<BridgeStatement> &out);

    // A branch of an IF: one statement, or BEGIN statements END. A branch the bridge does
    // not translate becomes a Refused statement, which fails naming the construct when
    // the condition chooses it (schema maintenance asks whether an object is a constraint
    // before dropping it as one, which never holds here).
    void TranslateBranch(int b, int e, std::vector<BridgeStatement> &out);

    // The end of an IF's condition: the first statement word or BEGIN at the top level.
    int ConditionEnd(int i, int end) const;

    // BEGIN that opens a block (not BEGIN TRAN).
    bool IsBlockBegin(int at, int end) const;

    // The end of a branch that starts at b: after the END of a block, or the end of its
    // one statement.
    int BranchEnd(int b, int end) const;

    // The whole IF statement that starts at `start`: the condition, its branch and an ELSE
    // branch.
    int IfEnd(int start, int end) const;

    bool IsSaveShape(int i, int end) const;

    void TranslateStatement(int i, int end);

    void TranslateSet(int i, int end);

    // DECLARE @a type [= expr], @b type ...: an Assign statement per variable (a Null
    // value without an initializer). The variables are known to every later statement of
    // the batch; a name declared twice fails with SQL Server's error 134, an unknown type
    // with 2715, text, ntext and image with 2739; table and cursor variables are refused.
    void TranslateDeclare(int triviaStart, int i, int stop, std::vector<BridgeStatement> &out);

    // The type of a DECLARE, as a T-SQL type name the driver converts to: "varchar(30)",
    // "decimal(18,0)"; a text type without a length has 1, as SQL Server gives it.
    QString VariableType(int b, int e, int position) const;

    // SET @v = expr (and DECLARE's initializer): the Assign statement of the variable at
    // `variable`, its query converting [b, e) to the variable's type.
    void TranslateAssignment(int variable, int b, int e);

    // A local variable not declared before it is used: SQL Server's error 137.
    [[noreturn]] void UndeclaredVariable(int i) const;

    // WITH name [(columns)] AS (SELECT ...) [, ...] SELECT ...: common table expressions in
    // front of a SELECT. Inside its own definition a name qualified by dbo. names the stored
    // table (SQL Server's rule), written main."T" so that SQLite does not read it as the
    // expression itself.
    void TranslateWith(int i, int end);
    void TakeSelectInto();
    struct RecursiveMember {
        int unionAt = -1;
        int select = -1;
        QString alias;
        bool aliased = false; // the member names the expression with an alias of its own
    };
    static QString RecursiveName(const QString &name) { return QStringLiteral("orv_recursive_") + name; }
    RecursiveMember FindRecursiveMember(const QString &AName, int nameAt, int b, int e) const;

    // MERGE [INTO] target [AS] T USING (SELECT expr [AS] name, ...) [AS] S ON T.a = S.a [AND ...]
    // with one WHEN NOT MATCHED [BY TARGET] THEN INSERT (columns) VALUES (...) and one WHEN
    // MATCHED THEN UPDATE SET ..., in either order: an UPDATE of the target's matching rows,
    // then an INSERT ... SELECT of the source row WHERE NOT EXISTS a matching row, S.x
    // replaced by the source's expression x. Any other MERGE is refused.
    void TranslateMerge(int triviaStart, int i, int stop, std::vector<BridgeStatement> &out);

    // The text of [b, e) as written, from its first to its last significant token.
    QString RawText(int b, int e) const;

    // SAVE TRAN[SACTION] name and ROLLBACK TRAN[SACTION] name: a savepoint of the running
    // transaction.
    void TranslateSavepoint(int i, int end);

    void TranslateDbcc(int i, int end);

    // INSERT [INTO] table [WITH (hints)] [(columns)] VALUES (...) | SELECT ... | DEFAULT VALUES
    void TranslateInsert(int i, int end);

    // VALUES (...), (...) of an INSERT into `columns` (empty: the table's columns in order).
    void EmitValues(int at, int values, int end, const QStringList &columns);

    // UPDATE table [WITH (hints)] SET column = expr, ... [WHERE ...] [OPTION (...)]
    void TranslateUpdate(int i, int end);

    void EmitAssignment(int b, int e, const QString &table);

    // DELETE [FROM] table [WITH (hints)] [WHERE ...] [OPTION (...)]
    void TranslateDelete(int i, int end);

    void TranslateTruncate(int i, int end);

    // ---- DDL ----------------------------------------------------------------------

    // CREATE TABLE, CREATE VIEW (its SELECT translated) and CREATE INDEX.
    void TranslateCreate(int i, int end);

    // CREATE TABLE: the autonomous tables get their schema, the columns their definitions
    // below, and the filegroup clause ON [Primary] is dropped.
    void TranslateCreateTable(int i, int what, int end);

    // A table name as SQLite text, in the attached file's schema when it lives there.
    static QString QualifiedTable(const QString &table);

    // ON <filegroup> at the end of CREATE TABLE or CREATE INDEX: one file holds everything
    // here. Any other text there is refused.
    void SkipFilegroup(int b, int e, const QString &statement) const;

    // Which parts of CREATE TABLE's list an IDENTITY column changes.
    struct IdentityPlan {
        int identity = -1;   // the column that becomes INTEGER PRIMARY KEY AUTOINCREMENT
        int droppedKey = -1; // the table's key constraint on that column alone, said by the column now
        int uniqueKey = -1;  // a key constraint on other columns, which becomes UNIQUE
    };

    // The columns and table constraints of CREATE TABLE. An IDENTITY column becomes the
    // row id (INTEGER PRIMARY KEY AUTOINCREMENT); a primary key on other columns then
    // becomes a UNIQUE constraint on them.
    void EmitTableElements(int b, int e);

    bool IsTableConstraint(int b, int e) const;

    // The IDENTITY column and the key constraints it changes. IDENTITY other than (1,1)
    // and a second IDENTITY column are refused.
    IdentityPlan PlanIdentity(const std::vector<std::pair<int, int>> &parts) const;

    void CheckIdentityArguments(int identityAt, int e) const;

    // The column names in the parentheses of a table constraint.
    QStringList ConstraintColumns(int b, int e) const;

    // A table constraint; CLUSTERED and NONCLUSTERED are dropped, and PRIMARY KEY becomes
    // UNIQUE when an IDENTITY column took the key.
    void EmitTableConstraint(int b, int e, bool keyBecomesUnique);

    void EmitIdentityColumn(int b, int e);

    // The index after a column's type and its arguments.
    int AfterType(int name, int e) const;

    // The constraints of an IDENTITY column without those its new form already says.
    void EmitIdentityConstraints(int b, int e);

    // name type[(arguments)] constraints..., or the computed column name AS expr, which
    // becomes a virtual generated column. A text type gets the collation (a declared
    // case-insensitive one becomes it); (MAX) becomes (-1), which reads back as a memo or
    // blob; char, nchar, varchar and nvarchar get a CHECK of their length, whose failure
    // the driver reports as error 8152. An inline PRIMARY KEY becomes UNIQUE when
    // another column is the IDENTITY.
    void EmitColumnDefinition(int b, int e, bool keyBecomesUnique);

    // A column's type: a plain word, also when written as [name].
    QString ColumnTypeName(int type) const;

    // The arguments of a type, (MAX) as (-1); the first number (a length), or 0.
    int EmitTypeArguments(int open);

    void EmitColumnConstraints(int b, int e, bool keyBecomesUnique);

    // COLLATE <name>: a case-insensitive collation (its name says _CI) becomes the
    // registered one; any other is refused. Returns the index of the name.
    int EmitCollation(int collate, int e);

    // CREATE [UNIQUE] [CLUSTERED|NONCLUSTERED] INDEX name ON table (columns)
    // [WITH FILLFACTOR = n] [ON filegroup]: the clustering, the fill factor and the
    // filegroup only shape storage and are dropped. An index lives in its table's schema.
    void TranslateCreateIndex(int i, int index, int end);

    // An index name as SQLite text: in the schema of its table.
    static QString IndexName(const QString &table, const QString &index);

    // WITH FILLFACTOR = n or WITH (FILLFACTOR = n); the index after it, or b.
    int SkipFillFactor(int b, int e) const;

    // DROP INDEX [T].[X] (or X ON T) becomes DROP INDEX "X" in its table's schema; DROP
    // STATISTICS is refused (the embedded database keeps no statistics objects, so none
    // can be named); other DROP statements pass with their names translated.
    void TranslateDrop(int i, int end);

    // ALTER TABLE name DROP COLUMN c | ADD column-definition [WITH VALUES]. Other actions
    // (constraints among them) are refused.
    void TranslateAlter(int i, int end);

    // The index of the action after ALTER TABLE name, or -1 for another ALTER statement.
    int AlterTableAction(int start, int end) const;

    // The words from i up to the first name or symbol, upper case: "WITH NOCHECK ADD CONSTRAINT".
    QString KeywordsFrom(int i, int end) const;

    void EmitDropColumn(int drop, int end);

    // ADD of one column. WITH VALUES (the default fills the existing rows) is what SQLite
    // does for every added column, so it is dropped; a column that allows nulls and has a
    // DEFAULT without WITH VALUES is refused (SQL Server leaves its existing rows Null).
    void EmitAddColumn(int add, int end);

    bool SaysNotNull(int b, int e) const;

    // EXEC sp_rename and sp_recompile; any other procedure is refused.
    void TranslateExec(int i, int end);
    void TranslateProcedureCall(const QString &exec, const QString &procedure, int b, int e);

    // The arguments of a procedure call, each a text literal.
    QStringList LiteralArguments(int b, int e) const;

    QString LiteralValue(int i) const;

    // sp_rename 'T.c', 'n', 'COLUMN' and sp_rename 'T', 'n': ALTER TABLE ... RENAME. The
    // names are read from the literals ([brackets] and a dbo. prefix allowed) and quoted.
    void TranslateRename(const QStringList &arguments, int at);

    QStringList ObjectNameParts(const QString &name, int at) const;

    // The first symbol s at the top level in [b, e), or e.
    int FindSymbol(int b, int e, QStringView symbol) const;

    // ---- SELECT -------------------------------------------------------------------

    // A SELECT, or a member of a compound SELECT. With collateColumns (a derived table,
    // a view) every expression column gets the collation, so comparisons outside it
    // compare its text as a column's.
    void EmitSelect(int b, int e, QString &out, bool compound = false, bool collateColumns = false);

    // A select list item as its collation sees it: its expression and alias.
    struct ListItem {
        QString alias;
        int exprBegin = 0;
        int exprEnd = 0;
        bool aliasFirst = false; // the form alias = expr
        bool text = false;       // an expression, not a column: the collation is the one given here
    };

    // The item [ib, ie); without full only the form alias = expr is recognised.
    ListItem AnalyseSelectItem(int ib, int ie, bool full) const;

    // OPTION (FAST n) only tunes the plan; it is dropped. Any other option is refused.
    void EmitOption(int clause, int end);

    // The clauses after a table name of UPDATE and DELETE: WHERE and OPTION.
    void EmitTail(int b, int e, QString &out);

    // Select list items; the alias form Name = expr becomes expr AS "Name". With collate,
    // an expression that is not a column gets the collation (the duplicates of DISTINCT
    // and UNION are found under it) and keeps the name SQLite would give it without.
    void EmitSelectList(int b, int e, QString &out, bool collate);

    // GROUP BY and ORDER BY: a term that is an expression, or names or numbers an item of
    // the select list [listBegin, listEnd) that is one, gets the collation; a column keeps
    // its own (its index still serves). listBegin -1: the terms of a compound SELECT,
    // whose columns have their collation already.
    void EmitGroupingTerms(int b, int e, QString &out, int listBegin, int listEnd);

    // FROM: table sources, joins with their ON conditions, hints dropped (row-lock hints
    // mark the statement's write intent).
    void EmitFrom(int b, int e, QString &out);

    // Table hints after a table or an alias: WITH (...), WITH(...) or (...). They are
    // dropped; a row-lock hint marks the statement's write intent. Returns the index
    // after the hints, or i when there are none.
    int SkipHints(int i, int e, QString &out);

    // A table name: [dbo.]Name, [dbo].[Name]; a database or server qualified name is refused.
    int ScanTableName(int i, int e, QString *table) const;

    int EmitTableName(int i, int e, QString &out, QString *table);

    // ---- TOP and result column types (Translator_Types.cpp) ------------------------

    // TOP n, TOP (expr), TOP n PERCENT and WITH TIES of a SELECT whose text from SELECT is
    // out[start, fromAt) (the select list), out[fromAt, orderAt) (FROM up to ORDER BY)
    // and out[orderAt, end) (ORDER BY): the LIMIT clause that gives the rows SQL Server
    // gives. PERCENT counts the rows and rounds up; WITH TIES counts the rows ranked at
    // most n by the ORDER BY keys.
    struct Top {
        int at = -1;      // the TOP word, -1 without one
        QString count;    // n as SQLite text
        bool percent = false;
        bool withTies = false;
    };
    // Reads TOP at i; the index after it.
    int ScanTop(int i, int e, Top &top);
    QString TopLimit(const Top &top, const QString &out, qsizetype start, qsizetype fromAt, qsizetype orderAt,
                     int listBegin, int listEnd, int orderBegin, int orderEnd);

    // An item of a select list: its expression and the token of its alias (-1 without
    // one); a star (*, t.*) has no type and hides the position of the items after it.
    struct SelectItem {
        int begin;
        int end;
        int alias = -1;
        bool star = false;
    };
    std::vector<SelectItem> SelectItems(int b, int e) const;

    // The tables a FROM clause names (from its first source up to the clause after it), by
    // alias (the table's own name when it has none); a derived table has an empty table.
    struct Source {
        QString alias;
        QString table;
    };
    std::vector<Source> ScanSources(int b, int e) const;

    // The type of the expression [b, e) as SQL Server types it, where it can be told:
    // literals, NULL (int), CAST and CONVERT, ISNULL, COUNT, SUM, AVG, MIN, MAX, the
    // functions of a fixed type, arithmetic of numbers, a column of a table of FROM.
    // `columns`: a column may be the answer (else only a type is, as in arithmetic).
    BridgeColumnType TypeOf(int b, int e, bool columns = true);
    BridgeColumnType TypeOfOperand(int i, int e, bool columns);
    BridgeColumnType TypeOfCall(int i, int open);
    BridgeColumnType ColumnReference(int i, int e);
    // The type of CAST ... AS type and CONVERT(type, ...): "varchar(30)", "decimal(10,2)".
    QString CastType(int b, int e) const;

    // AVG(x): orv_avg, which averages as SQL Server does for the type of x (integers
    // truncate toward zero, money rounds to 4 decimals), the type given as a literal or
    // as the column whose declared type it is. An x whose type cannot be told is refused.
    void EmitAverage(int i, int open, QString &out);

    // The FROM clauses of the SELECTs being translated, the innermost last; their sources
    // are read when a column's table is first asked for.
    struct Scope {
        int from;
        int end;
        bool scanned = false;
        std::vector<Source> sources;
    };
    const std::vector<Source> &SourcesOf(Scope &scope) const;
    std::vector<Scope> m_scopes;
    int m_selectDepth = 0;

    // ---- expressions --------------------------------------------------------------

    enum class UnitKind { Operand, Additive, Operator, Boundary, Trivia };
    struct Unit {
        UnitKind kind;
        int begin; // first token, trivia before it included
        int end;
    };

    // Splits [b, e) into operands, operators and boundaries at the top level, appended to
    // the unit stack (nested expressions push above and pop back to where they began).
    void PushUnits(int b, int e);

    // The index after a dotted name that starts at i: a.b.c, t.*, with blanks around dots.
    int NameEnd(int i, int e) const;

    int CaseEnd(int i, int e) const;

    // Text comparison follows the collation wherever T-SQL compares text: a comparison
    // (=, <>, <, >, <=, >=, BETWEEN, IN, a simple CASE) whose operands are not a column
    // gets the collation on its left operand; a column's own collation (text columns
    // have it) serves otherwise, and an explicit COLLATE in the text wins.
    void EmitExpr(int b, int e, QString &out);

    // A text literal compared with a column (=, <, BETWEEN ...) or written into one (INSERT,
    // UPDATE) converts to the column's declared type, as SQL Server converts it there:
    // orv_as_column('tables', 'column', literal) does that at run time (a date column reads
    // '20231105' as a date, an int column '007' as 7; error 241 or 245 when it cannot).
    // Only literals that begin with a digit are wrapped: a text that is no date or number
    // compares as text.
    bool IsConvertibleLiteral(int b, int e) const;
    static QString AsColumnOpening(const QString &tables, const QString &column);
    // The column of the units [b, e) and the tables it may belong to (comma-separated).
    bool ColumnOfSegment(size_t b, size_t e, QString *tables, QString *column);
    // The segment [b, e) of the units from base to end is such a literal, compared with a
    // column on the other side.
    bool LiteralAgainstColumn(size_t base, size_t b, size_t e, size_t end, QString *tables, QString *column);

    // A column compared with number literals (=, <, IN (1, 2), BETWEEN 1 AND 5): wrapped in
    // orv_text_int or orv_text_real (a literal with decimals), which the driver keeps only
    // where the column is text (SqliteFunctions::ResolveTextNumbers): the text converts to
    // the number, as SQL Server converts it ('007' = 7; error 245 for text that is no number).
    bool ColumnAgainstNumber(size_t base, size_t b, size_t e, size_t end, QString *tables, QString *column, bool *real);

    // A comparison's keyword or operator at unit u (IN, BETWEEN, =, <, ...).
    bool IsComparison(size_t u) const;
    bool IsInOrBetween(size_t u) const;

    // The units [b, e) are one column reference (a dotted name, not a call).
    bool IsColumnSegment(size_t b, size_t e) const;
    bool IsColumnRange(int b, int e) const;

    // The units [b, e) are a number literal, signed or not; [b, e) of tokens a list of them.
    bool IsNumberSegment(size_t b, size_t e) const;
    bool IsNumberList(int b, int e) const;

    // The units [b, e) hold an explicit COLLATE.
    bool HasCollate(size_t b, size_t e) const;

    // COLLATE name: a case-insensitive collation of SQL Server's (_CI_AS) and the
    // database's default (DATABASE_DEFAULT) become the registered one, a case-sensitive one (_CS_AS) its case-sensitive twin; any other is
    // refused by name.
    void EmitExplicitCollation(int collate, int e, QString &out) const;

    // MIN and MAX of one argument and COUNT(DISTINCT x): a text argument that is not a
    // column gets the collation, so the order and the duplicates are found under it.
    bool EmitAggregate(int i, int open, QString &out);

    // A run of operands and arithmetic operators. When it holds a binary +, the run is
    // rebuilt left to right: a + b becomes orv_add(a, b), which decides at run time
    // between T-SQL's string concatenation and addition.
    void EmitSegment(size_t b, size_t e, QString &out);

    bool IsBinaryAdditive(size_t b, size_t u) const;

    // A run of * and / whose operands' types are known: each step whose result is money
    // becomes orv_money(...), rounded to money's 4 decimals as SQL Server keeps it after
    // every step (1 / 3 * 3 in money is 0.9999). False, with nothing written, for any other run.
    bool EmitMoneySteps(size_t b, size_t e, QString &out);

    // The unit by value: emitting it may grow the unit stack.
    void EmitUnit(const Unit unit, QString &out);

    // A dotted column or table reference; a leading dbo. is dropped.
    void EmitName(int i, int e, QString &out) const;

    // A function call. T-SQL's built-in functions map to SQLite's where the rules are the
    // same, else to registered functions with T-SQL's rules; CONVERT, CAST and the date
    // functions get their type or date part as a text argument. A name that is no
    // built-in function fails with SQL Server's error 195, a built-in function the
    // embedded database lacks with 40000, a wrong number of arguments with 174 or 189.
    void EmitCall(int i, int open, QString &out);

    // dbo.Name(...) in FROM: a registered table function (SqliteUserFunctions), as the
    // table SQLite reads it from, its arguments in its hidden columns. A wrong number of
    // arguments fails with SQL Server's error 313 or 8144. Returns the index after the call.
    int EmitTableFunction(int i, int e, QString &out);

    // Whether the source at i is a call: a name of a registered table function followed by
    // '(' (any other name followed by '(' is a table with its hints, X (NOLOCK)).
    bool IsTableFunctionCall(int i, int e) const;
    // A name in FROM followed by parentheses that hold no table hints (arguments, or
    // nothing) but no registered table function of that name: refused as SQL Server
    // refuses an object it does not have, with error 208.
    void RefuseUnknownTableFunction(int i, int e) const;

    // dbo.Name(...): a registered user-defined function (SqliteUserFunctions), called
    // through orv_call('Name', ...). An unregistered name fails with SQL Server's error
    // 4121, a wrong number of arguments with 313 or 8144.
    void EmitUserFunctionCall(int i, int nameEnd, int open, QString &out);

    // The value of CONVERT or CAST to the type [typeBegin, typeEnd): money converted to text
    // goes through orv_money_text (two decimals), also a column whose declared type is money.
    void EmitConvertedValue(int typeBegin, int typeEnd, int b, int e, QString &out);

    // DATALENGTH(expression): its bytes by the expression's type, which must be known here
    // (a text literal, or CAST or CONVERT to a text type).
    void EmitDataLength(int i, int open, QString &out);

    // The number of arguments in the parentheses that open at `open`.
    int ArgumentCount(int open) const;

    // Fails with one of SQL Server's own errors for a call (nothing is sent).
    [[noreturn]] static void RefuseCall(int nativeError, const QString &message);

    // object_id, OBJECTPROPERTY and INDEXPROPERTY as subqueries of the catalogue views.
    // Constraints are not objects of sysobjects here, so the constraint properties are 0
    // for every object; Null, as on SQL Server, for an id no object has.
    bool EmitCatalogueFunction(QStringView name, int i, int open, QString &out);

    // The SQLite expression of a property over sysobjects or sysindexes.
    QString PropertyValue(bool objectProperty, const QString &property, int i) const;

    // A type name of CONVERT or CAST as a text literal: 'varchar(10)', 'decimal(10,2)'.
    QString TypeLiteral(int b, int e) const;

    // Generic translation of one token (names, literals, parameters, variables).
    void EmitToken(int i, QString &out);

    // Generic translation of a range (DDL): every token on its own, groups recursively.
    void EmitGeneric(int b, int e, QString &out);

    QString SystemFunction(int i) const;

    int ParameterIndex(QStringView name);

    // Comments stay (origin tags); a line comment becomes a block comment, so text that
    // the translation appends after it is never commented out.
    void EmitTrivia(int b, int e, QString &out) const;

    // SQLite's comments do not nest: inner markers are broken up.
    static QString CommentBody(QStringView body);

    // ---- ranges -------------------------------------------------------------------

    // The index after the last significant token of [b, e).
    int TrimEnd(int b, int e) const;

    // The first of the words at the top level in [b, e), or e.
    int FindTopLevel(int b, int e, std::initializer_list<Kw> words) const;

    std::vector<std::pair<int, int>> SplitTopLevel(int b, int e, QStringView separator) const;

    const QString &m_text;
    std::vector<Token> m_tokens;
    std::vector<Kw> m_keywords;
    std::vector<int> m_match; // the ')' of each '(', the END of each CASE
    bool m_hasCompound = false; // the text holds UNION, EXCEPT or INTERSECT
    mutable int m_nesting = 0;
    int m_childHeight = 0; // the estimated height of the deepest expression emitted inside the current one
    std::vector<Unit> m_units;
    BridgeStatement m_statement;
    QString m_out;
    QString m_lastTable;
    // Variables of a batch recognised by its shape whose value is a known literal.
    QHash<QString, QString> m_constants;
    // The common table expression whose definition is being written: a dbo.-qualified
    // table of that name is the stored table.
    QString m_definedTableExpression;
    // The recursive common table expression being written: its own name (with its level
    // column), which its recursive member reads, and whether that member gives it an alias.
    QString m_recursiveTableExpression;
    bool m_recursiveAliased = false;
    // The temporary table of the SELECT ... INTO being written (its "#name", quoted).
    QString m_selectInto;
    // The variable of the SELECT @v = expr being written (upper case, with "@").
    QString m_selectAssign;
    // The column types of each member of the outermost compound SELECT being written.
    std::vector<std::vector<BridgeColumnType>> m_memberColumnTypes;
    // The local variables the batch declared so far: upper-case name (with "@") and type.
    QHash<QString, QString> m_variables;
};

} // namespace Bridge
