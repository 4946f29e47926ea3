// The report engine against the libraries underneath, in the same run:
// - a 1000-record band report printed to a PDF file (laid out, calculated and painted),
//   against drawing the same texts at the same places with QPdfWriter and QPainter directly;
// - 10 000 records of 10 fields exported through "XLSData", against writing the same cells
//   with libxlsxwriter directly.
// Painting text needs a GUI application: one runs on the offscreen platform for the program.
#include "mail/report/Pipeline.h"
#include "mail/report/Report.h"

#include "platform/data/ClientDataSet.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <memory>
#include <vector>

namespace {

void EnsureGuiApplication()
{
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must be static and not locals of the call.
    static int argc = 1;
    static char name[] = "bench_mail";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        // Must be set before the constructor runs, because that is where Qt picks its platform
        // plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

const QTemporaryDir &Folder()
{
    // Shared by the benchmarks for their output and removed with its content when the program
    // ends.
    static QTemporaryDir dir;
    return dir;
}

// --- the PDF report ---------------------------------------------------------------------

struct GuestReport
{
    // Fills the data first and then lays out the bands that read it. Both PDF benchmarks build
    // their own instance, so they work from equal reports.
    GuestReport()
    {
        data.FieldDefs().Add(QStringLiteral("Grp"), TFieldType::ftString, 5);
        data.FieldDefs().Add(QStringLiteral("Guest"), TFieldType::ftString, 20);
        data.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftFloat);
        data.FieldDefs().Add(QStringLiteral("Booked"), TFieldType::ftDate);
        data.CreateDataSet();
        // i / 100 gives the groups G0 to G9 in ten unbroken runs of 100 records, so the group
        // value changes nine times. Dates run from 2026-01-01 to 2026-10-27 and start over at
        // record 300.
        for (int i = 0; i < 1000; ++i)
            data.AppendRecord({QStringLiteral("G%1").arg(i / 100), QStringLiteral("Guest %1").arg(i), i * 1.25,
                               EncodeDate(2026, 1, 1) + (i % 300)});
        report.SetDataPipeline(&pipeline);
        report.SetShowPrintDialog(false);
        report.SetDeviceType(QStringLiteral("PDFFile"));
        report.SetTextFileName(Folder().filePath(QStringLiteral("report.pdf")));
        for (const char *caption : {"Group", "Guest", "Amount", "Booked"}) {
            // The object count is taken before the label is added, so the four captions land at 0,
            // 45000, 90000 and 135000, the same left edges as the data texts below.
            auto &label = report.PageHeader().Add<TppLabel>(static_cast<int>(report.PageHeader().Objects().size()) * 45000, 40000);
            label.Caption = QString::fromLatin1(caption);
        }
        const auto dataText = [this](int left, const char *field, TppAlignment alignment, const char *format) -> TppDBText & {
            auto &text = report.Detail().Add<TppDBText>(left, 40000, alignment);
            text.DataField = QString::fromLatin1(field);
            text.DisplayFormat = QString::fromLatin1(format);
            return text;
        };
        dataText(0, "Grp", TppAlignment::taLeftJustify, "");
        dataText(45000, "Guest", TppAlignment::taLeftJustify, "");
        // Only record 0 has the amount zero (0 * 1.25), so the blank setting concerns a single
        // row.
        dataText(90000, "Amount", TppAlignment::taRightJustify, "#,##0.00").BlankWhenZero = true;
        dataText(135000, "Booked", TppAlignment::taCenter, "yyyy-mm-dd");
        auto &footer = report.AddGroup(QStringLiteral("Grp")).Footer();
        footer.Add<TppLabel>(0, 40000).Caption = QStringLiteral("Total");
        auto &label = report.Summary().Add<TppLabel>(0, 40000);
        label.Caption = QStringLiteral("End of report");
    }

    // The order matters: the pipeline takes the address of data, and the report is given the
    // pipeline. Members are destroyed in reverse, so the report goes first and the data last.
    TClientDataSet data;
    TppDBPipeline pipeline{nullptr, &data};
    TppReport report;
};

void ReportToPdf(benchmark::State &state)
{
    EnsureGuiApplication();
    GuestReport guests;
    // Data and bands are built once, outside the timing; each round prints the same report to the
    // same file name.
    for (auto _ : state)
        guests.report.Print();
    state.counters["pages"] = guests.report.PageCount();
}
BENCHMARK(ReportToPdf)->Unit(benchmark::kMillisecond);

// The same texts at the same places, drawn with QPdfWriter and QPainter directly.
void QPainterToPdf(benchmark::State &state)
{
    EnsureGuiApplication();
    GuestReport guests;
    struct Text
    {
        QRectF Rect; // in layout units
        int Flags;
        QString Text;
    };
    // The layout is taken from the report's own Pages() before the loop, so the timed part is
    // drawing alone, while ReportToPdf is measured on the whole of Print().
    std::vector<std::vector<Text>> pages;
    for (const TppLaidPage &page : guests.report.Pages()) {
        // Added before the lines are looked at, so a page without text still keeps its place and
        // the page count stays equal to the layout's.
        pages.emplace_back();
        for (const TppLaidLine &line : page.Lines)
            for (const TppLaidCell &cell : line.Cells) {
                if (cell.Text.isEmpty())
                    continue;
                const int h = cell.Alignment == TppAlignment::taRightJustify ? Qt::AlignRight
                              : cell.Alignment == TppAlignment::taCenter     ? Qt::AlignHCenter
                                                                              : Qt::AlignLeft;
                // Cell positions get the left margin added here, while the line's top is used as
                // it stands. The flags keep each text on one line, centred vertically in its cell.
                pages.back().push_back({QRectF(guests.report.MarginLeft + cell.Left, line.Top, cell.Width, line.Height),
                                        h | Qt::AlignVCenter | Qt::TextSingleLine, cell.Text});
            }
    }
    const QString file = Folder().filePath(QStringLiteral("direct.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(file);
        // The page margins are zero because the rectangles already contain the report's left
        // margin; a margin here would shift the texts a second time.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        painter.setFont(guests.report.Font);
        // 25400 units make an inch, so one unit is a thousandth of a millimetre. At 1200 dpi a
        // left edge of 45000 (45 mm) becomes about 2126 device units.
        const double sx = writer.logicalDpiX() / 25400.0;
        const double sy = writer.logicalDpiY() / 25400.0;
        for (size_t p = 0; p < pages.size(); ++p) {
            // The writer starts with its first page open, so a new page is asked for only from the
            // second one on.
            if (p > 0)
                writer.newPage();
            for (const Text &text : pages[p])
                painter.drawText(QRectF(text.Rect.x() * sx, text.Rect.y() * sy, text.Rect.width() * sx,
                                        text.Rect.height() * sy),
                                 text.Flags, text.Text);
        }
        // Ends painting while the writer still exists, which completes the PDF inside the timed
        // round.
        painter.end();
    }
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(QPainterToPdf)->Unit(benchmark::kMillisecond);

// --- the data sheet ---------------------------------------------------------------------

constexpr int SheetRecords = 10000;

// Ten fields per record: 0 to 4 numbers, 5 to 7 texts, 8 and 9 dates. LibxlsxwriterDirect repeats
// the same formulas, so a change to the values here has to be made there too.
struct SheetData
{
    SheetData()
    {
        for (int f = 0; f < 10; ++f) {
            const TFieldType type = f < 5 ? TFieldType::ftFloat : f < 8 ? TFieldType::ftString : TFieldType::ftDate;
            data.FieldDefs().Add(QStringLiteral("Field%1").arg(f), type, type == TFieldType::ftString ? 20 : 0);
        }
        data.CreateDataSet();
        // Values are appended in field order. Record 501 gets 250.5 in Field0, "Text 1-5" in
        // Field5 and 2026-05-17 in Field8 (501 % 365 = 136 days after 1 January). Each text occurs
        // 20 times, as r % 500 repeats.
        for (int r = 0; r < SheetRecords; ++r) {
            QList<Variant> values;
            for (int f = 0; f < 10; ++f) {
                if (f < 5)
                    values << Variant(r * 0.5 + f);
                else if (f < 8)
                    values << Variant(QStringLiteral("Text %1-%2").arg(r % 500).arg(f));
                else
                    values << Variant(EncodeDate(2026, 1, 1) + (r % 365));
            }
            data.AppendRecord(values);
        }
        report.SetDataPipeline(&pipeline);
        report.SetShowPrintDialog(false);
        report.SetDeviceType(QStringLiteral("XLSData"));
        report.SetTextFileName(Folder().filePath(QStringLiteral("data.xlsx")));
    }

    TClientDataSet data;
    TppDBPipeline pipeline{nullptr, &data};
    TppReport report;
};

void XlsDataExport(benchmark::State &state)
{
    SheetData sheet;
    for (auto _ : state)
        sheet.report.Print();
}
BENCHMARK(XlsDataExport)->Unit(benchmark::kMillisecond);

// The same cells written with libxlsxwriter directly from values already in memory.
void LibxlsxwriterDirect(benchmark::State &state)
{
    // Holds the values in the form the library takes, with texts already in UTF-8 and dates as
    // plain numbers, so no conversion of cell values falls into the timed loop.
    struct Row
    {
        double Numbers[5];
        QByteArray Texts[3];
        double Dates[2];
    };
    std::vector<Row> rows(SheetRecords);
    for (int r = 0; r < SheetRecords; ++r) {
        for (int f = 0; f < 5; ++f)
            rows[r].Numbers[f] = r * 0.5 + f;
        for (int f = 5; f < 8; ++f)
            rows[r].Texts[f - 5] = QStringLiteral("Text %1-%2").arg(r % 500).arg(f).toUtf8();
        // A sheet stores a date as a day number, with 2026-01-01 being 46023; only the number
        // format given with the cell makes it show as a date.
        for (int f = 8; f < 10; ++f)
            rows[r].Dates[f - 8] = (EncodeDate(2026, 1, 1) + (r % 365)).Value();
    }
    const QByteArray file = QFile::encodeName(Folder().filePath(QStringLiteral("direct.xlsx")));
    // Book, sheet and format are made anew in each round, since workbook_close frees them all.
    for (auto _ : state) {
        lxw_workbook *book = workbook_new(file.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        lxw_format *date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd");
        for (int f = 0; f < 10; ++f)
            worksheet_write_string(sheet, 0, lxw_col_t(f), QStringLiteral("Field%1").arg(f).toUtf8().constData(), nullptr);
        for (int r = 0; r < SheetRecords; ++r) {
            const Row &row = rows[r];
            // Row 0 holds the field names, so record r goes to row r + 1 and the last one to row
            // 10000.
            const lxw_row_t at = lxw_row_t(r + 1);
            for (int f = 0; f < 5; ++f)
                worksheet_write_number(sheet, at, lxw_col_t(f), row.Numbers[f], nullptr);
            for (int f = 5; f < 8; ++f)
                worksheet_write_string(sheet, at, lxw_col_t(f), row.Texts[f - 5].constData(), nullptr);
            for (int f = 8; f < 10; ++f)
                worksheet_write_number(sheet, at, lxw_col_t(f), row.Dates[f - 8], date);
        }
        // The library assembles and writes the xlsx file here, so this call must stay inside the
        // loop for the file's cost to be counted.
        workbook_close(book);
    }
}
BENCHMARK(LibxlsxwriterDirect)->Unit(benchmark::kMillisecond);

} // namespace
