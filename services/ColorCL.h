#pragma once

#include "business/ReservationTL.h"
#include "framework/ObjectImageTL.h"

#include "platform/core/BaseCL.h"
#include "platform/core/Color.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

class QColor;
class QPainter;
class QWidget;

// Colour arithmetic and conversions. The arithmetic takes RGB colours: resolve a system
// colour with ColorToRGB first (its low bytes are not an RGB value).
class TColorCL : public TBaseCL
{
    ORVANTA_CLASS(TColorCL)
public:
    // Each of red, green and blue moves towards 255 by Percent per cent of the distance
    // (c + (255 - c) * Percent / 100, rounded to the nearest, halves up); above 100 per
    // cent a component stops at 255.
    static TColor Lighter(TColor Color, uint8_t Percent);
    // Each component c becomes c - c * Percent / 100 (same rounding); above 100 per cent a
    // component stops at 0.
    static TColor Darker(TColor Color, uint8_t Percent);
    // White when red + green + blue is below 384, else black.
    static TColor GetContrastingColor(TColor Color);
    // Each component becomes 255 when it is 128 or less, else 0.
    static TColor InverseColor(TColor Color);
    // Red, green and blue as two upper-case hexadecimal digits each ("FF0000" for red).
    static QString TColorToHex(TColor Color);
    // True when the text has exactly six characters, each "0"-"9" or "A"-"F" (upper case
    // only).
    static bool HexToTColorConvertable(const QString &sColor);
    // Characters 1-2 as red, 3-4 as green, 5-6 as blue, each two hexadecimal digits of
    // either case; a missing or invalid pair raises EConvertError. Characters after the
    // sixth are not read.
    static TColor HexToTColor(const QString &sColor);
    // The top-left corner that centres a picture of that size in ARect (x = left +
    // width / 2 - picture width / 2, y likewise); a negative coordinate becomes 0.
    static QPoint CenterBitmap(const QSize &ABitmap, const QRect &ARect);
    static QPoint CenterIcon(const QSize &AIcon, const QRect &ARect);

    // The colour tables of the planning views. The texts are the system's own: dotFree,
    // dotOutForService and dotOccupied all read "dotUnknown!?", and dotMarking and
    // dotMarkingOOO both "dotMarking/OOO".
    static QString DotToString(TDot Dot);
    // The background and the text colour of a planning dot. A value outside the
    // enumerations reads as dotFree (and as rsNone below).
    static TColor ResCol(TDot Dot);
    static TColor ResColFG(TDot Dot);
    // The background and the text colour of a reservation status.
    static TColor ReservationStatusToColor(TReservationStatus aStatus);
    static TColor ReservationStatusToColorFG(TReservationStatus aStatus);
    // --- UI library ---

    // The RGB value of a colour: an RGB colour as it is; the system colours clBtnFace,
    // clWindowText, clActiveCaption (and window, highlight and button text) from the
    // application's palette; any other system colour black.
    static TColor ColorToRGB(TColor Color);
    // The colour as a QColor (system colours resolved by ColorToRGB), and back.
    static QColor ToQColor(TColor Color);
    static TColor FromQColor(const QColor &Color);
    // Paints AForm's caption band with APainter, whose device is the caption area the form
    // provides ((0, 0) its top-left corner): the band from (0, 0) to (the form's width,
    // CaptionBandHeight) in AColor, and the form's caption in GetContrastingColor(AColor)
    // with the top-left corner of its text at (frame width + 4, frame height + 2).
    static void DrawCaptionColor(QPainter &APainter, const QWidget *AForm, TColor AColor);
    // The band's height: the frame height plus the caption height. For a form of fixed size
    // (the original's single border) it is the distance from its window's top edge to its
    // client area, measured on the first such form that has a window frame and kept for
    // every later one.
    static int CaptionBandHeight(const QWidget *AForm);
    // The style's frame width and height and caption height, read once.
    struct TCaptionMetrics
    {
        int FrameWidth = 0;
        int FrameHeight = 0;
        int CaptionHeight = 0;
    };
    static TCaptionMetrics CaptionMetrics();
};
