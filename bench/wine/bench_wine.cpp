/* The benchmark host of the Windows target: loads VqGdi.dll as the game does (LoadLibrary,
 * ordinal 10000), opens it on a real window, and times the table's frame work with
 * QueryPerformanceCounter beside the bench's own reference loops over the same bytes, in
 * the same process. Every operation is checked once against its reference result before it
 * is timed: a fast wrong answer is reported as wrong, and the program then exits with 1.
 *
 *   bench_wine [--mode N] [--samples N] [--sample-us N] [--scene-frames N]
 *              [--own-paths sse2|avx2|avx512]
 *
 * Each sample runs an operation often enough to last --sample-us (200) microseconds, so the
 * timer's 100 ns tick stays small beside it; an operation and its references take their
 * samples in turn; minimum and median are per call over --samples (200) samples. ns/px and the ratios use the minimum: on a busy machine it is the figure
 * that repeats. A ratio is the driver's time over the reference's. --own-paths holds the
 * bench's own loops to narrower ones, as an older processor would have them; the driver
 * keeps choosing its own. */
#include <windows.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "RefLoops.h"
#include "SceneTiming.h"
#include "VqGdi.h"
#include "smack.h"

/* ---- timing ---- */

struct Timing {
    double fMin = 0;     /* seconds per call */
    double fMedian = 0;
    int nBatch = 0;      /* calls per sample */
};

static double gfTick;               /* seconds per QueryPerformanceCounter count */
static int gnSamples = 200;
static double gfSampleSeconds = 200e-6;

static int64_t Now()
{
    LARGE_INTEGER li;
    QueryPerformanceCounter(&li);
    return li.QuadPart;
}

static void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

template <class F> static double RunBatch(F& f, int nBatch)
{
    int64_t t0 = Now();
    for (int i = 0; i < nBatch; i++)
        f();
    return static_cast<double>(Now() - t0) * gfTick;
}

/* Calls per sample, doubled until a sample lasts long enough. */
template <class F> static int Calibrate(F& f)
{
    f();
    int nBatch = 1;
    while (nBatch < (1 << 20) && RunBatch(f, nBatch) < gfSampleSeconds)
        nBatch *= 2;
    return nBatch;
}

/* Samples the operations in turn, one sample each per round, so that what the rest of the
 * machine does in the meantime falls on all of them alike. The window's messages are
 * handled between rounds, never inside a sample. */
static std::vector<Timing> MeasureTogether(const std::vector<std::function<void()>*>& apfn)
{
    size_t n = apfn.size();
    std::vector<int> anBatch(n);
    for (size_t j = 0; j < n; j++)
        anBatch[j] = Calibrate(*apfn[j]);
    std::vector<std::vector<double>> aafPerCall(n);
    for (int i = 0; i < gnSamples; i++) {
        for (size_t j = 0; j < n; j++)
            aafPerCall[j].push_back(RunBatch(*apfn[j], anBatch[j]) / anBatch[j]);
        PumpMessages();
    }
    std::vector<Timing> at(n);
    for (size_t j = 0; j < n; j++) {
        std::vector<double>& af = aafPerCall[j];
        std::sort(af.begin(), af.end());
        at[j].fMin = af.front();
        at[j].fMedian = af[af.size() / 2];
        at[j].nBatch = anBatch[j];
    }
    return at;
}

/* ---- the host ---- */

static DriverFunctions* gpFuncs;
static HostInfo gHostInfo;
static HostCallbacks gHostCallbacks;
static BYTE* gpbBuffer;
static int gnWidth, gnHeight;
static CpuPaths gCpu;                /* what the processor has: the targets follow it */
static CpuPaths gOwn;                /* what the bench's own loops may use (--own-paths) */
static PALETTEENTRY gaPalette[256];
static std::vector<BYTE> gabBlend[3], gabRemap[3];
static bool gbAllCorrect = true;

static void __cdecl OnBufferChanged(BYTE* pbBuffer, int nWidth, int nHeight, int)
{
    gpbBuffer = pbBuffer;
    gnWidth = nWidth;
    gnHeight = nHeight;
}

static LRESULT CALLBACK BenchWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

static HWND CreateBenchWindow(int nWidth, int nHeight)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = BenchWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VqGdiBench";
    RegisterClassA(&wc);
    HWND hWnd = CreateWindowExA(0, "VqGdiBench", "VqGdi bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                nWidth, nHeight, nullptr, nullptr, wc.hInstance, nullptr);
    if (hWnd)
        PumpMessages();
    return hWnd;
}

static void ModeSize(int nMode, int* pnWidth, int* pnHeight)
{
    if (nMode == 0) { *pnWidth = 640; *pnHeight = 480; }
    else if (nMode == 3) { *pnWidth = 1344; *pnHeight = 700; }
    else { *pnWidth = 800; *pnHeight = 600; }
}

static DriverFunctions* LoadDriver()
{
    HMODULE hModule = LoadLibraryA("VqGdi.dll");
    if (!hModule) {
        fprintf(stderr, "bench_wine: cannot load VqGdi.dll (error %lu)\n", GetLastError());
        return nullptr;
    }
    auto pfnGet = reinterpret_cast<PFNGETDRIVERFUNCTIONS>(
        reinterpret_cast<void*>(GetProcAddress(hModule, MAKEINTRESOURCEA(10000))));
    if (!pfnGet) {
        fprintf(stderr, "bench_wine: VqGdi.dll has no export 10000\n");
        return nullptr;
    }
    return pfnGet();
}

static std::vector<BYTE> RandomBytes(size_t n, unsigned uSeed)
{
    std::mt19937 rng(uSeed);
    std::vector<BYTE> ab(n);
    for (BYTE& b : ab)
        b = static_cast<BYTE>(rng());
    return ab;
}

/* A palette whose 256 colours all differ, so that a read-back pixel shows its index. */
static void SetPalette()
{
    for (int i = 0; i < 256; i++)
        gaPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                        static_cast<BYTE>((i * 37) & 255), 0};
    gpFuncs->gdiSetPalette(gaPalette);
}

