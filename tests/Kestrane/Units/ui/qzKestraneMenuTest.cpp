/*
 * Drives the tile menu with fake application and model objects and checks what its subscriber
 * receives and what its tiles show. The fixture builds the menu as a child of a backdrop widget
 * and subscribes a recorder; keys and clicks then come back as pairs of item code and tag.
 * Application events sent through the fake switch the menu between its logged-out, logged-in and
 * service states. Tests that call Initialize unsubscribe the recorder, call Finalize and set a
 * flag, so that the fixture does not unsubscribe again. Timed behaviour runs on a manual clock,
 * and static hooks that a test replaces are put back.
 */
#include "Kestrane/Units/ui/qzKestraneLogin.h"
#include "Kestrane/Units/ui/qzKestraneMenu.h"
#include "Kestrane/Units/ui/Units.h"

#include "business/HotelSetupTX.h"
#include "services/HotelSetupMX.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/FontTable.h"
#include "tests/Kestrane/Units/KestraneFakes.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One notification as the subscriber got it. The defaulted comparison lets whole vectors be
// compared in one check, so order and number of items count as well.
struct SentItem
{
    int Item;
    int Tag;
    friend bool operator==(const SentItem &, const SentItem &) = default;
};

// Records the menu's items; OnItem may raise, OnKey may change the key.
class RecordingSubscriber : public FakeCounted, public IKestraneMenuNotification
{
public:
    void OnMenuEvent(IKestraneViewMenu *, uint8_t AEvent) override { events.push_back(AEvent); }
    void OnMenuItem(IKestraneViewMenu *, uint8_t AItem, int ATag) override
    {
        // Recorded before the callback runs, so an item whose handler throws is in the list too.
        // The reconnect test depends on this when it expects the same item twice.
        items.push_back({AItem, ATag});
        if (onItem)
            onItem(AItem, ATag);
    }
    // The key comes by reference; a callback that sets it to 0 takes the key away from the menu.
    void OnMenuKey(IKestraneViewMenu *, uint16_t &AKey, TShiftState) override
    {
        if (onKey)
            onKey(AKey);
    }
    std::vector<SentItem> items;
    std::vector<int> events;
    std::function<void(int, int)> onItem;
    std::function<void(uint16_t &)> onKey;
};


// Sends a full left click straight to the widget. The button that caused the event is the left one
// both times, but on release the set of buttons still held is already empty, as Qt reports it for
// a real mouse.
void Click(QWidget &AWidget, QPoint APoint)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(APoint), AWidget.mapToGlobal(QPointF(APoint)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&AWidget, &event);
    }
}

// Stands in for the real keyboard state. The menu asks through a static function pointer, so the
// value has to be reachable from a plain function.
Qt::KeyboardModifiers heldModifiers;
Qt::KeyboardModifiers HeldModifiers()
{
    return heldModifiers;
}

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared for each test, since the variable keeps what the previous test left in it.
        heldModifiers = {};
        TFormMenu::KeyboardModifiers = &HeldModifiers;
        backdrop = std::make_unique<QWidget>();
        menu = new TFormMenu(nullptr, backdrop.get());
        subscriber = new RecordingSubscriber;
        // This counted reference keeps the recorder alive after the menu has dropped its own, so
        // tests may still read the raw pointer after Unsubscribe.
        keepSubscriber = subscriber;
        menu->Subscribe(subscriber);
        backdrop->resize(1200, 700);
        backdrop->show();
    }
    void TearDown() override
    {
        // The recorder has to leave before the backdrop deletes the menu, because a menu released
        // with a subscriber left reports a failed assertion. Tests that finalized the menu
        // themselves skip this step.
        if (!finalized)
            menu->Unsubscribe(subscriber);
        backdrop.reset();
        // The pointer is static, so without this line later menus in the same process would go on
        // reading the test's variable.
        TFormMenu::KeyboardModifiers = &QGuiApplication::queryKeyboardModifiers;
    }

    // The mask holds one bit per item code, bit n for code n; 0x1FFFF sets bits 0 to 16.
    void EnableAll() { menu->SetItemsEnabled(0x1FFFF, true); }

    // Delivers the key press at once, without the event queue, so its effects can be checked on
    // the next line. Without a target the menu itself gets it; with one, the press starts at that
    // field as if typed there.
    bool Key(int AQtKey, Qt::KeyboardModifiers AModifiers = {}, QWidget *ATarget = nullptr)
    {
        QKeyEvent event(QEvent::KeyPress, AQtKey, AModifiers);
        QCoreApplication::sendEvent(ATarget ? ATarget : menu, &event);
        return event.isAccepted();
    }

    void WalkMenuStates(const std::function<void(const char *)> &AAt);

    // Owns the menu through Qt's parent relation, which is why the menu below is a raw pointer
    // that nobody deletes.
    std::unique_ptr<QWidget> backdrop;
    TFormMenu *menu = nullptr;
    RecordingSubscriber *subscriber = nullptr;
    IntfPtr<IKestraneMenuNotification> keepSubscriber;
    bool finalized = false;
};

