#pragma once

#include <QRect>

// A rectangle as the original's: Right and Bottom lie just outside it (exclusive), where
// QRect's right() and bottom() are the last pixel inside. The conversions are the one place
// that difference is handled.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }

    static TRect FromQRect(const QRect &ARect)
    {
        return TRect{ARect.left(), ARect.top(), ARect.left() + ARect.width(), ARect.top() + ARect.height()};
    }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }

    friend bool operator==(const TRect &, const TRect &) = default;
};
