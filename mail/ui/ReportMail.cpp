/*
 * Sends one mail by one of two roads, picked at each call from the hsMAPIType setting: a hand-off
 * to the separate mail program, or a TMailSender inside this process. For the hand-off
 * SendReportMail fills a parameter record and HandToMailProgram replaces the listed files by
 * copies that live only for that call. Both roads answer with a bool and leave the text of a
 * failure in AErrorMsg. The report engine gets here through the lambda the unit controller
 * installs, which turns the engine's enums into those of the mail code.
 */
#include "mail/ui/ReportMail.h"

#include "mail/MailSend.h"
#include "mail/report/EmailAction.h"

#include "Kestrane/ModuleCom/ModuleComCL.h"

#include "business/HotelSetupTX.h"

#include "framework/FileCL.h"
#include "framework/StringCL.h"
#include "framework/ui/FormCL.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

namespace {

// hsMAPIType's value for the suite's mail program.
constexpr int32_t MailProgramRoad = 2;

// The mail program's road: copies in a folder of this call's own, the hand-off, the copies
// deleted.
bool HandToMailProgram(QString &AErrorMsg, const TOrvantaMailCommunicationParams &AParams, QString AAttachments)
{
    // Joined without a separator, so the folder lies inside the temporary path only if TempPath
    // ends in one.
    const QString root = TFileCL::TempPath() + QStringLiteral("Orvantamail");
    // The result needs no check here: without this folder the QTemporaryDir below cannot be
    // created, and isValid reports it.
    QDir().mkpath(root);
    // Removes the folder with whatever copies are left when the call ends.
    QTemporaryDir folder(root + QStringLiteral("/mail-XXXXXX"));
    if (!folder.isValid()) {
        AErrorMsg = QStringLiteral("No folder for the attachments could be made in \"%1\": %2")
                        .arg(root, folder.errorString());
        return false;
    }

    QStringList copies;
    std::map<QString, QString> sourceOfName; // bare name -> the source copied under it
    // The list is taken by value because each round cuts its first name off. "a.pdf,b.pdf" gives
    // two rounds, and the empty rest then ends the loop.
    for (;;) {
        const QString name = TString::ResolveNextToken(AAttachments, u',');
        if (name.isEmpty())
            break;
        const QFileInfo source(TFileCL::InternalPath(name));
        // The canonical path makes two spellings of one file compare equal. It is empty for a file
        // that does not exist, hence the absolute path in that case.
        const QString sourcePath = source.exists() ? source.canonicalFilePath() : source.absoluteFilePath();
        const QString bareName = source.fileName();
        const auto known = sourceOfName.find(bareName);
        // Copies share one folder, so a second file of the same bare name would land on the first.
        // "/a/x.pdf" listed twice goes once; "/a/x.pdf" with "/b/x.pdf" is refused.
        if (known != sourceOfName.end()) {
            if (known->second == sourcePath)
                continue; // the same file listed again
            AErrorMsg = QStringLiteral("The mail was not handed to the mail program: two attachments are named \"%1\" "
                                       "(\"%2\" and \"%3\"), and the mail keeps one file per name.")
                            .arg(bareName, known->second, name);
            return false;
        }
        sourceOfName.emplace(bareName, sourcePath);
        const QString copy = folder.filePath(bareName);
        // An empty bare name would make the target the folder itself, and isFile turns directories
        // away. Returning here leaves the copies made so far to the folder's destructor.
        if (bareName.isEmpty() || !source.isFile() || !TFileCL::FileCopy(source.filePath(), copy, true)) {
            AErrorMsg = QStringLiteral("The mail was not handed to the mail program: the attachment \"%1\" could not "
                                       "be copied.")
                            .arg(name);
            return false;
        }
        copies << copy;
    }

    TOrvantaMailCommunicationParams params = AParams;
    params.AttachmentFilenames = copies.join(u',');
    const bool handedOver = TModuleComCL::OpenOrvantaEmail(nullptr, params);

    // Deleted one by one so that a failure is raised, which the folder's destructor would not do.
    // The hand-off is over by then, so this exception does not mean that the mail was refused.
    for (const QString &copy : copies) {
        QFile file(copy);
        if (!file.remove())
            throw EInOutError(file.errorString());
    }
    return handedOver;
}

TMailType MailTypeOf(TppMailType AType)
{
    return AType == TppMailType::mltBill ? TMailType::mltBill : TMailType::mltReport;
}

TRwMAPIBodyFormat BodyFormatOf(TppMailBodyFormat AFormat)
{
    return AFormat == TppMailBodyFormat::fmtHTML ? TRwMAPIBodyFormat::fmtHTML : TRwMAPIBodyFormat::fmtPlainText;
}

} // namespace

bool SendReportMail(QString &AErrorMsg, TMailType AMailType, const QString &AFromName, const QString &AFromAddress,
                    const QString &AToAddress, const QString &ABccAddress, const QString &ASubject,
                    const QString &AAttachmentFilenames, const QString &ABody, int32_t AHotelCustomerNumber,
                    bool AShowDialog, int32_t ASaveItemIn, TRwMAPIBodyFormat ATextFormat)
{
    AErrorMsg.clear();
    if (THotelSetupTX::SettingInt(TSetting::hsMAPIType) == MailProgramRoad) {
        TOrvantaMailCommunicationParams params{};
        params.FromAddress = AFromAddress;
        params.FromName = AFromName;
        params.ToAddress = AToAddress;
        params.BCCAddress = ABccAddress;
        params.Subject = ASubject;
        params.Body = ABody;
        params.MailType = AMailType;
        params.ExeFilename = TFileCL::ModuleFileName();
        // Concerns the copies, since HandToMailProgram overwrites the attachment list; the
        // caller's own files are not touched. AShowDialog, ASaveItemIn and ATextFormat have no
        // part in this road.
        params.DeleteAttachmentFiles = 1;
        params.LoginHotelCustomerNumber = AHotelCustomerNumber;
        return HandToMailProgram(AErrorMsg, params, AAttachmentFilenames);
    }

    TMailSender sender(nullptr, TTForm::MainForm());
    sender.TextFormat = ATextFormat;
    sender.FromName = AFromName;
    sender.FromAddress = AFromAddress;
    sender.ToAddress = AToAddress;
    sender.BccToAddress = ABccAddress;
    sender.Body = ABody;
    sender.Subject = ASubject;
    sender.AttachmentFileName = AAttachmentFilenames;
    sender.ShowDialog = AShowDialog;
    sender.SetSaveItemIn(ASaveItemIn);
    return sender.SendEmail(AErrorMsg, AMailType);
}

namespace ReportMail {

void TUnitController::Initialization()
{
    TMailSender::SetBringToFront(&TTForm::RwBringToFront);
    // Most arguments are neighbouring strings, so two of them swapped would still compile; keep
    // them in the order of SendReportMail's parameters.
    TppEmailAction::SetMailRoad([](QString &AErrorMsg, const TppMailMessage &AMessage) {
        return SendReportMail(AErrorMsg, MailTypeOf(AMessage.MailType), AMessage.FromName, AMessage.FromAddress,
                              AMessage.ToAddress, AMessage.BccAddress, AMessage.Subject, AMessage.AttachmentFileNames,
                              AMessage.Body, AMessage.HotelCustomerNumber, AMessage.ShowDialog, AMessage.SaveItemIn,
                              BodyFormatOf(AMessage.TextFormat));
    });
}

void TUnitController::Finalization()
{
    TppEmailAction::SetMailRoad(nullptr);
    TMailSender::SetBringToFront(nullptr);
}

} // namespace ReportMail