TEST_F(MenuTest, IsAChildWidgetOfTheBackdrop)
{
    EXPECT_FALSE(menu->isWindow());
    EXPECT_EQ(menu->parentWidget(), backdrop.get());
    EXPECT_EQ(menu->objectName(), QStringLiteral("FormMenu"));
    // A tile control without focus lets a click on a tile leave the input focus where it was.
    EXPECT_EQ(menu->TileControlMenu->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(menu->ActivityIndicator->isVisible());
}

TEST_F(MenuTest, ItemsDisabledAfterConstruction)
{
    for (int code = 0; code < KestraneMenuItemCount; ++code) {
        // Bit n of the constant belongs to item code n. Codes without a tile are passed over, as
        // they have no enabled state of their own to compare.
        const bool disabled = (TFormMenu::InitiallyDisabledItems >> code) & 1;
        if (menu->ItemTile(uint8_t(code)) == nullptr)
            continue;
        EXPECT_EQ(menu->GetItemEnabled(uint8_t(code)), !disabled) << code;
    }
    EXPECT_TRUE(menu->GetItemEnabled(kmiExit));
    EXPECT_TRUE(menu->GetItemEnabled(kmiCustomRun));
    EXPECT_FALSE(menu->GetItemEnabled(kmiClockNoTile));
    EXPECT_FALSE(menu->ServiceGroupVisible());
}

TEST_F(MenuTest, FunctionKeys)
{
    EnableAll();
    menu->SetItemEnabled(kmiCashier, false);
    struct Case
    {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        std::vector<SentItem> Expected;
    };
    // F2 to F9 stand for item codes 6 to 13, F10 and F11 for code 5 with the custom tile's index
    // as tag. Alt+F4 sends code 0, also with Ctrl held, while Shift or Ctrl alone makes the key do
    // nothing. F3 would be code 7, but the cashier tile was disabled above.
    const Case cases[] = {
        {Qt::Key_F2, {}, {{6, 0}}},
        {Qt::Key_F4, {}, {{8, 0}}},
        {Qt::Key_F5, {}, {{9, 0}}},
        {Qt::Key_F9, {}, {{13, 0}}},
        {Qt::Key_F4, Qt::AltModifier, {{0, 0}}},
        {Qt::Key_F4, Qt::AltModifier | Qt::ControlModifier, {{0, 0}}},
        {Qt::Key_F4, Qt::ShiftModifier, {}},
        {Qt::Key_F2, Qt::ControlModifier, {}},
        {Qt::Key_F3, {}, {}}, // its tile is disabled
        {Qt::Key_F10, {}, {{5, 0}}},
        {Qt::Key_F11, {}, {{5, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.Key | c.Modifiers).toString().toStdString());
        subscriber->items.clear();
        Key(c.Key, c.Modifiers);
        EXPECT_EQ(subscriber->items, c.Expected);
    }
    // Goes through the whole row of keys with the same sum: F9 lies 7 above F2, and 7 + 6 = 13.
    for (int key = Qt::Key_F2; key <= Qt::Key_F9; ++key) {
        if (key == Qt::Key_F3)
            continue;
        subscriber->items.clear();
        Key(key);
        EXPECT_EQ(subscriber->items, (std::vector<SentItem>{{int(key - Qt::Key_F2 + 6), 0}}));
    }

    // Hiding custom tile 0 also switches off its key, although the custom items as a group are
    // still enabled.
    menu->SetCustomItem(0, QStringLiteral("Editor"), false, QImage());
    subscriber->items.clear();
    Key(Qt::Key_F10);
    EXPECT_TRUE(subscriber->items.empty());

    // The subscriber sees the key before the menu acts on it, so a key set to 0 sends no item.
    subscriber->onKey = [](uint16_t &AKey) { AKey = 0; };
    Key(Qt::Key_F2);
    EXPECT_TRUE(subscriber->items.empty());
}

TEST_F(MenuTest, FunctionKeysDoNothingBeforeTheProgramTilesAreEnabled)
{
    Key(Qt::Key_F8);
    EXPECT_TRUE(subscriber->items.empty());
}

TEST_F(MenuTest, DeleteEmptiesTheFocusedEdit)
{
    auto *edit = new QLineEdit(menu);
    edit->setText(QStringLiteral("1234"));
    edit->show();
    // Qt names a focus widget only within the active window; without this call the assertion below
    // would fail.
    QApplication::setActiveWindow(backdrop.get());
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // A line edit on its own deletes only the character behind the cursor, and setText leaves the
    // cursor at the end. An empty field therefore shows that the menu handled the key.
    Key(Qt::Key_Delete, {}, edit);
    EXPECT_TRUE(edit->text().isEmpty());

    // A function key typed into a field of the menu reaches the menu once.
    EnableAll();
    // A key that a field ignores travels on to its parent, so the menu could meet the same press
    // at the field and again on itself. The counter would then read 2.
    int keys = 0;
    subscriber->onKey = [&](uint16_t &) { ++keys; };
    Key(Qt::Key_F2, {}, edit);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(subscriber->items, (std::vector<SentItem>{{kmiBooking, 0}}));
}

TEST_F(MenuTest, AltClick)
{
    EnableAll();
    heldModifiers = Qt::AltModifier;
    struct Case
    {
        TTileItem *Tile;
        std::vector<SentItem> Expected;
    };
    // With Alt held, the exit tile and a custom tile send code 15 in place of their own, with tag
    // 0 for exit and the tile's index for a custom one. A program tile sends nothing at all, not
    // even its normal item.
    const Case cases[] = {
        {menu->TileControlItemExit, {{15, 0}}},
        {menu->TileControlItemModuleBooking, {}},
        {menu->TileControlItemCustom[1], {{15, 1}}},
    };
    for (const Case &c : cases) {
        subscriber->items.clear();
        c.Tile->OnClick(c.Tile);
        EXPECT_EQ(subscriber->items, c.Expected);
    }
}

TEST_F(MenuTest, CustomTileIsDisabledWhileItsItemIsHandled)
{
    TTileItem *custom = menu->TileControlItemCustom[1];
    bool enabledMeanwhile = true;
    // The state has to be read inside the callback, because the tile is enabled again by the time
    // OnClick returns.
    subscriber->onItem = [&](int, int) { enabledMeanwhile = custom->Enabled(); };
    custom->OnClick(custom);
    EXPECT_EQ(subscriber->items, (std::vector<SentItem>{{5, 1}}));
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(custom->Enabled());
}

// Adds the reconnect to the list of recorded calls, so a test can count it.
class ReconnectApplication : public FakeApplication
{
public:
    void Reconnect() override { calls << QStringLiteral("Reconnect"); }
};

TEST_F(MenuTest, ItemThatRaisesIsSentAgainAfterAReconnect)
{
    IntfPtr<ReconnectApplication> application(new ReconnectApplication);
    menu->Initialize(application.get());
    EnableAll();
    TTileItem *tile = menu->TileControlItemModuleReports;

    // Counts down the calls that are to fail. With 1 the first call throws and the repeat
    // succeeds, so the item arrives twice around a single Reconnect and the click ends without an
    // exception.
    int failures = 1;
    bool indicatorShown = false;
    subscriber->onItem = [&](int, int) {
        // Noted while the item is being handled, since the indicator is hidden again after the
        // click.
        indicatorShown = menu->ActivityIndicator->isVisible();
        if (failures-- > 0)
            throw std::runtime_error("connection lost");
    };
    tile->OnClick(tile);
    EXPECT_EQ(subscriber->items, (std::vector<SentItem>{{11, 0}, {11, 0}}));
    EXPECT_EQ(application->calls.count(QStringLiteral("Reconnect")), 1);
    EXPECT_TRUE(indicatorShown);
    EXPECT_FALSE(menu->ActivityIndicator->isVisible());

    // Now the repeat fails as well. The menu tries no third time: the second exception reaches the
    // caller, and the indicator has to be hidden on that path too.
    failures = 2;
    subscriber->items.clear();
    EXPECT_THROW(tile->OnClick(tile), std::runtime_error);
    EXPECT_EQ(subscriber->items.size(), 2u);
    EXPECT_FALSE(menu->ActivityIndicator->isVisible());
    // Unsubscribing comes first, because Finalize reports subscribers that are still there.
    menu->Unsubscribe(subscriber);
    menu->Finalize();
    finalized = true;
}

TEST_F(MenuTest, ServiceTileSendsItsTag)
{
    menu->SetServiceGroupVisible(true);
    // Tiles of the service group share code 14 and are told apart by the tag, which here equals
    // the position in the group.
    TTileItem *tile = menu->TileControlGroupService->Item(6);
    tile->OnClick(tile);
    EXPECT_EQ(subscriber->items, (std::vector<SentItem>{{14, 6}}));
}

TEST_F(MenuTest, CustomItems)
{
    struct Case
    {
        int Visible; // custom tiles 0 .. Visible-1 shown
        bool Keyboard;
        TTileItemSize Size;
    };
    // The keyboard tile gives way once four custom tiles are shown. The size depends on how many
    // tiles share the place: the keyboard tile alone is regular, and with one custom tile beside
    // it both turn small. Four custom tiles without the keyboard are small too.
    const Case cases[] = {
        {0, true, TTileItemSize::tisRegular},
        {1, true, TTileItemSize::tisSmall},
        {2, true, TTileItemSize::tisSmall},
        {3, true, TTileItemSize::tisSmall},
        {4, false, TTileItemSize::tisSmall},
    };
    menu->SetItemEnabled(kmiKeyboard, true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Visible);
        // Index -1 hides the custom tiles, so a row does not inherit what the one before it
        // showed.
        menu->SetCustomItem(-1, QString(), false, QImage());
        for (int i = 0; i < 4; ++i)
            menu->SetCustomItem(i, QStringLiteral("Program %1").arg(i), i < c.Visible, QImage());
        EXPECT_EQ(menu->TileControlItemKeyboard->Visible(), c.Keyboard);
        EXPECT_EQ(menu->TileControlItemKeyboard->Size(), c.Size);
        EXPECT_EQ(menu->TileControlItemCustom[0]->Size(), c.Size);
        EXPECT_EQ(menu->TileControlItemCustom[0]->Text1().Caption, QStringLiteral("Program 0"));
    }
    // With the keyboard tile hidden, one custom tile alone is drawn at the regular size.
    menu->SetCustomItem(-1, QString(), false, QImage());
    menu->SetItemEnabled(kmiKeyboard, false);
    menu->SetCustomItem(2, QStringLiteral("One"), true, QImage());
    EXPECT_EQ(menu->TileControlItemCustom[2]->Size(), TTileItemSize::tisRegular);

    // An index outside the four tiles hides them all, even though the call asks for visible. Tile
    // 1 is shown first in each round, so there is something to hide.
    for (int index : {-1, 7}) {
        menu->SetCustomItem(1, QStringLiteral("Two"), true, QImage());
        menu->SetCustomItem(index, QString(), true, QImage());
        for (TTileItem *item : menu->TileControlItemCustom)
            EXPECT_FALSE(item->Visible()) << index;
    }
}

TEST_F(MenuTest, CheckedEnabledAndRects)
{
    // The two clock codes start out opposite: the one without a tile reads as checked, the one
    // with a tile does not. Checking kmiClock also changes the caption of the tile, which names
    // the action that comes next.
    EXPECT_TRUE(menu->GetItemChecked(kmiClockNoTile));
    EXPECT_FALSE(menu->GetItemChecked(kmiClock));
    menu->SetItemChecked(kmiClock, true);
    EXPECT_TRUE(menu->GetItemChecked(kmiClock));
    EXPECT_EQ(menu->TileControlItemCheckIn->Text1().Caption, QStringLiteral("Logout"));
    menu->SetItemChecked(kmiClock, false);
    EXPECT_EQ(menu->TileControlItemCheckIn->Text1().Caption, QStringLiteral("Login"));

    menu->SetItemEnabled(kmiKeyboard, false);
    EXPECT_FALSE(menu->TileControlItemKeyboard->Visible());
    menu->SetItemEnabled(kmiKeyboard, true);
    EXPECT_TRUE(menu->TileControlItemKeyboard->Visible());
    // One code governs all the custom tiles together.
    menu->SetItemEnabled(kmiCustomRun, false);
    for (TTileItem *item : menu->TileControlItemCustom)
        EXPECT_FALSE(item->Enabled());
    EXPECT_FALSE(menu->GetItemEnabled(kmiCustomRun));

    // Bits outside the mask leave their items alone, so the cashier stays disabled although the
    // call enables. Bit 20 has no item here and is passed over.
    menu->SetItemsEnabled((1u << kmiBooking) | (1u << kmiMail) | (1u << 20), true);
    EXPECT_TRUE(menu->GetItemEnabled(kmiBooking));
    EXPECT_TRUE(menu->GetItemEnabled(kmiMail));
    EXPECT_FALSE(menu->GetItemEnabled(kmiCashier));

    TRect rect;
    // An item without a tile yields a rectangle of zeros.
    menu->GetItemRect(kmiClockNoTile, rect);
    EXPECT_EQ(rect, TRect{});
    menu->GetItemRect(kmiExit, rect);
    const QRect bounds = menu->TileControlMenu->GetItemRect(menu->TileControlItemExit);
    const QPoint topLeft = menu->TileControlMenu->mapTo(menu, bounds.topLeft());
    // The right and bottom of a TRect lie one past the last pixel, so they are left plus width and
    // top plus height. QRect::right() would come out one smaller.
    EXPECT_EQ(rect, TRect(topLeft.x(), topLeft.y(), topLeft.x() + bounds.width(), topLeft.y() + bounds.height()));
    EXPECT_FALSE(bounds.isEmpty());
}

TEST_F(MenuTest, ServiceGroupChangesTheWidthByItsOwn)
{
    const int narrow = menu->TileControlMenu->width();
    menu->SetServiceGroupVisible(true);
    const int wide = menu->TileControlMenu->width();
    const QRect group = menu->TileControlMenu->Layout().Groups[2];
    // Showing the group adds its own width and one gap between groups.
    EXPECT_EQ(wide - narrow, group.width() + menu->TileControlMenu->GroupIndent());
    // Asking for a visible group again must not add the width a second time.
    menu->SetServiceGroupVisible(true);
    EXPECT_EQ(menu->TileControlMenu->width(), wide);
    // QRect::right() is the last pixel inside, hence the + 1: the menu ends exactly where the tile
    // control does.
    EXPECT_EQ(menu->width(), menu->TileControlMenu->geometry().right() + 1);
    menu->SetServiceGroupVisible(false);
    EXPECT_EQ(menu->TileControlMenu->width(), narrow);
    EXPECT_EQ(menu->width(), menu->TileControlMenu->geometry().right() + 1);
    EXPECT_EQ(menu->height(), TFormMenu::MaxFormHeight);
}

TEST_F(MenuTest, ApplicationEvents)
{
    IntfPtr<FakeApplication> application(new FakeApplication);
    menu->Initialize(application.get());
    // Hidden first, so that the started event has something to change.
    menu->hide();
    application->Send(kaeStarted);
    EXPECT_TRUE(menu->isVisible());
    application->Send(kaeClockedIn);
    EXPECT_TRUE(menu->GetItemChecked(kmiClock));
    application->Send(kaeClockedOut);
    EXPECT_FALSE(menu->GetItemChecked(kmiClock));

    // Without a service login (here: no model) event 7 shows no service group.
    menu->ImageCollectionContact = {QImage(4, 4, QImage::Format_RGB32), QImage(4, 4, QImage::Format_RGB32)};
    application->Send(kaeLoggedIn);
    EXPECT_FALSE(menu->ServiceGroupVisible());
    EXPECT_EQ(menu->TileControlItemContact->Frames().size(), 2u);
    // Painting must be switched on again after the event; a menu left with updates off would no
    // longer redraw.
    EXPECT_TRUE(menu->updatesEnabled());
    // Shown by hand here, to prove that logout hides the group whoever had made it visible.
    menu->SetServiceGroupVisible(true);
    application->Send(kaeLoggedOut);
    EXPECT_FALSE(menu->ServiceGroupVisible());
    EXPECT_TRUE(menu->TileControlItemContact->Frames().empty());

    menu->Unsubscribe(subscriber);
    menu->Finalize();
    finalized = true;
    // Finalize also has to take the menu off the application's list, or later events would reach a
    // menu that is gone.
    EXPECT_EQ(application->subscribers.GetSubscriberCount(), 0);
}

TEST_F(MenuTest, ServiceLoginShowsTheServiceGroupAndTheGallery)
{
    IntfPtr<FakeApplication> application(new FakeApplication);
    IntfPtr<FakeModel> model(new FakeModel);
    application->model = model;
    menu->Initialize(application.get());
    menu->ImageCollectionContact = {QImage(4, 4, QImage::Format_RGB32)};

    // Only the group depends on the master flag, while the gallery appears for both kinds of
    // login. The second round runs on the same menu, so it also shows that nothing of the service
    // login remains.
    for (bool master : {true, false}) {
        SCOPED_TRACE(master);
        model->master = master;
        application->Send(kaeLoggedIn);
        EXPECT_EQ(menu->ServiceGroupVisible(), master);
        EXPECT_EQ(menu->TileControlItemContact->Frames().size(), 1u);
        application->Send(kaeLoggedOut);
        EXPECT_FALSE(menu->ServiceGroupVisible());
        EXPECT_TRUE(menu->TileControlItemContact->Frames().empty());
    }
    menu->Unsubscribe(subscriber);
    menu->Finalize();
    finalized = true;
}

TEST_F(MenuTest, ContactTileIsFilledOnTheFirstPaintAfterEveryLogoutAndEveryTwoMinutes)
{
    TempDir dir;
    const QString file = dir.writePrivateFile(QStringLiteral("deployment.ini"),
                                              "[Deployment]\nContactHotline=111\nContactHotlineRegion2=222\n");
    // The hotlines are read from this file. Region 2 has an entry of its own, and region 1 uses
    // the plain one.
    ScopedEnv env("ORVANTA_DEPLOYMENT_FILE", file.toLocal8Bit());
    TManualClock clock;
    // From here on the menu's timer moves only when the test advances the clock, so two minutes
    // pass at once and to the millisecond.
    TScopedClock scoped(clock);
    IntfPtr<FakeApplication> application(new FakeApplication);
    IntfPtr<FakeModel> model(new FakeModel);
    model->region = 2;
    application->model = model;
    // The start's order: the backdrop shows the menu before the menu's own Initialize runs.
    menu->hide();
    menu->show();
    // The menu is already painted but has no application yet, so there is nothing to fill the tile
    // with. Initialize has to make up for that first showing.
    EXPECT_EQ(menu->TileControlItemContact->Text1().Caption, QString());
    menu->Initialize(application.get());
    EXPECT_EQ(menu->TileControlItemContact->Text1().Caption, QStringLiteral("After hours hotline:     222"));
    EXPECT_EQ(model->pictures, 1);
    // The fake's pictures differ in width: 11 for the first request, 12 for the second, 13 for the
    // third. The width thus tells which picture the tile holds.
    EXPECT_EQ(menu->TileControlItemContact->Glyph().width(), 11);

    // A login gives the tile the gallery; a logout shows the contact state again.
    menu->ImageCollectionContact = {QImage(4, 4, QImage::Format_RGB32)};
    application->Send(kaeLoggedIn);
    // Both are emptied by hand, so that what stands there after the logout must have been set
    // anew.
    menu->TileControlItemContact->SetCaption(QString());
    menu->TileControlItemContact->SetGlyph(QPixmap());
    application->Send(kaeLoggedOut);
    EXPECT_EQ(menu->TileControlItemContact->Text1().Caption, QStringLiteral("After hours hotline:     222"));
    EXPECT_EQ(model->pictures, 2);
    EXPECT_EQ(menu->TileControlItemContact->Glyph().width(), 12);

    // Changed between two updates, so the next one has to ask the model for the region again to
    // arrive at 111.
    model->region = 1;
    // One step short of the interval nothing may happen yet; the single step after it brings the
    // third picture.
    clock.Advance(TFormMenu::UpdateInterval - 1);
    EXPECT_EQ(model->pictures, 2);
    clock.Advance(1);
    EXPECT_EQ(model->pictures, 3);
    EXPECT_EQ(menu->TileControlItemContact->Glyph().width(), 13);
    EXPECT_EQ(menu->TileControlItemContact->Text1().Caption, QStringLiteral("After hours hotline:     111"));

    menu->Unsubscribe(subscriber);
    menu->Finalize();
    finalized = true;
}

TEST_F(MenuTest, FinalizeTellsTheSubscribersAndReportsThoseLeft)
{
    // Collects failed assertions, which are expected here, so the test can read their text.
    AssertRecorder asserts;
    // The recorder is left subscribed on purpose. It is told of the release first and then counted
    // as the one subject still active.
    menu->Finalize();
    EXPECT_EQ(subscriber->events, std::vector<int>{keReleased});
    ASSERT_EQ(AssertRecorder::Failures().size(), 1u);
    EXPECT_EQ(AssertRecorder::Failures()[0], "TFormMenu destructing with 1 active subjects");
    finalized = true;
}

TEST_F(MenuTest, LoginFrameStandsLeftOfTheTilesOverTheProgramRows)
{
    IntfPtr<IKestraneViewLogin> login;
    menu->GetLoginView(login);
    ASSERT_TRUE(login);
    auto *frame = dynamic_cast<TFrameLogin *>(login.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(login->IsOwned());
    EXPECT_EQ(frame->parentWidget(), menu);
    // The frame takes the left strip over the full height, and the tiles begin where it ends.
    EXPECT_EQ(frame->geometry(), QRect(0, 0, TFrameLogin::FrameWidth, menu->height()));
    EXPECT_EQ(menu->TileControlMenu->x(), TFrameLogin::FrameWidth);
    EXPECT_EQ(menu->width(), menu->TileControlMenu->geometry().right() + 1);

    // The work area: the rows of the program tiles.
    const QRect group = menu->TileControlMenu->Layout().Groups[0];
    ASSERT_FALSE(group.isNull());
    EXPECT_EQ(frame->contentsMargins().top(), group.top());
    // The margins squeeze the frame's content to the rows of the program tiles. QRect::bottom() is
    // the last row inside, so one is added: a group ending at row 139 in a frame 200 high would
    // leave a margin of 60.
    EXPECT_EQ(frame->contentsMargins().bottom(), frame->height() - (group.bottom() + 1));
    EXPECT_GT(group.top(), 0);

    // The item rectangles count from the menu's left, the frame included.
    TRect rect;
    menu->GetItemRect(kmiBooking, rect);
    EXPECT_EQ(rect.Left, TFrameLogin::FrameWidth + group.left());
}

TEST_F(MenuTest, StartedFocusesTheFirstEmptyLoginFieldAfterwards)
{
    IntfPtr<IKestraneViewLogin> login;
    menu->GetLoginView(login);
    auto *frame = dynamic_cast<TFrameLogin *>(login.get());
    ASSERT_NE(frame, nullptr);
    IntfPtr<FakeApplication> application(new FakeApplication);
    menu->Initialize(application.get());
    QApplication::setActiveWindow(backdrop.get());
    menu->hide();

    // With a hotel chosen, the department is the first field still empty, so that is where the
    // focus has to go.
    frame->ComboBoxHotel->addItem(QStringLiteral("Hotel One"));
    frame->ComboBoxHotel->setCurrentIndex(0);
    application->Send(kaeStarted);
    EXPECT_TRUE(menu->isVisible());
    // The focus moves by a posted call, once the menu is on screen.
    EXPECT_NE(QApplication::focusWidget(), frame->ComboBoxDepartment);
    // Runs the posted call. Before this line the focus must not have moved, as the check above
    // shows.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(QApplication::focusWidget(), frame->ComboBoxDepartment);

    // Delete typed into the password field empties it (the pin pad's clear key).
    frame->EditPassword->setText(QStringLiteral("1234"));
    frame->EditPassword->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), frame->EditPassword);
    Key(Qt::Key_Delete, {}, frame->EditPassword);
    EXPECT_TRUE(frame->EditPassword->text().isEmpty());

    menu->Unsubscribe(subscriber);
    menu->Finalize();
    finalized = true;
}

