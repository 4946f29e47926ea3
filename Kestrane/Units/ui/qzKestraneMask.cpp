/*
 * Shows the backdrop behind the launcher's login and menu, and fades it out and lets input pass
 * through it while the cursor is outside the work area. The free functions work out positions,
 * sizes, texts and alpha values from plain numbers, and TFormMask applies them to the window.
 * Initialize subscribes to the application and shows the window; from then on the application's
 * events start the cursor polling, restore the saved placement and place the menu. FInside keeps
 * the side last asked for and FTransparent the state the window really has, and SetInside brings
 * the two together. The destructor takes back the message handler and the subscription, both of
 * which refer to this object.
 */
#include "Kestrane/Units/ui/qzKestraneMask.h"

#include "Kestrane/Units/qzEasing.h"
#include "business/HotelSetupTX.h"
#include "framework/ui/FormCL.h"
#include "platform/core/Format.h"
#include "platform/os/ProgramMessages.h"
#include "services/ui/CommonGUIModule.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

// Takes the first edge where the available area stops short of the monitor, in the order bottom,
// top, left, right. A 1920 x 1080 monitor with rows 0 to 1039 available gives 1079 - 1039 = 40, so
// a bottom bar 40 high and 1920 wide. When no edge is reserved the default facts are returned.
TTaskBarFacts MaskTaskBarFromGeometry(const QRect &AMonitor, const QRect &AAvailable)
{
    TTaskBarFacts facts;
    const int top = AAvailable.top() - AMonitor.top();
    const int bottom = AMonitor.bottom() - AAvailable.bottom();
    const int left = AAvailable.left() - AMonitor.left();
    const int right = AMonitor.right() - AAvailable.right();
    if (bottom > 0)
        facts = {TTaskBarPos::TBP_Bottom, bottom, AMonitor.width()};
    else if (top > 0)
        facts = {TTaskBarPos::TBP_Top, top, AMonitor.width()};
    else if (left > 0)
        facts = {TTaskBarPos::TBP_Left, AMonitor.height(), left};
    else if (right > 0)
        facts = {TTaskBarPos::TBP_Right, AMonitor.height(), right};
    return facts;
}

// -1 means no limit, and FormCreate then leaves the maximum height alone. With a hiding bar at the
// bottom, one row of the monitor stays uncovered: 1080 gives 1079.
int MaskMaximumHeight(TTaskBarPos APos, bool AAutoHide, int AMonitorHeight)
{
    return APos == TTaskBarPos::TBP_Bottom && AAutoHide ? AMonitorHeight - 1 : -1;
}

// Centres a box as high as the taller of login frame and menu, so a shorter menu starts where a
// centred login frame would. A backdrop of 1366 x 768, a login frame 500 high and a menu of 301 x
// 400 give x = 683 - 150 = 533 and y = 384 - 250 = 134.
QPoint MaskMenuPosition(const QSize &ABackdrop, int ALoginFrameHeight, int AMenuHeight, int AMenuWidth)
{
    const int h = std::max(ALoginFrameHeight, AMenuHeight);
    const int w = AMenuWidth;
    return {ABackdrop.width() - ABackdrop.width() / 2 - w / 2, ABackdrop.height() - ABackdrop.height() / 2 - h / 2};
}

// The larger logo needs a monitor at least 1050 pixels high: 1080 gets it, 1024 does not.
bool MaskUsesNormalLogo(int AMonitorHeight)
{
    return AMonitorHeight > 1049;
}

QString MaskDateTimeText(TDateTime ANow, const TFormatSettings &ASettings)
{
    QString text = FormatDateTime(QStringLiteral("dddd d. mmmm yyyy"), ANow, ASettings);
    // Some locales write weekday names in lower case, so "mandag" becomes "Mandag". Only a to z
    // are raised; another first letter stays as it is. The test for an empty text protects the
    // access to text[0].
    if (!text.isEmpty() && text[0] >= u'a' && text[0] <= u'z')
        text[0] = QChar(text[0].unicode() - u'a' + u'A');
    return text + QStringLiteral(" - ") + FormatDateTime(QStringLiteral("t"), ANow, ASettings);
}

