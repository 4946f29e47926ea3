#pragma once

#include <QString>
#include <QStringList>

// The connection parameters of a SQL Server database.
struct SqlServerLogin {
    QString server;   // host, optionally "\instance" or ",port"
    QString database;
    QString user;
    QString password;
    QString odbcDriver;             // explicit driver name; empty: the newest installed
    QString encrypt;                // passed on when set ("yes", "no", "strict" ...)
    QString trustServerCertificate; // passed on when set

    // From name=value lines with the framework's names "HostName", "Database",
    // "User_Name", "Password" and the connection file's "OdbcDriver", "Encrypt",
    // "TrustServerCertificate" (names without regard to case).
    static SqlServerLogin FromParams(const QStringList &nameValueLines);
};

// A value for an ODBC connection string: always in braces, every "}" doubled, so that
// ";", "=", "{", "}" and blanks in it stay part of the value and cannot add attributes.
QString OdbcQuote(const QString &value);

// The connection string for a login through the named ODBC driver: Driver, Server,
// Database, UID, PWD, then Encrypt and TrustServerCertificate when they are set.
// The result holds the password: never log or show it.
QString SqlServerConnectionString(const SqlServerLogin &login, const QString &driver);
