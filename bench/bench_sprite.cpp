/* Sprite and tile slots in every display mode: the reject path of a sprite wholly off screen,
 * a 64 x 100 sprite drawn on screen through the stand-in (by variant), SDL2's colour-keyed RLE
 * blit of the same picture on 8-bit surfaces as the peer of the plain loop, and tile culling
 * per block. */
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <cstring>
#include <random>
#include <vector>
#include "benchLoop.h"
#include "gdiInternal.h"
#include "gdiModes.h"
extern "C" {
#include "VqCmpLoad.h"
#include "nativewin.h"
}

namespace {

const int W = 64, H = 100;

/* A figure: an ellipse with holes, index 0 clear, about 60 % opaque. */
std::vector<BYTE> Picture()
{
    std::vector<BYTE> ab(W * H);
    std::mt19937 rng(4);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double dx = (x - 31.5) / 30.0, dy = (y - 49.5) / 48.0;
            bool bIn = dx * dx + dy * dy < 1.0 && !((x / 8 + y / 8) % 5 == 0);
            ab[y * W + x] = bIn ? (BYTE)(1 + rng() % 255) : 0;
        }
    return ab;
}

void Put16(std::vector<BYTE>& v, unsigned n) { v.push_back((BYTE)n); v.push_back((BYTE)(n >> 8)); }
void Put32(std::vector<BYTE>& v, unsigned n) { Put16(v, n & 0xFFFF); Put16(v, n >> 16); }

std::vector<BYTE> SpriteFile(const std::vector<BYTE>& ab)
{
    std::vector<BYTE> v = {'V', 'Q', 'S', 'P'};
    Put16(v, 1); Put16(v, 0); Put16(v, 1); Put16(v, 0);
    Put32(v, 16);
    Put16(v, W); Put16(v, H); Put16(v, (unsigned)(-W / 2) & 0xFFFF); Put16(v, 0);
    size_t nRows = v.size();
    v.resize(v.size() + 4 * H);
    for (int y = 0; y < H; y++) {
        unsigned nOffset = (unsigned)(v.size() - 16);
        memcpy(&v[nRows + 4 * y], &nOffset, 4);
        int x = 0;
        while (x < W) {
            int nSkip = 0, nCount = 0;
            while (x < W && !ab[y * W + x] && nSkip < 255) { nSkip++; x++; }
            v.push_back((BYTE)nSkip);
            size_t nAt = v.size();
            v.push_back(0);
            while (x < W && ab[y * W + x] && nCount < 255) { v.push_back(ab[y * W + x]); nCount++; x++; }
            v[nAt] = (BYTE)nCount;
        }
    }
    return v;
}

HostInfo gtInfo;
HostCallbacks gtCallbacks;
void __cdecl NoBuffer(BYTE*, int, int, int) {}
void __cdecl NoBlock(void*, int, int) {}

constexpr int kModes[] = {0, 1, 3};

/* The driver with a window, a colour-table record and the sprite loaded. */
struct Scene {
    VqCmpSprite* ptSprite;
    CelRef tCel;
    std::vector<BYTE> abTables;
    ColorTables tTables;
    std::vector<BYTE> abPicture = Picture();
    int nMode = 1;
    Scene()
    {
        gtCallbacks.pfnBufferChanged = NoBuffer;
        gtCallbacks.pfnDrawBlock = NoBlock;
        gdiGetDriverFunctions()->gdiInit(&gtInfo, &gtCallbacks);
        gdiGetDriverFunctions()->gdiOpenWindow(NativeCreateWindow(1344, 700), nMode);
        std::vector<BYTE> file = SpriteFile(abPicture);
        ptSprite = VqCmpLoadSprite(file.data(), (unsigned)file.size(), nullptr, 0);
        VqCmpBindCel(&tCel, ptSprite, 0);
        abTables.resize(3 * 65536 + 72 * 256);
        std::mt19937 rng(8);
        for (BYTE& b : abTables)
            b = (BYTE)rng();
        for (int i = 0; i < CT_ENTRIES; i++)
            tTables.apbTables[i] = i < 3 ? &abTables[i * 65536] : &abTables[3 * 65536 + i * 256];
        gdiSetColorTables(&tTables);
        VqCmpDeclareBlendTable(tTables.apbTables[CT_BLEND_MODE2]);
    }
    /* The buffer of a display mode, made anew only when the mode changes. */
    const DisplayModeInfo& Mode(int nNewMode)
    {
        if (nNewMode != nMode)
            gdiGetDriverFunctions()->gdiChangeDisplayMode(0, nNewMode);
        nMode = nNewMode;
        return DisplayModeFor(nMode);
    }
};
Scene& TheScene()
{
    static Scene tScene;
    return tScene;
}

void ModeArgs(benchmark::internal::Benchmark* b, const char* pszSecond, int nSecond)
{
    b->ArgNames({"mode", pszSecond});
    for (int nMode : kModes)
        for (int k = 0; k < nSecond; k++)
            b->Args({nMode, k});
}

