/*
 * Checks an on-screen keyboard from three sides: the key tables of its layouts, the text its keys
 * produce in another window, and its looks against reference images. The typing tests click the
 * real buttons by caption and read the result from the line edit, so the path from key to focused
 * field is covered as a whole. That path needs the edit to hold the focus throughout, which the
 * fixture sets up and the tests check at the end.
 */
#include "platform/ui/TouchKeyboard.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A window with a line edit that has the focus, and a keyboard in a window of its own.
class TouchKeyboardTest : public ::testing::Test
{
protected:
    TouchKeyboardTest()
    {
        auto *layout = new QVBoxLayout(&m_window);
        m_edit = new QLineEdit(&m_window);
        layout->addWidget(m_edit);
        m_window.show();
        // The edit gets the focus only in an active window, so activation comes before setFocus.
        QApplication::setActiveWindow(&m_window);
        m_edit->setFocus();
        m_keyboard.resize(180, 251);
        m_keyboard.show();
    }

    // The caption must be one the keyboard answers to at that moment, such as "A" after Shift. A
    // missing key fails the test but returns only from this method; the presses that follow still
    // run.
    void Press(const QString &ACaption)
    {
        QToolButton *button = m_keyboard.KeyButton(ACaption);
        ASSERT_NE(button, nullptr) << ACaption.toStdString();
        button->click();
    }

    QWidget m_window;
    // Belongs to m_window, its parent, which deletes it.
    QLineEdit *m_edit = nullptr;
    TTouchKeyboard m_keyboard;
};

TEST(TouchKeyboardLayoutTest, PinPadHasFourRowsOfThreeKeys)
{
    // The name is found in any case, while the layout reports its own spelling.
    const TTouchKeyboardLayout *pad = TTouchKeyboard::FindLayout(QStringLiteral("pinpad"));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->Name, QStringLiteral("PinPad"));
    QStringList captions;
    ASSERT_EQ(pad->Rows.size(), 4U);
    for (const TTouchKeyRow &row : pad->Rows) {
        ASSERT_EQ(row.size(), 3U);
        for (const TTouchKey &key : row) {
            captions << key.Caption;
            EXPECT_EQ(key.Width, 48);
            EXPECT_EQ(key.Height, 48);
        }
    }
    EXPECT_EQ(captions, QStringList({"7", "8", "9", "4", "5", "6", "1", "2", "3", "Clr", "0", QStringLiteral("\u232B")}));
    const TTouchKey &clear = pad->Rows[3][0];
    EXPECT_EQ(clear.LongCaption, QStringLiteral("Clear"));
    EXPECT_EQ(clear.Key, int(Qt::Key_Delete));
    EXPECT_EQ(pad->Rows[3][2].Key, int(Qt::Key_Backspace));
    // Rows 0 to 2 hold the digits 1 to 9. Qt numbers its digit keys in sequence, so "7" must carry
    // Key_0 + 7, which is Key_7.
    for (int row = 0; row < 3; ++row)
        for (const TTouchKey &key : pad->Rows[std::size_t(row)]) {
            EXPECT_EQ(key.Key, Qt::Key_0 + key.Caption.toInt());
            EXPECT_EQ(key.Modifiers, Qt::KeypadModifier);
        }

    ASSERT_NE(TTouchKeyboard::FindLayout(QStringLiteral("Standard")), nullptr);
    EXPECT_EQ(TTouchKeyboard::FindLayout(QStringLiteral("German")), nullptr);
}

TEST(TouchKeyboardLayoutTest, AnUnknownLayoutLeavesTheKeys)
{
    TTouchKeyboard keyboard;
    EXPECT_EQ(keyboard.Layout(), QStringLiteral("Standard"));
    ASSERT_TRUE(keyboard.SetLayout(QStringLiteral("PinPad")));
    EXPECT_EQ(keyboard.KeyButtons().size(), 12U);
    // A refused name must leave both the layout name and the twelve buttons, four rows of three,
    // as they were.
    EXPECT_FALSE(keyboard.SetLayout(QStringLiteral("Dvorak")));
    EXPECT_EQ(keyboard.Layout(), QStringLiteral("PinPad"));
    EXPECT_EQ(keyboard.KeyButtons().size(), 12U);
}

TEST_F(TouchKeyboardTest, PinPadKeysTypeIntoTheFocusedFieldWhichKeepsTheFocus)
{
    ASSERT_TRUE(m_keyboard.SetLayout(QStringLiteral("PinPad")));
    // click() in Press does not move the focus as a real tap could, so the policy of the buttons
    // is checked on its own.
    for (QToolButton *button : m_keyboard.KeyButtons())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    Press(QStringLiteral("1"));
    Press(QStringLiteral("9"));
    Press(QStringLiteral("0"));
    Press(QStringLiteral("5"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("1905"));
    EXPECT_TRUE(m_edit->hasFocus());
    Press(QStringLiteral("\u232B"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("190"));
    // Clr sends Delete, which removes one character after the cursor and not the whole text: with
    // the cursor behind the 1, "190" becomes "10".
    m_edit->setCursorPosition(1);
    Press(QStringLiteral("Clr"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("10"));
    EXPECT_TRUE(m_edit->hasFocus());
}

TEST_F(TouchKeyboardTest, ShiftAppliesToOneKeyCapsLockUntilReleased)
{
    // The keyboard starts in the Standard layout, so only the size changes. Shift is used up by
    // the "A", which makes the next key a small "b"; Caps lasts over "C" and leaves "1" a digit
    // until it is pressed again.
    m_keyboard.resize(766, 285);
    Press(QStringLiteral("Shift"));
    EXPECT_TRUE(m_keyboard.ShiftDown());
    Press(QStringLiteral("A"));
    Press(QStringLiteral("b"));
    Press(QStringLiteral("Caps"));
    Press(QStringLiteral("C"));
    Press(QStringLiteral("1"));
    Press(QStringLiteral("Caps"));
    Press(QStringLiteral("d"));
    Press(QStringLiteral("Shift"));
    Press(QStringLiteral("!"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("AbC1d!"));
    EXPECT_FALSE(m_keyboard.ShiftDown());
    EXPECT_TRUE(m_edit->hasFocus());
}

TEST(TouchKeyboardLookTest, PinPadAndStandard)
{
    TTouchKeyboard keyboard;
    keyboard.SetLayout(QStringLiteral("PinPad"));
    keyboard.resize(180, 251);
    EXPECT_MATCHES_REFERENCE(keyboard, "TouchKeyboardPinPad");
    // The same keyboard is switched over, so keys left behind by the PinPad would spoil the second
    // image.
    keyboard.SetLayout(QStringLiteral("Standard"));
    keyboard.resize(766, 285);
    EXPECT_MATCHES_REFERENCE(keyboard, "TouchKeyboardStandard");
}

} // namespace
