/* The Windows side: the real DLL, loaded as the game loads it. */
#include "HostSide.h"
#include <cstdio>
#include <cstdlib>
#include "TukTest.h"

// Ends the process with status 2 when the module does not load, so callers use the handle
// unchecked. Nothing here frees it, which keeps the function pointers taken from it valid.
static HMODULE LoadOrDie(const char* pszName)
{
    HMODULE hModule = LoadLibraryA(pszName);
    if (!hModule) {
        fprintf(stderr, "cannot load %s (error %lu)\n", pszName, GetLastError());
        exit(2);
    }
    return hModule;
}

// Finds an export by number: MAKEINTRESOURCEA puts the ordinal where GetProcAddress expects a name
// pointer. The result is never null, as a missing export ends the process.
static FARPROC OrdinalOrDie(HMODULE hModule, int nOrdinal)
{
    FARPROC pfn = GetProcAddress(hModule, MAKEINTRESOURCEA(nOrdinal));
    if (!pfn) {
        fprintf(stderr, "export %d is missing\n", nOrdinal);
        exit(2);
    }
    return pfn;
}

const DriverExports& Driver()
{
    static DriverExports tExports;
    // pFuncs is filled last and doubles as the mark that the table is complete; later calls skip
    // the loading and return the same table.
    if (!tExports.pFuncs) {
        HMODULE hModule = LoadOrDie("VqGdi.dll");
        auto pfnGet = reinterpret_cast<PFNGETDRIVERFUNCTIONS>(reinterpret_cast<void*>(OrdinalOrDie(hModule, 10000)));
        tExports.pfnGetPalette = reinterpret_cast<PFNGETPALETTE>(
            reinterpret_cast<void*>(OrdinalOrDie(hModule, 10001)));
        tExports.pfnGetBackBuffer =
            reinterpret_cast<PFNGETBACKBUFFER>(reinterpret_cast<void*>(OrdinalOrDie(hModule, 10002)));
        tExports.pfnGetHostCallbacks =
            reinterpret_cast<PFNGETHOSTCALLBACKS>(reinterpret_cast<void*>(OrdinalOrDie(hModule, 10003)));
        tExports.pFuncs = pfnGet();
    }
    return tExports;
}

int TukLiveBlocks()
{
    static PFNTUKLIVEBLOCKCOUNT pfnCount;
    // Looked up by name and without OrdinalOrDie: a DLL lacking this export gives -1, which no
    // real count can be, while a DLL that does not load still ends the process.
    if (!pfnCount)
        pfnCount = reinterpret_cast<PFNTUKLIVEBLOCKCOUNT>(reinterpret_cast<void*>(
            GetProcAddress(LoadOrDie("Tuk.dll"), "TukLiveBlockCount")));
    return pfnCount ? pfnCount() : -1;
}

const TukExports& Tuk()
{
    static TukExports tExports;
    if (!tExports.pfnAlloc) {
        HMODULE hTuk = LoadOrDie("Tuk.dll");
        tExports.pfnAlloc = reinterpret_cast<decltype(tExports.pfnAlloc)>(
            reinterpret_cast<void*>(OrdinalOrDie(hTuk, 10042)));
        tExports.pfnFree = reinterpret_cast<decltype(tExports.pfnFree)>(
            reinterpret_cast<void*>(OrdinalOrDie(hTuk, 10043)));
        tExports.pfnLog = reinterpret_cast<decltype(tExports.pfnLog)>(
            reinterpret_cast<void*>(OrdinalOrDie(hTuk, 10029)));
        tExports.pfnAssertFail = reinterpret_cast<decltype(tExports.pfnAssertFail)>(
            reinterpret_cast<void*>(OrdinalOrDie(hTuk, 10023)));
    }
    return tExports;
}

static LRESULT CALLBACK TestWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

HWND CreateTestWindow(int nWidth, int nHeight)
{
    static ATOM atom;
    // The class is registered once per process, as a second registration under the same name would
    // fail; a nonzero atom marks it done.
    if (!atom) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VqGdiTestWindow";
        atom = RegisterClassA(&wc);
    }
    // A WS_POPUP window has no caption or border, so its client area is the full nWidth x nHeight
    // and client coordinates match buffer coordinates.
    HWND hWnd = CreateWindowExA(0, "VqGdiTestWindow", "VqGdi test", WS_POPUP | WS_VISIBLE, 0, 0,
                                nWidth, nHeight, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
    MSG msg;
    // Handles what creation left in the thread's queue and stops when it is empty, without
    // waiting. After a failed creation the loop is skipped and null is returned.
    while (hWnd && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    return hWnd;
}

void DestroyTestWindow(HWND hWnd)
{
    DestroyWindow(hWnd);
}

DWORD WindowPixelRgb(HWND hWnd, int nX, int nY)
{
    HDC hdc = GetDC(hWnd);
    COLORREF cr = GetPixel(hdc, nX, nY);
    ReleaseDC(hWnd, hdc);
    // COLORREF keeps red in the low byte, so the channels are put in 0xRRGGBB order: pure red,
    // 0x0000FF, becomes 0xFF0000.
    return (GetRValue(cr) << 16) | (GetGValue(cr) << 8) | GetBValue(cr);
}

void SetEnvVar(const char* pszName, const char* pszValue)
{
    // With a null or empty value the string ends at the equals sign, which _putenv takes as
    // removing the variable.
    std::string s = std::string(pszName) + "=" + (pszValue ? pszValue : "");
    _putenv(s.c_str());
}

std::string TempPath(const char* pszName)
{
    char szDir[MAX_PATH];
    GetTempPathA(sizeof szDir, szDir);
    // GetTempPathA ends its path with a backslash, so the name follows directly.
    return std::string(szDir) + pszName;
}

bool ExitedWithMinusOne(int nStatus)
{
    // Windows keeps the whole exit code, so -1 comes back unchanged.
    return nStatus == -1;
}
