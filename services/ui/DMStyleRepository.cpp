/*
 * Builds the shared look of the user interface in code: cell styles, grid style sheets that point
 * to those styles, and lists of small drawn pictures. The constructor fills them in that order,
 * then copies the first dots into a per-status array. Pictures are found either by index, where an
 * enum's ordinal is the position in the list, or by name without regard to case, so both the order
 * of the additions and the names matter. The Assign and Get methods only read these lists. One
 * repository per process is created on first use and freed at shutdown or with the application
 * object.
 */
#include "services/ui/DMStyleRepository.h"

#include "services/SystemCL.h"

#include "business/CustomerKL.h"
#include "business/HotelSetupTX.h"
#include "business/ReservationKL.h"
#include "framework/SystemKL.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <tuple>

// ---------------------------------------------------------------------------------------
// Styles, image lists

void TcxStyle::ApplyTo(QWidget *AWidget) const
{
    // Starts from the widget's own palette so that its other colour roles survive. The background
    // fill has to be switched on because a child widget does not otherwise paint its Window
    // colour.
    QPalette palette = AWidget->palette();
    palette.setColor(QPalette::Window, TColorCL::ToQColor(Color));
    palette.setColor(QPalette::WindowText, TColorCL::ToQColor(TextColor));
    AWidget->setPalette(palette);
    AWidget->setAutoFillBackground(true);
    AWidget->setFont(Font);
}

// Gives an empty name for an index outside the list. The range is checked while the index is still
// signed; a negative one cast to size_t would become a huge position.
QString TImageList::PictureName(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? m_items[std::size_t(AIndex)].first : QString();
}

QPixmap TImageList::Picture(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? m_items[std::size_t(AIndex)].second : QPixmap();
}

// On false ABitmap keeps what it held before, so a caller can preset a fallback. On success it
// receives a deep copy, and painting on it leaves the list's picture alone.
bool TImageList::GetBitmap(int AIndex, QPixmap &ABitmap) const
{
    if (AIndex < 0 || AIndex >= Count())
        return false;
    ABitmap = m_items[std::size_t(AIndex)].second.copy();
    return true;
}

QIcon TImageList::GetIcon(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? QIcon(m_items[std::size_t(AIndex)].second) : QIcon();
}