static void SetColorTables()
{
    ColorTables t = {};
    for (int i = 0; i < 3; i++) {
        gabBlend[i] = RandomBytes(BLEND_TABLE_SIZE, 100 + i);
        gabRemap[i] = RandomBytes(REMAP_TABLE_SIZE, 200 + i);
    }
    t.apbTables[CT_BLEND_MODE2] = gabBlend[0].data();
    t.apbTables[CT_BLEND_MODE1] = gabBlend[1].data();
    t.apbTables[CT_BLEND_MODE0] = gabBlend[2].data();
    t.apbTables[CT_REMAP_MODE3] = gabRemap[0].data();
    t.apbTables[CT_REMAP_MODE4] = gabRemap[1].data();
    t.apbTables[CT_REMAP_MODE6] = gabRemap[2].data();
    gpFuncs->gdiSetColorTables(&t);
}

static size_t FrameBytes() { return static_cast<size_t>(gnWidth) * gnHeight; }

static void ScrambleBuffer(unsigned uSeed)
{
    std::vector<BYTE> ab = RandomBytes(FrameBytes(), uSeed);
    memcpy(gpbBuffer, ab.data(), ab.size());
}

static std::vector<BYTE> BufferCopy()
{
    return std::vector<BYTE>(gpbBuffer, gpbBuffer + FrameBytes());
}

/* The rows every full-buffer fill covers: one short of the last column and the last row. */
static Rows FillRows() { return {gpbBuffer, gnWidth - 1, gnHeight - 1, gnWidth}; }
static Rows ContiguousRows(BYTE* pb, int nBytes) { return {pb, nBytes, 1, nBytes}; }

/* ---- the table ---- */

struct Entry {
    std::string sName;
    std::function<void()> fn;
    Timing t = {};
};

struct Group {
    std::string sName;
    double fPixels = 0;
    std::function<void()> fnDriver;
    Timing tDriver;
    std::string sWrong;           /* empty when the driver's result was right */
    std::vector<Entry> aRefs;
    std::string sTarget;          /* empty: no target */
    bool bMet = false;
};

static std::string Duration(double f)
{
    char sz[32];
    if (f < 1e-3)
        snprintf(sz, sizeof sz, "%8.2f us", f * 1e6);
    else
        snprintf(sz, sizeof sz, "%8.3f ms", f * 1e3);
    return sz;
}

static void PrintColumns()
{
    printf("%-46s %11s %11s %8s %8s  %s\n", "operation / reference", "min", "median", "ns/px",
           "drv/ref", "target");
}

/* ns per pixel, or "-" for work that is not counted in pixels. */
static std::string NsPerPixel(double fSeconds, double fPixels)
{
    char sz[32] = "-";
    if (fPixels > 0)
        snprintf(sz, sizeof sz, "%.4f", fSeconds / fPixels * 1e9);
    return sz;
}

static void PrintGroup(const Group& g)
{
    std::string sVerdict;
    if (!g.sWrong.empty())
        sVerdict = "WRONG RESULT: " + g.sWrong;
    else if (!g.sTarget.empty())
        sVerdict = g.sTarget + (g.bMet ? ": met" : ": NOT met");
    printf("%-46s %11s %11s %8s %8s  %s\n", g.sName.c_str(), Duration(g.tDriver.fMin).c_str(),
           Duration(g.tDriver.fMedian).c_str(), NsPerPixel(g.tDriver.fMin, g.fPixels).c_str(), "",
           sVerdict.c_str());
    for (const Entry& e : g.aRefs) {
        double fRatio = e.t.fMin > 0 ? g.tDriver.fMin / e.t.fMin : 0;
        printf("  %-44s %11s %11s %8s %7.2fx\n", e.sName.c_str(), Duration(e.t.fMin).c_str(),
               Duration(e.t.fMedian).c_str(), NsPerPixel(e.t.fMin, g.fPixels).c_str(), fRatio);
    }
    if (!g.sWrong.empty())
        gbAllCorrect = false;
}

/* Times the driver and its references together, judges the driver, prints the rows. */
static void RunGroup(Group& g, void (*pfnJudge)(Group&) = nullptr)
{
    std::vector<std::function<void()>*> apfn = {&g.fnDriver};
    for (Entry& e : g.aRefs)
        apfn.push_back(&e.fn);
    std::vector<Timing> at = MeasureTogether(apfn);
    g.tDriver = at[0];
    for (size_t j = 0; j < g.aRefs.size(); j++)
        g.aRefs[j].t = at[j + 1];
    if (pfnJudge)
        pfnJudge(g);
    PrintGroup(g);
}

/* The bench's own store loops, narrowest first, each with what it needs. */
struct StoreLoop {
    bool CpuPaths::*pbNeeds;
    const char* pszName;
    void (*pfn)(Rows, BYTE);
};
static const StoreLoop gaStoreLoops[] = {{&CpuPaths::bSse2, "SSE2 16 B", StoreRowsSse2},
                                         {&CpuPaths::bAvx2, "AVX2 32 B", StoreRowsAvx2},
                                         {&CpuPaths::bAvx512, "AVX-512 64 B", StoreRowsAvx512}};

static void AddStoreLoop(Group& g, Rows r, const char* pszWhat, const StoreLoop& s)
{
    g.aRefs.push_back({std::string("store loop") + pszWhat + ", " + s.pszName,
                       [=] { s.pfn(r, 0x15); }});
}

/* The wide store loops the machine can run, over the given rows; the fastest is the limit. */
static void AddStoreLoops(Group& g, Rows r)
{
    g.aRefs.push_back({"C runtime memset", [=] { MemsetRows(r, 0x11); }});
    g.aRefs.push_back({"plain byte loop", [=] { PlainFillRows(r, 0x12); }});
    for (const StoreLoop& s : gaStoreLoops)
        if (gOwn.*s.pbNeeds)
            AddStoreLoop(g, r, "", s);
}

/* Only the widest: the limit of the writes alone beside work that also reads. */
static void AddWidestStore(Group& g, Rows r, const char* pszWhat)
{
    for (int i = std::size(gaStoreLoops) - 1; i >= 0; i--)
        if (gOwn.*gaStoreLoops[i].pbNeeds) {
            AddStoreLoop(g, r, pszWhat, gaStoreLoops[i]);
            return;
        }
}

/* Clears and plain fills: within 1.3 times the fastest store loop over the same bytes. */
static void JudgeAgainstStores(Group& g)
{
    double fBest = 0;
    for (const Entry& e : g.aRefs)
        if (e.sName.rfind("store loop", 0) == 0 && (fBest == 0 || e.t.fMin < fBest))
            fBest = e.t.fMin;
    if (fBest == 0)
        return;
    char sz[64];
    snprintf(sz, sizeof sz, "<= 1.30x store loop (%.2fx)", g.tDriver.fMin / fBest);
    g.sTarget = sz;
    g.bMet = g.tDriver.fMin <= 1.3 * fBest;
}

