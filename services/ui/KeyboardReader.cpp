#include "services/ui/KeyboardReader.h"

#include "framework/FileLog.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Exception.h"
#include "platform/core/Thread.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>

namespace {

TKeyboardReader *Instance = nullptr;
// Set while the unit's shutdown frees the reader.
bool Finalizing = false;

const QString DisabledWhileNotIdle = QStringLiteral("DisabledWhileNotIdle");
constexpr QChar EndChar = u'\r';

void AssertMainThread()
{
    Q_ASSERT_X(TThread::IsMainThread(), "TKeyboardReader", "used off the main thread");
}

bool IsStartChar(QChar AChar)
{
    return AChar == u'%' || AChar == u'+' || AChar == u';' || AChar == u'?';
}

// The card text as it may be written down.
QString Masked(const QString &AText)
{
    return QString(AText.size(), u'*');
}

// What a key of the US-English layout types, unshifted and shifted, by X11/Wayland key code
// (the evdev code + 8). Keypad digits and the keypad point type nothing, as the layout's
// scan codes of those keys stand for the navigation keys.
struct TUsKey
{
    char16_t plain;
    char16_t shifted;
};

constexpr std::array<TUsKey, 128> UsKeys = [] {
    std::array<TUsKey, 128> keys{};
    const auto row = [&keys](int AFirst, const char16_t *APlain, const char16_t *AShifted) {
        for (int i = 0; APlain[i]; ++i)
            keys[AFirst + i] = {APlain[i], AShifted[i]};
    };
    keys[9] = {u'\x1b', u'\x1b'};
    row(10, u"1234567890-=", u"!@#$%^&*()_+");
    keys[22] = {u'\b', u'\b'};
    keys[23] = {u'\t', u'\t'};
    row(24, u"qwertyuiop[]", u"QWERTYUIOP{}");
    keys[36] = {u'\r', u'\r'};
    row(38, u"asdfghjkl;'`", u"ASDFGHJKL:\"~");
    row(51, u"\\zxcvbnm,./", u"|ZXCVBNM<>?");
    keys[63] = {u'*', u'*'};
    keys[65] = {u' ', u' '};
    keys[82] = {u'-', u'-'};
    keys[86] = {u'+', u'+'};
    keys[94] = {u'\\', u'|'};
    keys[104] = {u'\r', u'\r'};
    keys[106] = {u'/', u'/'};
    return keys;
}();

// Caps Lock in the native modifiers of X11 and Wayland (xkb's Lock).
constexpr uint32_t NativeLockMask = 0x2;
// The right Alt key: an extended key, which Alt-codes do not use.
constexpr uint32_t RightAltScanCode = 108;

bool IsKeypadDigit(const QKeyEvent &AEvent)
{
    return (AEvent.modifiers() & Qt::KeypadModifier) && AEvent.key() >= Qt::Key_0 && AEvent.key() <= Qt::Key_9;
}

uint32_t KeyId(const QKeyEvent &AEvent)
{
    return AEvent.nativeScanCode() ? AEvent.nativeScanCode() : 0x80000000U | static_cast<uint32_t>(AEvent.key());
}

} // namespace

// The keyboard hook: an application-wide event filter that hands the keys on their way to
// the focused widget (or to a window without one) to the reader, once each. Qt shows a key
// press first to the shortcut machinery (a shortcut override to the focused widget), then to
// the widget and, while they ignore it, to its parents: the reader reads the key press that
// reaches the focused widget, and sees the shortcut override only to keep a read's keys from
// the shortcuts.
class TKeyboardReader::TKeyFilter : public QObject
{
public:
    explicit TKeyFilter(TKeyboardReader &AReader) : m_reader(AReader) {}

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        const QEvent::Type type = AEvent->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        if (!AWatched->isWidgetType())
            return false;
        QWidget *focus = QApplication::focusWidget();
        auto *widget = static_cast<QWidget *>(AWatched);
        if (focus ? widget != focus : !widget->isWindow())
            return false;
        return m_reader.FilterKey(static_cast<QKeyEvent *>(AEvent));
    }

private:
    TKeyboardReader &m_reader;
};

