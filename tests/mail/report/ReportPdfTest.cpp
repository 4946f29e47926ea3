/*
 * Checks the report engine at several levels: the PDF file as outside programs read it, the
 * laid-out pages in memory, and the names and errors of the output devices. The printed text is
 * searched for guests, footers and totals by position, which proves their order as well as their
 * presence. The layout tests call Pages() or PageCount() without printing. One more test frees the
 * data set and the pipeline before the report that uses them.
 */
#include "mail/report/ReportFixture.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include "platform/core/Format.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Joins the fixture by inheritance, so each test builds its own data and report and may change
// them.
class ReportPdfTest : public ::testing::Test, public ReportFixture
{
protected:
    TempDir dir;
};

qsizetype IndexOf(const QString &text, const QString &what)
{
    return text.indexOf(what);
}

TEST_F(ReportPdfTest, ThreePagesWithHeadersRowsInOrderFootersAndSummary)
{
    const QString file = dir.filePath(QStringLiteral("guests.pdf"));
    report->SetDeviceType(QStringLiteral("PDFFile"));
    report->SetTextFileName(file);
    report->Print();

    EXPECT_EQ(report->PageCount(), 3);
    EXPECT_EQ(PdfPages(file), 3);
    const QString text = PdfText(file);
    // pdftotext ends a page with a form feed, also the last one, so the empty part after it is
    // skipped.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << text.toStdString();
    for (const QString &page : pages)
        EXPECT_TRUE(page.contains(QLatin1String("Guest list")) && page.contains(QLatin1String("Amount")));
    EXPECT_EQ(text.count(QLatin1String("Guest list")), 3);

    // Each position must be greater than the one before. A missing name gives -1, which fails even
    // against this start value.
    qsizetype previous = -1;
    for (const char *group : {"A", "B"}) {
        for (int i = 1; i <= GuestsPerGroup; ++i) {
            const qsizetype at = IndexOf(text, GuestName(group, i));
            ASSERT_GT(at, previous) << GuestName(group, i).toStdString();
            previous = at;
        }
        // The group's footer follows its last guest, before the next group starts.
        const QString footer = QStringLiteral("Total %1").arg(QLatin1String(group));
        // The number of spaces between the two texts depends on the layout, hence the pattern. It
        // is case-sensitive, so "Grand total" does not match.
        const qsizetype footerAt = text.indexOf(QRegularExpression(QStringLiteral("Total +%1").arg(QLatin1String(group))));
        EXPECT_GT(footerAt, previous) << footer.toStdString();
        const QString footerLine = text.mid(footerAt, text.indexOf(u'\n', footerAt) - footerAt);
        EXPECT_TRUE(footerLine.contains(FormatFloat(QStringLiteral("#,##0.00"), GroupSum(group))))
            << footerLine.toStdString();
        // The discount after the sum is 0 and blank when zero.
        EXPECT_TRUE(footerLine.trimmed().endsWith(FormatFloat(QStringLiteral("#,##0.00"), GroupSum(group))))
            << footerLine.toStdString();
        previous = footerAt;
    }
    EXPECT_LT(text.indexOf(QRegularExpression("Total +A")), IndexOf(text, GuestName("B", 1)));
    EXPECT_EQ(text.count(QLatin1String("Grand total")), 1);
    EXPECT_GT(IndexOf(text, "Grand total"), text.indexOf(QRegularExpression("Total +B")));
    const qsizetype grandAt = IndexOf(text, "Grand total");
    const QString grandLine = text.mid(grandAt, text.indexOf(u'\n', grandAt) - grandAt);
    EXPECT_TRUE(grandLine.contains(FormatFloat(QStringLiteral("#,##0.00"), GroupSum("A") + GroupSum("B"))))
        << grandLine.toStdString();
    // The result of Twice for 21; the digits 42 do not occur in the grand total, 64,566.25.
    EXPECT_TRUE(grandLine.contains(QLatin1String("42"))) << grandLine.toStdString();

    // Guest A007 pays nothing, and the amount is blank when zero; the others show theirs.
    const auto lineOf = [&text](const QString &guest) {
        const qsizetype at = text.indexOf(guest);
        return text.mid(at, text.indexOf(u'\n', at) - at);
    };
    EXPECT_FALSE(lineOf(GuestName("A", 7)).contains(QLatin1String("0.00"))) << lineOf(GuestName("A", 7)).toStdString();
    EXPECT_TRUE(lineOf(GuestName("A", 8)).contains(QLatin1String("10.00")));
    EXPECT_TRUE(lineOf(GuestName("A", 8)).contains(QLatin1String("2026-01-08")));
    // The report moves the data set's own cursor and leaves it at the end.
    EXPECT_TRUE(data.Eof());
}

