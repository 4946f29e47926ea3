#pragma once

// The launcher's backdrop: the arithmetic it places, draws and fades by. Each rule is a pure
// function of the facts it needs, so that every case can be checked without a screen.

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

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
