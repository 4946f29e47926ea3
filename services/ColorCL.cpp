#include "services/ColorCL.h"

#include "platform/core/Exception.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero (non-negative values).
int MulDiv(int a, int b, int c)
{
    return (a * b * 2 + c) / (2 * c);
}

uint8_t Clamped(int AValue)
{
    return uint8_t(std::clamp(AValue, 0, 255));
}

int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// The pair of hexadecimal digits at AIndex as a number; raises as the integer conversion does.
uint8_t HexPair(const QString &AText, int AIndex)
{
    const QString pair = AText.mid(AIndex, 2);
    const int high = pair.size() == 2 ? HexDigit(pair[0]) : -1;
    const int low = pair.size() == 2 ? HexDigit(pair[1]) : -1;
    if (high < 0 || low < 0)
        throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(pair));
    return uint8_t(high * 16 + low);
}

QPoint Centered(const QSize &ASize, const QRect &ARect)
{
    const int x = ARect.left() + ARect.width() / 2 - ASize.width() / 2;
    const int y = ARect.top() + ARect.height() / 2 - ASize.height() / 2;
    return {std::max(x, 0), std::max(y, 0)};
}

} // namespace

TColor TColorCL::Lighter(TColor Color, uint8_t Percent)
{
    const auto lighter = [Percent](int c) { return Clamped(c + MulDiv(255 - c, Percent, 100)); };
    return RGB(lighter(GetRValue(Color)), lighter(GetGValue(Color)), lighter(GetBValue(Color)));
}

TColor TColorCL::Darker(TColor Color, uint8_t Percent)
{
    const auto darker = [Percent](int c) { return Clamped(c - MulDiv(c, Percent, 100)); };
    return RGB(darker(GetRValue(Color)), darker(GetGValue(Color)), darker(GetBValue(Color)));
}

TColor TColorCL::GetContrastingColor(TColor Color)
{
    return GetRValue(Color) + GetGValue(Color) + GetBValue(Color) < 384 ? clWhite : clBlack;
}

TColor TColorCL::InverseColor(TColor Color)
{
    const auto inverse = [](uint8_t c) { return uint8_t(c <= 128 ? 255 : 0); };
    return RGB(inverse(GetRValue(Color)), inverse(GetGValue(Color)), inverse(GetBValue(Color)));
}

QString TColorCL::TColorToHex(TColor Color)
{
    return QStringLiteral("%1%2%3")
        .arg(GetRValue(Color), 2, 16, QChar(u'0'))
        .arg(GetGValue(Color), 2, 16, QChar(u'0'))
        .arg(GetBValue(Color), 2, 16, QChar(u'0'))
        .toUpper();
}

bool TColorCL::HexToTColorConvertable(const QString &sColor)
{
    return sColor.size() == 6 && std::all_of(sColor.begin(), sColor.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
           });
}

TColor TColorCL::HexToTColor(const QString &sColor)
{
    const uint8_t red = HexPair(sColor, 0);
    const uint8_t green = HexPair(sColor, 2);
    const uint8_t blue = HexPair(sColor, 4);
    return RGB(red, green, blue);
}

QPoint TColorCL::CenterBitmap(const QSize &ABitmap, const QRect &ARect)
{
    return Centered(ABitmap, ARect);
}

QPoint TColorCL::CenterIcon(const QSize &AIcon, const QRect &ARect)
{
    return Centered(AIcon, ARect);
}

namespace {

// One planning dot: its text, background and text colour (TColor values, blue in the high
// byte), in the order of TDot.
struct TDotColors
{
    const char16_t *Text;
    TColor Background;
    TColor Foreground;
};

constexpr TDotColors DotColors[] = {
    {u"dotUnknown!?", 0, clBlack},              // dotFree
    {u"dotDeparture", 36095, clBlack},          // dotDeparture
    {u"dotTentative", 5679362, clWhite},        // dotTentative
    {u"dotWaitinglist", 10855845, clWhite},     // dotWaitinglist
    {u"dotProvisional", 5372332, clBlack},      // dotProvisional
    {u"dotDayroom", 10855845, clWhite},         // dotDayroom
    {u"dotConfirmed", 7336703, clBlack},        // dotConfirmed
    {u"dotGuaranteed", 14247114, clWhite},      // dotGuaranteed
    {u"dotInhouse", 3684588, clWhite},          // dotInhouse
    {u"dotOutOfOrder", 16766319, clBlack},      // dotOutOfOrder
    {u"dotMarking/OOO", 8388608, clWhite},      // dotMarking
    {u"dotLinkedHall", 8421504, clWhite},       // dotLinkedHall
    {u"dotOutOfHouse", 38655, clBlack},         // dotOutOfHouse
    {u"dotMarking/OOO", 8388608, clWhite},      // dotMarkingOOO
    {u"dotUnknown!?", 8388608, clWhite},        // dotOutForService
    {u"dotUnknown!?", 4814486, clWhite},        // dotOccupied
};
static_assert(std::size(DotColors) == DotCount, "one entry per planning dot");

// The background and text colour of each reservation status, in the order of
// TReservationStatus.
constexpr std::pair<TColor, TColor> ReservationStatusColors[] = {
    {7336703, clBlack},  // rsConfirmed
    {5372332, clBlack},  // rsProvisional
    {14247114, clWhite}, // rsGuaranteed
    {10855845, clWhite}, // rsWaitinglist
    {5679362, clWhite},  // rsTentative
    {3684588, clWhite},  // rsInhouse
    {38655, clBlack},    // rsOutOfHouse
    {0, clWhite},        // rsCancelled
    {16661795, clWhite}, // rsNoShow
    {0, clBlack},        // rsNone
};
static_assert(std::size(ReservationStatusColors) == EnumCount<TReservationStatus>,
              "one entry per reservation status");

// A value outside the enumeration reads as dotFree ("dotUnknown!?", black on black).
const TDotColors &ColorsOf(TDot ADot)
{
    const auto index = static_cast<std::size_t>(ADot);
    return index < std::size(DotColors) ? DotColors[index] : DotColors[0];
}

// A value outside the enumeration reads as rsNone (black on black).
const std::pair<TColor, TColor> &ColorsOf(TReservationStatus AStatus)
{
    const auto index = static_cast<std::size_t>(AStatus);
    constexpr std::size_t none = std::size(ReservationStatusColors) - 1;
    return ReservationStatusColors[index < none ? index : none];
}

} // namespace

QString TColorCL::DotToString(TDot Dot)
{
    return QString::fromUtf16(ColorsOf(Dot).Text);
}

TColor TColorCL::ResCol(TDot Dot)
{
    return ColorsOf(Dot).Background;
}

TColor TColorCL::ResColFG(TDot Dot)
{
    return ColorsOf(Dot).Foreground;
}

TColor TColorCL::ReservationStatusToColor(TReservationStatus aStatus)
{
    return ColorsOf(aStatus).first;
}

TColor TColorCL::ReservationStatusToColorFG(TReservationStatus aStatus)
{
    return ColorsOf(aStatus).second;
}

