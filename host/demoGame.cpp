// The game scene. A harbour town seen from above: a ground of tiles lit by the time of day
// and by lamps, drawn through the tile slots by our own block routines; townsfolk walking
// with their shadows, one of them recoloured, a ghost, a spirit and one wading in the pond;
// a translucent panel with a portrait, a minimap, a speech bubble and a status bar; the
// banner and the harbour movie taking turns in the corner above the status bar.
//
// The order of calls is the game's: gdiInit with our HostInfo and HostCallbacks, a window of
// the mode asked for, the palette, the colour tables computed from the palette read back,
// then frames (begin scene with the clear, drawing, end scene, present). A second thread
// pauses the driver partway through and resumes it; the display mode changes twice.
#include "demoGame.h"
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include "demoInput.h"
#include "demoOutput.h"
#include "demoScene.h"
#include "gameTables.h"

namespace {

constexpr int kStatusRows = 47;     // the bottom rows the scene's clear keeps
constexpr int kTile = 64;
constexpr int kBannerWidth = 468, kBannerHeight = 60;
// The smallest mode: a movie larger than this would not stay inside the back buffer.
constexpr int kMaxMovieWidth = 640, kMaxMovieHeight = 480;

HostInfo gtHostInfo;
HostCallbacks gtCallbacks;
DemoSurface gtBuffer;      // as pfnBufferChanged last told us
DriverFunctions* gpFuncs;

using Clock = std::chrono::steady_clock;

void __cdecl OnBufferChanged(BYTE* pbBuffer, int nWidth, int nHeight, int nZero)
{
    gtBuffer = {pbBuffer, nWidth, nHeight};
}

void ModeSize(int nMode, int& nWidth, int& nHeight)
{
    nWidth = nMode == DISPLAY_640X480 ? 640 : nMode == DISPLAY_1344X700 ? 1344 : 800;
    nHeight = nMode == DISPLAY_640X480 ? 480 : nMode == DISPLAY_1344X700 ? 700 : 600;
}

// ---- the host's block routines: 32 x 32 indexes, 0 clear, clipped to the back buffer ----

// Light goes across the block from the left corners' value to the right ones'; nWave adds a
// ripple (the water's animation), 0 none.
void BlitBlock(const BYTE* pbBlock, int nX, int nY, int nLeft, int nRight, int nWave)
{
    const DemoSurface& s = gtBuffer;
    if (!s.pb || !pbBlock)
        return;
    const int nX0 = std::max(0, -nX), nX1 = std::min(VQCMP_BLOCK_SIZE, s.nWidth - nX);
    const int nY0 = std::max(0, -nY), nY1 = std::min(VQCMP_BLOCK_SIZE, s.nHeight - nY);
    for (int x = nX0; x < nX1; x++) {
        int nLight = nLeft + (nRight - nLeft) * x / (VQCMP_BLOCK_SIZE - 1);
        const BYTE* pbLight = nullptr;
        for (int y = nY0; y < nY1; y++) {
            BYTE b = pbBlock[y * VQCMP_BLOCK_SIZE + x];
            if (!b)
                continue;
            if (nWave) {
                int nRipple = ((nX + x) * 3 + (nY + y) * 5 + nWave * 4) % 64;
                pbLight = GameLight(DWORD(std::clamp(nLight + (nRipple < 8 ? 40 : 0), 0, 254)));
            } else if (!pbLight && nLight < 255) {
                pbLight = GameLight(DWORD(nLight));
            }
            s.At(nX + x, nY + y) = pbLight ? pbLight[b] : b;
        }
    }
}

void __cdecl OnDrawBlock(void* pData, int nX, int nY)
{
    BlitBlock(static_cast<const BYTE*>(pData), nX, nY, 255, 255, 0);
}

void __cdecl OnDrawBlockEx(void* pData, int nX, int nY, int nLevel)
{
    BlitBlock(static_cast<const BYTE*>(pData), nX, nY, nLevel & 255, nLevel & 255, 0);
}

void __cdecl OnDrawBlockLit(void* pData, int nX, int nY, DWORD* pdwCorners)
{
    BlitBlock(static_cast<const BYTE*>(pData), nX, nY, pdwCorners[0] & 255, pdwCorners[1] & 255, 0);
}

void __cdecl OnDrawBlockLitEx(void* pData, int nX, int nY, DWORD* pdwCorners, int nValue)
{
    BlitBlock(static_cast<const BYTE*>(pData), nX, nY, pdwCorners[0] & 255, pdwCorners[1] & 255,
              nValue | 1);
}

int __cdecl OnDrawTileWhole(void* pTile, int nX, int nY, int nValue)
{
    const auto* ptTile = static_cast<const TileRecord*>(pTile);
    for (int i = 0; i < ptTile->nBlocks; i++)
        BlitBlock(static_cast<const BYTE*>(ptTile->pBlocks[i].pData),
                  nX + ptTile->pBlocks[i].nOffsetX, nY + ptTile->pBlocks[i].nOffsetY, 255, 255, 0);
    return ptTile->nBlocks;
}

// ---- the pause thread ----

// Pauses and resumes the driver from its own thread when the scene asks. The request is
// made while a scene is in progress, so the pause must wait for that scene's end; the scene
// then waits (at most a few seconds) for the thread to report, so that the same frames are
// skipped on every run.
class Pauser {
public:
    Pauser() : m_thread([this] { Run(); }) {}
    ~Pauser()
    {
        {
            std::lock_guard lock(m_mutex);
            m_nRequest = kQuit;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void Request(int bPaused)
    {
        {
            std::lock_guard lock(m_mutex);
            m_nRequest = bPaused;
            m_bDone = false;
        }
        m_cv.notify_all();
    }
    // False when the thread did not get its call through within five seconds.
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(5), [this] { return m_bDone; });
    }

private:
    static constexpr int kNone = -1, kQuit = -2;
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_nRequest != kNone; });
            int nRequest = m_nRequest;
            if (nRequest == kQuit)
                return;
            m_nRequest = kNone;
            lock.unlock();
            gpFuncs->gdiSetPause(0, 0, nRequest);
            lock.lock();
            m_bDone = true;
            m_cv.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nRequest = kNone;
    bool m_bDone = false;
    std::thread m_thread;
};

