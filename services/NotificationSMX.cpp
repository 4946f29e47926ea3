/*
 * Keeps one process-wide list of subscribers and walks it to deliver notifications.
 * GetNotificationSMX creates the list on first use, Add and the removal methods change it, and
 * DoNotify copies it and asks each entry, newest first, whether it wants the event. The state is
 * two file-level variables, the instance and the shutdown flag, plus the vector of entries, none
 * of it locked. Finalization raises the flag that lets Free delete the instance.
 */
#include "services/NotificationSMX.h"

#include "framework/FileLog.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/Thread.h"

#include <QtGlobal>

#include <array>

namespace {

// Indexed by ordinal, so the order must follow the enumeration exactly. An entry left out at the
// end would still compile and leave a null pointer in the array.
constexpr std::array<const char *, NotificationTypeCount> NotificationTypeNames{
    "ntLogin",
    "ntLogout",
    "ntUserChange",
    "ntLoginFailed",
    "ntLanguageChanged",
    "ntNightAuditStarted",
    "ntCardReadStart",
    "ntCardReadCancel",
    "ntCardReadDone",
    "ntCardReadError",
    "ntKeyCreated",
    "ntProjectChange",
    "ntProjectChangeFolioOnly",
    "ntProjectChangeEntireApplication",
    "ntProjectChangeCancel",
    "ntZWOTAInterfaceRunning",
    "ntZWOTAInterfaceError",
    "ntReservationClosePlan",
    "ntReservationClose",
    "ntBasePriceClose",
    "ntUpdateMaxCount",
    "ntProgress",
    "ntLoadingChange",
    "ntArrangementNotAvailable",
    "ntMultiPurposePlanLoad",
    "ntRatesPlanLoad",
    "ntRatesPlanCanSelect",
    "ntRatesPlanSelect",
    "ntRatesPlanBindPriceColumns",
    "ntRatesPlanAlignBands",
};
// Ties the count to the enumeration: a type appended after the last one needs the count, this line
// and the name table changed together.
static_assert(static_cast<int>(TNotificationType::ntRatesPlanAlignBands) == NotificationTypeCount - 1);

TNotificationSMX *Instance = nullptr;
// Set while the unit's shutdown frees the list.
bool Finalizing = false;

void AssertMainThread()
{
    // Q_ASSERT_X compiles to nothing in release builds, so there the rule rests on the callers
    // alone.
    Q_ASSERT_X(TThread::IsMainThread(), "TNotificationSMX", "used off the main thread");
}

} // namespace

QString NotificationTypeName(TNotificationType AType)
{
    const int ordinal = static_cast<int>(AType);
    // An ordinal outside the table is answered as its number, for example "30", so that a report
    // still shows which value arrived.
    if (ordinal < 0 || ordinal >= NotificationTypeCount)
        return QString::number(ordinal);
    return QString::fromLatin1(NotificationTypeNames[ordinal]);
}

TNotificationSMX *GetNotificationSMX()
{
    AssertMainThread();
    if (!Instance)
        Instance = new TNotificationSMX;
    return Instance;
}

void TNotificationSMX::Free()
{
    if (!Finalizing)
        throw Exception(QStringLiteral(
            "TNotificationSMX: Don't Free the TNotificationSMX Singleton. It'll be Freed automatically!"));
    // The global pointer is cleared before the delete, so GetNotificationSMX can't hand out a
    // deleted list. Nothing may touch a member after the delete.
    if (Instance == this)
        Instance = nullptr;
    delete this;
}

TObject *TNotificationSMX::Items(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FItems[AIndex].subscriber;
}

QString TNotificationSMX::SubscriberClassName(int AIndex) const
{
    // The name was copied when the entry was added, so reading it here doesn't touch the
    // subscriber itself.
    if (AIndex < 0 || AIndex >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FItems[AIndex].className;
}

// Compares addresses only and never dereferences AObject. DoNotify relies on this to test an entry
// whose object may already be gone.
int TNotificationSMX::IndexOf(const TObject *AObject) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].subscriber == AObject)
            return i;
    return -1;
}

