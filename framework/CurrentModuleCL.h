#pragma once

#include "framework/SystemKL.h"

#include <QString>

// The program of the suite this process is: class methods only, never instantiated. Code of
// the shared framework asks it which program part it runs in (the direct login of the cashier
// program, the connection log, the module identifier).
class TCurrentModuleCL
{
public:
    TCurrentModuleCL() = delete;

    // The program part of the running program: ppKestrane, the launcher's, unless the
    // program's main set another. Safe from any thread.
    static TProgramPart ProgramPart();
    // Set once by the program's main, before the unit controllers start (a test program or a
    // stand-in for another program of the suite sets its own).
    static void SetProgramPart(TProgramPart APart);
};

// The executable of a program of the suite: the file named as the program part in the program
// folder (TFileCL::AppPath()), "<folder>/Kestrane" for ppKestrane. This is the one mapping from
// a program part to its program file.
QString ProgramPartFile(TProgramPart APart);
