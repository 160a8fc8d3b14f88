/* Sprite and tile drawing: the colour-table record and draw modes, sprite draws through the
 * sprite library, tile culling and the hand-back of tile blocks to the host. */
#include <windows.h>
#include <array>
#include <string.h>
#include "gdiInternal.h"
#include "VqCMP.h"

namespace {

constexpr char gszSprite[] = "gdiSprite";

/* TableKind of DrawMode 0 to 7. */
constexpr std::array<TableKind, 8> ganDrawModeKind = {
    TableKind::Blend, TableKind::Blend, TableKind::Blend, TableKind::Remap,
    TableKind::Remap, TableKind::Plain, TableKind::Remap, TableKind::Plain,
};

/* Entry of the mode table of DrawMode 0 to 6; -1 for none. */
constexpr std::array<int, 7> ganDrawModeEntry = {
    CT_BLEND_MODE0, CT_BLEND_MODE1, CT_BLEND_MODE2, CT_REMAP_MODE3,
    CT_REMAP_MODE4, -1, CT_REMAP_MODE6,
};

}  // namespace

constinit ColorTables gtColorTables = {};
constinit const ColorTables* gptColorTables = nullptr;

/* ---- colour tables and draw modes ---- */

void __cdecl gdiSetColorTables(const ColorTables* ptTables) noexcept
{
    /* A null record leaves the one in force; there is nothing to copy. */
    if (!ptTables)
        return;
    memcpy(&gtColorTables, ptTables, sizeof gtColorTables);
    gptColorTables = &gtColorTables;
}

const BYTE* ColorTableEntry(int nEntry) noexcept
{
    if (!gptColorTables || nEntry < 0 || nEntry >= CT_ENTRIES)
        return nullptr;
    return gptColorTables->apbTables[nEntry];
}

const BYTE* ResolveDrawMode(int nDrawMode, TableKind* pnKind) noexcept
{
    const unsigned uMode = (unsigned)nDrawMode;
    *pnKind = uMode < ganDrawModeKind.size() ? ganDrawModeKind[uMode] : TableKind::Plain;
    if (uMode >= ganDrawModeEntry.size() || ganDrawModeEntry[uMode] < 0)
        return nullptr;
    return ColorTableEntry(ganDrawModeEntry[uMode]);
}

const BYTE* ResolveLightTable(int nLight, int nDrawMode) noexcept
{
    const BYTE bLight = (BYTE)nLight;
    if (nDrawMode == 7)
        return ColorTableEntry(CT_LIGHT_MODE7);
    if (bLight == 255)
        return nullptr;
    return ColorTableEntry(CT_LIGHT_FIRST + (bLight >> 3));
}

/* ---- sprites ---- */

