/*
 * Drives the model's clock-in and clock-out, then checks the result in four places: the rows in
 * the SQLite file, the recorded model events, the state of the clock tile and the overtime
 * callout. Helpers with a database connection of their own prepare and read the rows, so what is
 * checked is what reached the file. Time comes from a manual clock that a test sets before it
 * acts. A callout holds the calling code in its own event loop, so a CalloutAnswer has to exist
 * before the call that may open one. The last tests use the callout popup alone, with plain
 * windows around it.
 */
#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/ui/qzCalloutPopup.h"
#include "Kestrane/Units/ui/qzKestraneDialogOvertime.h"

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/ModalResult.h"
#include "platform/core/Rect.h"

#include "../KestraneFakes.h"
#include "../ModelFixture.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <functional>
#include <optional>

namespace {

// The menu with a clock tile at a fixed place of its form.
class ClockMenuView : public FakeMenuView
{
public:
    // Gives an empty rectangle for items other than the clock, so a callout aimed at another item
    // could not match the rectangle that ClockTileOnScreen computes.
    void GetItemRect(uint8_t AItem, TRect &ARect) override
    {
        ARect = AItem == kmiClock ? clockRect : TRect{};
    }
    TRect clockRect{40, 60, 140, 160};
};

// Records the model's events; leaves on event 0.
class EventListener : public FakeCounted, public IKestraneModelNotification
{
public:
    // The event is noted before the unsubscribe, so the release itself also ends up in the list.
    // Order and duplicates are kept, which lets a test compare the whole sequence.
    void OnModelEvent(IKestraneModel *AModel, uint8_t AEvent) override
    {
        events << int(AEvent);
        if (AEvent == kmeReleased)
            AModel->Unsubscribe(this);
    }
    void OnModelChange(IKestraneModel *, TKestraneModelChange) override {}
    QList<int> events;
};

// What a callout popup showed while it was open.
struct CalloutSeen
{
    QRect geometry;
    QRect target;
    bool othersDisabled = false;
    bool active = false;
};

// Runs AAct on every callout popup once it is open (from its event loop, as a person would),
// after noting what it shows. AAct closes it.
class CalloutAnswer : public QObject
{
public:
    // Filters at the application because the model makes its popup itself, so a test has no object
    // to hook beforehand. The QApplication must already exist, and this object must outlive the
    // popups it answers.
    explicit CalloutAnswer(std::function<void(TCalloutPopup *)> AAct) : m_act(std::move(AAct))
    {
        qApp->installEventFilter(this);
    }
    ~CalloutAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        auto *popup = dynamic_cast<TCalloutPopup *>(AObject);
        // Show arrives while the popup is still being opened, before its event loop runs. The zero
        // timer puts the work off until that loop turns. With the popup as its context, the call
        // is dropped if the popup is destroyed first.
        if (popup && AEvent->type() == QEvent::Show)
            QTimer::singleShot(0, popup, [this, popup] {
                // The window system's activation of the popup arrives as an event of its own.
                QCoreApplication::processEvents();
                CalloutSeen seen;
                seen.geometry = popup->geometry();
                seen.target = popup->Target();
                // Starts as true and is disproved by one visible, enabled top-level window other
                // than the popup. Hidden windows don't count, because they cannot take input
                // anyway.
                seen.othersDisabled = true;
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (window != popup && window->isVisible() && window->isEnabled())
                        seen.othersDisabled = false;
                seen.active = QApplication::activeWindow() == popup;
                // Stored before the action runs, because the action closes the popup and its
                // geometry and activation would no longer be those of the open state.
                opened << seen;
                m_act(popup);
            });
        // False passes the event on, so the filter only watches and the popup is shown as usual.
        return false;
    }
    QList<CalloutSeen> opened;

private:
    std::function<void(TCalloutPopup *)> m_act;
};