// Returns the first match, or -1, which Picture and GetIcon answer with an empty result. Unnamed
// pictures match an empty name.
int TImageList::IndexOfName(const QString &AName) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[std::size_t(i)].first.compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Appends, so the order of the calls fixes each picture's index. Keeps the rule that a picture has
// the list's size: another size is stretched to it, without keeping the proportions.
void TImageList::Add(const QString &AName, const QPixmap &APicture)
{
    m_items.emplace_back(AName, APicture.size() == m_size
                                    ? APicture
                                    : APicture.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// ---------------------------------------------------------------------------------------
// Pictures, drawn in code

namespace {

// A new QPixmap has undefined content, so it is cleared before anything is drawn; the corners
// around a disc or tile then stay see-through.
QPixmap Transparent(QSize ASize)
{
    QPixmap pixmap(ASize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A disc filling the picture, in ABackground, ringed in AForeground.
QPixmap Disc(QSize ASize, TColor ABackground, TColor AForeground)
{
    QPixmap pixmap = Transparent(ASize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TColorCL::ToQColor(AForeground), 1));
    painter.setBrush(TColorCL::ToQColor(ABackground));
    // The half-pixel inset keeps the 1-pixel outline inside the picture: at 16 x 16 the ellipse
    // runs from 0.5 to 15.5, and the pen covers 0 to 16.
    painter.drawEllipse(QRectF(0.5, 0.5, ASize.width() - 1.0, ASize.height() - 1.0));
    return pixmap;
}

// A rounded tile in AColor with AGlyph in the contrasting colour.
QPixmap Tile(QSize ASize, TColor AColor, const QString &AGlyph)
{
    QPixmap pixmap = Transparent(ASize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(0.5, 0.5, ASize.width() - 1.0, ASize.height() - 1.0);
    painter.setPen(QPen(TColorCL::ToQColor(TColorCL::Darker(AColor, 30)), 1));
    painter.setBrush(TColorCL::ToQColor(AColor));
    painter.drawRoundedRect(rect, ASize.width() / 5.0, ASize.height() / 5.0);
    QFont font = painter.font();
    font.setBold(true);
    // The glyph takes five eighths of the shorter side, in whole pixels: 10 for a 16 x 16 tile, 20
    // for 32 x 32. Below 6 pixels it is held at 6.
    font.setPixelSize(std::max(6, std::min(ASize.width(), ASize.height()) * 5 / 8));
    painter.setFont(font);
    painter.setPen(TColorCL::ToQColor(TColorCL::GetContrastingColor(AColor)));
    painter.drawText(rect, Qt::AlignCenter, AGlyph);
    return pixmap;
}

// The tile colours of pictures without a colour of their own, chosen by the name.
constexpr TColor TileColors[] = {14120960, 12732081, 7930048, 47615, 5654759, 5420110, 8421504, 4814486};

// Hashes the name so that it gets the same colour in every run and every list. Unsigned arithmetic
// wraps on long names, which is harmless here. "lock" sums to 3327275, which leaves 3 when divided
// by the 8 colours, so it gets 47615; an empty name gets the first colour.
TColor TileColorOf(const QString &AName)
{
    unsigned sum = 0;
    for (QChar c : AName)
        sum = sum * 31 + c.unicode();
    return TileColors[sum % std::size(TileColors)];
}

// The initial of a picture's name: the first letter after a lower-case prefix and
// "Customer" ("CustomerGuest" gives "G", "search" "S").
QString GlyphOf(const QString &AName)
{
    QString name = AName;
    // The prefix is matched with its case and is 8 characters long. Without this step all the
    // customer types would show "C".
    if (name.startsWith(QLatin1String("Customer")))
        name = name.mid(8);
    // Skips blanks and punctuation; a digit counts as well. A name with neither letter nor digit
    // gives an empty glyph, and the tile is drawn plain.
    for (QChar c : name)
        if (c.isLetterOrNumber())
            return QString(c.toUpper());
    return QString();
}

// The colour comes from the whole name and the glyph from the shortened one, so equal initials can
// still be told apart: "CustomerAgency" and "CustomerAgent" both show "A", but hash to colours 3
// and 7 of the table.
QPixmap NamedTile(QSize ASize, const QString &AName)
{
    return Tile(ASize, TileColorOf(AName), GlyphOf(AName));
}

// The picture greyed: each pixel's grey value lifted towards white, at half opacity.
QPixmap Greyed(const QPixmap &APicture)
{
    // ARGB32 holds colours that are not multiplied by alpha, so the alpha can be halved below
    // without touching the grey. It also makes each pixel one QRgb, as the cast of the scan line
    // requires.
    QImage image = APicture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Maps 0..255 to 128..255: black becomes 128 and white stays 255. An opaque alpha of
            // 255 becomes 127, and fully transparent pixels stay transparent.
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    return QPixmap::fromImage(image);
}

// Built once and shared by the program part lists and the small customer lists, which therefore
// hold these pictures in the same relative order. AssignCustomerTypeImage finds its picture by
// name, so a changed name here affects that lookup.
const QStringList &CustomerTypePictureNames()
{
    static const QStringList names = {
        QStringLiteral("CustomerGuest"),       QStringLiteral("CustomerCompany"),
        QStringLiteral("CustomerAgency"),      QStringLiteral("CustomerAgent"),
        QStringLiteral("CustomerContact"),     QStringLiteral("CustomerCompanyCorp"),
        QStringLiteral("CustomerAgencyCorp"),  QStringLiteral("CustomerSalesChannel"),
    };
    return names;
}

void AddTiles(TImageList &AList, const QStringList &ANames)
{
    for (const QString &name : ANames)
        AList.Add(name, NamedTile(AList.Size(), name));
}

// A search-picture list of a program part: its pictures in the part's colour.
void AddProgramPartTiles(TImageList &AList, TProgramPart APart, const QStringList &AExtra)
{
    TColor background = 0;
    TColor text = 0;
    // Only the background is used. The text colour is a required output of the call, while Tile
    // picks its own contrasting glyph colour.
    TSystemCL::GetFixedColors(background, text, APart);
    QStringList names = {QStringLiteral("search"), QStringLiteral("last seen"), QStringLiteral("types"),
                         QStringLiteral("status"), QStringLiteral("guest-data")};
    // The common names come first, so they have the same index in each program part's list: five
    // general pictures at 0 to 4, eight customer types at 5 to 12. Extras start at 13, as
    // "invoice-data" does in the cashier list.
    names += CustomerTypePictureNames();
    names += AExtra;
    for (const QString &name : names)
        AList.Add(name, Tile(AList.Size(), background, GlyphOf(name)));
}

// Shows picture AIndex of AList on AImage (nothing for an index outside the list).
void ShowPicture(QLabel *AImage, const TImageList &AList, int AIndex)
{
    // The list name and index are kept as dynamic properties, because the pixmap alone does not
    // tell which picture is shown. The index is recorded even when it is outside the list and the
    // label is cleared.
    AImage->setProperty("Images", AList.Name());
    AImage->setProperty("ImageIndex", AIndex);
    AImage->setPixmap(AList.Picture(AIndex));
}

// Sets the same two palette roles as TcxStyle::ApplyTo but leaves the label's font as it is.
void SetLabelColors(QLabel *ALabel, TColor ABackground, TColor AText)
{
    QPalette palette = ALabel->palette();
    palette.setColor(QPalette::Window, TColorCL::ToQColor(ABackground));
    palette.setColor(QPalette::WindowText, TColorCL::ToQColor(AText));
    ALabel->setPalette(palette);
    ALabel->setAutoFillBackground(true);
}

// A function-local static exists from its first use, so the source can be set before any
// repository is created. While it is empty, the constructor uses 2 decimals.
TDMStyleRepository::TDecimalsInPricesSource &DecimalsInPricesSource()
{
    static TDMStyleRepository::TDecimalsInPricesSource source;
    return source;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The repository

TDMStyleRepository::TDMStyleRepository(TComponent *AOwner) : TComponent(AOwner)
{
    SetName(QStringLiteral("DMStyleRepository"));
    const TDecimalsInPricesSource &source = DecimalsInPricesSource();
    // The source is asked once, here. Setting another source later does not change the format of a
    // repository that already exists.
    cxEditRepositoryCurrencyItem.DisplayFormat = CurrencyDisplayFormat(source ? source() : 2);
    CreateStyles();
    CreateStyleSheets();
    // Has to come before the loop below, which copies from imgDots; with the list still empty the
    // array would hold only null pictures.
    CreateImageLists();
    // Relies on dot i belonging to the status with ordinal i, the order in which CreateImageLists
    // adds them.
    for (std::size_t status = 0; status < m_statusImages.size(); ++status)
        imgDots.GetBitmap(int(status), m_statusImages[status]);
}

TDMStyleRepository::~TDMStyleRepository() = default;

// Builds the positive and negative halves of a number format: 2 decimals give ",0.00;-,0.00". Zero
// has a branch of its own, because the general path would leave a decimal point with nothing after
// it.
QString TDMStyleRepository::CurrencyDisplayFormat(int ADecimals)
{
    if (ADecimals == 0)
        return QStringLiteral(",0;-,0");
    const QString positive = QStringLiteral(",0.") + QString(std::max(ADecimals, 0), QLatin1Char('0'));
    return positive + QStringLiteral(";-") + positive;
}

// Hands back the source that was in place, so a caller can restore it after a temporary change. An
// empty source brings back the default of 2 decimals.
TDMStyleRepository::TDecimalsInPricesSource
TDMStyleRepository::SetDecimalsInPricesSource(TDecimalsInPricesSource ASource)
{
    return std::exchange(DecimalsInPricesSource(), std::move(ASource));
}

// Installs a function and reads nothing yet: the hotel setting is fetched when a repository is
// constructed, so it has to be readable by then.
void TDMStyleRepository::UseHotelSettingForDecimalsInPrices()
{
    SetDecimalsInPricesSource([] { return THotelSetupTX::SettingInt(TSetting::hsNumberOfDecimalsInPrices); });
}

// The styles' design values. Default: the window's white with the window text colour in the
// application font. The colours of the creation (the header and footer blue, the row
// colours, the past, disabled and status rows) are those the planning views are known by;
// the rest is ours: headers in the colour of their program part with white bold text,
// selections in the slate of a selected plan label, "Big" styles 3 points larger.
void TDMStyleRepository::CreateStyles()
{
// The style list is a macro that applies its argument to the styles it lists. Here each style gets
// its member name as text, which is what FindStyle compares.
#define ORVANTA_NAME_STYLE(AName) AName.Name = QStringLiteral(#AName);
    ORVANTA_STYLE_REPOSITORY_STYLES(ORVANTA_NAME_STYLE)
#undef ORVANTA_NAME_STYLE

    const QFont normal;
    QFont bold = normal;
    bold.setBold(true);
    QFont big = normal;
    big.setPointSizeF(normal.pointSizeF() + 3);
    QFont bigBold = big;
    bigBold.setBold(true);
    const auto set = [](TcxStyle &AStyle, TColor AColor, TColor ATextColor, const QFont &AFont) {
        AStyle.Color = AColor;
        AStyle.TextColor = ATextColor;
        AStyle.Font = AFont;
    };
// Gives the listed styles a complete default first, so one that is not mentioned below still has
// colours and a font. This pass must stay ahead of the specific values, or it would overwrite
// them.
#define ORVANTA_DEFAULT_STYLE(AName) set(AName, clWhite, clWindowText, normal);
    ORVANTA_STYLE_REPOSITORY_STYLES(ORVANTA_DEFAULT_STYLE)
#undef ORVANTA_DEFAULT_STYLE

    const auto partColor = [](TProgramPart APart) {
        // Returns the program part's background alone; the headers that use it are given white
        // text explicitly.
        TColor background = 0;
        TColor text = 0;
        TSystemCL::GetFixedColors(background, text, APart);
        return background;
    };
    // TColor keeps red in the lowest byte, so the hex digits read in reverse of the RGB notation:
    // 6901316 is 694E44 in hex, which is RGB 444E69. SetLabelSelected uses the same value.
    constexpr TColor Slate = 6901316;     // RGB 444E69
    constexpr TColor PaleYellow = 14811135; // RGB FFFFE1

    // Design values.
    set(MaintenanceCenterHeaderStyle0, 14120960, clWhite, bold);
    set(MaintenanceCenterHeaderStyle2, 5420110, clWhite, bold);
    set(MaintenanceCenterHeaderStyle3, 5654759, clWhite, bold);
    set(MaintenanceCenterHeaderStyle5, 10855845, clWhite, bold);
    set(cxStyleGroupByBox, clBtnFace, clWindowText, normal);
    set(cxStyleHeader, 14120960, clWhite, bold);
    set(cxStyleNewItemRowInfo, PaleYellow, clWindowText, normal);
    set(cxStyleSelection, Slate, clWhite, normal);
    set(styleFocusedRecord, Slate, clWhite, normal);
    set(cxHeaderStyle, 14120960, clWhite, bold);
    set(cxGridGroupStyle, clBtnFace, clWindowText, bold);
    set(cxFooterStyle, 14120960, clWhite, bold);
    set(cxHeaderStyleCashier, partColor(TProgramPart::ppCashier), clWhite, bold);
    set(cxHeaderStyleNightAudit, partColor(TProgramPart::ppNightAudit), clWhite, bold);
    set(cxHeaderStyleManagement, partColor(TProgramPart::ppManagement), clWhite, bold);
    set(cxFooterManagement, partColor(TProgramPart::ppManagement), clWhite, bold);
    set(cxHeaderStyleMarketing, partColor(TProgramPart::ppMarketing), clWhite, bold);
    set(cxHeaderStyleHotelsetup, partColor(TProgramPart::ppHotelSetup), clWhite, bold);
    set(StyleFocusedRecordManagement, TColorCL::Darker(partColor(TProgramPart::ppManagement), 30), clWhite, normal);
    set(cxHeaderStyleCashierBig, partColor(TProgramPart::ppCashier), clWhite, bigBold);
    set(cxHeaderStyleReports, partColor(TProgramPart::ppReports), clWhite, bold);
    set(cxStylePrice, clWhite, clWindowText, bold);
    set(cxStyleEvenBig, clWhite, clWindowText, big);
    set(cxStyleOddBig, 15263976, clWindowText, big);
    set(cxStyleBoldText, clWhite, clWindowText, bold);
    set(cxStyleDateMark, PaleYellow, clWindowText, bold);
    set(cxStyleButtonDefault, clBtnFace, clWindowText, normal);
    set(cxStyleSelectionBig, Slate, clWhite, big);

    // The colours of the creation.
    set(MaintenanceCenterHeaderStyle1, 38655, clBlack, bold);
    set(MaintenanceCenterHeaderStyle4, 16766319, clBlack, bold);
    // These four lines change the background only. Text colour and font stay as set above, so
    // cxHeaderStyle and cxFooterStyle remain white and bold.
    cxStyleEven.Color = clWhite;
    cxStyleOdd.Color = 15263976;
    cxHeaderStyle.Color = 14120960;
    cxFooterStyle.Color = 14120960;
    // Pairs each style with its background and text colour. It holds pointers to the members, so
    // the loop below changes the styles themselves and not copies.
    const std::pair<TcxStyle *, std::pair<TColor, TColor>> creation[] = {
        {&cxStyleEvenPast, {12303359, clBlack}},     {&cxStyleOddPast, {6645247, clBlack}},
        {&cxStyleEvenDisabled, {clWhite, clBlack}},  {&cxStyleOddDisabled, {14210252, clBlack}},
        {&cxStyleConfirmed, {7336703, clBlack}},     {&cxStyleProvisional, {5372332, clBlack}},
        {&cxStyleGuaranteed, {14247114, clWhite}},   {&cxStyleWaitinglist, {10855845, clWhite}},
        {&cxStyleTentative, {5679362, clWhite}},     {&cxStyleOutOfOrder, {16766319, clBlack}},
        {&cxStyleOutForService, {8388608, clWhite}}, {&cxStyleOccupied, {4814486, clWhite}},
        {&cxStyleSingleRes, {clWhite, clBlack}},
    };
    for (const auto &[style, colors] : creation) {
        style->Color = colors.first;
        style->TextColor = colors.second;
    }
    TColor background = 0;
    TColor text = 0;
    // Here the part's own text colour is used along with its background, unlike in the header
    // styles above.
    TSystemCL::GetFixedColors(background, text, TProgramPart::ppKestrane);
    for (TcxStyle *style : {&cxStyleBackground, &cxStyleButtonPressed}) {
        style->Color = background;
        style->TextColor = text;
    }
}

// Returns the addresses of the members, in the order of the macro list. The pointers are valid as
// long as the repository lives.
QList<const TcxStyle *> TDMStyleRepository::Styles() const
{
#define ORVANTA_LIST_STYLE(AName) &AName,
    return {ORVANTA_STYLE_REPOSITORY_STYLES(ORVANTA_LIST_STYLE)};
#undef ORVANTA_LIST_STYLE
}

// Searches the list on each call, ignoring case, and returns null when no style has the name. The
// caller must not delete the result.
const TcxStyle *TDMStyleRepository::FindStyle(const QString &AName) const
{
    for (const TcxStyle *style : Styles())
        if (style->Name.compare(AName, Qt::CaseInsensitive) == 0)
            return style;
    return nullptr;
}

// The sheets' design values: each program part's sheets take its header style; the
// "MultiPurpose" sheets the large row styles.
void TDMStyleRepository::CreateStyleSheets()
{
    using TKind = TcxStyleSheet::TKind;
    // Fills one sheet with pointers to styles, not copies, so a later change to a style reaches
    // each sheet that uses it. The styles passed in must therefore live as long as the sheet, as
    // the repository's members do. ABig switches only the even and odd rows; a large header or
    // selection has to be passed in separately.
    const auto sheet = [this](TcxStyleSheet &ASheet, const char *AName, TKind AKind, const TcxStyle &AHeader,
                              const TcxStyle &ASelection, const TcxStyle &AFooter, bool ABig) {
        ASheet.Name = QString::fromLatin1(AName);
        ASheet.Kind = AKind;
        ASheet.Header = &AHeader;
        ASheet.Content = &cxContentStyle;
        ASheet.ContentEven = ABig ? &cxStyleEvenBig : &cxStyleEven;
        ASheet.ContentOdd = ABig ? &cxStyleOddBig : &cxStyleOdd;
        ASheet.Selection = &ASelection;
        ASheet.Footer = &AFooter;
    };
    const TKind table = TKind::GridTableView;
    const TKind banded = TKind::GridBandedTableView;
    sheet(cxGridTableViewStyleSheet1, "cxGridTableViewStyleSheet1", table, cxStyleHeader, cxStyleSelection,
          cxFooterStyle, false);
    sheet(cxReceptionGridTableViewStyleSheet, "cxReceptionGridTableViewStyleSheet", table, cxHeaderStyle,
          styleFocusedRecord, cxFooterStyle, false);
    sheet(cxCashierGridTableViewStyleSheet, "cxCashierGridTableViewStyleSheet", table, cxHeaderStyleCashier,
          styleFocusedRecord, cxFooterStyle, false);
    sheet(cxNightAuditGridTableViewStyleSheet, "cxNightAuditGridTableViewStyleSheet", table,
          cxHeaderStyleNightAudit, styleFocusedRecord, cxFooterStyle, false);
    sheet(cxReceptionBandedTableViewStyleSheet, "cxReceptionBandedTableViewStyleSheet", banded, cxHeaderStyle,
          styleFocusedRecord, cxFooterStyle, false);
    sheet(cxHotelSetupGridBandedTableViewStyleSheet, "cxHotelSetupGridBandedTableViewStyleSheet", banded,
          cxHeaderStyleHotelsetup, styleFocusedRecord, cxFooterStyle, false);
    // The management sheets, this one and the two banded ones below, take their own selection and
    // footer styles; the other program parts share styleFocusedRecord and cxFooterStyle.
    sheet(cxManagementGridTableViewStyleSheet, "cxManagementGridTableViewStyleSheet", table,
          cxHeaderStyleManagement, StyleFocusedRecordManagement, cxFooterManagement, false);
    sheet(cxMarketingTableViewStyleSheet, "cxMarketingTableViewStyleSheet", table, cxHeaderStyleMarketing,
          styleFocusedRecord, cxFooterStyle, false);
    sheet(cxHotelSetupGridTableViewStyleSheet, "cxHotelSetupGridTableViewStyleSheet", table,
          cxHeaderStyleHotelsetup, styleFocusedRecord, cxFooterStyle, false);
    sheet(cxManagementBandedTableViewStyleSheet, "cxManagementBandedTableViewStyleSheet", banded,
          cxHeaderStyleManagement, StyleFocusedRecordManagement, cxFooterManagement, false);
    sheet(cxReportsGridTableViewStyleSheet, "cxReportsGridTableViewStyleSheet", table, cxHeaderStyleReports,
          styleFocusedRecord, cxFooterStyle, false);
    sheet(cxHotelSetupTreeListStyleSheet, "cxHotelSetupTreeListStyleSheet", TKind::TreeList,
          cxHeaderStyleHotelsetup, styleFocusedRecord, cxFooterStyle, false);
    // The large rows are paired with the large selection style, so a row keeps its text size when
    // it is selected. The header stays at normal size here, while the cashier variant below has a
    // large one.
    sheet(cxMultiPurposeGridTableViewStyleSheet, "cxMultiPurposeGridTableViewStyleSheet", table, cxStyleHeader,
          cxStyleSelectionBig, cxFooterStyle, true);
    sheet(cxManageAllotmentBandedTableViewStyleSheet, "cxManageAllotmentBandedTableViewStyleSheet", banded,
          cxHeaderStyleManagement, StyleFocusedRecordManagement, cxFooterManagement, false);
    sheet(cxMultiPurposeCashierGridTableViewStyleSheet, "cxMultiPurposeCashierGridTableViewStyleSheet", table,
          cxHeaderStyleCashierBig, cxStyleSelectionBig, cxFooterStyle, true);
}

// A hand-written list in the order of CreateStyleSheets. A new sheet must be added in both places,
// or it is either unfilled or not listed.
QList<const TcxStyleSheet *> TDMStyleRepository::StyleSheets() const
{
    return {&cxGridTableViewStyleSheet1,
            &cxReceptionGridTableViewStyleSheet,
            &cxCashierGridTableViewStyleSheet,
            &cxNightAuditGridTableViewStyleSheet,
            &cxReceptionBandedTableViewStyleSheet,
            &cxHotelSetupGridBandedTableViewStyleSheet,
            &cxManagementGridTableViewStyleSheet,
            &cxMarketingTableViewStyleSheet,
            &cxHotelSetupGridTableViewStyleSheet,
            &cxManagementBandedTableViewStyleSheet,
            &cxReportsGridTableViewStyleSheet,
            &cxHotelSetupTreeListStyleSheet,
            &cxMultiPurposeGridTableViewStyleSheet,
            &cxManageAllotmentBandedTableViewStyleSheet,
            &cxMultiPurposeCashierGridTableViewStyleSheet};
}

// The pictures' design values: the dots in their tables' colours, cleaning statuses and
// answers in colours that say what they mean, everything else in a colour of its name.
void TDMStyleRepository::CreateImageLists()
{
    PlanLabelStyleController.Font = QFont(QStringLiteral("Segoe UI"));
    PlanLabelStyleController.Font.setPixelSize(15);
    PlanLabelStyleController.TextColor = clWindowText;

    // Each list is filled with tiles in its program part's colour. The extra names follow the
    // common ones, so adding to the common names shifts the indexes of the extras.
    AddProgramPartTiles(imgReception, TProgramPart::ppReception, {});
    AddProgramPartTiles(imgCashier, TProgramPart::ppCashier,
                        {QStringLiteral("invoice-data"), QStringLiteral("dates"), QStringLiteral("totalamount"),
                         QStringLiteral("payment")});
    AddProgramPartTiles(imgMarketing, TProgramPart::ppMarketing, {});
    AddProgramPartTiles(imgManagement, TProgramPart::ppManagement,
                        {QStringLiteral("packet-data"), QStringLiteral("product-data"),
                         QStringLiteral("allotment-data"), QStringLiteral("yield filter-data"),
                         QStringLiteral("personnel-data")});
    AddProgramPartTiles(imgHotelSetup, TProgramPart::ppHotelSetup, {});
    AddProgramPartTiles(imgReport, TProgramPart::ppReports, {});

    // The first ten follow TReservationStatus.
    const std::pair<const char *, TReservationStatus> statusDots[] = {
        {"dotConfirmed", TReservationStatus::rsConfirmed},   {"dotProvisional", TReservationStatus::rsProvisional},
        {"dotGuaranteed", TReservationStatus::rsGuaranteed}, {"dotWaitingList", TReservationStatus::rsWaitinglist},
        {"dotTentative", TReservationStatus::rsTentative},   {"dotInhouse", TReservationStatus::rsInhouse},
        {"dotOutOfHouse", TReservationStatus::rsOutOfHouse}, {"dotCancelled", TReservationStatus::rsCancelled},
        {"dotNoshow", TReservationStatus::rsNoShow},         {"dotAvailable", TReservationStatus::rsNone},
    };
    // The position in the list serves as the status ordinal: GetStatusBitmap, GetStatusIcon and
    // AssignReservationStatusImage cast the status straight to an index. Reordering the table
    // would show wrong dots without any error.
    for (const auto &[name, status] : statusDots)
        imgDots.Add(QString::fromLatin1(name), Disc(imgDots.Size(), TColorCL::ReservationStatusToColor(status),
                                                    TColorCL::ReservationStatusToColorFG(status)));
    // These three follow at indexes 10 to 12, after the reservation statuses. They are reached by
    // AssignDotImage with an index or by name through AssignSalesStatusImage.
    for (const auto &[name, dot] : {std::pair{"dotOccupied", TDot::dotOccupied},
                                    std::pair{"dotOutForService", TDot::dotOutForService},
                                    std::pair{"dotOutOfOrder", TDot::dotOutOfOrder}})
        imgDots.Add(QString::fromLatin1(name), Disc(imgDots.Size(), TColorCL::ResCol(dot), TColorCL::ResColFG(dot)));
    imgSmallDots.Add(QStringLiteral("dotInhouseSmall"),
                     Disc(imgSmallDots.Size(), TColorCL::ReservationStatusToColor(TReservationStatus::rsInhouse),
                          TColorCL::ReservationStatusToColorFG(TReservationStatus::rsInhouse)));

    imgAnswers.Add(QStringLiteral("yes"), Tile(imgAnswers.Size(), 5420110, QStringLiteral("Y")));
    imgAnswers.Add(QStringLiteral("no"), Tile(imgAnswers.Size(), 5654759, QStringLiteral("N")));
    imgAnswers.Add(QStringLiteral("maybe"), Tile(imgAnswers.Size(), 10855845, QStringLiteral("?")));

    // One per cleaning status, by its ordinal.
    const std::tuple<const char *, TColor, const char *> cleaning[] = {
        {"csClean", 5420110, "C"},   {"csUsed", 4814486, "U"},    {"csPickup", 47615, "P"},
        {"csUrgent", 2298344, "!"},  {"csOngoing", 14120960, "O"}, {"csEmpty", 13684944, "E"},
        {"csDeparture", 36095, "D"}, {"csStay", 12732081, "S"},
    };
    // Stops the build when a cleaning status is added without a picture. The count of 8 is also
    // the distance to the disabled pictures that AssignCleanStatusSpeedButton uses, so that offset
    // has to change along with it.
    static_assert(std::size(cleaning) == EnumCount<TCleaningStatus>, "one picture per cleaning status");
    for (const auto &[name, color, glyph] : cleaning)
        imgCleanStatus.Add(QString::fromLatin1(name), Tile(imgCleanStatus.Size(), color, QString::fromLatin1(glyph)));
    // Greyed versions of pictures 0 to 4 land at 8 to 12, so the disabled picture of status i is
    // at i + 8; "csUsed" at 1 has "csUsedDisabled" at 9.
    for (int i = 0; i < 5; ++i)
        imgCleanStatus.Add(imgCleanStatus.PictureName(i) + QStringLiteral("Disabled"),
                           Greyed(imgCleanStatus.Picture(i)));
    // Statuses 5 to 7 have no greyed picture. Blank ones at 13 to 15 keep index + 8 within the
    // list, so a disabled button shows a transparent picture for them.
    for (int i = 0; i < 3; ++i)
        imgCleanStatus.Add(QString(), Transparent(imgCleanStatus.Size()));

    imgSmoker.Add(QStringLiteral("dunno"), Tile(imgSmoker.Size(), 10855845, QStringLiteral("?")));
    imgSmoker.Add(QStringLiteral("nosmoke"), Tile(imgSmoker.Size(), 5420110, QStringLiteral("N")));
    imgSmoker.Add(QStringLiteral("smoking"), Tile(imgSmoker.Size(), 5654759, QStringLiteral("S")));

    // The six lists get the same names in the same order. AddTiles draws each tile at its list's
    // own size, so nothing is scaled.
    for (TImageList *list : {&imgCustomerReceptionSmall, &imgCustomerMarketingSmall, &imgCustomerManagementSmall,
                             &imgCustomerReportSmall, &imgCustomerOptionsSmall, &imgCustomerCashierSmall})
        AddTiles(*list, CustomerTypePictureNames());

    AddTiles(imgMiscSmall, {QStringLiteral("lock"), QStringLiteral("unlock"), QStringLiteral("dayroom"),
                            QStringLiteral("owner")});
    AddTiles(imgMiscDouble, {QStringLiteral("lock")});
    const QStringList allocationOptions = {QStringLiteral("allocate"), QStringLiteral("deallocate"),
                                           QStringLiteral("lock"), QStringLiteral("unlock")};
    // Both lists get the same pictures in the same order, so an index means the same option in
    // either of them.
    AddTiles(imgAllocationOptions, allocationOptions);
    AddTiles(liAllocationOptions, allocationOptions);
}

// Kept by hand: a new image list has to be added here to be found by callers that walk all lists.
// The pointers belong to the repository.
QList<const TImageList *> TDMStyleRepository::ImageLists() const
{
    return {&imgReception,
            &imgCashier,
            &imgMarketing,
            &imgManagement,
            &imgHotelSetup,
            &imgReport,
            &imgDots,
            &imgSmallDots,
            &imgAnswers,
            &imgCleanStatus,
            &imgSmoker,
            &imgCustomerReceptionSmall,
            &imgCustomerMarketingSmall,
            &imgCustomerManagementSmall,
            &imgCustomerReportSmall,
            &imgCustomerOptionsSmall,
            &imgCustomerCashierSmall,
            &imgMiscSmall,
            &imgMiscDouble,
            &imgAllocationOptions,
            &liAllocationOptions};
}

// ---------------------------------------------------------------------------------------
// Operations

const TcxGridTableViewStyleSheet *TDMStyleRepository::GetCxGridTableViewStyleSheet() const
{
    return &cxReceptionGridTableViewStyleSheet;
}

// Returns false and leaves ABitmap unchanged when the status has no dot. The result is a copy of
// its own, unlike that of the overload below.
bool TDMStyleRepository::GetStatusBitmap(TReservationStatus AReservationStatus, QPixmap &ABitmap) const
{
    return imgDots.GetBitmap(int(AReservationStatus), ABitmap);
}

// Reads the array filled by the constructor. A status outside it, including a negative one that
// the cast turns into a large number, gives a null pixmap.
QPixmap TDMStyleRepository::GetStatusBitmap(TReservationStatus AReservationStatus) const
{
    const auto index = std::size_t(AReservationStatus);
    return index < m_statusImages.size() ? m_statusImages[index] : QPixmap();
}

// Overwrites AIcon in any case: a status outside the list leaves an empty icon, whereas the bitmap
// version keeps the old content.
void TDMStyleRepository::GetStatusIcon(TReservationStatus AReservationStatus, QIcon &AIcon) const
{
    AIcon = imgDots.GetIcon(int(AReservationStatus));
}

// Drops GetBitmap's result, so a caller cannot see a failure directly; ABitmap then just keeps its
// earlier content.
void TDMStyleRepository::GetCleanBitmap(TCleaningStatus ACleanStatus, QPixmap &ABitmap) const
{
    imgCleanStatus.GetBitmap(int(ACleanStatus), ABitmap);
}

void TDMStyleRepository::GetCleanIcon(TCleaningStatus ACleanStatus, QIcon &AIcon) const
{
    AIcon = imgCleanStatus.GetIcon(int(ACleanStatus));
}

// Takes a plain list index, so it also reaches the dots after the reservation statuses. An index
// outside the list clears the label.
void TDMStyleRepository::AssignDotImage(QLabel *AImage, int AIdx) const
{
    ShowPicture(AImage, imgDots, AIdx);
}

void TDMStyleRepository::AssignReservationStatusImage(QLabel *AImage, TReservationStatus AReservationStatus) const
{
    AssignDotImage(AImage, int(AReservationStatus));
}

void TDMStyleRepository::AssignSalesStatusImage(QLabel *AImage, TSalesStatus ASalesStatus) const
{
    const QString &ident = SalesStatusIdents[ASalesStatus];
    // Starts at -1 so that a status whose identifier names no dot clears the label instead of
    // leaving the previous picture. The dots' names differ, so at most one matches.
    int index = -1;
    for (int i = 0; i < imgDots.Count(); ++i)
        if (imgDots.PictureName(i).compare(ident, Qt::CaseInsensitive) == 0)
            index = i;
    ShowPicture(AImage, imgDots, index);
}

void TDMStyleRepository::AssignObjectImage(QLabel *AImage, TObjectImage AObjectImage) const
{
    // Without a list the label is left untouched. With a list that lacks the name, IndexOfName
    // gives -1 and the label is cleared.
    if (!ObjectImages)
        return;
    ShowPicture(AImage, *ObjectImages, ObjectImages->IndexOfName(ObjectImageName(AObjectImage)));
}

// ASmall chooses between two lists that are set independently, so one may be null while the other
// works; a null list leaves the label as it was.
void TDMStyleRepository::AssignCustomerTypeImage(QLabel *AImage, TChosenType ACustomerType, bool ASmall) const
{
    const TImageList *list = ASmall ? CustomerTypeImagesSmall : CustomerTypeImages;
    if (!list)
        return;
    ShowPicture(AImage, *list, list->IndexOfName(CustomerTypeImageNames[ACustomerType]));
}

void TDMStyleRepository::AssignCleanStatusSpeedButton(QToolButton *ASpeedButton, TCleaningStatus ACleanStatus) const
{
    const int index = int(ACleanStatus);
    QIcon icon;
    icon.addPixmap(imgCleanStatus.Picture(index), QIcon::Normal);
    // Gives Qt an explicit picture for the disabled state; otherwise it would derive one from the
    // normal picture. The offset 8 matches the layout made in CreateImageLists.
    icon.addPixmap(imgCleanStatus.Picture(index + 8), QIcon::Disabled);
    ASpeedButton->setIcon(icon);
    ASpeedButton->setIconSize(imgCleanStatus.Size());
    ASpeedButton->setProperty("Images", imgCleanStatus.Name());
    ASpeedButton->setProperty("ImageIndex", index);
    ASpeedButton->setProperty("DisabledImageIndex", index + 8);
}

void TDMStyleRepository::SetLabelSelected(QLabel *ALabel) const
{
    ALabel->setAlignment(Qt::AlignCenter);
    // Adds 4 pixels of width on each call: 40 becomes 44, and a second call without
    // SetLabelUnSelected in between makes it 48. The top left corner stays where it is.
    ALabel->resize(ALabel->width() + 4, ALabel->height());
    SetLabelColors(ALabel, 6901316, clWhite);
}

void TDMStyleRepository::SetLabelUnSelected(QLabel *ALabel) const
{
    SetLabelColors(ALabel, clBtnFace, PlanLabelStyleController.TextColor);
    // adjustSize fits the label to its text again, which takes back the extra width of the
    // selection. The position is saved and restored so that only the size changes. The centred
    // alignment stays.
    const QPoint topLeft = ALabel->pos();
    ALabel->adjustSize();
    ALabel->move(topLeft);
}

// Lays out image and label pairs from left to right, changing only x. With images 16 wide and a
// first label 60 wide, the first image goes to 10, its label to 31 and the next image to 106.
// Widths are read as they are now, so texts and sizes must be set before the call.
void TDMStyleRepository::SetLeftForStatus(const TStatusControlList &AControlList) const
{
    const QLabel *labelBefore = nullptr;
    for (const auto &[image, label] : AControlList) {
        // isHidden asks whether the image itself was hidden, so this also works before the window
        // is shown. A hidden pair is skipped whole: its label is not moved, and the next pair
        // closes the gap.
        if (image->isHidden())
            continue;
        if (labelBefore)
            SetLeftForStatusImage(labelBefore, image);
        else
            image->move(10, image->y());
        SetLeftForStatusLabel(image, label);
        labelBefore = label;
    }
}

void TDMStyleRepository::SetLeftForStatusImage(const QLabel *ALabelBefore, QLabel *AImage) const
{
    AImage->move(ALabelBefore->x() + ALabelBefore->width() + 15, AImage->y());
}

void TDMStyleRepository::SetLeftForStatusLabel(const QLabel *AImageBefore, QLabel *ALabel) const
{
    ALabel->move(AImageBefore->x() + AImageBefore->width() + 5, ALabel->y());
}

// ---------------------------------------------------------------------------------------
// The process's repository

namespace {

// Holds the single instance. As a function-local static it is ready whenever it is first asked
// for, regardless of the order in which source files are initialised.
std::unique_ptr<TDMStyleRepository> &Repository()
{
    static std::unique_ptr<TDMStyleRepository> repository;
    return repository;
}

void FreeWithTheApplication()
{
    Repository().reset();
}

} // namespace

// Creates the repository on the first call. The pictures are QPixmaps, so the GUI application
// object must exist by then. The caller does not own the pointer, which becomes invalid once the
// repository is freed; a later call creates a new one.
TDMStyleRepository *DMStyleRepository()
{
    std::unique_ptr<TDMStyleRepository> &repository = Repository();
    if (!repository) {
        repository = std::make_unique<TDMStyleRepository>();
        // Freed with the application object, while its pictures and fonts can still be.
        qAddPostRoutine(FreeWithTheApplication);
    }
    return repository.get();
}

void FreeDMStyleRepository()
{
    // Withdraws the clean-up routine first, so that creating a repository again later registers it
    // once and not twice. Calling this with no repository does nothing.
    qRemovePostRoutine(FreeWithTheApplication);
    Repository().reset();
}

namespace StyleRepository {

void TUnitController::Initialization()
{
    // Must run before the first DMStyleRepository() call, because the constructor reads the number
    // of decimals only once.
    TDMStyleRepository::UseHotelSettingForDecimalsInPrices();
}

void TUnitController::Finalization()
{
    // The repository goes first, then the source, which brings back the default number of decimals
    // for a repository created afterwards.
    FreeDMStyleRepository();
    TDMStyleRepository::SetDecimalsInPricesSource({});
}

} // namespace StyleRepository
