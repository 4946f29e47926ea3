/*
 * Checks the process and system queries of TWin32CL on a Unix system with /proc. Expected values
 * come from direct system calls, from Qt, or from files and variables that a test sets up itself;
 * the version test reads a note placed in this very binary. Temporary directories and scoped
 * variables keep file and environment changes local to a test. Failed lookups are expected to
 * return empty or zero values rather than throw.
 */
#include "framework/Win32CL.h"

#include "framework/FileCL.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The note that the build would put into a program, here with known values, so that the
// test reads it back from this very binary.
ORVANTA_VERSION_NOTE(3, 14, 15, 926, "Test build", "r42")

namespace {

TEST(Win32CL, UptimeTextFromATickCount)
{
    // 90061000 ms are 90061 s, which is 86400 + 3600 + 60 + 1, hence one of each unit. The 999 ms
    // in the 50-day case are cut off, not rounded up.
    EXPECT_EQ(TWin32CL::UptimeText(90061000), QStringLiteral("1 Days 1 Hours 1 Minutes 1 Seconds"));
    EXPECT_EQ(TWin32CL::UptimeText(0), QStringLiteral("0 Days 0 Hours 0 Minutes 0 Seconds"));
    // Beyond the 32-bit millisecond count (49.7 days), no wrap.
    EXPECT_EQ(TWin32CL::UptimeText(50LL * 86400000 + 999), QStringLiteral("50 Days 0 Hours 0 Minutes 0 Seconds"));
    EXPECT_TRUE(TWin32CL::GetSystemUptime().endsWith(QStringLiteral(" Seconds")));
}

TEST(Win32CL, VersionNoteReadBackFromABuiltBinary)
{
    // The module name is the path of the running test program, so the note read is the one from
    // the macro above.
    const TVersionNumber version = TWin32CL::GetFileVersion(TWin32CL::GetModuleName());
    EXPECT_EQ(version.V1, 3);
    EXPECT_EQ(version.V2, 14);
    EXPECT_EQ(version.V3, 15);
    EXPECT_EQ(version.V4, 926);
    EXPECT_EQ(version.Comments, QStringLiteral("Test build"));
    EXPECT_EQ(version.SubVersionRevision, QStringLiteral("r42"));

    TempDir dir;
    const TVersionNumber none;
    // Three ways to have no note: a program without one, a text that merely starts with the ELF
    // signature, and a missing file. The literal is split after \x7f because the E would otherwise
    // be read as a further hex digit.
    for (const QString &file : {QStringLiteral("/bin/true"), dir.writeFile(QStringLiteral("text.txt"), "\x7f" "ELF but not really"),
                                dir.filePath(QStringLiteral("missing"))})
        EXPECT_EQ(TWin32CL::GetFileVersion(file), none) << file.toStdString();
}

TEST(Win32CL, GlobalUniqueIdentifierFormat)
{
    const QString first = TWin32CL::GetGlobalUniqueIdentifier();
    // Sixteen upper-case hex digits hold 64 bits. Two calls in a row must differ.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(TWin32CL::GetGlobalUniqueIdentifier(), first);
}

TEST(Win32CL, TerminalName)
{
    // A name passed in is used as it stands, without the upper-casing that the configured one
    // gets.
    EXPECT_EQ(TWin32CL::GetTerminal(QStringLiteral("Desk 4"), true), QStringLiteral("Desk 4"));

    // Builds the expected host name: upper case and at most 15 characters. The second trim is
    // needed because the cut may leave a space at the end.
    const QString host = QSysInfo::machineHostName().trimmed().toUpper().left(15).trimmed();
    const QByteArray configured(" front-desk ");
    const QByteArray localhost("localhost");
    {
        const ScopedEnv env("ORVANTA_TERMINAL", configured);
        // The variable counts when the second argument is true, and is trimmed and upper-cased;
        // with false the host name is used. A configured "localhost" is passed over in favour of
        // the host name too.
        EXPECT_EQ(TWin32CL::GetTerminal(QString(), true), QStringLiteral("FRONT-DESK"));
        EXPECT_EQ(TWin32CL::GetTerminal(QString(), false), host);
    }
    {
        const ScopedEnv env("ORVANTA_TERMINAL", localhost);
        EXPECT_EQ(TWin32CL::GetTerminal(QString(), true), host);
    }
    const ScopedEnv env("ORVANTA_TERMINAL", std::nullopt);
    EXPECT_EQ(TWin32CL::GetTerminal(), host.isEmpty() ? QStringLiteral("DEFAULT") : host);
}

TEST(Win32CL, ProcessLookupThroughProc)
{
    const QString exe = QFileInfo(TWin32CL::GetModuleName()).fileName();
    const TProcessEntry32 own = TWin32CL::ProcessEntryFromHandle(::getpid());
    EXPECT_EQ(own.th32ProcessID, ::getpid());
    EXPECT_EQ(own.th32ParentProcessID, ::getppid());
    EXPECT_GE(own.cntThreads, 1);
    EXPECT_EQ(own.szExeFile, exe);

    // This id lies above the largest one Linux hands out, so no process can have it and the entry
    // comes back zeroed.
    const TProcessEntry32 none = TWin32CL::ProcessEntryFromHandle(0x7ffffff0);
    EXPECT_EQ(none.th32ProcessID, 0);
    EXPECT_TRUE(none.szExeFile.isEmpty());

    // Searching in upper case shows that case is ignored. Another running copy of this program may
    // be the one found, so the name is compared and not the process id.
    const int64_t found = TWin32CL::HandleFromExeFileName(exe.toUpper());
    ASSERT_NE(found, 0);
    EXPECT_EQ(TWin32CL::ProcessEntryFromHandle(found).szExeFile.compare(exe, Qt::CaseInsensitive), 0);
    EXPECT_EQ(TWin32CL::HandleFromExeFileName(QStringLiteral("no-such-program-here")), 0);
}

TEST(Win32CL, ProcessFacts)
{
    EXPECT_EQ(TWin32CL::GetModuleName(), TFileCL::ModuleFileName());
    EXPECT_FALSE(TWin32CL::GetUser().isEmpty());
    // This expectation fails when the tests are run under a debugger.
    EXPECT_FALSE(TWin32CL::IsDebuggerAttached());

    const TDateTime started = TWin32CL::GetApplicationStartTime();
    EXPECT_GT(started.Value(), 0.0);
    // Values count in days, so 1.0 / SecsPerDay allows one second for rounding of the start time,
    // and the next check bounds its age to one day.
    EXPECT_LE(started.Value(), Now().Value() + 1.0 / SecsPerDay);
    EXPECT_GT(started.Value(), Now().Value() - 1.0);
    EXPECT_EQ(TWin32CL::GetApplicationStartTime(0x7ffffff0), TDateTime());
}

TEST(Win32CL, HasWriteAccessReallyWrites)
{
    TempDir dir;
    // The path names a file, but it is the directory that is tested. The probe must leave nothing
    // behind, and a missing directory gives false.
    EXPECT_TRUE(TWin32CL::HasWriteAccess(dir.filePath(QStringLiteral("any.txt"))));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(TWin32CL::HasWriteAccess(dir.filePath(QStringLiteral("missing/any.txt"))));
    if (::geteuid() != 0) { // root writes everywhere
        // Mode 0500 lets the owner list and enter the directory but create nothing in it.
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        ::chmod(QFile::encodeName(locked).constData(), 0500);
        EXPECT_FALSE(TWin32CL::HasWriteAccess(locked + QStringLiteral("/any.txt")));
        ::chmod(QFile::encodeName(locked).constData(), 0700);
    }
}

TEST(Win32CL, EnvironmentVariables)
{
    TempDir dir;
    const QByteArray config = QFile::encodeName(dir.filePath(QStringLiteral("config")));
    // Must be set before the first store, so that the file is written under the temporary
    // directory and not in the user's own configuration.
    const ScopedEnv configHome("XDG_CONFIG_HOME", config);
    const ScopedEnv variable("ORVANTA_TEST_VAR", std::nullopt);

    EXPECT_TRUE(TWin32CL::SetEnvironmentVariable(QStringLiteral("ORVANTA_TEST_VAR"), QStringLiteral("one"), true));
    EXPECT_TRUE(TWin32CL::SetEnvironmentVariable(QStringLiteral("ORVANTA_TEST_VAR"), QStringLiteral("two"), true));
    QFile stored(dir.filePath(QStringLiteral("config/environment.d/orvanta.conf")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The second call replaced the line of the first, so the file holds one assignment, and the
    // running process sees the same value.
    EXPECT_EQ(stored.readAll(), "ORVANTA_TEST_VAR=two\n");
    EXPECT_EQ(qgetenv("ORVANTA_TEST_VAR"), "two");
    // A line break in the value would put a second assignment, B=c, into the file, and an equals
    // sign would end the name too early; both are refused.
    EXPECT_FALSE(TWin32CL::SetEnvironmentVariable(QStringLiteral("ORVANTA_TEST_VAR"), QStringLiteral("a\nB=c"), true));
    EXPECT_FALSE(TWin32CL::SetEnvironmentVariable(QStringLiteral("BAD=NAME"), QStringLiteral("x"), true));

    // An unset name stays as written, and so does a lone percent sign. In "%%ORVANTA_TEST_VAR%"
    // the first sign is kept and the second opens the name. In the last row the sign after the
    // unset name is used again as the opening of the next one, which gives "two".
    const struct
    {
        const char *input;
        const char *expected;
    } cases[] = {
        {"%ORVANTA_TEST_VAR%/x", "two/x"},
        {"a%ORVANTA_TEST_VAR%b%ORVANTA_TEST_VAR%", "atwobtwo"},
        {"%ORVANTA_UNSET_VAR%", "%ORVANTA_UNSET_VAR%"},
        {"100%", "100%"},
        {"%%ORVANTA_TEST_VAR%", "%two"},
        {"%ORVANTA_UNSET_VAR%ORVANTA_TEST_VAR%", "%ORVANTA_UNSET_VARtwo"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWin32CL::ExpandEnvironmentVars(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

} // namespace
