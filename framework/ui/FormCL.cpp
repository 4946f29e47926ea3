/*
 * Places, sizes, focuses and repaints Qt widgets as forms, including MDI windows and their
 * children. The helpers at the top classify a form and find the widget that really moves, which
 * for an MDI child is the sub-window around it. The centring methods gather positions and sizes
 * through these helpers, and CenterOverParent and CenterOverParentMDIForm leave the arithmetic to
 * functions that touch no widget. The main form is kept in one shared slot, which has to be set
 * before the methods that measure against it can take it into account.
 */
#include "framework/ui/FormCL.h"

#include "platform/core/Exception.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <numeric>

namespace {

// QPointer becomes null by itself when the widget is destroyed, so MainForm then returns nullptr
// instead of a dangling pointer.
QPointer<QWidget> &MainFormSlot()
{
    static QPointer<QWidget> mainForm;
    return mainForm;
}

QMdiArea *MdiAreaOf(QWidget *form)
{
    if (auto *window = qobject_cast<QMainWindow *>(form))
        return qobject_cast<QMdiArea *>(window->centralWidget());
    return nullptr;
}

bool IsMDIForm(QWidget *form)
{
    return MdiAreaOf(form) != nullptr;
}

// The sub-window that frames an MDI child, or nullptr.
QMdiSubWindow *SubWindowOf(QWidget *form)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form))
        return sub;
    // Only the direct parent is examined, so a control deeper inside an MDI child does not count
    // as a child itself.
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

bool IsMDIChild(QWidget *form)
{
    return SubWindowOf(form) != nullptr;
}

// The widget that is moved and sized for a form: its sub-window for an MDI child.
QWidget *Placed(QWidget *form)
{
    QMdiSubWindow *sub = SubWindowOf(form);
    return sub ? static_cast<QWidget *>(sub) : form;
}

QRect BoundsOf(QWidget *form)
{
    QWidget *placed = Placed(form);
    // For a top-level window pos() includes the frame while size() does not. SetBounds writes
    // through move and resize, which use the same convention, so bounds read here can be written
    // back unchanged.
    return QRect(placed->pos(), placed->size());
}

void SetBounds(QWidget *form, const QRect &bounds)
{
    QWidget *placed = Placed(form);
    placed->move(bounds.topLeft());
    placed->resize(bounds.size());
}

// The MDI client area of a form in its own coordinates (its client area for a form
// without one).
TPlacementRect ClientRectOf(QWidget *form)
{
    if (QMdiArea *area = MdiAreaOf(form))
        return {0, 0, area->viewport()->width(), area->viewport()->height()};
    return {0, 0, form->width(), form->height()};
}

// The same on the screen.
TPlacementRect ScreenClientRectOf(QWidget *form)
{
    QWidget *client = MdiAreaOf(form) ? MdiAreaOf(form)->viewport() : form;
    const QPoint origin = client->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), origin.x() + client->width(), origin.y() + client->height()};
}

QScreen *ScreenOf(QWidget *form)
{
    QScreen *screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return screen;
}

bool Beyond(const TPlacementRect &r, QSize workArea)
{
    // The comparison is strict: with a work area 1920 wide, a Left of 1920 is not beyond it, but
    // 1921 is.
    return r.Left > workArea.width() || r.Top > workArea.height();
}

void ApplyTabOrder(QWidget *parent, bool byColumn)
{
    QList<QWidget *> controls;
    QList<QPoint> positions;
    for (QObject *child : parent->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        // Children that are windows of their own, such as dialogs, are left out because they have
        // a separate tab order.
        if (control && !control->isWindow()) {
            controls.append(control);
            positions.append(control->pos());
        }
    }
    for (QWidget *control : controls)
        ApplyTabOrder(control, byColumn);
    const QList<int> order = TTForm::TabOrder(positions, byColumn);
    // Neighbours are linked in pairs: the order 2, 0, 1 links control 2 to 0 and then 0 to 1. With
    // fewer than two controls there is nothing to link.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(controls.at(order.at(i - 1)), controls.at(order.at(i)));
}

} // namespace

QWidget *TTForm::MainForm()
{
    return MainFormSlot().data();
}

