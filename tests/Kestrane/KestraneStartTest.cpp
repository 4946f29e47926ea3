/*
 * Runs the launcher's start in-process through KestraneStart and checks what it did, using
 * scripted dialogs, a report struct and hooks. ModulesCreated serves to attach spies early, and
 * LoginScreenPainted runs inside the event loop, where a test acts on the live application and
 * normally ends it with Terminate. Results gathered in the hooks are mostly checked after
 * KestraneStart returns. Since starts share process-wide objects, fixtures and loops reset these
 * between runs. Two tests also use real child processes, one as the already running launcher and
 * one as the program that receives signals.
 */
#include "Kestrane/KestraneStart.h"
#include "Kestrane/Units/MaxInstanceDM.h"
#include "Kestrane/Units/ui/qzKestraneMask.h"
#include "Kestrane/Units/ui/qzKestraneMenu.h"
#include "Kestrane/qzKestraneApplication.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonelAccessFX.h"
#include "business/SystemMX.h"
#include "framework/CurrentModuleCL.h"
#include "framework/ui/FormCL.h"
#include "platform/core/ApplicationTerminate.h"
#include "platform/core/Component.h"
#include "platform/os/NamedLocks.h"
#include "platform/os/RuntimeFolder.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/ProgramHandles.h"
#include "platform/os/ProgramMessages.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoSeed.h"

#include "KestraneProcess.h"
#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <functional>
#include <csignal>
#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

// Drops what one start leaves in the process's shared objects, so that the next start in the
// test program begins as a fresh process would.
// The launcher's private environment: a runtime folder, a registry file and the demo's
// terminal, on a fresh demo database.
class KestraneStartTest : public TDemoDatabaseFixture
{
protected:
    // The base fixture and the members below are built before this body runs, so the reset already
    // happens inside the private environment.
    KestraneStartTest()
    {
        ResetKestraneShared(QStringLiteral("KestraneStartTest"));
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
    }
    // The body runs before the members are destroyed, so the shared objects are dropped while the
    // environment and the dialog provider still exist. The main form is cleared as well, so that
    // the next test does not inherit a pointer from this one.
    ~KestraneStartTest() override
    {
        ResetKestraneShared(QStringLiteral("KestraneStartTest"));
        TTForm::SetMainForm(nullptr);
    }

    // Declared before the dialogs, so it is built first and destroyed last.
    KestraneTestEnvironment m_environment;
    ScriptedDialogProvider dialogs;
};

// Ends the run once the login screen has been painted.
TKestraneStartHooks EndAfterFirstPaint(bool *APainted = nullptr)
{
    TKestraneStartHooks hooks;
    // The lambda copies the pointer, not the flag, so the caller's bool must outlive the
    // KestraneStart call. With null the run ends the same way and nothing is recorded.
    hooks.LoginScreenPainted = [APainted](TDataModuleApplication &AApplication) {
        if (APainted)
            *APainted = true;
        // Without this the event loop would go on running and KestraneStart would not return to
        // the test.
        AApplication.Terminate();
    };
    return hooks;
}