// The pause thread is stuck inside the driver's lock: neither it nor the driver can be shut
// down cleanly, so the process ends here with the reason.
[[noreturn]] void Stuck(const char* pszWhy)
{
    fprintf(stderr, "\ndemo: %s\n", pszWhy);
    fflush(stderr);
    std::_Exit(1);
}

// ---- the world ----

enum TileKind { T_GRASS, T_FLOWERS, T_PATH, T_STONE, T_WATER, T_SAND, T_PLANKS, T_ROCK };

// A wave of whole numbers between -nAmplitude and nAmplitude, nPeriod frames long: the same
// on every target, where floating-point sines may round apart.
int Wave(int nFrame, int nPeriod, int nAmplitude)
{
    int nPhase = ((nFrame % nPeriod) + nPeriod) % nPeriod * 4;   // 0 .. 4 * nPeriod
    int nRamp = nPhase < nPeriod ? nPhase : nPhase < 3 * nPeriod ? 2 * nPeriod - nPhase : nPhase - 4 * nPeriod;
    // A parabola through the triangle, which eases at the turns.
    return nAmplitude * nRamp * (2 * nPeriod - std::abs(nRamp)) / (nPeriod * nPeriod);
}

unsigned Hash(int x, int y)
{
    unsigned n = unsigned(x) * 374761393u + unsigned(y) * 668265263u;
    n = (n ^ (n >> 13)) * 1274126177u;
    return n ^ (n >> 16);
}

// The town repeats every 24 tiles across.
TileKind TileAt(int nTx, int nTy)
{
    int x = ((nTx % 24) + 24) % 24;
    if (nTy == 5)
        return x >= 14 && x <= 19 ? T_PLANKS : T_PATH;       // the road, a bridge over the pond
    if (x >= 14 && x <= 19 && nTy >= 3 && nTy <= 7)
        return x == 14 || x == 19 ? T_SAND : T_WATER;
    if (x >= 3 && x <= 7 && nTy >= 1 && nTy <= 3)
        return T_STONE;                                      // the market square
    if (x == 5 && nTy > 3)
        return T_PATH;
    return Hash(nTx, nTy) % 5 == 0 ? T_FLOWERS : T_GRASS;
}

struct Walker {
    int nLane;       // row of the play area, in sixteenths of its height
    int nSpeed;      // pixels a frame, negative to the left
    int nStart;      // world x at frame 0
    int nKind;       // how it is drawn
};

constexpr std::array<Walker, 7> katWalkers = {{
    {9, 3, 80, 0},      // the hero: lit, with the selection marks
    {5, 2, 500, 1},     // recoloured blue, through slot 34
    {12, -2, 900, 2},   // recoloured purple, through slot 32 with the table itself
    {7, 1, 300, 3},     // a ghost, half translucent
    {13, -1, 1200, 4},  // a spirit in the ghost light
    {11, 4, 1500, 5},   // a sailor, plain
    {14, 3, 40, 6},     // another, dimmed by a remap
}};

struct Scene {
    DemoLibraries tLibs;
    VqCmpSprite* ptWalker = nullptr;
    VqCmpTileSet* ptGround = nullptr;
    int nCels = 1, nTiles = 1;
    MovieState tCorner = {};
    bool bMoviePhase = false, bMovieFailed = false;
    std::string strBanner, strMovie;
    std::vector<MaskRect> atMasks;   // text and movie of the frame being drawn
    MovieInfo tMovie = {};
};

int gnAmbient;       // light of the time of day, this frame

int LightAt(int nWorldX, int nFrame)
{
    // Lamps every 12 tiles, flickering a little.
    int nLamp = ((nWorldX % (12 * kTile)) + 12 * kTile) % (12 * kTile) - 6 * kTile;
    int nGlow = std::max(0, 110 - std::abs(nLamp) / 3);
    if (nGlow)
        nGlow += int(Hash(nFrame / 3, nWorldX / (12 * kTile)) % 12);
    return std::clamp(gnAmbient + nGlow, 16, 254);
}

void Text(Scene& sc, int nX, int nY, const char* pszFormat, ...)
{
    char sz[256];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(sz, sizeof sz, pszFormat, args);
    va_end(args);
    va_start(args, pszFormat);
    gpFuncs->gdiDrawText(nX, nY, pszFormat, args);
    va_end(args);
    // Fonts differ between the two targets: the rectangle is left out of the hashes.
    sc.atMasks.push_back({nX - 2, nY - 2, nX + 9 * int(strlen(sz)) + 4, nY + 15});
}