// Statements straight on the database file: the data layer's bridge speaks no triggers.
void ExecuteOnFile(const QString &AFile, const char *ASql)
{
    sqlite3 *file = nullptr;
    // A fatal assertion returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(sqlite3_open(AFile.toUtf8().constData(), &file), SQLITE_OK);
    char *error = nullptr;
    const int result = sqlite3_exec(file, ASql, nullptr, nullptr, &error);
    // A non-fatal check, so that the message is still freed and the connection closed when the
    // statement fails. SQLite allocates the message, hence sqlite3_free, which accepts null.
    EXPECT_EQ(result, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(file);
}

// The time registration rows of a user, oldest first: login time, logout time ("-" while
// open) and note.
QStringList TimeRows(const QString &AFile, int AUser)
{
    QStringList rows;
    sqlite3 *file = nullptr;
    if (sqlite3_open(AFile.toUtf8().constData(), &file) != SQLITE_OK)
        return rows;
    sqlite3_stmt *statement = nullptr;
    // IFNULL turns an open row's missing logout time into "-" and a missing note into an empty
    // text, since sqlite3_column_text returns null for NULL. A row opened at 07:55 thus reads
    // "07:55|-|".
    sqlite3_prepare_v2(file,
                       "SELECT LoginTime, IFNULL(LogoutTime, '-'), IFNULL(Note, '') FROM TimeRegistration "
                       "WHERE UserIdNumber = ? ORDER BY SessionId",
                       -1, &statement, nullptr);
    // Parameters are numbered from 1, while the result columns below are numbered from 0.
    sqlite3_bind_int(statement, 1, AUser);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        for (int column = 0; column < 3; ++column)
            columns << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
        rows << columns.join(u'|');
    }
    // The statement must be finalized before the close: sqlite3_close refuses with SQLITE_BUSY
    // while a statement is still alive.
    sqlite3_finalize(statement);
    sqlite3_close(file);
    return rows;
}

// Fixed formats for the stamp: day-month-year and a long time with seconds.
TFormatSettings StampFormats()
{
    TFormatSettings formats = TFormatSettings::Invariant();
    // The slashes in the date format stand for this separator, so 17 March 2026 is written
    // 17-03-2026. In the time format nn means minutes, as mm is the month.
    formats.DateSeparator = u'-';
    formats.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    formats.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return formats;
}

// ANNA, the seed's time-registration user (work day 08:00 to 16:00), on the demo database
// with the menu form shown: the model started, nobody logged in yet. ANNA's seeded open row
// began at 09:30 on the system date.
class KestraneModelClockTest : public KestraneModelFixture
{
protected:
    // The same number is written out as 1 in the SQL of the tests below, so the two must change
    // together.
    static constexpr int Anna = 1;

    KestraneModelClockTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 17, 18, 30, 0, 0)), m_formats(StampFormats()),
          menu(new ClockMenuView), listener(new EventListener)
    {
        // The form is placed away from the screen's origin, so a tile position that was not mapped
        // to the screen would differ from the expected one.
        menuForm.setWindowTitle(QStringLiteral("menu"));
        menuForm.setGeometry(100, 80, 600, 400);
        menuForm.show();
        menuForm.activateWindow();
        // Lets the activation take effect now; later checks expect this form to be the active
        // window again after a callout closes.
        QCoreApplication::processEvents();
        menu->control = &menuForm;
        application->menu = menu.get();
        // Subscribed before Initialize, so whatever is sent from there on is recorded. Tests that
        // compare exact lists clear the events first.
        model->Subscribe(listener.get());
        Initialize();
    }
    // The release is sent from the destructor's body because menu, listener and form are still
    // alive there; members are destroyed only after it.
    ~KestraneModelClockTest() override
    {
        // The menu goes away first, as in the launcher.
        KestraneNotify(menu->subscribers,
                       [&](IKestraneMenuNotification *s) { s->OnMenuEvent(menu.get(), keReleased); });
    }

    // Started, with ANNA logged in (and clocked in when an open row exists); events so far
    // forgotten.
    void StartAndLogIn()
    {
        // Login picks up an open row. With the seeded row ANNA is clocked in afterwards, so a test
        // that needs her clocked out deletes the rows first.
        Start();
        LogIn(false);
        listener->events.clear();
    }
    void SetNow(int AHour, int AMinute, int ADay = 17)
    {
        // The clock starts at 18:30 on the 17th, as given to the base fixture. Passing day 18
        // gives a time after midnight.
        m_manual.SetNow(EncodeDateTime(2026, 3, ADay, AHour, AMinute, 0, 0));
    }
    QStringList Rows() const { return TimeRows(m_database.DatabaseFile(), Anna); }
    void OnFile(const char *ASql) const { ExecuteOnFile(m_database.DatabaseFile(), ASql); }
    // The clock tile's rectangle on the screen.
    QRect ClockTileOnScreen() const
    {
        // Only the corner is mapped; the size stays that of the tile.
        QRect rect = menu->clockRect.ToQRect();
        rect.moveTopLeft(menuForm.mapToGlobal(rect.topLeft()));
        return rect;
    }

    // Members are destroyed in reverse order: the listener and menu references go before the form
    // that menu->control points to, and the formats go last.
    TScopedFormatSettings m_formats;
    QWidget menuForm;
    IntfPtr<ClockMenuView> menu;
    IntfPtr<EventListener> listener;
};

