#pragma once

// The launcher's backdrop: the arithmetic it places, draws and fades by. Each rule is a pure
// function of the facts it needs, so that every case can be checked without a screen.

#include "Kestrane/Units/qzKestraneAPI.h"
#include "Kestrane/Units/ui/qzInterfacedClasses.h"
#include "Kestrane/Units/ui/qzKestraneEgg.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFrame;
class QLabel;
class QPainter;

enum class TTaskBarPos { TBP_Top, TBP_Bottom, TBP_Left, TBP_Right, TBP_None };

// Where the task bar is and how big, as far as the desktop tells.
struct TTaskBarFacts
{
    TTaskBarPos Pos = TTaskBarPos::TBP_Top;
    int Height = 0;
    int Width = 0;

    bool operator==(const TTaskBarFacts &) const = default;
};

// The task bar read from the difference between a monitor's geometry and its available
// geometry: the edge where the panel takes room, with the panel's height and width (for a
// bottom or top panel the width is the monitor's, for a side panel the height is). No panel
// gives TBP_Top and 0 x 0. Where several edges lose room the bottom wins, then top, left, right.
TTaskBarFacts MaskTaskBarFromGeometry(const QRect &AMonitor, const QRect &AAvailable);

// The largest height the backdrop may take: a bottom task bar that hides automatically keeps
// the monitor height - 1 so that it can still slide in; any other case sets no limit (-1).
int MaskMaximumHeight(TTaskBarPos APos, bool AAutoHide, int AMonitorHeight);

// The menu's top-left corner in backdrop coordinates: the menu form of width AMenuWidth centred
// in a backdrop of ABackdrop, the height being the larger of the login frame's and the menu's.
QPoint MaskMenuPosition(const QSize &ABackdrop, int ALoginFrameHeight, int AMenuHeight, int AMenuWidth);

// Whether a monitor of this height shows the normal logo (above 1049 pixels) rather than the
// small one.
bool MaskUsesNormalLogo(int AMonitorHeight);

// The date and clock text: the date as "dddd d. mmmm yyyy" with its first letter upper-cased
// when it is a to z, " - ", and the time in the short time format.
QString MaskDateTimeText(TDateTime ANow, const TFormatSettings &ASettings);
QString MaskDateTimeText(TDateTime ANow);

// The area whose Alt+double click toggles the date and clock, and the area the clock repaints.
QRect MaskDateTimeToggleRect(const QSize &ABackdrop);
QRect MaskDateTimeRepaintRect(const QSize &ABackdrop);

// The opacity steps of the fades, 0 to 255, at eased progress t: in from AStart to 248, out
// from AStart to 0.
inline constexpr int MaskInsideAlpha = 248;
int MaskFadeInValue(int AStart, double t);
int MaskFadeOutValue(int AStart, double t);

// The placement after login on a work area: the default bounds when nothing was saved (a
// 1366 x 768 rectangle centred in a work area wider than 1366 and higher than 768, else empty)
// and the minimum size (1366 x 768, each side limited to the work area's when that is smaller).
QRect MaskDefaultBounds(const QRect &AWorkArea);
QSize MaskMinimumSize(const QRect &AWorkArea);

// ---------------------------------------------------------------------------------------------
// The backdrop form.


