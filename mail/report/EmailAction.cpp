/*
 * Mails a report as a file: Execute picks the export device from the file's extension, may ask the
 * print dialog, prints the producer into the file and passes the message with that file to the
 * installed road. The extension, the road and a busy producer are checked before the dialog or the
 * export starts. The road sits in one process-wide slot without a lock.
 */
#include "mail/report/EmailAction.h"

#include <QFileInfo>

namespace {

TppEmailAction::TMailRoad &InstalledRoad()
{
    static TppEmailAction::TMailRoad road;
    return road;
}

} // namespace

void TppEmailAction::SetMailRoad(TMailRoad ARoad)
{
    InstalledRoad() = std::move(ARoad);
}

bool TppEmailAction::HasMailRoad()
{
    return static_cast<bool>(InstalledRoad());
}

QString TppEmailAction::DeviceForFile(const QString &AFileName)
{
    // suffix() takes what follows the last dot: "Bill.2.PDF" gives "pdf", and a name without a dot
    // gives "" and so no device.
    const QString extension = QFileInfo(AFileName).suffix().toLower();
    if (extension == QLatin1String("pdf"))
        return TppDevices::PDFFile;
    if (extension == QLatin1String("xls") || extension == QLatin1String("xlsx"))
        return TppDevices::XLSReport;
    return QString();
}

bool TppEmailAction::Execute(TppProducer &AProducer, const QString &AExportFile, TppMailMessage AMessage,
                             bool AShowPrintDialog, QString &AErrorMsg)
{
    const QString device = DeviceForFile(AExportFile);
    if (device.isEmpty())
        throw EReportError(QStringLiteral("A report cannot be mailed as the file '%1': only PDF files (.pdf) and "
                                          "sheets (.xls, .xlsx) can be")
                               .arg(AExportFile));
    // A sheet is written, and mailed, under its ".xlsx" name.
    const QString exportFile = TppDevices::IsSheet(device) ? TppDevices::SheetFileName(AExportFile) : AExportFile;
    if (!HasMailRoad())
        throw EReportError(QStringLiteral("Reports cannot be mailed: no mail road is installed"));
    if (AProducer.PublisherBusy())
        throw EReportError(QStringLiteral("A report cannot be mailed while it prints"));

    if (AShowPrintDialog) {
        TppCustomPrintDialog *dialog = TppCustomPrintDialog::Installed();
        if (!dialog)
            throw EReportError(QStringLiteral("No print dialog is installed"));
        const QString fileDevice = device == TppDevices::PDFFile ? device : QStringLiteral("ExcelFile");
        TppPrintDialogResult choice;
        choice.DeviceType = fileDevice;
        choice.TextFileName = exportFile;
        choice.FileDevices = {fileDevice};
        const bool allowed = AProducer.AllowPrintToFile();
        AProducer.SetAllowPrintToFile(true);
        // Only the yes or no counts here: the export below keeps the device and file name worked
        // out above.
        const bool accepted = dialog->Execute(AProducer, choice);
        AProducer.SetAllowPrintToFile(allowed);
        if (!accepted)
            return false;
    }

    // The member initialisers read the producer's settings when the object is built, and the
    // destructor writes them back on each way out, a cancelled print or an exception included. The
    // road still runs before they are back.
    struct TRestore
    {
        TppProducer &producer;
        QString device = producer.DeviceType();
        QString fileName = producer.TextFileName();
        bool showPrintDialog = producer.ShowPrintDialog();
        ~TRestore()
        {
            producer.SetDeviceType(device);
            producer.SetTextFileName(fileName);
            producer.SetShowPrintDialog(showPrintDialog);
        }
    } restore{AProducer};
    AProducer.SetDeviceType(device);
    AProducer.SetTextFileName(exportFile);
    // With this switch on, Print would open the dialog itself and ask the user again.
    AProducer.SetShowPrintDialog(false);
    AProducer.Print();
    // Print returns no result, so a cancelled export shows only in this flag.
    if (AProducer.Cancelled())
        return false;

    // AMessage is this call's own copy; an attachment the caller had set is replaced.
    AMessage.AttachmentFileNames = exportFile;
    AErrorMsg.clear();
    return InstalledRoad()(AErrorMsg, AMessage);
}
