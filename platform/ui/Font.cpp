/*
 * Converts font heights between pixels and points at 96 dpi and builds the QFont that draws them.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A * B / C rounded to the nearest, halves away from zero.
int MulDiv(int A, int B, int C)
{
    const long long product = static_cast<long long>(A) * B;
    const long long half = C / 2;
    return static_cast<int>(product >= 0 ? (product + half) / C : -((-product + half) / C));
}

} // namespace

int TFont::Size() const
{
    // Height -11 gives -792 / 96, rounded to -8, so size 8; a positive height gives a negative
    // size.
    return -MulDiv(Height, 72, 96);
}

void TFont::SetSize(int ASize)
{
    Height = -MulDiv(ASize, 96, 72);
}

QFont TFont::ToQFont() const
{
    QFont font(Name);
    // Qt refuses a pixel size of 0, so a zero Height becomes 1.
    font.setPixelSize(std::max(1, std::abs(Height)));
    font.setBold(Style.Contains(TFontStyle::fsBold));
    font.setItalic(Style.Contains(TFontStyle::fsItalic));
    font.setUnderline(Style.Contains(TFontStyle::fsUnderline));
    font.setStrikeOut(Style.Contains(TFontStyle::fsStrikeOut));
    return font;
}
