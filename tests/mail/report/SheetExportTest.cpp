#include "mail/report/ReportFixture.h"
#include "mail/report/SheetReader.h"
#include "mail/report/ui/ScriptedDialog.h"

#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class SheetExportTest : public ::testing::Test, public ReportFixture
{
protected:
    Sheet Export(const QString &device, int colSpacing = 11000)
    {
        const QString file = dir.filePath(device + QStringLiteral("-%1.xlsx").arg(colSpacing));
        report->SetDeviceType(device);
        report->SetTextFileName(file);
        report->XlsSettings.ColSpacing = colSpacing;
        report->Print();
        EXPECT_TRUE(QFile::exists(file));
        return Sheet::Read(file);
    }
    // The first row with a cell that holds the text; -1 when none does.
    static int RowOf(const Sheet &sheet, const QString &text)
    {
        int first = -1;
        for (auto it = sheet.Cells.begin(); it != sheet.Cells.end(); ++it) {
            if (it->Value != text)
                continue;
            const int row = it.key().mid(it.key().indexOf(QRegularExpression("[0-9]"))).toInt();
            first = first < 0 ? row : std::min(first, row);
        }
        return first;
    }

    TempDir dir;
};

TEST_F(SheetExportTest, ReportAsLaidOutTextsAndNumbersInColumnsByTheirLeftEdge)
{
    const Sheet sheet = Export(QStringLiteral("XLSReport"));
    EXPECT_EQ(sheet.MergedCells, 0);
    // The page height is ignored: the page header once, then every band one row.
    const int bands = 1 + 2 * GuestsPerGroup + 2 + 1;
    EXPECT_EQ(sheet.Rows, bands);
    int headers = 0;
    for (const SheetCell &cell : sheet.Cells)
        headers += cell.Value == QLatin1String("Guest list");
    EXPECT_EQ(headers, 1);

    // Columns every 11 mm: the guest's name (left 40 mm) in column 4, the amount (100 mm)
    // in column 10, the date (140 mm) in column 13.
    const SheetCell *header = sheet.At(1, 10);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Value, "Amount");
    EXPECT_FALSE(header->IsNumber);
    EXPECT_EQ(header->Alignment, "right");
    const SheetCell *name = sheet.At(2, 4);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Value, "Guest A001");
    EXPECT_EQ(name->Alignment, "left");
    const SheetCell *amount = sheet.At(2, 10);
    ASSERT_NE(amount, nullptr);
    EXPECT_TRUE(amount->IsNumber);
    EXPECT_DOUBLE_EQ(amount->Value.toDouble(), 1.25);
    EXPECT_EQ(amount->Alignment, "right");
    const SheetCell *date = sheet.At(2, 13);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->Value, "2026-01-01");
    EXPECT_EQ(date->Alignment, "center");
    // Guest A007's amount is blank when zero: no cell.
    EXPECT_EQ(sheet.At(8, 4)->Value, "Guest A007");
    EXPECT_EQ(sheet.At(8, 10), nullptr);

    // The group footer after its group, with its sum as a number; the summary last.
    const int footer = RowOf(sheet, "Total");
    EXPECT_EQ(footer, 2 + GuestsPerGroup);
    ASSERT_NE(sheet.At(footer, 10), nullptr);
    EXPECT_TRUE(sheet.At(footer, 10)->IsNumber);
    EXPECT_DOUBLE_EQ(sheet.At(footer, 10)->Value.toDouble(), GroupSum("A"));
    EXPECT_EQ(RowOf(sheet, "Grand total"), bands);

    // Closer column boundaries give more columns.
    const Sheet narrow = Export(QStringLiteral("ExcelFile"), 5000);
    EXPECT_GT(narrow.Columns, sheet.Columns);
    ASSERT_NE(narrow.At(2, 9), nullptr);
    EXPECT_EQ(narrow.At(2, 9)->Value, "Guest A001");
    EXPECT_EQ(narrow.MergedCells, 0);
}

TEST_F(SheetExportTest, TextSwitchedOffExportsNoObjects)
{
    report->XlsSettings.ExportText = false;
    const Sheet sheet = Export(QStringLiteral("xls"));
    EXPECT_TRUE(sheet.Cells.isEmpty());
}