// The launcher's main form: an ordinary framed top-level window that fills the work area of its
// monitor, keeps the tile menu centred, shows the logo and, on Alt+double click at the bottom
// right, the date and clock; on Alt+double click at the top left, or DoSurprise, it hides the
// login and the menu behind a little space game until Escape. It fades between its inside state (opacity 248/255) and its
// see-through state (0, passing input on) when the see-through switch is on; with the built-in
// switches it stays at 248. Create it with qzInterfacedClasses::Create. Main thread only.
class TFormMask : public qzInterfacedClasses::TForm,
                  public virtual IKestraneApplicationNotification,
                  public virtual IKestraneModule
{
    ORVANTA_CLASS(TFormMask)
public:
    // The registered message the suite's programs post to the launcher when they end.
    static QString MaximizeMessageName() { return QStringLiteral("MAXIMIZEKESTRANEMESSAGE"); }

    // Reads the hotel setting hsMaximizeKestranePostTerminate and the task bar of the form's
    // screen, and takes the maximize message on the program's message server. With an owner
    // widget the form counts as owned (IsOwned).
    explicit TFormMask(QWidget *AOwner = nullptr);

    // IKestraneModule
    bool IsOwned() override { return FOwned; }
    // Keeps and subscribes to the application, takes the work area of its screen and shows.
    void Initialize(IKestraneApplication *AApplication) override;
    // Stops the mouse tracker and the game's timers.
    void Finalize() override;

    // 1 forgets the application, 3 unsubscribes, 4 records the game's area and starts the
    // mouse tracker, 5 sets the inside state from the pointer without fading, 7 restores the
    // placement and centres the menu, 11 saves a changed placement of a logged-in model.
    void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) override;

    // The inside state: when AValue differs from the last one given, the effective value (AValue,
    // or always inside when ASeeThroughMask is off) is kept and, while visible, a change of the
    // see-through state fades (AAnimate) or sets the opacity: inside to 248, outside to 0; input
    // passes through the window while see-through. The program passes the built-in switch.
    void SetInside(bool AValue, bool AAnimate, bool ASeeThroughMask = SeeThroughMask);
    // One step of the mouse tracker: the inside state, fading, from ACursor (screen coordinates)
    // against the application's work area with the see-through state as the menu flag.
    void TrackMouse(const QPoint &ACursor, bool ASeeThroughMask = SeeThroughMask);

    // Places the menu in the middle and picks the logo by the height of the form's screen, when
    // the application has a login view and a menu.
    void PlaceMenu();
    // The placement after login on AWorkArea (event 7 passes the available geometry of the
    // form's screen): the saved placement, else a 1366 x 768 default on a larger work area,
    // the minimum size, then the saved window state.
    void RestorePlacement(const QRect &AWorkArea);

    // The double-click gesture with the given modifiers at APos (form coordinates): with Alt, in
    // the game's area it starts the game, in the date area it toggles the date and clock; then
    // the focus goes to the menu, unless the game runs.
    void FormDblClick(const QPoint &APos, Qt::KeyboardModifiers AModifiers);

    // Starts the game: opacity 255, a new game on a field of the screen's size with the high
    // score from the registry, the panel slid in over 400 ms, the game's timers running, the
    // form taking every key, the login frame and the menu hidden. A running game starts anew.
    void DoSurprise();
    // Stops the game (Escape, or 5 s after game over): opacity 225, the panel slid out over
    // 400 ms and hidden, the timers stopped, the form no tab stop, every sprite freed, the login
    // frame and the menu shown, then the high score written back to the registry.
    void StopSurprise();
    bool PartyLikeIts1979() const { return FPartyLikeIts1979; }
    TEggGame &Egg() { return FEgg; }
    // The game's random numbers, seeded from the clock at creation.
    TEggRandom &EggRandom() { return FEggRandom; }

    // The alpha-blend value, 0 to 255: the window's opacity.
    int AlphaBlendValue() const;
    void SetAlphaBlendValue(int AValue);

    bool ShowDateTime() const { return FShowDateTime; }
    bool Transparent() const { return FTransparent; }
    bool Inside() const { return FInside; }
    bool Finalized() const { return FFinalized; }
    bool DoMaximizeOnModuleTerminate() const { return FDoMaximizeKestraneOnModuleTerminate; }
    QRect MouseClickRect() const { return FMouseClickRect; }
    QRect BoundsRect() const { return FBoundsRect; }
    TTaskBarPos TaskBarPos() const { return FTaskBarPos; }
    int TaskBarHeight() const { return FTaskBarHeight; }
    int TaskbarWidth() const { return FTaskbarWidth; }
    bool TaskBarAutoHide() const { return FTaskBarAutoHide; }
    bool TaskBarIsUp() const { return FTaskBarIsUp; }
    // The font the date and clock are drawn in.
    const QFont &CanvasFont() const { return FCanvasFont; }

    QLabel *advPicLogoNormal = nullptr;
    QLabel *AdvPicLogoSmall = nullptr;
    TClockTimer TimerMouseTracker;
    TClockTimer TimeTimer;
    QFrame *PanelEgg = nullptr;
    TEggPaintBox *PaintBoxEgg = nullptr;
    // A frame every 50 ms, the shield's pulse every 25 ms, the countdown every second, and the
    // stop 5 s after game over.
    TClockTimer TimerEgg;
    TClockTimer ColorTimer;
    TClockTimer TimerEggStart;
    TClockTimer TimerEggHide;

protected:
    // Runs Finalize when it has not run and leaves the application.
    ~TFormMask() override;

    void paintEvent(QPaintEvent *AEvent) override;
    void moveEvent(QMoveEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    // Logs the model out, then lets the window close.
    void closeEvent(QCloseEvent *AEvent) override;
    // While the game runs every key is the game's, Tab and the arrows included; Escape stops
    // it. Escape is taken on key down and up also outside the game.
    bool event(QEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void keyReleaseEvent(QKeyEvent *AEvent) override;
    bool focusNextPrevChild(bool ANext) override;

private:
    void FormCreate();
    void EggCreate();
    // The login frame's and the menu's controls, shown or hidden.
    void ShowLoginAndMenu(bool AVisible);
    // Slides the game's panel in (from 0 to the form's height) or out over 400 ms.
    void SlideEggPanel(bool AIn);
    // FocusMenu, unless the game runs.
    void FocusMenuOutsideTheGame();
    // The maximize message: with the setting on the window becomes maximized and is shown
    // without being activated, whatever state it was in; without it nothing changes.
    void MaximizeMessage();
    void FormPaint(QPainter &APainter);
    IntfPtr<IKestraneModel> Model();

    QRect FBoundsRect;
    bool FTaskBarAutoHide = false;
    bool FShowDateTime = false;
    bool FTaskBarIsUp = false;
    bool FDoMaximizeKestraneOnModuleTerminate = false;
    int FTaskBarHeight = 0;
    int FTaskbarWidth = 0;
    TTaskBarPos FTaskBarPos = TTaskBarPos::TBP_Top;
    QRect FMouseClickRect;
    IntfPtr<IKestraneApplication> FKestraneApplication;
    bool FTransparent = false;
    bool FInside = false;
    bool FFinalized = false;
    bool FOwned = false;
    QFont FCanvasFont;
    bool FPartyLikeIts1979 = false;
    TEggTables FEggTables;
    TEggRandom FEggRandom;
    TEggGame FEgg{FEggTables, FEggRandom};
};
