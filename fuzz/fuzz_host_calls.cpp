/* A hostile host: the input bytes are a sequence of calls through the driver's table and its
 * exports, with arguments across the whole 32-bit range, sprites and tiles from the project's
 * files and corrupted copies of them, long text formats, palettes and colour tables whole,
 * partial and null, window close and reopen and display-mode changes.
 *
 * Besides the sanitizers it checks what a host can see: a shadow of the back buffer, drawn by
 * the plain loops for fills, lines and outlines, must equal the back buffer after each such
 * call; sprites, text, the position marker and tiles may change only the part of the buffer
 * they may touch; captures match the palette; exports and buffer notices agree with the
 * calls made; and the pause lock is free at the end of every input.
 *
 * The driver is loaded from its shared library as a host loads it. The copy of its code that
 * is linked in serves the plain loops only: they draw into the shadow (see Oracle below). */
#include <windows.h>
#include <dlfcn.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>
#include "VqGdi.h"
#include "VqCMP.h"
#include "VqCmpLoad.h"
#include "TukTest.h"
#include "nativewin.h"

/* The plain loops, drawing into the linked copy of the driver's back buffer. */
#include "gdiInternal.h"
#include "engineOracle.h"

namespace {

typedef long long EDGE;

/* The checks' pixel loops stay out of the coverage that guides the fuzzer and out of the
 * address checks: they branch on every pixel of areas whose sizes they are given, and would
 * only slow the fuzzer down. */
#define VQ_NO_COVERAGE __attribute__((no_sanitize("coverage", "address")))

/* The first index at which two areas differ, or n. */
VQ_NO_COVERAGE size_t FirstDifference(const BYTE* pbA, const BYTE* pbB, size_t n)
{
    if (memcmp(pbA, pbB, n) == 0)
        return n;
    size_t i = 0;
    while (pbA[i] == pbB[i])
        i++;
    return i;
}

/* The first pixel that changed to another value than the one the others changed to (or than
 * *pnValue when it is 0 or more), or n; *pnValue receives the value changed to. */
VQ_NO_COVERAGE size_t FirstChangeNotTo(const BYTE* pbGot, const BYTE* pbWas, size_t n,
                                       int* pnValue)
{
    for (size_t i = FirstDifference(pbGot, pbWas, n); i < n; i++) {
        if (pbGot[i] == pbWas[i])
            continue;
        if (*pnValue < 0)
            *pnValue = pbGot[i];
        else if (pbGot[i] != *pnValue)
            return i;
    }
    return n;
}

/* What a capture of the pixels gives with the palette: red, green, blue per pixel. */
VQ_NO_COVERAGE void CaptureOf(const BYTE* pb, size_t n, const PALETTEENTRY* pPal, BYTE* pbRgb)
{
    for (size_t i = 0; i < n; i++, pbRgb += 3) {
        pbRgb[0] = pPal[pb[i]].peRed;
        pbRgb[1] = pPal[pb[i]].peGreen;
        pbRgb[2] = pPal[pb[i]].peBlue;
    }
}

[[noreturn]] void Fail(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    fprintf(stderr, "host-call check failed: ");
    vfprintf(stderr, pszFormat, args);
    fprintf(stderr, "\n");
    va_end(args);
    abort();
}

/* ---- the oracle: the plain loops drawing into the shadow ---- */

/* 8-bit pixels with the pitch equal to the width, as the back buffer has them. */
struct Surface {
    BYTE* pb;
    int nWidth, nHeight;
};

/* The one place that knows where the plain loops live and how they find their surface: the
 * linked copy's back buffer is pointed at the view for the length of one call. */
namespace Oracle {
class Bind {
public:
    explicit Bind(const Surface& s)
        : pbSaved(gpbOffscreenBuffer), nSavedWidth(gnBufferWidth), nSavedHeight(gnBufferHeight)
    {
        gpbOffscreenBuffer = s.pb;
        gnBufferWidth = s.nWidth;
        gnBufferHeight = s.nHeight;
    }
    ~Bind()
    {
        gpbOffscreenBuffer = pbSaved;
        gnBufferWidth = nSavedWidth;
        gnBufferHeight = nSavedHeight;
    }

private:
    BYTE* pbSaved;
    int nSavedWidth, nSavedHeight;
};

void SetColorTables(const ColorTables* pt) { gdiSetColorTables(pt); }
void FillRect(const Surface& s, RECT* prc, int nColor)
{
    Bind b(s);
    gdiFillRectPlain(prc, nColor);
}
void FillRectMode(const Surface& s, int x1, int y1, int x2, int y2, int nColor, int nMode)
{
    Bind b(s);
    gdiFillRectModePlain(x1, y1, x2, y2, nColor, nMode);
}
void DrawLine(const Surface& s, int x1, int y1, int x2, int y2, int nColor)
{
    Bind b(s);
    gdiDrawLinePlain(x1, y1, x2, y2, nColor);
}
void DrawSegment(const Surface& s, POINT a, POINT b, int nColor)
{
    Bind bind(s);
    gdiDrawSegmentPlain(&a, &b, nColor, nullptr);
}
}  // namespace Oracle

/* ---- reading the input ---- */

class Input {
public:
    Input(const uint8_t* pb, size_t cb) : pbData(pb), cbData(cb) {}
    bool More() const { return iNext < cbData; }
    uint8_t Byte() { return iNext < cbData ? pbData[iNext++] : 0; }
    uint16_t U16() { return (uint16_t)(Byte() | Byte() << 8); }
    uint32_t U32() { return (uint32_t)U16() | (uint32_t)U16() << 16; }
    bool Bit() { return Byte() & 1; }
    int8_t Small() { return (int8_t)Byte(); }

