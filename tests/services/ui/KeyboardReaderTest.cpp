/*
 * Feeds the keyboard reader made-up key events and checks what its subscribers hear, what the
 * focused edit receives and what is logged. Play turns a script into key events and steps of a
 * manual clock; the reader answers with card notifications, which the subscriber writes down for
 * comparison. In the default block mode the keys of a read are held back: a finished card swallows
 * them, an abandoned one gives them back to the edit. The reader and the notifier are shared by
 * the process, so a test must leave the reader idle and the fixture resets its settings. The
 * translation of scan codes and the thread rule are tested without the fixture.
 */
#include "services/ui/KeyboardReader.h"

#include "services/NotificationSMX.h"

#include "tests/services/RecordingLog.h"
#include "tests/support/QStringPrinter.h"

#include "framework/MadExceptDebugHandler.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <stdexcept>
#include <thread>

namespace {

const TNotificationSet CardNotifications{TNotificationType::ntCardReadStart, TNotificationType::ntCardReadCancel,
                                         TNotificationType::ntCardReadDone, TNotificationType::ntCardReadError};

// Hears the card notifications and writes them down as "ntCardReadDone:%B12".
class TCardSubscriber : public TObject, public INotifySubscriber
{
    // The class name appears in a report text that the test of a failing subscriber expects, so a
    // rename has to be carried over there.
    ORVANTA_CLASS(TCardSubscriber)
public:
    TCardSubscriber() { GetNotificationSMX()->Add(this, CardNotifications); }
    // The notifier knows this object by its address, so it has to be taken off the list before it
    // dies. One test ends with the notifier having removed it already.
    ~TCardSubscriber() override { GetNotificationSMX()->Remove(this); }

    TNotificationSet GetNotifications() override { return m_notifications; }
    void SetNotifications(TNotificationSet Value) override { m_notifications = Value; }
    // CustomData, when given, points to the card text as a QString; a read's start comes without
    // it and is written down as the bare name. The line is stored before OnDone runs, so it stays
    // in Heard even if OnDone throws.
    void HandleNotification(TObject *Sender, TNotificationType NotifyEvent, void *CustomData, bool &) override
    {
        EXPECT_EQ(Sender, GetKeyboardReader());
        QString line = NotificationTypeName(NotifyEvent);
        if (CustomData)
            line += u':' + *static_cast<QString *>(CustomData);
        Heard << line;
        if (NotifyEvent == TNotificationType::ntCardReadDone && OnDone)
            OnDone(*static_cast<QString *>(CustomData));
    }

    QStringList Heard;
    // Optional hook for a finished card. It gets the sender's own string and not a copy, so a test
    // can change the text under the reader or throw.
    std::function<void(QString &)> OnDone;

private:
    TNotificationSet m_notifications;
};

// Writes down the keys that reach a widget: "+B" pressed, "-B" released.
class TKeyRecorder : public QObject
{
public:
    // Keys up to 0xffff are written as their character and higher ones as hexadecimal, except
    // Escape, which gets a name.
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(AEvent);
            const QString name = key->key() == Qt::Key_Escape ? QStringLiteral("Esc")
                                 : key->key() <= 0xffff  ? QString(QChar(key->key()))
                                                         : QString::number(key->key(), 16);
            Keys << (AEvent->type() == QEvent::KeyPress ? u'+' : u'-') + name;
        }
        // False passes the event on, so recording does not change what the edit gets.
        return false;
    }
    QStringList Keys;
};

// How a key reaches the program: sent to the focused widget, or to its window, which
// hands it on to the focused widget (the road of keys from the window system).
enum class TRoute { Widget, Window };

// A window with a focused line edit, the manual clock, the recording log and a subscriber;
// the reader switched on.
class KeyboardReaderTest : public ::testing::Test
{
protected:
    // The window is shown and activated before the edit takes the focus, because SendKey looks up
    // the focused widget or the window's native handle. The reader is switched on last, when all
    // that listens to it is in place.
    KeyboardReaderTest()
    {
        auto *layout = new QVBoxLayout(&m_window);
        m_edit = new QLineEdit(&m_window);
        layout->addWidget(m_edit);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        m_edit->setFocus();
        m_edit->installEventFilter(&m_editKeys);
        TMadExceptDebugHandler::ClearRecordedReports();
        GetKeyboardReader()->SetEnabled(true, QStringLiteral("KeyboardReaderTest"));
    }
    // A read still going on would put off the switch-off and spill into the next test, so the
    // reader must be idle here. Block mode and error checking are reset because the same reader
    // serves the next test.
    ~KeyboardReaderTest() override
    {
        TKeyboardReader *reader = GetKeyboardReader();
        EXPECT_EQ(reader->State(), THookState::hstIdle);
        reader->SetEnabled(false, QStringLiteral("KeyboardReaderTest"));
        reader->SetBlockMode(THookBlockMode::hbmBlockWhileReading);
        reader->SetErrorChecking(false);
        TMadExceptDebugHandler::ClearRecordedReports();
    }