TEST_F(ReportPdfTest, PagesBreakBetweenBandsByTheFontsHeight)
{
    // Rounds down, so a rest smaller than one band stays empty at the foot of the page. The 123
    // bands for 120 guests, two footers and the summary, plus one header a page, need three pages
    // when 42 to 62 lines fit on one.
    const int lines = (report->PageHeight - report->MarginTop - report->MarginBottom) / report->BandHeight();
    const auto &pages = report->Pages();
    ASSERT_EQ(pages.size(), 3u);
    // The first page is full; the last one may hold fewer lines, so its count is not checked.
    EXPECT_EQ(static_cast<int>(pages[0].Lines.size()), lines);
    EXPECT_EQ(pages[0].Lines.front().Band, TppBandKind::bkPageHeader);
    EXPECT_EQ(pages[1].Lines.front().Band, TppBandKind::bkPageHeader);
    EXPECT_EQ(pages[2].Lines.back().Band, TppBandKind::bkSummary);
    for (const TppLaidPage &page : pages)
        EXPECT_LE(page.Lines.back().Top + page.Lines.back().Height, report->PageHeight - report->MarginBottom);

    // A larger font makes higher bands and more pages.
    report->Reset();
    report->Font.setPointSizeF(20);
    EXPECT_GT(report->PageCount(), 3);
}

TEST_F(ReportPdfTest, DeviceErrors)
{
    report->SetDeviceType(QStringLiteral("pdf"));
    report->SetTextFileName(dir.filePath(QStringLiteral("no/such/folder/x.pdf")));
    EXPECT_THROW(report->Print(), EReportError);
    // The failed run must not leave the report marked as busy, as it is printed again below.
    EXPECT_FALSE(report->PublisherBusy());

    // SetDeviceType accepts the unknown name; the error comes from Print.
    report->SetDeviceType(QStringLiteral("Plotter"));
    EXPECT_THROW(report->Print(), EReportError);

    // Without a registered previewer the screen is a clear error.
    report->SetDeviceType(QStringLiteral("Screen"));
    EXPECT_THROW(report->Print(), EReportError);
    // Without an installed printer device as well.
    report->SetDeviceType(QStringLiteral("Printer"));
    EXPECT_THROW(report->Print(), EReportError);
    // The dialog is on but none is installed.
    report->SetShowPrintDialog(true);
    report->SetDeviceType(QStringLiteral("PDFFile"));
    EXPECT_THROW(report->Print(), EReportError);
}

// The table covers a name in another case (screen), short forms (pdf, xls) and an unknown name,
// which gives an empty string.
TEST(ReportDevices, NamesAndShortForms)
{
    const std::vector<std::pair<const char *, QString>> cases = {
        {"Printer", TppDevices::Printer},     {"screen", TppDevices::Screen},
        {"PDFFile", TppDevices::PDFFile},     {"pdf", TppDevices::PDFFile},
        {"XLSReport", TppDevices::XLSReport}, {"ExcelFile", TppDevices::XLSReport},
        {"xls", TppDevices::XLSReport},       {"XLSData", TppDevices::XLSData},
        {"XlsxData", TppDevices::XlsxData},   {"Archive", QString()},
    };
    for (const auto &[name, device] : cases)
        EXPECT_EQ(TppDevices::Canonical(QString::fromLatin1(name)), device) << name;
}

} // namespace

namespace {

TEST(ReportPipeline, ForgetsWhatIsFreedBeforeIt)
{
    // Held by pointers so that the test can free the data set and the pipeline before the report,
    // against the order in the fixture.
    auto data = std::make_unique<TClientDataSet>();
    auto pipeline = std::make_unique<TppDBPipeline>(nullptr, data.get());
    TppReport report;
    report.SetDataPipeline(pipeline.get());
    data.reset();
    EXPECT_EQ(pipeline->DataSet(), nullptr);
    pipeline.reset();
    EXPECT_EQ(report.DataPipeline(), nullptr);
    // Without data the report is its bands without records: one page, the summary only.
    report.Summary().Add<TppLabel>(0, 10000).Caption = QStringLiteral("Nothing");
    // Stops the test on a wrong count, because the next line reads page 0.
    ASSERT_EQ(report.PageCount(), 1);
    EXPECT_EQ(report.Pages()[0].Lines.size(), 1u);
}

} // namespace

namespace {

class ReportLayoutTest : public ::testing::Test, public ReportFixture
{
};

// The footer of group A is calculated while group B is still to come. If the report did not put
// the moved cursor back, the 60 guests of group B would be missing and the count would be 60, not
// 120.
TEST_F(ReportLayoutTest, ABandThatMovesTheDataSetDoesNotDisturbTheWalk)
{
    // A footer object that walks the data set to its end, as the report functions do.
    TppVariable &walker = report->Groups().front()->Footer().Add<TppVariable>(190000, 1000);
    walker.OnCalc = [this] {
        data.First();
        while (!data.Eof())
            data.Next();
        return Variant();
    };
    int details = 0;
    QStringList guests;
    for (const TppLaidPage &page : report->Pages())
        for (const TppLaidLine &line : page.Lines)
            if (line.Band == TppBandKind::bkDetail) {
                ++details;
                guests << line.Cells[1].Text;
            }
    EXPECT_EQ(details, 2 * GuestsPerGroup);
    EXPECT_EQ(guests.last(), GuestName("B", GuestsPerGroup));
    EXPECT_TRUE(data.Eof());
}

} // namespace
