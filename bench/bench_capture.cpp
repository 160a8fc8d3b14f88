/* The capture in every display mode through the table, each kernel this processor runs on
 * its own, and the plain per-pixel loop as the reference in the same run; nanoseconds per
 * pixel are printed after the table. */
#include <windows.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>
#include "benchLoop.h"
#include "gdiInternal.h"
#include "gdiModes.h"

namespace {

constexpr int kModes[] = {0, 1, 3};

// One display mode's picture: random palette indices in abIndex as the capture's source, and abRgb
// as its destination. W and H stand before the vectors because members are initialised in
// declaration order and the vector sizes are computed from them.
struct Frame {
    int W, H;
    std::vector<BYTE> abIndex, abRgb;
    explicit Frame(int nMode)
        : W(DisplayModeFor(nMode).nWidth), H(DisplayModeFor(nMode).nHeight),
          abIndex((size_t)W * H), abRgb((size_t)W * H * 3)
    {
        // The fixed seed gives the same picture on each run, so timings stay comparable. The
        // palette filled below is the driver's global one, shared by the frames of all modes.
        std::mt19937 rng(5);
        for (BYTE& b : abIndex)
            b = (BYTE)rng();
        for (RGBQUAD& q : gRgbQuads)
            q = {(BYTE)rng(), (BYTE)rng(), (BYTE)rng(), 0};
    }
    Frame& Use()
    {
        // gdiCaptureScreen is handed just the destination, so its source comes from these globals.
        // They borrow abIndex, which must outlive the calls.
        gpbOffscreenBuffer = abIndex.data();
        gnBufferWidth = W;
        gnBufferHeight = H;
        return *this;
    }
    int64_t Pixels() const { return (int64_t)W * H; }
};

Frame& FrameFor(int nMode)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; keeping the frames here makes the random fill run once per mode. Map nodes do not
    // move, so earlier references stay valid when a mode is added.
    static std::map<int, Frame> frames;
    return frames.try_emplace(nMode, nMode).first->second.Use();
}

void BM_CaptureScreen(benchmark::State& state)
{
    Frame& f = FrameFor((int)state.range(0));
    DriverFunctions* pFuncs = gdiGetDriverFunctions();
    state.SetLabel(gdiCaptureKernelName());
    TimedLoop(state, f.Pixels(), Work::Items, [&] { pFuncs->gdiCaptureScreen(f.abRgb.data()); });
}

void BM_CaptureKernel(benchmark::State& state)
{
    Frame& f = FrameFor((int)state.range(0));
    const CaptureKernel& k = gdiCaptureKernels()[state.range(1)];
    if (!k.pfnRuns()) {
        state.SkipWithError("not on this processor");
        return;
    }
    state.SetLabel(k.pszName);
    TimedLoop(state, f.Pixels(), Work::Items, [&] {
        k.pfnCapture(f.abIndex.data(), f.abRgb.data(), (size_t)f.Pixels(), gRgbQuads);
    });
}

/* Three bytes per pixel from its record, as the capture is written. */
__attribute__((noinline, aligned(64)))
void PlainCapture(const BYTE* pb, BYTE* pbRgb, size_t n, const RGBQUAD* aQuads)
{
    for (size_t i = 0; i < n; i++, pbRgb += 3) {
        // RGBQUAD is stored blue first, the output red first: a record {10, 20, 30, 0} is written
        // as 30, 20, 10.
        const RGBQUAD& q = aQuads[pb[i]];
        pbRgb[0] = q.rgbRed;
        pbRgb[1] = q.rgbGreen;
        pbRgb[2] = q.rgbBlue;
    }
}

void BM_PlainCaptureLoop(benchmark::State& state)
{
    Frame& f = FrameFor((int)state.range(0));
    TimedLoop(state, f.Pixels(), Work::Items, [&] {
        PlainCapture(f.abIndex.data(), f.abRgb.data(), (size_t)f.Pixels(), gRgbQuads);
    });
}

void ModeArgs(benchmark::internal::Benchmark* b)
{
    b->ArgName("mode");
    for (int nMode : kModes)
        b->Arg(nMode);
}

BENCHMARK(BM_CaptureScreen)->Apply(ModeArgs);
BENCHMARK(BM_CaptureKernel)->Apply([](auto* b) {
    b->ArgNames({"mode", "kernel"});
    // Registration runs before main, so the kernel list must be complete by then. A kernel this
    // processor lacks is registered too and skips itself when run.
    for (int nMode : kModes)
        for (int k = 0; k < (int)gdiCaptureKernels().size(); k++)
            b->Args({nMode, k});
});
BENCHMARK(BM_PlainCaptureLoop)->Apply(ModeArgs);

}  // namespace

int main(int argc, char** argv)
{
    return RunWithTimes(argc, argv, [](const TimesReporter& rep) {
        printf("\nnanoseconds per pixel (targets: 0.1 with the byte permutes, 0.2 without):\n");
        for (const auto& [name, run] : rep.times) {
            // In "BM_CaptureKernel/mode:3/kernel:1" atoi starts just past "mode:" and stops at the
            // slash, giving 3. A benchmark added here needs an argument of that name.
            const int nMode = atoi(name.c_str() + name.find("mode:") + 5);
            const DisplayModeInfo& t = DisplayModeFor(nMode);
            const double fPixels = (double)t.nWidth * t.nHeight;
            printf("  %-40s %-12s %7.3f\n", name.c_str(), run.strLabel.c_str(), run.fTime / fPixels);
        }
    });
}
