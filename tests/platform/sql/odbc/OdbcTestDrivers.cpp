#include "OdbcTestDrivers.h"

#include "support/TempDir.h"

#include <QFile>

void UseTestOdbcDrivers()
{
    static const TempDir folder = [] {
        TempDir dir;
        dir.writeFile(QStringLiteral("odbcinst.ini"),
                      "[OrvantaSQLite]\n"
                      "Description=SQLite 3 for the ODBC driver tests\n"
                      "Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
        qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
        qputenv("ODBCINSTINI", "odbcinst.ini");
        return dir;
    }();
}

QString SqliteConnectionString(const QString &databaseFile)
{
    return QStringLiteral("Driver={%1};Database=%2").arg(TestSqliteDriver, databaseFile);
}
