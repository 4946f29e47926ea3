#include "Kestrane/KestraneStart.h"

#include "Kestrane/Units/MaxInstance.h"
#include "Kestrane/Units/MaxInstanceDM.h"
#include "Kestrane/Units/ui/qzKestraneMask.h"
#include "Kestrane/ModuleCom/FormOrvantaSplash.h"
#include "Kestrane/Units.h"
#include "Kestrane/Units/ui/Units.h"
#include "Kestrane/qzKestraneApplication.h"

#include "framework/BaseX.h"
#include "mail/ui/Units.h"
#include "platform/core/ApplicationTerminate.h"
#include "platform/core/Exception.h"
#include "platform/os/NamedLocks.h"
#include "platform/os/ProgramMessages.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/ui/FontTable.h"
#include "platform/ui/ProgramWindowActions.h"
#include "services/DialogProvider.h"
#include "services/ProgramHandles.h"
#include "services/SystemCL.h"
#include "services/ui/DMStyleRepository.h"
#include "services/ui/Units.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT: a byte on the pipe, read by the main thread, and the flag for a request
// that comes before the message loop runs.
int SignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t SignalRequested = 0;

void OnTerminateSignal(int)
{
    SignalRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

bool TerminateRequested()
{
    return TApplicationTerminate::Terminated() || SignalRequested != 0;
}

// The running launcher, found by the handle it published, comes forward: shown normally,
// then raised and activated. A handle of this process is skipped; one that is no window
// counts as none.
void BringOtherInstanceForward()
{
    const int64_t handle = ProgramHandles::ReadHandle(LoginTerminal(), TDmMaxInstance::LauncherTitle);
    if (handle <= 0 || handle == ::getpid() || !IsWindow(handle))
        return;
    SendProgramMessage(handle, TProgramMessageKind::pmkShowWindow, ShowWindowPayload(swNormal));
    SendProgramMessage(handle, TProgramMessageKind::pmkSetForeground);
}

// Calls the hook once, after the first paint of the watched widget has been delivered.
class TFirstPaintWatch : public QObject
{
public:
    TFirstPaintWatch(QWidget *AWidget, std::function<void()> ACall) : FCall(std::move(ACall))
    {
        AWidget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && FCall) {
            AWatched->removeEventFilter(this);
            auto call = std::move(FCall);
            FCall = nullptr;
            QTimer::singleShot(0, this, std::move(call));
        }
        return false;
    }

private:
    std::function<void()> FCall;
};

void RepaintSplash()
{
    if (FormSplash && FormSplash->isVisible())
        FormSplash->repaint();
}

void FreeSplash()
{
    delete std::exchange(FormSplash, nullptr);
}

} // namespace

QString KestraneScreenMessage(int AWidth, int AHeight)
{
    return QStringLiteral("Quorvane Orvanta requires a minimum screen resolution of\r1024 pixels width and 768 pixels "
                          "height.\rYour current resolution is:  %1 X %2\rQuorvane Orvanta will be closed.")
        .arg(AWidth)
        .arg(AHeight);
}

QString KestraneConnectionMessage(const QString &AReason)
{
    return QStringLiteral("Quorvane Orvanta can not connect to SQL Server due to the following reason:\r\r") +
           QLatin1Char('"') + AReason + QLatin1Char('"') +
           QStringLiteral("\r\rPlease restart first the client, then the server before calling quorvane "
                          "support.\r\rKestrane will now be closed.");
}

void RegisterKestraneProgramUnits(TUnitList &units)
{
    RegisterKestraneUnits(units);
    RegisterServicesUiUnits(units);
    RegisterMailUiUnits(units);
    RegisterKestraneUiUnits(units);
}