namespace {

/* Edges are summed in 64 bits: positions anywhere in the 32-bit range stay exact. */
using EDGE = long long;

/* A recolour index selects entry 52 + r; only 1 to 19 lie inside the record. */
const BYTE* RecolorTable(int nRecolor)
{
    if (nRecolor < 1 || nRecolor > CT_ENTRIES - 1 - CT_RECOLOR_BASE)
        return nullptr;
    return ColorTableEntry(CT_RECOLOR_BASE + nRecolor);
}

const BYTE* ModeTable(int nDrawMode)
{
    TableKind nKind;
    return ResolveDrawMode(nDrawMode, &nKind);
}

/* What the reject tests need of a prepared cel. */
struct CelBounds {
    int nWidth;
    int nHeight;
    EDGE nLeft;  /* first column */
    void* hCel;
};

CelBounds CelAt(CelRef* ptCel, int nX)
{
    void* hCel = ptCel->hCel;
    const int nWidth = VqCmpGetCelWidth(hCel);
    const int nHeight = VqCmpGetCelHeight(hCel);
    return {nWidth, nHeight, (EDGE)nX + VqCmpGetCelOffsetX(hCel), hCel};
}

/* Prepares the cel and applies the reject tests against the whole buffer; the vertical
 * offset is asked for only once the horizontal test passed. */
bool CelOnScreen(CelRef* ptCel, int nX, int nY)
{
    if (!VqCmpPrepareCel(ptCel, 0, 1))
        return false;
    const CelBounds c = CelAt(ptCel, nX);
    if (c.nLeft >= gnBufferWidth || c.nLeft + c.nWidth < 0)
        return false;
    const EDGE nBottom = (EDGE)nY + VqCmpGetCelOffsetY(c.hCel);
    return nBottom >= 0 && nBottom - c.nHeight < gnBufferHeight;
}

/* The library call of slots 32 to 34, for a cel that passes the reject tests; the recolour
 * table is looked up only then. */
template <class RecolorOf>
int DrawOnScreenCel(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode, RecolorOf recolor)
{
    if (!gpbOffscreenBuffer || !CelOnScreen(ptCel, nX, nY))
        return 0;
    const Surface8 s = BackBuffer();
    VqCmpDrawCel(ptCel, nX, nY, gnSpriteClipLeft, gnSpriteClipRight, s.pbFirst, s.nHeight,
                 s.nWidth, ResolveLightTable(nLight, nDrawMode), ModeTable(nDrawMode), recolor());
    return 1;
}

}  // namespace

int __cdecl gdiDrawSpriteEx(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                            const BYTE* pbRecolor) noexcept
{
    return DrawOnScreenCel(ptCel, nX, nY, nLight, nDrawMode, [pbRecolor] { return pbRecolor; });
}

int __cdecl gdiDrawSprite(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                          int nIgnored, const BYTE* pbRecolor) noexcept
{
    return gdiDrawSpriteEx(ptCel, nX, nY, nLight, nDrawMode, pbRecolor);
}

int __cdecl gdiDrawSpriteRecolored(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                                   int nRecolor) noexcept
{
    return DrawOnScreenCel(ptCel, nX, nY, nLight, nDrawMode,
                           [nRecolor] { return RecolorTable(nRecolor); });
}

void __cdecl gdiDrawSpriteRows(CelRef* ptCel, int nX, int nY, int nBottomCut, int nRowCount,
                               int nDrawMode) noexcept
{
    if (!gpbOffscreenBuffer || !CelOnScreen(ptCel, nX, nY))
        return;
    const Surface8 s = BackBuffer();
    VqCmpDrawCelClipped(ptCel, nX, nY, gnSpriteClipLeft, gnSpriteClipRight, s.pbFirst,
                        s.nHeight, s.nWidth, nullptr, ModeTable(nDrawMode), nBottomCut,
                        nRowCount, nullptr);
}

void __cdecl gdiDrawSpriteShadow(CelRef* ptCel, int nX, int nY) noexcept
{
    const Surface8 s = BackBuffer();
    if (!s.pbFirst || !VqCmpPrepareCel(ptCel, 0, 1))
        return;
    const CelBounds c = CelAt(ptCel, nX);
    /* The shadow leans left by up to the cel's height and is half as tall. */
    if (c.nLeft - c.nHeight >= s.nWidth || c.nLeft + c.nWidth < 0)
        return;
    const EDGE nBottom = (EDGE)nY + VqCmpGetCelOffsetY(c.hCel);
    if (nBottom < 0 || nBottom - (c.nHeight >> 1) >= s.nHeight)
        return;
    const BYTE* pbShadow =
        gpHostInfo && gpHostInfo->bBlendEffects ? ColorTableEntry(CT_BLEND_MODE2) : nullptr;
    VqCmpDrawCelShadow(ptCel, nX, nY, gnSpriteClipLeft, gnSpriteClipRight, s.pbFirst,
                       s.nHeight, s.nWidth, pbShadow, nullptr);
}

