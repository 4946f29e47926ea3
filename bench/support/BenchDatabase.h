#pragma once

#include "platform/sql/sqlite/SqliteConnection.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

// The embedded database file of a benchmark program, made at its first use and kept for the
// run: createTable makes the table, and the prepared insert is run rowCount times in one
// transaction, fillRow binding the values of row i.
inline QString CreateBenchDatabase(const QString &createTable, const QString &insert, int rowCount,
                                   const std::function<void(SqlStatement &, int)> &fillRow)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    SqliteConnection connection(path);
    connection.Connect();
    connection.ExecuteDirect(createTable);
    connection.BeginTransaction();
    const auto statement = connection.Prepare(insert);
    for (int i = 0; i < rowCount; ++i) {
        fillRow(*statement, i);
        statement->Execute();
    }
    connection.Commit();
    return path;
}
