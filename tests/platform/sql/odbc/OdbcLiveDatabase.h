#pragma once

// The SQL Server of the live suites: ORVANTA_TEST_MSSQL_DSN names either a whole ODBC
// connection string ("Driver={ODBC Driver 18 for SQL Server};Server=...;UID=...;PWD=...")
// or the name of a data source of odbc.ini. Every live test is skipped when it is not set.

#include "platform/sql/odbc/OdbcConnection.h"
#include "platform/sql/odbc/OdbcConnectionString.h"

#include <QString>

#include <memory>

namespace OdbcLive {

inline const char *const Variable = "ORVANTA_TEST_MSSQL_DSN";

// The connection string of the live server; empty when the variable is not set.
inline QString ConnectionString()
{
    const QString dsn = qEnvironmentVariable(Variable);
    if (dsn.isEmpty())
        return {};
    return dsn.contains(u'=') ? dsn : QStringLiteral("DSN=") + OdbcQuote(dsn);
}

// A connected driver connection to it, or null when the variable is not set.
inline std::unique_ptr<OdbcConnection> Connect()
{
    const QString connectionString = ConnectionString();
    if (connectionString.isEmpty())
        return nullptr;
    auto connection = std::make_unique<OdbcConnection>(connectionString);
    connection->Connect();
    return connection;
}

} // namespace OdbcLive
