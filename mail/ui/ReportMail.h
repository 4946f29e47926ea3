#pragma once

#include "mail/MailTL.h"

#include <QString>

#include <cstdint>

// Mails an exported report: the road the report export's e-mail action takes for every report
// it mails (installed at start-up, see ReportMail::TUnitController).
//
// With hsMAPIType 2 the mail goes to the suite's mail program: each listed file (names as they
// stand, up to the first empty one) is copied into a folder of this call's own under the
// temporary path + "Orvantamail"; the mail, with the copies, is stored and its id handed to
// the mail program (TModuleComCL::OpenOrvantaEmail without a main form, the running program
// as ExeFilename, the copies marked as temporary); then the copies and their folder are
// deleted. The answer is whether the mail program received the hand-off; a stored mail stays
// stored either way. A copy that cannot be deleted raises EInOutError with the system's
// message. Refused with false and a text naming the file, with nothing stored or handed over:
// a file that cannot be copied, and two different files of one name (the mail program keeps
// one file per name); the same file listed twice goes once.
//
// Otherwise a TMailSender over the main form sends it (SendEmail with ShowDialog, the format
// and the save-folder type given), and its answer is SendEmail's, with its text in AErrorMsg.
bool SendReportMail(QString &AErrorMsg, TMailType AMailType, const QString &AFromName, const QString &AFromAddress,
                    const QString &AToAddress, const QString &ABccAddress, const QString &ASubject,
                    const QString &AAttachmentFilenames, const QString &ABody, int32_t AHotelCustomerNumber,
                    bool AShowDialog, int32_t ASaveItemIn, TRwMAPIBodyFormat ATextFormat);

namespace ReportMail {
// Installs SendReportMail as the report export's mail road and the forms' bring-to-front as
// the mail sender's; Finalization removes both.
class TUnitController
{
public:
    static void Initialization();
    static void Finalization();
};
} // namespace ReportMail
