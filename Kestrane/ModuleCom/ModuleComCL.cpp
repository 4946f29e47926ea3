/*
 * Delivers a binary record to another program by window message, launching that program first when
 * no usable handle is found. OpenOtherModule and OpenOrvantaEmail each prepare a splash, a record
 * and a target, then leave the rest to Deliver. Deliver repeats StartAndFind, which polls
 * ReadHandles with growing waits, and BringForward, and sends only once the window has reported
 * itself visible. The splash belongs to the calling method throughout, so it must outlive Deliver.
 */
#include "Kestrane/ModuleCom/ModuleComCL.h"

#include "Kestrane/ModuleCom/OrvantaSplashUnit.h"

#include "mail/MailXchangeMX.h"

#include "services/LoginHandOver.h"
#include "services/LoginSMX.h"
#include "services/ProgramHandles.h"
#include "services/SystemCL.h"

#include "framework/FileLog.h"
#include "framework/ui/FormCL.h"

#include "platform/core/Clock.h"
#include "platform/os/ProgramMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Labels for the process log: Deliver picks MailMethod or RequestMethod by ALogSteps, while
// StartAndFind uses StartupMethod for both kinds of hand-over.
const QString StartupMethod = QStringLiteral("TSystemCL.OpenOtherModule.ModuleStartup");
const QString RequestMethod = QStringLiteral("TModuleComCL.OpenOtherModule");
const QString MailMethod = QStringLiteral("TModuleComCL.OpenOrvantaEmail");

// The show command "maximized" of a started program.
constexpr int ShowMaximized = 3;

QString LoginTerminal()
{
    return GetLoginSMX()->Terminal();
}

// The splash of one hand-over, freed (and its cursor given back) on every path.
std::unique_ptr<TOrvantaSplash> MakeSplash(QWidget *ACenterOver, const QString &AName, int AMax)
{
    std::unique_ptr<TOrvantaSplash> splash(TFormOrvanta::Create<TOrvantaSplash>());
    splash->SetCenterOver(ACenterOver);
    splash->SetCurrentPosition(0);
    splash->SetCaption(QStringLiteral("Communicating with ") + AName + QStringLiteral("..."));
    splash->SetMaxPosition(AMax);
    splash->show();
    return splash;
}

// A step of the splash; with ALog also a line of the process log.
void Step(TOrvantaSplash &ASplash, const QString &AText, bool ALog, const QString &AMethod)
{
    ASplash.SetCurrentItem(AText);
    ASplash.StepIt(1);
    if (ALog)
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letInfo, AMethod, AText);
}

} // namespace

// Timers and incoming messages still run during a wait on the main thread, so other code of this
// program can run before the caller goes on.
void TModuleComCL::Wait(int64_t AMsecs)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        Sleep(AMsecs);
        return;
    }
    // The sleep runs beside a local event loop that keeps painting and serving messages but
    // holds back user input until it is over.
    QEventLoop loop;
    // The quit is queued to the loop's own thread. Should the sleep end before exec has started,
    // the event stays pending and ends the loop then, whereas a direct quit that early would be
    // lost and the loop would never return.
    std::thread sleeper([&loop, AMsecs] {
        Sleep(AMsecs);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Joined before loop and sleeper leave scope: the thread holds a reference to loop, and
    // destroying a joinable std::thread terminates the process.
    sleeper.join();
}

TModuleComCL::THandles TModuleComCL::ReadHandles(TProgramPart AProgramPart)
{
    const QString terminal = LoginTerminal();
    const QString name = ProgramPartName(AProgramPart);
    THandles handles;
    handles.MainHandle = ProgramHandles::ReadHandle(terminal, name);
    // A published number may no longer belong to the program, so it counts only if it is a window
    // under that program's name; otherwise both handles come back as 0.
    if (handles.MainHandle == 0 || !IsWindow(handles.MainHandle, name))
        return {};
    // This one is not checked and may be 0 beside a good main handle, so callers test MainHandle
    // alone.
    handles.ApplicationHandle = ProgramHandles::ReadHandle(terminal, ProgramHandles::ApplicationTitle(name));
    return handles;
}

bool TModuleComCL::BringForward(const THandles &AHandles)
{
    // A lambda because the state is asked for twice, each time with a new message to the program.
    const auto state = [&AHandles] {
        return SendProgramMessage(AHandles.MainHandle, TProgramMessageKind::pmkQueryState).Value;
    };
    const int64_t before = state();
    if ((before & QueryStateVisible) == 0) {
        if (before & QueryStateMinimized)
            SendProgramMessage(AHandles.ApplicationHandle, TProgramMessageKind::pmkShowWindow,
                               ShowWindowPayload(swRestore));
        else
            SendProgramMessage(AHandles.MainHandle, TProgramMessageKind::pmkNcActivate, NcActivatePayload(true));
    }
    // Sent in every case, also to a window that was already visible and needed no restoring.
    SendProgramMessage(AHandles.MainHandle, TProgramMessageKind::pmkSetForeground);
    // Asked again, since the state read earlier says nothing about the effect of the messages sent
    // in between.
    return (state() & QueryStateVisible) != 0;
}

// The tries follow each other without a pause, and a count of 0 answers false without sending
// anything.
bool TModuleComCL::BringForward(const THandles &AHandles, int ACount)
{
    for (int i = 0; i < ACount; ++i)
        if (BringForward(AHandles))
            return true;
    return false;
}

TModuleComCL::THandles TModuleComCL::StartAndFind(bool AStart, TProgramPart AProgramPart, const QString &AFolder,
                                                  int AShow)
{
    // A program that is already running is found here, without a launch or a wait.
    THandles handles = ReadHandles(AProgramPart);
    if (handles.MainHandle != 0)
        return handles;
    const QString file = ProgramPartName(AProgramPart);
    TLoginSMX *login = GetLoginSMX();
    if (AStart && login->SignedIn()) {
        const QStringList arguments = TLoginSMX::BuildParamArgs(login->UserName(), login->Password(),
                                                                login->PK_Department(), login->HotelNumber(),
                                                                login->Terminal(), 0);
        // If the launch fails, the hand-over belonging to these arguments is withdrawn. The reads
        // below still take place.
        if (!TSystemCL::QzShellExecuteEx(TTForm::MainForm(), AFolder, AFolder + u'/' + file, QString(), arguments,
                                         AShow))
            LoginHandOver::WithdrawFromArguments(arguments);
    }
    // Starts at 1 because the read at the top was the first of the 12. The 11 waits grow from 200
    // to 2200 ms, 200 x 66 = 13200 ms together, and this full time also passes when nothing was
    // launched.
    for (int n = 1; n < HandleReads; ++n) {
        Wait(ReadStepMs * n);
        handles = ReadHandles(AProgramPart);
        if (handles.MainHandle != 0)
            return handles;
    }
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letError, StartupMethod, QStringLiteral("Not able to start module ") + file + u'.');
    return handles;
}

