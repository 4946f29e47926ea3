/*
 * Checks the form helpers on two levels. The placement and tab order rules are first tested as
 * pure functions on plain numbers, which gives exact results on any screen. Real widgets then show
 * that the same rules reach windows, MDI children and the focus chain; there the expected values
 * are computed from the sizes measured at run time, since those depend on the platform and style.
 */
#include "framework/ui/FormCL.h"

#include "platform/core/Exception.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TTForm, CenterOverParentPositions)
{
    const TPlacementRect desktop{0, 0, 1024, 768};
    // Over the desktop, 6 pixels are taken off before centring: (1024 - 6 - 200) / 2 = 409 and
    // (768 - 6 - 100) / 2 = 331. An MDI child over the MDI form uses the reference area, (800 -
    // 200) / 2 = 300, while a window uses the form's own rectangle, 10 + (820 - 200) / 2 = 320.
    // Over an owned form the base is 100 + (400 - 200) / 2 = 200, and a window that is no MDI
    // child adds the reference's left, 5, to give 205. A reference beyond the work area ends at
    // the desktop's result.
    const struct
    {
        const char *name;
        TCenterOverParentFacts facts;
        QPoint expected;
    } cases[] = {
        {"desktop", {.Reference = desktop, .Parent = QRect(0, 0, 300, 300), .Child = QSize(200, 100), .WorkArea = QSize(1024, 768), .MainClientArea = {}},
         QPoint(409, 331)},
        {"MDI child over MDI form",
         {.ParentIsMDIForm = true, .ChildIsMDIChild = true, .Reference = {0, 0, 800, 600}, .Parent = QRect(10, 20, 820, 640),
          .Child = QSize(200, 100), .WorkArea = QSize(1024, 768), .MainClientArea = {}},
         QPoint(300, 250)},
        {"window over MDI form",
         {.ParentIsMDIForm = true, .Reference = {0, 0, 800, 600}, .Parent = QRect(10, 20, 820, 640), .Child = QSize(200, 100),
          .WorkArea = QSize(1024, 768), .MainClientArea = {}},
         QPoint(320, 290)},
        {"MDI child over an owned form",
         {.ParentIsOwned = true, .ChildIsMDIChild = true, .Reference = {5, 7, 900, 700}, .Parent = QRect(100, 50, 400, 300),
          .Child = QSize(200, 100), .WorkArea = QSize(1024, 768), .MainClientArea = {}},
         QPoint(200, 150)},
        {"window over an owned form",
         {.ParentIsOwned = true, .Reference = {5, 7, 900, 700}, .Parent = QRect(100, 50, 400, 300), .Child = QSize(200, 100),
          .WorkArea = QSize(1024, 768), .MainClientArea = {}},
         QPoint(205, 157)},
        {"reference beyond the work area",
         {.Reference = {2000, 0, 3024, 768}, .Parent = QRect(0, 0, 300, 300), .Child = QSize(200, 100), .WorkArea = QSize(1024, 768), .MainClientArea = {}},
         QPoint(409, 331)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTForm::CenterOverParentPosition(c.facts), c.expected) << c.name;
}

TEST(TTForm, MDIChildrenAreKeptInTheMainClientArea)
{
    // The raw position is the centre over the parent, then it is clamped to the 500 x 400 area. In
    // the second case 400 + 200 passes the right edge, so left becomes 500 - 200 = 300. In the
    // third, 500 - 600 would be negative, so 0 wins over the right edge and the child's top left
    // corner stays visible.
    const struct
    {
        const char *name;
        QRect parent;
        QSize child;
        QPoint expected;
    } cases[] = {
        {"negative left and top become 0", QRect(-300, -200, 200, 100), QSize(300, 200), QPoint(0, 0)},
        {"beyond the right and bottom edge", QRect(400, 350, 200, 100), QSize(200, 100), QPoint(300, 300)},
        {"wider and taller than the area", QRect(0, 0, 600, 500), QSize(600, 500), QPoint(0, 0)},
        {"inside stays", QRect(100, 100, 200, 100), QSize(100, 50), QPoint(150, 125)},
    };
    for (const auto &c : cases) {
        TCenterOverParentFacts facts;
        facts.ParentIsOwned = true;
        facts.ChildIsMDIChild = true;
        facts.Reference = {0, 0, 500, 400};
        facts.Parent = c.parent;
        facts.Child = c.child;
        facts.WorkArea = QSize(1024, 768);
        facts.MainClientArea = QSize(500, 400);
        EXPECT_EQ(TTForm::CenterOverParentPosition(facts), c.expected) << c.name;
        facts.MainClientArea.reset(); // without a main form nothing is clamped
        // The plain centre remains, even when negative: the first case gives -300 + (200 - 300) /
        // 2 = -350.
        EXPECT_EQ(TTForm::CenterOverParentPosition(facts),
                  QPoint(c.parent.left() + (c.parent.width() - c.child.width()) / 2,
                         c.parent.top() + (c.parent.height() - c.child.height()) / 2))
            << c.name;
    }
}

TEST(TTForm, CenterOverParentMDIFormBounds)
{
    const TPlacementRect client{0, 0, 800, 600};
    // Centred in the client area and then moved by the form's position: 100 + (800 - 200) / 2 =
    // 400 and 50 + (600 - 100) / 2 = 300.
    EXPECT_EQ(TTForm::CenterOverParentMDIFormBounds(QPoint(100, 50), client, QSize(200, 100)), QRect(400, 300, 200, 100));
    // Taller than the area: top and height become the area's.
    EXPECT_EQ(TTForm::CenterOverParentMDIFormBounds(QPoint(100, 50), client, QSize(200, 1000)), QRect(400, 0, 200, 600));
    // Wider: left and width likewise.
    EXPECT_EQ(TTForm::CenterOverParentMDIFormBounds(QPoint(0, 0), client, QSize(2000, 100)), QRect(0, 250, 800, 100));

    // At offset 0 the child must stay below the area's size: 799 fits into 800, but 800 does not.
    // An offset makes some room, so 810 x 610 at (10, 10) fits, while a height of 620 at top 10 is
    // too much.
    EXPECT_TRUE(TTForm::FitsInClientArea(QSize(800, 600), QRect(0, 0, 799, 599)));
    EXPECT_FALSE(TTForm::FitsInClientArea(QSize(800, 600), QRect(0, 0, 800, 100)));
    EXPECT_TRUE(TTForm::FitsInClientArea(QSize(800, 600), QRect(10, 10, 810, 610)));
    EXPECT_FALSE(TTForm::FitsInClientArea(QSize(800, 600), QRect(0, 10, 100, 620)));
}

TEST(TTForm, TabOrderRowsAndColumns)
{
    // Positions of four edits in a 2 x 2 grid, created bottom-right, top-left, bottom-left,
    // top-right.
    const QList<QPoint> positions{{110, 60}, {10, 10}, {10, 60}, {110, 10}};
    // The result lists indexes into positions, not ranks. By rows, top is compared before left,
    // giving (10,10), (110,10), (10,60), (110,60); by columns, left comes first and the middle two
    // change places.
    EXPECT_EQ(TTForm::TabOrder(positions, false), QList<int>({1, 3, 2, 0}));
    EXPECT_EQ(TTForm::TabOrder(positions, true), QList<int>({1, 2, 3, 0}));
    // Equal keys keep their order.
    EXPECT_EQ(TTForm::TabOrder({{5, 5}, {5, 5}, {1, 5}}, false), QList<int>({2, 0, 1}));

    QWidget form;
    const char *names[] = {"bottomRight", "topLeft", "bottomLeft", "topRight"};
    QList<QLineEdit *> edits;
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit(&form);
        edit->setObjectName(QLatin1String(names[i]));
        edit->setGeometry(QRect(positions.at(i), QSize(80, 30)));
        edits.append(edit);
    }
    // The focus chain is a ring that also holds the form itself, so widgets that are not edits are
    // skipped. The walk ends back at the start or after four names.
    const auto chainFrom = [&](QWidget *first) {
        QStringList chain{first->objectName()};
        for (QWidget *w = first->nextInFocusChain(); w != first && chain.size() < 4; w = w->nextInFocusChain())
            if (edits.contains(w))
                chain.append(w->objectName());
        return chain;
    };
    TTForm::SetChildTaborders(&form);
    EXPECT_EQ(chainFrom(edits.at(1)), QStringList({"topLeft", "topRight", "bottomLeft", "bottomRight"}));
    TTForm::SetChildTabordersLEFT(&form);
    EXPECT_EQ(chainFrom(edits.at(1)), QStringList({"topLeft", "bottomLeft", "topRight", "bottomRight"}));
}

