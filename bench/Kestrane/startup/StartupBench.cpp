// Cold start to the first paint, one process per iteration: the launcher (to its login screen,
// on a fresh copy of the demo database) against a minimal Qt Widgets program showing one
// window. The ratio of the two means is the launcher's cost over Qt's own start.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

const char *const Terminal = "BENCH-DESK";

// The demo database, made once by the demo tool.
const QString &DemoFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString path = dir.filePath(QStringLiteral("demo"));
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANTA_TERMINAL"), QString::fromLatin1(Terminal));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(ORVANTA_DEMODB_TOOL), {QStringLiteral("--folder"), path});
        if (!tool.waitForFinished(300000) || tool.exitCode() != 0)
            throw std::runtime_error("the demo database could not be made");
        return path;
    }();
    return folder;
}

// A fresh copy of the demo database with its own runtime folder and registry file.
struct TFreshRun
{
    QTemporaryDir Dir;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();

    TFreshRun()
    {
        const QDir source(DemoFolder());
        const QString home = Dir.filePath(QStringLiteral("demo"));
        const QString runtime = Dir.filePath(QStringLiteral("run"));
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), QDir(home).filePath(name));
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + QStringLiteral(ORVANTA_OFFSCREEN_CONFIG));
        Environment.insert(QStringLiteral("ORVANTA_HOME"), home);
        Environment.insert(QStringLiteral("ORVANTA_DEPLOYMENT_FILE"), QDir(home).filePath(QStringLiteral("deployment.ini")));
        Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        Environment.insert(QStringLiteral("ORVANTA_REGISTRY"), Dir.filePath(QStringLiteral("registry.ini")));
        Environment.insert(QStringLiteral("ORVANTA_TERMINAL"), QString::fromLatin1(Terminal));
    }
};

void RunOnce(benchmark::State &AState, const char *AProgram)
{
    AState.PauseTiming();
    TFreshRun run;
    QProcess process;
    process.setProcessEnvironment(run.Environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    AState.ResumeTiming();
    process.start(QString::fromLocal8Bit(AProgram), {});
    const bool finished = process.waitForFinished(120000);
    AState.PauseTiming();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        AState.SkipWithError("the program did not reach its first paint");
    AState.ResumeTiming();
}

void BM_MinimalWidgetsProgramToFirstPaint(benchmark::State &AState)
{
    DemoFolder();
    for (auto _ : AState)
        RunOnce(AState, MINIMAL_WINDOW_HELPER);
}
BENCHMARK(BM_MinimalWidgetsProgramToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_LauncherColdStartToLoginScreenPaint(benchmark::State &AState)
{
    DemoFolder();
    for (auto _ : AState)
        RunOnce(AState, KESTRANE_START_HELPER);
}
BENCHMARK(BM_LauncherColdStartToLoginScreenPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
