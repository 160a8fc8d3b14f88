/* The native side: the driver's shared library, linked by name. */
#include "HostSide.h"
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include "nativewin.h"
#include "Tuk.h"
#include "TukTest.h"

const DriverExports& Driver()
{
    // Filled once, on the first call: the function table is fetched here, the other three entries
    // are plain addresses.
    static DriverExports tExports = {gdiGetDriverFunctions(), gdiGetPalette, gdiGetBackBuffer,
                                     gdiGetHostCallbacks};
    return tExports;
}

int TukLiveBlocks()
{
    return TukLiveBlockCount();
}

const TukExports& Tuk()
{
    static TukExports tExports = {TukAlloc, TukFree, TukLog, TukAssertFail};
    return tExports;
}

HWND CreateTestWindow(int nWidth, int nHeight)
{
    return NativeCreateWindow(nWidth, nHeight);
}

void DestroyTestWindow(HWND hWnd)
{
    NativeDestroyWindow(hWnd);
}

DWORD WindowPixelRgb(HWND hWnd, int nX, int nY)
{
    int nWidth = 0, nHeight = 0;
    const DWORD* pdw = NativeWindowPixels(hWnd, &nWidth, &nHeight);
    // No window, or a point outside it, gives 0xFFFFFFFF, which differs from every 0x00RRGGBB
    // colour a test may expect.
    if (!pdw || nX < 0 || nY < 0 || nX >= nWidth || nY >= nHeight)
        return 0xFFFFFFFF;
    // Rows are nWidth pixels apart: at a width of 640 the point (10, 2) is element 2 * 640 + 10 =
    // 1290.
    return pdw[(size_t)nY * nWidth + nX];
}

void SetEnvVar(const char* pszName, const char* pszValue)
{
    // A null value sets the variable to an empty string and does not remove it.
    setenv(pszName, pszValue ? pszValue : "", 1);
}

std::string TempPath(const char* pszName)
{
    const char* pszDir = getenv("TMPDIR");
    return std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/" + pszName;
}

/* exit(-1) shows as status 255 to a POSIX parent. */
bool ExitedWithMinusOne(int nStatus)
{
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 255;
}
