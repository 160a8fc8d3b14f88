/* Fills and lines in every display mode, each beside its reference in the same run: memset
 * and a vector store loop of our own (the write-bandwidth limit) for the clear and the plain
 * fill, a plain byte loop through a 256-byte table for the remap and blend fills, and the
 * per-pixel-clipped stepper for lines. The clear and the fills run once per kernel set this
 * processor runs. The ratios are printed after the table, per mode. */
#include <windows.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <map>
#include <random>
#include <string>
#include <vector>
#include "benchLoop.h"
#include "engineOracle.h"
#include "gdiEngine.h"
#include "gdiInternal.h"
#include "gdiModes.h"

namespace {

constexpr int kModes[] = {0, 1, 3};

/* Fill variants, by the DrawMode that picks them. */
enum Variant { VARIANT_PLAIN, VARIANT_REMAP, VARIANT_BLEND };
constexpr int kVariantMode[] = {5, 3, 0};
constexpr const char* kVariantName[] = {"plain", "remap", "blend"};

/* The driver draws into a block of ours, as it would into the window's section; one per
 * mode, made once. */
struct Scene {
    int W, H;
    std::vector<BYTE> abBuffer, abRemap, abBlend;
    explicit Scene(int nMode)
        : W(DisplayModeFor(nMode).nWidth), H(DisplayModeFor(nMode).nHeight),
          abBuffer((size_t)W * H), abRemap(256), abBlend(65536)
    {
        std::mt19937 rng(7);
        for (auto* v : {&abBuffer, &abRemap, &abBlend})
            for (auto& b : *v)
                b = (BYTE)rng();
    }
    /* Points the driver at this scene's buffer and tables. */
    Scene& Use()
    {
        gpbOffscreenBuffer = abBuffer.data();
        gnBufferWidth = W;
        gnBufferHeight = H;
        ColorTables t = {};
        t.apbTables[CT_BLEND_MODE0] = abBlend.data();
        t.apbTables[CT_REMAP_MODE3] = abRemap.data();
        gdiSetColorTables(&t);
        return *this;
    }
    /* The fills reach one short of the last column and row. */
    int64_t FillBytes() const { return (int64_t)(W - 1) * (H - 1); }
};

Scene& SceneFor(int nMode)
{
    static std::map<int, Scene> scenes;
    auto it = scenes.try_emplace(nMode, nMode).first;
    return it->second.Use();
}

/* Makes the driver use the kernel set of the benchmark's last argument; false, with the
 * benchmark skipped, where this processor cannot run it. */
bool UseSet(benchmark::State& state, int nArg)
{
    const KernelSet& t = gdiKernelSets()[state.range(nArg)];
    if (!t.pfnRuns()) {
        state.SkipWithError("this processor cannot run the set");
        return false;
    }
    gdiUseKernels(&t);
    state.SetLabel(t.pszName);
    return true;
}

/* ---- clear and plain fill against memset and a vector store loop ---- */

void BM_ClearScreen(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    if (!UseSet(state, 1))
        return;
    DriverFunctions* pFuncs = gdiGetDriverFunctions();
    TimedLoop(state, (int64_t)s.W * s.H, Work::Bytes,
              [&] { pFuncs->gdiClearScreen(0); });
    gdiUseKernels(nullptr);
}

/* 32-byte aligned stores over n bytes from an aligned pb, n a multiple of 128. */
[[gnu::target("avx2"), gnu::noinline]] void StoreLoop(BYTE* pb, size_t n, BYTE bColor)
{
    const __m256i v = _mm256_set1_epi8((char)bColor);
    for (BYTE* p = pb; p < pb + n; p += 128) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 32), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 64), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 96), v);
    }
}

/* The bytes of the whole buffer, rounded down to the loop's step, from an aligned start. */
void BM_VectorStoreLoop(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    BYTE* pb = s.abBuffer.data() + (-(uintptr_t)s.abBuffer.data() & 31);
    const size_t n = (s.abBuffer.size() - 32) & ~(size_t)127;
    TimedLoop(state, (int64_t)n, Work::Bytes, [&] { StoreLoop(pb, n, 0x21); });
}

void BM_MemsetWholeBuffer(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    TimedLoop(state, (int64_t)s.W * s.H, Work::Bytes,
              [&] { memset(s.abBuffer.data(), 0, s.abBuffer.size()); });
}

