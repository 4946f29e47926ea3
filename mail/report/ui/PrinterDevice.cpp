/*
 * Connects the report engine to its user interface: a printer device that writes the report to a
 * temporary PDF and passes it to the print command, and the print dialog. The unit installs both
 * at start and removes both at its end through Uninstall.
 */
#include "mail/report/ui/Units.h"

#include "mail/report/Report.h"
#include "mail/report/ui/PrintDialog.h"

#include "framework/FileCL.h"

#include <QFile>

void ReportUi::InstallPrinterDevice()
{
    TppReport::SetPrinterDevice([](TppReport &report, const QString &printerName) {
        // lp has the file spooled when it returns, so the private copy goes at once.
        const QString file = TFileCL::GetTmpFileName(QStringLiteral(".pdf"));
        // Created before WritePdf, so the temporary file is removed on each way out: after
        // printing, after a cancel, and when WritePdf or the failed print raises.
        struct TRemove
        {
            QString file;
            ~TRemove() { QFile::remove(file); }
        } remove{file};
        report.WritePdf(file);
        if (report.Cancelled())
            return;
        if (!TFileCL::PrintDocument(file, printerName))
            throw EReportError(QStringLiteral("The report could not be printed: lp did not accept it for the printer '%1'")
                                   .arg(printerName));
    });
}

void ReportUi::InstallPrintDialog()
{
    TppCustomPrintDialog::Install(std::make_unique<TppPrintDialog>());
}

void ReportUi::Uninstall()
{
    TppReport::SetPrinterDevice(nullptr);
    TppCustomPrintDialog::Install(nullptr);
}

void RegisterReportUiUnits(TUnitList &units)
{
    units.Add(
        QStringLiteral("ppReportUi"),
        [] {
            ReportUi::InstallPrinterDevice();
            ReportUi::InstallPrintDialog();
        },
        &ReportUi::Uninstall);
}
