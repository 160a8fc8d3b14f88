/* Primitive drawing: rectangle fills, lines and outlines, all clipped to the back buffer.
 *
 * Every entry point clips once and hands a non-empty part of the buffer to a small kernel
 * that sees only that part. Coordinates are widened to 64 bits before any arithmetic, so no
 * input overflows, and lines and segments are clipped analytically: their cost follows the
 * pixels written, not their length. */
#include <windows.h>
#include <array>
#include <string.h>
#include <immintrin.h>
#include "gdiInternal.h"
#include "gdiEngine.h"
#include "gdiKernels.h"

namespace {

constexpr char gszEngine[] = "gdiEngine";

using EDGE = long long;
using UEDGE = unsigned long long;

constexpr EDGE FIX_ONE = 65536;  /* 16.16 fixed point */

constexpr EDGE EdgeAbs(EDGE a) { return a < 0 ? -a : a; }
template <class T> constexpr T Min(T a, T b) { return a < b ? a : b; }
template <class T> constexpr T Max(T a, T b) { return a > b ? a : b; }

constexpr int ClampInt(int n, int nHigh)
{
    return n < 0 ? 0 : n > nHigh ? nHigh : n;
}

/* ---- span kernels, each over a clipped, non-empty part of the buffer ---- */

template <class RowOp>
inline void ForEachRow(const Surface8& s, RowOp op)
{
    BYTE* pb = s.pbFirst;
    for (int y = 0; y < s.nHeight; y++, pb += s.nPitch)
        op(pb, s.nWidth);
}

void FillSpans(const Surface8& s, BYTE bColor)
{
    gdiKernels().pfnFill(s, bColor);
}

/* The present pixel picks the row, the colour the column. */
void BlendSpansPlain(const Surface8& s, const BYTE* pbBlend, BYTE bColor)
{
    ForEachRow(s, [pbBlend, bColor](BYTE* pb, int n) {
        for (int x = 0; x < n; x++)
            pb[x] = pbBlend[pb[x] * 256 + bColor];
    });
}

void RemapSpans(const Surface8& s, const BYTE* pbRemap)
{
    gdiKernels().pfnRemap(s, s.pbFirst, s.nPitch, pbRemap);
}

/* One colour blends through one column of the table: pull the column out once and remap,
 * unless the part is smaller than the column. */
void BlendSpans(const Surface8& s, const BYTE* pbBlend, BYTE bColor)
{
    if ((EDGE)s.nWidth * s.nHeight < 256) {
        BlendSpansPlain(s, pbBlend, bColor);
        return;
    }
    BYTE abColumn[256];
    for (int p = 0; p < 256; p++)
        abColumn[p] = pbBlend[p * 256 + bColor];
    RemapSpans(s, abColumn);
}

/* Saturates rather than wraps, so that a square near the ends of the range keeps its
 * left at or below its right. */
LONG SquareEdge(EDGE n)
{
    return (LONG)Max<EDGE>(Min<EDGE>(n, 0x7FFFFFFF), -0x7FFFFFFFLL - 1);
}

/* DrawMode of each quarter of the alpha range. */
constexpr std::array<int, 4> ganModeOfQuarter = {0, 1, 2, 5};

/* ---- segments ---- */

/* Whether n * n >= a * a + b * b, for n >= a >= b >= 0 below 2^34: as (n - a)(n + a) >= b * b,
 * where b * b fits 64 bits and the product is compared by division. */
bool SquareCovers(UEDGE n, UEDGE a, UEDGE b)
{
    const UEDGE nSum = n + a, nSq = b * b;
    return n - a >= nSq / nSum + (nSq % nSum != 0);
}

/* The smallest n >= 1 whose square is at least dx * dx + dy * dy: between the larger delta
 * and the sum of both. */
UEDGE SegmentLength(UEDGE ax, UEDGE ay)
{
    const UEDGE a = Max(ax, ay), b = Min(ax, ay);
    UEDGE nLo = a, nHi = a + b;
    while (nLo < nHi) {
        const UEDGE nMid = nLo + (nHi - nLo) / 2;
        if (SquareCovers(nMid, a, b))
            nHi = nMid;
        else
            nLo = nMid + 1;
    }
    return nLo;
}

/* Narrows iLo .. iHi to the steps i at which c0 + nDir * floor(i * nStep / 65536) lies in
 * 0 .. nLimit - 1; the coordinate is monotonic in i, so the steps form one run. */
bool SegmentAxisRun(EDGE c0, int nDir, EDGE nStep, int nLimit, EDGE& iLo, EDGE& iHi)
{
    const EDGE qLo = nDir > 0 ? -c0 : c0 - (nLimit - 1);
    const EDGE qHi = nDir > 0 ? nLimit - 1 - c0 : c0;

    if (qHi < 0)
        return false;
    if (qLo > 0) {
        if (nStep == 0)
            return false;
        iLo = Max(iLo, (qLo * FIX_ONE + nStep - 1) / nStep);
    }
    if (nStep != 0)
        iHi = Min(iHi, ((qHi + 1) * FIX_ONE - 1) / nStep);
    return iLo <= iHi;
}

/* The segment's run inside the buffer, each position handed to write. */
template <class Write>
void WalkSegment(const POINT* pptStart, const POINT* pptEnd, Write write)
{
    const Surface8 s = BackBuffer();
    const EDGE dx = (EDGE)pptEnd->x - pptStart->x, dy = (EDGE)pptEnd->y - pptStart->y;

    if (!s.pbFirst || (dx == 0 && dy == 0))
        return;
    /* 16.16 steps along the Euclidean length; with 64 bits this holds any delta. */
    const EDGE n = (EDGE)SegmentLength((UEDGE)EdgeAbs(dx), (UEDGE)EdgeAbs(dy));
    const EDGE sx = dx * FIX_ONE / n, sy = dy * FIX_ONE / n;
    const int nDirX = sx < 0 ? -1 : 1, nDirY = sy < 0 ? -1 : 1;
    const EDGE ax = EdgeAbs(sx), ay = EdgeAbs(sy);

    EDGE iLo = 0, iHi = n;
    if (!SegmentAxisRun(pptStart->x, nDirX, ax, s.nWidth, iLo, iHi) ||
        !SegmentAxisRun(pptStart->y, nDirY, ay, s.nHeight, iLo, iHi))
        return;
    /* The end point is written only when it is the first position inside. */
    if (iLo < n)
        iHi = Min(iHi, n - 1);
    /* Inside the buffer, so the count is small. */
    size_t nCount = (size_t)(iHi - iLo + 1);

    const EDGE fxFirst = iLo * ax, fyFirst = iLo * ay;
    BYTE* pb = s.pbFirst + (pptStart->y + nDirY * (fyFirst >> 16)) * s.nPitch +
               (pptStart->x + nDirX * (fxFirst >> 16));
    /* The steps are at most one pixel (n is at least either delta), so from here on the
     * fractions and steps fit 32 bits and carry at most once per position. */
    unsigned fx = (unsigned)(fxFirst & (FIX_ONE - 1)), fy = (unsigned)(fyFirst & (FIX_ONE - 1));
    const unsigned nFracX = (unsigned)ax, nFracY = (unsigned)ay;
    const ptrdiff_t nStepX = nDirX, nStepY = (ptrdiff_t)nDirY * s.nPitch;

    write(pb);
    while (--nCount > 0) {
        fx += nFracX;
        fy += nFracY;
        pb += (ptrdiff_t)(fx >> 16) * nStepX + (ptrdiff_t)(fy >> 16) * nStepY;
        fx &= FIX_ONE - 1;
        fy &= FIX_ONE - 1;
        write(pb);
    }
}

/* One axis of a line: start, direction, length, the buffer's extent along it and the
 * pointer step of one position. */
struct LineAxis {
    EDGE c0;
    EDGE s;
    UEDGE a;
    EDGE nLimit;
    ptrdiff_t nStep;
};

/* ---- line runs ----
 * A line is a row of runs along its major axis, one run per minor coordinate. With the
 * major delta aMaj = q * aMin + r, every run but the first and the last has q or q + 1
 * pixels, and the error at a run's start (1 to aMin) alone says which: with the error
 * e, the run is q + 1 long when e <= r, and the next run's error is e - r, plus aMin after
 * a long run. The writers below put down a run whatever its length (Any), and a whole run
 * of q or q + 1 pixels (Whole) without a loop where the run lies in one row. */

/* Runs along a row, in direction D. Two overlapping stores of W bytes, W the largest power
 * of two up to q, cover any run of q or q + 1 pixels exactly. */
template <int D, int W>
struct RowRuns {
    BYTE bColor;
    static constexpr ptrdiff_t nStepMaj = D;
    void Any(BYTE* pb, size_t n) const noexcept
    {
        memset(D > 0 ? pb : pb - (n - 1), bColor, n);
    }
    void Whole(BYTE* pb, unsigned q, bool bLong) const noexcept
    {
        const size_t n = q + bLong;
        BYTE* pbFirst = D > 0 ? pb : pb - (n - 1);
        if constexpr (W == 0) {
            memset(pbFirst, bColor, n);
        } else {
            BYTE ab[W];
            memset(ab, bColor, W);
            memcpy(pbFirst, ab, W);
            memcpy(pbFirst + n - W, ab, W);
        }
    }
};

/* Runs down or up a column: q pixels, and the last one again or the one after it. */
struct ColumnRuns {
    BYTE bColor;
    ptrdiff_t nStepMaj;
    void Any(BYTE* pb, size_t n) const noexcept
    {
        for (; n > 0; n--, pb += nStepMaj)
            *pb = bColor;
    }
    void Whole(BYTE* pb, unsigned q, bool bLong) const noexcept
    {
        BYTE* pbEnd = pb + (ptrdiff_t)(q - 1 + bLong) * nStepMaj;
        for (unsigned k = 0; k < q; k++, pb += nStepMaj)
            *pb = bColor;
        *pbEnd = bColor;
    }
};

/* nCount pixels of a line from pb, whose error after its first pixel is e (0 at the line's
 * first pixel, else 1 to aMaj); a minor step follows each run. All of it fits 32 bits:
 * the deltas of two 32-bit coordinates are below 2^32, and the sums that can wrap are
 * taken modulo 2^32 where their true values are known to fit. */
template <class Runs>
void StepRuns(const Runs& runs, BYTE* pb, unsigned e, size_t nCount, unsigned aMaj,
              unsigned aMin, ptrdiff_t nStepMin) noexcept
{
    if (aMin == 0) {
        runs.Any(pb, nCount);
        return;
    }
    const unsigned q = aMaj / aMin, r = aMaj % aMin;
    /* The first run: what is left of the row the first pixel lies in. */
    const unsigned nFirst = e <= aMin ? q + (e <= r) : (aMaj - e) / aMin + 1;
    if (nFirst >= nCount) {
        runs.Any(pb, nCount);
        return;
    }
    runs.Any(pb, nFirst);
    nCount -= nFirst;
    pb += (ptrdiff_t)nFirst * runs.nStepMaj + nStepMin;
    e += nFirst * aMin - aMaj;
    if (q >= nCount) {
        runs.Any(pb, nCount);
        return;
    }
    const ptrdiff_t nAdvance = (ptrdiff_t)q * runs.nStepMaj + nStepMin;
    const unsigned nLongGain = aMin - r;
    for (;;) {
        const bool bLong = e <= r;
        const size_t nRun = q + bLong;
        if (nRun >= nCount)
            break;
        runs.Whole(pb, q, bLong);
        pb += bLong ? nAdvance + runs.nStepMaj : nAdvance;
        e = bLong ? e + nLongGain : e - r;
        nCount -= nRun;
    }
    runs.Any(pb, nCount);
}

/* Row runs in direction D, the store width picked by q once per line. */
template <int D>
void StepRowRuns(BYTE* pb, unsigned e, size_t nCount, unsigned aMaj, unsigned aMin,
                 ptrdiff_t nStepMin, BYTE bColor) noexcept
{
    const unsigned q = aMin == 0 ? 0 : aMaj / aMin;
    auto step = [&](auto runs) { StepRuns(runs, pb, e, nCount, aMaj, aMin, nStepMin); };
    if (q >= 64 || q == 0)
        step(RowRuns<D, 0>{bColor});
    else if (q >= 32)
        step(RowRuns<D, 32>{bColor});
    else if (q >= 16)
        step(RowRuns<D, 16>{bColor});
    else if (q >= 8)
        step(RowRuns<D, 8>{bColor});
    else if (q >= 4)
        step(RowRuns<D, 4>{bColor});
    else if (q >= 2)
        step(RowRuns<D, 2>{bColor});
    else
        step(RowRuns<D, 1>{bColor});
}

}  // namespace

