/*
 * Tests the login frame against fake application, model and settings objects. The fixture
 * initializes the frame, fills its fields and subscribes a recorder; the tests then act on
 * editors, tiles, PIN pad or model and compare the frame's state or the recorded log. Initialize
 * must come before the fields are used, and Finalize releases the subscribers while the log they
 * write to still exists. Focus matters throughout, since entering, leaving and committing a field
 * are reported through it, so the host window is shown and activated first.
 */
#include "Kestrane/Units/ui/qzKestraneLogin.h"
#include "Kestrane/Units/ui/qzKestranePinPad.h"

#include "business/HotelSetupTX.h"
#include "services/HotelSetupMX.h"
#include "platform/core/Clock.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/StringList.h"
#include "platform/ui/TouchKeyboard.h"
#include "tests/Kestrane/Units/KestraneFakes.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Records what the view reports, as "field:reason" and "event:n"; unsubscribes on event 0.
class RecordingSubscriber : public FakeCounted, public IKestraneLoginNotification
{
public:
    // ALog is held by reference, so several subscribers can write to one list and their order can
    // be compared. It must outlive them. With ALeave false the subscriber stays subscribed when it
    // is told of the release.
    RecordingSubscriber(QString AName, QStringList &ALog, bool ALeave = true) : name(std::move(AName)), log(ALog), leave(ALeave) {}
    void OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent) override
    {
        log << QStringLiteral("%1 event:%2").arg(name).arg(AEvent);
        if (AEvent == keReleased && leave)
            ALogin->Unsubscribe(this);
    }
    // Writes the entry before calling onChange, so whatever the callback triggers in the frame is
    // logged after its cause. In the expected logs the reasons are 0 for entered, 1 for left, 2
    // for changed and 3 for committed; "s 2:3" is subscriber s seeing the user field committed.
    void OnLoginFieldChange(IKestraneViewLogin *, uint8_t AField, uint8_t AReason) override
    {
        log << QStringLiteral("%1 %2:%3").arg(name).arg(AField).arg(AReason);
        if (onChange)
            onChange(AField, AReason);
    }
    // Optional hook with which a test plays the controller and reacts during the notification. A
    // test that sets it clears it again before going on to steps that should run without it.
    std::function<void(uint8_t, uint8_t)> onChange;
    QString name;
    QStringList &log;
    bool leave;
};

// Sends press and release straight to the target, whether or not it has the focus. sendEvent
// returns after the event is handled, so the results can be checked on the next line.
void Key(QWidget *ATarget, int AKey, const QString &AText = {})
{
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QApplication::sendEvent(ATarget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier, AText);
    QApplication::sendEvent(ATarget, &release);
}

// Qt's key codes for Latin letters are those of the capitals, hence the upper case for the code
// while the text keeps its case: "c" is sent as Qt::Key_C with the text "c".
void Type(QWidget *ATarget, const QString &AText)
{
    for (const QChar c : AText)
        Key(ATarget, c.toUpper().unicode(), QString(c));
}

// Refills the caller's list with consecutive keys and returns its address for SetFieldItems:
// {"Seaside", "Harbour"} from 10 gives Seaside 10 and Harbour 11. The list is cleared on each
// call, so a field has to take over its entries before the next one.
TStringList *Items(TStringList &AList, const QStringList &ANames, int AFirstKey)
{
    AList.Clear();
    for (int i = 0; i < ANames.size(); ++i)
        AList.AddObject(ANames[i], KestraneKeyToObject(AFirstKey + i));
    return &AList;
}

