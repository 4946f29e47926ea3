#pragma once

#include "platform/core/DateTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QTimer;
class TClockTimer;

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

protected:
    friend class TClockTimer;
    // Arms ATimer to fire once after AMsecs (an earlier arming of it is replaced); Disarm
    // cancels it. By default a single-shot QTimer of the calling thread, which fires from
    // that thread's event loop.
    virtual void ArmTimer(TClockTimer &ATimer, int64_t AMsecs);
    virtual void DisarmTimer(TClockTimer &ATimer);
};

// A timer on the installed clock: calls OnTimer once Interval milliseconds have passed on
// it, once (SingleShot) or every Interval until stopped. Start picks the clock installed at
// that moment; the real clock fires from the event loop of the thread that started the timer,
// a TManualClock from its Advance. A timer belongs to one thread: start, stop, destroy it and
// advance a manual clock it runs on from that thread. OnTimer may restart, stop or destroy the
// timer.
class TClockTimer
{
public:
    TClockTimer();
    explicit TClockTimer(std::function<void()> AOnTimer);
    ~TClockTimer();
    TClockTimer(const TClockTimer &) = delete;
    TClockTimer &operator=(const TClockTimer &) = delete;

    std::function<void()> OnTimer;

    // Milliseconds until the timer fires (negative counts as 0). A change takes effect at the
    // next Start.
    int64_t Interval() const { return m_interval; }
    void SetInterval(int64_t AMsecs) { m_interval = AMsecs; }
    // Fire once and stop (the default), or fire every Interval.
    bool SingleShot() const { return m_singleShot; }
    void SetSingleShot(bool AValue) { m_singleShot = AValue; }

    // Starts the countdown anew (also when running).
    void Start();
    // Sets Interval, then starts.
    void Start(int64_t AMsecs);
    void Stop();
    bool IsActive() const { return m_clock != nullptr; }

private:
    friend class TClock;
    friend class TManualClock;
    // Called by the clock when the timer is due.
    void Fire();
    // The clock ATimer was armed on goes away.
    void Detach() { m_clock = nullptr; }

    TClock *m_clock = nullptr; // the clock it runs on; null when stopped
    int64_t m_interval = 0;
    bool m_singleShot = true;
    std::unique_ptr<QTimer> m_qtimer;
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
//
// Its timers fire in Advance, on the advancing thread (which plays the part of the event
// loop): each due timer in the order it comes due (equal times in the order they were
// started), with the clock standing at its due time while it runs. Sleep moves the clock
// without firing, as a blocked thread's timers wait for its event loop; the timers it made
// due fire at the next Advance (Advance(0) fires just those).
class TManualClock final : public TClock
{
public:
    TManualClock();
    explicit TManualClock(const QDateTime &nowUtc, const QTimeZone &zone = QTimeZone::utc());
    // Stops the timers still running on it.
    ~TManualClock() override;

    QDateTime NowUtc() const override;
    QTimeZone TimeZone() const override;
    int64_t TickCount() const override;
    void Sleep(int64_t msecs) override;

    // Moves wall clock and tick count forward together, firing the timers that come due.
    // A negative value moves the wall clock back only.
    void Advance(int64_t msecs);
    // Sets the wall clock (the tick count is unchanged: it is monotonic).
    void SetNowUtc(const QDateTime &nowUtc);
    // Sets the wall clock from a local time in the clock's zone.
    void SetNow(TDateTime localNow);
    void SetTimeZone(const QTimeZone &zone);
    // The total milliseconds that Sleep was asked for so far.
    int64_t SleptMilliseconds() const;
    // How many timers are running on it.
    int ActiveTimerCount() const;

protected:
    void ArmTimer(TClockTimer &ATimer, int64_t AMsecs) override;
    void DisarmTimer(TClockTimer &ATimer) override;

private:
    struct TArmedTimer
    {
        TClockTimer *timer;
        int64_t due;
        int64_t armedAt;
        uint64_t order;
    };

    mutable std::mutex m_mutex;
    QDateTime m_nowUtc;
    QTimeZone m_zone;
    int64_t m_tick = 0;
    int64_t m_slept = 0;
    std::vector<TArmedTimer> m_timers;
    uint64_t m_armed = 0;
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
