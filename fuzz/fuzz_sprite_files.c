/* Sprite and tile files as outside input: the first byte picks the decoder, the rest is the
 * file. What decodes is also prepared and drawn, partly off a small buffer, with every kind of
 * table, so that a row the decoder let through cannot be read or written past its end. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include "VqCMP.h"
#include "VqCmpLoad.h"

enum { BUF_W = 61, BUF_H = 47 };

static BYTE gabBuffer[BUF_W * BUF_H];
static BYTE gabRemap[256];
static BYTE gabLight[256];
static BYTE* gpbBlend;

static void DrawSprite(VqCmpSprite* ptSprite, const uint8_t* pbSeed)
{
    int i, n = VqCmpSpriteCelCount(ptSprite);
    if (!gpbBlend) {
        gpbBlend = (BYTE*)calloc(65536, 1);
        VqCmpDeclareBlendTable(gpbBlend);
    }
    for (i = 0; i < n && i < 64; i++) {
        CelRef tCel;
        int x = (int)(pbSeed[i % 4] % 120) - 30, y = (int)(pbSeed[(i + 1) % 4] % 100) - 20;
        if (!VqCmpBindCel(&tCel, ptSprite, i) || !VqCmpPrepareCel(&tCel, 0, 1))
            abort();
        VqCmpDrawCel(&tCel, x, y, -5, BUF_W + 5, gabBuffer, BUF_H, BUF_W, gabLight, gpbBlend,
                     gabRemap);
        VqCmpDrawCel(&tCel, x, y, 10, 40, gabBuffer, BUF_H, BUF_W, NULL, gabRemap, NULL);
        VqCmpDrawCelClipped(&tCel, x, y, 0, BUF_W, gabBuffer, BUF_H, BUF_W, NULL, NULL,
                            pbSeed[2] % 8, pbSeed[3] % 64, NULL);
        VqCmpDrawCelShadow(&tCel, x, y, 0, BUF_W, gabBuffer, BUF_H, BUF_W,
                           (i & 1) ? gpbBlend : NULL, NULL);
    }
}

static void PrepareTiles(VqCmpTileSet* ptSet)
{
    int i, k, n = VqCmpTileCount(ptSet);
    for (i = 0; i < n && i < 256; i++) {
        TileRecord tTile;
        memset(&tTile, 0, sizeof tTile);
        if (!VqCmpBindTile(&tTile, ptSet, i) || !VqCmpPrepareTile(&tTile, 1, 0))
            abort();
        for (k = 0; k < tTile.nBlocks; k++)
            gabBuffer[k % sizeof gabBuffer] ^= ((const BYTE*)tTile.pBlocks[k].pData)[1023];
    }
}

int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t nSize)
{
    char szError[160];
    uint8_t abSeed[4] = {0, 0, 0, 0};
    if (nSize < 1 || nSize > (1u << 24))
        return 0;
    memcpy(abSeed, pbData + 1, nSize - 1 < 4 ? nSize - 1 : 4);
    if (pbData[0] & 1) {
        VqCmpTileSet* ptSet = VqCmpLoadTileSet(pbData + 1, (unsigned)(nSize - 1), szError,
                                               sizeof szError);
        if (ptSet) {
            PrepareTiles(ptSet);
            VqCmpFreeTileSet(ptSet);
        } else if (!szError[0]) {
            abort();  /* a refusal always says why */
        }
    } else {
        VqCmpSprite* ptSprite = VqCmpLoadSprite(pbData + 1, (unsigned)(nSize - 1), szError,
                                                sizeof szError);
        if (ptSprite) {
            DrawSprite(ptSprite, abSeed);
            VqCmpFreeSprite(ptSprite);
        } else if (!szError[0]) {
            abort();
        }
    }
    return 0;
}
