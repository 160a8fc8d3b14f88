/* Our stand-in of the maker's sprite library: cel preparation and metrics, the three cel
 * drawing loops, tile preparation (in VqCmpDecode.c) and the nearest palette colour.
 *
 * A cel of width W and height H drawn at (x, y) covers columns x + OX to x + OX + W - 1 and
 * rows y + OY - H to y + OY - 1: it stands on the row above y + OY. Every loop clips to the
 * columns [max(clip left, 0), min(clip right, pitch)) and to the rows [0, height). */
#include <string.h>
#include "VqCmpInternal.h"

typedef long long EDGE;

/* ---- mode tables ---- */

#define BLEND_SLOTS 8
static const BYTE* gapbBlendTables[BLEND_SLOTS];  /* declared 65,536-byte tables */
static int gbPlainLoops;                          /* per-pixel reference loops */

int __cdecl VqCmpDeclareBlendTable(const BYTE* pbTable)
{
    int i;
    if (!pbTable)
        return 0;
    for (i = 0; i < BLEND_SLOTS; i++)
        if (gapbBlendTables[i] == pbTable)
            return 1;
    for (i = 0; i < BLEND_SLOTS; i++) {
        if (!gapbBlendTables[i]) {
            gapbBlendTables[i] = pbTable;
            return 1;
        }
    }
    return 0;
}

void __cdecl VqCmpForgetBlendTables(void)
{
    memset((void*)gapbBlendTables, 0, sizeof gapbBlendTables);
}

void __cdecl VqCmpUsePlainLoops(int bPlain)
{
    gbPlainLoops = bPlain != 0;
}

static int IsBlendTable(const BYTE* pbTable)
{
    int i;
    for (i = 0; i < BLEND_SLOTS; i++)
        if (gapbBlendTables[i] == pbTable)
            return 1;
    return 0;
}

/* ---- cels ---- */

int __cdecl VqCmpPrepareCel(void* pCelRef, int nA, int nB)
{
    CelRef* ptRef = (CelRef*)pCelRef;
    const VqCmpSprite* ptSprite;
    if (!ptRef)
        return 0;
    ptSprite = (const VqCmpSprite*)ptRef->pSprite;
    if (!ptSprite || ptSprite->uMagic != VQCMP_SPRITE_MAGIC || ptRef->nCel < 0 ||
        ptRef->nCel >= ptSprite->nCels)
        return 0;
    ptRef->hCel = (void*)&ptSprite->ptCels[ptRef->nCel];
    return 1;
}

int __cdecl VqCmpGetCelWidth(void* hCel) { return hCel ? ((const VqCel*)hCel)->nWidth : 0; }
int __cdecl VqCmpGetCelHeight(void* hCel) { return hCel ? ((const VqCel*)hCel)->nHeight : 0; }
int __cdecl VqCmpGetCelOffsetX(void* hCel) { return hCel ? ((const VqCel*)hCel)->nOffsetX : 0; }
int __cdecl VqCmpGetCelOffsetY(void* hCel) { return hCel ? ((const VqCel*)hCel)->nOffsetY : 0; }

/* ---- drawing ---- */

enum { OP_COPY, OP_LUT, OP_REMAP, OP_BLEND };

typedef struct DrawCtx DrawCtx;
typedef void (*PFNSPAN)(const DrawCtx* ptCtx, BYTE* pbDst, const BYTE* pbSrc, int nCount);

/* One call's target and its colour operation, chosen once per call. */
struct DrawCtx {
    BYTE* pbBuffer;
    int nHeight;
    int nPitch;
    int nClipLeft;    /* inclusive, at least 0 */
    int nClipRight;   /* exclusive, at most the pitch */
    int nOp;
    PFNSPAN pfnSpan;
    const BYTE* pbLut;   /* colour translation (recolour, then light); null for none */
    const BYTE* pbMode;  /* remap (256 bytes) or declared blend table (65,536) */
    BYTE abLut[256];
};

