// The schema object is built once at start-up, and every table query takes a deep copy of
// one table descriptor: both must stay cheap.
#include "schema/OrvantaFX.h"
#include "schema/tables/CustomerDef.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

// Heap bytes in use, as the C library counts them.
double HeapInUse()
{
    return double(mallinfo2().uordblks);
}

// Building the whole schema object; the counter is the heap it holds once built.
void BM_CreateOrvantaDef(benchmark::State &state)
{
    double bytes = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        auto schema = std::make_unique<TOrvantaDef>(true);
        state.PauseTiming();
        bytes = HeapInUse() - before;
        state.ResumeTiming();
        benchmark::DoNotOptimize(schema.get());
    }
    state.counters["heap_bytes"] = bytes;
}
BENCHMARK(BM_CreateOrvantaDef)->Unit(benchmark::kMillisecond);

// The deep copy a table query takes of the largest table descriptor.
void BM_CopyCustomer(benchmark::State &state)
{
    const TOrvantaDef schema(true);
    const TCustomerDef &customer = *schema.Customer();
    for (auto _ : state) {
        TTableDef copy;
        copy.Assign(customer);
        benchmark::DoNotOptimize(copy.Count());
    }
    state.counters["descriptors"] = customer.Count();
}
BENCHMARK(BM_CopyCustomer)->Unit(benchmark::kMicrosecond);

} // namespace
