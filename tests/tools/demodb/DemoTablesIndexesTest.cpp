// The indexes the embedded database makes with the tables, against the schema object: every
// foreign key and lookup the schema object names is served by an index (the table's primary
// key or a listed one starting with its columns), and every listed index names a table and
// columns the schema object has.
#include "framework/RDBFX_TableDef.h"

#include "platform/sql/sqlite/SqliteIndexes.h"
#include "schema/OrvantaFX.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

bool StartsWith(const QStringList &columns, const QStringList &start)
{
    if (start.size() > columns.size())
        return false;
    for (int i = 0; i < start.size(); ++i)
        if (columns[i].compare(start[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Whether the columns of a table are the start of its primary key or of a listed index; a
// side that is no stored column of a table of the schema object needs none.
bool Served(const QString &table, const QString &columnsText)
{
    const TTableDef *def = OrvantaDef->GetTableByName(table);
    const QStringList columns = columnsText.split(u';', Qt::SkipEmptyParts);
    if (!def || columns.isEmpty())
        return true;
    for (const QString &column : columns) {
        const int at = def->Exist(column);
        if (at < 0 || !TRDBFXTableDefSql::IsStoredColumn(*(*def)[at]))
            return true;
    }
    if (StartsWith(TRDBFXTableDefSql::KeyColumns(*def), columns))
        return true;
    for (const SqliteIndexes::Index &index : SqliteIndexes::Of(def->TableName()))
        if (index.key.startsWith(u'"') && StartsWith(index.columns, columns))
            return true;
    return false;
}

TEST(DemoTablesIndexes, EveryForeignKeyAndLookupOfTheSchemaObjectHasAnIndex)
{
    CreateOrvantaDef();
    QStringList unserved;
    for (int t = 0; t < OrvantaDef->Count(); ++t) {
        const TTableDef &table = *(*OrvantaDef)[t];
        for (int a = 0; a < table.Count(); ++a) {
            const TAttribute &entry = *table[a];
            if (entry.FTableName.isEmpty() || entry.KeyNames.isEmpty())
                continue;
            if (!Served(table.TableName(), entry.KeyNames))
                unserved << table.TableName() + u'(' + entry.KeyNames + u')';
            if (!Served(entry.FTableName, entry.FKeyNames))
                unserved << entry.FTableName + u'(' + entry.FKeyNames + u')';
        }
    }
    EXPECT_TRUE(unserved.isEmpty()) << unserved.join(QStringLiteral(", ")).toStdString();
}

TEST(DemoTablesIndexes, EveryListedIndexNamesColumnsOfTheSchemaObject)
{
    CreateOrvantaDef();
    QStringList unknown;
    for (const SqliteIndexes::Index &index : SqliteIndexes::All()) {
        const TTableDef *def = OrvantaDef->GetTableByName(index.table);
        for (const QString &column : index.columns)
            if (!def || def->Exist(column) < 0 || !TRDBFXTableDefSql::IsStoredColumn(*(*def)[def->Exist(column)]))
                unknown << index.name;
    }
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QStringLiteral(", ")).toStdString();
}

} // namespace
