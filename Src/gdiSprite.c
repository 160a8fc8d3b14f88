/* Sprite and tile drawing: the colour-table record and draw modes, sprite draws through the
 * sprite library, tile culling and the hand-back of tile blocks to the host. */
#include <windows.h>
#include <string.h>
#include "gdiInternal.h"
#include "VqCMP.h"

static const char gszSprite[] = "gdiSprite";

ColorTables gtColorTables;
const ColorTables* gptColorTables;

/* ---- colour tables and draw modes ---- */

/* TableKind of DrawMode 0 to 7. */
static const int ganDrawModeKind[8] = {
    TABLE_BLEND, TABLE_BLEND, TABLE_BLEND, TABLE_REMAP,
    TABLE_REMAP, TABLE_PLAIN, TABLE_REMAP, TABLE_PLAIN,
};

/* Entry of the mode table of DrawMode 0 to 6; -1 for none. */
static const int ganDrawModeEntry[7] = {
    CT_BLEND_MODE0, CT_BLEND_MODE1, CT_BLEND_MODE2, CT_REMAP_MODE3,
    CT_REMAP_MODE4, -1, CT_REMAP_MODE6,
};

void __cdecl gdiSetColorTables(const ColorTables* ptTables)
{
    /* A null record leaves the one in force; there is nothing to copy. */
    if (!ptTables)
        return;
    memcpy(&gtColorTables, ptTables, sizeof gtColorTables);
    gptColorTables = &gtColorTables;
}

const BYTE* ColorTableEntry(int nEntry)
{
    if (!gptColorTables || nEntry < 0 || nEntry >= CT_ENTRIES)
        return NULL;
    return gptColorTables->apbTables[nEntry];
}

const BYTE* ResolveDrawMode(int nDrawMode, int* pnKind)
{
    unsigned uMode = (unsigned)nDrawMode;
    *pnKind = uMode < 8 ? ganDrawModeKind[uMode] : TABLE_PLAIN;
    if (uMode >= 7 || ganDrawModeEntry[uMode] < 0)
        return NULL;
    return ColorTableEntry(ganDrawModeEntry[uMode]);
}

const BYTE* ResolveLightTable(int nLight, int nDrawMode)
{
    BYTE bLight = (BYTE)nLight;
    if (nDrawMode == 7)
        return ColorTableEntry(CT_LIGHT_MODE7);
    if (bLight == 255)
        return NULL;
    return ColorTableEntry(CT_LIGHT_FIRST + (bLight >> 3));
}

/* ---- sprites ---- */

/* Edges are summed in 64 bits: positions anywhere in the 32-bit range stay exact. */
typedef long long EDGE;

/* A recolour index selects entry 52 + r; only 1 to 19 lie inside the record. */
static const BYTE* RecolorTable(int nRecolor)
{
    if (nRecolor < 1 || nRecolor > CT_ENTRIES - 1 - CT_RECOLOR_BASE)
        return NULL;
    return ColorTableEntry(CT_RECOLOR_BASE + nRecolor);
}

static const BYTE* ModeTable(int nDrawMode)
{
    int nKind;
    return ResolveDrawMode(nDrawMode, &nKind);
}

/* Prepares the cel and applies the reject tests against the whole buffer; the vertical
 * offset is asked for only once the horizontal test passed. */
static int CelOnScreen(CelRef* ptCel, int nX, int nY)
{
    void* hCel;
    EDGE nLeft, nBottom;
    int nWidth, nHeight;

    if (!VqCmpPrepareCel(ptCel, 0, 1))
        return 0;
    hCel = ptCel->hCel;
    nWidth = VqCmpGetCelWidth(hCel);
    nHeight = VqCmpGetCelHeight(hCel);
    nLeft = (EDGE)nX + VqCmpGetCelOffsetX(hCel);
    if (nLeft >= gnBufferWidth || nLeft + nWidth < 0)
        return 0;
    nBottom = (EDGE)nY + VqCmpGetCelOffsetY(hCel);
    if (nBottom < 0 || nBottom - nHeight >= gnBufferHeight)
        return 0;
    return 1;
}

