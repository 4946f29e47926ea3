#pragma once

#include "mail/report/Producer.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The print dialog's form: the printers of the system (the default chosen) and, when the
// report may print to a file, the file devices "PDFFile" and "ExcelFile" with a file name.
// Then OK and Cancel.
class TppPrintDialogForm : public QDialog
{
public:
    TppPrintDialogForm(const TppProducer &producer, const TppPrintDialogResult &choice, QWidget *parent = nullptr);

    // What is chosen now: "Printer" with the printer, or a file device with the file name.
    TppPrintDialogResult Choice() const;

    QComboBox *Printers() const { return m_printers; }
    QRadioButton *ToPrinter() const { return m_toPrinter; }
    // Null when printing to a file is not allowed.
    QRadioButton *ToFile() const { return m_toFile; }
    QComboBox *FileDevices() const { return m_fileDevices; }
    QLineEdit *FileName() const { return m_fileName; }

private:
    void UpdateState();

    QComboBox *m_printers = nullptr;
    QRadioButton *m_toPrinter = nullptr;
    QRadioButton *m_toFile = nullptr;
    QComboBox *m_fileDevices = nullptr;
    QLineEdit *m_fileName = nullptr;
    QPushButton *m_ok = nullptr;
};

// The print dialog the program installs (TppCustomPrintDialog::Install): shows the form
// modally over the active window.
class TppPrintDialog : public TppCustomPrintDialog
{
    ORVANTA_CLASS(TppPrintDialog)
public:
    bool Execute(TppProducer &producer, TppPrintDialogResult &choice) override;
};
