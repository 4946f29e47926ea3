#pragma once

// The process-wide request to end the program, as the original's application object had it:
// Terminate sets Terminated and asks a running event loop to quit. A program's main reads
// Terminated before it starts its event loop, because quitting an event loop that has not
// started yet does nothing. Thread-safe.
class TApplicationTerminate
{
public:
    TApplicationTerminate() = delete;

    // Sets Terminated and, while an event loop runs on the application's thread, makes its
    // running event loops return (QCoreApplication::exit); from another thread the request
    // to the loops is queued to the application's thread.
    static void Terminate();
    // Whether Terminate was called.
    static bool Terminated();
    // Clears Terminated (for tests that ask more than once in one process).
    static void Reset();
};