static void JudgeNsPerPixel(Group& g, double fLimit, const char* pszWhere)
{
    char sz[64];
    snprintf(sz, sizeof sz, "<= %.2f ns/px %s", fLimit, pszWhere);
    g.sTarget = sz;
    g.bMet = g.tDriver.fMin / g.fPixels * 1e9 <= fLimit;
}

/* Remap-like work: 0.04 ns/px with the byte permutes, 0.12 with AVX2. */
static void JudgeLookup(Group& g)
{
    if (gCpu.bAvx512Vbmi)
        JudgeNsPerPixel(g, 0.04, "(VBMI)");
    else if (gCpu.bAvx2)
        JudgeNsPerPixel(g, 0.12, "(AVX2)");
    else
        g.sTarget.clear();
}

static std::string CheckZero(size_t nFrom, size_t nCount)
{
    for (size_t i = nFrom; i < nFrom + nCount; i++)
        if (gpbBuffer[i] != 0) {
            char sz[64];
            snprintf(sz, sizeof sz, "byte %u not cleared", static_cast<unsigned>(i));
            return sz;
        }
    return "";
}

static std::string CompareFrames(const std::vector<BYTE>& abExpected, const char* pszWhat)
{
    for (size_t i = 0; i < abExpected.size(); i++)
        if (gpbBuffer[i] != abExpected[i]) {
            char sz[96];
            snprintf(sz, sizeof sz, "%s differs at (%d, %d)", pszWhat,
                     static_cast<int>(i % gnWidth), static_cast<int>(i / gnWidth));
            return sz;
        }
    return "";
}

/* ---- the operations ---- */

static void BenchClearWhole()
{
    Group g;
    g.sName = "clear, whole buffer (slot 49, flag 0)";
    g.fPixels = static_cast<double>(FrameBytes());
    ScrambleBuffer(1);
    gpFuncs->gdiClearScreen(0);
    g.sWrong = CheckZero(0, FrameBytes());
    g.fnDriver = [] { gpFuncs->gdiClearScreen(0); };
    AddStoreLoops(g, ContiguousRows(gpbBuffer, static_cast<int>(FrameBytes())));
    RunGroup(g, JudgeAgainstStores);
}

static void BenchSceneClear()
{
    Group g;
    g.sName = "scene clear (slots 6 + 7, bottom 47 kept)";
    int nBytes = (gnHeight - 47) * gnWidth;
    g.fPixels = nBytes;
    ScrambleBuffer(2);
    std::vector<BYTE> abBefore = BufferCopy();
    if (gpFuncs->gdiBeginScene(1, 0, 0, 0) != 1)
        g.sWrong = "gdiBeginScene did not begin";
    gpFuncs->gdiEndScene();
    if (g.sWrong.empty())
        g.sWrong = CheckZero(0, nBytes);
    if (g.sWrong.empty() && memcmp(gpbBuffer + nBytes, abBefore.data() + nBytes, 47 * gnWidth))
        g.sWrong = "bottom rows changed";
    g.fnDriver = [] {
        gpFuncs->gdiBeginScene(1, 0, 0, 0);
        gpFuncs->gdiEndScene();
    };
    AddStoreLoops(g, ContiguousRows(gpbBuffer, nBytes));
    RunGroup(g, JudgeAgainstStores);
}

/* What a full-buffer plain fill must leave: the colour over the fill rows, the rest kept. */
static std::vector<BYTE> ExpectedPlain(BYTE bColor)
{
    std::vector<BYTE> ab = BufferCopy();
    PlainFillRows({ab.data(), gnWidth - 1, gnHeight - 1, gnWidth}, bColor);
    return ab;
}

/* A full-buffer plain fill through a slot: the fill's colour in, what it got wrong out. */
using PlainFill = std::string (*)(BYTE bColor);

static std::string FillRectSlot(BYTE bColor)
{
    RECT rc = {0, 0, gnWidth, gnHeight};
    gpFuncs->gdiFillRect(&rc, bColor);
    if (rc.left || rc.top || rc.right != gnWidth - 1 || rc.bottom != gnHeight - 1)
        return "clipped RECT not written back";
    return "";
}

static std::string FillRectModePlain(BYTE bColor)
{
    gpFuncs->gdiFillRectMode(0, 0, gnWidth, gnHeight, bColor, 5);
    return "";
}

static void BenchPlainFill(const char* pszName, unsigned uSeed, BYTE bColor, PlainFill pfnFill)
{
    Group g;
    g.sName = pszName;
    g.fPixels = static_cast<double>(gnWidth - 1) * (gnHeight - 1);
    ScrambleBuffer(uSeed);
    std::vector<BYTE> abExpected = ExpectedPlain(bColor);
    std::string sCall = pfnFill(bColor);
    g.sWrong = CompareFrames(abExpected, "fill");
    if (g.sWrong.empty())
        g.sWrong = sCall;
    g.fnDriver = [=] { pfnFill(bColor + 1); };
    AddStoreLoops(g, FillRows());
    RunGroup(g, JudgeAgainstStores);
}

/* The bench's own wide kernels are checked like the driver: a wrong limit is no limit. */
static void CheckOwnKernel(bool bRight, const char* pszName)
{
    if (!bRight) {
        printf("  %s: WRONG RESULT of the bench's own kernel\n", pszName);
        gbAllCorrect = false;
    }
}

/* The lookup limits over the rows: the bench's own VBMI lookup (checked first on a copy of
 * their shape) and the widest store loop. */
static void AddLookupLimits(Group& g, Rows r, const BYTE* pbTable)
{
    if (gOwn.bAvx512Vbmi) {
        size_t nBytes = static_cast<size_t>(r.nPitch) * r.nHeight;
        std::vector<BYTE> abExpected = RandomBytes(nBytes, 9), abOwn = abExpected;
        PlainRemapRows({abExpected.data(), r.nWidth, r.nHeight, r.nPitch}, pbTable);
        RemapRowsVbmi({abOwn.data(), r.nWidth, r.nHeight, r.nPitch}, pbTable);
        CheckOwnKernel(abOwn == abExpected, "256-entry lookup");
        g.aRefs.push_back({"256-entry lookup, VBMI 64 B (bench's own)",
                           [=] { RemapRowsVbmi(r, pbTable); }});
    }
    AddWidestStore(g, r, "");
}

