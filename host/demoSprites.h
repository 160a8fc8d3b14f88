/* The demo's sprite and tile scene. */
#ifndef VQ_DEMOSPRITES_H
#define VQ_DEMOSPRITES_H

#include "demoPlatform.h"

/* Loads what the scene draws; returns 0 when it cannot, and the demo goes on without it. */
int DemoSpritesInit(const DemoLibraries* ptLibs, const char* pszAssetDir);
/* Draws frame nFrame of the scene into the back buffer, inside a scene. */
void DemoSpritesDraw(DriverFunctions* pFuncs, int nFrame);
void DemoSpritesShutdown(void);

#endif
