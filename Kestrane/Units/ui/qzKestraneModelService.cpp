// The launcher model's guards before a program start (the night audit, the web update), its
// service items, the update-information watch and its two information threads.

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/ModuleCom/OrvantaSplashUnit.h"
#include "Kestrane/Units/qzKestraneData.h"
#include "Kestrane/Units/qzKestraneInfo.h"
#include "Kestrane/Units/qzKestraneWebUpdate.h"
#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include "business/HotelSetupTX.h"
#include "framework/BaseX.h"
#include "framework/FileLog.h"
#include "framework/SystemKL.h"
#include "framework/ui/FormCL.h"
#include "platform/core/Clock.h"
#include "platform/core/Conversions.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/os/DynamicLibrary.h"
#include "services/DialogProvider.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/SystemCL.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <memory>

namespace {

// Tells the thread to stop, waits for it and frees it; nothing when there is none.
template<class TInfo>
void StopThread(TInfo *&AThread)
{
    // The pointer comes by reference, so the caller's own field is tested here and emptied below.
    if (!AThread)
        return;
    // Terminate must come before WaitFor: the wait has no time limit here, and without the request
    // it would last until the thread ended by itself.
    AThread->Terminate();
    AThread->WaitFor();
    // The field is already null when the destructor runs, so a second StopThread on it does
    // nothing and a new thread can be stored in it.
    delete std::exchange(AThread, nullptr);
}

const QString NightAuditMethod = QStringLiteral("TDataModuleModel.ExecuteNightAudit");
const QString WebUpdateMethod = QStringLiteral("TDataModuleModel.ExecuteWebUpdate");

void LogNightAudit(const QString &ALine)
{
    // Without a log the line is dropped; logging does not decide whether the audit may run.
    if (const auto log = SilentLog())
        log->Add(TLogEntryType::letInfo, NightAuditMethod, ALine);
}

// Puts the four values into one request for the installed dialog provider and returns its answer.
// Without ADefault the request carries no default result, so a caller that wants a preselected
// answer has to name it.
TModalResult Box(TMsgDlgType AType, const QString &AText, TMsgDlgButtons AButtons,
                 std::optional<TModalResult> ADefault = std::nullopt)
{
    TMessageBoxRequest request;
    request.DlgType = AType;
    request.Text = AText;
    request.Buttons = AButtons;
    request.DefaultResult = ADefault;
    return TDialogProvider::Installed(AText).MessageBox(request);
}

// From 12 December to 10 January the minimum time between night audits is not enforced.
bool InYearEndWeeks(TDateTime ADay)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(ADay, year, month, day);
    // Both end days count and the year plays no part: 11 December gives false, 12 December and 10
    // January give true, 11 January gives false.
    return (month == 12 && day >= 12) || (month == 1 && day <= 10);
}

// "/data" and "/data/" both give "/data/", so parts can be joined without doubling the separator.
// An empty name becomes "/", which is why a caller has to test for empty before it calls.
QString WithDelimiter(const QString &AFolder)
{
    return AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
}

} // namespace

// --- night audit --------------------------------------------------------------------------------

