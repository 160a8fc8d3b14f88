// Sprite and tile files as outside input: the first byte picks the decoder, the rest is the
// file. What decodes is also prepared and drawn, partly off a small buffer, with every kind of
// table, then remapped and drawn again, so that a row the decoder let through (or a remap
// rewrote) cannot be read or written past its end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "VqCMP.h"
#include "VqCmpLoad.h"

namespace {

constexpr int BUF_W = 61, BUF_H = 47;

std::array<BYTE, BUF_W * BUF_H> gabBuffer;
std::array<BYTE, 256> gabRemap;
std::array<BYTE, 256> gabLight;

const BYTE* BlendTable()
{
    static const std::vector<BYTE> abBlend = [] {
        std::vector<BYTE> ab(65536);
        VqCmpDeclareBlendTable(ab.data());
        return ab;
    }();
    return abBlend.data();
}

void DrawSprite(VqCmpSprite* ptSprite, const uint8_t* pbSeed)
{
    const BYTE* pbBlend = BlendTable();
    const int n = std::min(VqCmpSpriteCelCount(ptSprite), 64);
    for (int i = 0; i < n; i++) {
        CelRef tCel;
        const int x = pbSeed[i % 4] % 120 - 30, y = pbSeed[(i + 1) % 4] % 100 - 20;
        if (!VqCmpBindCel(&tCel, ptSprite, i) || !VqCmpPrepareCel(&tCel, 0, 1))
            abort();
        BYTE* pb = gabBuffer.data();
        VqCmpDrawCel(&tCel, x, y, -5, BUF_W + 5, pb, BUF_H, BUF_W, gabLight.data(), pbBlend,
                     gabRemap.data());
        VqCmpDrawCel(&tCel, x, y, 10, 40, pb, BUF_H, BUF_W, nullptr, gabRemap.data(), nullptr);
        VqCmpDrawCelClipped(&tCel, x, y, 0, BUF_W, pb, BUF_H, BUF_W, nullptr, nullptr,
                            pbSeed[2] % 8, pbSeed[3] % 64, nullptr);
        VqCmpDrawCelShadow(&tCel, x, y, 0, BUF_W, pb, BUF_H, BUF_W, (i & 1) ? pbBlend : nullptr,
                           nullptr);
    }
}

void PrepareTiles(VqCmpTileSet* ptSet)
{
    const int n = std::min(VqCmpTileCount(ptSet), 256);
    for (int i = 0; i < n; i++) {
        TileRecord tTile = {};
        if (!VqCmpBindTile(&tTile, ptSet, i) || !VqCmpPrepareTile(&tTile, 1, 0))
            abort();
        for (int k = 0; k < tTile.nBlocks; k++) {
            const auto* pbImage = static_cast<const BYTE*>(tTile.pBlocks[k].pData);
            gabBuffer[k % gabBuffer.size()] ^= pbImage[1023];
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t nSize)
{
    if (nSize < 1 || nSize > (1u << 24))
        return 0;
    uint8_t abSeed[4] = {};
    std::copy_n(pbData + 1, std::min<size_t>(nSize - 1, 4), abSeed);
    // The remap table comes from the seed too, so that remapped runs vary.
    for (int i = 0; i < 256; i++)
        gabRemap[i] = static_cast<BYTE>(i * (abSeed[0] | 1) + abSeed[1]);
    char szError[160];
    if (pbData[0] & 1) {
        VqCmpTileSet* ptSet =
            VqCmpLoadTileSet(pbData + 1, static_cast<unsigned>(nSize - 1), szError, sizeof szError);
        if (ptSet) {
            PrepareTiles(ptSet);
            VqCmpRemapTileSet(ptSet, gabRemap.data());
            PrepareTiles(ptSet);
            VqCmpFreeTileSet(ptSet);
        } else if (!szError[0]) {
            abort();  // a refusal always says why
        }
    } else {
        VqCmpSprite* ptSprite =
            VqCmpLoadSprite(pbData + 1, static_cast<unsigned>(nSize - 1), szError, sizeof szError);
        if (ptSprite) {
            DrawSprite(ptSprite, abSeed);
            VqCmpRemapSprite(ptSprite, gabRemap.data());
            DrawSprite(ptSprite, abSeed);
            VqCmpFreeSprite(ptSprite);
        } else if (!szError[0]) {
            abort();
        }
    }
    return 0;
}
