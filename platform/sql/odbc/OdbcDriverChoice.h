#pragma once

#include <QString>
#include <QStringList>

// Which installed ODBC driver reaches SQL Server.
namespace OdbcDriverChoice {

// The driver FreeTDS registers, taken when no driver of SQL Server's maker is installed.
inline const QString FreeTds = QStringLiteral("FreeTDS");

// The name "ODBC Driver NN for SQL Server" of version NN.
QString SqlServerDriverName(int version);

// The driver for a SQL Server connection: an explicit choice (the connection file's
// OdbcDriver key) wins; otherwise the newest "ODBC Driver NN for SQL Server" of the
// installed drivers, NN from 20 down to 10 (names compared without regard to case,
// returned as installed); otherwise FreeTDS.
QString Choose(const QStringList &installedDrivers, const QString &explicitDriver = {});

// The drivers the driver manager lists (SQLDrivers), in its order.
QStringList InstalledDrivers();

} // namespace OdbcDriverChoice
