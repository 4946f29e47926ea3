// The launcher model's program start: the menu's program items and the start of a file.

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/MaxInstanceDM.h"
#include "Kestrane/ModuleCom/ModuleComCL.h"

#include "framework/FileCL.h"
#include "framework/FileCL_Process.h"
#include "framework/SystemKL.h"
#include "platform/core/Clock.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/ProgramMessages.h"
#include "services/DialogProvider.h"
#include "services/LoginHandOver.h"
#include "services/LoginSMX.h"
#include "services/SystemCL.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// How often the wait for a started program looks at it.
constexpr int64_t LaunchWaitStepMs = 100;

// Whether the process has ended: it is gone, or it is a zombie that nobody has reaped yet.
bool ProcessEnded(qint64 AProcessId)
{
    if (::kill(static_cast<pid_t>(AProcessId), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(AProcessId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the name may hold blanks and parentheses, the state follows the
    // last closing one.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X';
}

// The system's message for the error number of a failed start.
QString StartErrorText(int AError)
{
    int error = 0;
    switch (AError) {
    case TSystemCL::ERROR_FILE_NOT_FOUND:
    case TSystemCL::ERROR_PATH_NOT_FOUND: error = ENOENT; break;
    case TSystemCL::ERROR_ACCESS_DENIED: error = EACCES; break;
    case TSystemCL::SE_ERR_OOM:
    case TSystemCL::ERROR_NOT_ENOUGH_MEMORY: error = ENOMEM; break;
    case TSystemCL::ERROR_BAD_FORMAT: error = ENOEXEC; break;
    default: {
        const QString text = TSystemCL::ExecuteErrorText(AError, QString());
        return text.isEmpty() ? QStringLiteral("Unknown error %1").arg(AError) : text;
    }
    }
    return QString::fromLocal8Bit(::strerror(error));
}

// The file a program start aims at: with APath the name's folder is replaced by APath; a
// relative name is taken in the program folder. A program here has no suffix: the name is
// taken as it is.
QString ModuleFileName(const QString &APath, const QString &AFileName)
{
    const QString name = TFileCL::InternalPath(AFileName);
    if (!APath.isEmpty()) {
        const QString folder = TFileCL::InternalPath(APath);
        return (folder.endsWith(u'/') ? folder : folder + u'/') + QFileInfo(name).fileName();
    }
    if (QFileInfo(name).isRelative())
        return TDynamicLibrary::ProgramFolderPath(name);
    return name;
}

} // namespace

void TDataModuleModel::ExecuteItem(uint8_t AItem)
{
    switch (AItem) {
    case kmiClock:
    case kmiClockNoTile:
        ClockInOut(!GetClockedIn());
        return;
    case kmiNewVersion:
        if (ExecuteWebUpdate())
            if (const IntfPtr<IKestraneApplication> application = FKestraneApplication)
                application->Terminate();
        return;
    case kmiBooking:
    case kmiCashier:
    case kmiMarketing:
    case kmiManagement:
    case kmiHotelSetup:
    case kmiReports:
    case kmiNightAudit:
        ExecuteProgramItem(AItem);
        return;
    default:
        return;
    }
}

bool TDataModuleModel::ExecuteProgramItem(uint8_t AItem)
{
    if (AItem == kmiNightAudit && !ExecuteNightAudit())
        return false;
    TProgramPart part{};
    if (!MenuItemProgramPart(AItem, part))
        return false;

    // A running program comes forward maximized.
    int64_t handle = 0;
    if (TDmMaxInstance::FindModule(handle, part)) {
        if (handle > 0) {
            SendProgramMessage(handle, TProgramMessageKind::pmkShowWindow, ShowWindowPayload(swMaximized));
            SendProgramMessage(handle, TProgramMessageKind::pmkSetForeground);
        }
        return true;
    }

    QString message;
    if (!ValidateModule(AItem, message, true)) {
        TMessageBoxRequest request;
        request.DlgType = TMsgDlgType::mtCustom;
        request.Text = message;
        request.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
        TDialogProvider::Installed(message).MessageBox(request);
        return false;
    }
    const QStringList arguments = TLoginSMX::BuildParamArgs(FLoginUser, FLoginPassword, FLoginDepartmentKey,
                                                            FLoginHotelKey, GetLoginSMX()->Terminal(),
                                                            FLoginProjectKey);
    const bool started = StartModule(QString(), ProgramPartName(part), true,
                                     TLoginSMX::ProgramPartToKestraneArea(part), arguments);
    // The credential made for a program that did not start is not left lying about.
    if (!started)
        LoginHandOver::WithdrawFromArguments(arguments);
    return started;
}

bool TDataModuleModel::StartModule(const QString &APath, const QString &AFileName, bool ACheckLogin,
                                   TKestraneAreaFunctions AArea, const QStringList &AArgs)
{
    if (ACheckLogin && !CheckModuleLogin(AArea))
        return false;
    const QString file = ModuleFileName(APath, AFileName);
    while (!LaunchFile(APath, file, AArgs))
        if (!AskRetryStart(file))
            return false;
    return true;
}

bool TDataModuleModel::StartModule(const QString &APath, const QString &AFileName, bool ACheckLogin,
                                   TKestraneAreaFunctions AArea, const QString &AParams)
{
    return StartModule(APath, AFileName, ACheckLogin, AArea, FileCLProcess::SplitParamStr(AParams));
}

bool TDataModuleModel::LaunchFile(const QString &APath, const QString &AFile, const QStringList &AArgs)
{
    const QString folder = APath.isEmpty() ? TDynamicLibrary::ProgramFolder() : APath;
    qint64 processId = 0;
    if (TSystemCL::StartFile(folder, AFile, AArgs, processId)) {
        if (processId != 0)
            WaitForProgram(processId);
        return true;
    }
    // A file that may not be run (a document, say) goes to the desktop, as the shell opened
    // it; when the desktop refuses it too, the first error stands.
    return TSystemCL::LastError() == TSystemCL::ERROR_ACCESS_DENIED && TSystemCL::OpenWithDesktop(AFile);
}

void TDataModuleModel::WaitForProgram(qint64 AProcessId)
{
    const int64_t start = GetTickCount64();
    while (!IsWindow(AProcessId) && !ProcessEnded(AProcessId)) {
        const int64_t waited = GetTickCount64() - start;
        if (waited >= LaunchWaitMs)
            return;
        TModuleComCL::Wait(std::min(LaunchWaitStepMs, LaunchWaitMs - waited));
    }
}

bool TDataModuleModel::AskRetryStart(const QString &AFile)
{
    TButtonBoxRequest request;
    request.DlgType = TMsgDlgType::mtWarning;
    request.Title = QStringLiteral("Failed to start application");
    request.Text = StartErrorText(TSystemCL::LastError()) + QStringLiteral("\r\r") + AFile;
    request.Captions = QStringList{QStringLiteral("OK"), QStringLiteral("Retry")};
    request.DefaultIndex = 0;
    request.CancelIndex = 0;
    return TDialogProvider::Installed(request.Text).ButtonBox(request) == 1;
}
