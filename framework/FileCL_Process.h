#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Starting programs for the file library: an argument list, never a shell, and a wait that
// serves the events of the main thread, honours a time-out read from the installed clock
// and ends when the application is asked to quit.
namespace FileCLProcess {

enum class TOutcome
{
    Finished,      // the program ended; ExitCode holds its exit code
    NotStarted,    // the program could not be started; StartError holds an errno value
    TimedOut,      // the time-out passed first; the program keeps running
    QuitRequested, // the application was asked to quit; the program keeps running
};

struct TRunResult
{
    TOutcome Outcome = TOutcome::NotStarted;
    int ExitCode = -1;   // -1 also for a program that crashed
    int StartError = 0;
};

// Starts AProgram with AArguments and waits at most ATimeoutMs milliseconds (negative:
// without limit) for its end. On the application's main thread the wait serves events, so
// the user interface stays alive and the caller may be re-entered.
TRunResult Run(const QString &AProgram, const QStringList &AArguments, int64_t ATimeoutMs = -1);

// Starts AProgram without waiting; false when it cannot be started.
bool StartDetached(const QString &AProgram, const QStringList &AArguments);

// A command line split into program and arguments as a shell would split it (blanks
// separate, double quotes group); nothing else of shell syntax is interpreted. Empty when
// the line holds no program.
QStringList SplitCommandLine(const QString &ACommandLine);

// A parameter string split into arguments as the suite's programs read their command line:
// blanks (and control characters) separate arguments; a double quote switches grouping on and
// off and is dropped; a backslash is a plain character, so "C:\dir\" stays a folder. A pair
// of quotes at an argument's start is skipped; an argument that comes out empty (a lone quote)
// ends the list. Program starts that take one parameter string split it this way, so each
// program gets the arguments it got before.
QStringList SplitParamStr(const QString &AParams);

} // namespace FileCLProcess
