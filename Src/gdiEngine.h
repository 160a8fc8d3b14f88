/* gdiEngine's internal entry points: the segment drawer of the outlines. */
#ifndef VQ_GDIENGINE_H
#define VQ_GDIENGINE_H

#include <windows.h>

/* Positions 0 to n - 1 of a 16.16 walk of the Euclidean length n, cut to the run that lies
 * in the back buffer. */
void gdiDrawSegment(const POINT* pptStart, const POINT* pptEnd, int nColor) noexcept;
/* The same writes; with a remap table every write replaces the pixel p by table[p] instead
 * of writing the colour, so that a pixel written twice shows it. */
void gdiDrawSegmentEx(const POINT* pptStart, const POINT* pptEnd, int nColor,
                      const BYTE* pbRemap) noexcept;

#endif
