/* What the host-side suites share: the driver reached through its exports, a recording
 * host, test windows read back as colours; with them the driver's way of dying and calls
 * made on a thread of their own. */
#ifndef VQ_HOSTSIDE_H
#define VQ_HOSTSIDE_H

#include <windows.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "VqGdi.h"
#include "DeathTests.h"
#include "OtherThread.h"

struct DriverExports {
    DriverFunctions* pFuncs;
    PFNGETPALETTE pfnGetPalette;
    PFNGETBACKBUFFER pfnGetBackBuffer;
    PFNGETHOSTCALLBACKS pfnGetHostCallbacks;
};

/* Loads the driver once (LoadLibrary and ordinals on Windows). */
const DriverExports& Driver();
inline DriverFunctions& Table() { return *Driver().pFuncs; }

/* Slot 50 with the host's own arguments, passed on as a variadic host routine passes them. */
int HostDrawText(int nX, int nY, const char* pszFormat, ...);

/* Blocks given out by Tuk and not yet given back. */
int TukLiveBlocks();

/* The utility library's four operations, as the driver imports them. */
struct TukExports {
    void* (__cdecl *pfnAlloc)(unsigned nSize, const char* pszFile, int nLine, int nZero);
    void (__cdecl *pfnFree)(void* pBlock, const char* pszFile, int nLine, int nZero);
    void (__cdecl *pfnLog)(const char* pszLine);
    void (__cdecl *pfnAssertFail)(const char* pszExpr, const char* pszFile, int nLine);
};
const TukExports& Tuk();

/* One call of pfnBufferChanged. */
struct BufferChange {
    BYTE* pbBuffer;
    int nWidth;
    int nHeight;
    int nZero;
    bool operator==(const BufferChange& o) const {
        return pbBuffer == o.pbBuffer && nWidth == o.nWidth && nHeight == o.nHeight &&
               nZero == o.nZero;
    }
};
void PrintTo(const BufferChange& c, std::ostream* os);

/* The host's records, with pfnBufferChanged recording into gBufferChanges. */
extern HostInfo gTestHostInfo;
extern HostCallbacks gTestHostCallbacks;
extern std::vector<BufferChange> gBufferChanges;

/* A window whose client area is nWidth x nHeight; null where windows cannot be made. */
HWND CreateTestWindow(int nWidth, int nHeight);
void DestroyTestWindow(HWND hWnd);
/* The window's pixel as 0x00RRGGBB. */
DWORD WindowPixelRgb(HWND hWnd, int nX, int nY);

void SetEnvVar(const char* pszName, const char* pszValue);
std::string TempPath(const char* pszName);
std::string ReadFileText(const std::string& path);

/* Starts the driver for a host whose records are all zero; they last as long as the process. */
int InitWithZeroRecords();

/* Width and height of a DisplayMode. */
void ModeSize(int nMode, int* pnWidth, int* pnHeight);

/* Starts the driver and opens a window in a mode; undoes it all at the end. */
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Open(int nMode);
    void Close();
    BYTE* Buffer() const;
    int Width() const;
    int Height() const;
    void FillBuffer(BYTE bValue);
    HWND hWnd = nullptr;
    bool bOpen = false;
};

/* A full set of colour tables of random bytes, each of its own size, and the record pointing
 * at them. */
inline void RandomColorTables(std::mt19937& rng, std::unique_ptr<BYTE[]> (&apb)[CT_ENTRIES],
                              ColorTables& tRecord)
{
    for (int i = 0; i < CT_ENTRIES; i++) {
        size_t nSize = i <= CT_BLEND_MODE0 ? BLEND_TABLE_SIZE : REMAP_TABLE_SIZE;
        apb[i].reset(new BYTE[nSize]);
        for (size_t k = 0; k < nSize; k++)
            apb[i][k] = (BYTE)rng();
        tRecord.apbTables[i] = apb[i].get();
    }
}

#endif
