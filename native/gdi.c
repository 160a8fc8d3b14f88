/* Bitmap sections, memory device contexts, palettes and block transfer for the native layer. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include "nativeInternal.h"

/* Keeps every GDI object in this layer as a heap record whose header holds a magic number and a
   type, and a handle is simply that record's address. Calls check the header before they use a
   handle, and deletion clears the magic and parks the record in a ring. Drawing runs from an 8-bit
   bitmap selected into a memory device context, through that bitmap's own colour table, to the
   32-bit pixels of a window. Selected palettes are stored and handed back but take no part in the
   colours. */
#define SLACK_CANARY 0xA5

/* The record must begin with a NativeObject header. It comes back zeroed, so a new device context
   starts with no bitmap, font or palette, and creators fill in only what differs from zero. */
void* NativeAllocObject(size_t cb, int nType)
{
    NativeObject* p = calloc(1, cb);
    if (!p)
        NativeUnsupported("object creation", "running out of memory");
    p->uMagic = NATIVE_MAGIC;
    p->nType = nType;
    return p;
}

/* Deleted objects stay readable for a while, marked dead, so that a stale handle is refused
 * the way Windows refuses it instead of reading freed memory. */
#define RETIRED_OBJECTS 256
/* A ring: slot gnRetired % 256 holds the oldest entry, so the 257th deletion frees the first
   object. The counter may wrap, since 256 divides its range evenly. */
static void* gapRetired[RETIRED_OBJECTS];
static unsigned gnRetired;
static pthread_mutex_t gmxRetired = PTHREAD_MUTEX_INITIALIZER;

/* Takes over the record, which must come from NativeAllocObject because it ends in free. The magic
   goes first, so later checks of the handle fail while the memory is still readable. */
void NativeRetireObject(void* pObject)
{
    void* pEvicted;
    ((NativeObject*)pObject)->uMagic = 0;
    pthread_mutex_lock(&gmxRetired);
    pEvicted = gapRetired[gnRetired % RETIRED_OBJECTS];
    gapRetired[gnRetired % RETIRED_OBJECTS] = pObject;
    gnRetired++;
    pthread_mutex_unlock(&gmxRetired);
    /* Null until the ring has filled once, which free accepts. */
    free(pEvicted);
}

/* Yields 0 for null and for retired objects, so callers can switch on the result without a
   separate liveness check. The header is read through the handle, so the address itself must be
   readable. */
int NativeObjectType(HGDIOBJ h)
{
    const NativeObject* p = h;
    if (!p || p->uMagic != NATIVE_MAGIC)
        return 0;
    return p->nType;
}

NativeDC* NativeToDC(HDC hdc, const char* pszCall)
{
    if (NativeObjectType(hdc) != NOBJ_DC)
        NativeUnsupported(pszCall, "a handle that is not a device context");
    return (NativeDC*)hdc;
}

NativeDC* NativeNewDC(int nKind)
{
    NativeDC* pdc = NativeAllocObject(sizeof *pdc, NOBJ_DC);
    pdc->nKind = nKind;
    /* Black text on an opaque white background, as a new device context has on Windows. */
    pdc->crText = RGB(0, 0, 0);
    pdc->crBk = RGB(255, 255, 255);
    pdc->nBkMode = OPAQUE;
    return pdc;
}

void NativeFreeDC(NativeDC* pdc)
{
    NativeRetireObject(pdc);
}

