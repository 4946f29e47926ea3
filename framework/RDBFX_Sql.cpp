/*
 * Builds the SQL Server statement texts for schema maintenance: it turns names, column rows and
 * constraint rows into Transact-SQL and sends nothing itself. Identifiers pass through QuoteName
 * and values through QuoteLiteral, while default values, computed expressions and type names go in
 * as they stand. A QStringList result holds either the lines of one statement or several
 * statements to send one by one; catalogue queries come back as a TRDBFXQueryText, whose where
 * lines begin with AND. Rebuilding a table needs its texts in a fixed order: create the Tmp_
 * table, switch identity insert on, copy, switch it off, drop the source table, rename.
 */
#include "framework/RDBFX_Sql.h"

#include "framework/NumberCL.h"
#include "framework/StringCL.h"

#include "platform/core/Exception.h"
#include "platform/core/StrUtils.h"

namespace {

const QString CR = QStringLiteral("\r");
// Ends every line of a script batch and the trigger statement; the compatibility script is joined
// with CR alone.
const QString CRLF = QStringLiteral("\r\n");

// The bracket-quoted names joined by ",".
QString NameList(const QStringList &ANames)
{
    // Quoting happens name by name before the join, so a comma inside a name stays part of that
    // name. An empty list gives an empty string, which is why CopyIntoTempTableSQL and AddTableSQL
    // test their lists before using the result.
    QStringList quoted;
    for (const QString &name : ANames)
        quoted << TMSSQLRDBFXSql::QuoteName(name);
    return quoted.join(u',');
}

// object_id('name') with the name as a literal.
QString ObjectId(const QString &AName)
{
    // The literal holds the bare name, without brackets or schema, so the server looks it up under
    // the connection's default schema. For a name that is no object the server's object_id gives
    // NULL, which DeleteConstraintSQL relies on to recognise an index.
    return QStringLiteral("object_id(") + TMSSQLRDBFXSql::QuoteLiteral(AName) + u')';
}

QString Day(const QDate &ADay)
{
    // SQL Server reads the unseparated form yyyyMMdd the same way under every language and
    // DATEFORMAT setting; a form with separators could swap day and month. An invalid date gives
    // an empty string.
    return ADay.toString(QStringLiteral("yyyyMMdd"));
}

// The texts every list query of the catalogue writes with a table or, without one, with
// the parameter :TableName.
QString TableNameOrParameter(const QString &ATableName)
{
    // An empty table name means "prepare for later": the text then carries a parameter that must
    // be bound before the query is opened. A given name is written into the text, and no parameter
    // exists to bind.
    return ATableName.isEmpty() ? QStringLiteral(":TableName") : TMSSQLRDBFXSql::QuoteLiteral(ATableName);
}

// Leaves the where and order parts empty, which the EXEC texts of SelectPkey and SelectFkey need,
// since a procedure call can take neither clause.
TRDBFXQueryText SelectOnly(const QString &ASelect)
{
    TRDBFXQueryText text;
    text.SelectSQL << ASelect;
    return text;
}

// The constraint-property queries: "/*<tag>*/ SELECT OBJECTPROPERTY(object_id(<name>), '<property>')".
TRDBFXQueryText ConstraintProperty(const QString &ATag, const QString &AProperty, const QString &AName)
{
    // As with TableNameOrParameter, an empty name leaves the parameter :Name to be bound, so one
    // prepared query can serve many constraints.
    const QString name = AName.isEmpty() ? QStringLiteral(":Name") : TMSSQLRDBFXSql::QuoteLiteral(AName);
    // The three values go into a single arg call, which replaces all markers in one pass. With
    // chained calls a name containing "%3" would itself be taken for a marker.
    return SelectOnly(QStringLiteral("/*TMSSQLRDBFX.%1*/ SELECT OBJECTPROPERTY(object_id(%2), '%3')")
                          .arg(ATag, name, AProperty));
}

} // namespace

// ---- names and types ----------------------------------------------------------------

QString TMSSQLRDBFXSql::QuoteName(const QString &AName)
{
    // Inside brackets only the closing bracket needs escaping, by doubling: a]b becomes [a]]b].
    // The argument is copied first because replace changes the string it is called on. Pass a bare
    // name: one that already has brackets would be quoted a second time.
    return u'[' + QString(AName).replace(u']', QStringLiteral("]]")) + u']';
}

QString TMSSQLRDBFXSql::QuoteLiteral(const QString &AValue)
{
    // The result includes its surrounding quotes, so callers add none of their own and put the N
    // of a Unicode literal directly in front of it.
    return QuotedStr(AValue);
}

// The position of a name in this table is its type index. SqlTypeHasSize, SqlTypeIndex and
// ColumnTypeSQL use these positions as plain numbers, so a new type belongs at the end, together
// with a larger SqlTypeCount; inserting one in the middle would shift the meaning of every later
// number.
const std::array<QString, TMSSQLRDBFXSql::SqlTypeCount> &TMSSQLRDBFXSql::SqlTypeNames()
{
    static const std::array<QString, SqlTypeCount> names = {
        QStringLiteral("Binary"),        QStringLiteral("Bit"),           QStringLiteral("Char"),
        QStringLiteral("DateTime"),      QStringLiteral("Decimal"),       QStringLiteral("Float"),
        QStringLiteral("Image"),         QStringLiteral("Int"),           QStringLiteral("Money"),
        QStringLiteral("Nchar"),         QStringLiteral("NText"),         QStringLiteral("Numeric"),
        QStringLiteral("NVarchar"),      QStringLiteral("Real"),          QStringLiteral("SmallDateTime"),
        QStringLiteral("smallint"),      QStringLiteral("smallmoney"),    QStringLiteral("text"),
        QStringLiteral("timestamp"),     QStringLiteral("tinyint"),       QStringLiteral("uniqueidentifier"),
        QStringLiteral("varbinary"),     QStringLiteral("varchar"),       QStringLiteral("None"),
        QStringLiteral("varchar(MAX)"),  QStringLiteral("nvarchar(MAX)"), QStringLiteral("bigint"),
        QStringLiteral("date"),          QStringLiteral("time"),          QStringLiteral("varbinary(MAX)"),
    };
    return names;
}

// Decides whether ColumnTypeSQL writes a size in parentheses after the type. The numbers are
// positions in SqlTypeNames; a type added there without an entry here falls into the default and
// gets a size.
bool TMSSQLRDBFXSql::SqlTypeHasSize(int AIndex)
{
    switch (AIndex) {
    case 1: case 3: case 5: case 6: case 7: case 8: case 13: case 14: case 15: case 16: case 17:
    case 19: case 24: case 25: case 26: case 27: case 29:
        return false;
    default:
        return true;
    }
}

// Finds a type by name without regard to case. The first match wins, and an unknown name gives 23,
// the entry "None", so the result can always be used as an index into SqlTypeNames.
int TMSSQLRDBFXSql::SqlTypeIndex(const QString &ATypeName, int ALength)
{
    constexpr int NVarchar = 12, Varbinary = 21, Varchar = 22, None = 23;
    const auto &names = SqlTypeNames();
    for (int i = 0; i < SqlTypeCount; ++i) {
        if (names[i].compare(ATypeName, Qt::CaseInsensitive) != 0)
            continue;
        // The catalogue reports a MAX column under its plain type name with length -1. Such a
        // column moves to its own MAX entry, which has no size: "varchar" with -1 matches entry 22
        // and returns 24, "varchar(MAX)". Without this step ColumnTypeSQL would write "varchar
        // (-1)". Other types keep their index whatever the length.
        if (ALength == -1) {
            if (i == NVarchar)
                return 25;
            if (i == Varbinary)
                return 29;
            if (i == Varchar)
                return 24;
        }
        return i;
    }
    return None;
}

