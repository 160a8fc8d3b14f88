/* Primitive drawing: rectangle fills, lines and outlines, all clipped to the back buffer.
 *
 * Every entry point clips once and hands a non-empty run to a small inner loop; the plain
 * loops are kept beside the fast ones as their oracles. Coordinates are widened to 64 bits
 * before any arithmetic, so no input overflows, and lines and segments are clipped
 * analytically: their cost follows the pixels written, not their length. */
#include <windows.h>
#include <string.h>
#include <immintrin.h>
#include "gdiInternal.h"
#include "gdiEngine.h"

static const char gszEngine[] = "gdiEngine";

typedef long long EDGE;
typedef unsigned long long UEDGE;

#define FIX_ONE 65536   /* 16.16 fixed point */

static EDGE EdgeMin(EDGE a, EDGE b) { return a < b ? a : b; }
static EDGE EdgeMax(EDGE a, EDGE b) { return a > b ? a : b; }
static EDGE EdgeAbs(EDGE a) { return a < 0 ? -a : a; }

static int ClampInt(int n, int nHigh)
{
    return n < 0 ? 0 : n > nHigh ? nHigh : n;
}

/* ---- span kernels: a rectangle of nWidth x nHeight at pb, rows gnBufferWidth apart ---- */

static void FillSpansPlain(BYTE* pb, int nWidth, int nHeight, BYTE bColor)
{
    int x;
    for (; nHeight > 0; nHeight--, pb += gnBufferWidth)
        for (x = 0; x < nWidth; x++)
            pb[x] = bColor;
}

static void RemapSpansPlain(BYTE* pb, int nWidth, int nHeight, const BYTE* pbRemap)
{
    int x;
    for (; nHeight > 0; nHeight--, pb += gnBufferWidth)
        for (x = 0; x < nWidth; x++)
            pb[x] = pbRemap[pb[x]];
}

/* The present pixel picks the row, the colour the column. */
static void BlendSpansPlain(BYTE* pb, int nWidth, int nHeight, const BYTE* pbBlend, BYTE bColor)
{
    int x;
    for (; nHeight > 0; nHeight--, pb += gnBufferWidth)
        for (x = 0; x < nWidth; x++)
            pb[x] = pbBlend[pb[x] * 256 + bColor];
}

static void FillSpans(BYTE* pb, int nWidth, int nHeight, BYTE bColor)
{
    for (; nHeight > 0; nHeight--, pb += gnBufferWidth)
        memset(pb, bColor, (size_t)nWidth);
}

/* A 256-entry lookup of 32 pixels: the low nibble indexes the sixteen 16-byte pieces of the
 * table, bits 4 to 6 choose among eight of them, and bit 7 picks the half through the
 * shuffle's own zeroing of indexes with the top bit set. */
__attribute__((target("avx2"), always_inline))
static inline __m256i Remap32(__m256i v, const __m256i* aTable)
{
    const __m256i vLow = _mm256_and_si256(v, _mm256_set1_epi8((char)0x8F));
    const __m256i vHigh = _mm256_xor_si256(vLow, _mm256_set1_epi8((char)0x80));
    const __m256i vBit4 = _mm256_slli_epi16(v, 3);
    const __m256i vBit5 = _mm256_slli_epi16(v, 2);
    const __m256i vBit6 = _mm256_slli_epi16(v, 1);
#define LOOK(k, i) _mm256_shuffle_epi8(_mm256_loadu_si256(aTable + (k)), i)
#define PAIR(k, i) _mm256_blendv_epi8(LOOK(k, i), LOOK((k) + 1, i), vBit4)
#define QUAD(k, i) _mm256_blendv_epi8(PAIR(k, i), PAIR((k) + 2, i), vBit5)
#define OCTET(k, i) _mm256_blendv_epi8(QUAD(k, i), QUAD((k) + 4, i), vBit6)
    return _mm256_or_si256(OCTET(0, vLow), OCTET(8, vHigh));
#undef OCTET
#undef QUAD
#undef PAIR
#undef LOOK
}

