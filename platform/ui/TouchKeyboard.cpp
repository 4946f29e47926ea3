/*
 * Turns taps on a grid of tool buttons into key events for the widget that has the application's
 * focus. SetLayout copies one of the built-in layouts into the widget, and BuildKeys makes one
 * button per key, in the row-by-row order by which PlaceKeys and UpdateCaptions later match
 * buttons to keys; layout and button list must therefore change together. A click reaches
 * PressKey, which either flips Shift or Caps Lock or sends a press and a release.
 */
#include "platform/ui/TouchKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int KeyGap = 2;

bool IsLetterKey(const TTouchKey &AKey) { return AKey.Text.size() == 1 && AKey.Text.at(0).isLetter(); }

TTouchKey CharKey(QChar AChar, QChar AShifted, int AWidth = 48)
{
    TTouchKey key;
    const QChar upper = AChar.toUpper();
    key.Caption = QString(AChar);
    key.Text = QString(AChar);
    key.ShiftedText = QString(AShifted);
    // Qt's codes for A to Z are those of the capital letters, so 'q' gives 0x51, Qt::Key_Q, while
    // '1' keeps its own code 0x31, Qt::Key_1.
    key.Key = AChar.isLetter() ? int(upper.unicode()) : int(AChar.unicode());
    key.Width = AWidth;
    return key;
}

TTouchKey FunctionKey(const QString &ACaption, int AKey, int AWidth, const QString &AText = {})
{
    TTouchKey key;
    key.Caption = ACaption;
    key.Key = AKey;
    key.Text = AText;
    key.Width = AWidth;
    return key;
}

// Pairs the strings by position, so AShifted must be at least as long as AChars: with "12" and
// "!@" the second key types 2, or @ with Shift.
TTouchKeyRow CharRow(const QString &AChars, const QString &AShifted)
{
    TTouchKeyRow row;
    for (qsizetype i = 0; i < AChars.size(); ++i)
        row.push_back(CharKey(AChars.at(i), AShifted.at(i)));
    return row;
}

// The widths in each row add up to 720 units, so all rows end at the same right edge: the first is
// 13 x 48 + 96, the second 72 + 12 x 48 + 72. A changed width needs balancing within its row.
TTouchKeyboardLayout StandardLayout()
{
    TTouchKeyboardLayout layout{QStringLiteral("Standard"), {}};
    TTouchKeyRow row = CharRow(QStringLiteral("`1234567890-="), QStringLiteral("~!@#$%^&*()_+"));
    row.push_back(FunctionKey(QStringLiteral("Bksp"), Qt::Key_Backspace, 96));
    layout.Rows.push_back(row);

    row = {FunctionKey(QStringLiteral("Tab"), Qt::Key_Tab, 72, QStringLiteral("\t"))};
    for (const TTouchKey &key : CharRow(QStringLiteral("qwertyuiop[]\\"), QStringLiteral("QWERTYUIOP{}|")))
        row.push_back(key);
    row.back().Width = 72;
    layout.Rows.push_back(row);

    row = {FunctionKey(QStringLiteral("Caps"), Qt::Key_CapsLock, 84)};
    for (const TTouchKey &key : CharRow(QStringLiteral("asdfghjkl;'"), QStringLiteral("ASDFGHJKL:\"")))
        row.push_back(key);
    row.push_back(FunctionKey(QStringLiteral("Enter"), Qt::Key_Return, 108, QStringLiteral("\r")));
    layout.Rows.push_back(row);

    row = {FunctionKey(QStringLiteral("Shift"), Qt::Key_Shift, 108)};
    for (const TTouchKey &key : CharRow(QStringLiteral("zxcvbnm,./"), QStringLiteral("ZXCVBNM<>?")))
        row.push_back(key);
    row.push_back(FunctionKey(QStringLiteral("Del"), Qt::Key_Delete, 132));
    row.back().LongCaption = QStringLiteral("Delete");
    layout.Rows.push_back(row);

    row = {FunctionKey(QStringLiteral("\u2190"), Qt::Key_Left, 96), FunctionKey(QString(), Qt::Key_Space, 528, QStringLiteral(" ")),
           FunctionKey(QStringLiteral("\u2192"), Qt::Key_Right, 96)};
    row[0].LongCaption = QStringLiteral("Left");
    row[1].LongCaption = QStringLiteral("Space");
    row[2].LongCaption = QStringLiteral("Right");
    layout.Rows.push_back(row);
    return layout;
}

