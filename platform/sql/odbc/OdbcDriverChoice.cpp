#include "platform/sql/odbc/OdbcDriverChoice.h"

#include "platform/sql/odbc/OdbcHandle.h"

namespace OdbcDriverChoice {

QString SqlServerDriverName(int version)
{
    return QStringLiteral("ODBC Driver %1 for SQL Server").arg(version);
}

QString Choose(const QStringList &installedDrivers, const QString &explicitDriver)
{
    if (!explicitDriver.trimmed().isEmpty())
        return explicitDriver.trimmed();
    for (int version = 20; version >= 10; --version) {
        const QString name = SqlServerDriverName(version);
        for (const QString &installed : installedDrivers)
            if (installed.compare(name, Qt::CaseInsensitive) == 0)
                return installed;
    }
    return FreeTds;
}

QStringList InstalledDrivers()
{
    const OdbcHandle environment = OdbcHandle::Environment();
    QStringList drivers;
    SQLWCHAR description[256];
    SQLWCHAR attributes[1024];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversW(environment.Get(), direction, description, std::size(description),
                                     &descriptionLength, attributes, std::size(attributes), &attributesLength))) {
        drivers << FromSqlWChar(description, std::min<int>(descriptionLength, std::size(description) - 1));
        direction = SQL_FETCH_NEXT;
    }
    return drivers;
}

} // namespace OdbcDriverChoice
