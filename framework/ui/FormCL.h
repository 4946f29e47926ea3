#pragma once

#include "platform/core/BaseCL.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFont;

// The style of a form. An MDI form is a window whose central widget is a QMdiArea (its
// "MDI client area" is the area's viewport); an MDI child is a widget shown in a
// QMdiSubWindow of such an area.
enum class TFormStyle
{
    fsNormal,
    fsMDIChild,
    fsMDIForm,
    fsStayOnTop,
};

// Called once per windowed control by TTForm::mapParentWinControlsReq.
using TProcFindWinControl = std::function<void(QWidget *AControl)>;

// A rectangle as the placement rules count it: Right and Bottom lie just outside it, so
// Width is Right - Left.
struct TPlacementRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    static TPlacementRect FromQRect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

    friend bool operator==(const TPlacementRect &, const TPlacementRect &) = default;
};

// What CenterOverParent needs to know of the two forms and the screen.
struct TCenterOverParentFacts
{
    bool ParentIsMDIForm = false;
    bool ParentIsMDIChild = false;
    bool ParentIsOwned = false;   // the parent form has an owner (a parent widget)
    bool ChildIsMDIChild = false;
    TPlacementRect Reference;     // the rectangle the child is centred in (R)
    QRect Parent;                 // the parent's position and size
    QSize Child;                  // the child's size
    QSize WorkArea;               // the screen's work area
    // With a main form: the size of its MDI client area, in which an MDI child is kept.
    std::optional<QSize> MainClientArea;
};

// Placing and sizing forms, tab order, focus, painting. Main thread only.
//
// The placement arithmetic is given as pure functions on rectangles (all divisions by 2
// round toward zero); the operations on forms gather the facts and apply the result.
class TTForm : public TBaseCL
{
    ORVANTA_CLASS(TTForm)
public:
    // The application's main form: the program sets it when it shows its main window.
    static QWidget *MainForm();
    static void SetMainForm(QWidget *AForm);

    // Places CForm centred over PForm; nothing when either is missing.
    static void CenterOverParent(QWidget *PForm, QWidget *CForm);
    // Centres CForm over the MDI client area of PForm (screen coordinates) and makes PForm
    // the owner of CForm's window.
    static void CenterOverMDIArea(QWidget *PForm, QWidget *CForm);
    // Centres CForm over PForm's MDI client area, shrunk to it where it does not fit.
    static void CenterOverParentMDIForm(QWidget *PForm, QWidget *CForm);
    // Sizes CForm to the MDI client area of PForm: at (0, 0) when CForm is an MDI child or
    // PForm no MDI form, else at the area's origin on the screen. Nothing without CForm;
    // raises EInvalidPointer without PForm. A form that has the target bounds is left alone.
    static void Maximize(QWidget *PForm, QWidget *CForm);
    // True without a form; otherwise whether the form fits into the main form's MDI client
    // area (see FitsInClientArea).
    static bool ChildFitInMainClientRect(QWidget *ChildForm);
    // Sets the style and keeps the form's size. Only fsNormal and fsStayOnTop can be set on
    // an existing window here: a form does not become an MDI form or child by a style.
    static void ChangeFormStyle(QWidget *AForm, TFormStyle AFormStyle);
    // The form's window id, or the main form's without a form (0 without either).
    static WId GetFormOrAppHandle(QWidget *AForm);
    // The width in pixels of the text drawn in that font.
    static int GetTextWidth(const QString &AText, const QFont &AFont);
    // When the control can take the focus: focuses it if its window is visible and enabled;
    // for a line edit with AEndOfText puts the cursor after the last character.
    static void SetControlFocus(QWidget *ACtrl, bool AEndOfText);
    // Tab order of the windowed controls, row by row (top, then left) or column by column
    // (left, then top), for the parent and, recursively, for each control's children.
    static void SetChildTaborders(QWidget *Parent);
    static void SetChildTabordersLEFT(QWidget *Parent);
    // 0 stops painting the widget; any other value resumes it and repaints the widget with
    // its children.
    static void LockWindowDraw(QWidget *AHandle, int wParam);
    static void LockControlPaint(QWidget *Cntrl, bool BlnLockStatus);
    // Calls LocatedWinControl for every windowed child control, depth first, each before
    // its own children, in the order of the parent's children.
    static void mapParentWinControlsReq(QWidget *Parent, const TProcFindWinControl &LocatedWinControl);
    // Raises the window above all ordinary windows without moving or sizing it.
    static void RwBringToFront(QWidget *AWindowHandle);
    // Shows, raises and activates the window (the window manager decides whether it gets
    // the focus); always true.
    static bool ForceForegroundWindow(QWidget *AHandle);

    // --- The placement arithmetic ---

    // The top-left position CenterOverParent gives the child.
    static QPoint CenterOverParentPosition(const TCenterOverParentFacts &AFacts);
    // The bounds CenterOverParentMDIForm gives a child of size AChild over the client area
    // AClient of a parent at AParentTopLeft.
    static QRect CenterOverParentMDIFormBounds(QPoint AParentTopLeft, const TPlacementRect &AClient, QSize AChild);
    // Whether a form at AForm fits the client area: its width exceeds the form's width
    // minus twice its left, and its height the form's height minus twice its top.
    static bool FitsInClientArea(QSize AClientArea, const QRect &AForm);
    // The indices of controls at APositions in tab order: sorted by top then left (by
    // left then top with AByColumn); controls with equal keys keep their order.
    static QList<int> TabOrder(const QList<QPoint> &APositions, bool AByColumn);
};