// Writes type, size, identity and nullability in that order. For example NVarchar with length 100
// that allows nulls gives "NVarchar (50) NULL", and an Int identity column gives "Int IDENTITY (1,
// 1) NOT NULL".
QString TMSSQLRDBFXSql::ColumnTypeSQL(const QString &AType, int ALength, bool IsIdentity, bool AllowNulls)
{
    constexpr int NVarchar = 12;
    // The length takes part in the lookup, so a MAX column has already left the NVarchar entry
    // here and its -1 is never halved.
    const int index = SqlTypeIndex(AType, ALength);
    QString text = SqlTypeNames()[index];
    if (SqlTypeHasSize(index)) {
        // An NVarchar's length counts bytes, its size characters.
        const int64_t size = index == NVarchar ? TInteger::Round(ALength / 2.0) : ALength;
        text += QStringLiteral(" (") + QString::number(size) + u')';
    }
    if (IsIdentity)
        text += QStringLiteral(" IDENTITY (1, 1)");
    // Nullability is spelled out in both cases, because a column without it would follow the
    // session's and the database's default settings.
    text += AllowNulls ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    return text;
}

// ---- tables and columns -------------------------------------------------------------

QString TMSSQLRDBFXSql::AddColumnSQL(const QString &ANameTable, const QString &AName, const QString &AType,
                                     const QString &ADefaultValue, int ALength, int /*ALengthDefault*/,
                                     bool AllowNulls, bool Tmp, bool IsIdentity, bool IsComputed,
                                     const QString &AText)
{
    // With Tmp set, the new column gets the prefix that CopyColumnSQL uses for its target when it
    // is given no old name. The two must agree, or the copied values would have no column to go
    // to.
    QString text = QStringLiteral("ALTER TABLE ") + QuoteName(ANameTable) + QStringLiteral(" ADD ")
                   + QuoteName(Tmp ? QStringLiteral("Tmp_") + AName : AName) + u' ';
    // A computed column consists of its expression alone: type, identity, nullability and default
    // are ignored, and AText goes in unquoted because it is SQL.
    if (IsComputed)
        return text + QStringLiteral(" AS ") + AText;
    text += ColumnTypeSQL(AType, ALength, IsIdentity, AllowNulls);
    // WITH VALUES puts the default into the rows that already exist, also when the column allows
    // nulls; without it those rows of a nullable column would stay NULL. The default is an SQL
    // expression, so a text default must arrive with its own quotes.
    if (!ADefaultValue.isEmpty())
        text += QStringLiteral(" DEFAULT (") + ADefaultValue + QStringLiteral(") WITH VALUES ");
    return text;
}

// Appends to SQL and leaves earlier lines alone. The entries of ADConstraint that are written into
// the table are removed from the list, so what remains afterwards are the defaults this statement
// did not create; a caller that needs the full list has to pass a copy.
void TMSSQLRDBFXSql::AddTableSQL(QStringList &SQL, const QString &ANameTable, const QList<TRDBFXColumn> &AColumn,
                                 QList<TRDBFXDefault> *ADConstraint, const QStringList &AKeyColumns)
{
    SQL << QStringLiteral("CREATE TABLE dbo.") + QuoteName(ANameTable) + QStringLiteral(" (");
    // Without columns only the opening line is appended, and the parenthesis it opens is still
    // unclosed.
    if (AColumn.isEmpty())
        return;
    // The columns and the key are collected first, because only once all are known is it clear
    // which line is the last and takes the closing parenthesis in place of a comma.
    QStringList lines;
    for (const TRDBFXColumn &column : AColumn) {
        QString line = QuoteName(column.Name) + u' ';
        if (column.IsComputed) {
            line += QStringLiteral(" AS ") + column.Text;
        } else {
            line += ColumnTypeSQL(column.Type, column.Length, column.IsIdentity, column.AllowNull);
            // Only the first default for the column is used. The loop leaves right after removeAt,
            // so the index is not used on the shortened list. A default belonging to a computed
            // column is not looked for and stays in the list.
            if (ADConstraint) {
                for (qsizetype i = 0; i < ADConstraint->size(); ++i) {
                    if (ADConstraint->at(i).NameColumn.compare(column.Name, Qt::CaseInsensitive) == 0) {
                        line += QStringLiteral(" DEFAULT ") + ADConstraint->at(i).Value;
                        ADConstraint->removeAt(i);
                        break;
                    }
                }
            }
        }
        lines << line;
    }
    // The primary key becomes one more line of the table, named PK_ plus the table name. An empty
    // key list adds no line, so the last column then closes the statement.
    if (!AKeyColumns.isEmpty())
        lines << QStringLiteral("CONSTRAINT ") + QuoteName(QStringLiteral("PK_") + ANameTable)
                     + QStringLiteral(" PRIMARY KEY (") + NameList(AKeyColumns) + u')';
    // Two columns and a key make three lines: the first two end with "," and the third with ") ON
    // [Primary]".
    for (qsizetype i = 0; i < lines.size(); ++i)
        SQL << lines[i] + (i + 1 < lines.size() ? QStringLiteral(",") : QStringLiteral(") ON [Primary]"));
}

QString TMSSQLRDBFXSql::DeleteTableSQL(const QString &AName)
{
    return QStringLiteral("DROP TABLE [dbo].") + QuoteName(AName);
}

QString TMSSQLRDBFXSql::DeleteColumnSQL(const QString &ANameTable, const QString &AName)
{
    return QStringLiteral("ALTER TABLE ") + QuoteName(ANameTable) + QStringLiteral(" DROP COLUMN ") + QuoteName(AName);
}

QString TMSSQLRDBFXSql::RenameObjectSQL(const QString &OldName, const QString &NewName, const QString &ANameTable,
                                        const QString &ObjectType)
{
    // sp_rename takes the object as one string, so table and name are joined by a dot inside a
    // single literal. OldName "IX_A" on table "Room" with type "INDEX" starts as EXEC Sp_rename
    // 'Room.IX_A'. Without a table the object name stands alone.
    const QString object = ANameTable.isEmpty() ? OldName : ANameTable + u'.' + OldName;
    // The new name goes in without brackets, because sp_rename would store them as part of the
    // name.
    QString text = QStringLiteral("EXEC Sp_rename ") + QuoteLiteral(object) + u',' + QuoteLiteral(NewName);
    // The type is an optional last argument; left out, the server works out by itself what the
    // name refers to.
    if (!ObjectType.isEmpty())
        text += u',' + QuoteLiteral(ObjectType);
    return text;
}

QString TMSSQLRDBFXSql::RenameColumnSQL(const QString &ANameTable, const QString &AOldName, const QString &ANewName)
{
    // The 'COLUMN' argument makes the server read the last part of the dotted name as a column.
    // The new name is given without its table, since a prefix would become part of the column's
    // name.
    return QStringLiteral("EXECUTE sp_rename N") + QuoteLiteral(QStringLiteral("dbo.") + ANameTable + u'.' + AOldName)
           + QStringLiteral(", N") + QuoteLiteral(ANewName) + QStringLiteral(", 'COLUMN'");
}

// Works in two directions. Without AOldName it copies AName into Tmp_AName, as when a column is
// being replaced; with AOldName it copies from AOldName into AName. For "Size" and no old name the
// text sets [Tmp_Size] = [Size].
QString TMSSQLRDBFXSql::CopyColumnSQL(const QString &ANameTable, const QString &AName, const QString &AOldName)
{
    const QString target = AOldName.isEmpty() ? QStringLiteral("Tmp_") + AName : AName;
    const QString source = AOldName.isEmpty() ? AName : AOldName;
    // Rows whose source is NULL are left out, so their target keeps what it has, such as the
    // default filled in by AddColumnSQL; it also avoids writing NULL into a target that forbids
    // it.
    return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %3 IS NOT NULL ")
        .arg(QuoteName(ANameTable), QuoteName(target), QuoteName(source));
}

// ---- the temporary-table path ---------------------------------------------------------

