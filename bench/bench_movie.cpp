/* The per-frame copy of a 640 x 480 movie frame into an 800 x 600 back buffer through the
 * remap table: the driver's row kernel under each kernel set, the plain byte loop, and SDL2's mapped
 * blit between 8-bit surfaces with different palettes, which does the same job; memcpy is
 * the floor. */
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <cstring>
#include <random>
#include <vector>
#include "gdiInternal.h"

namespace {

const int FW = 640, FH = 480;   /* the frame */
const int BW = 800, BH = 600;   /* the back buffer */

struct Frame {
    std::vector<BYTE> abFrame = std::vector<BYTE>(FW * FH);
    std::vector<BYTE> abBuffer = std::vector<BYTE>(BW * BH);
    BYTE abRemap[256];
    Frame()
    {
        std::mt19937 rng(9);
        for (BYTE& b : abFrame)
            b = static_cast<BYTE>(rng());
        for (int i = 0; i < 256; i++)
            abRemap[i] = static_cast<BYTE>(255 - i);
    }
    BYTE* Dst() { return abBuffer.data() + 60 * BW + 80; }  /* centred */
};

/* The argument is the kernel set. */
void BM_MovieCopyKernel(benchmark::State& state)
{
    const KernelSet& t = gdiKernelSets()[state.range(0)];
    if (!t.pfnRuns()) {
        state.SkipWithError("this processor cannot run the set");
        return;
    }
    state.SetLabel(t.pszName);
    gdiUseKernels(&t);
    Frame f;
    const Surface8 tDst = {f.Dst(), FW, FH, BW};
    for (auto _ : state) {
        gdiRemapRows(tDst, f.abFrame.data(), FW, f.abRemap);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FW * FH);
    gdiUseKernels(nullptr);
}
BENCHMARK(BM_MovieCopyKernel)->DenseRange(0, (int)gdiKernelSets().size() - 1)->ArgName("set");

void BM_MovieCopyPlainLoop(benchmark::State& state)
{
    Frame f;
    for (auto _ : state) {
        const BYTE* pbSrc = f.abFrame.data();
        BYTE* pbDst = f.Dst();
        for (int r = 0; r < FH; r++, pbSrc += FW, pbDst += BW)
            for (int c = 0; c < FW; c++)
                pbDst[c] = f.abRemap[pbSrc[c]];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FW * FH);
}
BENCHMARK(BM_MovieCopyPlainLoop);

/* The floor: the same rows without a lookup. */
void BM_MovieCopyMemcpy(benchmark::State& state)
{
    Frame f;
    for (auto _ : state) {
        for (int r = 0; r < FH; r++)
            memcpy(f.Dst() + r * BW, f.abFrame.data() + r * FW, FW);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FW * FH);
}
BENCHMARK(BM_MovieCopyMemcpy);

/* Two 8-bit surfaces whose palettes differ: SDL maps every pixel through a table it builds
 * once (the blit map is kept between calls while neither palette changes). */
void BM_SdlMappedBlit(benchmark::State& state)
{
    Frame f;
    SDL_Surface* ptSrc = SDL_CreateRGBSurfaceWithFormatFrom(f.abFrame.data(), FW, FH, 8, FW,
                                                            SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* ptDst = SDL_CreateRGBSurfaceWithFormat(0, BW, BH, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color aSrc[256], aDst[256];
    for (int i = 0; i < 256; i++) {
        aSrc[i] = {static_cast<Uint8>(i), static_cast<Uint8>(i * 3), static_cast<Uint8>(255 - i), 255};
        aDst[255 - i] = aSrc[i];
    }
    SDL_SetPaletteColors(ptSrc->format->palette, aSrc, 0, 256);
    SDL_SetPaletteColors(ptDst->format->palette, aDst, 0, 256);
    SDL_Rect tDst = {80, 60, FW, FH};
    SDL_BlitSurface(ptSrc, nullptr, ptDst, &tDst);  /* builds the map once */
    const BYTE* pbDst = static_cast<const BYTE*>(ptDst->pixels) + 60 * ptDst->pitch + 80;
    if (pbDst[0] != f.abRemap[f.abFrame[0]])
        state.SkipWithError("SDL's map is not the remap the driver would use");
    for (auto _ : state) {
        SDL_Rect t = tDst;
        benchmark::DoNotOptimize(SDL_BlitSurface(ptSrc, nullptr, ptDst, &t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FW * FH);
    SDL_FreeSurface(ptSrc);
    SDL_FreeSurface(ptDst);
}
BENCHMARK(BM_SdlMappedBlit);

}  // namespace

BENCHMARK_MAIN();
