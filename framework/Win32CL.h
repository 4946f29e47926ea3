#pragma once

#include "framework/SystemTL.h"
#include "framework/VersionNote.h"

#include "platform/core/BaseCL.h"
#include "platform/core/DateTime.h"

#include <QString>

#include <cstdint>

// One entry of the process list, as TWin32CL's process lookup reports it.
struct TProcessEntry32
{
    int64_t th32ProcessID = 0;       // 0: no such process
    int64_t th32ParentProcessID = 0;
    int32_t cntThreads = 0;
    QString szExeFile;               // the executable's file name without folder
};

// Facts about the process, the session and the machine.
//
// Windows' handles have these counterparts here: a process handle is a process id (0: this
// process), and a window handle of a running program is the id of the process that serves
// it. All operations keep no state and may be called from any thread, except
// GetColorDepth, which reads the screen (UI library, main thread).
class TWin32CL : public TBaseCL
{
    ORVANTA_CLASS(TWin32CL)
public:
    // The full file name of the program file.
    static QString GetModuleName();
    // When the process started, as a local date-time; 0 when it cannot be read. An error
    // on the way is raised again with "BA/Error on shutdown? " put in front of its message.
    static TDateTime GetApplicationStartTime(int64_t hProcess = 0);
    // Bits per pixel of the primary screen; 0 without a screen. (UI library.)
    static int GetColorDepth();
    // The time since the machine started, from the boot clock (suspended time included):
    // see UptimeText.
    static QString GetSystemUptime();
    // Milliseconds as days, " Days ", hours, " Hours ", minutes, " Minutes ", seconds,
    // " Seconds". Counted in 64 bits, so it does not wrap after 49.7 days.
    static QString UptimeText(int64_t AMilliseconds);
    // The login name of the user the process runs as; empty when it cannot be read.
    static QString GetUser();
    // The host name; empty when it cannot be read.
    static QString GetCompName();
    // The terminal name: a non-empty LoginTerminal unchanged. Otherwise, with
    // ALocalTerminalName, the configured terminal of the session (the environment variable
    // ORVANTA_TERMINAL, standing where a remote desktop's client name stood) when it is set
    // and not "LOCALHOST"; else the host name. Trimmed and upper-cased; the host name cut
    // to 15 characters. "DEFAULT" when no name can be read.
    static QString GetTerminal(const QString &LoginTerminal = QString(), bool ALocalTerminalName = true);
    // The version note that the build embeds in the suite's programs (VersionNote.h);
    // 0.0.0.0 and empty texts for a file without one (or for a file that is not a 64-bit
    // ELF file of this machine's byte order).
    static TVersionNumber GetFileVersion(const QString &AFileName);
    // A new GUID's first 16 hexadecimal digits, upper case; empty when none can be made.
    static QString GetGlobalUniqueIdentifier();
    // The process-list entry of the process with this id; an entry with process id 0 and
    // an empty file name when there is no such process.
    static TProcessEntry32 ProcessEntryFromHandle(int64_t AHandle);
    // The first process of this user (lowest id first) whose executable's file name equals
    // AFileName without regard to case; 0 when none.
    static int64_t HandleFromExeFileName(const QString &AFileName);
    // Stores the variable in the user's or the machine's environment (an environment.d
    // file: $XDG_CONFIG_HOME/environment.d/orvanta.conf, or
    // /etc/environment.d/orvanta.conf) and sets it in the running process. False when the
    // file cannot be written or the name or value cannot be stored there; other processes
    // are not notified.
    static bool SetEnvironmentVariable(const QString &AName, const QString &AValue, bool User);
    // The text with each %NAME% of a set variable replaced by its value; references to
    // unset variables stay as they are.
    static QString ExpandEnvironmentVars(const QString &Str);
    // Creates a uniquely named file in the folder of APath and removes it again; true when
    // both succeeded.
    static bool HasWriteAccess(const QString &APath);
    // Whether a tracer (a debugger) is attached to the process.
    static bool IsDebuggerAttached();
    // Has no effect; kept for callers.
    static void RaiseLastOSError(const QString &AClass, const QString &AProcedure, const QString &ADescription,
                                 const QString &AMethod, const QString &ALib);
};