QString MaskDateTimeText(TDateTime ANow)
{
    return MaskDateTimeText(ANow, FormatSettings());
}

QRect MaskDateTimeToggleRect(const QSize &ABackdrop)
{
    // The original's rectangle runs from (width - 600, height - 90) to (width - 100,
    // height - 56), right and bottom edges exclusive.
    return QRect(QPoint(ABackdrop.width() - 600, ABackdrop.height() - 90),
                 QPoint(ABackdrop.width() - 101, ABackdrop.height() - 57));
}

QRect MaskDateTimeRepaintRect(const QSize &ABackdrop)
{
    // Both corners are inclusive, which makes the area 570 x 60 pixels. TimeTimer invalidates just
    // this part, not the whole backdrop.
    return QRect(QPoint(ABackdrop.width() - 600, ABackdrop.height() - 120),
                 QPoint(ABackdrop.width() - 31, ABackdrop.height() - 61));
}

// Scales the distance still to go, so t = 0 gives AStart and t = 1 gives exactly MaskInsideAlpha.
// A start 100 below the target is 75 below it at t = 0.25.
int MaskFadeInValue(int AStart, double t)
{
    return MaskInsideAlpha - static_cast<int>(std::trunc((MaskInsideAlpha - AStart) * (1.0 - t)));
}

// Falls from AStart to 0 as t runs from 0 to 1: a start of 200 gives 150 at t = 0.25.
int MaskFadeOutValue(int AStart, double t)
{
    return static_cast<int>(std::trunc(AStart * (1.0 - t)));
}

QRect MaskDefaultBounds(const QRect &AWorkArea)
{
    // Both sides must be strictly larger than 1366 x 768; otherwise the result is an empty
    // rectangle, which RestorePlacement has to replace. A work area of 1920 x 1040 at the origin
    // puts the window at (277, 136).
    if (AWorkArea.width() > 1366 && AWorkArea.height() > 768) {
        return QRect(AWorkArea.left() + (AWorkArea.width() - 1366) / 2, AWorkArea.top() + (AWorkArea.height() - 768) / 2,
                     1366, 768);
    }
    return {};
}

// Each side is capped on its own, so the minimum never exceeds the work area: 1280 x 1024 gives
// 1280 x 768.
QSize MaskMinimumSize(const QRect &AWorkArea)
{
    return {AWorkArea.width() <= 1365 ? AWorkArea.width() : 1366, AWorkArea.height() <= 767 ? AWorkArea.height() : 768};
}

// ---------------------------------------------------------------------------------------------
// TFormMask

namespace {

// The backdrop's colour $F1EFEA (blue F1, green EF, red EA).
const QColor MaskColor(0xEA, 0xEF, 0xF1);
const QColor DateShadowColor(Qt::black);
const QColor DateColor(0xC0, 0xC0, 0xC0);
constexpr int LogoWidth = 558;
constexpr int LogoHeight = 481;

// The logo: a picture of our own, a ring of tiles in the suite's blues with a soft shadow.
QPixmap LogoPicture(double AScale)
{
    // The picture keeps its full size at any scale and only the ring inside it shrinks, so both
    // logos take up the same space. At 0.7 the radius is 105 and a tile is 44.8 wide.
    QPixmap picture(LogoWidth, LogoHeight);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(LogoWidth / 2.0, LogoHeight / 2.0);
    const double radius = 150 * AScale;
    const double tile = 64 * AScale;
    for (int i = 0; i < 8; ++i) {
        // Eight tiles stand 45 degrees apart, each a little lighter than the one before. The last,
        // i = 7, has the colour (114, 150, 216), so no channel passes 255.
        const double angle = i * 3.14159265358979 / 4;
        const QPointF at = centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        painter.setBrush(QColor(30 + i * 12, 80 + i * 10, 160 + i * 8, 200));
        painter.drawRoundedRect(QRectF(at.x() - tile / 2, at.y() - tile / 2, tile, tile), 8 * AScale, 8 * AScale);
    }
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.drawEllipse(centre, radius * 0.6, radius * 0.6);
    return picture;
}

QLabel *MakeLogo(QWidget *AParent, const QString &AName, double AScale)
{
    auto *logo = new QLabel(AParent);
    logo->setObjectName(AName);
    logo->setPixmap(LogoPicture(AScale));
    logo->setAlignment(Qt::AlignTop | Qt::AlignRight);
    logo->adjustSize();
    // Stays hidden until PlaceMenu picks the logo that suits the monitor.
    logo->hide();
    return logo;
}

} // namespace