bool TDataModuleModel::ExecuteNightAudit()
{
    const QString quotedUser = QStringLiteral("User \"") + FLoginUser + QStringLiteral("\" ");
    LogNightAudit(QStringLiteral("NightAudit selected by user ") + FLoginUser);

    TLoginSMX *login = GetLoginSMX();
    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    // The refusal needs all three conditions: a date up to and including 1 January 2000, a
    // signed-in user, and a user type other than utSystem. A system user goes on even with such a
    // date.
    if (systemDate.Value() <= EncodeDate(2000, 1, 1).Value() && login->SignedIn()
        && login->UserType() != TUserType::utSystem) {
        Box(TMsgDlgType::mtWarning,
            QStringLiteral("You are trying to run the NightAudit using a faulty system date (%1). Please contact the "
                           "Orvanta Hotline.")
                .arg(DateToStr(systemDate)),
            TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return false;
    }

    const TDateTime now = Now();
    // The minimum time counts only when its setting is switched on and today lies outside the
    // year-end weeks; otherwise the last finish is not even read.
    if (THotelSetupTX::SettingBool(TSetting::hsHoursUntilNextAllowedNightAuditRunActivated)
        && !InYearEndWeeks(now)) {
        const TDateTime last = THotelSetupTX::SettingDateTime(TSetting::hsHoursUntilNextAllowedNightAuditLastFinish);
        const TDateTime gap = THotelSetupTX::SettingTime(TSetting::hsHoursUntilNextAllowedNightAuditRunTime);
        // A last finish of 0 means that none is stored, and the check passes. With a gap of 20
        // hours and a finish at 03:00, a start at 22:00 is held up because 03:00 is later than
        // 02:00; from 23:00 on it passes.
        if (last.Value() != 0.0 && last.Value() > now.Value() - gap.Value()) {
            LogNightAudit(QStringLiteral("NightAudit will be run before Hours until next allowed NightAudit run time"));
            const QString text = QStringLiteral("NightAudit has been run within the last ") + TimeToStr(gap);
            TModalResult answer = mrNone;
            if (IsMasterLogin())
                answer = Box(TMsgDlgType::mtInformation, text + QStringLiteral(" hour's. Do you wish to continue?"),
                             TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
            else
                answer = Box(TMsgDlgType::mtInformation, text + QStringLiteral(" hour's and can not continue!"),
                             TMsgDlgButtons{TMsgDlgBtn::mbOK});
            // Only a master login is offered Yes. The other box has just OK, so for everybody else
            // the method ends here.
            if (answer != mrYes)
                return false;
            LogNightAudit(quotedUser + QStringLiteral("selected to run NightAudit anyway."));
        }
    }

    // The cache is cleared before the marker is read, so that the answer does not rest on a value
    // cached earlier in this program.
    THotelSetupTX::CacheClear(true);
    const QString onScreen = THotelSetupTX::Setting(TSetting::hsNightAuditOnScreen);
    // An empty marker and "0" both mean that no audit is on screen; any other text is shown as the
    // one who started it. This box only informs: the question that can stop the run comes from the
    // running flag below.
    if (!onScreen.isEmpty() && onScreen != QLatin1String("0"))
        Box(TMsgDlgType::mtWarning, QStringLiteral("NightAudit is already running. Started by (%1)!").arg(onScreen),
            TMsgDlgButtons{TMsgDlgBtn::mbOK});

    if (FKestraneData->IsNightAuditRunning()) {
        LogNightAudit(QStringLiteral("NightAudit already running, waiting for user confirmation..."));
        // Any answer but Yes, a closed box included, counts as declined and leaves the flag as it
        // was.
        if (Box(TMsgDlgType::mtWarning, QStringLiteral("Nightaudit is already marked as running\rIs this an error ?"),
                TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo})
            != mrYes) {
            LogNightAudit(quotedUser + QStringLiteral("declined running NightAudit"));
            return false;
        }
        LogNightAudit(quotedUser + QStringLiteral("has confirmed to run NightAudit anyway"));
        FKestraneData->SetNightAuditRunning();
    }

    {
        // The earlier state is kept and put back instead of plain false, so a caller that had
        // already suppressed the log keeps it suppressed. The guard restores it at the end of this
        // block, also when SetSetting throws.
        const bool suppressed = HotelSetupLogSuppressed();
        SetHotelSetupLogSuppressed(true);
        const auto restore = qScopeGuard([suppressed] { SetHotelSetupLogSuppressed(suppressed); });
        THotelSetupTX::SetSetting(TSetting::hsNightAuditOnScreen, QString());
    }
    LogNightAudit(QStringLiteral("Progressing to ExecuteModuleCommand()..."));
    // True only gives permission: nothing is started here, the caller has to run the program.
    return true;
}

// --- web update ---------------------------------------------------------------------------------

namespace {

// Copies AFiles (names in ASourceFolder) into ATargetFolder through temporary names: each is
// copied into a private folder beside the targets, the copies are checked by ACheck, and only
// then renamed over the targets (a link in a target's place is replaced, not followed). False
// with AError; then no target has changed, unless a rename itself failed.
bool CopyThroughTemporaryNames(const QString &ASourceFolder, const QStringList &AFiles, const QString &ATargetFolder,
                               const std::function<bool(const QString &AStagingFolder, QString &AError)> &ACheck,
                               QString &AError)
{
    // The staging folder lies inside the target folder so that both are on one file system, which
    // rename needs. QTemporaryDir removes the folder with whatever is left in it on every return
    // below.
    QTemporaryDir staging(ATargetFolder + QStringLiteral("/.webupdate-XXXXXX"));
    if (!staging.isValid()) {
        AError = staging.errorString();
        return false;
    }
    const QDir source(ASourceFolder);
    const QDir stagingFolder(staging.path());
    for (const QString &file : AFiles) {
        // QFile::copy does not overwrite, so a name that stands twice in AFiles fails at its
        // second copy and ends the whole update before a target is touched.
        if (!QFile::copy(source.filePath(file), stagingFolder.filePath(file))) {
            AError = QStringLiteral("%1 could not be copied.").arg(source.filePath(file));
            return false;
        }
    }
    // The check reads the staged copies, not the source, so the files renamed below are the ones
    // that were checked, even if the source has changed or been removed since.
    if (!ACheck(staging.path(), AError))
        return false;
    const QDir target(ATargetFolder);
    for (const QString &file : AFiles) {
        // The system's rename replaces an existing target in one step, where QFile::rename would
        // refuse. The files go one at a time in the order of AFiles: if the third of three fails,
        // the first two are already the new ones.
        if (::rename(QFile::encodeName(stagingFolder.filePath(file)).constData(),
                     QFile::encodeName(target.filePath(file)).constData())
            != 0) {
            AError = QStringLiteral("%1: %2").arg(target.filePath(file), QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
    }
    return true;
}

void LogWebUpdate(TLogEntryType AType, const QString &ALine)
{
    if (const auto log = SilentLog())
        log->Add(AType, WebUpdateMethod, ALine);
}

} // namespace

// The handler is called after the caption is set, so it finds the new text on the splash. It may
// be left unset.
void TDataModuleModel::WebUpdateCaption(TOrvantaSplash *ASplash, const QString &ACaption)
{
    ASplash->SetCaption(ACaption);
    if (OnWebUpdateProgress)
        OnWebUpdateProgress(ASplash);
}

bool TDataModuleModel::ExecuteWebUpdate()
{
    if (!IsMasterLogin()) {
        Box(TMsgDlgType::mtError, QStringLiteral("Password is incorrect!"), TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return false;
    }
    const QDateTime now = Clock().NowLocal();
    // Friday to Sunday and the hours outside 9 to 15 ask first. The hour is compared without its
    // minutes, so 15:59 still passes and 16:00 asks, which matches the text of the box.
    if (now.date().dayOfWeek() > Qt::Thursday || now.time().hour() < 9 || now.time().hour() > 15) {
        if (Box(TMsgDlgType::mtWarning,
                QStringLiteral("Orvanta Update is prefered to run, Monday to Thursday from 9.00 to 16.00 !\rAre you "
                               "really sure you want to run Orvanta Update ?"),
                TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, mrNo)
            != mrYes)
            return false;
    }
    // The splash is owned here and outlives RunWebUpdate, so it goes away on each of that method's
    // exits without a close of its own.
    const std::unique_ptr<TOrvantaSplash> splash(TFormOrvanta::Create<TOrvantaSplash>());
    splash->SetCenterOver(TTForm::MainForm());
    splash->show();
    WebUpdateCaption(splash.get(), QStringLiteral("Preparing WEB Update"));
    return RunWebUpdate(splash.get());
}

// Gets the update program from the first source that fits: an installation disc, the files already
// in the program folder, or a download. Each way leads to the same last check and start below, so
// a new source has to end there too and not start the program itself.
bool TDataModuleModel::RunWebUpdate(TOrvantaSplash *ASplash)
{
    const QString name = ProgramPartName(TProgramPart::ppWebUpdate);
    const QString program = TDynamicLibrary::ProgramFolderPath(name);
    const QString archive = TDynamicLibrary::ProgramFolderPath(InstallCDFileName);
    const TVersionNumber installed = TWebUpdate::InstalledVersion();
    // The exact reason goes to the log and the user sees a general text. It returns false so that
    // a caller can report and leave in one statement.
    const auto notVerified = [](const QString &AReason) {
        LogWebUpdate(TLogEntryType::letWarning, AReason);
        Box(TMsgDlgType::mtWarning, QStringLiteral("The update program could not be verified."),
            TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return false;
    };

    const QString disc = TWebUpdate::InstallationDisc();
    const QDir discRoot(disc);
    // A disc counts only when it holds the archive, and then it goes before the local files, even
    // when those are complete.
    if (!disc.isEmpty() && QFileInfo::exists(discRoot.filePath(InstallCDFileName))) {
        // What comes from the volume is checked there before anything is copied: it must be
        // the maker's and not older than what is installed, the local update program's
        // version included when that one verifies.
        TVersionNumber minimum = installed;
        TWebUpdate::TManifest local;
        QString reason;
        // The minimum is the higher of the two versions. With 5.1 installed and a verified local
        // program of 5.3, a disc with 5.2 is refused. A local program that is missing or does not
        // verify is no error here; the minimum then stays at the installed version.
        if (QFileInfo::exists(program) && TWebUpdate::VerifyUpdate(program, name, installed, reason, &local)
            && TWebUpdate::IsOlder(minimum, local.Version))
            minimum = local.Version;
        // Two lists are kept: files is what gets copied, names is what gets verified. As the check
        // also runs on the staged copies, each entry of names has to be among the copied files.
        QStringList files = TWebUpdate::CompanionFiles(InstallCDFileName);
        QStringList names = {InstallCDFileName};
        // A disc may bring the archive alone; then the program already in the program folder is
        // used.
        if (QFileInfo::exists(discRoot.filePath(name))) {
            files = TWebUpdate::CompanionFiles(name) + files;
            names.prepend(name);
        }
        // Used twice with the same minimum, on the disc and on the staging folder. It stops at the
        // first file that fails and leaves that file's reason in AError.
        const auto check = [&](const QString &AFolder, QString &AError) {
            for (const QString &file : names) {
                if (!TWebUpdate::VerifyUpdate(QDir(AFolder).filePath(file), file, minimum, AError))
                    return false;
            }
            return true;
        };
        if (!check(disc, reason))
            return notVerified(reason + QStringLiteral(" Nothing was copied from ") + disc + u'.');
        // The copies are checked again before they take the place of the local files.
        if (!CopyThroughTemporaryNames(disc, files, TDynamicLibrary::ProgramFolder(), check, reason))
            return notVerified(reason);
    } else if (!(QFileInfo::exists(archive) && QFileInfo::exists(program))) {
        WebUpdateCaption(ASplash, QStringLiteral("Downloading latest WEB Update"));
        // Only the program is fetched here. When just the archive is missing, the run goes on with
        // the program at hand.
        if (!QFileInfo::exists(program)) {
            QString error;
            switch (TWebUpdate::Download(name, program, installed, error)) {
            case TWebUpdate::TDownload::Downloaded:
                break;
            case TWebUpdate::TDownload::NotVerified:
                return notVerified(error);
            case TWebUpdate::TDownload::Failed:
                LogWebUpdate(TLogEntryType::letWarning, error);
                Box(TMsgDlgType::mtWarning,
                    QStringLiteral("Unable to download") + name + QStringLiteral("!\rPlease check your Internet "
                                                                               "connection.\r")
                        + error,
                    TMsgDlgButtons{TMsgDlgBtn::mbOK});
                return false;
            }
            // A download arrives as plain data: it becomes a program once it verified.
            QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser);
        }
    }
    // Still possible when the disc brought only the archive and the program folder has no program.
    if (!QFileInfo::exists(program))
        return false;

    // Whatever its source, the update program runs only when it is the maker's. The one in the
    // program folder was checked against the installed version when it came.
    QString reason;
    if (!TWebUpdate::VerifyUpdate(program, name, TVersionNumber(), reason))
        return notVerified(program + QStringLiteral(" not run: ") + reason);
    WebUpdateCaption(ASplash, QStringLiteral("Executing WEB Update"));
    // The result tells whether the program was started, not what the update achieved.
    return TSystemCL::QZExecuteFile(program, QString(), TDynamicLibrary::ProgramFolder(), TSystemCL::SW_SHOWNORMAL, 0,
                                    true)
        == TSystemCL::StartedResult;
}

// --- service items ------------------------------------------------------------------------------

void TDataModuleModel::OpenFolder(const QString &AFolder)
{
    TSystemCL::QZExecuteFile(AFolder, QString(), QString(), TSystemCL::SW_SHOWNORMAL, 0, true);
}

// The program folder serves both to find the file and as its working folder, so AFileName is given
// without a path.
bool TDataModuleModel::StartProgramFolderFile(const QString &AFileName)
{
    return TSystemCL::QZExecuteFile(TDynamicLibrary::ProgramFolderPath(AFileName), QString(),
                                    TDynamicLibrary::ProgramFolder(), TSystemCL::SW_SHOWNORMAL, 0, true)
        == TSystemCL::StartedResult;
}

void TDataModuleModel::ExecuteServiceItem(uint8_t ACode)
{
    // Codes without a case are ignored without a message.
    switch (ACode) {
    case 0:
        FKestraneData->ClearNightAuditFlags();
        break;
    case 1:
        FKestraneData->AddSetupUser();
        ShowInformation(QStringLiteral("Setup user added."));
        break;
    case 2: {
        // No pointer to the view is kept, so each call opens another one. The connection to
        // aboutToQuit has it deleted when the application ends.
        auto *view = new TfrmErrorLogView(TfrmErrorLogView::TOwner::Application);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, view, &QObject::deleteLater);
        view->SetColor(7930048);
        view->setWindowState(Qt::WindowMaximized);
        view->show();
        break;
    }
    case 3:
        OpenFolder(WithDelimiter(TDynamicLibrary::ProgramFolder()));
        break;
    case 4: {
        // With the path "/logs", server "srv" and database "hotel" this gives "/logs/srv/hotel/".
        // Without a default state the path is used as it is set.
        QString folder = THotelSetupTX::Setting(TSetting::hsLogFilePath).trimmed();
        if (!folder.isEmpty() && TXState::GetDefaultStateAssigned()) {
            const TXState state = TXState::GetDefaultState();
            folder = WithDelimiter(folder) + WithDelimiter(state->GetServerName())
                + WithDelimiter(state->GetDatabaseName());
        }
        // Also taken when the setting names a folder that does not exist, such as one for a
        // database that has written no logs yet.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = WithDelimiter(TDynamicLibrary::ProgramFolder()) + QStringLiteral("Logs/");
        OpenFolder(folder);
        break;
    }
    case 5:
    case 7: {
        // Both codes share one thread field, so a new request first ends the one before it. The
        // call blocks until the old thread has finished.
        StopThread(FVersionThread);
        FVersionThread = new TVersionThread(ACode == 5 ? TVersionInfoMode::vmiModule : TVersionInfoMode::vmiDLL,
                                            static_cast<IKestraneModelInternal *>(this));
        FVersionThread->Start();
        break;
    }
    case 6:
        StartProgramFolderFile(DatabaseSwitchProgramName);
        break;
    default:
        break;
    }
}

// --- update-information watch -------------------------------------------------------------------

void TDataModuleModel::TimerInfoTimer()
{
    // The timer rests while the file is examined and the program started, so this method is not
    // entered again meanwhile. The guard starts it again on every return, which makes the interval
    // count from the end of the work.
    FTimerInfo.Stop();
    const auto restart = qScopeGuard([this] { FTimerInfo.Start(); });
    const QFileInfo file(QDir::current().filePath(UpdateInfoFileName));
    if (!file.isFile())
        return;
    const QDateTime modified = file.lastModified();
    const TDateTime stamp = TDateTime::FromQDateTime(modified.toTimeZone(Clock().TimeZone()));
    // A file counts for ten minutes: changed at 12:00:00, it is taken at 12:09:59 and passed over
    // at 12:10:00. One dated in the future counts as new. The stamp comparison keeps the same
    // change from starting the program at each tick.
    if (modified.msecsTo(Clock().NowUtc()) >= 600 * 1000 || stamp.Value() == GlobalFiledt.Value())
        return;
    // Stored before the start and whatever its result, so a failed start is not repeated until the
    // file changes again.
    GlobalFiledt = stamp;
    StartProgramFolderFile(UpdateInfoProgramName);
}

// --- information threads ------------------------------------------------------------------------

void TDataModuleModel::StartInfoThread()
{
    // One thread at a time: further calls do nothing until StopInfoThreads has emptied the field.
    if (FInfoThread)
        return;
    FInfoThread = new TInfoThread(static_cast<IKestraneModelInternal *>(this));
    FInfoThread->Start();
}

// Both threads were given a pointer to this model, so they must have ended before it is destroyed.
// The call waits for each in turn.
void TDataModuleModel::StopInfoThreads()
{
    StopThread(FVersionThread);
    StopThread(FInfoThread);
}
