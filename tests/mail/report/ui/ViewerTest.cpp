/*
 * Drives a report viewer as a user would: zooming, turning pages, printing, cancelling and
 * changing the language. The fixture hands each of its tests a visible viewer that already shows
 * the three-page report. Tests hang handlers on the viewer's events and compare what these collect
 * with the viewer's state. Printing goes through a ScriptedDialog that answers with a PDF file, so
 * the pages can be counted afterwards.
 */
#include "mail/report/ReportFixture.h"
#include "mail/report/ui/ScriptedDialog.h"
#include "mail/report/ui/Units.h"
#include "mail/report/ui/Viewer.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

class ViewerTest : public ::testing::Test, public ReportFixture
{
protected:
    ViewerTest()
    {
        // The size matters to the zoom test, which counts on a window that is wider than it is
        // high. The pending show and layout events are processed before a test starts, so the
        // fitted zooms are worked out for the real size.
        viewer.resize(800, 600);
        viewer.show();
        viewer.SetReport(report.get());
        QApplication::processEvents();
    }

    TempDir dir;
    // A member of the derived class, so it is destroyed before the ReportFixture base that holds
    // the report it shows.
    TppViewer viewer;
};

TEST_F(ViewerTest, ZoomSettings)
{
    EXPECT_EQ(viewer.ZoomSetting(), TppZoomSetting::zsPageWidth);
    viewer.SetZoomSetting(TppZoomSetting::zs100Percent);
    EXPECT_EQ(viewer.CalculatedZoom(), 100);
    // The preview widget has no mode of its own for 100 percent, so a fixed zoom appears there as
    // a custom one.
    EXPECT_EQ(viewer.PreviewWidget()->zoomMode(), QPrintPreviewWidget::CustomZoom);

    viewer.SetZoomSetting(TppZoomSetting::zsWholePage);
    EXPECT_EQ(viewer.PreviewWidget()->zoomMode(), QPrintPreviewWidget::FitInView);
    const int whole = viewer.CalculatedZoom();
    viewer.SetZoomSetting(TppZoomSetting::zsPageWidth);
    EXPECT_EQ(viewer.PreviewWidget()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    const int width = viewer.CalculatedZoom();
    // A portrait page in a landscape window: the whole page is smaller than the page width.
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, width);

    // Setting a percentage also switches the zoom setting to zsPercentage.
    viewer.SetZoomPercentage(150);
    EXPECT_EQ(viewer.ZoomSetting(), TppZoomSetting::zsPercentage);
    EXPECT_EQ(viewer.CalculatedZoom(), 150);
    // Zero is raised to 1, the smallest percentage.
    viewer.SetZoomPercentage(0);
    EXPECT_EQ(viewer.ZoomPercentage(), 1);
}

TEST_F(ViewerTest, PagesAndNavigation)
{
    EXPECT_EQ(viewer.PageCount(), 3);
    EXPECT_EQ(viewer.AbsolutePageNo(), 1);
    int changes = 0;
    viewer.OnPageChange = [&](TppViewer *) { ++changes; };
    viewer.NextPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 2);
    viewer.LastPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 3);
    viewer.NextPage(); // no page after the last
    EXPECT_EQ(viewer.AbsolutePageNo(), 3);
    viewer.PriorPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 2);
    viewer.FirstPage();
    EXPECT_EQ(viewer.AbsolutePageNo(), 1);
    viewer.GotoPage(3);
    EXPECT_EQ(viewer.AbsolutePageNo(), 3);
    // Page 3 is current and 4 does not exist: the page stays and, as the count below shows, no
    // event is raised.
    viewer.GotoPage(4);
    EXPECT_EQ(viewer.AbsolutePageNo(), 3);
    // 2, 3, 2, 1, 3: the page changed five times.
    EXPECT_EQ(changes, 5);

    viewer.FirstPage();
    // At this zoom the page is higher than the view, which leaves room to scroll down by 60 and
    // back.
    viewer.SetZoomSetting(TppZoomSetting::zs100Percent);
    const int before = viewer.VerticalScrollPosition();
    viewer.Scroll(0, 60);
    EXPECT_EQ(viewer.VerticalScrollPosition(), before + 60);
    viewer.Scroll(0, -60);
    EXPECT_EQ(viewer.VerticalScrollPosition(), before);
}

