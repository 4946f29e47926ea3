#pragma once

#include "services/ColorCL.h"

#include "business/CustomerTL.h"
#include "business/ReservationTL.h"
#include "business/RoomTL.h"
#include "framework/ObjectImageTL.h"
#include "framework/UnitController.h"

#include "platform/core/Color.h"
#include "platform/core/Component.h"

#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QToolButton;
class QWidget;

// A named style: background colour, text colour and font. The colours may be system
// colours (clBtnFace, clWindowText), resolved through TColorCL::ToQColor when applied.
struct TcxStyle
{
    QString Name;
    TColor Color = clWhite;
    TColor TextColor = clWindowText;
    QFont Font;

    // Gives AWidget this style's background (filled), text colour and font.
    void ApplyTo(QWidget *AWidget) const;
};

// A grid style sheet: the style of each grid role, as a grid that uses the sheet applies
// them. The styles belong to the repository; a role without a style is nullptr.
struct TcxStyleSheet
{
    enum class TKind { GridTableView, GridBandedTableView, TreeList };

    QString Name;
    TKind Kind = TKind::GridTableView;
    const TcxStyle *Header = nullptr;
    const TcxStyle *Content = nullptr;
    const TcxStyle *ContentEven = nullptr;
    const TcxStyle *ContentOdd = nullptr;
    const TcxStyle *Selection = nullptr;
    const TcxStyle *Footer = nullptr;
};
using TcxGridTableViewStyleSheet = TcxStyleSheet;

// The currency edit item: the display format of money in edits and grids (a FormatCurr
// format).
struct TcxEditRepositoryCurrencyItem
{
    QString DisplayFormat = QStringLiteral(",0.00;-,0.00");
};

// The style of the planning screens' labels.
struct TcxEditStyleController
{
    QFont Font;
    TColor TextColor = clWindowText;
};

// A list of pictures of one size, each with a name; a picture is addressed by its index.
class TImageList
{
public:
    TImageList(QString AName, QSize ASize) : m_name(std::move(AName)), m_size(ASize) {}

    const QString &Name() const { return m_name; }
    QSize Size() const { return m_size; }
    int Count() const { return int(m_items.size()); }
    // The name and the picture at AIndex; empty ones for an index outside the list.
    QString PictureName(int AIndex) const;
    QPixmap Picture(int AIndex) const;
    // Copies the picture at AIndex into ABitmap; false (ABitmap unchanged) for an index
    // outside the list.
    bool GetBitmap(int AIndex, QPixmap &ABitmap) const;
    // The picture at AIndex as an icon (a null icon outside the list).
    QIcon GetIcon(int AIndex) const;
    // The index of the first picture named AName, without regard to case; -1 for none.
    int IndexOfName(const QString &AName) const;

    // Appends a picture (scaled to the list's size when it has another).
    void Add(const QString &AName, const QPixmap &APicture);

private:
    QString m_name;
    QSize m_size;
    std::vector<std::pair<QString, QPixmap>> m_items;
};

// The styles, style sheets, formats and pictures that the suite's screens share, and the
// operations that put the right picture or colour on a control. One object per process
// (DMStyleRepository()); main thread only, with a QGuiApplication.
//
// The controls are Qt widgets: an image is a QLabel showing a picture, a speed button a
// QToolButton whose disabled icon is a second picture, a caption label a QLabel. A label
// that shows a picture of a list carries the list's name and the index in its properties
// "Images" and "ImageIndex" (-1 when it shows none).
//
// The pictures are drawn in code: the status dots are discs in the background colour that
// the colour tables (TColorCL) give their status, ringed in its text colour; the other
// pictures are rounded tiles in a colour of their own with their name's initial. The
// colours and fonts that the creation does not set are this system's design values,
// listed in DMStyleRepository.cpp.
class TDMStyleRepository : public TComponent
{
    ORVANTA_CLASS(TDMStyleRepository)
public:
    // Builds every style, sheet and picture; the currency format from the number of
    // decimals that the installed source gives (SetDecimalsInPricesSource).
    explicit TDMStyleRepository(TComponent *AOwner = nullptr);
    ~TDMStyleRepository() override;