TEST_F(MenuTest, LoginViewReleasedFirstLeavesTheMenu)
{
    IntfPtr<IKestraneViewLogin> login;
    menu->GetLoginView(login);
    ASSERT_TRUE(login);
    QPointer<QWidget> frame = login->GetControl();
    // Used only to compare addresses. The object is gone by the time the list of children is
    // searched, so this pointer must not be followed.
    const QObject *frameObject = frame.data();
    AssertRecorder asserts;
    // The frame tells its subscribers it goes; the menu answers by leaving it.
    login->Finalize();
    EXPECT_TRUE(AssertRecorder::Failures().empty());
    IntfPtr<IKestraneViewLogin> after;
    menu->GetLoginView(after);
    EXPECT_FALSE(after);
    // The last reference destroys it, and with it its place on the menu.
    login.reset();
    EXPECT_TRUE(frame.isNull());
    EXPECT_FALSE(menu->children().contains(frameObject));
    // Makes the menu arrange its tiles once more now that the frame is gone.
    menu->SetCustomItem(0, QStringLiteral("Editor"), true, QImage());
    menu->Unsubscribe(subscriber);
    menu->Finalize();
    finalized = true;
    EXPECT_TRUE(AssertRecorder::Failures().empty());
}

TEST_F(MenuTest, FinalizeTakesTheLoginFrameOffTheMenu)
{
    IntfPtr<IKestraneViewLogin> login;
    menu->GetLoginView(login);
    ASSERT_TRUE(login);
    AssertRecorder asserts;
    menu->Unsubscribe(subscriber);
    menu->Finalize();
    finalized = true;
    // Still held here: alive, off the menu, and no longer heard by it.
    EXPECT_EQ(login->GetControl()->parentWidget(), nullptr);
    // Deletes the menu while the frame lives on, which works because the frame has no parent any
    // more. Finalizing the frame afterwards must not call into the deleted menu. The fixture's own
    // reset then finds an empty pointer.
    backdrop.reset();
    login->Finalize();
    EXPECT_TRUE(AssertRecorder::Failures().empty());
}

