#include "framework/MadExceptDebugHandler.h"

#include <mutex>

namespace {

struct HandlerState
{
    std::mutex mutex;
    TMadExceptDebugHandler::THandler handler;
    QStringList recorded;
};

HandlerState &State()
{
    static HandlerState state;
    return state;
}

} // namespace

// This thread is inside a report: a report asked for meanwhile (by what the report reads)
// is dropped, so that it neither disturbs nor outlives the report being made.
thread_local bool InsideReport = false;

void TMadExceptDebugHandler::InvokeSilently(Exception *AException, const QString &AExtraLogging)
{
    if (InsideReport)
        return;
    InsideReport = true;
    const struct Leave
    {
        ~Leave() { InsideReport = false; }
    } leave;
    try {
        Exception programmingError(
            QStringLiteral("Programming error. Always remember to pass Exception object to InvokeSilently"));
        Exception &reported = AException ? *AException : programmingError;
        if (!AExtraLogging.isEmpty())
            reported.SetMessage(u'[' + AExtraLogging + QStringLiteral("] ") + reported.Message());

        HandlerState &state = State();
        THandler handler;
        {
            std::lock_guard lock(state.mutex);
            handler = state.handler;
            if (state.recorded.size() >= RecordedReportLimit)
                state.recorded.removeFirst();
            state.recorded.append(reported.Message());
        }
        if (handler)
            handler(reported);
    } catch (...) {
        // A report that fails must not disturb the work it reports on.
    }
}

void TMadExceptDebugHandler::SetHandler(THandler AHandler)
{
    std::lock_guard lock(State().mutex);
    State().handler = std::move(AHandler);
}

QStringList TMadExceptDebugHandler::RecordedReports()
{
    std::lock_guard lock(State().mutex);
    return State().recorded;
}

void TMadExceptDebugHandler::ClearRecordedReports()
{
    std::lock_guard lock(State().mutex);
    State().recorded.clear();
}
