/*
 * Tests the full-screen backdrop window against fakes, a test database and a manual clock. The
 * fixture supplies the application hub, and a typical test calls MakeMask, then AddMenu if it
 * needs a menu, then Initialize, and drives the window by application events, Qt events or direct
 * calls. Timers are driven by advancing the clock, and fades and slides are measured by the
 * milliseconds slept on it, so durations are checked exactly. Tests that loop over cases end each
 * pass with DropMask, so that one case's state does not reach the next.
 */
#include "Kestrane/Units/ui/qzKestraneMask.h"

#include "../KestraneFakes.h"

#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "framework/Context.h"
#include "framework/ui/FormCL.h"
#include "services/ui/CommonGUIModule.h"
#include "services/ui/UISetting.h"

#include "platform/os/ProgramMessages.h"

#include "platform/core/FormatSettings.h"

#include "support/ReferenceImage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QMouseEvent>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

// Every call of the fakes lands in one log, in order.
QStringList callLog;

// The login state as the login service reports it.
class FixedLoginState : public ILoginState
{
public:
    TLoginState LoginState() const override { return state; }
    // The same user number as in the login the fixture passes to SetLoginReader.
    int32_t UserIDNumber() override { return 4; }
    // Public so that a test can change the state between steps while the object stays installed
    // through SetLoginState.
    TLoginState state = TLoginState::lsNotLoggedIn;
};

// The hub with a work area, the model, the login view, the menu and a common GUI module.
class MaskApplication : public FakeApplication
{
public:
    void GetWorkArea(bool AFromMenu, TRect &ARect) override
    {
        // The flag is recorded as well as the answer given, so the list shows both how often the
        // work area was asked for and with which argument.
        workAreaFlags << AFromMenu;
        ARect = workArea;
    }
    TCommonGUIModule *GetCommonGUIModule() override { return gui; }

    TRect workArea;
    QList<bool> workAreaFlags;
    // Tests point this at a local object, so they set it back to nullptr before that object goes
    // out of scope.
    TCommonGUIModule *gui = nullptr;
};

// Records the rectangles the form is asked to repaint.
class PaintRecorder : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent *>(AEvent)->rect();
        // Returning false lets the event go on to the widget, so recording does not stop the
        // painting.
        return false;
    }
    QList<QRect> rects;
};

// Holds what a backdrop needs around it: the tables named in the constructor, the clock, the
// application with its model, and the main form to put back afterwards. The backdrop itself is
// made on demand, because some tests need settings or rows in place before it is created.
class MaskTest : public TestDatabaseFixture
{
protected:
    MaskTest()
        : TestDatabaseFixture({"HotelSetup", "HotelSetupValue", "HotelSetupValueXTab", "HotelSetupLog", "LogOrvanta",
                               "HotelSetup_DefaultValues", "System", "Customer", "UISetting", "Personel",
                               "PersonelDepartmentsXtab", "Departments"}),
          m_scopedClock(m_clock)
    {
        // The log is a global and outlives the fixture, so entries of an earlier test have to go
        // first.
        callLog.clear();
        TUISettingBase::SetLoginReader([] { return TUISettingLogin{true, 4, 1, TUserType::utOrdinary, TUserGroup::ugSupervisor}; });
        // MakeMask replaces the main form; this value lets DropMask and the destructor restore it.
        m_previousMain = TTForm::MainForm();
        m_app = new MaskApplication;
        // The counted reference keeps the application alive for the whole fixture, while the plain
        // pointer gives access to members that only the fake has.
        m_appRef = m_app;
        m_model = new FakeModel;
        m_model->log = &callLog;
        m_app->model = m_model;
    }
    ~MaskTest() override
    {
        // Runs in the destructor body, while the application, the clock and the database of the
        // base class still exist for the backdrop's finalizing.
        DropMask();
        TTForm::SetMainForm(m_previousMain);
        TUISettingBase::SetLoginReader({});
    }

    TFormMask *MakeMask()
    {
        // Needs a DropMask before the next call: the assignments below replace the pointer and the
        // reference without finalizing the previous backdrop.
        m_mask = qzInterfacedClasses::Create<TFormMask>();
        // The application module keeps the backdrop by its reference.
        m_maskRef = m_mask;
        TTForm::SetMainForm(m_mask);
        return m_mask;
    }
    // Finalizes the backdrop and drops the last reference to it.
    void DropMask()
    {
        // Null when a test made no backdrop here or has already dropped it, so the destructor can
        // call this again without harm.
        if (m_mask) {
            // The event goes out while the backdrop still exists. A test that has already
            // finalized its backdrop comes through here too, so both the event and Finalize must
            // bear being repeated.
            m_app->Send(kaeFinalizing);
            m_mask->Finalize();
        }
        m_mask = nullptr;
        m_maskRef = nullptr;
        TTForm::SetMainForm(m_previousMain);
    }

    // The menu form as the tile menu makes it: a child of the backdrop, with the login frame.
    void AddMenu(QSize AMenu, int ALoginHeight)
    {
        // The backdrop is the parent, so MakeMask has to come before AddMenu.
        m_menuWidget = new QWidget(m_mask);
        m_menuWidget->resize(AMenu);
        m_loginWidget = new QWidget(m_menuWidget);
        // The login frame takes the menu's width but has its own height, so it can be taller than
        // the menu; the centring test depends on that.
        m_loginWidget->resize(AMenu.width(), ALoginHeight);
        auto *menu = new FakeMenuView;
        menu->control = m_menuWidget;
        auto *login = new FakeLoginView;
        login->control = m_loginWidget;
        m_app->menu = menu;
        m_app->login = login;
    }

