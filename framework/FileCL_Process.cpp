#include "framework/FileCL_Process.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace FileCLProcess {

namespace {

// How often a wait looks at the clock.
constexpr int PollIntervalMs = 50;

// Exit codes of the local event loop; anything else came from the application's exit.
constexpr int LoopFinished = 1;
constexpr int LoopTimedOut = 2;

// The errno value that describes why AProgram could not be started.
int StartErrorOf(const QString &AProgram)
{
    const QString path = AProgram.contains(u'/') ? AProgram : QStandardPaths::findExecutable(AProgram);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return ENOENT;
    return ::access(QFile::encodeName(path).constData(), X_OK) == 0 ? EIO : EACCES;
}

bool OnApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Process objects of programs that were left running, until those programs end. The
// list is never destroyed: a process object must not be destroyed before its program
// ends, since its destructor kills the program.
struct TAbandoned
{
    std::mutex Mutex;
    QList<QProcess *> Processes;
};

TAbandoned &Abandoned()
{
    static auto *abandoned = new TAbandoned;
    return *abandoned;
}

// Leaves a running program alone: the process object lives on until the program ends,
// instead of killing it as its destructor would.
void Abandon(std::unique_ptr<QProcess> process)
{
    QProcess *orphan = process.release();
    {
        const std::lock_guard lock(Abandoned().Mutex);
        Abandoned().Processes.append(orphan);
    }
    QObject::connect(orphan, &QProcess::finished, orphan, [orphan] {
        {
            const std::lock_guard lock(Abandoned().Mutex);
            Abandoned().Processes.removeOne(orphan);
        }
        orphan->deleteLater();
    });
}

TOutcome WaitForEnd(QProcess &process, int64_t timeoutMs)
{
    const int64_t start = GetTickCount64();
    const auto timedOut = [&] { return timeoutMs >= 0 && GetTickCount64() - start >= timeoutMs; };

    if (OnApplicationThread()) {
        if (process.state() == QProcess::NotRunning)
            return TOutcome::Finished;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, [&loop] { loop.exit(LoopFinished); });
        QTimer poll;
        poll.setInterval(PollIntervalMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (timedOut())
                loop.exit(LoopTimedOut);
        });
        poll.start();
        switch (loop.exec()) {
        case LoopFinished:
            return TOutcome::Finished;
        case LoopTimedOut:
            return TOutcome::TimedOut;
        default:
            return process.state() == QProcess::NotRunning ? TOutcome::Finished : TOutcome::QuitRequested;
        }
    }
    while (!process.waitForFinished(PollIntervalMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (timedOut())
            return TOutcome::TimedOut;
    }
    return TOutcome::Finished;
}

} // namespace

TRunResult Run(const QString &AProgram, const QStringList &AArguments, int64_t ATimeoutMs)
{
    TRunResult result;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->start(AProgram, AArguments);
    if (!process->waitForStarted(-1)) {
        result.StartError = StartErrorOf(AProgram);
        return result;
    }
    result.Outcome = WaitForEnd(*process, ATimeoutMs);
    if (result.Outcome == TOutcome::Finished) {
        process->waitForFinished(-1); // collects the exit status when the loop saw the end first
        result.ExitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    } else {
        Abandon(std::move(process));
    }
    return result;
}

bool StartDetached(const QString &AProgram, const QStringList &AArguments)
{
    return QProcess::startDetached(AProgram, AArguments);
}

QStringList SplitCommandLine(const QString &ACommandLine)
{
    return QProcess::splitCommand(ACommandLine);
}

QStringList SplitParamStr(const QString &AParams)
{
    QStringList arguments;
    const auto blank = [](QChar c) { return c.unicode() <= u' '; };
    qsizetype i = 0;
    const qsizetype end = AParams.indexOf(QChar(u'\0')) >= 0 ? AParams.indexOf(QChar(u'\0')) : AParams.size();
    while (true) {
        // Blanks, and empty quote pairs at an argument's start, are skipped.
        while (true) {
            while (i < end && blank(AParams[i]))
                ++i;
            if (i + 1 < end && AParams[i] == u'"' && AParams[i + 1] == u'"')
                i += 2;
            else
                break;
        }
        if (i >= end)
            break;
        QString argument;
        while (i < end && !blank(AParams[i])) {
            if (AParams[i] == u'"') {
                ++i;
                while (i < end && AParams[i] != u'"')
                    argument += AParams[i++];
                if (i < end)
                    ++i;
            } else {
                argument += AParams[i++];
            }
        }
        // An empty argument (a lone quote) ends the list, as it ended the parameter count.
        if (argument.isEmpty())
            break;
        arguments.append(argument);
    }
    return arguments;
}

} // namespace FileCLProcess
