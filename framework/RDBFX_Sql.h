#pragma once

#include "framework/SystemTL.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The kinds of constraint and index the schema maintenance adds and drops. The ordinals
// appear in SQL text (the constraint query of TMSSQLRDBFX::DeleteConstraintSQL).
enum class TConstraintType : uint8_t { ctFKey, ctPKey, ctDefault, ctIndex, ctUnique };

// One row of a column data set of the schema tools: a column of the wanted table (or of
// the table as it is now).
struct TRDBFXColumn
{
    QString Name{};
    // The former name when the column's name changes, else empty.
    QString NameOld{};
    // The SQL Server type name (looked up in TMSSQLRDBFXSql::SqlTypeNames).
    QString Type{};
    // The size; -1 for MAX. For NVarchar it counts bytes.
    int Length = 0;
    int LengthDefault = 0;
    bool AllowNull = true;
    bool IsIdentity = false;
    bool IsComputed = false;
    // The expression of a computed column.
    QString Text{};
    int Id = 0;
};

// One row of a default-value data set: the default expression of a column.
struct TRDBFXDefault
{
    QString NameColumn{};
    QString Value{};
};

// The constraint or index being added (the current row of the constraint data set).
struct TRDBFXConstraint
{
    QString Name{};
    bool IsUnique = false;
    bool Clustered = false;
    int FillFactor = 0;
    // The default expression of a default constraint.
    QString Value{};
    // The column of a default constraint.
    QString NameColumn{};
    // The table a foreign key refers to.
    QString NameTableRef{};
    bool CascadeDelete = false;
    bool CascadeUpdate = false;
    // Enforced for replication too; when false the key is NOT FOR REPLICATION.
    bool Replication = false;
    bool Disabled = false;
};

// One column of a constraint or index (a row of the nested column data set).
struct TRDBFXConstraintColumn
{
    QString Name{};
    bool Descending = false;
    // A foreign key's column and the column of the referred table it matches.
    QString NameColumn{};
    QString NameColumnRef{};
};

// The index behind a primary key or unique constraint (the key index data set).
struct TRDBFXKeyIndex
{
    bool Clustered = false;
    int FillFactor = 0;
    // The index's columns (Name, Descending); a key column is descending when its entry here,
    // found by name without regard to case, is.
    QList<TRDBFXConstraintColumn> ColumnIndex{};
};

// The three texts of a catalogue query: the select text, the criteria lines (each beginning
// "AND ") and the ORDER BY text (empty for none).
struct TRDBFXQueryText
{
    QStringList SelectSQL;
    QStringList WhereSQL;
    QString OrderBySQL{};

    friend bool operator==(const TRDBFXQueryText &, const TRDBFXQueryText &) = default;
};

// Every statement text of the SQL Server schema maintenance (TMSSQLRDBFX), as pure
// functions: TMSSQLRDBFX builds its statements here and runs them.
//
// Quoting: a name (table, column, constraint, index, statistic) is written as an identifier
// in brackets with "]" doubled; a name or value that SQL Server reads from a literal
// (object_id, sp_rename, the run-once record, job ids) is a literal with "'" doubled; sizes,
// fill factors and process ids are written as numbers. Expressions (defaults, computed
// columns) are SQL by nature and are written as the schema tools give them. In the texts
// below "\r" is a carriage return.
class TMSSQLRDBFXSql
{
public:
    TMSSQLRDBFXSql() = delete;

    // ---- names and types ------------------------------------------------------------

    // [Name] with "]" doubled.
    static QString QuoteName(const QString &AName);
    // 'Value' with "'" doubled.
    static QString QuoteLiteral(const QString &AValue);

    static constexpr int SqlTypeCount = 30;
    // The SQL Server type names the column texts write, by index: "Binary", "Bit", ...,
    // "None" (23) for a type that is not known, "varbinary(MAX)" (29).
    static const std::array<QString, SqlTypeCount> &SqlTypeNames();
    // Whether the type at Index is written with " (" + size + ")".
    static bool SqlTypeHasSize(int AIndex);
    // The first entry equal to ATypeName without regard to case; NVarchar, varbinary and
    // varchar of length -1 become their (MAX) forms; 23 ("None") when none matches.
    static int SqlTypeIndex(const QString &ATypeName, int ALength);
    // The type part of a column text: the type name, " (" + size + ")" where the type has
    // a size (an NVarchar's byte length halved and rounded), " IDENTITY (1, 1)" for an
    // identity column, then " NULL" or " NOT NULL".
    static QString ColumnTypeSQL(const QString &AType, int ALength, bool IsIdentity, bool AllowNulls);

    // ---- tables and columns ---------------------------------------------------------