TFormMask::TFormMask(QWidget *AOwner) : qzInterfacedClasses::TForm(AOwner), FOwned(AOwner != nullptr)
{
    setObjectName(QStringLiteral("FormMask"));
    advPicLogoNormal = MakeLogo(this, QStringLiteral("advPicLogoNormal"), 1.0);
    AdvPicLogoSmall = MakeLogo(this, QStringLiteral("AdvPicLogoSmall"), 0.7);
    TimerMouseTracker.SetInterval(100);
    TimerMouseTracker.SetSingleShot(false);
    // Once SetInside has made the window transparent for input, mouse events no longer reach it.
    // Polling the cursor ten times a second is how it notices that the cursor has come back.
    TimerMouseTracker.OnTimer = [this] {
        if (isVisible())
            TrackMouse(QCursor::pos());
    };
    TimeTimer.SetInterval(200);
    TimeTimer.SetSingleShot(false);
    TimeTimer.OnTimer = [this] { update(MaskDateTimeRepaintRect(size())); };
    SetAlphaBlendValue(MaskInsideAlpha);
    FormCreate();
    EggCreate();
}

TFormMask::~TFormMask()
{
    // The registered handler captures this object, so it has to be replaced by an empty one before
    // the object goes.
    TProgramMessageServer::SetRegisteredHandler(MaximizeMessageName(), {});
    if (!FFinalized)
        Finalize();
    if (FKestraneApplication)
        FKestraneApplication->Unsubscribe(this);
    FKestraneApplication = nullptr;
}

void TFormMask::FormCreate()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, MaskColor);
    setPalette(colours);
    setAutoFillBackground(true);

    if (const QScreen *monitor = screen()) {
        const TTaskBarFacts facts = MaskTaskBarFromGeometry(monitor->geometry(), monitor->availableGeometry());
        FTaskBarPos = facts.Pos;
        FTaskBarHeight = facts.Height;
        FTaskbarWidth = facts.Width;
        // Whether the task bar hides itself cannot be read here; the rule stays for when it can.
        const int limit = MaskMaximumHeight(FTaskBarPos, FTaskBarAutoHide, monitor->geometry().height());
        if (limit >= 0)
            setMaximumHeight(limit);
    }

    FDoMaximizeKestraneOnModuleTerminate = THotelSetupTX::SettingBool(TSetting::hsMaximizeKestranePostTerminate);

    FCanvasFont = QFont(QStringLiteral("Segoe UI"));
    FCanvasFont.setPointSize(22);

    // MaximizeMessage acts on the setting read just above, not on its value at the time the
    // message arrives.
    TProgramMessageServer::SetRegisteredHandler(MaximizeMessageName(), [this] { MaximizeMessage(); });
}

void TFormMask::MaximizeMessage()
{
    if (!FDoMaximizeKestraneOnModuleTerminate)
        return;
    // The attribute is set only around show(), so that the window appears without taking the
    // activation from the program in front; its former value is put back afterwards.
    const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

void TFormMask::Initialize(IKestraneApplication *AApplication)
{
    // Cleared so that the destructor runs Finalize again if nobody has called it by then.
    FFinalized = false;
    FKestraneApplication = AApplication;
    if (FKestraneApplication)
        FKestraneApplication->Subscribe(this);
    if (const QScreen *monitor = screen()) {
        // The window with its frame covers the work area.
        winId();
        // The native window made by winId() is needed first, because without it Qt knows no frame
        // and both rectangles would be equal.
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                               frame.bottom() - client.bottom());
        // Sets the client area, so the frame is taken off first: margins of 8, 31, 8 and 8 in a
        // work area of 1920 x 1040 leave 1904 x 1001.
        setGeometry(monitor->availableGeometry().marginsRemoved(margins));
    }
    show();
}

