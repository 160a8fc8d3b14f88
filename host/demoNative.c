/* The demo natively: linked with the driver and the stand-ins, drawing into a window of the
 * native layer (an in-memory surface). */
#include "demoPlatform.h"
#include "nativewin.h"
#include "VqCMP.h"

int DemoBindLibraries(DemoLibraries* ptLibs)
{
    ptLibs->pFuncs = gdiGetDriverFunctions();
    ptLibs->pfnGetPalette = gdiGetPalette;
    ptLibs->pfnGetBackBuffer = gdiGetBackBuffer;
    ptLibs->pfnGetHostCallbacks = gdiGetHostCallbacks;
    ptLibs->pfnLoadSprite = VqCmpLoadSpriteFile;
    ptLibs->pfnFreeSprite = VqCmpFreeSprite;
    ptLibs->pfnSpritePalette = VqCmpSpritePalette;
    ptLibs->pfnRemapSprite = VqCmpRemapSprite;
    ptLibs->pfnBindCel = VqCmpBindCel;
    ptLibs->pfnLoadTiles = VqCmpLoadTileSetFile;
    ptLibs->pfnFreeTiles = VqCmpFreeTileSet;
    ptLibs->pfnTilesPalette = VqCmpTileSetPalette;
    ptLibs->pfnRemapTiles = VqCmpRemapTileSet;
    ptLibs->pfnBindTile = VqCmpBindTile;
    ptLibs->pfnTileCount = VqCmpTileCount;
    ptLibs->pfnDeclareBlend = VqCmpDeclareBlendTable;
    ptLibs->pfnForgetBlend = VqCmpForgetBlendTables;
    ptLibs->pfnNearest = VqCmpNearestColor;
    return ptLibs->pFuncs != NULL;
}

HWND DemoCreateWindow(int nWidth, int nHeight)
{
    return NativeCreateWindow(nWidth, nHeight);
}

/* The native layer's windows take no messages. */
void DemoPumpMessages(void)
{
}

void DemoDestroyWindow(HWND hWnd)
{
    if (hWnd)
        NativeDestroyWindow(hWnd);
}
