/* Primitive drawing: rectangle fills, lines and outlines, all clipped to the back buffer.
 *
 * Every entry point clips once and hands a non-empty part of the buffer to a small kernel
 * that sees only that part. Coordinates are widened to 64 bits before any arithmetic, so no
 * input overflows, and lines and segments are clipped analytically: their cost follows the
 * pixels written, not their length. */
#include <windows.h>
#include <array>
#include <atomic>
#include <stdint.h>
#include <string.h>
#include <immintrin.h>
#include "gdiInternal.h"
#include "gdiEngine.h"
#include "gdiCpu.h"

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

/* ---- row kernels for the fills, the clear and the movie copy, one set per instruction
 * level ----
 *
 * A 256-entry byte lookup is the costly part: the plain loop does one load per pixel, AVX2
 * looks 32 pixels up through sixteen in-lane shuffles and a tree of blends, and the
 * byte permutes of AVX-512 VBMI look 64 up in two permutes and a blend on bit 7. SSE2 has
 * no byte shuffle, so its set keeps the plain lookup and only widens the stores; SSSE3's
 * 16-byte shuffle would need sixteen of them and as many masks per 16 pixels, which loses
 * to the plain lookup (a third slower, measured), so that level has no set of its own.
 *
 * The driver is entered on stacks that may hold only 4-byte alignment on 32-bit Windows, so
 * every vector kernel realigns its own frame, and loads and stores make no assumption about
 * the pixels' alignment beyond what the fills work out themselves. */
namespace {

/* ---- plain ---- */

/* Four lookups per step keep both load ports busy; all four are read before any is
 * written, which keeps the in-place case right. */
void RemapPlain(const Surface8& t, const BYTE* pbSrc, int nSrcPitch, const BYTE* pbTable) noexcept
{
    const int w = t.nWidth;
    for (int y = 0; y < t.nHeight; y++) {
        const BYTE* ps = pbSrc + (ptrdiff_t)y * nSrcPitch;
        BYTE* pd = t.Row(y);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const BYTE b0 = pbTable[ps[x]], b1 = pbTable[ps[x + 1]];
            const BYTE b2 = pbTable[ps[x + 2]], b3 = pbTable[ps[x + 3]];
            pd[x] = b0;
            pd[x + 1] = b1;
            pd[x + 2] = b2;
            pd[x + 3] = b3;
        }
        for (; x < w; x++)
            pd[x] = pbTable[ps[x]];
    }
}

void FillPlain(const Surface8& t, BYTE bColor) noexcept
{
    if (t.nPitch == t.nWidth) {
        memset(t.pbFirst, bColor, (size_t)t.nWidth * (size_t)t.nHeight);
        return;
    }
    for (int y = 0; y < t.nHeight; y++)
        memset(t.Row(y), bColor, (size_t)t.nWidth);
}

/* Fewer than 16 bytes: two stores of the widest size that fits, overlapping in the middle. */
[[gnu::always_inline]] inline void FillShort(BYTE* pb, size_t n, BYTE bColor) noexcept
{
    const uint64_t q = 0x0101010101010101ULL * bColor;
    const uint32_t d = (uint32_t)q;
    const uint16_t w = (uint16_t)q;
    if (n >= 8) {
        __builtin_memcpy(pb, &q, 8);
        __builtin_memcpy(pb + n - 8, &q, 8);
    } else if (n >= 4) {
        __builtin_memcpy(pb, &d, 4);
        __builtin_memcpy(pb + n - 4, &d, 4);
    } else if (n >= 2) {
        __builtin_memcpy(pb, &w, 2);
        __builtin_memcpy(pb + n - 2, &w, 2);
    } else if (n) {
        *pb = bColor;
    }
}

/* The first aligned address after pb. */
inline BYTE* AlignedAfter(BYTE* pb, uintptr_t uAlign) noexcept
{
    return pb + (uAlign - ((uintptr_t)pb & (uAlign - 1)));
}

/* ---- SSE2: wider stores ---- */

/* A run of n bytes: an unaligned first vector, aligned ones, and a last one that may
 * overlap the one before it. */
[[gnu::target("sse2"), gnu::always_inline]] inline void
FillRunSse2(BYTE* pb, size_t n, __m128i v, BYTE bColor) noexcept
{
    if (n < 16) {
        FillShort(pb, n, bColor);
        return;
    }
    BYTE* const pbEnd = pb + n;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pb), v);
    BYTE* p = AlignedAfter(pb, 16);
    for (; pbEnd - p >= 64; p += 64) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), v);
    }
    for (; pbEnd - p >= 16; p += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pbEnd - 16), v);
}