void TTForm::SetMainForm(QWidget *AForm)
{
    MainFormSlot() = AForm;
}

QPoint TTForm::CenterOverParentPosition(const TCenterOverParentFacts &f)
{
    TPlacementRect r = f.Reference;
    // A reference beyond the work area moves to the origin and keeps its size. With a work area of
    // 1920 x 1080, the rectangle from (2000, 100) to (2800, 700) becomes (0, 0) to (800, 600).
    if (Beyond(r, f.WorkArea)) {
        r.Right -= r.Left;
        r.Bottom -= r.Top;
        r.Left = 0;
        r.Top = 0;
    }
    const int width = f.Child.width();
    const int height = f.Child.height();
    const QRect &p = f.Parent;
    int left = 0;
    int top = 0;
    if (f.ParentIsMDIForm && f.ChildIsMDIChild) {
        // The child is positioned inside the client area, whose rectangle starts at 0, so the
        // parent's own position is not added. A client area of 800 x 600 and a child of 300 x 200
        // give (250, 200).
        left = (r.Right - width) / 2;
        top = (r.Bottom - height) / 2;
    } else if (f.ParentIsMDIForm) {
        left = (r.Right - width) / 2 + (p.width() - r.Right);
        top = p.top() + (r.Bottom - height) / 2 + (p.height() - r.Bottom) / 2;
    } else if (!f.ParentIsMDIChild && !f.ParentIsOwned) {
        // CenterOverParent passes the whole screen as the reference in this case, so the child is
        // centred on the screen and not on the parent. For a screen 1920 wide starting at 0 and a
        // child 400 wide, left is (1920 - 6 - 400) / 2 = 757.
        left = (r.Width() - 6 - width) / 2 + r.Left;
        top = (r.Height() - 6 - height) / 2 + r.Top;
    } else if (f.ChildIsMDIChild) {
        left = p.left() + (p.width() - width) / 2;
        top = p.top() + (p.height() - height) / 2;
    } else {
        // For a parent that is an MDI child, its position counts from the client area, and r adds
        // the area's origin on the screen. With the area at x 100 and a parent at x 20 that is 400
        // wide, a child 200 wide gets 20 + 100 + 100 = 220.
        left = p.left() + r.Left + (p.width() - width) / 2;
        top = p.top() + r.Top + (p.height() - height) / 2;
    }
    // Negative positions rise to 0 first, then an overhang on the right or bottom is pulled back:
    // in an area 800 wide, a child 300 wide at 600 moves to 500. A child larger than the area ends
    // at 0, which keeps its top-left corner in view.
    if (f.MainClientArea && f.ChildIsMDIChild) {
        const QSize client = *f.MainClientArea;
        left = std::max(left, 0);
        top = std::max(top, 0);
        if (left + width > client.width())
            left = std::max(client.width() - width, 0);
        if (top + height > client.height())
            top = std::max(client.height() - height, 0);
    }
    return QPoint(left, top);
}

QRect TTForm::CenterOverParentMDIFormBounds(QPoint AParentTopLeft, const TPlacementRect &AClient, QSize AChild)
{
    int width = AChild.width();
    int height = AChild.height();
    // A parent at (100, 50) with a client area of 800 x 600 and a child of 300 x 200 gives left
    // 100 + 400 - 150 = 350 and top 50 + 300 - 100 = 250.
    int left = AParentTopLeft.x() + (AClient.Left + AClient.Right) / 2 - width / 2;
    int top = AParentTopLeft.y() + (AClient.Top + AClient.Bottom) / 2 - height / 2;
    // With the same parent, a child of 1000 x 800 gets top -50; 600 is less than 800 + 50, so top
    // becomes 0 and height 600. Bottom can serve as the height because CenterOverParentMDIForm
    // passes a client rectangle that starts at 0.
    if (AClient.Height() < height - top) {
        top = AClient.Top;
        height = AClient.Bottom;
    }
    if (AClient.Width() < width - left) {
        left = AClient.Left;
        width = AClient.Right;
    }
    return QRect(left, top, width, height);
}

