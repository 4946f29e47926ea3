#include "Kestrane/Units/qzKestraneController.h"

#include "KestraneFakes.h"

#include <gtest/gtest.h>

namespace {

// Every call of the fakes lands in one log, in order.
QStringList callLog;

class FakeModel : public FakeCounted, public IKestraneModel
{
public:
    bool IsOwned() override { return false; }
    void Initialize(IKestraneApplication *) override {}
    void Finalize() override {}
    void Subscribe(IKestraneModelNotification *ASubscriber) override { subscribers.Subscribe(ASubscriber); }
    void Unsubscribe(IKestraneModelNotification *ASubscriber) override
    {
        callLog << QStringLiteral("model.Unsubscribe");
        subscribers.Unsubscribe(ASubscriber);
    }
    bool GetUseTimeRegistration() override { return false; }
    bool IsUserCheckedIn(int) override { return false; }
    bool IsLoginValid() override { return false; }
    bool IsLoginValid(QString &) override { return false; }
    bool ValidateModule(uint8_t, bool) override { return false; }
    bool ValidateModule(uint8_t, QString &, bool) override { return false; }
    bool IsMasterLogin() override { return false; }
    bool GetClockedIn() override { return false; }
    bool GetLoggedIn() override { return false; }
    int GetDepartmentKey() override { return 0; }
    int GetHotelKey() override { return 0; }
    void GetPassword(QString &) override {}
    void GetUserName(QString &) override {}
    int GetUserKey() override { return 0; }
    int GetProjectKey() override { return 0; }
    void GetCountryCode(QString &) override {}
    int GetCountryNumber() override { return 0; }
    uint8_t GetContactRegion() override { return 0; }
    void GetContactPicture(IntfPtr<IAutoFreeBitmap> &) override {}
    void SetDepartmentKey(int AKey) override { callLog << QStringLiteral("SetDepartmentKey(%1)").arg(AKey); }
    void SetHotelKey(int AKey) override { callLog << QStringLiteral("SetHotelKey(%1)").arg(AKey); }
    void SetPassword(const QString &AText) override { callLog << QStringLiteral("SetPassword(%1)").arg(AText); }
    void SetUserName(const QString &AText) override { callLog << QStringLiteral("SetUserName(%1)").arg(AText); }
    void SetUserKey(int AKey) override { callLog << QStringLiteral("SetUserKey(%1)").arg(AKey); }
    void SetProjectKey(int AKey) override { callLog << QStringLiteral("SetProjectKey(%1)").arg(AKey); }
    void ExecuteItem(uint8_t AItem) override { callLog << QStringLiteral("ExecuteItem(%1)").arg(AItem); }
    void ExecuteServiceItem(uint8_t ACode) override
    {
        callLog << QStringLiteral("ExecuteServiceItem(0x%1)").arg(ACode, 0, 16);
    }
    void ExecuteCustomItem(int AIndex, bool AEdit) override
    {
        callLog << QStringLiteral("ExecuteCustomItem(%1,%2)").arg(AIndex).arg(AEdit ? "edit" : "run");
    }
    void ToggleKeyboard() override { callLog << QStringLiteral("ToggleKeyboard"); }
    TLoginState GetLoginState() override { return TLoginState::lsNotLoggedIn; }
    void Logout() override {}
    void Reconnect() override {}

    TKestraneSubscribers<IKestraneModelNotification> subscribers;
};

class FakeLogin : public FakeCounted, public IKestraneViewLogin
{
public:
    bool IsOwned() override { return false; }
    void Initialize(IKestraneApplication *) override {}
    void Finalize() override {}
    QWidget *GetControl() override { return nullptr; }
    void Subscribe(IKestraneLoginNotification *ASubscriber) override { subscribers.Subscribe(ASubscriber); }
    void Unsubscribe(IKestraneLoginNotification *ASubscriber) override
    {
        callLog << QStringLiteral("login.Unsubscribe");
        subscribers.Unsubscribe(ASubscriber);
    }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void SetWorkArea(const TRect &) override {}
    bool ShowKeyboard(bool) override { return false; }
    void SetUserMode(TKestraneLoginUserMode) override {}
    void GetFieldText(uint8_t AField, QString &AText) override { AText = QStringLiteral("text%1").arg(AField); }
    void SetFieldText(uint8_t, const QString &) override {}
    int GetFieldKey(uint8_t AField) override { return 10 + AField; }
    void SetFieldKey(uint8_t, int) override {}
    bool GetFieldItems(uint8_t, TStrings *) override { return false; }
    void SetFieldItems(uint8_t, TStrings *) override {}
    void SetProjectItems(uint8_t, const TKestraneProjectItems &) override {}
    bool HasFieldItems(uint8_t) override { return false; }
    bool GetFieldEnabled(uint8_t) override { return true; }
    void SetFieldEnabled(uint8_t, bool) override {}
    bool GetFieldVisible(uint8_t) override { return true; }
    void SetFieldVisible(uint8_t, bool) override {}
    bool FocusField(uint8_t, bool) override { return false; }
    bool FocusFirstField() override { return false; }
    void AddInfoLine(const QString &, bool) override {}