TKeyPress TKeyPress::From(const QKeyEvent &AEvent)
{
    TKeyPress press;
    press.Key = AEvent.key();
    press.Modifiers = AEvent.modifiers();
    press.NativeScanCode = AEvent.nativeScanCode();
    press.NativeVirtualKey = AEvent.nativeVirtualKey();
    press.NativeModifiers = AEvent.nativeModifiers();
    press.Text = AEvent.text();
    press.AutoRepeat = AEvent.isAutoRepeat();
    press.Count = static_cast<uint16_t>(AEvent.count());
    return press;
}

std::unique_ptr<QKeyEvent> TKeyPress::Event(QEvent::Type AType) const
{
    return std::make_unique<QKeyEvent>(AType, Key, Modifiers, NativeScanCode, NativeVirtualKey, NativeModifiers, Text,
                                       AutoRepeat, Count);
}

TKeyboardReader *GetKeyboardReader()
{
    AssertMainThread();
    if (!Instance)
        Instance = new TKeyboardReader;
    return Instance;
}

TKeyboardReader::TKeyboardReader() : FTimer(std::make_unique<TClockTimer>())
{
    FTimer->SetInterval(500);
    FTimer->OnTimer = [this] { TimeOut(); };
}

TKeyboardReader::~TKeyboardReader()
{
    RemoveHooks();
}

void TKeyboardReader::Free()
{
    if (!Finalizing)
        throw Exception(
            QStringLiteral("THookKeyboard: Don't Free the THookKeyboard Singleton. It'll be Freed automatically!"));
    SetEnabled(false, QStringLiteral("TKeyboardReader.FreeInstance"));
    FTimer.reset();
    if (Instance == this)
        Instance = nullptr;
    delete this;
}

QString TKeyboardReader::KeyText(const QKeyEvent &AEvent)
{
    const Qt::KeyboardModifiers modifiers = AEvent.modifiers();
    if (modifiers & Qt::AltModifier)
        return QString();
    const uint32_t scanCode = AEvent.nativeScanCode();
    if (scanCode == 0)
        return AEvent.text();
    if (scanCode >= UsKeys.size() || !UsKeys[scanCode].plain)
        return QString();
    const TUsKey key = UsKeys[scanCode];
    const bool shift = modifiers & Qt::ShiftModifier;
    QChar result = shift ? key.shifted : key.plain;
    const bool letter = key.plain >= u'a' && key.plain <= u'z';
    if (letter && (AEvent.nativeModifiers() & NativeLockMask))
        result = shift ? QChar(key.plain) : QChar(key.shifted);
    if (modifiers & Qt::ControlModifier) {
        if (letter)
            return QString(QChar(key.plain - u'a' + 1));
        switch (key.plain) {
        case u'[': return QString(QChar(27));
        case u'\\': return QString(QChar(28));
        case u']': return QString(QChar(29));
        default: return QString();
        }
    }
    return QString(result);
}

void TKeyboardReader::SetEnabled(bool AValue, const QString &ASource)
{
    AssertMainThread();
    if (AValue == FEnabled && ASource != DisabledWhileNotIdle)
        return;
    if (AValue)
        InstallHooks();
    else if (FState == THookState::hstIdle)
        RemoveHooks();
    FEnabled = AValue;
}

void TKeyboardReader::SetOnOff(bool Value, const QString &)
{
    AssertMainThread();
    if (Value == FOnOff)
        return;
    FOnOff = Value;
    if (Value) {
        SetEnabled(FSavedEnabled, QStringLiteral("TKeyboardReader.SetOnOff"));
    } else {
        FSavedEnabled = FEnabled;
        SetEnabled(false, QStringLiteral("TKeyboardReader.SetOnOff"));
    }
}

void TKeyboardReader::InstallHooks()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        throw EInvalidOperation(QStringLiteral("TKeyboardReader: there is no application whose keys to watch"));
    if (!FHook)
        FHook = std::make_unique<TKeyFilter>(*this);
    if (!FHooked)
        FHeldKeys.clear();
    // Installing again moves the filter to the front; it is never there twice.
    application->installEventFilter(FHook.get());
    FHooked = true;
}