void DrawGround(Scene& sc, int nFrame, int nCamX, int nPlayHeight)
{
    DriverFunctions& f = *gpFuncs;
    const int nWidth = gtBuffer.nWidth;
    TileRecord tTile = {};
    std::array<LightRow, 4> atLights = {};
    const int nTx0 = nCamX >= 0 ? nCamX / kTile : (nCamX - kTile + 1) / kTile;
    for (int nTy = 0; nTy * kTile < nPlayHeight; nTy++)
        for (int nTx = nTx0; (nTx - nTx0) * kTile < nWidth + kTile; nTx++) {
            const int nX = nTx * kTile - nCamX, nY = nTy * kTile;
            for (int k = 0; k < 4; k++)
                atLights[k].bLight = BYTE(LightAt(nTx * kTile + k * 32, nFrame));
            TileKind eKind = TileAt(nTx, nTy);
            sc.tLibs.pfnBindTile(&tTile, sc.ptGround, int(eKind) % sc.nTiles);
            switch (eKind) {
            case T_WATER: f.gdiDrawTileLitEx(&tTile, nX, nY, atLights.data(), SCREEN_WHOLE, nFrame); break;
            case T_STONE: f.gdiDrawTile(&tTile, nX, nY, 0, SCREEN_WHOLE); break;
            default: f.gdiDrawTileLit(&tTile, nX, nY, atLights.data(), SCREEN_WHOLE); break;
            }
            // A rock here and there on the grass, drawn whole over the ground.
            if (eKind == T_GRASS && Hash(nTx, nTy * 7) % 11 == 0) {
                sc.tLibs.pfnBindTile(&tTile, sc.ptGround, int(T_ROCK) % sc.nTiles);
                f.gdiDrawTileWhole(&tTile, 0, nX, nY, 0, 0, 0, SCREEN_WHOLE, 0);
            }
        }
}

// The lamps whose light LightAt adds to the ground: a post and a flickering flame.
void DrawLamps(int nFrame, int nCamX, int nPlayHeight)
{
    DriverFunctions& f = *gpFuncs;
    const int nPeriod = 12 * kTile, nY = 5 * kTile - 6;
    for (int nX = -(((nCamX % nPeriod) + nPeriod) % nPeriod) + nPeriod / 2 - nPeriod;
         nX < gtBuffer.nWidth + nPeriod; nX += nPeriod) {
        if (nY > nPlayHeight)
            break;
        f.gdiFillRectMode(nX - 2, nY - 48, nX + 2, nY, GameColor(0, 3), 5);
        POINT pt = {nX, nY - 52};
        f.gdiFillSquareAt(&pt, 7, GameColor(10, 12 + (nFrame / 3) % 3));
        RECT rcLantern = {nX - 5, nY - 57, nX + 5, nY - 47};
        f.gdiDrawBox(&rcLantern, GameColor(0, 2));
    }
}

struct Placed {
    int nX, nY;
    const Walker* pt;
};

void DrawWalkers(Scene& sc, int nFrame, int nCamX, int nPlayHeight, Placed& tHero)
{
    DriverFunctions& f = *gpFuncs;
    const int nSpan = 24 * kTile;   // the town's width: walkers wrap round it
    std::array<Placed, katWalkers.size()> atPlaced;
    for (size_t i = 0; i < katWalkers.size(); i++) {
        const Walker& w = katWalkers[i];
        int nWorld = ((w.nStart + w.nSpeed * nFrame) % nSpan + nSpan) % nSpan;
        int nX = nWorld - ((nCamX % nSpan) + nSpan) % nSpan;
        if (nX < -64)
            nX += nSpan;
        int nY = nPlayHeight * w.nLane / 16 + (w.nKind == 3 ? Wave(nFrame, 56, 12) : 0);
        atPlaced[i] = {nX, nY, &w};
    }
    // Farther up is drawn first.
    std::sort(atPlaced.begin(), atPlaced.end(), [](const Placed& a, const Placed& b) { return a.nY < b.nY; });
    CelRef tCel = {};
    for (const Placed& p : atPlaced) {
        const Walker& w = *p.pt;
        sc.tLibs.pfnBindCel(&tCel, sc.ptWalker, (nFrame / 4 + w.nKind) % sc.nCels);
        const int nLight = LightAt(p.nX + nCamX, nFrame);
        if (w.nKind != 3 && w.nKind != 4)
            f.gdiDrawSpriteShadow(&tCel, p.nX + 6, p.nY);   // spirits cast none
        switch (w.nKind) {
        case 0:
            f.gdiDrawSpriteEx(&tCel, p.nX, p.nY, nLight, 5, nullptr);
            tHero = p;
            break;
        case 1: f.gdiDrawSpriteRecolored(&tCel, p.nX, p.nY, nLight, 5, 1); break;
        case 2:
            f.gdiDrawSprite(&tCel, p.nX, p.nY, nLight, 5, 0, GameRecolor(2));
            break;
        case 3: f.gdiDrawSpriteEx(&tCel, p.nX, p.nY, 255, 1, nullptr); break;
        case 4: f.gdiDrawSpriteEx(&tCel, p.nX, p.nY, 200, 7, nullptr); break;
        case 6: f.gdiDrawSpriteEx(&tCel, p.nX, p.nY, nLight, 3, nullptr); break;
        default: f.gdiDrawSprite(&tCel, p.nX, p.nY, nLight, 5, 0, nullptr); break;
        }
    }
    // Someone wading in the pond: the rows under the water are cut off.
    const int nPondX = 15 * kTile + 24 + Wave(nFrame, 190, 100);
    int nX = nPondX - ((nCamX % nSpan) + nSpan) % nSpan;
    if (nX < -64)
        nX += nSpan;
    sc.tLibs.pfnBindCel(&tCel, sc.ptWalker, (nFrame / 6) % sc.nCels);
    f.gdiDrawSpriteRows(&tCel, nX, 4 * kTile + 40, 16, 32, 5);
}