TEST_F(ViewerTest, PrintTellsStatusAndPrintStateAndCanBeCancelled)
{
    auto scripted = std::make_unique<ScriptedDialog>();
    ScriptedDialog *dialog = scripted.get();
    TppCustomPrintDialog::Install(std::move(scripted));
    report->SetShowPrintDialog(true);
    report->SetAllowPrintToFile(true);
    // The report is set to the screen, yet Print has to offer the printer in the dialog and put
    // "Screen" back when it is done. Both are checked below.
    report->SetDeviceType(QStringLiteral("Screen"));
    const QString pdf = dir.filePath(QStringLiteral("viewer.pdf"));
    dialog->Answer = {TppModalResult::mrNone, QStringLiteral("PDFFile"), QString(), pdf};

    std::vector<bool> states;
    QStringList statuses;
    viewer.OnPrintStateChange = [&](TppViewer *sender) { states.push_back(sender->Busy()); };
    viewer.OnStatusChange = [&](TppViewer *sender) { statuses << sender->Status(); };
    viewer.Print();
    EXPECT_EQ(dialog->Offered.DeviceType, "Printer");
    // The event comes twice, once with Busy already true at the start and once with it false at
    // the end.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_EQ(statuses, QStringList({"Printing page 1 of 3", "Printing page 2 of 3", "Printing page 3 of 3"}));
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_EQ(report->DeviceType(), "Screen");
    EXPECT_FALSE(viewer.Busy());

    // Cancel while the first page prints: that page is the last.
    statuses.clear();
    // Cancel is called from inside the print run. The page in progress is still finished, so the
    // same PDF file is written again, now with one page instead of three.
    viewer.OnStatusChange = [&](TppViewer *sender) {
        statuses << sender->Status();
        sender->Cancel();
    };
    viewer.Print();
    EXPECT_EQ(statuses, QStringList({"Printing page 1 of 3"}));
    EXPECT_EQ(PdfPages(pdf), 1);

    // The fixture does not put the dialog back, so the test does. The dialog pointer is not valid
    // after this.
    ReportUi::InstallPrintDialog();
}

// Works without the fixture because here the report has to die before the viewer.
TEST(ViewerReport, AReportFreedFirstIsForgotten)
{
    TppViewer viewer;
    auto report = std::make_unique<TppReport>();
    report->Summary().Add<TppLabel>(0, 10000).Caption = QStringLiteral("Only");
    viewer.SetReport(report.get());
    EXPECT_EQ(viewer.PageCount(), 1);
    report.reset();
    EXPECT_EQ(viewer.Report(), nullptr);
    viewer.Print(); // nothing to print
    viewer.Cancel();
    EXPECT_FALSE(viewer.Busy());
}

// Translates the engine's texts into Danish.
class DanishTexts : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null string tells Qt that this translator has no text, and the source text is used.
        // That is why "Cancel" stays English in the test below.
        if (QLatin1String(context) != QLatin1String("ReportEngine"))
            return QString();
        if (QLatin1String(sourceText) == QLatin1String("Close"))
            return QStringLiteral("Luk");
        if (QLatin1String(sourceText) == QLatin1String("Next Page"))
            return QStringLiteral("Næste side");
        return QString();
    }
    // Nothing is loaded from a file, so the base class would call itself empty, and Qt sends no
    // language change for an empty translator.
    bool isEmpty() const override { return false; }
};

TEST_F(ViewerTest, EngineTextsAreReloadedOnALanguageChange)
{
    EXPECT_EQ(viewer.Texts().Close, "Close");
    EXPECT_EQ(viewer.Texts().Cancel, "Cancel");
    EXPECT_EQ(viewer.Texts().WholePage, "Whole Page");
    int reloaded = 0;
    viewer.OnLanguageChange = [&](TppViewer *) { ++reloaded; };
    DanishTexts danish;
    QCoreApplication::installTranslator(&danish);
    // The widgets learn of the change through the event loop, so it has to run before the texts
    // are compared. The second pass takes up what the first may have left queued.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(viewer.Texts().Close, "Luk");
    EXPECT_EQ(viewer.Texts().NextPage, "Næste side");
    EXPECT_EQ(viewer.Texts().Cancel, "Cancel");
    // The viewer may be told of one change more than once, so the exact count is left open.
    EXPECT_GE(reloaded, 1);
    QCoreApplication::removeTranslator(&danish);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(viewer.Texts().Close, "Close");
}

} // namespace