TEST(TTForm, CenterOverParentOnTheScreen)
{
    QWidget parent;
    parent.setGeometry(100, 100, 400, 300);
    QWidget child;
    child.resize(200, 100);
    TTForm::CenterOverParent(&parent, &child);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The parent's rectangle at (100, 100) plays no part here: the child is centred on the screen,
    // with the same 6 pixels taken off as in the desktop case above.
    EXPECT_EQ(child.pos(), QPoint((screen.width() - 6 - 200) / 2, (screen.height() - 6 - 100) / 2));
    TTForm::CenterOverParent(nullptr, &child); // nothing happens
}

TEST(TTForm, MaximizeAndCentreInAnMDIForm)
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(800, 600);
    main.show();
    auto *child = new QWidget;
    QMdiSubWindow *sub = area->addSubWindow(child);
    sub->resize(200, 100);
    sub->show();
    // Measured only after show, when the layout has given the viewport its size.
    const QSize client = area->viewport()->size();

    TTForm::CenterOverParent(&main, child);
    // What moves is the subwindow that wraps the child, in viewport coordinates.
    EXPECT_EQ(sub->pos(), QPoint((client.width() - 200) / 2, (client.height() - 100) / 2));

    TTForm::Maximize(&main, child);
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), client));
    // A missing child is ignored, whereas a missing parent form throws.
    TTForm::Maximize(&main, nullptr);
    EXPECT_THROW(TTForm::Maximize(nullptr, child), EInvalidPointer);

    QWidget dialog;
    dialog.resize(200, 100);
    TTForm::CenterOverMDIArea(&main, &dialog);
    EXPECT_EQ(dialog.parentWidget(), &main); // owned by the MDI form, still a window of its own
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.pos(), area->viewport()->mapToGlobal(QPoint(0, 0))
                                + QPoint((client.width() - 200) / 2, (client.height() - 100) / 2));
    TTForm::CenterOverParentMDIForm(&main, &dialog);
    // Starts from the main window's own position, unlike CenterOverMDIArea above, which starts
    // from the viewport's place on the screen.
    EXPECT_EQ(QRect(dialog.pos(), dialog.size()),
              TTForm::CenterOverParentMDIFormBounds(main.pos(), {0, 0, client.width(), client.height()}, QSize(200, 100)));

    // ChildFitInMainClientRect takes its area from the form set here. The setting outlives this
    // test, so it is reset before main is destroyed.
    TTForm::SetMainForm(&main);
    QWidget small;
    small.setGeometry(0, 0, client.width() - 1, 10);
    EXPECT_TRUE(TTForm::ChildFitInMainClientRect(&small));
    small.resize(client.width() + 1, 10);
    EXPECT_FALSE(TTForm::ChildFitInMainClientRect(&small));
    EXPECT_TRUE(TTForm::ChildFitInMainClientRect(nullptr));
    TTForm::SetMainForm(nullptr);
}