bool TModuleComCL::Deliver(TOrvantaSplash &ASplash, const TTarget &ATarget, const QByteArray &ARecord,
                           const QString &AFailureDetails, bool ALogSteps)
{
    const QString name = ProgramPartName(ATarget.Part);
    const QString method = ALogSteps ? MailMethod : RequestMethod;
    THandles handles;
    bool forward = false;
    // Only attempt 0 may launch the program; later ones just look for it, so a slow start does not
    // produce a second copy from here. An attempt that finds the window but cannot bring it
    // forward is followed by the next without a wait.
    for (int attempt = 0; attempt < ATarget.Attempts && !forward; ++attempt) {
        Step(ASplash, QStringLiteral("Start up ") + name + QStringLiteral(" if not started..."), ALogSteps, method);
        handles = StartAndFind(attempt == 0, ATarget.Part, ATarget.Folder, ATarget.Show);
        Step(ASplash, QStringLiteral("Activate ") + name + QStringLiteral(" restore if minimized..."), ALogSteps,
             method);
        forward = handles.MainHandle != 0 && BringForward(handles, ATarget.BringForwardTries);
    }

    bool delivered = false;
    if (forward) {
        Step(ASplash, QStringLiteral("Send Message to ") + name + QStringLiteral("..."), ALogSteps, method);
        // The form must not delete itself on close: OpenOtherModule still steps it afterwards, and
        // its unique_ptr frees it.
        ASplash.close();
        TCopyDataMessage message;
        message.Sender = ATarget.Sender;
        message.DataKind = ModuleComDataKind;
        message.Data = ARecord;
        const TProgramMessageResult result =
            SendProgramMessage(handles.MainHandle, TProgramMessageKind::pmkCopyData, message.Encode());
        // Both are needed: the message got through and the receiver answered something other than
        // 0. A refusal gives false without a retry or the warning box, which belongs to the other
        // branch.
        delivered = result.Ok() && result.Value != 0;
    } else {
        const QString text = QStringLiteral("Communication with ") + name + QStringLiteral(" failed.");
        // The logged handle is that of the last attempt: 0 means no window was found, another
        // value that one was found but did not become visible.
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, method, text + u' ' + AFailureDetails, QStringLiteral("Handle"),
                     {handles.MainHandle}, TParamPrintStyle::ppsBasic2);
        // Closed before the box opens, so the progress display is not left showing while the user
        // reads it.
        ASplash.close();
        TDialog::MessageDLGCenter(TDialogWindow::None(), text, TMsgDlgType::mtWarning,
                                  TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
    }
    return delivered;
}

