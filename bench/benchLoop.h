/* What the benchmarks share: the one timed loop, with the result kept alive and the work
 * done reported. */
#ifndef VQ_BENCHLOOP_H
#define VQ_BENCHLOOP_H

#include <benchmark/benchmark.h>
#include <cstdint>
#include <type_traits>

enum class Work { Bytes, Items };

/* Runs body once per iteration and reports nPerIteration bytes or items each time. A body
 * that returns a value has that value kept; one that returns nothing has its writes to
 * memory kept. */
template <class Body>
void TimedLoop(benchmark::State& state, int64_t nPerIteration, Work work, Body body)
{
    for (auto _ : state) {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            benchmark::ClobberMemory();
        } else {
            benchmark::DoNotOptimize(body());
        }
    }
    if (work == Work::Bytes)
        state.SetBytesProcessed(state.iterations() * nPerIteration);
    else
        state.SetItemsProcessed(state.iterations() * nPerIteration);
}

#endif