void DrawSelection(Scene& sc, const Placed& tHero, int nFrame)
{
    DriverFunctions& f = *gpFuncs;
    // A diamond under the feet, a box round the figure, the way to where it is going.
    RECT rcDiamond = {tHero.nX - 20, tHero.nY - 8, tHero.nX + 20, tHero.nY + 8};
    f.gdiDrawDiamond(&rcDiamond, GameColor(7, 13));
    RECT rcBox = {tHero.nX - 18, tHero.nY - 52, tHero.nX + 18, tHero.nY + 2};
    f.gdiDrawBox(&rcBox, GameColor(7, 10));
    const int nToX = tHero.nX + 160, nToY = tHero.nY - 40 + Wave(nFrame, 126, 30);
    for (int k = 0; k < 160; k += 16)   // a dashed path
        f.gdiDrawLine(tHero.nX + k, tHero.nY + (nToY - tHero.nY) * k / 160, tHero.nX + k + 8,
                      tHero.nY + (nToY - tHero.nY) * (k + 8) / 160, GameColor(0, 15), 0);
    POINT pt = {nToX, nToY};
    f.gdiFillSquareAt(&pt, 5 + (nFrame / 4) % 3 * 2, GameColor(7, 14));
    f.gdiDrawAtPosition(nToX, nToY);
    // The speech bubble, now and then.
    if ((nFrame / 60) % 2 == 0) {
        f.gdiFillRectAlpha(tHero.nX + 14, tHero.nY - 82, tHero.nX + 150, tHero.nY - 60,
                           GameColor(0, 1), 140);
        RECT rc = {tHero.nX + 14, tHero.nY - 82, tHero.nX + 149, tHero.nY - 61};
        f.gdiDrawBox(&rc, GameColor(0, 13));
        f.gdiDrawLine(tHero.nX + 20, tHero.nY - 61, tHero.nX + 6, tHero.nY - 50, GameColor(0, 13), 0);
        Text(sc, tHero.nX + 20, tHero.nY - 78, "Fine day, isn't it?");
    }
}

void DrawPanel(Scene& sc, int nFrame, int nCamX, int nPlayHeight)
{
    DriverFunctions& f = *gpFuncs;
    const int nWidth = gtBuffer.nWidth;
    // The character panel: translucent, with a portrait the hero is clipped into.
    f.gdiFillRectAlpha(8, 8, 268, 84, GameColor(6, 2), 150);
    RECT rc = {8, 8, 267, 83};
    f.gdiDrawBox(&rc, GameColor(7, 12));
    f.gdiFillRectMode(14, 14, 64, 78, GameColor(0, 0), 3);
    const ClipRect tPortrait = {.left = 14, .right = 64, .top = 14, .bottom = 78};
    CelRef tCel = {};
    sc.tLibs.pfnBindCel(&tCel, sc.ptWalker, (nFrame / 8) % sc.nCels);
    f.gdiDrawSpriteClipped(&tCel, 39, 96, &tPortrait, 5);   // feet below the frame: cut off
    RECT rcPortrait = {13, 13, 64, 78};
    f.gdiDrawBox(&rcPortrait, GameColor(7, 9));
    const int nHour = 6 + nFrame / 30 % 16, nMinute = nFrame * 2 % 60;
    Text(sc, 72, 16, "Ana the Courier");
    Text(sc, 72, 32, "Day 1  %02d:%02d", nHour, nMinute);
    Text(sc, 72, 48, "frame %d", nFrame + 1);
    // Health and stamina bars.
    const int nHealth = 60 + Wave(nFrame, 157, 40);
    RECT rcBars = {72, 66, 172, 72};
    f.gdiFillRect(&rcBars, GameColor(0, 2));
    RECT rcHealth = {72, 66, 72 + nHealth, 72};
    f.gdiFillRect(&rcHealth, GameColor(5, 10));
    RECT rcStamina = {180, 66, 180 + (nFrame * 3) % 80, 72};
    f.gdiFillRect(&rcStamina, GameColor(1, 10));

    // The minimap: the ground darkened through a remap, walkers as dots, the view as a box.
    const int nMapX = nWidth - 168, nMapY = 8, nMapW = 160, nMapH = 96;
    f.gdiFillRectMode(nMapX, nMapY, nMapX + nMapW, nMapY + nMapH, 0, 3);
    f.gdiFillRectAlpha(nMapX, nMapY, nMapX + nMapW, nMapY + nMapH, GameColor(11, 4), 60);
    RECT rcMap = {nMapX, nMapY, nMapX + nMapW - 1, nMapY + nMapH - 1};
    f.gdiDrawBox(&rcMap, GameColor(7, 12));
    const int nSpan = 24 * kTile;
    for (const Walker& w : katWalkers) {
        int nWorld = ((w.nStart + w.nSpeed * nFrame) % nSpan + nSpan) % nSpan;
        POINT pt = {nMapX + nWorld * nMapW / nSpan, nMapY + w.nLane * nMapH / 16};
        f.gdiFillSquareAt(&pt, w.nKind == 0 ? 5 : 3, w.nKind == 0 ? GameColor(7, 15) : GameColor(5, 12));
    }
    int nView = ((nCamX % nSpan) + nSpan) % nSpan * nMapW / nSpan;
    RECT rcView = {nMapX + nView, nMapY + 2, nMapX + std::min(nMapW - 2, nView + nWidth * nMapW / nSpan), nMapY + nMapH - 3};
    f.gdiDrawBox(&rcView, GameColor(0, 15));
    RECT rcCompass = {nMapX + nMapW - 22, nMapY + nMapH + 4, nMapX + nMapW - 2, nMapY + nMapH + 24};
    f.gdiDrawDiamond(&rcCompass, GameColor(7, 13));
}

