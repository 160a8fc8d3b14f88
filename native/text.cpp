// Text colours and text drawing for the native layer: glyphs drawn into 8-bit bitmaps by
// colour-table index. Positions are kept in 64 bits, so text placed anywhere in the 32-bit
// range is clipped, never wrapped into the bitmap or past it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include "fonts.h"

namespace {

// What the stock font of a device context without a live one measures per line.
constexpr int kStockFontCell = 16;

// The colour-table entry nearest to the colour; the first of equally near ones.
BYTE NearestIndex(const RGBQUAD* pColors, COLORREF cr)
{
    int nBest = 0;
    long nBestDistance = -1;
    for (int i = 0; i < 256; i++) {
        long dr = long(pColors[i].rgbRed) - GetRValue(cr);
        long dg = long(pColors[i].rgbGreen) - GetGValue(cr);
        long db = long(pColors[i].rgbBlue) - GetBValue(cr);
        long nDistance = dr * dr + dg * dg + db * db;
        if (nBestDistance < 0 || nDistance < nBestDistance) {
            nBest = i;
            nBestDistance = nDistance;
        }
    }
    return BYTE(nBest);
}

// Where text may land: the rectangle within the bitmap, right and bottom exclusive.
struct TextTarget {
    NativeBitmap* pbm;  // null: an empty target
    int64_t nLeft, nTop, nRight, nBottom;
    BYTE bIndex;

    BYTE* At(int64_t x, int64_t y) const { return pbm->pbBits + y * pbm->nPitch + x; }
};

void PutInk(const TextTarget& t, const NativeGlyph& g, int64_t nX, int64_t nBaseline)
{
    int64_t x0 = nX + g.nLeft, y0 = nBaseline - g.nTop;
    int64_t xFrom = std::max<int64_t>(t.nLeft - x0, 0);
    int64_t xTo = std::min<int64_t>(t.nRight - x0, g.nWidth);
    int64_t yFrom = std::max<int64_t>(t.nTop - y0, 0);
    int64_t yTo = std::min<int64_t>(t.nBottom - y0, g.nRows);
    for (int64_t y = yFrom; y < yTo && xFrom < xTo; y++) {
        const BYTE* pbInk = &g.pbInk[y * g.nWidth];
        BYTE* pbDst = t.At(x0, y0 + y);
        for (int64_t x = xFrom; x < xTo; x++) {
            if (pbInk[x])
                pbDst[x] = t.bIndex;
        }
    }
}

// The mark under a prefixed character: one row just under the baseline, across the
// character's cell but its last column.
void PutUnderline(const TextTarget& t, int64_t nX, int nWidth, int64_t nRow)
{
    int64_t x0 = std::max(nX, t.nLeft);
    int64_t x1 = std::min(nX + nWidth - 1, t.nRight);
    if (nRow < t.nTop || nRow >= t.nBottom || x0 >= x1)
        return;
    memset(t.At(x0, nRow), t.bIndex, size_t(x1 - x0));
}

bool IsLineBreak(char ch)
{
    return ch == '\r' || ch == '\n';
}

}  // namespace

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF cr)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc)
        return CLR_INVALID;
    return std::exchange(pdc->crText, cr);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF cr)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc)
        return CLR_INVALID;
    return std::exchange(pdc->crBk, cr);
}

// The mode before, or 0 when the device context or the mode is not one.
int WINAPI SetBkMode(HDC hdc, int nMode)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc || (nMode != TRANSPARENT && nMode != OPAQUE))
        return 0;
    return std::exchange(pdc->nBkMode, nMode);
}

// Format options 0 only: lines from the rectangle's top-left, one cell apart, broken at CR,
// LF, CR LF or LF CR; no wrapping and no tab stops; '&' underlines the next character and
// "&&" draws one; nothing lands outside the rectangle or the bitmap. Returns the height of
// the lines, or 0 for a dead device context. A memory device context without a live bitmap
// holds the platform's one-pixel default, so nothing the caller can see is drawn.
int WINAPI DrawTextA(HDC hdc, LPCSTR pszText, int nCount, RECT* prc, UINT uFormat)
{
    NativeRef<NativeDC> pdc(hdc);
    if (!pdc)
        return 0;
    if (uFormat != 0)
        NativeUnsupported("DrawTextA", "format options other than 0");
    if (nCount < -1 || !prc || (!pszText && nCount))
        NativeUnsupported("DrawTextA", "counts below -1 or a missing text or rectangle");
    if (pdc->kind != DcKind::Memory)
        NativeUnsupported("DrawTextA", "device contexts not in memory");
    if (pdc->nBkMode != TRANSPARENT)
        NativeUnsupported("DrawTextA", "an opaque background");
    if (pdc->crText >> 24)
        NativeUnsupported("DrawTextA", "palette-relative text colours");

    if (nCount == -1)
        nCount = int(strlen(pszText));
    NativeRef<NativeBitmap> pbm(pdc->hBitmap);
    NativeRef<NativeFont> pFont(pdc->hFont);
    if (pbm && !pFont)
        NativeUnsupported("DrawTextA", "a live bitmap without a live font selected");

    const int nCell = pFont ? pFont->nAscent + pFont->nDescent : kStockFontCell;
    TextTarget t = {pbm.get(), 0, 0, 0, 0, 0};
    if (pbm) {
        t.nLeft = std::max<int64_t>(prc->left, 0);
        t.nTop = std::max<int64_t>(prc->top, 0);
        t.nRight = std::min<int64_t>(prc->right, pbm->nWidth);
        t.nBottom = std::min<int64_t>(prc->bottom, pbm->nHeight);
        t.bIndex = NearestIndex(pbm->aColors, pdc->crText);
    }

    int64_t nX = prc->left, nTop = prc->top;
    int nLines = 1;
    for (int i = 0; i < nCount;) {
        bool bUnderline = false;
        char ch = pszText[i++];
        if (IsLineBreak(ch)) {
            if (i < nCount && IsLineBreak(pszText[i]) && pszText[i] != ch)
                i++;
            nX = prc->left;
            nTop += nCell;
            nLines++;
            continue;
        }
        if (ch == '&' && i < nCount) {
            ch = pszText[i++];
            bUnderline = ch != '&';
            if (IsLineBreak(ch)) {
                i--;
                continue;
            }
        }
        if (!pbm)
            continue;
        const NativeGlyph& g = NativeGlyphOf(*pFont, BYTE(ch));
        PutInk(t, g, nX, nTop + pFont->nAscent);
        if (bUnderline)
            PutUnderline(t, nX, g.nAdvance, nTop + pFont->nAscent + 1);
        nX += g.nAdvance;
    }
    return nLines * nCell;
}
