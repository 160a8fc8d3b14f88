// What differs between the demo's two targets: how it reaches the driver and the sprite
// library, and its window. On Windows it loads the DLLs as the game does; natively it is
// linked with them and draws into a window of the native layer.
#pragma once

#include <windows.h>
#include <string>
#include <vector>
#include "VqCmpLoad.h"
#include "VqGdi.h"

using PFNNEAREST = int(__cdecl*)(const PALETTEENTRY*, int, int, int, int);

// The driver's exports and the sprite library's operations the demo calls.
struct DemoLibraries {
    DriverFunctions* pFuncs;
    PFNGETPALETTE pfnGetPalette;
    PFNGETBACKBUFFER pfnGetBackBuffer;
    PFNGETHOSTCALLBACKS pfnGetHostCallbacks;
    PFNVQCMPLOADSPRITEFILE pfnLoadSprite;
    PFNVQCMPLOADSPRITE pfnLoadSpriteData;
    PFNVQCMPSPRITECELCOUNT pfnCelCount;
    PFNVQCMPLOADTILESET pfnLoadTilesData;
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
};

// Fills tLibs; false (after saying why) when the driver cannot be reached. The sprite
// library's entries stay null when it is not at hand, and the demo goes on without it.
bool DemoBindLibraries(DemoLibraries& tLibs);
// A window whose client area is nWidth x nHeight, or null.
HWND DemoCreateWindow(int nWidth, int nHeight);
// False once the user has closed the window.
bool DemoPumpMessages();
// Gives the window a client area of the new display mode's size.
void DemoResizeWindow(HWND hWnd, int nWidth, int nHeight);
void DemoDestroyWindow(HWND hWnd);
// Whether the window is one a person can see (not the native layer's surface in memory).
bool DemoWindowIsReal();
// Makes a folder (its parent must exist); true when it exists afterwards.
bool DemoMakeDir(const char* pszPath);
// Runs a program found on the search path with exactly these arguments (argv[0] its name), no
// shell between, its output discarded; its exit code, or -1 when it could not be started.
int DemoRunProgram(const std::vector<std::string>& args);
