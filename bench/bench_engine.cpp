/* Fills and lines in the 1344 x 700 mode, each beside its reference in the same run:
 * memset for the clear and the plain fill, a plain byte loop through a 256-byte table for the
 * remap and blend fills, and the per-pixel-clipped stepper for lines. The ratios are printed
 * after the table. */
#include <windows.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>
extern "C" {
#include "gdiInternal.h"
#include "gdiEngine.h"
}

static const int W = 1344, H = 700;

/* The driver draws into a block of ours, as it would into the window's section. */
struct Scene {
    std::vector<BYTE> abBuffer;
    std::vector<BYTE> abRemap, abBlend;
    Scene() : abBuffer((size_t)W * H), abRemap(256), abBlend(65536)
    {
        std::mt19937 rng(7);
        for (auto& b : abBuffer)
            b = (BYTE)rng();
        for (auto& b : abRemap)
            b = (BYTE)rng();
        for (auto& b : abBlend)
            b = (BYTE)rng();
        gpbOffscreenBuffer = abBuffer.data();
        gnBufferWidth = W;
        gnBufferHeight = H;
        ColorTables t = {};
        t.apbTables[CT_BLEND_MODE0] = abBlend.data();
        t.apbTables[CT_REMAP_MODE3] = abRemap.data();
        gdiSetColorTables(&t);
    }
};

static Scene& TheScene()
{
    static Scene scene;
    return scene;
}

/* The fills reach one short of the last column and row. */
static const int kFillWidth = W - 1, kFillHeight = H - 1;
static const int64_t kFillBytes = (int64_t)kFillWidth * kFillHeight;

/* ---- clear and plain fill against memset ---- */

static void BM_ClearScreen(benchmark::State& state)
{
    Scene& s = TheScene();
    DriverFunctions* pFuncs = gdiGetDriverFunctions();
    for (auto _ : state) {
        pFuncs->gdiClearScreen(0);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)W * H);
}
BENCHMARK(BM_ClearScreen);

static void BM_MemsetWholeBuffer(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        memset(s.abBuffer.data(), 0, (size_t)W * H);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)W * H);
}
BENCHMARK(BM_MemsetWholeBuffer);

static void BM_FillRectMode_Plain(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        gdiFillRectMode(0, 0, W, H, 0x21, 5);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFillBytes);
}
BENCHMARK(BM_FillRectMode_Plain);

static void BM_FillRect(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        RECT rc = {0, 0, W, H};
        gdiFillRect(&rc, 0x22);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFillBytes);
}
BENCHMARK(BM_FillRect);

/* The library's memset, which the compiler must not expand in line for a known size. */
static void* (*volatile gpfnMemset)(void*, int, size_t) = memset;

/* memset over the very bytes a full-buffer fill writes: 699 rows of 1343. */
static void BM_MemsetFillRows(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        void* (*pfnMemset)(void*, int, size_t) = gpfnMemset;
        BYTE* pb = s.abBuffer.data();
        for (int y = 0; y < kFillHeight; y++, pb += W)
            pfnMemset(pb, 0x24, (size_t)kFillWidth);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFillBytes);
}
BENCHMARK(BM_MemsetFillRows);

/* The same number of bytes in one run, for comparison: stricter than the fills' rows. */
static void BM_MemsetFillBytes(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        memset(s.abBuffer.data(), 0x23, (size_t)kFillBytes);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFillBytes);
}
BENCHMARK(BM_MemsetFillBytes);

/* ---- remap and blend against a plain byte loop ---- */

__attribute__((noinline, aligned(64)))
static void PlainTableLoop(BYTE* pb, int nWidth, int nHeight, const BYTE* pbTable)
{
    for (int y = 0; y < nHeight; y++, pb += W)
        for (int x = 0; x < nWidth; x++)
            pb[x] = pbTable[pb[x]];
}

static void BM_PlainTableLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        PlainTableLoop(s.abBuffer.data(), kFillWidth, kFillHeight, s.abRemap.data());
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFillBytes);
}
BENCHMARK(BM_PlainTableLoop);

static void BM_FillRectMode_Remap(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        gdiFillRectMode(0, 0, W, H, 0, 3);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFillBytes);
}
BENCHMARK(BM_FillRectMode_Remap);

static void BM_FillRectMode_Blend(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        gdiFillRectMode(0, 0, W, H, 0x57, 0);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFillBytes);
}
BENCHMARK(BM_FillRectMode_Blend);