QStringList TMSSQLRDBFXSql::NullCheckSQL(const QString &ANameTable, const QString &AName, bool AddingColumn)
{
    // For a column being added every row counts, since none has a value for it yet. For an
    // existing column the second line narrows the count to rows holding NULL. Both lines belong to
    // one statement.
    QStringList lines{QStringLiteral("SELECT COUNT(*) FROM ") + QuoteName(ANameTable) + QStringLiteral(" WITH (NOLOCK) ")};
    if (!AddingColumn)
        lines << QStringLiteral("WHERE ") + QuoteName(AName) + QStringLiteral(" IS NULL");
    return lines;
}

// AddingColumn must have the same value as in the NullCheckSQL call that produced ACount, because
// the number means all rows in one case and only the rows with NULL in the other.
QString TMSSQLRDBFXSql::NullCheckMessage(const QString &ANameTable, const QString &AName, bool AddingColumn,
                                         int64_t ACount)
{
    // The count is turned into a string first so that all three values go through one arg call,
    // which keeps a percent sign in a table or column name from being replaced.
    if (AddingColumn)
        return QStringLiteral("Can not add column '%1', table '%2'; the new column does not allow nulls and do not "
                              "have a specified default value. (%3) records exists.")
            .arg(AName, ANameTable, QString::number(ACount));
    return QStringLiteral("Can not update column '%1', table '%2'; column does not allow nulls. (%3) illegal records found.")
        .arg(AName, ANameTable, QString::number(ACount));
}

// The one place that forms the temporary table's name. IdentityInsertSQL, CopyIntoTempTableSQL and
// RenameTempTableSQL all go through it, so the table has to be created under this name as well.
QString TMSSQLRDBFXSql::TempTableName(const QString &ANameTable)
{
    return QStringLiteral("Tmp_") + ANameTable;
}

// Needed around the copy when the table has an identity column, as the server otherwise refuses
// explicit values for it. A session can have this setting on for only one table at a time, so it
// must be switched off again before the next table is rebuilt.
QString TMSSQLRDBFXSql::IdentityInsertSQL(const QString &ANameTable, bool On)
{
    return QStringLiteral("SET IDENTITY_INSERT dbo.") + QuoteName(TempTableName(ANameTable))
           + (On ? QStringLiteral(" ON") : QStringLiteral(" OFF"));
}

// Target and source columns are paired by position: targets A, B with sources X, Y put X into A
// and Y into B. Both lists need the same length and order; a renamed column appears under its new
// name in the first and its old one in the second.
QStringList TMSSQLRDBFXSql::CopyIntoTempTableSQL(const QString &ANameTable, const QStringList &ATargetColumns,
                                                 const QStringList &ASourceColumns)
{
    // With nothing to copy the result is an empty list, and the caller has no statement to send.
    if (ATargetColumns.isEmpty() || ASourceColumns.isEmpty())
        return {};
    // The two lines are one statement, an IF and the INSERT it guards, and must be sent together.
    // TABLOCKX takes an exclusive lock on the source table, which keeps other sessions from
    // changing rows while they are copied.
    return {QStringLiteral("IF EXISTS(SELECT * FROM ") + QuoteName(ANameTable) + u')',
            QStringLiteral("INSERT INTO dbo.%1 (%2) SELECT %3 FROM %4 WITH (TABLOCKX)")
                .arg(QuoteName(TempTableName(ANameTable)), NameList(ATargetColumns), NameList(ASourceColumns),
                     QuoteName(ANameTable))};
}

QString TMSSQLRDBFXSql::DropTableSQL(const QString &AName)
{
    // Names no schema, unlike DeleteTableSQL, which always drops from dbo. In a rebuild this comes
    // after the copy and before the rename, because it removes the only other place the rows are
    // kept.
    return QStringLiteral("DROP TABLE ") + QuoteName(AName);
}

QString TMSSQLRDBFXSql::RenameTempTableSQL(const QString &ANameTable)
{
    // Works only once the table called ANameTable has been dropped, since the server refuses a
    // rename to a name already in use.
    return QStringLiteral("EXEC sp_rename ") + QuoteLiteral(TempTableName(ANameTable)) + QStringLiteral(", ")
           + QuoteLiteral(ANameTable);
}

// ---- constraints, indexes and statistics ------------------------------------------------

QString TMSSQLRDBFXSql::AddConstraintSQL(TConstraintType AType, const QString &ANameTable,
                                         const TRDBFXConstraint &AConstraint,
                                         const QList<TRDBFXConstraintColumn> &ANested,
                                         const TRDBFXKeyIndex &ANestedHelper)
{
    // A fill factor of 0 or less writes no clause and leaves the choice to the server. The
    // catalogue reports 0 for an index created without one, so such an index is recreated the same
    // way.
    const auto fillFactor = [](int AFillFactor) {
        return AFillFactor > 0 ? QStringLiteral(" WITH FILLFACTOR = ") + QString::number(AFillFactor) : QString();
    };
    const auto clustered = [](bool AClustered) {
        return AClustered ? QStringLiteral(" CLUSTERED") : QStringLiteral(" NONCLUSTERED");
    };
    // The key columns, each with " DESC" when the index says so.
    const auto keyColumns = [&](auto isDescending) {
        // The caller passes in how to find out a column's direction, because an index carries it
        // in its own columns and a key takes it from the index behind it. The order of ANested
        // becomes the key order, so it must not be rearranged on the way here.
        QStringList columns;
        for (const TRDBFXConstraintColumn &column : ANested)
            columns << QuoteName(column.Name) + (isDescending(column) ? QStringLiteral(" DESC") : QString());
        return QStringLiteral(" (") + columns.join(u',') + u')';
    };

    // A plain index is handled first because it is no constraint: it needs CREATE INDEX, while the
    // remaining kinds share the ALTER TABLE beginning built below.
    if (AType == TConstraintType::ctIndex) {
        return QStringLiteral("CREATE") + (AConstraint.IsUnique ? QStringLiteral(" UNIQUE") : QString())
               + clustered(AConstraint.Clustered) + QStringLiteral(" INDEX ") + QuoteName(AConstraint.Name)
               + QStringLiteral(" ON ") + QuoteName(ANameTable)
               + keyColumns([](const TRDBFXConstraintColumn &c) { return c.Descending; })
               + fillFactor(AConstraint.FillFactor) + QStringLiteral(" ON [Primary]");
    }

    // WITH NOCHECK lets a foreign key be added without testing the rows already in the table, so
    // existing rows that break the key do not stop the statement. Primary and unique keys are
    // still enforced on existing rows.
    QString text = QStringLiteral("ALTER TABLE ") + QuoteName(ANameTable) + QStringLiteral(" WITH NOCHECK ADD CONSTRAINT ")
                   + QuoteName(AConstraint.Name);
    switch (AType) {
    case TConstraintType::ctPKey:
    case TConstraintType::ctUnique: {
        // The key's own columns are not asked for a direction; it is looked up by name in the
        // index behind the key, ignoring case. A column the index does not list counts as
        // ascending. For key columns A and B with B descending in the index, the list reads
        // ([A],[B] DESC).
        const auto descending = [&](const TRDBFXConstraintColumn &c) {
            for (const TRDBFXConstraintColumn &indexColumn : ANestedHelper.ColumnIndex) {
                if (indexColumn.Name.compare(c.Name, Qt::CaseInsensitive) == 0)
                    return indexColumn.Descending;
            }
            return false;
        };
        // Clustering and fill factor also come from the index, so an empty ANestedHelper does not
        // mean "unknown": its values are written as they are.
        text += (AType == TConstraintType::ctPKey ? QStringLiteral(" PRIMARY KEY ") : QStringLiteral(" UNIQUE "))
                + clustered(ANestedHelper.Clustered) + keyColumns(descending) + fillFactor(ANestedHelper.FillFactor);
        break;
    }
    case TConstraintType::ctDefault:
        // The value is an SQL expression and stays unquoted, while the column it applies to is an
        // identifier and is quoted.
        text += QStringLiteral(" DEFAULT ") + AConstraint.Value + QStringLiteral(" FOR ") + QuoteName(AConstraint.NameColumn);
        break;
    case TConstraintType::ctFKey: {
        // Both lists are filled in the same pass, so the first column refers to the first
        // referenced column and so on, which a key over several columns depends on.
        QStringList columns, referred;
        for (const TRDBFXConstraintColumn &column : ANested) {
            columns << column.NameColumn;
            referred << column.NameColumnRef;
        }
        text += QStringLiteral(" FOREIGN KEY (") + NameList(columns) + QStringLiteral(") REFERENCES ")
                + QuoteName(AConstraint.NameTableRef) + QStringLiteral(" (") + NameList(referred) + u')';
        if (AConstraint.CascadeDelete)
            text += QStringLiteral(" ON DELETE CASCADE");
        if (AConstraint.CascadeUpdate)
            text += QStringLiteral(" ON UPDATE CASCADE");
        // The clause is written when Replication is false. SelectConstraintIsForReplication reads
        // the server's opposite property, so its result has to be negated before it fits this
        // field.
        if (!AConstraint.Replication)
            text += QStringLiteral(" NOT FOR REPLICATION");
        // A constraint cannot be created switched off, so a second ALTER TABLE in the same text
        // disables it right after it has been added.
        if (AConstraint.Disabled)
            text += QStringLiteral(" ALTER TABLE ") + QuoteName(ANameTable) + QStringLiteral(" NOCHECK CONSTRAINT ")
                    + QuoteName(AConstraint.Name);
        break;
    }
    // Not reached, since indexes have already returned above; the case keeps the switch complete
    // for every constraint type.
    case TConstraintType::ctIndex:
        break;
    }
    return text;
}