__attribute__((target("avx2")))
static void RemapSpansAvx2(BYTE* pb, int nWidth, int nHeight, const BYTE* pbRemap)
{
    __m256i aTable[16];
    int k, x;

    for (k = 0; k < 16; k++)
        aTable[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)(pbRemap + 16 * k)));
    for (; nHeight > 0; nHeight--, pb += gnBufferWidth) {
        /* The row's last 32 pixels are read before anything is written, so the final
         * vector may overlap the one before it and still see the old values. */
        __m256i vTail = _mm256_loadu_si256((const __m256i*)(pb + nWidth - 32));
        for (x = 0; x + 32 <= nWidth; x += 32)
            _mm256_storeu_si256((__m256i*)(pb + x),
                                Remap32(_mm256_loadu_si256((const __m256i*)(pb + x)), aTable));
        if (x < nWidth)
            _mm256_storeu_si256((__m256i*)(pb + nWidth - 32), Remap32(vTail, aTable));
    }
}

int gdiRemapIsVectored(void)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

static void RemapSpans(BYTE* pb, int nWidth, int nHeight, const BYTE* pbRemap)
{
    if (nWidth >= 32 && gdiRemapIsVectored())
        RemapSpansAvx2(pb, nWidth, nHeight, pbRemap);
    else
        RemapSpansPlain(pb, nWidth, nHeight, pbRemap);
}

/* One colour blends through one column of the table: pull the column out once and remap,
 * unless the rectangle is smaller than the column. */
static void BlendSpans(BYTE* pb, int nWidth, int nHeight, const BYTE* pbBlend, BYTE bColor)
{
    BYTE abColumn[256];
    int p;

    if ((EDGE)nWidth * nHeight < 256) {
        BlendSpansPlain(pb, nWidth, nHeight, pbBlend, bColor);
        return;
    }
    for (p = 0; p < 256; p++)
        abColumn[p] = pbBlend[p * 256 + bColor];
    RemapSpans(pb, nWidth, nHeight, abColumn);
}

/* ---- rectangle fills ---- */

static void FillRectWith(RECT* prc, int nColor, int bPlain)
{
    BYTE* pb;

    GDI_ASSERT(prc->left <= prc->right, "prc->left <= prc->right", gszEngine, 350);
    GDI_ASSERT(prc->top <= prc->bottom, "prc->top <= prc->bottom", gszEngine, 351);
    if (!gpbOffscreenBuffer)
        return;
    if (prc->right < 0 || prc->left >= gnBufferWidth ||
        prc->bottom < 0 || prc->top >= gnBufferHeight)
        return;
    /* The caller sees the clipped edges; right and bottom stop one short of the buffer's. */
    if (prc->left < 0)
        prc->left = 0;
    if (prc->right >= gnBufferWidth)
        prc->right = gnBufferWidth - 1;
    if (prc->top < 0)
        prc->top = 0;
    if (prc->bottom >= gnBufferHeight)
        prc->bottom = gnBufferHeight - 1;
    if (prc->right == prc->left || prc->bottom == prc->top)
        return;
    pb = gpbOffscreenBuffer + (size_t)prc->top * gnBufferWidth + prc->left;
    if (bPlain)
        FillSpansPlain(pb, prc->right - prc->left, prc->bottom - prc->top, (BYTE)nColor);
    else
        FillSpans(pb, prc->right - prc->left, prc->bottom - prc->top, (BYTE)nColor);
}

void __cdecl gdiFillRect(RECT* prc, int nColor)
{
    FillRectWith(prc, nColor, 0);
}

void gdiFillRectPlain(RECT* prc, int nColor)
{
    FillRectWith(prc, nColor, 1);
}

/* Saturates rather than wraps, so that a square near the ends of the range keeps its
 * left at or below its right. */
static LONG SquareEdge(EDGE n)
{
    return (LONG)EdgeMax(EdgeMin(n, 0x7FFFFFFF), -0x7FFFFFFF - 1);
}

void __cdecl gdiFillSquareAt(const POINT* ppt, int nSize, int nColor)
{
    RECT rc;
    EDGE r = (BYTE)nSize - 1;

    if ((BYTE)nSize == 0)
        return;
    rc.left = SquareEdge(ppt->x - r);
    rc.top = SquareEdge(ppt->y - r);
    rc.right = SquareEdge(ppt->x + r + 1);
    rc.bottom = SquareEdge(ppt->y + r + 1);
    gdiFillRect(&rc, nColor);
}