void DrawStatusBar(Scene& sc, int nFrame, int nFrames)
{
    DriverFunctions& f = *gpFuncs;
    const int nWidth = gtBuffer.nWidth, nTop = gtBuffer.nHeight - kStatusRows;
    RECT rc = {0, nTop, nWidth, gtBuffer.nHeight};
    f.gdiFillRect(&rc, GameColor(15, 4));
    f.gdiDrawLine(0, nTop, nWidth - 1, nTop, GameColor(7, 12), 0);
    f.gdiDrawLine(0, nTop + 2, nWidth - 1, nTop + 2, GameColor(15, 9), 0);
    for (int k = 0; k < 6; k++) {   // the inventory slots
        RECT rcSlot = {8 + k * 40, nTop + 8, 8 + k * 40 + 32, nTop + 40};
        f.gdiFillRectMode(rcSlot.left, rcSlot.top, rcSlot.right, rcSlot.bottom, GameColor(15, 2), 5);
        f.gdiDrawBox(&rcSlot, (nFrame / 10) % 6 == k ? GameColor(7, 15) : GameColor(15, 9));
        POINT pt = {rcSlot.left + 16, rcSlot.top + 16};
        f.gdiFillSquareAt(&pt, 9 + 2 * (k % 3), GameColor(1 + k * 2, 10));
    }
    Text(sc, 260, nTop + 10, "frame %d of %d", nFrame + 1, nFrames);
    Text(sc, 260, nTop + 26, "%d x %d", gtBuffer.nWidth, gtBuffer.nHeight);
    // The alarm lamp: red through the remap of mode 6 when it blinks.
    if ((nFrame / 16) % 4 == 0)
        f.gdiFillRectMode(nWidth - 40, nTop + 10, nWidth - 12, nTop + 38, 0, 6);
    RECT rcLamp = {nWidth - 40, nTop + 10, nWidth - 13, nTop + 37};
    f.gdiDrawBox(&rcLamp, GameColor(0, 12));
}

// The corner above the status bar: the banner for 60 frames, then the movie for 120,
// reopened whenever it reaches its end; one at a time, since the driver holds one picture.
void DrawCorner(Scene& sc, int nFrame)
{
    DriverFunctions& f = *gpFuncs;
    MovieState& m = sc.tCorner;
    const bool bMovie = nFrame % 180 >= 60;
    if (bMovie != sc.bMoviePhase || nFrame == 0) {
        f.gdiMovieClose(&m);
        m = {};
        sc.bMoviePhase = bMovie;
        sc.bMovieFailed = false;
        f.gdiMovieOpen(bMovie ? sc.strMovie.c_str() : sc.strBanner.c_str(), &m, bMovie ? 's' : 'p');
        sc.bMovieFailed = m.chKind == 0;
    } else if (bMovie && m.chKind == 0 && !sc.bMovieFailed) {
        // It ended on its own: the game starts it again.
        m = {};
        f.gdiMovieOpen(sc.strMovie.c_str(), &m, 's');
        sc.bMovieFailed = m.chKind == 0;
    }
    // Placed from the buffer in force, so that it stays inside after a mode change.
    // A large movie of the user's moves out of the corner as far as it must.
    const int nWidth = bMovie ? sc.tMovie.nWidth : kBannerWidth;
    const int nHeight = bMovie ? sc.tMovie.nHeight : kBannerHeight;
    const int nBottom = std::max(nHeight, gtBuffer.nHeight - kStatusRows - 8);
    m.nLeft = std::max(0, bMovie ? gtBuffer.nWidth - nWidth - 8 : (gtBuffer.nWidth - kBannerWidth) / 2);
    m.nBottom = nBottom;
    RECT rc = {m.nLeft - 2, nBottom - nHeight - 2, m.nLeft + nWidth + 1, nBottom + 1};
    f.gdiDrawBox(&rc, GameColor(7, 12));
    if (bMovie) {
        f.gdiFillRectMode(m.nLeft, nBottom - nHeight, m.nLeft + nWidth, nBottom, 0, 3);
        // The movie's frames fall due by the clock: they are left out of the hashes.
        sc.atMasks.push_back({m.nLeft, nBottom - nHeight, m.nLeft + nWidth, nBottom});
    }
    f.gdiMovieUpdate(&m);
    if (bMovie)
        Text(sc, m.nLeft, nBottom - nHeight - 16, "harbour cam");
}

