#pragma once

#include "mail/report/ReportError.h"

#include "platform/core/Component.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TppProducer;

// The device names a producer prints to. Names compare without regard to case; "pdf" is
// PDFFile, "ExcelFile" and "xls" are XLSReport.
namespace TppDevices {
inline const QString Printer = QStringLiteral("Printer");
inline const QString Screen = QStringLiteral("Screen");
inline const QString PDFFile = QStringLiteral("PDFFile");
inline const QString XLSReport = QStringLiteral("XLSReport");
inline const QString XLSData = QStringLiteral("XLSData");
inline const QString XlsxData = QStringLiteral("XlsxData");
// The device a name stands for (one of the six above), or "" for a name that is none.
QString Canonical(const QString &deviceType);
// True for the devices that write a sheet (any name of "XLSReport", "XLSData", "XlsxData").
bool IsSheet(const QString &deviceType);
// The name a sheet is written under. The sheets are in the XML spreadsheet format, which
// spreadsheet programs open only under ".xlsx": a ".xls" name (any case) becomes ".xlsx", any
// other name without ".xlsx" gets it appended, and an empty name stays empty. Every step after
// the writing (the file opened, mailed, named in a message) takes this name.
QString SheetFileName(const QString &fileName);
} // namespace TppDevices

// How a dialog was closed.
enum class TppModalResult { mrNone, mrOK, mrCancel };

// What the print dialog was given and what it answered.
struct TppPrintDialogResult
{
    TppModalResult ModalResult = TppModalResult::mrNone;
    QString DeviceType;   // "Printer", or a file device ("PDFFile", "ExcelFile")
    QString PrinterName;  // the printer chosen for "Printer"
    QString TextFileName; // the file chosen for a file device
    // The file devices offered ("PDFFile", "ExcelFile"); empty offers both.
    QStringList FileDevices = {};
};

// The print dialog, behind a seam: the program installs the real dialog at start-up (the
// report engine's UI library has it), tests install one that answers without a person.
class TppCustomPrintDialog : public TObject
{
    ORVANTA_CLASS(TppCustomPrintDialog)
public:
    // Shows the dialog for the producer. The choice comes in with the producer's device
    // type, printer and file name; the dialog fills in what was chosen and answers true for
    // OK, false for Cancel. A file device may be offered only when the producer allows
    // printing to a file.
    virtual bool Execute(TppProducer &producer, TppPrintDialogResult &choice) = 0;

    // The installed dialog (null when none); installing replaces the earlier one.
    static TppCustomPrintDialog *Installed();
    static void Install(std::unique_ptr<TppCustomPrintDialog> dialog);
};

// A report previewer: a form that shows the producer's pages. It is made by the factory
// registered for it and looks after its own lifetime once shown (a form frees itself when
// it closes).
class TppCustomPreviewer : public TObject
{
    ORVANTA_CLASS(TppCustomPreviewer)
public:
    virtual void Init(TppProducer *producer) = 0;
    virtual void Show() = 0;
};

// The engine's form registry: the one previewer class that "Screen" opens. Registering
// replaces an earlier registration; the unit that registers removes it again at its end.
class TppFormRegistry
{
public:
    using TPreviewerFactory = std::function<TppCustomPreviewer *()>;
    static void RegisterPreviewer(TPreviewerFactory factory);
    static void UnRegisterPreviewer();
    static bool HasPreviewer();
    // A new previewer; raises EReportError "No previewer is registered" without one.
    static TppCustomPreviewer *CreatePreviewer();
};

// The e-mail settings of a report, read by the code that mails it.
struct TppEmailSettings
{
    QString Subject;
    QStringList Recipients;
};

// The producer of a report: it prints to a device chosen by DeviceType, after a print dialog
// when ShowPrintDialog is on. The device may be the printer, the screen (the registered
// previewer) or a file (TextFileName): a PDF file or a spreadsheet.
//
// Printing runs on the main thread. While it runs (from the print dialog to the end of the
// device) PublisherBusy is true; Cancel (from an event handler during the print) stops it
// between pages. OnPrintStateChange tells when it starts and ends, OnStatusChange the progress.
class TppProducer : public TComponent
{
    ORVANTA_CLASS(TppProducer)
public:
    explicit TppProducer(TComponent *owner = nullptr);

    // --- device and file ---
    QString DeviceType() const { return m_deviceType; }
    void SetDeviceType(const QString &value) { m_deviceType = value; }
    QString TextFileName() const { return m_textFileName; }
    void SetTextFileName(const QString &value) { m_textFileName = value; }
    // The printer for "Printer" (empty: the default printer).
    QString PrinterName() const { return m_printerName; }
    void SetPrinterName(const QString &value) { m_printerName = value; }

    // --- flags ---
    bool ShowPrintDialog() const { return m_showPrintDialog; }
    void SetShowPrintDialog(bool value) { m_showPrintDialog = value; }
    bool AllowPrintToFile() const { return m_allowPrintToFile; }
    void SetAllowPrintToFile(bool value) { m_allowPrintToFile = value; }
    // Kept as a flag; there is no archive device.
    bool AllowPrintToArchive() const { return m_allowPrintToArchive; }
    void SetAllowPrintToArchive(bool value) { m_allowPrintToArchive = value; }
    bool ShowAutoSearchDialog() const { return m_showAutoSearchDialog; }
    void SetShowAutoSearchDialog(bool value) { m_showAutoSearchDialog = value; }
    // The auto-search dialog; a report overrides it, the default does nothing.
    virtual void DisplayAutoSearchDialog() {}

    TppEmailSettings &EmailSettings() { return m_emailSettings; }
    const TppEmailSettings &EmailSettings() const { return m_emailSettings; }

    // --- the print dialog ---
    // Told (with the producer as sender) when the print dialog has closed; PrintDialog then
    // holds its outcome.
    std::function<void(TObject *sender)> OnPrintDialogClose;
    // The outcome of the last print dialog of this producer; null when none was shown since
    // the last Reset.
    const TppPrintDialogResult *PrintDialog() const { return m_hasDialog ? &m_dialog : nullptr; }

    // --- printing ---
    // Forgets the laid-out pages and the last dialog outcome, so the next print starts afresh.
    virtual void Reset();
    // Prints to the device (after the dialog when it is on; Cancel in the dialog prints
    // nothing). A device name that is none raises EReportError; so does a device that fails.
    // A call while printing is ignored.
    void Print();
    // Stops a running print between pages.
    void Cancel() { m_cancelled = true; }
    bool PublisherBusy() const { return m_busy; }
    bool Cancelled() const { return m_cancelled; }
    // Told when PublisherBusy changes (the sender reads it).
    std::function<void(TObject *sender)> OnPrintStateChange;
    // Told the status text of a running print ("Printing page 2 of 3").
    std::function<void(const QString &status)> OnStatusChange;

protected:
    void Status(const QString &text)
    {
        if (OnStatusChange)
            OnStatusChange(text);
    }
    // Prints to one device (a canonical name from TppDevices), a printer and a file name.
    virtual void PrintToDevice(const QString &device, const QString &printerName, const QString &fileName) = 0;

private:
    void ShowPreview();

    QString m_deviceType = TppDevices::Screen;
    QString m_textFileName;
    QString m_printerName;
    bool m_showPrintDialog = true;
    bool m_allowPrintToFile = false;
    bool m_allowPrintToArchive = false;
    bool m_showAutoSearchDialog = false;
    TppEmailSettings m_emailSettings;
    TppPrintDialogResult m_dialog;
    bool m_hasDialog = false;
    bool m_busy = false;
    bool m_cancelled = false;
};
