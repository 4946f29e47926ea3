#include "platform/core/MessageManager.h"

#include <QMutexLocker>

#include <algorithm>

TMessageManager &TMessageManager::DefaultManager()
{
    static TMessageManager manager;
    return manager;
}

int TMessageManager::Subscribe(std::type_index AType, THandler AHandler)
{
    QMutexLocker lock(&FMutex);
    FSubscriptions.push_back({++FLastId, AType, std::make_shared<THandler>(std::move(AHandler))});
    return FLastId;
}

void TMessageManager::Unsubscribe(int AId)
{
    QMutexLocker lock(&FMutex);
    std::erase_if(FSubscriptions, [AId](const TSubscription &ASubscription) { return ASubscription.Id == AId; });
}

void TMessageManager::SendMessage(std::unique_ptr<TMessageBase> AMessage)
{
    if (!AMessage)
        return;
    const TMessageBase &message = *AMessage;
    const std::type_index type(typeid(message));
    std::vector<std::shared_ptr<THandler>> handlers;
    {
        QMutexLocker lock(&FMutex);
        for (const TSubscription &subscription : FSubscriptions)
            if (subscription.Type == type)
                handlers.push_back(subscription.Handler);
    }
    for (const std::shared_ptr<THandler> &handler : handlers)
        (*handler)(message);
}
