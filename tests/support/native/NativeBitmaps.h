/* Bitmaps for the native layer's own suites, made as the driver makes its back buffer. */
#ifndef VQ_NATIVE_BITMAPS_H
#define VQ_NATIVE_BITMAPS_H

#include <windows.h>

/* A top-down 8-bit section of nWidth x nHeight with the 256 colours given; its pixels in
 * *ppbBits. */
HBITMAP MakeTestBitmap(int nWidth, int nHeight, const RGBQUAD* pColors, BYTE** ppbBits);

#endif