/* The library call of slots 32 to 34, for a cel that passed the reject tests. */
static void DrawAcceptedCel(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                            const BYTE* pbRecolor)
{
    VqCmpDrawCel(ptCel, nX, nY, gnSpriteClipLeft, gnSpriteClipRight, gpbOffscreenBuffer,
                 gnBufferHeight, gnBufferWidth, ResolveLightTable(nLight, nDrawMode),
                 ModeTable(nDrawMode), pbRecolor);
}

int __cdecl gdiDrawSpriteEx(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                            const BYTE* pbRecolor)
{
    if (!gpbOffscreenBuffer || !CelOnScreen(ptCel, nX, nY))
        return 0;
    DrawAcceptedCel(ptCel, nX, nY, nLight, nDrawMode, pbRecolor);
    return 1;
}

int __cdecl gdiDrawSprite(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                          int nIgnored, const BYTE* pbRecolor)
{
    return gdiDrawSpriteEx(ptCel, nX, nY, nLight, nDrawMode, pbRecolor);
}

int __cdecl gdiDrawSpriteRecolored(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                                   int nRecolor)
{
    /* The table is looked up only for a sprite that passed the reject tests. */
    if (!gpbOffscreenBuffer || !CelOnScreen(ptCel, nX, nY))
        return 0;
    DrawAcceptedCel(ptCel, nX, nY, nLight, nDrawMode, RecolorTable(nRecolor));
    return 1;
}

void __cdecl gdiDrawSpriteRows(CelRef* ptCel, int nX, int nY, int nBottomCut, int nRowCount,
                               int nDrawMode)
{
    if (!gpbOffscreenBuffer || !CelOnScreen(ptCel, nX, nY))
        return;
    VqCmpDrawCelClipped(ptCel, nX, nY, gnSpriteClipLeft, gnSpriteClipRight, gpbOffscreenBuffer,
                        gnBufferHeight, gnBufferWidth, NULL, ModeTable(nDrawMode), nBottomCut,
                        nRowCount, NULL);
}

void __cdecl gdiDrawSpriteShadow(CelRef* ptCel, int nX, int nY)
{
    void* hCel;
    EDGE nLeft, nBottom;
    int nWidth, nHeight;
    const BYTE* pbShadow;

    if (!gpbOffscreenBuffer || !VqCmpPrepareCel(ptCel, 0, 1))
        return;
    hCel = ptCel->hCel;
    nWidth = VqCmpGetCelWidth(hCel);
    nHeight = VqCmpGetCelHeight(hCel);
    nLeft = (EDGE)nX + VqCmpGetCelOffsetX(hCel);
    /* The shadow leans left by up to the cel's height and is half as tall. */
    if (nLeft - nHeight >= gnBufferWidth || nLeft + nWidth < 0)
        return;
    nBottom = (EDGE)nY + VqCmpGetCelOffsetY(hCel);
    if (nBottom < 0 || nBottom - (nHeight >> 1) >= gnBufferHeight)
        return;
    pbShadow = gpHostInfo && gpHostInfo->bBlendEffects ? ColorTableEntry(CT_BLEND_MODE2) : NULL;
    VqCmpDrawCelShadow(ptCel, nX, nY, gnSpriteClipLeft, gnSpriteClipRight, gpbOffscreenBuffer,
                       gnBufferHeight, gnBufferWidth, pbShadow, NULL);
}

