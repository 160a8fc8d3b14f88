/* The sprite and tile scene of the demo: a converted figure drawn plain, lit, recoloured,
 * translucent, clipped, with its shadow and in the ghost light of DrawMode 7, walking; a strip
 * of lit tiles culled to the left half of the screen and one of plain tiles culled to the
 * right half, drawn by the host's own block routines below; and the marker of slot 52.
 *
 * The scene loads its sprite and tile files through the loader operations of our VqCMP
 * stand-in, and builds its colour tables from the palette in force, which it reads back
 * through export 10001. The assets' own palettes are mapped onto that palette at load. */
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "demoSprites.h"
#include "demoPlatform.h"

static DemoLibraries gtApi;

static VqCmpSprite* gptHero;
static VqCmpTileSet* gptGround;
static int gnGroundTiles;
static HostCallbacks gtSavedCallbacks;
static HostCallbacks* gptHostCallbacks;

/* The host's tables: 32 light tables, a ghost light, two recolourings, three remaps and one
 * half-and-half blend that also serves as the shadow table. */
static ColorTables gtTables;
static BYTE gaabLight[32][256];
static BYTE gabGhost[256];
static BYTE gaabRecolor[2][256];
static BYTE gaabRemap[3][256];
static BYTE gabBlend[65536];
static PALETTEENTRY gaPalette[256];

static BYTE* gpbBuffer;
static int gnWidth, gnHeight;

/* Everything the scene calls, or it is left out. */
static int HaveApi(void)
{
    return gtApi.pfnLoadSprite && gtApi.pfnFreeSprite && gtApi.pfnSpritePalette &&
           gtApi.pfnRemapSprite && gtApi.pfnBindCel && gtApi.pfnLoadTiles && gtApi.pfnFreeTiles &&
           gtApi.pfnTilesPalette && gtApi.pfnRemapTiles && gtApi.pfnBindTile &&
           gtApi.pfnTileCount && gtApi.pfnDeclareBlend && gtApi.pfnForgetBlend &&
           gtApi.pfnNearest && gtApi.pfnGetPalette && gtApi.pfnGetBackBuffer &&
           gtApi.pfnGetHostCallbacks;
}

static BYTE Clamp(int n)
{
    return (BYTE)(n < 0 ? 0 : n > 255 ? 255 : n);
}

/* Nearest entry of the palette in force; index 0 is kept for clear tile pixels. */
static BYTE Nearest(int r, int g, int b)
{
    return (BYTE)(1 + gtApi.pfnNearest(gaPalette + 1, 255, Clamp(r), Clamp(g), Clamp(b)));
}

static void ReadPalette(void)
{
    HPALETTE hPalette = NULL;
    RGBQUAD* ptQuads = NULL;
    int i;
    gtApi.pfnGetPalette(&hPalette, &ptQuads);
    for (i = 0; i < 256; i++) {
        gaPalette[i].peRed = ptQuads ? ptQuads[i].rgbRed : (BYTE)i;
        gaPalette[i].peGreen = ptQuads ? ptQuads[i].rgbGreen : (BYTE)i;
        gaPalette[i].peBlue = ptQuads ? ptQuads[i].rgbBlue : (BYTE)i;
        gaPalette[i].peFlags = 0;
    }
}

static void BuildTables(void)
{
    int i, k;
    memset(&gtTables, 0, sizeof gtTables);
    for (i = 0; i < 256; i++) {
        int r = gaPalette[i].peRed, g = gaPalette[i].peGreen, b = gaPalette[i].peBlue;
        for (k = 0; k < 32; k++)
            gaabLight[k][i] = Nearest(r * (k + 4) / 28, g * (k + 4) / 28, b * (k + 4) / 28);
        gabGhost[i] = Nearest((r + g + b) / 6, (r + g + b) / 4, (r + g + b) / 2);
        gaabRecolor[0][i] = Nearest(g, r, b);   /* red and green change places */
        gaabRecolor[1][i] = Nearest(b, g, r);
        gaabRemap[0][i] = Nearest(r / 2, g / 2, b / 2);
        gaabRemap[1][i] = Nearest(255 - r, 255 - g, 255 - b);
        gaabRemap[2][i] = Nearest(r, g / 3, b / 3);
    }
    for (i = 0; i < 256; i++)
        for (k = 0; k < 256; k++)
            gabBlend[i * 256 + k] = Nearest((gaPalette[i].peRed + gaPalette[k].peRed) / 2,
                                            (gaPalette[i].peGreen + gaPalette[k].peGreen) / 2,
                                            (gaPalette[i].peBlue + gaPalette[k].peBlue) / 2);
    for (k = 0; k < 3; k++)
        gtTables.apbTables[CT_BLEND_MODE2 + k] = gabBlend;
    for (k = 0; k < 32; k++)
        gtTables.apbTables[CT_LIGHT_FIRST + k] = gaabLight[k];
    gtTables.apbTables[CT_RECOLOR_BASE + 1] = gaabRecolor[0];
    gtTables.apbTables[CT_RECOLOR_BASE + 2] = gaabRecolor[1];
    gtTables.apbTables[CT_REMAP_MODE3] = gaabRemap[0];
    gtTables.apbTables[CT_REMAP_MODE4] = gaabRemap[1];
    gtTables.apbTables[CT_REMAP_MODE6] = gaabRemap[2];
    gtTables.apbTables[CT_LIGHT_MODE7] = gabGhost;
}