// Stops the cursor polling and the game's timers but keeps the subscription, which ends when the
// application reports kaeFinalizing or in the destructor.
void TFormMask::Finalize()
{
    TimerMouseTracker.Stop();
    TimerEgg.Stop();
    TimerEggHide.Stop();
    TimerEggStart.Stop();
    FFinalized = true;
}

// Asks the application on each call instead of keeping the model. The result is null without an
// application, so callers test it.
IntfPtr<IKestraneModel> TFormMask::Model()
{
    IntfPtr<IKestraneModel> model;
    if (FKestraneApplication)
        FKestraneApplication->GetModel(model);
    return model;
}

void TFormMask::OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent)
{
    switch (AEvent) {
    case kaeUnsubscribed:
        FKestraneApplication = nullptr;
        break;
    case kaeFinalizing:
        if (AApplication)
            AApplication->Unsubscribe(this);
        break;
    case kaeStarted: {
        // The game's area: from the backdrop's corner to the menu's corner.
        IntfPtr<IKestraneViewMenu> menu;
        if (FKestraneApplication)
            FKestraneApplication->GetMenu(menu);
        if (menu && menu->GetControl()) {
            const QWidget *control = menu->GetControl();
            const QPoint corner = mapFromGlobal(control->mapToGlobal(QPoint(0, 0)));
            // The lower right corner of this rectangle is inclusive, hence the step back by one: a
            // menu at (533, 134) gives columns 0 to 532 and rows 0 to 133.
            FMouseClickRect = QRect(QPoint(0, 0), corner - QPoint(1, 1));
        }
        TimerMouseTracker.Start();
        break;
    }
    case kaeActivated: {
        TRect area;
        if (FKestraneApplication)
            FKestraneApplication->GetWorkArea(true, area);
        // On activation the state is set at once, without a fade.
        SetInside(area.ToQRect().contains(QCursor::pos()), false);
        break;
    }
    case kaeLoggedIn:
        // The placement comes first because PlaceMenu works from the window's size.
        if (const QScreen *monitor = screen())
            RestorePlacement(monitor->availableGeometry());
        PlaceMenu();
        break;
    case kaeLoggingOut: {
        TCommonGUIModule *gui = FKestraneApplication ? FKestraneApplication->GetCommonGUIModule() : nullptr;
        const IntfPtr<IKestraneModel> model = Model();
        // Placement is written only if it has changed and the model still counts the user as
        // logged in.
        if (gui && gui->HasMainFormPlacementChanged() && model && model->GetLoginState() == TLoginState::lsLoggedIn)
            gui->SaveUi(true);
        break;
    }
    default:
        break;
    }
}

void TFormMask::RestorePlacement(const QRect &AWorkArea)
{
    TCommonGUIModule *gui = FKestraneApplication ? FKestraneApplication->GetCommonGUIModule() : nullptr;
    // Old bounds are cleared before anything can return early, so a placement read for a former
    // login is not taken for the new user's.
    if (gui)
        gui->ClearBounds();
    FBoundsRect = QRect();
    const IntfPtr<IKestraneModel> model = Model();
    if (!model || !model->GetLoggedIn() || !TTForm::MainForm() || !gui)
        return;
    if (!gui->Bounds().isEmpty() || !FBoundsRect.isEmpty())
        return;
    gui->ReadUpdateUi();
    FBoundsRect = gui->Bounds();
    if (FBoundsRect.isEmpty())
        FBoundsRect = MaskDefaultBounds(AWorkArea);
    // Neither a saved placement nor a centred default (a work area of 1366 x 768 or less):
    // the backdrop keeps the bounds it has, rather than shrinking to its minimum size in the
    // top left corner.
    if (FBoundsRect.isEmpty())
        FBoundsRect = isMaximized() || isFullScreen() ? AWorkArea : geometry();
    // The minimum has to fit the work area, or it would enlarge the bounds set below on a small
    // monitor.
    setMinimumSize(MaskMinimumSize(AWorkArea));
    // Back to the normal state first, so that FBoundsRect becomes the normal geometry. Maximizing
    // or minimizing then comes on top, and restoring the window returns to these bounds.
    setWindowState(Qt::WindowNoState);
    setGeometry(FBoundsRect);
    switch (gui->WindowState()) {
    case TWindowState::wsMaximized: setWindowState(Qt::WindowMaximized); break;
    case TWindowState::wsMinimized: setWindowState(Qt::WindowMinimized); break;
    case TWindowState::wsNormal: break;
    }
}

