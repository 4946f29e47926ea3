#pragma once

#include "framework/DataComponents.h"
#include "framework/DbAdaptDBX.h"

#include "platform/core/Clock.h"
#include "platform/sql/recording/RecordingConnection.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// The descriptor of the test table Guest, in the declaration form of the schema.
class TGuestDef : public TTableDef
{
public:
    TGuestDef()
    {
        SetTableName(QStringLiteral("Guest"));
        const auto add = [this](const char *name, TFieldType type, int size, bool key = false) {
            Add(QString::fromLatin1(name), type, size, false, true, key, 0, 0, QString(), QString(), QString(), QString());
        };
        add("GuestNumber", TFieldType::ftAutoInc, 4, true);
        add("LastName", TFieldType::ftString, 50);
        add("HotelNumber", TFieldType::ftInteger, 4);
        Add(QStringLiteral("Balance"), true, 10, TFieldType::ftBCD, 4, false, true, false, 0, 0, QString(), QString(),
            QString(), QString());
        add("Arrival", TFieldType::ftTimeStamp, 8);
        add("Active", TFieldType::ftBoolean, 1);
        add("Email", TFieldType::ftString, 80);
        add("Phone", TFieldType::ftString, 20);
        add("PasswordHash", TFieldType::ftString, 64);
    }
};

// A temporary embedded database holding the table Guest, states on it (each with a driver
// connection of its own), and a manual clock.
class TableQueryFixture : public ::testing::Test
{
protected:
    TableQueryFixture()
    {
        Execute(QStringLiteral(
            "CREATE TABLE Guest (GuestNumber INT IDENTITY(1,1) PRIMARY KEY, LastName VARCHAR(50), HotelNumber INT, "
            "Balance MONEY, Arrival DATETIME, Active BIT, Email VARCHAR(80), Phone VARCHAR(20), "
            "PasswordHash VARCHAR(64))"));
    }

    QString DatabaseFile() const { return m_dir.filePath(QStringLiteral("hotel.db")); }

    // Runs a statement on a connection of its own.
    void Execute(const QString &sql) const
    {
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(sql);
    }

    // The committed rows of a query, read on a connection of its own.
    std::vector<QList<Variant>> Rows(const QString &sql) const
    {
        SqliteConnection connection(DatabaseFile());
        connection.Connect();
        SqlRowSet rows;
        connection.Prepare(sql)->Execute(&rows);
        return rows.rows;
    }

    // A connected state on the database (or on the recording driver).
    std::unique_ptr<TPSQLConnection> NewState(bool AReadOnly = false, bool ARecording = false) const
    {
        auto state = std::make_unique<TPSQLConnection>();
        TStringList params;
        params.AddPair(QStringLiteral("HostName"), QStringLiteral("SRV1"));
        params.AddPair(QStringLiteral("Database"), QStringLiteral("Hotel"));
        params.AddPair(QStringLiteral("Driver"), ARecording ? RecordingDriver : QStringLiteral("SQLite"));
        params.AddPair(QStringLiteral("DatabaseFile"), DatabaseFile());
        state->SetupConnection(QStringLiteral("tablequery"), params, AReadOnly, 2000);
        state->SetConnected(true);
        return state;
    }

    static inline const QString RecordingDriver = QStringLiteral("TableQueryRecording");

    TManualClock m_clock;
    TScopedClock m_scopedClock{m_clock};
    TempDir m_dir;
    TGuestDef m_guest;
};

// A query on the descriptor Guest in a state on the recording driver, which answers every
// SELECT with an empty result: for the exact texts the query sends.
class TableQueryTextFixture : public TableQueryFixture
{
protected:
    TableQueryTextFixture()
    {
        TSqlDrivers::Register(RecordingDriver, [](const TStrings &) { return std::make_unique<RecordingConnection>(); });
        m_state = NewState(false, true);
        Recorder().On(QStringLiteral("SELECT *")).Returns({{QStringLiteral("GuestNumber"), TFieldType::ftInteger}}, {});
        m_query = std::make_unique<TExtQuery>(nullptr, m_state.get());
        m_query->SetTableDef(&m_guest);
    }
    ~TableQueryTextFixture() override
    {
        m_query.reset();
        m_state.reset();
        TSqlDrivers::Unregister(RecordingDriver);
    }

    RecordingConnection &Recorder() const { return dynamic_cast<RecordingConnection &>(*m_state->SQLConnection()); }

    // The lines of the last statement the query sent.
    QStringList LastLines() const
    {
        const QList<RecordedStatement> statements = Recorder().Statements();
        if (statements.isEmpty())
            return {};
        QStringList lines = statements.last().text.split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The parameters of the last statement, as "Name=value".
    QStringList LastParams() const
    {
        QStringList params;
        const QList<RecordedStatement> statements = Recorder().Statements();
        if (!statements.isEmpty())
            for (const auto &[name, value] : statements.last().parameters)
                params.append(name + u'=' + value.ToString());
        return params;
    }

    std::unique_ptr<TPSQLConnection> m_state;
    std::unique_ptr<TExtQuery> m_query;
};