void __cdecl gdiDrawSpriteClipped(CelRef* ptCel, int nX, int nY, const ClipRect* ptClipRect,
                                  int nDrawMode)
{
    void* hCel;
    EDGE nLeft, nBottom, nTop, nBottomCut, nRowCount;
    int nWidth, nHeight, nClipLeft, nClipRight, nClipTop, nClipBottom;

    if (!gpbOffscreenBuffer || !VqCmpPrepareCel(ptCel, 0, 1))
        return;
    hCel = ptCel->hCel;
    nWidth = VqCmpGetCelWidth(hCel);
    nHeight = VqCmpGetCelHeight(hCel);

    nClipLeft = ptClipRect->left > 0 ? ptClipRect->left : 0;
    nClipRight = ptClipRect->right < gnBufferWidth ? ptClipRect->right : gnBufferWidth;
    if (nClipLeft > nClipRight)
        return;
    nLeft = (EDGE)nX + VqCmpGetCelOffsetX(hCel);
    if (nLeft >= nClipRight || nLeft + nWidth < nClipLeft)
        return;

    nClipTop = ptClipRect->top > 0 ? ptClipRect->top : 0;
    nClipBottom = ptClipRect->bottom < gnBufferHeight ? ptClipRect->bottom : gnBufferHeight;
    if (nClipTop > nClipBottom)
        return;
    nBottom = (EDGE)nY + VqCmpGetCelOffsetY(hCel);
    nTop = nBottom - nHeight;
    if (nBottom < nClipTop || nTop > nClipBottom)
        return;

    nBottomCut = nBottom > nClipBottom ? nBottom - nClipBottom - 1 : 0;
    if (nTop >= nClipTop)
        nRowCount = nHeight - nBottomCut;
    else
        nRowCount = nBottom - nClipTop - nBottomCut + 1;
    GDI_ASSERT(nRowCount > 0, "ptClipRect->bottom > 0", gszSprite, 206);

    VqCmpDrawCelClipped(ptCel, nX, nY, nClipLeft, nClipRight, gpbOffscreenBuffer,
                        gnBufferHeight, gnBufferWidth, NULL, ModeTable(nDrawMode),
                        (int)nBottomCut, (int)nRowCount, NULL);
}

int __cdecl gdiDrawAtPosition(int nX, int nY)
{
    if (!gpbOffscreenBuffer)
        return 0;
    GDI_ASSERT(nX > 0 && nX < gnBufferWidth - 80, "nX > 0 && nX < gnBufferWidth - 80",
               gszSprite, 424);
    GDI_ASSERT(nY > 0 && nY < gnBufferHeight - 80, "nY > 0 && nY < gnBufferHeight - 80",
               gszSprite, 425);
    return VqCmpDrawAt(gpbOffscreenBuffer + (size_t)nY * gnBufferWidth + nX, gnBufferWidth);
}

/* ---- tiles ---- */

/* The part of the buffer whose blocks reach the host: x in [nLeft, nRight), y in
 * [nTop, nBottom). Margins of one block at the left, top and bottom, none at the right. */
typedef struct TileRange {
    int nLeft, nRight, nTop, nBottom;
} TileRange;

enum { TILE_MARGIN = 32, TILE_LEVEL = 192 };

static void VisibleRange(int nScreenHalf, TileRange* ptRange)
{
    ptRange->nLeft = -TILE_MARGIN;
    ptRange->nRight = gnBufferWidth;
    if (nScreenHalf == SCREEN_LEFT)
        ptRange->nRight = gnBufferWidth - gnBufferWidth / 2;
    else if (nScreenHalf == SCREEN_RIGHT)
        ptRange->nLeft = gnBufferWidth / 2 - TILE_MARGIN;
    ptRange->nTop = -TILE_MARGIN;
    ptRange->nBottom = gnBufferHeight + TILE_MARGIN;
}

static int InRange(const TileRange* ptRange, EDGE nX, EDGE nY)
{
    return nX >= ptRange->nLeft && nX < ptRange->nRight && nY >= ptRange->nTop &&
           nY < ptRange->nBottom;
}

/* Which host routine a visible block goes to. */
enum { BLOCK_LIT, BLOCK_LIT_EX, BLOCK_PLAIN };