TEST_F(MenuTest, TheContactPicturesGoOnAfterTheMousePassedOverThem)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    TTileItem *contact = menu->TileControlItemContact;
    QPixmap red(8, 8), blue(8, 8);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    contact->SetFrames({red, blue});
    // One full interval and half a fade: the tile is midway between the red and the blue picture.
    clock.Advance(TTileItem::FrameInterval + TTileItem::FadeTime / 2);
    ASSERT_TRUE(contact->Fading());

    // In and out again: the fade breaks off on the picture shown.
    menu->TileControlMenuMouseMove(nullptr, contact);
    EXPECT_FALSE(contact->Fading());
    EXPECT_EQ(contact->FrameIndex(), 0);
    // The mouse moves on to another tile and then off the control. Leaving the contact tile is
    // what lets its pictures run again.
    menu->TileControlMenuMouseMove(contact, menu->TileControlItemExit);
    menu->TileControlMenuMouseMove(menu->TileControlItemExit, nullptr);

    // ... and the pictures go on.
    clock.Advance(TTileItem::FrameInterval + TTileItem::FadeTime);
    EXPECT_EQ(contact->FrameIndex(), 1);
    EXPECT_FALSE(contact->AnimationSuspended());
}

TEST_F(MenuTest, EveryFontResolvesThroughTheFontTable)
{
    // The group and the hint are brought up first, so that the fonts they use are set when the
    // list is collected.
    menu->SetServiceGroupVisible(true);
    menu->TileControlMenuMouseMove(nullptr, menu->TileControlGroupService->Item(0));
    std::vector<std::pair<QString, QFont>> fonts = {{QStringLiteral("tiles"), menu->TileControlMenu->TileFont().ToQFont()},
                                                    {QStringLiteral("hint"), menu->Hint->font()}};
    fonts.emplace_back(menu->objectName(), menu->font());
    for (QWidget *widget : menu->findChildren<QWidget *>())
        fonts.emplace_back(widget->objectName() + QStringLiteral(" (") + widget->metaObject()->className() + ")",
                           widget->font());
    for (const auto &[name, font] : fonts) {
        SCOPED_TRACE(name.toStdString() + ": " + font.family().toStdString());
        const QString substitute = TFontTable::Substitute(font.family());
        // A substitute equal to the requested name would mean that the table does not replace this
        // family. QFontInfo then tells which font Qt really uses, which can differ from the one
        // asked for.
        EXPECT_NE(substitute, font.family());
        EXPECT_EQ(QFontInfo(font).family(), substitute);
    }
}

