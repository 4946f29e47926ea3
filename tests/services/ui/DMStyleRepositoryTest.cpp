/*
 * Builds style repositories without a hotel database and checks the colours, style sheets, picture
 * lists and widget helpers they offer. The source of the price decimals is static and is read
 * while a repository is constructed, so it has to be in place beforehand. Many checks go by
 * position, because status values serve as indexes into the picture lists and the order of those
 * lists is therefore part of the contract. The helpers that assign pictures leave the list name or
 * index in widget properties, which is how the tests see what was chosen.
 */
#include "services/ui/DMStyleRepository.h"

#include "business/ReservationKL.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>

namespace {

// An RGB colour written as the screen shows it ("0078D7").
TColor Rgb(const char *AHex)
{
    // Splits the number into its bytes: "0078D7" gives red 00, green 78 and blue D7. Text that is
    // not hexadecimal becomes 0, which is black, without any error.
    const uint32_t value = QString::fromLatin1(AHex).toUInt(nullptr, 16);
    return RGB(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
}

QImage ImageOf(const QPixmap &APixmap)
{
    // Comparing two QImages also compares their formats, so both sides are brought to one format
    // before their pixels are compared.
    return APixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// This test program has no hotel database: in place of the hotel setting that the services'
// unit installs as the source of the decimals of prices, the repositories here take those of a
// source of the test's own (none: the repository's own two).
class ScopedDecimalsSource
{
public:
    // Setting a source returns the one it replaces. Keeping that one lets the destructor put it
    // back, and nested guards unwind in the right order.
    explicit ScopedDecimalsSource(TDMStyleRepository::TDecimalsInPricesSource ASource)
        : m_previous(TDMStyleRepository::SetDecimalsInPricesSource(std::move(ASource)))
    {
    }
    ~ScopedDecimalsSource() { TDMStyleRepository::SetDecimalsInPricesSource(std::move(m_previous)); }

private:
    TDMStyleRepository::TDecimalsInPricesSource m_previous;
};

class DMStyleRepositoryTest : public ::testing::Test
{
protected:
    // Must stay above Repository: members are constructed in the order of declaration, and the
    // repository reads the source in its constructor.
    ScopedDecimalsSource Decimals{{}};
    TDMStyleRepository Repository;
    QWidget Form;
};

TEST(DMStyleRepositoryFormat, CurrencyFormatByNumberOfDecimals)
{
    // The format has a positive and a negative section with as many zeros behind the point as
    // there are decimals. With 0 the point goes as well, while -1 keeps a point with no digits
    // after it, so 0 alone is the special case here.
    const std::pair<int, const char *> cases[] = {
        {0, ",0;-,0"}, {1, ",0.0;-,0.0"}, {2, ",0.00;-,0.00"}, {3, ",0.000;-,0.000"}, {-1, ",0.;-,0."},
    };
    for (const auto &[decimals, format] : cases)
        EXPECT_EQ(TDMStyleRepository::CurrencyDisplayFormat(decimals), QString::fromLatin1(format)) << decimals;
}

TEST(DMStyleRepositoryFormat, TheCurrencyItemTakesTheDecimalsOfTheSourceAtCreation)
{
    // Remembers the source from before the test. The plain SetDecimalsInPricesSource calls below
    // drop what they replace, and this guard still restores the right one at the end.
    ScopedDecimalsSource decimals({});
    EXPECT_EQ(TDMStyleRepository().cxEditRepositoryCurrencyItem.DisplayFormat, ",0.00;-,0.00") << "without a source";
    TDMStyleRepository::SetDecimalsInPricesSource([] { return 3; });
    // A new temporary repository for each check, because the format is fixed at construction and
    // an existing item would not follow a new source.
    EXPECT_EQ(TDMStyleRepository().cxEditRepositoryCurrencyItem.DisplayFormat, ",0.000;-,0.000");
    TDMStyleRepository::SetDecimalsInPricesSource([] { return 0; });
    EXPECT_EQ(TDMStyleRepository().cxEditRepositoryCurrencyItem.DisplayFormat, ",0;-,0");
}

TEST(DMStyleRepositoryProcess, OneRepositoryCreatedOnFirstUse)
{
    ScopedDecimalsSource decimals({});
    TDMStyleRepository *first = DMStyleRepository();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DMStyleRepository(), first);
    EXPECT_EQ(first->cxStyleHeader.Name, "cxStyleHeader");
    // After this the next call has to build a new repository. The test does not compare the new
    // pointer with the old one, since the allocator may hand out the same address again.
    FreeDMStyleRepository();
    TDMStyleRepository *second = DMStyleRepository();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(DMStyleRepository(), second);
}

TEST_F(DMStyleRepositoryTest, CreationColoursOfTheStyles)
{
    struct Case
    {
        const char *Style;
        const char *Background;
        const char *Text; // nullptr: not set at creation
    };
    const Case cases[] = {
        {"MaintenanceCenterHeaderStyle1", "FF9600", "000000"},
        {"MaintenanceCenterHeaderStyle4", "6FD5FF", "000000"},
        {"cxStyleEven", "FFFFFF", nullptr},
        {"cxStyleOdd", "E8E8E8", nullptr},
        {"cxHeaderStyle", "0078D7", nullptr},
        {"cxFooterStyle", "0078D7", nullptr},
        {"cxStyleEvenPast", "FFBBBB", "000000"},
        {"cxStyleOddPast", "FF6565", "000000"},
        {"cxStyleEvenDisabled", "FFFFFF", "000000"},
        {"cxStyleOddDisabled", "CCD4D8", "000000"},
        {"cxStyleConfirmed", "FFF26F", "000000"},
        {"cxStyleProvisional", "ACF951", "000000"},
        {"cxStyleGuaranteed", "CA64D9", "FFFFFF"},
        {"cxStyleWaitinglist", "A5A5A5", "FFFFFF"},
        {"cxStyleTentative", "02A956", "FFFFFF"},
        {"cxStyleOutOfOrder", "6FD5FF", "000000"},
        {"cxStyleOutForService", "000080", "FFFFFF"},
        {"cxStyleOccupied", "967649", "FFFFFF"},
        {"cxStyleSingleRes", "FFFFFF", "000000"},
        {"cxStyleBackground", "0078D7", "FFFFFF"},
        {"cxStyleButtonPressed", "0078D7", "FFFFFF"},
    };
    for (const Case &c : cases) {
        const TcxStyle *style = Repository.FindStyle(QString::fromLatin1(c.Style));
        // Stops here on a name that is not found, before the pointer is used.
        ASSERT_NE(style, nullptr) << c.Style;
        EXPECT_EQ(style->Color, Rgb(c.Background)) << c.Style;
        // A null Text skips the check; it does not assert that the text colour is unset.
        if (c.Text) {
            EXPECT_EQ(style->TextColor, Rgb(c.Text)) << c.Style;
        }
    }
}

TEST_F(DMStyleRepositoryTest, StylesAndStyleSheetsByName)
{
    const QList<const TcxStyle *> styles = Repository.Styles();
    EXPECT_EQ(styles.size(), 64);
    QStringList names;
    for (const TcxStyle *style : styles)
        names.append(style->Name);
    EXPECT_EQ(names.first(), "MaintenanceCenterHeaderStyle0");
    EXPECT_EQ(names.last(), "cxStyleSelectionBig");
    // removeDuplicates() returns how many entries it removed, so 0 proves the names unique.
    // FindStyle ignores case, as the next check shows.
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_EQ(Repository.FindStyle("CXSTYLEHEADER"), &Repository.cxStyleHeader);
    EXPECT_EQ(Repository.FindStyle("cxStyle12"), nullptr) << "the repository has no cxStyle12";

    const QList<const TcxStyleSheet *> sheets = Repository.StyleSheets();
    ASSERT_EQ(sheets.size(), 15);
    int treeLists = 0;
    for (const TcxStyleSheet *sheet : sheets) {
        const std::string name = sheet->Name.toStdString();
        EXPECT_TRUE(sheet->Name.startsWith("cx") &&
                    (sheet->Name.endsWith("StyleSheet") || sheet->Name == "cxGridTableViewStyleSheet1"))
            << name;
        // Each sheet must fill all six roles, and with the repository's own style objects:
        // contains() compares pointers, so an equal copy of a style would fail.
        for (const TcxStyle *role : {sheet->Header, sheet->Content, sheet->ContentEven, sheet->ContentOdd,
                                     sheet->Selection, sheet->Footer}) {
            ASSERT_NE(role, nullptr) << name;
            EXPECT_TRUE(styles.contains(role)) << name << ": a style of the repository";
        }
        // Adds the comparison as 0 or 1, which counts the sheets of the tree list kind.
        treeLists += sheet->Kind == TcxStyleSheet::TKind::TreeList;
    }
    EXPECT_EQ(treeLists, 1);
    EXPECT_EQ(Repository.cxHotelSetupTreeListStyleSheet.Kind, TcxStyleSheet::TKind::TreeList);
    EXPECT_EQ(Repository.GetCxGridTableViewStyleSheet(), &Repository.cxReceptionGridTableViewStyleSheet);
    EXPECT_EQ(Repository.cxReceptionGridTableViewStyleSheet.Name, "cxReceptionGridTableViewStyleSheet");
    EXPECT_EQ(Repository.cxReceptionGridTableViewStyleSheet.ContentOdd, &Repository.cxStyleOdd);
}

TEST_F(DMStyleRepositoryTest, AStyleAppliedToAWidget)
{
    QLabel label("Header", &Form);
    Repository.cxStyleConfirmed.ApplyTo(&label);
    // Without autoFillBackground a label does not paint the Window colour of its palette, so the
    // colour alone would not show.
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_EQ(TColorCL::FromQColor(label.palette().color(QPalette::Window)), Rgb("FFF26F"));
    EXPECT_EQ(TColorCL::FromQColor(label.palette().color(QPalette::WindowText)), clBlack);
    Repository.cxStyleHeader.ApplyTo(&label);
    EXPECT_TRUE(label.font().bold());
}

TEST_F(DMStyleRepositoryTest, PlanLabelStyle)
{
    EXPECT_EQ(Repository.PlanLabelStyleController.Font.family(), "Segoe UI");
    // pixelSize() is -1 for a font sized in points, so this also checks that the size was set in
    // pixels.
    EXPECT_EQ(Repository.PlanLabelStyleController.Font.pixelSize(), 15);
    EXPECT_EQ(Repository.PlanLabelStyleController.TextColor, clWindowText);
}

TEST_F(DMStyleRepositoryTest, ImageListsWithTheirNamesOrderAndSizes)
{
    const auto namesOf = [](const TImageList &AList) {
        QStringList names;
        for (int i = 0; i < AList.Count(); ++i)
            names.append(AList.PictureName(i));
        return names;
    };
    // The order is binding: entries 0 to 9 are looked up by the value of TReservationStatus, and
    // the last three come after that range. A picture inserted in between would shift the statuses
    // behind it.
    EXPECT_EQ(namesOf(Repository.imgDots),
              QStringList({"dotConfirmed", "dotProvisional", "dotGuaranteed", "dotWaitingList", "dotTentative",
                           "dotInhouse", "dotOutOfHouse", "dotCancelled", "dotNoshow", "dotAvailable", "dotOccupied",
                           "dotOutForService", "dotOutOfOrder"}));
    EXPECT_EQ(namesOf(Repository.imgSmallDots), QStringList({"dotInhouseSmall"}));
    EXPECT_EQ(namesOf(Repository.imgAnswers), QStringList({"yes", "no", "maybe"}));
    EXPECT_EQ(namesOf(Repository.imgSmoker), QStringList({"dunno", "nosmoke", "smoking"}));
    // Checks the first half by name. The second half holds the disabled pictures and the blanks,
    // which a later test examines by their pixels.
    EXPECT_EQ(namesOf(Repository.imgCleanStatus).mid(0, 8),
              QStringList({"csClean", "csUsed", "csPickup", "csUrgent", "csOngoing", "csEmpty", "csDeparture",
                           "csStay"}));
    EXPECT_EQ(Repository.imgCleanStatus.Count(), 16);
    const QStringList customers = {"CustomerGuest",   "CustomerCompany",     "CustomerAgency",
                                   "CustomerAgent",   "CustomerContact",     "CustomerCompanyCorp",
                                   "CustomerAgencyCorp", "CustomerSalesChannel"};
    EXPECT_EQ(namesOf(Repository.imgCustomerCashierSmall), customers);
    // Five search pictures followed by eight customer pictures make 13, so the entries that
    // imgCashier and imgManagement add of their own start at index 13.
    const QStringList search = QStringList({"search", "last seen", "types", "status", "guest-data"}) + customers;
    EXPECT_EQ(namesOf(Repository.imgReception), search);
    EXPECT_EQ(namesOf(Repository.imgCashier),
              search + QStringList({"invoice-data", "dates", "totalamount", "payment"}));
    EXPECT_EQ(namesOf(Repository.imgManagement),
              search + QStringList({"packet-data", "product-data", "allotment-data", "yield filter-data",
                                    "personnel-data"}));

    EXPECT_EQ(Repository.ImageLists().size(), 21);
    for (const TImageList *list : Repository.ImageLists()) {
        // An empty list would pass the size loop without a single check, so it is ruled out first.
        ASSERT_GT(list->Count(), 0) << list->Name().toStdString();
        for (int i = 0; i < list->Count(); ++i)
            EXPECT_EQ(list->Picture(i).size(), list->Size()) << list->Name().toStdString() << " " << i;
    }
    EXPECT_EQ(Repository.imgReport.Size(), QSize(32, 32));
    EXPECT_EQ(Repository.imgSmallDots.Size(), QSize(8, 8));
    EXPECT_EQ(Repository.imgMiscDouble.Size(), QSize(16, 32));
}

TEST_F(DMStyleRepositoryTest, DotsAreDiscsInTheirTableColours)
{
    const TImageList &dots = Repository.imgDots;
    // Samples the middle of the picture, which lies inside the disc; the corner is transparent, as
    // checked below.
    const auto centre = [&](int AIndex) {
        const QImage image = ImageOf(dots.Picture(AIndex));
        return TColorCL::FromQColor(image.pixelColor(image.width() / 2, image.height() / 2));
    };
    for (int status = 0; status < 10; ++status)
        EXPECT_EQ(centre(status), TColorCL::ReservationStatusToColor(TReservationStatus(status))) << status;
    // The last three dots have no reservation status to take a colour from. Theirs equal the
    // backgrounds of cxStyleOccupied, cxStyleOutForService and cxStyleOutOfOrder.
    EXPECT_EQ(centre(10), Rgb("967649"));
    EXPECT_EQ(centre(11), Rgb("000080"));
    EXPECT_EQ(centre(12), Rgb("6FD5FF"));
    EXPECT_EQ(ImageOf(dots.Picture(0)).pixelColor(0, 0).alpha(), 0) << "a disc, not a square";
    // Starting j at i + 1 compares each pair once and no picture with itself; 13 dots make 78
    // pairs.
    for (int i = 0; i < dots.Count(); ++i)
        for (int j = i + 1; j < dots.Count(); ++j)
            EXPECT_NE(ImageOf(dots.Picture(i)), ImageOf(dots.Picture(j))) << i << " and " << j;
}

TEST_F(DMStyleRepositoryTest, TheTenStatusPicturesAreDotPicturesZeroToNine)
{
    for (int status = 0; status < 10; ++status) {
        const auto reservationStatus = TReservationStatus(status);
        const QImage dot = ImageOf(Repository.imgDots.Picture(status));
        // The picture can be had as a return value, through an out parameter with a success flag,
        // or as an icon, and the three must agree pixel for pixel.
        EXPECT_EQ(ImageOf(Repository.GetStatusBitmap(reservationStatus)), dot) << status;
        QPixmap copy;
        EXPECT_TRUE(Repository.GetStatusBitmap(reservationStatus, copy));
        EXPECT_EQ(ImageOf(copy), dot) << status;
        QIcon icon;
        Repository.GetStatusIcon(reservationStatus, icon);
        // The icon is asked for the list's own size, since a scaled pixmap would not compare
        // equal.
        EXPECT_EQ(ImageOf(icon.pixmap(Repository.imgDots.Size())), dot) << status;
    }
}

TEST_F(DMStyleRepositoryTest, DisabledCleaningPicturesAreTheFirstFiveGreyed)
{
    const TImageList &clean = Repository.imgCleanStatus;
    for (int i = 0; i < 5; ++i) {
        // The disabled picture of cleaning status i is at i + 8: status 0 has 8 and status 4 has
        // 12.
        const QImage disabled = ImageOf(clean.Picture(i + 8));
        EXPECT_NE(disabled, ImageOf(clean.Picture(i))) << i;
        const QColor middle = disabled.pixelColor(disabled.width() / 2, 1);
        EXPECT_EQ(middle.red(), middle.green()) << i << ": grey";
        EXPECT_EQ(middle.green(), middle.blue()) << i << ": grey";
    }
    // By the same offset, 13 to 15 belong to statuses 5 to 7 (csEmpty, csDeparture and csStay).
    // They are blank but keep their places, so the offset of 8 holds for the whole list.
    for (int i = 13; i < 16; ++i) {
        const QImage empty = ImageOf(clean.Picture(i));
        EXPECT_EQ(empty.pixelColor(8, 8).alpha(), 0) << i;
    }
    QPixmap urgent;
    Repository.GetCleanBitmap(TCleaningStatus::csUrgent, urgent);
    EXPECT_EQ(ImageOf(urgent), ImageOf(clean.Picture(3)));
}

TEST_F(DMStyleRepositoryTest, SalesStatusShowsTheDotItsIdentNames)
{
    QLabel image(&Form);
    Repository.AssignSalesStatusImage(&image, TSalesStatus::ssDeparture);
    EXPECT_EQ(image.property("ImageIndex").toInt(), 6);
    EXPECT_EQ(Repository.imgDots.PictureName(6), "dotOutOfHouse");
    EXPECT_EQ(ImageOf(image.pixmap()), ImageOf(Repository.imgDots.Picture(6)));
    // Goes through all sales statuses, so a new one needs an ident that matches a dot name, letter
    // case aside. The label is reused, so each call must overwrite the index of the one before.
    for (std::size_t status = 0; status < EnumCount<TSalesStatus>; ++status) {
        Repository.AssignSalesStatusImage(&image, TSalesStatus(status));
        const int index = image.property("ImageIndex").toInt();
        // Stops before PictureName is asked for a negative index.
        ASSERT_GE(index, 0) << status;
        EXPECT_EQ(Repository.imgDots.PictureName(index).toLower(), SalesStatusIdents[status].toLower()) << status;
    }
}

TEST_F(DMStyleRepositoryTest, DotAndReservationStatusImages)
{
    QLabel image(&Form);
    Repository.AssignReservationStatusImage(&image, TReservationStatus::rsNoShow);
    EXPECT_EQ(image.property("Images").toString(), "imgDots");
    // The value of rsNoShow is used directly as the index, and 8 is the place of dotNoshow in the
    // list.
    EXPECT_EQ(image.property("ImageIndex").toInt(), 8);
    EXPECT_EQ(ImageOf(image.pixmap()), ImageOf(Repository.imgDots.Picture(8)));
    // The list ends at 12, so 13 is the first index outside it. The label must lose its earlier
    // picture and not go on showing it.
    Repository.AssignDotImage(&image, 13);
    EXPECT_TRUE(image.pixmap().isNull()) << "no picture outside the list";
}

TEST_F(DMStyleRepositoryTest, ObjectAndCustomerTypeImagesNeedAList)
{
    QLabel image(&Form);
    // Gives the label a known picture first; otherwise calls that do nothing could not be told
    // from calls that clear it.
    Repository.AssignDotImage(&image, 2);
    Repository.AssignObjectImage(&image, TObjectImage::oiInvoice);
    Repository.AssignCustomerTypeImage(&image, TChosenType::ctAgency, true);
    Repository.AssignCustomerTypeImage(&image, TChosenType::ctAgency, false);
    EXPECT_EQ(image.property("ImageIndex").toInt(), 2) << "nothing changes without a list";
    EXPECT_EQ(ImageOf(image.pixmap()), ImageOf(Repository.imgDots.Picture(2)));

    TImageList objects("imgObjects", {16, 16});
    objects.Add("oiSearch", Repository.imgAnswers.Picture(0));
    // Written in capitals on purpose: the lookup has to match the ident oiInvoice to this name
    // regardless of case and arrive at index 1.
    objects.Add("OIINVOICE", Repository.imgAnswers.Picture(1));
    // The repository is handed the address of a local list, which must exist for as long as object
    // images are assigned.
    Repository.ObjectImages = &objects;
    Repository.AssignObjectImage(&image, TObjectImage::oiInvoice);
    EXPECT_EQ(image.property("Images").toString(), "imgObjects");
    EXPECT_EQ(image.property("ImageIndex").toInt(), 1);
    // Only the small list is set, and the call below passes true to choose it. ctAgency then picks
    // index 2.
    Repository.CustomerTypeImagesSmall = &Repository.imgCustomerReceptionSmall;
    Repository.AssignCustomerTypeImage(&image, TChosenType::ctAgency, true);
    EXPECT_EQ(image.property("ImageIndex").toInt(), 2);
    EXPECT_EQ(ImageOf(image.pixmap()), ImageOf(Repository.imgCustomerReceptionSmall.Picture(2)));
}

TEST_F(DMStyleRepositoryTest, CleanStatusSpeedButtonHasADisabledPicture)
{
    QToolButton button(&Form);
    Repository.AssignCleanStatusSpeedButton(&button, TCleaningStatus::csUrgent);
    const QSize size = Repository.imgCleanStatus.Size();
    // Both modes are checked because QIcon makes up a greyed picture of its own when no disabled
    // one was added. Here it must be the list's picture, at 3 + 8 = 11.
    EXPECT_EQ(ImageOf(button.icon().pixmap(size, QIcon::Normal)), ImageOf(Repository.imgCleanStatus.Picture(3)));
    EXPECT_EQ(ImageOf(button.icon().pixmap(size, QIcon::Disabled)), ImageOf(Repository.imgCleanStatus.Picture(11)));
    EXPECT_EQ(button.property("ImageIndex").toInt(), 3);
    EXPECT_EQ(button.property("DisabledImageIndex").toInt(), 11);
}

TEST_F(DMStyleRepositoryTest, SelectedAndUnselectedLabels)
{
    QLabel label("Arrivals", &Form);
    label.move(30, 5);
    label.adjustSize();
    // Measured after adjustSize(), so the 4 extra pixels are counted from the natural width of the
    // text. The left edge stays at 30, so the label grows to the right.
    const int width = label.width();
    Repository.SetLabelSelected(&label);
    EXPECT_EQ(label.width(), width + 4);
    EXPECT_EQ(label.x(), 30);
    EXPECT_EQ(label.alignment(), Qt::AlignCenter);
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_EQ(TColorCL::FromQColor(label.palette().color(QPalette::Window)), Rgb("444E69"));
    EXPECT_EQ(TColorCL::FromQColor(label.palette().color(QPalette::WindowText)), clWhite);

    // Makes the label much wider than its text, so that unselecting has to shrink it visibly and
    // not merely take back the 4 pixels.
    label.resize(200, label.height());
    Repository.SetLabelUnSelected(&label);
    EXPECT_EQ(label.x(), 30);
    EXPECT_EQ(label.y(), 5);
    EXPECT_EQ(label.width(), label.sizeHint().width()) << "sized to its text again";
    EXPECT_EQ(label.palette().color(QPalette::Window).rgb(), TColorCL::ToQColor(clBtnFace).rgb());
    EXPECT_EQ(label.palette().color(QPalette::WindowText).rgb(),
              TColorCL::ToQColor(Repository.PlanLabelStyleController.TextColor).rgb());
}

TEST_F(DMStyleRepositoryTest, StatusRowInTheCallersOrderSkippingHiddenPictures)
{
    // Created in one order, laid out in another: the list's order counts.
    std::vector<std::unique_ptr<QLabel>> widgets;
    const auto make = [&](int AWidth, int ATop) {
        // The vector owns the labels and is a local, so they are deleted before Form, which then
        // no longer counts them as children. The raw pointers returned stay valid when the vector
        // grows, as only the unique_ptrs move.
        widgets.push_back(std::make_unique<QLabel>(&Form));
        // They all start at x = 300, a place the layout does not produce here, so a widget that
        // was left alone can be recognised.
        widgets.back()->setGeometry(300, ATop, AWidth, 16);
        return widgets.back().get();
    };
    QLabel *thirdLabel = make(40, 3);
    QLabel *thirdImage = make(16, 2);
    QLabel *secondLabel = make(50, 3);
    QLabel *secondImage = make(16, 2);
    QLabel *firstLabel = make(60, 3);
    QLabel *firstImage = make(16, 2);
    // Form is never shown, so isVisible() is false for all these labels. The pair to skip must be
    // recognised by its image being hidden explicitly, or the whole row would be left out.
    firstImage->hide();
    Repository.SetLeftForStatus({{firstImage, firstLabel}, {secondImage, secondLabel}, {thirdImage, thirdLabel}});
    EXPECT_EQ(firstImage->x(), 300) << "a hidden pair stays where it is";
    EXPECT_EQ(firstLabel->x(), 300);
    // The hidden pair takes up no room, so the second one starts the row at 10. Its label follows
    // after the image width of 16 and a gap of 5, at 31; the next image comes after the label
    // width of 50 and a gap of 15, at 96, and its label at 117.
    EXPECT_EQ(secondImage->x(), 10);
    EXPECT_EQ(secondLabel->x(), 10 + 16 + 5);
    EXPECT_EQ(thirdImage->x(), 31 + 50 + 15);
    EXPECT_EQ(thirdLabel->x(), 96 + 16 + 5);
    EXPECT_EQ(thirdImage->y(), 2) << "the tops are kept";
    EXPECT_EQ(thirdLabel->y(), 3);
}

} // namespace