/* Maps an asset's own palette onto the one in force. */
static void AssetMap(const BYTE* pbPalette, BYTE* pbMap)
{
    int i;
    pbMap[0] = 0;
    for (i = 1; i < 256; i++)
        pbMap[i] = pbPalette ? Nearest(pbPalette[3 * i], pbPalette[3 * i + 1], pbPalette[3 * i + 2])
                             : (BYTE)i;
}

/* ---- the host's block routines: 32 x 32 indexes, 0 clear ---- */

static const BYTE* LightOf(DWORD dwLight)
{
    return gaabLight[(dwLight & 255) >> 3];
}

/* Across the block the light goes from the left corners' value to the right ones'. */
static void BlitBlock(const BYTE* pbBlock, int nX, int nY, DWORD dwLeft, DWORD dwRight,
                      const BYTE* pbRemap)
{
    int x, y;
    if (!gpbBuffer)
        return;
    for (y = 0; y < VQCMP_BLOCK_SIZE; y++) {
        int nRow = nY + y;
        if (nRow < 0 || nRow >= gnHeight)
            continue;
        for (x = 0; x < VQCMP_BLOCK_SIZE; x++) {
            int nCol = nX + x;
            BYTE b = pbBlock[y * VQCMP_BLOCK_SIZE + x];
            if (!b || nCol < 0 || nCol >= gnWidth)
                continue;
            if (pbRemap)
                b = pbRemap[b];
            else if (dwLeft != 255 || dwRight != 255)
                b = LightOf(dwLeft + ((int)dwRight - (int)dwLeft) * x / (VQCMP_BLOCK_SIZE - 1))[b];
            gpbBuffer[(size_t)nRow * gnWidth + nCol] = b;
        }
    }
}

static void __cdecl OnDrawBlock(void* pData, int nX, int nY)
{
    BlitBlock((const BYTE*)pData, nX, nY, 255, 255, NULL);
}

static void __cdecl OnDrawBlockEx(void* pData, int nX, int nY, int nLevel)
{
    BlitBlock((const BYTE*)pData, nX, nY, 255, 255, LightOf((DWORD)nLevel));
}

static void __cdecl OnDrawBlockLit(void* pData, int nX, int nY, DWORD* pdwCorners)
{
    BlitBlock((const BYTE*)pData, nX, nY, pdwCorners[0], pdwCorners[1], NULL);
}

static void __cdecl OnDrawBlockLitEx(void* pData, int nX, int nY, DWORD* pdwCorners, int nValue)
{
    BlitBlock((const BYTE*)pData, nX, nY, pdwCorners[0], pdwCorners[1], NULL);
}

static int __cdecl OnDrawTileWhole(void* pTile, int nX, int nY, int nValue)
{
    const TileRecord* ptTile = (const TileRecord*)pTile;
    int i;
    for (i = 0; i < ptTile->nBlocks; i++)
        BlitBlock((const BYTE*)ptTile->pBlocks[i].pData, nX + ptTile->pBlocks[i].nOffsetX,
                  nY + ptTile->pBlocks[i].nOffsetY, 255, 255, NULL);
    return ptTile->nBlocks;
}