int gdiRemapIsVectored() noexcept
{
    return gdiKernels().pfnRemap != gdiKernelSets()[0].pfnRemap;
}

/* ---- rectangle fills ---- */

void __cdecl gdiFillRect(RECT* prc, int nColor) noexcept
{
    gdiAssert(prc->left <= prc->right, "prc->left <= prc->right", gszEngine, 350);
    gdiAssert(prc->top <= prc->bottom, "prc->top <= prc->bottom", gszEngine, 351);
    const Surface8 s = BackBuffer();
    if (!s.pbFirst)
        return;
    if (prc->right < 0 || prc->left >= s.nWidth || prc->bottom < 0 || prc->top >= s.nHeight)
        return;
    /* The caller sees the clipped edges; right and bottom stop one short of the buffer's. */
    if (prc->left < 0)
        prc->left = 0;
    if (prc->right >= s.nWidth)
        prc->right = s.nWidth - 1;
    if (prc->top < 0)
        prc->top = 0;
    if (prc->bottom >= s.nHeight)
        prc->bottom = s.nHeight - 1;
    if (prc->right == prc->left || prc->bottom == prc->top)
        return;
    FillSpans(s.Part(prc->left, prc->top, prc->right - prc->left, prc->bottom - prc->top),
              (BYTE)nColor);
}