    // "ALTER TABLE [table] ADD [column] " and the column text: for a computed column
    // " AS " + AText alone, else ColumnTypeSQL and " DEFAULT (" + ADefaultValue +
    // ") WITH VALUES " when a default is given. Tmp names the column "Tmp_" + AName.
    // ALengthDefault does not enter the text.
    static QString AddColumnSQL(const QString &ANameTable, const QString &AName, const QString &AType,
                                const QString &ADefaultValue, int ALength, int ALengthDefault, bool AllowNulls,
                                bool Tmp, bool IsIdentity, bool IsComputed, const QString &AText);
    // Appends the lines that create table ANameTable: "CREATE TABLE dbo.[table] (", one line
    // per column ("[name] " and the column text, " DEFAULT " + the value of its row in
    // ADConstraint, matched by column name without regard to case, which is then removed
    // from ADConstraint), each ending "," and the last ") ON [Primary]". AKeyColumns, when
    // not empty, adds the table's primary key as a last line "CONSTRAINT [PK_table] PRIMARY
    // KEY ([a],[b])". No columns: the first line alone.
    static void AddTableSQL(QStringList &SQL, const QString &ANameTable, const QList<TRDBFXColumn> &AColumn,
                            QList<TRDBFXDefault> *ADConstraint, const QStringList &AKeyColumns = {});
    // "DROP TABLE [dbo].[name]".
    static QString DeleteTableSQL(const QString &AName);
    // "ALTER TABLE [table] DROP COLUMN [name]".
    static QString DeleteColumnSQL(const QString &ANameTable, const QString &AName);
    // "EXEC Sp_rename 'table.old','new','type'" (the table and the type when given).
    static QString RenameObjectSQL(const QString &OldName, const QString &NewName, const QString &ANameTable,
                                   const QString &ObjectType);
    // The rename of a column: "EXECUTE sp_rename N'dbo.table.old', N'new', 'COLUMN'".
    static QString RenameColumnSQL(const QString &ANameTable, const QString &AOldName, const QString &ANewName);
    // The copy of a column's values into its replacement: with a name change
    // "UPDATE [table] SET [name] = [old] WHERE [old] IS NOT NULL ", without one into the
    // temporary column "Tmp_" + name.
    static QString CopyColumnSQL(const QString &ANameTable, const QString &AName, const QString &AOldName);

    // ---- the temporary-table path of UpdateColumn ---------------------------------------

    // The lines counting the rows that the changed column would leave NULL: all rows when
    // the column is added (AddingColumn), else those where it is NULL.
    static QStringList NullCheckSQL(const QString &ANameTable, const QString &AName, bool AddingColumn);
    // The failure when that count is above 0.
    static QString NullCheckMessage(const QString &ANameTable, const QString &AName, bool AddingColumn,
                                    int64_t ACount);
    static QString TempTableName(const QString &ANameTable);
    // "SET IDENTITY_INSERT dbo.[Tmp_table] ON" or "OFF".
    static QString IdentityInsertSQL(const QString &ANameTable, bool On);
    // The copy into the temporary table: "IF EXISTS(SELECT * FROM [table])" and "INSERT INTO
    // dbo.[Tmp_table] ([target],...) SELECT [source],... FROM [table] WITH (TABLOCKX)";
    // nothing when the lists are empty.
    static QStringList CopyIntoTempTableSQL(const QString &ANameTable, const QStringList &ATargetColumns,
                                            const QStringList &ASourceColumns);
    // "DROP TABLE [name]".
    static QString DropTableSQL(const QString &AName);
    // "EXEC sp_rename 'Tmp_table', 'table'".
    static QString RenameTempTableSQL(const QString &ANameTable);

    // ---- constraints, indexes and statistics ----------------------------------------

    // The text that adds a constraint or index. ANested: the constraint's columns (for an
    // index and the first list of a foreign key those from the nested data set's current
    // row on, for a key all of them); ANestedHelper: the index of a primary key or unique
    // constraint.
    static QString AddConstraintSQL(TConstraintType AType, const QString &ANameTable, const TRDBFXConstraint &AConstraint,
                                    const QList<TRDBFXConstraintColumn> &ANested,
                                    const TRDBFXKeyIndex &ANestedHelper = {});
    // The drop of a constraint, or of the index of that name when it is no constraint.
    static QString DeleteConstraintSQL(const QString &ANameTable, const QString &AName, TConstraintType AType);
    // The query counting the constraints of name :Name and kind :ConstraintType (ordinal).
    static QStringList ConstraintExistsSQL();
    // The statistics (not indexes, not the automatic _WA ones) of the user tables.
    static QStringList SelectIndexColumnStatisticList(bool AExcludeTables);
    // "DROP STATISTICS [table].[statistic]".
    static QString DropStatisticsSQL(const QString &ANameTable, const QString &AStatistic);
    // The line that leaves out the tables listed in _DizExcludeTable (Alias: sysobjects, SO).
    static QString ExcludeTablesLine(const QString &AAlias);

