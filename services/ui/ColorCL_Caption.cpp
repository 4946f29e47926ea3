/*
 * Measures a form's caption band and paints it in a chosen colour with the form's title. The
 * height comes from the application style or, for a form of fixed size, from its real window
 * frame, and the painting takes its sizes from both.
 */
#include "services/ColorCL.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <optional>

TColorCL::TCaptionMetrics TColorCL::CaptionMetrics()
{
    // Read once at the first call, so the application must exist by then; a style set later does
    // not change the values.
    static const TCaptionMetrics metrics = [] {
        const QStyle *style = QApplication::style();
        TCaptionMetrics m;
        m.FrameWidth = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        m.FrameHeight = m.FrameWidth;
        m.CaptionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight);
        return m;
    }();
    return metrics;
}

int TColorCL::CaptionBandHeight(const QWidget *AForm)
{
    const TCaptionMetrics metrics = CaptionMetrics();
    const int framed = metrics.FrameHeight + metrics.CaptionHeight;
    if (!AForm || AForm->minimumSize() != AForm->maximumSize())
        return framed;
    // Shared by the fixed-size forms: the first one with a measurable frame sets it, and until
    // then each call measures again.
    static std::optional<int> singleBorder;
    if (!singleBorder) {
        const int distance = AForm->geometry().top() - AForm->frameGeometry().top();
        if (distance <= 0)
            return framed; // no window frame to measure yet
        singleBorder = distance;
    }
    return *singleBorder;
}

void TColorCL::DrawCaptionColor(QPainter &APainter, const QWidget *AForm, TColor AColor)
{
    if (!AForm)
        return;
    const TCaptionMetrics metrics = CaptionMetrics();
    APainter.save();
    APainter.fillRect(QRect(0, 0, AForm->width(), CaptionBandHeight(AForm)), ToQColor(AColor));
    APainter.setPen(ToQColor(GetContrastingColor(ColorToRGB(AColor))));
    APainter.setFont(AForm->font());
    const QPoint origin(metrics.FrameWidth + 4, metrics.FrameHeight + 2);
    APainter.drawText(QRect(origin, QSize(AForm->width(), CaptionBandHeight(AForm))), Qt::AlignLeft | Qt::AlignTop,
                      AForm->windowTitle());
    APainter.restore();
}
