#pragma once

#include "platform/core/Color.h"
#include "platform/core/Set.h"

#include <QFont>
#include <QString>

#include <cstdint>

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;

// The character set a font asks for; kept and copied, it does not change how Qt draws.
using TFontCharset = uint8_t;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;

// A font as the forms describe it: family name, height, colour, style and character set.
// Height is in pixels: negative for the height of the characters (a height of -11 is
// 11 pixels), positive for the height of the character cell, which is drawn the same way.
// Size is in points on the 96 dpi screen the forms were laid out on (size 8 is height -11).
struct TFont
{
    QString Name = QStringLiteral("Tahoma");
    int Height = -11;
    TColor Color = clWindowText;
    TFontStyles Style;
    TFontCharset Charset = DEFAULT_CHARSET;

    // -Height in points at 96 dpi, rounded to the nearest (halves away from zero).
    int Size() const;
    void SetSize(int ASize);

    // The Qt font: the family as named (the font table substitutes an installed one), the
    // pixel size |Height| (at least 1), bold, italic, underline and strike-out by Style.
    QFont ToQFont() const;

    friend bool operator==(const TFont &, const TFont &) = default;
};
