/* Driver core: exports, the table, start-up and shut-down, the pause lock, the back buffer,
 * display modes, palette, presentation, capture, clearing and text. */
#include <windows.h>
#include <array>
#include <atomic>
#include <stdlib.h>
#include <string.h>
#include <immintrin.h>
#include "gdiCpu.h"
#include "gdiInternal.h"
#include "gdiModes.h"
#include "Tuk.h"

namespace {

constexpr char gszCore[] = "gdiCore";

/* Rows at the bottom of the frame that a scene's clear leaves to the host's panel. */
constexpr int KEEP_BOTTOM_ROWS = 47;

/* The platform's formatter stops at 1024 bytes, its terminating zero included, so the text is
 * made in an area of that size and then cut to the 511 characters of a line of text. */
constexpr int TEXT_FORMAT_BYTES = 1024;
constexpr int TEXT_MAX_CHARS = 511;

/* A device context taken with GetDC, given back with ReleaseDC, whatever GetDC gave. Release
 * gives it back early and hands on ReleaseDC's result. */
class WindowDC {
public:
    explicit WindowDC(HWND hWnd) noexcept : m_hWnd(hWnd), m_hdc(GetDC(hWnd)) {}
    ~WindowDC()
    {
        if (m_bHeld)
            ReleaseDC(m_hWnd, m_hdc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const noexcept { return m_hdc; }
    int Release() noexcept
    {
        m_bHeld = false;
        return ReleaseDC(m_hWnd, m_hdc);
    }

private:
    HWND m_hWnd;
    HDC m_hdc;
    bool m_bHeld = true;
};

/* A memory device context compatible with another, deleted with DeleteDC. */
class MemoryDC {
public:
    explicit MemoryDC(HDC hdcLike) noexcept : m_hdc(CreateCompatibleDC(hdcLike)) {}
    ~MemoryDC() { DeleteDC(m_hdc); }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC Get() const noexcept { return m_hdc; }

private:
    HDC m_hdc;
};

/* Holds a critical section for one scope. */
class SectionLock {
public:
    explicit SectionLock(CRITICAL_SECTION* pcs) noexcept : m_pcs(pcs) { EnterCriticalSection(pcs); }
    ~SectionLock() { LeaveCriticalSection(m_pcs); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

private:
    CRITICAL_SECTION* m_pcs;
};

/* The platform's variable-length records, at their full size. */
struct BitmapInfo256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
struct LogPalette256 {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};

}  // namespace

constinit HostInfo* gpHostInfo = nullptr;
constinit HostCallbacks* gpHostCallbacks = nullptr;
constinit CRITICAL_SECTION* pcsPause = nullptr;
/* Written under pcsPause only; gdiBeginScene reads it without the lock. */
constinit std::atomic<int> gbPaused = 0;

bool IsPaused() noexcept
{
    return gbPaused.load(std::memory_order_relaxed) != 0;
}

constinit HWND ghWnd = nullptr;
constinit BYTE* gpbOffscreenBuffer = nullptr;
constinit int gnBufferWidth = 0;
constinit int gnBufferHeight = 0;
constinit HBITMAP ghBitmap = nullptr;
constinit HPALETTE ghPalette = nullptr;
constinit PALETTEENTRY gPaletteEntries[256] = {};
constinit RGBQUAD gRgbQuads[256] = {};
constinit HFONT ghFont = nullptr;
constinit int gnSpriteClipLeft = 0;
constinit int gnSpriteClipRight = 0;

void gdiAssertFail(const char* pszExpr, const char* pszFile, int nLine) noexcept
{
    TukAssertFail(pszExpr, pszFile, nLine);
    exit(-1);
}

/* Loading needs no work: everything starts in gdiInit. */
extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved)
{
    (void)hInstance;
    (void)dwReason;
    (void)pReserved;
    return TRUE;
}

extern "C" {

/* ---- lifecycle and the pause lock ---- */

static int __cdecl gdiAvailable(void) noexcept
{
    return 1;
}

static int __cdecl gdiInit(HostInfo* ptHostInfo, HostCallbacks* ptCallbacks) noexcept
{
    gpHostInfo = ptHostInfo;
    gpHostCallbacks = ptCallbacks;
    pcsPause = static_cast<CRITICAL_SECTION*>(TukAlloc(sizeof(CRITICAL_SECTION), gszCore, 85, 0));
    InitializeCriticalSection(pcsPause);
    return 1;
}

static int __cdecl gdiShutdown(void) noexcept
{
    if (!pcsPause)
        return 1;
    DeleteCriticalSection(pcsPause);
    TukFree(pcsPause, gszCore, 99, 0);
    pcsPause = nullptr;
    return 1;
}

static void __cdecl gdiSetPause(int nIgnored1, int nIgnored2, int bPaused) noexcept
{
    (void)nIgnored1;
    (void)nIgnored2;
    gdiAssert(pcsPause, "pcsPause", gszCore, 253);
    SectionLock lock(pcsPause);
    gbPaused.store(bPaused, std::memory_order_relaxed);
}

static void __cdecl gdiClearScreen(int bKeepBottom) noexcept;

/* The pause is read without the lock; a scene that passed it takes the lock, and keeps it
 * until gdiEndScene. */
static int __cdecl gdiBeginScene(int bClear, BYTE bIgnored, int nIgnored1, int nIgnored2) noexcept
{
    (void)bIgnored;
    (void)nIgnored1;
    (void)nIgnored2;
    if (gbPaused.load(std::memory_order_relaxed))
        return 0;
    gdiAssert(pcsPause, "pcsPause", gszCore, 273);
    EnterCriticalSection(pcsPause);
    if (bClear)
        gdiClearScreen(1);
    return 1;
}

static int __cdecl gdiEndScene(void) noexcept
{
    gdiAssert(pcsPause, "pcsPause", gszCore, 289);
    LeaveCriticalSection(pcsPause);
    return 1;
}

}  // extern "C"

/* ---- back buffer and display modes ---- */

namespace {

void SetSpriteClipForMode(int nDisplayMode)
{
    const DisplayModeInfo& tMode = DisplayModeFor(nDisplayMode);
    gnSpriteClipLeft = tMode.nSpriteClipLeft;
    gnSpriteClipRight = tMode.nSpriteClipRight;
}

int gdiCreateOffscreenBuffer(int nDisplayMode)
{
    gdiAssert(gpbOffscreenBuffer == nullptr, "gpbOffscreenBuffer == NULL", gszCore, 121);
    const DisplayModeInfo& tMode = DisplayModeFor(nDisplayMode);
    gnBufferWidth = tMode.nWidth;
    gnBufferHeight = tMode.nHeight;
    TukLog(tMode.pszLogLine);

    BitmapInfo256 bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = gnBufferWidth;
    bmi.bmiHeader.biHeight = -gnBufferHeight;  /* rows are top-down */
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 8;
    bmi.bmiHeader.biCompression = BI_RGB;
    {
        WindowDC dcScreen(nullptr);
        void* pvBits = nullptr;
        ghBitmap = CreateDIBSection(dcScreen.Get(), reinterpret_cast<const BITMAPINFO*>(&bmi),
                                    DIB_RGB_COLORS, &pvBits, nullptr, 0);
        gpbOffscreenBuffer = static_cast<BYTE*>(pvBits);
    }
    gpHostCallbacks->pfnBufferChanged(gpbOffscreenBuffer, gnBufferWidth, gnBufferHeight, 0);
    return gpbOffscreenBuffer != nullptr;
}

void gdiCreateTextFont()
{
    ghFont = CreateFontA(10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                         FIXED_PITCH, "Courier");
}

void gdiDeleteTextFont()
{
    DeleteObject(ghFont);
}

}  // namespace

extern "C" {

static int __cdecl gdiOpenWindow(HWND hWnd, int nDisplayMode) noexcept
{
    ghWnd = hWnd;
    gdiCreateOffscreenBuffer(nDisplayMode);
    memset(gPaletteEntries, 0, sizeof gPaletteEntries);
    LogPalette256 lp = {};
    lp.palVersion = 0x300;
    lp.palNumEntries = 256;
    ghPalette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
    gdiCreateTextFont();
    SetSpriteClipForMode(nDisplayMode);
    return 1;
}

/* Each handle is forgotten with its object: a later gdiSetPalette, gdiPresent or gdiDrawText,
 * or another close, must not reach a handle the platform may since have given to someone else. */
static int __cdecl gdiCloseWindow(void) noexcept
{
    gdiDeleteTextFont();
    ghFont = nullptr;
    DeleteObject(ghBitmap);
    ghBitmap = nullptr;
    DeleteObject(ghPalette);
    ghPalette = nullptr;
    gpbOffscreenBuffer = nullptr;
    gpHostCallbacks->pfnBufferChanged(nullptr, 0, 0, 0);
    return 1;
}

static int __cdecl gdiChangeDisplayMode(int nIgnored, int nDisplayMode) noexcept
{
    (void)nIgnored;
    DeleteObject(ghBitmap);
    ghBitmap = nullptr;
    gpbOffscreenBuffer = nullptr;
    gpHostCallbacks->pfnBufferChanged(nullptr, 0, 0, 0);
    gdiCreateOffscreenBuffer(nDisplayMode);
    SetSpriteClipForMode(nDisplayMode);
    return 1;
}

static void __cdecl gdiGetDisplaySize(int* pnWidth, int* pnHeight) noexcept
{
    *pnWidth = gnBufferWidth;
    *pnHeight = gnBufferHeight;
}

}  // extern "C"

/* ---- capture kernels: palette indexes to packed red, green, blue bytes ----
 *
 * The frame's rows lie back to back with nothing between them, and so do the output's, so a
 * whole capture is one run of pixels. Each kernel works from tables built from the palette
 * at the start of the call; the widest one the processor runs is picked at the first capture
 * and kept. The vector kernel leaves the last few pixels to the plain one.
 *
 * Without byte permutes the plain loop is the fastest found: a gather from the packed table
 * (8 pixels per 32-byte gather) and an SSSE3 loop that squeezes four looked-up pixels into
 * 12 bytes both measured slower on the machines at hand, so neither is kept. */

namespace {

/* Red in the low byte, then green, then blue: the output's byte order when stored. */
using PackedTable = std::array<DWORD, 256>;

void BuildPacked(PackedTable& adw, const RGBQUAD* aQuads) noexcept
{
    for (int p = 0; p < 256; p++)
        adw[p] = (DWORD)aQuads[p].rgbRed | (DWORD)aQuads[p].rgbGreen << 8 |
                 (DWORD)aQuads[p].rgbBlue << 16;
}

inline void Store32(BYTE* pb, DWORD dw) noexcept
{
    memcpy(pb, &dw, 4);
}

/* The packed colour shifted into place for each of the three words that four pixels make:
 * word 0 is t0 | t1 << 24, word 1 t1 >> 8 | t2 << 16, word 2 t2 >> 16 | t3 << 8, so each
 * word is two lookups and an or. */
struct ShiftedTables {
    DWORD adw0[256], adw1Lo[256], adw1Hi[256], adw2Lo[256], adw2Hi[256], adw3[256];
};

void BuildShifted(ShiftedTables& t, const PackedTable& adw) noexcept
{
    for (int p = 0; p < 256; p++) {
        t.adw0[p] = adw[p];
        t.adw1Lo[p] = adw[p] << 24;
        t.adw1Hi[p] = adw[p] >> 8;
        t.adw2Lo[p] = adw[p] << 16;
        t.adw2Hi[p] = adw[p] >> 16;
        t.adw3[p] = adw[p] << 8;
    }
}

/* Four pixels as three 32-bit stores, four such groups a turn; the rest a byte at a time. */
void CaptureTail(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels, const PackedTable& adw) noexcept
{
    ShiftedTables t;
    BuildShifted(t, adw);
    auto group = [&t](const BYTE* pb, BYTE* pbOut) {
        DWORD s;
        memcpy(&s, pb, 4);
        const unsigned p0 = s & 255, p1 = s >> 8 & 255, p2 = s >> 16 & 255, p3 = s >> 24;
        Store32(pbOut, t.adw0[p0] | t.adw1Lo[p1]);
        Store32(pbOut + 4, t.adw1Hi[p1] | t.adw2Lo[p2]);
        Store32(pbOut + 8, t.adw2Hi[p2] | t.adw3[p3]);
    };
    const BYTE* pbEnd = pbIndex + nPixels;
    for (; pbEnd - pbIndex >= 16; pbIndex += 16, pbRgb += 48) {
        group(pbIndex, pbRgb);
        group(pbIndex + 4, pbRgb + 12);
        group(pbIndex + 8, pbRgb + 24);
        group(pbIndex + 12, pbRgb + 36);
    }
    for (; pbEnd - pbIndex >= 4; pbIndex += 4, pbRgb += 12)
        group(pbIndex, pbRgb);
    for (; pbIndex < pbEnd; pbIndex++, pbRgb += 3) {
        const DWORD c = adw[*pbIndex];
        pbRgb[0] = (BYTE)c;
        pbRgb[1] = (BYTE)(c >> 8);
        pbRgb[2] = (BYTE)(c >> 16);
    }
}

void CapturePlain(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels, const RGBQUAD* aQuads) noexcept
{
    PackedTable adw;
    BuildPacked(adw, aQuads);
    CaptureTail(pbIndex, pbRgb, nPixels, adw);
}

/* Byte tables of one colour, 64 entries per register. */
struct ByteTables {
    BYTE abRed[256], abGreen[256], abBlue[256];
};

/* Output byte b of 64-byte block v is component b % 3 of pixel (64 v + b) / 3. The index
 * picks that pixel from red (0 to 63) or green (64 to 127); the blue bytes, marked in the
 * mask, take it from blue with the index's low six bits. */
struct Interleave {
    std::array<BYTE, 64> abIndex;
    unsigned long long nBlueMask;
};

constexpr std::array<Interleave, 3> MakeInterleave()
{
    std::array<Interleave, 3> a{};
    for (int v = 0; v < 3; v++)
        for (int b = 0; b < 64; b++) {
            const int j = 64 * v + b, p = j / 3, c = j % 3;
            a[v].abIndex[b] = (BYTE)(c == 1 ? 64 + p : p);
            if (c == 2)
                a[v].nBlueMask |= 1ULL << b;
        }
    return a;
}

constexpr std::array<Interleave, 3> gaInterleave = MakeInterleave();

#define VQ_TARGET_VBMI gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")

/* A 256-entry lookup of 64 indexes: the low seven bits within each half, bit 7 the half. */
[[VQ_TARGET_VBMI, gnu::always_inline]] inline __m512i
Look64(__m512i vIndex, const BYTE* pbTable)
{
    const __m512i vLow = _mm512_permutex2var_epi8(_mm512_loadu_si512(pbTable), vIndex,
                                                  _mm512_loadu_si512(pbTable + 64));
    const __m512i vHigh = _mm512_permutex2var_epi8(_mm512_loadu_si512(pbTable + 128), vIndex,
                                                   _mm512_loadu_si512(pbTable + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(vIndex), vLow, vHigh);
}

[[VQ_TARGET_VBMI, gnu::always_inline]] inline __m512i
Interleave64(const Interleave& t, __m512i vRed, __m512i vGreen, __m512i vBlue)
{
    const __m512i vIndex = _mm512_loadu_si512(t.abIndex.data());
    const __m512i vRedGreen = _mm512_permutex2var_epi8(vRed, vIndex, vGreen);
    return _mm512_mask_permutexvar_epi8(vRedGreen, (__mmask64)t.nBlueMask, vIndex, vBlue);
}

/* Per 64 pixels: three lookups of two two-register permutes and a blend each, and three
 * interleaving permutes with a masked one each for blue. */
[[VQ_TARGET_VBMI]]
void CaptureVbmi(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels, const RGBQUAD* aQuads) noexcept
{
    ByteTables t;
    for (int p = 0; p < 256; p++) {
        t.abRed[p] = aQuads[p].rgbRed;
        t.abGreen[p] = aQuads[p].rgbGreen;
        t.abBlue[p] = aQuads[p].rgbBlue;
    }
    size_t i = 0;
    for (; i + 64 <= nPixels; i += 64, pbRgb += 192) {
        const __m512i vIndex = _mm512_loadu_si512(pbIndex + i);
        const __m512i vRed = Look64(vIndex, t.abRed);
        const __m512i vGreen = Look64(vIndex, t.abGreen);
        const __m512i vBlue = Look64(vIndex, t.abBlue);
        for (int v = 0; v < 3; v++)
            _mm512_storeu_si512(pbRgb + 64 * v, Interleave64(gaInterleave[v], vRed, vGreen, vBlue));
    }
    PackedTable adw;
    BuildPacked(adw, aQuads);
    CaptureTail(pbIndex + i, pbRgb, nPixels - i, adw);
}

bool RunsAnywhere() noexcept
{
    return true;
}

/* Byte permutes, and a system that keeps the 512-bit state. */
bool RunsVbmi() noexcept
{
    return gdiCpuFeatures().bAvx512Vbmi;
}

constexpr CaptureKernel gaKernels[] = {
    {"plain", RunsAnywhere, CapturePlain},
    {"avx512vbmi", RunsVbmi, CaptureVbmi},
};

/* Null until the first capture picks; a pointer into gaKernels after. */
constinit std::atomic<const CaptureKernel*> gpCaptureKernel{nullptr};

const CaptureKernel& ChosenKernel() noexcept
{
    const CaptureKernel* p = gpCaptureKernel.load(std::memory_order_relaxed);
    if (!p) [[unlikely]] {
        p = &gaKernels[0];
        for (const CaptureKernel& k : gaKernels)
            if (k.pfnRuns())
                p = &k;
        gpCaptureKernel.store(p, std::memory_order_relaxed);
    }
    return *p;
}

}  // namespace

std::span<const CaptureKernel> gdiCaptureKernels() noexcept
{
    return gaKernels;
}

void gdiCaptureRun(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels, const RGBQUAD* aQuads) noexcept
{
    ChosenKernel().pfnCapture(pbIndex, pbRgb, nPixels, aQuads);
}

const char* gdiCaptureKernelName() noexcept
{
    return ChosenKernel().pszName;
}

extern "C" {

/* ---- palette, presentation, capture, clearing ---- */

static int __cdecl gdiSetPalette(const PALETTEENTRY* pEntries) noexcept
{
    /* No entries, nothing set: the colours in force stay. */
    if (!pEntries)
        return 0;
    for (int i = 0; i < 256; i++) {
        gRgbQuads[i].rgbRed = pEntries[i].peRed;
        gRgbQuads[i].rgbGreen = pEntries[i].peGreen;
        gRgbQuads[i].rgbBlue = pEntries[i].peBlue;
    }
    const UINT uSet = SetPaletteEntries(ghPalette, 0, 256, pEntries);
    memcpy(gPaletteEntries, pEntries, sizeof gPaletteEntries);
    return (int)uSet;
}

/* The memory DC is deleted with the bitmap still selected: that releases it. With no bitmap
 * (no window, or one whose buffer could not be made) there is nothing to show. */
static int __cdecl gdiPresent(void) noexcept
{
    if (!ghBitmap)
        return 1;
    WindowDC dcWindow(ghWnd);
    MemoryDC dcMem(dcWindow.Get());
    SelectObject(dcMem.Get(), ghBitmap);
    SetDIBColorTable(dcMem.Get(), 0, 256, gRgbQuads);
    SelectPalette(dcWindow.Get(), ghPalette, FALSE);
    RealizePalette(dcWindow.Get());
    BitBlt(dcWindow.Get(), 0, 0, gnBufferWidth, gnBufferHeight, dcMem.Get(), 0, 0, SRCCOPY);
    GdiFlush();
    return 1;
}

/* The colours are the last gdiSetPalette's, not the bitmap's colour table. */
static int __cdecl gdiCaptureScreen(BYTE* pbRgb) noexcept
{
    const Surface8 s = BackBuffer();
    if (s.nHeight <= 0 || s.nWidth <= 0 || !s.pbFirst)
        return 1;
    /* Rows lie back to back in both, so the frame is one run unless the pitch says not. */
    if (s.nPitch == s.nWidth) {
        gdiCaptureRun(s.pbFirst, pbRgb, (size_t)s.nWidth * (size_t)s.nHeight, gRgbQuads);
        return 1;
    }
    for (int y = 0; y < s.nHeight; y++, pbRgb += (size_t)s.nWidth * 3)
        gdiCaptureRun(s.Row(y), pbRgb, (size_t)s.nWidth, gRgbQuads);
    return 1;
}

/* Clears the top rows to index 0; with bKeepBottom the host's panel rows stay. */
static void __cdecl gdiClearScreen(int bKeepBottom) noexcept
{
    const Surface8 s = BackBuffer();
    const int nRows = bKeepBottom ? s.nHeight - KEEP_BOTTOM_ROWS : s.nHeight;
    if (!s.pbFirst || nRows <= 0 || s.nWidth <= 0)
        return;
    /* The rows are contiguous: one run of nRows whole pitches. */
    gdiKernels().pfnFill({s.pbFirst, s.nPitch, nRows, s.nPitch}, 0);
}

}  // extern "C"

/* ---- text ---- */

/* Without a bitmap there is nothing to draw into; the call reports the release it would
 * have made. */
int __cdecl gdiDrawText(int nX, int nY, const char* pszFormat, va_list args) noexcept
{
    if (!ghBitmap)
        return 1;
    char szText[TEXT_FORMAT_BYTES];
    wvsprintfA(szText, pszFormat, args);
    szText[TEXT_MAX_CHARS] = '\0';

    WindowDC dcScreen(nullptr);
    {
        MemoryDC dcMem(dcScreen.Get());
        SelectObject(dcMem.Get(), ghBitmap);
        SelectObject(dcMem.Get(), ghFont);
        SetTextColor(dcMem.Get(), RGB(255, 255, 255));
        SetBkColor(dcMem.Get(), RGB(0, 0, 0));
        SetBkMode(dcMem.Get(), TRANSPARENT);
        /* Clipped to the back buffer itself, so text near the right or bottom edge still shows. */
        RECT rc;
        SetRect(&rc, nX, nY, gnBufferWidth, gnBufferHeight);
        DrawTextA(dcMem.Get(), szText, -1, &rc, 0);
    }
    return dcScreen.Release();
}

/* ---- inert slots ---- */

extern "C" {

static int __cdecl gdiInertZero(void) noexcept
{
    return 0;
}

static void __cdecl gdiInertNone(void) noexcept
{
}

static void __cdecl gdiInert3(int, int, int) noexcept
{
}

static void __cdecl gdiInert4(int, int, int, int) noexcept
{
}

static void __cdecl gdiInert5(int, int, int, int, int) noexcept
{
}

static void __cdecl gdiInert6(int, int, int, int, int, int) noexcept
{
}

}  // extern "C"

/* ---- the table and the exports ---- */

namespace {

constinit DriverFunctions gDriverFunctions = {
    .gdiAvailable = gdiAvailable,
    .gdiInit = gdiInit,
    .gdiShutdown = gdiShutdown,
    .gdiOpenWindow = gdiOpenWindow,
    .gdiCloseWindow = gdiCloseWindow,
    .gdiSetPause = gdiSetPause,
    .gdiBeginScene = gdiBeginScene,
    .gdiEndScene = gdiEndScene,
    .gdiPresent = gdiPresent,
    .gdiChangeDisplayMode = gdiChangeDisplayMode,
    .gdiCaptureScreen = gdiCaptureScreen,
    .pfnInert11 = gdiInertZero,
    .pfnInert12 = gdiInertZero,
    .pfnInert13 = gdiInertZero,
    .pfnInert14 = gdiInert3,
    .pfnInert15 = gdiInertZero,
    .gdiMovieOpen = gdiMovieOpen,
    .gdiMovieUpdate = gdiMovieUpdate,
    .gdiMovieClose = gdiMovieClose,
    .pfnInert19 = gdiInertZero,
    .gdiGetDisplaySize = gdiGetDisplaySize,
    .pfnInert21 = gdiInertNone,
    .pfnInert22 = gdiInertNone,
    .pfnInert23 = gdiInertZero,
    .pfnInert24 = gdiInertNone,
    .pfnInert25 = gdiInert5,
    .pfnInert26 = gdiInert6,
    .pfnInert27 = gdiInertNone,
    .gdiSetPalette = gdiSetPalette,
    .gdiSetColorTables = gdiSetColorTables,
    .pfnInert30 = gdiInert3,
    .gdiDrawTileWhole = gdiDrawTileWhole,
    .gdiDrawSprite = gdiDrawSprite,
    .gdiDrawSpriteEx = gdiDrawSpriteEx,
    .gdiDrawSpriteRecolored = gdiDrawSpriteRecolored,
    .gdiDrawSpriteRows = gdiDrawSpriteRows,
    .gdiDrawSpriteShadow = gdiDrawSpriteShadow,
    .pfnInert37 = gdiInert4,
    .gdiDrawSpriteClipped = gdiDrawSpriteClipped,
    .gdiDrawTileLit = gdiDrawTileLit,
    .gdiDrawTileLitEx = gdiDrawTileLitEx,
    .gdiDrawTile = gdiDrawTile,
    .gdiDrawDiamond = gdiDrawDiamond,
    .gdiDrawBox = gdiDrawBox,
    .gdiFillRect = gdiFillRect,
    .gdiFillSquareAt = gdiFillSquareAt,
    .gdiFillRectMode = gdiFillRectMode,
    .gdiFillRectAlpha = gdiFillRectAlpha,
    .gdiDrawLine = gdiDrawLine,
    .gdiClearScreen = gdiClearScreen,
    .gdiDrawText = gdiDrawText,
    .pfnInert51 = gdiInert4,
    .gdiDrawAtPosition = gdiDrawAtPosition,
    .pfnInert53 = gdiInertNone,
};

}  // namespace

extern "C" {

DriverFunctions* __cdecl gdiGetDriverFunctions(void) noexcept
{
    return &gDriverFunctions;
}

void __cdecl gdiGetPalette(HPALETTE* phPal, RGBQUAD** pptPal) noexcept
{
    gdiAssert(phPal, "phPal", gszCore, 544);
    gdiAssert(pptPal, "pptPal", gszCore, 545);
    *phPal = ghPalette;
    *pptPal = gRgbQuads;
}

void __cdecl gdiGetBackBuffer(BYTE** ppbBuffer, int* pnHeight, int* pnWidth) noexcept
{
    gdiAssert(ppbBuffer, "ppbBuffer", gszCore, 558);
    gdiAssert(pnHeight, "pnHeight", gszCore, 559);
    gdiAssert(pnWidth, "pnWidth", gszCore, 560);
    *ppbBuffer = gpbOffscreenBuffer;
    *pnHeight = gnBufferHeight;
    *pnWidth = gnBufferWidth;
}

HostCallbacks* __cdecl gdiGetHostCallbacks(void) noexcept
{
    return gpHostCallbacks;
}

}  // extern "C"