bool TModuleComCL::OpenOtherModule(TCommunicationAction AAction, int32_t AReferenceNumber, int32_t AGuestNumber,
                                   int32_t ACustomerNumber, const QString &AReferenceNumberStr,
                                   const QString &AGuestNumberCSV, TDateTime AStartDate, TProgramPart AOpenModule,
                                   const QString &AExePathFileName, QWidget *ACenterOverform, QWidget *AMainForm,
                                   TDateTime AEndDate)
{
    const QString name = ProgramPartName(AOpenModule);
    // Five is the number of steps when the first attempt succeeds: prepare, start up, activate,
    // send and done. Each further attempt adds two.
    std::unique_ptr<TOrvantaSplash> splash = MakeSplash(ACenterOverform, name, 5);
    Step(*splash, QStringLiteral("Prepare communication"), false, RequestMethod);

    TModuleRequestData request;
    request.Action = AAction;
    request.ReferenceNumber = AReferenceNumber;
    request.GuestNumber = AGuestNumber;
    request.CustomerNumber = ACustomerNumber;
    request.StartDate = AStartDate;
    request.EndDate = AEndDate;
    request.ReferenceNumberStr = AReferenceNumberStr;
    request.GuestNumberCSV = AGuestNumberCSV;

    // The sender is the caller's main form: this program's handle.
    const TTarget target{AOpenModule, QFileInfo(AExePathFileName).absolutePath(), ShowMaximized, RequestAttempts,
                         1, AMainForm ? static_cast<int64_t>(::getpid()) : 0};
    const bool delivered = Deliver(*splash, target, request.Encode(),
                                   QStringLiteral("ReferenceNumber %1 GuestNumber %2").arg(AReferenceNumber).arg(AGuestNumber),
                                   false);
    Step(*splash, name + QStringLiteral(" Communication Done!"), false, RequestMethod);
    return delivered;
}

bool TModuleComCL::OpenOrvantaEmail(QWidget *AMainform, const TOrvantaMailCommunicationParams &AOrvantaMailParams)
{
    const QString name = ProgramPartName(TProgramPart::ppOrvantaMail);
    std::unique_ptr<TOrvantaSplash> splash = MakeSplash(AMainform ? AMainform : TTForm::MainForm(), name, 7);
    Step(*splash, QStringLiteral("Prepare communication"), true, MailMethod);

    TOrvantaMailParams mail;
    mail.FromAddress = AOrvantaMailParams.FromAddress;
    mail.FromName = AOrvantaMailParams.FromName;
    mail.ToAddress = AOrvantaMailParams.ToAddress;
    mail.CCAddress = AOrvantaMailParams.CCAddress;
    mail.BCCAddress = AOrvantaMailParams.BCCAddress;
    mail.Subject = AOrvantaMailParams.Subject;
    mail.Body = AOrvantaMailParams.Body;
    mail.AttachmentFilenames = AOrvantaMailParams.AttachmentFilenames;
    mail.MailType = AOrvantaMailParams.MailType;
    mail.ErrorMessage = AOrvantaMailParams.ErrorMessage;
    mail.ExeFilename = AOrvantaMailParams.ExeFilename;
    mail.LoginHotelCustomerNumber = AOrvantaMailParams.LoginHotelCustomerNumber;
    TLoginSMX *login = GetLoginSMX();
    // With nobody signed in the mail is stored under user number 0.
    mail.LoginUserIDNumber = login->SignedIn() ? login->UserIDNumber() : 0;
    Step(*splash, QStringLiteral("Saving mail data to database..."), true, MailMethod);
    // Stored before any contact because the hand-off carries only the id. An exception here leaves
    // before the mail program is looked for, and the splash is freed on the way out.
    const int32_t id = TMailXchangeMX::Add(mail);

    TMailHandOffData handOff;
    handOff.MailXChangeID = id;
    handOff.MailXChangeIDText = QString::number(id);
    handOff.LoginHotelCustomerNumber = AOrvantaMailParams.LoginHotelCustomerNumber;
    handOff.Version = 1;
    Step(*splash, QStringLiteral("Mail data saved to database."), true, MailMethod);

    // Each of the 15 attempts may try twice to bring the window forward, 30 tries at most. If no
    // window ever appears, the waits add up to 15 x 13.2 = 198 seconds before the failure is
    // reported.
    const TTarget target{TProgramPart::ppOrvantaMail, QFileInfo(AOrvantaMailParams.ExeFilename).absolutePath(),
                         TSystemCL::SW_SHOWNORMAL, MailAttempts, 2, 0};
    return Deliver(*splash, target, handOff.Encode(), QStringLiteral("MailXChangeID %1").arg(id), true);
}

bool TModuleComCL::Talk2Cashier(QWidget *ACenterOverform, TCommunicationAction AAction, int32_t AReferenceNumber,
                                int32_t AGuestNumber, int32_t ACustomerNumber)
{
    // Only the folder of the running program's path is used: from /opt/suite/Kestrane the cashier
    // is looked for in /opt/suite. Without a main form the sender becomes 0.
    return OpenOtherModule(AAction, AReferenceNumber, AGuestNumber, ACustomerNumber, QString(), QString(),
                           TDateTime(0), TProgramPart::ppCashier, QCoreApplication::applicationFilePath(),
                           ACenterOverform, TTForm::MainForm(), TDateTime(0));
}