TEST_F(KestraneModelClockTest, ClockInWritesTheRowSendsEvent3AndChecksTheClockTile)
{
    // Without the seeded open row the login leaves the user clocked out, which is the state a
    // clock-in needs.
    OnFile("DELETE FROM TimeRegistration");
    StartAndLogIn();
    ASSERT_FALSE(model->GetClockedIn());
    EXPECT_FALSE(menu->checked[kmiClock]);
    EXPECT_TRUE(menu->enabled[kmiClock]);

    SetNow(7, 55);
    model->ClockInOut(true);
    EXPECT_TRUE(model->GetClockedIn());
    EXPECT_EQ(listener->events, QList<int>({kmeClockedIn}));
    EXPECT_TRUE(menu->checked[kmiClock]);
    EXPECT_EQ(Rows(), QStringList({"07:55|-|"}));

    // Asking for the state the user is in does nothing.
    model->ClockInOut(true);
    // The list still holds one event and the file one row, so the repeated call neither notified
    // nor inserted.
    EXPECT_EQ(listener->events, QList<int>({kmeClockedIn}));
    EXPECT_EQ(Rows(), QStringList({"07:55|-|"}));
}

// Clocking out of an open row: the callout asks only when the time worked exceeds the work
// day; the reason typed and stamped there is the row's note.
TEST_F(KestraneModelClockTest, ClockOutAsksForOvertimeOnlyBeyondTheWorkDay)
{
    // The end lies before the start, so the length has to be counted across midnight: 22:00 to
    // 06:00 is 8 hours, not minus 16.
    const char *night =
        "UPDATE Personel SET WorkDayStart = '22:00', WorkDayEnd = '06:00' WHERE UserIDNumber = 1";
    const struct {
        const char *name;
        const char *workDay;   // the statement that sets it, or none: 08:00 to 16:00
        const char *loginTime; // of the open row
        int outHour, outMinute, outDay;
        // True only when the time worked is longer than the work day. 09:30 to 18:30 is 9 hours
        // and asks; 08:00 to 16:00 is exactly 8 and does not. Across midnight, 22:00 to 06:30 is
        // 8.5 hours and asks, while 05:30 makes 7.5 and does not.
        bool asks;
    } cases[] = {
        {"9 h of 8", nullptr, "09:30", 18, 30, 17, true},
        {"7 h of 8", nullptr, "09:30", 16, 30, 17, false},
        {"exactly the work day", nullptr, "08:00", 16, 0, 17, false},
        {"night work day 22:00 to 06:00, out at 06:30", night, "22:00", 6, 30, 18, true},
        {"night work day 22:00 to 06:00, out at 05:30", night, "22:00", 5, 30, 18, false},
    };
    Start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one started model, so the day shift is restored first;
        // otherwise a night shift would carry over into a case that sets none.
        OnFile("UPDATE Personel SET WorkDayStart = '08:00', WorkDayEnd = '16:00' WHERE UserIDNumber = 1");
        if (c.workDay)
            OnFile(c.workDay);
        OnFile("DELETE FROM TimeRegistration");
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout the call. No logout time is given, which leaves the row open.
        OnFile(QStringLiteral("INSERT INTO TimeRegistration (UserIdNumber, LoginTime) VALUES (1, '%1')")
                   .arg(QLatin1String(c.loginTime))
                   .toUtf8()
                   .constData());
        // The row went straight into the file and the previous case ended clocked out, so logging
        // in again is what brings the model to the clocked-in state.
        model->SetPassword(QString());
        LogIn(false);
        ASSERT_TRUE(model->GetClockedIn());
        listener->events.clear();

        // Made anew for each case, so its list counts this case's callouts only. The text ends in
        // a space because the stamp is inserted right behind it.
        CalloutAnswer answer([](TCalloutPopup *APopup) {
            auto *frame = dynamic_cast<TFrameOvertime *>(APopup->Content());
            ASSERT_NE(frame, nullptr);
            frame->MemoReason->insertPlainText(QStringLiteral("Late group check-in "));
            frame->ButtonTimeStamp->click();
            frame->ButtonOK->click();
        });
        SetNow(c.outHour, c.outMinute, c.outDay);
        // Returns only after a callout, if one opened, has been closed, so the row can be read
        // straight away.
        model->ClockInOut(false);

        EXPECT_FALSE(model->GetClockedIn());
        EXPECT_EQ(listener->events, QList<int>({kmeClockedOut}));
        EXPECT_FALSE(menu->checked[kmiClock]);
        // Pads both numbers to two digits, so 6 and 30 become 06:30 as stored in the row.
        const QString out =
            QStringLiteral("%1:%2").arg(c.outHour, 2, 10, QChar(u'0')).arg(c.outMinute, 2, 10, QChar(u'0'));
        if (c.asks) {
            ASSERT_EQ(answer.opened.size(), 1);
            const CalloutSeen &seen = answer.opened.front();
            EXPECT_EQ(seen.target, ClockTileOnScreen());
            // QRect::right() is the last column inside the rectangle, so the popup touching it
            // starts one further on.
            EXPECT_EQ(seen.geometry.left(), seen.target.right() + 1); // right-centre
            EXPECT_TRUE(seen.othersDisabled);
            EXPECT_TRUE(seen.active);
            // The activation comes back through the event queue, so it must be processed before
            // the active window is checked.
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), &menuForm);
            // The system date is the seed's; the time of day the clock's.
            const QString note = QStringLiteral("Late group check-in [ ANNA 17-03-2026 %1:00 ] ").arg(out);
            // In the first case the row reads "09:30|18:30|Late group check-in [ ANNA 17-03-2026
            // 18:30:00 ] ". The night case that ends on the 18th still carries the 17th in its
            // stamp, with 06:30:00 as the time.
            EXPECT_EQ(Rows(),
                      QStringList(QStringLiteral("%1|%2|%3").arg(QLatin1String(c.loginTime), out, note)));
        } else {
            EXPECT_TRUE(answer.opened.isEmpty());
            EXPECT_EQ(Rows(), QStringList(QStringLiteral("%1|%2|").arg(QLatin1String(c.loginTime), out)));
        }
        EXPECT_TRUE(menuForm.isEnabled());
    }
}

