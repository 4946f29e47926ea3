#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Faults a test injects into the embedded database, per database file, so that code
// above the driver meets the failures SQL Server gives it.
enum class SqliteFaultKind {
    // The connection breaks: the call fails with SQL Server's "General network error"
    // (native 11, SQLSTATE 08S01, not sent), an open transaction is rolled back, and every
    // later call fails the same way until the connection is closed and opened again.
    LostConnection,
    // The database is in single-user mode: SQL Server's error 924 (connecting fails too).
    SingleUser,
    // The statement takes `milliseconds` longer (waited through the installed clock; a
    // Cancel ends the wait with the cancel error).
    SlowStatement,
};

struct SqliteFault {
    SqliteFaultKind kind;
    // How many calls it hits; -1 until cleared.
    int times = 1;
    int64_t milliseconds = 0;
    // Only statements whose text contains this (any case); empty for every statement.
    QString textContains;
};

class SqliteFaults
{
public:
    static void Inject(const QString &databaseFile, const SqliteFault &fault);
    static void Clear(const QString &databaseFile);

    // For the driver: the fault that hits this call, consumed. A connect meets only
    // LostConnection and SingleUser.
    static std::optional<SqliteFault> Take(const QString &databaseFile, bool connecting, const QString &text);
};