// The name may belong to a constraint or to a plain index, and the two need different DROP
// statements, so the server decides when the text runs. A plain index has no object id, the
// property is then NULL rather than 1, and the ELSE branch drops the index.
QString TMSSQLRDBFXSql::DeleteConstraintSQL(const QString &ANameTable, const QString &AName, TConstraintType AType)
{
    const QString dropConstraint = QStringLiteral("ALTER TABLE ") + QuoteName(ANameTable)
                                   + QStringLiteral(" DROP CONSTRAINT ") + QuoteName(AName);
    const QString dropIndex = QStringLiteral("DROP INDEX ") + QuoteName(ANameTable) + u'.' + QuoteName(AName) + u' ';
    const QString isConstraint = QStringLiteral("IF OBJECTPROPERTY(") + ObjectId(AName)
                                 + QStringLiteral(", N'IsConstraint') = 1  ");
    // A foreign key is first looked up in sysobjects. BEGIN and END enclose the inner IF so that
    // the ELSE belongs to the outer test; without them it would attach to the inner one and change
    // which case leads to DROP INDEX.
    if (AType == TConstraintType::ctFKey)
        return QStringLiteral("IF EXISTS (select TOP 1 id from sysobjects  WITH (NOLOCK) where id = ") + ObjectId(AName)
               + QStringLiteral(")BEGIN ") + isConstraint + dropConstraint + QStringLiteral(" END ELSE ") + dropIndex;
    return isConstraint + dropConstraint + QStringLiteral("  ELSE ") + dropIndex;
}

QStringList TMSSQLRDBFXSql::ConstraintExistsSQL()
{
    // The numbers come from the enum itself, so :ConstraintType must be bound to the same ordinal.
    // Reordering TConstraintType then needs no change in this text.
    const auto ordinal = [](TConstraintType AType) { return QString::number(static_cast<int>(AType)); };
    // The parentheses tie the object id to all three alternatives; without them the id test would
    // hold for the first only. Unique constraints and indexes have no alternative here, so their
    // count is 0.
    return {QStringLiteral("SELECT COUNT(*) from sysobjects  WITH (NOLOCK) where id = object_id( :Name ) AND ("),
            QStringLiteral(":ConstraintType =") + ordinal(TConstraintType::ctPKey)
                + QStringLiteral(" and OBJECTPROPERTY(id, N'IsPrimaryKey') = 1"),
            QStringLiteral("OR :ConstraintType =") + ordinal(TConstraintType::ctFKey)
                + QStringLiteral(" and OBJECTPROPERTY(id, N'IsForeignKey') = 1"),
            QStringLiteral("OR :ConstraintType =") + ordinal(TConstraintType::ctDefault)
                + QStringLiteral(" and OBJECTPROPERTY(id, N'IsDefaultCnst') = 1"),
            QStringLiteral(")")};
}

QString TMSSQLRDBFXSql::ExcludeTablesLine(const QString &AAlias)
{
    // The line continues the ON condition of a join and so must directly follow the join that
    // introduces AAlias. It may be used only where _DizExcludeTable exists, as the statement fails
    // otherwise, hence the flag in each calling query. COLLATE on both sides prevents a collation
    // conflict when the two name columns were created with different collations.
    return QStringLiteral("  AND %1.Name COLLATE DATABASE_DEFAULT NOT IN (SELECT TableName COLLATE DATABASE_DEFAULT "
                          "FROM _DizExcludeTable)")
        .arg(AAlias);
}

QStringList TMSSQLRDBFXSql::SelectIndexColumnStatisticList(bool AExcludeTables)
{
    // Gives one row for each column of each statistic. These lines are a complete statement with
    // its own WHERE, unlike the catalogue queries further down.
    QStringList lines{
        QStringLiteral("/*TRDBFX.SelectStatisticIndexColumnList*/ SELECT sysobjects.name AS nameTable"),
        QStringLiteral(", syscolumns.name AS nameColumn, sysindexes.name"),
        QStringLiteral("FROM sysindexkeys WITH (NOLOCK)"),
        QStringLiteral("INNER JOIN sysindexes WITH (NOLOCK) ON sysindexkeys.id = sysindexes.id and sysindexkeys.indid = sysindexes.indid"),
        QStringLiteral("INNER JOIN sysobjects WITH (NOLOCK) ON sysobjects.id = sysindexkeys.id"),
    };
    // Placed between the joins because it extends the condition of the sysobjects join; added
    // after the next join it would still parse, but after WHERE's own lines or the ORDER BY it
    // would not.
    if (AExcludeTables)
        lines << ExcludeTablesLine(QStringLiteral("sysobjects"));
    // The name test skips the statistics the server creates by itself, whose names begin with _WA.
    // The underscore is a wildcard in LIKE, so any single character before "WA" matches too.
    // Sorting by keyno keeps the columns of a statistic in their key order.
    lines << QStringLiteral("INNER JOIN syscolumns WITH (NOLOCK) ON sysobjects.id = syscolumns.id AND syscolumns.colid = sysindexkeys.colid")
          << QStringLiteral("WHERE (sysobjects.parent_obj = 0)")
          << QStringLiteral("AND OBJECTPROPERTY(sysobjects.id,'IsUserTable') = 1")
          << QStringLiteral("AND NOT sysindexes.name LIKE '_WA%'")
          << QStringLiteral("AND INDEXPROPERTY(sysobjects.id, sysindexes.Name,'IsStatistics') > 0")
          << QStringLiteral("ORDER BY sysobjects.name, sysindexkeys.keyno");
    return lines;
}

QString TMSSQLRDBFXSql::DropStatisticsSQL(const QString &ANameTable, const QString &AStatistic)
{
    return QStringLiteral("DROP STATISTICS ") + QuoteName(ANameTable) + u'.' + QuoteName(AStatistic);
}

// ---- the transaction check ----------------------------------------------------------------

