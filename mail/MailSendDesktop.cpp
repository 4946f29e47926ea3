// TMailSender::SendEmail: the road chosen by hsMAPIType, and the desktop mail client through
// xdg-email.
#include "mail/MailAddress.h"
#include "mail/MailSend.h"

#include "business/HotelSetupTX.h"

#include "framework/FileCL.h"
#include "framework/FileLog.h"
#include "framework/StringCL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString AttachmentMissingText = QStringLiteral("Error sending mail. Attachment does not exists!");
const QString ExtendedMapiText = QStringLiteral("Orvanta is set to use Extended MAPI, but Extended MAPI subsystem "
                                                "returned an error! Using Simple MAPI instead.");
const QString ExtendedMapiUnavailable = QStringLiteral("Extended MAPI is not available on this system");
const QString SendSimpleMailMethod = QStringLiteral("TMailSender.SendSimpleMail");
const QString SimpleMailErrorLine = QStringLiteral("Error sending email. Error message: ");
const QString SaveMessageMethod = QStringLiteral("TMailSender.SaveMessage");
const QString DesktopClientProgram = QStringLiteral("xdg-email");
// How long xdg-email may take. It normally hands the mail to the client and returns at once,
// but with some desktops it runs the client in the foreground until its form is closed; the
// road reports the client's exit status, so it waits, though not without end.
constexpr int DesktopClientWaitMs = 60000;

TMailSender::TBringToFront &BringToFrontHook()
{
    static TMailSender::TBringToFront hook;
    return hook;
}

void Log(TLogEntryType AType, const QString &AMethod, const QString &AText)
{
    if (auto log = SilentLog())
        log->Add(AType, AMethod, AText);
}

// The names of an attachment list, as they stand, up to the first empty one.
QStringList AttachmentNames(QString AList)
{
    QStringList names;
    for (;;) {
        const QString name = TString::ResolveNextToken(AList, u',');
        if (name.isEmpty())
            return names;
        names << name;
    }
}

// Why the address cannot be handed to the desktop mail client; empty when it can. xdg-email
// takes an argument that starts with "mailto:" as the whole mail address, with whatever
// fields it carries ("attach=" among them); it encodes every other address.
QString DesktopClientRefusal(const TMailAddress &AAddress)
{
    if (AAddress.Address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return QStringLiteral("The mail address \"%1\" cannot be handed to the desktop mail client: an "
                              "address must not start with \"mailto:\".")
            .arg(AAddress.Address);
    return QString();
}

// The private folder of the copies handed to the desktop mail client: under the user's
// temporary folder, removed when the program ends.
class TDesktopClientCopies
{
public:
    // A new folder of its own for one copy (so that files of one name never meet); empty when
    // none can be made.
    QString NewFolder()
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_root) {
            m_root = std::make_unique<QTemporaryDir>(TFileCL::TempPath() + QStringLiteral("mailclient-XXXXXX"));
            if (!m_root->isValid()) {
                m_root.reset();
                return QString();
            }
        }
        const QString folder = m_root->filePath(QString::number(++m_count));
        return QDir().mkpath(folder) ? folder : QString();
    }

private:
    QMutex m_mutex;
    std::unique_ptr<QTemporaryDir> m_root;
    int m_count = 0;
};

TDesktopClientCopies &DesktopClientCopies()
{
    static TDesktopClientCopies copies;
    return copies;
}

} // namespace

void TMailSender::SetBringToFront(TBringToFront AHook)
{
    BringToFrontHook() = std::move(AHook);
}

