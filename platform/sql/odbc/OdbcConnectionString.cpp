#include "platform/sql/odbc/OdbcConnectionString.h"

SqlServerLogin SqlServerLogin::FromParams(const QStringList &nameValueLines)
{
    SqlServerLogin login;
    const std::pair<const char *, QString SqlServerLogin::*> keys[] = {
        {"HostName", &SqlServerLogin::server},
        {"Database", &SqlServerLogin::database},
        {"User_Name", &SqlServerLogin::user},
        {"Password", &SqlServerLogin::password},
        {"OdbcDriver", &SqlServerLogin::odbcDriver},
        {"Encrypt", &SqlServerLogin::encrypt},
        {"TrustServerCertificate", &SqlServerLogin::trustServerCertificate},
    };
    for (const QString &line : nameValueLines) {
        const int equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString name = line.left(equals);
        for (const auto &[key, member] : keys)
            if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                login.*member = line.mid(equals + 1);
    }
    return login;
}

QString OdbcQuote(const QString &value)
{
    QString quoted = value;
    quoted.replace(u'}', QStringLiteral("}}"));
    return u'{' + quoted + u'}';
}

QString SqlServerConnectionString(const SqlServerLogin &login, const QString &driver)
{
    QString text = QStringLiteral("Driver=%1;Server=%2;Database=%3;UID=%4;PWD=%5")
                       .arg(OdbcQuote(driver), OdbcQuote(login.server), OdbcQuote(login.database),
                            OdbcQuote(login.user), OdbcQuote(login.password));
    if (!login.encrypt.isEmpty())
        text += QStringLiteral(";Encrypt=") + OdbcQuote(login.encrypt);
    if (!login.trustServerCertificate.isEmpty())
        text += QStringLiteral(";TrustServerCertificate=") + OdbcQuote(login.trustServerCertificate);
    return text;
}