void __cdecl gdiDrawSpriteClipped(CelRef* ptCel, int nX, int nY, const ClipRect* ptClipRect,
                                  int nDrawMode) noexcept
{
    const Surface8 s = BackBuffer();
    if (!s.pbFirst || !VqCmpPrepareCel(ptCel, 0, 1))
        return;
    void* hCel = ptCel->hCel;
    const int nWidth = VqCmpGetCelWidth(hCel);
    const int nHeight = VqCmpGetCelHeight(hCel);

    /* The offsets are asked for only once the clip span is known to be sound. */
    const int nClipLeft = ptClipRect->left > 0 ? ptClipRect->left : 0;
    const int nClipRight = ptClipRect->right < s.nWidth ? ptClipRect->right : s.nWidth;
    if (nClipLeft > nClipRight)
        return;
    const EDGE nLeft = (EDGE)nX + VqCmpGetCelOffsetX(hCel);
    if (nLeft >= nClipRight || nLeft + nWidth < nClipLeft)
        return;

    const int nClipTop = ptClipRect->top > 0 ? ptClipRect->top : 0;
    const int nClipBottom = ptClipRect->bottom < s.nHeight ? ptClipRect->bottom : s.nHeight;
    if (nClipTop > nClipBottom)
        return;
    const EDGE nBottom = (EDGE)nY + VqCmpGetCelOffsetY(hCel);
    const EDGE nTop = nBottom - nHeight;
    if (nBottom < nClipTop || nTop > nClipBottom)
        return;

    const EDGE nBottomCut = nBottom > nClipBottom ? nBottom - nClipBottom - 1 : 0;
    const EDGE nRowCount = nTop >= nClipTop ? nHeight - nBottomCut
                                            : nBottom - nClipTop - nBottomCut + 1;
    gdiAssert(nRowCount > 0, "ptClipRect->bottom > 0", gszSprite, 206);

    VqCmpDrawCelClipped(ptCel, nX, nY, nClipLeft, nClipRight, s.pbFirst, s.nHeight, s.nWidth,
                        nullptr, ModeTable(nDrawMode), (int)nBottomCut, (int)nRowCount,
                        nullptr);
}

int __cdecl gdiDrawAtPosition(int nX, int nY) noexcept
{
    const Surface8 s = BackBuffer();
    if (!s.pbFirst)
        return 0;
    gdiAssert(nX > 0 && nX < s.nWidth - 80, "nX > 0 && nX < gnBufferWidth - 80", gszSprite, 424);
    gdiAssert(nY > 0 && nY < s.nHeight - 80, "nY > 0 && nY < gnBufferHeight - 80", gszSprite,
              425);
    return VqCmpDrawAt(s.Row(nY) + nX, s.nPitch);
}

/* ---- tiles ---- */

namespace {

constexpr int TILE_MARGIN = 32;
constexpr int TILE_LEVEL = 192;

/* The part of the buffer whose blocks reach the host: x in [nLeft, nRight), y in
 * [nTop, nBottom). Margins of one block at the left, top and bottom, none at the right. */
struct TileRange {
    int nLeft, nRight, nTop, nBottom;