// Fixed settings and hotel system date (2025-12-09) for the footer.
class FakeSettings : public IHotelSetupService
{
public:
    // Registers this object as the process-wide settings service, so it has to exist before the
    // frame is initialized.
    FakeSettings() { THotelSetupTX::SetService(this); }
    // Puts the program's own settings service back for the tests that follow in this process.
    ~FakeSettings()
    {
        // Static because the registered address is used after this destructor has returned.
        static THotelSetupService service;
        THotelSetupTX::SetService(&service);
    }
    // A setting that is not in the map comes back as an empty string.
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override { return values.value(int(ASetting)); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override { return false; }
    void CacheClear(bool) override {}
    // TDateTime counts days from 30 December 1899, which makes 46000 the 9 December 2025 expected
    // in the footer.
    TDateTime SystemDate() override { return TDateTime(46000); }
    TDateTime SystemDateTime() override { return TDateTime(46000); }
    void SystemDateReload() override {}
    QMap<int, QString> values;
};

// Starts from the invariant settings and fixes the date pattern, so the footer text does not
// depend on the locale of the machine running the tests.
TFormatSettings FixedFormat()
{
    TFormatSettings format = TFormatSettings::Invariant();
    format.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    format.DateSeparator = QLatin1Char('.');
    return format;
}

// A shown host window with the frame at its left edge, initialized with a hub and a model.
class FrameLoginTest : public ::testing::Test
{
protected:
    FrameLoginTest()
    {
        host.setGeometry(300, 100, 800, 600);
        auto *layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        frame = new TFrameLogin(&host);
        layout->addWidget(frame);
        layout->addStretch(1);
        // The spaces around the number are deliberate: the footer test expects them to be trimmed.
        settings.values[int(TSetting::hsSEVersionNumber)] = QStringLiteral(" 12.4.0 ");
        settings.values[int(TSetting::hsDatabaseVersionNumber)] = QStringLiteral("311");
        application = new FakeApplication;
        appRef = application;
        model = new FakeModel;
        // -1 is the key for "nothing selected", the same value GetFieldKey returns for a field
        // without a selection.
        model->hotelKey = model->departmentKey = model->userKey = model->projectKey = -1;
        application->model = model;
        frame->Initialize(application);
        // One list serves the three calls in turn. The keys start at 10, 20 and 30, so a key seen
        // in a test tells its field as well: 22 is Bar, 32 is Carla.
        TStringList list;
        frame->SetFieldItems(klfHotel, Items(list, {"Seaside", "Harbour"}, 10));
        frame->SetFieldItems(klfDepartment, Items(list, {"Reception", "Restaurant", "Bar"}, 20));
        frame->SetFieldItems(klfUser, Items(list, {"Anna", "Bernd", "Carla", "Dieter", "Eva"}, 30));
        subscriber = new RecordingSubscriber(QStringLiteral("s"), log);
        frame->Subscribe(subscriber);
        host.show();
        QApplication::setActiveWindow(&host);
    }
    ~FrameLoginTest() override
    {
        // Runs before the members are destroyed, because the subscriber still writes its release
        // entry to log. Some tests have finalized the frame already, so a repeated call must be
        // harmless.
        frame->Finalize();
    }