TEST(TTForm, ControlsFocusAndPainting)
{
    QWidget form;
    auto *box = new QWidget(&form);
    auto *inner = new QLineEdit(box);
    auto *edit = new QLineEdit(&form);
    edit->setText(QStringLiteral("hello"));
    edit->setCursorPosition(0);
    form.show();

    QList<QWidget *> walked;
    TTForm::mapParentWinControlsReq(&form, [&](QWidget *w) { walked.append(w); });
    // Depth first, with a parent before its children: inner follows box although edit is a direct
    // child of the form. The form itself is not visited.
    EXPECT_EQ(walked, QList<QWidget *>({box, inner, edit}));

    TTForm::SetControlFocus(edit, true);
    // The cursor was put at 0, so 5, the length of the text, shows that the call moved it to the
    // end.
    EXPECT_EQ(edit->cursorPosition(), 5);

    TTForm::LockControlPaint(&form, true);
    EXPECT_FALSE(form.updatesEnabled());
    TTForm::LockControlPaint(&form, false);
    EXPECT_TRUE(form.updatesEnabled());

    EXPECT_EQ(TTForm::GetTextWidth(QString(), form.font()), 0);
    EXPECT_GT(TTForm::GetTextWidth(QStringLiteral("WW"), form.font()), TTForm::GetTextWidth(QStringLiteral("W"), form.font()));

    TTForm::ChangeFormStyle(&form, TFormStyle::fsStayOnTop);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    TTForm::ChangeFormStyle(&form, TFormStyle::fsNormal);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

} // namespace