void TKeyboardReader::RemoveHooks()
{
    if (FHooked && FHook) {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeEventFilter(FHook.get());
    }
    FHooked = false;
    FHeldKeys.clear();
}

void TKeyboardReader::SetState(THookState Value)
{
    if (Value == FState)
        return;
    FState = Value;
    if (Value == THookState::hstIdle && !FEnabled)
        SetEnabled(false, DisabledWhileNotIdle);
}

void TKeyboardReader::Notify(TNotificationType AEvent, void *ACustomData)
{
    GetNotificationSMX()->DoNotify(this, AEvent, ACustomData);
}

bool TKeyboardReader::FilterKey(QKeyEvent *AEvent)
{
    // Keys given back, and everything else while they are given back, pass.
    if (FState == THookState::hstCancel)
        return false;
    switch (AEvent->type()) {
    case QEvent::ShortcutOverride:
        // Shown to the shortcuts before the key press (which alone carries the native key
        // data): during a read that holds keys back, no shortcut may take a card key.
        if (FState == THookState::hstReading && FBlockMode != THookBlockMode::hbmDontBlock) {
            AEvent->accept();
            return true;
        }
        return false;
    case QEvent::KeyRelease: {
        const bool held = FHeldKeys.erase(KeyId(*AEvent)) > 0;
        const std::optional<bool> consumed = AltCodeKey(*AEvent);
        return held || consumed.value_or(false);
    }
    default:
        break;
    }
    const bool hold = LookAtKeyPress(*AEvent);
    if (hold)
        FHeldKeys.insert(KeyId(*AEvent));
    return hold;
}

bool TKeyboardReader::LookAtKeyPress(const QKeyEvent &AEvent)
{
    if (const std::optional<bool> consumed = AltCodeKey(AEvent))
        return *consumed;
    const QString text = KeyText(AEvent);
    if (text.isEmpty())
        return false;
    return HandleKey(text, TKeyPress::From(AEvent));
}

std::optional<bool> TKeyboardReader::AltCodeKey(const QKeyEvent &AEvent)
{
    if (AEvent.nativeScanCode() == RightAltScanCode)
        return std::nullopt;
    const bool release = AEvent.type() == QEvent::KeyRelease;
    if (AEvent.key() == Qt::Key_Alt) {
        if (AEvent.isAutoRepeat())
            return std::nullopt;
        if (!release) {
            FTmpBuffer.clear();
            return true;
        }
        bool isNumber = false;
        int code = FTmpBuffer.toInt(&isNumber);
        if (!isNumber)
            code = -1;
        if (code < 0 || code > 255)
            return std::nullopt;
        // The character of that code, as if its key had been pressed.
        const QChar character = QChar::fromLatin1(static_cast<char>(code));
        TKeyPress press;
        press.Key = character.isPrint() ? int(character.toUpper().unicode()) : int(Qt::Key_unknown);
        press.Text = QString(character);
        press.Count = static_cast<uint16_t>(AEvent.count());
        return HandleKey(press.Text, press) ? std::optional<bool>(true) : std::nullopt;
    }
    if ((AEvent.modifiers() & Qt::AltModifier) && IsKeypadDigit(AEvent)) {
        // The digits of an Alt-code: collected as they are released, never passed on.
        if (release && !AEvent.isAutoRepeat())
            FTmpBuffer += QChar(u'0' + (AEvent.key() - Qt::Key_0));
        return true;
    }
    return std::nullopt;
}

