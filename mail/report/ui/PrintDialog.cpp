/*
 * Asks where a report should go and hands the answer back through the caller's
 * TppPrintDialogResult. Execute builds a form from the producer and the incoming choice, runs it
 * modally, and copies the answer back only after OK. The file widgets are built only when the
 * producer allows printing to a file, so their pointers stay null otherwise and the other methods
 * test them first. UpdateState keeps the enabled widgets in step with the radio buttons and the
 * file name.
 */
#include "mail/report/ui/PrintDialog.h"

#include "mail/report/EngineTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Looks the text up in the "ReportEngine" context; Qt returns the text itself when no translation
// is found.
QString Translate(const char *text)
{
    return QCoreApplication::translate("ReportEngine", text);
}

} // namespace

TppPrintDialogForm::TppPrintDialogForm(const TppProducer &producer, const TppPrintDialogResult &choice,
                                       QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(Translate("Print"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    m_toPrinter = new QRadioButton(Translate("Printer"), this);
    m_printers = new QComboBox(this);
    m_printers->addItems(QPrinterInfo::availablePrinterNames());
    const QString wanted = choice.PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName() : choice.PrinterName;
    // A printer name that is not in the list leaves the combo box at its own initial entry.
    if (const int index = m_printers->findText(wanted); index >= 0)
        m_printers->setCurrentIndex(index);
    form->addRow(m_toPrinter, m_printers);

    const QString device = TppDevices::Canonical(choice.DeviceType);
    if (producer.AllowPrintToFile()) {
        m_toFile = new QRadioButton(Translate("Print to file"), this);
        m_fileDevices = new QComboBox(this);
        // An empty FileDevices list means no restriction; otherwise a device is offered only when
        // the list names it, in upper or lower case.
        const auto offered = [&choice](const QString &fileDevice) {
            return choice.FileDevices.isEmpty() || choice.FileDevices.contains(fileDevice, Qt::CaseInsensitive);
        };
        if (offered(TppDevices::PDFFile))
            m_fileDevices->addItem(Translate("PDF file"), TppDevices::PDFFile);
        if (offered(QStringLiteral("ExcelFile")))
            m_fileDevices->addItem(Translate("Excel file"), QStringLiteral("ExcelFile"));
        // The item data, not the translated label, identifies the device. XLSReport selects the
        // "ExcelFile" entry and every other device asks for the PDF entry; if that one was not
        // offered, the index is -1 and the selection stays.
        if (const int index = m_fileDevices->findData(device == TppDevices::XLSReport ? QStringLiteral("ExcelFile")
                                                                                      : TppDevices::PDFFile);
            index >= 0)
            m_fileDevices->setCurrentIndex(index);
        form->addRow(m_toFile, m_fileDevices);
        m_fileName = new QLineEdit(choice.TextFileName, this);
        form->addRow(Translate("File name"), m_fileName);
        connect(m_toFile, &QRadioButton::toggled, this, [this] { UpdateState(); });
        connect(m_fileName, &QLineEdit::textChanged, this, [this] { UpdateState(); });
    }
    // An empty device or the printer starts on the printer button, and so does any device when the
    // file button was not built.
    const bool toFile = m_toFile && device != TppDevices::Printer && !device.isEmpty();
    (toFile ? m_toFile : m_toPrinter)->setChecked(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(TppTexts::Cancel());
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_toPrinter, &QRadioButton::toggled, this, [this] { UpdateState(); });
    UpdateState();
}

void TppPrintDialogForm::UpdateState()
{
    const bool toFile = m_toFile && m_toFile->isChecked();
    m_printers->setEnabled(!toFile);
    if (m_fileDevices) {
        m_fileDevices->setEnabled(toFile);
        m_fileName->setEnabled(toFile);
    }
    // A file device needs a file name. (Choosing the device that came in runs this before the
    // buttons exist; the end of the constructor runs it again.)
    if (m_ok)
        m_ok->setEnabled(!toFile || !m_fileName->text().trimmed().isEmpty());
}

// Reads the widgets afresh at each call. The printer name is filled in for a file device too,
// while the file name is set only for a file device and is trimmed.
TppPrintDialogResult TppPrintDialogForm::Choice() const
{
    TppPrintDialogResult choice;
    choice.PrinterName = m_printers->currentText();
    if (m_toFile && m_toFile->isChecked()) {
        choice.DeviceType = m_fileDevices->currentData().toString();
        choice.TextFileName = m_fileName->text().trimmed();
    } else {
        choice.DeviceType = TppDevices::Printer;
    }
    return choice;
}

bool TppPrintDialog::Execute(TppProducer &producer, TppPrintDialogResult &choice)
{
    TppPrintDialogForm form(producer, choice, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return false;
    const TppPrintDialogResult chosen = form.Choice();
    // Only these three fields are copied, so the caller's other fields, such as FileDevices, keep
    // their values.
    choice.DeviceType = chosen.DeviceType;
    choice.PrinterName = chosen.PrinterName;
    choice.TextFileName = chosen.TextFileName;
    return true;
}
