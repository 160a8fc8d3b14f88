// Device contexts of the screen and of windows, windows themselves, rectangles.
#include <new>
#include "nativeObjects.h"
#include "nativewin.h"

HWND NativeCreateWindow(int nWidth, int nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        NativeUnsupported("NativeCreateWindow", "empty windows");
    auto* pwnd = new (std::nothrow) NativeWindow;
    if (!pwnd)
        return nullptr;
    pwnd->nWidth = nWidth;
    pwnd->nHeight = nHeight;
    pwnd->pdwPixels = new (std::nothrow) DWORD[size_t(nWidth) * size_t(nHeight)]();
    if (!pwnd->pdwPixels) {
        delete pwnd;
        return nullptr;
    }
    return NativeAdd<HWND>(pwnd);
}

void NativeDestroyWindow(HWND hWnd)
{
    if (!NativeDeleteObject(hWnd, ObjectType::Window))
        NativeUnsupported("NativeDestroyWindow", "a handle that is not a live window");
}

const DWORD* NativeWindowPixels(HWND hWnd, int* pnWidth, int* pnHeight)
{
    NativeRef<NativeWindow> pwnd(hWnd);
    *pnWidth = pwnd ? pwnd->nWidth : 0;
    *pnHeight = pwnd ? pwnd->nHeight : 0;
    return pwnd ? pwnd->pdwPixels : nullptr;
}

// Null means the screen, which has no pixels of its own here; a handle that is no live
// window gets no device context.
HDC WINAPI GetDC(HWND hWnd)
{
    if (hWnd && !NativeRef<NativeWindow>(hWnd))
        return nullptr;
    auto* pdc = new (std::nothrow) NativeDC(hWnd ? DcKind::Window : DcKind::Screen);
    if (pdc)
        pdc->hWnd = hWnd;
    return NativeAdd<HDC>(pdc);
}

// 1 when the device context was GetDC's for that window, else 0 and it stays.
int WINAPI ReleaseDC(HWND hWnd, HDC hdc)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc || pdc->kind == DcKind::Memory || pdc->hWnd != hWnd)
        return 0;
    return NativeDeleteObject(hdc, ObjectType::DC) ? 1 : 0;
}

// Only the process's own GDI objects are counted; any other question gets 0, as Windows
// answers a flag or process it cannot report on.
DWORD WINAPI GetGuiResources(HANDLE hProcess, DWORD uFlags)
{
    if (hProcess != GetCurrentProcess() || uFlags != GR_GDIOBJECTS)
        return 0;
    return NativeGdiObjectCount();
}

BOOL WINAPI SetRect(RECT* prc, int nLeft, int nTop, int nRight, int nBottom)
{
    if (!prc)
        return FALSE;
    *prc = {nLeft, nTop, nRight, nBottom};
    return TRUE;
}