int DemoSpritesInit(const DemoLibraries* ptLibs, const char* pszAssetDir)
{
    DriverFunctions* pFuncs = ptLibs->pFuncs;
    char szPath[1024];
    BYTE abMap[256];
    gtApi = *ptLibs;
    if (!HaveApi()) {
        fprintf(stderr, "demo: the sprite library is not at hand\n");
        return 0;
    }
    snprintf(szPath, sizeof szPath, "%s/hero.vqs", pszAssetDir);
    gptHero = gtApi.pfnLoadSprite(szPath);
    snprintf(szPath, sizeof szPath, "%s/ground.vqt", pszAssetDir);
    gptGround = gtApi.pfnLoadTiles(szPath);
    if (!gptHero || !gptGround) {
        DemoSpritesShutdown();
        return 0;
    }
    gnGroundTiles = gtApi.pfnTileCount(gptGround);

    ReadPalette();
    BuildTables();
    AssetMap(gtApi.pfnSpritePalette(gptHero), abMap);
    gtApi.pfnRemapSprite(gptHero, abMap);
    AssetMap(gtApi.pfnTilesPalette(gptGround), abMap);
    gtApi.pfnRemapTiles(gptGround, abMap);
    pFuncs->gdiSetColorTables(&gtTables);
    gtApi.pfnDeclareBlend(gabBlend);

    gptHostCallbacks = gtApi.pfnGetHostCallbacks();
    if (gptHostCallbacks) {
        gtSavedCallbacks = *gptHostCallbacks;
        gptHostCallbacks->pfnDrawBlock = OnDrawBlock;
        gptHostCallbacks->pfnDrawTileWhole = OnDrawTileWhole;
        gptHostCallbacks->pfnDrawBlockLit = OnDrawBlockLit;
        gptHostCallbacks->pfnDrawBlockEx = OnDrawBlockEx;
        gptHostCallbacks->pfnDrawBlockLitEx = OnDrawBlockLitEx;
    }
    return 1;
}

/* Text on a darkened band, so that it reads over any background. */
static void Label(DriverFunctions* pFuncs, int nX, int nY, const char* pszFormat, ...)
{
    va_list args;
    int x, y;
    for (y = nY - 1; y < nY + 11; y++)
        for (x = nX - 2; x < nX + 6 * (int)strlen(pszFormat) + 2; x++)
            if (x >= 0 && x < gnWidth && y >= 0 && y < gnHeight)
                gpbBuffer[(size_t)y * gnWidth + x] = gaabRemap[0][gaabRemap[0][gpbBuffer[(size_t)y * gnWidth + x]]];
    va_start(args, pszFormat);
    pFuncs->gdiDrawText(nX, nY, pszFormat, args);
    va_end(args);
}

/* A frame just outside a clip rectangle, so that the cut shows. */
static void Frame(const ClipRect* ptClip, BYTE bColor)
{
    int x, y;
    for (x = ptClip->left - 1; x <= ptClip->right; x++)
        for (y = ptClip->top - 1; y <= ptClip->bottom + 1; y += ptClip->bottom - ptClip->top + 2)
            if (x >= 0 && x < gnWidth && y >= 0 && y < gnHeight)
                gpbBuffer[(size_t)y * gnWidth + x] = bColor;
    for (y = ptClip->top - 1; y <= ptClip->bottom + 1; y++)
        for (x = ptClip->left - 1; x <= ptClip->right; x += ptClip->right - ptClip->left + 1)
            if (x >= 0 && x < gnWidth && y >= 0 && y < gnHeight)
                gpbBuffer[(size_t)y * gnWidth + x] = bColor;
}

