#pragma once

#include "platform/core/DateTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <mutex>

// The one process-wide source of time and of waiting. Everything in the system that
// depends on time (lock-outs, retries after a wait, polling, idle waits, expiry) reads
// the installed clock and sleeps through it, so tests run against a manual clock and
// never wait for real. Implementations are thread-safe.
class TClock
{
public:
    virtual ~TClock() = default;

    // The current instant (a UTC QDateTime).
    virtual QDateTime NowUtc() const = 0;
    // The zone that local time is read in.
    virtual QTimeZone TimeZone() const = 0;
    // A monotonic count of milliseconds from an arbitrary origin; never goes back.
    virtual int64_t TickCount() const = 0;
    // Blocks the calling thread for the given milliseconds (a manual clock advances).
    virtual void Sleep(int64_t msecs) = 0;

    // The current local wall-clock time, as a QDateTime in TimeZone() and as a TDateTime.
    QDateTime NowLocal() const;
    TDateTime Now() const;
};

// The real clock: the system's time, time zone and steady clock, and a real sleep. The
// time zone is the process's, looked up once at its first use: asking the system costs
// several file-system calls, and every Now() needs it. A change of the system's zone is
// seen by programs started after it.
class TSystemClock final : public TClock
{
public:
    QDateTime NowUtc() const override;
    QTimeZone TimeZone() const override;
    int64_t TickCount() const override;
    void Sleep(int64_t msecs) override;
};

// A clock for tests: stands still until told to move. Sleep advances it at once by the
// time asked, so code that waits runs without waiting. Starts at 2026-01-01 12:00 UTC in
// the UTC zone unless told otherwise.
class TManualClock final : public TClock
{
public:
    TManualClock();
    explicit TManualClock(const QDateTime &nowUtc, const QTimeZone &zone = QTimeZone::utc());

    QDateTime NowUtc() const override;
    QTimeZone TimeZone() const override;
    int64_t TickCount() const override;
    void Sleep(int64_t msecs) override;

    // Moves wall clock and tick count forward together.
    void Advance(int64_t msecs);
    // Sets the wall clock (the tick count is unchanged: it is monotonic).
    void SetNowUtc(const QDateTime &nowUtc);
    // Sets the wall clock from a local time in the clock's zone.
    void SetNow(TDateTime localNow);
    void SetTimeZone(const QTimeZone &zone);
    // The total milliseconds that Sleep was asked for so far.
    int64_t SleptMilliseconds() const;

private:
    mutable std::mutex m_mutex;
    QDateTime m_nowUtc;
    QTimeZone m_zone;
    int64_t m_tick = 0;
    int64_t m_slept = 0;
};

// The installed clock (the system clock unless a test installed another).
TClock &Clock();

// Sleeps through the installed clock.
void Sleep(int64_t msecs);
// The installed clock's monotonic milliseconds.
int64_t GetTickCount64();

// Installs a clock for the lifetime of this object and restores the previous one after.
// For tests: install before the code under test starts threads that read the clock.
class TScopedClock
{
public:
    explicit TScopedClock(TClock &clock);
    ~TScopedClock();
    TScopedClock(const TScopedClock &) = delete;
    TScopedClock &operator=(const TScopedClock &) = delete;

private:
    TClock *m_previous;
};
