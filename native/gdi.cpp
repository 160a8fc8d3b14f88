// Bitmap sections, memory device contexts, palettes and block transfer for the native layer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include "nativeObjects.h"

namespace {

constexpr BYTE kSlackCanary = 0xA5;
constexpr UINT kGdiError = 0xFFFFFFFFu;

}  // namespace

// The pixels sit between two inaccessible pages, their end against the second one, so that a
// write past the last row faults at once; the few bytes before the first row that share its
// page hold a canary that is checked when the bitmap is deleted.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT uUsage, void** ppvBits,
                                HANDLE hSection, DWORD dwOffset)
{
    if (ppvBits)
        *ppvBits = nullptr;
    if (uUsage != DIB_RGB_COLORS || hSection || dwOffset)
        NativeUnsupported("CreateDIBSection", "palette indexes or file sections");
    if (!pbmi)
        NativeUnsupported("CreateDIBSection", "a null BITMAPINFO");
    const BITMAPINFOHEADER& bih = pbmi->bmiHeader;
    if (bih.biSize != sizeof(BITMAPINFOHEADER) || bih.biBitCount != 8 ||
        bih.biCompression != BI_RGB || bih.biPlanes != 1)
        NativeUnsupported("CreateDIBSection", "formats other than 8-bit BI_RGB");
    if (bih.biHeight >= 0 || bih.biWidth <= 0 || bih.biHeight == INT32_MIN)
        NativeUnsupported("CreateDIBSection", "bottom-up or empty bitmaps");
    // Far past any display mode; keeps the pitch and the image size well inside their types.
    if (bih.biWidth > 32768 || bih.biHeight < -32768)
        NativeUnsupported("CreateDIBSection", "bitmaps larger than 32768 pixels a side");
    if (bih.biClrUsed != 0)
        NativeUnsupported("CreateDIBSection", "a colour table of fewer than 256 entries");

    auto* pbm = new (std::nothrow) NativeBitmap;
    if (!pbm)
        return nullptr;
    pbm->nWidth = bih.biWidth;
    pbm->nHeight = -bih.biHeight;
    pbm->nPitch = int((int64_t(pbm->nWidth) + 3) & ~int64_t(3));
    memcpy(pbm->aColors, pbmi->bmiColors, sizeof pbm->aColors);

    size_t cbPage = size_t(sysconf(_SC_PAGESIZE));
    size_t cbImage = size_t(pbm->nPitch) * size_t(pbm->nHeight);
    size_t cbData = (cbImage + cbPage - 1) / cbPage * cbPage;
    size_t cbMap = cbData + 2 * cbPage;
    void* pvMap = mmap(nullptr, cbMap, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pvMap == MAP_FAILED) {
        delete pbm;
        return nullptr;
    }
    BYTE* pbMap = static_cast<BYTE*>(pvMap);
    pbm->pbMapping = pbMap;
    pbm->cbMapping = cbMap;
    if (mprotect(pbMap + cbPage, cbData, PROT_READ | PROT_WRITE)) {
        delete pbm;
        return nullptr;
    }
    pbm->cbSlack = cbData - cbImage;
    pbm->pbBits = pbMap + cbPage + pbm->cbSlack;
    memset(pbMap + cbPage, kSlackCanary, pbm->cbSlack);
    // Fresh pages are zero, as a new section's pixels are.
    HBITMAP hbm = NativeAdd<HBITMAP>(pbm);
    if (hbm && ppvBits)
        *ppvBits = pbm->pbBits;
    return hbm;
}

NativeBitmap::~NativeBitmap()
{
    if (!pbMapping)
        return;
    const BYTE* pbSlack = pbBits ? pbBits - cbSlack : nullptr;
    for (size_t i = 0; pbSlack && i < cbSlack; i++) {
        if (pbSlack[i] != kSlackCanary) {
            fprintf(stderr, "native layer: a write landed %zu bytes before a bitmap's pixels\n",
                    cbSlack - i);
            abort();
        }
    }
    munmap(pbMapping, cbMapping);
}

// Null asks for one compatible with the screen; a handle that is no device context fails.
HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    if (hdc && !NativeRef<NativeDC>(hdc))
        return nullptr;
    return NativeAdd<HDC>(new (std::nothrow) NativeDC(DcKind::Memory));
}

// The objects selected into it stay alive: they belong to whoever created them.
BOOL WINAPI DeleteDC(HDC hdc)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc)
        return FALSE;
    if (pdc->kind != DcKind::Memory)
        NativeUnsupported("DeleteDC", "device contexts that GetDC gave out");
    return NativeDeleteObject(hdc, ObjectType::DC);
}

// Returns the handle selected before, or null when the call fails (a dead device context or
// object, or a bitmap for a device context not in memory).
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hObject)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc)
        return nullptr;
    HGDIOBJ hOld;
    switch (ObjectType(NativeObjectType(hObject))) {
    case ObjectType::Bitmap:
        if (pdc->kind != DcKind::Memory)
            return nullptr;
        hOld = pdc->hBitmap;
        pdc->hBitmap = static_cast<HBITMAP>(hObject);
        return hOld;
    case ObjectType::Font:
        hOld = pdc->hFont;
        pdc->hFont = static_cast<HFONT>(hObject);
        return hOld;
    default:
        return nullptr;
    }
}

