#include "platform/sql/SqlDriver.h"

SqlProcedureParameters SqlConnection::ProcedureParameters(const QString &)
{
    return {};
}

void SqlStatement::MarkSecret(const QString &name, bool secret)
{
    const bool marked = IsMarkedSecret(name);
    if (secret && !marked)
        m_markedSecret << name;
    else if (!secret && marked)
        m_markedSecret.removeIf([&](const QString &item) { return item.compare(name, Qt::CaseInsensitive) == 0; });
}
