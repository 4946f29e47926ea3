#include "platform/sql/SqlError.h"

ESqlError::ESqlError(int nativeError, const QString &sqlState, const QString &message, bool reachedServer)
    : EDatabaseError(message), m_nativeError(nativeError), m_sqlState(sqlState), m_reachedServer(reachedServer)
{
}

ESqlError BridgeError(const QString &message)
{
    return ESqlError(SqlErrors::NotSupported, QStringLiteral("42000"), message, false);
}
