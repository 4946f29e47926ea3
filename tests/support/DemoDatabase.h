#pragma once

// For test programs that link the demo database's library (tools/demodb): a demo database in a
// temporary folder, made by the tool's own code, and a fixture that points the suite at it.

#include "tools/demodb/DemoDatabase.h"
#include "tools/demodb/DemoTables.h"

#include "services/HotelSetupMX.h"

#include "framework/Poolable.h"

#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/OrvantaFX.h"
#include "schema/TableDef.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

// The fixed creation time and terminal of the tests' demo databases.
inline TDateTime DemoCreationTime()
{
    return EncodeDateTime(2026, 3, 17, 18, 30, 0, 0);
}
inline const QString DemoTerminal = QStringLiteral("DEMO-FRONT");

// A demo database in a temporary folder: the named tables (every table when none), seeded or
// not, with its connection file and deployment file. The seed writes its settings through the
// settings facade, so the suite's settings service is installed first (a test installs a
// service of its own after making its database).
class TDemoTestDatabase
{
public:
    explicit TDemoTestDatabase(const QStringList &ATables = {}, bool ASeed = true)
    {
        static THotelSetupService settings;
        THotelSetupTX::SetService(&settings);
        m_options.Tables = ATables;
        m_options.Seed = ASeed;
        m_options.CreationTime = DemoCreationTime();
        m_options.Terminal = DemoTerminal;
        TDemoDatabase::Make(m_dir.path(), m_options);
    }

    QString Folder() const { return m_dir.path(); }
    QString DatabaseFile() const { return m_dir.filePath(TDemoDatabase::MainFile); }
    QString DeploymentFile() const { return m_dir.filePath(TDemoDatabase::DeploymentFile); }
    const TDemoOptions &Options() const { return m_options; }

    // Runs T-SQL on a connection of its own, committed at once (the rows a test adds on top
    // of the seed).
    void Execute(const QString &ASql) const
    {
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(ASql);
    }
    // The first column of each row of a select, as text, read on a connection of its own.
    QStringList Column(const QString &ASql) const
    {
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        SqlRowSet rows;
        connection.Prepare(ASql)->Execute(&rows);
        QStringList values;
        for (const auto &row : rows.rows)
            values << row.front().ToString();
        return values;
    }
    // Creates tables of the schema object by name, as the demo database creates them.
    void CreateTables(const QStringList &ATables) const
    {
        for (const QString &name : ATables) {
            const TTableDef *table = OrvantaDef->GetTableByName(name);
            if (!table)
                throw Exception(QStringLiteral("The schema has no table %1.").arg(name));
            for (const QString &statement : DemoTables::CreateStatements(*table))
                Execute(statement);
        }
    }

private:
    TempDir m_dir;
    TDemoOptions m_options;
};

// A fresh state pool on a demo database: ORVANTA_HOME names the database's folder and
// ORVANTA_DEPLOYMENT_FILE its deployment file for the test's duration; the pool, and with it
// every pooled instance, is freed before and after.
class TDemoDatabaseFixture : public ::testing::Test
{
protected:
    explicit TDemoDatabaseFixture(const QStringList &ATables = {}, bool ASeed = true)
        : m_database(ATables, ASeed),
          m_home("ORVANTA_HOME", QFile::encodeName(m_database.Folder())),
          m_deployment("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(m_database.DeploymentFile()))
    {
        delete FindPool();
    }
    ~TDemoDatabaseFixture() override { delete FindPool(); }

    TDemoTestDatabase m_database;
    ScopedEnv m_home;
    ScopedEnv m_deployment;
};
