/* What the benchmarks share: the one timed loop, with the result kept alive and the work
 * done reported. */
#ifndef VQ_BENCHLOOP_H
#define VQ_BENCHLOOP_H

#include <benchmark/benchmark.h>
#include <cstdint>

/* Runs body once per iteration; pvResult is what the body writes, kept from being optimised
 * away. nItems per iteration are reported as bytes (bBytes) or items. */
template <class Body>
void TimedLoop(benchmark::State& state, const void* pvResult, int64_t nItems, bool bBytes,
               Body body)
{
    for (auto _ : state) {
        body();
        benchmark::DoNotOptimize(pvResult);
        benchmark::ClobberMemory();
    }
    if (bBytes)
        state.SetBytesProcessed(state.iterations() * nItems);
    else
        state.SetItemsProcessed(state.iterations() * nItems);
}

#endif
