/*
 * Turns a report producer's output into a file and passes that on: Email hands it to the mail
 * action, while Excel, ExcelData and Save2File open it for the user. The choices travel through
 * two process-wide objects: the mail settings, which must be installed before Email is called, and
 * the file info, which OnPrintDialogClose fills from the print dialog and Save2File reads. The
 * column spacing is shared in the same way and lasts for one export. Guard objects in Email and
 * Save2File put changed state back on every way out.
 */
#include "mail/ui/ReportBuilderComponent.h"

#include "mail/report/Report.h"

#include "mail/report/EmailAction.h"

#include "services/LoginSMX.h"
#include "services/SystemCL.h"

#include "business/LoginState.h"

#include "framework/FileCL.h"

#include "platform/core/Exception.h"
#include "platform/core/StrUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// The static lives inside the function, so it exists from the first call on, whatever the order in
// which other statics are set up. It starts out null, and callers replace its content through the
// reference.
std::unique_ptr<TReportMailSettings> &SettingsInstance()
{
    static std::unique_ptr<TReportMailSettings> settings;
    return settings;
}

std::unique_ptr<TFileInfo> &FileInfoInstance()
{
    static std::unique_ptr<TFileInfo> info;
    return info;
}

// Used by the next Save2File, which sets it back to the default afterwards, so a caller has to set
// its own spacing before each export.
int ColSpacing = TReportBuilderComponent::DefaultExcelColSpacing;

// The show command that opens a window maximised.
constexpr int SW_SHOWMAXIMIZED = 3;

const QString DefaultExportName = QStringLiteral("Report.xlsx");

// Creates the folder of a file name with its missing parents; true when it exists afterwards
// (or the name has no folder).
bool ForceFolderOf(const QString &AFileName)
{
    const QString folder = ExtractFilePath(AFileName);
    if (folder.isEmpty())
        return true;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

} // namespace

// Also creates the folder of the file. A failure is not reported here, so a caller that needs the
// folder has to look for it, as Email does.
void TReportMailSettings::SetExportFileName(const QString &AFileName)
{
    m_exportFileName = AFileName;
    ForceFolderOf(AFileName);
}

TReportMailSettings *TReportMailSettings::Instance()
{
    return SettingsInstance().get();
}

// Takes ownership and deletes the settings held before, so pointers fetched earlier through
// Instance() become invalid. Null leaves no settings installed.
void TReportMailSettings::SetInstance(TReportMailSettings *ASettings)
{
    SettingsInstance().reset(ASettings);
}

// The name counts only when it is an existing folder. Anything else, a file's name included,
// leaves the start folder empty, and TextFileName then builds a name without a folder.
void TFileInfo::Init(const QString &AFileName)
{
    FInitFileName = !AFileName.isEmpty() && QFileInfo(AFileName).isDir() ? AFileName : QString();
    fAllowPrintToFile = true;
    fTextFileName.clear();
    fDeviceType = TppDevices::XLSReport;
    fShowPrintDialog = true;
}

// Two long names are shortened, "PDFFile" to "pdf" and "ExcelFile" to "xls"; other values pass
// unchanged, so the TppDevices constants can be given as well.
void TFileInfo::SetDeviceType(const QString &AValue)
{
    if (AValue == QLatin1String("PDFFile"))
        fDeviceType = QStringLiteral("pdf");
    else if (AValue == QLatin1String("ExcelFile"))
        fDeviceType = QStringLiteral("xls");
    else
        fDeviceType = AValue;
}

// More than a getter: a sheet without a name gets one here, which is stored, and the folder is
// created. Once stored, the name no longer follows a change of the mail subject. A subject "Costs
// 1/2" gives "Costs 1_2.xlsx" in the start folder, a blank one "Report.xlsx".
QString TFileInfo::TextFileName()
{
    const bool sheet = fDeviceType == QLatin1String("ExcelFile") || fDeviceType == QLatin1String("xls")
                       || fDeviceType == TppDevices::XLSReport;
    if (sheet && fTextFileName.isEmpty()) {
        const QString folder = FInitFileName.isEmpty() ? QString() : IncludeTrailingPathDelimiter(FInitFileName);
        const TReportMailSettings *settings = TReportMailSettings::Instance();
        if (settings && !settings->Subject.trimmed().isEmpty())
            fTextFileName = folder + ValidFileName(settings->Subject) + QStringLiteral(".xlsx");
        else
            fTextFileName = folder + DefaultExportName;
    }
    // A sheet's file is always named ".xlsx", also when ".xls" was asked for.
    if (TppDevices::IsSheet(fDeviceType))
        fTextFileName = TppDevices::SheetFileName(fTextFileName);
    // If the folder cannot be created, the default name without a folder takes over, which means
    // the current directory.
    if (!fTextFileName.isEmpty() && !ForceFolderOf(fTextFileName))
        fTextFileName = DefaultExportName;
    return fTextFileName;
}