TEST_F(KestraneStartTest, OnlyTheScreensWidthDecides)
{
    struct Case
    {
        QSize Screen;
        bool Refused;
    };
    // The limit is 1024 inclusive and the height plays no part: 1023 x 1024 is refused although it
    // is tall enough, while 1024 x 200 starts although the message speaks of 768 pixels of height.
    const Case cases[] = {{{1023, 1024}, true}, {{800, 600}, true}, {{1024, 600}, false}, {{1024, 200}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Screen.width());
        SCOPED_TRACE(c.Screen.height());
        bool painted = false;
        TKestraneStartHooks hooks = EndAfterFirstPaint(&painted);
        hooks.ScreenSize = c.Screen;
        // An answer is queued only where a box is expected, so that no unused answer is carried
        // into the next case.
        if (c.Refused)
            dialogs.AnswerMessageBox(mrOk);
        // The provider lives for the whole test and keeps the boxes of earlier cases, so each case
        // compares against the count from just before its own start.
        const qsizetype boxes = dialogs.MessageBoxes.size();
        TKestraneStartReport report;
        EXPECT_EQ(KestraneStart({}, hooks, &report), 0);
        EXPECT_EQ(report.ScreenRefused, c.Refused);
        EXPECT_EQ(painted, !c.Refused);
        EXPECT_EQ(report.LoopEntered, !c.Refused);
        if (c.Refused) {
            // Nothing was created: no splash, no lock taken, no state.
            EXPECT_FALSE(report.SplashShown);
            // An ASSERT, because back() on an empty list would be undefined; the lines below need
            // the box to exist.
            ASSERT_EQ(dialogs.MessageBoxes.size(), boxes + 1);
            const TMessageBoxRequest &box = dialogs.MessageBoxes.back();
            // Each arg call fills the lowest marker still open, so width must come before height:
            // the first case reads "1023 X 1024".
            EXPECT_EQ(box.Text, QStringLiteral("Quorvane Orvanta requires a minimum screen resolution of\r1024 pixels "
                                               "width and 768 pixels height.\rYour current resolution is:  %1 X "
                                               "%2\rQuorvane Orvanta will be closed.")
                                    .arg(c.Screen.width())
                                    .arg(c.Screen.height()));
            EXPECT_EQ(box.DlgType, TMsgDlgType::mtInformation);
            EXPECT_EQ(box.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
            EXPECT_FALSE(TXState::GetDefaultStateAssigned());
        } else {
            EXPECT_EQ(dialogs.MessageBoxes.size(), boxes);
        }
        // Checked for both outcomes: a refused start must have left nothing behind, and a
        // completed one must have given back the splash, the lock and the slot.
        EXPECT_EQ(FormSplash, nullptr);
        EXPECT_TRUE(KestraneLockFree());
        EXPECT_TRUE(KestraneSlotFree());
        // The fixture resets only around the whole test, so every pass of the loop has to do it
        // for the next one. Deleting the pool is fine when there is none, as delete accepts null.
        ResetKestraneShared(QStringLiteral("KestraneStartTest"));
        delete FindPool();
    }
}

TEST_F(KestraneStartTest, NopicShowsNoSplashAndStartsOtherwiseTheSame)
{
    // The word counts in any case and at any position, but only bare: "nopic" and "NoPic" after
    // another argument suppress the splash, while "/NOPIC" does not.
    const std::pair<QStringList, bool> cases[] = {
        {{}, true}, {{"NOPIC"}, false}, {{"nopic"}, false}, {{"/NOPIC"}, true}, {{"/User:x", "NoPic"}, false}};
    for (const auto &[arguments, splash] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        bool painted = false;
        TKestraneStartReport report;
        EXPECT_EQ(KestraneStart(arguments, EndAfterFirstPaint(&painted), &report), 0);
        // The splash is the only expectation that varies; the loop and the first paint are
        // required in every case.
        EXPECT_EQ(report.SplashShown, splash);
        EXPECT_TRUE(report.LoopEntered);
        EXPECT_TRUE(painted);
        EXPECT_EQ(FormSplash, nullptr);
        ResetKestraneShared(QStringLiteral("KestraneStartTest"));
        delete FindPool();
    }
}

TEST_F(KestraneStartTest, ATerminateRequestOfTheGuardEndsTheStartBeforeTheLoop)
{
    // Other copies hold every slot the setting allows.
    const int allowed = THotelSetupTX::SettingInt(TSetting::hsKestraneInstance);
    const QString name = TSystemMX::GetUniqueModuleID(TProgramPart::ppKestrane);
    // Each object holds one slot, and the vector keeps them all alive until the test ends. If they
    // were released before KestraneStart, the guard would find room and the start would go
    // through.
    std::vector<std::unique_ptr<TInstanceSlots>> held;
    for (int index = 0; index < allowed; ++index) {
        held.push_back(std::make_unique<TInstanceSlots>(name, allowed));
        // Stops the test if a slot cannot be taken, since with one still free the start would not
        // be turned away.
        ASSERT_TRUE(held.back()->Acquire(0).has_value());
    }
    // The lines above already used the settings and the system module, so the shared objects are
    // dropped again before the start. The slots stay taken, because they belong to the local
    // vector.
    ResetKestraneShared(QStringLiteral("KestraneStartTest"));
    bool painted = false;
    TKestraneStartReport report;
    EXPECT_EQ(KestraneStart({}, EndAfterFirstPaint(&painted), &report), 0);
    EXPECT_FALSE(report.LoopEntered);
    EXPECT_FALSE(painted);
    // The request is still set after KestraneStart has returned, which is why it can be read here
    // and why fixtures reset it between tests.
    EXPECT_TRUE(TApplicationTerminate::Terminated());
    EXPECT_EQ(FormSplash, nullptr);
    EXPECT_EQ(DmMaxInstance, nullptr);
    EXPECT_TRUE(KestraneLockFree());
}

TEST_F(KestraneStartTest, AnotherLauncherHoldingTheLockEndsTheStartSilently)
{
    // Held by a separate object in this same process, which is enough for the start to see the
    // lock as taken; no second process is needed.
    TNamedLock other(QStringLiteral("Kestrane"));
    ASSERT_TRUE(other.TryAcquire());
    TKestraneStartReport report;
    // The exit code is 0: finding another launcher counts as a normal end, so only the report
    // tells this case from a full run.
    EXPECT_EQ(KestraneStart({}, EndAfterFirstPaint(), &report), 0);
    EXPECT_TRUE(report.OtherInstance);
    EXPECT_FALSE(report.SplashShown);
    EXPECT_FALSE(report.LoopEntered);
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
    EXPECT_TRUE(KestraneSlotFree());
}

// Without XDG_RUNTIME_DIR the launcher keeps its locks, slots and socket in a folder of the
// user's cache folder; when another user made that folder first, the start says so, naming
// the folder and its owner, and ends with a code that is not 0.
TEST_F(KestraneStartTest, WithoutAPrivateRuntimeFolderTheStartSaysWhichAndEnds)
{
    ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", QFile::encodeName(m_environment.FilePath("cache")));
    // Moves the fallback base to a path the test does not create, so a real run folder on the
    // machine cannot be chosen ahead of the cache folder.
    TRuntimeFolder::SetFallbackBase(m_environment.FilePath("no-run-user"));
    // The base is static and would outlast the test; the guard restores it even when a failing
    // ASSERT returns early.
    const auto guard = qScopeGuard([] { TRuntimeFolder::SetFallbackBase(QString()); });
    // Builds the expected path independently of the launcher, host name included; the lock check
    // and the message check below both rely on it.
    const QString folder = m_environment.FilePath("cache") + "/orvanta-run-" + QSysInfo::machineHostName();
    {
        SCOPED_TRACE("a folder of the user's own");
        bool painted = false;
        TKestraneStartReport report;
        EXPECT_EQ(KestraneStart({"NOPIC"}, EndAfterFirstPaint(&painted), &report), 0);
        EXPECT_TRUE(painted);
        EXPECT_FALSE(report.RuntimeFolderRefused);
        EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
        // Shows that the start really used the fallback folder, as the lock's file is found under
        // it.
        EXPECT_TRUE(QFileInfo::exists(folder + "/locks/Kestrane"));
        ResetKestraneShared(QStringLiteral("KestraneStartTest"));
        // The destructor clears the main form only once per test, and a second start follows here.
        TTForm::SetMainForm(nullptr);
    }
    {
        SCOPED_TRACE("a folder another user made first");
        // The first start left this folder behind with the rights it needed, so it is removed and
        // made anew with the plain rights of mkpath.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        // Only root can give a folder away, so the refusal is provoked in one of two ways. As root
        // the folder goes to uid 65534. Otherwise it stays the user's own and is refused for its
        // open rights, which needs a umask that leaves group or others some access: 022 gives mode
        // 755.
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        dialogs.AnswerMessageBox(mrOk);
        TKestraneStartReport report;
        bool painted = false;
        EXPECT_EQ(KestraneStart({"NOPIC"}, EndAfterFirstPaint(&painted), &report), KestraneRuntimeFolderExitCode);
        EXPECT_FALSE(painted);
        EXPECT_TRUE(report.RuntimeFolderRefused);
        EXPECT_FALSE(report.SplashShown);
        // The first block required that no box was shown, so the single entry at index 0 belongs
        // to this start.
        ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
        const QString text = dialogs.MessageBoxes[0].Text;
        EXPECT_TRUE(text.startsWith("The runtime folder \"" + folder + "\" cannot be used: ")) << qPrintable(text);
        EXPECT_TRUE(text.contains(root ? QStringLiteral("it belongs to another user, nobody (uid 65534)")
                                       : QStringLiteral("its group or others have access")))
            << qPrintable(text);
        // Nothing was made inside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// An application subscriber that records the events it gets; it leaves on event 3 as the
// modules do.
class SpySubscriber : public IKestraneApplicationNotification
{
public:
    // Only counts and never deletes, because the spies live on the stack. A count back at 0 after
    // the run shows that the application gave up every reference it took.
    int _AddRef() override { return ++References; }
    int _Release() override { return --References; }
    void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) override
    {
        // Recorded before leaving, because Unsubscribe reports kaeUnsubscribed to this same object
        // from within the call. The list therefore ends with kaeFinalizing, kaeUnsubscribed in
        // that order.
        Events.push_back(AEvent);
        if (AEvent == kaeFinalizing && LeaveOnFinalizing)
            AApplication->Unsubscribe(this);
    }

    std::vector<int> Events;
    int References = 0;
    // Turned off by a test that does its own unsubscribing and counts the entries.
    bool LeaveOnFinalizing = true;
};

TEST_F(KestraneStartTest, TheApplicationEventsOfARunEndedByTheExitTile)
{
    SpySubscriber spy;
    std::vector<int> beforeExit;
    bool minimized = true;
    bool visible = false;
    TKestraneStartHooks hooks;
    hooks.ModulesCreated = [&](TDataModuleApplication &AApplication) { AApplication.Subscribe(&spy); };
    hooks.LoginScreenPainted = [&](TDataModuleApplication &AApplication) {
        // Drops the events of the start, so that beforeExit holds only what the two signals below
        // cause.
        spy.Events.clear();
        // Emitting the signal directly stands for the window system, which makes the activation
        // change happen at a known moment.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        // Losing the activation neither minimizes nor hides the launcher.
        minimized = AApplication.Mask()->isMinimized();
        visible = AApplication.Mask()->isVisible();
        beforeExit = spy.Events;
        // Cleared a second time, so that the final check sees only the exit tile and the shutdown.
        spy.Events.clear();
        IntfPtr<IKestraneViewMenu> menu;
        AApplication.GetMenu(menu);
        auto *form = dynamic_cast<TFormMenu *>(menu.get());
        ASSERT_NE(form, nullptr);
        // The hook does not call Terminate: the tile's own handler has to end the loop, or
        // KestraneStart would not return. The tile is passed as the sender of its own click.
        form->TileControlItemExit->OnClick(form->TileControlItemExit);
    };
    TKestraneStartReport report;
    EXPECT_EQ(KestraneStart({"NOPIC"}, hooks, &report), 0);
    EXPECT_TRUE(report.LoopEntered);
    EXPECT_EQ(beforeExit, (std::vector<int>{kaeActivated, kaeDeactivated}));
    EXPECT_FALSE(minimized);
    EXPECT_TRUE(visible);
    // The exit tile: 11 and then 8 before the end; the end: 3, then 1 as it leaves.
    EXPECT_EQ(spy.Events, (std::vector<int>{kaeLoggingOut, kaeLoggedOut, kaeFinalizing, kaeUnsubscribed}));
    EXPECT_EQ(spy.References, 0);
    EXPECT_TRUE(KestraneLockFree());
    EXPECT_TRUE(KestraneSlotFree());
}

TEST_F(KestraneStartTest, TheStartsEventsAndTheModulesInitializedInTheirOrder)
{
    SpySubscriber spy;
    std::vector<int> atStart;
    std::vector<int> order;
    TKestraneStartHooks hooks;
    hooks.ModulesCreated = [&](TDataModuleApplication &AApplication) {
        AApplication.Subscribe(&spy);
        // Subscribing reports kaeSubscribed to the new subscriber before the call returns, so the
        // list can be checked at once.
        EXPECT_EQ(spy.Events, std::vector<int>{kaeSubscribed});
    };
    hooks.LoginScreenPainted = [&](TDataModuleApplication &AApplication) {
        // The window system may activate the backdrop before its first paint or after it:
        // the activation's events are left out here (the exit-tile test checks them).
        for (const int event : spy.Events)
            if (event != kaeActivated && event != kaeDeactivated)
                atStart.push_back(event);
        // Each module subscribed to the application in its Initialize: the subscription order
        // is the initialization order.
        for (int index = 0; index < AApplication.Modules().Count(); ++index) {
            auto *module = dynamic_cast<IKestraneApplicationNotification *>(AApplication.Modules().Item(index));
            ASSERT_NE(module, nullptr) << index;
            // Positions are collected in the order of the module list, so rising values later mean
            // that list order and initialization order agree.
            order.push_back(AApplication.SubscriberIndex(module));
        }
        AApplication.Terminate();
    };
    EXPECT_EQ(KestraneStart({"NOPIC"}, hooks), 0);
    // The model reports the start's logged-out state while it handles event 4, before the
    // spy (the first subscriber, told last) gets event 4.
    EXPECT_EQ(atStart, (std::vector<int>{kaeSubscribed, kaeModulesInitialized, kaeLoggedOut, kaeStarted}));
    // An ASSERT on the size, because front() below needs an element and the loop would prove
    // nothing on an empty list.
    ASSERT_EQ(order.size(), 5u);
    for (size_t index = 1; index < order.size(); ++index)
        EXPECT_LT(order[index - 1], order[index]) << index;
    // Index 0 belongs to the spy, which subscribed in ModulesCreated before any module was
    // initialized.
    EXPECT_GT(order.front(), 0);
}

// Records which module said it is released, and leaves it then.
class ReleaseSpy : public IKestraneModelNotification,
                   public IKestraneControllerNotification,
                   public IKestraneMenuNotification,
                   public IKestraneLoginNotification
{
public:
    // One count serves all four interfaces, so the 0 expected at the end covers every subscription
    // together.
    int _AddRef() override { return ++References; }
    int _Release() override { return --References; }
    void OnModelEvent(IKestraneModel *AModel, uint8_t AEvent) override
    {
        // Unsubscribes from inside the notification, so the sender must cope with its subscriber
        // list shrinking while it is telling it. Leaving here also returns the reference before
        // the sender is gone.
        if (AEvent == kmeReleased) {
            Released << "model";
            AModel->Unsubscribe(this);
        }
    }
    void OnModelChange(IKestraneModel *, TKestraneModelChange) override {}
    void OnControllerEvent(IKestraneController *AController, uint8_t AEvent) override
    {
        // The controller, menu and login share the keReleased code, so the callback that is
        // entered, not the code, decides which name is recorded.
        if (AEvent == keReleased) {
            Released << "controller";
            AController->Unsubscribe(this);
        }
    }
    void OnMenuEvent(IKestraneViewMenu *AMenu, uint8_t AEvent) override
    {
        if (AEvent == keReleased) {
            Released << "menu";
            AMenu->Unsubscribe(this);
        }
    }
    void OnMenuItem(IKestraneViewMenu *, uint8_t, int) override {}
    void OnMenuKey(IKestraneViewMenu *, uint16_t &, TShiftState) override {}
    void OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent) override
    {
        if (AEvent == keReleased) {
            Released << "login";
            ALogin->Unsubscribe(this);
        }
    }
    void OnLoginFieldChange(IKestraneViewLogin *, uint8_t, uint8_t) override {}

    QStringList Released;
    int References = 0;
};

TEST_F(KestraneStartTest, TheModulesAreFinalizedInTheirOrder)
{
    ReleaseSpy spy;
    TKestraneStartHooks hooks;
    hooks.ModulesCreated = [&](TDataModuleApplication &AApplication) {
        // These interface pointers end with the hook, so the test keeps no module referenced while
        // the run finalizes them.
        IntfPtr<IKestraneModel> model;
        AApplication.GetModel(model);
        model->Subscribe(&spy);
        IntfPtr<IKestraneViewMenu> menu;
        AApplication.GetMenu(menu);
        menu->Subscribe(&spy);
        IntfPtr<IKestraneViewLogin> login;
        AApplication.GetLogin(login);
        login->Subscribe(&spy);
        // The controller is found by asking each module for its interface, whereas the other three
        // are fetched by their getters.
        for (int index = 0; index < AApplication.Modules().Count(); ++index)
            if (auto *controller = dynamic_cast<IKestraneController *>(AApplication.Modules().Item(index)))
                controller->Subscribe(&spy);
    };
    hooks.LoginScreenPainted = [&](TDataModuleApplication &AApplication) { AApplication.Terminate(); };
    EXPECT_EQ(KestraneStart({"NOPIC"}, hooks), 0);
    // Compares the whole list, so a wrong order, a missing release and a release reported twice
    // would all fail.
    EXPECT_EQ(spy.Released, QStringList({"model", "controller", "menu", "login"}));
    EXPECT_EQ(spy.References, 0);
}

TEST_F(KestraneStartTest, ASubscriberSubscribedTwiceGetsEveryEventTwice)
{
    SpySubscriber twice;
    // The hook removes both entries itself, so nothing is left to leave when the application
    // finalizes.
    twice.LeaveOnFinalizing = false;
    std::vector<std::vector<int>> seen;
    TKestraneStartHooks hooks;
    // Subscribes only after the login screen is painted, so the events of the start do not mix
    // with those counted here.
    hooks.LoginScreenPainted = [&](TDataModuleApplication &AApplication) {
        const int count = AApplication.SubscriberCount();
        AApplication.Subscribe(&twice);
        AApplication.Subscribe(&twice);
        AApplication.Activate();
        // The exchange takes the events gathered so far and leaves the list empty for the next
        // step. This first batch holds two kaeSubscribed, then two kaeActivated, one for each
        // entry.
        seen.push_back(std::exchange(twice.Events, {}));
        // Removes one entry of the two: the count falls from count + 2 to count + 1, and the later
        // Deactivate is heard once.
        AApplication.Unsubscribe(&twice);
        EXPECT_EQ(AApplication.SubscriberCount(), count + 1);
        seen.push_back(std::exchange(twice.Events, {}));
        AApplication.Deactivate();
        seen.push_back(std::exchange(twice.Events, {}));
        // The kaeUnsubscribed of this last call is not moved into seen, which is why the expected
        // value has three batches and not four.
        AApplication.Unsubscribe(&twice);
        EXPECT_EQ(AApplication.SubscriberCount(), count);
        AApplication.Terminate();
    };
    EXPECT_EQ(KestraneStart({"NOPIC"}, hooks), 0);
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{kaeSubscribed, kaeSubscribed, kaeActivated, kaeActivated},
                                                   {kaeUnsubscribed},
                                                   {kaeDeactivated}}));
    EXPECT_EQ(twice.References, 0);
}

