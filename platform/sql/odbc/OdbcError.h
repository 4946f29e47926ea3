#pragma once

#include "platform/sql/SqlError.h"

#include <QList>
#include <QString>

#include <sql.h>

// One diagnostic record of an ODBC handle.
struct OdbcDiagnostic {
    QString sqlState;
    int nativeError = 0;
    QString message; // without the "[maker][driver][SQL Server]" tags in front
};

// Every diagnostic record of a handle (SQLGetDiagRecW), in the driver's order.
QList<OdbcDiagnostic> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The message without the bracketed tags drivers put in front of the server's text
// ("[unixODBC][Driver Manager]", "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]"),
// so that every driver reports the server's own words.
QString WithoutVendorTags(const QString &message);

// A lost connection, told by the SQLSTATE (08S01 communication link failure, 08003 not
// open, 08007 failure during a transaction, 08S02) or by a native number that SQL
// Server and its drivers use for a broken session (11 general network error, 233, 10053,
// 10054, 10060, 64, 121, FreeTDS's 20004/20006/20017/20047), never by the message text.
bool IsConnectionLost(const QString &sqlState, int nativeError);

// Whether a failure came from the server (or may have: a statement lost on the way is
// counted as having reached it). Only errors the driver manager or the driver raises
// before anything is sent count as not reached: native number 0 with an SQLSTATE of the
// classes IM (driver manager), 07 (parameter errors), HY (call errors, except HY000,
// HY008 cancelled and HYT00 time-out), or 08001/08002/08003/08004 (no session).
bool ReachedServer(const QString &sqlState, int nativeError);

// The failure a handle's diagnostics describe: the first record's native number and
// SQLSTATE, the messages of all records one per line. `secret` (a password) is replaced
// by asterisks wherever a message repeats it.
ESqlError OdbcError(SQLSMALLINT handleType, SQLHANDLE handle, const QString &secret = {});