TEST_F(KestraneModelClockTest, TheCalloutIsMadeOnceEmptiedForEachQuestionAndItsReasonTakenHoweverItCloses)
{
    StartAndLogIn();
    QStringList reasonsAtOpening;
    CalloutAnswer answer([&](TCalloutPopup *APopup) {
        auto *frame = dynamic_cast<TFrameOvertime *>(APopup->Content());
        ASSERT_NE(frame, nullptr);
        // Read before anything is typed: on the second opening it would still hold "Audit" if the
        // frame were not emptied.
        reasonsAtOpening << frame->GetReason();
        frame->MemoReason->insertPlainText(QStringLiteral("Audit"));
        APopup->reject(); // Escape
    });
    // The clock still stands at 18:30, 9 hours after the open row began, so the callout opens.
    model->ClockInOut(false);
    ASSERT_NE(model->FrameOvertime(), nullptr);
    const TCalloutPopup *popup = model->CalloutPopupOvertime();
    EXPECT_EQ(popup->Content(), model->FrameOvertime());

    // In again at 18:30 and out 8.5 h later, after midnight.
    model->ClockInOut(true);
    SetNow(3, 0, 18);
    model->ClockInOut(false);
    // The same address shows that the popup was kept and used again instead of being built anew.
    EXPECT_EQ(model->CalloutPopupOvertime(), popup);
    EXPECT_EQ(reasonsAtOpening, QStringList({"", ""}));
    EXPECT_EQ(Rows(), QStringList({"09:30|18:30|Audit", "18:30|03:00|Audit"}));
    EXPECT_EQ(listener->events, QList<int>({kmeClockedOut, kmeClockedIn, kmeClockedOut}));
}

