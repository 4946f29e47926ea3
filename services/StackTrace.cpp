/*
 * Captures the calling thread's return addresses and later turns them into readable lines. Current
 * only collects raw addresses; Lines does the lookup, trying the line tables first, then the
 * symbol table, then plain hex. The libbacktrace callbacks pass their results back through a
 * TFrameLines that Lines holds for each address.
 */
#include "services/StackTrace.h"

#include <QFileInfo>
#include <QString>

#include <backtrace.h>
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Errors can be dropped because a failed lookup leaves the frame empty, which makes Lines go on to
// its next fallback.
void IgnoreError(void *, const char *, int) {}

// libbacktrace's state for this program, made once; it reads the line tables on first use
// and is safe to use from several threads.
backtrace_state *State()
{
    static backtrace_state *const state = backtrace_create_state(nullptr, 1, IgnoreError, nullptr);
    return state;
}

QString Demangled(const char *AName)
{
    if (!AName)
        return QString();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence the free as deleter. A name that
    // isn't mangled, such as "main", gives a nonzero status and is shown as it is.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(AName, nullptr, nullptr, &status),
                                                          &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : AName);
}

struct TFrameLines
{
    QStringList lines;
};

int AddFrame(void *AData, uintptr_t, const char *AFileName, int ALine, const char *AFunction)
{
    auto *frame = static_cast<TFrameLines *>(AData);
    // Answering 0 tells libbacktrace to go on, so the callers of an inlined function are reported
    // too. A nonzero answer would end the lookup for this address.
    if (!AFunction && !AFileName)
        return 0;
    QString line = AFunction ? Demangled(AFunction) : QStringLiteral("??");
    if (AFileName)
        line += QStringLiteral(" (%1:%2)").arg(QFileInfo(QString::fromUtf8(AFileName)).fileName()).arg(ALine);
    frame->lines << line;
    return 0;
}

void AddSymbol(void *AData, uintptr_t, const char *ASymbol, uintptr_t, uintptr_t)
{
    if (ASymbol)
        static_cast<TFrameLines *>(AData)->lines << Demangled(ASymbol);
}

} // namespace

namespace StackTrace {

std::vector<void *> Current(int ASkip)
{
    void *frames[128];
    const int count = backtrace(frames, 128);
    // Frame 0 is this function, hence the + 1. With 10 frames and ASkip 2 the result starts at
    // frame 3 and holds 7; the minimum turns too large a skip into an empty result. Stacks deeper
    // than 128 frames lose their outermost calls.
    const int first = std::min(count, ASkip + 1);
    return std::vector<void *>(frames + first, frames + count);
}

QStringList Lines(const std::vector<void *> &AAddresses)
{
    QStringList lines;
    backtrace_state *state = State();
    for (void *address : AAddresses) {
        // A return address points after its call; the call's line is one byte before.
        const auto pc = reinterpret_cast<uintptr_t>(address) - 1;
        TFrameLines frame;
        if (state) {
            backtrace_pcinfo(state, pc, AddFrame, IgnoreError, &frame);
            if (frame.lines.isEmpty())
                backtrace_syminfo(state, pc, AddSymbol, IgnoreError, &frame);
        }
        // Shows the address as captured, without the subtraction used for the lookup.
        if (frame.lines.isEmpty())
            frame.lines << QStringLiteral("0x%1").arg(reinterpret_cast<uintptr_t>(address), 0, 16);
        lines << frame.lines;
    }
    return lines;
}

} // namespace StackTrace