    // Declared before m_scopedClock, so it is constructed first and destroyed last. The fixed
    // start time also gives the clock drawn in the reference image a known value.
    TManualClock m_clock{QDateTime(QDate(2026, 12, 18), QTime(9, 5), QTimeZone::utc())};
    TScopedClock m_scopedClock;
    MaskApplication *m_app = nullptr;
    IntfPtr<IKestraneApplication> m_appRef;
    FakeModel *m_model = nullptr;
    TFormMask *m_mask = nullptr;
    IntfPtr<IKestraneModule> m_maskRef;
    // Both widgets hang under the backdrop, so Qt deletes them with it; these pointers are good
    // only until DropMask.
    QWidget *m_menuWidget = nullptr;
    QWidget *m_loginWidget = nullptr;
    QWidget *m_previousMain = nullptr;
};

} // namespace

TEST_F(MaskTest, CreationSetsTheColourFontLogosTimersAndTheMaximizeSetting)
{
    for (const bool setting : {false, true}) {
        // Removes the row of the previous pass, so the key has one value when the next row goes
        // in.
        m_database.Execute(QStringLiteral("DELETE FROM HotelSetup WHERE SearchKey = 'MaximizeKestranePostTerminate'"));
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES "
                                          "('MaximizeKestranePostTerminate', '%1')")
                               .arg(setting ? 1 : 0));
        // Without this the second pass could still read the cached value of the first.
        THotelSetupTX::CacheClear(true);
        TFormMask *mask = qzInterfacedClasses::Create<TFormMask>();
        // Takes the place of MakeMask here: it holds the backdrop for one pass and releases it at
        // the end. Initialize is not called, so the checks below see the state straight after
        // creation.
        const IntfPtr<IKestraneModule> reference(mask);
        EXPECT_EQ(mask->DoMaximizeOnModuleTerminate(), setting);
        EXPECT_EQ(mask->palette().color(QPalette::Window), QColor(0xEA, 0xEF, 0xF1));
        EXPECT_EQ(mask->CanvasFont().family(), QStringLiteral("Segoe UI"));
        EXPECT_EQ(mask->CanvasFont().pointSize(), 22);
        for (const QLabel *logo : {mask->advPicLogoNormal, mask->AdvPicLogoSmall}) {
            EXPECT_EQ(logo->size(), QSize(558, 481));
            EXPECT_TRUE(logo->isHidden());
        }
        EXPECT_EQ(mask->TimerMouseTracker.Interval(), 100);
        EXPECT_EQ(mask->TimeTimer.Interval(), 200);
        // Creation sets the intervals only. The tracker starts with the started event, and the
        // time timer with the date display.
        EXPECT_FALSE(mask->TimerMouseTracker.IsActive());
        EXPECT_FALSE(mask->TimeTimer.IsActive());
        EXPECT_EQ(mask->AlphaBlendValue(), 248);
        EXPECT_FALSE(mask->ShowDateTime());
        EXPECT_FALSE(mask->IsOwned());
        // The offscreen screen has no panel: the task bar reads as on top, without size.
        EXPECT_EQ(static_cast<int>(mask->TaskBarPos()), static_cast<int>(TTaskBarPos::TBP_Top));
        EXPECT_EQ(mask->TaskBarHeight(), 0);
        EXPECT_FALSE(mask->TaskBarAutoHide());
    }
}

TEST_F(MaskTest, InitializeShowsOverTheWorkAreaAndTheEventsDriveTheTracker)
{
    TFormMask *mask = MakeMask();
    AddMenu(QSize(400, 300), 200);
    mask->Initialize(m_app);
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(mask->frameGeometry(), mask->screen()->availableGeometry());
    EXPECT_EQ(m_app->subscribers.GetSubscriberCount(), 1);

    // Sets the game's area. QRect counts both corners in, hence the one pixel taken off: a menu at
    // (200, 100) would give the corners (0, 0) and (199, 99), an area of 200 by 100 that stops
    // just short of the menu.
    m_app->Send(kaeStarted);
    // The game's area runs from the backdrop's corner to the menu's corner.
    EXPECT_EQ(mask->MouseClickRect(), QRect(QPoint(0, 0), m_menuWidget->pos() - QPoint(1, 1)));
    EXPECT_TRUE(mask->TimerMouseTracker.IsActive());
    // Three tracker ticks of 100 ms, each asking once for the work area. The list was empty
    // before, so a count of 3 also shows that neither Initialize nor the started event asks for
    // it.
    m_clock.Advance(300);
    EXPECT_EQ(m_app->workAreaFlags.size(), 3);

    // Finalize alone must stop the tracker; the subscription is checked only after the finalizing
    // event has gone out as well.
    mask->Finalize();
    EXPECT_TRUE(mask->Finalized());
    EXPECT_FALSE(mask->TimerMouseTracker.IsActive());
    m_app->Send(kaeFinalizing);
    EXPECT_EQ(m_app->subscribers.GetSubscriberCount(), 0);
}