void __cdecl gdiFillSquareAt(const POINT* ppt, int nSize, int nColor) noexcept
{
    if ((BYTE)nSize == 0)
        return;
    const EDGE r = (BYTE)nSize - 1;
    RECT rc;
    rc.left = SquareEdge(ppt->x - r);
    rc.top = SquareEdge(ppt->y - r);
    rc.right = SquareEdge(ppt->x + r + 1);
    rc.bottom = SquareEdge(ppt->y + r + 1);
    gdiFillRect(&rc, nColor);
}

void __cdecl gdiFillRectMode(int nX1, int nY1, int nX2, int nY2, int nColor,
                             int nDrawMode) noexcept
{
    const Surface8 s = BackBuffer();
    if (!s.pbFirst)
        return;
    TableKind nKind;
    const BYTE* pbTable = ResolveDrawMode(nDrawMode, &nKind);
    nX1 = ClampInt(nX1, s.nWidth - 1);
    nX2 = ClampInt(nX2, s.nWidth - 1);
    if (nX1 == nX2)
        return;
    nY1 = ClampInt(nY1, s.nHeight - 1);
    nY2 = ClampInt(nY2, s.nHeight - 1);
    if (nY1 == nY2)
        return;
    gdiAssert(nY2 > nY1, "nY2 > nY1", gszEngine, 50);
    /* Reversed columns and a table that is not there draw nothing. */
    if (nX2 < nX1 || (nKind != TableKind::Plain && !pbTable))
        return;

    const Surface8 part = s.Part(nX1, nY1, nX2 - nX1, nY2 - nY1);
    switch (nKind) {
    case TableKind::Remap:
        RemapSpans(part, pbTable);
        break;
    case TableKind::Blend:
        BlendSpans(part, pbTable, (BYTE)nColor);
        break;
    case TableKind::Plain:
        FillSpans(part, (BYTE)nColor);
        break;
    }
}

