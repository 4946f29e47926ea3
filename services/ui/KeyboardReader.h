#pragma once

#include "services/NotificationSMX.h"

#include "framework/UnitController.h"

#include "platform/core/Clock.h"
#include "platform/core/Object.h"

#include <QChar>
#include <QEvent>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QKeyEvent;
class QObject;

// The reading state of the card reader.
enum class THookState { hstIdle, hstReading, hstCancel };
// Which keys the card reader holds back from the program: none, those of a read (the start
// character to the end character), or all it looks at.
enum class THookBlockMode { hbmDontBlock, hbmBlockWhileReading, hbmBlockAll };

// One key held back during a read: what is needed to send a copy of its key event again.
struct TKeyPress
{
    int Key = 0;
    Qt::KeyboardModifiers Modifiers;
    uint32_t NativeScanCode = 0;
    uint32_t NativeVirtualKey = 0;
    uint32_t NativeModifiers = 0;
    QString Text;
    bool AutoRepeat = false;
    uint16_t Count = 1;

    static TKeyPress From(const QKeyEvent &AEvent);
    // A copy of the key's event of type AType (KeyPress or KeyRelease).
    std::unique_ptr<QKeyEvent> Event(QEvent::Type AType) const;
};
using TKeyPresses = std::vector<TKeyPress>;

namespace KeyboardReader {
class TUnitController;
}

// The reader of magnetic-card and badge readers that present themselves as a keyboard. While
// enabled it watches every key the program receives (an application-wide event filter). A
// start character ("%", "+", ";" or "?") begins a read; the characters that follow within the
// time-outs are collected and held back from the focused widget; carriage return ends the read
// and the card text is announced (ntCardReadDone). When a time-out passes, or Escape is
// pressed, the read is abandoned: the held-back keys are given back to the widget that has the
// focus then, and ntCardReadCancel is announced. Card keys are read as typed on a US-English
// keyboard. Readers that type Alt plus keypad digits (Alt-codes, 0 to 255 for the Latin-1
// character of that code) are understood too; those digits never reach the focused widget.
//
// The card text is a credential: where the reader writes it to the process log or into a
// report, it is masked (one asterisk per character). Main thread only (asserted in debug
// builds). Both time-outs run on the installed clock's timer.
class TKeyboardReader : public TObject
{
    ORVANTA_CLASS(TKeyboardReader)
public:
    TKeyboardReader(const TKeyboardReader &) = delete;
    TKeyboardReader &operator=(const TKeyboardReader &) = delete;

    // Whether the keyboard is wanted to be watched; the master switch of SetOnOff.
    bool Enabled() const { return FEnabled; }
    bool OnOff() const { return FOnOff; }
    THookState State() const { return FState; }

    THookBlockMode BlockMode() const { return FBlockMode; }
    void SetBlockMode(THookBlockMode Value) { FBlockMode = Value; }
    // Milliseconds allowed after the start character, and between later characters.
    int InitialTimeout() const { return FInitialTimeout; }
    void SetInitialTimeout(int Value) { FInitialTimeout = Value; }
    int Timeout() const { return FTimeOut; }
    void SetTimeout(int Value) { FTimeOut = Value; }
    // Whether the start and end characters belong to the card text.
    bool IncludeStartChar() const { return FIncludeStartChar; }
    void SetIncludeStartChar(bool Value) { FIncludeStartChar = Value; }
    bool IncludeEndChar() const { return FIncludeEndChar; }
    void SetIncludeEndChar(bool Value) { FIncludeEndChar = Value; }
    // Whether a text with the reader's error mark "E?" is announced as ntCardReadError.
    bool ErrorChecking() const { return FErrorChecking; }
    void SetErrorChecking(bool Value) { FErrorChecking = Value; }

    // Starts or stops watching the keyboard; ASource names the caller. Stopping during a read
    // takes effect when the read has ended (the reader's own source "DisabledWhileNotIdle").
    void SetEnabled(bool AValue, const QString &ASource);
    // The master switch: off remembers Enabled and stops watching; on restores what it was.
    void SetOnOff(bool Value, const QString &ASource);

    // The singleton is freed by its unit's shutdown only: anywhere else this raises
    // "THookKeyboard: Don't Free the THookKeyboard Singleton. It'll be Freed automatically!"
    // and the reader goes on as it was.
    void Free();

    // The text of a key as typed on a US-English keyboard: from the native scan code (X11 and
    // Wayland key codes) with Shift and Caps Lock, control characters with Ctrl, nothing with
    // Alt; an event without a scan code gives its own text.
    static QString KeyText(const QKeyEvent &AEvent);

private:
    friend TKeyboardReader *GetKeyboardReader();
    friend class KeyboardReader::TUnitController;
    class TKeyFilter;
    TKeyboardReader();
    ~TKeyboardReader() override;

    // The filter's view of one key event that reached the focused widget; answers whether it
    // is held back.
    bool FilterKey(QKeyEvent *AEvent);
    // A key press that reached the focused widget.
    bool LookAtKeyPress(const QKeyEvent &AEvent);
    // The Alt-code rules; answers whether the event is consumed, nothing when it is not one of
    // theirs.
    std::optional<bool> AltCodeKey(const QKeyEvent &AEvent);
    // The key processing of one key that produced AText.
    bool HandleKey(const QString &AText, const TKeyPress &AKeyPress);
    void ReadDone();
    // The time-out, or Escape during a read: gives the keys back and abandons the read.
    void TimeOut();
    void GiveBackKeys();
    void SetState(THookState Value);
    void Notify(TNotificationType AEvent, void *ACustomData);
    void InstallHooks();
    void RemoveHooks();

    THookState FState = THookState::hstIdle;
    bool FEnabled = false;
    bool FSavedEnabled = false;
    THookBlockMode FBlockMode = THookBlockMode::hbmBlockWhileReading;
    QString FReadBuffer;
    std::unique_ptr<TClockTimer> FTimer;
    int FInitialTimeout = 500;
    int FTimeOut = 500;
    bool FIncludeStartChar = true;
    bool FIncludeEndChar = false;
    // The layout card keys are translated with (US English); fixed.
    uint32_t FLocaleID = 0x0409;
    TKeyPresses FKeyPress;
    QChar FActiveStartChar;
    bool FErrorChecking = false;
    // The event filter while it is installed (the keyboard hook).
    std::unique_ptr<QObject> FHook;
    bool FHooked = false;
    QString FTmpBuffer;
    bool FOnOff = true;

    // Keys held back whose release is held back too (scan code, or key without one).
    std::set<uint32_t> FHeldKeys;
};

// The card reader, created at its first use.
TKeyboardReader *GetKeyboardReader();

namespace KeyboardReader {

// Shutdown switches the card reader off and frees it.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace KeyboardReader
