// The demo natively: linked with the driver and the stand-ins, drawing into a window of the
// native layer (an in-memory surface).
#include "demoPlatform.h"
#include <sys/stat.h>
#include <cerrno>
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
        .pfnLoadSpriteData = VqCmpLoadSprite,
        .pfnCelCount = VqCmpSpriteCelCount,
        .pfnLoadTilesData = VqCmpLoadTileSet,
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
bool DemoPumpMessages()
{
    return true;
}

// The native layer's windows keep their size; the driver's present clips to it.
void DemoResizeWindow(HWND hWnd, int nWidth, int nHeight)
{
}

bool DemoWindowIsReal()
{
    return false;
}

bool DemoMakeDir(const char* pszPath)
{
    struct stat st;
    return mkdir(pszPath, 0777) == 0 || (errno == EEXIST && stat(pszPath, &st) == 0 && S_ISDIR(st.st_mode));
}

const char* DemoNullDevice()
{
    return "/dev/null";
}

void DemoDestroyWindow(HWND hWnd)
{
    if (hWnd)
        NativeDestroyWindow(hWnd);
}