static void BenchRemap()
{
    Group g;
    g.sName = "remap fill, full buffer (slot 46, mode 3)";
    g.fPixels = static_cast<double>(gnWidth - 1) * (gnHeight - 1);
    const BYTE* pbTable = gabRemap[0].data();
    ScrambleBuffer(5);
    std::vector<BYTE> abExpected = BufferCopy();
    PlainRemapRows({abExpected.data(), gnWidth - 1, gnHeight - 1, gnWidth}, pbTable);
    gpFuncs->gdiFillRectMode(0, 0, gnWidth, gnHeight, 0x77, 3);
    g.sWrong = CompareFrames(abExpected, "remap");
    g.fnDriver = [] { gpFuncs->gdiFillRectMode(0, 0, gnWidth, gnHeight, 0x77, 3); };
    g.aRefs.push_back({"plain table loop", [&] { PlainRemapRows(FillRows(), pbTable); }});
    AddLookupLimits(g, FillRows(), pbTable);
    RunGroup(g, JudgeLookup);
}

/* A blend with one colour is a 256-entry lookup in that colour's column of the table. */
static std::vector<BYTE> BlendColumn(const BYTE* pbBlend, BYTE bColor)
{
    std::vector<BYTE> ab(256);
    for (int p = 0; p < 256; p++)
        ab[p] = pbBlend[p * 256 + bColor];
    return ab;
}

static void BenchBlend(const char* pszName, const BYTE* pbTable, BYTE bColor, int nAlpha)
{
    Group g;
    g.sName = pszName;
    g.fPixels = static_cast<double>(gnWidth - 1) * (gnHeight - 1);
    auto Fill = [=] {
        if (nAlpha < 0)
            gpFuncs->gdiFillRectMode(0, 0, gnWidth, gnHeight, bColor, 0);
        else
            gpFuncs->gdiFillRectAlpha(0, 0, gnWidth, gnHeight, bColor, nAlpha);
    };
    ScrambleBuffer(6);
    std::vector<BYTE> abExpected = BufferCopy();
    PlainBlendRows({abExpected.data(), gnWidth - 1, gnHeight - 1, gnWidth}, pbTable, bColor);
    Fill();
    g.sWrong = CompareFrames(abExpected, "blend");
    g.fnDriver = Fill;
    g.aRefs.push_back({"plain table loop (p * 256 + c)",
                       [&] { PlainBlendRows(FillRows(), pbTable, bColor); }});
    std::vector<BYTE> abColumn = BlendColumn(pbTable, bColor);
    AddLookupLimits(g, FillRows(), abColumn.data());
    RunGroup(g, JudgeLookup);
}

struct LineSeg {
    int x1, y1, x2, y2;
};

/* The native benchmark's mix, from the same seed: 64 long lines, every second one running
 * out of the buffer by up to 3000 pixels past an edge. */
static std::vector<LineSeg> LineMix()
{
    std::vector<LineSeg> aLines;
    std::mt19937 rng(11);
    const unsigned W = gnWidth, H = gnHeight;
    while (aLines.size() < 64) {
        LineSeg l = {static_cast<int>(rng() % W), static_cast<int>(rng() % H),
                     static_cast<int>(rng() % W), static_cast<int>(rng() % H)};
        if (aLines.size() % 2) {
            l.x2 = static_cast<int>(rng() % (W + 6000)) - 3000;
            l.y2 = static_cast<int>(rng() % (H + 6000)) - 3000;
            if (l.x2 >= 0 && l.x2 < gnWidth && l.y2 >= 0 && l.y2 < gnHeight)
                continue;
        }
        if (std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) < 500)
            continue;
        aLines.push_back(l);
    }
    return aLines;
}

static void BenchLines()
{
    Group g;
    g.sName = "lines, 64 (half partly outside) (slot 48)";
    std::vector<LineSeg> aLines = LineMix();
    std::vector<BYTE> abExpected(FrameBytes());
    int64_t nPixels = 0;
    for (const LineSeg& l : aLines)
        nPixels += CountLinePixels(abExpected.data(), gnWidth, gnHeight, l.x1, l.y1, l.x2, l.y2, 1);
    g.fPixels = static_cast<double>(nPixels);
    memset(gpbBuffer, 0, FrameBytes());
    for (const LineSeg& l : aLines)
        gpFuncs->gdiDrawLine(l.x1, l.y1, l.x2, l.y2, 1, 0);
    g.sWrong = CompareFrames(abExpected, "line pixels");
    g.fnDriver = [&] {
        for (const LineSeg& l : aLines)
            gpFuncs->gdiDrawLine(l.x1, l.y1, l.x2, l.y2, 0x41, 0);
    };
    g.aRefs.push_back({"plain stepper, each pixel clipped", [&] {
                           for (const LineSeg& l : aLines)
                               StepLinePlain(gpbBuffer, gnWidth, gnHeight, l.x1, l.y1, l.x2,
                                             l.y2, 0x42);
                       }});
    RunGroup(g, [](Group& gJudged) { JudgeNsPerPixel(gJudged, 0.5, "(i686)"); });
}