static void FillRectModeWith(int nX1, int nY1, int nX2, int nY2, int nColor, int nDrawMode,
                             int bPlain)
{
    const BYTE* pbTable;
    int nKind, nWidth, nHeight;
    BYTE* pb;

    if (!gpbOffscreenBuffer)
        return;
    pbTable = ResolveDrawMode(nDrawMode, &nKind);
    nX1 = ClampInt(nX1, gnBufferWidth - 1);
    nX2 = ClampInt(nX2, gnBufferWidth - 1);
    if (nX1 == nX2)
        return;
    nY1 = ClampInt(nY1, gnBufferHeight - 1);
    nY2 = ClampInt(nY2, gnBufferHeight - 1);
    if (nY1 == nY2)
        return;
    GDI_ASSERT(nY2 > nY1, "nY2 > nY1", gszEngine, 50);
    /* Reversed columns and a table that is not there draw nothing. */
    if (nX2 < nX1)
        return;
    if ((nKind == TABLE_REMAP || nKind == TABLE_BLEND) && !pbTable)
        return;

    pb = gpbOffscreenBuffer + (size_t)nY1 * gnBufferWidth + nX1;
    nWidth = nX2 - nX1;
    nHeight = nY2 - nY1;
    if (nKind == TABLE_REMAP) {
        if (bPlain)
            RemapSpansPlain(pb, nWidth, nHeight, pbTable);
        else
            RemapSpans(pb, nWidth, nHeight, pbTable);
    } else if (nKind == TABLE_BLEND) {
        if (bPlain)
            BlendSpansPlain(pb, nWidth, nHeight, pbTable, (BYTE)nColor);
        else
            BlendSpans(pb, nWidth, nHeight, pbTable, (BYTE)nColor);
    } else {
        if (bPlain)
            FillSpansPlain(pb, nWidth, nHeight, (BYTE)nColor);
        else
            FillSpans(pb, nWidth, nHeight, (BYTE)nColor);
    }
}

void __cdecl gdiFillRectMode(int nX1, int nY1, int nX2, int nY2, int nColor, int nDrawMode)
{
    FillRectModeWith(nX1, nY1, nX2, nY2, nColor, nDrawMode, 0);
}

void gdiFillRectModePlain(int nX1, int nY1, int nX2, int nY2, int nColor, int nDrawMode)
{
    FillRectModeWith(nX1, nY1, nX2, nY2, nColor, nDrawMode, 1);
}

void __cdecl gdiFillRectAlpha(int nX1, int nY1, int nX2, int nY2, int nColor, int nAlpha)
{
    static const int anModeOfQuarter[4] = { 0, 1, 2, 5 };
    BYTE bAlpha = (BYTE)nAlpha;

    if (bAlpha == 0)
        return;
    gdiFillRectMode(nX1, nY1, nX2, nY2, nColor, anModeOfQuarter[bAlpha >> 6]);
}

/* ---- lines ---- */

static void PlotPlain(EDGE x, EDGE y, BYTE bColor)
{
    if (x >= 0 && x < gnBufferWidth && y >= 0 && y < gnBufferHeight)
        gpbOffscreenBuffer[y * gnBufferWidth + x] = bColor;
}

/* The error starts at 0 and the minor axis moves only when it exceeds the major delta. */
void gdiDrawLinePlain(int nX1, int nY1, int nX2, int nY2, int nColor)
{
    EDGE dx = (EDGE)nX2 - nX1, dy = (EDGE)nY2 - nY1;
    EDGE ax = EdgeAbs(dx), ay = EdgeAbs(dy);
    EDGE sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    EDGE x = nX1, y = nY1, e = 0, n;

    if (!gpbOffscreenBuffer)
        return;
    PlotPlain(x, y, (BYTE)nColor);
    if (ax >= ay) {
        for (n = ax; n > 0; n--) {
            e += ay;
            x += sx;
            if (e > ax) {
                y += sy;
                e -= ax;
            }
            PlotPlain(x, y, (BYTE)nColor);
        }
    } else {
        for (n = ay; n > 0; n--) {
            e += ax;
            y += sy;
            if (e > ay) {
                x += sx;
                e -= ay;
            }
            PlotPlain(x, y, (BYTE)nColor);
        }
    }
}

/* Step i (0 to the major delta) of a line is at u0 + su * i on the major axis and at
 * v0 + sv * m(i) on the minor one, where m(0) = 0 and m(i) = (i * aMin - 1) / aMaj: the
 * error after step i is i * aMin - m(i) * aMaj, which always lies in 1 .. aMaj. All
 * products stay below 2^64 for deltas below 2^32. */
