/*
 * Translates a table descriptor into the lines of SQL that create the table. CreateTableSQL
 * gathers the columns, defaults and key names and passes them to the SQL writer. Columns and
 * KeyColumns walk the descriptor separately but share the IsStoredColumn test, so a key name is
 * also in the column list. Each stored field goes through SqlTypeOf, which throws on a combination
 * it cannot map, so one unsupported field stops the whole table.
 */
#include "framework/RDBFX_TableDef.h"

#include "platform/core/Exception.h"
#include "schema/TableDef.h"

TRDBFXSqlType TRDBFXTableDefSql::SqlTypeOf(TFieldType ADataType, int ASize, const QString &AColumnForErrors)
{
    const auto type = [](const char *AName, int ALength = 0, bool AIdentity = false) {
        return TRDBFXSqlType{QString::fromLatin1(AName), ALength, AIdentity};
    };
    // A case that accepts the size returns at once; one that rejects it breaks out of the switch
    // and ends at the throw below, as an unlisted type does.
    switch (ADataType) {
    case TFieldType::ftAutoInc:
        if (ASize == 4)
            return type("Int", 0, true);
        if (ASize == 2)
            return type("smallint", 0, true);
        break;
    case TFieldType::ftInteger:
        return type("Int");
    case TFieldType::ftSmallint:
        return type("smallint");
    case TFieldType::ftByte:
        return type("tinyint");
    case TFieldType::ftLargeint:
        return type("bigint");
    case TFieldType::ftBoolean:
        return type("Bit");
    case TFieldType::ftString:
        // 8000 is the longest varchar SQL Server allows short of MAX, so a longer or zero size is
        // refused, not cut.
        if (ASize > 0 && ASize <= 8000)
            return type("varchar", ASize);
        break;
    case TFieldType::ftWideString:
        // The length is passed on in bytes, two per character: size 50 gives 100, and the limit of
        // 4000 gives 8000.
        if (ASize > 0 && ASize <= 4000)
            return type("NVarchar", 2 * ASize);
        break;
    case TFieldType::ftTimeStamp:
    case TFieldType::ftDateTime:
        if (ASize == 8)
            return type("DateTime");
        // Only ftTimeStamp has a four-byte form; ftDateTime with size 4 ends in the exception.
        if (ASize == 4 && ADataType == TFieldType::ftTimeStamp)
            return type("SmallDateTime");
        break;
    case TFieldType::ftDate:
        return type("date");
    case TFieldType::ftTime:
        if (ASize >= 0 && ASize <= 7)
            return type("time", ASize);
        break;
    case TFieldType::ftBCD:
    case TFieldType::ftCurrency:
        return type("Money");
    case TFieldType::ftFMTBcd:
        // The size is the number of decimals here. Money keeps four, so a size of 5 is refused
        // because it would lose digits.
        if (ASize >= 0 && ASize <= 4)
            return type("Money");
        break;
    case TFieldType::ftFloat:
        return type("Float");
    case TFieldType::ftMemo:
        if (ASize == -1)
            return type("varchar", -1);
        if (ASize == 16)
            return type("text");
        break;
    case TFieldType::ftWideMemo:
        if (ASize == -1)
            return type("NVarchar", -1);
        if (ASize == 16)
            return type("NText");
        break;
    case TFieldType::ftBlob:
        if (ASize == -1)
            return type("varbinary", -1);
        if (ASize == 16)
            return type("Image");
        break;
    default:
        break;
    }
    throw Exception(QStringLiteral("TRDBFXTableDefSql.SqlTypeOf: no SQL Server type for the column '%1' of type %2, size %3")
                        .arg(AColumnForErrors, FieldTypeName(ADataType), QString::number(ASize)));
}

bool TRDBFXTableDefSql::IsStoredColumn(const TAttribute &AAttribute)
{
    return AAttribute.DataType != TFieldType::ftUnknown && AAttribute.ResultField.isEmpty()
           && AAttribute.KeyNames.isEmpty() && AAttribute.FTableName.isEmpty();
}

QList<TRDBFXColumn> TRDBFXTableDefSql::Columns(const TTableDef &ATableDef)
{
    QList<TRDBFXColumn> columns;
    for (int i = 0; i < ATableDef.Count(); ++i) {
        const TAttribute &attribute = *ATableDef[i];
        if (!IsStoredColumn(attribute))
            continue;
        // The table and field name go along only for the error text.
        const TRDBFXSqlType sqlType =
            SqlTypeOf(attribute.DataType, attribute.FieldSize, ATableDef.TableName() + u'.' + attribute.FieldName);
        TRDBFXColumn column;
        // Numbered from the list built so far, not from i, so skipped entries leave no gap:
        // stored, lookup, stored gives the ids 1 and 2.
        column.Id = static_cast<int>(columns.size()) + 1;
        column.Name = attribute.FieldName;
        column.Type = sqlType.Type;
        column.Length = sqlType.Length;
        column.IsIdentity = sqlType.IsIdentity;
        // SQL Server accepts no nullable column in a primary key or as an identity, so these two
        // are NOT NULL even when the field is not marked as required.
        column.AllowNull = !attribute.Required && !attribute.KeyField && !sqlType.IsIdentity;
        columns << column;
    }
    return columns;
}

QStringList TRDBFXTableDefSql::KeyColumns(const TTableDef &ATableDef)
{
    QStringList keys;
    for (int i = 0; i < ATableDef.Count(); ++i) {
        const TAttribute &attribute = *ATableDef[i];
        if (attribute.KeyField && IsStoredColumn(attribute))
            keys << attribute.FieldName;
    }
    return keys;
}

QList<TRDBFXDefault> TRDBFXTableDefSql::ColumnDefaults(const TTableDef &ATableDef)
{
    static const struct
    {
        const char *table;
        const char *column;
        const char *value;
    } filledByTheDatabase[] = {
        {"MailXchange", "CreateTimestamp", "(getdate())"},
        {"Maillog", "DateStamp", "(getdate())"},
    };
    QList<TRDBFXDefault> defaults;
    // The table name is compared without regard to case, but the column name is passed on as
    // written here, without a check that the descriptor declares it.
    for (const auto &entry : filledByTheDatabase)
        if (ATableDef.TableName().compare(QLatin1String(entry.table), Qt::CaseInsensitive) == 0)
            defaults << TRDBFXDefault{QString::fromLatin1(entry.column), QString::fromLatin1(entry.value)};
    return defaults;
}

QStringList TRDBFXTableDefSql::CreateTableSQL(const TTableDef &ATableDef)
{
    QStringList lines;
    // A named local because AddTableSQL takes the defaults by pointer.
    QList<TRDBFXDefault> defaults = ColumnDefaults(ATableDef);
    TMSSQLRDBFXSql::AddTableSQL(lines, ATableDef.TableName(), Columns(ATableDef), &defaults, KeyColumns(ATableDef));
    return lines;
}
