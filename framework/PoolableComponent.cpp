#include "framework/PoolableComponent.h"

namespace {

// The instance name of a state's pool meta; empty for a state outside the pool.
QString MetaNameOf(TXState AState)
{
    return AState && AState->PoolStateItem() ? AState->PoolStateItem()->PoolMeta()->InstanceName() : QString();
}

// A state's identity in the pool: the state object itself. Its server process id would not
// do: it changes on a reconnect and the server reuses it for other connections.
QString StateKey(TXState AState)
{
    return QString::number(reinterpret_cast<quintptr>(AState.State()), 16);
}

} // namespace

TComponentItem::TComponentItem(TPoolableCollection *Collection, std::unique_ptr<TPoolMeta> APoolMeta,
                               TComponent *AComponent)
    : TPoolableItem(Collection, std::move(APoolMeta), StaticClassName()), FComponent(AComponent)
{
}

TComponentCollection::TComponentCollection(TPool *APool) : TPoolableCollection(APool)
{
    SetCapacity(ComponentCapacity);
}

void TComponentCollection::Unsupported(const QString &AMethod) const
{
    throw EOrvantaException(ClassName(), AMethod,
                            QStringLiteral("Currently only TBaseMX and TBaseQuery or any derived classes supported!"));
}

std::unique_ptr<TPoolMeta> TComponentCollection::BuildMeta(const QString &AInstanceName, const QString &AClassName,
                                                           TXState AState, bool ASingleton, bool AShared)
{
    std::unique_ptr<TPoolMeta> meta;
    if (ASingleton)
        meta = TPoolMetaFactory::Singleton(AInstanceName, AShared);
    else
        meta = TPoolMetaFactory::Range(AInstanceName, 0, false, 0, 0);
    meta->Params().AddPair(QStringLiteral("InstanceName"), AInstanceName);
    meta->Params().AddPair(QStringLiteral("ClassName"), AClassName);
    if (AState) {
        meta->Params().AddPair(QStringLiteral("HostName"), AState->GetServerName());
        meta->Params().AddPair(QStringLiteral("State"), StateKey(AState));
    }
    return meta;
}

TComponent *TComponentCollection::GetComponent(const QString &AInstanceName, const QString &AClassName,
                                               bool ASingleton, TXState AState)
{
    const bool shared = ASingleton && MetaNameOf(AState) == MetaNameOf(TXState::GetDefaultState());
    std::unique_ptr<TPoolMeta> meta = BuildMeta(AInstanceName, AClassName, AState, ASingleton, shared);
    std::lock_guard lock(FMutex);
    auto *item = static_cast<TComponentItem *>(TPoolableCollection::Get(IsPoolableItemOf<TComponentItem>, meta));
    if (!item)
        return nullptr;
    if (ASingleton)
        Return(item);
    return item->Component();
}

void TComponentCollection::PutComponent(const QString &AInstanceName, TComponent *AComponent, TXState AState,
                                        bool ASingleton, bool AShared)
{
    std::unique_ptr<TPoolMeta> meta = BuildMeta(AInstanceName, AComponent->ClassName(), AState, ASingleton, AShared);
    std::lock_guard lock(FMutex);
    auto *item = new TComponentItem(this, std::move(meta), AComponent);
    if (ASingleton)
        Return(item);
}

void TComponentCollection::Drop(TComponent *AComponent)
{
    std::lock_guard lock(FMutex);
    for (int i = Count() - 1; i >= 0; --i) {
        auto *item = static_cast<TComponentItem *>(PoolItems(i));
        if (item->Component() == AComponent) {
            Return(item);
            return;
        }
    }
}

TComponentCollection *GetComponentCollection()
{
    return GetPool()->GetCollection<TComponentCollection>();
}