void TFormMask::PlaceMenu()
{
    if (!FKestraneApplication)
        return;
    IntfPtr<IKestraneViewLogin> login;
    IntfPtr<IKestraneViewMenu> menu;
    FKestraneApplication->GetLogin(login);
    FKestraneApplication->GetMenu(menu);
    if (!login || !menu)
        return;
    QWidget *menuControl = menu->GetControl();
    const QWidget *loginControl = login->GetControl();
    if (!menuControl)
        return;
    // Without a login control its height counts as 0, and the menu is centred by its own height.
    const QPoint place = MaskMenuPosition(size(), loginControl ? loginControl->height() : 0, menuControl->height(),
                                          menuControl->width());
    // The place is in the backdrop's coordinates. A child of the backdrop takes it unchanged, a
    // window of its own needs screen coordinates, and a child of another widget needs that
    // parent's. A widget that is no window always has a parent in Qt, so the last branch can use
    // it.
    if (menuControl->parentWidget() == this)
        menuControl->move(place);
    else if (menuControl->isWindow())
        menuControl->move(mapToGlobal(place));
    else
        menuControl->move(menuControl->parentWidget()->mapFromGlobal(mapToGlobal(place)));

    const QScreen *monitor = screen();
    // Without a screen the small logo is chosen.
    const bool normal = monitor && MaskUsesNormalLogo(monitor->geometry().height());
    QLabel *shown = normal ? advPicLogoNormal : AdvPicLogoSmall;
    QLabel *hidden = normal ? AdvPicLogoSmall : advPicLogoNormal;
    shown->move(width() - shown->width(), 0);
    shown->show();
    hidden->hide();
}