TTouchKey PadDigit(int ADigit)
{
    TTouchKey key;
    key.Caption = QString::number(ADigit);
    key.Text = key.Caption;
    // Qt numbers the digit keys consecutively, so 7 gives Qt::Key_7; ADigit must be 0 to 9.
    key.Key = Qt::Key_0 + ADigit;
    key.Modifiers = Qt::KeypadModifier;
    return key;
}

// KEYBOARDPINPAD: four rows of three keys of 48 x 48 units.
TTouchKeyboardLayout PinPadLayout()
{
    TTouchKeyboardLayout layout{QStringLiteral("PinPad"), {}};
    layout.Rows.push_back({PadDigit(7), PadDigit(8), PadDigit(9)});
    layout.Rows.push_back({PadDigit(4), PadDigit(5), PadDigit(6)});
    layout.Rows.push_back({PadDigit(1), PadDigit(2), PadDigit(3)});
    TTouchKey clear = FunctionKey(QStringLiteral("Clr"), Qt::Key_Delete, 48);
    clear.LongCaption = QStringLiteral("Clear");
    TTouchKey back = FunctionKey(QStringLiteral("\u232B"), Qt::Key_Backspace, 48);
    back.LongCaption = QStringLiteral("Backspace");
    layout.Rows.push_back({clear, PadDigit(0), back});
    return layout;
}

const std::vector<TTouchKeyboardLayout> &Layouts()
{
    // Built on the first call and constant afterwards, so the pointers FindLayout returns stay
    // valid until the program ends.
    static const std::vector<TTouchKeyboardLayout> layouts{StandardLayout(), PinPadLayout()};
    return layouts;
}

} // namespace

TTouchKeyboard::TTouchKeyboard(QWidget *AParent) : QWidget(AParent)
{
    // A tap on the background must not move the focus, since PressKey sends to whichever widget
    // has it.
    setFocusPolicy(Qt::NoFocus);
    // Qt then skips erasing the background, which relies on paintEvent filling the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetLayout(QStringLiteral("Standard"));
}

const TTouchKeyboardLayout *TTouchKeyboard::FindLayout(const QString &ALayout)
{
    for (const TTouchKeyboardLayout &layout : Layouts())
        if (layout.Name.compare(ALayout, Qt::CaseInsensitive) == 0)
            return &layout;
    return nullptr;
}

bool TTouchKeyboard::SetLayout(const QString &ALayout)
{
    const TTouchKeyboardLayout *layout = FindLayout(ALayout);
    if (layout == nullptr)
        return false;
    m_layout = *layout;
    // Cleared before BuildKeys, which sets the new captions and checked states from these flags.
    m_shift = false;
    m_capsLock = false;
    BuildKeys();
    return true;
}

void TTouchKeyboard::SetGradient(const QColor &ABegin, const QColor &AEnd)
{
    m_gradientBegin = ABegin;
    m_gradientEnd = AEnd;
    update();
}

// Matches the caption shown at the moment: with Shift alone on, the key found before as "a" is
// found as "A".
QToolButton *TTouchKeyboard::KeyButton(const QString &ACaption) const
{
    for (QToolButton *button : m_buttons)
        if (button->text() == ACaption)
            return button;
    return nullptr;
}

void TTouchKeyboard::PressKey(const TTouchKey &AKey)
{
    if (AKey.Key == Qt::Key_Shift) {
        m_shift = !m_shift;
        UpdateCaptions();
        return;
    }
    if (AKey.Key == Qt::Key_CapsLock) {
        m_capsLock = !m_capsLock;
        UpdateCaptions();
        return;
    }
    // Shift and Caps Lock cancel out for letters: with both on, the q key types q. Other character
    // keys follow Shift alone, so Caps Lock leaves 1 as 1.
    const bool shifted = !AKey.ShiftedText.isEmpty() && (IsLetterKey(AKey) ? m_shift != m_capsLock : m_shift);
    const QString text = shifted ? AKey.ShiftedText : AKey.Text;
    Qt::KeyboardModifiers modifiers = AKey.Modifiers;
    if (m_shift)
        modifiers |= Qt::ShiftModifier;
    // Shift ends with the first key that has text, Tab, Enter and Space included; Backspace,
    // Delete and the arrows leave it on. The text and modifiers were taken above, so this key
    // still gets them.
    if (!AKey.Text.isEmpty() && m_shift) {
        m_shift = false;
        UpdateCaptions();
    }
    QWidget *target = QApplication::focusWidget();
    if (target == nullptr)
        return;
    QKeyEvent press(QEvent::KeyPress, AKey.Key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey.Key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void TTouchKeyboard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_gradientBegin);
    gradient.setColorAt(1, m_gradientEnd);
    painter.fillRect(rect(), gradient);
}