    /* A coordinate for a buffer side of nExtent: mostly near the buffer, often at its edges,
     * sometimes anywhere in the 32-bit range or at its ends. */
    int Coord(int nExtent)
    {
        uint8_t bTag = Byte() % 16;
        if (bTag < 7)
            return (int)((EDGE)Byte() * nExtent / 255);
        switch (bTag) {
        case 7: return Small();
        case 8: return nExtent + Small();
        case 9: return (int)U32();
        case 10: return INT_MAX - Byte();
        case 11: return INT_MIN + Byte();
        case 12: return (Bit() ? 1 : -1) * (32767 + Small());
        case 13: return (int16_t)U16();
        case 14: return (Bit() ? 1 : -1) * ((1 << 30) + Small());
        default: return (int)(U16() % (3 * (unsigned)nExtent)) - nExtent;
        }
    }
    /* A colour, size or alpha: a 32-bit value of which the driver uses the low byte. */
    int Low8() { return Bit() ? (int)U32() : Byte(); }

private:
    const uint8_t* pbData;
    size_t cbData;
    size_t iNext = 0;
};

/* ---- the host's records and tables ---- */

struct BufferNotice {
    BYTE* pb;
    int nWidth, nHeight, nZero;
};

struct Host {
    HostInfo tInfo;
    HostCallbacks tCallbacks;
    BufferNotice aNotices[4];
    int nNotices;
    /* What the tile callbacks last saw, checked by the tile operations. */
    int nBlocks;
    int nWholeResult;
    bool bWholeCalled;
    int W, H;  /* the buffer the callbacks check positions against */
} gHost;

void __cdecl OnBufferChanged(BYTE* pb, int nWidth, int nHeight, int nZero)
{
    if (gHost.nNotices < 4)
        gHost.aNotices[gHost.nNotices] = {pb, nWidth, nHeight, nZero};
    gHost.nNotices++;
}

/* Every block handed back must lie in the widest visible range and carry its image. */
volatile unsigned guSink;
void CheckBlock(void* pData, int nX, int nY)
{
    if (nX < -32 || nX >= gHost.W || nY < -32 || nY >= gHost.H + 32)
        Fail("tile block handed to the host at (%d, %d) outside the visible range of %dx%d",
             nX, nY, gHost.W, gHost.H);
    const BYTE* pb = (const BYTE*)pData;
    unsigned u = 0;
    for (int i = 0; i < VQCMP_BLOCK_SIZE * VQCMP_BLOCK_SIZE; i++)
        u += pb[i];
    guSink = u;
    gHost.nBlocks++;
}
void __cdecl OnDrawBlock(void* pData, int nX, int nY) { CheckBlock(pData, nX, nY); }
void __cdecl OnDrawBlockEx(void* pData, int nX, int nY, int nLevel) { CheckBlock(pData, nX, nY); }
void __cdecl OnDrawBlockLit(void* pData, int nX, int nY, DWORD* pdwCorners)
{
    CheckBlock(pData, nX, nY);
    for (int i = 0; i < 4; i++)
        if (pdwCorners[i] > 255)
            Fail("corner light %u of a block is more than a byte", (unsigned)pdwCorners[i]);
}
void __cdecl OnDrawBlockLitEx(void* pData, int nX, int nY, DWORD* pdwCorners, int nValue)
{
    OnDrawBlockLit(pData, nX, nY, pdwCorners);
}
int __cdecl OnDrawTileWhole(void* pTile, int nX, int nY, int nValue)
{
    gHost.bWholeCalled = true;
    gHost.nWholeResult = nValue ^ nX ^ (nY << 1) ^ 0x5A5A;
    return gHost.nWholeResult;
}

/* Colour tables: three 65,536-byte blend tables (entries 0 to 2, declared to the sprite
 * library) and 256-byte tables for every other entry. */
struct Tables {
    std::vector<BYTE> abBlend[3];
    std::vector<BYTE> abSmall[CT_ENTRIES];
    ColorTables tFull;
};
Tables* gpTables;

uint32_t NextRandom(uint32_t* pu)
{
    *pu = *pu * 1664525u + 1013904223u;
    return *pu >> 8;
}

void MakeTables()
{
    gpTables = new Tables;
    uint32_t u = 12345;
    for (int t = 0; t < 3; t++) {
        gpTables->abBlend[t].resize(BLEND_TABLE_SIZE);
        for (BYTE& b : gpTables->abBlend[t])
            b = (BYTE)NextRandom(&u);
        gpTables->tFull.apbTables[t] = gpTables->abBlend[t].data();
        VqCmpDeclareBlendTable(gpTables->abBlend[t].data());
    }
    for (int e = 3; e < CT_ENTRIES; e++) {
        gpTables->abSmall[e].resize(REMAP_TABLE_SIZE);
        for (BYTE& b : gpTables->abSmall[e])
            b = (BYTE)NextRandom(&u);
        gpTables->tFull.apbTables[e] = gpTables->abSmall[e].data();
    }
}

/* ---- sprites and tiles from the project's files, and corrupted copies ---- */

std::vector<BYTE> ReadAsset(const char* pszName)
{
    std::string path = std::string(VQ_ASSET_DIR) + "/" + pszName;
    FILE* pf = fopen(path.c_str(), "rb");
    if (!pf)
        Fail("cannot read %s", path.c_str());
    std::vector<BYTE> ab;
    BYTE buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pf)) > 0)
        ab.insert(ab.end(), buf, buf + n);
    fclose(pf);
    return ab;
}

enum { POOL = 4 };
struct Assets {
    std::vector<BYTE> abHero, abGround;
    VqCmpSprite* apSprites[POOL];    /* 0: the file as made; others: corrupted copies */
    VqCmpTileSet* apTiles[POOL];
} gAssets;

/* A copy of a file with a few bytes changed and perhaps cut short. */
std::vector<BYTE> Corrupt(const std::vector<BYTE>& ab, Input& in)
{
    std::vector<BYTE> c = ab;
    int nEdits = 1 + in.Byte() % 8;
    for (int i = 0; i < nEdits && !c.empty(); i++) {
        size_t at = in.Bit() ? in.Byte() % std::min<size_t>(c.size(), 64) : in.U16() % c.size();
        c[at] = in.Byte();
    }
    if (in.Byte() % 4 == 0)
        c.resize(in.U16() % (c.size() + 1));
    return c;
}

/* ---- text ---- */

/* The strings that %s conversions get. */
std::string gLongText;
const char* TextArgument(Input& in)
{
    switch (in.Byte() % 5) {
    case 0: return nullptr;
    case 1: return "";
    case 2: return "&Ab\ncd&&e";
    case 3: return "%d %s %%";
    default: return gLongText.c_str();
    }
}

/* Texts for the wide conversions, in 16-bit units. */
const char16_t* WideTextArgument(Input& in)
{
    static const char16_t kEmpty[] = u"";
    static const char16_t kMarks[] = u"&Ab\ncd&&e \u0100\u20ac";
    static char16_t aLong[601];
    if (!aLong[0])
        for (int i = 0; i < 600; i++)
            aLong[i] = u'w';
    switch (in.Byte() % 4) {
    case 0: return nullptr;
    case 1: return kEmpty;
    case 2: return kMarks;
    default: return aLong;
    }
}

/* What one conversion takes from the argument list, by the platform's rules: flags '-', '#'
 * and '0' in that order, a width, a precision, one size of h, l, w, I64, I32 or I, and one of
 * the types c C s S d i u x X p. Anything else is not a conversion and takes nothing. */
enum class Takes { Nothing, Number, Text, WideText };

struct Conversion {
    std::string text;
    Takes takes;
};

