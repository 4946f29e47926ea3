#include "platform/core/MessageManager.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

enum class TDoor : uint8_t { Opened, Closed };

TEST(MessageManager, SubscribersOfTheTypeHearAtOnceInOrderUntilTheyLeave)
{
    TMessageManager manager;
    QStringList heard;
    const int first = manager.SubscribeToMessage<TMessage<TDoor>>(
        [&](const TMessage<TDoor> &AMessage) { heard << QStringLiteral("first %1").arg(int(AMessage.Value())); });
    const int second = manager.SubscribeToMessage<TMessage<TDoor>>(
        [&](const TMessage<TDoor> &AMessage) { heard << QStringLiteral("second %1").arg(int(AMessage.Value())); });
    manager.SubscribeToMessage<TMessage<int>>([&](const TMessage<int> &) { heard << QStringLiteral("int"); });
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);

    manager.SendMessage(std::make_unique<TMessage<TDoor>>(TDoor::Closed));
    EXPECT_EQ(heard, QStringList({"first 1", "second 1"})) << "delivered within the send, to its type only";

    heard.clear();
    manager.Unsubscribe(first);
    manager.Unsubscribe(12345);
    manager.SendMessage(std::make_unique<TMessage<TDoor>>(TDoor::Opened));
    EXPECT_EQ(heard, QStringList({"second 0"}));
}

TEST(MessageManager, AHandlerMayLeaveWhileItRunsAndItsExceptionReachesTheSender)
{
    TMessageManager manager;
    int calls = 0;
    int id = 0;
    id = manager.SubscribeToMessage<TMessage<int>>([&](const TMessage<int> &) {
        ++calls;
        manager.Unsubscribe(id);
    });
    manager.SendMessage(std::make_unique<TMessage<int>>(1));
    manager.SendMessage(std::make_unique<TMessage<int>>(2));
    EXPECT_EQ(calls, 1);

    manager.SubscribeToMessage<TMessage<int>>([](const TMessage<int> &) { throw std::runtime_error("refused"); });
    EXPECT_THROW(manager.SendMessage(std::make_unique<TMessage<int>>(3)), std::runtime_error);
}

} // namespace
