/* The demo on Windows: the DLLs loaded by name and ordinal, a real window. */
#include <stdio.h>
#include <string.h>
#include "demoPlatform.h"

/* Finds the entry points of the driver and sprite DLLs and gives the demo a window to draw in.
   DemoBindLibraries fills the caller's record, with one helper that reports a missing export and
   one that looks up ordinals in silence. Without the driver DLL binding fails, while without the
   sprite DLL it succeeds and leaves that DLL's fields null. The window functions cover creation,
   message handling and destruction, and keep no state of their own. */
static void* Named(HMODULE hModule, const char* pszName)
{
    void* pfn = (void*)GetProcAddress(hModule, pszName);
    if (!pfn)
        fprintf(stderr, "demo: VqCMP.dll has no export %s\n", pszName);
    return pfn;
}

/* MAKEINTRESOURCEA puts the number where GetProcAddress expects a name pointer, which makes it
   search by ordinal. A missing export comes back as null without a message. */
static void* Ordinal(HMODULE hModule, int nOrdinal)
{
    return (void*)GetProcAddress(hModule, MAKEINTRESOURCEA(nOrdinal));
}

int DemoBindLibraries(DemoLibraries* ptLibs)
{
    HMODULE hGdi = LoadLibraryA("VqGdi.dll"), hCmp;
    PFNGETDRIVERFUNCTIONS pfnGetDriverFunctions;
    /* Cleared before the first return, so that whatever is not bound reads as null. */
    memset(ptLibs, 0, sizeof *ptLibs);
    if (!hGdi) {
        fprintf(stderr, "cannot load VqGdi.dll\n");
        return 0;
    }
    pfnGetDriverFunctions = (PFNGETDRIVERFUNCTIONS)Ordinal(hGdi, 10000);
    /* Checked here because it is called at once; the other ordinals are stored as found, null
       included. */
    if (!pfnGetDriverFunctions) {
        fprintf(stderr, "VqGdi.dll has no export 10000\n");
        return 0;
    }
    ptLibs->pFuncs = pfnGetDriverFunctions();
    ptLibs->pfnGetPalette = (PFNGETPALETTE)Ordinal(hGdi, 10001);
    ptLibs->pfnGetBackBuffer = (PFNGETBACKBUFFER)Ordinal(hGdi, 10002);
    ptLibs->pfnGetHostCallbacks = (PFNGETHOSTCALLBACKS)Ordinal(hGdi, 10003);

    hCmp = LoadLibraryA("VqCMP.dll");
    if (!hCmp) {
        fprintf(stderr, "demo: VqCMP.dll is not at hand\n");
        /* Still a success: the driver fields are bound, and callers must test the sprite and tile
           fields before using them. */
        return 1;
    }
    /* Each lookup stands alone: a missing name is reported and stored as null, and the rest are
       still bound. */
    ptLibs->pfnLoadSprite = (PFNVQCMPLOADSPRITEFILE)Named(hCmp, "VqCmpLoadSpriteFile");
    ptLibs->pfnFreeSprite = (PFNVQCMPFREESPRITE)Named(hCmp, "VqCmpFreeSprite");
    ptLibs->pfnSpritePalette = (PFNVQCMPSPRITEPALETTE)Named(hCmp, "VqCmpSpritePalette");
    ptLibs->pfnRemapSprite = (PFNVQCMPREMAPSPRITE)Named(hCmp, "VqCmpRemapSprite");
    ptLibs->pfnBindCel = (PFNVQCMPBINDCEL)Named(hCmp, "VqCmpBindCel");
    ptLibs->pfnLoadTiles = (PFNVQCMPLOADTILESETFILE)Named(hCmp, "VqCmpLoadTileSetFile");
    ptLibs->pfnFreeTiles = (PFNVQCMPFREETILESET)Named(hCmp, "VqCmpFreeTileSet");
    ptLibs->pfnTilesPalette = (PFNVQCMPTILESETPALETTE)Named(hCmp, "VqCmpTileSetPalette");
    ptLibs->pfnRemapTiles = (PFNVQCMPREMAPTILESET)Named(hCmp, "VqCmpRemapTileSet");
    ptLibs->pfnBindTile = (PFNVQCMPBINDTILE)Named(hCmp, "VqCmpBindTile");
    ptLibs->pfnTileCount = (PFNVQCMPTILECOUNT)Named(hCmp, "VqCmpTileCount");
    ptLibs->pfnDeclareBlend = (PFNVQCMPDECLAREBLENDTABLE)Named(hCmp, "VqCmpDeclareBlendTable");
    ptLibs->pfnForgetBlend = (PFNVQCMPFORGETBLENDTABLES)Named(hCmp, "VqCmpForgetBlendTables");
    ptLibs->pfnNearest = (PFNNEAREST)Ordinal(hCmp, 10004);
    return 1;
}

/* The default handling answers WM_CLOSE by destroying the window. */
static LRESULT CALLBACK DemoWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

HWND DemoCreateWindow(int nWidth, int nHeight)
{
    WNDCLASSA wc;
    RECT rc = {0, 0, nWidth, nHeight};
    DWORD dwStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = DemoWindowProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "VqGdiDemo";
    RegisterClassA(&wc);
    /* Grows the wanted client area by the frame and caption, which makes left and top negative.
       The outer size is therefore right - left by bottom - top, not right by bottom. */
    AdjustWindowRect(&rc, dwStyle, FALSE);
    return CreateWindowExA(0, "VqGdiDemo", "VqGdi demo", dwStyle, 0, 0, rc.right - rc.left,
                           rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
}

void DemoPumpMessages(void)
{
    MSG msg;
    /* PeekMessageA returns at once when the queue is empty, so a frame loop is not held up waiting
       for input. */
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void DemoDestroyWindow(HWND hWnd)
{
    if (hWnd)
        DestroyWindow(hWnd);
}