TEST_F(MaskTest, SetInsideFollowsTheSeeThroughSwitch)
{
    // The first two fields are the arguments of SetInside, the last two the state expected after
    // it. The steps of a case run on one backdrop, so each starts from the state the previous one
    // left.
    struct Step
    {
        bool value;
        bool animate;
        int alpha;
        bool transparent;
    };
    struct Case
    {
        bool seeThrough;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // The built-in switches: always inside, the opacity never changes.
        {false, {{false, true, 248, false}, {true, true, 248, false}, {false, false, 248, false}}},
        // See-through on: out to 0 and back to 248, with and without fading; a repeated
        // value changes nothing.
        {true,
         {{true, true, 248, false},
          {false, true, 0, true},
          {false, true, 0, true},
          {true, true, 248, false},
          {false, false, 0, true},
          {true, false, 248, false}}},
    };
    for (const Case &c : cases) {
        TFormMask *mask = MakeMask();
        mask->Initialize(m_app);
        for (const Step &s : c.steps) {
            const int64_t before = m_clock.SleptMilliseconds();
            mask->SetInside(s.value, s.animate, c.seeThrough);
            EXPECT_EQ(mask->AlphaBlendValue(), s.alpha) << c.seeThrough << " " << s.value;
            EXPECT_EQ(mask->Transparent(), s.transparent) << c.seeThrough << " " << s.value;
            // With this flag Qt passes mouse input through to whatever lies below, so it has to
            // agree with Transparent at every step.
            EXPECT_EQ(mask->windowFlags().testFlag(Qt::WindowTransparentForInput), s.transparent);
            // Changing window flags in Qt can hide a widget until it is shown again, so a switch
            // of transparency must leave the window visible.
            EXPECT_TRUE(mask->isVisible());
            // A fade sleeps on the manual clock, so a change without animation must not move the
            // slept time at all.
            if (!s.animate) {
                EXPECT_EQ(m_clock.SleptMilliseconds(), before);
            }
        }
        DropMask();
    }
}

TEST_F(MaskTest, TheFadesTakeTheirDurationInFiveMillisecondSteps)
{
    TFormMask *mask = MakeMask();
    mask->Initialize(m_app);
    // A new backdrop counts as outside, and repeating a value changes nothing. Going inside first
    // makes the next call a real change that fades.
    mask->SetInside(true, true, true);
    int64_t before = m_clock.SleptMilliseconds();
    mask->SetInside(false, true, true);
    // Fading out and fading in have different lengths. At 5 ms a step, 500 ms are 100 steps out,
    // and the 800 ms below are 160 steps in.
    EXPECT_EQ(m_clock.SleptMilliseconds() - before, 500);
    before = m_clock.SleptMilliseconds();
    mask->SetInside(true, true, true);
    EXPECT_EQ(m_clock.SleptMilliseconds() - before, 800);
    // Already at 248: nothing to fade.
    mask->SetInside(false, false, true);
    // The unfaded step out left the opacity at 0. A value of 250, above the target of 248, must
    // neither cause a fade nor be pulled down to the target.
    mask->SetAlphaBlendValue(250);
    before = m_clock.SleptMilliseconds();
    mask->SetInside(true, true, true);
    EXPECT_EQ(m_clock.SleptMilliseconds(), before);
    EXPECT_EQ(mask->AlphaBlendValue(), 250);
}

TEST_F(MaskTest, TheMouseTrackerTestsThePointerAgainstTheWorkAreaWithTheSeeThroughFlag)
{
    TFormMask *mask = MakeMask();
    mask->Initialize(m_app);
    // Left, top, right and bottom, with the right and bottom edges outside the area: x = 500 below
    // is already out, while (499, 399) is the last point in.
    m_app->workArea = TRect{100, 100, 500, 400};
    mask->TrackMouse(QPoint(200, 200), true);
    EXPECT_FALSE(mask->Transparent());
    mask->TrackMouse(QPoint(500, 200), true);
    EXPECT_TRUE(mask->Transparent());
    EXPECT_EQ(mask->AlphaBlendValue(), 0);
    mask->TrackMouse(QPoint(499, 399), true);
    EXPECT_FALSE(mask->Transparent());
    EXPECT_EQ(mask->AlphaBlendValue(), 248);
    // The first two questions are asked while the backdrop is opaque, the third while it is
    // transparent, and only that one carries true.
    EXPECT_EQ(m_app->workAreaFlags, (QList<bool>{false, false, true}));
}

