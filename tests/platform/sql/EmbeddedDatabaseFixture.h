#pragma once

#include "platform/core/Clock.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>

// A real SQLite database file in a temporary folder, a manual clock installed, and
// helpers to open connections and read single values.
class EmbeddedDatabaseFixture : public ::testing::Test
{
protected:
    QString DatabaseFile() const { return m_dir.filePath(QStringLiteral("orvanta.db")); }

    std::unique_ptr<SqliteConnection> Open() const
    {
        auto connection = std::make_unique<SqliteConnection>(DatabaseFile());
        connection->Connect();
        return connection;
    }

    // The first value of the first row ("<no row>" when there is none).
    static Variant Scalar(SqlConnection &connection, const QString &text,
                          const QList<QPair<QString, Variant>> &parameters = {})
    {
        const auto statement = connection.Prepare(text);
        for (const auto &[name, value] : parameters)
            statement->Bind(name, value);
        SqlRowSet rows;
        statement->Execute(&rows);
        return rows.rows.empty() ? Variant(QStringLiteral("<no row>")) : rows.rows.front().front();
    }

    TManualClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 589), QTimeZone::utc())};
    TScopedClock m_scopedClock{m_clock};
    TempDir m_dir;
};
