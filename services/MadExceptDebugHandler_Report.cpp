// The exception report behind TMadExceptDebugHandler (framework/MadExceptDebugHandler.h).

#include "framework/MadExceptDebugHandler.h"

#include "services/ErrorLogFX.h"
#include "services/ErrorReport.h"
#include "services/MadExceptDebugHandlerUnit.h"
#include "services/StackTrace.h"

#include "business/HotelSetupTX.h"

#include "framework/BaseX.h"
#include "framework/FileLog.h"

#include "platform/core/Conversions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QScopeGuard>
#include <QThread>
#include <QWindow>

#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace {

// The process-wide state of the report. The lock is held for the whole of one report, so
// reports from several threads come one after the other; it is recursive so that the
// report's own steps, public on their own, can take it again.
struct TReportState
{
    std::recursive_mutex mutex;
    // Between the unit's start and its shutdown.
    bool alive = false;
    QStringList reportLines;
    QStringList stackLines;
    // The JPEG stream taken for the report being made; empty when none was taken.
    QByteArray screenshot;
    QString lastSavedKey;
};

TReportState &Report()
{
    static TReportState state;
    return state;
}

// For one call on the calling thread.
thread_local bool Silently = false;
thread_local bool NoScreenShot = false;
// The calling thread is making a report (a report asked for meanwhile is dropped).
thread_local bool Reporting = false;

std::terminate_handler PreviousTerminateHandler = nullptr;

