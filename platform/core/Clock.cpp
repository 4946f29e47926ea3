#include "platform/core/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

QDateTime TClock::NowLocal() const
{
    return NowUtc().toTimeZone(TimeZone());
}

TDateTime TClock::Now() const
{
    return TDateTime::FromQDateTime(NowLocal());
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
    std::lock_guard lock(m_mutex);
    if (msecs > 0)
        m_tick += msecs;
    m_nowUtc = m_nowUtc.addMSecs(msecs);
}

void TManualClock::SetNowUtc(const QDateTime &nowUtc)
{
    std::lock_guard lock(m_mutex);
    m_nowUtc = nowUtc.toUTC();
}

void TManualClock::SetNow(TDateTime localNow)
{
    std::lock_guard lock(m_mutex);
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
    static std::atomic<TClock *> installed{&SystemClock()};
    return installed;
}

} // namespace

TClock &Clock()
{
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
    InstalledClock().store(m_previous, std::memory_order_release);
}
