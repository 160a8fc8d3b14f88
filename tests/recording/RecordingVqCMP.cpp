// The recording double of the sprite library (see RecordingVqCMP.h).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include "VqCMP.h"
#include "HostRecords.h"
#include "RecordingVqCMP.h"

namespace {

// Each export passes its arguments to the variadic Log, which widens them to 64-bit values in
// parameter order, and then returns a scripted answer, or a constant 1 from the three cel draws.
// The log, its count, the overflow flag and the script are shared by the exports without locking.
// Call RecVqCmpReset, run the driver, then read the count before the records.
constexpr int REC_CAPACITY = 4096;

// constinit has these set before any dynamic initialisation runs, so a call logged during start-up
// is not wiped later.
constinit std::array<RecCall, REC_CAPACITY> gatCalls = {};
constinit int gnCalls = 0;
constinit bool gbOverflow = false;
constinit RecScript gtScript = {};

// Overload resolution sorts the arguments: object pointers convert to const void*, ints to long
// long. Going through size_t keeps a high 32-bit address positive.
long long Arg(const void* p) { return static_cast<long long>(reinterpret_cast<size_t>(p)); }
long long Arg(long long n) { return n; }

// Logs one call; pointers as their address.
template <class... Args> void Log(int nOp, Args... args)
{
    // The argument count comes from the pack, so a call too long for anArgs fails to compile.
    static_assert(sizeof...(Args) <= REC_MAX_ARGS);
    // A full log drops the call and keeps the first 4096 records intact; the flag then turns the
    // reported count into -1.
    if (gnCalls == REC_CAPACITY) {
        gbOverflow = true;
        return;
    }
    RecCall& tCall = gatCalls[gnCalls++];
    // Clears what a longer call may have left here before a reset, so the unused arguments read 0.
    tCall = {};
    tCall.nOp = nOp;
    tCall.nArgs = static_cast<int>(sizeof...(Args));
    const std::initializer_list<long long> anArgs = {Arg(args)...};
    std::copy(anArgs.begin(), anArgs.end(), tCall.anArgs);
}

int Metric(int nOp, void* hCel, int nValue)
{
    Log(nOp, hCel);
    return nValue;
}

}  // namespace

void __cdecl RecVqCmpReset(const RecScript* ptScript) noexcept
{
    gnCalls = 0;
    gbOverflow = false;
    // The script is copied, so the caller's may go out of scope. Null gives zeros, with which
    // VqCmpPrepareCel returns 0 and stores no handle.
    gtScript = ptScript ? *ptScript : RecScript{};
}

int __cdecl RecVqCmpCallCount(void) noexcept
{
    return gbOverflow ? -1 : gnCalls;
}

const RecCall* __cdecl RecVqCmpCalls(void) noexcept
{
    // The array is reused after a reset; only the first RecVqCmpCallCount records belong to the
    // current log.
    return gatCalls.data();
}

int __cdecl VqCmpNearestColor(const PALETTEENTRY* pPal, int nCount, int nRed, int nGreen,
                              int nBlue) noexcept
{
    Log(REC_NEAREST_COLOR, pPal, nCount, nRed, nGreen, nBlue);
    return gtScript.nNearestColor;
}

int __cdecl VqCmpPrepareCel(void* pCelRef, int nA, int nB) noexcept
{
    Log(REC_PREPARE_CEL, pCelRef, nA, nB);
    // The handle is written only on scripted success, and a null pCelRef is still logged.
    if (gtScript.nPrepareCel && pCelRef)
        static_cast<CelRef*>(pCelRef)->hCel = gtScript.hCel;
    return gtScript.nPrepareCel;
}

int __cdecl VqCmpGetCelWidth(void* hCel) noexcept
{
    return Metric(REC_CEL_WIDTH, hCel, gtScript.nWidth);
}
int __cdecl VqCmpGetCelHeight(void* hCel) noexcept
{
    return Metric(REC_CEL_HEIGHT, hCel, gtScript.nHeight);
}
int __cdecl VqCmpGetCelOffsetX(void* hCel) noexcept
{
    return Metric(REC_CEL_OFFSET_X, hCel, gtScript.nOffsetX);
}
int __cdecl VqCmpGetCelOffsetY(void* hCel) noexcept
{
    return Metric(REC_CEL_OFFSET_Y, hCel, gtScript.nOffsetY);
}

int __cdecl VqCmpDrawCel(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                         BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                         const BYTE* pbMode, const BYTE* pbRecolor) noexcept
{
    Log(REC_DRAW_CEL, pCelRef, nX, nY, nClipLeft, nClipRight, pbBuffer, nHeight, nPitch,
        pbLight, pbMode, pbRecolor);
    return 1;
}

int __cdecl VqCmpDrawCelClipped(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                                BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                                const BYTE* pbMode, int nBottomCut, int nRowCount,
                                const BYTE* pbRecolor) noexcept
{
    // These 13 arguments fill a record to REC_MAX_ARGS.
    Log(REC_DRAW_CEL_CLIPPED, pCelRef, nX, nY, nClipLeft, nClipRight, pbBuffer, nHeight, nPitch,
        pbLight, pbMode, nBottomCut, nRowCount, pbRecolor);
    return 1;
}

int __cdecl VqCmpDrawCelShadow(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                               BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbShadow,
                               const BYTE* pbReserved) noexcept
{
    Log(REC_DRAW_CEL_SHADOW, pCelRef, nX, nY, nClipLeft, nClipRight, pbBuffer, nHeight, nPitch,
        pbShadow, pbReserved);
    return 1;
}

int __cdecl VqCmpDrawAt(BYTE* pbPixel, int nPitch) noexcept
{
    Log(REC_DRAW_AT, pbPixel, nPitch);
    return gtScript.nDrawAt;
}

int __cdecl VqCmpPrepareTile(void* pTileRecord, int nA, int nB) noexcept
{
    Log(REC_PREPARE_TILE, pTileRecord, nA, nB);
    return gtScript.nPrepareTile;
}