static void BenchCapture()
{
    Group g;
    g.sName = "capture to RGB (slot 10)";
    g.fPixels = static_cast<double>(FrameBytes());
    size_t nOut = FrameBytes() * 3;
    BYTE* pbOut = static_cast<BYTE*>(VirtualAlloc(nullptr, nOut, MEM_COMMIT, PAGE_READWRITE));
    std::vector<BYTE> abExpected(nOut);
    RGBQUAD aQuads[256];
    for (int i = 0; i < 256; i++)
        aQuads[i] = {gaPalette[i].peBlue, gaPalette[i].peGreen, gaPalette[i].peRed, 0};
    ScrambleBuffer(7);
    PlainCapture(gpbBuffer, static_cast<int>(FrameBytes()), aQuads, abExpected.data());
    memset(pbOut, 0xee, nOut);
    gpFuncs->gdiCaptureScreen(pbOut);
    if (memcmp(pbOut, abExpected.data(), nOut))
        g.sWrong = "RGB bytes differ from the palette's colours";
    g.fnDriver = [&] { gpFuncs->gdiCaptureScreen(pbOut); };
    g.aRefs.push_back({"plain loop", [&] {
                           PlainCapture(gpbBuffer, static_cast<int>(FrameBytes()), aQuads, pbOut);
                       }});
    if (gOwn.bAvx512Vbmi) {
        memset(pbOut, 0xee, nOut);
        CaptureVbmi(gpbBuffer, static_cast<int>(FrameBytes()), aQuads, pbOut);
        CheckOwnKernel(!memcmp(pbOut, abExpected.data(), nOut), "capture");
        g.aRefs.push_back({"3 lookups + interleave, VBMI 64 px (own)", [&] {
                               CaptureVbmi(gpbBuffer, static_cast<int>(FrameBytes()), aQuads,
                                           pbOut);
                           }});
    }
    AddWidestStore(g, ContiguousRows(pbOut, static_cast<int>(nOut)), " over the RGB bytes");
    RunGroup(g, [](Group& gJudged) {
        if (gCpu.bAvx512Vbmi)
            JudgeNsPerPixel(gJudged, 0.1, "(VBMI)");
        else
            JudgeNsPerPixel(gJudged, 0.2, "");
    });
    VirtualFree(pbOut, 0, MEM_RELEASE);
}

/* The platform's share of a present: the same steps on a bitmap section of the bench's own. */
struct OwnSection {
    HBITMAP hBitmap = nullptr;
    BYTE* pbBits = nullptr;
    OwnSection(int nWidth, int nHeight)
    {
        struct {
            BITMAPINFOHEADER bmiHeader;
            RGBQUAD bmiColors[256];
        } bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = nWidth;
        bmi.bmiHeader.biHeight = -nHeight;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 8;
        HDC hdc = GetDC(nullptr);
        void* pvBits = nullptr;
        hBitmap = CreateDIBSection(hdc, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS,
                                   &pvBits, nullptr, 0);
        ReleaseDC(nullptr, hdc);
        pbBits = static_cast<BYTE*>(pvBits);
    }
    ~OwnSection()
    {
        if (hBitmap)
            DeleteObject(hBitmap);
    }
};

static void DriverText(int nX, int nY, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    gpFuncs->gdiDrawText(nX, nY, pszFormat, args);
    va_end(args);
}

/* One line of the scene's text (slot 50), beside the platform's steps that the driver
 * takes for it: a memory DC of the screen, the bitmap and the font selected, DrawTextA. */
static void BenchText()
{
    Group g;
    g.sName = "text, one line (slot 50)";
    static const char szLine[] = "Ana the Courier";
    const int nX = 72, nY = 16;
    /* The text's index in the buffer may be the background's: a second background shows it. */
    size_t nFirst = FrameBytes(), nLast = 0;
    for (BYTE bBack : {0x5a, 0xa5}) {
        memset(gpbBuffer, bBack, FrameBytes());
        DriverText(nX, nY, szLine);
        for (size_t i = 0; i < FrameBytes(); i++)
            if (gpbBuffer[i] != bBack) {
                nFirst = std::min(nFirst, i);
                nLast = i;
            }
    }
    if (nFirst == FrameBytes())
        g.sWrong = "no pixel drawn";
    else if (nFirst < static_cast<size_t>(nY) * gnWidth || nLast >= static_cast<size_t>(nY + 20) * gnWidth)
        g.sWrong = "pixels outside the line's rows";
    g.fPixels = 0;
    g.fnDriver = [] { DriverText(nX, nY, szLine); };
    OwnSection section(gnWidth, gnHeight);
    HFONT hFont = CreateFontA(10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                              FIXED_PITCH, "Courier");
    if (section.pbBits && hFont)
        g.aRefs.push_back({"platform: same steps, bench's own section", [&] {
                               HDC hdcScreen = GetDC(nullptr);
                               HDC hdcMem = CreateCompatibleDC(hdcScreen);
                               HGDIOBJ hOldBitmap = SelectObject(hdcMem, section.hBitmap);
                               HGDIOBJ hOldFont = SelectObject(hdcMem, hFont);
                               SetTextColor(hdcMem, RGB(255, 255, 255));
                               SetBkColor(hdcMem, RGB(0, 0, 0));
                               SetBkMode(hdcMem, TRANSPARENT);
                               RECT rc = {nX, nY, gnWidth, gnHeight};
                               DrawTextA(hdcMem, szLine, -1, &rc, 0);
                               SelectObject(hdcMem, hOldFont);
                               SelectObject(hdcMem, hOldBitmap);
                               DeleteDC(hdcMem);
                               ReleaseDC(nullptr, hdcScreen);
                           }});
    RunGroup(g);
    if (hFont)
        DeleteObject(hFont);
}

static void BenchPresent(HWND hWnd)
{
    Group g;
    g.sName = "present (slot 8)";
    g.fPixels = static_cast<double>(FrameBytes());
    ScrambleBuffer(8);
    gpFuncs->gdiPresent();
    /* The window must show the buffer's colours: two corners are read back, each channel
     * within 8 so that a display of fewer bits per colour passes too. */
    const int aCorners[2][2] = {{0, 0}, {gnWidth - 1, gnHeight - 1}};
    auto Near = [](int a, int b) { return std::abs(a - b) <= 8; };
    HDC hdc = GetDC(hWnd);
    for (const auto& pt : aCorners) {
        const PALETTEENTRY& pe = gaPalette[gpbBuffer[pt[1] * gnWidth + pt[0]]];
        COLORREF cr = GetPixel(hdc, pt[0], pt[1]);
        if (!Near(GetRValue(cr), pe.peRed) || !Near(GetGValue(cr), pe.peGreen) ||
            !Near(GetBValue(cr), pe.peBlue))
            g.sWrong = "the window does not show the buffer";
    }
    ReleaseDC(hWnd, hdc);
    g.fnDriver = [] { gpFuncs->gdiPresent(); };

    OwnSection section(gnWidth, gnHeight);
    RGBQUAD aQuads[256];
    for (int i = 0; i < 256; i++)
        aQuads[i] = {gaPalette[i].peBlue, gaPalette[i].peGreen, gaPalette[i].peRed, 0};
    if (section.pbBits) {
        memcpy(section.pbBits, gpbBuffer, FrameBytes());
        g.aRefs.push_back({"platform: BitBlt of the bench's own section", [&] {
                               HDC hdcWnd = GetDC(hWnd);
                               HDC hdcMem = CreateCompatibleDC(hdcWnd);
                               HGDIOBJ hOld = SelectObject(hdcMem, section.hBitmap);
                               SetDIBColorTable(hdcMem, 0, 256, aQuads);
                               BitBlt(hdcWnd, 0, 0, gnWidth, gnHeight, hdcMem, 0, 0, SRCCOPY);
                               GdiFlush();
                               SelectObject(hdcMem, hOld);
                               DeleteDC(hdcMem);
                               ReleaseDC(hWnd, hdcWnd);
                           }});
    }
    RunGroup(g);
}

