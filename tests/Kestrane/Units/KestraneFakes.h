#pragma once

// Counted test objects for the launcher's interfaces: a base that counts references like the
// original's interfaced object, and a recording application hub.

#include "Kestrane/Units/qzKestraneModule.h"

#include <QStringList>

#include <atomic>
#include <string>
#include <vector>

// Counts references; destroys itself at 0 once a reference was taken.
class FakeCounted : public virtual IInterface
{
public:
    int _AddRef() override { return ++refCount; }
    int _Release() override
    {
        const int count = --refCount;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    virtual ~FakeCounted() = default;
    std::atomic<int> refCount{0};
};

// The hub: keeps its subscribers, sends event 1 to one that leaves, and records its calls.
class FakeApplication : public FakeCounted, public IKestraneApplication
{
public:
    void Subscribe(IKestraneApplicationNotification *ASubscriber) override
    {
        calls << QStringLiteral("Subscribe");
        subscribers.Subscribe(ASubscriber);
    }
    void Unsubscribe(IKestraneApplicationNotification *ASubscriber) override
    {
        calls << QStringLiteral("Unsubscribe");
        const IntfPtr<IKestraneApplicationNotification> leaving(ASubscriber);
        subscribers.Unsubscribe(ASubscriber);
        leaving->OnApplicationEvent(this, kaeUnsubscribed);
    }
    void Activate() override {}
    void Deactivate() override {}
    void Terminate() override { calls << QStringLiteral("Terminate"); }
    void Reconnect() override {}
    void GetLogin(IntfPtr<IKestraneViewLogin> &ALogin) override { ALogin = login; }
    void GetModel(IntfPtr<IKestraneModel> &AModel) override { AModel = model; }
    void GetMenu(IntfPtr<IKestraneViewMenu> &AMenu) override { AMenu = menu; }
    void GetWorkArea(bool, TRect &ARect) override { ARect = TRect{}; }
    TCommonGUIModule *GetCommonGUIModule() override { return nullptr; }

    // Sends AEvent to every subscriber, as the hub does.
    void Send(uint8_t AEvent)
    {
        KestraneNotify(subscribers, [&](IKestraneApplicationNotification *s) { s->OnApplicationEvent(this, AEvent); });
    }

    TKestraneSubscribers<IKestraneApplicationNotification> subscribers;
    IntfPtr<IKestraneViewLogin> login;
    IntfPtr<IKestraneModel> model;
    IntfPtr<IKestraneViewMenu> menu;
    QStringList calls;
};

// Records assertion failures while it lives.
class AssertRecorder
{
public:
    AssertRecorder()
    {
        Failures().clear();
        SetKestraneAssertHandler([](const char *AMessage) { Failures().emplace_back(AMessage); });
    }
    ~AssertRecorder() { SetKestraneAssertHandler(nullptr); }
    static std::vector<std::string> &Failures()
    {
        static std::vector<std::string> failures;
        return failures;
    }
};