QString TMSSQLRDBFXSql::UpdateInTransactionSQL(bool Value)
{
    // Updates the marker row or inserts it when it is missing, so no setup is needed beforehand.
    // The check works because the row takes part in the transaction: if 0 is stored beforehand and
    // 1 is written inside it, a rollback by the server brings the 0 back.
    return QStringLiteral("DECLARE @Value BIT, @Varchar VARCHAR(1)\rSET @Value = %1\rSET @Varchar = CONVERT (VARCHAR, @Value)\r"
                          "IF NOT EXISTS (SELECT * FROM HotelSetup WITH (NOLOCK) WHERE SearchKey = 'WebupdateInTransaction')\r"
                          "  INSERT INTO HotelSetup (SearchKey, LabelName, UserGroup, KeyValue, TextValue) VALUES\r"
                          "    ('WebupdateInTransaction', 'WebupdateInTransaction', NULL, @Varchar, @Varchar)\r"
                          "ELSE\r"
                          "  UPDATE HotelSetup SET KeyValue = @Varchar, TextValue = @Varchar WHERE SearchKey = 'WebupdateInTransaction'")
        .arg(Value ? 1 : 0);
}

QString TMSSQLRDBFXSql::TransactionStateSQL()
{
    // Reads the row UpdateInTransactionSQL writes, so the search key must be the same in both
    // texts. It has to run on the same connection as the update; with NOLOCK another one could see
    // a value that is not committed.
    return QStringLiteral("/*TMSSQLRDBFX.IsTransactionStateInSync*/SELECT KeyValue FROM HotelSetup WITH (NOLOCK) "
                          "WHERE SearchKey = 'WebupdateInTransaction'");
}

QString TMSSQLRDBFXSql::TransactionRolledBackMessage(const QString &ATag, const QString &ASQL)
{
    // The statement is appended rather than passed to arg, so percent signs in it, as in a LIKE
    // pattern, come through unchanged.
    return ATag + QStringLiteral(": Transaction unexpecatbly rolled back by sql server performing following sql:\r") + ASQL;
}

// ---- scripts and the run-once record ------------------------------------------------------

bool TMSSQLRDBFXSql::IsBatchSeparator(const QString &ALine)
{
    // GO is a convention of client tools and not a statement, so it has to be cut out before
    // sending. Spaces and case do not matter: "  go " separates. A line with anything else on it,
    // such as "GO 5", does not and stays in the batch.
    return ALine.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}

QStringList TMSSQLRDBFXSql::ScriptBatches(const QStringList &Script)
{
    // Every line gets its line break back, also the last, so a "--" comment ends where it did in
    // the script.
    const auto text = [](QStringList::const_iterator from, QStringList::const_iterator to) {
        QString joined;
        for (auto line = from; line != to; ++line)
            joined += *line + CRLF;
        return joined;
    };
    QStringList batches;
    auto start = Script.cbegin();
    for (auto line = Script.cbegin(); line != Script.cend(); ++line) {
        // The separator itself goes into neither batch. Two in a row produce an empty batch: the
        // lines SELECT 1, GO, GO, SELECT 2 give three entries, the middle one empty, so the sender
        // has to expect empty texts.
        if (IsBatchSeparator(*line)) {
            batches << text(start, line);
            start = line + 1;
        }
    }
    // What follows the last separator counts as a batch only if it holds more than white space. A
    // script ending in GO therefore gets no extra entry, and an empty script gives an empty list.
    const QString rest = text(start, Script.cend());
    if (!rest.trimmed().isEmpty())
        batches << rest;
    return batches;
}

QString TMSSQLRDBFXSql::ScriptsOnceSelectSQL()
{
    return QStringLiteral("SELECT * FROM dbo.ScriptsOnce WITH (NOLOCK)");
}

QStringList TMSSQLRDBFXSql::ScriptsOnceCreateSQL()
{
    // The lines form one statement that does nothing when the table exists, so it can be sent
    // again. File names are limited to 50 characters, and the column's collation ignores case when
    // names are compared on the server.
    return {QStringLiteral("if not exists (select * from sysobjects where id = object_id(N'[ScriptsOnce]')) "),
            QStringLiteral("begin"),
            QStringLiteral("  CREATE TABLE [ScriptsOnce] ("),
            QStringLiteral("\t\t[FileName] [varchar] (50) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL ,"),
            QStringLiteral("\t\t[Done] [datetime] NOT NULL"),
            QStringLiteral("\t) ON [PRIMARY]"),
            QStringLiteral("end")};
}

QString TMSSQLRDBFXSql::SaveScriptDoneOnceSQL(const QString &AFileName, const QDate &ADay)
{
    // The name is stored in upper case, the form in which MakeScriptList hands names out. The
    // statement does not test for an earlier entry, so running it twice adds two rows.
    return QStringLiteral("insert into  ScriptsOnce(FileName, Done) Values(") + QuoteLiteral(AFileName.toUpper())
           + QStringLiteral(", '") + Day(ADay) + QStringLiteral("')");
}

QStringList TMSSQLRDBFXSql::SaveScriptListSQL(const QStringList &AEntries, const QDate &ADay)
{
    QStringList statements;
    for (const QString &entry : AEntries) {
        // The colon marks the entries still to be recorded: ":A.SQL" gives an INSERT for A.SQL,
        // while "A.SQL" is passed over. Case is kept as given, unlike in SaveScriptDoneOnceSQL.
        // Each INSERT is a separate entry, and a list without marks gives no statements.
        if (entry.startsWith(u':'))
            statements << QStringLiteral("INSERT INTO ScriptsOnce(FileName, Done) VALUES (") + QuoteLiteral(entry.mid(1))
                              + QStringLiteral(", '") + Day(ADay) + QStringLiteral("')");
    }
    return statements;
}

// ---- database objects, triggers and options -------------------------------------------

namespace {

// "IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = object_id(N'name') and <test>) DROP <kind> [dbo].[name]".
QString DropObjectSQL(const QString &AName, const QString &ATest, const QString &AKind)
{
    // The test is part of the lookup, so an object with the same name but of another kind is left
    // in place instead of making the DROP fail. ATest and AKind are SQL fragments and go in
    // unquoted; the name appears once as a literal and once as an identifier.
    return QStringLiteral("IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = object_id(N")
           + TMSSQLRDBFXSql::QuoteLiteral(AName) + QStringLiteral(") and ") + ATest + QStringLiteral(") DROP ") + AKind
           + QStringLiteral(" [dbo].") + TMSSQLRDBFXSql::QuoteName(AName);
}

} // namespace

QString TMSSQLRDBFXSql::DeleteSPObjectSQL(const QString &ANameObject)
{
    return DropObjectSQL(ANameObject, QStringLiteral("OBJECTPROPERTY(id, N'IsProcedure') = 1"), QStringLiteral("PROCEDURE"));
}

QString TMSSQLRDBFXSql::DeleteUDFObjectSQL(const QString &ANameObject)
{
    // Covers the three kinds of Transact-SQL function: scalar (FN), inline (IF) and
    // multi-statement table-valued (TF). They need a list, where procedures and views each have a
    // single property to test.
    return DropObjectSQL(ANameObject, QStringLiteral("xtype in (N'FN', N'IF', N'TF')"), QStringLiteral("FUNCTION"));
}

QString TMSSQLRDBFXSql::DeleteViewObjectSQL(const QString &ANameObject)
{
    return DropObjectSQL(ANameObject, QStringLiteral("OBJECTPROPERTY(id, N'IsView') = 1"), QStringLiteral("VIEW"));
}

QString TMSSQLRDBFXSql::RecompileObjectSQL(const QString &AValue)
{
    // This does not compile anything at once; it marks the object so that its plan is built anew
    // the next time it runs.
    return QStringLiteral("EXEC sp_recompile N") + QuoteLiteral(AValue) + u';';
}

