#pragma once

#include <QMutex>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

// A message sent through a message manager; its dynamic type picks the subscribers.
class TMessageBase
{
public:
    virtual ~TMessageBase() = default;
};

// A message holding one value of T.
template<class T>
class TMessage : public TMessageBase
{
public:
    explicit TMessage(T AValue) : FValue(std::move(AValue)) {}
    const T &Value() const { return FValue; }

private:
    T FValue;
};

// Hands messages to the subscribers of their type, synchronously, in the sender's thread.
// Subscribing and sending may happen from any thread; a handler may subscribe or unsubscribe
// while it runs (the change counts from the next message).
class TMessageManager
{
public:
    // The process-wide manager.
    static TMessageManager &DefaultManager();

    // Calls AHandler for every message of exactly the type TMsg; answers the subscription's
    // id (never 0).
    template<class TMsg>
    int SubscribeToMessage(std::function<void(const TMsg &)> AHandler)
    {
        return Subscribe(typeid(TMsg), [handler = std::move(AHandler)](const TMessageBase &AMessage) {
            handler(static_cast<const TMsg &>(AMessage));
        });
    }
    // Ends the subscription AId; an unknown id is ignored.
    void Unsubscribe(int AId);
    // Calls the subscribers of the message's type in the order they subscribed, then frees the
    // message. A handler's exception passes to the sender; the message is freed all the same.
    void SendMessage(std::unique_ptr<TMessageBase> AMessage);

private:
    using THandler = std::function<void(const TMessageBase &)>;
    struct TSubscription
    {
        int Id;
        std::type_index Type;
        std::shared_ptr<THandler> Handler;
    };

    int Subscribe(std::type_index AType, THandler AHandler);

    QMutex FMutex;
    std::vector<TSubscription> FSubscriptions;
    int FLastId = 0;
};
