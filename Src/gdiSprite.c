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

int __cdecl gdiDrawSpriteEx(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                            const BYTE* pbRecolor)
{
    (void)ptCel; (void)nX; (void)nY; (void)nLight; (void)nDrawMode; (void)pbRecolor;
    (void)gszSprite;
    return 0;
}

int __cdecl gdiDrawSprite(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                          int nIgnored, const BYTE* pbRecolor)
{
    (void)nIgnored;
    return gdiDrawSpriteEx(ptCel, nX, nY, nLight, nDrawMode, pbRecolor);
}

int __cdecl gdiDrawSpriteRecolored(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                                   int nRecolor)
{
    (void)ptCel; (void)nX; (void)nY; (void)nLight; (void)nDrawMode; (void)nRecolor;
    return 0;
}

void __cdecl gdiDrawSpriteRows(CelRef* ptCel, int nX, int nY, int nBottomCut, int nRowCount,
                               int nDrawMode)
{
    (void)ptCel; (void)nX; (void)nY; (void)nBottomCut; (void)nRowCount; (void)nDrawMode;
}

void __cdecl gdiDrawSpriteShadow(CelRef* ptCel, int nX, int nY)
{
    (void)ptCel; (void)nX; (void)nY;
}

void __cdecl gdiDrawSpriteClipped(CelRef* ptCel, int nX, int nY, const ClipRect* ptClipRect,
                                  int nDrawMode)
{
    (void)ptCel; (void)nX; (void)nY; (void)ptClipRect; (void)nDrawMode;
}

int __cdecl gdiDrawAtPosition(int nX, int nY)
{
    (void)nX; (void)nY;
    return 0;
}

/* ---- tiles ---- */

int __cdecl gdiDrawTileLit(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                           int nScreenHalf)
{
    (void)ptTile; (void)nX; (void)nY; (void)ptLights; (void)nScreenHalf;
    return 0;
}

int __cdecl gdiDrawTileLitEx(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                             int nScreenHalf, int nValue)
{
    (void)ptTile; (void)nX; (void)nY; (void)ptLights; (void)nScreenHalf; (void)nValue;
    return 0;
}

int __cdecl gdiDrawTile(TileRecord* ptTile, int nX, int nY, int nIgnored, int nScreenHalf)
{
    (void)ptTile; (void)nX; (void)nY; (void)nIgnored; (void)nScreenHalf;
    return 0;
}

int __cdecl gdiDrawTileWhole(TileRecord* ptTile, int nValue, int nX, int nY, int nIgnored1,
                             int nIgnored2, int nIgnored3, int nScreenHalf, int nIgnored4)
{
    (void)ptTile; (void)nValue; (void)nX; (void)nY; (void)nIgnored1; (void)nIgnored2;
    (void)nIgnored3; (void)nScreenHalf; (void)nIgnored4;
    return 0;
}
