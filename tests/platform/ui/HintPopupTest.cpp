/*
 * Shows a hint beside a window with a focused edit and checks the hint's text, place and
 * visibility, and that neither focus nor activation moves to it.
 */
#include "platform/ui/HintPopup.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

namespace {

TEST(HintPopupTest, ShowsTheTextAtTheScreenPointAndHidesIt)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();

    THintPopup hint;
    EXPECT_FALSE(hint.Showing());
    hint.ShowHint("Clear flags", QPoint(300, 402));
    EXPECT_TRUE(hint.Showing());
    EXPECT_EQ(hint.Text(), "Clear flags");
    EXPECT_EQ(hint.geometry().topLeft(), QPoint(300, 402));
    // Strictly wider than the text, so there is room left for a margin.
    EXPECT_GT(hint.width(), hint.fontMetrics().horizontalAdvance("Clear flags"));
    // The activation stays where it was.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), &window);

    // A second call while the hint is showing replaces text and position without a HideHint
    // between.
    hint.ShowHint("Version info", QPoint(420, 402));
    EXPECT_EQ(hint.Text(), "Version info");
    EXPECT_EQ(hint.geometry().topLeft(), QPoint(420, 402));
    hint.HideHint();
    EXPECT_FALSE(hint.Showing());
}

} // namespace
