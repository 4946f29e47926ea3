#pragma once

#include <QStringList>

#include <vector>

// Call stacks as the exception report shows them: return addresses resolved with the line
// tables of the program (GCC's libbacktrace) into demangled "function (file:line)" lines.
namespace StackTrace {

// The return addresses of the calling thread's stack, innermost first, without the ASkip
// innermost frames (this function's own frame is never included).
std::vector<void *> Current(int ASkip = 0);

// One line per address: "function (file:line)"; "function" alone without line tables;
// the address in hex when nothing is known. Inlined calls give a line each.
QStringList Lines(const std::vector<void *> &AAddresses);

} // namespace StackTrace
