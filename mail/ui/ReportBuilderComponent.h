#pragma once

#include "mail/report/Producer.h"

#include "platform/core/ModalResult.h"
#include "platform/core/Object.h"

#include <QString>
#include <QStringList>

// The values a program that mails reports gives the report glue: where export files go, who
// sends, and what the mail says. One process-wide object, set by the program that hosts the
// report code (none of this suite's programs does, so mailing a report raises "Needed global
// object not assigned!"). Main thread only, unguarded.
class TReportMailSettings : public TObject
{
    ORVANTA_CLASS(TReportMailSettings)
public:
    // The file a report is exported to and mailed from. Setting it creates its folder (with
    // missing parents); a folder that cannot be created is left for the caller to notice.
    QString ExportFileName() const { return m_exportFileName; }
    void SetExportFileName(const QString &AFileName);

    // When not empty, mailing a report shows this text and does nothing else.
    QString NoMailMessage;
    // The folder and the extension (".pdf", ".xlsx") of the export files of ordinary reports.
    QString ExportFolder;
    QString ExportExtension;
    // Handed to the mail road.
    QString SenderName;
    QString SenderAddress;
    QString Recipient;
    QString Body;
    QString Subject;

    // The process-wide object (null when none is assigned).
    static TReportMailSettings *Instance();
    // Assigns the object (owned from now on; null frees the current one).
    static void SetInstance(TReportMailSettings *ASettings);

private:
    QString m_exportFileName;
};

// The export file and device chosen last: what the print dialog answered, and the default
// name of the next spreadsheet export. One process-wide object (GetFileInfo), created on first
// use and freed at the unit's end. Main thread only, unguarded.
class TFileInfo : public TObject
{
    ORVANTA_CLASS(TFileInfo)
public:
    // Keeps AFileName as the folder of export files when it is not empty and exists (else no
    // folder); allows printing to a file; empties the file name; device "XLSReport"; print
    // dialog on.
    void Init(const QString &AFileName);

    QString InitFileName() const { return FInitFileName; }
    bool AllowPrintToFile() const { return fAllowPrintToFile; }
    void SetAllowPrintToFile(bool AValue) { fAllowPrintToFile = AValue; }
    bool ShowPrintDialog() const { return fShowPrintDialog; }

    // Writing "PDFFile" stores "pdf" and "ExcelFile" stores "xls"; anything else as it is.
    QString DeviceType() const { return fDeviceType; }
    void SetDeviceType(const QString &AValue);

    // mrOk or mrCancel: how the last print dialog closed.
    TModalResult ModalResult() const { return fmr; }
    void SetModalResult(TModalResult AValue) { fmr = AValue; }

    // The export file. Reading it for a spreadsheet device ("ExcelFile", "xls", "XLSReport")
    // while none is set makes the default: the kept folder, then the settings object's subject
    // with every character a file name may not hold replaced by "_", then ".xlsx"; or
    // "Report.xlsx" without a settings object or with a blank subject. The name's folder is
    // then created with its missing parents; when it cannot be, the name becomes
    // "Report.xlsx". The default ends in ".xlsx" since the sheet is written in the XML
    // spreadsheet format whatever the device is called; for the same reason a name set for
    // a spreadsheet device reads back with ".xlsx" (".xls" becomes ".xlsx").
    QString TextFileName();
    void SetTextFileName(const QString &AValue) { fTextFileName = AValue; }

    // AName with the characters a file name may not hold replaced by "_": the control
    // characters and \ / : * ? " < > | (export files are mailed and opened on other systems
    // too, so the strictest rule applies).
    static QString ValidFileName(const QString &AName);

private:
    QString FInitFileName;
    bool fAllowPrintToFile = false;
    QString fTextFileName;
    QString fDeviceType;
    bool fShowPrintDialog = false;
    TModalResult fmr = mrNone;
};

// The process-wide file info, created on first use.
TFileInfo *GetFileInfo();
// Whether it exists yet (it is created by GetFileInfo and by a closing print dialog).
bool FileInfoAssigned();

// Saving, exporting and mailing a report from its preview. Class methods only; main thread.
// Files are opened with the desktop (TSystemCL::QZExecuteFile, the name in double quotes,
// maximised), messages shown centred over the main form (TDialog::MessageDLGCenter).
class TReportBuilderComponent : public TObject
{
    ORVANTA_CLASS(TReportBuilderComponent)
public:
    // The column spacing of spreadsheet exports (layout units) at start and after every
    // Save2File.
    static constexpr int DefaultExcelColSpacing = 11000;

    // Mails the report. Raises "TReportBuilderComponent.Email: Needed global object not
    // assigned!" without the report-mail settings object; nothing without a producer. The
    // producer is reset; a bill (a producer owned by a "TBillReportComponent") keeps its
    // print-dialog setting, any other report is mailed with the dialog on. The report's e-mail
    // subject and recipients go to the settings object (without a subject its recipient is
    // emptied). A no-mail message is shown and ends it. The export file: a bill's own file
    // name; else the export folder, the report's name (the trimmed subject, else the
    // producer's name, with the characters a file name may not hold replaced), the user's
    // number and the export extension. When its folder exists the export's e-mail action
    // exports and mails it (TppEmailAction); else "Not able to email report. Directory does
    // not exists or no access: " and the folder are shown. The export file is deleted
    // afterwards (the mail road has its own copy by then).
    static void Email(TppProducer *ppProducer);
    // Exports the report to a laid-out sheet and opens it: the file info's device becomes
    // "XLSReport", then Save2File. Raises "TReportBuilderComponent.Excel: Needed global object
    // not assigned!" while there is no file info.
    static void Excel(TppProducer *ppProducer);
    // Exports the report's data ("XlsxData") to a new temporary ".xlsx" file (an existing one
    // of that name deleted, errors ignored) and opens it when it exists afterwards.
    static void ExcelData(TppProducer *ppProducer);
    // Exports the report to a sheet and opens it. Raises "TReportBuilderComponent.Save2File:
    // Needed global object not assigned!" while there is no file info. The producer takes
    // the file info's print-to-file permission and device. With the print dialog: the file
    // is the file info's TextFileName; a print error shows "Error creating Report. The
    // selected file is probably already open!" CR LF "Please try again with a new file name."
    // and the file is opened all the same; Cancel opens nothing. Without it: "XLSReport" (data
    // only, "XLSData", for the reports "ppReportGWOCourses" and "ppReportGWODelegate"), the
    // report printed to a temporary file that is then copied to TextFileName, else to its bare
    // name in the current folder, else opened itself. Afterwards the column spacing is the
    // default again and the file info's TextFileName is empty.
    static void Save2File(TppProducer *ppProducer);
    // For a producer's OnPrintDialogClose: when the report (Sender) had a print dialog, the
    // file info takes over its modal result, device (mapped) and file name. Creates the file
    // info.
    static void OnPrintDialogClose(TObject *Sender);
    // The column spacing of the next Save2File only.
    static void SetExcelColSpacing(int AExcelColSpacing);
    static int ExcelColSpacing();

    // The resource text of a print error while saving with the dialog.
    static QString CreateReportErrorText();
};

namespace ReportBuilderComponent {
// Start: no settings object and no file info, the default column spacing. End: frees both.
class TUnitController
{
public:
    static void Initialization();
    static void Finalization();
};
} // namespace ReportBuilderComponent