void DrawFrame(Scene& sc, int nFrame, int nFrames)
{
    sc.atMasks.clear();
    const int nPlayHeight = gtBuffer.nHeight - kStatusRows;
    // Day comes up and goes down over 400 frames; the camera drifts along the road.
    gnAmbient = 130 + Wave(nFrame + 323, 400, 100);
    const int nCamX = nFrame * 2;
    Placed tHero = {0, 0, nullptr};
    DrawGround(sc, nFrame, nCamX, nPlayHeight);
    DrawLamps(nFrame, nCamX, nPlayHeight);
    DrawWalkers(sc, nFrame, nCamX, nPlayHeight, tHero);
    if (tHero.pt)
        DrawSelection(sc, tHero, nFrame);
    DrawCorner(sc, nFrame);
    DrawPanel(sc, nFrame, nCamX, nPlayHeight);
    DrawStatusBar(sc, nFrame, nFrames);
}

// One line naming the file and why it cannot be used; the scene's exit code.
int Refuse(const std::string& strPath, const std::string& strWhy)
{
    fprintf(stderr, "demo: %s: %s\n", strPath.c_str(), strWhy.c_str());
    return 1;
}

bool HaveApi(const DemoLibraries& t)
{
    return t.pfnLoadSpriteData && t.pfnFreeSprite && t.pfnSpritePalette && t.pfnRemapSprite &&
           t.pfnBindCel && t.pfnCelCount && t.pfnLoadTilesData && t.pfnFreeTiles &&
           t.pfnTilesPalette && t.pfnRemapTiles && t.pfnBindTile && t.pfnTileCount &&
           t.pfnDeclareBlend && t.pfnForgetBlend && t.pfnNearest && t.pfnGetPalette;
}

// Reads a sprite or tile file and has the library load it, keeping its count of images (at
// least one); false after saying why it was refused.
template <class Load, class Count, class T>
bool LoadArt(const std::string& strPath, const char* pszKind, Load pfnLoad, Count pfnCount,
             T*& pt, int& nCount, int& nExit)
{
    std::vector<BYTE> ab;
    std::string strWhy;
    char szError[200] = "";
    if (!ReadWholeFile(strPath, ab, strWhy))
        return nExit = Refuse(strPath, strWhy), false;
    pt = pfnLoad(ab.data(), unsigned(ab.size()), szError, sizeof szError);
    if (!pt)
        return nExit = Refuse(strPath, std::string("not a ") + pszKind + " file: " + szError),
               false;
    nCount = std::max(1, pfnCount(pt));
    return true;
}

// Loads and checks the four files; false after saying which one failed and why.
bool LoadInputs(Scene& sc, const GameOptions& o, int& nExit)
{
    std::vector<BYTE> ab;
    std::string strWhy;
    if (!LoadArt(o.strSprite, "sprite", sc.tLibs.pfnLoadSpriteData, sc.tLibs.pfnCelCount,
                 sc.ptWalker, sc.nCels, nExit) ||
        !LoadArt(o.strTiles, "tile", sc.tLibs.pfnLoadTilesData, sc.tLibs.pfnTileCount,
                 sc.ptGround, sc.nTiles, nExit))
        return false;

    if (!ReadWholeFile(o.strBanner, ab, strWhy) || !CheckBanner(ab, strWhy))
        return nExit = Refuse(o.strBanner, strWhy), false;
    if (!ReadWholeFile(o.strMovie, ab, strWhy) ||
        !CheckMovie(ab, kMaxMovieWidth, kMaxMovieHeight, sc.tMovie, strWhy))
        return nExit = Refuse(o.strMovie, strWhy), false;
    sc.strBanner = o.strBanner;
    sc.strMovie = o.strMovie;
    return true;
}

void FreeInputs(Scene& sc)
{
    if (sc.ptWalker)
        sc.tLibs.pfnFreeSprite(sc.ptWalker);
    if (sc.ptGround)
        sc.tLibs.pfnFreeTiles(sc.ptGround);
    sc.ptWalker = nullptr;
    sc.ptGround = nullptr;
}

void MapAsset(const BYTE* pbPalette, std::array<BYTE, 256>& abMap)
{
    abMap[0] = 0;
    for (int i = 1; i < 256; i++)
        abMap[i] = pbPalette ? GameNearest(pbPalette[3 * i], pbPalette[3 * i + 1], pbPalette[3 * i + 2])
                             : BYTE(i);
}

// The mode the scene switches to partway through, and back from.
int OtherMode(int nMode)
{
    return nMode == DISPLAY_1344X700 ? DISPLAY_800X600 : nMode == DISPLAY_640X480 ? DISPLAY_800X600
                                                                                   : DISPLAY_640X480;
}