void TTouchKeyboard::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    PlaceKeys();
}

void TTouchKeyboard::BuildKeys()
{
    for (QToolButton *button : m_buttons)
        delete button;
    m_buttons.clear();
    for (const TTouchKeyRow &row : m_layout.Rows)
        for (const TTouchKey &key : row) {
            auto *button = new QToolButton(this);
            button->setFocusPolicy(Qt::NoFocus);
            button->setToolTip(key.LongCaption);
            button->setAccessibleName(key.LongCaption.isEmpty() ? key.Caption : key.LongCaption);
            // The key is captured by value because m_layout, where it comes from, is replaced by
            // the next SetLayout.
            connect(button, &QToolButton::clicked, this, [this, key] { PressKey(key); });
            // A child added to a widget already on screen stays hidden until it is shown.
            button->show();
            m_buttons.push_back(button);
        }
    UpdateCaptions();
    PlaceKeys();
}

void TTouchKeyboard::PlaceKeys()
{
    // The widest row sets the horizontal scale, and the sum of each row's tallest key the vertical
    // one: Standard measures 720 by 240 units, PinPad 144 by 192.
    int rowUnits = 0;
    int heightUnits = 0;
    for (const TTouchKeyRow &row : m_layout.Rows) {
        int units = 0;
        int rowHeight = 0;
        for (const TTouchKey &key : row) {
            units += key.Width;
            rowHeight = std::max(rowHeight, key.Height);
        }
        rowUnits = std::max(rowUnits, units);
        heightUnits += rowHeight;
    }
    if (rowUnits == 0 || heightUnits == 0)
        return;
    const double sx = double(width()) / rowUnits;
    const double sy = double(height()) / heightUnits;
    std::size_t index = 0;
    int top = 0;
    for (const TTouchKeyRow &row : m_layout.Rows) {
        int left = 0;
        int rowHeight = 0;
        for (const TTouchKey &key : row) {
            // Edges are scaled from the running total of units, so a key's x1 equals the next
            // key's x0 and rounding does not add up. For Standard at 1080 pixels sx is 1.5: the
            // first key has edges 0 and 72 and covers pixels 2 to 71, and the next starts at 74.
            const int x0 = int(left * sx);
            const int x1 = int((left + key.Width) * sx);
            const int y0 = int(top * sy);
            const int y1 = int((top + key.Height) * sy);
            m_buttons[index++]->setGeometry(QRect(QPoint(x0, y0), QPoint(x1, y1)).adjusted(KeyGap, KeyGap, -KeyGap, -KeyGap)
                                                .adjusted(0, 0, 1, 1));
            left += key.Width;
            rowHeight = std::max(rowHeight, key.Height);
        }
        top += rowHeight;
    }
}

void TTouchKeyboard::UpdateCaptions()
{
    std::size_t index = 0;
    for (const TTouchKeyRow &row : m_layout.Rows)
        for (const TTouchKey &key : row) {
            QToolButton *button = m_buttons[index++];
            // Must stay the same test as in PressKey, so that a key shows what it will type.
            const bool shifted = !key.ShiftedText.isEmpty() && (IsLetterKey(key) ? m_shift != m_capsLock : m_shift);
            button->setText(shifted ? key.ShiftedText : key.Caption);
            if (key.Key == Qt::Key_Shift || key.Key == Qt::Key_CapsLock) {
                button->setCheckable(true);
                // A click has already toggled the button, but Shift also ends after a character
                // and PressKey can be called directly, so the state is set from the flag.
                // setChecked emits no clicked signal, so PressKey does not run again.
                button->setChecked(key.Key == Qt::Key_Shift ? m_shift : m_capsLock);
            }
        }
}
