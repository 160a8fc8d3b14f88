/* A host written in C still builds against the driver's header and the outside libraries'
 * headers: this file is compiled as C on both targets. It fills the host's records the way a
 * C host does and calls through them, so the types are checked, not only the syntax. */
#include "VqGdi.h"
#include "HostRecords.h"
#include "Oskel.h"
#include "Tuk.h"
#include "VqCMP.h"
#include "smack.h"

static int gnCalls;

static void __cdecl OnBufferChanged(BYTE* pbBuffer, int nWidth, int nHeight, int nZero)
{
    gnCalls += pbBuffer == NULL && nWidth == 640 && nHeight == 480 && nZero == 0;
}

static void __cdecl OnDrawBlock(void* pData, int nX, int nY)
{
    gnCalls += pData == NULL && nX == 1 && nY == 2;
}

static int __cdecl Available(void)
{
    return 1;
}

int main(void)
{
    HostInfo tInfo = {0};
    HostCallbacks tCallbacks = {0};
    DriverFunctions tFuncs = {0};
    ColorTables tTables = {{0}};
    ClipRect tClip = {0, 10, 0, 10};
    tInfo.bBlendEffects = 1;
    tCallbacks.pfnBufferChanged = OnBufferChanged;
    tCallbacks.pfnDrawBlock = OnDrawBlock;
    tFuncs.gdiAvailable = Available;
    tTables.apbTables[CT_LIGHT_MODE7] = (const BYTE*)&tClip;

    tCallbacks.pfnBufferChanged(NULL, 640, 480, 0);
    tCallbacks.pfnDrawBlock(NULL, 1, 2);
    gnCalls += tFuncs.gdiAvailable();
    gnCalls += tInfo.bBlendEffects && tTables.apbTables[CT_LIGHT_MODE7] && tClip.right == 10 && CT_ENTRIES == 72 &&
               sizeof tFuncs == DRIVER_SLOTS * sizeof(void*);
    return gnCalls == 4 ? 0 : 1;
}
