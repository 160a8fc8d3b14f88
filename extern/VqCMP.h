/* The maker's sprite library (imported by ordinal). */
#ifndef VQ_VQCMP_H
#define VQ_VQCMP_H

#include <windows.h>
#include "VqNoexcept.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Matches colours, prepares cels and tiles, and draws cels into 8-bit pixel buffers. Preparation
   comes first: it leaves a handle in the cel record, which the geometry calls take directly, while
   the draw calls take the record itself. */
int __cdecl VqCmpNearestColor(const PALETTEENTRY* pPal, int nCount, int nRed, int nGreen,
                              int nBlue) VQ_NOEXCEPT;                                /* 10004 */
/* Only after a nonzero return does the record's hCel hold a handle fit for the four getters below. */
int __cdecl VqCmpPrepareCel(void* pCelRef, int nA, int nB) VQ_NOEXCEPT;              /* 10055 */
int __cdecl VqCmpGetCelWidth(void* hCel) VQ_NOEXCEPT;                                /* 10037 */
int __cdecl VqCmpGetCelHeight(void* hCel) VQ_NOEXCEPT;                               /* 10038 */
int __cdecl VqCmpGetCelOffsetX(void* hCel) VQ_NOEXCEPT;                              /* 10039 */
/* Positions the cel's bottom edge: with y 100, offset 0 and height 40, it covers rows 60 to 99. */
int __cdecl VqCmpGetCelOffsetY(void* hCel) VQ_NOEXCEPT;                              /* 10040 */
int __cdecl VqCmpDrawCel(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                         BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                         const BYTE* pbMode, const BYTE* pbRecolor) VQ_NOEXCEPT;     /* 10033 */
int __cdecl VqCmpDrawCelClipped(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                                BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                                const BYTE* pbMode, int nBottomCut, int nRowCount,
                                const BYTE* pbRecolor) VQ_NOEXCEPT;                  /* 10034 */
/* The shadow leans left by up to the cel's height, so it can reach columns before nX plus the
   cel's x offset. */
int __cdecl VqCmpDrawCelShadow(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                               BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbShadow,
                               const BYTE* pbReserved) VQ_NOEXCEPT;                  /* 10035 */
/* Receives no buffer size, so the caller must keep the 24 x 24 marker inside the buffer. */
int __cdecl VqCmpDrawAt(BYTE* pbPixel, int nPitch) VQ_NOEXCEPT;                      /* 10048 */
int __cdecl VqCmpPrepareTile(void* pTileRecord, int nA, int nB) VQ_NOEXCEPT;         /* 10091 */

#ifdef __cplusplus
}
#endif

#endif
