/* The file double (see MovieDoubles.h). Blocks it hands out are tracked, so a release of
 * anything else, or twice, shows in the log. */
#include <windows.h>
#include <cstdlib>
#include <cstring>
#include "Oskel.h"
#include "DoubleLog.h"

namespace {

// Answers the driver's load, decode and release calls from the script last handed over, logging
// each request before acting on it. A load puts a heap block into a small table, a decode checks
// its input against that table and copies scripted results out, and a release frees the block and
// empties its slot. A new script leaves blocks already handed out in place.
constexpr int MAX_BLOCKS = 16;

OskelScript gtScript;
void* gapLive[MAX_BLOCKS];

// Null finds the first empty slot, so a caller looking for a block must rule out null first.
void** Slot(const void* p)
{
    for (void*& q : gapLive)
        if (q == p)
            return &q;
    return nullptr;
}

}  // namespace

extern "C" {

void __cdecl MovSetOskelScript(const OskelScript* ptScript)
{
    TakeScript(gtScript, ptScript);
}

int __cdecl MovOskelLiveBlocks(void)
{
    int n = 0;
    for (void* p : gapLive)
        n += p != nullptr;
    return n;
}

/* Logs what the pointers held on entry, then answers. */
int __cdecl OskelLoadFile(int nA, const char* pszName, void** ppData, DWORD* pdwSize, int nB,
                          int nC, int nD)
{
    // A null out-pointer is logged as -1, which keeps it apart from one that held null or a size
    // of 0.
    Log(MOV_OSKEL_LOAD_FILE, {nA, P(pszName), P(ppData), ppData ? P(*ppData) : -1, P(pdwSize),
                              pdwSize ? static_cast<long long>(*pdwSize) : -1, nB, nC, nD},
        pszName);
    // The caller's variables stay untouched on this path, so bLoadNoData can pair a success result
    // with no block to release.
    if (!gtScript.nLoadResult || gtScript.bLoadNoData || !ppData || !pdwSize)
        return gtScript.nLoadResult;
    void** ppSlot = Slot(nullptr);
    // A full table turns the load into a failure, whatever the script says.
    if (!ppSlot)
        return 0;
    *ppSlot = malloc(gtScript.dwDataSize ? gtScript.dwDataSize : 1);
    memset(*ppSlot, 0xD7, gtScript.dwDataSize);
    *ppData = *ppSlot;
    *pdwSize = gtScript.dwDataSize;
    return gtScript.nLoadResult;
}

int __cdecl OskelDecodeImage(int nA, const void* pData, DWORD dwSize, BYTE* pbPalette1024,
                             BYTE* pbPixels, int nCapacity, int* pnWidth, int* pnHeight,
                             int* pnBitsPerPixel)
{
    Log(MOV_OSKEL_DECODE_IMAGE, {nA, P(pData), dwSize, P(pbPalette1024), P(pbPixels), nCapacity,
                                 P(pnWidth), P(pnHeight), P(pnBitsPerPixel)});
    // An unknown block is only logged; the decode still answers as scripted.
    if (!pData || !Slot(pData))
        Log(MOV_BAD_HANDLE, {MOV_OSKEL_DECODE_IMAGE, P(pData)});
    if (gtScript.pbPixels && pbPixels && nCapacity > 0) {
        const unsigned nBytes = gtScript.nPixelBytes < static_cast<unsigned>(nCapacity)
                                    ? gtScript.nPixelBytes : static_cast<unsigned>(nCapacity);
        memcpy(pbPixels, gtScript.pbPixels, nBytes);
    }
    if (gtScript.pbPalette && pbPalette1024)
        memcpy(pbPalette1024, gtScript.pbPalette, 1024);
    if (pnWidth)
        *pnWidth = gtScript.nWidth;
    if (pnHeight)
        *pnHeight = gtScript.nHeight;
    if (pnBitsPerPixel)
        *pnBitsPerPixel = gtScript.nBitsPerPixel;
    // The outputs are filled in even when this result is 0, so a failed decode can arrive with
    // good measures.
    return gtScript.nDecodeResult;
}

void __cdecl OskelFree(void* pData, const char* pszFile, int nLine, int nZero)
{
    Log(MOV_OSKEL_FREE, {P(pData), P(pszFile), nLine, nZero}, pszFile);
    void** ppSlot = pData ? Slot(pData) : nullptr;
    if (!ppSlot) {
        Log(MOV_BAD_HANDLE, {MOV_OSKEL_FREE, P(pData)});
        return;
    }
    free(*ppSlot);
    *ppSlot = nullptr;
}

}  // extern "C"