void BM_FillRect(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    if (!UseSet(state, 1))
        return;
    TimedLoop(state, s.FillBytes(), Work::Bytes, [&] {
        RECT rc = {0, 0, s.W, s.H};
        gdiFillRect(&rc, 0x22);
    });
    gdiUseKernels(nullptr);
}

/* The library's memset, which the compiler must not expand in line for a known size. */
void* (*volatile gpfnMemset)(void*, int, size_t) = memset;

/* memset over the very bytes a full-buffer fill writes, row by row. */
void BM_MemsetFillRows(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    TimedLoop(state, s.FillBytes(), Work::Bytes, [&] {
        void* (*pfnMemset)(void*, int, size_t) = gpfnMemset;
        BYTE* pb = s.abBuffer.data();
        for (int y = 0; y < s.H - 1; y++, pb += s.W)
            pfnMemset(pb, 0x24, (size_t)s.W - 1);
    });
}

/* The same number of bytes in one run, for comparison: stricter than the fills' rows. */
void BM_MemsetFillBytes(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    TimedLoop(state, s.FillBytes(), Work::Bytes,
              [&] { memset(s.abBuffer.data(), 0x23, (size_t)s.FillBytes()); });
}

/* ---- the fill variants against their references ---- */

void BM_FillRectMode(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    const int nMode = kVariantMode[state.range(1)];
    if (!UseSet(state, 2))
        return;
    TimedLoop(state, s.FillBytes(), Work::Bytes,
              [&] { gdiFillRectMode(0, 0, s.W, s.H, 0x57, nMode); });
    gdiUseKernels(nullptr);
}

__attribute__((noinline, aligned(64)))
void PlainTableLoop(BYTE* pb, int nWidth, int nHeight, int nPitch, const BYTE* pbTable)
{
    for (int y = 0; y < nHeight; y++, pb += nPitch)
        for (int x = 0; x < nWidth; x++)
            pb[x] = pbTable[pb[x]];
}

void BM_PlainTableLoop(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    TimedLoop(state, s.FillBytes(), Work::Bytes, [&] {
        PlainTableLoop(s.abBuffer.data(), s.W - 1, s.H - 1, s.W, s.abRemap.data());
    });
}

/* ---- lines against the per-pixel-clipped stepper ---- */

struct Line {
    int x1, y1, x2, y2;
};

/* Long lines, half of them wholly inside and half running out of the buffer by up to
 * 3000 pixels past an edge. */
std::vector<Line> LinesFor(int W, int H)
{
    std::vector<Line> lines;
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
    return lines;
}

/* Pixels the lines write inside the buffer: the same work for both. */
int64_t InsidePixels(Scene& s, const std::vector<Line>& lines)
{
    int64_t n = 0;
    for (const Line& l : lines) {
        memset(s.abBuffer.data(), 0, s.abBuffer.size());
        gdiDrawLinePlain(l.x1, l.y1, l.x2, l.y2, 1);
        for (BYTE b : s.abBuffer)
            n += b;
    }
    return n;
}

/* Variant 0: the driver's line, 1: the oracle's. */
void BM_DrawLine(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    const std::vector<Line> lines = LinesFor(s.W, s.H);
    const int64_t nPixels = InsidePixels(s, lines);
    if (state.range(1) == 0)
        TimedLoop(state, nPixels, Work::Items, [&] {
            for (const Line& l : lines)
                gdiDrawLine(l.x1, l.y1, l.x2, l.y2, 0x32, 0);
        });
    else
        TimedLoop(state, nPixels, Work::Items, [&] {
            for (const Line& l : lines)
                gdiDrawLinePlain(l.x1, l.y1, l.x2, l.y2, 0x31);
        });
}

/* A line from (-2e9, 5) to (2e9, 7): its cost is that of the pixels it writes. */
void BM_DrawLineFar(benchmark::State& state)
{
    Scene& s = SceneFor((int)state.range(0));
    TimedLoop(state, s.W, Work::Items,
              [&] { gdiDrawLine(-2000000000, 5, 2000000000, 7, 0x33, 0); });
}

