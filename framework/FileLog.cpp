#include "framework/FileLog.h"

#include "platform/core/Exception.h"

#include <mutex>

namespace {

// The process-wide reference and the lock that keeps its instance alive while in use.
struct LogSlot
{
    std::shared_mutex mutex;
    TSilentLog *log = nullptr;
};

LogSlot &Slot()
{
    static LogSlot slot;
    return slot;
}

} // namespace

QString TAbstractLogBase::FileName() const
{
    return QString();
}

void TAbstractLogBase::AddSeparator(QChar AChar, int32_t ALength)
{
    Add(TLogEntryType::letNone, QString(qMax(ALength, 0), AChar));
}

TSilentLog::~TSilentLog()
{
    LogSlot &slot = Slot();
    std::unique_lock lock(slot.mutex);
    if (slot.log == this)
        slot.log = nullptr;
}

void TSilentLog::LogBinder(TLogEntryType, int32_t, int32_t, const QString &)
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

TSilentLogAccess SilentLog()
{
    LogSlot &slot = Slot();
    std::shared_lock lock(slot.mutex);
    TSilentLog *log = slot.log;
    return TSilentLogAccess(std::move(lock), log);
}

void SetSilentLog(TSilentLog *ALog)
{
    LogSlot &slot = Slot();
    std::unique_lock lock(slot.mutex);
    slot.log = ALog;
}

namespace FileLog {

void TUnitController::Initialization()
{
}

void TUnitController::Finalization()
{
    TSilentLog *log = nullptr;
    {
        LogSlot &slot = Slot();
        std::unique_lock lock(slot.mutex);
        std::swap(log, slot.log);
    }
    delete log;
}

} // namespace FileLog
