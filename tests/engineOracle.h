/* The plain versions of the fills, lines and segments, one pixel at a time as the algorithms
 * are written: the oracles the driver's fast loops must match pixel for pixel. They draw into
 * the driver's back buffer (gpbOffscreenBuffer, gnBufferWidth, gnBufferHeight) and are built
 * into the tests and benchmarks only. */
#ifndef VQ_ENGINEORACLE_H
#define VQ_ENGINEORACLE_H

#include <windows.h>
#include "gdiInternal.h"

namespace oracle {

using EDGE = long long;
using UEDGE = unsigned long long;

inline bool Inside(EDGE x, EDGE y)
{
    return x >= 0 && x < gnBufferWidth && y >= 0 && y < gnBufferHeight;
}

inline BYTE& PixelAt(EDGE x, EDGE y)
{
    return gpbOffscreenBuffer[y * gnBufferWidth + x];
}

inline void Plot(EDGE x, EDGE y, BYTE bColor)
{
    if (Inside(x, y))
        PixelAt(x, y) = bColor;
}

/* Per axis an integer coordinate and a signed fraction that carries at +-65536. */
inline void SegmentAdvance(EDGE& nCoord, EDGE& nFrac, EDGE nStep)
{
    nFrac += nStep;
    if (nFrac >= 65536) {
        nCoord++;
        nFrac -= 65536;
    } else if (nFrac <= -65536) {
        nCoord--;
        nFrac += 65536;
    }
}

}  // namespace oracle

/* The rectangle is cut to the buffer, right and bottom to one short of its edges, and the
 * caller sees the cut; a rectangle wholly outside is left as it was. */
inline void gdiFillRectPlain(RECT* prc, int nColor)
{
    if (!gpbOffscreenBuffer)
        return;
    if (prc->right < 0 || prc->left >= gnBufferWidth || prc->bottom < 0 ||
        prc->top >= gnBufferHeight)
        return;
    prc->left = prc->left < 0 ? 0 : prc->left;
    prc->top = prc->top < 0 ? 0 : prc->top;
    prc->right = prc->right >= gnBufferWidth ? gnBufferWidth - 1 : prc->right;
    prc->bottom = prc->bottom >= gnBufferHeight ? gnBufferHeight - 1 : prc->bottom;
    for (oracle::EDGE y = prc->top; y < prc->bottom; y++)
        for (oracle::EDGE x = prc->left; x < prc->right; x++)
            oracle::PixelAt(x, y) = (BYTE)nColor;
}

/* Corners clamped into the buffer; [x1, x2) x [y1, y2) written through the mode's table.
 * Rows are taken in order (the caller's); reversed columns or a missing table draw nothing. */
inline void gdiFillRectModePlain(int nX1, int nY1, int nX2, int nY2, int nColor, int nDrawMode)
{
    if (!gpbOffscreenBuffer)
        return;
    auto clamp = [](int n, int nHigh) { return n < 0 ? 0 : n > nHigh ? nHigh : n; };
    nX1 = clamp(nX1, gnBufferWidth - 1);
    nX2 = clamp(nX2, gnBufferWidth - 1);
    nY1 = clamp(nY1, gnBufferHeight - 1);
    nY2 = clamp(nY2, gnBufferHeight - 1);
    TableKind nKind;
    const BYTE* pbTable = ResolveDrawMode(nDrawMode, &nKind);
    if (nKind != TableKind::Plain && !pbTable)
        return;
    for (int y = nY1; y < nY2; y++)
        for (int x = nX1; x < nX2; x++) {
            BYTE& b = oracle::PixelAt(x, y);
            b = nKind == TableKind::Remap   ? pbTable[b]
              : nKind == TableKind::Blend   ? pbTable[b * 256 + (BYTE)nColor]
                                            : (BYTE)nColor;
        }
}

namespace oracle {

/* Steps a line along its major axis u; plot(u, v) at every position after the first. */
template <class PlotAt>
inline void StepLine(EDGE aMaj, EDGE aMin, EDGE su, EDGE sv, EDGE u, EDGE v, PlotAt plot)
{
    EDGE e = 0;
    for (EDGE n = aMaj; n > 0; n--) {
        e += aMin;
        u += su;
        if (e > aMaj) {
            v += sv;
            e -= aMaj;
        }
        plot(u, v);
    }
}

}  // namespace oracle

/* Every position of the line, outside ones included: the error starts at 0 and the minor
 * axis moves only when it exceeds the major delta. */
inline void gdiDrawLinePlain(int nX1, int nY1, int nX2, int nY2, int nColor)
{
    using oracle::EDGE;
    const EDGE dx = (EDGE)nX2 - nX1, dy = (EDGE)nY2 - nY1;
    const EDGE ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const EDGE sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    const BYTE bColor = (BYTE)nColor;

    if (!gpbOffscreenBuffer)
        return;
    oracle::Plot(nX1, nY1, bColor);
    if (ax >= ay)
        oracle::StepLine(ax, ay, sx, sy, nX1, nY1,
                         [bColor](EDGE x, EDGE y) { oracle::Plot(x, y, bColor); });
    else
        oracle::StepLine(ay, ax, sy, sx, nY1, nX1,
                         [bColor](EDGE y, EDGE x) { oracle::Plot(x, y, bColor); });
}

/* The 16.16 walk of the segment, counting its length up from 1, so meant for moderate
 * lengths (dx * dx + dy * dy below 2^62): positions 0 to n - 1 from the first one inside
 * to the first one after it that is outside; with a remap table each write is a lookup. */
inline void gdiDrawSegmentPlain(const POINT* pptStart, const POINT* pptEnd, int nColor,
                                const BYTE* pbRemap)
{
    using oracle::EDGE;
    using oracle::UEDGE;
    const EDGE dx = (EDGE)pptEnd->x - pptStart->x, dy = (EDGE)pptEnd->y - pptStart->y;
    EDGE n, i, x = pptStart->x, y = pptStart->y, fx = 0, fy = 0;

    if (!gpbOffscreenBuffer || (dx == 0 && dy == 0))
        return;
    for (n = 1; (UEDGE)n * (UEDGE)n < (UEDGE)dx * (UEDGE)dx + (UEDGE)dy * (UEDGE)dy; n++)
        ;
    const EDGE sx = dx * 65536 / n, sy = dy * 65536 / n;

    for (i = 0; !oracle::Inside(x, y); i++) {
        if (i == n)
            return;
        oracle::SegmentAdvance(x, fx, sx);
        oracle::SegmentAdvance(y, fy, sy);
    }
    for (;;) {
        BYTE& b = oracle::PixelAt(x, y);
        b = pbRemap ? pbRemap[b] : (BYTE)nColor;
        if (i >= n - 1)
            return;
        oracle::SegmentAdvance(x, fx, sx);
        oracle::SegmentAdvance(y, fy, sy);
        i++;
        if (!oracle::Inside(x, y))
            return;
    }
}

#endif