BOOL WINAPI DeleteObject(HGDIOBJ hObject)
{
    auto type = ObjectType(NativeObjectType(hObject));
    switch (type) {
    case ObjectType::Bitmap:
    case ObjectType::Palette:
    case ObjectType::Font:
        return NativeDeleteObject(hObject, type);
    default:
        return FALSE;
    }
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT uStart, UINT uCount, const RGBQUAD* pColors)
{
    NativeRef<NativeDC> pdc(hdc);
    NativeRef<NativeBitmap> pbm(pdc ? pdc->hBitmap : nullptr);
    if (!pbm || !pColors || uStart >= 256)
        return 0;
    uCount = std::min(uCount, 256 - uStart);
    memcpy(&pbm->aColors[uStart], pColors, uCount * sizeof *pColors);
    return uCount;
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal)
{
    if (!plpal)
        return nullptr;
    if (plpal->palVersion != 0x300 || plpal->palNumEntries == 0 || plpal->palNumEntries > 256)
        NativeUnsupported("CreatePalette", "other versions or sizes");
    auto* ppal = new (std::nothrow) NativePalette;
    if (!ppal)
        return nullptr;
    ppal->nEntries = plpal->palNumEntries;
    memcpy(ppal->aEntries, plpal->palPalEntry, size_t(ppal->nEntries) * sizeof(PALETTEENTRY));
    return NativeAdd<HPALETTE>(ppal);
}

// A palette handle that died gets 0, the count of entries set.
UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT uStart, UINT uCount,
                              const PALETTEENTRY* pEntries)
{
    NativeRef<NativePalette> ppal(hpal);
    if (!ppal || !pEntries || uStart >= UINT(ppal->nEntries))
        return 0;
    uCount = std::min(uCount, UINT(ppal->nEntries) - uStart);
    memcpy(&ppal->aEntries[uStart], pEntries, uCount * sizeof *pEntries);
    return uCount;
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBackground)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc || !NativeRef<NativePalette>(hpal))
        return nullptr;
    HPALETTE hOld = pdc->hPalette;
    pdc->hPalette = hpal;
    return hOld;
}

// The surfaces are true colour: realising maps nothing.
UINT WINAPI RealizePalette(HDC hdc)
{
    return NativeRef<NativeDC>(hdc) ? 0 : kGdiError;
}

BOOL WINAPI GdiFlush(void)
{
    return TRUE;
}

namespace {

DWORD QuadToPixel(RGBQUAD q)
{
    return (DWORD(q.rgbRed) << 16) | (DWORD(q.rgbGreen) << 8) | q.rgbBlue;
}

}  // namespace

// Only what presentation needs: a plain copy from a memory bitmap into a window, clipped to
// both in wide arithmetic. The screen has no pixels here, so a copy to it succeeds and
// changes nothing, as one to a hidden part of the screen would.
BOOL WINAPI BitBlt(HDC hdcDest, int nX, int nY, int nWidth, int nHeight, HDC hdcSrc, int nSrcX,
                   int nSrcY, DWORD dwRop)
{
    NativeRef<NativeDC> pdcDst(hdcDest);
    NativeRef<NativeDC> pdcSrc(hdcSrc);
    if (!pdcDst || !pdcSrc)
        return FALSE;
    if (dwRop != SRCCOPY)
        NativeUnsupported("BitBlt", "raster operations other than SRCCOPY");
    if (pdcDst->kind == DcKind::Memory || pdcSrc->kind != DcKind::Memory)
        NativeUnsupported("BitBlt", "copies other than from a memory bitmap to the screen or a "
                                    "window");
    NativeRef<NativeBitmap> pbm(pdcSrc->hBitmap);
    if (!pbm)
        return FALSE;
    if (pdcDst->kind == DcKind::Screen)
        return TRUE;
    NativeRef<NativeWindow> pwnd(pdcDst->hWnd);
    if (!pwnd)
        return FALSE;

    // (x0..x1, y0..y1), relative to the copy's origin: the part inside both surfaces.
    int64_t x0 = std::max({int64_t(0), -int64_t(nSrcX), -int64_t(nX)});
    int64_t y0 = std::max({int64_t(0), -int64_t(nSrcY), -int64_t(nY)});
    int64_t x1 = std::min({int64_t(nWidth), int64_t(pbm->nWidth) - nSrcX,
                           int64_t(pwnd->nWidth) - nX});
    int64_t y1 = std::min({int64_t(nHeight), int64_t(pbm->nHeight) - nSrcY,
                           int64_t(pwnd->nHeight) - nY});
    for (int64_t y = y0; y < y1; y++) {
        const BYTE* pbSrc = pbm->pbBits + (nSrcY + y) * pbm->nPitch + nSrcX;
        DWORD* pdwDst = pwnd->pdwPixels + (nY + y) * pwnd->nWidth + nX;
        for (int64_t x = x0; x < x1; x++)
            pdwDst[x] = QuadToPixel(pbm->aColors[pbSrc[x]]);
    }
    return TRUE;
}

COLORREF WINAPI GetPixel(HDC hdc, int nX, int nY)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc || nX < 0 || nY < 0)
        return CLR_INVALID;
    if (pdc->kind == DcKind::Window) {
        NativeRef<NativeWindow> pwnd(pdc->hWnd);
        if (!pwnd || nX >= pwnd->nWidth || nY >= pwnd->nHeight)
            return CLR_INVALID;
        DWORD dw = pwnd->pdwPixels[size_t(nY) * size_t(pwnd->nWidth) + size_t(nX)];
        return RGB(dw >> 16, dw >> 8, dw);
    }
    NativeRef<NativeBitmap> pbm(pdc->kind == DcKind::Memory ? pdc->hBitmap : nullptr);
    if (!pbm || nX >= pbm->nWidth || nY >= pbm->nHeight)
        return CLR_INVALID;
    RGBQUAD q = pbm->aColors[pbm->pbBits[size_t(nY) * size_t(pbm->nPitch) + size_t(nX)]];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}
