/* Times the capture kernels and the line stepper of the 32-bit build, with the driver's own
 * code (the objects VqGdi.dll is linked from), beside the plain loops in the same process:
 *
 *   source tools/wine-env.sh; wine build/windows/bin/time_capture_lines.exe
 *
 * Each row is the minimum and the median over many repetitions, in nanoseconds per pixel
 * (per pixel captured, or per pixel a line writes inside the 1344 x 700 buffer). The line
 * mix is bench_engine's: 64 lines of at least 500 steps, half of them running out of the
 * buffer. */
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include "engineOracle.h"
#include "gdiCapture.h"
#include "gdiInternal.h"

namespace {

constexpr int W = 1344, H = 700;

double Seconds()
{
    static LARGE_INTEGER liFreq;
    if (!liFreq.QuadPart)
        QueryPerformanceFrequency(&liFreq);
    LARGE_INTEGER li;
    QueryPerformanceCounter(&li);
    return (double)li.QuadPart / (double)liFreq.QuadPart;
}

/* Runs body nReps times, each timed; prints min and median per unit of work. */
template <class Body>
void Time(const char* pszName, double fUnits, int nReps, Body body)
{
    std::vector<double> a;
    body();
    for (int k = 0; k < nReps; k++) {
        const double t0 = Seconds();
        body();
        a.push_back(Seconds() - t0);
    }
    std::sort(a.begin(), a.end());
    printf("  %-34s min %7.3f  median %7.3f ns/px\n", pszName, a[0] * 1e9 / fUnits,
           a[a.size() / 2] * 1e9 / fUnits);
}

__attribute__((noinline))
void PlainCapture(const BYTE* pb, BYTE* pbRgb, size_t n, const RGBQUAD* aQuads)
{
    for (size_t i = 0; i < n; i++, pbRgb += 3) {
        const RGBQUAD& q = aQuads[pb[i]];
        pbRgb[0] = q.rgbRed;
        pbRgb[1] = q.rgbGreen;
        pbRgb[2] = q.rgbBlue;
    }
}

struct Line {
    int x1, y1, x2, y2;
};

std::vector<Line> LinesFor()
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

}  // namespace

int main()
{
    std::vector<BYTE> abIndex((size_t)W * H), abRgb((size_t)W * H * 3);
    std::mt19937 rng(5);
    for (BYTE& b : abIndex)
        b = (BYTE)rng();
    for (RGBQUAD& q : gRgbQuads)
        q = {(BYTE)rng(), (BYTE)rng(), (BYTE)rng(), 0};
    gpbOffscreenBuffer = abIndex.data();
    gnBufferWidth = W;
    gnBufferHeight = H;
    const double fPixels = (double)W * H;

    printf("capture, %d x %d (chosen kernel: %s):\n", W, H, gdiCaptureKernelName());
    for (const CaptureKernel& k : gdiCaptureKernels())
        if (k.pfnRuns())
            Time(k.pszName, fPixels, 300,
                 [&] { k.pfnCapture(abIndex.data(), abRgb.data(), abIndex.size(), gRgbQuads); });
    Time("plain per-pixel loop", fPixels, 300,
         [&] { PlainCapture(abIndex.data(), abRgb.data(), abIndex.size(), gRgbQuads); });

    const std::vector<Line> lines = LinesFor();
    double fLinePixels = 0;
    for (const Line& l : lines) {
        memset(abIndex.data(), 0, abIndex.size());
        gdiDrawLinePlain(l.x1, l.y1, l.x2, l.y2, 1);
        for (BYTE b : abIndex)
            fLinePixels += b;
    }
    printf("lines, %d x %d, 64 lines, %.0f pixels inside:\n", W, H, fLinePixels);
    Time("gdiDrawLine", fLinePixels, 3000, [&] {
        for (const Line& l : lines)
            gdiDrawLine(l.x1, l.y1, l.x2, l.y2, 0x32, 0);
    });
    Time("plain stepper", fLinePixels, 1000, [&] {
        for (const Line& l : lines)
            gdiDrawLinePlain(l.x1, l.y1, l.x2, l.y2, 0x31);
    });
    return 0;
}