    // The native virtual key is passed as 0 and the scan code is 0 unless a test gives one. The
    // fatal assertion leaves only this method, not the calling test.
    void SendKey(QEvent::Type AType, int AKey, Qt::KeyboardModifiers AModifiers, const QString &AText,
                 quint32 AScanCode = 0, quint32 ANativeModifiers = 0)
    {
        QKeyEvent event(AType, AKey, AModifiers, AScanCode, 0, ANativeModifiers, AText);
        QObject *receiver = m_route == TRoute::Window ? static_cast<QObject *>(m_window.windowHandle())
                                                      : static_cast<QObject *>(QApplication::focusWidget());
        ASSERT_NE(receiver, nullptr);
        QCoreApplication::sendEvent(receiver, &event);
    }
    void Click(int AKey, Qt::KeyboardModifiers AModifiers, const QString &AText, quint32 AScanCode = 0,
               quint32 ANativeModifiers = 0)
    {
        SendKey(QEvent::KeyPress, AKey, AModifiers, AText, AScanCode, ANativeModifiers);
        SendKey(QEvent::KeyRelease, AKey, AModifiers, AText, AScanCode, ANativeModifiers);
    }

    // Plays a script of blank-separated steps: a single character is typed; "Enter", "Esc";
    // "Alt+" and "Alt-" press and release Alt, "KP0" to "KP9" click a keypad digit with Alt
    // held; "#<scan code>:<text>[:S]" clicks a key with that native scan code and text (with
    // Shift); "+<n>" lets n milliseconds pass.
    void Play(const QString &AScript)
    {
        for (const QString &step : AScript.split(u' ', Qt::SkipEmptyParts)) {
            // Tested before the prefixes, so a lone "+" is typed as a plus sign while "+500" moves
            // the clock.
            if (step.size() == 1) {
                const QChar c = step.at(0);
                // Chooses the Shift state that fits the character: "B" and "%" go out with Shift,
                // "b" and "1" without. No scan code is sent, so the reader has to go by the
                // event's text.
                const Qt::KeyboardModifiers shift =
                    c.isUpper() || QStringLiteral("%?+:").contains(c) ? Qt::ShiftModifier : Qt::NoModifier;
                Click(c.toUpper().unicode(), shift, step);
            } else if (step == u"Enter") {
                Click(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            } else if (step == u"Esc") {
                Click(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            } else if (step == u"Alt+") {
                SendKey(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, QString());
            } else if (step == u"Alt-") {
                SendKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, QString());
            } else if (step.startsWith(u"KP")) {
                const int digit = step.mid(2).toInt();
                Click(Qt::Key_0 + digit, Qt::AltModifier | Qt::KeypadModifier, QString::number(digit));
            } else if (step.startsWith(u'#')) {
                // "#14:%:S" splits into scan code 14, text "%" and the Shift mark. The colon
                // separates the parts, so it cannot be the text of such a step.
                const QStringList parts = step.mid(1).split(u':');
                const bool shift = parts.size() > 2 && parts[2] == u"S";
                Click(parts[1].at(0).toUpper().unicode(), shift ? Qt::ShiftModifier : Qt::NoModifier, parts[1],
                      parts[0].toUInt());
            } else if (step.startsWith(u'+')) {
                // Moves the manual clock, so time-outs fall due at once and exactly, without real
                // waiting.
                m_clock.Advance(step.mid(1).toInt());
            } else {
                FAIL() << "unknown step " << step.toStdString();
            }
        }
    }

    // Members are destroyed in reverse order, so m_installed, which refers to this clock, goes
    // before it. The subscriber is built before the constructor's body switches the reader on, and
    // so misses nothing.
    TManualClock m_clock;
    TScopedClock m_installed{m_clock};
    TRecordingLog m_log;
    QWidget m_window;
    QLineEdit *m_edit = nullptr;
    TKeyRecorder m_editKeys;
    TCardSubscriber m_subscriber;
    TRoute m_route = TRoute::Widget;
};

// One script and its outcome. The mode is left at the default except in the cases about blocking.
struct TReadCase
{
    const char *name;
    QString script;
    QString heard; // the notifications, joined by "|"
    QString edit;  // the line edit's text afterwards
    THookBlockMode mode = THookBlockMode::hbmBlockWhileReading;
};

TEST_F(KeyboardReaderTest, ReadCases)
{
    // Kept apart from the literal because a hexadecimal escape takes all hex digits that follow:
    // "\x80" followed by "1" would be read as the single code 0x801.
    const QChar u80(0x80);
    // The limit runs anew from each key: "% +499 B +499 1 +499 +1" lasts 1498 ms and is abandoned
    // only when 500 ms have passed since the "1". In the layout cases scan code 29 gives the card
    // a "y", while the edit gets back the "z" of the event. A slash is replaced only at the end,
    // so "%B1/" becomes "%B1?" but "%/1" stays.
    const TReadCase cases[] = {
        {"a card read", "% +100 B +100 1 +100 2 +100 Enter", "ntCardReadStart|ntCardReadDone:%B12", ""},
        {"nothing after the start character for 500 ms", "% +499 +1", "ntCardReadStart|ntCardReadCancel:%", "%"},
        {"each character allows 500 ms more", "% +499 B +499 1 +499 +1", "ntCardReadStart|ntCardReadCancel:%B1",
         "%B1"},
        {"Escape abandons the read", "% B Esc", "ntCardReadStart|ntCardReadCancel:%B", "%B"},
        {"a trailing slash is delivered as a question mark", "% B 1 / Enter", "ntCardReadStart|ntCardReadDone:%B1?",
         ""},
        {"only the last slash", "% / 1 Enter", "ntCardReadStart|ntCardReadDone:%/1", ""},
        {"a read starting with a question mark starts with a percent sign", "? 1 2 Enter",
         "ntCardReadStart|ntCardReadDone:%12", ""},
        {"semicolon and plus start reads too", "; 1 Enter + 2 Enter",
         "ntCardReadStart|ntCardReadDone:;1|ntCardReadStart|ntCardReadDone:+2", ""},
        {"a start character inside a read is text", "% % Enter", "ntCardReadStart|ntCardReadDone:%%", ""},
        {"a typed percent sign and Enter within 500 ms read as a card", "% +300 Enter",
         "ntCardReadStart|ntCardReadDone:%", ""},
        {"typing that starts no read reaches the edit", "a b / 1 Enter", "", "ab/1"},
        {"Alt with keypad 0 3 7 starts a read", "Alt+ KP0 KP3 KP7 Alt- B Enter",
         "ntCardReadStart|ntCardReadDone:%B", ""},
        {"an Alt-code start is given back as its character", "Alt+ KP0 KP3 KP7 Alt- +500",
         "ntCardReadStart|ntCardReadCancel:%", "%"},
        {"Alt-code 128 inside a read is the Latin-1 control character", "% B Alt+ KP1 KP2 KP8 Alt- 1 Enter",
         QStringLiteral("ntCardReadStart|ntCardReadDone:%B") + u80 + u'1', ""},
        {"the digits of an Alt-code that starts nothing never reach the edit", "Alt+ KP6 KP5 Alt- x", "", "x"},
        {"an Alt-code above 255 is dropped", "Alt+ KP3 KP0 KP0 Alt- x", "", "x"},
        {"card keys are read on the US layout, given back as the program typed them",
         "#14:%:S #29:z +500", "ntCardReadStart|ntCardReadCancel:%y", "%z"},
        {"a card read on the US layout", "#14:%:S #56:B:S #29:z #61:/ #36:\r",
         "ntCardReadStart|ntCardReadDone:%By?", ""},
        {"without blocking the edit gets every key", "% B Enter", "ntCardReadStart|ntCardReadDone:%B", "%B",
         THookBlockMode::hbmDontBlock},
        {"blocking all holds back every key", "a % B Enter c", "ntCardReadStart|ntCardReadDone:%B", "",
         THookBlockMode::hbmBlockAll},
    };
    // A key sent to the window is passed on to the focused widget, so the reader may meet it on
    // both levels. Equal results on both routes show that it counts once.
    for (TRoute route : {TRoute::Widget, TRoute::Window}) {
        for (const TReadCase &test : cases) {
            SCOPED_TRACE(std::string(route == TRoute::Widget ? "to the widget: " : "to the window: ") + test.name);
            m_route = route;
            // The cases share one fixture, so the edit, the heard lines and the block mode are set
            // afresh; otherwise the last case's hbmBlockAll would carry over into the second
            // route.
            m_edit->clear();
            m_subscriber.Heard.clear();
            GetKeyboardReader()->SetBlockMode(test.mode);
            Play(test.script);
            EXPECT_EQ(m_subscriber.Heard.join(u'|'), test.heard);
            EXPECT_EQ(m_edit->text(), test.edit);
            EXPECT_EQ(GetKeyboardReader()->State(), THookState::hstIdle);
            // Longer than the 500 ms limit, so a timer that survived the read would show up as an
            // extra cancel.
            m_clock.Advance(1000); // no time-out is left behind
            EXPECT_EQ(m_subscriber.Heard.join(u'|'), test.heard);
        }
    }
}

TEST_F(KeyboardReaderTest, TheEditGetsNoKeyOfACardAndTheGivenBackKeysInOrder)
{
    // The recorder is not cleared between the two scripts, so the second expectation also shows
    // that nothing of the finished card arrives late.
    Play("% B 1 2 Enter");
    EXPECT_EQ(m_editKeys.Keys.join(u' '), "");
    Play("% B Esc");
    // The keys given back, each pressed and released, then the Escape itself.
    EXPECT_EQ(m_editKeys.Keys.join(u' '), "+% -% +B -B +Esc -Esc");
    EXPECT_EQ(m_edit->text(), "%B");
}

// The first Ctrl+B proves that the shortcut works at all. During the read the count must stay at
// 1, and the key's control character 0x02 becomes part of the card text instead.
TEST_F(KeyboardReaderTest, NoShortcutTakesAKeyDuringARead)
{
    int triggered = 0;
    QAction action(&m_window);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    m_window.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&triggered] { ++triggered; });
    Click(Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
    EXPECT_EQ(triggered, 1);
    Play("%");
    Click(Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
    Play("Enter");
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(m_subscriber.Heard.join(u'|'), "ntCardReadStart|ntCardReadDone:%\x02");
}

// With error checking on, a text ending in "E?" is announced as an error in place of a finished
// card, with the whole text attached. The third read, "%1", shows that an error does not affect
// later cards.
TEST_F(KeyboardReaderTest, ErrorMarkWithErrorChecking)
{
    GetKeyboardReader()->SetErrorChecking(true);
    Play("% E ? Enter % 1 E ? Enter % 1 Enter");
    EXPECT_EQ(m_subscriber.Heard.join(u'|'), "ntCardReadStart|ntCardReadError:%E?|ntCardReadStart|"
                                             "ntCardReadError:%1E?|ntCardReadStart|ntCardReadDone:%1");
}

// Enabled turns false at once, but the read under way is still followed to its end. Cutting it off
// would leave the rest of the card to be typed into the edit.
TEST_F(KeyboardReaderTest, SwitchingOffDuringAReadTakesEffectAfterIt)
{
    TKeyboardReader *reader = GetKeyboardReader();
    Play("% B");
    reader->SetEnabled(false, QStringLiteral("TPaymentTerminal.BeforeCall"));
    EXPECT_FALSE(reader->Enabled());
    Play("1 Enter");
    EXPECT_EQ(m_subscriber.Heard.join(u'|'), "ntCardReadStart|ntCardReadDone:%B1");
    EXPECT_EQ(m_edit->text(), "");
    // No longer watched.
    Play("% B +500");
    EXPECT_EQ(m_subscriber.Heard.size(), 2);
    EXPECT_EQ(m_edit->text(), "%B");

    // A time-out ends a read as well.
    m_edit->clear();
    reader->SetEnabled(true, QStringLiteral("KeyboardReaderTest"));
    Play("% 1");
    reader->SetEnabled(false, QStringLiteral("KeyboardReaderTest"));
    // The first 500 ms end the read and give "%1" back. Only then does the switch-off take hold,
    // so "%2" is typed straight into the edit.
    Play("+500 % 2");
    EXPECT_EQ(m_edit->text(), "%1%2");
}

// The on/off switch lies over the enabled state: off forces Enabled to false, on brings back the
// value from before. A reader that was disabled already must therefore stay disabled after the
// round trip.
TEST_F(KeyboardReaderTest, OnOffRestoresThePreviousState)
{
    TKeyboardReader *reader = GetKeyboardReader();
    reader->SetOnOff(false, QStringLiteral("KeyboardReaderTest"));
    EXPECT_FALSE(reader->OnOff());
    EXPECT_FALSE(reader->Enabled());
    Play("% 1 Enter");
    EXPECT_EQ(m_edit->text(), "%1");
    reader->SetOnOff(true, QStringLiteral("KeyboardReaderTest"));
    EXPECT_TRUE(reader->Enabled());
    Play("% 2 Enter");
    EXPECT_EQ(m_subscriber.Heard.join(u'|'), "ntCardReadStart|ntCardReadDone:%2");

    // Switched off before: off and on again leaves it off.
    reader->SetEnabled(false, QStringLiteral("KeyboardReaderTest"));
    reader->SetOnOff(false, QStringLiteral("KeyboardReaderTest"));
    reader->SetOnOff(true, QStringLiteral("KeyboardReaderTest"));
    EXPECT_FALSE(reader->Enabled());
    EXPECT_TRUE(reader->OnOff());
}

// The log shows one star for each character, four for "%B12", so the length of the text stays
// visible but not its content.
TEST_F(KeyboardReaderTest, CardTextIsMaskedInTheLog)
{
    Play("% B 1 2 Enter");
    EXPECT_EQ(m_log.Lines.join(u'\n'), "TKeyboardReader.HandleKey ReadDone FReadBuffer;IncludeEndChar=****;False");
}

// Covers two ways a subscriber can fail. An exception from outside the system's own hierarchy is
// reported by the reader itself, one of the system's by the notifier, which then drops the
// subscriber.
TEST_F(KeyboardReaderTest, CardTextIsMaskedInTheReportOfAFailingSubscriber)
{
    // Changes the text before throwing with the old one in the message. Masking must therefore go
    // by the text from before the call; the changed text is masked as well, seven stars for
    // "changed".
    m_subscriber.OnDone = [](QString &text) {
        const std::string card = text.toStdString();
        text = QStringLiteral("changed");
        throw std::runtime_error("card " + card + " unknown");
    };
    Play("% B 1 2 Enter");
    EXPECT_EQ(m_log.Lines.join(u'\n'), "TKeyboardReader.HandleKey ReadDone FReadBuffer;IncludeEndChar=****;False\n"
                                       "TKeyboardReader.HandleKey Error Buffer;Exception=****;card **** unknown");
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().join(u'\n'),
              "TKeyboardReader.HandleKey: Notifier.DoNotify(ReadBuffer: Before='****';After='*******') => raised "
              "exception: card **** unknown");
    EXPECT_EQ(m_edit->text(), "");

    // A subscriber failing with one of the system's exceptions is reported by the list and removed.
    m_subscriber.OnDone = [](QString &) { throw Exception(QStringLiteral("no login card")); };
    Play("% 7 Enter");
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().last(),
              "TNotificationSMX.DoNotify EqualCount Problem in NotifyEvent Handler: Subscriber.ClassName = "
              "'TCardSubscriber'; NotifyEvent = 'ntCardReadDone'; EqualCount = '1'; Exception: no login card");
    EXPECT_EQ(GetNotificationSMX()->IndexOf(&m_subscriber), -1);
    // Sweeps all lines and reports for pieces of either card, so a leak in a text not compared
    // above is caught too.
    for (const QString &line : m_log.Lines + TMadExceptDebugHandler::RecordedReports())
        EXPECT_FALSE(line.contains(u"B12") || line.contains(u"%7")) << line.toStdString();
}

