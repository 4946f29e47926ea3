#include "framework/BaseX_Query.h"

#include "framework/FileLog.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Format.h"
#include "platform/data/DataSetProvider.h"

#include <memory>

TBaseQuery::TBaseQuery(TComponent *AOwner, TXState AState)
    : TSQLQuery(AOwner), FLink(std::make_shared<TBQLink>(this))
{
    TBaseQuery::SetState(AState ? AState : TXState::GetDefaultState());
}

TBaseQuery::~TBaseQuery()
{
    FActive = false;
    WaitForAsynchronStep();
}

// ---- state -------------------------------------------------------------------------------

void TBaseQuery::SyncConnection(TXState AState)
{
    if (!AState->Connected())
        AState->SetConnected(true);
    SetSQLConnection(AState->SQLConnection());
}

void TBaseQuery::SetState(TXState Value)
{
    if (FInProgress && !(FThread && FThread->IsCurrentThread()))
        throw EOrvantaException(ClassName(), QStringLiteral("SetState"),
                                QStringLiteral("Invalid attempt to change value while asynchron command in progress"));
    if (!Value) {
        FState = {};
        return;
    }
    const bool reprepare = Prepared() && Value->SQLConnection() != SQLConnection();
    if (reprepare)
        SetPrepared(false);
    if (!Value->Connected() || Value->SQLConnection() != SQLConnection()) {
        try {
            SyncConnection(Value);
        } catch (const Exception &e) {
            if (!Value->IsAlive()) {
                if (auto log = SilentLog())
                    log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".SetState reconnect"),
                             Format(QStringLiteral("Msg = %s"), {e.Message()}));
                Value->Reconnect();
                SyncConnection(Value);
            }
        }
    }
    FState = Value;
    if (reprepare)
        SetPrepared(true);
    ApplyReadOnly();
}

void TBaseQuery::SetProvider(TDataSetProvider *Value)
{
    FProvider = Value;
    ApplyReadOnly();
}

void TBaseQuery::ApplyReadOnly()
{
    if (!FProvider || !FState)
        return;
    TProviderOptions options = FProvider->Options();
    if (FState->Writeable())
        options.Exclude(TProviderOption::poReadOnly);
    else
        options.Include(TProviderOption::poReadOnly);
    FProvider->SetOptions(options);
}

// ---- server queries ----------------------------------------------------------------------

namespace {

// The first field of the one row a statement returns, run by a temporary query in AState.
Variant ScalarIn(TXState AState, const QString &ASQL)
{
    TBaseQuery query(nullptr, AState);
    query.SQL().SetText(ASQL);
    query.Open();
    return query.IsEmpty() ? Null() : query.Fields(0)->Value();
}

} // namespace

bool TBaseQuery::GetIdentity(int &IdentityValue)
{
    const Variant value = ScalarIn(FState, QStringLiteral("/*TBaseQuery.GetIdentity*/ SELECT @@Identity"));
    IdentityValue = value.IsNull() ? 0 : value.ToInteger();
    return IdentityValue > 0;
}

bool TBaseQuery::GetRowCount(int &RowCount)
{
    try {
        const Variant value = ScalarIn(FState, QStringLiteral("/*TBaseQuery.GetRowCount*/ SELECT @@rowcount"));
        RowCount = value.IsNull() ? 0 : value.ToInteger();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

void TBaseQuery::SelectSQLObjectExist(const QString &AObjectName, TSQLObjectType AObjectType)
{
    SQL().SetText(QStringLiteral("/*%1.SelectSQLObjectExist*/SELECT COUNT(*) FROM sysobjects WITH (NOLOCK) "
                                 "WHERE name = :ObjectName AND type = :ObjectType")
                      .arg(ClassName()));
    ParamByName(QStringLiteral("ObjectName")).SetAsString(AObjectName);
    ParamByName(QStringLiteral("ObjectType")).SetAsString(SQLObjectTypeCode(AObjectType));
}

int TBaseQuery::GetSQLErrorCode(TXState AState, const QString &ASqlMsg)
{
    struct Rule
    {
        const char *text;
        int code;
    };
    static const Rule Rules[] = {
        {"Lock request time out", 1222},
        {"is already open and can only have one user at a time", 924},
        {"deadlock was detected", 1205},
        {"General network error", 1200},
        {"SQL Server does not exist or access denied", 1200},
        {"Connection failure", 1200},
        {"Login failed for user", 1201},
    };
    for (const Rule &rule : Rules) {
        if (ASqlMsg.contains(QLatin1String(rule.text), Qt::CaseSensitive))
            return rule.code;
    }
    return AState && AState->IsAlive() ? 0 : -1;
}

// ---- column existence --------------------------------------------------------------------

QString TBaseQuery::TFieldExistsSQLCache::Key(const QString &AFieldName, const QString &ATableName)
{
    return (AFieldName + u';' + ATableName).toUpper();
}

void TBaseQuery::TFieldExistsSQLCache::AddField(const QString &AFieldName, const QString &ATableName, bool AExists)
{
    std::lock_guard lock(FMutex);
    FCache.insert(Key(AFieldName, ATableName), AExists);
}

TBaseQuery::TFieldExistsSQLState TBaseQuery::TFieldExistsSQLCache::Check(const QString &AFieldName,
                                                                         const QString &ATableName) const
{
    std::lock_guard lock(FMutex);
    const auto found = FCache.constFind(Key(AFieldName, ATableName));
    if (found == FCache.constEnd())
        return TFieldExistsSQLState::fessNotInCache;
    return *found ? TFieldExistsSQLState::fessAlive : TFieldExistsSQLState::fessDead;
}

TBaseQuery::TFieldExistsSQLCache &TBaseQuery::FieldExistsSQLCache()
{
    static TFieldExistsSQLCache cache;
    return cache;
}

bool TBaseQuery::FieldExistsSQL(const QString &AFieldName, const QString &ATableName)
{
    switch (FieldExistsSQLCache().Check(AFieldName, ATableName)) {
    case TFieldExistsSQLState::fessAlive:
        return true;
    case TFieldExistsSQLState::fessDead:
        return false;
    case TFieldExistsSQLState::fessNotInCache:
        break;
    }
    TBaseQuery query(nullptr, TXState::GetDefaultState());
    query.SQL().SetText(QStringLiteral("/*TBaseQuery.FieldExistsSQL*/SELECT DISTINCT syscolumns.Name "
                                       "FROM syscolumns WITH (NOLOCK) "
                                       "JOIN sysobjects WITH (NOLOCK) ON sysobjects.id = syscolumns.id "
                                       "WHERE sysobjects.Name = :TableName AND syscolumns.Name = :FieldName"));
    query.ParamByName(QStringLiteral("TableName")).SetAsString(ATableName);
    query.ParamByName(QStringLiteral("FieldName")).SetAsString(AFieldName);
    query.Open();
    const bool exists = !query.IsEmpty() && !query.Fields(0)->IsNull();
    // Only columns found are remembered: schema maintenance adds columns while the process runs.
    if (exists)
        FieldExistsSQLCache().AddField(AFieldName, ATableName, true);
    return exists;
}
