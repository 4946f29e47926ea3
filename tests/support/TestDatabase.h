#pragma once

// For test programs that link the framework: an embedded database in a temporary folder with
// tables of the schema object, and a fixture that points the state pool at it.

#include "framework/DbUser.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"
#include "framework/RDBFX_TableDef.h"

#include "tools/demodb/DemoTables.h"

#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/TableDef.h"
#include "schema/OrvantaFX.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QStringList>

// A temporary embedded database "Hotel" with its connection file "UserId.Sys" (Driver=SQLite),
// holding the named tables of the schema object as the schema creates them.
class TestDatabase
{
public:
    explicit TestDatabase(const QStringList &tables = {})
    {
        m_dir.writeFile(QStringLiteral("UserId.Sys"),
                        QStringLiteral("[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=SQLite\n"
                                       "DatabaseFile=%1\n")
                            .arg(DatabaseFile())
                            .toUtf8());
        CreateTables(tables);
    }

    QString DatabaseFile() const { return m_dir.filePath(QStringLiteral("hotel.db")); }
    QString Folder() const { return m_dir.path(); }
    // Finds the connection file in the temporary folder only.
    TDbUserFileFinder Finder() const { return TDbUserFileFinder(m_dir.path(), QString(), QString()); }

    // Creates tables of the schema object by name (the schema's spelling) as the demo database
    // creates them, with the keys the suite's database has beyond those the schema object
    // declares.
    void CreateTables(const QStringList &tables) const
    {
        for (const QString &name : tables) {
            const TTableDef *table = OrvantaDef->GetTableByName(name);
            if (!table)
                throw Exception(QStringLiteral("The schema has no table %1.").arg(name));
            for (const QString &statement : DemoTables::CreateStatements(*table))
                Execute(statement);
        }
    }

    // Runs T-SQL on a connection of its own, committed at once.
    void Execute(const QString &sql) const
    {
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(sql);
    }

    // The first column of each row of a select, as text, read on a connection of its own.
    QStringList Column(const QString &sql) const
    {
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        SqlRowSet rows;
        connection.Prepare(sql)->Execute(&rows);
        QStringList values;
        for (const auto &row : rows.rows)
            values << row.front().ToString();
        return values;
    }

private:
    TempDir m_dir;
};

// A fresh state pool (under the process-wide nexus) whose default state opens a TestDatabase
// with the named tables; the pool, and with it every pooled instance, is freed afterwards.
class TestDatabaseFixture : public ::testing::Test
{
protected:
    explicit TestDatabaseFixture(const QStringList &tables = {}) : m_database(tables)
    {
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(m_database.Finder());
    }
    ~TestDatabaseFixture() override { delete FindPool(); }

    TestDatabase m_database;
};
