/*
 * Tests how the file info works out the name of an export file from the device type, the folder
 * given to Init and the mail subject, and what this does on disk. The cases set state through
 * Init, SetDeviceType and SetTextFileName and read it back through TextFileName, which makes up a
 * default when no name is set and the device is a spreadsheet one. Names are built under the
 * fixture's temporary folder Dir. The last two tests cover the unit's start state and the mail
 * settings' export name.
 */
#include "tests/mail/ui/ReportGlueFixture.h"

#include "tests/support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using FileInfoTest = ReportGlueTest;

TEST_F(FileInfoTest, DeviceTypeMapsTheDialogsFileDevices)
{
    // The match is exact and minds case: "pdffile" is not "PDFFile" and comes back as written.
    const struct
    {
        const char *written;
        const char *read;
    } cases[] = {{"PDFFile", "pdf"}, {"ExcelFile", "xls"}, {"XLSReport", "XLSReport"}, {"XLSData", "XLSData"},
                 {"pdffile", "pdffile"}};
    for (const auto &c : cases) {
        GetFileInfo()->SetDeviceType(c.written);
        EXPECT_EQ(GetFileInfo()->DeviceType(), c.read) << c.written;
    }
}

TEST_F(FileInfoTest, TheDefaultNameComesFromTheKeptFolderAndTheSubject)
{
    const QString folder = Dir.filePath("exports");
    QDir().mkpath(folder);
    const struct
    {
        bool keepFolder;
        bool settings;
        const char *subject;
        QString expected;
    } cases[] = {
        {false, false, "", "Report.xlsx"},
        {false, true, "Q1: sales/EU", "Q1_ sales_EU.xlsx"},
        {true, false, "", folder + "/Report.xlsx"},
        {true, true, "Q1: sales/EU", folder + "/Q1_ sales_EU.xlsx"},
        {true, true, "   ", folder + "/Report.xlsx"},
        {true, true, "a\\b*c?d\"e<f>g|h\ti", folder + "/a_b_c_d_e_f_g_h_i.xlsx"},
    };
    // Row 3 expects the plain default right after row 2 has set a subject, so each row must start
    // from cleared settings. In row 2 the colon and the slash each become "_" and the space stays:
    // "Q1: sales/EU" gives "Q1_ sales_EU". A subject of blanks counts as none.
    for (const auto &c : cases) {
        Clear();
        GetFileInfo()->Init(c.keepFolder ? folder : QString());
        if (c.settings)
            Settings().Subject = c.subject;
        EXPECT_EQ(GetFileInfo()->TextFileName(), c.expected) << c.subject;
    }
}

TEST_F(FileInfoTest, TheDefaultIsMadeOnlyForTheSpreadsheetDevices)
{
    GetFileInfo()->Init(Dir.path());
    for (const char *device : {"ExcelFile", "xls", "XLSReport"}) {
        // Emptied on each turn, so that the name read back can only be the default made for this
        // device.
        GetFileInfo()->SetTextFileName(QString());
        GetFileInfo()->SetDeviceType(device);
        EXPECT_EQ(GetFileInfo()->TextFileName(), Dir.filePath("Report.xlsx")) << device;
    }
    // XLSData gets no default, although a name set for it is still turned into ".xlsx", as the
    // next test shows.
    for (const char *device : {"PDFFile", "XLSData", "XlsxData"}) {
        GetFileInfo()->SetTextFileName(QString());
        GetFileInfo()->SetDeviceType(device);
        EXPECT_EQ(GetFileInfo()->TextFileName(), QString()) << device;
    }
}

// A sheet is written in the XML spreadsheet format: a name set for a spreadsheet device reads
// back with ".xlsx"; the PDF file keeps its name.
TEST_F(FileInfoTest, ASheetsNameReadsBackWithXlsx)
{
    // The old extension is replaced whatever its case, and "list.xlsx" does not gain a second one.
    const struct
    {
        const char *device;
        const char *set;
        const char *read;
    } cases[] = {{"ExcelFile", "list.xls", "list.xlsx"}, {"xls", "list.XLS", "list.xlsx"},
                 {"XLSReport", "list.xls", "list.xlsx"}, {"XLSData", "list.xls", "list.xlsx"},
                 {"XLSReport", "list.xlsx", "list.xlsx"}, {"PDFFile", "list.xls", "list.xls"},
                 {"PDFFile", "list.pdf", "list.pdf"}};
    for (const auto &c : cases) {
        GetFileInfo()->SetDeviceType(c.device);
        GetFileInfo()->SetTextFileName(Dir.filePath(c.set));
        EXPECT_EQ(GetFileInfo()->TextFileName(), Dir.filePath(c.read)) << c.device << ' ' << c.set;
    }
}

TEST_F(FileInfoTest, TheFolderOfTheNameIsCreated)
{
    const QString name = Dir.filePath("a/b/c/list.xlsx");
    GetFileInfo()->SetTextFileName(name);
    EXPECT_EQ(GetFileInfo()->TextFileName(), name);
    EXPECT_TRUE(QFileInfo(Dir.filePath("a/b/c")).isDir());
}

TEST_F(FileInfoTest, AFolderThatCannotBeCreatedGivesTheBareDefault)
{
    const QString folder = Dir.filePath("kept");
    QDir().mkpath(folder);
    GetFileInfo()->Init(folder);
    // The kept folder is replaced by a file after Init: it cannot be created again.
    QDir(folder).removeRecursively();
    Dir.writeFile("kept", "not a folder");
    EXPECT_EQ(GetFileInfo()->TextFileName(), "Report.xlsx");
}

TEST_F(FileInfoTest, InitKeepsOnlyAFolderThatExists)
{
    // Set first to show that Init drops an earlier name: the default is read back below.
    GetFileInfo()->SetTextFileName("old.xlsx");
    GetFileInfo()->Init(Dir.filePath("missing"));
    EXPECT_EQ(GetFileInfo()->InitFileName(), QString());
    EXPECT_EQ(GetFileInfo()->DeviceType(), "XLSReport");
    EXPECT_TRUE(GetFileInfo()->AllowPrintToFile());
    EXPECT_TRUE(GetFileInfo()->ShowPrintDialog());
    EXPECT_EQ(GetFileInfo()->TextFileName(), "Report.xlsx");
    GetFileInfo()->Init(Dir.path());
    EXPECT_EQ(GetFileInfo()->InitFileName(), Dir.path());
}

TEST_F(FileInfoTest, TheUnitStartsWithoutFileInfoOrSettings)
{
    GetFileInfo();
    Settings();
    // Moved away from 11000, so that the last check proves a reset.
    TReportBuilderComponent::SetExcelColSpacing(5000);
    ReportBuilderComponent::TUnitController::Initialization();
    EXPECT_FALSE(FileInfoAssigned());
    EXPECT_EQ(TReportMailSettings::Instance(), nullptr);
    EXPECT_EQ(TReportBuilderComponent::ExcelColSpacing(), 11000);
}

TEST_F(FileInfoTest, SettingTheExportFileNameCreatesItsFolder)
{
    const QString name = Dir.filePath("mail/out/report7.pdf");
    Settings().SetExportFileName(name);
    EXPECT_EQ(Settings().ExportFileName(), name);
    EXPECT_TRUE(QFileInfo(Dir.filePath("mail/out")).isDir());
    // Only the folder is made; setting the name does not create the file.
    EXPECT_FALSE(QFileInfo::exists(name));
}

} // namespace