    // The display format of money with ADecimals decimals: ",0;-,0" for 0, else ",0." with
    // one "0" per decimal, then ";-" and the same again (",0.00;-,0.00" for 2; a negative
    // count gives ",0.;-,0.").
    static QString CurrencyDisplayFormat(int ADecimals);
    // Where the repository reads the number of decimals in prices (the hotel setting) when
    // it is created. Without a source, or with an empty one, it takes 2. Install at
    // start-up; answers the previous source.
    using TDecimalsInPricesSource = std::function<int()>;
    static TDecimalsInPricesSource SetDecimalsInPricesSource(TDecimalsInPricesSource ASource);
    // Installs the hotel setting hsNumberOfDecimalsInPrices (installation-wide, read through
    // the settings facade) as that source: the program's start-up calls it before it creates
    // the repository.
    static void UseHotelSettingForDecimalsInPrices();

    // --- Styles (in the order of the repository) ---
#define ORVANTA_STYLE_REPOSITORY_STYLES(X)                                                                  \
    X(MaintenanceCenterHeaderStyle0) X(MaintenanceCenterHeaderStyle1) X(MaintenanceCenterHeaderStyle2)       \
    X(MaintenanceCenterHeaderStyle3) X(MaintenanceCenterHeaderStyle4) X(MaintenanceCenterHeaderStyle5)       \
    X(cxStyleGroupByBox) X(cxStyleHeader) X(cxStyleNewItemRowInfo) X(cxStyleEven) X(cxStyleOdd)               \
    X(cxStyleSelection) X(styleFocusedRecord) X(cxHeaderStyle) X(cxGridGroupStyle) X(cxFooterStyle)           \
    X(cxHeaderStyleCashier) X(cxHeaderStyleNightAudit) X(cxHeaderStyleManagement) X(cxFooterManagement)       \
    X(cxHeaderStyleMarketing) X(cxHeaderStyleHotelsetup) X(StyleFocusedRecordManagement)                      \
    X(cxHeaderStyleCashierBig) X(cxHeaderStyleReports) X(cxStyle1) X(cxStyle2) X(cxStyle3) X(cxStyle4)        \
    X(cxStyle5) X(cxStyle6) X(cxStyle7) X(cxStyle8) X(cxStyle9) X(cxStyle10) X(cxStyle11) X(cxContentStyle)   \
    X(cxStyle13) X(cxStylePrice) X(cxStyleEvenBig) X(cxStyleOddBig) X(cxStyleBoldText) X(cxStyleNormalText)   \
    X(cxStyleDateMark) X(cxStyle14) X(cxStyle15) X(cxStyleEvenPast) X(cxStyleOddPast) X(cxStyleEvenDisabled)  \
    X(cxStyleOddDisabled) X(cxStyleConfirmed) X(cxStyleProvisional) X(cxStyleGuaranteed)                      \
    X(cxStyleWaitinglist) X(cxStyleTentative) X(cxStyleOutOfOrder) X(cxStyleOutForService) X(cxStyleOccupied) \
    X(cxStyleSingleRes) X(cxStyleBackground) X(cxStyleButtonDefault) X(cxStyleButtonPressed) X(cxStyle16)     \
    X(cxStyleSelectionBig)
#define ORVANTA_DECLARE_STYLE(AName) TcxStyle AName;
    ORVANTA_STYLE_REPOSITORY_STYLES(ORVANTA_DECLARE_STYLE)
#undef ORVANTA_DECLARE_STYLE
    // Every style, in the order above.
    QList<const TcxStyle *> Styles() const;
    // The style named AName (without regard to case); nullptr for none.
    const TcxStyle *FindStyle(const QString &AName) const;

    // --- Style sheets: 14 for grids and one for tree lists ---
    TcxStyleSheet cxGridTableViewStyleSheet1;
    TcxStyleSheet cxReceptionGridTableViewStyleSheet;
    TcxStyleSheet cxCashierGridTableViewStyleSheet;
    TcxStyleSheet cxNightAuditGridTableViewStyleSheet;
    TcxStyleSheet cxReceptionBandedTableViewStyleSheet;
    TcxStyleSheet cxHotelSetupGridBandedTableViewStyleSheet;
    TcxStyleSheet cxManagementGridTableViewStyleSheet;
    TcxStyleSheet cxMarketingTableViewStyleSheet;
    TcxStyleSheet cxHotelSetupGridTableViewStyleSheet;
    TcxStyleSheet cxManagementBandedTableViewStyleSheet;
    TcxStyleSheet cxReportsGridTableViewStyleSheet;
    TcxStyleSheet cxHotelSetupTreeListStyleSheet;
    TcxStyleSheet cxMultiPurposeGridTableViewStyleSheet;
    TcxStyleSheet cxManageAllotmentBandedTableViewStyleSheet;
    TcxStyleSheet cxMultiPurposeCashierGridTableViewStyleSheet;
    // Every style sheet, in the order above.
    QList<const TcxStyleSheet *> StyleSheets() const;

