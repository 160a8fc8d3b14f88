/* The game scene of the demo host, played unchanged through a copy of the driver's table
 * whose entries time the driver's own and call on. A frame's drawing is the time spent in
 * the driver from gdiBeginScene to gdiEndScene, less the time the driver spends in the
 * host's tile block routines (the host's drawing, not the driver's); its present is the
 * time spent in gdiPresent. Frames drawn in another display mode than the one asked for
 * (the scene changes it twice) are counted but not kept. */
#include "SceneTiming.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include "demoGame.h"
#include "demoPlatform.h"

namespace {

DriverFunctions gReal, gTimed;
HostCallbacks gHostReal, gHostTimed;
int64_t gnDriverTicks, gnHostTicks;   /* since the current scene began */
int gnDepth;                          /* driver calls under way: only the outer one is timed */
int gnCalls;
int64_t ganSlotTicks[DRIVER_SLOTS];   /* the current scene's, by slot */
int ganSlotCalls[DRIVER_SLOTS];
int64_t gnHostTicksAtCall;            /* the host's total when the outer call began */
int gnModeWanted, gnModeNow;
bool gbDrawn;                         /* a scene ended and waits for its present */
double gfDrawn;
double gfTick;
SceneTimes* gptTimes;

int64_t Now()
{
    LARGE_INTEGER li;
    QueryPerformanceCounter(&li);
    return li.QuadPart;
}

/* Adds the duration of the outermost driver call to the scene's total and its slot's. */
struct DriverCall {
    int nSlot;
    int64_t t0;
    explicit DriverCall(int nSlotCalled) : nSlot(nSlotCalled)
    {
        if (!gnDepth++) {
            gnHostTicksAtCall = gnHostTicks;
            t0 = Now();
        }
    }
    ~DriverCall()
    {
        if (!--gnDepth) {
            int64_t n = Now() - t0;
            gnDriverTicks += n;
            ganSlotTicks[nSlot] += n - (gnHostTicks - gnHostTicksAtCall);
            ganSlotCalls[nSlot]++;
            gnCalls++;
        }
    }
};

template <auto PM> int SlotOf()
{
    return static_cast<int>(reinterpret_cast<const char*>(&(gReal.*PM)) -
                            reinterpret_cast<const char*>(&gReal)) / 4;
}

struct HostCall {
    int64_t t0 = Now();
    ~HostCall() { gnHostTicks += Now() - t0; }
};

/* One wrapper per slot, made from the slot's own pointer type. */
template <auto PM, class F> struct Slot;
template <auto PM, class R, class... A> struct Slot<PM, R(__cdecl*)(A...)> {
    static R __cdecl Call(A... a)
    {
        DriverCall tCall(SlotOf<PM>());
        return (gReal.*PM)(a...);
    }
};

template <auto PM, class F> struct Callback;
template <auto PM, class R, class... A> struct Callback<PM, R(__cdecl*)(A...)> {
    static R __cdecl Call(A... a)
    {
        HostCall tCall;
        return (gHostReal.*PM)(a...);
    }
};

#define VQ_TIME_SLOT(name) \
    gTimed.name = Slot<&DriverFunctions::name, decltype(DriverFunctions::name)>::Call
#define VQ_TIME_CALLBACK(name) \
    if (gHostReal.name) \
        gHostTimed.name = Callback<&HostCallbacks::name, decltype(HostCallbacks::name)>::Call

/* The driver keeps the host's routines: it is handed timed ones that call the host's. */
int __cdecl TimedInit(HostInfo* ptHostInfo, HostCallbacks* ptCallbacks)
{
    gHostReal = gHostTimed = *ptCallbacks;
    VQ_TIME_CALLBACK(pfnBufferChanged);
    VQ_TIME_CALLBACK(pfnDrawBlock);
    VQ_TIME_CALLBACK(pfnDrawTileWhole);
    VQ_TIME_CALLBACK(pfnDrawBlockLit);
    VQ_TIME_CALLBACK(pfnDrawBlockEx);
    VQ_TIME_CALLBACK(pfnDrawBlockLitEx);
    return gReal.gdiInit(ptHostInfo, &gHostTimed);
}

int __cdecl TimedOpenWindow(HWND hWnd, int nMode)
{
    gnModeNow = nMode;
    return gReal.gdiOpenWindow(hWnd, nMode);
}

int __cdecl TimedChangeDisplayMode(int nIgnored, int nMode)
{
    gnModeNow = nMode;
    return gReal.gdiChangeDisplayMode(nIgnored, nMode);
}

int __cdecl TimedBeginScene(int bClear, BYTE bIgnored, int nIgnored1, int nIgnored2)
{
    gnDriverTicks = gnHostTicks = 0;
    gnCalls = 0;
    std::fill(std::begin(ganSlotTicks), std::end(ganSlotTicks), 0);
    std::fill(std::begin(ganSlotCalls), std::end(ganSlotCalls), 0);
    gbDrawn = false;
    DriverCall tCall(6);
    return gReal.gdiBeginScene(bClear, bIgnored, nIgnored1, nIgnored2);
}

int __cdecl TimedEndScene()
{
    int nResult;
    {
        DriverCall tCall(7);
        nResult = gReal.gdiEndScene();
    }
    gfDrawn = static_cast<double>(gnDriverTicks - gnHostTicks) * gfTick;
    gbDrawn = true;
    return nResult;
}

int __cdecl TimedPresent()
{
    int64_t t0 = Now();
    int nResult = gReal.gdiPresent();
    double fPresent = static_cast<double>(Now() - t0) * gfTick;
    if (gbDrawn && gnModeNow == gnModeWanted) {
        gptTimes->afDrawing.push_back(gfDrawn);
        gptTimes->afPresent.push_back(fPresent);
        gptTimes->nCalls += gnCalls;
        for (int i = 0; i < DRIVER_SLOTS; i++) {
            gptTimes->aafSlot[i].push_back(static_cast<double>(ganSlotTicks[i]) * gfTick);
            gptTimes->anSlotCalls[i] += ganSlotCalls[i];
        }
    } else if (gbDrawn) {
        gptTimes->nFramesOther++;
    }
    gbDrawn = false;
    return nResult;
}

void MakeTimedTable(const DriverFunctions& tReal)
{
    gReal = gTimed = tReal;
    VQ_TIME_SLOT(gdiCaptureScreen);
    VQ_TIME_SLOT(gdiMovieOpen);
    VQ_TIME_SLOT(gdiMovieUpdate);
    VQ_TIME_SLOT(gdiMovieClose);
    VQ_TIME_SLOT(gdiGetDisplaySize);
    VQ_TIME_SLOT(gdiSetPalette);
    VQ_TIME_SLOT(gdiSetColorTables);
    VQ_TIME_SLOT(gdiDrawTileWhole);
    VQ_TIME_SLOT(gdiDrawSprite);
    VQ_TIME_SLOT(gdiDrawSpriteEx);
    VQ_TIME_SLOT(gdiDrawSpriteRecolored);
    VQ_TIME_SLOT(gdiDrawSpriteRows);
    VQ_TIME_SLOT(gdiDrawSpriteShadow);
    VQ_TIME_SLOT(gdiDrawSpriteClipped);
    VQ_TIME_SLOT(gdiDrawTileLit);
    VQ_TIME_SLOT(gdiDrawTileLitEx);
    VQ_TIME_SLOT(gdiDrawTile);
    VQ_TIME_SLOT(gdiDrawDiamond);
    VQ_TIME_SLOT(gdiDrawBox);
    VQ_TIME_SLOT(gdiFillRect);
    VQ_TIME_SLOT(gdiFillSquareAt);
    VQ_TIME_SLOT(gdiFillRectMode);
    VQ_TIME_SLOT(gdiFillRectAlpha);
    VQ_TIME_SLOT(gdiDrawLine);
    VQ_TIME_SLOT(gdiClearScreen);
    VQ_TIME_SLOT(gdiDrawText);
    VQ_TIME_SLOT(gdiDrawAtPosition);
    gTimed.gdiInit = TimedInit;
    gTimed.gdiOpenWindow = TimedOpenWindow;
    gTimed.gdiChangeDisplayMode = TimedChangeDisplayMode;
    gTimed.gdiBeginScene = TimedBeginScene;
    gTimed.gdiEndScene = TimedEndScene;
    gTimed.gdiPresent = TimedPresent;
}

/* The scene reports its progress and its files on both streams; the table is ours. */
struct Silence {
    int fdOut = _dup(1), fdErr = _dup(2);
    Silence()
    {
        fflush(stdout);
        fflush(stderr);
        int fdNull = _open("NUL", _O_WRONLY);
        if (fdNull >= 0) {
            _dup2(fdNull, 1);
            _dup2(fdNull, 2);
            _close(fdNull);
        }
    }
    ~Silence()
    {
        fflush(stdout);
        fflush(stderr);
        _dup2(fdOut, 1);
        _dup2(fdErr, 2);
        _close(fdOut);
        _close(fdErr);
    }
};

} // namespace