void BM_SpriteRejectOffscreen(benchmark::State& state)
{
    Scene& s = TheScene();
    s.Mode((int)state.range(0));
    int nResult = 0;
    TimedLoop(state, 1, Work::Items,
              [&] { return nResult += gdiDrawSpriteEx(&s.tCel, -5000, 300, 40, 0, nullptr); });
}
BENCHMARK(BM_SpriteRejectOffscreen)->Apply([](auto* b) { ModeArgs(b, "none", 1); });

/* Variant: 0 plain, 1 lit, 2 lit and recoloured, 3 remap, 4 blend; the sprite stands in the
 * middle of the mode's buffer. */
void BM_SpriteOnScreen(benchmark::State& state)
{
    Scene& s = TheScene();
    const DisplayModeInfo& tMode = s.Mode((int)state.range(0));
    static const int anLight[] = {255, 40, 40, 255, 255}, anMode[] = {5, 5, 5, 3, 2};
    const int v = (int)state.range(1), x = tMode.nWidth / 2, y = tMode.nHeight / 2 + H / 2;
    int n = 0;
    TimedLoop(state, W * H, Work::Items, [&] {
        n = v == 2 ? gdiDrawSpriteRecolored(&s.tCel, x, y, anLight[v], anMode[v], 3)
                   : gdiDrawSpriteEx(&s.tCel, x, y, anLight[v], anMode[v], nullptr);
    });
}
BENCHMARK(BM_SpriteOnScreen)->Apply([](auto* b) { ModeArgs(b, "variant", 5); });

/* The peer of the plain loop: the same picture, colour key 0, RLE, 8-bit to 8-bit, onto a
 * surface of the mode's size. */
void BM_SdlRleBlit(benchmark::State& state)
{
    Scene& s = TheScene();
    const DisplayModeInfo& tMode = DisplayModeFor((int)state.range(0));
    SDL_Surface* ptSrc = SDL_CreateRGBSurfaceWithFormatFrom(s.abPicture.data(), W, H, 8, W,
                                                            SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* ptDst = SDL_CreateRGBSurfaceWithFormat(0, tMode.nWidth, tMode.nHeight, 8,
                                                        SDL_PIXELFORMAT_INDEX8);
    SDL_Color aColors[256];
    for (int i = 0; i < 256; i++)
        aColors[i] = {(Uint8)i, (Uint8)(255 - i), (Uint8)(i / 2), 255};
    SDL_SetPaletteColors(ptSrc->format->palette, aColors, 0, 256);
    SDL_SetSurfacePalette(ptDst, ptSrc->format->palette);
    SDL_SetColorKey(ptSrc, SDL_TRUE, 0);
    SDL_SetSurfaceRLE(ptSrc, 1);
    const SDL_Rect tDst = {tMode.nWidth / 2 - W / 2, tMode.nHeight / 2 - H / 2, W, H};
    SDL_Rect t = tDst;
    SDL_BlitSurface(ptSrc, nullptr, ptDst, &t);  /* encodes the RLE once */
    int n = 0;
    TimedLoop(state, W * H, Work::Items, [&] {
        t = tDst;
        n = SDL_BlitSurface(ptSrc, nullptr, ptDst, &t);
    });
    SDL_FreeSurface(ptSrc);
    SDL_FreeSurface(ptDst);
}
BENCHMARK(BM_SdlRleBlit)->Apply([](auto* b) { ModeArgs(b, "none", 1); });

/* One tile of 1024 blocks on a grid twice the widest screen: about half are culled. */
VqCmpTileSet* GridTiles()
{
    std::vector<BYTE> v = {'V', 'Q', 'T', 'L'};
    const int nBlocks = 1024;
    Put16(v, 1); Put16(v, 0); Put16(v, 1); Put16(v, nBlocks); Put16(v, 1); Put16(v, 0);
    Put16(v, 0); Put16(v, nBlocks);
    for (int i = 0; i < nBlocks; i++) {
        Put16(v, (unsigned)((i % 32) * 50 - 400) & 0xFFFF);
        Put16(v, (unsigned)((i / 32) * 20));
        Put16(v, 0);
        Put16(v, 0);
    }
    v.resize(v.size() + 1024, 7);
    return VqCmpLoadTileSet(v.data(), (unsigned)v.size(), nullptr, 0);
}

void BM_TileCulling(benchmark::State& state)
{
    Scene& s = TheScene();
    s.Mode((int)state.range(0));
    static VqCmpTileSet* ptSet = GridTiles();
    TileRecord tTile = {};
    VqCmpBindTile(&tTile, ptSet, 0);
    const int nHalf = (int)state.range(1);
    TimedLoop(state, 1024, Work::Items, [&] { return gdiDrawTile(&tTile, 0, 0, 0, nHalf); });
}
BENCHMARK(BM_TileCulling)->Apply([](auto* b) { ModeArgs(b, "half", 3); });

}  // namespace

BENCHMARK_MAIN();
