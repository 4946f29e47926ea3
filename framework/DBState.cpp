#include "framework/DBState.h"

#include "framework/DbUser.h"
#include "framework/OrvantaBroadcaster.h"
#include "framework/Poolable.h"

#include "platform/core/IniFile.h"

QString DbAccessProviderName(TDbAccessProviderType AProvider)
{
    return AProvider == TDbAccessProviderType::daptDbx ? QStringLiteral("Dbx") : QStringLiteral("Ado");
}

TDbState::TDbState(TComponent *AOwner) : TComponent(AOwner) {}

QString TDbState::GetTitle() const
{
    return FPoolStateItem ? FPoolStateItem->PoolMeta()->InstanceName() : QString();
}

void TDbState::Reconnect()
{
    OrvantaBroadcast(OrvantaMsgStateReconnecting, this);
}

QString TDbState::GetDatabaseName() const
{
    return FDbUser ? FDbUser->DatabaseName() : QString();
}

QString TDbState::GetServerName() const
{
    return FDbUser ? FDbUser->ServerName() : QString();
}

void TDbState::SetExplicitDefaults(bool) {}

QString TDbState::GetServiceParam(const QString &SectionName, const QString &KeyName,
                                  const QString &DefaultValue) const
{
    if (!FDbUser || !FDbUser->Sections())
        return QString();
    return FDbUser->Sections()->ReadString(SectionName, KeyName, DefaultValue);
}

bool TDbState::IsAlive()
{
    return TransactionCount() != -1;
}

void TDbState::SetLockTimeOut(uint16_t Value)
{
    FLockTimeOut = Value;
    Execute(QStringLiteral("/*%1.SetLockTimeOut*/SET LOCK_TIMEOUT %2").arg(ClassName()).arg(Value));
}