TEST_F(KestraneStartTest, TheWorkAreaFromTheMenuOrFromItsMonitor)
{
    TRect fromMenu;
    TRect fromMonitor;
    QRect menuBounds;
    TKestraneStartHooks hooks;
    hooks.LoginScreenPainted = [&](TDataModuleApplication &AApplication) {
        IntfPtr<IKestraneViewMenu> menu;
        AApplication.GetMenu(menu);
        // Copied while the run is alive, because the menu's control is not available for
        // comparison once KestraneStart has returned.
        menuBounds = menu->GetControl()->geometry();
        AApplication.GetWorkArea(true, fromMenu);
        AApplication.GetWorkArea(false, fromMonitor);
        AApplication.Terminate();
    };
    EXPECT_EQ(KestraneStart({"NOPIC"}, hooks), 0);
    // Guards the next comparison, which two empty rectangles would pass without proving anything.
    EXPECT_FALSE(menuBounds.isEmpty());
    EXPECT_EQ(fromMenu, TRect::FromQRect(menuBounds));
    // The test screen is 1280 x 1024.
    EXPECT_EQ(fromMonitor, (TRect{100, 100, 1180, 924}));
}

TEST_F(KestraneStartTest, TheBackdropFreedFirstGivesTheMenuUpAndLeavesTheModuleList)
{
    // A QPointer turns null when its widget is destroyed, so it shows whether the menu went down
    // with the backdrop that contained it.
    QPointer<QWidget> menuControl;
    bool detached = false;
    // Starts at -2 because -1 is the expected "not found"; a hook that did not run cannot pass for
    // success.
    int backdropIndex = -2;
    int modulesAfter = 0;
    bool maskCleared = false;
    TKestraneStartHooks hooks;
    hooks.LoginScreenPainted = [&](TDataModuleApplication &AApplication) {
        IntfPtr<IKestraneViewMenu> menu;
        AApplication.GetMenu(menu);
        menuControl = menu->GetControl();
        TFormMask *mask = AApplication.Mask();
        const int modulesBefore = AApplication.Modules().Count();
        // Taken while the mask still exists, as after the delete it serves only as the key for the
        // lookup in the module list.
        IKestraneModule *backdrop = mask;
        // As its owner would free it.
        delete static_cast<QWidget *>(mask);
        maskCleared = AApplication.Mask() == nullptr;
        backdropIndex = AApplication.Modules().IndexOf(backdrop);
        // Holds the number of entries that left the list, not the number remaining, so 1 means
        // that only the backdrop went.
        modulesAfter = modulesBefore - AApplication.Modules().Count();
        detached = menuControl && menuControl->parentWidget() == nullptr;
        AApplication.Terminate();
    };
    EXPECT_EQ(KestraneStart({"NOPIC"}, hooks), 0);
    EXPECT_TRUE(maskCleared);
    EXPECT_EQ(backdropIndex, -1);
    EXPECT_EQ(modulesAfter, 1);
    EXPECT_TRUE(detached);
    // The menu form, no longer inside a backdrop, is the test's to free.
    delete menuControl.data();
}

