/*
 * Puts all time reading, sleeping and timers behind one installed clock pointer, with a real and a
 * manual implementation. A timer remembers the clock it was started on, so swapping the installed
 * clock does not move it until its next start. The base clock arms a timer through a QTimer, while
 * the manual clock keeps its own list and fires from Advance. Either way the clock calls Fire,
 * which settles the timer's state before it runs the handler.
 */
#include "platform/core/Clock.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

QDateTime TClock::NowLocal() const
{
    return NowUtc().toTimeZone(TimeZone());
}

TDateTime TClock::Now() const
{
    return TDateTime::FromQDateTime(NowLocal());
}

void TClock::ArmTimer(TClockTimer &ATimer, int64_t AMsecs)
{
    if (!ATimer.m_qtimer) {
        ATimer.m_qtimer = std::make_unique<QTimer>();
        ATimer.m_qtimer->setSingleShot(true);
        ATimer.m_qtimer->setTimerType(Qt::PreciseTimer);
        // The captured reference stays valid because the timer owns this QTimer and can be neither
        // copied nor moved.
        QObject::connect(ATimer.m_qtimer.get(), &QTimer::timeout, [&ATimer] { ATimer.Fire(); });
    }
    // QTimer takes an int, so a longer wait is cut to 2147483647 ms, about 24.8 days.
    const int64_t msecs = std::clamp<int64_t>(AMsecs, 0, std::numeric_limits<int>::max());
    ATimer.m_qtimer->start(static_cast<int>(msecs));
}

void TClock::DisarmTimer(TClockTimer &ATimer)
{
    if (ATimer.m_qtimer)
        ATimer.m_qtimer->stop();
}

TClockTimer::TClockTimer() = default;

TClockTimer::TClockTimer(std::function<void()> AOnTimer) : OnTimer(std::move(AOnTimer)) {}

TClockTimer::~TClockTimer()
{
    Stop();
}

void TClockTimer::Start()
{
    // Disarms on the clock of the previous start, which may not be the one installed now.
    Stop();
    m_clock = &Clock();
    m_clock->ArmTimer(*this, std::max<int64_t>(m_interval, 0));
}

void TClockTimer::Start(int64_t AMsecs)
{
    SetInterval(AMsecs);
    Start();
}

void TClockTimer::Stop()
{
    if (TClock *clock = std::exchange(m_clock, nullptr))
        clock->DisarmTimer(*this);
}

void TClockTimer::Fire()
{
    if (!m_clock)
        return;
    // Done before the handler runs: a single-shot timer is already inactive, so a Start in the
    // handler holds, and a repeating one is already armed, so a Stop in the handler cancels it.
    if (m_singleShot)
        m_clock = nullptr;
    else
        m_clock->ArmTimer(*this, std::max<int64_t>(m_interval, 0));
    // The handler may destroy the timer: nothing of it is touched after the call.
    const std::function<void()> handler = OnTimer;
    if (handler)
        handler();
}

QDateTime TSystemClock::NowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

QTimeZone TSystemClock::TimeZone() const
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

int64_t TSystemClock::TickCount() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TSystemClock::Sleep(int64_t msecs)
{
    if (msecs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}

TManualClock::TManualClock()
    : TManualClock(QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()))
{
}

TManualClock::TManualClock(const QDateTime &nowUtc, const QTimeZone &zone)
    : m_nowUtc(nowUtc.toUTC()), m_zone(zone)
{
}

TManualClock::~TManualClock()
{
    std::lock_guard lock(m_mutex);
    // Clears each timer's clock pointer, so that a later Stop does not call into a destroyed
    // clock.
    for (const TArmedTimer &armed : m_timers)
        armed.timer->Detach();
}

QDateTime TManualClock::NowUtc() const
{
    std::lock_guard lock(m_mutex);
    return m_nowUtc;
}

QTimeZone TManualClock::TimeZone() const
{
    std::lock_guard lock(m_mutex);
    return m_zone;
}

int64_t TManualClock::TickCount() const
{
    std::lock_guard lock(m_mutex);
    return m_tick;
}

void TManualClock::Sleep(int64_t msecs)
{
    if (msecs <= 0)
        return;
    std::lock_guard lock(m_mutex);
    m_slept += msecs;
    m_tick += msecs;
    m_nowUtc = m_nowUtc.addMSecs(msecs);
}