bool TMailSender::SendEmail(QString &AErrorMsg, TMailType aMailType)
{
    const auto bringToFront = [this] {
        if (const TBringToFront &hook = BringToFrontHook())
            hook(FParentWindow);
    };

    for (const QString &name : AttachmentNames(AttachmentFileName)) {
        const QFileInfo info(name);
        if (!info.exists() || !info.isFile()) {
            AErrorMsg = AttachmentMissingText;
            bringToFront();
            return false;
        }
    }

    const int32_t mapiType = THotelSetupTX::SettingInt(TSetting::hsMAPIType);
    if (mapiType == 2) {
        const bool sent = SendSMTPMail(AErrorMsg, aMailType, true, TRwMAPIBodyFormat::fmtPlainText);
        bringToFront();
        return sent;
    }
    if (mapiType != 0 && mapiType != 1) {
        bringToFront();
        return false;
    }
    if (mapiType == 1)
        InitExtendedMAPI(AErrorMsg);
    AErrorMsg.clear();
    // The client's form stays open after xdg-email has returned, so the launcher is not
    // raised over it.
    return SendSimpleMail(AErrorMsg);
}

bool TMailSender::InitExtendedMAPI(QString &AErrorMsg)
{
    AErrorMsg = ExtendedMapiText + QStringLiteral("\r\r") + ExtendedMapiUnavailable;
    Log(TLogEntryType::letDebug, SaveMessageMethod, QStringLiteral("Error initialize Extended MapiSession: ") + AErrorMsg);
    return false;
}

bool TMailSender::SendSimpleMail(QString &AErrorMsg)
{
    const auto fail = [&AErrorMsg](const QString &AText) {
        AErrorMsg = AText;
        Log(TLogEntryType::letDebug, SendSimpleMailMethod, SimpleMailErrorLine + AText);
        return false;
    };

    if (!ShowDialog)
        return fail(QStringLiteral("The desktop mail client can only open its message form: it cannot send a mail "
                                   "without showing it."));

    QStringList arguments = {QStringLiteral("--utf8"), QStringLiteral("--subject"), Subject, QStringLiteral("--body"),
                             Body};
    QList<TMailAddress> to;
    QList<TMailAddress> bcc;
    try {
        to = SplitMailAddresses(ToAddress);
        bcc = SplitMailAddresses(BccToAddress);
    } catch (const Exception &e) {
        return fail(e.Message());
    }
    for (const TMailAddress &address : to + bcc) {
        if (const QString refusal = DesktopClientRefusal(address); !refusal.isEmpty())
            return fail(refusal);
    }
    for (const TMailAddress &address : bcc)
        arguments << QStringLiteral("--bcc") << address.Address;

    for (const QString &name : AttachmentNames(AttachmentFileName)) {
        const QString folder = DesktopClientCopies().NewFolder();
        const QString copy = folder + u'/' + QFileInfo(name).fileName();
        if (folder.isEmpty() || !QFile::copy(name, copy))
            return fail(QStringLiteral("The attachment \"%1\" could not be copied for the mail client.").arg(name));
        arguments << QStringLiteral("--attach") << copy;
    }
    AttachmentFileName.clear();

    for (const TMailAddress &address : to)
        arguments << address.Address;

    const QString program = QStandardPaths::findExecutable(DesktopClientProgram);
    if (program.isEmpty())
        return fail(QStringLiteral("The desktop mail client could not be opened: %1 was not found.").arg(DesktopClientProgram));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return fail(QStringLiteral("The desktop mail client could not be opened: %1 could not be started (%2).")
                        .arg(DesktopClientProgram, process.errorString()));
    if (!process.waitForFinished(DesktopClientWaitMs)) {
        // Only xdg-email is ended: a client it started keeps its form open.
        process.kill();
        process.waitForFinished(-1);
        return fail(QStringLiteral("The desktop mail client could not be opened: %1 did not return within %2 "
                                   "seconds.")
                        .arg(DesktopClientProgram)
                        .arg(DesktopClientWaitMs / 1000));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("The desktop mail client could not be opened: %1 ended abnormally.").arg(DesktopClientProgram));
    if (process.exitCode() != 0)
        return fail(QStringLiteral("The desktop mail client could not be opened: %1 ended with exit status %2.")
                        .arg(DesktopClientProgram)
                        .arg(process.exitCode()));
    return true;
}
