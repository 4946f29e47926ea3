#pragma once

// The generic observable module and the subscriber list every launcher module that reports
// events keeps.

#include "Kestrane/Units/qzInterfacedClasses.h"
#include "Kestrane/Units/qzKestraneAPI.h"

#include "platform/core/Exception.h"

#include <cstdio>
#include <memory>
#include <vector>

// The subscribers of one notification interface, each held by a reference. Subscribing twice
// gives two entries; unsubscribing removes the first entry of that subscriber.
template <class T>
class TKestraneSubscribers
{
public:
    void Subscribe(T *ASubscriber) { FItems.emplace_back(ASubscriber); }
    // An error on the way gets "Unexpected error in unsubscribe. " in front of its message.
    void Unsubscribe(T *ASubscriber)
    {
        try {
            for (auto it = FItems.begin(); it != FItems.end(); ++it) {
                if (it->get() == ASubscriber) {
                    IntfPtr<T> leaving = std::move(*it);
                    FItems.erase(it);
                    return;
                }
            }
        } catch (Exception &e) {
            e.SetMessage(QStringLiteral("Unexpected error in unsubscribe. ") + e.Message());
            throw;
        }
    }
    // An index outside the list raises EArgumentOutOfRangeException; every error gets
    // "Unexpected error: " in front of its message.
    IntfPtr<T> GetSubscriber(int AIndex) const
    {
        try {
            if (AIndex < 0 || AIndex >= GetSubscriberCount())
                throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
            return FItems[static_cast<size_t>(AIndex)];
        } catch (Exception &e) {
            e.SetMessage(QStringLiteral("Unexpected error: ") + e.Message());
            throw;
        }
    }
    int GetSubscriberCount() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<IntfPtr<T>> FItems;
};

// Sends a notification: takes the number of subscribers, then visits the indexes from the
// last down to 0, fetching each by index (with the range check). A subscriber may thus
// unsubscribe itself inside its handler without another being skipped or visited twice.
// ASource has GetSubscriberCount() and GetSubscriber(int).
template <class Source, class Call>
void KestraneNotify(Source &ASource, Call &&ACall)
{
    const int count = ASource.GetSubscriberCount();
    for (int index = count - 1; index >= 0; --index) {
        const auto subscriber = ASource.GetSubscriber(index);
        ACall(subscriber.get());
    }
}

// The same walk in subscription order (the login view's field changes).
template <class Source, class Call>
void KestraneNotifyForward(Source &ASource, Call &&ACall)
{
    const int count = ASource.GetSubscriberCount();
    for (int index = 0; index < count; ++index) {
        const auto subscriber = ASource.GetSubscriber(index);
        ACall(subscriber.get());
    }
}

// A launcher module that keeps subscribers of the notification interface T and listens to
// the application hub.
template <class T>
class TKestraneObservableModule : public qzInterfacedClasses::TDataModule,
                                  public virtual IKestraneObservableModule<T>,
                                  public virtual IKestraneApplicationNotification
{
    ORVANTA_CLASS(TKestraneObservableModule)
public:
    explicit TKestraneObservableModule(TComponent *AOwner = nullptr)
        : qzInterfacedClasses::TDataModule(AOwner),
          FSubscribers(std::make_unique<TKestraneSubscribers<T>>()),
          FOwned(AOwner != nullptr)
    {
    }

    // Event 1 (unsubscribed) drops the hub; event 3 (finalizing) unsubscribes from it.
    // Descendants call this first.
    void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) override
    {
        (void)AApplication;
        if (AEvent == kaeUnsubscribed) {
            FKestraneApplication.reset();
        } else if (AEvent == kaeFinalizing) {
            if (const IntfPtr<IKestraneApplication> application = FKestraneApplication)
                application->Unsubscribe(static_cast<IKestraneApplicationNotification *>(this));
        }
    }

    // Stores the hub and subscribes to it; a nil hub is a programming error.
    void Initialize(IKestraneApplication *AApplication) override
    {
        FFinalized = false;
        KestraneAssert(AApplication != nullptr, "Initialize without an application");
        if (!AApplication)
            return;
        FKestraneApplication = AApplication;
        AApplication->Subscribe(static_cast<IKestraneApplicationNotification *>(this));
    }

    // Unsubscribes from the hub and drops it; subscribers left over are a programming error
    // and are reported on standard error.
    void Finalize() override
    {
        if (const IntfPtr<IKestraneApplication> application = FKestraneApplication) {
            application->Unsubscribe(static_cast<IKestraneApplicationNotification *>(this));
            FKestraneApplication.reset();
        }
        const int count = FSubscribers ? FSubscribers->GetSubscriberCount() : 0;
        KestraneAssert(count == 0, "A module is finalized with active subscribers");
        if (count > 0) {
            const QByteArray line = QStringLiteral("%1 destructing with %2 active subjects\n")
                                        .arg(ClassName())
                                        .arg(count)
                                        .toUtf8();
            std::fputs(line.constData(), stderr);
        }
        FSubscribers.reset();
        FFinalized = true;
    }

    bool IsOwned() override { return FOwned; }

    void Subscribe(T *ASubscriber) override
    {
        KestraneAssert(FSubscribers != nullptr, "Subscribe after the module was finalized");
        if (FSubscribers)
            FSubscribers->Subscribe(ASubscriber);
    }
    void Unsubscribe(T *ASubscriber) override
    {
        if (FSubscribers)
            FSubscribers->Unsubscribe(ASubscriber);
    }
    IntfPtr<T> GetSubscriber(int AIndex) override
    {
        if (!FSubscribers)
            return TKestraneSubscribers<T>().GetSubscriber(AIndex);
        return FSubscribers->GetSubscriber(AIndex);
    }
    int GetSubscriberCount() override { return FSubscribers ? FSubscribers->GetSubscriberCount() : 0; }

    bool Finalized() const { return FFinalized; }

protected:
    ~TKestraneObservableModule() override
    {
        if (!FFinalized)
            TKestraneObservableModule::Finalize();
        WasFreed = true;
    }
    // A module destroyed before it was finalized is finalized first, with its overrides.
    void BeforeDestruction() override
    {
        if (!FFinalized)
            Finalize();
    }

    IntfPtr<IKestraneApplication> FKestraneApplication;
    std::unique_ptr<TKestraneSubscribers<T>> FSubscribers;
    bool FFinalized = false;
    bool FOwned;
    bool WasFreed = false;
};