// Text joins each line followed by a line break, as the string lists of the original do.
QString LinesText(const QStringList &ALines)
{
    QString text;
    for (const QString &line : ALines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The message of an exception in flight.
QString MessageOf(const std::exception_ptr &AException)
{
    try {
        std::rethrow_exception(AException);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

// The failing thread's call stack: the addresses an Exception captured where it was made,
// or for any other exception the stack where it is being handled, said so in the first line.
// ASkip leaves out the innermost frames of the latter.
QStringList FailingThreadStack(const std::exception_ptr &AException)
{
    const QString thread = QString::number(gettid());
    try {
        std::rethrow_exception(AException);
    } catch (const Exception &e) {
        return QStringList{QStringLiteral("Thread %1, where the exception was raised:").arg(thread)}
               + StackTrace::Lines(e.StackAddresses());
    } catch (...) {
        return QStringList{QStringLiteral("Thread %1, where the exception was caught (not raised as an Exception, "
                                          "so where it was raised is not known):")
                               .arg(thread)}
               + StackTrace::Lines(StackTrace::Current(1));
    }
}

// Starts a report on this thread; false when this thread is making one already.
bool EnterReport()
{
    if (Reporting)
        return false;
    Reporting = true;
    return true;
}

// Takes the report's screenshot unless this call asked for none.
void TakeScreenShot(TReportState &AState)
{
    AState.screenshot.clear();
    if (!NoScreenShot)
        TMadExceptDebugHandler::GetScreenShot(TScreenShotType::sstPrimaryMonitor, AState.screenshot);
}

void TerminateHandler()
{
    if (const std::exception_ptr exception = std::current_exception())
        TMadExceptDebugHandler::WriteTerminateReport(exception, stderr);
    else
        std::fputs("Terminated without an exception in flight.\n", stderr);
    std::abort();
}

} // namespace

void TMadExceptDebugHandler::InvokeSilentlyNS(Exception *AException, const QString &AExtraLogging)
{
    const bool previous = NoScreenShot;
    NoScreenShot = true;
    const auto restore = qScopeGuard([previous] { NoScreenShot = previous; });
    InvokeSilently(AException, AExtraLogging);
}

void TMadExceptDebugHandler::HandleException(TObject *Sender, const Exception &AException)
{
    if (!EnterReport())
        return;
    const auto leave = qScopeGuard([] { Reporting = false; });
    TReportState &state = Report();
    std::lock_guard lock(state.mutex);
    if (!state.alive)
        return;
    if (auto log = SilentLog(); log && log->Tag() == 0)
        log->Add(TLogEntryType::letInfo, QStringLiteral("TMadExcept.HandleException: alignment with filelog entries."));
    state.reportLines.clear();
    state.stackLines.clear();
    TakeScreenShot(state);
    const auto freeScreenShot = qScopeGuard([&state] { state.screenshot.clear(); });
    // The exception's own stack-trace text: empty, as the run time's hook for it is unset.
    state.stackLines << QString() << QString();
    BuildMessage(Sender, AException.Message());
    SaveToDb(AException.Message());
}

void TMadExceptDebugHandler::ExceptionHook(std::exception_ptr AException, bool &Handled)
{
    Handled = true;
    try {
        if (!EnterReport())
            return;
        const auto leave = qScopeGuard([] { Reporting = false; });
        TReportState &state = Report();
        std::lock_guard lock(state.mutex);
        if (!state.alive)
            return;
        state.reportLines.clear();
        state.stackLines.clear();
        TakeScreenShot(state);
        const auto freeScreenShot = qScopeGuard([&state] { state.screenshot.clear(); });
        state.stackLines << QString() << QString();
        state.stackLines << FailingThreadStack(AException) << QString();
        const QString message = MessageOf(AException);
        BuildMessage(nullptr, message);
        SaveToDb(message);
    } catch (...) {
        // Nothing is stored; the program goes on.
    }
}

void TMadExceptDebugHandler::BuildMessage(TObject *, const QString &AExceptionMessage)
{
    TReportState &state = Report();
    std::lock_guard lock(state.mutex);
    if (!state.alive)
        return;
    state.reportLines.clear();
    state.reportLines = ErrorReport::BuildLines(ErrorReportFacts(), Silently, AExceptionMessage,
                                                LinesText(state.stackLines));
}

void TMadExceptDebugHandler::SaveToDb(const QString &ExecptionMessage)
{
    TReportState &state = Report();
    std::lock_guard lock(state.mutex);
    const auto freeScreenShot = qScopeGuard([&state] { state.screenshot.clear(); });
    try {
        const QByteArray logFile = StringToWindows1252(ExecptionMessage);
        const QString reportText = LinesText(state.reportLines);
        TXState xstate = TXState::Get(QStringLiteral("JclDebugHandler_SaveToDb"), {}, true, true);
        const QString key = QStringLiteral("1-") + reportText;
        if (key == state.lastSavedKey) {
            TXState::Drop(xstate, false);
            return;
        }
        bool commit = false;
        try {
            TErrorLogFX query(nullptr, xstate);
            query.SetSelectMode({TSelectMode::smNone});
            TBasicClient *client = query.Client();
            client->Open();
            client->Insert();
            query.Properties()->SetDate(THotelSetupTX::SystemDateTimeGet());
            query.Properties()->SetState(static_cast<int32_t>(TErrorLogState::eltPending));
            query.Properties()->SetNote(reportText);
            if (!state.screenshot.isEmpty())
                client->FieldByName(QStringLiteral("ScreenDump"))->SetAsBytes(state.screenshot);
            client->FieldByName(QStringLiteral("LogFile"))->SetAsBytes(logFile);
            client->ApplyUpdates(0);
            int32_t identity = 0;
            query.GetIdentity(identity, true);
            commit = true;
        } catch (...) {
        }
        TXState::Drop(xstate, commit);
        if (commit)
            state.lastSavedKey = key;
    } catch (...) {
        // A report that cannot be stored is lost; the caller goes on.
    }
}

bool TMadExceptDebugHandler::GetScreenShot(TScreenShotType shotType, QByteArray &img)
{
    img.clear();
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    QPixmap picture;
    switch (shotType) {
    case TScreenShotType::sstActiveWindow:
    case TScreenShotType::sstActiveClientArea: {
        QWindow *window = QGuiApplication::focusWindow();
        if (!window)
            return false;
        picture = (window->screen() ? window->screen() : screen)->grabWindow(window->winId());
        break;
    }
    case TScreenShotType::sstPrimaryMonitor:
        picture = screen->grabWindow(0);
        break;
    case TScreenShotType::sstDesktop: {
        const QRect desktop = screen->virtualGeometry();
        picture = screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height());
        break;
    }
    }
    if (picture.isNull())
        return false;
    QBuffer buffer(&img);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPG")) {
        img.clear();
        return false;
    }
    return true;
}

QString TMadExceptDebugHandler::GetErrorReportText()
{
    TReportState &state = Report();
    std::lock_guard lock(state.mutex);
    return LinesText(state.reportLines);
}

void TMadExceptDebugHandler::WriteTerminateReport(std::exception_ptr AException, std::FILE *AOut)
{
    QStringList lines{QStringLiteral("Unhandled exception, the program ends: ") + MessageOf(AException),
                      QStringLiteral("Call Stack:")};
    lines << FailingThreadStack(AException);
    std::fputs(LinesText(lines).toLocal8Bit().constData(), AOut);
    std::fflush(AOut);
}

namespace MadExceptDebugHandler {

void TUnitController::Initialization()
{
    TReportState &state = Report();
    {
        std::lock_guard lock(state.mutex);
        state.reportLines.clear();
        state.stackLines.clear();
        state.screenshot.clear();
        state.alive = true;
    }
    TMadExceptDebugHandler::SetHandler([](const Exception &AException) {
        const bool previous = Silently;
        Silently = true;
        const auto restore = qScopeGuard([previous] { Silently = previous; });
        TMadExceptDebugHandler::HandleException(nullptr, AException);
    });
    PreviousTerminateHandler = std::set_terminate(TerminateHandler);
}

void TUnitController::Finalization()
{
    std::set_terminate(PreviousTerminateHandler);
    TMadExceptDebugHandler::SetHandler({});
    TReportState &state = Report();
    std::lock_guard lock(state.mutex);
    state.alive = false;
    state.reportLines.clear();
    state.stackLines.clear();
    state.lastSavedKey.clear();
}

} // namespace MadExceptDebugHandler