[[gnu::target("sse2"), gnu::force_align_arg_pointer]] void
FillSse2(const Surface8& t, BYTE bColor) noexcept
{
    const __m128i v = _mm_set1_epi8((char)bColor);
    if (t.nPitch == t.nWidth) {
        FillRunSse2(t.pbFirst, (size_t)t.nWidth * (size_t)t.nHeight, v, bColor);
        return;
    }
    for (int y = 0; y < t.nHeight; y++)
        FillRunSse2(t.Row(y), (size_t)t.nWidth, v, bColor);
}

/* ---- AVX2 ---- */

[[gnu::target("avx2"), gnu::always_inline]] inline void
FillRunAvx2(BYTE* pb, size_t n, __m256i v, BYTE bColor) noexcept
{
    if (n < 32) {
        if (n >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pb), _mm256_castsi256_si128(v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pb + n - 16), _mm256_castsi256_si128(v));
        } else {
            FillShort(pb, n, bColor);
        }
        return;
    }
    BYTE* const pbEnd = pb + n;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pb), v);
    BYTE* p = AlignedAfter(pb, 32);
    for (; pbEnd - p >= 128; p += 128) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 32), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 64), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 96), v);
    }
    for (; pbEnd - p >= 32; p += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pbEnd - 32), v);
}

[[gnu::target("avx2"), gnu::force_align_arg_pointer]] void
FillAvx2(const Surface8& t, BYTE bColor) noexcept
{
    const __m256i v = _mm256_set1_epi8((char)bColor);
    if (t.nPitch == t.nWidth) {
        FillRunAvx2(t.pbFirst, (size_t)t.nWidth * (size_t)t.nHeight, v, bColor);
        return;
    }
    for (int y = 0; y < t.nHeight; y++)
        FillRunAvx2(t.Row(y), (size_t)t.nWidth, v, bColor);
}

/* Looks 32 pixels up among the 2^N consecutive 16-byte pieces of the table from pbPiece:
 * avBit[k] carries bit 4 + k of each pixel in the top bit of its byte and picks the upper
 * or the lower half at level k + 1. The pieces are loaded where they are used: the table
 * does not fit the registers on either target, and no copy of it goes on the stack. */
template <int N>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
LookPieces(const BYTE* pbPiece, __m256i vIndex, const __m256i* avBit)
{
    if constexpr (N == 0)
        return _mm256_shuffle_epi8(
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pbPiece))),
            vIndex);
    else
        return _mm256_blendv_epi8(LookPieces<N - 1>(pbPiece, vIndex, avBit),
                                  LookPieces<N - 1>(pbPiece + 16 * (1 << (N - 1)), vIndex, avBit),
                                  avBit[N - 1]);
}

/* A 256-entry lookup of 32 pixels: the low nibble indexes the sixteen 16-byte pieces of the
 * table, bits 4 to 6 choose among eight of them, and bit 7 picks the half through the
 * shuffle's own zeroing of indexes with the top bit set. */
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Remap32(__m256i v, const BYTE* pbTable)
{
    const __m256i vLow = _mm256_and_si256(v, _mm256_set1_epi8((char)0x8F));
    const __m256i vHigh = _mm256_xor_si256(vLow, _mm256_set1_epi8((char)0x80));
    const __m256i avBit[3] = {_mm256_slli_epi16(v, 3), _mm256_slli_epi16(v, 2),
                              _mm256_slli_epi16(v, 1)};
    return _mm256_or_si256(LookPieces<3>(pbTable, vLow, avBit),
                           LookPieces<3>(pbTable + 128, vHigh, avBit));
}

[[gnu::target("avx2"), gnu::force_align_arg_pointer]] void
RemapAvx2(const Surface8& t, const BYTE* pbSrc, int nSrcPitch, const BYTE* pbTable) noexcept
{
    const int w = t.nWidth;
    if (w < 32) {
        RemapPlain(t, pbSrc, nSrcPitch, pbTable);
        return;
    }
    for (int y = 0; y < t.nHeight; y++) {
        const BYTE* ps = pbSrc + (ptrdiff_t)y * nSrcPitch;
        BYTE* pd = t.Row(y);
        /* The row's last 32 pixels are read before anything is written, so the final
         * vector may overlap the one before it and still see the old values in place. */
        const __m256i vTail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ps + w - 32));
        int x = 0;
        for (; x + 32 <= w; x += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pd + x),
                                Remap32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ps + x)),
                                        pbTable));
        if (x < w)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pd + w - 32), Remap32(vTail, pbTable));
    }
}

/* ---- AVX-512 with byte permutes ---- */