QString TMSSQLRDBFXSql::SelectObjectsSQL(const QStringList &AXTypes)
{
    // Without a type the condition would read "and ()", which the server rejects, so the mistake
    // is reported here before anything is sent.
    if (AXTypes.isEmpty())
        throw Exception(QStringLiteral("TMSSQLRDBFX.SelectObjects: no object type given"));
    QStringList conditions;
    for (const QString &type : AXTypes)
        conditions << QStringLiteral("SO.XType = ") + QuoteLiteral(type);
    // MyXType is the sort key: scalar and multi-statement functions get 1, views 2, procedures 3,
    // the rest 4, so inline functions come last together with triggers. The alternatives stand in
    // parentheses so that the owner and status conditions hold for each; types V and P give
    // (SO.XType = 'V' OR SO.XType = 'P').
    return QStringLiteral("SELECT (CASE WHEN SO.XTYPE = 'V' THEN 2  WHEN SO.XTYPE = 'FN' OR SO.XTYPE = 'TF' THEN 1  "
                          "WHEN SO.XType = 'P' THEN 3  ELSE 4 END) AS MyXType, SO.XType, SO.Name FROM dbo.SysObjects SO "
                          "WITH (NOLOCK) INNER JOIN dbo.SysUsers SU WITH (NOLOCK) on SO.uid = SU.uid and SU.name = 'dbo' "
                          "WHERE SO.status>=0 and (")
           + conditions.join(QStringLiteral(" OR ")) + QStringLiteral(")  ORDER BY MyXType, SO.Name");
}

QString TMSSQLRDBFXSql::SelectObjectTextSQL()
{
    // The procedure returns the source as many rows of text, which have to be joined in the order
    // they arrive to give the whole definition.
    return QStringLiteral("EXEC sp_helptext :Name");
}

QString TMSSQLRDBFXSql::SelectTriggersSQL()
{
    return QStringLiteral("SELECT DISTINCT sysobjects.name FROM sysobjects WHERE sysobjects.type in ('TR')");
}

