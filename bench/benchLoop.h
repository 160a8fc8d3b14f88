/* What the benchmarks share: the one timed loop, with the result kept alive and the work
 * done reported, and a console reporter that keeps each run's time for the figures printed at
 * the end. */
#ifndef VQ_BENCHLOOP_H
#define VQ_BENCHLOOP_H

#include <benchmark/benchmark.h>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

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

/* Prints as the console does, and keeps each benchmark's time per iteration and its label. */
class TimesReporter : public benchmark::ConsoleReporter {
public:
    struct Time {
        double fTime;
        std::string strLabel;
    };
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.report_label};
    }
    std::map<std::string, Time> times;
};

/* A benchmark program's main: runs the benchmarks the command line names through a
 * TimesReporter, then hands it to print for the figures of the program's own; 1 on an
 * argument it does not know. */
template <class Print> int RunWithTimes(int argc, char** argv, Print print)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimesReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    print(rep);
    benchmark::Shutdown();
    return 0;
}

#endif
