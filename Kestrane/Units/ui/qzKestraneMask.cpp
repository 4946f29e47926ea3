#include "Kestrane/Units/ui/qzKestraneMask.h"

#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>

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

int MaskMaximumHeight(TTaskBarPos APos, bool AAutoHide, int AMonitorHeight)
{
    return APos == TTaskBarPos::TBP_Bottom && AAutoHide ? AMonitorHeight - 1 : -1;
}

QPoint MaskMenuPosition(const QSize &ABackdrop, int ALoginFrameHeight, int AMenuHeight, int AMenuWidth)
{
    const int h = std::max(ALoginFrameHeight, AMenuHeight);
    const int w = AMenuWidth;
    return {ABackdrop.width() - ABackdrop.width() / 2 - w / 2, ABackdrop.height() - ABackdrop.height() / 2 - h / 2};
}

bool MaskUsesNormalLogo(int AMonitorHeight)
{
    return AMonitorHeight > 1049;
}

QString MaskDateTimeText(TDateTime ANow, const TFormatSettings &ASettings)
{
    QString text = FormatDateTime(QStringLiteral("dddd d. mmmm yyyy"), ANow, ASettings);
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
    return QRect(QPoint(ABackdrop.width() - 600, ABackdrop.height() - 120),
                 QPoint(ABackdrop.width() - 31, ABackdrop.height() - 61));
}

int MaskFadeInValue(int AStart, double t)
{
    return MaskInsideAlpha - static_cast<int>(std::trunc((MaskInsideAlpha - AStart) * (1.0 - t)));
}

int MaskFadeOutValue(int AStart, double t)
{
    return static_cast<int>(std::trunc(AStart * (1.0 - t)));
}

QRect MaskDefaultBounds(const QRect &AWorkArea)
{
    if (AWorkArea.width() > 1366 && AWorkArea.height() > 768) {
        return QRect(AWorkArea.left() + (AWorkArea.width() - 1366) / 2, AWorkArea.top() + (AWorkArea.height() - 768) / 2,
                     1366, 768);
    }
    return {};
}

QSize MaskMinimumSize(const QRect &AWorkArea)
{
    return {AWorkArea.width() <= 1365 ? AWorkArea.width() : 1366, AWorkArea.height() <= 767 ? AWorkArea.height() : 768};
}