void TFormMask::SetInside(bool AValue, bool AAnimate, bool ASeeThroughMask)
{
    if (AValue == FInside)
        return;
    // With ASeeThroughMask false the result is true whatever the cursor does, so the backdrop
    // never turns transparent by that call.
    const bool effective = AValue || !ASeeThroughMask;
    FInside = effective;
    // There is work only when the two values are equal: inside while still transparent, or outside
    // while still opaque. FInside is already updated here, even for a hidden window.
    if (!isVisible() || effective != FTransparent)
        return;
    FTransparent = !effective;
    if (ASeeThroughMask && testAttribute(Qt::WA_WState_Created)) {
        // The flag changes before the fade begins, so clicks pass through, or are caught again,
        // from its first step.
        setWindowFlag(Qt::WindowTransparentForInput, FTransparent);
        // Changing a window flag hides the window; it comes back without taking the activation.
        const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
    // Fading from the present value lets a change of direction in the middle of a fade go on
    // without a jump.
    const int start = AlphaBlendValue();
    if (effective) {
        if (!AAnimate)
            SetAlphaBlendValue(MaskInsideAlpha);
        else if (start < MaskInsideAlpha)
            Animate(EaseLinear, 800, 5, false, [this, start](double t) { SetAlphaBlendValue(MaskFadeInValue(start, t)); });
    } else {
        if (!AAnimate)
            SetAlphaBlendValue(0);
        else if (start > 0)
            Animate(EaseLinear, 500, 5, false, [this, start](double t) { SetAlphaBlendValue(MaskFadeOutValue(start, t)); });
    }
}

void TFormMask::TrackMouse(const QPoint &ACursor, bool ASeeThroughMask)
{
    TRect area;
    if (FKestraneApplication)
        FKestraneApplication->GetWorkArea(FTransparent, area);
    SetInside(area.ToQRect().contains(ACursor), true, ASeeThroughMask);
}

int TFormMask::AlphaBlendValue() const
{
    // Rounding keeps a small floating-point error from lowering the value: 127.9999 reads as 128,
    // not 127.
    return qRound(windowOpacity() * 255);
}

void TFormMask::SetAlphaBlendValue(int AValue)
{
    setWindowOpacity(std::clamp(AValue, 0, 255) / 255.0);
}

void TFormMask::FormDblClick(const QPoint &APos, Qt::KeyboardModifiers AModifiers)
{
    // Both actions need Alt, and the game's area is tested first, so it wins where the two
    // rectangles overlap.
    if (AModifiers.testFlag(Qt::AltModifier) && FMouseClickRect.contains(APos)) {
        DoSurprise();
    } else if (AModifiers.testFlag(Qt::AltModifier) && MaskDateTimeToggleRect(size()).contains(APos)) {
        FShowDateTime = !FShowDateTime;
        if (FShowDateTime)
            TimeTimer.Start();
        else
            TimeTimer.Stop();
        // Shows or removes the text at once; after TimeTimer has stopped, no later tick would
        // erase it.
        update();
    }
    FocusMenuOutsideTheGame();
}

void TFormMask::FocusMenuOutsideTheGame()
{
    // While the game runs the menu is hidden and the keys are the game's.
    if (!FPartyLikeIts1979)
        FocusMenu();
}

void TFormMask::paintEvent(QPaintEvent *AEvent)
{
    qzInterfacedClasses::TForm::paintEvent(AEvent);
    QPainter painter(this);
    FormPaint(painter);
}

void TFormMask::FormPaint(QPainter &APainter)
{
    // Placing the menu depends only on current sizes, so repeating it at each paint gives the same
    // result.
    PlaceMenu();
    if (!FShowDateTime)
        return;
    const QString text = MaskDateTimeText(Clock().Now());
    APainter.setFont(FCanvasFont);
    APainter.setBrush(Qt::NoBrush);
    const auto draw = [&](const QColor &AColor, int ALeft, int ATop) {
        APainter.setPen(AColor);
        // The generous 2000 x 200 box only fixes the upper left corner; the text is neither
        // wrapped nor shortened to fit.
        APainter.drawText(QRect(ALeft, ATop, 2000, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    // The shadow is drawn first, one pixel to the right and one up, so the light text lies over
    // it.
    draw(DateShadowColor, width() - 599, height() - 91);
    draw(DateColor, width() - 600, height() - 90);
}

void TFormMask::moveEvent(QMoveEvent *AEvent)
{
    qzInterfacedClasses::TForm::moveEvent(AEvent);
    PlaceMenu();
}

void TFormMask::resizeEvent(QResizeEvent *AEvent)
{
    qzInterfacedClasses::TForm::resizeEvent(AEvent);
    // The game's panel is aligned to the top: it keeps the backdrop's width.
    PanelEgg->resize(width(), PanelEgg->height());
    PlaceMenu();
    // Before a login, resizing leaves the focus where it is.
    if (GetLoginState().LoginState() == TLoginState::lsLoggedIn)
        FocusMenuOutsideTheGame();
}

void TFormMask::mousePressEvent(QMouseEvent *AEvent)
{
    qzInterfacedClasses::TForm::mousePressEvent(AEvent);
    FocusMenuOutsideTheGame();
}

void TFormMask::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // Reads the keyboard's state directly, so Alt counts even if its key press never reached this
    // window. The base handler is left out, since Qt's own would call mousePressEvent and move the
    // focus a second time.
    FormDblClick(AEvent->position().toPoint(), QGuiApplication::queryKeyboardModifiers());
}

void TFormMask::closeEvent(QCloseEvent *AEvent)
{
    // The window manager's close (its close button, Alt+F4) ends the program as the exit tile
    // does: the user is logged out first, then the application ends its message loop and the
    // normal end gives the lock, the slot and the published handle back.
    if (const IntfPtr<IKestraneModel> model = Model())
        model->Logout();
    AEvent->accept();
    // Runs even when there was no model to log out.
    if (FKestraneApplication)
        FKestraneApplication->Terminate();
}