bool TTForm::FitsInClientArea(QSize AClientArea, const QRect &AForm)
{
    // Both comparisons are strict, so a form at (0, 0) that is exactly as large as the client area
    // does not count as fitting.
    return AClientArea.width() > AForm.width() - 2 * AForm.left()
           && AClientArea.height() > AForm.height() - 2 * AForm.top();
}

QList<int> TTForm::TabOrder(const QList<QPoint> &APositions, bool AByColumn)
{
    // Indices are sorted instead of points, so that the caller can look up its controls by them.
    // The points (50, 10), (5, 40), (5, 10) give 2, 0, 1 by row and 2, 1, 0 by column. Only
    // exactly equal coordinates share a row or column.
    QList<int> order(APositions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QPoint &pa = APositions.at(a);
        const QPoint &pb = APositions.at(b);
        return AByColumn ? std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y())
                         : std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    return order;
}

void TTForm::CenterOverParent(QWidget *PForm, QWidget *CForm)
{
    if (!PForm || !CForm)
        return;
    QScreen *screen = ScreenOf(PForm);
    QWidget *mainForm = MainForm();
    TCenterOverParentFacts facts;
    facts.ParentIsMDIForm = IsMDIForm(PForm);
    facts.ParentIsMDIChild = IsMDIChild(PForm);
    // An MDI child in an area counts as owned too, because its sub-window has the area's viewport
    // as parent. It therefore takes the main form's client area as reference below.
    facts.ParentIsOwned = Placed(PForm)->parentWidget() != nullptr;
    facts.ChildIsMDIChild = IsMDIChild(CForm);
    facts.Parent = BoundsOf(PForm);
    facts.Child = Placed(CForm)->size();
    facts.WorkArea = screen ? screen->availableGeometry().size() : QSize();
    if (mainForm)
        facts.MainClientArea = QSize(ClientRectOf(mainForm).Width(), ClientRectOf(mainForm).Height());

    if (facts.ParentIsMDIForm) {
        facts.Reference = ClientRectOf(PForm);
    } else if (facts.ParentIsOwned && mainForm) {
        // The main form's client area on the screen; where that lies beyond the work area,
        // the main form's own window.
        facts.Reference = ScreenClientRectOf(mainForm);
        if (Beyond(facts.Reference, facts.WorkArea))
            facts.Reference = TPlacementRect::FromQRect(mainForm->frameGeometry());
    } else if (facts.ParentIsOwned) {
        facts.Reference = TPlacementRect::FromQRect(facts.Parent);
    } else {
        facts.Reference = TPlacementRect::FromQRect(screen ? screen->geometry() : QRect());
    }
    SetBounds(CForm, QRect(CenterOverParentPosition(facts), facts.Child));
}

void TTForm::CenterOverMDIArea(QWidget *PForm, QWidget *CForm)
{
    if (!PForm || !CForm)
        return;
    const TPlacementRect area = ScreenClientRectOf(PForm);
    const QSize size = CForm->size();
    // An MDI child is not given a new parent, since that would take it out of its sub-window.
    if (CForm->parentWidget() != PForm && !IsMDIChild(CForm)) {
        // Read beforehand because setParent hides the widget; a form that was visible has to be
        // shown again. The Qt::Window flag keeps it a window of its own instead of a control
        // inside PForm.
        const bool visible = CForm->isVisible();
        CForm->setParent(PForm, CForm->windowFlags() | Qt::Window);
        if (visible)
            CForm->show();
    }
    Placed(CForm)->move(area.Left + (area.Width() - size.width()) / 2, area.Top + (area.Height() - size.height()) / 2);
}

void TTForm::CenterOverParentMDIForm(QWidget *PForm, QWidget *CForm)
{
    if (!PForm || !CForm)
        return;
    SetBounds(CForm, CenterOverParentMDIFormBounds(BoundsOf(PForm).topLeft(), ClientRectOf(PForm), Placed(CForm)->size()));
}

