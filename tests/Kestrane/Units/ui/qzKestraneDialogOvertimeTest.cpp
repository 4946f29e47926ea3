/*
 * Runs the overtime reason frame inside a real dialog and checks the stamp it inserts, its parts,
 * the way its text is kept and how its OK button closes the dialog around it. The fixture fixes
 * the clock, the user name and the date formats, so a stamp can be compared as an exact string. A
 * second edit beside the frame takes the focus first, so that a test can see whether a click moved
 * it.
 */
#include "Kestrane/Units/ui/qzKestraneDialogOvertime.h"

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/ModalResult.h"
#include "services/LoginSMX.h"

#include "../ModelFixture.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TFormatSettings StampFormats()
{
    TFormatSettings formats = TFormatSettings::Invariant();
    // The slash in a date format stands for this separator, so "dd/mm/yyyy" gives 17-03-2026.
    formats.DateSeparator = u'-';
    formats.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    formats.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return formats;
}

// The frame in a shown, active dialog beside an edit that has the focus, on the demo database
// (system date 17 March 2026) at 10:30:05, with USER as the logged-in user's name.
class FrameOvertimeTest : public KestraneModelFixture
{
protected:
    FrameOvertimeTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 17, 10, 30, 5, 0)), m_formats(StampFormats()),
          frame(new TFrameOvertime), other(new QLineEdit)
    {
        GetLoginSMX()->LoginInfo()->SetUserLogin(QStringLiteral("USER"));
        auto *layout = new QVBoxLayout(&dialog);
        // The layout makes the dialog the parent of both widgets, and the dialog deletes them.
        layout->addWidget(other);
        layout->addWidget(frame);
        dialog.show();
        dialog.activateWindow();
        // Lets the activation arrive before the focus is set; hasFocus is true only in an active
        // window.
        QCoreApplication::processEvents();
        other->setFocus();
    }

    // Keeps the stamp formats in force for the whole test.
    TScopedFormatSettings m_formats;
    QDialog dialog;
    TFrameOvertime *frame;
    QLineEdit *other;
};

TEST_F(FrameOvertimeTest, TheStampGoesToTheEndOfTheCaretsLineAndTheCaretAfterIt)
{
    const QString stamp = QStringLiteral("[ USER 17-03-2026 10:30:05 ] ");
    // The column of the caret does not matter: with the caret at column 3 of "second line" the
    // stamp still goes behind the whole line, and the other lines stay as they are.
    const struct {
        const char *name;
        QString text;
        int line, column; // of the caret
        QString stamped;
    } cases[] = {
        {"empty memo", "", 0, 0, stamp},
        {"caret inside the second line", "first\nsecond line\nthird", 1, 3,
         "first\nsecond line" + stamp + "\nthird"},
        {"caret at the start of the first line", "first\nsecond", 0, 0, "first" + stamp + "\nsecond"},
        {"caret at the end of the last line", "first\nsecond", 1, 6, "first\nsecond" + stamp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frame->SetReason(c.text);
        // Each line of the text is one block, so the cursor starts at the beginning of the wanted
        // line and moves right by the column.
        QTextCursor cursor(frame->MemoReason->document()->findBlockByNumber(c.line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, c.column);
        frame->MemoReason->setTextCursor(cursor);
        // The click of the round before left the focus in the memo, so it has to be moved away
        // again.
        other->setFocus();
        ASSERT_FALSE(frame->MemoReason->hasFocus());

        frame->ButtonTimeStamp->click();
        EXPECT_EQ(frame->GetReason(), c.stamped);
        const QTextCursor after = frame->MemoReason->textCursor();
        EXPECT_EQ(after.blockNumber(), c.line);
        EXPECT_EQ(after.block().text(), c.stamped.split(u'\n').at(c.line));
        // Typing goes on right behind the blank that ends the stamp.
        EXPECT_TRUE(after.atBlockEnd());
        EXPECT_FALSE(after.hasSelection());
        EXPECT_TRUE(frame->MemoReason->hasFocus());
    }
}

TEST_F(FrameOvertimeTest, TheClockOfTheStampMovesWithTheInstalledClock)
{
    // 61 seconds on from 10:30:05 is 10:31:06, so both the minutes and the seconds have to move.
    m_manual.Advance(61 * 1000);
    frame->ButtonTimeStamp->click();
    EXPECT_EQ(frame->GetReason(), "[ USER 17-03-2026 10:31:06 ] ");
}

TEST_F(FrameOvertimeTest, PartsOfTheFrame)
{
    EXPECT_EQ(frame->LabelHeader->text(), "Enter reason for overtime");
    EXPECT_TRUE(frame->LabelHeader->wordWrap());
    EXPECT_EQ(frame->LabelHeader->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(frame->ButtonTimeStamp->text().isEmpty());
    EXPECT_FALSE(frame->ButtonTimeStamp->icon().isNull());
    EXPECT_EQ(frame->ButtonTimeStamp->toolTip(), "Add name and timestamp to note");
    // Keeps a mouse click on the button from taking the focus out of the memo.
    EXPECT_EQ(frame->ButtonTimeStamp->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(frame->ButtonOK->text(), "OK");
    // Clicking the stamp button leaves the focus where it was.
    frame->MemoReason->setFocus();
    frame->ButtonTimeStamp->click();
    EXPECT_TRUE(frame->MemoReason->hasFocus());
}

TEST_F(FrameOvertimeTest, OkClosesTheDialogThatHoldsTheFrameWithTheModalResultOk)
{
    ASSERT_TRUE(dialog.isVisible());
    // The frame was built without being told of the dialog, so the button has to find it through
    // its parents.
    frame->ButtonOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrOk);
}

TEST_F(FrameOvertimeTest, SetReasonAndGetReasonRoundTrip)
{
    // Line breaks, double and trailing blanks and an umlaut must come back unchanged. The null
    // string compares equal to an empty one.
    const QStringList reasons{QString(), QStringLiteral("Group arrived late"),
                              QStringLiteral("two\nlines with  blanks "), QStringLiteral("Überstunden")};
    for (const QString &reason : reasons) {
        frame->SetReason(reason);
        EXPECT_EQ(frame->GetReason(), reason);
    }
}

} // namespace