/* ---- the movie and banner copy ---- */

static std::string gsExeDir;         /* where bench_wine.exe and its files are */

/* A picture as its own file gives it: rows top-down, and its colours. */
struct Picture {
    int nWidth = 0, nHeight = 0;
    std::vector<BYTE> ab;
    BYTE abRgb[256][3] = {};
    std::string sWhy;                 /* empty when it was read */
};

/* The movie's first frame, decoded through the video library's own exports. */
static Picture DecodeMovieFrame(const std::string& sPath)
{
    Picture p;
    HMODULE h = LoadLibraryA("smackw32.dll");
    auto Get = [&](const char* pszName) {
        return h ? reinterpret_cast<void*>(GetProcAddress(h, pszName)) : nullptr;
    };
    auto pfnOpen = reinterpret_cast<Smack*(__stdcall*)(const char*, DWORD, DWORD)>(Get("_SmackOpen@12"));
    auto pfnToBuffer = reinterpret_cast<void(__stdcall*)(Smack*, DWORD, DWORD, DWORD, DWORD, void*,
                                                         DWORD)>(Get("_SmackToBuffer@28"));
    auto pfnDoFrame = reinterpret_cast<DWORD(__stdcall*)(Smack*)>(Get("_SmackDoFrame@4"));
    auto pfnClose = reinterpret_cast<void(__stdcall*)(Smack*)>(Get("_SmackClose@4"));
    Smack* ptSmack = pfnOpen && pfnToBuffer && pfnDoFrame && pfnClose
                         ? pfnOpen(sPath.c_str(), 0, 0) : nullptr;
    if (!ptSmack) {
        p.sWhy = h ? "the video library cannot open " + sPath : "no smackw32.dll";
        return p;
    }
    p.nWidth = static_cast<int>(ptSmack->Width);
    p.nHeight = static_cast<int>(ptSmack->Height);
    p.ab.assign(static_cast<size_t>(p.nWidth) * p.nHeight, 0);
    pfnToBuffer(ptSmack, 0, 0, ptSmack->Width, ptSmack->Height, p.ab.data(), 0);
    pfnDoFrame(ptSmack);
    memcpy(p.abRgb, ptSmack->Palette, sizeof p.abRgb);
    pfnClose(ptSmack);
    return p;
}

/* The banner from its file: an 8-bit BMP, rows bottom-up unless its height is negative. */
static Picture ReadBmp(const std::string& sPath)
{
    Picture p;
    std::vector<BYTE> ab;
    if (FILE* pFile = fopen(sPath.c_str(), "rb")) {
        BYTE abChunk[4096];
        for (size_t n; (n = fread(abChunk, 1, sizeof abChunk, pFile)) > 0;)
            ab.insert(ab.end(), abChunk, abChunk + n);
        fclose(pFile);
    }
    BITMAPFILEHEADER bf;
    BITMAPINFOHEADER bi;
    if (ab.size() < sizeof bf + sizeof bi) {
        p.sWhy = "cannot read " + sPath;
        return p;
    }
    memcpy(&bf, ab.data(), sizeof bf);
    memcpy(&bi, ab.data() + sizeof bf, sizeof bi);
    int nHeight = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
    size_t nStride = (static_cast<size_t>(bi.biWidth) + 3) & ~size_t(3);
    size_t nColors = bi.biClrUsed ? bi.biClrUsed : 256;
    size_t nTable = sizeof bf + bi.biSize;
    if (bf.bfType != 0x4d42 || bi.biBitCount != 8 || bi.biCompression != BI_RGB ||
        bi.biWidth <= 0 || nColors > 256 || nTable + nColors * 4 > ab.size() ||
        bf.bfOffBits + nStride * nHeight > ab.size()) {
        p.sWhy = sPath + " is not an uncompressed 8-bit BMP";
        return p;
    }
    p.nWidth = bi.biWidth;
    p.nHeight = nHeight;
    for (size_t i = 0; i < nColors; i++) {
        const BYTE* pbQuad = ab.data() + nTable + i * 4;
        p.abRgb[i][0] = pbQuad[2];
        p.abRgb[i][1] = pbQuad[1];
        p.abRgb[i][2] = pbQuad[0];
    }
    for (int y = 0; y < nHeight; y++) {
        size_t nRow = bi.biHeight < 0 ? y : nHeight - 1 - y;
        const BYTE* pbRow = ab.data() + bf.bfOffBits + nRow * nStride;
        p.ab.insert(p.ab.end(), pbRow, pbRow + p.nWidth);
    }
    return p;
}

/* Each of the picture's colours onto the palette, by the sprite library's match. */
static std::string RemapFor(const Picture& p, const PALETTEENTRY* pPalette, BYTE* pbRemap)
{
    HMODULE h = LoadLibraryA("VqCMP.dll");
    auto pfnNearest = reinterpret_cast<int(__cdecl*)(const PALETTEENTRY*, int, int, int, int)>(
        h ? reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCEA(10004))) : nullptr);
    if (!pfnNearest)
        return "no VqCMP.dll with its colour match";
    for (int i = 0; i < 256; i++)
        pbRemap[i] = static_cast<BYTE>(
            pfnNearest(pPalette, 256, p.abRgb[i][0], p.abRgb[i][1], p.abRgb[i][2]));
    return "";
}

/* A movie or the banner opened through slot 16 and copied by slot 17. The timed updates
 * copy the frame already decoded: the movie's next frame is not due for 1000 s. The first
 * copy is checked against the picture decoded on the bench's side, remapped onto the
 * palette; the references remap the same rectangle of the back buffer in place. The palette
 * is the picture's own colours in reverse order meanwhile, so that distinct colours of the
 * picture stay distinct in the copy and a misplaced pixel shows. */
