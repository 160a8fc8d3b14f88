/* What differs between the demo's two targets: how it reaches the driver and the sprite
 * library, and its window. On Windows it loads the DLLs as the game does; natively it is
 * linked with them and draws into a window of the native layer. */
#ifndef VQ_DEMOPLATFORM_H
#define VQ_DEMOPLATFORM_H

#include <windows.h>
#include "VqGdi.h"
#include "VqCmpLoad.h"

typedef int (__cdecl *PFNNEAREST)(const PALETTEENTRY*, int, int, int, int);

/* The driver's exports and the sprite library's operations the demo calls. */
typedef struct DemoLibraries {
    DriverFunctions* pFuncs;
    PFNGETPALETTE pfnGetPalette;
    PFNGETBACKBUFFER pfnGetBackBuffer;
    PFNGETHOSTCALLBACKS pfnGetHostCallbacks;
    PFNVQCMPLOADSPRITEFILE pfnLoadSprite;
    PFNVQCMPFREESPRITE pfnFreeSprite;
    PFNVQCMPSPRITEPALETTE pfnSpritePalette;
    PFNVQCMPREMAPSPRITE pfnRemapSprite;
    PFNVQCMPBINDCEL pfnBindCel;
    PFNVQCMPLOADTILESETFILE pfnLoadTiles;
    PFNVQCMPFREETILESET pfnFreeTiles;
    PFNVQCMPTILESETPALETTE pfnTilesPalette;
    PFNVQCMPREMAPTILESET pfnRemapTiles;
    PFNVQCMPBINDTILE pfnBindTile;
    PFNVQCMPTILECOUNT pfnTileCount;
    PFNVQCMPDECLAREBLENDTABLE pfnDeclareBlend;
    PFNVQCMPFORGETBLENDTABLES pfnForgetBlend;
    PFNNEAREST pfnNearest;
} DemoLibraries;

/* Fills ptLibs; returns 0 (after saying why) when the driver cannot be reached. The sprite
 * library's entries stay null when it is not at hand, and the demo goes on without it. */
int DemoBindLibraries(DemoLibraries* ptLibs);
/* A window whose client area is nWidth x nHeight, or null. */
HWND DemoCreateWindow(int nWidth, int nHeight);
void DemoPumpMessages(void);
void DemoDestroyWindow(HWND hWnd);

#endif
