/*
 * Paints a rectangle from two colours of its own, with the palette's Base standing in for a
 * default or system brush colour and WindowText for such a pen.
 */
#include "platform/ui/Shape.h"

#include <QPainter>

namespace {

QColor Painted(TColor AColor, const QColor &ADefault)
{
    if (AColor == clDefault || IsSystemColor(AColor))
        return ADefault;
    return QColor(GetRValue(AColor), GetGValue(AColor), GetBValue(AColor));
}

} // namespace

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(Painted(m_brushColor, palette().color(QPalette::Base)));
    painter.setPen(Painted(m_penColor, palette().color(QPalette::WindowText)));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