/* The pixels sit between two inaccessible pages, their end against the second one, so that a
 * write past the last row faults at once; the few bytes before the first row that share its
 * page hold a canary that is checked when the bitmap is deleted. */
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT uUsage, void** ppvBits,
                                HANDLE hSection, DWORD dwOffset)
{
    const BITMAPINFOHEADER* pbih = &pbmi->bmiHeader;
    size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
    size_t cbImage, cbData, cbMap;
    NativeBitmap* pbm;
    BYTE* pbMap;

    (void)hdc;
    if (uUsage != DIB_RGB_COLORS || hSection || dwOffset)
        NativeUnsupported("CreateDIBSection", "palette indexes or file sections");
    if (pbih->biSize != sizeof(BITMAPINFOHEADER) || pbih->biBitCount != 8 ||
        pbih->biCompression != BI_RGB || pbih->biPlanes != 1)
        NativeUnsupported("CreateDIBSection", "formats other than 8-bit BI_RGB");
    /* A negative height means the top row comes first; the rest of this file relies on it when it
       finds row y at y * nPitch. */
    if (pbih->biHeight >= 0 || pbih->biWidth <= 0)
        NativeUnsupported("CreateDIBSection", "bottom-up or empty bitmaps");
    if (pbih->biClrUsed != 0)
        NativeUnsupported("CreateDIBSection", "a colour table of fewer than 256 entries");

    pbm = NativeAllocObject(sizeof *pbm, NOBJ_BITMAP);
    pbm->nWidth = pbih->biWidth;
    pbm->nHeight = -pbih->biHeight;
    /* Rows are padded to a multiple of four bytes: a width of 5 gives a pitch of 8. */
    pbm->nPitch = (pbm->nWidth + 3) & ~3;
    memcpy(pbm->aColors, pbmi->bmiColors, sizeof pbm->aColors);

    cbImage = (size_t)pbm->nPitch * (size_t)pbm->nHeight;
    /* With 4096-byte pages, a 5 by 3 bitmap has 24 image bytes, 4096 data bytes and 12288 mapped
       bytes. The slack is 4072, so the pixels start at offset 8168 and end at 8192, where the
       closing guard page begins. */
    cbData = (cbImage + cbPage - 1) / cbPage * cbPage;
    cbMap = cbData + 2 * cbPage;
    pbMap = mmap(NULL, cbMap, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pbMap == MAP_FAILED) {
        /* Freed directly rather than retired: no caller has seen this handle yet. */
        free(pbm);
        if (ppvBits)
            *ppvBits = NULL;
        return NULL;
    }
    /* Only the middle pages are opened; the first and last keep PROT_NONE and act as the guards. */
    mprotect(pbMap + cbPage, cbData, PROT_READ | PROT_WRITE);
    pbm->pbMapping = pbMap;
    pbm->cbMapping = cbMap;
    pbm->cbSlack = cbData - cbImage;
    pbm->pbBits = pbMap + cbPage + pbm->cbSlack;
    memset(pbMap + cbPage, SLACK_CANARY, pbm->cbSlack);
    /* Fresh pages are zero, as a new section's pixels are. */
    if (ppvBits)
        *ppvBits = pbm->pbBits;
    return (HBITMAP)pbm;
}

/* Scans upwards from the lowest slack byte, so the damage reported is the one farthest from the
   pixels: with a slack of 4072, a bad byte at index 4070 lies 2 bytes before them. */
static void NativeDeleteBitmap(NativeBitmap* pbm)
{
    size_t i;
    const BYTE* pbSlack = pbm->pbBits - pbm->cbSlack;
    for (i = 0; i < pbm->cbSlack; i++) {
        if (pbSlack[i] != SLACK_CANARY) {
            fprintf(stderr, "native layer: a write landed %zu bytes before a bitmap's pixels\n",
                    pbm->cbSlack - i);
            abort();
        }
    }
    /* The pixels go at once, and pointers into them fault from here on; only the small record
       lingers in the ring. */
    munmap(pbm->pbMapping, pbm->cbMapping);
    NativeRetireObject(pbm);
}

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    /* The reference context is only validated; nothing is copied from it. */
    if (hdc)
        NativeToDC(hdc, "CreateCompatibleDC");
    return (HDC)NativeNewDC(NDC_MEMORY);
}

