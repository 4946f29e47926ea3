#include "platform/core/Exception.h"

#include <benchmark/benchmark.h>

// Raising and catching an exception, including the capture of the throw site's stack,
// against a bare std::runtime_error.
static void BM_ThrowCatchException(benchmark::State &state)
{
    const QString message = QStringLiteral("TDbState.Commit: Broken connection");
    for (auto _ : state) {
        try {
            throw EDatabaseError(message);
        } catch (const Exception &e) {
            benchmark::DoNotOptimize(e.Message().size());
        }
    }
}
BENCHMARK(BM_ThrowCatchException);

static void BM_ThrowCatchStdException(benchmark::State &state)
{
    for (auto _ : state) {
        try {
            throw std::runtime_error("TDbState.Commit: Broken connection");
        } catch (const std::exception &e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_ThrowCatchStdException);

