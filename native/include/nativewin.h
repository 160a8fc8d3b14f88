/* Windows of the native layer: in-memory 32-bit surfaces that a host or a test creates
 * and reads back. Not part of the Windows interface. */
#ifndef VQ_NATIVEWIN_H
#define VQ_NATIVEWIN_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

HWND NativeCreateWindow(int nWidth, int nHeight);
void NativeDestroyWindow(HWND hWnd);
/* Pixels as 0x00RRGGBB, rows top-down, nWidth per row. */
const DWORD* NativeWindowPixels(HWND hWnd, int* pnWidth, int* pnHeight);

#ifdef __cplusplus
}
#endif

#endif
