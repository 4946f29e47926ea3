#include "services/ColorCL.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace {

// The palette roles that stand for the original's system colours (by index). Qt has no
// caption colours: the active caption is the highlight.
bool RoleOfSystemColor(int AIndex, QPalette::ColorRole &ARole)
{
    switch (AIndex) {
    case 2:  // active caption
    case 13: // highlight
        ARole = QPalette::Highlight;
        return true;
    case 5: // window
        ARole = QPalette::Base;
        return true;
    case 8: // window text
        ARole = QPalette::WindowText;
        return true;
    case 14: // highlight text
        ARole = QPalette::HighlightedText;
        return true;
    case 15: // button face
        ARole = QPalette::Button;
        return true;
    case 18: // button text
        ARole = QPalette::ButtonText;
        return true;
    default:
        return false;
    }
}

} // namespace

TColor TColorCL::ColorToRGB(TColor Color)
{
    if (!IsSystemColor(Color))
        return Color & 0xFFFFFF;
    QPalette::ColorRole role;
    if (!RoleOfSystemColor(Color & 0xFF, role))
        return clBlack;
    return FromQColor(QApplication::palette().color(QPalette::Active, role));
}

QColor TColorCL::ToQColor(TColor Color)
{
    const TColor rgb = ColorToRGB(Color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor TColorCL::FromQColor(const QColor &Color)
{
    const QColor rgb = Color.toRgb();
    return RGB(uint8_t(rgb.red()), uint8_t(rgb.green()), uint8_t(rgb.blue()));
}
