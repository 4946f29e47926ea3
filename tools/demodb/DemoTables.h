#pragma once

// How a table of the schema object is created on the embedded database, for the demo database
// and for the tests' databases alike. Header only: the tests of the framework and of the
// business objects use it without linking the demo database's library.

#include "framework/RDBFX_TableDef.h"

#include "schema/TableDef.h"

#include <QString>
#include <QStringList>

namespace DemoTables {

// The statements that create the table: the schema maintenance's own text
// (TRDBFXTableDefSql::CreateTableSQL), then the keys the suite's database has beyond those the
// schema object declares (the unique key of MailAddresses, docs/embedded-database.md). The
// driver adds the table's indexes when it runs the CREATE TABLE (SqliteIndexes).
inline QStringList CreateStatements(const TTableDef &ATable)
{
    QStringList statements = {TRDBFXTableDefSql::CreateTableSQL(ATable).join(QStringLiteral("\r\n"))};
    if (ATable.TableName().compare(QStringLiteral("MailAddresses"), Qt::CaseInsensitive) == 0)
        statements << QStringLiteral(
            "CREATE UNIQUE INDEX IX_MailAddresses ON MailAddresses (CustomerNumber, MailAddressType)");
    return statements;
}

} // namespace DemoTables
