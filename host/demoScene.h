// The demo's scene: a test pattern, the sprite and tile parts, and a caption.
#pragma once

#include <windows.h>
#include "demoPlatform.h"

// The back buffer as the host sees it: 8-bit indexes, nWidth a row.
struct DemoSurface {
    BYTE* pb;
    int nWidth;
    int nHeight;
    bool Contains(int x, int y) const { return x >= 0 && x < nWidth && y >= 0 && y < nHeight; }
    BYTE& At(int x, int y) const { return pb[size_t(y) * nWidth + x]; }
};

// Loads the sprite and tile files, builds the colour tables from the palette in force and
// installs the host's block routines. False when it cannot, and the scene goes on without
// sprites and tiles.
bool DemoSceneInit(const DemoLibraries& tLibs, const char* pszAssetDir);
// Frame nFrame (from 0) of nFrames, inside a scene.
void DemoSceneDraw(const DemoSurface& tSurface, int nFrame, int nFrames);
void DemoSceneShutdown();
