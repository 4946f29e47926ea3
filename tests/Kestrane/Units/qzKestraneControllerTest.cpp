/*
 * Checks that the controller passes what the login view and the menu view report on to the model
 * and the application, and that it lets go of them in the right order. ControllerFixture puts
 * fakes for all four into place, initializes the controller and sends kaeModulesInitialized. The
 * tests then raise events through the fakes' subscriber lists, as a real view would, and compare
 * the logged calls. Order counts in these comparisons, since model, login and menu write to the
 * same log.
 */
#include "Kestrane/Units/qzKestraneController.h"

#include "KestraneFakes.h"

#include <gtest/gtest.h>

namespace {

// Every call of the fakes lands in one log, in order.
QStringList callLog;

class ControllerSubscriber : public FakeCounted, public IKestraneControllerNotification
{
public:
    // Leaves the list while the controller is still notifying it, so the controller's walk over
    // its subscribers has to bear a removal.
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
        : application(new FakeApplication), model(new FakeModel), login(new FakeLoginView), menu(new FakeMenuView)
    {
        model->log = login->log = menu->log = &callLog;
        // Keys of 10 + field and texts that carry the field number show in the log which field a
        // value was read from: field 1 gives key 11, field 3 gives text3.
        login->fieldKey = [](uint8_t AField) { return 10 + AField; };
        for (uint8_t field = 0; field <= 5; ++field)
            login->texts[field] = QStringLiteral("text%1").arg(field);
        // The fakes must be in the application before the event below, on which the controller
        // subscribes to them.
        application->model = model.get();
        application->login = login.get();
        application->menu = menu.get();
        controller = qzInterfacedClasses::Create<TDataModuleController>();
        // Holds a counted reference for the life of the fixture; the raw pointer beside it serves
        // for calls outside the interface and keeps nothing alive.
        reference = controller;
        controller->Initialize(application.get());
        application->Send(kaeModulesInitialized);
        // Drops what the wiring itself logged, so a test sees only the calls it causes.
        callLog.clear();
    }
    ~ControllerFixture() override
    {
        // Some tests finalize the controller themselves. It has to happen before the resets below,
        // because Finalize still unsubscribes from login, menu and model.
        if (!controller->Finalized())
            controller->Finalize();
        application->login.reset();
        application->model.reset();
        application->menu.reset();
    }

    IntfPtr<FakeApplication> application;
    IntfPtr<FakeModel> model;
    IntfPtr<FakeLoginView> login;
    IntfPtr<FakeMenuView> menu;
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
    // All 30 pairs of field and reason are tried, so a call for a wrong pair fails as well as a
    // missing one. Fields 0 to 2 pass their key on reason 3 only, the password also on reason 2,
    // and fields 4 and 5 never reach the model.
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
    // Items 3 and 16 must cause no call. Of the tag of item 14 only the low byte is passed on,
    // 0x1234 giving 0x34; items 5 and 15 pass the tag whole and differ in run and edit.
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
        // The application fake keeps a list of its own, so the two are joined; a call on either
        // side that is not expected fails the case.
        EXPECT_EQ(callLog + application->calls, c.expected);
    }
}

TEST_F(ControllerFixture, EventZeroOfEachSenderUnsubscribesAndDropsIt)
{
    // Each sender's own release must make the controller leave that sender, hence one unsubscribe
    // per event, in the order sent.
    KestraneNotify(login->subscribers, [&](IKestraneLoginNotification *s) { s->OnLoginEvent(login.get(), keReleased); });
    KestraneNotify(menu->subscribers, [&](IKestraneMenuNotification *s) { s->OnMenuEvent(menu.get(), keReleased); });
    KestraneNotify(model->subscribers, [&](IKestraneModelNotification *s) { s->OnModelEvent(model.get(), kmeReleased); });
    EXPECT_EQ(callLog, (QStringList{"login.Unsubscribe", "menu.Unsubscribe", "model.Unsubscribe"}));
    EXPECT_EQ(login->subscribers.GetSubscriberCount() + menu->subscribers.GetSubscriberCount()
                  + model->subscribers.GetSubscriberCount(),
              0);

    // Dropped: nothing reaches the model any more.
    callLog.clear();
    // Called directly, since the controller is no longer in the lists of the senders.
    controller->OnMenuItem(menu.get(), kmiBooking, 0);
    controller->OnLoginFieldChange(login.get(), klfHotel, kfrValueCommitted);
    EXPECT_TRUE(callLog.isEmpty());
}

TEST_F(ControllerFixture, FinalizeSendsEventZeroBeforeLeavingLoginMenuAndModel)
{
    IntfPtr<ControllerSubscriber> subscriber(new ControllerSubscriber);
    controller->Subscribe(subscriber.get());
    controller->Finalize();
    // Its own subscribers hear of the release first, while login, menu and model are still
    // connected. The subscriber leaves on that event, so none is left to trip the assertion of the
    // next test.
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
        // Doing nothing keeps the subscription, which leaves the count at 1 when the controller
        // finalizes.
        void OnControllerEvent(IKestraneController *, uint8_t) override {}
    };
    AssertRecorder asserts;
    IntfPtr<Stubborn> stubborn(new Stubborn);
    controller->Subscribe(stubborn.get());
    // The message with the count goes to the error output, so capturing has to start before
    // Finalize and end before the checks.
    testing::internal::CaptureStderr();
    controller->Finalize();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(AssertRecorder::Failures().size(), 1U);
    EXPECT_NE(written.find("TDataModuleController destructing with 1 active subjects"), std::string::npos) << written;
}

} // namespace