void InstallKestraneSignalHandlers()
{
    if (SignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

int KestraneStart(const QStringList &AArguments, const TKestraneStartHooks &AHooks, TKestraneStartReport *AReport)
{
    TKestraneStartReport ownReport;
    TKestraneStartReport &report = AReport ? *AReport : ownReport;
    report = TKestraneStartReport();
    std::unique_ptr<TScopedDialogProvider> provider;
    if (AHooks.DialogProvider)
        provider = std::make_unique<TScopedDialogProvider>(*AHooks.DialogProvider);

    // 1. Only the width counts.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = AHooks.ScreenSize ? *AHooks.ScreenSize : screen ? screen->size() : QSize();
    if (size.width() < 1024) {
        report.ScreenRefused = true;
        TDialog::MessageDLGCenter(KestraneScreenMessage(size.width(), size.height()));
        return 0;
    }

    // 2. There is no task-bar option to turn off. 3. One launcher per user: the named lock,
    // held for the process's life.
    TNamedLock lock(QStringLiteral("Kestrane"));
    bool acquired = true;
    try {
        acquired = lock.TryAcquire();
    } catch (const ERuntimeFolderError &e) {
        // Without a private folder no lock, slot or socket can be trusted: say so and end.
        report.RuntimeFolderRefused = true;
        TDialog::MessageDLGCenter(TDialogWindow::None(), e.Message(), TMsgDlgType::mtError,
                                  TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
        return KestraneRuntimeFolderExitCode;
    } catch (const Exception &e) {
        // Counts as no other instance.
        qWarning("Kestrane: the single-instance lock could not be taken, starting anyway: %s",
                 qUtf8Printable(e.Message()));
    }
    if (!acquired) {
        report.OtherInstance = true;
        BringOtherInstanceForward();
        return 0;
    }

    // 4. The font table, the start-up splash.
    TFontTable::Install();
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (SignalPipe[0] >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(SignalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(SignalPipe[0], &byte, 1);
            TApplicationTerminate::Terminate();
        });
    }
    FormSplash = new TFormSplash(nullptr);
    if (!TSystemCL::QZFindCmdLineSwitch(AArguments, QStringLiteral("NOPIC"), QString(), true)) {
        FormSplash->show();
        FormSplash->repaint();
        report.SplashShown = true;
    }

    // The message socket the guard serves is given up at the end, with the lock and the slot.
    const bool serving = TProgramMessageServer::Running();
    // The root of the program's components: the style repository and the application module.
    auto root = std::make_unique<TComponent>();
    int exitCode = 0;
    // 5. From here to the loop every failure ends the start with the connection message.
    try {
        // 6. The default state.
        if (!TXState::GetDefaultState())
            throw Exception(QStringLiteral("Default state not available! Possible causes: missing userid.sys file"));
        RepaintSplash();
        // 7. The style repository, pending events processed.
        DMStyleRepository();
        QCoreApplication::processEvents();
        if (!TerminateRequested()) {
            // 8. The application module, then the loop.
            RepaintSplash();
            RepaintSplash();
            auto *application = new TDataModuleApplication(root.get(), AHooks.ModulesCreated);
            if (TFormMask *mask = application->Mask()) {
                TProgramWindowActions::Install();
                TProgramWindowActions::SetMainWindow(mask);
            }
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
            FreeSplash();
            std::unique_ptr<TFirstPaintWatch> paintWatch;
            IntfPtr<IKestraneViewLogin> login;
            application->GetLogin(login);
            if (AHooks.LoginScreenPainted && login && login->GetControl()) {
                paintWatch = std::make_unique<TFirstPaintWatch>(
                    login->GetControl(), [application, &AHooks] { AHooks.LoginScreenPainted(*application); });
            }
            login.reset();
            if (!TerminateRequested()) {
                report.LoopEntered = true;
                exitCode = QCoreApplication::exec();
            }
            paintWatch.reset();
        }
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        TDialog::MessageDLGCenter(KestraneConnectionMessage(e.Message()));
        TApplicationTerminate::Terminate();
    } catch (const std::exception &e) {
        TDialog::MessageDLGCenter(KestraneConnectionMessage(QString::fromLocal8Bit(e.what())));
        TApplicationTerminate::Terminate();
    }
    // 9. The splash if it still exists; the application module and the style repository.
    FreeSplash();
    root.reset();
    DmMaxInstance = nullptr;
    FreeDMStyleRepository();
    if (!serving && TProgramMessageServer::Running())
        TProgramMessageServer::Stop();
    TProgramWindowActions::SetMainWindow(nullptr);
    lock.Release();
    return exitCode;
}