Conversion MakeConversion(Input& in)
{
    static const char* const kFlags[] = {"", "-", "0", "-0", "", "", "#", "+", " ", "-#"};
    static const char* const kSizes[] = {"", "", "h", "l", "", "ll", "I64", "w"};
    static const char kConvs[] = "diuxXcsdiuxXcs%%pnfCSZ";
    Conversion c;
    int nFlag = in.Byte() % 10, nSize = in.Byte() % 8;
    char ch = kConvs[in.Byte() % (sizeof kConvs - 1)];
    bool bKnown = nFlag != 7 && nFlag != 8 && nSize != 5 && strchr("diuxXcsCSp", ch);
    c.text = "%";
    c.text += kFlags[nFlag];
    if (in.Byte() % 3 == 0) {
        int nWidth = in.Bit() ? in.Byte() % 16 : in.U16() % 1100;
        c.text += std::to_string(nWidth);
    } else if (in.Byte() % 16 == 0) {
        c.text += "*";
        bKnown = false;
    }
    if (in.Byte() % 4 == 0)
        c.text += "." + std::to_string(in.Byte() % 40);
    c.text += kSizes[nSize];
    c.text += ch;
    /* A conversion that is not one stops before its last character; a '%' there would start
     * the next one and pair with whatever follows. A blank keeps the pieces apart. */
    if (ch == '%' && c.text != "%%")
        c.text += ' ';
    const char* pszSize = kSizes[nSize];
    const bool bWideSize = !strcmp(pszSize, "l") || !strcmp(pszSize, "w");
    if (!bKnown)
        c.takes = Takes::Nothing;
    else if (ch == 's')
        c.takes = bWideSize ? Takes::WideText : Takes::Text;
    else if (ch == 'S')
        c.takes = !strcmp(pszSize, "h") ? Takes::Text : Takes::WideText;
    else
        c.takes = Takes::Number;
    return c;
}

/* Characters of literal text: mostly printable, with line breaks, ampersands and high bytes. */
char LiteralChar(Input& in)
{
    uint8_t b = in.Byte();
    if (b < 200)
        return (char)(0x20 + b % 95);
    if (b < 215)
        return '\n';
    if (b < 220)
        return '\r';
    if (b < 240)
        return '&';
    return (char)(0x80 + (b & 0x7F));
}

int CallDrawText(DriverFunctions* pf, int x, int y, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int n = pf->gdiDrawText(x, y, pszFormat, args);
    va_end(args);
    return n;
}

/* ---- the driver under test ---- */

struct Driver {
    DriverFunctions* pf;
    PFNGETPALETTE pfnGetPalette;
    PFNGETBACKBUFFER pfnGetBackBuffer;
    PFNGETHOSTCALLBACKS pfnGetHostCallbacks;
} gDriver;

void* Symbol(void* hLib, const char* pszName)
{
    void* p = dlsym(hLib, pszName);
    if (!p)
        Fail("the driver library has no %s", pszName);
    return p;
}

HWND ghBigWindow, ghSmallWindow;

/* For the closing line: how much was tried. */
long long gnInputs, gnSteps;
void ReportCounts()
{
    fprintf(stderr, "host-call fuzzer: %lld inputs, %lld host operations\n", gnInputs, gnSteps);
}

void StartOnce()
{
    void* hLib = dlopen(VQ_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!hLib)
        Fail("cannot load %s: %s", VQ_DRIVER_LIBRARY, dlerror());
    gDriver.pf = ((PFNGETDRIVERFUNCTIONS)Symbol(hLib, "gdiGetDriverFunctions"))();
    gDriver.pfnGetPalette = (PFNGETPALETTE)Symbol(hLib, "gdiGetPalette");
    gDriver.pfnGetBackBuffer = (PFNGETBACKBUFFER)Symbol(hLib, "gdiGetBackBuffer");
    gDriver.pfnGetHostCallbacks = (PFNGETHOSTCALLBACKS)Symbol(hLib, "gdiGetHostCallbacks");
    if (gDriver.pf == gdiGetDriverFunctions())
        Fail("the library's table is the linked copy's: the driver under test is not the library");

    ghBigWindow = NativeCreateWindow(1344, 700);
    ghSmallWindow = NativeCreateWindow(320, 200);
    MakeTables();
    gAssets.abHero = ReadAsset("hero.vqs");
    gAssets.abGround = ReadAsset("ground.vqt");
    gAssets.apSprites[0] = VqCmpLoadSprite(gAssets.abHero.data(), (unsigned)gAssets.abHero.size(),
                                           nullptr, 0);
    gAssets.apTiles[0] = VqCmpLoadTileSet(gAssets.abGround.data(),
                                          (unsigned)gAssets.abGround.size(), nullptr, 0);
    if (!gAssets.apSprites[0] || !gAssets.apTiles[0])
        Fail("the project's sprite or tile file does not load");
    gLongText.assign(600, 'W');
    for (size_t i = 0; i < gLongText.size(); i += 37)
        gLongText[i] = i % 74 ? '&' : '\n';
}

void ModeSize(int nMode, int* pnWidth, int* pnHeight)
{
    if (nMode == 0) { *pnWidth = 640; *pnHeight = 480; }
    else if (nMode == 3) { *pnWidth = 1344; *pnHeight = 700; }
    else { *pnWidth = 800; *pnHeight = 600; }
}

/* One input's run: the model of what the driver should hold, and the checks. */
class Session {
public:
    explicit Session(Input& input) : in(input), pf(gDriver.pf) {}
    void Run();

private:
    /* lifecycle and state */
    void Begin();
    void End();
    void Open(HWND hWnd, int nMode);
    void ExpectNotices(std::initializer_list<BufferNotice> want, const char* pszWhat);
    void ResyncShadow();
    void CompareWithShadow(const char* pszWhat);
    void CheckOnlyInside(EDGE left, EDGE top, EDGE right, EDGE bottom, const char* pszWhat);
    void CheckOnlyColour(int nColor, const char* pszWhat);
    void CheckExports();
    Surface Shadow() { return {abShadow.data(), W, H}; }
    /* operations */
    void Step();
    void Inert();
    void Scene();
    void Window();
    void Palette();
    void ColorTablesOp();
    void Capture();
    void Fill();
    void Outline();
    void Line();
    void Text();
    void Sprite();
    void Tile();
    void Marker();
    void Movie();
    void LoadCorrupted();
    CelRef PickCel(bool* pbReady, int* pnWidth, int* pnHeight, int* pnOffsetX, int* pnOffsetY);
    bool PickTile(TileRecord* pt);

    Input& in;
    DriverFunctions* pf;
    bool bInit = false, bOpen = false, bPaused = false;
    int nSceneDepth = 0, nDisplayMode = 0, W = 0, H = 0;
    BYTE* pbBuffer = nullptr;
    std::vector<BYTE> abShadow;
    PALETTEENTRY aPalette[256];
    ColorTables tTables;
    int nStep = 0;
};

void Session::ExpectNotices(std::initializer_list<BufferNotice> want, const char* pszWhat)
{
    if (gHost.nNotices != (int)want.size())
        Fail("%s: %d buffer notices, expected %zu", pszWhat, gHost.nNotices, want.size());
    int i = 0;
    for (const BufferNotice& w : want) {
        const BufferNotice& g = gHost.aNotices[i++];
        bool bSame = (w.pb ? g.pb != nullptr : g.pb == nullptr) && g.nWidth == w.nWidth &&
                     g.nHeight == w.nHeight && g.nZero == 0;
        if (!bSame)
            Fail("%s: notice %d is (%p, %d, %d, %d)", pszWhat, i, (void*)g.pb, g.nWidth,
                 g.nHeight, g.nZero);
    }
    gHost.nNotices = 0;
}