TEST_F(MaskTest, TheMenuIsCentredOnEveryPaintAndResize)
{
    TFormMask *mask = MakeMask();
    // The login frame is taller than the menu, so its height decides the vertical position: x =
    // (1000 - 600) / 2 = 200 and y = (700 - 500) / 2 = 100. The menu's own height would give y =
    // 200.
    AddMenu(QSize(600, 300), 500);
    mask->Initialize(m_app);
    // Initialize leaves the window filling the screen; the state is cleared so that the explicit
    // geometry takes effect.
    mask->setWindowState(Qt::WindowNoState);
    mask->setGeometry(10, 10, 1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(m_menuWidget->pos(), QPoint(200, 100));
    // Moved away by hand, so only the repaint can bring it back. repaint() paints at once, so no
    // events need processing in between.
    m_menuWidget->move(0, 0);
    mask->repaint();
    EXPECT_EQ(m_menuWidget->pos(), QPoint(200, 100));
    // The offscreen screen is 1024 pixels high: the small logo, at the top right.
    EXPECT_TRUE(mask->AdvPicLogoSmall->isVisible());
    EXPECT_FALSE(mask->advPicLogoNormal->isVisible());
    // The last pixel of a window 1000 wide is x = 999, because QRect's right edge is left + width
    // - 1.
    EXPECT_EQ(mask->AdvPicLogoSmall->geometry().topRight(), QPoint(999, 0));
}

TEST_F(MaskTest, PlacementAfterLogin)
{
    // The work area goes in; the other two are the normal bounds and the minimum size expected
    // from it.
    struct Case
    {
        QRect workArea;
        QRect normal;
        QSize minimum;
    };
    // The minimum is 1366 by 768, cut to the work area on each axis: 1280 by 1024 gives 1280 by
    // 768. The first row centres that size: (1920 - 1366) / 2 = 277 and (1080 - 768) / 2 = 156. In
    // the third row the height would do but the width is too small, so the whole work area stays.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(277, 156, 1366, 768), QSize(1366, 768)},
        {QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 768), QSize(1366, 768)},
        {QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024), QSize(1280, 768)},
        {QRect(0, 0, 1024, 700), QRect(0, 0, 1024, 700), QSize(1024, 700)},
    };
    for (const Case &c : cases) {
        TCommonGUIModule gui;
        gui.SetFormName(QStringLiteral("KESTRANE"));
        m_app->gui = &gui;
        TFormMask *mask = MakeMask();
        mask->Initialize(m_app);
        m_model->loggedIn = true;
        // The backdrop covers the work area, as it does from its start.
        mask->setWindowState(Qt::WindowNoState);
        mask->setGeometry(c.workArea);
        mask->RestorePlacement(c.workArea);
        EXPECT_EQ(mask->minimumSize(), c.minimum) << c.workArea.width();
        EXPECT_EQ(mask->normalGeometry().size(), c.normal.size()) << c.workArea.width();
        // A centred default where the work area is large enough; otherwise the backdrop keeps
        // its bounds instead of shrinking to its minimum size in the top left corner.
        EXPECT_EQ(mask->BoundsRect(), c.normal) << c.workArea.width();
        // Nothing was saved: the module's window state, maximized.
        EXPECT_TRUE(mask->isMaximized());
        DropMask();
        // Cleared after DropMask, so the module is there while the backdrop finalizes, and before
        // the local gui is destroyed, since m_app lives on.
        m_app->gui = nullptr;
    }
}

TEST_F(MaskTest, ASavedPlacementComesBackWithItsWindowStateAndOnlyForALoggedInModel)
{
    // The row belongs to user 4, the one the fixture's login reader reports. It is inserted once
    // for both passes, so the pass without a login must leave it as it is.
    m_database.Execute(QStringLiteral(
        "INSERT INTO UISetting (Name, Setting, Type, UserIdNumber) VALUES ('KESTRANE', "
        "'[KESTRANE_Kestrane_1280x1024]\r\nWindowState=wsNormal\r\nBoundsTop=40\r\nBoundsLeft=0\r\n"
        "BoundsWidth=1280\r\nBoundsHeight=800\r\nMonitorNum=0\r\n', 1, 4)"));
    for (const bool loggedIn : {false, true}) {
        TCommonGUIModule gui;
        gui.SetFormName(QStringLiteral("KESTRANE"));
        m_app->gui = &gui;
        TFormMask *mask = MakeMask();
        mask->Initialize(m_app);
        m_model->loggedIn = loggedIn;
        // The logged-in event is what triggers the restore; the model's own state decides whether
        // anything happens.
        m_app->Send(kaeLoggedIn);
        if (loggedIn) {
            EXPECT_EQ(mask->BoundsRect(), QRect(0, 40, 1280, 800));
            EXPECT_FALSE(mask->isMaximized());
            EXPECT_EQ(mask->geometry(), QRect(0, 40, 1280, 800));
        } else {
            // Empty bounds show that no placement was applied, and the window still fills the
            // available screen as Initialize left it.
            EXPECT_TRUE(mask->BoundsRect().isEmpty());
            EXPECT_EQ(mask->frameGeometry(), mask->screen()->availableGeometry());
        }
        DropMask();
        m_app->gui = nullptr;
    }
}

TEST_F(MaskTest, LoggingOutSavesOnlyAChangedPlacementOfALoggedInModel)
{
    struct Case
    {
        bool changed;
        bool loggedIn;
        bool saved;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const Case &c : cases) {
        // Any row found after the pass must then come from this pass.
        m_database.Execute(QStringLiteral("DELETE FROM UISetting"));
        TCommonGUIModule gui;
        gui.SetFormName(QStringLiteral("KESTRANE"));
        m_app->gui = &gui;
        TFormMask *mask = MakeMask();
        mask->Initialize(m_app);
        mask->setWindowState(Qt::WindowNoState);
        mask->setGeometry(20, 30, 900, 700);
        gui.ReadUpdateUi();
        // The module's bounds are what the window is compared with: the small rectangle differs
        // from the window's 900 by 700, while its own geometry counts as unchanged.
        gui.SetBounds(c.changed ? QRect(0, 0, 10, 10) : mask->geometry());
        // Matches the window state cleared above, so the bounds are the only possible difference.
        gui.SetWindowState(TWindowState::wsNormal);
        m_model->loggedIn = c.loggedIn;
        m_app->Send(kaeLoggingOut);
        const QStringList stored = m_database.Column(QStringLiteral("SELECT Name FROM UISetting"));
        EXPECT_EQ(!stored.isEmpty(), c.saved) << c.changed << " " << c.loggedIn;
        DropMask();
        m_app->gui = nullptr;
    }
}

