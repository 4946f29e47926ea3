#pragma once

#include "framework/UnitController.h"
#include "framework/qzObserver.h"

#include <cstdint>

// The messages sent through the process-wide broadcaster; each carries an object as data.
// A database state is being reconnected or prepared for use; data: the state.
inline constexpr int32_t OrvantaMsgStateReconnecting = 40;
// The state pool has created and connected a new state; data: the new state.
inline constexpr int32_t OrvantaMsgStateCreated = 41;
// The state pool is being destroyed; data: the state pool.
inline constexpr int32_t OrvantaMsgStatePoolDestroying = 42;

// The process-wide subject through which the database layer announces connection events.
class TOrvantaBroadcaster : public TqzSubject
{
    ORVANTA_CLASS(TOrvantaBroadcaster)
};

// An observer of the process-wide broadcaster: attached to it on construction, or left
// unattached when the broadcaster is gone (after its unit's shutdown).
//
// Messages arrive on worker threads too. The handlers given to the constructor are in place
// before the observer is attached, and the destructor detaches the observer and waits for
// notifications running it elsewhere. A derived class that overrides Update or Call
// constructs the base with AttachLater, calls AttachToBroadcaster at the end of its own
// constructor and DetachAndWait in its destructor, so that no notification reaches a
// half-built or half-destroyed object.
class TOrvantaObserver : public TqzObserver
{
    ORVANTA_CLASS(TOrvantaObserver)
public:
    explicit TOrvantaObserver(TqzUpdateNotifyEvent AOnUpdate = {}, TqzCallNotifyEvent AOnCall = {});
    ~TOrvantaObserver() override;

protected:
    struct AttachLater
    {
    };
    explicit TOrvantaObserver(AttachLater) {}
    // Attaches the observer to the broadcaster, unless the broadcaster is gone.
    void AttachToBroadcaster();
};

// The process-wide broadcaster, created on first use; null after the unit's shutdown, when
// nothing is created any more. Safe to call from any thread.
TOrvantaBroadcaster *GetOrvantaBroadcaster();

// True until the unit's shutdown has run. Senders test it before broadcasting.
bool OrvantaBroadcasterAlive();

// Sends a message through the broadcaster when it is alive (creating it on first use) and
// tells whether it was sent. The broadcaster stays valid for the whole notification even
// when the unit shuts down meanwhile, so worker threads send through this.
bool OrvantaBroadcast(int32_t Msg, void *Data);

namespace OrvantaBroadcaster {

// Start-up clears the shutdown mark; shutdown takes the broadcaster away from the accessor,
// frees it (detaching every observer) and marks the unit shut down.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{-6};
    static constexpr DoneAttribute Done{9};

    static void Initialization();
    static void Finalization();
};

} // namespace OrvantaBroadcaster