TEST_F(KestraneModelClockTest, ClockOutWithoutAnOpenRowWritesNothingAndStillSendsEvent4)
{
    StartAndLogIn();
    ASSERT_TRUE(model->GetClockedIn());
    // The row is closed behind the model's back.
    OnFile("UPDATE TimeRegistration SET LogoutTime = '12:00'");
    // It is 18:30, long past the work day, yet no CalloutAnswer is in place: without an open row
    // the call has to return without opening a callout, as nothing here would close one.
    model->ClockInOut(false);
    EXPECT_FALSE(model->GetClockedIn());
    EXPECT_EQ(listener->events, QList<int>({kmeClockedOut}));
    EXPECT_FALSE(menu->checked[kmiClock]);
    EXPECT_EQ(Rows(), QStringList({"09:30|12:00|"}));
}

TEST_F(KestraneModelClockTest, AFailedClockOutWriteLeavesTheUserClockedInAndTheRetryClocksOut)
{
    StartAndLogIn();
    ASSERT_TRUE(model->GetClockedIn());
    ASSERT_TRUE(menu->checked[kmiClock]);
    // 09:30 to 16:30 is 7 hours, below the work day, so no callout comes between the call and the
    // write that is to fail.
    SetNow(16, 30);
    // The trigger is stored in the database file, so it also acts on the model's own connection.
    // ABORT undoes the update, which leaves the row open.
    OnFile("CREATE TRIGGER RefuseClockOut BEFORE UPDATE ON TimeRegistration "
           "BEGIN SELECT RAISE(ABORT, 'clock-out refused'); END");

    // The state, event and tile checked below must change only after the write has succeeded. If
    // one of them changed earlier, the user would seem clocked out while the row is still open.
    EXPECT_ANY_THROW(model->ClockInOut(!model->GetClockedIn()));
    EXPECT_TRUE(model->GetClockedIn());
    EXPECT_TRUE(listener->events.isEmpty());
    EXPECT_TRUE(menu->checked[kmiClock]);
    EXPECT_EQ(Rows(), QStringList({"09:30|-|"}));

    // The retry through the same tile (the clock tile toggles) clocks out.
    OnFile("DROP TRIGGER RefuseClockOut");
    // The argument is false again only because the failed attempt left the user clocked in;
    // otherwise this toggle would clock in and add a second row.
    model->ClockInOut(!model->GetClockedIn());
    EXPECT_FALSE(model->GetClockedIn());
    EXPECT_EQ(listener->events, QList<int>({kmeClockedOut}));
    EXPECT_FALSE(menu->checked[kmiClock]);
    EXPECT_EQ(Rows(), QStringList({"09:30|16:30|"}));
}