TEST_F(SheetExportTest, DataDevicesWriteAHeaderRowAndOneTypedRowPerRecord)
{
    for (const QString &device : {QStringLiteral("XLSData"), QStringLiteral("XlsxData")}) {
        SCOPED_TRACE(device.toStdString());
        data.First();
        const Sheet sheet = Export(device);
        EXPECT_EQ(sheet.Rows, 1 + 2 * GuestsPerGroup);
        EXPECT_EQ(sheet.Columns, 4);
        const QStringList names = {"Grp", "Guest", "Amount", "Booked"};
        for (int c = 1; c <= names.size(); ++c) {
            ASSERT_NE(sheet.At(1, c), nullptr);
            EXPECT_EQ(sheet.At(1, c)->Value, names[c - 1]);
        }
        // Record B002 is row 1 + 60 + 2.
        const int row = 1 + GuestsPerGroup + 2;
        EXPECT_EQ(sheet.At(row, 1)->Value, "B");
        EXPECT_FALSE(sheet.At(row, 1)->IsNumber);
        EXPECT_EQ(sheet.At(row, 2)->Value, "Guest B002");
        EXPECT_TRUE(sheet.At(row, 3)->IsNumber);
        EXPECT_DOUBLE_EQ(sheet.At(row, 3)->Value.toDouble(), Amount("B", 2));
        EXPECT_TRUE(sheet.At(row, 4)->IsNumber);
        EXPECT_DOUBLE_EQ(sheet.At(row, 4)->Value.toDouble(), EncodeDate(2026, 1, 2).Value());
        EXPECT_EQ(sheet.At(row, 4)->NumberFormat, "yyyy-mm-dd");
        // Zero is a value here, not blank.
        EXPECT_DOUBLE_EQ(sheet.At(1 + 7, 3)->Value.toDouble(), 0);
        EXPECT_TRUE(data.Eof());
    }
}

TEST_F(SheetExportTest, OpensTheFileWhenAsked)
{
    // The desktop's opener is a fake that writes down what it was given.
    const QString log = dir.filePath(QStringLiteral("opened.log"));
    const QString opener = dir.writeFile(QStringLiteral("bin/xdg-open"),
                                         "#!/bin/sh\necho \"$1\" > \"" + QFile::encodeName(log) + ".part\"\nmv \""
                                             + QFile::encodeName(log) + ".part\" \"" + QFile::encodeName(log) + "\"\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedEnv path("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
    Export(QStringLiteral("XLSData"));
    EXPECT_FALSE(QFile::exists(log));

    report->XlsSettings.OpenFile = true;
    Export(QStringLiteral("XLSData"));
    // The opener runs on its own; wait for its note (not a measure of speed).
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(log) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile opened(log);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll().trimmed(), QFile::encodeName(report->TextFileName()));
}

// The sheets are in the XML spreadsheet format: whatever name is asked for, the file is written
// under ".xlsx", and the producer (or the print dialog's closing handler) names that file.
TEST_F(SheetExportTest, ASheetIsAlwaysWrittenUnderAnXlsxName)
{
    const struct
    {
        const char *asked;
        const char *written;
    } names[] = {{"a.xls", "a.xlsx"}, {"b.XLS", "b.xlsx"}, {"c.xlsx", "c.xlsx"}, {"d.XLSX", "d.XLSX"},
                 {"e", "e.xlsx"},     {"f.csv", "f.csv.xlsx"}};
    for (const QString &device : {QStringLiteral("XLSReport"), QStringLiteral("XLSData"), QStringLiteral("XlsxData")})
        for (const auto &n : names) {
            SCOPED_TRACE((device + u' ' + QString::fromLatin1(n.asked)).toStdString());
            const QString asked = dir.filePath(QString::fromLatin1(n.asked));
            const QString written = dir.filePath(QString::fromLatin1(n.written));
            EXPECT_EQ(TppDevices::SheetFileName(asked), written);
            report->SetDeviceType(device);
            report->SetTextFileName(asked);
            report->Print();
            EXPECT_TRUE(QFile::exists(written));
            if (asked != written) {
                EXPECT_FALSE(QFile::exists(asked));
            }
            EXPECT_EQ(report->TextFileName(), written);
            QFile::remove(written);
            data.First();
        }
    EXPECT_EQ(TppDevices::SheetFileName(QString()), QString());
    EXPECT_EQ(TppDevices::SheetFileName(QStringLiteral("x.pdf.xls")), QStringLiteral("x.pdf.xlsx"));

    // Chosen in the print dialog: the closing handler already sees the name written.
    auto dialog = std::make_unique<ScriptedDialog>();
    ScriptedDialog *scripted = dialog.get();
    TppCustomPrintDialog::Install(std::move(dialog));
    scripted->Answer.DeviceType = QStringLiteral("ExcelFile");
    scripted->Answer.TextFileName = dir.filePath(QStringLiteral("chosen.xls"));
    QString seen;
    report->OnPrintDialogClose = [&](TObject *) { seen = report->PrintDialog()->TextFileName; };
    report->SetAllowPrintToFile(true);
    report->SetShowPrintDialog(true);
    report->Print();
    TppCustomPrintDialog::Install(nullptr);
    EXPECT_EQ(seen, dir.filePath(QStringLiteral("chosen.xlsx")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("chosen.xlsx"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chosen.xls"))));
}

TEST_F(SheetExportTest, AFileThatCannotBeWrittenRaisesAndLeavesNothing)
{
    const QString file = dir.filePath(QStringLiteral("missing/folder/out.xlsx"));
    report->SetDeviceType(QStringLiteral("XLSData"));
    report->SetTextFileName(file);
    EXPECT_THROW(report->Print(), EReportError);
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