TEST_F(MaskTest, AltDoubleClickInTheDateAreaTogglesTheClockWhichRepaintsEvery200Milliseconds)
{
    TFormMask *mask = MakeMask();
    mask->Initialize(m_app);
    mask->setWindowState(Qt::WindowNoState);
    mask->setGeometry(0, 0, 1280, 1000);
    QApplication::processEvents();
    struct Case
    {
        QPoint at;
        Qt::KeyboardModifiers modifiers;
        bool shown;
    };
    // The steps build on each other, starting with the clock hidden. Alt at (700, 920) shows it;
    // the next two miss the modifier or the area and change nothing; (1179, 943) hides it. One
    // pixel further right is outside, so it stays hidden, and (680, 910) on the left edge shows it
    // again. The last step must leave it shown, because the repaint checks below need the running
    // timer.
    const Case cases[] = {
        {QPoint(700, 920), Qt::AltModifier, true},     {QPoint(700, 920), Qt::NoModifier, true},
        {QPoint(100, 100), Qt::AltModifier, true},      {QPoint(1179, 943), Qt::AltModifier, false},
        {QPoint(1180, 943), Qt::AltModifier, false},    {QPoint(680, 910), Qt::AltModifier, true},
    };
    for (const Case &c : cases) {
        mask->FormDblClick(c.at, c.modifiers);
        EXPECT_EQ(mask->ShowDateTime(), c.shown) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(mask->TimeTimer.IsActive(), c.shown);
    }
    // Delivers pending paints before the recorder is installed, so it sees only those caused by
    // the timer.
    QApplication::processEvents();
    PaintRecorder recorder;
    mask->installEventFilter(&recorder);
    m_clock.Advance(200);
    QApplication::processEvents();
    // One rectangle, limited to the date area: a tick must not repaint the whole window.
    EXPECT_EQ(recorder.rects, (QList<QRect>{QRect(680, 880, 570, 60)}));
    recorder.rects.clear();
    // 199 ms after the last tick nothing may happen; the one further millisecond completes the
    // interval of 200.
    m_clock.Advance(199);
    QApplication::processEvents();
    EXPECT_TRUE(recorder.rects.isEmpty());
    m_clock.Advance(1);
    QApplication::processEvents();
    EXPECT_EQ(recorder.rects.size(), 1);
    mask->removeEventFilter(&recorder);
}

TEST_F(MaskTest, EveryClickGivesTheFocusToTheMenu)
{
    TFormMask *mask = MakeMask();
    mask->Initialize(m_app);
    // This form is neither a child of the backdrop nor given to the application fake, so its
    // object names are all that identifies it and its tiles.
    QWidget menuForm;
    menuForm.setObjectName(QStringLiteral("FormMenu"));
    auto *tiles = new QWidget(&menuForm);
    tiles->setObjectName(QStringLiteral("TileControlMenu"));
    tiles->setFocusPolicy(Qt::StrongFocus);
    auto *other = new QWidget(&menuForm);
    other->setFocusPolicy(Qt::StrongFocus);
    menuForm.show();
    QApplication::setActiveWindow(&menuForm);
    for (const bool dbl : {false, true}) {
        // Puts the focus elsewhere before each click, so that finding it on the tiles proves the
        // click moved it.
        other->setFocus();
        ASSERT_FALSE(tiles->hasFocus());
        const QPointF at(50, 50);
        QMouseEvent press(dbl ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, mask->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mask, &press);
        EXPECT_EQ(menuForm.focusWidget(), tiles) << dbl;
    }
}

TEST_F(MaskTest, ClosingLogsTheModelOutBeforeTheWindowClosesAndEndsTheProgram)
{
    TFormMask *mask = MakeMask();
    mask->Initialize(m_app);
    // Both flags start with the opposite of what is expected, so the test also fails if the logout
    // hook is not called.
    bool visibleAtLogout = false;
    bool terminatedAtLogout = true;
    m_model->onLogout = [&] {
        visibleAtLogout = mask->isVisible();
        terminatedAtLogout = m_app->calls.contains(QStringLiteral("Terminate"));
    };
    EXPECT_TRUE(mask->close());
    EXPECT_TRUE(visibleAtLogout);
    EXPECT_FALSE(terminatedAtLogout);
    EXPECT_FALSE(mask->isVisible());
    EXPECT_EQ(callLog, QStringList{QStringLiteral("Logout")});
    // Then the application is asked to end, as the exit tile asks it.
    EXPECT_EQ(m_app->calls.filter(QStringLiteral("Terminate")), QStringList{QStringLiteral("Terminate")});
}