// A second launcher: the running one (a helper process that published its handle under the
// launcher's title and logs the messages it answers) is shown normally and brought forward.
TEST_F(KestraneStartTest, ASecondLauncherBringsTheRunningOneForwardAndShowsNothing)
{
    const QString logFile = m_environment.FilePath("helper.log");
    QProcess running;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ORVANTA_STANDIN_LOG", logFile);
    environment.insert("ORVANTA_STANDIN_OPTIONS", "minimized");
    running.setProcessEnvironment(environment);
    running.setProcessChannelMode(QProcess::ForwardedChannels);
    running.start(ORVANTA_GUARD_HELPER, {});
    ASSERT_TRUE(running.waitForStarted(60000));
    const qint64 pid = running.processId();
    // Reads the whole log again on each call. A file that does not exist yet gives an empty list,
    // and a half-written line parses to an empty object without an "event", so polling simply sees
    // it complete on a later pass.
    const auto lines = [&] {
        QList<QJsonObject> found;
        QFile file(logFile);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    found.append(QJsonDocument::fromJson(line).object());
        return found;
    };
    // Turns each logged message into its kind, followed by a colon and the payload if there is
    // one, so that the sequence can be compared as plain strings.
    const auto messages = [&] {
        QStringList found;
        for (const QJsonObject &line : lines())
            if (line.value("event") == "message") {
                const QString payload = line.value("payload").toString();
                found << QString::number(line.value("kind").toInt()) + (payload.isEmpty() ? "" : ":" + payload);
            }
        return found;
    };
    // Polls every 20 ms for at most 60 seconds and evaluates the condition once more at the end,
    // so a result that arrives with the deadline still counts.
    const auto waitFor = [&](const std::function<bool()> &ACondition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ACondition() && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(20);
        return ACondition();
    };
    // The start below looks for the running launcher's handle, so it must not begin before the
    // helper has published one.
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonObject &line : lines())
            if (line.value("event") == "published")
                return true;
        return false;
    }));
    // The helper's handle is its process id, which proves that the entry comes from this helper
    // and not from an earlier run.
    ASSERT_EQ(ProgramHandles::ReadHandle(DemoTerminal, TDmMaxInstance::LauncherTitle), pid);
    // The running launcher's lock.
    TNamedLock held(QStringLiteral("Kestrane"));
    // The test takes the lock on the helper's behalf; this is what makes the start find another
    // instance.
    ASSERT_TRUE(held.TryAcquire());

    TKestraneStartReport report;
    EXPECT_EQ(KestraneStart({}, EndAfterFirstPaint(), &report), 0);
    EXPECT_TRUE(report.OtherInstance);
    EXPECT_FALSE(report.SplashShown);
    EXPECT_FALSE(report.LoopEntered);
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
    EXPECT_EQ(FormSplash, nullptr);
    // Shown normally (3 with command 1), then raised and activated (5).
    EXPECT_TRUE(waitFor([&] { return messages().size() >= 2; }));
    EXPECT_EQ(messages(), QStringList({"3:01000000", "5"}));
    // Nothing else in the test ends the helper. It is waited for so that it no longer writes to
    // the log when the environment is taken down.
    running.kill();
    running.waitForFinished(60000);
}