/* The objects selected into it stay alive: they belong to whoever created them. */
BOOL WINAPI DeleteDC(HDC hdc)
{
    NativeDC* pdc = NativeToDC(hdc, "DeleteDC");
    if (pdc->nKind != NDC_MEMORY)
        NativeUnsupported("DeleteDC", "device contexts that GetDC gave out");
    NativeFreeDC(pdc);
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hObject)
{
    NativeDC* pdc = NativeToDC(hdc, "SelectObject");
    void* pOld;
    switch (NativeObjectType(hObject)) {
    case NOBJ_BITMAP:
        if (pdc->nKind != NDC_MEMORY)
            NativeUnsupported("SelectObject", "a bitmap in a device context not in memory");
        /* The previous selection is returned so the caller can restore it. It is null the first
           time, as no default bitmap is put into a new context. */
        pOld = pdc->pBitmap;
        pdc->pBitmap = hObject;
        return pOld;
    case NOBJ_FONT:
        pOld = pdc->pFont;
        pdc->pFont = hObject;
        return pOld;
    default:
        NativeUnsupported("SelectObject", "objects other than bitmaps and fonts");
        return NULL;
    }
}

BOOL WINAPI DeleteObject(HGDIOBJ hObject)
{
    switch (NativeObjectType(hObject)) {
    case NOBJ_BITMAP:
        NativeDeleteBitmap(hObject);
        return TRUE;
    case NOBJ_PALETTE:
        NativeRetireObject(hObject);
        return TRUE;
    case NOBJ_FONT:
        NativeDeleteFont(hObject);
        return TRUE;
    /* Retired handles report type 0 and land here, so deleting an object again while it is still
       in the ring returns FALSE. Device contexts land here too; they go through DeleteDC. */
    default:
        return FALSE;
    }
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT uStart, UINT uCount, const RGBQUAD* pColors)
{
    NativeDC* pdc = NativeToDC(hdc, "SetDIBColorTable");
    if (!pdc->pBitmap || uStart >= 256)
        return 0;
    /* Since uStart is below 256 the subtraction cannot wrap: a start of 250 with a count of 10
       stores 6 entries. */
    if (uCount > 256 - uStart)
        uCount = 256 - uStart;
    /* Pixels are indexes into this table, so later copies and reads show the new colours with no
       pixel rewritten. */
    memcpy(&pdc->pBitmap->aColors[uStart], pColors, uCount * sizeof *pColors);
    return uCount;
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal)
{
    NativePalette* ppal;
    if (plpal->palVersion != 0x300 || plpal->palNumEntries == 0 || plpal->palNumEntries > 256)
        NativeUnsupported("CreatePalette", "other versions or sizes");
    ppal = NativeAllocObject(sizeof *ppal, NOBJ_PALETTE);
    ppal->nEntries = plpal->palNumEntries;
    memcpy(ppal->aEntries, plpal->palPalEntry, ppal->nEntries * sizeof(PALETTEENTRY));
    return (HPALETTE)ppal;
}

UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT uStart, UINT uCount,
                              const PALETTEENTRY* pEntries)
{
    NativePalette* ppal = (NativePalette*)hpal;
    /* The start is checked before the count is cut, because nEntries - uStart is unsigned and
       would wrap for a start past the end. */
    if (NativeObjectType(hpal) != NOBJ_PALETTE || uStart >= (UINT)ppal->nEntries)
        return 0;
    if (uCount > ppal->nEntries - uStart)
        uCount = ppal->nEntries - uStart;
    memcpy(&ppal->aEntries[uStart], pEntries, uCount * sizeof *pEntries);
    return uCount;
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBackground)
{
    NativeDC* pdc = NativeToDC(hdc, "SelectPalette");
    NativePalette* pOld = pdc->pPalette;
    (void)bForceBackground;
    /* A null palette is accepted and leaves the context with none, which lets a caller put back
       the null that the first selection returned. */
    if (hpal && NativeObjectType(hpal) != NOBJ_PALETTE)
        NativeUnsupported("SelectPalette", "a handle that is not a palette");
    pdc->pPalette = (NativePalette*)hpal;
    return (HPALETTE)pOld;
}

/* The surfaces are true colour: realising maps nothing. */
UINT WINAPI RealizePalette(HDC hdc)
{
    /* Called for its handle check alone. */
    NativeToDC(hdc, "RealizePalette");
    return 0;
}

BOOL WINAPI GdiFlush(void)
{
    /* Nothing is ever queued here: BitBlt has written its pixels by the time it returns. */
    return TRUE;
}

/* Window pixels are 0x00RRGGBB: red 255, green 128, blue 0 becomes 0xFF8000. A COLORREF has red in
   the low byte instead, so GetPixel has to reorder. */