void Session::ResyncShadow()
{
    if (bOpen)
        memcpy(abShadow.data(), pbBuffer, abShadow.size());
}

void Session::CompareWithShadow(const char* pszWhat)
{
    if (!bOpen || memcmp(abShadow.data(), pbBuffer, abShadow.size()) == 0)
        return;
    size_t i = FirstDifference(pbBuffer, abShadow.data(), abShadow.size());
    Fail("step %d, %s: pixel (%zu, %zu) is %u, the plain loops give %u", nStep, pszWhat,
         i % W, i / W, pbBuffer[i], abShadow[i]);
}

/* For shapes too large to model: every changed pixel must have become the colour's low byte;
 * then the shadow takes the buffer's pixels. */
void Session::CheckOnlyColour(int nColor, const char* pszWhat)
{
    int nValue = (BYTE)nColor;
    size_t i = FirstChangeNotTo(pbBuffer, abShadow.data(), abShadow.size(), &nValue);
    if (i < abShadow.size())
        Fail("%s: pixel %zu became %u, not the colour", pszWhat, i, pbBuffer[i]);
    ResyncShadow();
}

/* Pixels outside [left, right) x [top, bottom) must be as the shadow has them; then the
 * shadow takes the buffer's pixels. */
void Session::CheckOnlyInside(EDGE left, EDGE top, EDGE right, EDGE bottom, const char* pszWhat)
{
    if (!bOpen)
        return;
    left = std::clamp<EDGE>(left, 0, W);
    right = std::clamp<EDGE>(right, left, W);
    top = std::clamp<EDGE>(top, 0, H);
    bottom = std::clamp<EDGE>(bottom, top, H);
    for (int y = 0; y < H; y++) {
        const BYTE* pbGot = pbBuffer + (size_t)y * W;
        const BYTE* pbWas = abShadow.data() + (size_t)y * W;
        bool bInRows = y >= top && y < bottom;
        EDGE spans[2][2] = {{0, bInRows ? left : W}, {bInRows ? right : W, W}};
        for (auto& s : spans)
            for (EDGE x = memcmp(pbGot + s[0], pbWas + s[0], s[1] - s[0]) ? s[0] : s[1]; x < s[1];
                 x++)
                if (pbGot[x] != pbWas[x])
                    Fail("step %d, %s: pixel (%lld, %d) changed from %u to %u outside "
                         "[%lld, %lld) x [%lld, %lld)", nStep, pszWhat, x, y, pbWas[x],
                         pbGot[x], left, right, top, bottom);
    }
    ResyncShadow();
}

void Session::CheckExports()
{
    BYTE* pb = (BYTE*)1;
    int nHeight = -1, nWidth = -1;
    gDriver.pfnGetBackBuffer(&pb, &nHeight, &nWidth);
    if (pb != (bOpen ? pbBuffer : nullptr) || nWidth != W || nHeight != H)
        Fail("export 10002 gives (%p, %d, %d), expected (%p, %d, %d)", (void*)pb, nHeight,
             nWidth, (void*)(bOpen ? pbBuffer : nullptr), H, W);
    nWidth = nHeight = -1;
    pf->gdiGetDisplaySize(&nWidth, &nHeight);
    if (nWidth != W || nHeight != H)
        Fail("gdiGetDisplaySize gives %dx%d, expected %dx%d", nWidth, nHeight, W, H);
    if (gDriver.pfnGetHostCallbacks() != &gHost.tCallbacks)
        Fail("export 10003 does not give the host's callbacks");
    HPALETTE hPal = nullptr;
    RGBQUAD* pq = nullptr;
    gDriver.pfnGetPalette(&hPal, &pq);
    if (!pq || (bOpen && !hPal))
        Fail("export 10001 gives a null palette or colour table");
    for (int i = 0; i < 256; i++)
        if (pq[i].rgbRed != aPalette[i].peRed || pq[i].rgbGreen != aPalette[i].peGreen ||
            pq[i].rgbBlue != aPalette[i].peBlue || pq[i].rgbReserved != 0)
            Fail("colour %d of export 10001 is not the palette set", i);
}

void Session::Open(HWND hWnd, int nMode)
{
    gHost.nNotices = 0;
    if (pf->gdiOpenWindow(hWnd, nMode) != 1)
        Fail("gdiOpenWindow did not return 1");
    bOpen = true;
    nDisplayMode = nMode;
    ModeSize(nMode, &W, &H);
    gHost.W = W;
    gHost.H = H;
    ExpectNotices({{(BYTE*)1, W, H, 0}}, "gdiOpenWindow");
    pbBuffer = gHost.aNotices[0].pb;
    abShadow.assign((size_t)W * H, 0);
    ResyncShadow();
}

/* Each input starts the driver from the same state and leaves it as it found it. */
void Session::Begin()
{
    gHost = Host();
    gHost.tInfo.bBlendEffects = in.Bit();
    gHost.tCallbacks = {OnBufferChanged, OnDrawBlock, nullptr, OnDrawTileWhole, OnDrawBlockLit,
                        OnDrawBlockEx, OnDrawBlockLitEx};
    if (pf->gdiInit(&gHost.tInfo, &gHost.tCallbacks) != 1)
        Fail("gdiInit did not return 1");
    bInit = true;
    /* The flag survives shut-down: clear what an earlier input left. */
    pf->gdiSetPause(0, 0, 0);
    static const int kModes[] = {0, 1, 3, 2, -1, 7};
    Open(in.Bit() ? ghBigWindow : ghSmallWindow, kModes[in.Byte() % 6]);
    for (int i = 0; i < 256; i++)
        aPalette[i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i * 7), 0};
    if (pf->gdiSetPalette(aPalette) != 256)
        Fail("gdiSetPalette did not set 256 entries");
    tTables = gpTables->tFull;
    pf->gdiSetColorTables(&tTables);
    Oracle::SetColorTables(&tTables);
}