SceneTimes TimeGameScene(int nMode, int nFrames, const char* pszAssets, const char* pszOut)
{
    SceneTimes tTimes;
    LARGE_INTEGER liFreq;
    QueryPerformanceFrequency(&liFreq);
    gfTick = 1.0 / static_cast<double>(liFreq.QuadPart);
    /* Each timed call reads the timer twice: what that adds to a frame is its calls times
     * this. */
    int64_t t0 = Now();
    for (int i = 0; i < 10000; i++)
        Now();
    tTimes.fTimerRead = static_cast<double>(Now() - t0) * gfTick / 10001;
    DemoLibraries tLibs = {};
    if (!DemoBindLibraries(tLibs)) {
        tTimes.sWrong = "the demo cannot reach the libraries";
        return tTimes;
    }
    MakeTimedTable(*tLibs.pFuncs);
    tLibs.pFuncs = &gTimed;
    gptTimes = &tTimes;
    gnModeWanted = nMode;
    gnDepth = 0;

    GameOptions o;
    o.nMode = nMode;
    o.nFrames = nFrames;
    const std::string strAssets = pszAssets;
    o.strSprite = strAssets + "/walker.vqs";
    o.strTiles = strAssets + "/town.vqt";
    o.strBanner = strAssets + "/banner.bmp";
    o.strMovie = strAssets + "/harbour.smk";
    o.strOut = pszOut;
    int nExit;
    {
        Silence tQuiet;
        nExit = RunGameScene(tLibs, o);
    }
    gptTimes = nullptr;
    if (nExit != 0)
        tTimes.sWrong = "the scene ended with exit code " + std::to_string(nExit);
    else if (tTimes.afDrawing.empty())
        tTimes.sWrong = "no frame drawn in the display mode asked for";
    return tTimes;
}