// Fixed settings for the login frame's footer (hotel system date 2025-12-09); the program's
// own settings service comes back afterwards.
class FooterSettings : public IHotelSetupService
{
public:
    FooterSettings() { THotelSetupTX::SetService(this); }
    ~FooterSettings()
    {
        // Static, because the setup class keeps using the service after this destructor has
        // returned.
        static THotelSetupService service;
        THotelSetupTX::SetService(&service);
    }
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override
    {
        // Two settings have a value, the version and the database number; any other one reads as
        // empty.
        if (ASetting == TSetting::hsSEVersionNumber)
            return QStringLiteral("12.4.0");
        return ASetting == TSetting::hsDatabaseVersionNumber ? QStringLiteral("311") : QString();
    }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override { return false; }
    void CacheClear(bool) override {}
    // TDateTime counts days from 30 December 1899, and day 46000 is the date named above. A fixed
    // day keeps the footer the same in every run.
    TDateTime SystemDate() override { return TDateTime(46000); }
    TDateTime SystemDateTime() override { return TDateTime(46000); }
    void SystemDateReload() override {}
};

// Walks the menu through its states (logged out; logged in with 0, 1, 2 and 4 custom tiles;
// the service login) on a backdrop of the launcher's colour; AAt runs in each, with its name.
void MenuTest::WalkMenuStates(const std::function<void(const char *)> &AAt)
{
    // Date format, settings and deployment file are all fixed before the login frame and the menu
    // are initialized, so the texts do not vary with the computer. The scoped objects put the
    // former values back when the walk ends.
    TFormatSettings format = TFormatSettings::Invariant();
    format.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    format.DateSeparator = QLatin1Char('.');
    TScopedFormatSettings scopedFormat(format);
    FooterSettings settings;
    TempDir dir;
    ScopedEnv deployment("ORVANTA_DEPLOYMENT_FILE",
                         dir.writePrivateFile(QStringLiteral("deployment.ini"),
                                              "[Deployment]\nContactHotline=+45 70 20 30 40\n")
                             .toLocal8Bit());
    IntfPtr<FakeApplication> application(new FakeApplication);
    IntfPtr<FakeModel> model(new FakeModel);
    application->model = model;
    IntfPtr<IKestraneViewLogin> login;
    menu->GetLoginView(login);
    login->Initialize(application.get());
    menu->Initialize(application.get());

    // The backdrop's colour behind the menu, which paints none of its own.
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, QColor(0xEA, 0xEF, 0xF1));
    backdrop->setPalette(palette);
    backdrop->setAutoFillBackground(true);
    menu->hide();
    application->Send(kaeStarted);
    QCoreApplication::sendPostedEvents();
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus(); // no caret in the pictures
    // Hides the custom tiles, shows the first ACount with the same icon and fits the backdrop to
    // the menu. The resize is needed because the menu's width may change with its tiles, and the
    // pictures are taken of the backdrop. Captions count programs from 1 and keys from F10, so the
    // second reads Program 2 (F11).
    const auto custom = [&](int ACount) {
        menu->SetCustomItem(-1, QString(), false, QImage());
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(0xF0, 0xC0, 0x40));
        for (int i = 0; i < ACount; ++i)
            menu->SetCustomItem(i, QStringLiteral("Program %1 (F%2)").arg(i + 1).arg(10 + i), true, icon);
        backdrop->resize(menu->size());
    };

    custom(0);
    AAt("MenuLoggedOut");

    // Enables just those items that construction had left disabled.
    menu->SetItemsEnabled(TFormMenu::InitiallyDisabledItems, true);
    application->Send(kaeLoggedIn);
    application->Send(kaeClockedIn);
    AAt("MenuLoggedIn");
    custom(1);
    AAt("MenuCustom1");
    custom(2);
    AAt("MenuCustom2");
    custom(4);
    AAt("MenuCustom4");

    // The service login follows without a logout in between; the info lines are added after the
    // event, so the picture shows them.
    custom(0);
    model->master = true;
    application->Send(kaeLoggedIn);
    login->AddInfoLine(QStringLiteral("Server: local"), false);
    login->AddInfoLine(QStringLiteral("Database: demo"), false);
    backdrop->resize(menu->size());
    AAt("MenuServiceLogin");

    // The login frame goes first, so that the menu drops it before it is finalized itself. The
    // flag at the end stops the fixture from unsubscribing again.
    login->Finalize();
    menu->Unsubscribe(subscriber);
    menu->Finalize();
    finalized = true;
}

