/*
 * Tests the on-screen keyboard window and its PIN pad variant: window flags, size, snapping to
 * screen edges, typing into another window's field, and appearance. The windows must refuse the
 * focus, because a clicked key sends its character to whichever field has it. Snapping is tried
 * first as a pure calculation on rectangles and then on a shown window, where a plain move snaps
 * and PlaceAt does not.
 */
#include "Kestrane/Units/ui/qzKestraneKeyboard.h"
#include "Kestrane/Units/ui/qzKestranePinPad.h"

#include "platform/ui/TouchKeyboard.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TEST(FormKeyboardTest, AToolWindowThatNeverTakesTheFocus)
{
    // The owner has a fixed geometry so that the keyboard's starting position, centred over it,
    // can be compared further down.
    QWidget mainForm;
    mainForm.setGeometry(100, 100, 1000, 700);
    TFormKeyboard keyboard(&mainForm);
    EXPECT_TRUE(keyboard.isWindow());
    EXPECT_TRUE(keyboard.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(keyboard.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(keyboard.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(keyboard.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(keyboard.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(keyboard.windowTitle(), QStringLiteral("Orvanta Keyboard"));
    EXPECT_EQ(keyboard.size(), QSize(766, 285));
    EXPECT_EQ(keyboard.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(keyboard.font().pixelSize(), 11);
    ASSERT_NE(keyboard.TouchKeyboard(), nullptr);
    EXPECT_EQ(keyboard.TouchKeyboard()->Layout(), QStringLiteral("Standard"));
    EXPECT_EQ(keyboard.TouchKeyboard()->objectName(), QStringLiteral("TouchKeyboard"));
    // One pixel of difference is allowed because the centre of a rectangle with an even width or
    // height is rounded to whole pixels.
    EXPECT_LE((keyboard.geometry().center() - mainForm.frameGeometry().center()).manhattanLength(), 1);
}

TEST(FormKeyboardTest, SnapsToTheScreenEdgesWithinFiftyPixels)
{
    const QRect area(0, 0, 1280, 1024);
    struct Case
    {
        QRect Frame;
        QPoint Snapped;
    };
    // The distance is inclusive and each axis is handled by itself. In the fourth case the right
    // edge of the frame is at 1150 + 100 = 1250, 30 short of 1280, so x becomes 1280 - 100 = 1180,
    // while y goes from 40 to 0. A frame partly outside is pulled back in the same way: 940 + 100
    // is 16 past 1024, which gives y = 924.
    const Case cases[] = {
        {{30, 200, 100, 100}, {0, 200}},        // near the left edge
        {{50, 300, 100, 100}, {0, 300}},        // exactly at the distance
        {{51, 300, 100, 100}, {51, 300}},       // just beyond it
        {{1150, 40, 100, 100}, {1180, 0}},      // near the right and the top edge
        {{-20, 940, 100, 100}, {0, 924}},       // a little off the left and bottom edge
        {{400, 400, 100, 100}, {400, 400}},     // in the middle
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFormKeyboard::SnapToArea(c.Frame, area, TFormKeyboard::SnapDistance), c.Snapped) << c.Frame.x();

    TFormKeyboard keyboard;
    keyboard.show();
    const QRect available = keyboard.screen()->availableGeometry();
    // An ordinary move 30 pixels from the left edge ends on the edge, whereas PlaceAt with the
    // same point must leave the window exactly there.
    keyboard.move(available.left() + 30, available.top() + 200);
    EXPECT_EQ(keyboard.frameGeometry().left(), available.left());
    keyboard.PlaceAt(QPoint(available.left() + 30, available.top() + 200));
    EXPECT_EQ(keyboard.pos(), QPoint(available.left() + 30, available.top() + 200));
}

TEST(FormKeyboardTest, PinPadKeysTypeIntoTheFocusedField)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    window.show();
    // Qt gives the focus to widgets of the active window, so the window is activated before the
    // field asks for it.
    QApplication::setActiveWindow(&window);
    edit->setFocus();

    TFormKeyboardPinPad pad(&window);
    EXPECT_TRUE(pad.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(pad.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(pad.windowTitle().isEmpty());
    EXPECT_EQ(pad.size(), QSize(180, 251));
    EXPECT_EQ(pad.TouchKeyboard()->Layout(), QStringLiteral("PinPad"));
    pad.show();
    EXPECT_EQ(pad.TouchKeyboard()->size(), QSize(180, 251));
    for (const char *caption : {"4", "7", "1", "1"})
        pad.TouchKeyboard()->KeyButton(QString::fromLatin1(caption))->click();
    EXPECT_EQ(edit->text(), QStringLiteral("4711"));
    EXPECT_TRUE(edit->hasFocus());
    pad.TouchKeyboard()->KeyButton(QStringLiteral("\u232B"))->click();
    EXPECT_EQ(edit->text(), QStringLiteral("471"));
    // With the caret at the start, Clr takes away the character after it: "471" becomes "71". The
    // backspace key above removed the one before the caret.
    edit->setCursorPosition(0);
    pad.TouchKeyboard()->KeyButton(QStringLiteral("Clr"))->click();
    EXPECT_EQ(edit->text(), QStringLiteral("71"));
    EXPECT_TRUE(edit->hasFocus());
}

TEST(FormKeyboardTest, Look)
{
    TFormKeyboardPinPad pad;
    EXPECT_MATCHES_REFERENCE(pad, "FormKeyboardPinPad");
    TFormKeyboard keyboard;
    EXPECT_MATCHES_REFERENCE(keyboard, "FormKeyboard");
}

} // namespace
