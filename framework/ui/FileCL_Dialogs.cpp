// The parts of the file library that need widgets or the printer list.
#include "framework/FileCL.h"

#include "framework/FileCL_Process.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrinterInfo>

bool TFileCL::FolderBrowseFor(const QString &ACaption, QString &AFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), ACaption,
                                                             InternalPath(AFolder), QFileDialog::ShowDirsOnly);
    // An empty result means that the dialog was cancelled; AFolder then keeps its old value.
    if (chosen.isEmpty())
        return false;
    AFolder = chosen;
    return true;
}

bool TFileCL::PrintDocument(const QString &ADocFileName, const QString &APrinterName)
{
    if (!FileExists(ADocFileName))
        return false;
    // An unknown printer name falls back to the default printer. If there is none, the name is
    // empty, -d is left out and lp picks the destination itself.
    const QString printer = QPrinterInfo::availablePrinterNames().contains(APrinterName)
                                ? APrinterName
                                : QPrinterInfo::defaultPrinterName();
    QStringList arguments;
    if (!printer.isEmpty())
        arguments << QStringLiteral("-d") << printer;
    // The -- ends the options, so a file name that starts with a dash is still read as a file.
    arguments << QStringLiteral("--") << InternalPath(ADocFileName);
    const FileCLProcess::TRunResult run = FileCLProcess::Run(QStringLiteral("lp"), arguments);
    // Success means that lp accepted the job, not that the pages have been printed.
    return run.Outcome == FileCLProcess::TOutcome::Finished && run.ExitCode == 0;
}