void __cdecl gdiDrawLine(int nX1, int nY1, int nX2, int nY2, int nColor, int nIgnored)
{
    EDGE dx = (EDGE)nX2 - nX1, dy = (EDGE)nY2 - nY1;
    EDGE u0, v0, su, sv, nLimitU, nLimitV, iLo, iHi, mLo, mHi, m, e, n, nMaj, nMin;
    UEDGE aMaj, aMin;
    ptrdiff_t nStepMaj, nStepMin, nStepBoth;
    BYTE* pb;
    BYTE bColor = (BYTE)nColor;
    int bXMajor = EdgeAbs(dx) >= EdgeAbs(dy);

    (void)nIgnored;
    if (!gpbOffscreenBuffer)
        return;
    if (bXMajor) {
        u0 = nX1; v0 = nY1; su = dx >= 0 ? 1 : -1; sv = dy >= 0 ? 1 : -1;
        aMaj = (UEDGE)EdgeAbs(dx); aMin = (UEDGE)EdgeAbs(dy);
        nLimitU = gnBufferWidth; nLimitV = gnBufferHeight;
        nStepMaj = (ptrdiff_t)su; nStepMin = (ptrdiff_t)sv * gnBufferWidth;
    } else {
        u0 = nY1; v0 = nX1; su = dy >= 0 ? 1 : -1; sv = dx >= 0 ? 1 : -1;
        aMaj = (UEDGE)EdgeAbs(dy); aMin = (UEDGE)EdgeAbs(dx);
        nLimitU = gnBufferHeight; nLimitV = gnBufferWidth;
        nStepMaj = (ptrdiff_t)su * gnBufferWidth; nStepMin = (ptrdiff_t)sv;
    }

    /* Steps whose major coordinate is inside. */
    iLo = su > 0 ? -u0 : u0 - (nLimitU - 1);
    iHi = su > 0 ? nLimitU - 1 - u0 : u0;
    iLo = EdgeMax(iLo, 0);
    iHi = EdgeMin(iHi, (EDGE)aMaj);
    if (iLo > iHi)
        return;

    /* Steps whose minor coordinate is inside: m(i) in mLo .. mHi; m never passes aMin. */
    mLo = sv > 0 ? -v0 : v0 - (nLimitV - 1);
    mHi = sv > 0 ? nLimitV - 1 - v0 : v0;
    if (mHi < 0)
        return;
    if (mLo > 0) {
        if ((UEDGE)mLo > aMin)
            return;
        iLo = EdgeMax(iLo, (EDGE)(((UEDGE)mLo * aMaj + aMin) / aMin));
    }
    if (aMin > 0) {
        mHi = EdgeMin(mHi, (EDGE)aMin);
        iHi = EdgeMin(iHi, (EDGE)(((UEDGE)mHi + 1) * aMaj / aMin));
    }
    if (iLo > iHi)
        return;

    m = iLo == 0 || aMin == 0 ? 0 : (EDGE)(((UEDGE)iLo * aMin - 1) / aMaj);
    e = (EDGE)((UEDGE)iLo * aMin - (UEDGE)m * aMaj);
    if (bXMajor)
        pb = gpbOffscreenBuffer + (v0 + sv * m) * gnBufferWidth + (u0 + su * iLo);
    else
        pb = gpbOffscreenBuffer + (u0 + su * iLo) * gnBufferWidth + (v0 + sv * m);

    /* Inside the buffer the deltas can still be near 2^32, hence the 64-bit error. Both
     * choices are selects, not branches: the minor steps of a slope are unpredictable. */
    nStepBoth = nStepMaj + nStepMin;
    nMaj = (EDGE)aMaj;
    nMin = (EDGE)aMin;
    *pb = bColor;
    for (n = iHi - iLo; n > 0; n--) {
        EDGE nOver = e + nMin - nMaj;
        int bCarry = nOver > 0;
        e = bCarry ? nOver : e + nMin;
        pb += bCarry ? nStepBoth : nStepMaj;
        *pb = bColor;
    }
}

/* ---- segments and outlines ---- */

/* Whether n * n >= a * a + b * b, for n >= a >= b >= 0 below 2^34: as (n - a)(n + a) >= b * b,
 * where b * b fits 64 bits and the product is compared by division. */
static int SquareCovers(UEDGE n, UEDGE a, UEDGE b)
{
    UEDGE nSum = n + a, nSq = b * b;
    return n - a >= nSq / nSum + (nSq % nSum != 0);
}

/* The smallest n >= 1 whose square is at least dx * dx + dy * dy: between the larger delta
 * and the sum of both. */