void __cdecl gdiFillRectAlpha(int nX1, int nY1, int nX2, int nY2, int nColor,
                              int nAlpha) noexcept
{
    const BYTE bAlpha = (BYTE)nAlpha;
    if (bAlpha == 0)
        return;
    gdiFillRectMode(nX1, nY1, nX2, nY2, nColor, ganModeOfQuarter[bAlpha >> 6]);
}

/* ---- lines ---- */

/* Step i (0 to the major delta) of a line is at u0 + su * i on the major axis and at
 * v0 + sv * m(i) on the minor one, where m(0) = 0 and m(i) = (i * aMin - 1) / aMaj: the
 * error after step i is i * aMin - m(i) * aMaj, which always lies in 1 .. aMaj. All
 * products stay below 2^64 for deltas below 2^32. */
void __cdecl gdiDrawLine(int nX1, int nY1, int nX2, int nY2, int nColor, int nIgnored) noexcept
{
    const Surface8 s = BackBuffer();
    if (!s.pbFirst)
        return;
    const EDGE dx = (EDGE)nX2 - nX1, dy = (EDGE)nY2 - nY1;
    const LineAxis tX = {nX1, dx >= 0 ? 1 : -1, (UEDGE)EdgeAbs(dx), s.nWidth, 1};
    const LineAxis tY = {nY1, dy >= 0 ? 1 : -1, (UEDGE)EdgeAbs(dy), s.nHeight, s.nPitch};
    const bool bXMajor = tX.a >= tY.a;
    const LineAxis& u = bXMajor ? tX : tY;
    const LineAxis& v = bXMajor ? tY : tX;
    const UEDGE aMaj = u.a, aMin = v.a;

    /* Steps whose major coordinate is inside. */
    EDGE iLo = Max<EDGE>(u.s > 0 ? -u.c0 : u.c0 - (u.nLimit - 1), 0);
    EDGE iHi = Min<EDGE>(u.s > 0 ? u.nLimit - 1 - u.c0 : u.c0, (EDGE)aMaj);
    if (iLo > iHi)
        return;

    /* Steps whose minor coordinate is inside: m(i) in mLo .. mHi; m never passes aMin. */
    const EDGE mLo = v.s > 0 ? -v.c0 : v.c0 - (v.nLimit - 1);
    EDGE mHi = v.s > 0 ? v.nLimit - 1 - v.c0 : v.c0;
    if (mHi < 0)
        return;
    if (mLo > 0) {
        if ((UEDGE)mLo > aMin)
            return;
        iLo = Max(iLo, (EDGE)(((UEDGE)mLo * aMaj + aMin) / aMin));
    }
    if (aMin > 0) {
        mHi = Min(mHi, (EDGE)aMin);
        iHi = Min(iHi, (EDGE)(((UEDGE)mHi + 1) * aMaj / aMin));
    }
    if (iLo > iHi)
        return;

    const EDGE m = iLo == 0 || aMin == 0 ? 0 : (EDGE)(((UEDGE)iLo * aMin - 1) / aMaj);
    EDGE e = (EDGE)((UEDGE)iLo * aMin - (UEDGE)m * aMaj);
    BYTE* pb = s.pbFirst + (u.c0 + u.s * iLo) * u.nStep + (v.c0 + v.s * m) * v.nStep;

    const unsigned nMaj = (unsigned)aMaj, nMin = (unsigned)aMin;
    const size_t nCount = (size_t)(iHi - iLo + 1);
    const BYTE bColor = (BYTE)nColor;
    if (!bXMajor)
        StepRuns(ColumnRuns{bColor, (ptrdiff_t)u.s * u.nStep}, pb, (unsigned)e, nCount, nMaj,
                 nMin, (ptrdiff_t)v.s);
    else if (u.s > 0)
        StepRowRuns<1>(pb, (unsigned)e, nCount, nMaj, nMin, (ptrdiff_t)v.s * v.nStep, bColor);
    else
        StepRowRuns<-1>(pb, (unsigned)e, nCount, nMaj, nMin, (ptrdiff_t)v.s * v.nStep, bColor);
}

