#include "framework/OrvantaBroadcaster.h"

#include <memory>
#include <mutex>

namespace {

// The process-wide instance and the unit's shutdown mark. Senders on worker threads hold
// a reference for the length of a notification, so shutdown never frees an instance that
// is still notifying.
struct BroadcasterSlot
{
    std::mutex mutex;
    std::shared_ptr<TOrvantaBroadcaster> instance;
    bool finalized = false;

    std::shared_ptr<TOrvantaBroadcaster> Acquire()
    {
        std::lock_guard lock(mutex);
        if (!finalized && !instance)
            instance = std::make_shared<TOrvantaBroadcaster>();
        return instance;
    }
};

BroadcasterSlot &Slot()
{
    static BroadcasterSlot slot;
    return slot;
}

} // namespace

TOrvantaObserver::TOrvantaObserver(TqzUpdateNotifyEvent AOnUpdate, TqzCallNotifyEvent AOnCall)
{
    OnUpdate = std::move(AOnUpdate);
    OnCall = std::move(AOnCall);
    AttachToBroadcaster();
}

TOrvantaObserver::~TOrvantaObserver()
{
    DetachAndWait();
}

void TOrvantaObserver::AttachToBroadcaster()
{
    if (const std::shared_ptr<TOrvantaBroadcaster> broadcaster = Slot().Acquire())
        broadcaster->Attach(this);
}

TOrvantaBroadcaster *GetOrvantaBroadcaster()
{
    return Slot().Acquire().get();
}

bool OrvantaBroadcasterAlive()
{
    BroadcasterSlot &slot = Slot();
    std::lock_guard lock(slot.mutex);
    return !slot.finalized;
}

bool OrvantaBroadcast(int32_t Msg, void *Data)
{
    const std::shared_ptr<TOrvantaBroadcaster> broadcaster = Slot().Acquire();
    if (!broadcaster)
        return false;
    broadcaster->Notify(Msg, Data);
    return true;
}

namespace OrvantaBroadcaster {

void TUnitController::Initialization()
{
    BroadcasterSlot &slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.finalized = false;
}

void TUnitController::Finalization()
{
    BroadcasterSlot &slot = Slot();
    std::shared_ptr<TOrvantaBroadcaster> instance;
    {
        std::lock_guard lock(slot.mutex);
        instance.swap(slot.instance);
        slot.finalized = true;
    }
    // Freed here, outside the lock, unless a sender still holds it.
}

} // namespace OrvantaBroadcaster