/* The pause lock must be free once the host has ended its scenes: another thread takes it. */
void Session::End()
{
    while (nSceneDepth > 0) {
        pf->gdiEndScene();
        nSceneDepth--;
    }
    if (!bInit) {
        pf->gdiInit(&gHost.tInfo, &gHost.tCallbacks);
        bInit = true;
    }
    auto done = std::async(std::launch::async, [this] { pf->gdiSetPause(0, 0, 0); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        Fail("the pause lock is still held at the end of the input");
    if (bOpen)
        pf->gdiCloseWindow();
    pf->gdiShutdown();
    /* Corrupted copies belong to the input that made them. */
    for (int i = 1; i < POOL; i++) {
        if (gAssets.apSprites[i])
            VqCmpFreeSprite(gAssets.apSprites[i]);
        if (gAssets.apTiles[i])
            VqCmpFreeTileSet(gAssets.apTiles[i]);
        gAssets.apSprites[i] = nullptr;
        gAssets.apTiles[i] = nullptr;
    }
}

void Session::Run()
{
    int nLiveBefore = TukLiveBlockCount();
    Begin();
    /* Bounded: at most this many calls, whatever the input's length. */
    for (nStep = 0; nStep < 256 && in.More(); nStep++)
        Step();
    gnInputs++;
    gnSteps += nStep;
    End();
    if (TukLiveBlockCount() != nLiveBefore)
        Fail("the utility library holds %d blocks after shut-down, %d before start-up",
             TukLiveBlockCount(), nLiveBefore);
}

void Session::Step()
{
    switch (in.Byte() % 20) {
    case 0: Inert(); break;
    case 1: case 2: Scene(); break;
    case 3: Window(); break;
    case 4: Palette(); break;
    case 5: ColorTablesOp(); break;
    case 6: Capture(); break;
    case 7: case 8: Fill(); break;
    case 9: Outline(); break;
    case 10: Line(); break;
    case 11: case 12: Text(); break;
    case 13: case 14: Sprite(); break;
    case 15: Tile(); break;
    case 16: Marker(); break;
    case 17: Movie(); break;
    case 18: LoadCorrupted(); break;
    default: CheckExports(); break;
    }
}

/* Slot 0 and the seventeen slots that do nothing. */
void Session::Inert()
{
    int a = (int)in.U32(), b = in.Coord(W), c = in.Coord(H);
    int nZeros = pf->pfnInert11() + pf->pfnInert12() + pf->pfnInert13() + pf->pfnInert15() +
                 pf->pfnInert19() + pf->pfnInert23();
    if (pf->gdiAvailable() != 1 || nZeros != 0)
        Fail("slot 0 or an inert slot returned the wrong value");
    pf->pfnInert14(a, b, c);
    pf->pfnInert30(a, b, c);
    pf->pfnInert37(a, b, c, a);
    pf->pfnInert51(a, b, c, b);
    pf->pfnInert25(a, b, c, a, b);
    pf->pfnInert26(a, b, c, a, b, c);
    pf->pfnInert21();
    pf->pfnInert22();
    pf->pfnInert24();
    pf->pfnInert27();
    pf->pfnInert53();
    CompareWithShadow("inert slots");
    CheckExports();
}

/* Pause, begin and end scene, clear, present, shut-down and start-up again. */
void Session::Scene()
{
    switch (in.Byte() % 6) {
    case 0: {
        if (!bInit)
            break;  /* the driver's assertion without the lock */
        int nFlag = in.Bit() ? (int)in.U32() : in.Bit();
        pf->gdiSetPause(in.Byte(), in.Byte(), nFlag);
        bPaused = nFlag != 0;
        break;
    }
    case 1: {
        /* Begin scene asserts without the lock only when not paused: skip that shape. */
        if (!bInit && !bPaused)
            break;
        int nClear = in.Bit() ? (int)in.U32() : in.Bit();
        int nGot = pf->gdiBeginScene(nClear, in.Byte(), (int)in.U32(), in.Byte());
        if (nGot != (bPaused ? 0 : 1))
            Fail("gdiBeginScene returned %d while %s", nGot, bPaused ? "paused" : "running");
        if (nGot) {
            nSceneDepth++;
            if (nClear && bOpen && H > 47)
                memset(abShadow.data(), 0, (size_t)(H - 47) * W);
        }
        CompareWithShadow("gdiBeginScene");
        break;
    }
    case 2:
        if (nSceneDepth > 0) {
            if (pf->gdiEndScene() != 1)
                Fail("gdiEndScene did not return 1");
            nSceneDepth--;
        }
        break;
    case 3: {
        int nKeep = in.Bit() ? (int)in.U32() : in.Bit();
        pf->gdiClearScreen(nKeep);
        if (bOpen) {
            int nRows = nKeep ? H - 47 : H;
            memset(abShadow.data(), 0, (size_t)std::max(nRows, 0) * W);
        }
        CompareWithShadow("gdiClearScreen");
        break;
    }
    case 4:
        if (bOpen) {
            if (pf->gdiPresent() != 1)
                Fail("gdiPresent did not return 1");
            CompareWithShadow("gdiPresent");
        }
        break;
    default:
        /* The host shuts down only outside scenes and with the window closed. */
        if (nSceneDepth == 0 && !bOpen) {
            if (pf->gdiShutdown() != 1 || pf->gdiShutdown() != 1)
                Fail("gdiShutdown did not return 1");
            bInit = false;
            if (in.Bit()) {
                pf->gdiInit(&gHost.tInfo, &gHost.tCallbacks);
                bInit = true;
            }
        }
        break;
    }
}

/* Close and reopen, on either window or on none, and mode changes. */
void Session::Window()
{
    static const int kModes[] = {0, 1, 3, 2, -1, 7, INT_MIN, INT_MAX};
    int nMode = kModes[in.Byte() % 8];
    switch (in.Byte() % 5) {
    case 0:
        if (bOpen && bInit) {
            gHost.nNotices = 0;
            pf->gdiCloseWindow();
            bOpen = false;
            ExpectNotices({{nullptr, 0, 0, 0}}, "gdiCloseWindow");
        }
        break;
    case 1:
    case 3:
        if (!bOpen && bInit) {
            uint8_t b = in.Byte() % 4;
            Open(b == 0 ? nullptr : b == 1 ? ghSmallWindow : ghBigWindow, nMode);
        }
        break;
    case 2: {
        /* The game's own device contexts come and go: handles the driver deleted are reused. */
        int n = in.Byte() + (in.Bit() ? 256 : 0);
        for (int i = 0; i < n; i++)
            DeleteDC(CreateCompatibleDC(nullptr));
        break;
    }
    default:
        if (bOpen && bInit) {
            gHost.nNotices = 0;
            pf->gdiChangeDisplayMode(in.Byte(), nMode);
            nDisplayMode = nMode;
            ModeSize(nMode, &W, &H);
            gHost.W = W;
            gHost.H = H;
            ExpectNotices({{nullptr, 0, 0, 0}, {(BYTE*)1, W, H, 0}}, "gdiChangeDisplayMode");
            pbBuffer = gHost.aNotices[1].pb;
            abShadow.assign((size_t)W * H, 0);
            ResyncShadow();
        }
        break;
    }
    CheckExports();
}

/* Whole palettes, a few entries changed, and the null palette. */
void Session::Palette()
{
    uint8_t bHow = in.Byte() % 3;
    if (bHow == 2) {
        /* Nothing to set: refused, and the colours in force stay. */
        if (pf->gdiSetPalette(nullptr) != 0)
            Fail("gdiSetPalette(NULL) did not return 0");
        CheckExports();
        return;
    }
    if (bHow == 0) {
        uint32_t u = in.U32();
        for (PALETTEENTRY& e : aPalette) {
            uint32_t r = NextRandom(&u);
            e = {(BYTE)r, (BYTE)(r >> 8), (BYTE)(r >> 16), (BYTE)(in.Byte() & 7)};
        }
    } else {
        int n = in.Byte() % 16;
        for (int i = 0; i < n; i++)
            aPalette[in.Byte()] = {in.Byte(), in.Byte(), in.Byte(), 0};
    }
    /* Without a window the palette is gone: the dead handle's result, the colours kept. */
    int nSet = pf->gdiSetPalette(aPalette);
    if (nSet != (bOpen ? 256 : 0))
        Fail("gdiSetPalette set %d entries %s a window", nSet, bOpen ? "with" : "without");
    CompareWithShadow("gdiSetPalette");
    CheckExports();
}

/* The whole record, one with entries missing, and the null record (which keeps the one in
 * force). The plain loops get the same record. */
void Session::ColorTablesOp()
{
    switch (in.Byte() % 3) {
    case 0:
        tTables = gpTables->tFull;
        break;
    case 1: {
        int n = 1 + in.Byte() % 12;
        for (int i = 0; i < n; i++)
            tTables.apbTables[in.Byte() % CT_ENTRIES] = nullptr;
        break;
    }
    default:
        pf->gdiSetColorTables(nullptr);
        Oracle::SetColorTables(nullptr);
        return;
    }
    /* The driver keeps a copy: changing ours afterwards must not reach it. */
    ColorTables tGiven = tTables;
    pf->gdiSetColorTables(&tGiven);
    Oracle::SetColorTables(&tGiven);
    memset(&tGiven, 0, sizeof tGiven);
}

/* Into an area of exactly the frame's size, so that one byte more is an overrun. */
void Session::Capture()
{
    /* A whole-frame capture costs as much as a hundred other calls: one in four. */
    if (in.Byte() % 4 != 0)
        return;
    if (!bOpen) {
        std::unique_ptr<BYTE[]> pbOne(new BYTE[1]{0x77});
        if (pf->gdiCaptureScreen(pbOne.get()) != 1 || pbOne[0] != 0x77)
            Fail("gdiCaptureScreen without a buffer wrote or failed");
        return;
    }
    size_t cb = (size_t)W * H * 3;
    std::unique_ptr<BYTE[]> pb(new BYTE[cb]);
    if (pf->gdiCaptureScreen(pb.get()) != 1)
        Fail("gdiCaptureScreen did not return 1");
    std::unique_ptr<BYTE[]> pbWant(new BYTE[cb]);
    CaptureOf(abShadow.data(), abShadow.size(), aPalette, pbWant.get());
    size_t i = FirstDifference(pb.get(), pbWant.get(), cb);
    if (i < cb)
        Fail("captured byte %zu of pixel %zu is %u, not that of index %u's colour", i % 3, i / 3,
             pb[i], abShadow[i / 3]);
    CompareWithShadow("gdiCaptureScreen");
}

/* The four fills. Reversed rectangles are the driver's defined assertion, which ends the
 * process: their corners are put in order instead. */
void Session::Fill()
{
    int x1 = in.Coord(W), y1 = in.Coord(H), x2 = in.Coord(W), y2 = in.Coord(H);
    int nColor = in.Low8();
    int nW = std::max(W, 1), nH = std::max(H, 1);
    char szWhat[160];
    switch (in.Byte() % 4) {
    case 0: {
        RECT rc = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        RECT rcOracle = rc;
        snprintf(szWhat, sizeof szWhat, "gdiFillRect {%d, %d, %d, %d}", rc.left, rc.top,
                 rc.right, rc.bottom);
        pf->gdiFillRect(&rc, nColor);
        if (bOpen) {
            Oracle::FillRect(Shadow(), &rcOracle, nColor);
            if (memcmp(&rc, &rcOracle, sizeof rc) != 0)
                Fail("%s: written back as {%d, %d, %d, %d}, the plain loop gives "
                     "{%d, %d, %d, %d}", szWhat, rc.left, rc.top, rc.right, rc.bottom,
                     rcOracle.left, rcOracle.top, rcOracle.right, rcOracle.bottom);
        }
        break;
    }
    case 1: {
        POINT pt = {x1, y1};
        int nSize = in.Low8();
        snprintf(szWhat, sizeof szWhat, "gdiFillSquareAt (%d, %d) size %d", x1, y1, nSize);
        pf->gdiFillSquareAt(&pt, nSize, nColor);
        if (pt.x != x1 || pt.y != y1)
            Fail("%s: the point was written", szWhat);
        EDGE r = (BYTE)nSize - 1;
        if ((BYTE)nSize && bOpen) {
            /* The square's edges clipped to the buffer's range first: the same pixels. */
            auto edge = [](EDGE n, int nMax) { return (LONG)std::clamp<EDGE>(n, -1, nMax + 1); };
            RECT rc = {edge(x1 - r, W), edge(y1 - r, H), edge(x1 + r + 1, W),
                       edge(y1 + r + 1, H)};
            Oracle::FillRect(Shadow(), &rc, nColor);
        }
        break;
    }
    default: {
        bool bAlpha = in.Bit();
        int nArg = bAlpha ? in.Low8() : (in.Bit() ? (int)in.U32() : in.Byte() % 9);
        /* Clamped rows out of order assert when the clamped columns and rows both differ. */
        auto clamp = [](int n, int nMax) { return std::clamp(n, 0, nMax - 1); };
        if (clamp(x1, nW) != clamp(x2, nW) && clamp(y1, nH) != clamp(y2, nH) &&
            clamp(y2, nH) < clamp(y1, nH))
            std::swap(y1, y2);
        snprintf(szWhat, sizeof szWhat, "%s (%d, %d, %d, %d) colour %d, %d",
                 bAlpha ? "gdiFillRectAlpha" : "gdiFillRectMode", x1, y1, x2, y2, nColor, nArg);
        if (bAlpha)
            pf->gdiFillRectAlpha(x1, y1, x2, y2, nColor, nArg);
        else
            pf->gdiFillRectMode(x1, y1, x2, y2, nColor, nArg);
        if (bOpen) {
            int nMode = nArg;
            if (bAlpha) {
                BYTE bAlphaLow = (BYTE)nArg;
                nMode = bAlphaLow < 64 ? 0 : bAlphaLow < 128 ? 1 : bAlphaLow < 192 ? 2 : 5;
            }
            if (!bAlpha || (BYTE)nArg != 0)
                Oracle::FillRectMode(Shadow(), x1, y1, x2, y2, nColor, nMode);
        }
        break;
    }
    }
    CompareWithShadow(szWhat);
}

/* Outlines: the plain segment counts its length up from 1, so it models sides up to 32,767
 * long, as the outlines are written for; longer ones may only write their colour. */
void Session::Outline()
{
    int x1 = in.Coord(W), y1 = in.Coord(H), x2 = in.Coord(W), y2 = in.Coord(H);
    RECT rc = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    int nColor = in.Low8();
    bool bBox = in.Bit();
    char szWhat[160];
    snprintf(szWhat, sizeof szWhat, "%s {%d, %d, %d, %d}", bBox ? "gdiDrawBox" : "gdiDrawDiamond",
             rc.left, rc.top, rc.right, rc.bottom);
    RECT rcGiven = rc;
    if (bBox)
        pf->gdiDrawBox(&rcGiven, nColor);
    else
        pf->gdiDrawDiamond(&rcGiven, nColor);
    if (memcmp(&rcGiven, &rc, sizeof rc) != 0)
        Fail("%s: the rectangle was written", szWhat);
    EDGE w = (EDGE)rc.right - rc.left, h = (EDGE)rc.bottom - rc.top;
    if (!bOpen || w == 0 || h == 0) {
        CompareWithShadow(szWhat);
        return;
    }
    if (w > 32767 || h > 32767) {
        CheckOnlyColour(nColor, szWhat);
        return;
    }
    Surface s = Shadow();
    if (bBox) {
        POINT tl = {rc.left, rc.top}, tr = {rc.right, rc.top}, br = {rc.right, rc.bottom},
              bl = {rc.left, rc.bottom};
        Oracle::DrawSegment(s, tl, tr, nColor);
        Oracle::DrawSegment(s, tr, br, nColor);
        Oracle::DrawSegment(s, br, bl, nColor);
        Oracle::DrawSegment(s, bl, tl, nColor);
    } else {
        LONG mx = (LONG)(rc.left + w / 2), my = (LONG)(rc.top + h / 2);
        POINT top = {mx, rc.top}, right = {rc.right, my}, bottom = {mx, rc.bottom},
              left = {rc.left, my};
        Oracle::DrawSegment(s, top, right, nColor);
        Oracle::DrawSegment(s, right, bottom, nColor);
        Oracle::DrawSegment(s, bottom, left, nColor);
        Oracle::DrawSegment(s, left, top, nColor);
    }
    CompareWithShadow(szWhat);
}

/* The plain line visits every position, so it models lines up to 2^16 steps; longer ones may
 * only write their colour. */
void Session::Line()
{
    int x1 = in.Coord(W), y1 = in.Coord(H), x2 = in.Coord(W), y2 = in.Coord(H);
    int nColor = in.Low8();
    char szWhat[160];
    snprintf(szWhat, sizeof szWhat, "gdiDrawLine (%d, %d) to (%d, %d)", x1, y1, x2, y2);
    pf->gdiDrawLine(x1, y1, x2, y2, nColor, (int)in.U32());
    if (!bOpen)
        return;
    EDGE nSteps = std::max(std::abs((EDGE)x2 - x1), std::abs((EDGE)y2 - y1));
    if (nSteps > 1 << 16) {
        CheckOnlyColour(nColor, szWhat);
        return;
    }
    Oracle::DrawLine(Shadow(), x1, y1, x2, y2, nColor);
    CompareWithShadow(szWhat);
}

/* Text with long formats and many arguments; it may change only pixels right of x and below
 * y, and all to one index (the one nearest white). */
void Session::Text()
{
    int x = in.Coord(W), y = in.Coord(H);
    std::string format;
    intptr_t aArgs[16] = {};
    int nArgs = 0;
    int nPieces = 1 + in.Byte() % 24;
    for (int p = 0; p < nPieces && format.size() < 900; p++) {
        if (in.Byte() % 3 == 0) {
            int n = in.Byte() % 48;
            for (int i = 0; i < n; i++) {
                char ch = LiteralChar(in);
                format += ch == '%' ? "%%" : std::string(1, ch);
            }
            if (in.Byte() % 8 == 0)
                format += gLongText.substr(0, in.U16() % gLongText.size());
            continue;
        }
        if (nArgs == 16)
            continue;
        Conversion c = MakeConversion(in);
        format += c.text;
        switch (c.takes) {
        case Takes::Nothing: break;
        case Takes::Number: aArgs[nArgs++] = (intptr_t)(int)in.U32(); break;
        case Takes::Text: aArgs[nArgs++] = (intptr_t)TextArgument(in); break;
        case Takes::WideText: aArgs[nArgs++] = (intptr_t)WideTextArgument(in); break;
        }
    }
    if (in.Byte() % 16 == 0) {
        format += "100%";  /* a lone % at the end */
    }
    if (!bOpen)
        return;
    /* Every argument travels as a full register-sized slot, as the platform's list holds
     * 32-bit values and pointers alike; integer conversions read its low half. */
    int nGot = CallDrawText(pf, x, y, format.c_str(), aArgs[0], aArgs[1], aArgs[2], aArgs[3],
                            aArgs[4], aArgs[5], aArgs[6], aArgs[7], aArgs[8], aArgs[9], aArgs[10],
                            aArgs[11], aArgs[12], aArgs[13], aArgs[14], aArgs[15]);
    if (nGot != 1)
        Fail("gdiDrawText returned %d", nGot);
    int nInk = -1;
    size_t i = FirstChangeNotTo(pbBuffer, abShadow.data(), abShadow.size(), &nInk);
    if (i < abShadow.size())
        Fail("text at (%d, %d) wrote both %d and %u", x, y, nInk, pbBuffer[i]);
    char szWhat[64];
    snprintf(szWhat, sizeof szWhat, "gdiDrawText at (%d, %d)", x, y);
    CheckOnlyInside(x, y, W, H, szWhat);
}

/* Mostly the file as made; its corrupted copies and unbound records now and then. */
CelRef Session::PickCel(bool* pbReady, int* pnWidth, int* pnHeight, int* pnOffsetX,
                        int* pnOffsetY)
{
    CelRef tCel = {};
    *pnWidth = *pnHeight = *pnOffsetX = *pnOffsetY = 0;
    uint8_t bWhich = in.Byte() % 8;
    const VqCmpSprite* pSprite = gAssets.apSprites[bWhich < POOL ? bWhich : 0];
    /* One past the last cel now and then: the library refuses it. */
    if (pSprite && in.Byte() % 8 != 0)
        VqCmpBindCel(&tCel, pSprite, in.Byte() % (VqCmpSpriteCelCount(pSprite) + 1));
    /* The geometry the library reports, asked on a copy so that the driver prepares its own. */
    CelRef tProbe = tCel;
    *pbReady = VqCmpPrepareCel(&tProbe, 0, 1) != 0;
    if (*pbReady) {
        *pnWidth = VqCmpGetCelWidth(tProbe.hCel);
        *pnHeight = VqCmpGetCelHeight(tProbe.hCel);
        *pnOffsetX = VqCmpGetCelOffsetX(tProbe.hCel);
        *pnOffsetY = VqCmpGetCelOffsetY(tProbe.hCel);
    }
    return tCel;
}

/* Slots 32 to 36 and 38: a sprite changes only the pixels its cel covers, a shadow only those
 * of the cel leaned left by its height. */
void Session::Sprite()
{
    int w, h, ox, oy;
    bool bReady;
    CelRef tCel = PickCel(&bReady, &w, &h, &ox, &oy);
    int x = in.Coord(W), y = in.Coord(H);
    int nLight = in.Low8();
    int nMode = in.Bit() ? (int)in.U32() : in.Byte() % 9;
    const BYTE* pbRecolor = in.Bit() ? gpTables->abSmall[60].data() : nullptr;
    EDGE left = (EDGE)x + ox, bottom = (EDGE)y + oy, top = bottom - h, right = left + w;
    const char* pszWhat = "";
    switch (in.Byte() % 6) {
    case 0:
        pszWhat = "gdiDrawSprite";
        pf->gdiDrawSprite(&tCel, x, y, nLight, nMode, (int)in.U32(), pbRecolor);
        break;
    case 1:
        pszWhat = "gdiDrawSpriteEx";
        pf->gdiDrawSpriteEx(&tCel, x, y, nLight, nMode, pbRecolor);
        break;
    case 2:
        pszWhat = "gdiDrawSpriteRecolored";
        pf->gdiDrawSpriteRecolored(&tCel, x, y, nLight, nMode, in.Small());
        break;
    case 3:
        pszWhat = "gdiDrawSpriteRows";
        pf->gdiDrawSpriteRows(&tCel, x, y, in.Coord(64), in.Coord(64), nMode);
        break;
    case 4:
        pszWhat = "gdiDrawSpriteShadow";
        gHost.tInfo.bBlendEffects = in.Bit();
        pf->gdiDrawSpriteShadow(&tCel, x, y);
        left -= h;
        break;
    default: {
        ClipRect rc = {in.Coord(W), in.Coord(W), in.Coord(H), in.Coord(H)};
        /* A cel of no height inside the clip range is the driver's defined assertion. */
        if (bReady && h <= 0)
            return;
        pszWhat = "gdiDrawSpriteClipped";
        pf->gdiDrawSpriteClipped(&tCel, x, y, &rc, nMode);
        break;
    }
    }
    char szWhat[96];
    snprintf(szWhat, sizeof szWhat, "%s at (%d, %d), cel %dx%d at (%d, %d)", pszWhat, x, y, w, h,
             ox, oy);
    CheckOnlyInside(left, top, right, bottom, szWhat);
}

bool Session::PickTile(TileRecord* pt)
{
    memset(pt, 0, sizeof *pt);
    uint8_t bWhich = in.Byte() % 8;
    const VqCmpTileSet* pSet = gAssets.apTiles[bWhich < POOL ? bWhich : 0];
    if (!pSet || in.Byte() % 8 == 0)
        return false;
    VqCmpBindTile(pt, pSet, in.Byte() % (VqCmpTileCount(pSet) + 1));
    return true;
}

/* Slots 31, 39, 40, 41: blocks go to the host's routines, the buffer stays as it was. */
void Session::Tile()
{
    TileRecord tTile;
    bool bBound = PickTile(&tTile);
    TileRecord* pt = bBound || in.Bit() ? &tTile : nullptr;
    int x = in.Coord(W), y = in.Coord(H), nHalf = in.Byte() % 4;
    /* A light row long enough for any block offset the record can hold, either side. */
    static LightRow aLights[2 * 1024 + 2];
    for (int i = 0; i < 16; i++)
        aLights[in.U16() % (2 * 1024 + 2)].bLight = in.Byte();
    const LightRow* pLights = in.Byte() % 8 ? aLights + 1024 : nullptr;
    gHost.nBlocks = 0;
    gHost.bWholeCalled = false;
    int nGot = 0;
    const char* pszWhat = "";
    bool bWhole = false;
    switch (in.Byte() % 4) {
    case 0: {
        pszWhat = "gdiDrawTileWhole";
        bWhole = true;
        int nValue = (int)in.U32();
        nGot = pf->gdiDrawTileWhole(pt, nValue, x, y, 0, 0, 0, nHalf, 0);
        if (nGot != (gHost.bWholeCalled ? gHost.nWholeResult : 0))
            Fail("gdiDrawTileWhole returned %d, not the host's result", nGot);
        break;
    }
    case 1:
        pszWhat = "gdiDrawTileLit";
        nGot = pf->gdiDrawTileLit(pt, x, y, pLights, nHalf);
        break;
    case 2:
        pszWhat = "gdiDrawTileLitEx";
        nGot = pf->gdiDrawTileLitEx(pt, x, y, pLights, nHalf, (int)in.U32());
        break;
    default:
        pszWhat = "gdiDrawTile";
        nGot = pf->gdiDrawTile(pt, x, y, (int)in.U32(), nHalf);
        break;
    }
    if (!bWhole && nGot != (gHost.nBlocks > 0 ? 1 : 0))
        Fail("%s returned %d after %d blocks", pszWhat, nGot, gHost.nBlocks);
    CompareWithShadow(pszWhat);
}

/* Slot 52: the library's 24 x 24 marker from the position. Positions outside the range the
 * driver asserts on end the process by design, and are not made. */
void Session::Marker()
{
    int x = in.Coord(W), y = in.Coord(H);
    if (!bOpen) {
        if (pf->gdiDrawAtPosition(x, y) != 0)
            Fail("gdiDrawAtPosition without a buffer returned nonzero");
        return;
    }
    if (x <= 0 || x >= W - 80 || y <= 0 || y >= H - 80)
        return;
    if (pf->gdiDrawAtPosition(x, y) != 1)
        Fail("gdiDrawAtPosition (%d, %d) did not draw", x, y);
    CheckOnlyInside(x, y, (EDGE)x + 24, (EDGE)y + 24, "gdiDrawAtPosition");
}

/* Slots 16 to 18 with files that are not there and a record of the host's. */
void Session::Movie()
{
    static const char* const kNames[] = {"", "missing.smk", "host/assets/hero.vqs", "banner.pcx"};
    static const char kKinds[] = {'s', 'p', 0, 'x'};
    MovieState tMovie = {};
    pf->gdiMovieOpen(kNames[in.Byte() % 4], &tMovie, kKinds[in.Byte() % 4]);
    for (int i = in.Byte() % 4; i > 0; i--)
        pf->gdiMovieUpdate(&tMovie);
    pf->gdiMovieClose(&tMovie);
    ResyncShadow();
}

/* A corrupted copy of a project file into the pool; refused copies leave an empty slot. */
void Session::LoadCorrupted()
{
    int nSlot = 1 + in.Byte() % (POOL - 1);
    char szError[128];
    if (in.Bit()) {
        std::vector<BYTE> ab = Corrupt(gAssets.abHero, in);
        if (gAssets.apSprites[nSlot])
            VqCmpFreeSprite(gAssets.apSprites[nSlot]);
        gAssets.apSprites[nSlot] = VqCmpLoadSprite(ab.data(), (unsigned)ab.size(), szError,
                                                   sizeof szError);
    } else {
        std::vector<BYTE> ab = Corrupt(gAssets.abGround, in);
        if (gAssets.apTiles[nSlot])
            VqCmpFreeTileSet(gAssets.apTiles[nSlot]);
        gAssets.apTiles[nSlot] = VqCmpLoadTileSet(ab.data(), (unsigned)ab.size(), szError,
                                                  sizeof szError);
    }
}

}  // namespace

/* Before the first input, so that the driver's library counts among the covered modules. */
extern "C" int LLVMFuzzerInitialize(int* pnArgs, char*** pppszArgs)
{
    StartOnce();
    atexit(ReportCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb)
{
    Input in(pb, cb);
    Session(in).Run();
    return 0;
}