// Replaces character by character, so the length stays the same: "A/B:C" becomes "A_B_C". Path
// separators are replaced too, so this is for a bare name and not for a whole path.
QString TFileInfo::ValidFileName(const QString &AName)
{
    static const QString notAllowed = QStringLiteral("\\/:*?\"<>|");
    QString result = AName;
    for (QChar &c : result)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || notAllowed.contains(c))
            c = u'_';
    return result;
}

// Creates the object on first use, after which FileInfoAssigned() is true. A method that insists
// on an existing object must therefore ask FileInfoAssigned() before calling this.
TFileInfo *GetFileInfo()
{
    std::unique_ptr<TFileInfo> &info = FileInfoInstance();
    if (!info)
        info = std::make_unique<TFileInfo>();
    return info.get();
}

bool FileInfoAssigned()
{
    return static_cast<bool>(FileInfoInstance());
}

namespace {

// Always throws, so the code after a call may rely on the object being there.
void NotAssigned(const char *AMethod)
{
    throw Exception(TReportBuilderComponent::StaticClassName() + QLatin1Char('.') + QLatin1String(AMethod)
                    + QStringLiteral(": Needed global object not assigned!"));
}

void OpenMaximised(const QString &AFileName)
{
    // The quotes keep a path with blanks together as one name.
    TSystemCL::QZExecuteFile(QLatin1Char('"') + AFileName + QLatin1Char('"'), QString(), QString(), SW_SHOWMAXIMIZED,
                             0, true);
}

// The sheet options of an export: texts, shapes, images, rich text, bar codes and other objects
// (no lines, no tables), cells not merged, the file not opened by the export, page height
// ignored.
void SetSheetOptions(TppReport &AReport)
{
    TppXlsSettings &xls = AReport.XlsSettings;
    xls.ExportText = true;
    xls.ExportShapes = true;
    xls.ExportImages = true;
    xls.ExportRichText = true;
    xls.ExportBarCodes = true;
    xls.ExportOther = true;
    xls.ExportLines = false;
    xls.ExportTables = false;
    xls.MergeAdjacentCells = false;
    xls.OpenFile = false;
    xls.IgnorePageHeight = true;
}

// The objects of the detail, group-footer and summary bands left-aligned, the values among
// them without blank-when-zero.
void AlignLeft(TppReport &AReport)
{
    std::vector<TppBand *> bands = {&AReport.Detail(), &AReport.Summary()};
    for (const std::unique_ptr<TppGroup> &group : AReport.Groups())
        bands.push_back(&group->Footer());
    // The values are reached through their concrete types, hence the casts; with the switch off, a
    // zero appears as a value instead of an empty cell. The changes stay in the report's objects,
    // as Save2File does not put them back.
    for (TppBand *band : bands)
        for (const std::unique_ptr<TppPrintable> &object : band->Objects()) {
            object->Alignment = TppAlignment::taLeftJustify;
            if (auto *text = dynamic_cast<TppDBText *>(object.get()))
                text->BlankWhenZero = false;
            else if (auto *variable = dynamic_cast<TppVariable *>(object.get()))
                variable->BlankWhenZero = false;
        }
}

} // namespace

QString TReportBuilderComponent::CreateReportErrorText()
{
    return QStringLiteral("Error creating Report. The selected file is probably already open!\r\n"
                          "Please try again with a new file name.");
}

void TReportBuilderComponent::SetExcelColSpacing(int AExcelColSpacing)
{
    ColSpacing = AExcelColSpacing;
}

int TReportBuilderComponent::ExcelColSpacing()
{
    return ColSpacing;
}

// Carries the dialog's outcome into the file info, where Save2File finds the result and the name
// after printing. Any result but mrOK counts as cancelled. A sender that is no producer, or has no
// dialog, changes no values.
void TReportBuilderComponent::OnPrintDialogClose(TObject *Sender)
{
    TFileInfo *info = GetFileInfo();
    auto *producer = dynamic_cast<TppProducer *>(Sender);
    const TppPrintDialogResult *dialog = producer ? producer->PrintDialog() : nullptr;
    if (!dialog)
        return;
    info->SetModalResult(dialog->ModalResult == TppModalResult::mrOK ? mrOk : mrCancel);
    info->SetDeviceType(dialog->DeviceType);
    info->SetTextFileName(dialog->TextFileName);
}