static int DrawTileBlocks(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                          int nScreenHalf, int nHow, int nValue)
{
    TileRange tRange;
    CornerLights tCorners;
    const TileBlock* ptBlock;
    int i, bAny = 0;

    /* Without a buffer the host has nowhere to draw; without a light row nothing to light. */
    if (!gpbOffscreenBuffer || !ptTile || (nHow != BLOCK_PLAIN && !ptLights))
        return 0;
    if (!VqCmpPrepareTile(ptTile, 1, 0))
        return 0;
    VisibleRange(nScreenHalf, &tRange);
    if (ptTile->nBlocks <= 0)
        return 0;
    for (i = 0, ptBlock = ptTile->pBlocks; i < ptTile->nBlocks; i++, ptBlock++) {
        EDGE nBlockX = (EDGE)nX + ptBlock->nOffsetX;
        EDGE nBlockY = (EDGE)nY + ptBlock->nOffsetY;
        int nColumn;
        if (!InRange(&tRange, nBlockX, nBlockY))
            continue;
        bAny = 1;
        if (nHow == BLOCK_PLAIN) {
            /* Read per block: a callback may change it for the next one. */
            if (gpHostInfo && gpHostInfo->bBlendEffects)
                gpHostCallbacks->pfnDrawBlockEx(ptBlock->pData, (int)nBlockX, (int)nBlockY,
                                                TILE_LEVEL);
            else
                gpHostCallbacks->pfnDrawBlock(ptBlock->pData, (int)nBlockX, (int)nBlockY);
            continue;
        }
        nColumn = ptBlock->nOffsetX >> 5;
        tCorners.adwLight[0] = ptLights[nColumn].bLight;
        tCorners.adwLight[1] = ptLights[nColumn + 1].bLight;
        tCorners.adwLight[2] = tCorners.adwLight[1];
        tCorners.adwLight[3] = tCorners.adwLight[0];
        if (nHow == BLOCK_LIT)
            gpHostCallbacks->pfnDrawBlockLit(ptBlock->pData, (int)nBlockX, (int)nBlockY,
                                             tCorners.adwLight);
        else
            gpHostCallbacks->pfnDrawBlockLitEx(ptBlock->pData, (int)nBlockX, (int)nBlockY,
                                               tCorners.adwLight, nValue);
    }
    return bAny;
}

int __cdecl gdiDrawTileLit(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                           int nScreenHalf)
{
    return DrawTileBlocks(ptTile, nX, nY, ptLights, nScreenHalf, BLOCK_LIT, 0);
}

int __cdecl gdiDrawTileLitEx(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                             int nScreenHalf, int nValue)
{
    return DrawTileBlocks(ptTile, nX, nY, ptLights, nScreenHalf, BLOCK_LIT_EX, nValue);
}

int __cdecl gdiDrawTile(TileRecord* ptTile, int nX, int nY, int nIgnored, int nScreenHalf)
{
    return DrawTileBlocks(ptTile, nX, nY, NULL, nScreenHalf, BLOCK_PLAIN, 0);
}

int __cdecl gdiDrawTileWhole(TileRecord* ptTile, int nValue, int nX, int nY, int nIgnored1,
                             int nIgnored2, int nIgnored3, int nScreenHalf, int nIgnored4)
{
    EDGE nWholeX = (EDGE)nX - 80;

    if (!gpbOffscreenBuffer || !ptTile || !VqCmpPrepareTile(ptTile, 1, 0))
        return 0;
    if (nScreenHalf == SCREEN_LEFT)
        nWholeX -= gnBufferWidth / 4;
    else if (nScreenHalf == SCREEN_RIGHT)
        nWholeX += gnBufferWidth / 4;
    /* Wraps as 32-bit arithmetic would, without overflowing. */
    return gpHostCallbacks->pfnDrawTileWhole(ptTile, (int)(unsigned)nWholeX, nY, nValue);
}
