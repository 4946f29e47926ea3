/*
 * Runs an animation while blocking its caller: progress is the share of the duration that has
 * passed on the clock, so a slow action means fewer frames, not a longer run.
 */
#include "Kestrane/Units/qzEasing.h"

#include "Kestrane/Units/qzKestraneAPI.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>

namespace {

bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

double EaseLinear(double t)
{
    return t;
}

void Animate(TEasingFunction AEasing, int ADuration, int AInterval, bool AWaitFirst, const TAnimationAction &AAction)
{
    KestraneAssert(ADuration > 0, "Animate: the duration must be positive.");
    if (ADuration <= 0)
        return;
    TClock &clock = Clock();
    const int64_t start = clock.TickCount();
    const int64_t step = std::max(AInterval, 1);
    int64_t elapsed = 0;
    bool first = true;
    for (;;) {
        if (!first || AWaitFirst) {
            // The last wait shrinks to the time left: 100 ms in steps of 40 aims at 40, 80 and
            // 100.
            const int64_t wait = std::min<int64_t>(ADuration - (clock.TickCount() - start), step);
            if (wait > 0) {
                if (OnMainThread())
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                clock.Sleep(wait);
            }
            elapsed = clock.TickCount() - start;
        }
        first = false;
        // A late wake-up at 107 of 100 ms still ends with a fraction of exactly 1.
        elapsed = std::min<int64_t>(elapsed, ADuration);
        AAction(AEasing(static_cast<double>(elapsed) / ADuration));
        if (elapsed >= ADuration)
            return;
    }
}