    TKestraneSubscribers<IKestraneLoginNotification> subscribers;
};

class FakeMenu : public FakeCounted, public IKestraneViewMenu
{
public:
    bool IsOwned() override { return false; }
    void Initialize(IKestraneApplication *) override {}
    void Finalize() override {}
    QWidget *GetControl() override { return nullptr; }
    void Subscribe(IKestraneMenuNotification *ASubscriber) override { subscribers.Subscribe(ASubscriber); }
    void Unsubscribe(IKestraneMenuNotification *ASubscriber) override
    {
        callLog << QStringLiteral("menu.Unsubscribe");
        subscribers.Unsubscribe(ASubscriber);
    }
    void GetLoginView(IntfPtr<IKestraneViewLogin> &) override {}
    bool GetItemChecked(uint8_t) override { return false; }
    void SetItemChecked(uint8_t, bool) override {}
    bool GetItemEnabled(uint8_t) override { return false; }
    void SetItemEnabled(uint8_t, bool) override {}
    void SetItemsEnabled(uint32_t, bool) override {}
    void SetCustomItem(int, const QString &, bool, const QImage &) override {}
    void GetItemRect(uint8_t, TRect &) override {}

    TKestraneSubscribers<IKestraneMenuNotification> subscribers;
};

class ControllerSubscriber : public FakeCounted, public IKestraneControllerNotification
{
public:
    void OnControllerEvent(IKestraneController *AController, uint8_t AEvent) override
    {
        callLog << QStringLiteral("OnControllerEvent(%1)").arg(AEvent);
        if (AEvent == keReleased)
            AController->Unsubscribe(this);
    }
};

struct ControllerFixture : ::testing::Test
{
    ControllerFixture()
        : application(new FakeApplication), model(new FakeModel), login(new FakeLogin), menu(new FakeMenu)
    {
        application->model = model.get();
        application->login = login.get();
        application->menu = menu.get();
        controller = qzInterfacedClasses::Create<TDataModuleController>();
        reference = controller;
        controller->Initialize(application.get());
        application->Send(kaeModulesInitialized);
        callLog.clear();
    }
    ~ControllerFixture() override
    {
        if (!controller->Finalized())
            controller->Finalize();
        application->login.reset();
        application->model.reset();
        application->menu.reset();
    }