TEST_F(MenuTest, Look)
{
    WalkMenuStates([&](const char *AState) {
        // The state's name picks the reference image, so renaming a state also means renaming its
        // picture.
        EXPECT_TRUE(MatchesReferenceImage(GrabWidget(*backdrop), QString::fromLatin1(AState), __FILE__));
    });
}

// Every caption of every visible tile, from the tile control's layout: its lines stand inside
// the tile and off the glyph, every word fits the line width, and a line ends only between
// words (after a blank or a hyphen). A small tile with a glyph shows the glyph alone (its
// caption is the hint); a small tile without one shows its whole caption.
TEST_F(MenuTest, EveryCaptionStandsInItsTileInWholeWordsAndOffTheGlyph)
{
    // Counts the tiles really examined. Without it the test would also pass if the loops below
    // skipped everything.
    int checked = 0;
    WalkMenuStates([&](const char *AState) {
        SCOPED_TRACE(AState);
        TTileControl *control = menu->TileControlMenu;
        for (int g = 0; g < control->GroupCount(); ++g) {
            if (!control->Group(g)->Visible())
                continue;
            for (int i = 0; i < control->Group(g)->Count(); ++i) {
                const TTileItem *tile = control->Group(g)->Item(i);
                const QRect rect = control->GetItemRect(tile);
                // Hidden tiles and tiles without a place in the layout have nothing to measure.
                if (!tile->Visible() || rect.isNull())
                    continue;
                const QString caption = tile->Text1().Caption;
                SCOPED_TRACE(caption.toStdString());
                const TTileContentLayout content = control->ContentLayout(*tile, rect);
                const bool small = tile->Size() == TTileItemSize::tisSmall;
                if (small && !tile->Glyph().isNull()) {
                    EXPECT_TRUE(content.Lines.empty());
                    EXPECT_TRUE(rect.contains(content.Glyph));
                    ++checked;
                    continue;
                }
                if (caption.isEmpty())
                    continue;
                EXPECT_TRUE(content.Fits);
                // Joined without a separator, the lines must give back the whole caption. Nothing
                // may be cut off, and the blank at which a line breaks has to stay at the end of
                // that line.
                EXPECT_EQ(content.LineTexts.join(QString()), caption);
                EXPECT_GE(content.Font.pixelSize(), TTileContentLayout::MinCaptionPixelSize);
                const QFontMetrics metrics(content.Font);
                for (size_t l = 0; l < content.Lines.size(); ++l) {
                    const QRect line = content.Lines[l];
                    const QString text = content.LineTexts[l];
                    EXPECT_TRUE(rect.contains(line)) << text.toStdString();
                    if (!tile->Glyph().isNull()) {
                        EXPECT_FALSE(line.intersects(content.Glyph)) << text.toStdString();
                    }
                    // Every word of the line fits in the line's ink.
                    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        EXPECT_LE(metrics.horizontalAdvance(word), rect.width()) << word.toStdString();
                    // The last line may end with any character; only a line followed by another
                    // has to break between words. An empty line yields a null character and so
                    // fails the check.
                    if (l + 1 < content.Lines.size()) {
                        const QChar last = text.isEmpty() ? QChar() : text.back();
                        EXPECT_TRUE(last.isSpace() || last == QLatin1Char('-'))
                            << "a line ends inside a word: " << text.toStdString();
                    }
                }
                if (!tile->Glyph().isNull()) {
                    EXPECT_TRUE(rect.contains(content.Glyph));
                }
                ++checked;
            }
        }
    });
    // Six states of some twenty tiles each.
    EXPECT_GT(checked, 60);
}