static const BYTE* IdentityLut(void)
{
    static BYTE abIdentity[256];
    static int bReady;
    if (!bReady) {
        int i;
        for (i = 0; i < 256; i++)
            abIdentity[i] = (BYTE)i;
        bReady = 1;
    }
    return abIdentity;
}

static void SpanCopy(const DrawCtx* ptCtx, BYTE* pbDst, const BYTE* pbSrc, int nCount)
{
    memcpy(pbDst, pbSrc, (size_t)nCount);
}

static void SpanLut(const DrawCtx* ptCtx, BYTE* pbDst, const BYTE* pbSrc, int nCount)
{
    const BYTE* pbLut = ptCtx->pbLut;
    int i;
    for (i = 0; i < nCount; i++)
        pbDst[i] = pbLut[pbSrc[i]];
}

/* A remap table sees only what lies under the sprite. */
static void SpanRemap(const DrawCtx* ptCtx, BYTE* pbDst, const BYTE* pbSrc, int nCount)
{
    const BYTE* pbMode = ptCtx->pbMode;
    int i;
    for (i = 0; i < nCount; i++)
        pbDst[i] = pbMode[pbDst[i]];
}

static void SpanBlend(const DrawCtx* ptCtx, BYTE* pbDst, const BYTE* pbSrc, int nCount)
{
    const BYTE* pbMode = ptCtx->pbMode;
    const BYTE* pbLut = ptCtx->pbLut;
    int i;
    for (i = 0; i < nCount; i++)
        pbDst[i] = pbMode[(unsigned)pbDst[i] << 8 | pbLut[pbSrc[i]]];
}

/* The reference: one pixel at a time, each clipped on its own. */
static void PlainPixel(const DrawCtx* ptCtx, BYTE* pbRow, int nX, BYTE bSrc)
{
    BYTE* pb;
    if (nX < ptCtx->nClipLeft || nX >= ptCtx->nClipRight)
        return;
    pb = pbRow + nX;
    switch (ptCtx->nOp) {
    case OP_COPY:  *pb = bSrc; break;
    case OP_LUT:   *pb = ptCtx->pbLut[bSrc]; break;
    case OP_REMAP: *pb = ptCtx->pbMode[*pb]; break;
    default:       *pb = ptCtx->pbMode[(unsigned)*pb << 8 | ptCtx->pbLut[bSrc]]; break;
    }
}

static void DrawRowPlain(const DrawCtx* ptCtx, const BYTE* pbRuns, int nWidth, BYTE* pbRow,
                         int nLeft)
{
    int nCovered = 0, k;
    while (nCovered < nWidth) {
        int nSkip = pbRuns[0], nCount = pbRuns[1];
        for (k = 0; k < nCount; k++)
            PlainPixel(ptCtx, pbRow, nLeft + nCovered + nSkip + k, pbRuns[2 + k]);
        nCovered += nSkip + nCount;
        pbRuns += 2 + nCount;
    }
}

/* Clips each run once and hands the visible part to the call's span routine. */
static void DrawRowSpans(const DrawCtx* ptCtx, const BYTE* pbRuns, int nWidth, BYTE* pbRow,
                         int nLeft)
{
    int nX = nLeft, nEnd = nLeft + nWidth;
    int nClipLeft = ptCtx->nClipLeft, nClipRight = ptCtx->nClipRight;
    while (nX < nEnd && nX < nClipRight) {
        int nCount = pbRuns[1], nFrom, nTo;
        const BYTE* pbSrc = pbRuns + 2;
        nX += pbRuns[0];
        pbRuns += 2 + nCount;
        nFrom = nX > nClipLeft ? nX : nClipLeft;
        nTo = nX + nCount < nClipRight ? nX + nCount : nClipRight;
        if (nFrom < nTo)
            ptCtx->pfnSpan(ptCtx, pbRow + nFrom, pbSrc + (nFrom - nX), nTo - nFrom);
        nX += nCount;
    }
}