    IntfPtr<FakeApplication> application;
    IntfPtr<FakeModel> model;
    IntfPtr<FakeLogin> login;
    IntfPtr<FakeMenu> menu;
    TDataModuleController *controller = nullptr;
    IntfPtr<IKestraneController> reference;
};

TEST_F(ControllerFixture, ApplicationEventTwoWiresTheControllerToModelMenuAndLogin)
{
    EXPECT_EQ(model->subscribers.GetSubscriberCount(), 1);
    EXPECT_EQ(menu->subscribers.GetSubscriberCount(), 1);
    EXPECT_EQ(login->subscribers.GetSubscriberCount(), 1);
    EXPECT_EQ(application->subscribers.GetSubscriberCount(), 1);
}

TEST_F(ControllerFixture, EachFieldChangeReachesTheModelOnlyForItsReasons)
{
    for (uint8_t field = 0; field <= 5; ++field) {
        for (uint8_t reason = 0; reason <= 4; ++reason) {
            SCOPED_TRACE(testing::Message() << "field " << int(field) << " reason " << int(reason));
            callLog.clear();
            KestraneNotifyForward(login->subscribers, [&](IKestraneLoginNotification *s) {
                s->OnLoginFieldChange(login.get(), field, reason);
            });
            QStringList expected;
            if (reason == 3 && field == 0)
                expected << "SetHotelKey(10)";
            else if (reason == 3 && field == 1)
                expected << "SetDepartmentKey(11)";
            else if (reason == 3 && field == 2)
                expected << "SetUserKey(12)";
            else if ((reason == 2 || reason == 3) && field == 3)
                expected << "SetPassword(text3)";
            EXPECT_EQ(callLog, expected);
        }
    }
}

TEST_F(ControllerFixture, EachMenuItemReachesItsCall)
{
    const struct {
        uint8_t item;
        int tag;
        QStringList expected;
    } cases[] = {
        {0, 0, {"Terminate"}},
        {1, 0, {"ExecuteItem(1)"}},
        {2, 0, {"ExecuteItem(2)"}},
        {3, 0, {}},
        {4, 0, {"ToggleKeyboard"}},
        {5, 2, {"ExecuteCustomItem(2,run)"}},
        {6, 0, {"ExecuteItem(6)"}},
        {7, 0, {"ExecuteItem(7)"}},
        {8, 0, {"ExecuteItem(8)"}},
        {9, 0, {"ExecuteItem(9)"}},
        {10, 0, {"ExecuteItem(10)"}},
        {11, 0, {"ExecuteItem(11)"}},
        {12, 0, {"ExecuteItem(12)"}},
        {13, 0, {"ExecuteItem(13)"}},
        {14, 0x1234, {"ExecuteServiceItem(0x34)"}},
        {15, 3, {"ExecuteCustomItem(3,edit)"}},
        {16, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << int(c.item));
        callLog.clear();
        application->calls.clear();
        KestraneNotify(menu->subscribers, [&](IKestraneMenuNotification *s) { s->OnMenuItem(menu.get(), c.item, c.tag); });
        EXPECT_EQ(callLog + application->calls, c.expected);
    }
}

TEST_F(ControllerFixture, EventZeroOfEachSenderUnsubscribesAndDropsIt)
{
    KestraneNotify(login->subscribers, [&](IKestraneLoginNotification *s) { s->OnLoginEvent(login.get(), keReleased); });
    KestraneNotify(menu->subscribers, [&](IKestraneMenuNotification *s) { s->OnMenuEvent(menu.get(), keReleased); });
    KestraneNotify(model->subscribers, [&](IKestraneModelNotification *s) { s->OnModelEvent(model.get(), kmeReleased); });
    EXPECT_EQ(callLog, (QStringList{"login.Unsubscribe", "menu.Unsubscribe", "model.Unsubscribe"}));
    EXPECT_EQ(login->subscribers.GetSubscriberCount() + menu->subscribers.GetSubscriberCount()
                  + model->subscribers.GetSubscriberCount(),
              0);

    // Dropped: nothing reaches the model any more.
    callLog.clear();
    controller->OnMenuItem(menu.get(), kmiBooking, 0);
    controller->OnLoginFieldChange(login.get(), klfHotel, kfrValueCommitted);
    EXPECT_TRUE(callLog.isEmpty());
}

TEST_F(ControllerFixture, FinalizeSendsEventZeroBeforeLeavingLoginMenuAndModel)
{
    IntfPtr<ControllerSubscriber> subscriber(new ControllerSubscriber);
    controller->Subscribe(subscriber.get());
    controller->Finalize();
    EXPECT_EQ(callLog, (QStringList{"OnControllerEvent(0)", "login.Unsubscribe", "menu.Unsubscribe",
                                    "model.Unsubscribe"}));
    EXPECT_EQ(application->subscribers.GetSubscriberCount(), 0);
}

TEST_F(ControllerFixture, FinalizeWithASubscriberLeftTripsTheAssertion)
{
    // A subscriber that does not leave on event 0.
    class Stubborn : public FakeCounted, public IKestraneControllerNotification
    {
    public:
        void OnControllerEvent(IKestraneController *, uint8_t) override {}
    };
    AssertRecorder asserts;
    IntfPtr<Stubborn> stubborn(new Stubborn);
    controller->Subscribe(stubborn.get());
    testing::internal::CaptureStderr();
    controller->Finalize();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(AssertRecorder::Failures().size(), 1U);
    EXPECT_NE(written.find("TDataModuleController destructing with 1 active subjects"), std::string::npos) << written;
}

} // namespace