TEST_F(KestraneModelClockTest, AnInvalidLoginShowsItsMessageAndChangesNothing)
{
    // Started but not logged in, so both directions must be refused. The seeded open row shows
    // that neither call touched the file.
    Start();
    listener->events.clear();
    ASSERT_FALSE(model->GetLoggedIn());
    for (const bool in : {true, false}) {
        SCOPED_TRACE(in);
        // The answer is set up before the call, since the message is shown from within ClockInOut.
        dialogs.AnswerMessageBox(mrOk);
        model->ClockInOut(in);
        ASSERT_FALSE(dialogs.MessageBoxes.isEmpty());
        EXPECT_EQ(dialogs.MessageBoxes.last().Text, "Invalid username or password.");
        EXPECT_EQ(dialogs.MessageBoxes.last().Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        EXPECT_FALSE(model->GetClockedIn());
        EXPECT_TRUE(listener->events.isEmpty());
        EXPECT_EQ(Rows(), QStringList({"09:30|-|"}));
    }
}

// --- the callout popup ----------------------------------------------------------------------

TEST(CalloutPopupTest, StandsBesideItsTargetWithTheOtherWindowsDisabledAndGivesTheActivationBack)
{
    QWidget main;
    main.setGeometry(50, 50, 500, 400);
    QWidget other;
    other.setGeometry(600, 50, 200, 200);
    QWidget hidden; // never shown: disabled and enabled again with the others
    other.show();
    main.show();
    // Activated last, so this is the window that must get the activation back when the popup
    // closes.
    main.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &main);

    const struct {
        TCalloutPopup::TAlignment alignment;
        std::function<bool(const QRect &popup, const QRect &target)> beside;
    } cases[] = {
        {TCalloutPopup::TAlignment::RightCenter,
         [](const QRect &p, const QRect &t) {
             return p.left() == t.right() + 1 && qAbs(p.center().y() - t.center().y()) <= 1;
         }},
        {TCalloutPopup::TAlignment::LeftCenter,
         [](const QRect &p, const QRect &t) {
             return p.right() == t.left() - 1 && qAbs(p.center().y() - t.center().y()) <= 1;
         }},
        {TCalloutPopup::TAlignment::BottomCenter,
         [](const QRect &p, const QRect &t) {
             return p.top() == t.bottom() + 1 && qAbs(p.center().x() - t.center().x()) <= 1;
         }},
        {TCalloutPopup::TAlignment::TopCenter,
         [](const QRect &p, const QRect &t) {
             return p.bottom() == t.top() - 1 && qAbs(p.center().x() - t.center().x()) <= 1;
         }},
    };
    // Spans x 250 to 339 and y 260 to 329. The popup must therefore start at x 340 on the right or
    // end at 249 on the left, start at y 330 below or end at 259 above. The centres may differ by
    // one pixel because halving an odd sum rounds.
    const QRect target(250, 260, 90, 70);
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.alignment));
        TCalloutPopup popup(c.alignment);
        QPointer<QLabel> content = new QLabel(QStringLiteral("Enter reason"));
        popup.SetContent(content);
        CalloutAnswer answer([](TCalloutPopup *APopup) { APopup->done(mrOk); });

        // Blocks until the answer calls done, and hands back the value given there.
        EXPECT_EQ(popup.Popup(target), mrOk);
        ASSERT_EQ(answer.opened.size(), 1);
        const CalloutSeen &seen = answer.opened.front();
        EXPECT_TRUE(c.beside(seen.geometry, target)) << seen.geometry.x() << "," << seen.geometry.y();
        EXPECT_TRUE(seen.othersDisabled);
        EXPECT_TRUE(seen.active);
        // The content fits inside, beside the arrow.
        EXPECT_TRUE(QRect(QPoint(0, 0), seen.geometry.size()).contains(content->geometry()));

        // Lets the window system's activation of the main window arrive before it is checked
        // below.
        QCoreApplication::processEvents();
        EXPECT_TRUE(main.isEnabled());
        EXPECT_TRUE(other.isEnabled());
        EXPECT_TRUE(hidden.isEnabled());
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &main);
    }
}

TEST(CalloutPopupTest, AWindowDisabledBeforeStaysDisabledAndANewContentReplacesTheOld)
{
    QWidget main;
    main.show();
    QWidget disabled;
    disabled.setEnabled(false);
    disabled.show();

    TCalloutPopup popup;
    // A QPointer turns null when its object is deleted, which makes visible that SetContent
    // deletes the content it replaces. A caller must not use the old widget afterwards.
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    popup.SetContent(first);
    popup.SetContent(new QLabel(QStringLiteral("second")));
    EXPECT_TRUE(first.isNull());
    // Serves both Popup calls below, so its list ends with two entries. Rejecting makes Popup
    // return 0.
    CalloutAnswer answer([](TCalloutPopup *APopup) { APopup->reject(); });
    EXPECT_EQ(popup.Popup(QRect(10, 10, 20, 20)), 0);
    EXPECT_TRUE(main.isEnabled());
    // Closing the popup must restore each window's earlier state; enabling them all would wrongly
    // wake this one.
    EXPECT_FALSE(disabled.isEnabled());

    // Without a rectangle to point at (a missing tile) it stands in the middle of the screen.
    EXPECT_EQ(popup.Popup(QRect()), 0);
    ASSERT_EQ(answer.opened.size(), 2);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The sum of both distances may be 2, one pixel of rounding in each direction.
    EXPECT_LE((answer.opened.last().geometry.center() - screenCentre).manhattanLength(), 2);
}

} // namespace