bool TKeyboardReader::HandleKey(const QString &AText, const TKeyPress &AKeyPress)
{
    const bool start = FState == THookState::hstIdle && IsStartChar(AText.at(0));
    bool endConsumed = false;
    if (start || FState == THookState::hstReading)
        FKeyPress.push_back(AKeyPress);
    if (start) {
        FTimer->Stop();
        SetState(THookState::hstReading);
        FActiveStartChar = AText.at(0);
        const QString stored = FActiveStartChar == u'?' ? QStringLiteral("%") : QString(FActiveStartChar);
        FReadBuffer = FIncludeStartChar ? stored : QString();
        Notify(TNotificationType::ntCardReadStart, nullptr);
        FTimer->Start(FInitialTimeout);
    } else if (FState == THookState::hstReading) {
        FTimer->Start(FTimeOut);
        if (AKeyPress.Key == Qt::Key_Escape) {
            // The Escape itself reaches the program as usual, after the keys given back.
            FKeyPress.pop_back();
            TimeOut();
        } else if (AText.at(0) == EndChar) {
            if (FIncludeEndChar)
                FReadBuffer += EndChar;
            else if (FReadBuffer.endsWith(u'/'))
                FReadBuffer.back() = u'?';
            FTimer->Stop();
            SetState(THookState::hstIdle);
            endConsumed = true;
            ReadDone();
            FReadBuffer.clear();
            FKeyPress.clear();
        } else {
            FReadBuffer += AText;
        }
    } else {
        FKeyPress.clear();
    }
    switch (FBlockMode) {
    case THookBlockMode::hbmBlockWhileReading:
        return FState == THookState::hstReading || endConsumed;
    case THookBlockMode::hbmBlockAll:
        return true;
    case THookBlockMode::hbmDontBlock:
        break;
    }
    return false;
}

void TKeyboardReader::ReadDone()
{
    if (FErrorChecking) {
        const QString mark = QStringLiteral("E?");
        const bool error = FReadBuffer.startsWith(FActiveStartChar + mark)
                           || FReadBuffer.endsWith(FIncludeEndChar ? mark + EndChar : mark);
        if (error) {
            Notify(TNotificationType::ntCardReadError, &FReadBuffer);
            return;
        }
    }
    if (FReadBuffer.isEmpty())
        return;
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letInfo, ClassName() + QStringLiteral(".HandleKey ReadDone"),
                 QStringLiteral("FReadBuffer;IncludeEndChar"), {Masked(FReadBuffer), FIncludeEndChar},
                 TParamPrintStyle::ppsBasic2);
    const QString before = FReadBuffer;
    try {
        Notify(TNotificationType::ntCardReadDone, &FReadBuffer);
    } catch (const std::exception &E) {
        const auto *ours = dynamic_cast<const Exception *>(&E);
        QString message = ours ? ours->Message() : QString::fromUtf8(E.what());
        // A handler may have put the card text into its message.
        for (const QString &card : {before, FReadBuffer})
            if (!card.isEmpty())
                message.replace(card, Masked(card));
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".HandleKey Error"),
                     QStringLiteral("Buffer;Exception"), {Masked(before), message}, TParamPrintStyle::ppsBasic2);
        EOrvantaException report(ClassName(), QStringLiteral("HandleKey"),
                                 QStringLiteral("Notifier.DoNotify(ReadBuffer: Before='%s';After='%s') => raised "
                                                "exception: %s"),
                                 {Masked(before), Masked(FReadBuffer), message});
        TMadExceptDebugHandler::InvokeSilently(&report);
    }
}

void TKeyboardReader::TimeOut()
{
    FTimer->Stop();
    SetState(THookState::hstCancel);
    if (FBlockMode == THookBlockMode::hbmBlockWhileReading)
        GiveBackKeys();
    FKeyPress.clear();
    SetState(THookState::hstIdle);
    Notify(TNotificationType::ntCardReadCancel, &FReadBuffer);
    FReadBuffer.clear();
}

void TKeyboardReader::GiveBackKeys()
{
    const TKeyPresses keys = std::move(FKeyPress);
    FKeyPress.clear();
    for (const TKeyPress &key : keys) {
        // To the widget that has the focus now, which a given-back key may change.
        QPointer<QWidget> target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (!target)
            return;
        std::unique_ptr<QKeyEvent> press = key.Event(QEvent::KeyPress);
        QCoreApplication::sendEvent(target, press.get());
        if (!target)
            continue;
        std::unique_ptr<QKeyEvent> release = key.Event(QEvent::KeyRelease);
        QCoreApplication::sendEvent(target, release.get());
    }
}

namespace KeyboardReader {

void TUnitController::Initialization()
{
}

void TUnitController::Finalization()
{
    if (!Instance)
        return;
    Finalizing = true;
    try {
        Instance->Free();
    } catch (...) {
        Finalizing = false;
        throw;
    }
    Finalizing = false;
}

} // namespace KeyboardReader
