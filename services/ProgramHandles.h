#pragma once

#include <QString>

#include <cstdint>

// The handles that the suite's programs publish per terminal in the current user's registry
// store (TRegistry): the default value of "Software\Orvanta\<terminal>\<program name>" holds
// the program's main window, and that of the same key + "\Application" its application
// window. A handle is the process id of the program, whose message socket follows from it
// (ProgramMessages.h), so one process serves both. Values are decimal text; a missing value,
// or one that is not a number, reads as 0. A value left behind by a program that ended is no
// window any more (IsWindow): it counts as no program.
namespace ProgramHandles {

// The registry key of a title below a terminal: "Software\Orvanta\" + ATerminal + "\" +
// ATitle. A title is a program name ("Reception") or a program name + "\Application".
QString HandleKey(const QString &ATerminal, const QString &ATitle);

// The handle stored under the title's key; 0 when none is stored or it is not a number.
int64_t ReadHandle(const QString &ATerminal, const QString &ATitle);
// Writes the handle as decimal text as the default value of the title's key.
void WriteHandle(const QString &ATerminal, const QString &ATitle, int64_t AHandle);

// Publishes both values of a program: AHandle under its program name and under its program
// name + "\Application".
void PublishProgram(const QString &ATerminal, const QString &AProgramName, int64_t AHandle);

// The title of a program's application window: its program name + "\Application".
QString ApplicationTitle(const QString &AProgramName);

} // namespace ProgramHandles