static void BenchPictureCopy(const char* pszName, const std::string& sPath, char chKind,
                             const Picture& p)
{
    Group g;
    g.sName = pszName;
    g.fPixels = static_cast<double>(p.nWidth) * p.nHeight;
    BYTE abRemap[256];
    PALETTEENTRY aPalette[256];
    for (int i = 0; i < 256; i++)
        aPalette[255 - i] = {p.abRgb[i][0], p.abRgb[i][1], p.abRgb[i][2], 0};
    g.sWrong = p.sWhy.empty() ? RemapFor(p, aPalette, abRemap) : p.sWhy;
    if (g.sWrong.empty() && (p.nWidth > gnWidth || p.nHeight > gnHeight))
        g.sWrong = "the picture is larger than the buffer";
    if (!g.sWrong.empty()) {
        g.fPixels = 0;
        PrintGroup(g);
        return;
    }
    MovieState tMovie = {};
    tMovie.nLeft = (gnWidth - p.nWidth) / 2;
    tMovie.nBottom = (gnHeight + p.nHeight) / 2;
    Rows r = {gpbBuffer + (tMovie.nBottom - p.nHeight) * gnWidth + tMovie.nLeft, p.nWidth,
              p.nHeight, gnWidth};
    ScrambleBuffer(10);
    std::vector<BYTE> abExpected = BufferCopy();
    for (int y = 0; y < p.nHeight; y++)
        for (int x = 0; x < p.nWidth; x++)
            abExpected[(r.pb - gpbBuffer) + y * gnWidth + x] = abRemap[p.ab[y * p.nWidth + x]];
    gpFuncs->gdiSetPalette(aPalette);
    gpFuncs->gdiMovieOpen(sPath.c_str(), &tMovie, chKind);
    if (tMovie.chKind != chKind) {
        g.sWrong = "slot 16 did not open " + sPath;
    } else {
        gpFuncs->gdiMovieUpdate(&tMovie);
        g.sWrong = CompareFrames(abExpected, "copied picture");
    }
    g.fnDriver = [&] { gpFuncs->gdiMovieUpdate(&tMovie); };
    g.aRefs.push_back({"plain table loop", [&] { PlainRemapRows(r, abRemap); }});
    AddLookupLimits(g, r, abRemap);
    RunGroup(g, JudgeLookup);
    if (g.sWrong.empty() && chKind == 's' && !tMovie.pSmack)
        printf("  WRONG RESULT: the movie ended while it was timed\n"), gbAllCorrect = false;
    gpFuncs->gdiMovieClose(&tMovie);
    gpFuncs->gdiSetPalette(gaPalette);
}

static void BenchMovieCopy()
{
    std::string sMovie = gsExeDir + "bench_movie.smk", sBanner = gsExeDir + "assets\\banner.bmp";
    BenchPictureCopy("movie copy, 640 x 480 (slots 16-18)", sMovie, 's', DecodeMovieFrame(sMovie));
    BenchPictureCopy("banner copy, 468 x 60 (slots 16-18)", sBanner, 'p', ReadBmp(sBanner));
}

/* ---- a frame of the game scene ---- */

static int gnSceneFrames = 200;

static std::vector<double> Sorted(std::vector<double> af)
{
    std::sort(af.begin(), af.end());
    return af;
}

/* The demo's game scene, played through timing wrappers of the table (SceneTiming.cpp):
 * per frame the driver's drawing between slots 6 and 7 without the host's tile block
 * routines, and the present (slot 8). Target: the drawing within 5 % of the present. */
static void BenchDemoFrame(int nMode)
{
    char szTemp[MAX_PATH];
    GetTempPathA(sizeof szTemp, szTemp);
    std::string sOut = std::string(szTemp) + "vqgdi-bench-scene";
    SceneTimes t = TimeGameScene(nMode, gnSceneFrames, (gsExeDir + "assets").c_str(), sOut.c_str());
    if (!t.sWrong.empty()) {
        printf("%-46s %11s %11s %8s %8s  WRONG RESULT: %s\n", "demo frame", "-", "-", "-", "",
               t.sWrong.c_str());
        gbAllCorrect = false;
        return;
    }
    std::vector<double> afDraw = Sorted(t.afDrawing), afPresent = Sorted(t.afPresent);
    size_t n = afDraw.size();
    int nWidth, nHeight;
    ModeSize(nMode, &nWidth, &nHeight);
    double fPixels = static_cast<double>(nWidth) * nHeight;
    Timing tDraw = {afDraw.front(), afDraw[n / 2], 1};
    Timing tPresent = {afPresent.front(), afPresent[n / 2], 1};
    double fRatio = tDraw.fMedian / tPresent.fMedian;
    char szName[64], szTarget[96];
    snprintf(szName, sizeof szName, "demo frame (%u): driver's drawing", static_cast<unsigned>(n));
    snprintf(szTarget, sizeof szTarget, "<= 5 %% of present (%.1f %% of medians, %.1f %% of mins): %s",
             fRatio * 100, tDraw.fMin / tPresent.fMin * 100, fRatio <= 0.05 ? "met" : "NOT met");
    printf("%-46s %11s %11s %8.4f %8s  %s\n", szName, Duration(tDraw.fMin).c_str(),
           Duration(tDraw.fMedian).c_str(), tDraw.fMin / fPixels * 1e9, "", szTarget);
    printf("  %-44s %11s %11s %8.4f %7.2fx\n", "present of the same frames (slot 8)",
           Duration(tPresent.fMin).c_str(), Duration(tPresent.fMedian).c_str(),
           tPresent.fMin / fPixels * 1e9, tDraw.fMin / tPresent.fMin);
    /* Where the drawing goes: the slots that take most of it, median per frame. */
    double afSlotMedian[DRIVER_SLOTS];
    int aiSlots[DRIVER_SLOTS];
    for (int i = 0; i < DRIVER_SLOTS; i++) {
        std::vector<double> af = Sorted(t.aafSlot[i]);
        afSlotMedian[i] = af.empty() ? 0 : af[af.size() / 2];
        aiSlots[i] = i;
    }
    std::sort(aiSlots, aiSlots + DRIVER_SLOTS,
              [&](int a, int b) { return afSlotMedian[a] > afSlotMedian[b]; });
    for (int k = 0; k < 4 && afSlotMedian[aiSlots[k]] > 0; k++) {
        int i = aiSlots[k];
        char szSlot[64];
        snprintf(szSlot, sizeof szSlot, "slot %d, %.1f calls a frame: median", i,
                 static_cast<double>(t.anSlotCalls[i]) / n);
        printf("    %-42s %11s %11s\n", szSlot, "", Duration(afSlotMedian[i]).c_str());
    }
    std::string sTimer = Duration(2 * t.fTimerRead * t.nCalls / n);
    printf("  (%.0f driver calls a frame, their timer readings %s of it; %d frames of the scene "
           "in its other display mode left out)\n", static_cast<double>(t.nCalls) / n,
           sTimer.c_str() + sTimer.find_first_not_of(' '), t.nFramesOther);
}