TEST(MenuFactory, CreatesTheMenuInsideTheCaller)
{
    QWidget backdrop;
    TKestraneSystem::RegisterMenuViewFactory(&TFormMenu::CreateMenuView);
    IntfPtr<IKestraneViewMenu> menu;
    TKestraneSystem::CreateMenuView(&backdrop, menu);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->GetControl()->parentWidget(), &backdrop);
    EXPECT_FALSE(menu->IsOwned());
    // The factory is static. It is removed here because the registration test below expects none
    // at its start.
    TKestraneSystem::UnregisterMenuViewFactory(&TFormMenu::CreateMenuView);
    menu->Finalize();
}

TEST_F(MenuTest, HintsOfSmallTiles)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    menu->SetServiceGroupVisible(true);
    TTileItem *first = menu->TileControlGroupService->Item(0);
    TTileItem *second = menu->TileControlGroupService->Item(5);
    // QRect::bottom() is the last row inside the tile, so + 1 gives the row below it, and the 2 is
    // the gap above the hint.
    const auto corner = [&](TTileItem *AItem) {
        const QRect bounds = menu->TileControlMenu->GetItemRect(AItem);
        return menu->TileControlMenu->mapToGlobal(QPoint(bounds.left(), bounds.bottom() + 1 + 2));
    };

    menu->TileControlMenuMouseMove(nullptr, first);
    // One step before the pause ends the hint must still be hidden, and the next step shows it.
    clock.Advance(TFormMenu::HintPause - 1);
    EXPECT_FALSE(menu->Hint->Showing());
    clock.Advance(1);
    ASSERT_TRUE(menu->Hint->Showing());
    EXPECT_EQ(menu->Hint->Text(), QStringLiteral("Clear flags"));
    EXPECT_EQ(menu->Hint->pos(), corner(first));

    // While a hint is showing, the next small tile gets its own at once, without a new pause.
    menu->TileControlMenuMouseMove(first, second);
    EXPECT_TRUE(menu->Hint->Showing());
    EXPECT_EQ(menu->Hint->Text(), QStringLiteral("Version info"));
    EXPECT_EQ(menu->Hint->pos(), corner(second));

    menu->TileControlMenuMouseMove(second, menu->TileControlItemExit);
    EXPECT_FALSE(menu->Hint->Showing());

    // After the hint has gone, the pause counts from the beginning. Left alone, the hint then
    // disappears by itself when its own time is over.
    menu->TileControlMenuMouseMove(menu->TileControlItemExit, first);
    clock.Advance(TFormMenu::HintPause);
    EXPECT_TRUE(menu->Hint->Showing());
    clock.Advance(TFormMenu::HideHintPause);
    EXPECT_FALSE(menu->Hint->Showing());
}