static UEDGE SegmentLength(UEDGE ax, UEDGE ay)
{
    UEDGE a = ax > ay ? ax : ay, b = ax > ay ? ay : ax;
    UEDGE nLo = a, nHi = a + b;

    while (nLo < nHi) {
        UEDGE nMid = nLo + (nHi - nLo) / 2;
        if (SquareCovers(nMid, a, b))
            nHi = nMid;
        else
            nLo = nMid + 1;
    }
    return nLo;
}

/* Narrows iLo .. iHi to the steps i at which c0 + nDir * floor(i * nStep / 65536) lies in
 * 0 .. nLimit - 1; the coordinate is monotonic in i, so the steps form one run. */
static int SegmentAxisRun(EDGE c0, int nDir, EDGE nStep, int nLimit, EDGE* piLo, EDGE* piHi)
{
    EDGE qLo = nDir > 0 ? -c0 : c0 - (nLimit - 1);
    EDGE qHi = nDir > 0 ? nLimit - 1 - c0 : c0;

    if (qHi < 0)
        return 0;
    if (qLo > 0) {
        if (nStep == 0)
            return 0;
        *piLo = EdgeMax(*piLo, (qLo * FIX_ONE + nStep - 1) / nStep);
    }
    if (nStep != 0)
        *piHi = EdgeMin(*piHi, ((qHi + 1) * FIX_ONE - 1) / nStep);
    return *piLo <= *piHi;
}

void gdiDrawSegmentEx(const POINT* pptStart, const POINT* pptEnd, int nColor,
                      const BYTE* pbRemap)
{
    EDGE dx = (EDGE)pptEnd->x - pptStart->x, dy = (EDGE)pptEnd->y - pptStart->y;
    EDGE n, sx, sy, ax, ay, iLo, iHi, nCount, fx, fy;
    int nDirX, nDirY;
    ptrdiff_t nStepX, nStepY;
    BYTE* pb;
    BYTE bColor = (BYTE)nColor;

    if (!gpbOffscreenBuffer || (dx == 0 && dy == 0))
        return;
    /* 16.16 steps along the Euclidean length; with 64 bits this holds any delta. */
    n = (EDGE)SegmentLength((UEDGE)EdgeAbs(dx), (UEDGE)EdgeAbs(dy));
    sx = dx * FIX_ONE / n;
    sy = dy * FIX_ONE / n;
    nDirX = sx < 0 ? -1 : 1;
    nDirY = sy < 0 ? -1 : 1;
    ax = EdgeAbs(sx);
    ay = EdgeAbs(sy);

    iLo = 0;
    iHi = n;
    if (!SegmentAxisRun(pptStart->x, nDirX, ax, gnBufferWidth, &iLo, &iHi) ||
        !SegmentAxisRun(pptStart->y, nDirY, ay, gnBufferHeight, &iLo, &iHi))
        return;
    /* The end point is written only when it is the first position inside. */
    if (iLo < n)
        iHi = EdgeMin(iHi, n - 1);
    nCount = iHi - iLo + 1;

    fx = iLo * ax;
    fy = iLo * ay;
    pb = gpbOffscreenBuffer + (pptStart->y + nDirY * (fy >> 16)) * gnBufferWidth +
         (pptStart->x + nDirX * (fx >> 16));
    fx &= FIX_ONE - 1;
    fy &= FIX_ONE - 1;
    nStepX = nDirX;
    nStepY = (ptrdiff_t)nDirY * gnBufferWidth;

    if (pbRemap) {
        *pb = pbRemap[*pb];
        while (--nCount > 0) {
            fx += ax;
            fy += ay;
            pb += (fx >> 16) * nStepX + (fy >> 16) * nStepY;
            fx &= FIX_ONE - 1;
            fy &= FIX_ONE - 1;
            *pb = pbRemap[*pb];
        }
    } else {
        *pb = bColor;
        while (--nCount > 0) {
            fx += ax;
            fy += ay;
            pb += (fx >> 16) * nStepX + (fy >> 16) * nStepY;
            fx &= FIX_ONE - 1;
            fy &= FIX_ONE - 1;
            *pb = bColor;
        }
    }
}

void gdiDrawSegment(const POINT* pptStart, const POINT* pptEnd, int nColor)
{
    gdiDrawSegmentEx(pptStart, pptEnd, nColor, NULL);
}