/* Copies one run without a call: eight bytes at a time, the last eight overlapping, so that
 * nothing outside the run is read or written. */
static inline void CopyRun(BYTE* pbDst, const BYTE* pbSrc, int nCount)
{
    unsigned long long u;
    unsigned v;
    int i;
    if (nCount >= 8) {
        for (i = 0; i + 8 <= nCount; i += 8) {
            memcpy(&u, pbSrc + i, 8);
            memcpy(pbDst + i, &u, 8);
        }
        memcpy(&u, pbSrc + nCount - 8, 8);
        memcpy(pbDst + nCount - 8, &u, 8);
    } else if (nCount >= 4) {
        memcpy(&v, pbSrc, 4);
        memcpy(pbDst, &v, 4);
        memcpy(&v, pbSrc + nCount - 4, 4);
        memcpy(pbDst + nCount - 4, &v, 4);
    } else {
        for (i = 0; i < nCount; i++)
            pbDst[i] = pbSrc[i];
    }
}

/* A row wholly inside the clip span, plain copy: no clipping per run, the copy inlined. */
static void DrawRowCopyInside(const BYTE* pbRuns, int nWidth, BYTE* pbDst)
{
    BYTE* pbEnd = pbDst + nWidth;
    while (pbDst < pbEnd) {
        int nCount = pbRuns[1];
        pbDst += pbRuns[0];
        CopyRun(pbDst, pbRuns + 2, nCount);
        pbDst += nCount;
        pbRuns += 2 + nCount;
    }
}

/* Sets up the target; 0 when nothing can be drawn at all. */
static int SetTarget(DrawCtx* ptCtx, BYTE* pbBuffer, int nHeight, int nPitch, int nClipLeft,
                     int nClipRight)
{
    if (!pbBuffer || nHeight <= 0 || nPitch <= 0)
        return 0;
    ptCtx->pbBuffer = pbBuffer;
    ptCtx->nHeight = nHeight;
    ptCtx->nPitch = nPitch;
    ptCtx->nClipLeft = nClipLeft > 0 ? nClipLeft : 0;
    ptCtx->nClipRight = nClipRight < nPitch ? nClipRight : nPitch;
    return ptCtx->nClipLeft < ptCtx->nClipRight;
}

/* Recolour, then light: composed once into one 256-byte translation. */
static void SetColorOp(DrawCtx* ptCtx, const BYTE* pbLight, const BYTE* pbMode,
                       const BYTE* pbRecolor)
{
    if (pbLight && pbRecolor) {
        int i;
        for (i = 0; i < 256; i++)
            ptCtx->abLut[i] = pbLight[pbRecolor[i]];
        ptCtx->pbLut = ptCtx->abLut;
    } else {
        ptCtx->pbLut = pbLight ? pbLight : pbRecolor;
    }
    ptCtx->pbMode = pbMode;
    if (pbMode && IsBlendTable(pbMode)) {
        ptCtx->nOp = OP_BLEND;
        ptCtx->pfnSpan = SpanBlend;
        if (!ptCtx->pbLut)
            ptCtx->pbLut = IdentityLut();
    } else if (pbMode) {
        ptCtx->nOp = OP_REMAP;
        ptCtx->pfnSpan = SpanRemap;
    } else if (ptCtx->pbLut) {
        ptCtx->nOp = OP_LUT;
        ptCtx->pfnSpan = SpanLut;
    } else {
        ptCtx->nOp = OP_COPY;
        ptCtx->pfnSpan = SpanCopy;
    }
}

