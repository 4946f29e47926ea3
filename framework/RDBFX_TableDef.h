#pragma once

#include "framework/RDBFX_Sql.h"

#include "platform/data/FieldType.h"

class TAttribute;
class TTableDef;

// The SQL Server column of a declared field: its type name (an entry of
// TMSSQLRDBFXSql::SqlTypeNames), its size and whether it is an identity column.
struct TRDBFXSqlType
{
    QString Type;
    int Length = 0;
    bool IsIdentity = false;

    friend bool operator==(const TRDBFXSqlType &, const TRDBFXSqlType &) = default;
};

// Turns a table descriptor of the schema object into the column list that the schema
// maintenance creates tables from (TMSSQLRDBFXSql::AddTableSQL, TMSSQLRDBFX::CreateTable),
// so that every table of the schema can be created on any database.
//
// The stored columns are the plain columns of the descriptor (lookup columns and relation
// entries are left out), in declaration order. A column allows NULL unless it is required,
// a key column or an identity column. The key columns form the primary key "PK_<table>";
// a table without key columns has none.
//
// Field type and size to SQL Server type (decided here once for the whole system):
//
// | field type            | size | SQL Server type                   |
// |-----------------------|------|-----------------------------------|
// | ftAutoInc             | 4    | Int IDENTITY (1, 1)               |
// | ftAutoInc             | 2    | smallint IDENTITY (1, 1)          |
// | ftInteger             |      | Int                               |
// | ftSmallint            |      | smallint                          |
// | ftByte                |      | tinyint                           |
// | ftLargeint            |      | bigint                            |
// | ftBoolean             |      | Bit                               |
// | ftString              | n    | varchar (n)                       |
// | ftWideString          | n    | NVarchar (n) (2n bytes)           |
// | ftTimeStamp, ftDateTime | 8  | DateTime                          |
// | ftTimeStamp           | 4    | SmallDateTime                     |
// | ftDate                |      | date                              |
// | ftTime                | n    | time (n)                          |
// | ftBCD, ftCurrency     |      | Money                             |
// | ftFMTBcd              | <= 4 | Money                             |
// | ftFloat               |      | Float                             |
// | ftMemo                | -1   | varchar(MAX)                      |
// | ftMemo                | 16   | text                              |
// | ftWideMemo            | -1   | nvarchar(MAX)                     |
// | ftWideMemo            | 16   | NText                             |
// | ftBlob                | -1   | varbinary(MAX)                    |
// | ftBlob                | 16   | Image                             |
//
// Columns the suite's database fills itself, which the system never writes, get their default
// in the table text (ColumnDefaults): MailXchange.CreateTimestamp and Maillog.DateStamp, the
// current time (getdate(); on the embedded database the installed clock's local time). An
// insert that leaves such a column out gets the default.
//
// A decimal is written Money because the column text carries one size, so decimal(p,4)
// cannot be written; money holds the same four decimals exactly over a wider range. Every
// other combination raises Exception naming the table, the column, the type and the size.
class TRDBFXTableDefSql
{
public:
    TRDBFXTableDefSql() = delete;

    // The SQL Server type of a field type and size, as in the table above.
    static TRDBFXSqlType SqlTypeOf(TFieldType ADataType, int ASize, const QString &AColumnForErrors = {});
    // Whether the descriptor is a stored column (neither a lookup column nor a relation entry).
    static bool IsStoredColumn(const TAttribute &AAttribute);
    // The rows of the column list, one per stored column.
    static QList<TRDBFXColumn> Columns(const TTableDef &ATableDef);
    // The names of the key columns in declaration order.
    static QStringList KeyColumns(const TTableDef &ATableDef);
    // The defaults of the columns the database fills itself (see above); none for most tables.
    static QList<TRDBFXDefault> ColumnDefaults(const TTableDef &ATableDef);
    // The lines that create the table with its columns, their defaults and primary key.
    static QStringList CreateTableSQL(const TTableDef &ATableDef);
};
