/*
 * Starts programs, opens documents and addresses, and reports failures as numeric codes. Resolve
 * turns a name into a TTarget, which holds an error, a program or a URL; StartOrOpen then starts
 * the program detached or gives the URL to the desktop. ShellExec runs a program in a QProcess of
 * its own when it has to wait, and OpenWithDesktop goes to the desktop without Resolve. The starts
 * leave their outcome in a per-thread error that LastError reads, while the desktop opener and the
 * ready test are shared by the whole process.
 */
#include "services/SystemCL.h"

#include "framework/FileCL.h"
#include "framework/FileCL_Process.h"

#include "platform/core/Clock.h"
#include "platform/core/StrUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

// How often a wait looks at the started program.
constexpr int WaitStepMs = 100;

// Kept per thread, so LastError has to be called on the thread that made the start, and before its
// next one. 0 stands for success.
thread_local int t_lastError = 0;

// A local static is built at first use, so callers in other files do not depend on the order of
// static initialisation. No lock guards it: set the test before other threads start programs.
TSystemCL::TReadyTest &ReadyTest()
{
    static TSystemCL::TReadyTest test;
    return test;
}

// Atomic because SetDesktopOpener may swap the pointer while another thread is opening something.
// The object is not owned here and has to outlive the calls made through it.
std::atomic<TDesktopOpener *> &InstalledOpener()
{
    static std::atomic<TDesktopOpener *> opener{nullptr};
    return opener;
}

// Opens an address through the installed opener, else through xdg-open.
bool OpenThroughDesktop(const QUrl &AUrl)
{
    // Loaded once into a local, so that the pointer tested is also the pointer used if a swap
    // comes in between.
    if (TDesktopOpener *opener = InstalledOpener().load())
        return opener->OpenUrl(AUrl);
    return FileCLProcess::StartDetached(QStringLiteral("xdg-open"),
                                        {AUrl.isLocalFile() ? AUrl.toLocalFile() : AUrl.toString()});
}

// The shell accepted a file name in one pair of double quotes as well as without them.
QString Unquoted(const QString &AFileName)
{
    // The length test keeps a lone quote as it is: that one character both starts and ends with a
    // quote and would otherwise become an empty name.
    if (AFileName.size() >= 2 && AFileName.startsWith(u'"') && AFileName.endsWith(u'"'))
        return AFileName.mid(1, AFileName.size() - 2);
    return AFileName;
}

// Opening is the one verb handled. For another, such as "print", the callers set SE_ERR_NOASSOC
// and fail before they look at the file.
bool IsDefaultVerb(const QString &AOperation)
{
    return AOperation.isEmpty() || AOperation.compare(QStringLiteral("open"), Qt::CaseInsensitive) == 0;
}

// An address such as "https://..." or "mailto:..." (a scheme of two or more characters, so
// that a drive letter is not taken for one).
bool IsAddress(const QString &AName)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(AName).hasMatch();
}

// Whether the file is a program: an ELF binary or a script beginning with "#!". A file that
// cannot be read counts as a program when it may be run.
bool IsProgramFile(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return ::access(QFile::encodeName(APath).constData(), X_OK) == 0;
    const QByteArray head = file.read(4);
    // The literal is split after \x7f because E is a hexadecimal digit and would be read as part
    // of the escape. A file shorter than a mark simply does not match it.
    return head.startsWith("\x7f" "ELF") || head.startsWith("#!");
}

bool MayRun(const QString &APath)
{
    return ::access(QFile::encodeName(APath).constData(), X_OK) == 0;
}

// What a start is aimed at: a program to start, an address to open, or the error that
// stops it.
struct TTarget
{
    // When this is not 0, the other two fields are empty. When it is 0 and Program is empty, Url
    // is the target.
    int Error = 0;
    QString Program; // the program's absolute file name, when the file is one
    QUrl Url;        // else what the desktop opens
};