/* The first n bytes of a vector, n below 64. */
inline __mmask64 FirstBytes(size_t n) noexcept
{
    return ((__mmask64)1 << n) - 1;
}

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline void
FillRunAvx512(BYTE* pb, size_t n, __m512i v) noexcept
{
    if (n < 64) {
        _mm512_mask_storeu_epi8(pb, FirstBytes(n), v);
        return;
    }
    BYTE* const pbEnd = pb + n;
    _mm512_storeu_si512(pb, v);
    BYTE* p = AlignedAfter(pb, 64);
    for (; pbEnd - p >= 256; p += 256) {
        _mm512_store_si512(p, v);
        _mm512_store_si512(p + 64, v);
        _mm512_store_si512(p + 128, v);
        _mm512_store_si512(p + 192, v);
    }
    for (; pbEnd - p >= 64; p += 64)
        _mm512_store_si512(p, v);
    _mm512_storeu_si512(pbEnd - 64, v);
}

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::force_align_arg_pointer]] void
FillAvx512(const Surface8& t, BYTE bColor) noexcept
{
    const __m512i v = _mm512_set1_epi8((char)bColor);
    if (t.nPitch == t.nWidth) {
        FillRunAvx512(t.pbFirst, (size_t)t.nWidth * (size_t)t.nHeight, v);
        return;
    }
    for (int y = 0; y < t.nHeight; y++)
        FillRunAvx512(t.Row(y), (size_t)t.nWidth, v);
}

/* Each permute looks the low seven bits up in 128 entries; bit 7 picks which. */
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline __m512i
Remap64(__m512i v, __m512i vT0, __m512i vT1, __m512i vT2, __m512i vT3)
{
    const __m512i vLow = _mm512_permutex2var_epi8(vT0, v, vT1);
    const __m512i vHigh = _mm512_permutex2var_epi8(vT2, v, vT3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), vLow, vHigh);
}

/* The short end of a row goes through byte masks: nothing outside the row is read or
 * written, at any width. */
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::force_align_arg_pointer]] void
RemapAvx512(const Surface8& t, const BYTE* pbSrc, int nSrcPitch, const BYTE* pbTable) noexcept
{
    const __m512i vT0 = _mm512_loadu_si512(pbTable), vT1 = _mm512_loadu_si512(pbTable + 64);
    const __m512i vT2 = _mm512_loadu_si512(pbTable + 128), vT3 = _mm512_loadu_si512(pbTable + 192);
    const int w = t.nWidth;
    const int nWhole = w & ~63;
    const __mmask64 mTail = FirstBytes((size_t)(w & 63));
    for (int y = 0; y < t.nHeight; y++) {
        const BYTE* ps = pbSrc + (ptrdiff_t)y * nSrcPitch;
        BYTE* pd = t.Row(y);
        for (int x = 0; x < nWhole; x += 64)
            _mm512_storeu_si512(pd + x, Remap64(_mm512_loadu_si512(ps + x), vT0, vT1, vT2, vT3));
        if (mTail)
            _mm512_mask_storeu_epi8(pd + nWhole, mTail,
                                    Remap64(_mm512_maskz_loadu_epi8(mTail, ps + nWhole),
                                            vT0, vT1, vT2, vT3));
    }
}

/* ---- the choice ---- */

bool RunsAlways() noexcept { return true; }
bool RunsSse2() noexcept { return gdiCpuFeatures().bSse2; }
bool RunsAvx2() noexcept { return gdiCpuFeatures().bAvx2; }
bool RunsAvx512Vbmi() noexcept { return gdiCpuFeatures().bAvx512Vbmi; }

constexpr std::array<KernelSet, 4> gaKernelSets = {{
    {"plain", RunsAlways, RemapPlain, FillPlain},
    {"sse2", RunsSse2, RemapPlain, FillSse2},
    {"avx2", RunsAvx2, RemapAvx2, FillAvx2},
    {"avx512vbmi", RunsAvx512Vbmi, RemapAvx512, FillAvx512},
}};

/* Null until the first use; any thread that races there stores the same set. */
constinit std::atomic<const KernelSet*> gptKernels{nullptr};

const KernelSet* WidestThatRuns() noexcept
{
    for (size_t i = gaKernelSets.size() - 1; i > 0; i--)
        if (gaKernelSets[i].pfnRuns())
            return &gaKernelSets[i];
    return &gaKernelSets[0];
}

}  // namespace

std::span<const KernelSet> gdiKernelSets() noexcept
{
    return gaKernelSets;
}

const KernelSet& gdiKernels() noexcept
{
    const KernelSet* pt = gptKernels.load(std::memory_order_acquire);
    if (!pt) [[unlikely]] {
        pt = WidestThatRuns();
        gptKernels.store(pt, std::memory_order_release);
    }
    return *pt;
}

void gdiUseKernels(const KernelSet* ptSet) noexcept
{
    gptKernels.store(ptSet, std::memory_order_release);
}