/* ---- main ---- */

static void PrintMachine(int nMode)
{
    LARGE_INTEGER liFreq;
    QueryPerformanceFrequency(&liFreq);
    DWORD_PTR dwProcess = 0, dwSystem = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &dwProcess, &dwSystem);
    const char* pszBrand = gCpu.szBrand;
    while (*pszBrand == ' ')
        pszBrand++;
    printf("processor: %s\n", pszBrand);
    printf("paths found: SSE2 %s, SSSE3 %s, AVX2 %s, AVX-512 BW %s, AVX-512 VBMI %s\n",
           gCpu.bSse2 ? "yes" : "no", gCpu.bSsse3 ? "yes" : "no", gCpu.bAvx2 ? "yes" : "no",
           gCpu.bAvx512 ? "yes" : "no", gCpu.bAvx512Vbmi ? "yes" : "no");
    if (gOwn.bAvx2 != gCpu.bAvx2 || gOwn.bAvx512 != gCpu.bAvx512)
        printf("the bench's own loops held to %s (the driver chooses its own)\n",
               gOwn.bAvx2 ? "AVX2" : "SSE2");
    printf("timer: QueryPerformanceCounter at %lld Hz; affinity mask 0x%lx of 0x%lx\n",
           static_cast<long long>(liFreq.QuadPart), static_cast<unsigned long>(dwProcess),
           static_cast<unsigned long>(dwSystem));
    printf("display mode %d: %d x %d; %d samples of at least %.0f us each; min and median per "
           "call, ns/px and ratios from the min\n\n",
           nMode, gnWidth, gnHeight, gnSamples, gfSampleSeconds * 1e6);
}

static int Usage()
{
    fprintf(stderr, "usage: bench_wine [--mode 0|1|3] [--samples N] [--sample-us N] "
                    "[--scene-frames N] [--own-paths sse2|avx2|avx512]\n");
    return 2;
}

/* Narrows what the bench's own loops may use; false for an unknown name. */
static bool CapOwnPaths(const char* pszLevel)
{
    if (!strcmp(pszLevel, "sse2")) {
        gOwn.bSsse3 = gOwn.bAvx2 = gOwn.bAvx512 = gOwn.bAvx512Vbmi = false;
        return true;
    }
    if (!strcmp(pszLevel, "avx2")) {
        gOwn.bAvx512 = gOwn.bAvx512Vbmi = false;
        return true;
    }
    return !strcmp(pszLevel, "avx512");
}

int main(int argc, char** argv)
{
    int nMode = 3;
    gCpu = gOwn = DetectCpu();
    for (int i = 1; i < argc; i++) {
        if (i + 1 < argc && !strcmp(argv[i], "--mode"))
            nMode = atoi(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--samples"))
            gnSamples = std::max(1, atoi(argv[++i]));
        else if (i + 1 < argc && !strcmp(argv[i], "--sample-us"))
            gfSampleSeconds = std::max(1, atoi(argv[++i])) * 1e-6;
        else if (i + 1 < argc && !strcmp(argv[i], "--scene-frames"))
            gnSceneFrames = std::max(10, atoi(argv[++i]));
        else if (i + 1 < argc && !strcmp(argv[i], "--own-paths")) {
            if (!CapOwnPaths(argv[++i]))
                return Usage();
        } else
            return Usage();
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    char szExe[MAX_PATH];
    DWORD nExe = GetModuleFileNameA(nullptr, szExe, sizeof szExe);
    gsExeDir.assign(szExe, nExe);
    gsExeDir.erase(gsExeDir.find_last_of("\\/") + 1);
    LARGE_INTEGER liFreq;
    QueryPerformanceFrequency(&liFreq);
    gfTick = 1.0 / static_cast<double>(liFreq.QuadPart);

    gpFuncs = LoadDriver();
    if (!gpFuncs)
        return 2;
    gHostCallbacks.pfnBufferChanged = OnBufferChanged;
    gpFuncs->gdiInit(&gHostInfo, &gHostCallbacks);

    int nWidth, nHeight;
    ModeSize(nMode, &nWidth, &nHeight);
    HWND hWnd = CreateBenchWindow(nWidth, nHeight);
    if (!hWnd) {
        fprintf(stderr, "bench_wine: no window of %d x %d (is there a display?)\n", nWidth,
                nHeight);
        return 2;
    }
    gpFuncs->gdiOpenWindow(hWnd, nMode);
    if (!gpbBuffer || gnWidth != nWidth || gnHeight != nHeight) {
        fprintf(stderr, "bench_wine: the driver reported a %d x %d buffer at %p for mode %d\n",
                gnWidth, gnHeight, static_cast<void*>(gpbBuffer), nMode);
        return 2;
    }
    SetPalette();
    SetColorTables();
    PrintMachine(nMode);
    PrintColumns();

    BenchClearWhole();
    BenchSceneClear();
    BenchPlainFill("plain fill, full buffer (slot 44)", 3, 0x2a, FillRectSlot);
    BenchPlainFill("plain fill, full buffer (slot 46, mode 5)", 4, 0x3c, FillRectModePlain);
    BenchRemap();
    BenchBlend("blend fill, full buffer (slot 46, mode 0)", gabBlend[2].data(), 0x57, -1);
    BenchBlend("blend fill, full buffer (slot 47, alpha 100)", gabBlend[1].data(), 0x58, 100);
    BenchLines();
    BenchCapture();
    BenchMovieCopy();
    BenchText();
    BenchPresent(hWnd);

    /* The scene opens the driver on a window of its own. */
    gpFuncs->gdiCloseWindow();
    gpFuncs->gdiShutdown();
    DestroyWindow(hWnd);
    BenchDemoFrame(nMode);
    if (!gbAllCorrect) {
        printf("\nsome results were wrong: the figures above do not count\n");
        return 1;
    }
    return 0;
}