QString TMSSQLRDBFXSql::EnableAllTriggersSQL(bool Enabled)
{
    // The server procedure runs the command once for each table and puts the table's name in place
    // of the question mark. With Enabled the command is ALTER TABLE ? ENABLE TRIGGER ALL, so
    // triggers that were off before are switched on as well.
    return QStringLiteral("exec sp_msforeachtable @command1 = 'ALTER TABLE ? %1 TRIGGER ALL'")
               .arg(Enabled ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"))
           + CRLF;
}

QString TMSSQLRDBFXSql::UpdateSetOptionsSQL()
{
    // SQL Server demands exactly this combination, six settings on and NUMERIC_ROUNDABORT off, for
    // work on indexed views and on indexes over computed columns. The settings belong to the
    // session, so they must be sent again on each new connection.
    return QStringLiteral("SET ANSI_NULLS ON SET ANSI_PADDING ON SET ANSI_WARNINGS ON SET ARITHABORT ON "
                          "SET CONCAT_NULL_YIELDS_NULL ON SET QUOTED_IDENTIFIER ON SET NUMERIC_ROUNDABORT OFF");
}

// Raises the database's compatibility level to suit the server and never lowers it. The major
// version is the text before the first dot: in "11.0" the dot is at 3, and a substring from 0 of
// length 3 yields "11", because position 0 holds no character. 11 leads to level 110; 13 and above
// all lead to 130. The bound name is used twice, plain to find the row in sys.databases and quoted
// inside the ALTER statement, so both places need the value.
QString TMSSQLRDBFXSql::UpdateCompatibilityModeSQL()
{
    // The database name arrives as the parameter :DbName; the server quotes it.
    return QStringList{
        QStringLiteral("/*TMSSQLRDBFX.UpdateCompatibilityMode*/DECLARE @s VARCHAR(250), @DbName VARCHAR(50), @Major INT, "
                       "@CbLevelCur INT, @CbLevelNew INT"),
        QStringLiteral("SET @DbName = QUOTENAME(:DbName)"),
        QStringLiteral("SELECT @s = CONVERT(VARCHAR, SERVERPROPERTY('ProductVersion'))"),
        QStringLiteral("SELECT @Major = CAST(SUBSTRING(@s, 0, CHARINDEX('.', @s)) AS INT)"),
        QStringLiteral("IF @Major <= 8 --MSSQL2000"),
        QStringLiteral("SET @CbLevelNew = 80"),
        QStringLiteral("ELSE IF @Major = 9 --MSSQL2005"),
        QStringLiteral("SET @CbLevelNew = 90"),
        QStringLiteral("ELSE IF @Major = 10 --MSSQL2008 and newer"),
        QStringLiteral("SET @CbLevelNew = 100"),
        QStringLiteral("ELSE IF @Major = 11 --MSSQL2008 and newer"),
        QStringLiteral("SET @CbLevelNew = 110"),
        QStringLiteral("ELSE IF @Major = 12 --MSSQL2008 and newer"),
        QStringLiteral("SET @CbLevelNew = 120"),
        QStringLiteral("ELSE --MSSQL2012 and newer"),
        QStringLiteral("SET @CbLevelNew = 130"),
        QStringLiteral("SELECT @CbLevelCur = compatibility_level"),
        QStringLiteral("FROM master.sys.databases WITH (NOLOCK)"),
        QStringLiteral("WHERE name = :DbName"),
        QStringLiteral("--PRINT @DbName"),
        QStringLiteral("--PRINT @CbLevelCur"),
        QStringLiteral("--PRINT @CbLevelNew"),
        QStringLiteral("IF @CbLevelCur < @CbLevelNew"),
        QStringLiteral("BEGIN"),
        QStringLiteral("SET @s = 'ALTER DATABASE '+@DbName+' SET COMPATIBILITY_LEVEL = '+CONVERT(VARCHAR, @CbLevelNew)"),
        QStringLiteral("EXEC(@s)"),
        QStringLiteral("--  PRINT @s"),
        QStringLiteral("END"),
    }
        .join(CR);
}

QStringList TMSSQLRDBFXSql::UpdateSingleModeSQL(bool Value)
{
    // ALTER DATABASE takes no variable: the quoted name is put into the statement on the server.
    const auto alter = [](const QString &AOptions) {
        // EXEC accepts only literals and variables, not function calls, so the quoted name goes
        // into a variable first. Its 258 characters fit the longest case: 128 brackets, each
        // doubled, plus the outer two. Every text declares @DbName itself, so the two of a pair
        // must be sent separately.
        return QStringLiteral("DECLARE @DbName NVARCHAR(258)\rSET @DbName = QUOTENAME(:DbName)\r"
                              "EXEC ('ALTER DATABASE ' + @DbName + ' SET %1')")
            .arg(AOptions);
    };
    // The order matters: the statistics option is changed while the database is still open to all,
    // then access is restricted. ROLLBACK IMMEDIATE disconnects the other sessions and undoes
    // their open transactions instead of waiting for them.
    if (Value)
        return {alter(QStringLiteral("AUTO_UPDATE_STATISTICS OFF;")),
                alter(QStringLiteral("SINGLE_USER WITH ROLLBACK IMMEDIATE;"))};
    // The way back mirrors the way in: access is opened first, then statistics updating is
    // switched on, regardless of how it was set before.
    return {alter(QStringLiteral("MULTI_USER")), alter(QStringLiteral("AUTO_UPDATE_STATISTICS ON;"))};
}

QStringList TMSSQLRDBFXSql::SelectModeSQL()
{
    // Looks at the database the connection is in, so no name has to be bound. The result is one
    // row with 1 for single-user mode and 0 for every other kind of access.
    return {QStringLiteral("/*TMSSQLRDBFX.SelectMode*/DECLARE @InSingleUserMode BIT, @DbName VARCHAR(100)"),
            QStringLiteral("SELECT @DbName = DB_NAME()"),
            QStringLiteral("IF (DATABASEPROPERTYEX(@DbName,'UserAccess') = 'SINGLE_USER')"),
            QStringLiteral("\u00A0 SET @InSingleUserMode = 1"),
            QStringLiteral("ELSE"),
            QStringLiteral("  SET @InSingleUserMode = 0"),
            QStringLiteral("SELECT @InSingleUserMode")};
}

QStringList TMSSQLRDBFXSql::SelectContainmentSQL()
{
    // Servers below major version 13 answer 1 without reading the property. The lines must be kept
    // apart when sent: the IF line ends in a "--" comment, which would swallow the rest of the
    // text if they were joined with spaces.
    return {QStringLiteral("/*TMSSQLRDBFX.SelectContainment*/ DECLARE @ver VARCHAR(100), @AContainment BIT, @DbName VARCHAR(100)"),
            QStringLiteral("SELECT @ver = CAST(SERVERPROPERTY('productversion') AS VARCHAR(100))"),
            QStringLiteral("IF CAST(SUBSTRING(@ver, 0, CHARINDEX('.', @ver)) AS INT) >= 13 -- SQL Server 2016 or newer"),
            QStringLiteral("BEGIN"),
            QStringLiteral("\u00A0 SELECT @DbName = DB_NAME()"),
            QStringLiteral("\u00A0 SELECT @AContainment = CAST(CAST(DATABASEPROPERTYEX(@DbName, 'containment') AS INT) AS BIT)"),
            QStringLiteral("END"),
            QStringLiteral("ELSE"),
            QStringLiteral("\u00A0 SET @AContainment = 1"),
            QStringLiteral("SELECT @AContainment")};
}

QString TMSSQLRDBFXSql::SelectIsDemoDbSQL()
{
    // Calls a function stored in the database itself, so the query fails on a database where it
    // has not been created.
    return QStringLiteral("/*TMSSQLRDBFX.SelectIsDemoDb*/select dbo.GetHotelSetupKeyValue('DemoHotel', -1)");
}

QString TMSSQLRDBFXSql::SelectVersionSQL()
{
    // Returns a descriptive text, from which VersionName takes the release name;
    // SelectVersionNewSQL gives the number for ParseProductVersion.
    return QStringLiteral("SELECT @@version");
}

QString TMSSQLRDBFXSql::SelectVersionNewSQL()
{
    // The cast is needed because SERVERPROPERTY returns a sql_variant rather than a string.
    return QStringLiteral("SELECT CAST(SERVERPROPERTY('productversion') AS VARCHAR(100))");
}

QString TMSSQLRDBFXSql::SelectBackupJobSQL(const QString &LBackupJobId)
{
    return QStringLiteral("EXEC sp_get_composite_job_info ") + QuoteLiteral(LBackupJobId);
}

QString TMSSQLRDBFXSql::KillSQL(int ASpid)
{
    // KILL accepts no variable or parameter, so the session number is written into the text.
    return QStringLiteral("Kill ") + QString::number(ASpid);
}

// ---- server versions ----------------------------------------------------------------------

QString TMSSQLRDBFXSql::VersionName(const QString &AVersionText)
{
    static const QString marker = QStringLiteral("SQL Server ");
    // A text without the marker is returned whole, so the caller still has something to show.
    const qsizetype at = AVersionText.indexOf(marker);
    if (at < 0)
        return AVersionText;
    // The words after the marker: the year (or name), then a release such as "R2".
    const QStringList words = AVersionText.mid(at + marker.size()).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    QString name = words[0];
    // The second word is added only when it is an R followed by a number. "SQL Server 2008 R2 ..."
    // gives "2008 R2", while in "SQL Server 2019 (RTM)" the second word starts with a parenthesis
    // and the result is "2019". A word such as "RTM" fails at the number test.
    if (words.size() > 1 && words[1].size() > 1 && words[1][0] == u'R') {
        bool number = false;
        words[1].mid(1).toUInt(&number);
        if (number)
            name += u' ' + words[1];
    }
    return name;
}

void TMSSQLRDBFXSql::ParseProductVersion(const QString &AProductVersion, TVersionNumber &AVersion)
{
    // Keeps the complete text, also the parts that do not turn into numbers below.
    AVersion.Comments = AProductVersion;
    QString rest = AProductVersion;
    // Each call takes the next part off the front of rest, so the four calls below depend on their
    // order. A part that is no number, or is above 65535, counts as 0: "11.2.x.70000" gives 11, 2,
    // 0 and 0.
    const auto next = [&rest]() -> uint16_t {
        bool ok = false;
        const uint16_t value = TString::ResolveNextToken(rest, u'.').trimmed().toUShort(&ok);
        return ok ? value : 0;
    };
    AVersion.V1 = next();
    AVersion.V2 = next();
    AVersion.V3 = next();
    AVersion.V4 = next();
}

// ---- catalogue queries ------------------------------------------------------------------------

TRDBFXQueryText TMSSQLRDBFXSql::SelectTableList(const QString &AClassName, bool AExcludeTables)
{
    // The class name appears only in the leading comment, where it shows in server traces which
    // class sent the query.
    TRDBFXQueryText text = SelectOnly(QStringLiteral("/*") + AClassName
                                      + QStringLiteral(".SelectTableList*/ SELECT SO.name as Name,user_name(SO.uid) as "
                                                       "Tableowner FROM SysObjects SO WITH (NOLOCK)"));
    // These lines start with AND and therefore need a condition before them when the parts are put
    // together. Besides the two tables of the diagram tools, every table whose name begins with
    // zzz is left out.
    text.WhereSQL << QStringLiteral("AND OBJECTPROPERTY(SO.id,'IsUserTable') = 1 and SO.name <> 'dtproperties' AND "
                                    "SO.name <> 'sysdiagrams'")
                  << QStringLiteral("AND NOT SO.name LIKE 'zzz%'");
    // Cuts the two leading spaces, so the line starts with AND like its neighbours; changing the
    // indentation in ExcludeTablesLine means changing this number as well.
    if (AExcludeTables)
        text.WhereSQL << ExcludeTablesLine(QStringLiteral("SO")).mid(2);
    text.OrderBySQL = QStringLiteral("ORDER BY SO.Name");
    return text;
}

TRDBFXQueryText TMSSQLRDBFXSql::SelectTableColumnList(const QString &AClassName, bool AExcludeTables, int AMajorVersion)
{
    TRDBFXQueryText text;
    // The length is in bytes, which is what ColumnTypeSQL expects when it halves it for an
    // NVarchar, and -1 stands for a MAX column. Leaving out sysname matters because it shares its
    // xtype with nvarchar, and each nvarchar column would otherwise appear twice.
    text.SelectSQL << QStringLiteral("/*") + AClassName + QStringLiteral(".SelectTableColumnList*/SELECT SO.name AS nameTable")
                   << QStringLiteral(", SO.ID AS idTable, user_name(SO.uid) as ownerTable")
                   << QStringLiteral(", ST.name AS Type, SC.colid AS Id, SC.name As Name")
                   << QStringLiteral(", SC.length, ST.length AS lengthDefault, SC.isnullable AS AllowNull")
                   << QStringLiteral(", SC.IsComputed")
                   << QStringLiteral(", COLUMNPROPERTY(SC.ID, SC.name,'IsIdentity') AS IsIdentity")
                   << QStringLiteral(", CAST(SCM.text AS VARCHAR(MAX)) AS CommentText")
                   << QStringLiteral(", CAST(XP.Value AS VARCHAR(MAX)) AS Description")
                   << QStringLiteral("FROM syscolumns SC WITH (NOLOCK)")
                   << QStringLiteral("INNER JOIN systypes ST WITH (NOLOCK) ON SC.xtype = ST.xtype AND ST.Name <> 'sysname'")
                   << QStringLiteral("INNER JOIN sysobjects SO WITH (NOLOCK) ON SC.id = SO.id");
    // Has to come before the next join, since it extends the condition of the one on sysobjects.
    if (AExcludeTables)
        text.SelectSQL << ExcludeTablesLine(QStringLiteral("SO"));
    // A left join, so that columns without a stored text stay in the result with CommentText as
    // NULL.
    text.SelectSQL << QStringLiteral("LEFT JOIN SysComments SCM WITH (NOLOCK) ON SO.id = SCM.id AND SC.colid = SCM.number");
    // Descriptions moved to another catalogue view with major version 9, so a query for the wrong
    // side would name a missing table. Version 8 takes the first branch, 9 and later the second.
    if (AMajorVersion < 9)
        text.SelectSQL << QStringLiteral("LEFT JOIN sysProperties XP WITH (NOLOCK) on XP.id = SC.id and XP.smallId = "
                                         "SC.colorder AND XP.Name = 'MS_Description'");
    else
        text.SelectSQL << QStringLiteral("LEFT JOIN sys.extended_properties XP WITH (NOLOCK) ON XP.major_id = SO.id and "
                                         "XP.minor_id = SC.colid AND XP.Name = 'MS_Description'");
    text.WhereSQL << QStringLiteral("AND (SO.parent_obj = 0)") << QStringLiteral("AND OBJECTPROPERTY(SO.id,'IsUserTable') = 1")
                  << QStringLiteral("AND NOT SO.name LIKE 'dtproperties'") << QStringLiteral("AND NOT SO.name LIKE 'sysdiagrams'");
    // Sorts by table only; the order of the columns within a table is not settled here, so a
    // reader that depends on it must sort by Id.
    text.OrderBySQL = QStringLiteral("ORDER BY nameTable");
    return text;
}

TRDBFXQueryText TMSSQLRDBFXSql::SelectIndexColumnList(bool AExcludeTables)
{
    TRDBFXQueryText text;
    // One row for each column of each index. IsConstraint tells the indexes behind keys from plain
    // ones: a plain index has no object id, so the value is NULL instead of 1.
    text.SelectSQL
        << QStringLiteral("/*TRDBFX.SelectIndexColumnList*/ SELECT sysobjects.name AS nameTable, syscolumns.name AS nameColumn,")
        << QStringLiteral("sysindexes.name, indexkey_property(Sysindexes.id,SysIndexes.Indid,SysIndexKeys.Keyno,'IsDescending') as Descending,")
        << QStringLiteral("sysindexes.OrigFillFactor AS fillFactorIndex,")
        << QStringLiteral("(CASE WHEN sysindexes.indid = 1 THEN 1 ELSE 0 END) AS clusteredIndex,")
        << QStringLiteral("ISNULL(IndexPROPERTY(sysindexes.id,sysindexes.name,'IsUnique'), 0) AS IsUnique,")
        << QStringLiteral("(OBJECTPROPERTY(object_id(sysindexes.name), 'IsConstraint')) AS IsConstraint,")
        << QStringLiteral("sysindexkeys.*")
        << QStringLiteral("FROM sysindexkeys WITH (NOLOCK)")
        << QStringLiteral("INNER JOIN sysindexes WITH (NOLOCK) ON sysindexkeys.id = sysindexes.id and sysindexkeys.indid = sysindexes.indid")
        << QStringLiteral("INNER JOIN sysobjects WITH (NOLOCK) ON sysobjects.id = sysindexkeys.id");
    if (AExcludeTables)
        text.SelectSQL << ExcludeTablesLine(QStringLiteral("sysobjects"));
    text.SelectSQL << QStringLiteral("INNER JOIN syscolumns WITH (NOLOCK) ON sysobjects.id = syscolumns.id AND syscolumns.colid = sysindexkeys.colid");
    // The last condition is the counterpart of the one in SelectIndexColumnStatisticList, so an
    // entry shows up as an index or as a statistic but not as both.
    text.WhereSQL << QStringLiteral("AND (sysobjects.parent_obj = 0)")
                  << QStringLiteral("AND OBJECTPROPERTY(sysobjects.id,'IsUserTable') = 1")
                  << QStringLiteral("AND NOT sysindexes.name LIKE '_WA%'")
                  << QStringLiteral("AND NOT sysobjects.name LIKE 'dtproperties'")
                  << QStringLiteral("AND NOT sysobjects.name LIKE 'sysdiagrams'")
                  << QStringLiteral("AND INDEXPROPERTY(sysobjects.id, sysindexes.Name,'IsStatistics') = 0");
    // The indexes of one table come interleaved: for A(x, y) and B(z) the rows with keyno 1, A.x
    // and B.z, precede A.y. Filtered by index name, the rows are in key order.
    text.OrderBySQL = QStringLiteral("ORDER BY sysobjects.name, sysindexkeys.keyno");
    return text;
}

TRDBFXQueryText TMSSQLRDBFXSql::SelectPkey(const QString &ATableName)
{
    return SelectOnly(QStringLiteral("exec sp_pkeys ") + TableNameOrParameter(ATableName));
}

TRDBFXQueryText TMSSQLRDBFXSql::SelectFkey(const QString &ATableName)
{
    // The argument is named because the procedure's first parameter is the referenced table.
    // Passed by position, the name would bring the keys pointing at the table instead of the
    // table's own.
    return SelectOnly(QStringLiteral("exec sp_fkeys @fktable_name = ") + TableNameOrParameter(ATableName));
}

TRDBFXQueryText TMSSQLRDBFXSql::SelectDefaultConstraint(const QString &ATableName)
{
    TRDBFXQueryText text;
    text.SelectSQL
        << QStringLiteral("/*TMSSQLRDBFX.SelectDefaultConstraint*/ SELECT INFORMATION_SCHEMA.COLUMNS.column_default,")
        << QStringLiteral("INFORMATION_SCHEMA.COLUMNS.column_name,INFORMATION_SCHEMA.COLUMNS.Table_name,sysobjects.name as DefaultConstraintName")
        << QStringLiteral("FROM information_schema.columns inner join syscolumns  WITH (NOLOCK) on")
        << QStringLiteral("object_id(INFORMATION_SCHEMA.COLUMNS.table_name) =syscolumns.id")
        << QStringLiteral("INNER JOIN sysobjects  WITH (NOLOCK) on sysobjects.id=syscolumns.cdefault");
    // The join above matches tables only, so the comparison of column names is what pairs each
    // default with its own column; without it every column having a default would be combined with
    // every default constraint of the table.
    const QString hasDefault = QStringLiteral("AND column_default is not null and INFORMATION_SCHEMA.COLUMNS.column_name = syscolumns.name");
    if (ATableName.isEmpty()) {
        // The conditions extend the last join, so that the prepared query has its parameter.
        text.SelectSQL << hasDefault << QStringLiteral("AND INFORMATION_SCHEMA.COLUMNS.Table_name =:TableName");
    } else {
        // With a fixed name the same two conditions go into the where part. As all joins are inner
        // joins, both forms select the same rows.
        text.WhereSQL << hasDefault
                      << QStringLiteral("AND INFORMATION_SCHEMA.COLUMNS.Table_name = ") + QuoteLiteral(ATableName);
    }
    return text;
}

TRDBFXQueryText TMSSQLRDBFXSql::SelectConstraintIsDisabled(const QString &AName)
{
    // The server answers 1 for disabled and 0 for enabled, and NULL when the name is no
    // constraint.
    return ConstraintProperty(QStringLiteral("SelectConstraintIsDisabled"), QStringLiteral("CnstIsDisabled"), AName);
}

TRDBFXQueryText TMSSQLRDBFXSql::SelectConstraintIsForReplication(const QString &AName)
{
    // The property asks the opposite of the method's name: 1 means the constraint is marked not
    // for replication. GetConstraintIsForReplication therefore has to be true for anything but 1,
    // including the NULL of an unknown name.
    return ConstraintProperty(QStringLiteral("ConstraintIsForReplication"), QStringLiteral("CnstIsNotRepl"), AName);
}