TEST_F(MenuTest, DisabledTileIsFlatAndIgnoresTheMouse)
{
    EXPECT_EQ(menu->TileControlMenu->DisabledColor(), TColor(0x777777));
    TTileItem *tile = menu->TileControlItemModuleBooking;
    ASSERT_FALSE(tile->Enabled());
    const QPoint centre = menu->TileControlMenu->GetItemRect(tile).center();
    // Goes through the control's mouse handling, where other tests call OnClick directly, since
    // this is about how the control treats a disabled tile. The same point is clicked again after
    // enabling, which proves that it does lie on the tile.
    Click(*menu->TileControlMenu, centre);
    EXPECT_TRUE(subscriber->items.empty());
    menu->SetItemEnabled(kmiBooking, true);
    Click(*menu->TileControlMenu, centre);
    EXPECT_EQ(subscriber->items, (std::vector<SentItem>{{kmiBooking, 0}}));
}

TEST_F(MenuTest, TilesCarryTheirPictures)
{
    // Pairs a tile with the index of its picture; 10 is not among them.
    const std::pair<TTileItem *, int> glyphs[] = {
        {menu->TileControlItemExit, 0},           {menu->TileControlItemModuleBooking, 1},
        {menu->TileControlItemModuleCashier, 2},  {menu->TileControlItemModuleMarketing, 3},
        {menu->TileControlItemModuleManagement, 4}, {menu->TileControlItemModuleSetup, 5},
        {menu->TileControlItemModuleReports, 6},  {menu->TileControlItemModuleNightAudit, 7},
        {menu->TileControlItemModuleNewVersion, 8}, {menu->TileControlItemCheckIn, 9},
        {menu->TileControlItemKeyboard, 11},      {menu->TileControlItemOrvantaEmail, 12}};
    std::vector<QImage> seen;
    for (const auto &[item, index] : glyphs) {
        SCOPED_TRACE(index);
        const QImage glyph = item->Glyph().toImage();
        EXPECT_EQ(glyph.size(), QSize(TFormMenu::GlyphSize, TFormMenu::GlyphSize));
        EXPECT_EQ(glyph, TFormMenu::MenuGlyph(index).toImage());
        // Compares with the pictures before it, so two tiles with the same picture are found
        // wherever they stand: twelve tiles make 66 comparisons.
        for (const QImage &other : seen)
            EXPECT_NE(glyph, other);
        seen.push_back(glyph);
    }
}

TEST(MenuFactory, TheMenuUnitRegistersTheFactoryAndRemovesIt)
{
    TUnitList units;
    RegisterKestraneUiUnits(units);
    // Registering the units only puts them on the list. The factory is set when the list is
    // initialized and taken back when it is finalized.
    EXPECT_EQ(TKestraneSystem::MenuViewFactory(), nullptr);
    units.Initialize();
    EXPECT_EQ(TKestraneSystem::MenuViewFactory(), &TFormMenu::CreateMenuView);
    units.Finalize();
    EXPECT_EQ(TKestraneSystem::MenuViewFactory(), nullptr);
}

} // namespace
