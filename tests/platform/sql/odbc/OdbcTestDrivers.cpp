#include "OdbcTestDrivers.h"

#include "support/TempDir.h"

#include <QFile>

namespace {

QByteArray SystemFile(const QByteArray &folder, const QByteArray &name)
{
    QFile file(QString::fromLocal8Bit(folder + '/' + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() + '\n' : QByteArray();
}

} // namespace

void UseTestOdbcDrivers()
{
    static const TempDir folder;
    static const bool installed = [] {
        const QByteArray systemFolder = qEnvironmentVariableIsSet("ODBCSYSINI") ? qgetenv("ODBCSYSINI") : "/etc";
        const QByteArray systemInst = qEnvironmentVariableIsSet("ODBCINSTINI") ? qgetenv("ODBCINSTINI") : "odbcinst.ini";
        folder.writeFile(QStringLiteral("odbcinst.ini"),
                         SystemFile(systemFolder, systemInst)
                             + "[OrvantaSQLite]\n"
                               "Description=SQLite 3 for the ODBC driver tests\n"
                               "Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
        folder.writeFile(QStringLiteral("odbc.ini"), SystemFile(systemFolder, "odbc.ini"));
        qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
        qputenv("ODBCINSTINI", "odbcinst.ini");
        return true;
    }();
    (void)installed;
}

QString SqliteConnectionString(const QString &databaseFile)
{
    return QStringLiteral("Driver={%1};Database=%2").arg(TestSqliteDriver, databaseFile);
}