    bool Holds(EDGE nX, EDGE nY) const
    {
        return nX >= nLeft && nX < nRight && nY >= nTop && nY < nBottom;
    }
};

TileRange VisibleRange(const Surface8& s, int nScreenHalf)
{
    TileRange t = {-TILE_MARGIN, s.nWidth, -TILE_MARGIN, s.nHeight + TILE_MARGIN};
    if (nScreenHalf == SCREEN_LEFT)
        t.nRight = s.nWidth - s.nWidth / 2;
    else if (nScreenHalf == SCREEN_RIGHT)
        t.nLeft = s.nWidth / 2 - TILE_MARGIN;
    return t;
}

/* The corner lights of the block in column nColumn of the light row. */
CornerLights CornersOf(const LightRow* ptLights, int nColumn)
{
    const DWORD dwLeft = ptLights[nColumn].bLight, dwRight = ptLights[nColumn + 1].bLight;
    return {{dwLeft, dwRight, dwRight, dwLeft}};
}

/* Hands every visible block to draw(block, x, y); true if any was visible. Without a buffer
 * the host has nowhere to draw. */
template <class DrawBlock>
int DrawTileBlocks(TileRecord* ptTile, int nX, int nY, int nScreenHalf, DrawBlock draw)
{
    const Surface8 s = BackBuffer();
    if (!s.pbFirst || !ptTile)
        return 0;
    if (!VqCmpPrepareTile(ptTile, 1, 0))
        return 0;
    const TileRange tRange = VisibleRange(s, nScreenHalf);
    int bAny = 0;
    for (int i = 0; i < ptTile->nBlocks; i++) {
        const TileBlock* ptBlock = &ptTile->pBlocks[i];
        const EDGE nBlockX = (EDGE)nX + ptBlock->nOffsetX;
        const EDGE nBlockY = (EDGE)nY + ptBlock->nOffsetY;
        if (!tRange.Holds(nBlockX, nBlockY))
            continue;
        bAny = 1;
        draw(ptBlock, (int)nBlockX, (int)nBlockY);
    }
    return bAny;
}

}  // namespace

/* Without a light row there is nothing to light. */
int __cdecl gdiDrawTileLit(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                           int nScreenHalf) noexcept
{
    if (!ptLights)
        return 0;
    return DrawTileBlocks(ptTile, nX, nY, nScreenHalf,
                          [ptLights](const TileBlock* ptBlock, int x, int y) {
        CornerLights t = CornersOf(ptLights, ptBlock->nOffsetX >> 5);
        gpHostCallbacks->pfnDrawBlockLit(ptBlock->pData, x, y, t.adwLight);
    });
}

int __cdecl gdiDrawTileLitEx(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                             int nScreenHalf, int nValue) noexcept
{
    if (!ptLights)
        return 0;
    return DrawTileBlocks(ptTile, nX, nY, nScreenHalf,
                          [ptLights, nValue](const TileBlock* ptBlock, int x, int y) {
        CornerLights t = CornersOf(ptLights, ptBlock->nOffsetX >> 5);
        gpHostCallbacks->pfnDrawBlockLitEx(ptBlock->pData, x, y, t.adwLight, nValue);
    });
}

int __cdecl gdiDrawTile(TileRecord* ptTile, int nX, int nY, int nIgnored,
                        int nScreenHalf) noexcept
{
    return DrawTileBlocks(ptTile, nX, nY, nScreenHalf, [](const TileBlock* ptBlock, int x, int y) {
        /* Read per block: a callback may change it for the next one. */
        if (gpHostInfo && gpHostInfo->bBlendEffects)
            gpHostCallbacks->pfnDrawBlockEx(ptBlock->pData, x, y, TILE_LEVEL);
        else
            gpHostCallbacks->pfnDrawBlock(ptBlock->pData, x, y);
    });
}

int __cdecl gdiDrawTileWhole(TileRecord* ptTile, int nValue, int nX, int nY, int nIgnored1,
                             int nIgnored2, int nIgnored3, int nScreenHalf,
                             int nIgnored4) noexcept
{
    if (!gpbOffscreenBuffer || !ptTile || !VqCmpPrepareTile(ptTile, 1, 0))
        return 0;
    EDGE nWholeX = (EDGE)nX - 80;
    if (nScreenHalf == SCREEN_LEFT)
        nWholeX -= gnBufferWidth / 4;
    else if (nScreenHalf == SCREEN_RIGHT)
        nWholeX += gnBufferWidth / 4;
    /* Wraps as 32-bit arithmetic would, without overflowing. */
    return gpHostCallbacks->pfnDrawTileWhole(ptTile, (int)(unsigned)nWholeX, nY, nValue);
}