void TTForm::Maximize(QWidget *PForm, QWidget *CForm)
{
    if (!CForm)
        return;
    if (!PForm)
        throw EInvalidPointer(QStringLiteral("TTForm.Maximize: a parent form is required"));
    const TPlacementRect client = ClientRectOf(PForm);
    QPoint origin(0, 0);
    // A form outside the area is placed in screen coordinates, while an MDI child is placed within
    // the viewport, where the area starts at (0, 0).
    if (!IsMDIChild(CForm) && IsMDIForm(PForm))
        origin = QPoint(ScreenClientRectOf(PForm).Left, ScreenClientRectOf(PForm).Top);
    const QRect target(origin, QSize(client.Width(), client.Height()));
    if (BoundsOf(CForm) != target)
        SetBounds(CForm, target);
}

bool TTForm::ChildFitInMainClientRect(QWidget *ChildForm)
{
    QWidget *mainForm = MainForm();
    if (!ChildForm || !mainForm)
        return true;
    const TPlacementRect client = ClientRectOf(mainForm);
    return FitsInClientArea(QSize(client.Width(), client.Height()), BoundsOf(ChildForm));
}

void TTForm::ChangeFormStyle(QWidget *AForm, TFormStyle AFormStyle)
{
    if (!AForm)
        return;
    const QSize size = AForm->size();
    if (AFormStyle == TFormStyle::fsNormal || AFormStyle == TFormStyle::fsStayOnTop) {
        // Changing a window flag hides the window, so its visibility is noted first and restored
        // afterwards.
        const bool visible = AForm->isVisible();
        AForm->setWindowFlag(Qt::WindowStaysOnTopHint, AFormStyle == TFormStyle::fsStayOnTop);
        if (visible)
            AForm->show();
    }
    AForm->resize(size);
}

WId TTForm::GetFormOrAppHandle(QWidget *AForm)
{
    QWidget *form = AForm ? AForm : MainForm();
    // winId() creates the native window if the form does not have one yet, so this call is more
    // than a plain query.
    return form ? form->winId() : 0;
}

int TTForm::GetTextWidth(const QString &AText, const QFont &AFont)
{
    return QFontMetrics(AFont).horizontalAdvance(AText);
}

void TTForm::SetControlFocus(QWidget *ACtrl, bool AEndOfText)
{
    if (!ACtrl || !ACtrl->isEnabled() || !ACtrl->isVisible() || ACtrl->focusPolicy() == Qt::NoFocus)
        return;
    const QWidget *window = ACtrl->window();
    if (window->isVisible() && window->isEnabled())
        ACtrl->setFocus();
    // Passing false moves the cursor without selecting the text it passes over.
    if (auto *edit = qobject_cast<QLineEdit *>(ACtrl); edit && AEndOfText)
        edit->end(false);
}

void TTForm::SetChildTaborders(QWidget *Parent)
{
    if (Parent)
        ApplyTabOrder(Parent, false);
}

void TTForm::SetChildTabordersLEFT(QWidget *Parent)
{
    if (Parent)
        ApplyTabOrder(Parent, true);
}

void TTForm::LockWindowDraw(QWidget *AHandle, int wParam)
{
    if (!AHandle)
        return;
    AHandle->setUpdatesEnabled(wParam != 0);
    if (wParam != 0)
        AHandle->update();
}

void TTForm::LockControlPaint(QWidget *Cntrl, bool BlnLockStatus)
{
    // The meaning is reversed here: true locks the painting, for which LockWindowDraw expects 0.
    LockWindowDraw(Cntrl, BlnLockStatus ? 0 : 1);
}

void TTForm::mapParentWinControlsReq(QWidget *Parent, const TProcFindWinControl &LocatedWinControl)
{
    if (!Parent)
        return;
    // The parent's live child list is walked, so the callback must not add, remove or delete
    // children of Parent. The control itself must also survive the callback, because the recursion
    // uses it next.
    for (QObject *child : Parent->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (control && !control->isWindow()) {
            LocatedWinControl(control);
            mapParentWinControlsReq(control, LocatedWinControl);
        }
    }
}

void TTForm::RwBringToFront(QWidget *AWindowHandle)
{
    if (AWindowHandle)
        AWindowHandle->window()->raise();
}

bool TTForm::ForceForegroundWindow(QWidget *AHandle)
{
    if (AHandle) {
        QWidget *window = AHandle->window();
        // A hidden window cannot become active, so it is shown before it is raised and activated.
        window->show();
        window->raise();
        window->activateWindow();
    }
    return true;
}
