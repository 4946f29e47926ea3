/*
 * Checks that an observer attaches itself to the one process-wide broadcaster when constructed and
 * then hears what is sent through it. The second test shuts the unit down, after which observers
 * have no subject and sending returns false, and then starts it again.
 */
#include "framework/OrvantaBroadcaster.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(OrvantaBroadcaster, ObserversHearMessagesSentThroughTheProcessWideBroadcaster)
{
    ASSERT_TRUE(OrvantaBroadcasterAlive());
    TOrvantaBroadcaster *broadcaster = GetOrvantaBroadcaster();
    ASSERT_NE(broadcaster, nullptr);
    EXPECT_EQ(GetOrvantaBroadcaster(), broadcaster);

    TOrvantaObserver observer;
    EXPECT_EQ(observer.Subject(), broadcaster);
    std::vector<std::pair<int32_t, void *>> heard;
    observer.OnUpdate = [&](TqzObserver *, int32_t msg, void *data) { heard.emplace_back(msg, data); };

    int state = 0;
    EXPECT_TRUE(OrvantaBroadcast(OrvantaMsgStateCreated, &state));
    // The message arrives exactly once, as number 41 and with the sender's own pointer.
    EXPECT_EQ(heard, (std::vector<std::pair<int32_t, void *>>{{41, &state}}));

    observer.OnUpdate = [](TqzObserver *, int32_t, void *) { throw EAbort("refused"); };
    try {
        OrvantaBroadcast(OrvantaMsgStateReconnecting, &state);
        FAIL();
    } catch (const EAbort &e) {
        // An observer's exception reaches the sender with its type kept and the place of the
        // failure appended to its text.
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\rTOrvantaBroadcaster.Notify: 0")));
    }
}

TEST(OrvantaBroadcaster, NothingIsReachableAfterShutdown)
{
    TOrvantaObserver attachedBefore;
    ASSERT_NE(attachedBefore.Subject(), nullptr);

    OrvantaBroadcaster::TUnitController::Finalization();
    EXPECT_FALSE(OrvantaBroadcasterAlive());
    EXPECT_EQ(GetOrvantaBroadcaster(), nullptr);
    EXPECT_EQ(attachedBefore.Subject(), nullptr);
    EXPECT_FALSE(OrvantaBroadcast(OrvantaMsgStatePoolDestroying, nullptr));
    TOrvantaObserver createdAfter;
    EXPECT_EQ(createdAfter.Subject(), nullptr);

    // The broadcaster is shared by the whole process, so it has to be alive again for tests that
    // run later.
    OrvantaBroadcaster::TUnitController::Initialization();
    EXPECT_TRUE(OrvantaBroadcasterAlive());
    EXPECT_NE(GetOrvantaBroadcaster(), nullptr);
}

} // namespace