// The exception must come before anything is torn down: afterwards the same object is returned, is
// still enabled and reads a card.
TEST_F(KeyboardReaderTest, FreeOutsideTheShutdownRaisesAndTheReaderGoesOn)
{
    TKeyboardReader *reader = GetKeyboardReader();
    try {
        reader->Free();
        FAIL() << "Free did not raise";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), "THookKeyboard: Don't Free the THookKeyboard Singleton. It'll be Freed automatically!");
    }
    EXPECT_EQ(GetKeyboardReader(), reader);
    EXPECT_TRUE(reader->Enabled());
    Play("% 1 Enter");
    EXPECT_EQ(m_subscriber.Heard.join(u'|'), "ntCardReadStart|ntCardReadDone:%1");
}

// Shutting down drops the read without a cancel and without giving its keys back: the subscriber
// has heard only the start, and the edit shows "%2" but not the earlier "%1". The time-out must go
// too, hence the count of active timers.
TEST_F(KeyboardReaderTest, ShutdownStopsWatchingEvenDuringARead)
{
    Play("% 1");
    KeyboardReader::TUnitController::Finalization();
    EXPECT_EQ(m_clock.ActiveTimerCount(), 0);
    Play("% 2 Enter +500");
    EXPECT_EQ(m_edit->text(), "%2");
    EXPECT_EQ(m_subscriber.Heard.join(u'|'), "ntCardReadStart");
    // A fresh reader, as after creation.
    TKeyboardReader *reader = GetKeyboardReader();
    // The new reader starts disabled although the old one was enabled, while its on/off switch
    // starts as on.
    EXPECT_FALSE(reader->Enabled());
    EXPECT_TRUE(reader->OnOff());
    EXPECT_EQ(reader->State(), THookState::hstIdle);
    EXPECT_EQ(reader->BlockMode(), THookBlockMode::hbmBlockWhileReading);
    EXPECT_EQ(reader->InitialTimeout(), 500);
    EXPECT_EQ(reader->Timeout(), 500);
    EXPECT_TRUE(reader->IncludeStartChar());
    EXPECT_FALSE(reader->IncludeEndChar());
    EXPECT_FALSE(reader->ErrorChecking());
    // Brings the new reader to the state the fixture's constructor set up for the old one.
    reader->SetEnabled(true, QStringLiteral("KeyboardReaderTest"));
}

