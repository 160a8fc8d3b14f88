/* The sprite and tile scene of the demo. */
#include "demoSprites.h"

int DemoSpritesInit(DriverFunctions* pFuncs, const char* pszAssetDir)
{
    (void)pFuncs;
    (void)pszAssetDir;
    return 0;
}

void DemoSpritesDraw(DriverFunctions* pFuncs, int nFrame)
{
    (void)pFuncs;
    (void)nFrame;
}

void DemoSpritesShutdown(void)
{
}
