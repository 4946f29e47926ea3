/*
 * Runs the report component's Excel exports against real files and reads the written sheets back.
 * The fixture joins the report to the component's print-dialog handler, which is how a closing
 * dialog passes its device to the shared file info that the next export uses. Save2File and Excel
 * need that file info, so the tests create it with Init or let a dialog close first. From there
 * the path splits: with the print dialog the sheet goes to the chosen file, without it to a
 * temporary file that is copied to the target. The fake opener records which file was opened in
 * the end.
 */
#include "tests/mail/ui/ReportGlueFixture.h"

#include "tests/mail/report/SheetReader.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"

#include "framework/FileCL.h"

#include <QFile>
#include <QFileInfo>

namespace {

class Save2FileTest : public ReportGlueTest
{
protected:
    // The handler creates the file info if there is none and stores the dialog's result and device
    // in it. Without it the first export would teach the second nothing.
    Save2FileTest() { Fixture.report->OnPrintDialogClose = &TReportBuilderComponent::OnPrintDialogClose; }

    // A dialog that answers "ExcelFile" with a file name.
    void AnswerExcelFile(const QString &AFileName)
    {
        // The handler stores this name as "xls", and the next export turns that into the device
        // "XLSReport".
        PrintDialog->Answer.DeviceType = QStringLiteral("ExcelFile");
        PrintDialog->Answer.TextFileName = AFileName;
    }

    // The number cells of the row that shows the guest.
    static QList<SheetCell> NumbersOfGuest(const Sheet &ASheet, const QString &AGuest)
    {
        // Each row is gone through twice, first to look for the guest and then to collect the
        // numbers, so a number to the left of the name counts too. Rows and columns start at 1,
        // and At may give null for a cell. A blank amount and a guest who is not found both give
        // an empty list.
        QList<SheetCell> numbers;
        for (int row = 1; row <= ASheet.Rows; ++row) {
            bool found = false;
            for (int column = 1; column <= ASheet.Columns; ++column)
                if (const SheetCell *cell = ASheet.At(row, column); cell && cell->Value == AGuest)
                    found = true;
            if (!found)
                continue;
            for (int column = 1; column <= ASheet.Columns; ++column)
                if (const SheetCell *cell = ASheet.At(row, column); cell && cell->IsNumber)
                    numbers << *cell;
        }
        return numbers;
    }