int TNotificationSMX::Add(TObject *ASubscriber, TNotificationSet Notifications)
{
    AssertMainThread();
    int result = -1;
    try {
        auto *subscriber = dynamic_cast<INotifySubscriber *>(ASubscriber);
        if (subscriber) {
            // Done before the list changes: if the subscriber raises here, an earlier entry keeps
            // its place and the answer is -1.
            subscriber->SetNotifications(Notifications);
            // Removing first keeps each object in the list at most once. With A, B, C subscribed,
            // adding A again gives B, C, A and answers 2.
            Remove(ASubscriber);
            FItems.push_back({ASubscriber, ASubscriber->ClassName()});
            result = Count() - 1;
        }
    } catch (...) {
        // Subscribing never fails the caller; the answer is what was reached.
    }
    return result;
}

int TNotificationSMX::Remove(TObject *AObject)
{
    return RemoveItem(AObject, TDirection::FromBeginning);
}

int TNotificationSMX::RemoveItem(TObject *AObject, TDirection ADirection)
{
    AssertMainThread();
    int index = -1;
    if (ADirection == TDirection::FromBeginning) {
        index = IndexOf(AObject);
    } else {
        // The index < 0 condition ends the scan at the first match from the end. Since Add keeps
        // entries unique, both directions find the same entry.
        for (int i = Count() - 1; i >= 0 && index < 0; --i)
            if (FItems[i].subscriber == AObject)
                index = i;
    }
    return index < 0 ? -1 : RemoveAt(index);
}

// Does no range check: the caller must pass an index it has just found. Later entries move down by
// one, so indexes held elsewhere become stale.
int TNotificationSMX::RemoveAt(int AIndex)
{
    FItems.erase(FItems.begin() + AIndex);
    return AIndex;
}

void TNotificationSMX::DoNotify(TObject *Sender, TNotificationType NotifyEvent, void *CustomData)
{
    AssertMainThread();
    // The subscribers at the start, the most recent first. A handler may unsubscribe anyone,
    // itself included: an entry no longer in the list when its turn comes is skipped.
    const std::vector<TEntry> snapshot = FItems;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // The lookup in the live list has to come before the cast below, because the cast reads
        // the object and an unsubscribed one may have been destroyed by an earlier handler. A
        // subscriber added during the walk isn't in the copy and first hears the next
        // notification.
        if (!it->subscriber || IndexOf(it->subscriber) < 0)
            continue;
        auto *subscriber = dynamic_cast<INotifySubscriber *>(it->subscriber);
        if (!subscriber)
            continue;
        try {
            // Asked at delivery time and inside the try, so a change of the wanted set made by an
            // earlier handler counts, and a failure here is treated like one in the handler.
            if (!subscriber->GetNotifications().Contains(NotifyEvent))
                continue;
            bool handled = false;
            subscriber->HandleNotification(Sender, NotifyEvent, CustomData, handled);
            if (handled)
                return;
        } catch (Exception &E) {
            // The handler may have unsubscribed itself before raising. The class name then comes
            // from the copied entry, and there is nothing left to remove.
            const int index = IndexOf(it->subscriber);
            const QString className = index >= 0 ? FItems[index].className : it->className;
            const QString eventName = NotificationTypeName(NotifyEvent);
            if (auto log = SilentLog())
                log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".DoNotify Exception"),
                         QStringLiteral("SubscriberClassName;NotifyEvent;Exception"),
                         {className, eventName, E.Message()}, TParamPrintStyle::ppsBasic2);
            // Each entry carries its class name, so the two always agree ("EqualCount").
            EOrvantaException report(
                ClassName(), QStringLiteral("DoNotify EqualCount Problem in NotifyEvent Handler"),
                QStringLiteral("Subscriber.ClassName = '%s'; NotifyEvent = '%s'; EqualCount = '%d'; Exception: %s"),
                {className, eventName, Count(), E.Message()});
            TMadExceptDebugHandler::InvokeSilently(&report);
            if (index >= 0)
                RemoveAt(index);
            return;
        }
    }
}

namespace NotificationSMX {

void TUnitController::Initialization()
{
}

void TUnitController::Finalization()
{
    // Tests the pointer directly, since GetNotificationSMX would create a list just to free it.
    if (!Instance)
        return;
    Finalizing = true;
    try {
        Instance->Free();
    } catch (...) {
        // The flag is lowered on both paths, so that Free goes back to refusing calls from outside
        // the shutdown.
        Finalizing = false;
        throw;
    }
    Finalizing = false;
}

} // namespace NotificationSMX
