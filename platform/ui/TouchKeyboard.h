#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class QToolButton;

// One key of a touch keyboard: what it shows, the key event it sends and its size in layout
// units (a row's units are spread over the keyboard's width, the rows' over its height).
struct TTouchKey
{
    QString Caption;                          // shown on the key
    QString LongCaption;                      // the key's tool tip and accessible name; none when empty
    int Key = 0;                              // Qt::Key of the event
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    QString Text;                             // the event's text; empty for keys without one
    QString ShiftedText;                      // the text with Shift or Caps Lock; Text when empty
    int Width = 48;
    int Height = 48;
};

using TTouchKeyRow = std::vector<TTouchKey>;

// A named arrangement of keys, top row first.
struct TTouchKeyboardLayout
{
    QString Name;
    std::vector<TTouchKeyRow> Rows;
};

// A keyboard drawn on the screen for touch terminals: rows of keys on a vertical gradient
// (grey to silver). Its keys never take the keyboard focus: pressing one sends a key press and
// a key release to the application's focused widget, so the field being typed into keeps the
// focus. Shift applies to the next character key; Caps Lock to the letters until pressed again. Two layouts
// are built in: "Standard" (US English) and "PinPad" (the digits, "Clr" sending Delete and
// Backspace). Main thread only.
class TTouchKeyboard : public QWidget
{
public:
    explicit TTouchKeyboard(QWidget *AParent = nullptr);

    // The built-in layout named ALayout (case-insensitive); none when there is no such layout.
    static const TTouchKeyboardLayout *FindLayout(const QString &ALayout);

    // Shows the layout ALayout; false, and the keys unchanged, when there is no such layout.
    bool SetLayout(const QString &ALayout);
    QString Layout() const { return m_layout.Name; }
    const TTouchKeyboardLayout &KeyLayout() const { return m_layout; }

    QColor GradientBegin() const { return m_gradientBegin; }
    QColor GradientEnd() const { return m_gradientEnd; }
    void SetGradient(const QColor &ABegin, const QColor &AEnd);

    // The buttons of the keys in layout order (row by row); the button whose caption is ACaption.
    const std::vector<QToolButton *> &KeyButtons() const { return m_buttons; }
    QToolButton *KeyButton(const QString &ACaption) const;

    bool ShiftDown() const { return m_shift; }
    bool CapsLock() const { return m_capsLock; }

    // Sends the key's press and release to the focused widget (as a press on its button does).
    void PressKey(const TTouchKey &AKey);

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void BuildKeys();
    void PlaceKeys();
    void UpdateCaptions();

    TTouchKeyboardLayout m_layout;
    std::vector<QToolButton *> m_buttons;
    QColor m_gradientBegin{0x80, 0x80, 0x80};
    QColor m_gradientEnd{0xC0, 0xC0, 0xC0};
    bool m_shift = false;
    bool m_capsLock = false;
};