void TManualClock::Advance(int64_t msecs)
{
    std::unique_lock lock(m_mutex);
    if (msecs < 0)
        m_nowUtc = m_nowUtc.addMSecs(msecs);
    // A negative step leaves the target at the current tick, so timers already due still fire.
    const int64_t target = m_tick + std::max<int64_t>(msecs, 0);
    // A timer started during this call with no time to wait fires at the next call, as a
    // zero QTimer does at the next pass of the event loop (else a repeating one never ends).
    const uint64_t startedBefore = m_armed;
    // Example: if 5 armings were made before this call, a zero-interval timer that re-arms itself
    // gets order 6 with due equal to armedAt, and waits. A 10 ms repeating timer under Advance(30)
    // fires at 10, 20 and 30.
    const auto waits = [&](const TArmedTimer &armed) {
        return armed.due > target || (armed.order > startedBefore && armed.due <= armed.armedAt);
    };
    // The search starts afresh each round, since a handler may add or remove timers while the lock
    // is released.
    for (;;) {
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (!waits(*it) && (next == m_timers.end() || it->due < next->due
                                || (it->due == next->due && it->order < next->order)))
                next = it;
        if (next == m_timers.end())
            break;
        TClockTimer *timer = next->timer;
        // After a Sleep the due time can lie behind the tick: due 100 at tick 250 gives step 0, so
        // time does not run back.
        const int64_t step = std::max<int64_t>(next->due - m_tick, 0);
        m_tick += step;
        m_nowUtc = m_nowUtc.addMSecs(step);
        // Removed before Fire, which may add a new entry for the same timer.
        m_timers.erase(next);
        // Fire and the handler call back into this clock, and the mutex is not recursive: holding
        // it here would deadlock.
        lock.unlock();
        timer->Fire();
        lock.lock();
    }
    // Covers the time left after the last timer; a handler that slept may already have passed the
    // target.
    if (m_tick < target) {
        m_nowUtc = m_nowUtc.addMSecs(target - m_tick);
        m_tick = target;
    }
}

int TManualClock::ActiveTimerCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_timers.size());
}

void TManualClock::ArmTimer(TClockTimer &ATimer, int64_t AMsecs)
{
    std::lock_guard lock(m_mutex);
    // Keeps at most one entry per timer, so a new arming replaces the old one.
    std::erase_if(m_timers, [&](const TArmedTimer &armed) { return armed.timer == &ATimer; });
    m_timers.push_back({&ATimer, m_tick + AMsecs, m_tick, ++m_armed});
}

void TManualClock::DisarmTimer(TClockTimer &ATimer)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_timers, [&](const TArmedTimer &armed) { return armed.timer == &ATimer; });
}

void TManualClock::SetNowUtc(const QDateTime &nowUtc)
{
    std::lock_guard lock(m_mutex);
    m_nowUtc = nowUtc.toUTC();
}

void TManualClock::SetNow(TDateTime localNow)
{
    std::lock_guard lock(m_mutex);
    // Reads m_zone directly, because TimeZone() would lock the same mutex again.
    m_nowUtc = localNow.ToQDateTime(m_zone).toUTC();
}

void TManualClock::SetTimeZone(const QTimeZone &zone)
{
    std::lock_guard lock(m_mutex);
    m_zone = zone;
}

int64_t TManualClock::SleptMilliseconds() const
{
    std::lock_guard lock(m_mutex);
    return m_slept;
}

namespace {

TSystemClock &SystemClock()
{
    static TSystemClock clock;
    return clock;
}

std::atomic<TClock *> &InstalledClock()
{
    // Being a local static, it is set up at first use, so the clock can be read even during static
    // initialization.
    static std::atomic<TClock *> installed{&SystemClock()};
    return installed;
}

} // namespace

TClock &Clock()
{
    // Acquire pairs with the release on installing, so a thread that sees the new pointer also
    // sees the clock as built.
    return *InstalledClock().load(std::memory_order_acquire);
}

void Sleep(int64_t msecs)
{
    Clock().Sleep(msecs);
}

int64_t GetTickCount64()
{
    return Clock().TickCount();
}

TScopedClock::TScopedClock(TClock &clock)
    : m_previous(InstalledClock().exchange(&clock, std::memory_order_acq_rel))
{
}

TScopedClock::~TScopedClock()
{
    // Nested scopes must end in reverse order: if the outer one ended first, the inner one would
    // then reinstall the outer one's clock.
    InstalledClock().store(m_previous, std::memory_order_release);
}