static DWORD QuadToPixel(RGBQUAD q)
{
    return ((DWORD)q.rgbRed << 16) | ((DWORD)q.rgbGreen << 8) | q.rgbBlue;
}

/* Only what presentation needs: a plain copy from a bitmap into a window, clipped to both. */
BOOL WINAPI BitBlt(HDC hdcDest, int nX, int nY, int nWidth, int nHeight, HDC hdcSrc, int nSrcX,
                   int nSrcY, DWORD dwRop)
{
    NativeDC* pdcDst = NativeToDC(hdcDest, "BitBlt");
    NativeDC* pdcSrc = NativeToDC(hdcSrc, "BitBlt");
    NativeWindow* pwnd = pdcDst->pWindow;
    NativeBitmap* pbm = pdcSrc->pBitmap;
    /* Offsets from the copy's own corner, not coordinates in either surface. A destination nX of
       -3 raises x0 to 3; a 10-pixel-wide source read from nSrcX 4 lowers x1 to at most 6. When
       nothing overlaps, the loops do not run and the call still succeeds. */
    int x0 = 0, y0 = 0, x1 = nWidth, y1 = nHeight, x, y;

    if (dwRop != SRCCOPY)
        NativeUnsupported("BitBlt", "raster operations other than SRCCOPY");
    if (pdcDst->nKind != NDC_WINDOW || pdcSrc->nKind != NDC_MEMORY)
        NativeUnsupported("BitBlt", "copies other than from a memory bitmap to a window");
    if (!pbm)
        return FALSE;
    /* (x0..x1, y0..y1) is the part of the copy inside both the source and the destination. */
    if (x0 < -nSrcX) x0 = -nSrcX;
    if (x0 < -nX) x0 = -nX;
    if (y0 < -nSrcY) y0 = -nSrcY;
    if (y0 < -nY) y0 = -nY;
    if (x1 > pbm->nWidth - nSrcX) x1 = pbm->nWidth - nSrcX;
    if (x1 > pwnd->nWidth - nX) x1 = pwnd->nWidth - nX;
    if (y1 > pbm->nHeight - nSrcY) y1 = pbm->nHeight - nSrcY;
    if (y1 > pwnd->nHeight - nY) y1 = pwnd->nHeight - nY;
    for (y = y0; y < y1; y++) {
        /* Source rows advance by the padded pitch, window rows by the bare width. Both pointers
           already include the horizontal start, so x indexes both. */
        const BYTE* pbSrc = pbm->pbBits + (size_t)(nSrcY + y) * pbm->nPitch + nSrcX;
        DWORD* pdwDst = pwnd->pdwPixels + (size_t)(nY + y) * pwnd->nWidth + nX;
        for (x = x0; x < x1; x++)
            pdwDst[x] = QuadToPixel(pbm->aColors[pbSrc[x]]);
    }
    return TRUE;
}

COLORREF WINAPI GetPixel(HDC hdc, int nX, int nY)
{
    NativeDC* pdc = NativeToDC(hdc, "GetPixel");
    if (pdc->nKind == NDC_WINDOW) {
        NativeWindow* pwnd = pdc->pWindow;
        DWORD dw;
        if (nX < 0 || nY < 0 || nX >= pwnd->nWidth || nY >= pwnd->nHeight)
            return CLR_INVALID;
        dw = pwnd->pdwPixels[(size_t)nY * pwnd->nWidth + nX];
        return RGB(dw >> 16, dw >> 8, dw);
    }
    if (pdc->nKind == NDC_MEMORY && pdc->pBitmap) {
        NativeBitmap* pbm = pdc->pBitmap;
        RGBQUAD q;
        if (nX < 0 || nY < 0 || nX >= pbm->nWidth || nY >= pbm->nHeight)
            return CLR_INVALID;
        /* The colour comes from the table as it stands now, just as BitBlt would show it. */
        q = pbm->aColors[pbm->pbBits[(size_t)nY * pbm->nPitch + nX]];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    /* Reached by a memory context with no bitmap selected, among others. */
    return CLR_INVALID;
}
