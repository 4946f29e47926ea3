#pragma once

#include <QString>

// The ODBC drivers the tests see: the system's odbcinst.ini and odbc.ini copied into a
// private folder, with the SQLite ODBC driver added as "OrvantaSQLite", installed through
// ODBCSYSINI/ODBCINSTINI before the first ODBC call of the process (the driver manager
// reads those variables once). Every test that reaches the driver manager calls this first.
void UseTestOdbcDrivers();

inline const QString TestSqliteDriver = QStringLiteral("OrvantaSQLite");

// A connection string for the SQLite ODBC driver on a database file (a path without
// ";" or braces: that driver takes values as they stand).
QString SqliteConnectionString(const QString &databaseFile);
