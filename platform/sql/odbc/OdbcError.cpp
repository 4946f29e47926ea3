#include "platform/sql/odbc/OdbcError.h"

#include "platform/sql/odbc/OdbcHandle.h"

#include <QStringList>

#include <algorithm>
#include <vector>

QList<OdbcDiagnostic> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<OdbcDiagnostic> diagnostics;
    if (handle == SQL_NULL_HANDLE)
        return diagnostics;
    std::vector<SQLWCHAR> message(SQL_MAX_MESSAGE_LENGTH + 1);
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                      static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            // A longer message than the first guess: ask again with room for all of it.
            message.resize(length + 1);
            rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        const int shown = std::min<int>(length, static_cast<int>(message.size()) - 1);
        diagnostics.append({FromSqlWChar(state, SQL_SQLSTATE_SIZE), static_cast<int>(native),
                            WithoutVendorTags(FromSqlWChar(message.data(), shown))});
    }
    return diagnostics;
}

QString WithoutVendorTags(const QString &message)
{
    int start = 0;
    while (start < message.size() && message[start] == u'[') {
        const int close = message.indexOf(u']', start);
        if (close < 0)
            break;
        start = close + 1;
    }
    return message.mid(start).trimmed();
}

bool IsConnectionLost(const QString &sqlState, int nativeError)
{
    static const QStringList lostStates = {QStringLiteral("08S01"), QStringLiteral("08003"),
                                           QStringLiteral("08007"), QStringLiteral("08S02")};
    static const QList<int> lostNatives = {SqlErrors::NetworkError, 64, 121, 233, 10053, 10054, 10060,
                                           20004, 20006, 20017, 20047};
    return lostStates.contains(sqlState, Qt::CaseInsensitive) || lostNatives.contains(nativeError);
}

bool ReachedServer(const QString &sqlState, int nativeError)
{
    if (nativeError != 0)
        return true;
    const QString state = sqlState.toUpper();
    if (state.startsWith(QLatin1String("IM")) || state.startsWith(QLatin1String("07")))
        return false;
    if (state == QLatin1String("08001") || state == QLatin1String("08002") || state == QLatin1String("08003")
        || state == QLatin1String("08004"))
        return false;
    if (state.startsWith(QLatin1String("HY")))
        return state == QLatin1String("HY000") || state == QLatin1String("HY008") || state == QLatin1String("HYT00");
    return true;
}

ESqlError OdbcError(SQLSMALLINT handleType, SQLHANDLE handle, const QString &secret)
{
    const QList<OdbcDiagnostic> diagnostics = ReadDiagnostics(handleType, handle);
    if (diagnostics.isEmpty())
        return ESqlError(0, QStringLiteral("HY000"), QStringLiteral("The ODBC driver reported a failure without a message."), true);
    // Warnings (class 01) may precede the error that ended the call.
    OdbcDiagnostic first = diagnostics.first();
    for (const OdbcDiagnostic &diagnostic : diagnostics) {
        if (!diagnostic.sqlState.startsWith(QLatin1String("01"))) {
            first = diagnostic;
            break;
        }
    }
    QStringList messages;
    for (const OdbcDiagnostic &diagnostic : diagnostics)
        messages << diagnostic.message;
    QString message = messages.join(u'\n');
    if (!secret.isEmpty())
        message.replace(secret, QStringLiteral("***"));
    return ESqlError(first.nativeError, first.sqlState, message, ReachedServer(first.sqlState, first.nativeError));
}