TEST_F(MaskTest, TheMaximizeMessageOverTheMessageServerMaximizesWithoutActivatingOnlyWithTheSetting)
{
    TempDir runtime;
    // Set before the server starts, so that it works in the temporary directory and not in the
    // user's real runtime directory.
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    TProgramMessageServer::Start(QStringLiteral("Kestrane"));
    for (const bool setting : {false, true}) {
        m_database.Execute(QStringLiteral("DELETE FROM HotelSetup WHERE SearchKey = 'MaximizeKestranePostTerminate'"));
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES "
                                          "('MaximizeKestranePostTerminate', '%1')")
                               .arg(setting ? 1 : 0));
        THotelSetupTX::CacheClear(true);
        TFormMask *mask = MakeMask();
        mask->Initialize(m_app);
        // Starting minimized makes both outcomes visible: maximized with the setting, still
        // minimized without it.
        mask->showMinimized();
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        // Sent to this same process, where the server started above receives it. Sending succeeds
        // with either setting; only the effect on the window depends on it.
        const TProgramMessageResult sent = SendProgramMessage(QCoreApplication::applicationPid(),
                                                              TProgramMessageKind::pmkRegistered,
                                                              TFormMask::MaximizeMessageName().toUtf8());
        EXPECT_TRUE(sent.Ok()) << setting;
        EXPECT_EQ(mask->isMaximized(), setting);
        EXPECT_EQ(mask->isMinimized(), !setting);
        EXPECT_EQ(QApplication::activeWindow(), &other) << setting;
        DropMask();
    }
    TProgramMessageServer::Stop();
}

TEST_F(MaskTest, ActivationSetsTheInsideStateFromThePointerWithoutFading)
{
    struct Case
    {
        QPoint cursor;
        bool inside;
    };
    // With the built-in switches an outside pointer leaves the state as it was (outside).
    const Case cases[] = {{QPoint(200, 200), true}, {QPoint(99, 200), false}, {QPoint(499, 399), true}};
    // (99, 200) lies one pixel left of the area's left edge at 100, and (499, 399) is its last
    // point at the bottom right.
    for (const Case &c : cases) {
        TFormMask *mask = MakeMask();
        mask->Initialize(m_app);
        m_app->workArea = TRect{100, 100, 500, 400};
        // Drops anything recorded so far, so the list below holds only the question asked by the
        // activation.
        m_app->workAreaFlags.clear();
        QCursor::setPos(c.cursor);
        // Stops here if the platform did not move the pointer, since the checks below would then
        // mean nothing.
        ASSERT_EQ(QCursor::pos(), c.cursor);
        const int64_t slept = m_clock.SleptMilliseconds();
        m_app->Send(kaeActivated);
        EXPECT_EQ(mask->Inside(), c.inside) << c.cursor.x();
        EXPECT_FALSE(mask->Transparent());
        EXPECT_EQ(mask->AlphaBlendValue(), 248);
        EXPECT_EQ(m_app->workAreaFlags, QList<bool>{true});
        EXPECT_EQ(m_clock.SleptMilliseconds(), slept);
        DropMask();
    }
}

TEST_F(MaskTest, AResizeGivesTheFocusToTheMenuOnlyWhileAUserIsLoggedIn)
{
    TFormMask *mask = MakeMask();
    mask->Initialize(m_app);
    mask->setWindowState(Qt::WindowNoState);
    mask->setGeometry(0, 0, 1000, 700);
    QApplication::processEvents();
    QWidget menuForm;
    menuForm.setObjectName(QStringLiteral("FormMenu"));
    auto *tiles = new QWidget(&menuForm);
    tiles->setObjectName(QStringLiteral("TileControlMenu"));
    tiles->setFocusPolicy(Qt::StrongFocus);
    auto *other = new QWidget(&menuForm);
    other->setFocusPolicy(Qt::StrongFocus);
    menuForm.show();
    QApplication::setActiveWindow(&menuForm);
    FixedLoginState login;
    SetLoginState(&login);
    int width = 1000;
    for (const TLoginState state : {TLoginState::lsNotLoggedIn, TLoginState::lsLoggedIn}) {
        login.state = state;
        other->setFocus();
        ASSERT_EQ(menuForm.focusWidget(), other);
        // Qt sends no resize event for an unchanged size, so each pass needs a new width: 950,
        // then 900.
        width -= 50;
        mask->resize(width, 700);
        QApplication::processEvents();
        ASSERT_EQ(mask->width(), width);
        EXPECT_EQ(menuForm.focusWidget() == tiles, state == TLoginState::lsLoggedIn);
    }
    // The login state is a local object, so it is taken out before the test returns.
    SetLoginState(nullptr);
}

TEST_F(MaskTest, Look)
{
    // A fixed time format, together with the manual clock, keeps the drawn time the same on every
    // machine.
    TFormatSettings format = TFormatSettings::Invariant();
    format.ShortTimeFormat = QStringLiteral("hh:nn");
    TScopedFormatSettings scopedFormat(format);
    TFormMask *mask = MakeMask();
    // A menu of fixed size in plain colours, its login frame taller than it.
    AddMenu(QSize(640, 360), 420);
    for (QWidget *part : {m_menuWidget, m_loginWidget}) {
        QPalette colours = part->palette();
        colours.setColor(QPalette::Window, part == m_menuWidget ? QColor(0x2B, 0x57, 0x9A) : QColor(0x44, 0x44, 0x44));
        part->setPalette(colours);
        part->setAutoFillBackground(true);
    }
    // Narrower than the menu but taller, so both colours stay visible in the image.
    m_loginWidget->resize(280, 420);
    mask->Initialize(m_app);
    mask->setWindowState(Qt::WindowNoState);
    mask->setGeometry(0, 0, 1280, 1024);
    QApplication::processEvents();
    ASSERT_EQ(mask->size(), QSize(1280, 1024));
    // Turns the date display on so that the image includes it.
    mask->FormDblClick(QPoint(900, 950), Qt::AltModifier);
    ASSERT_TRUE(mask->ShowDateTime());
    EXPECT_MATCHES_REFERENCE(*mask, "FormMask");
}