// The order of the checks decides which error is reported: the name first, then the working
// folder, then the permissions. A relative name is looked up from the current folder of this
// process, not from AWorkingFolder. An address returns early, so the working folder is not checked
// for it.
TTarget Resolve(const QString &AFileName, const QString &AWorkingFolder)
{
    TTarget target;
    const QString name = TFileCL::InternalPath(Unquoted(AFileName));
    if (name.isEmpty()) {
        target.Error = TSystemCL::ERROR_FILE_NOT_FOUND;
        return target;
    }
    QString path = name;
    // An existing file goes before an address, because a file name such as "notes:1" also matches
    // the scheme pattern.
    if (!QFileInfo::exists(path)) {
        if (IsAddress(name)) {
            target.Url = QUrl(name);
            return target;
        }
        // A bare program name is looked up on the search path, as the shell did.
        if (!name.contains(u'/')) {
            // Reached only when the current folder has no such file, so a file there wins over the
            // search path. If nothing is found, path keeps the bare name and the check below
            // reports it.
            const QString found = QStandardPaths::findExecutable(name);
            if (!found.isEmpty())
                path = found;
        }
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        // The parent folder decides the code: when /data exists, a missing /data/a.txt gives
        // ERROR_FILE_NOT_FOUND, but when /data is missing too it gives ERROR_PATH_NOT_FOUND.
        target.Error = QFileInfo(info.absolutePath()).isDir() ? TSystemCL::ERROR_FILE_NOT_FOUND
                                                               : TSystemCL::ERROR_PATH_NOT_FOUND;
        return target;
    }
    if (!AWorkingFolder.isEmpty() && !QFileInfo(TFileCL::InternalPath(AWorkingFolder)).isDir()) {
        target.Error = TSystemCL::ERROR_PATH_NOT_FOUND;
        return target;
    }
    // A script without execute permission ends in ERROR_ACCESS_DENIED and is not opened as a
    // document. A folder is no file, so it passes both file checks and becomes a URL for the
    // desktop.
    if (info.isFile() && IsProgramFile(info.absoluteFilePath())) {
        if (!MayRun(info.absoluteFilePath()))
            target.Error = TSystemCL::ERROR_ACCESS_DENIED;
        else
            target.Program = info.absoluteFilePath();
        return target;
    }
    if (info.isFile() && !info.isReadable()) {
        target.Error = TSystemCL::ERROR_ACCESS_DENIED;
        return target;
    }
    target.Url = QUrl::fromLocalFile(info.absoluteFilePath());
    return target;
}

// Why a program that passed the checks of Resolve could not be started: gone or no longer
// allowed since; a script whose interpreter is missing; a binary the system cannot run.
int StartFailure(const QString &AProgram)
{
    if (!QFileInfo::exists(AProgram))
        return TSystemCL::ERROR_FILE_NOT_FOUND;
    if (!MayRun(AProgram))
        return TSystemCL::ERROR_ACCESS_DENIED;
    QFile file(AProgram);
    if (!file.open(QIODevice::ReadOnly))
        return TSystemCL::OtherFailure;
    const QByteArray head = file.readLine(4096);
    if (head.startsWith("#!")) {
        // simplified() removes the line end and a blank after "#!". For "#!/usr/bin/env python3"
        // the first word is /usr/bin/env, and only that path is checked, not python3.
        const QList<QByteArray> words = head.mid(2).simplified().split(' ');
        if (!QFileInfo::exists(QFile::decodeName(words.first())))
            return TSystemCL::ERROR_FILE_NOT_FOUND;
        return TSystemCL::OtherFailure;
    }
    return head.startsWith("\x7f" "ELF") ? TSystemCL::ERROR_BAD_FORMAT : TSystemCL::OtherFailure;
}

// An empty folder stays empty, which makes QProcess start the program in the current folder of
// this process.
QString WorkingFolder(const QString &AFolder)
{
    return AFolder.isEmpty() ? QString() : TFileCL::InternalPath(AFolder);
}

// Starts the program without waiting; 0 or the error. APid receives its process id.
int StartDetached(const TTarget &ATarget, const QStringList &AArguments, const QString &AWorkingFolder,
                  qint64 *APid)
{
    QProcess process;
    process.setProgram(ATarget.Program);
    process.setArguments(AArguments);
    process.setWorkingDirectory(WorkingFolder(AWorkingFolder));
    // A detached program does not belong to the QProcess object, so it runs on when the local
    // object is destroyed here.
    if (!process.startDetached(APid))
        return StartFailure(ATarget.Program);
    return 0;
}

