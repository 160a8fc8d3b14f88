// The demo on Windows: the DLLs loaded by name and ordinal, a real window.
#include <cstdio>
#include "demoPlatform.h"

namespace {

// A pointer to the export, typed as the variable it is stored in.
struct Export {
    FARPROC pfn;
    template <class T> operator T() const { return reinterpret_cast<T>(reinterpret_cast<void*>(pfn)); }
};

Export Ordinal(HMODULE hModule, int nOrdinal)
{
    return {GetProcAddress(hModule, MAKEINTRESOURCEA(nOrdinal))};
}

Export Named(HMODULE hModule, const char* pszName)
{
    FARPROC pfn = GetProcAddress(hModule, pszName);
    if (!pfn)
        fprintf(stderr, "demo: VqCMP.dll has no export %s\n", pszName);
    return {pfn};
}

LRESULT CALLBACK DemoWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

} // namespace

bool DemoBindLibraries(DemoLibraries& tLibs)
{
    tLibs = {};
    HMODULE hGdi = LoadLibraryA("VqGdi.dll");
    if (!hGdi) {
        fprintf(stderr, "cannot load VqGdi.dll\n");
        return false;
    }
    PFNGETDRIVERFUNCTIONS pfnGetDriverFunctions = Ordinal(hGdi, 10000);
    if (!pfnGetDriverFunctions) {
        fprintf(stderr, "VqGdi.dll has no export 10000\n");
        return false;
    }
    tLibs.pFuncs = pfnGetDriverFunctions();
    tLibs.pfnGetPalette = Ordinal(hGdi, 10001);
    tLibs.pfnGetBackBuffer = Ordinal(hGdi, 10002);
    tLibs.pfnGetHostCallbacks = Ordinal(hGdi, 10003);

    HMODULE hCmp = LoadLibraryA("VqCMP.dll");
    if (!hCmp) {
        fprintf(stderr, "demo: VqCMP.dll is not at hand\n");
        return true;
    }
    tLibs.pfnLoadSprite = Named(hCmp, "VqCmpLoadSpriteFile");
    tLibs.pfnFreeSprite = Named(hCmp, "VqCmpFreeSprite");
    tLibs.pfnSpritePalette = Named(hCmp, "VqCmpSpritePalette");
    tLibs.pfnRemapSprite = Named(hCmp, "VqCmpRemapSprite");
    tLibs.pfnBindCel = Named(hCmp, "VqCmpBindCel");
    tLibs.pfnLoadTiles = Named(hCmp, "VqCmpLoadTileSetFile");
    tLibs.pfnFreeTiles = Named(hCmp, "VqCmpFreeTileSet");
    tLibs.pfnTilesPalette = Named(hCmp, "VqCmpTileSetPalette");
    tLibs.pfnRemapTiles = Named(hCmp, "VqCmpRemapTileSet");
    tLibs.pfnBindTile = Named(hCmp, "VqCmpBindTile");
    tLibs.pfnTileCount = Named(hCmp, "VqCmpTileCount");
    tLibs.pfnDeclareBlend = Named(hCmp, "VqCmpDeclareBlendTable");
    tLibs.pfnForgetBlend = Named(hCmp, "VqCmpForgetBlendTables");
    tLibs.pfnNearest = Ordinal(hCmp, 10004);
    return true;
}

HWND DemoCreateWindow(int nWidth, int nHeight)
{
    WNDCLASSA wc = {};
    RECT rc = {0, 0, nWidth, nHeight};
    DWORD dwStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    wc.lpfnWndProc = DemoWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VqGdiDemo";
    RegisterClassA(&wc);
    AdjustWindowRect(&rc, dwStyle, FALSE);
    return CreateWindowExA(0, "VqGdiDemo", "VqGdi demo", dwStyle, 0, 0, rc.right - rc.left,
                           rc.bottom - rc.top, nullptr, nullptr, wc.hInstance, nullptr);
}

void DemoPumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void DemoDestroyWindow(HWND hWnd)
{
    if (hWnd)
        DestroyWindow(hWnd);
}
