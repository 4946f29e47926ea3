/*
 * Drives the printer check with a manual clock and counts how often its library's export ran. The
 * double behind that export adds a line to the log named by an environment variable, so the
 * variable and the clock are set before the check is constructed, which already makes the first
 * call.
 */
#include "Kestrane/Units/qzKestraneMenuPrinterCheck.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// How often the double's export was called.
int Calls(const TempDir &ADir)
{
    QFile log(ADir.filePath(QStringLiteral("calls.log")));
    // No log file means the export did not run yet, so it counts as zero calls.
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count('\n'));
}

TEST(KestraneMenuPrinterCheck, CallsTheLibraryAtOnceAndEverySixMinutes)
{
    TempDir dir;
    ScopedEnv log("ORVANTA_CHECK_PRINTERS_LOG", dir.filePath(QStringLiteral("calls.log")).toLocal8Bit());
    TManualClock clock;
    TScopedClock scoped(clock);

    TKestraneMenuPrinterCheck check;
    EXPECT_EQ(Calls(dir), 1);
    clock.Advance(TKestraneMenuPrinterCheck::Interval - 1);
    EXPECT_EQ(Calls(dir), 1);
    clock.Advance(1);
    EXPECT_EQ(Calls(dir), 2);
    clock.Advance(TKestraneMenuPrinterCheck::Interval);
    EXPECT_EQ(Calls(dir), 3);
}

TEST(KestraneMenuPrinterCheck, MissingLibraryOrExportDoesNothing)
{
    TempDir dir;
    ScopedEnv log("ORVANTA_CHECK_PRINTERS_LOG", dir.filePath(QStringLiteral("calls.log")).toLocal8Bit());
    TManualClock clock;
    TScopedClock scoped(clock);

    for (const char *name : {"CheckPrintersMissing.dll", "CheckPrintersNoExport.dll"}) {
        SCOPED_TRACE(name);
        TKestraneMenuPrinterCheck check{QString::fromLatin1(name)};
        // A failed load is reported by the return value alone: the check stays active through the
        // next interval.
        EXPECT_FALSE(check.Run());
        EXPECT_TRUE(check.IsActive());
        clock.Advance(TKestraneMenuPrinterCheck::Interval);
    }
    EXPECT_EQ(Calls(dir), 0);
}

} // namespace