/* Draws cel rows nFirst to nEnd - 1 (0 is the top row) of a cel placed at (x, y). */
static void DrawCelRows(const DrawCtx* ptCtx, const VqCel* ptCel, int nX, int nY, int nFirst,
                        int nEnd)
{
    EDGE nLeft = (EDGE)nX + ptCel->nOffsetX;
    EDGE nTop = (EDGE)nY + ptCel->nOffsetY - ptCel->nHeight;
    EDGE nFrom = nFirst, nTo = nEnd, nRow;

    if (nLeft >= ptCtx->nClipRight || nLeft + ptCel->nWidth <= ptCtx->nClipLeft)
        return;
    /* Cel rows that fall inside the buffer's rows. */
    if (nFrom < -nTop)
        nFrom = -nTop;
    if (nTo > ptCtx->nHeight - nTop)
        nTo = ptCtx->nHeight - nTop;
    if (nFrom < 0)
        nFrom = 0;
    if (nTo > ptCel->nHeight)
        nTo = ptCel->nHeight;
    if (!gbPlainLoops && ptCtx->nOp == OP_COPY && nLeft >= ptCtx->nClipLeft &&
        nLeft + ptCel->nWidth <= ptCtx->nClipRight) {
        for (nRow = nFrom; nRow < nTo; nRow++)
            DrawRowCopyInside(ptCel->ppbRows[nRow], ptCel->nWidth,
                              ptCtx->pbBuffer + (size_t)(nTop + nRow) * ptCtx->nPitch + nLeft);
        return;
    }
    for (nRow = nFrom; nRow < nTo; nRow++) {
        BYTE* pbRow = ptCtx->pbBuffer + (size_t)(nTop + nRow) * ptCtx->nPitch;
        if (gbPlainLoops)
            DrawRowPlain(ptCtx, ptCel->ppbRows[nRow], ptCel->nWidth, pbRow, (int)nLeft);
        else
            DrawRowSpans(ptCtx, ptCel->ppbRows[nRow], ptCel->nWidth, pbRow, (int)nLeft);
    }
}

static const VqCel* PreparedCel(void* pCelRef)
{
    return pCelRef ? (const VqCel*)((CelRef*)pCelRef)->hCel : NULL;
}

int __cdecl VqCmpDrawCel(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                         BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                         const BYTE* pbMode, const BYTE* pbRecolor)
{
    const VqCel* ptCel = PreparedCel(pCelRef);
    DrawCtx tCtx;
    if (!ptCel || !SetTarget(&tCtx, pbBuffer, nHeight, nPitch, nClipLeft, nClipRight))
        return 0;
    SetColorOp(&tCtx, pbLight, pbMode, pbRecolor);
    DrawCelRows(&tCtx, ptCel, nX, nY, 0, ptCel->nHeight);
    return 1;
}

/* The bottom nBottomCut rows are left out, and at most nRowCount rows above them drawn. */
int __cdecl VqCmpDrawCelClipped(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                                BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                                const BYTE* pbMode, int nBottomCut, int nRowCount,
                                const BYTE* pbRecolor)
{
    const VqCel* ptCel = PreparedCel(pCelRef);
    DrawCtx tCtx;
    EDGE nEnd, nFirst;
    if (!ptCel || !SetTarget(&tCtx, pbBuffer, nHeight, nPitch, nClipLeft, nClipRight))
        return 0;
    if (nBottomCut < 0)
        nBottomCut = 0;
    if (nRowCount <= 0 || nBottomCut >= ptCel->nHeight)
        return 1;
    nEnd = (EDGE)ptCel->nHeight - nBottomCut;
    nFirst = nEnd - nRowCount;
    SetColorOp(&tCtx, pbLight, pbMode, pbRecolor);
    DrawCelRows(&tCtx, ptCel, nX, nY, nFirst < 0 ? 0 : (int)nFirst, (int)nEnd);
    return 1;
}

/* The shadow falls to the left and is half as tall, H / 2 rows rounded down: the cel row h
 * rows above the bottom one (h even, h + 1 < H) lands h / 2 rows above the bottom row,
 * shifted h columns left. Each shadow pixel is written once: through the shadow table's
 * column of colour 0, or without a table as colour 0 on every other pixel. */