// Starts or opens the target without waiting; 0 or the error.
int StartOrOpen(const TTarget &ATarget, const QStringList &AArguments, const QString &AWorkingFolder,
                qint64 *APid = nullptr)
{
    // The error goes first because a failed target has neither program nor URL to fall back on.
    // APid is written only on the program path; for an opened URL it keeps the caller's value.
    if (ATarget.Error)
        return ATarget.Error;
    if (!ATarget.Program.isEmpty())
        return StartDetached(ATarget, AArguments, AWorkingFolder, APid);
    return OpenThroughDesktop(ATarget.Url) ? 0 : TSystemCL::SE_ERR_NOASSOC;
}

// The window the error dialog of a start is centred over.
TDialogWindow ErrorDialogWindow(quintptr AHandle, bool AGetHandle)
{
    if (AHandle)
        return TDialogWindow::OfWindowId(AHandle);
    return AGetHandle ? TDialogWindow::OfForm(nullptr) : TDialogWindow::None();
}

// Success cannot be returned as 0, because ExecuteErrorText has a failure text for 0 and
// QZExecuteFile would show it. LastError does give 0 for the same success.
int Finish(int AError)
{
    t_lastError = AError;
    return AError ? AError : TSystemCL::StartedResult;
}

bool OnApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

int TSystemCL::QZExecuteFile(const QString &FileName, const QString &Params, const QString &DefaultDir, int ShowCmd,
                             quintptr AHandle, bool AGetHandle)
{
    return QZExecuteFile(FileName, FileCLProcess::SplitParamStr(Params), DefaultDir, ShowCmd, AHandle, AGetHandle);
}