void TReportBuilderComponent::Email(TppProducer *ppProducer)
{
    TReportMailSettings *settings = TReportMailSettings::Instance();
    if (!settings)
        NotAssigned("Email");
    if (!ppProducer)
        return;

    ppProducer->Reset();
    // A bill follows the producer's own print dialog switch; for any other report the mail action
    // gets true.
    const bool bill = ppProducer->Owner() && ppProducer->Owner()->ClassName() == QLatin1String("TBillReportComponent");
    const bool showPrintDialog = bill ? ppProducer->ShowPrintDialog() : true;

    const TppEmailSettings &email = ppProducer->EmailSettings();
    // A subject on the producer replaces the one in the settings together with the recipients, so
    // "A" and "B" become "A;B". Without one, the settings keep their subject, but the recipient is
    // cleared so that one from an earlier mail is not used again.
    if (!email.Subject.isEmpty()) {
        settings->Subject = email.Subject;
        settings->Recipient = email.Recipients.join(u';');
    } else {
        settings->Recipient.clear();
    }
    // A text here stops the mail: it is shown, and nothing is exported.
    if (!settings->NoMailMessage.isEmpty()) {
        TDialog::MessageDLGCenter(settings->NoMailMessage);
        return;
    }

    const QString reportName =
        settings->Subject.trimmed().isEmpty() ? ppProducer->Name() : settings->Subject.trimmed();
    TppMailMessage message;
    // A sheet is exported, mailed and removed under its ".xlsx" name.
    const auto exportName = [](const QString &AFileName) {
        return TppDevices::IsSheet(TppEmailAction::DeviceForFile(AFileName)) ? TppDevices::SheetFileName(AFileName)
                                                                             : AFileName;
    };
    if (bill) {
        settings->SetExportFileName(exportName(ppProducer->TextFileName()));
        message.MailType = TppMailType::mltBill;
    } else {
        // With the report name "Costs", user number 12 and the extension ".pdf" the file is
        // "Costs12.pdf" in the export folder, so users with different numbers do not overwrite
        // each other's export of the same report.
        settings->SetExportFileName(exportName(IncludeTrailingPathDelimiter(settings->ExportFolder)
                                               + TFileInfo::ValidFileName(reportName)
                                               + QString::number(GetLoginState().UserIDNumber())
                                               + settings->ExportExtension));
        message.MailType = TppMailType::mltReport;
    }
    const QString exportFile = settings->ExportFileName();
    // Works on every way out from here, the early return and exceptions included: the print dialog
    // switch gets back the value it has now, and the exported file is deleted. It must be set up
    // before the mail action runs.
    struct TAfterwards
    {
        TppProducer *producer;
        bool showPrintDialog;
        QString exportFile;
        ~TAfterwards()
        {
            producer->SetShowPrintDialog(showPrintDialog);
            QFile::remove(exportFile);
        }
    } afterwards{ppProducer, ppProducer->ShowPrintDialog(), exportFile};

    // SetExportFileName has tried to create the folder without reporting a failure, so the result
    // is checked here. A name without a folder is refused as well.
    const QString folder = ExtractFilePath(exportFile);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        TDialog::MessageDLGCenter(QStringLiteral("Not able to email report. Directory does not exists or no access: ")
                                  + folder);
        return;
    }
    message.FromName = settings->SenderName;
    message.FromAddress = settings->SenderAddress;
    message.ToAddress = settings->Recipient;
    message.Subject = settings->Subject;
    message.Body = settings->Body;
    message.HotelCustomerNumber = GetLoginSMX()->HotelCustomerNumber();
    message.ShowDialog = true;
    message.SaveItemIn = 1;
    message.TextFormat = TppMailBodyFormat::fmtPlainText;
    QString errorMsg;
    TppEmailAction::Execute(*ppProducer, exportFile, message, showPrintDialog, errorMsg);
    // What the mail road could not do (a desktop mail client that failed, an attachment the
    // mail program's road refused) is shown as the report's other errors are.
    if (!errorMsg.isEmpty())
        TDialog::MessageDLGCenter(errorMsg);
}

void TReportBuilderComponent::Excel(TppProducer *ppProducer)
{
    // Has to come before GetFileInfo(), which would create the missing object and hide that nobody
    // had set it up.
    if (!FileInfoAssigned())
        NotAssigned("Excel");
    GetFileInfo()->SetDeviceType(TppDevices::XLSReport);
    Save2File(ppProducer);
}

void TReportBuilderComponent::ExcelData(TppProducer *ppProducer)
{
    if (!ppProducer)
        return;
    ppProducer->SetDeviceType(TppDevices::XlsxData);
    const QString fileName = TFileCL::GetTmpFileName(QStringLiteral(".xlsx"));
    ppProducer->SetTextFileName(fileName);
    // A file already under this name is removed before printing, so finding one afterwards shows
    // that Print wrote it.
    QFile::remove(fileName);
    ppProducer->Print();
    if (QFileInfo::exists(fileName))
        OpenMaximised(fileName);
}

