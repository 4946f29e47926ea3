#pragma once

// For test programs that link the framework: the state pool pointed at the SQL Server of
// the live suites (ORVANTA_TEST_MSSQL_DSN, see OdbcLiveDatabase.h), the live twin of
// TestDatabaseFixture (support/TestDatabase.h). Every test of a fixture derived from it is
// skipped when the variable is not set.
//
// The pool's states connect through a driver registered for the test ("OrvantaLiveOdbc"),
// which opens the live connection string, so no connection file or deployment file of the
// machine is read. Tables of the schema object are created only where the server lacks
// them (EnsureTables); rows a test writes are its own to remove (AtTearDown).

#include "OdbcLiveDatabase.h"

#include "framework/DbAdaptDBX.h"
#include "framework/DbUser.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"
#include "framework/RDBFX_TableDef.h"

#include "schema/OrvantaFX.h"
#include "schema/TableDef.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QStringList>

class OdbcLiveStateFixture : public ::testing::Test
{
protected:
    static inline const QString DriverName = QStringLiteral("OrvantaLiveOdbc");

    void SetUp() override
    {
        const QString connectionString = OdbcLive::ConnectionString();
        if (connectionString.isEmpty())
            GTEST_SKIP() << OdbcLive::Variable << " is not set";
        TSqlDrivers::Register(DriverName, [connectionString](const TStrings &) {
            return std::make_unique<OdbcConnection>(connectionString);
        });
        m_dir.writeFile(QStringLiteral("UserId.Sys"),
                        QStringLiteral("[Database]\nServerName=OrvantaLive\nDatabaseName=OrvantaLive\nDriver=%1\n"
                                       "PassWord=unused\n")
                            .arg(DriverName)
                            .toUtf8());
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_dir.path(), QString(), QString()));
        m_pointed = true;
    }

    void TearDown() override
    {
        if (!m_pointed)
            return;
        delete FindPool();
        for (const QString &sql : std::as_const(m_tearDown)) {
            try {
                Execute(sql);
            } catch (const std::exception &e) {
                ADD_FAILURE() << "clean-up failed: " << e.what();
            }
        }
        TSqlDrivers::Unregister(DriverName);
    }

    // Runs T-SQL on a connection of its own, committed at once.
    void Execute(const QString &sql) const { OdbcLive::Connect()->ExecuteDirect(sql); }

    // The first column of each row of a select, as text, read on a connection of its own.
    QStringList Column(const QString &sql) const
    {
        SqlRowSet rows;
        OdbcLive::Connect()->Prepare(sql)->Execute(&rows);
        QStringList values;
        for (const auto &row : rows.rows)
            values << row.front().ToString();
        return values;
    }

    // Creates the named tables of the schema object (the schema's spelling) that the
    // server does not have yet; tables it has are left as they are.
    void EnsureTables(const QStringList &tables) const
    {
        for (const QString &name : tables) {
            const TTableDef *table = OrvantaDef->GetTableByName(name);
            if (!table)
                throw Exception(QStringLiteral("The schema has no table %1.").arg(name));
            QString literal = name;
            literal.replace(u'\'', QStringLiteral("''"));
            if (Column(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE name = '%1' AND xtype = 'U'").arg(literal)).value(0) == u"0")
                Execute(TRDBFXTableDefSql::CreateTableSQL(*table).join(QStringLiteral("\r\n")));
        }
    }

    // A statement run after the test (in the order given), on a connection of its own: the
    // removal of the rows the test wrote.
    void AtTearDown(const QString &sql) { m_tearDown << sql; }

private:
    TempDir m_dir;
    bool m_pointed = false;
    QStringList m_tearDown;
};
