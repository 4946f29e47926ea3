#pragma once

#include "framework/UnitController.h"

#include "platform/core/Object.h"
#include "platform/core/Set.h"

#include <QString>

#include <cstdint>
#include <vector>

// The notifications that parts of a program announce to each other. Ordinals are fixed.
enum class TNotificationType {
    ntLogin,
    ntLogout,
    ntUserChange,
    ntLoginFailed,
    ntLanguageChanged,
    ntNightAuditStarted,
    ntCardReadStart,
    ntCardReadCancel,
    ntCardReadDone,
    ntCardReadError,
    ntKeyCreated,
    ntProjectChange,
    ntProjectChangeFolioOnly,
    ntProjectChangeEntireApplication,
    ntProjectChangeCancel,
    ntZWOTAInterfaceRunning,
    ntZWOTAInterfaceError,
    ntReservationClosePlan,
    ntReservationClose,
    ntBasePriceClose,
    ntUpdateMaxCount,
    ntProgress,
    ntLoadingChange,
    ntArrangementNotAvailable,
    ntMultiPurposePlanLoad,
    ntRatesPlanLoad,
    ntRatesPlanCanSelect,
    ntRatesPlanSelect,
    ntRatesPlanBindPriceColumns,
    ntRatesPlanAlignBands,
};

inline constexpr int NotificationTypeCount = 30;

// A set of notifications; stored in 32 bits, bit n for ordinal n (NotificationSetToBits).
using TNotificationSet = Set<TNotificationType>;

inline uint32_t NotificationSetToBits(const TNotificationSet &ASet)
{
    return static_cast<uint32_t>(ASet.ToUInt64());
}
inline TNotificationSet NotificationSetFromBits(uint32_t ABits)
{
    return TNotificationSet::FromUInt64(ABits & ((uint32_t(1) << NotificationTypeCount) - 1));
}

// The name of a notification ("ntCardReadDone").
QString NotificationTypeName(TNotificationType AType);

// An object that receives notifications. A subscriber is a TObject that also derives from
// this interface.
class INotifySubscriber
{
public:
    virtual ~INotifySubscriber() = default;

    // The notifications the subscriber wants, and storing them.
    virtual TNotificationSet GetNotifications() = 0;
    virtual void SetNotifications(TNotificationSet Value) = 0;
    // Receives one notification; setting Handled stops the delivery to further subscribers.
    // CustomData is the sender's data for that notification, valid during the call.
    virtual void HandleNotification(TObject *Sender, TNotificationType NotifyEvent, void *CustomData,
                                    bool &Handled) = 0;
};

// The direction RemoveItem searches in.
enum class TDirection { FromBeginning, FromEnd };

namespace NotificationSMX {
class TUnitController;
}

// The process-wide list of subscribers, reached through GetNotificationSMX(). Each entry
// keeps the subscriber's class name beside it, as the list was given it, for the reports of
// subscribers that fail. The list owns no subscriber; a subscriber removes itself before it
// ends. Main thread only (asserted in debug builds).
class TNotificationSMX : public TObject
{
    ORVANTA_CLASS(TNotificationSMX)
public:
    TNotificationSMX(const TNotificationSMX &) = delete;
    TNotificationSMX &operator=(const TNotificationSMX &) = delete;

    // Subscribes ASubscriber to Notifications (SetNotifications) and puts it at the end of the
    // list, moving it there when it was subscribed already; answers its index, or -1 when the
    // object is no INotifySubscriber. Never raises.
    int Add(TObject *ASubscriber, TNotificationSet Notifications);
    // Unsubscribes AObject (the first entry from the start, or from ADirection's end); answers
    // its former index, or -1 when it was not subscribed.
    int Remove(TObject *AObject);
    int RemoveItem(TObject *AObject, TDirection ADirection);

    // Delivers a notification: from the last subscriber to the first, to each that wants it,
    // until one sets Handled. The walk goes over the subscribers at its start; one that has
    // been unsubscribed meanwhile is skipped. A subscriber that raises an Exception ends the
    // walk: the failure is logged and reported silently, and the subscriber is removed.
    // Other exceptions pass on.
    void DoNotify(TObject *Sender, TNotificationType NotifyEvent, void *CustomData);

    int Count() const { return static_cast<int>(FItems.size()); }
    TObject *Items(int AIndex) const;
    // The class name the entry at AIndex was subscribed with.
    QString SubscriberClassName(int AIndex) const;
    int IndexOf(const TObject *AObject) const;

    // The singleton is freed by its unit's shutdown only: anywhere else this raises
    // "TNotificationSMX: Don't Free the TNotificationSMX Singleton. It'll be Freed automatically!"
    // and the list stays as it was.
    void Free();

private:
    friend TNotificationSMX *GetNotificationSMX();
    friend class NotificationSMX::TUnitController;
    TNotificationSMX() = default;
    ~TNotificationSMX() override = default;

    struct TEntry
    {
        TObject *subscriber;
        QString className;
    };
    int RemoveAt(int AIndex);

    std::vector<TEntry> FItems;
};

// The notification list, created at its first use.
TNotificationSMX *GetNotificationSMX();

namespace NotificationSMX {

// Shutdown frees the notification list.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace NotificationSMX
