/* The recording double of the sprite library (see RecordingVqCMP.h). */
#include <string.h>
#include "VqCMP.h"
#include "HostRecords.h"
#include "RecordingVqCMP.h"

/* Each export packs its arguments into a local array of 64-bit values, hands it to Log and returns
   a scripted answer, or a constant 1 from the three cel draws. The log, its count, the overflow
   flag and the script are file statics shared by the exports without locking. Call RecVqCmpReset,
   run the driver, then read the count before the records. */
#define REC_CAPACITY 4096

static RecCall gatCalls[REC_CAPACITY];
static int gnCalls;
static int gbOverflow;
static RecScript gtScript;

/* Only the count and the flag are reset, so records at or past the count are stale. The script is
   copied; null means all zeros, with which VqCmpPrepareCel returns 0 and stores no handle. */
void __cdecl RecVqCmpReset(const RecScript* ptScript)
{
    gnCalls = 0;
    gbOverflow = 0;
    if (ptScript)
        gtScript = *ptScript;
    else
        memset(&gtScript, 0, sizeof gtScript);
}

int __cdecl RecVqCmpCallCount(void)
{
    /* -1 keeps a cut-off log from passing as complete: 4096 calls still give 4096, the next one
       gives -1. */
    return gbOverflow ? -1 : gnCalls;
}

const RecCall* __cdecl RecVqCmpCalls(void)
{
    return gatCalls;
}

/* size_t is unsigned, so a 32-bit address of 0x80000000 widens to 2147483648 and not to a negative
   number. */
#define P(p) ((long long)(size_t)(p))

static void Log(int nOp, int nArgs, const long long* pnArgs)
{
    RecCall* ptCall;
    if (gnCalls == REC_CAPACITY) {
        gbOverflow = 1;
        return;
    }
    ptCall = &gatCalls[gnCalls++];
    /* The slot may hold a longer call from before a reset; clearing it makes the unused arguments
       read 0. */
    memset(ptCall, 0, sizeof *ptCall);
    ptCall->nOp = nOp;
    ptCall->nArgs = nArgs;
    /* nArgs must match the caller's array and stay within REC_MAX_ARGS; VqCmpDrawCelClipped uses
       all 13. */
    memcpy(ptCall->anArgs, pnArgs, sizeof(long long) * (size_t)nArgs);
}

int __cdecl VqCmpNearestColor(const PALETTEENTRY* pPal, int nCount, int nRed, int nGreen,
                              int nBlue)
{
    long long an[] = {P(pPal), nCount, nRed, nGreen, nBlue};
    Log(REC_NEAREST_COLOR, 5, an);
    return gtScript.nNearestColor;
}

int __cdecl VqCmpPrepareCel(void* pCelRef, int nA, int nB)
{
    long long an[] = {P(pCelRef), nA, nB};
    Log(REC_PREPARE_CEL, 3, an);
    /* The handle is written only on scripted success, and a null pCelRef is still logged. */
    if (gtScript.nPrepareCel && pCelRef)
        ((CelRef*)pCelRef)->hCel = gtScript.hCel;
    return gtScript.nPrepareCel;
}

/* The handle is logged but not dereferenced, so a made-up address serves as a cel. */
static int Metric(int nOp, void* hCel, int nValue)
{
    long long an[] = {P(hCel)};
    Log(nOp, 1, an);
    return nValue;
}

int __cdecl VqCmpGetCelWidth(void* hCel) { return Metric(REC_CEL_WIDTH, hCel, gtScript.nWidth); }
int __cdecl VqCmpGetCelHeight(void* hCel) { return Metric(REC_CEL_HEIGHT, hCel, gtScript.nHeight); }
int __cdecl VqCmpGetCelOffsetX(void* hCel)
{
    return Metric(REC_CEL_OFFSET_X, hCel, gtScript.nOffsetX);
}
int __cdecl VqCmpGetCelOffsetY(void* hCel)
{
    return Metric(REC_CEL_OFFSET_Y, hCel, gtScript.nOffsetY);
}

int __cdecl VqCmpDrawCel(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                         BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                         const BYTE* pbMode, const BYTE* pbRecolor)
{
    long long an[] = {P(pCelRef), nX, nY, nClipLeft, nClipRight, P(pbBuffer), nHeight, nPitch,
                      P(pbLight), P(pbMode), P(pbRecolor)};
    Log(REC_DRAW_CEL, 11, an);
    return 1;
}

int __cdecl VqCmpDrawCelClipped(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                                BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                                const BYTE* pbMode, int nBottomCut, int nRowCount,
                                const BYTE* pbRecolor)
{
    long long an[] = {P(pCelRef), nX, nY, nClipLeft, nClipRight, P(pbBuffer), nHeight, nPitch,
                      P(pbLight), P(pbMode), nBottomCut, nRowCount, P(pbRecolor)};
    Log(REC_DRAW_CEL_CLIPPED, 13, an);
    return 1;
}

int __cdecl VqCmpDrawCelShadow(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                               BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbShadow,
                               const BYTE* pbReserved)
{
    long long an[] = {P(pCelRef), nX, nY, nClipLeft, nClipRight, P(pbBuffer), nHeight, nPitch,
                      P(pbShadow), P(pbReserved)};
    Log(REC_DRAW_CEL_SHADOW, 10, an);
    return 1;
}

int __cdecl VqCmpDrawAt(BYTE* pbPixel, int nPitch)
{
    long long an[] = {P(pbPixel), nPitch};
    Log(REC_DRAW_AT, 2, an);
    return gtScript.nDrawAt;
}

int __cdecl VqCmpPrepareTile(void* pTileRecord, int nA, int nB)
{
    long long an[] = {P(pTileRecord), nA, nB};
    Log(REC_PREPARE_TILE, 3, an);
    return gtScript.nPrepareTile;
}