int __cdecl VqCmpDrawCelShadow(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                               BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbShadow,
                               const BYTE* pbReserved)
{
    const VqCel* ptCel = PreparedCel(pCelRef);
    DrawCtx tCtx;
    EDGE nLeft, nBottom;
    int nRise;
    if (!ptCel || !SetTarget(&tCtx, pbBuffer, nHeight, nPitch, nClipLeft, nClipRight))
        return 0;
    nLeft = (EDGE)nX + ptCel->nOffsetX;
    nBottom = (EDGE)nY + ptCel->nOffsetY;
    for (nRise = 0; nRise + 1 < ptCel->nHeight; nRise += 2) {
        EDGE nRowY = nBottom - 1 - nRise / 2;
        EDGE nRowLeft = nLeft - nRise;
        const BYTE* pbRuns = ptCel->ppbRows[ptCel->nHeight - 1 - nRise];
        BYTE* pbRow;
        int nCovered = 0;
        if (nRowY < 0)
            break;
        if (nRowY >= nHeight || nRowLeft >= tCtx.nClipRight ||
            nRowLeft + ptCel->nWidth <= tCtx.nClipLeft)
            continue;
        pbRow = pbBuffer + (size_t)nRowY * nPitch;
        while (nCovered < ptCel->nWidth) {
            int nCount = pbRuns[1];
            int nFrom = (int)nRowLeft + nCovered + pbRuns[0], nTo = nFrom + nCount, i;
            nCovered += pbRuns[0] + nCount;
            pbRuns += 2 + nCount;
            if (nFrom < tCtx.nClipLeft)
                nFrom = tCtx.nClipLeft;
            if (nTo > tCtx.nClipRight)
                nTo = tCtx.nClipRight;
            if (pbShadow) {
                for (i = nFrom; i < nTo; i++)
                    pbRow[i] = pbShadow[(unsigned)pbRow[i] << 8];
            } else {
                for (i = nFrom + (int)((nFrom + nRowY) & 1); i < nTo; i += 2)
                    pbRow[i] = 0;
            }
        }
    }
    return 1;
}

/* A marker: a 24 x 24 frame with its diagonals, in colour 255. */
#define MARKER_SIZE 24

int __cdecl VqCmpDrawAt(BYTE* pbPixel, int nPitch)
{
    int i;
    if (!pbPixel || nPitch < MARKER_SIZE)
        return 0;
    for (i = 0; i < MARKER_SIZE; i++) {
        pbPixel[i] = 255;
        pbPixel[(size_t)(MARKER_SIZE - 1) * nPitch + i] = 255;
        pbPixel[(size_t)i * nPitch] = 255;
        pbPixel[(size_t)i * nPitch + MARKER_SIZE - 1] = 255;
        pbPixel[(size_t)i * nPitch + i] = 255;
        pbPixel[(size_t)i * nPitch + MARKER_SIZE - 1 - i] = 255;
    }
    return 1;
}

/* ---- palette ---- */

int __cdecl VqCmpNearestColor(const PALETTEENTRY* pPal, int nCount, int nRed, int nGreen,
                              int nBlue)
{
    int i, nBest = 0;
    long long nBestDistance = -1;
    if (!pPal)
        return 0;
    for (i = 0; i < nCount; i++) {
        long long dr = pPal[i].peRed - (long long)nRed;
        long long dg = pPal[i].peGreen - (long long)nGreen;
        long long db = pPal[i].peBlue - (long long)nBlue;
        long long nDistance = dr * dr + dg * dg + db * db;
        /* Strictly nearer only: the lowest index wins a tie. */
        if (nBestDistance < 0 || nDistance < nBestDistance) {
            nBestDistance = nDistance;
            nBest = i;
        }
    }
    return nBest;
}
