#pragma once

#include <cstdint>

// A colour as the original stored it: a 32-bit value with red in the low byte, then green,
// then blue (0x00BBGGRR). A value with the high byte 0xFF names a system colour (its low
// byte the system colour's index), which only the user interface can resolve to RGB.
using TColor = int32_t;

inline constexpr TColor RGB(uint8_t ARed, uint8_t AGreen, uint8_t ABlue)
{
    return TColor(ARed) | (TColor(AGreen) << 8) | (TColor(ABlue) << 16);
}
inline constexpr uint8_t GetRValue(TColor AColor) { return uint8_t(AColor & 0xFF); }
inline constexpr uint8_t GetGValue(TColor AColor) { return uint8_t((AColor >> 8) & 0xFF); }
inline constexpr uint8_t GetBValue(TColor AColor) { return uint8_t((AColor >> 16) & 0xFF); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
// The control's own default colour: no colour of its own was given.
inline constexpr TColor clDefault = 0x20000000;

// The system colours: clSystemColor with the index of the colour.
inline constexpr TColor clSystemColor = TColor(0xFF000000U);
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;

inline constexpr bool IsSystemColor(TColor AColor) { return (uint32_t(AColor) >> 24) == 0xFF; }