void ModeArgs(benchmark::internal::Benchmark* b)
{
    b->ArgName("mode");
    for (int nMode : kModes)
        b->Arg(nMode);
}

/* Mode, then every kernel set built in. */
void ModeSetArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mode", "set"});
    for (int nMode : kModes)
        for (size_t k = 0; k < gdiKernelSets().size(); k++)
            b->Args({nMode, (int64_t)k});
}

void ModeVariantSetArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mode", "variant", "set"});
    for (int nMode : kModes)
        for (int v = 0; v < 3; v++)
            for (size_t k = 0; k < gdiKernelSets().size(); k++)
                b->Args({nMode, v, (int64_t)k});
}

void ModeVariantArgs(benchmark::internal::Benchmark* b, int nVariants)
{
    b->ArgNames({"mode", "variant"});
    for (int nMode : kModes)
        for (int v = 0; v < nVariants; v++)
            b->Args({nMode, v});
}

BENCHMARK(BM_ClearScreen)->Apply(ModeSetArgs);
BENCHMARK(BM_MemsetWholeBuffer)->Apply(ModeArgs);
BENCHMARK(BM_VectorStoreLoop)->Apply(ModeArgs);
BENCHMARK(BM_FillRect)->Apply(ModeSetArgs);
BENCHMARK(BM_MemsetFillRows)->Apply(ModeArgs);
BENCHMARK(BM_MemsetFillBytes)->Apply(ModeArgs);
BENCHMARK(BM_FillRectMode)->Apply(ModeVariantSetArgs);
BENCHMARK(BM_PlainTableLoop)->Apply(ModeArgs);
BENCHMARK(BM_DrawLine)->Apply([](auto* b) { ModeVariantArgs(b, 2); });
BENCHMARK(BM_DrawLineFar)->Apply(ModeArgs);

/* ---- ratios ---- */

void PrintRatio(const TimesReporter& rep, const std::string& what, const std::string& ours,
                const std::string& reference, double fTarget)
{
    auto a = rep.times.find(ours), b = rep.times.find(reference);
    if (a == rep.times.end() || b == rep.times.end() || a->second.fTime <= 0)
        return;
    const double fRatio = b->second.fTime / a->second.fTime;
    printf("  %-30s %6.2fx %-32s (target %.2fx: %s)\n", what.c_str(), fRatio,
           reference.c_str(), fTarget, fRatio >= fTarget ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv)
{
    return RunWithTimes(argc, argv, [](const TimesReporter& rep) {
        printf("\nspeed against the reference (kernel set in use: %s):\n", gdiKernels().pszName);
        for (int nMode : kModes) {
            const std::string m = "/mode:" + std::to_string(nMode);
            const DisplayModeInfo& t = DisplayModeFor(nMode);
            printf("%d x %d:\n", t.nWidth, t.nHeight);
            for (size_t k = 0; k < gdiKernelSets().size(); k++) {
                const std::string set = "/set:" + std::to_string(k);
                printf(" %s:\n", gdiKernelSets()[k].pszName);
                PrintRatio(rep, "clear", "BM_ClearScreen" + m + set, "BM_MemsetWholeBuffer" + m,
                           0.9);
                PrintRatio(rep, "  ... against vector stores", "BM_ClearScreen" + m + set,
                           "BM_VectorStoreLoop" + m, 1 / 1.3);
                PrintRatio(rep, "full-buffer plain fill (rect)", "BM_FillRect" + m + set,
                           "BM_MemsetFillRows" + m, 0.9);
                PrintRatio(rep, "  ... against vector stores", "BM_FillRect" + m + set,
                           "BM_VectorStoreLoop" + m, 1 / 1.3);
                for (int v = 0; v < 3; v++)
                    PrintRatio(rep, std::string(kVariantName[v]) + " fill (mode)",
                               "BM_FillRectMode" + m + "/variant:" + std::to_string(v) + set,
                               v == VARIANT_PLAIN ? "BM_MemsetFillRows" + m
                                                  : "BM_PlainTableLoop" + m,
                               v == VARIANT_PLAIN ? 0.9 : 3.0);
            }
            PrintRatio(rep, "lines, half partly outside", "BM_DrawLine" + m + "/variant:0",
                       "BM_DrawLine" + m + "/variant:1", 2.0);
        }
    });
}