    // ---- the transaction check ------------------------------------------------------

    // Writes 1 or 0 into the marker row WebupdateInTransaction of HotelSetup.
    static QString UpdateInTransactionSQL(bool Value);
    // Reads the marker row.
    static QString TransactionStateSQL();
    // The failure of the check after ASQL ran under the step ATag.
    static QString TransactionRolledBackMessage(const QString &ATag, const QString &ASQL);

    // ---- scripts and the run-once record ----------------------------------------------

    // A line that separates the batches of a script: "GO" without regard to case and to the
    // blanks around it.
    static bool IsBatchSeparator(const QString &ALine);
    // The batches of a script in the order they are sent, each its lines joined, every line
    // followed by CRLF: the lines before each separator (empty for two separators in a row),
    // then the rest when it holds anything but blanks.
    static QStringList ScriptBatches(const QStringList &Script);
    static QString ScriptsOnceSelectSQL();
    // The lines creating ScriptsOnce when it is missing.
    static QStringList ScriptsOnceCreateSQL();
    // Records AFileName (upper-cased) as run on ADay.
    static QString SaveScriptDoneOnceSQL(const QString &AFileName, const QDate &ADay);
    // One insert per entry beginning with ":" (the name after it, its case kept).
    static QStringList SaveScriptListSQL(const QStringList &AEntries, const QDate &ADay);

    // ---- database objects, triggers and options -------------------------------------

    static QString DeleteSPObjectSQL(const QString &ANameObject);
    static QString DeleteUDFObjectSQL(const QString &ANameObject);
    static QString DeleteViewObjectSQL(const QString &ANameObject);
    static QString RecompileObjectSQL(const QString &AValue);
    // The objects of the given sysobjects types (XType codes such as "FN", "V"), grouped as
    // functions, views, procedures, then the rest, each by name. AXTypes must not be empty.
    static QString SelectObjectsSQL(const QStringList &AXTypes);
    static QString SelectObjectTextSQL();
    static QString SelectTriggersSQL();
    // Switches every trigger of every table on or off (ends with CRLF).
    static QString EnableAllTriggersSQL(bool Enabled);
    static QString UpdateSetOptionsSQL();
    // Raises the compatibility level of the database named by the parameter :DbName to the
    // one of the server's major version; never lowers it.
    static QString UpdateCompatibilityModeSQL();
    // The two statements that put the database named by the parameter :DbName into
    // single-user mode (Value true) or back into multi-user mode.
    static QStringList UpdateSingleModeSQL(bool Value);
    static QStringList SelectModeSQL();
    static QStringList SelectContainmentSQL();
    static QString SelectIsDemoDbSQL();
    static QString SelectVersionSQL();
    static QString SelectVersionNewSQL();
    static QString SelectBackupJobSQL(const QString &LBackupJobId);
    static QString KillSQL(int ASpid);

    // ---- server versions --------------------------------------------------------------

    // The release named in a @@version text: after "SQL Server " the year (or name) and its
    // release ("2008 R2", "2019"); the whole text when it does not name "SQL Server ".
    static QString VersionName(const QString &AVersionText);
    // A product version "15.0.2000.5" into V1 to V4 (0 where a part is missing or not a
    // number) and Comments (the text); SubVersionRevision is left as it is.
    static void ParseProductVersion(const QString &AProductVersion, TVersionNumber &AVersion);

    // ---- catalogue queries ------------------------------------------------------------

    static TRDBFXQueryText SelectTableList(const QString &AClassName, bool AExcludeTables);
    // AMajorVersion: the server's; below 9 descriptions come from sysProperties.
    static TRDBFXQueryText SelectTableColumnList(const QString &AClassName, bool AExcludeTables, int AMajorVersion);
    static TRDBFXQueryText SelectIndexColumnList(bool AExcludeTables);
    // With a table name, or (empty) with the parameter :TableName.
    static TRDBFXQueryText SelectPkey(const QString &ATableName = {});
    static TRDBFXQueryText SelectFkey(const QString &ATableName = {});
    static TRDBFXQueryText SelectDefaultConstraint(const QString &ATableName = {});
    // With a constraint name, or (empty) with the parameter :Name.
    static TRDBFXQueryText SelectConstraintIsDisabled(const QString &AName = {});
    static TRDBFXQueryText SelectConstraintIsForReplication(const QString &AName = {});
};