int TSystemCL::QZExecuteFile(const QString &FileName, const QStringList &Params, const QString &DefaultDir,
                             int /*ShowCmd*/, quintptr AHandle, bool AGetHandle)
{
    const int result = Finish(StartOrOpen(Resolve(FileName, DefaultDir), Params, DefaultDir));
    const QString text = ExecuteErrorText(result, FileName);
    // A code without a text brings up no dialog, so a caller has to test the result and cannot
    // rely on the user having seen a message.
    if (!text.isEmpty())
        TDialog::MessageDLGCenter(ErrorDialogWindow(AHandle, AGetHandle), text, TMsgDlgType::mtError,
                                  TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
    return result;
}

int TSystemCL::ExecuteFile(const QString &FileName, const QString &Params, const QString &DefaultDir, int ShowCmd)
{
    return QZExecuteFile(FileName, Params, DefaultDir, ShowCmd, 0, true);
}

QString TSystemCL::SysNativeFileName(const QString &FileName)
{
    // The whole name is put in upper case before the folder is replaced:
    // "c:\Windows\system32\cmd.exe" becomes "C:\WINDOWS\Sysnative\CMD.EXE".
    QString name = FileName.toUpper();
    return name.replace(QStringLiteral("\\SYSTEM32\\"), QStringLiteral("\\Sysnative\\"), Qt::CaseInsensitive);
}

void TSystemCL::ExecuteSysNativeFile(const QString &FileName, const QString &Params, int /*ShowCmd*/,
                                     quintptr /*AHandle*/)
{
    const QString name = SysNativeFileName(FileName);
    QZExecuteFile(name, Params, ExtractFilePath(TFileCL::InternalPath(name)), SW_SHOWNORMAL, 0, true);
}

bool TSystemCL::QzShellExecuteEx(QObject *Parent, const QString &Path, const QString &FileName,
                                 const QString &Operation, const QString &Parameters, int ShowCmd)
{
    return QzShellExecuteEx(Parent, Path, FileName, Operation, FileCLProcess::SplitParamStr(Parameters), ShowCmd);
}

bool TSystemCL::QzShellExecuteEx(QObject * /*Parent*/, const QString &Path, const QString &FileName,
                                 const QString &Operation, const QStringList &Parameters, int /*ShowCmd*/)
{
    if (!IsDefaultVerb(Operation)) {
        t_lastError = SE_ERR_NOASSOC;
        return false;
    }
    qint64 pid = 0;
    if (!StartFile(Path, FileName, Parameters, pid))
        return false;
    // An opened document or address leaves pid at 0 and is not waited for. For a program the test
    // is asked at once and then every 100 ms, on the calling thread and without handling events.
    // Running into ReadyTimeoutMs is no failure: the result is true either way.
    if (pid != 0 && ReadyTest()) {
        const int64_t start = GetTickCount64();
        while (!ReadyTest()(pid) && GetTickCount64() - start < ReadyTimeoutMs)
            Sleep(WaitStepMs);
    }
    return true;
}

bool TSystemCL::StartFile(const QString &Path, const QString &FileName, const QStringList &Parameters,
                          qint64 &AProcessId)
{
    // Cleared first, so that the caller reads 0 after a failure and after an opened document.
    AProcessId = 0;
    // An empty Path means the application's folder here, whereas QZExecuteFile leaves an empty
    // folder to mean the current one.
    const QString folder = Path.isEmpty() ? TFileCL::AppPath() : Path;
    const TTarget target = Resolve(FileName, folder);
    qint64 pid = 0;
    t_lastError = StartOrOpen(target, Parameters, folder, &pid);
    if (t_lastError)
        return false;
    if (!target.Program.isEmpty())
        AProcessId = pid;
    return true;
}

// Without Resolve a program file is opened by the desktop instead of started, and a missing file
// is still passed on. LastError is not changed; only the returned value tells the outcome.
bool TSystemCL::OpenWithDesktop(const QString &AName)
{
    const QString name = TFileCL::InternalPath(Unquoted(AName));
    if (!QFileInfo::exists(name) && IsAddress(name))
        return OpenThroughDesktop(QUrl(name));
    return OpenThroughDesktop(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
}

int TSystemCL::ShellExec(const QString &op, const QString &fn, const QString &par, const QString &dir, int /*Show*/,
                         bool Wait)
{
    if (!IsDefaultVerb(op)) {
        t_lastError = SE_ERR_NOASSOC;
        return -1;
    }
    const TTarget target = Resolve(fn, dir);
    const QStringList arguments = FileCLProcess::SplitParamStr(par);
    if (!Wait || target.Error || target.Program.isEmpty()) {
        t_lastError = StartOrOpen(target, arguments, dir);
        // With Wait set, an opened document gives -1 because there is no exit code to return;
        // LastError is then 0, which tells it from a failed start. Without Wait, 0 means started
        // or opened.
        return (t_lastError || Wait) ? -1 : 0;
    }
    QProcess process;
    // The program shares this process's input and output, so its output does not collect in
    // buffers here during the wait.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setWorkingDirectory(WorkingFolder(dir));
    process.start(target.Program, arguments);
    if (!process.waitForStarted(-1)) {
        t_lastError = StartFailure(target.Program);
        return -1;
    }
    t_lastError = 0;
    while (!process.waitForFinished(WaitStepMs)) {
        // waitForFinished also gives false when the program has already ended, for instance while
        // events were processed below. Without this test the loop would not end then.
        if (process.state() == QProcess::NotRunning)
            break;
        // Events are handled only on the application's thread, to keep its windows alive. Their
        // handlers can call back into this code before the wait is over.
        if (OnApplicationThread())
            QCoreApplication::processEvents();
    }
    // A program ended by a signal counts as a crash and gives -1. Normal exit codes on Unix lie
    // between 0 and 255, so they do not clash with it.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int TSystemCL::LastError()
{
    return t_lastError;
}

// Meant for the result of QZExecuteFile, not for LastError: 0 is a failure here but success there.
// AFileName appears only in the text for code 2.
QString TSystemCL::ExecuteErrorText(int AResult, const QString &AFileName)
{
    const QString reboot = QStringLiteral("\rSolution: Reboot your system!");
    switch (AResult) {
    case 0:
        return QStringLiteral("The operating system is out of memory or resources.") + reboot;
    case 2:
        return QStringLiteral("The specified path was not found. FileName: ") + AFileName;
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied access to the specified file.\r"
                              "Contact your System Administrator");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.") + reboot;
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred.") + reboot;
    case 27:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not be completed because other DDE transactions were "
                              "being processed.");
    case 31:
        return QStringLiteral("There is no application associated with the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QString();
    }
}

void TSystemCL::SetReadyTest(TReadyTest ATest)
{
    // While the stored test converts to false, QzShellExecuteEx does not wait.
    ReadyTest() = std::move(ATest);
}

// Returns the opener that was installed before, so that a caller can put it back. A null AOpener
// brings back xdg-open.
TDesktopOpener *TSystemCL::SetDesktopOpener(TDesktopOpener *AOpener)
{
    return InstalledOpener().exchange(AOpener);
}