    // --- Edit repository and label style ---
    TcxEditRepositoryCurrencyItem cxEditRepositoryCurrencyItem;
    // "Segoe UI" at 15 pixels (Qt substitutes an installed font), the window text colour.
    TcxEditStyleController PlanLabelStyleController;

    // --- Image lists ---
    // Per program part, 32 x 32: "search", "last seen", "types", "status", "guest-data",
    // the customer-type pictures; the cashier's list adds "invoice-data", "dates",
    // "totalamount", "payment", the management's "packet-data", "product-data",
    // "allotment-data", "yield filter-data", "personnel-data".
    TImageList imgReception{QStringLiteral("imgReception"), {32, 32}};
    TImageList imgCashier{QStringLiteral("imgCashier"), {32, 32}};
    TImageList imgMarketing{QStringLiteral("imgMarketing"), {32, 32}};
    TImageList imgManagement{QStringLiteral("imgManagement"), {32, 32}};
    TImageList imgHotelSetup{QStringLiteral("imgHotelSetup"), {32, 32}};
    TImageList imgReport{QStringLiteral("imgReport"), {32, 32}};
    // The 13 status dots: the first ten in the order of TReservationStatus ("dotAvailable"
    // for rsNone), then "dotOccupied", "dotOutForService", "dotOutOfOrder".
    TImageList imgDots{QStringLiteral("imgDots"), {16, 16}};
    TImageList imgSmallDots{QStringLiteral("imgSmallDots"), {8, 8}};
    TImageList imgAnswers{QStringLiteral("imgAnswers"), {16, 16}};
    // 16 pictures: one per cleaning status (by its ordinal), then the disabled forms of the
    // first five (at cleaning status + 8) and three empty pictures.
    TImageList imgCleanStatus{QStringLiteral("imgCleanStatus"), {16, 16}};
    TImageList imgSmoker{QStringLiteral("imgSmoker"), {16, 16}};
    // Small customer-type pictures, one list per program part.
    TImageList imgCustomerReceptionSmall{QStringLiteral("imgCustomerReceptionSmall"), {16, 16}};
    TImageList imgCustomerMarketingSmall{QStringLiteral("imgCustomerMarketingSmall"), {16, 16}};
    TImageList imgCustomerManagementSmall{QStringLiteral("imgCustomerManagementSmall"), {16, 16}};
    TImageList imgCustomerReportSmall{QStringLiteral("imgCustomerReportSmall"), {16, 16}};
    TImageList imgCustomerOptionsSmall{QStringLiteral("imgCustomerOptionsSmall"), {16, 16}};
    TImageList imgCustomerCashierSmall{QStringLiteral("imgCustomerCashierSmall"), {16, 16}};
    // Allocation locks, day-room and owner pictures; a 16 x 32 lock; room-allocation options.
    TImageList imgMiscSmall{QStringLiteral("imgMiscSmall"), {16, 16}};
    TImageList imgMiscDouble{QStringLiteral("imgMiscDouble"), {16, 32}};
    TImageList imgAllocationOptions{QStringLiteral("imgAllocationOptions"), {16, 16}};
    TImageList liAllocationOptions{QStringLiteral("liAllocationOptions"), {32, 32}};
    // Every image list, in the order above.
    QList<const TImageList *> ImageLists() const;

    // The lists AssignObjectImage and AssignCustomerTypeImage look in (not owned). The
    // repository has none of its own: while one is not given, those operations change
    // nothing.
    const TImageList *ObjectImages = nullptr;
    const TImageList *CustomerTypeImages = nullptr;
    const TImageList *CustomerTypeImagesSmall = nullptr;