namespace {

// Sends a key down or up to AWidget; whether the widget took it.
bool SendKey(QWidget *AWidget, QEvent::Type AType, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
{
    // A new event starts out accepted, and QWidget's default key handlers ignore it. If it is
    // still accepted after sending, the widget kept the key.
    QKeyEvent key(AType, AKey, AModifiers);
    QApplication::sendEvent(AWidget, &key);
    return key.isAccepted();
}

} // namespace

TEST_F(MaskTest, AltDoubleClickInTheGameAreaStartsTheGameAndEscapeStopsIt)
{
    TempDir dir;
    // Set before the high score is written, so that writing and reading both use the file in the
    // temporary directory.
    ScopedEnv registryFile("ORVANTA_REGISTRY", QFile::encodeName(dir.filePath(QStringLiteral("registry.ini"))));
    WriteEggHighScore(300);
    TFormMask *mask = MakeMask();
    AddMenu(QSize(400, 300), 200);
    mask->Initialize(m_app);
    mask->setWindowState(Qt::WindowNoState);
    mask->setGeometry(0, 0, 1280, 1024);
    QApplication::processEvents();
    // The click area is set by this event, so it has to come before MouseClickRect is read.
    m_app->Send(kaeStarted);
    const QRect area = mask->MouseClickRect();
    ASSERT_TRUE(area.contains(QPoint(10, 10)));
    // The menu as the tile menu names it, so that a click would focus its tiles.
    m_menuWidget->setObjectName(QStringLiteral("FormMenu"));
    auto *tiles = new QWidget(m_menuWidget);
    tiles->setObjectName(QStringLiteral("TileControlMenu"));
    tiles->setFocusPolicy(Qt::StrongFocus);
    tiles->show();
    QApplication::setActiveWindow(mask);
    EXPECT_FALSE(mask->PanelEgg->isVisible());
    EXPECT_EQ(mask->TimerEgg.Interval(), 50);
    EXPECT_EQ(mask->ColorTimer.Interval(), 25);
    EXPECT_EQ(mask->TimerEggStart.Interval(), 1000);
    EXPECT_EQ(mask->TimerEggHide.Interval(), 5000);

    // Without Alt, or with Alt outside the area, no game.
    mask->FormDblClick(QPoint(10, 10), Qt::NoModifier);
    // bottomRight() is the last pixel inside a QRect, so one step further on both axes is the
    // nearest point diagonally outside.
    mask->FormDblClick(area.bottomRight() + QPoint(1, 1), Qt::AltModifier);
    EXPECT_FALSE(mask->PartyLikeIts1979());

    const int64_t slept = m_clock.SleptMilliseconds();
    mask->FormDblClick(QPoint(10, 10), Qt::AltModifier);
    ASSERT_TRUE(mask->PartyLikeIts1979());
    EXPECT_EQ(m_clock.SleptMilliseconds() - slept, 400); // the panel slid in
    EXPECT_EQ(mask->AlphaBlendValue(), 255);
    EXPECT_TRUE(mask->PanelEgg->isVisible());
    EXPECT_EQ(mask->PanelEgg->geometry(), QRect(0, 0, 1280, 1024));
    EXPECT_EQ(mask->PaintBoxEgg->size(), QSize(1280, 1024));
    EXPECT_EQ(mask->Egg().FieldSize, QSize(1280, 1024));
    // The value written to the registry file at the start of the test, so starting the game reads
    // it back.
    EXPECT_EQ(mask->Egg().HighScore, 300);
    EXPECT_TRUE(mask->TimerEgg.IsActive());
    EXPECT_TRUE(mask->ColorTimer.IsActive());
    EXPECT_TRUE(mask->TimerEggStart.IsActive());
    // The hide timer belongs to the end of the game and must not run while it is being played.
    EXPECT_FALSE(mask->TimerEggHide.IsActive());
    EXPECT_EQ(mask->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(m_menuWidget->isVisible());
    EXPECT_FALSE(m_loginWidget->isVisible());
    EXPECT_TRUE(mask->hasFocus());
    {
        // A plain click, and a resize while a user is logged in, leave the focus with the game
        // (outside the game both give it to the menu's tiles).
        FixedLoginState login;
        login.state = TLoginState::lsLoggedIn;
        SetLoginState(&login);
        // Declared after login, so it runs first at the end of the block and removes the pointer
        // before the object is gone.
        const auto restoreLogin = qScopeGuard([] { SetLoginState(nullptr); });
        const QPointF at(600, 600);
        QMouseEvent press(QEvent::MouseButtonPress, at, mask->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(mask, &press);
        EXPECT_TRUE(mask->hasFocus());
        EXPECT_EQ(mask->focusWidget(), mask);
        // The panel is aligned to the top: it takes the backdrop's width.
        mask->resize(1200, 1024);
        QApplication::processEvents();
        EXPECT_EQ(mask->PanelEgg->width(), 1200);
        EXPECT_TRUE(mask->hasFocus());
        EXPECT_EQ(mask->focusWidget(), mask);
    }

    // The countdown, a second at a time, ended at once by Space.
    m_clock.Advance(2000);
    EXPECT_EQ(mask->Egg().Countdown, 3);
    EXPECT_TRUE(SendKey(mask, QEvent::KeyPress, Qt::Key_Space));
    EXPECT_EQ(mask->Egg().Countdown, 0);
    // The arrows and Tab are the game's.
    EXPECT_TRUE(SendKey(mask, QEvent::KeyPress, Qt::Key_Left));
    EXPECT_TRUE(mask->Egg().KeyLeft);
    EXPECT_TRUE(SendKey(mask, QEvent::KeyRelease, Qt::Key_Left));
    EXPECT_FALSE(mask->Egg().KeyLeft);
    EXPECT_TRUE(SendKey(mask, QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier));
    EXPECT_TRUE(mask->Egg().Shield);
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::NoModifier);
    // Cleared first, so that being accepted afterwards can only come from the backdrop. Accepting
    // a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of using it as
    // a shortcut.
    shortcut.ignore();
    QApplication::sendEvent(mask, &shortcut);
    EXPECT_TRUE(shortcut.isAccepted());
    // Gives Tab somewhere to go: without a second focusable widget the focus would stay put even
    // if the game did not take the key.
    auto *focusable = new QWidget(mask);
    focusable->setFocusPolicy(Qt::StrongFocus);
    focusable->show();
    ASSERT_TRUE(mask->hasFocus());
    EXPECT_TRUE(SendKey(mask, QEvent::KeyPress, Qt::Key_Tab));
    EXPECT_TRUE(mask->hasFocus());
    m_clock.Advance(500); // ten frames
    EXPECT_TRUE(mask->Egg().Ship);

    // Set by hand in place of playing; stopping the game must store this high score, which is read
    // back below.
    mask->Egg().Score = 750;
    mask->Egg().HighScore = 750;
    const int64_t beforeStop = m_clock.SleptMilliseconds();
    EXPECT_TRUE(SendKey(mask, QEvent::KeyPress, Qt::Key_Escape));
    EXPECT_FALSE(mask->PartyLikeIts1979());
    EXPECT_EQ(m_clock.SleptMilliseconds() - beforeStop, 400); // the panel slid out
    // The release arrives when the game has already stopped and must still be taken by the
    // backdrop.
    EXPECT_TRUE(SendKey(mask, QEvent::KeyRelease, Qt::Key_Escape));
    // Stopping sets 225, not the 248 the backdrop had before the game.
    EXPECT_EQ(mask->AlphaBlendValue(), 225);
    EXPECT_FALSE(mask->PanelEgg->isVisible());
    for (const TClockTimer *timer : {&mask->TimerEgg, &mask->ColorTimer, &mask->TimerEggStart, &mask->TimerEggHide})
        EXPECT_FALSE(timer->IsActive());
    EXPECT_EQ(mask->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(mask->Egg().Sprites.count, 0);
    EXPECT_TRUE(m_menuWidget->isVisible());
    EXPECT_TRUE(m_loginWidget->isVisible());
    EXPECT_EQ(ReadEggHighScore(), 750);

    // Outside the game Escape is taken too, and starts nothing.
    EXPECT_TRUE(SendKey(mask, QEvent::KeyPress, Qt::Key_Escape));
    EXPECT_TRUE(SendKey(mask, QEvent::KeyRelease, Qt::Key_Escape));
    EXPECT_FALSE(mask->PartyLikeIts1979());
    EXPECT_EQ(mask->AlphaBlendValue(), 225);
}

TEST_F(MaskTest, TheGameStopsFiveSecondsAfterItIsOver)
{
    TempDir dir;
    ScopedEnv registryFile("ORVANTA_REGISTRY", QFile::encodeName(dir.filePath(QStringLiteral("registry.ini"))));
    TFormMask *mask = MakeMask();
    AddMenu(QSize(400, 300), 200);
    mask->Initialize(m_app);
    // A fixed seed makes the random part of the game the same in each run.
    mask->EggRandom().SetSeed(1979);
    // Starts the game directly, so this test needs neither the started event nor a double click.
    mask->DoSurprise();
    TEggGame &game = mask->Egg();
    // With the countdown at zero the next frame already plays, and with a single life the first
    // hit ends the game.
    game.Countdown = 0;
    game.Lives = 1;
    auto *meteor = new TMeteor(&game.Sprites, 3, 3);
    // Placed exactly on the ship, so the two collide in the next frame.
    meteor->origin = game.Ship->origin;
    game.Sprites.Add(meteor);
    // One frame of the game timer, whose interval is 50 ms.
    m_clock.Advance(50);
    ASSERT_TRUE(game.GameOver);
    EXPECT_TRUE(mask->TimerEggHide.IsActive());
    EXPECT_TRUE(mask->PartyLikeIts1979());
    // The hide timer runs for 5000 ms from the end of the game: after 4999 the game still shows,
    // and the last millisecond stops it.
    m_clock.Advance(4999);
    EXPECT_TRUE(mask->PartyLikeIts1979());
    m_clock.Advance(1);
    EXPECT_FALSE(mask->PartyLikeIts1979());
    EXPECT_EQ(mask->AlphaBlendValue(), 225);
    EXPECT_TRUE(m_menuWidget->isVisible());
    // The registry file starts out empty and nothing was scored, so the high score reads as 0.
    EXPECT_EQ(ReadEggHighScore(), 0);
}