    ReportFixture Fixture;
};

TEST_F(Save2FileTest, WithoutFileInfoItRaisesUntilAPrintDialogHasClosed)
{
    // Neither export may get as far as opening a file, which the check of the opener below
    // confirms.
    EXPECT_EQ(MessageOf([&] { TReportBuilderComponent::Save2File(Fixture.report.get()); }), "TReportBuilderComponent.Save2File: Needed global object not assigned!");
    EXPECT_EQ(MessageOf([&] { TReportBuilderComponent::Excel(Fixture.report.get()); }), "TReportBuilderComponent.Excel: Needed global object not assigned!");
    EXPECT_TRUE(Opener.Opened.isEmpty());

    // A print dialog closes (here: one that was cancelled) and the file info exists.
    PrintDialog->Accept = false;
    Fixture.report->SetShowPrintDialog(true);
    Fixture.report->SetAllowPrintToFile(true);
    Fixture.report->SetDeviceType(TppDevices::PDFFile);
    Fixture.report->Print();
    // Cancelling is enough: the handler runs when the dialog closes, whatever the answer was.
    ASSERT_TRUE(FileInfoAssigned());
    EXPECT_EQ(GetFileInfo()->ModalResult(), mrCancel);

    // This test gives the file info no folder of its own, so the test's folder is made current
    // before the export.
    ScopedCurrentFolder current(Dir.path());
    Fixture.report->SetShowPrintDialog(false);
    // With the print dialog off no answer supplies a device, so it is set by hand.
    GetFileInfo()->SetDeviceType(TppDevices::XLSReport);
    TReportBuilderComponent::Save2File(Fixture.report.get());
    EXPECT_EQ(Opener.OpenedFiles(), QStringList{Dir.filePath("Report.xlsx")});
}

TEST_F(Save2FileTest, WithThePrintDialogTheSheetGoesToTheChosenFileAndIsOpened)
{
    GetFileInfo()->Init(Dir.path());
    const QString chosen = Dir.filePath("chosen.xlsx");
    AnswerExcelFile(chosen);
    Fixture.report->SetShowPrintDialog(true);

    // The first export learns the device from the closing dialog ("xls").
    TReportBuilderComponent::Save2File(Fixture.report.get());
    EXPECT_EQ(PrintDialog->Shown, 1);
    // The dialog is offered the default name in the folder given to Init; the user's choice then
    // replaces it.
    EXPECT_EQ(PrintDialog->Offered.TextFileName, Dir.filePath("Report.xlsx"));
    EXPECT_EQ(GetFileInfo()->DeviceType(), "xls");
    ASSERT_EQ(Opener.OpenedFiles(), QStringList{chosen});
    EXPECT_EQ(Sheet::Read(chosen).At(1, 1)->Value, "Guest list");
    EXPECT_EQ(GetFileInfo()->TextFileName(), Dir.filePath("Report.xlsx")) << "the name is emptied afterwards";

    // The next takes it: "xls" (the dialog's "ExcelFile") prints as "XLSReport".
    QFile::remove(chosen);
    // The file was removed just before, so finding it afterwards proves that this export wrote it
    // anew.
    TReportBuilderComponent::Save2File(Fixture.report.get());
    EXPECT_EQ(PrintDialog->Offered.DeviceType, "XLSReport");
    EXPECT_EQ(Fixture.report->DeviceType(), "XLSReport");
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_EQ(Opener.Opened.size(), 2);

    // Cancel opens nothing.
    PrintDialog->Accept = false;
    TReportBuilderComponent::Save2File(Fixture.report.get());
    // The cancelled dialog counts as shown, so three were shown but two files opened.
    EXPECT_EQ(PrintDialog->Shown, 3);
    EXPECT_EQ(Opener.Opened.size(), 2);
}

TEST_F(Save2FileTest, APrintErrorWithTheDialogIsShownAndTheFileOpenedAllTheSame)
{
    GetFileInfo()->Init(Dir.path());
    // The chosen name is a folder: the sheet cannot be written there.
    const QString chosen = Dir.filePath("taken.xlsx");
    // A folder that bears the file's name makes writing fail.
    QDir().mkpath(chosen);
    AnswerExcelFile(chosen);
    Fixture.report->SetShowPrintDialog(true);
    // The answer is laid ready beforehand, because the message box comes up inside Save2File.
    Dialogs.AnswerMessageBox(mrOk);
    TReportBuilderComponent::Save2File(Fixture.report.get());
    ASSERT_EQ(Dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(Dialogs.MessageBoxes[0].Text, "Error creating Report. The selected file is probably already open!\r\n"
                                            "Please try again with a new file name.");
    // The error does not end the export: the chosen name is still passed to the opener.
    EXPECT_EQ(Opener.OpenedFiles(), QStringList{chosen});
}

TEST_F(Save2FileTest, WithoutTheDialogATemporaryFileIsCopiedToTheTarget)
{
    GetFileInfo()->Init(Dir.path());
    // The subject becomes the name of the file: "Guests" gives Guests.xlsx in the folder of the
    // file info.
    Settings().Subject = QStringLiteral("Guests");
    const QString target = Dir.filePath("Guests.xlsx");
    // The temporary name is not known in advance, so the folder is listed before and after and the
    // names compared.
    const QStringList before = QDir(TFileCL::TempPath()).entryList({QStringLiteral("uis*.xlsx")});
    TReportBuilderComponent::Save2File(Fixture.report.get());
    EXPECT_EQ(PrintDialog->Shown, 0);
    EXPECT_EQ(Fixture.report->DeviceType(), "XLSReport");
    // The report ends up naming the target, although it was printed to the temporary file.
    EXPECT_EQ(Fixture.report->TextFileName(), target);
    ASSERT_EQ(Opener.OpenedFiles(), QStringList{target});
    EXPECT_EQ(Sheet::Read(target).At(1, 1)->Value, "Guest list");
    // The sheet was written to a new temporary "uis" file first (which stays, as other
    // temporary files do; other test programs may be reading theirs, so none is removed here).
    QStringList added = QDir(TFileCL::TempPath()).entryList({QStringLiteral("uis*.xlsx")});
    for (const QString &name : before)
        added.removeAll(name);
    // Other programs may add files of this kind in the meantime, so some new name is asked for and
    // not exactly one.
    EXPECT_FALSE(added.isEmpty());
}

TEST_F(Save2FileTest, TheCopyFallsBackToTheCurrentFolderThenToTheTemporaryFile)
{
    const QString current = Dir.filePath("current");
    QDir().mkpath(current);
    // The current folder differs from the export folder, so the opened path shows which step of
    // the fallback was taken.
    ScopedCurrentFolder inCurrent(current);
    const QString exports = Dir.filePath("exports");
    QDir().mkpath(exports);

    // The target is a folder: the copy goes to its bare name in the current folder.
    QDir().mkpath(exports + "/Guests.xlsx");
    GetFileInfo()->Init(exports);
    Settings().Subject = QStringLiteral("Guests");
    TReportBuilderComponent::Save2File(Fixture.report.get());
    ASSERT_EQ(Opener.OpenedFiles(), QStringList{current + "/Guests.xlsx"});
    EXPECT_EQ(Sheet::Read(current + "/Guests.xlsx").At(1, 1)->Value, "Guest list");

    // The bare name is a folder too: the temporary file itself is opened.
    QFile::remove(current + "/Guests.xlsx");
    QDir().mkpath(current + "/Guests.xlsx");
    TReportBuilderComponent::Save2File(Fixture.report.get());
    ASSERT_EQ(Opener.Opened.size(), 2);
    const QString opened = Opener.OpenedFiles().at(1);
    EXPECT_TRUE(QFileInfo(opened).fileName().startsWith("uis")) << qPrintable(opened);
    EXPECT_EQ(QFileInfo(opened).suffix(), "xlsx");
    EXPECT_EQ(Sheet::Read(opened).At(1, 1)->Value, "Guest list");
    // Here the temporary file's name is known from the opener, so it can be removed without
    // touching those of other programs.
    QFile::remove(opened);
}

TEST_F(Save2FileTest, TheReportsOfOtherProgramsGetTheirOwnExport)
{
    ScopedCurrentFolder current(Dir.path());
    GetFileInfo()->Init(Dir.path());
    const QString target = Dir.filePath("Report.xlsx");

    // Data only: a header row of field names.
    for (const char *name : {"ppReportGWOCourses", "ppReportGWODelegate"}) {
        // The component picks the kind of export by the report's name, so renaming one report is
        // enough to try each case.
        Fixture.report->SetName(name);
        TReportBuilderComponent::Save2File(Fixture.report.get());
        EXPECT_EQ(Fixture.report->DeviceType(), "XLSData") << name;
        EXPECT_EQ(Sheet::Read(target).At(1, 1)->Value, "Grp") << name;
        // Puts the data back on its first row, so the next export starts from there.
        Fixture.data.First();
    }

    // Laid out with the values left-aligned and zero shown: guest A007's amount is 0.
    Fixture.report->SetName("ppLSmallBudgetReport");
    TReportBuilderComponent::Save2File(Fixture.report.get());
    EXPECT_EQ(Fixture.report->DeviceType(), "XLSReport");
    QList<SheetCell> numbers = NumbersOfGuest(Sheet::Read(target), ReportFixture::GuestName("A", 7));
    // A single number cell in the row means that the zero was written as a value and not left
    // blank.
    ASSERT_EQ(numbers.size(), 1) << "the zero amount is shown";
    EXPECT_EQ(numbers[0].Value, "0");
    EXPECT_EQ(numbers[0].Alignment, "left");

    // An ordinary report keeps its alignment and blank zero.
    ReportFixture ordinary;
    // A fresh report without a special name, exported to the same target, so it replaces the sheet
    // read above.
    ordinary.report->SetShowPrintDialog(false);
    TReportBuilderComponent::Save2File(ordinary.report.get());
    EXPECT_TRUE(NumbersOfGuest(Sheet::Read(target), ReportFixture::GuestName("A", 7)).isEmpty());
    // The empty list for A007 could also mean that no guest was found. A008, whose amount is not
    // zero, shows that the search works on this sheet and that the alignment is kept.
    numbers = NumbersOfGuest(Sheet::Read(target), ReportFixture::GuestName("A", 8));
    ASSERT_EQ(numbers.size(), 1);
    EXPECT_EQ(numbers[0].Alignment, "right");
}

TEST_F(Save2FileTest, TheColumnSpacingHoldsForOneExport)
{
    ScopedCurrentFolder current(Dir.path());
    GetFileInfo()->Init(Dir.path());
    const QString target = Dir.filePath("Report.xlsx");
    // The usual spacing, to which the value must return after one export.
    EXPECT_EQ(TReportBuilderComponent::ExcelColSpacing(), 11000);

    // The spacing belongs to the component class and not to a report. Save2File hands it to the
    // report's settings and then puts 11000 back, so it does not carry over to later exports.
    TReportBuilderComponent::SetExcelColSpacing(5000);
    TReportBuilderComponent::Save2File(Fixture.report.get());
    EXPECT_EQ(Fixture.report->XlsSettings.ColSpacing, 5000);
    // The count is kept now, because the second export overwrites the same file.
    const int narrowColumns = Sheet::Read(target).Columns;
    EXPECT_EQ(TReportBuilderComponent::ExcelColSpacing(), 11000);
    EXPECT_EQ(GetFileInfo()->TextFileName(), target) << "emptied, so made anew";

    TReportBuilderComponent::Save2File(Fixture.report.get());
    EXPECT_EQ(Fixture.report->XlsSettings.ColSpacing, 11000);
    // A smaller spacing splits the same layout into more columns, so the sheet made with 5000 has
    // more of them than the one made with 11000.
    EXPECT_GT(narrowColumns, Sheet::Read(target).Columns);
}

TEST_F(Save2FileTest, ExcelExportsALaidOutSheet)
{
    ScopedCurrentFolder current(Dir.path());
    GetFileInfo()->Init(Dir.path());
    // Another device is set first, to show that Excel replaces it with the laid-out sheet.
    GetFileInfo()->SetDeviceType("XLSData");
    TReportBuilderComponent::Excel(Fixture.report.get());
    EXPECT_EQ(GetFileInfo()->DeviceType(), "XLSReport");
    ASSERT_EQ(Opener.OpenedFiles(), QStringList{Dir.filePath("Report.xlsx")});
    EXPECT_EQ(Sheet::Read(Dir.filePath("Report.xlsx")).At(1, 1)->Value, "Guest list");
}

TEST_F(Save2FileTest, ExcelDataWritesATemporarySheetOfTheData)
{
    // Called without preparing the file info, which Save2File and Excel could not do without.
    TReportBuilderComponent::ExcelData(Fixture.report.get());
    EXPECT_EQ(Fixture.report->DeviceType(), "XlsxData");
    // The temporary name is made during the export, so it is read back from the report.
    const QString written = Fixture.report->TextFileName();
    EXPECT_TRUE(QFileInfo(written).fileName().startsWith("uis"));
    EXPECT_TRUE(written.endsWith(".xlsx"));
    ASSERT_EQ(Opener.OpenedFiles(), QStringList{written});
    EXPECT_EQ(Sheet::Read(written).At(1, 1)->Value, "Grp");
    // The export leaves its temporary file behind, so the test removes it once it has been read.
    QFile::remove(written);
}

} // namespace
