#pragma once

#include "mail/report/Producer.h"

#include <QString>

#include <functional>

// What a mailed report is: an ordinary report or a bill.
enum class TppMailType { mltReport, mltBill };
// The format of a mail's body.
enum class TppMailBodyFormat { fmtPlainText, fmtHTML };

// A mail as the e-mail action hands it to the mail road.
struct TppMailMessage
{
    TppMailType MailType = TppMailType::mltReport;
    QString FromName;
    QString FromAddress;
    QString ToAddress;
    QString BccAddress;
    QString Subject;
    // The exported file(s).
    QString AttachmentFileNames;
    QString Body;
    int HotelCustomerNumber = 0;
    // Whether the mail client shows the mail before it goes.
    bool ShowDialog = true;
    // The folder the mail client saves the mail in.
    int SaveItemIn = 1;
    TppMailBodyFormat TextFormat = TppMailBodyFormat::fmtPlainText;
};

// The export's e-mail action: exports a report to a file and hands the file to the mail road,
// which the program installs at start-up (the mail library's report mail); the road answers
// whether the mail went, with an error text when it did not.
namespace TppEmailAction {

using TMailRoad = std::function<bool(QString &AErrorMsg, const TppMailMessage &AMessage)>;
// Installing replaces an earlier road; an empty one removes it.
void SetMailRoad(TMailRoad ARoad);
bool HasMailRoad();

// The device that exports a file by its extension (without regard to case): ".pdf" "PDFFile",
// ".xls" and ".xlsx" "XLSReport" (the laid-out sheet); "" for any other extension.
QString DeviceForFile(const QString &AFileName);

// Exports the producer to AExportFile and mails it (AMessage's attachment is that file; a sheet
// asked for under ".xls" is written and attached under ".xlsx", TppDevices::SheetFileName). With
// AShowPrintDialog the print dialog comes first, offering only the file device of the
// extension; Cancel exports and mails nothing. Answers the road's answer, false after Cancel.
// Raises EReportError for a file of another extension and when no mail road is installed
// (before anything is exported) and while the producer prints, and passes on the export's errors. The producer's device,
// file name and print-dialog switch are the same afterwards.
bool Execute(TppProducer &AProducer, const QString &AExportFile, TppMailMessage AMessage, bool AShowPrintDialog,
             QString &AErrorMsg);

} // namespace TppEmailAction
