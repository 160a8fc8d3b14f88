// The demo natively: linked with the driver and the stand-ins, drawing into a window of the
// native layer (an in-memory surface).
#include "demoPlatform.h"
#include "nativewin.h"
#include "VqCMP.h"

bool DemoBindLibraries(DemoLibraries& tLibs)
{
    tLibs = {
        .pFuncs = gdiGetDriverFunctions(),
        .pfnGetPalette = gdiGetPalette,
        .pfnGetBackBuffer = gdiGetBackBuffer,
        .pfnGetHostCallbacks = gdiGetHostCallbacks,
        .pfnLoadSprite = VqCmpLoadSpriteFile,
        .pfnFreeSprite = VqCmpFreeSprite,
        .pfnSpritePalette = VqCmpSpritePalette,
        .pfnRemapSprite = VqCmpRemapSprite,
        .pfnBindCel = VqCmpBindCel,
        .pfnLoadTiles = VqCmpLoadTileSetFile,
        .pfnFreeTiles = VqCmpFreeTileSet,
        .pfnTilesPalette = VqCmpTileSetPalette,
        .pfnRemapTiles = VqCmpRemapTileSet,
        .pfnBindTile = VqCmpBindTile,
        .pfnTileCount = VqCmpTileCount,
        .pfnDeclareBlend = VqCmpDeclareBlendTable,
        .pfnForgetBlend = VqCmpForgetBlendTables,
        .pfnNearest = VqCmpNearestColor,
    };
    return tLibs.pFuncs != nullptr;
}

HWND DemoCreateWindow(int nWidth, int nHeight)
{
    return NativeCreateWindow(nWidth, nHeight);
}

// The native layer's windows take no messages.
void DemoPumpMessages()
{
}

void DemoDestroyWindow(HWND hWnd)
{
    if (hWnd)
        NativeDestroyWindow(hWnd);
}