struct Timing {
    double dTotal = 0, dWorst = 0;
    int nCount = 0;
    void Add(double d)
    {
        dTotal += d;
        dWorst = std::max(dWorst, d);
        nCount++;
    }
    double Average() const { return nCount ? dTotal / nCount : 0; }
};

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

bool ParseCaptureList(const char* pszList, int nFrames, std::vector<int>& anFrames)
{
    anFrames.clear();
    const char* p = pszList;
    while (*p) {
        char* pszEnd;
        long nFirst = strtol(p, &pszEnd, 10), nLast = nFirst, nStep = 1;
        if (pszEnd == p)
            return false;
        p = pszEnd;
        if (*p == '-') {
            nLast = strtol(p + 1, &pszEnd, 10);
            if (pszEnd == p + 1)
                return false;
            p = pszEnd;
            if (*p == '/') {
                nStep = strtol(p + 1, &pszEnd, 10);
                if (pszEnd == p + 1 || nStep < 1)
                    return false;
                p = pszEnd;
            }
        }
        if (nFirst < 1 || nLast > nFrames || nFirst > nLast)
            return false;
        // Stepped without passing nLast, so that no step size can overflow the count.
        for (long n = nFirst;; n += nStep) {
            anFrames.push_back(int(n));
            if (nLast - n < nStep)
                break;
        }
        if (*p == ',')
            p++;
        else if (*p)
            return false;
    }
    std::sort(anFrames.begin(), anFrames.end());
    anFrames.erase(std::unique(anFrames.begin(), anFrames.end()), anFrames.end());
    return true;
}