/* Per axis an integer coordinate and a signed fraction that carries at +-65536. */
static void SegmentAdvance(EDGE* pnCoord, EDGE* pnFrac, EDGE nStep)
{
    *pnFrac += nStep;
    if (*pnFrac >= FIX_ONE) {
        (*pnCoord)++;
        *pnFrac -= FIX_ONE;
    } else if (*pnFrac <= -FIX_ONE) {
        (*pnCoord)--;
        *pnFrac += FIX_ONE;
    }
}

static int InsideBuffer(EDGE x, EDGE y)
{
    return x >= 0 && x < gnBufferWidth && y >= 0 && y < gnBufferHeight;
}

void gdiDrawSegmentPlain(const POINT* pptStart, const POINT* pptEnd, int nColor,
                         const BYTE* pbRemap)
{
    EDGE dx = (EDGE)pptEnd->x - pptStart->x, dy = (EDGE)pptEnd->y - pptStart->y;
    EDGE n, sx, sy, i, x = pptStart->x, y = pptStart->y, fx = 0, fy = 0;
    BYTE* pb;

    if (!gpbOffscreenBuffer || (dx == 0 && dy == 0))
        return;
    for (n = 1; (UEDGE)n * (UEDGE)n < (UEDGE)dx * (UEDGE)dx + (UEDGE)dy * (UEDGE)dy; n++)
        ;
    sx = dx * FIX_ONE / n;
    sy = dy * FIX_ONE / n;

    for (i = 0; !InsideBuffer(x, y); i++) {
        if (i == n)
            return;
        SegmentAdvance(&x, &fx, sx);
        SegmentAdvance(&y, &fy, sy);
    }
    for (;;) {
        pb = gpbOffscreenBuffer + y * gnBufferWidth + x;
        *pb = pbRemap ? pbRemap[*pb] : (BYTE)nColor;
        if (i >= n - 1)
            return;
        SegmentAdvance(&x, &fx, sx);
        SegmentAdvance(&y, &fy, sy);
        i++;
        if (!InsideBuffer(x, y))
            return;
    }
}

void __cdecl gdiDrawDiamond(const RECT* prc, int nColor)
{
    POINT ptTop, ptRight, ptBottom, ptLeft;
    EDGE w, h;

    GDI_ASSERT(prc->left <= prc->right, "prc->left <= prc->right", gszEngine, 294);
    GDI_ASSERT(prc->top <= prc->bottom, "prc->top <= prc->bottom", gszEngine, 295);
    if (!gpbOffscreenBuffer)
        return;
    w = (EDGE)prc->right - prc->left;
    h = (EDGE)prc->bottom - prc->top;
    if (w == 0 || h == 0)
        return;
    ptTop.x = ptBottom.x = (LONG)(prc->left + w / 2);
    ptLeft.y = ptRight.y = (LONG)(prc->top + h / 2);
    ptTop.y = prc->top;
    ptBottom.y = prc->bottom;
    ptLeft.x = prc->left;
    ptRight.x = prc->right;
    /* Clockwise from the top vertex; each vertex belongs to the segment that starts there. */
    gdiDrawSegment(&ptTop, &ptRight, nColor);
    gdiDrawSegment(&ptRight, &ptBottom, nColor);
    gdiDrawSegment(&ptBottom, &ptLeft, nColor);
    gdiDrawSegment(&ptLeft, &ptTop, nColor);
}

void __cdecl gdiDrawBox(const RECT* prc, int nColor)
{
    POINT ptTopLeft, ptTopRight, ptBottomRight, ptBottomLeft;

    GDI_ASSERT(prc->left <= prc->right, "prc->left <= prc->right", gszEngine, 322);
    GDI_ASSERT(prc->top <= prc->bottom, "prc->top <= prc->bottom", gszEngine, 323);
    if (!gpbOffscreenBuffer)
        return;
    if (prc->right == prc->left || prc->bottom == prc->top)
        return;
    ptTopLeft.x = ptBottomLeft.x = prc->left;
    ptTopRight.x = ptBottomRight.x = prc->right;
    ptTopLeft.y = ptTopRight.y = prc->top;
    ptBottomLeft.y = ptBottomRight.y = prc->bottom;
    /* Clockwise from the top-left corner; each side stops short of its end corner. */
    gdiDrawSegment(&ptTopLeft, &ptTopRight, nColor);
    gdiDrawSegment(&ptTopRight, &ptBottomRight, nColor);
    gdiDrawSegment(&ptBottomRight, &ptBottomLeft, nColor);
    gdiDrawSegment(&ptBottomLeft, &ptTopLeft, nColor);
}
