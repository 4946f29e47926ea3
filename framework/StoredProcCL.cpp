/*
 * Answers existence questions by counting rows in the server's catalogue tables. Both public
 * methods reject empty names first, then leave binding, running and reading the count to
 * CountsAny.
 */
#include "framework/StoredProcCL.h"

#include "framework/BaseX_Query.h"

namespace {

// Whether the statement, run with the named values in AState, counts at least one row.
bool CountsAny(TXState AState, const QString &ASQL, const QList<QPair<QString, QString>> &AValues)
{
    TBaseQuery query(nullptr, AState);
    query.SQL().SetText(ASQL);
    // Names travel as parameters, so an apostrophe in one cannot break the statement.
    for (const auto &[name, value] : AValues)
        query.ParamByName(name).SetAsString(value);
    query.Open();
    // The emptiness test comes first so that the field is read only when there is a row.
    return !query.IsEmpty() && query.Fields(0)->AsInteger() > 0;
}

} // namespace

bool TStoredProcCL::StoredProcExists(TXState AState, const QString &AStoredProcName)
{
    if (AStoredProcName.isEmpty())
        return false;
    return CountsAny(AState,
                     QStringLiteral("/*TStoredProcCL.StoredProcExists*/SELECT COUNT(*) FROM sysobjects WITH (NOLOCK) "
                                    "WHERE name = :ProcName AND type = 'P'"),
                     {{QStringLiteral("ProcName"), AStoredProcName}});
}

bool TStoredProcCL::CheckIfParameterExists(TXState AState, const QString &AStoredProcName,
                                           const QString &AParameterName)
{
    if (AStoredProcName.isEmpty() || AParameterName.isEmpty())
        return false;
    // The catalogue stores parameter names with their "@", so "Id" is searched as "@Id". The join
    // on id ties the parameter to its procedure's name.
    return CountsAny(AState,
                     QStringLiteral("/*TStoredProcCL.CheckIfParameterExists*/SELECT COUNT(*) "
                                    "FROM syscolumns c WITH (NOLOCK) "
                                    "JOIN sysobjects o WITH (NOLOCK) ON o.id = c.id "
                                    "WHERE o.name = :ProcName AND c.name = :ParamName"),
                     {{QStringLiteral("ProcName"), AStoredProcName}, {QStringLiteral("ParamName"), u'@' + AParameterName}});
}