// Works in one of two ways. With the print dialog, the producer prints straight to the name in the
// file info, and the file is opened if the user confirmed. Without it, the producer prints to a
// temporary file, which is copied to the target and opened. A producer that is not a TppReport is
// printed too, but without the sheet settings.
void TReportBuilderComponent::Save2File(TppProducer *ppProducer)
{
    auto *report = dynamic_cast<TppReport *>(ppProducer);
    if (report) {
        report->XlsSettings.ColSpacing = ColSpacing;
        report->XlsSettings.SingleFile = true;
    }
    if (!FileInfoAssigned())
        NotAssigned("Save2File");
    TFileInfo *info = GetFileInfo();
    // Also runs for a null producer and when printing throws. The spacing and the file name are
    // thus used up by one call, and the next export starts from the default and a newly built
    // name.
    struct TAfterwards
    {
        TFileInfo *info;
        ~TAfterwards()
        {
            ColSpacing = TReportBuilderComponent::DefaultExcelColSpacing;
            info->SetTextFileName(QString());
        }
    } afterwards{info};
    if (!ppProducer)
        return;

    ppProducer->SetAllowPrintToFile(info->AllowPrintToFile());
    ppProducer->SetDeviceType(info->DeviceType());
    const bool dialogShown = ppProducer->ShowPrintDialog();
    QString result;
    if (dialogShown) {
        // "ExcelFile" reaches the file info as "xls": both name the laid-out sheet.
        if (ppProducer->DeviceType() == QLatin1String("ExcelFile") || ppProducer->DeviceType() == QLatin1String("xls"))
            ppProducer->SetDeviceType(TppDevices::XLSReport);
        ppProducer->SetTextFileName(info->TextFileName());
        if (report)
            SetSheetOptions(*report);
        try {
            ppProducer->Print();
        } catch (const Exception &) {
            TDialog::MessageDLGCenter(CreateReportErrorText());
        }
        // Asked again after printing, because OnPrintDialogClose may have stored another name in
        // the meantime.
        result = info->TextFileName();
    } else {
        const QString name = ppProducer->Name();
        // Without the dialog the report's name picks the sheet type, replacing the device type
        // taken from the file info above.
        if (name == QLatin1String("ppReportGWOCourses") || name == QLatin1String("ppReportGWODelegate"))
            ppProducer->SetDeviceType(TppDevices::XLSData);
        else
            ppProducer->SetDeviceType(TppDevices::XLSReport);
        if (report && (name == QLatin1String("ppLSmallBudgetReport")
                       || name == QLatin1String("ppReportBookingStatusLandscape")))
            AlignLeft(*report);
        const QString target = info->TextFileName();
        // Printing goes to a temporary file with the target's extension, so it does not depend on
        // the target being writable; that matters only for the copy.
        const QString temporary = TFileCL::GetTmpFileName(ExtractFileExt(target));
        ppProducer->SetTextFileName(temporary);
        if (report)
            SetSheetOptions(*report);
        try {
            ppProducer->Print();
            // Three places are tried in turn: if "Out/Costs.xlsx" cannot be written, the copy goes
            // to "Costs.xlsx" in the current directory, and if that fails too, the temporary file
            // itself is opened.
            if (TFileCL::FileCopy(temporary, target, true))
                result = target;
            else if (TFileCL::FileCopy(temporary, ExtractFileName(target), true))
                result = ExtractFileName(target);
            else
                result = temporary;
        } catch (const EReportError &) {
            result = temporary;
        }
        // The producer is left with the real target name instead of the temporary one.
        ppProducer->SetTextFileName(target);
    }
    // Without the dialog there is no answer to wait for, and a modal result in the file info would
    // not belong to this export, so it is not looked at.
    if (!dialogShown || info->ModalResult() == mrOk)
        OpenMaximised(result);
}

// Afterwards neither shared object exists: Email raises until SetInstance has been called, Excel
// and Save2File until GetFileInfo() has created the file info.
void ReportBuilderComponent::TUnitController::Initialization()
{
    ColSpacing = TReportBuilderComponent::DefaultExcelColSpacing;
    SettingsInstance().reset();
    FileInfoInstance().reset();
}

// Frees both objects at a defined moment instead of during static destruction. Pointers from
// Instance() and GetFileInfo() are invalid from here on.
void ReportBuilderComponent::TUnitController::Finalization()
{
    SettingsInstance().reset();
    FileInfoInstance().reset();
}
