#include "platform/sql/SqlDriver.h"

QList<QPair<QString, SqlParamDirection>> SqlConnection::ProcedureParameters(const QString &)
{
    return {};
}
