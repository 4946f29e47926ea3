#pragma once

// The launcher's start: what the program's main runs, and the tests and the benchmark with it.

#include <QSize>
#include <QStringList>

#include <functional>
#include <optional>

class TDataModuleApplication;
class TDialogProvider;
class TUnitList;

// What a test may put in place of the machine's.
struct TKestraneStartHooks
{
    // The screen size checked instead of the primary screen's.
    std::optional<QSize> ScreenSize;
    // Installed for the run instead of the one the process has.
    TDialogProvider *DialogProvider = nullptr;
    // Runs once the application module exists, before its modules are initialized (a test
    // subscribes here to see the start's events).
    std::function<void(TDataModuleApplication &)> ModulesCreated;
    // Runs once after the login screen's first paint, inside the message loop.
    std::function<void(TDataModuleApplication &)> LoginScreenPainted;
};

// How a start went.
struct TKestraneStartReport
{
    bool ScreenRefused = false;
    // Another launcher holds the lock: it was asked to come forward.
    bool OtherInstance = false;
    // No private runtime folder could be had: the message box named it.
    bool RuntimeFolderRefused = false;
    bool SplashShown = false;
    bool LoopEntered = false;
};

// The exit code of a start without a private runtime folder (the message box names the folder,
// its owner and why it cannot be used).
constexpr int KestraneRuntimeFolderExitCode = 3;

// The text shown on a screen narrower than 1024 pixels.
QString KestraneScreenMessage(int AWidth, int AHeight);
// The text shown when the start fails, around the failure's message.
QString KestraneConnectionMessage(const QString &AReason);

// Starts the launcher in a process that has its application object and its units: checks the
// screen's width, takes the named lock "Kestrane" for the process's life (another holder is
// brought to the front through the handle it published, and this start ends with 0), shows the
// start-up splash unless AArguments hold the switch NOPIC, obtains the default database state,
// creates the style repository and the application module, and runs the message loop until the
// application terminates. From the splash to the loop every exception shows the connection
// message and ends the start. A request to terminate made before the loop (the guard makes it
// when no instance slot is free; SIGTERM and SIGINT make it) ends the start without entering
// the loop. Answers the process's exit code.
int KestraneStart(const QStringList &AArguments, const TKestraneStartHooks &AHooks = {},
                  TKestraneStartReport *AReport = nullptr);

// The units of the launcher program.
void RegisterKestraneProgramUnits(TUnitList &units);

// SIGTERM and SIGINT ask the application to terminate (through a pipe read on the main thread).
void InstallKestraneSignalHandlers();