    // Members are built in this order and destroyed in reverse: the format and the settings are in
    // place before the constructor body initializes the frame, and they outlast the host window
    // that owns it.
    TScopedFormatSettings format{FixedFormat()};
    FakeSettings settings;
    QWidget host;
    TFrameLogin *frame = nullptr;
    FakeApplication *application = nullptr;
    IntfPtr<IKestraneApplication> appRef;
    FakeModel *model = nullptr;
    RecordingSubscriber *subscriber = nullptr;
    QStringList log;
};

// The cases form one sequence: each starts with the focus and values the one before left behind,
// so reordering them or inserting one changes the expected logs. The log is emptied before each
// case.
TEST_F(FrameLoginTest, ReportsEachEditorsChanges)
{
    struct Case
    {
        const char *Name;
        std::function<void()> Act;
        QStringList Expected;
    };
    // The hotel field reports entering and leaving, the department field neither; that is why
    // moving from hotel to department logs a single entry. Typing "c" logs two changes, one for
    // the letter and one for the completion to "Carla". Picking an entry or setting a key logs a
    // change followed by a commit.
    const std::vector<Case> cases = {
        {"hotel left", [&] { frame->ComboBoxDepartment->setFocus(); }, {"s 0:1"}},
        {"hotel entered", [&] { frame->ComboBoxHotel->setFocus(); }, {"s 0:0"}},
        {"hotel left again", [&] { frame->ComboBoxUser->setFocus(); }, {"s 0:1"}},
        {"department entered and left", [&] { frame->ComboBoxDepartment->setFocus(); frame->ComboBoxUser->setFocus(); }, {}},
        {"user typed in and completed", [&] { Type(frame->ComboBoxUser, QStringLiteral("c")); }, {"s 2:2", "s 2:2"}},
        {"user committed by Enter", [&] { Key(frame->ComboBoxUser, Qt::Key_Return); }, {"s 2:3"}},
        {"department picked", [&] { frame->ComboBoxDepartment->setCurrentIndex(1); }, {"s 1:2", "s 1:3"}},
        {"password typed", [&] { frame->EditPassword->setFocus(); Type(frame->EditPassword, QStringLiteral("7")); }, {"s 3:2"}},
        {"password committed", [&] { Key(frame->EditPassword, Qt::Key_Return); }, {"s 3:3"}},
        {"key set by the model", [&] { frame->SetFieldKey(klfHotel, 11); }, {"s 0:2", "s 0:3"}},
        {"inside the update bracket", [&] {
             // The bracket nests: after the first EndUpdate one level is still open, so the
             // password change is silent too. Nothing is delivered late either, as neither this
             // case nor the next logs these changes.
             frame->BeginUpdate();
             frame->BeginUpdate();
             frame->SetFieldKey(klfDepartment, 22);
             frame->EndUpdate();
             frame->SetFieldText(klfPassword, QStringLiteral("x"));
             frame->EndUpdate();
         }, {}},
        {"after the bracket", [&] { frame->SetFieldKey(klfDepartment, 20); }, {"s 1:2", "s 1:3"}},
        {"tile bar entered", [&] {
             // The tile bar stands in for the user combo box, so its focus changes are reported
             // under the user field, number 2.
             frame->ComboBoxDepartment->setFocus();
             frame->SetUserMode(TKestraneLoginUserMode::sluModeUserList);
             frame->TileBarUserList->setFocus();
         }, {"s 3:3", "s 2:0"}}, // leaving the password edit ends its editing
        {"tile bar left", [&] { frame->ComboBoxDepartment->setFocus(); }, {"s 2:1"}},
    };
    for (const Case &c : cases) {
        log.clear();
        c.Act();
        EXPECT_EQ(log, c.Expected) << c.Name;
    }
    // Carla, completed from "c" at the start, is the third user: 30 + 2.
    EXPECT_EQ(frame->GetFieldKey(klfUser), 32);

    // A control that is not one of the frame's credential editors is refused with an exception
    // carrying its object name.
    QWidget stranger;
    stranger.setObjectName(QStringLiteral("EditStranger"));
    try {
        frame->EditCredentialChange(&stranger);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid credential control: EditStranger"));
    }
}

TEST_F(FrameLoginTest, ComboBoxesCompleteRefuseAndCommitOnEnter)
{
    // The delay after a refused key is measured on this clock, so the test moves the time itself
    // instead of waiting.
    TManualClock clock;
    TScopedClock scoped(clock);
    TKestraneLoginComboBox *user = frame->ComboBoxUser;
    user->setFocus();
    // "be" is completed to "Bernd" with the added "rnd" selected, so further typing replaces it.
    // No user starts with "bex", so the x is refused and text and selection stay. After 1000 ms
    // the whole text is selected: at 999 it is still "rnd", one millisecond later "Bernd".
    Type(user, QStringLiteral("be"));
    EXPECT_EQ(user->currentText(), QStringLiteral("Bernd"));
    EXPECT_EQ(user->lineEdit()->selectedText(), QStringLiteral("rnd"));
    Type(user, QStringLiteral("x"));
    EXPECT_EQ(user->currentText(), QStringLiteral("Bernd"));
    clock.Advance(999);
    EXPECT_EQ(user->lineEdit()->selectedText(), QStringLiteral("rnd"));
    clock.Advance(1);
    EXPECT_EQ(user->lineEdit()->selectedText(), QStringLiteral("Bernd"));

    log.clear();
    Key(user, Qt::Key_Return);
    EXPECT_EQ(frame->GetFieldKey(klfUser), 31);
    EXPECT_TRUE(log.contains(QStringLiteral("s 2:3")));
    EXPECT_TRUE(frame->EditPassword->hasFocus()); // the project field is hidden

    // Enter with nothing selected commits the empty value and moves on like Tab.
    frame->ComboBoxDepartment->setFocus();
    frame->SetFieldKey(klfDepartment, -1);
    Key(frame->ComboBoxDepartment, Qt::Key_Return);
    EXPECT_EQ(frame->GetFieldKey(klfDepartment), -1);
    EXPECT_EQ(frame->ComboBoxDepartment->currentText(), QString());
    EXPECT_TRUE(frame->ComboBoxUser->hasFocus());

    // A subscriber that moves the focus while the value is committed keeps it where it put it.
    subscriber->onChange = [&](uint8_t AField, uint8_t AReason) {
        if (AField == klfDepartment && AReason == kfrValueCommitted)
            frame->FocusField(klfPassword, false);
    };
    frame->ComboBoxDepartment->setFocus();
    Type(frame->ComboBoxDepartment, QStringLiteral("ba"));
    Key(frame->ComboBoxDepartment, Qt::Key_Return);
    subscriber->onChange = nullptr;
    EXPECT_EQ(frame->GetFieldKey(klfDepartment), 22);
    EXPECT_TRUE(frame->EditPassword->hasFocus());
}

// Runs the same getters and setters over the known fields and one unknown number. The project
// field starts hidden and disabled but still keeps its text, key and items.
TEST_F(FrameLoginTest, InterfaceOverTheFields)
{
    TStringList list;
    frame->SetFieldItems(klfProject, Items(list, {"Alpha", "Beta"}, 40));
    frame->SetFieldKey(klfHotel, 10);
    frame->SetFieldKey(klfDepartment, 21);
    frame->SetFieldKey(klfUser, 34);
    frame->SetFieldText(klfPassword, QStringLiteral("secret"));
    frame->SetFieldKey(klfProject, 41);
    struct Case
    {
        uint8_t Field;
        QString Text;
        int Key;
        QStringList Items;
        bool Enabled;
        bool Visible;
    };
    // The password has neither key nor items, so it answers -1 and an empty list. Field 7 does not
    // exist: it reads as empty, disabled and hidden, and the setters have no effect on it.
    const Case cases[] = {
        {klfHotel, "Seaside", 10, {"Seaside", "Harbour"}, true, true},
        {klfDepartment, "Restaurant", 21, {"Reception", "Restaurant", "Bar"}, true, true},
        {klfUser, "Eva", 34, {"Anna", "Bernd", "Carla", "Dieter", "Eva"}, true, true},
        {klfPassword, "secret", -1, {}, true, true},
        {klfProject, "Beta", 41, {"Alpha", "Beta"}, false, false},
        {7, "", -1, {}, false, false},
    };
    for (const Case &c : cases) {
        // The "junk" values show that the getters overwrite the caller's variable or list even
        // when there is nothing to return.
        QString text = QStringLiteral("junk");
        frame->GetFieldText(c.Field, text);
        EXPECT_EQ(text, c.Text) << int(c.Field);
        EXPECT_EQ(frame->GetFieldKey(c.Field), c.Key) << int(c.Field);
        TStringList items;
        items.Add(QStringLiteral("junk"));
        EXPECT_EQ(frame->GetFieldItems(c.Field, &items), !c.Items.isEmpty()) << int(c.Field);
        QStringList names;
        for (int i = 0; i < items.Count(); ++i)
            names << items.Strings(i);
        EXPECT_EQ(names, c.Items) << int(c.Field);
        EXPECT_EQ(frame->HasFieldItems(c.Field), !c.Items.isEmpty()) << int(c.Field);
        EXPECT_EQ(frame->GetFieldEnabled(c.Field), c.Enabled) << int(c.Field);
        EXPECT_EQ(frame->GetFieldVisible(c.Field), c.Visible) << int(c.Field);
        // Flips both states, so each known field is tested in the direction opposite to its start,
        // and the change is read back below.
        frame->SetFieldEnabled(c.Field, !c.Enabled);
        frame->SetFieldVisible(c.Field, !c.Visible);
        EXPECT_EQ(frame->GetFieldEnabled(c.Field), !c.Enabled && c.Field != 7) << int(c.Field);
        EXPECT_EQ(frame->GetFieldVisible(c.Field), !c.Visible && c.Field != 7) << int(c.Field);
    }
    // The work area is kept free by margins: the top margin is its top, 40, and the bottom margin
    // is what remains below 500, which would be 100 in a frame 600 pixels high.
    TRect area{0, 40, 200, 500};
    frame->SetWorkArea(area);
    EXPECT_EQ(frame->contentsMargins().top(), 40);
    EXPECT_EQ(frame->contentsMargins().bottom(), frame->height() - 500);
}

TEST_F(FrameLoginTest, FocusFirstField)
{
    struct Case
    {
        const char *Name;
        std::function<void()> Arrange;
        QWidget *Focused;
        bool Result;
    };
    // The cases build on each other: the hotel stays filled and the department hidden, so in the
    // fourth case, with the user filled as well, the password is the first empty visible field. In
    // the last one just the hidden project is empty, which does not count, and the result is
    // false.
    const std::vector<Case> cases = {
        {"all empty", [] {}, frame->ComboBoxHotel, true},
        {"hotel filled", [&] { frame->SetFieldKey(klfHotel, 10); }, frame->ComboBoxDepartment, true},
        {"department hidden", [&] { frame->SetFieldVisible(klfDepartment, false); }, frame->ComboBoxUser, true},
        {"user filled", [&] { frame->SetFieldKey(klfUser, 30); }, frame->EditPassword, true},
        {"all visible filled", [&] { frame->SetFieldText(klfPassword, QStringLiteral("1")); }, nullptr, false},
    };
    for (const Case &c : cases) {
        // Takes the focus off the editors, so that a focused editor afterwards is the work of
        // FocusFirstField.
        frame->setFocus();
        c.Arrange();
        EXPECT_EQ(frame->FocusFirstField(), c.Result) << c.Name;
        if (c.Focused != nullptr) {
            EXPECT_TRUE(c.Focused->hasFocus()) << c.Name;
        }
    }
}

TEST_F(FrameLoginTest, UserTiles)
{
    // The tiles stand in two columns, with the indent taken off on both sides of each. A contents
    // width of 280 and an indent of 8, for example, would give 140 - 16 = 124.
    frame->resize(290, 500);
    frame->SetUserMode(TKestraneLoginUserMode::sluModeUserList);
    ASSERT_EQ(frame->TileBarUserListUsers->Count(), 5);
    EXPECT_EQ(frame->TileBarUserListUsers->Item(1)->Text1().Caption, QStringLiteral("Bernd"));
    EXPECT_EQ(frame->TileBarUserList->ItemWidth(),
              frame->TileBarUserList->contentsRect().width() / 2 - 2 * frame->TileBarUserList->IndentHorz());
    // The user field still counts as visible through the interface, as the next check shows; what
    // must be out of sight is the group with the user combo box.
    EXPECT_FALSE(frame->GetFieldVisible(klfUser) && frame->LayoutGroupUserFields->isVisible());
    EXPECT_TRUE(frame->GetFieldVisible(klfUser));
    EXPECT_EQ(frame->GetFieldEnabled(klfUser), frame->TileBarUserList->isEnabled());

    // Another user's tile selects that user (the controller sets the model's user from the
    // committed field); the tile is checked once the model has that user logged in.
    subscriber->onChange = [&](uint8_t AField, uint8_t AReason) {
        if (AField == klfUser && AReason == kfrValueCommitted)
            frame->GetFieldText(klfUser, model->userName);
    };
    TTileItem *bernd = frame->TileBarUserListUsers->Item(1);
    TTileItem *carla = frame->TileBarUserListUsers->Item(2);
    // Anna is the model's user, so the click on Carla selects instead of deselecting. During the
    // commit the callback copies "Carla" into the model, but with loggedIn false the tile stays
    // unchecked. After the login, the same path checks Bernd, and then Carla in his place.
    model->userName = QStringLiteral("Anna");
    log.clear();
    frame->TileBarUserListItemClick(carla);
    EXPECT_EQ(frame->GetFieldKey(klfUser), 32);
    EXPECT_TRUE(log.contains(QStringLiteral("s 2:3")));
    EXPECT_FALSE(carla->Checked()); // nobody logged in
    model->loggedIn = true;
    frame->TileBarUserListItemClick(bernd);
    EXPECT_EQ(frame->GetFieldKey(klfUser), 31);
    EXPECT_TRUE(bernd->Checked());
    frame->TileBarUserListItemClick(carla);
    EXPECT_TRUE(carla->Checked());
    EXPECT_FALSE(bernd->Checked());
    // The current user's tile deselects the user and empties the password.
    frame->SetFieldText(klfPassword, QStringLiteral("pw"));
    // The capitals show that the tile's name is compared with the model's user without regard to
    // case.
    model->userName = QStringLiteral("CARLA");
    frame->TileBarUserListItemClick(carla);
    EXPECT_FALSE(carla->Checked());
    EXPECT_EQ(frame->GetFieldKey(klfUser), -1);
    QString password = QStringLiteral("junk");
    frame->GetFieldText(klfPassword, password);
    EXPECT_EQ(password, QString());
    subscriber->onChange = nullptr;
    model->loggedIn = false;

    // A check by the keyboard performs the click once.
    log.clear();
    // With no user in the model, Eva's tile cannot be taken for the current user's, which would
    // deselect it.
    model->userName.clear();
    frame->TileBarUserListItemCheck(frame->TileBarUserListUsers->Item(4));
    EXPECT_EQ(frame->GetFieldKey(klfUser), 34);
    // Checking a tile leads to the click handling, which may itself change the check; a count of
    // one proves that this does not commit the user twice.
    EXPECT_EQ(log.count(QStringLiteral("s 2:3")), 1);

    // A right click never checks.
    TTileItem *dieter = frame->TileBarUserListUsers->Item(3);
    // GetItemRect is in the tile bar's own coordinates, as the mouse events need. The release
    // passes no buttons as still held, because the right one has just gone up.
    const QPoint at = frame->TileBarUserList->GetItemRect(dieter).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, frame->TileBarUserList->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(frame->TileBarUserList, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, frame->TileBarUserList->mapToGlobal(at), Qt::RightButton, {}, {});
    QApplication::sendEvent(frame->TileBarUserList, &release);
    EXPECT_FALSE(dieter->Checked());
    EXPECT_EQ(frame->GetFieldKey(klfUser), 34);

    TStringList list;
    // New items replace the tiles instead of adding to them, and a null list removes them.
    frame->SetFieldItems(klfUser, Items(list, {"Fritz"}, 50));
    ASSERT_EQ(frame->TileBarUserListUsers->Count(), 1);
    frame->SetFieldItems(klfUser, nullptr);
    EXPECT_EQ(frame->TileBarUserListUsers->Count(), 0);
}

TEST_F(FrameLoginTest, PinPad)
{
    frame->EditPassword->setFocus();
    // The pad is created by the first ShowKeyboard(true) and then kept; hiding and showing it
    // again gives the same object.
    EXPECT_EQ(frame->FormKeyboard(), nullptr);
    EXPECT_TRUE(frame->ShowKeyboard(true));
    TFormKeyboardPinPad *pad = frame->FormKeyboard();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    // The pad stands left of the frame, tops level, with a gap of 16. For a pad 180 wide and a
    // frame at screen x 300 that is 300 - 180 - 16 = 104.
    EXPECT_EQ(pad->pos(), frame->mapToGlobal(QPoint(-pad->width() - 16, 0)));
    pad->TouchKeyboard()->KeyButton(QStringLiteral("4"))->click();
    pad->TouchKeyboard()->KeyButton(QStringLiteral("2"))->click();
    EXPECT_EQ(frame->EditPassword->text(), QStringLiteral("42"));
    EXPECT_TRUE(frame->EditPassword->hasFocus());
    pad->TouchKeyboard()->KeyButton(QStringLiteral("\u232B"))->click();
    EXPECT_EQ(frame->EditPassword->text(), QStringLiteral("4"));
    frame->EditPassword->setCursorPosition(0);
    pad->TouchKeyboard()->KeyButton(QStringLiteral("Clr"))->click();
    EXPECT_EQ(frame->EditPassword->text(), QString());
    EXPECT_FALSE(frame->ShowKeyboard(false));
    EXPECT_FALSE(pad->isVisible());

    // Placed again when shown after the frame moved; kept on the screen.
    const QRect available = host.screen()->availableGeometry();
    // At 100 from the screen's left edge there is no room for 180 + 16 pixels, so the pad is held
    // at the edge. At 600 it fits, at 404, and takes its normal place again. That second call is
    // made with the pad already visible, so it moves an open pad too.
    host.move(available.left() + 100, available.top() + 50);
    EXPECT_TRUE(frame->ShowKeyboard(true));
    EXPECT_EQ(frame->FormKeyboard(), pad);
    EXPECT_EQ(pad->pos().x(), available.left());
    host.move(available.left() + 600, available.top() + 50);
    frame->ShowKeyboard(true);
    EXPECT_EQ(pad->pos(), frame->mapToGlobal(QPoint(-pad->width() - 16, 0)));
}

TEST_F(FrameLoginTest, FooterShowsTheSystemDateAndTheVersions)
{
    EXPECT_EQ(frame->LayoutLabelItemDato->text(), QStringLiteral("Date: 09.12.2025"));
    EXPECT_EQ(frame->LayoutLabelItemVersion->text(), QStringLiteral("Version: 12.4.0 DbVer: 311"));
    // The file version is global to the process, so it is saved here and put back for other tests.
    const QString saved = KestraneFileVersion();
    SetKestraneFileVersion(QStringLiteral("3.1.0.7 (Release)"));
    // A version setting of nothing but spaces counts as missing, and the footer falls back to the
    // file version. The texts are built during Initialize, hence the Finalize and Initialize after
    // the change.
    settings.values[int(TSetting::hsSEVersionNumber)] = QStringLiteral("  ");
    frame->Finalize();
    frame->Initialize(application);
    SetKestraneFileVersion(saved);
    EXPECT_EQ(frame->LayoutLabelItemVersion->text(), QStringLiteral("Version: 3.1.0.7 (Release) DbVer: 311"));

    // Wider than the frame: the text goes on in a second line, none of it cut off.
    SetKestraneFileVersion(QStringLiteral("0.1.0.0 (development build)"));
    settings.values[int(TSetting::hsDatabaseVersionNumber)] = QStringLiteral("Demo 6");
    frame->Finalize();
    frame->Initialize(application);
    SetKestraneFileVersion(saved);
    // Lets the pending layout pass run, so the label has its final height before it is measured.
    QApplication::processEvents();
    const QLabel *label = frame->LayoutLabelItemVersion;
    // Makes sure the text really is too wide for one line; otherwise the height check below would
    // prove nothing about wrapping.
    ASSERT_GT(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_GE(label->contentsRect().height(), 2 * label->fontMetrics().lineSpacing());
}

TEST_F(FrameLoginTest, InformationGroupOnlyForAMasterLogin)
{
    // This line is there to be removed: a master login empties the memo before showing the group.
    frame->AddInfoLine(QStringLiteral("old"), false);
    model->master = true;
    application->Send(kaeLoggedIn);
    EXPECT_FALSE(frame->LayoutGroupInfo->isHidden());
    EXPECT_EQ(frame->MemoInfo->toPlainText(), QString());
    // With false the caret follows the text to its end; with true the line is still appended last,
    // but the caret goes back to the start, without a selection.
    frame->AddInfoLine(QStringLiteral("first"), false);
    frame->AddInfoLine(QStringLiteral("second"), false);
    EXPECT_EQ(frame->MemoInfo->textCursor().position(), frame->MemoInfo->toPlainText().size());
    frame->AddInfoLine(QStringLiteral("third"), true);
    EXPECT_EQ(frame->MemoInfo->toPlainText(), QStringLiteral("first\nsecond\nthird"));
    EXPECT_EQ(frame->MemoInfo->textCursor().position(), 0);
    EXPECT_FALSE(frame->MemoInfo->textCursor().hasSelection());
    application->Send(kaeLoggedOut);
    EXPECT_TRUE(frame->LayoutGroupInfo->isHidden());
    // The group was hidden by the logout, so this login shows that an ordinary user does not bring
    // it back.
    model->master = false;
    application->Send(kaeLoggedIn);
    EXPECT_TRUE(frame->LayoutGroupInfo->isHidden());
}

TEST_F(FrameLoginTest, ModelChangesAreCopied)
{
    // The fields of the fake are set directly, which tells nobody; the frame learns of them
    // through the notifications sent next, one per kind of change.
    model->hotelKey = 11;
    model->userKey = 33;
    model->password = QStringLiteral("pw");
    KestraneNotify(model->subscribers, [&](IKestraneModelNotification *s) { s->OnModelChange(model, TKestraneModelChange::smChangeHotel); });
    KestraneNotify(model->subscribers, [&](IKestraneModelNotification *s) { s->OnModelChange(model, TKestraneModelChange::smChangeUser); });
    KestraneNotify(model->subscribers, [&](IKestraneModelNotification *s) { s->OnModelChange(model, TKestraneModelChange::smChangePassword); });
    EXPECT_EQ(frame->GetFieldKey(klfHotel), 11);
    EXPECT_EQ(frame->GetFieldKey(klfUser), 33);
    QString password;
    frame->GetFieldText(klfPassword, password);
    EXPECT_EQ(password, QStringLiteral("pw"));
    // The one subscriber is the frame itself, which leaves in answer to the released event. It
    // does so while the list is being notified, so the notification has to cope with removals.
    EXPECT_EQ(model->subscribers.GetSubscriberCount(), 1);
    KestraneNotify(model->subscribers, [&](IKestraneModelNotification *s) { s->OnModelEvent(model, kmeReleased); });
    EXPECT_EQ(model->subscribers.GetSubscriberCount(), 0);
}

TEST_F(FrameLoginTest, FinalizationReleasesTheSubscribersLastFirst)
{
    // "t" joins after the fixture's "s" and must therefore be told first.
    frame->Subscribe(new RecordingSubscriber(QStringLiteral("t"), log));
    log.clear();
    frame->Finalize();
    EXPECT_EQ(log, QStringList({"t event:0", "s event:0"}));
    // Finalize also has to end the frame's own subscriptions to the application and the model.
    EXPECT_EQ(application->subscribers.GetSubscriberCount(), 0);
    EXPECT_EQ(model->subscribers.GetSubscriberCount(), 0);
}

TEST_F(FrameLoginTest, ASubscriberLeftBehindTripsTheAssertion)
{
    // Collects the assertion's failure so that the test can count it.
    AssertRecorder recorder;
    // The false keeps this subscriber subscribed on release. The fixture's own "s" leaves as
    // usual, which accounts for the 1 in the expected message.
    frame->Subscribe(new RecordingSubscriber(QStringLiteral("stay"), log, false));
    testing::internal::CaptureStderr();
    frame->Finalize();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(AssertRecorder::Failures().size(), 1U);
    EXPECT_NE(err.find("TFrameLogin destructing with 1 active subjects"), std::string::npos) << err;
}

TEST_F(FrameLoginTest, Look)
{
    // A fixed size, since the pictures are compared with stored references.
    frame->resize(290, 560);
    frame->ComboBoxHotel->clearFocus(); // no caret in the pictures
    EXPECT_MATCHES_REFERENCE(*frame, "FrameLoginLoggedOut");
    frame->SetUserMode(TKestraneLoginUserMode::sluModeUserList);
    {
        // The user tiles stand right under the department field: the row's own spacing, the
        // fields group's bottom offset (10) and the tile bar's vertical indent (8) between
        // them, not centred in the frame; so as soon as the mode is set, before any later
        // layout pass.
        ASSERT_GT(frame->TileBarUserListUsers->Count(), 0);
        const QRect first = frame->TileBarUserList->GetItemRect(frame->TileBarUserListUsers->Item(0));
        // Both positions are converted to the frame's coordinates, because the tile and the combo
        // box sit in different parents. The gap may be at most 4 + 10 + 8 = 22 pixels, and the
        // tiles must not overlap the field.
        const int tilesTop = frame->TileBarUserList->mapTo(frame, first.topLeft()).y();
        const int departmentBottom =
            frame->ComboBoxDepartment->mapTo(frame, QPoint(0, frame->ComboBoxDepartment->height())).y();
        EXPECT_GE(tilesTop, departmentBottom);
        EXPECT_LE(tilesTop - departmentBottom, 4 + 10 + 8);
    }
    EXPECT_MATCHES_REFERENCE(*frame, "FrameLoginUserList");
    frame->SetUserMode(TKestraneLoginUserMode::sluModeUserPassword);
    model->master = true;
    application->Send(kaeLoggedIn);
    // Added after the login event, which would otherwise have emptied the memo again.
    frame->AddInfoLine(QStringLiteral("Server: local"), false);
    frame->AddInfoLine(QStringLiteral("Database: demo"), false);
    EXPECT_MATCHES_REFERENCE(*frame, "FrameLoginMaster");
}

} // namespace
