/*
 * Builds an 8-bit DIB section from a header and 256 colours laid out back to back, as
 * CreateDIBSection reads them through a BITMAPINFO pointer.
 */
#include "NativeBitmaps.h"
#include <cstring>

HBITMAP MakeTestBitmap(int nWidth, int nHeight, const RGBQUAD* pColors, BYTE** ppbBits)
{
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[256];
    } bi = {};
    // biSize covers the header alone; biClrUsed stays 0, which at 8 bits means all 256 colours.
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = nWidth;
    bi.bmiHeader.biHeight = -nHeight;  /* rows are top-down */
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 8;
    memcpy(bi.bmiColors, pColors, sizeof bi.bmiColors);
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS,
                            reinterpret_cast<void**>(ppbBits), nullptr, 0);
}
