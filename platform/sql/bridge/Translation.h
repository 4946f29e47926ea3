#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The type SQL Server gives a result column, where the bridge can tell it from the
// expression. Either a T-SQL type name, or a column of a table whose declared type the
// driver looks up (the first argument of ISNULL, MIN, MAX, SUM and AVG of a column), with
// the aggregate applied to it.
struct BridgeColumnType {
    // "int", "bit", "money", "decimal(38,6)", "varchar(30)", "datetime" ...
    QString type;
    // Else the column's name, unquoted, and the tables it may belong to (the tables of the
    // FROM clause an unqualified name may come from), in order.
    QString column;
    QStringList tables;
    // "SUM" or "AVG" over that column, or empty.
    QString aggregate;
    bool IsKnown() const { return !type.isEmpty() || !column.isEmpty(); }
};

// One statement of a batch after translation. Most statements become SQLite text; the
// session statements of SQL Server's dialect become instructions for the driver.
struct BridgeStatement {
    enum class Kind {
        Query,               // SQLite text that returns rows
        Command,             // SQLite text that returns no rows (DML, DDL)
        SetLockTimeOut,      // SET LOCK_TIMEOUT n: lockTimeOut holds n
        Accepted,            // a statement with no effect here (isolation level, NOCOUNT, IDENTITY_INSERT, sp_recompile)
        SaveTransaction,     // SAVE TRANSACTION <savepoint>
        RollbackTransaction, // ROLLBACK TRANSACTION <savepoint>
        Condition,           // the condition of an IF: a query of one value; when it is not 1 the next `skip` statements are skipped
        Skip,                // the end of an IF's THEN branch: the next `skip` statements (the ELSE branch) are skipped
        Refused,             // an IF branch the bridge does not translate: running it fails with the message in sql
        Assign,              // DECLARE @v type [= expr] or SET @v = expr: variable takes the value of the query in sql
                             // (one value, converted to variableType), or Null when sql is empty
        Call,                // EXEC of a procedure of the embedded database's registry: procedure, arguments, outputs
    };

    Kind kind = Kind::Command;
    QString sql;
    // The caller's parameter names in the order of SQLite's ?1, ?2 ...; a name used
    // twice in the text is one parameter.
    QStringList parameters;
    // A write statement or a row-lock hint: the connection takes the write lock first.
    bool writeIntent = false;
    // The tables a SELECT reads with a row-lock hint (UPDLOCK, ROWLOCK ...), unquoted.
    QStringList rowLockTables;
    // The table an INSERT writes (for @@identity), unquoted.
    QString insertTable;
    // The table an INSERT, UPDATE or DELETE writes, unquoted.
    QString targetTable;
    // The table functions (SqliteUserFunctions) the statement reads in FROM, by name.
    QStringList tableFunctions;
    // The temporary table ("#name") a SELECT ... INTO creates; a batch that fails drops it.
    QString temporaryTable;
    int lockTimeOut = 0;
    QString savepoint;
    // SaveTransaction and RollbackTransaction: true when written plainly (outside a
    // transaction they fail, as on SQL Server); false for the framework's forms guarded by
    // IF (SELECT @@trancount) >= 1, which then do nothing.
    bool needsTransaction = false;
    // Condition and Skip: how many of the following statements they skip.
    int skip = 0;
    // The first of statements that one statement of the dialect became (a MERGE's update
    // and insert): how many they are. They run as one, so a failure or another connection's
    // write never comes between them.
    int atomicStatements = 0;
    // Assign: the local variable, upper case with its "@", and its T-SQL type
    // ("varchar(30)", "int" ...). Later statements of the batch read it as the parameter
    // of that name (see IsVariable).
    QString variable;
    QString variableType;
    // Assign by SELECT @v = expr FROM ...: the variable takes the last row's value and keeps
    // its value when there is no row (SET @v = takes Null then).
    bool assignsFromRows = false;
    // Call: the procedure's name (without dbo.) and its arguments by position, each a
    // caller's parameter (":Name"), a local variable ("@NAME", upper case) or a literal in
    // the dialect's form ("12", "-1", "'text'", "NULL"); outputs marks the variables passed
    // with OUTPUT, which take the procedure's value of that parameter afterwards.
    QString procedure;
    QStringList arguments;
    QList<bool> outputs;
    // Query: the types of the first result columns (those before a * of the select list);
    // an entry that is not known, and every column after them, takes the driver's rule
    // (the declared type of a table's column, else the first value).
    std::vector<BridgeColumnType> columnTypes;
    // Query: the types of the columns after the last * of the select list, counted from
    // the end of the result (SELECT *, CONVERT(BIT, 0) AS Flag gives Flag's type here).
    std::vector<BridgeColumnType> trailingColumnTypes;

    // A name of `parameters` that is a local variable of the batch, not the caller's.
    static bool IsVariable(const QString &parameter) { return parameter.startsWith(u'@'); }
};

struct Translation {
    std::vector<BridgeStatement> statements;
};

// The names the bridge and the SQLite driver share.
namespace EmbeddedDatabase {
// The registered collation of text columns: Unicode, ignoring case and trailing blanks.
inline const QString CollationName = QStringLiteral("UNICODE_CI");
// Its case-sensitive twin, for an explicit case-sensitive COLLATE: trailing blanks ignored.
inline const QString CaseSensitiveCollationName = QStringLiteral("UNICODE_CS");
// The schema name of the attached file that holds the tables written in autonomous
// transactions.
inline const QString AutonomousSchema = QStringLiteral("autonomous");
// Those tables.
bool IsAutonomousTable(QStringView name);
// The parts of a dotted object name as a literal writes it: a.b, [a].[b], "a"."b"
// (brackets and quotes doubled inside); empty when it is not such a name.
QStringList ObjectNameParts(QStringView name);
// The name of the CHECK constraint of a text column's declared length: this prefix and
// the column's name. The driver reports its failure as SQL Server's error 8152.
inline const QString LengthCheckPrefix = QStringLiteral("orv_length_");
// The T-SQL type of SUM or AVG over a value of a type, as SQL Server gives it: int over
// tinyint, smallint and int; bigint; money over money and smallmoney; float over float
// and real; decimal(38,s) for SUM and decimal(38,max(s,6)) for AVG over decimal(p,s).
// Empty for a type these do not take (bit, text, dates).
QString AggregateType(QStringView aggregate, QStringView argumentType);
} // namespace EmbeddedDatabase
