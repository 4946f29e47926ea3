#pragma once

#include "framework/DbUser.h"
#include "framework/OrvantaBroadcaster.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

// An embedded database in a temporary folder with its connection file "UserId.Sys"
// (Driver=SQLite), and a table Guests(Id INTEGER PRIMARY KEY, Name VARCHAR(20)).
class StateDatabase
{
public:
    explicit StateDatabase(const QString &databaseName = QStringLiteral("Hotel"))
    {
        m_dir.writeFile(QStringLiteral("UserId.Sys"),
                        QStringLiteral("[Database]\nServerName=SRV1\nDatabaseName=%1\nDriver=SQLite\n"
                                       "DatabaseFile=%2\n")
                            .arg(databaseName, DatabaseFile())
                            .toUtf8());
        Execute(QStringLiteral("CREATE TABLE Guests (Id INTEGER PRIMARY KEY, Name VARCHAR(20))"));
    }

    QString DatabaseFile() const { return m_dir.filePath(QStringLiteral("hotel.db")); }
    // Finds the connection file in the temporary folder only.
    TDbUserFileFinder Finder() const { return TDbUserFileFinder(m_dir.path(), QString(), QString()); }
    // The connection parameters of the adapter for this database.
    void FillParams(TStrings &params) const
    {
        params.AddPair(QStringLiteral("HostName"), QStringLiteral("SRV1"));
        params.AddPair(QStringLiteral("Database"), QStringLiteral("Hotel"));
        params.AddPair(QStringLiteral("Driver"), QStringLiteral("SQLite"));
        params.AddPair(QStringLiteral("DatabaseFile"), DatabaseFile());
    }

    // Runs a statement on a connection of its own.
    void Execute(const QString &sql) const
    {
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(sql);
    }
    // The committed rows' names, in Id order, read on a connection of its own.
    QStringList Names() const
    {
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        SqlRowSet rows;
        connection.Prepare(QStringLiteral("SELECT Name FROM Guests ORDER BY Id"))->Execute(&rows);
        QStringList names;
        for (const auto &row : rows.rows)
            names << row.front().ToString();
        return names;
    }

private:
    TempDir m_dir;
};

// Records the messages of the process-wide broadcaster.
class HeardMessages
{
public:
    HeardMessages()
        : m_observer([this](TqzObserver *, int32_t msg, void *data) {
              std::lock_guard lock(m_mutex);
              m_heard.emplace_back(msg, data);
          })
    {
    }

    // How often the message came, with that data when given.
    int Count(int32_t msg, const void *data = nullptr) const
    {
        std::lock_guard lock(m_mutex);
        int count = 0;
        for (const auto &[heardMsg, heardData] : m_heard)
            count += heardMsg == msg && (!data || heardData == data);
        return count;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int32_t, void *>> m_heard;
    TOrvantaObserver m_observer;
};

// A fresh state pool (under the process-wide nexus) reading the connection file of a
// temporary embedded database, with a manual clock; the pool is freed afterwards.
class StatePoolFixture : public ::testing::Test
{
protected:
    explicit StatePoolFixture(const QString &databaseName = QStringLiteral("Hotel")) : m_database(databaseName)
    {
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(m_database.Finder());
    }
    ~StatePoolFixture() override { delete FindPool(); }

    TStateCollection *Pool() const { return GetStateCollection(); }

    TManualClock m_clock;
    TScopedClock m_scopedClock{m_clock};
    StateDatabase m_database;
};
