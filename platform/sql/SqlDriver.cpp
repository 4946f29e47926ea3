#include "platform/sql/SqlDriver.h"

SqlProcedureParameters SqlConnection::ProcedureParameters(const QString &)
{
    return {};
}