void DemoSpritesDraw(DriverFunctions* pFuncs, int nFrame)
{
    CelRef tCel;
    TileRecord tTile;
    LightRow atLights[4];
    ClipRect tClip;
    int i, nStep, nGround, nBase, x, nWhite;

    if (!gptHero || !gptGround)
        return;
    gtApi.pfnGetBackBuffer(&gpbBuffer, &gnHeight, &gnWidth);
    if (!gpbBuffer)
        return;
    nWhite = Nearest(255, 255, 255);

    /* Two strips of ground: lit and culled to the left half, plain and culled to the right. */
    nGround = gnHeight / 2 + 20;
    memset(&tTile, 0, sizeof tTile);
    for (x = -64, i = 0; x < gnWidth + 64; x += 64, i++) {
        int k;
        for (k = 0; k < 4; k++)
            atLights[k].bLight = (BYTE)(128 + 120 * ((k + i + nFrame / 4) % 3 - 1));
        gtApi.pfnBindTile(&tTile, gptGround, i % gnGroundTiles);
        pFuncs->gdiDrawTileLit(&tTile, x, nGround, atLights, SCREEN_LEFT);
        pFuncs->gdiDrawTile(&tTile, x, nGround + 64, 0, SCREEN_RIGHT);
    }
    gtApi.pfnBindTile(&tTile, gptGround, 0);
    pFuncs->gdiDrawTileWhole(&tTile, 0, gnWidth / 2 + 80, nGround - 80, 0, 0, 0, SCREEN_WHOLE, 0);
    Label(pFuncs, 8, nGround - 14, "tiles: lit, left half");
    Label(pFuncs, gnWidth / 2 + 8, nGround + 130, "tiles: plain, right half");

    /* The figure, once per effect, standing on the first strip. */
    nStep = gnWidth / 9;
    nBase = nGround;
    gtApi.pfnBindCel(&tCel, gptHero, (nFrame / 6) % 2);
    for (i = 0; i < 8; i++) {
        int nX = nStep / 2 + i * nStep;
        switch (i) {
        case 0:
            pFuncs->gdiDrawSprite(&tCel, nX, nBase, 255, 5, 0, NULL);
            Label(pFuncs, nX - 20, nBase - 64, "plain");
            break;
        case 1:
            pFuncs->gdiDrawSpriteEx(&tCel, nX, nBase, 60, 5, NULL);
            Label(pFuncs, nX - 20, nBase - 64, "lit 60");
            break;
        case 2:
            pFuncs->gdiDrawSpriteRecolored(&tCel, nX, nBase, 255, 5, 1);
            Label(pFuncs, nX - 20, nBase - 64, "recoloured");
            break;
        case 3:
            pFuncs->gdiDrawSpriteEx(&tCel, nX, nBase, 255, 2, NULL);
            Label(pFuncs, nX - 20, nBase - 64, "translucent");
            break;
        case 4:
            tClip.left = nX - 8;
            tClip.right = nX + 16;
            tClip.top = nBase - 40;
            tClip.bottom = nBase - 12;
            Frame(&tClip, (BYTE)nWhite);
            pFuncs->gdiDrawSpriteClipped(&tCel, nX, nBase, &tClip, 5);
            Label(pFuncs, nX - 20, nBase - 64, "clipped");
            break;
        case 5:
            pFuncs->gdiDrawSpriteShadow(&tCel, nX, nBase);
            pFuncs->gdiDrawSprite(&tCel, nX, nBase, 255, 5, 0, NULL);
            Label(pFuncs, nX - 20, nBase - 64, "shadow");
            break;
        case 6:
            pFuncs->gdiDrawSpriteEx(&tCel, nX, nBase, 255, 7, NULL);
            Label(pFuncs, nX - 20, nBase - 64, "ghost");
            break;
        default:
            pFuncs->gdiDrawSpriteRows(&tCel, nX, nBase, 0, 24, 3);
            Label(pFuncs, nX - 20, nBase - 64, "rows, remap");
            break;
        }
    }
    /* One walks across the screen, with its shadow; off-screen it is rejected. */
    x = (nFrame * 6) % (gnWidth + 200) - 100;
    pFuncs->gdiDrawSpriteShadow(&tCel, x, nGround + 120);
    pFuncs->gdiDrawSpriteEx(&tCel, x, nGround + 120, 200, 5, NULL);
    if (gnWidth > 200 && gnHeight > 200)
        pFuncs->gdiDrawAtPosition(gnWidth - 120, 40);
}

void DemoSpritesShutdown(void)
{
    if (gptHostCallbacks) {
        gptHostCallbacks->pfnDrawBlock = gtSavedCallbacks.pfnDrawBlock;
        gptHostCallbacks->pfnDrawTileWhole = gtSavedCallbacks.pfnDrawTileWhole;
        gptHostCallbacks->pfnDrawBlockLit = gtSavedCallbacks.pfnDrawBlockLit;
        gptHostCallbacks->pfnDrawBlockEx = gtSavedCallbacks.pfnDrawBlockEx;
        gptHostCallbacks->pfnDrawBlockLitEx = gtSavedCallbacks.pfnDrawBlockLitEx;
        gptHostCallbacks = NULL;
    }
    if (gtApi.pfnForgetBlend)
        gtApi.pfnForgetBlend();
    if (gptHero)
        gtApi.pfnFreeSprite(gptHero);
    if (gptGround)
        gtApi.pfnFreeTiles(gptGround);
    gptHero = NULL;
    gptGround = NULL;
}