int RunGameScene(const DemoLibraries& tLibs, const GameOptions& o)
{
    Scene sc;
    sc.tLibs = tLibs;
    gpFuncs = tLibs.pFuncs;
    if (!HaveApi(tLibs)) {
        fprintf(stderr, "demo: the sprite library is not at hand\n");
        return 1;
    }
    int nExit = 0;
    if (!LoadInputs(sc, o, nExit)) {
        FreeInputs(sc);
        return nExit;
    }
    const std::string strFrames = o.strOut + "/frames";
    if (!DemoMakeDir(o.strOut.c_str()) || !DemoMakeDir(strFrames.c_str())) {
        FreeInputs(sc);
        return Refuse(o.strOut, "cannot make the output folder");
    }

    DriverFunctions& f = *gpFuncs;
    gtHostInfo = {};
    gtHostInfo.bBlendEffects = o.bBlendEffects;
    gtCallbacks = {.pfnBufferChanged = OnBufferChanged,
                   .pfnDrawBlock = OnDrawBlock,
                   .pfnReserved2 = nullptr,
                   .pfnDrawTileWhole = OnDrawTileWhole,
                   .pfnDrawBlockLit = OnDrawBlockLit,
                   .pfnDrawBlockEx = OnDrawBlockEx,
                   .pfnDrawBlockLitEx = OnDrawBlockLitEx};
    f.gdiInit(&gtHostInfo, &gtCallbacks);
    int nWidth, nHeight;
    ModeSize(o.nMode, nWidth, nHeight);
    HWND hWnd = DemoCreateWindow(nWidth, nHeight);
    f.gdiOpenWindow(hWnd, o.nMode);
    if (!gtBuffer.pb) {
        fprintf(stderr, "demo: the driver made no back buffer\n");
        f.gdiShutdown();
        DemoDestroyWindow(hWnd);
        FreeInputs(sc);
        return 1;
    }
    std::array<PALETTEENTRY, 256> aPalette;
    MakeGamePalette(aPalette);
    f.gdiSetPalette(aPalette.data());
    const ColorTables& tTables = BuildGameTables(tLibs);
    std::array<BYTE, 256> abMap;
    MapAsset(tLibs.pfnSpritePalette(sc.ptWalker), abMap);
    tLibs.pfnRemapSprite(sc.ptWalker, abMap.data());
    MapAsset(tLibs.pfnTilesPalette(sc.ptGround), abMap);
    tLibs.pfnRemapTiles(sc.ptGround, abMap.data());
    f.gdiSetColorTables(&tTables);
    for (int k = CT_BLEND_MODE2; k <= CT_BLEND_MODE0; k++)
        tLibs.pfnDeclareBlend(tTables.apbTables[k]);

    const bool bLive = o.bLive && hWnd && DemoWindowIsReal();
    if (o.bLive && !bLive)
        fprintf(stderr, "demo: no window on a real display: --live is left out\n");
    const int nPauseAt = o.nFrames * 3 / 10, nPauseFor = std::max(1, o.nFrames / 20);
    const std::array<int, 2> anModeAt = {o.nFrames / 2, o.nFrames * 4 / 5};
    const int nSheetStep = std::max(1, o.nFrames / 24);

    int nDrawn = 0, nSkipped = 0, nModeChanges = 0, nMode = o.nMode;
    bool bPaused = false, bOk = true;
    Timing tDraw, tPresent;
    ContactSheet tSheet;
    std::vector<BYTE> abRgb;
    size_t iCapture = 0;
    std::vector<std::string> astrCaptures;
    int nVideoWidth = 0, nVideoHeight = 0, nCaptured = 0;
    Pauser tPauser;
    auto tNext = Clock::now();
    for (int i = 0; bOk && (i < o.nFrames || bLive); i++) {
        if (!DemoPumpMessages())
            break;
        // Between frames: the display mode changes, there and back.
        if (i > 0 && (i == anModeAt[0] || i == anModeAt[1]) && i < o.nFrames) {
            nMode = i == anModeAt[0] ? OtherMode(o.nMode) : o.nMode;
            ModeSize(nMode, nWidth, nHeight);
            DemoResizeWindow(hWnd, nWidth, nHeight);
            f.gdiChangeDisplayMode(0, nMode);
            nModeChanges++;
        }
        if (bPaused && i == nPauseAt + 1 + nPauseFor) {
            tPauser.Request(0);
            if (!tPauser.Wait())
                Stuck("the pause thread did not resume the driver within 5 s");
            bPaused = false;
        }
        const auto t0 = Clock::now();
        if (!f.gdiBeginScene(1, 0, 0, 0)) {
            nSkipped++;
        } else {
            // The pause is asked for while this scene is drawn: it waits for its end.
            const bool bPauseNow = i == nPauseAt && i < o.nFrames;
            if (bPauseNow)
                tPauser.Request(1);
            DrawFrame(sc, i, o.nFrames);
            f.gdiEndScene();
            const auto t1 = Clock::now();
            f.gdiPresent();
            const auto t2 = Clock::now();
            tDraw.Add(Ms(t0, t1));
            tPresent.Add(Ms(t1, t2));
            nDrawn++;
            if (bPauseNow) {
                if (!tPauser.Wait())
                    Stuck("the pause thread did not pause the driver within 5 s");
                bPaused = true;
            }
        }
        const bool bCapture = iCapture < o.anCapture.size() && o.anCapture[iCapture] == i + 1;
        const bool bSheet = i < o.nFrames && i % nSheetStep == 0;
        if (bCapture || bSheet) {
            abRgb.resize(size_t(gtBuffer.nWidth) * gtBuffer.nHeight * 3);
            f.gdiCaptureScreen(abRgb.data());
            if (bSheet)
                tSheet.Add(abRgb, gtBuffer.nWidth, gtBuffer.nHeight);
        }
        if (bCapture) {
            iCapture++;
            char szName[64];
            snprintf(szName, sizeof szName, "/frame-%05d.png", i + 1);
            if (!WritePng(strFrames + szName, abRgb, gtBuffer.nWidth, gtBuffer.nHeight)) {
                fprintf(stderr, "demo: cannot write %s%s\n", strFrames.c_str(), szName);
                bOk = false;
            }
            if (!nCaptured++) {
                nVideoWidth = gtBuffer.nWidth;
                nVideoHeight = gtBuffer.nHeight;
            }
            // Printed after the run, so that they do not break into the progress line.
            astrCaptures.push_back("capture frame " + std::to_string(i + 1) + " " +
                                   std::to_string(gtBuffer.nWidth) + "x" +
                                   std::to_string(gtBuffer.nHeight) + " " +
                                   MaskedHash(abRgb, gtBuffer.nWidth, gtBuffer.nHeight, sc.atMasks));
        }
        if ((i + 1) % 25 == 0 || i + 1 == o.nFrames) {
            fprintf(stderr, "\rframe %d of %d: %d drawn, %d skipped while paused, %d mode changes",
                    i + 1, o.nFrames, nDrawn, nSkipped, nModeChanges);
            fflush(stderr);
        }
        if (bLive) {
            tNext += std::chrono::milliseconds(sc.tMovie.nFrameMs);
            std::this_thread::sleep_until(tNext);
        }
    }
    fprintf(stderr, "\n");
    for (const std::string& str : astrCaptures)
        printf("%s\n", str.c_str());
    if (bPaused)
        f.gdiSetPause(0, 0, 0);

    f.gdiMovieClose(&sc.tCorner);
    tLibs.pfnForgetBlend();
    f.gdiCloseWindow();
    f.gdiShutdown();
    DemoDestroyWindow(hWnd);
    FreeInputs(sc);

    char szSummary[400];
    snprintf(szSummary, sizeof szSummary,
             "summary: %d frames drawn, %d skipped while paused, %d mode changes; drawing "
             "%.2f ms average, %.2f ms worst; present %.2f ms average, %.2f ms worst",
             nDrawn, nSkipped, nModeChanges, tDraw.Average(), tDraw.dWorst, tPresent.Average(),
             tPresent.dWorst);
    printf("%s\n", szSummary);
    if (FILE* pFile = fopen((o.strOut + "/summary.txt").c_str(), "w")) {
        fprintf(pFile, "%s\n", szSummary);
        fclose(pFile);
    }
    if (!tSheet.Write(o.strOut + "/contact-sheet.png")) {
        fprintf(stderr, "demo: cannot write %s/contact-sheet.png\n", o.strOut.c_str());
        bOk = false;
    } else {
        printf("contact sheet: %s/contact-sheet.png (%d frames)\n", o.strOut.c_str(), tSheet.Count());
    }
    if (nCaptured > 1 && bOk) {
        std::string strNote;
        if (MakeVideo(strFrames, o.strOut + "/run.mp4", nVideoWidth, nVideoHeight, 10, strNote))
            printf("video: %s/run.mp4 (%d captures)\n", o.strOut.c_str(), nCaptured);
        else
            printf("%s\n", strNote.c_str());
    }
    return bOk ? 0 : 1;
}