/* ---- segments and outlines ---- */

void gdiDrawSegmentEx(const POINT* pptStart, const POINT* pptEnd, int nColor,
                      const BYTE* pbRemap) noexcept
{
    if (pbRemap)
        WalkSegment(pptStart, pptEnd, [pbRemap](BYTE* pb) { *pb = pbRemap[*pb]; });
    else
        WalkSegment(pptStart, pptEnd, [bColor = (BYTE)nColor](BYTE* pb) { *pb = bColor; });
}

void gdiDrawSegment(const POINT* pptStart, const POINT* pptEnd, int nColor) noexcept
{
    gdiDrawSegmentEx(pptStart, pptEnd, nColor, nullptr);
}

void __cdecl gdiDrawDiamond(const RECT* prc, int nColor) noexcept
{
    gdiAssert(prc->left <= prc->right, "prc->left <= prc->right", gszEngine, 294);
    gdiAssert(prc->top <= prc->bottom, "prc->top <= prc->bottom", gszEngine, 295);
    if (!gpbOffscreenBuffer)
        return;
    const EDGE w = (EDGE)prc->right - prc->left, h = (EDGE)prc->bottom - prc->top;
    if (w == 0 || h == 0)
        return;
    const LONG xMid = (LONG)(prc->left + w / 2), yMid = (LONG)(prc->top + h / 2);
    const POINT ptTop = {xMid, prc->top}, ptRight = {prc->right, yMid};
    const POINT ptBottom = {xMid, prc->bottom}, ptLeft = {prc->left, yMid};
    /* Clockwise from the top vertex; each vertex belongs to the segment that starts there. */
    gdiDrawSegment(&ptTop, &ptRight, nColor);
    gdiDrawSegment(&ptRight, &ptBottom, nColor);
    gdiDrawSegment(&ptBottom, &ptLeft, nColor);
    gdiDrawSegment(&ptLeft, &ptTop, nColor);
}

void __cdecl gdiDrawBox(const RECT* prc, int nColor) noexcept
{
    gdiAssert(prc->left <= prc->right, "prc->left <= prc->right", gszEngine, 322);
    gdiAssert(prc->top <= prc->bottom, "prc->top <= prc->bottom", gszEngine, 323);
    if (!gpbOffscreenBuffer)
        return;
    if (prc->right == prc->left || prc->bottom == prc->top)
        return;
    const POINT ptTopLeft = {prc->left, prc->top}, ptTopRight = {prc->right, prc->top};
    const POINT ptBottomRight = {prc->right, prc->bottom};
    const POINT ptBottomLeft = {prc->left, prc->bottom};
    /* Clockwise from the top-left corner; each side stops short of its end corner. */
    gdiDrawSegment(&ptTopLeft, &ptTopRight, nColor);
    gdiDrawSegment(&ptTopRight, &ptBottomRight, nColor);
    gdiDrawSegment(&ptBottomRight, &ptBottomLeft, nColor);
    gdiDrawSegment(&ptBottomLeft, &ptTopLeft, nColor);
}