    // --- Operations ---
    // The reception's grid style sheet.
    const TcxGridTableViewStyleSheet *GetCxGridTableViewStyleSheet() const;
    // Copies dot picture AReservationStatus into ABitmap; false when there is none.
    bool GetStatusBitmap(TReservationStatus AReservationStatus, QPixmap &ABitmap) const;
    // The status picture built at creation (a copy of dot picture AReservationStatus).
    QPixmap GetStatusBitmap(TReservationStatus AReservationStatus) const;
    // Dot picture AReservationStatus as an icon.
    void GetStatusIcon(TReservationStatus AReservationStatus, QIcon &AIcon) const;
    // Cleaning picture ACleanStatus.
    void GetCleanBitmap(TCleaningStatus ACleanStatus, QPixmap &ABitmap) const;
    void GetCleanIcon(TCleaningStatus ACleanStatus, QIcon &AIcon) const;

    // AImage shows dot picture AIdx (nothing for an index outside the list).
    void AssignDotImage(QLabel *AImage, int AIdx) const;
    // AssignDotImage with the status's ordinal.
    void AssignReservationStatusImage(QLabel *AImage, TReservationStatus AReservationStatus) const;
    // AImage shows the dot picture named (without regard to case) as SalesStatusIdents
    // names the sales status; the last such picture when several are.
    void AssignSalesStatusImage(QLabel *AImage, TSalesStatus ASalesStatus) const;
    // AImage shows the picture named after the object image (ObjectImageName) in
    // ObjectImages; nothing changes without that list.
    void AssignObjectImage(QLabel *AImage, TObjectImage AObjectImage) const;
    // AImage shows the first picture named as the customer type's picture
    // (CustomerTypeImageNames) in CustomerTypeImagesSmall or CustomerTypeImages; nothing
    // changes without that list.
    void AssignCustomerTypeImage(QLabel *AImage, TChosenType ACustomerType, bool ASmall) const;
    // The button shows cleaning picture ACleanStatus, and picture ACleanStatus + 8 while
    // it is disabled.
    void AssignCleanStatusSpeedButton(QToolButton *ASpeedButton, TCleaningStatus ACleanStatus) const;

    // Marks a caption label as selected: text centred, no longer sized to its text, 4
    // pixels wider, background 6901316 (RGB 444E69), white text.
    void SetLabelSelected(QLabel *ALabel) const;
    // Back to normal: background clBtnFace, sized to its text again with its left edge
    // kept, text in the colour of PlanLabelStyleController.
    void SetLabelUnSelected(QLabel *ALabel) const;
    // Lays out picture-and-label pairs in one row, in the order given; pairs whose picture
    // is hidden are skipped. The first shown picture goes to left 10, each later one 15
    // pixels right of the previous pair's label (SetLeftForStatusImage); each label 5
    // pixels right of its picture (SetLeftForStatusLabel). The tops are kept.
    using TStatusControlList = std::vector<std::pair<QLabel *, QLabel *>>;
    void SetLeftForStatus(const TStatusControlList &AControlList) const;
    // AImage's left edge := ALabelBefore's left + width + 15.
    void SetLeftForStatusImage(const QLabel *ALabelBefore, QLabel *AImage) const;
    // ALabel's left edge := AImageBefore's left + width + 5.
    void SetLeftForStatusLabel(const QLabel *AImageBefore, QLabel *ALabel) const;

private:
    void CreateStyles();
    void CreateStyleSheets();
    void CreateImageLists();

    std::array<QPixmap, EnumCount<TReservationStatus>> m_statusImages;
};

// The process's style repository, created on first use (the main block creates it at
// start-up, before the program's own modules). It lives until FreeDMStyleRepository or the
// end of the application object. Main thread only.
TDMStyleRepository *DMStyleRepository();
// Frees the process's style repository; the next DMStyleRepository() creates a new one.
void FreeDMStyleRepository();

namespace StyleRepository {

// The unit of the style repository: start-up installs the hotel setting hsNumberOfDecimalsInPrices
// as the source of the decimals of prices (UseHotelSettingForDecimalsInPrices), so that the
// repository the program creates takes them from the hotel; shutdown frees the repository and
// removes the source.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace StyleRepository