// One key event and the text expected for it. A scanCode of 0 stands for an event without one.
struct TKeyTextCase
{
    quint32 scanCode;
    Qt::KeyboardModifiers modifiers;
    quint32 nativeModifiers;
    QString eventText;
    QString expected;
};

// A known scan code outweighs the event's text: 29 yields "y" though the event says "z". Caps Lock
// and Shift cancel each other for letters. With Ctrl a control character such as 0x11 is kept but
// a plain "1" is dropped, and with Alt nothing is typed, whether or not there is a scan code.
TEST(KeyboardReaderKeys, UsLayoutFromTheScanCode)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const TKeyTextCase cases[] = {
        {14, Qt::ShiftModifier, 0, "%", "%"},   // Shift+5
        {14, none, 0, "5", "5"},
        {56, Qt::ShiftModifier, 0, "B", "B"},
        {56, none, 0x2, "B", "B"},              // Caps Lock
        {56, Qt::ShiftModifier, 0x2, "b", "b"}, // Caps Lock and Shift
        {29, none, 0, "z", "y"},                // the German layout's z is the US y
        {20, Qt::ShiftModifier, 0, "?", "_"},
        {61, Qt::ShiftModifier, 0, "_", "?"},
        {47, Qt::ShiftModifier, 0, QString(QChar(0xd6)), ":"},
        {36, none, 0, "\r", "\r"},
        {104, none, 0, "\r", "\r"},             // keypad Enter
        {9, none, 0, "\x1b", "\x1b"},
        {87, Qt::KeypadModifier, 0, "1", ""},   // keypad digits type nothing
        {24, Qt::ControlModifier, 0, "\x11", "\x11"},
        {10, Qt::ControlModifier, 0, "1", ""},
        {38, Qt::AltModifier, 0, "a", ""},
        {50, Qt::ShiftModifier, 0, "", ""},     // Shift itself
        {0, none, 0, "x", "x"},                 // no scan code: the event's text
        {0, Qt::AltModifier, 0, "x", ""},
    };
    for (const TKeyTextCase &test : cases) {
        SCOPED_TRACE(test.scanCode);
        // The Qt key is 0 throughout, so the result can rest only on the scan code, the modifiers
        // and the text.
        const QKeyEvent event(QEvent::KeyPress, 0, test.modifiers, test.scanCode, 0, test.nativeModifiers,
                              test.eventText);
        EXPECT_EQ(TKeyboardReader::KeyText(event), test.expected);
    }
}

} // namespace

#ifndef QT_NO_DEBUG
namespace {

// The check is an assertion, which Qt leaves out when QT_NO_DEBUG is defined; without the guard
// around this test the child process would not die and the test would fail.
TEST(KeyboardReaderDeathTest, UseOffTheMainThreadIsAssertedInDebugBuilds)
{
    // This style runs the test program anew for the child instead of only forking, which matters
    // where other threads may already be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { GetKeyboardReader(); }).join(), "off the main thread");
}

} // namespace
#endif