// The launcher program itself, as a process on the test's demo database.
TEST_F(KestraneStartTest, SigtermAndSigintEndTheProgramWithTheLockTheSlotAndTheSocketGivenBack)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess program;
        // Built on this process's current environment, so the variables set by the fixture reach
        // the child as well.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=") + ORVANTA_OFFSCREEN_CONFIG);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(ORVANTA_KESTRANE_PROGRAM, {"NOPIC"});
        ASSERT_TRUE(program.waitForStarted(60000));
        const qint64 pid = program.processId();
        int64_t handle = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Also stops when the program has exited, so a failed start is noticed at once and not
        // after 120 seconds.
        while (std::chrono::steady_clock::now() < deadline && program.state() == QProcess::Running) {
            handle = ProgramHandles::ReadHandle(DemoTerminal, TDmMaxInstance::LauncherTitle);
            if (handle == pid && IsWindow(handle))
                break;
            QThread::msleep(50);
        }
        // The loop can end by timeout or by the program's exit too, so both conditions are
        // asserted before a signal is sent.
        ASSERT_EQ(handle, pid);
        ASSERT_TRUE(IsWindow(handle));
        // Shows that the program really holds the lock, without which finding it free afterwards
        // would mean nothing.
        EXPECT_FALSE(KestraneLockFree());
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), signal), 0);
        ASSERT_TRUE(program.waitForFinished(120000));
        // A signal left to its default action would be reported as CrashExit, so NormalExit with
        // code 0 shows that the program handled it and shut down in order.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(KestraneLockFree());
        EXPECT_TRUE(KestraneSlotFree());
        EXPECT_FALSE(IsWindow(handle));
    }
}

