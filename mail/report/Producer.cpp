/*
 * Turns a producer's device and file settings into one print run. Print brings the device name to
 * its canonical form, sends the screen device to a previewer, and otherwise marks the producer
 * busy, lets the print dialog replace device, printer and file, and ends in PrintToDevice. The
 * dialog and the previewer factory sit in process-wide slots that must be filled before a print
 * that needs them, or it raises EReportError.
 */
#include "mail/report/Producer.h"

#include <QHash>

// Several spellings lead to one device, so compare devices only after this step: "PDF" and
// "pdffile" both give PDFFile. An unknown name gives an empty string, which callers test for.
QString TppDevices::Canonical(const QString &deviceType)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("printer"), Printer},     {QStringLiteral("screen"), Screen},
        {QStringLiteral("pdffile"), PDFFile},     {QStringLiteral("pdf"), PDFFile},
        {QStringLiteral("xlsreport"), XLSReport}, {QStringLiteral("excelfile"), XLSReport},
        {QStringLiteral("xls"), XLSReport},       {QStringLiteral("xlsdata"), XLSData},
        {QStringLiteral("xlsxdata"), XlsxData},
    };
    return names.value(deviceType.toLower());
}

bool TppDevices::IsSheet(const QString &deviceType)
{
    const QString device = Canonical(deviceType);
    return device == XLSReport || device == XLSData || device == XlsxData;
}

QString TppDevices::SheetFileName(const QString &fileName)
{
    // An empty name stays empty instead of becoming a bare ".xlsx".
    if (fileName.isEmpty() || fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return fileName;
    // The four characters of ".xls" are cut first: "Bill.XLS" becomes "Bill.xlsx", while "Bill.v2"
    // keeps its ending and becomes "Bill.v2.xlsx".
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return fileName.chopped(4) + QStringLiteral(".xlsx");
    return fileName + QStringLiteral(".xlsx");
}

namespace {

std::unique_ptr<TppCustomPrintDialog> &InstalledDialog()
{
    static std::unique_ptr<TppCustomPrintDialog> dialog;
    return dialog;
}

TppFormRegistry::TPreviewerFactory &PreviewerFactory()
{
    static TppFormRegistry::TPreviewerFactory factory;
    return factory;
}

} // namespace

TppCustomPrintDialog *TppCustomPrintDialog::Installed()
{
    return InstalledDialog().get();
}

void TppCustomPrintDialog::Install(std::unique_ptr<TppCustomPrintDialog> dialog)
{
    // The slot owns the dialog: installing destroys the earlier one, so a pointer from Installed()
    // must not be kept across this call. Null leaves none installed.
    InstalledDialog() = std::move(dialog);
}

void TppFormRegistry::RegisterPreviewer(TPreviewerFactory factory)
{
    PreviewerFactory() = std::move(factory);
}

void TppFormRegistry::UnRegisterPreviewer()
{
    PreviewerFactory() = nullptr;
}

bool TppFormRegistry::HasPreviewer()
{
    return static_cast<bool>(PreviewerFactory());
}

TppCustomPreviewer *TppFormRegistry::CreatePreviewer()
{
    if (!HasPreviewer())
        throw EReportError(QStringLiteral("No previewer is registered"));
    return PreviewerFactory()();
}

TppProducer::TppProducer(TComponent *owner) : TComponent(owner) {}

void TppProducer::Reset()
{
    m_hasDialog = false;
    m_dialog = TppPrintDialogResult();
}

void TppProducer::Print()
{
    // A handler that calls Print again during a run gets a silent return, not a nested print.
    if (m_busy)
        return;
    QString device = TppDevices::Canonical(m_deviceType);
    if (device.isEmpty())
        throw EReportError(QStringLiteral("Unknown report device '%1'").arg(m_deviceType));
    // The preview branches off before the busy flag is set, so it fires no OnPrintStateChange
    // here.
    if (device == TppDevices::Screen) {
        ShowPreview();
        return;
    }
    m_busy = true;
    m_cancelled = false;
    // Ends the busy state on each way out, after a declined dialog or an exception too. The flag
    // falls before the handler runs, so the handler sees an idle producer.
    struct TBusy
    {
        TppProducer &producer;
        ~TBusy()
        {
            producer.m_busy = false;
            if (producer.OnPrintStateChange)
                producer.OnPrintStateChange(&producer);
        }
    } busy{*this};
    // The same event marks start and end; the handler tells them apart by the busy state, which is
    // already on here.
    if (OnPrintStateChange)
        OnPrintStateChange(this);

    QString printerName = m_printerName;
    QString fileName = m_textFileName;
    if (m_showPrintDialog) {
        TppCustomPrintDialog *dialog = TppCustomPrintDialog::Installed();
        if (!dialog)
            throw EReportError(QStringLiteral("No print dialog is installed"));
        TppPrintDialogResult choice;
        choice.DeviceType = m_deviceType;
        choice.PrinterName = m_printerName;
        choice.TextFileName = m_textFileName;
        const bool accepted = dialog->Execute(*this, choice);
        // The closing handler learns the sheet's name as it is written.
        if (accepted && TppDevices::IsSheet(choice.DeviceType))
            choice.TextFileName = TppDevices::SheetFileName(choice.TextFileName);
        choice.ModalResult = accepted ? TppModalResult::mrOK : TppModalResult::mrCancel;
        // Stored before OnPrintDialogClose fires, so its handler can read the choice, after Cancel
        // as well.
        m_dialog = choice;
        m_hasDialog = true;
        if (OnPrintDialogClose)
            OnPrintDialogClose(this);
        if (!accepted)
            return;
        device = TppDevices::Canonical(choice.DeviceType);
        // The dialog may answer with any device name, so it is checked afresh. Screen is refused
        // because the preview branch has already been passed, and a file device needs
        // m_allowPrintToFile.
        if (device.isEmpty() || device == TppDevices::Screen
            || (device != TppDevices::Printer && !m_allowPrintToFile))
            throw EReportError(QStringLiteral("The print dialog chose no device this report prints to ('%1')")
                                   .arg(choice.DeviceType));
        printerName = choice.PrinterName;
        fileName = choice.TextFileName;
    } else if (TppDevices::IsSheet(device)) {
        // The producer names the file as it is written.
        fileName = TppDevices::SheetFileName(fileName);
        // Without a dialog the adjusted name goes back into the producer; a name chosen in the
        // dialog is kept in m_dialog and leaves m_textFileName alone.
        m_textFileName = fileName;
    }
    PrintToDevice(device, printerName, fileName);
}

void TppProducer::ShowPreview()
{
    // The pointer owns the previewer only until Init has succeeded, so an exception there frees
    // it. It is released before Show, and this method does not delete it afterwards.
    std::unique_ptr<TppCustomPreviewer> previewer(TppFormRegistry::CreatePreviewer());
    previewer->Init(this);
    previewer.release()->Show();
}
