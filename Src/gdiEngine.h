/* gdiEngine's internal entry points: the segment drawer of the outlines, and the plain
 * versions of the hot loops, which the fast ones must match pixel for pixel. */
#ifndef VQ_GDIENGINE_H
#define VQ_GDIENGINE_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Positions 0 to n - 1 of a 16.16 walk of the Euclidean length n, cut to the run that lies
 * in the back buffer. */
void gdiDrawSegment(const POINT* pptStart, const POINT* pptEnd, int nColor);
/* The same writes; with a remap table every write replaces the pixel p by table[p] instead
 * of writing the colour, so that a pixel written twice shows it. */
void gdiDrawSegmentEx(const POINT* pptStart, const POINT* pptEnd, int nColor,
                      const BYTE* pbRemap);

/* Plain versions, one pixel at a time as the algorithms are written. The line and segment
 * step through every position, outside ones included; the segment counts its length up
 * from 1, so it is meant for moderate lengths (dx * dx + dy * dy below 2^62). */
void gdiFillRectPlain(RECT* prc, int nColor);
void gdiFillRectModePlain(int nX1, int nY1, int nX2, int nY2, int nColor, int nDrawMode);
void gdiDrawLinePlain(int nX1, int nY1, int nX2, int nY2, int nColor);
void gdiDrawSegmentPlain(const POINT* pptStart, const POINT* pptEnd, int nColor,
                         const BYTE* pbRemap);

/* Nonzero when the remap kernel uses the processor's 32-byte shuffles. */
int gdiRemapIsVectored(void);

#ifdef __cplusplus
}
#endif

#endif