// A start without a connection file.
class KestraneStartWithoutDatabaseTest : public ::testing::Test
{
protected:
    // The members are initialized in the order of their declaration, so the folder exists before
    // its paths go into the variables. Nothing creates missing.ini, which leaves the start without
    // connection settings.
    KestraneStartWithoutDatabaseTest()
        : m_home("ORVANTA_HOME", QFile::encodeName(m_dir.path())),
          m_deployment("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(m_dir.filePath("missing.ini"))),
          m_runtime("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath("run"))),
          m_registry("ORVANTA_REGISTRY", QFile::encodeName(m_dir.filePath("registry.ini")))
    {
        QDir().mkpath(m_dir.filePath("run"));
        // Limits the runtime folder to its owner, because the launcher refuses one that group or
        // others can enter and would then end before it tried to connect.
        QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A pool left by an earlier test could still hold a working connection, which would hide
        // the missing file.
        delete FindPool();
        TApplicationTerminate::Reset();
    }
    ~KestraneStartWithoutDatabaseTest() override
    {
        delete FindPool();
        TApplicationTerminate::Reset();
    }

    // Has to stay ahead of the ScopedEnv members: they use its path when built, and being
    // destroyed first, they restore the variables before the folder goes.
    TempDir m_dir;
    ScopedEnv m_home;
    ScopedEnv m_deployment;
    ScopedEnv m_runtime;
    ScopedEnv m_registry;
    ScriptedDialogProvider dialogs;
};

TEST_F(KestraneStartWithoutDatabaseTest, TheConnectionMessageQuotesTheReasonAndTheProgramEnds)
{
    dialogs.AnswerMessageBox(mrOk);
    TKestraneStartReport report;
    // A failed connection still returns 0, so the test tells it from a normal run by the loop not
    // entered and the terminate request.
    EXPECT_EQ(KestraneStart({"NOPIC"}, EndAfterFirstPaint(), &report), 0);
    EXPECT_FALSE(report.LoopEntered);
    EXPECT_TRUE(TApplicationTerminate::Terminated());
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    const QString text = dialogs.MessageBoxes.front().Text;
    const QString head = QStringLiteral("Quorvane Orvanta can not connect to SQL Server due to the following reason:\r\r\"");
    const QString tail = QStringLiteral("\"\r\rPlease restart first the client, then the server before calling quorvane "
                                        "support.\r\rKestrane will now be closed.");
    EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
    // Cuts out what lies between the fixed head and tail: with a reason of 20 characters, mid
    // starts right after the head and takes 20. The text itself depends on the database layer, so
    // only its form is checked.
    const QString reason = text.mid(head.size(), text.size() - head.size() - tail.size());
    EXPECT_FALSE(reason.isEmpty());
    // The reason stands between double quotes in the message, so one inside it would blur where
    // the quotation ends.
    EXPECT_FALSE(reason.contains('"'));
    EXPECT_EQ(dialogs.MessageBoxes.front().Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    // Nothing of the launcher is left: the lock and the slot are free, the splash gone.
    EXPECT_EQ(FormSplash, nullptr);
    EXPECT_EQ(DmMaxInstance, nullptr);
    // Taking the lock succeeds only if the ended start has released it; the local object gives it
    // back when the test returns.
    TNamedLock lock(QStringLiteral("Kestrane"));
    EXPECT_TRUE(lock.TryAcquire());
}

} // namespace
