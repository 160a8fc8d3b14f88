/* Device contexts of the screen and of windows, windows themselves, rectangles. */
#include <stdlib.h>
#include "nativeInternal.h"

/* The cast is sound only after the type tag matches, so callers rely on NativeUnsupported not
   returning for a wrong handle. */
static NativeWindow* ToWindow(HWND hWnd, const char* pszCall)
{
    if (NativeObjectType((HGDIOBJ)hWnd) != NOBJ_WINDOW)
        NativeUnsupported(pszCall, "a handle that is not a window");
    return (NativeWindow*)hWnd;
}

HWND NativeCreateWindow(int nWidth, int nHeight)
{
    NativeWindow* pwnd;
    if (nWidth <= 0 || nHeight <= 0)
        NativeUnsupported("NativeCreateWindow", "empty windows");
    pwnd = NativeAllocObject(sizeof *pwnd, NOBJ_WINDOW);
    pwnd->nWidth = nWidth;
    pwnd->nHeight = nHeight;
    /* Zeroed, so a new window starts with every pixel 0. The cast makes the product a size_t:
       65536 by 65536 would overflow an int. */
    pwnd->pdwPixels = calloc((size_t)nWidth * nHeight, sizeof(DWORD));
    if (!pwnd->pdwPixels)
        NativeUnsupported("NativeCreateWindow", "running out of memory");
    return (HWND)pwnd;
}

void NativeDestroyWindow(HWND hWnd)
{
    NativeWindow* pwnd = ToWindow(hWnd, "NativeDestroyWindow");
    free(pwnd->pdwPixels);
    pwnd->pdwPixels = NULL;
    NativeRetireObject(pwnd);
}

/* The result is the window's own buffer, rows of nWidth pixels without padding; it is valid until
   NativeDestroyWindow frees it. */
const DWORD* NativeWindowPixels(HWND hWnd, int* pnWidth, int* pnHeight)
{
    NativeWindow* pwnd = ToWindow(hWnd, "NativeWindowPixels");
    *pnWidth = pwnd->nWidth;
    *pnHeight = pwnd->nHeight;
    return pwnd->pdwPixels;
}

/* Null means the screen, which has no pixels of its own here. */
HDC WINAPI GetDC(HWND hWnd)
{
    NativeDC* pdc;
    if (!hWnd)
        return (HDC)NativeNewDC(NDC_SCREEN);
    pdc = NativeNewDC(NDC_WINDOW);
    /* ReleaseDC later matches its window argument against this pointer. */
    pdc->pWindow = ToWindow(hWnd, "GetDC");
    return (HDC)pdc;
}

int WINAPI ReleaseDC(HWND hWnd, HDC hdc)
{
    NativeDC* pdc = NativeToDC(hdc, "ReleaseDC");
    /* hWnd is only compared, never dereferenced; on a mismatch the device context stays allocated. */
    if (pdc->nKind == NDC_MEMORY || pdc->pWindow != (NativeWindow*)hWnd)
        return 0;
    NativeFreeDC(pdc);
    return 1;
}

/* Edges are stored as given, without swapping a left beyond the right. */
BOOL WINAPI SetRect(RECT* prc, int nLeft, int nTop, int nRight, int nBottom)
{
    if (!prc)
        return FALSE;
    prc->left = nLeft;
    prc->top = nTop;
    prc->right = nRight;
    prc->bottom = nBottom;
    return TRUE;
}