/* ---- lines against the per-pixel-clipped stepper ---- */

struct Line {
    int x1, y1, x2, y2;
};

/* Long lines, half of them wholly inside and half running out of the buffer by up to
 * 3000 pixels past an edge. */
static const std::vector<Line>& Lines()
{
    static std::vector<Line> lines;
    if (lines.empty()) {
        std::mt19937 rng(11);
        while (lines.size() < 64) {
            Line l = {(int)(rng() % W), (int)(rng() % H), (int)(rng() % W), (int)(rng() % H)};
            if (lines.size() % 2) {
                l.x2 = (int)(rng() % (W + 6000)) - 3000;
                l.y2 = (int)(rng() % (H + 6000)) - 3000;
                if (l.x2 >= 0 && l.x2 < W && l.y2 >= 0 && l.y2 < H)
                    continue;
            }
            if (std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) < 500)
                continue;
            lines.push_back(l);
        }
    }
    return lines;
}

/* Pixels the lines write inside the buffer: the same work for both. */
static int64_t InsidePixels()
{
    static int64_t n = -1;
    if (n < 0) {
        Scene& s = TheScene();
        memset(s.abBuffer.data(), 0, s.abBuffer.size());
        n = 0;
        for (const Line& l : Lines()) {
            gdiDrawLinePlain(l.x1, l.y1, l.x2, l.y2, 1);
            for (BYTE b : s.abBuffer)
                n += b;
            memset(s.abBuffer.data(), 0, s.abBuffer.size());
        }
    }
    return n;
}

static void BM_DrawLinePlain(benchmark::State& state)
{
    Scene& s = TheScene();
    int64_t nPixels = InsidePixels();
    for (auto _ : state) {
        for (const Line& l : Lines())
            gdiDrawLinePlain(l.x1, l.y1, l.x2, l.y2, 0x31);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * nPixels);
}
BENCHMARK(BM_DrawLinePlain);

static void BM_DrawLine(benchmark::State& state)
{
    Scene& s = TheScene();
    int64_t nPixels = InsidePixels();
    for (auto _ : state) {
        for (const Line& l : Lines())
            gdiDrawLine(l.x1, l.y1, l.x2, l.y2, 0x32, 0);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * nPixels);
}
BENCHMARK(BM_DrawLine);

/* A line from (-2e9, 5) to (2e9, 7): its cost is that of the 1344 pixels it writes. */
static void BM_DrawLineFar(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        gdiDrawLine(-2000000000, 5, 2000000000, 7, 0x33, 0);
        benchmark::DoNotOptimize(s.abBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W);
}
BENCHMARK(BM_DrawLineFar);

/* ---- ratios ---- */

/* Keeps each benchmark's time per iteration for the ratios printed at the end. */
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

static void PrintRatio(const RatioReporter& rep, const char* pszWhat, const char* pszOurs,
                       const char* pszReference, double fTarget)
{
    auto a = rep.times.find(pszOurs), b = rep.times.find(pszReference);
    if (a == rep.times.end() || b == rep.times.end() || a->second <= 0)
        return;
    double fRatio = b->second / a->second;
    printf("%-34s %6.2fx %-22s (target %.1fx: %s)\n", pszWhat, fRatio, pszReference, fTarget,
           fRatio >= fTarget ? "met" : "NOT met");
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nspeed against the reference (%s remap kernel):\n",
           gdiRemapIsVectored() ? "32-byte vector" : "plain");
    PrintRatio(rep, "clear", "BM_ClearScreen", "BM_MemsetWholeBuffer", 0.9);
    PrintRatio(rep, "full-buffer plain fill (mode)", "BM_FillRectMode_Plain", "BM_MemsetFillRows", 0.9);
    PrintRatio(rep, "full-buffer plain fill (rect)", "BM_FillRect", "BM_MemsetFillRows", 0.9);
    PrintRatio(rep, "  ... against one memset", "BM_FillRectMode_Plain", "BM_MemsetFillBytes", 0.9);
    PrintRatio(rep, "remap fill", "BM_FillRectMode_Remap", "BM_PlainTableLoop", 3.0);
    PrintRatio(rep, "blend fill", "BM_FillRectMode_Blend", "BM_PlainTableLoop", 3.0);
    PrintRatio(rep, "lines, half partly outside", "BM_DrawLine", "BM_DrawLinePlain", 2.0);
    benchmark::Shutdown();
    return 0;
}
