// Our stand-in of the maker's sprite library: the three cel drawing loops, the marker, the
// mode tables the host declares and the nearest palette colour.
//
// A cel of width W and height H drawn at (x, y) covers columns x + OX to x + OX + W - 1 and
// rows y + OY - H to y + OY - 1: it stands on the row above y + OY. Every loop clips to the
// columns [max(clip left, 0), min(clip right, pitch)) and to the rows [0, height).
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include "VqCmpInternal.h"

namespace {

using EDGE = long long;

// ---- mode tables ----

constinit std::array<const BYTE*, 8> gapbBlendTables = {};  // declared 65,536-byte tables
constinit bool gbPlainLoops = false;                        // per-pixel reference loops

bool IsBlendTable(const BYTE* pbTable)
{
    return std::find(gapbBlendTables.begin(), gapbBlendTables.end(), pbTable) !=
           gapbBlendTables.end();
}

constexpr std::array<BYTE, 256> gabIdentity = [] {
    std::array<BYTE, 256> ab{};
    for (int i = 0; i < 256; i++)
        ab[i] = static_cast<BYTE>(i);
    return ab;
}();

}  // namespace

int __cdecl VqCmpDeclareBlendTable(const BYTE* pbTable) noexcept
{
    if (!pbTable)
        return 0;
    if (IsBlendTable(pbTable))
        return 1;
    const auto it = std::find(gapbBlendTables.begin(), gapbBlendTables.end(), nullptr);
    if (it == gapbBlendTables.end())
        return 0;
    *it = pbTable;
    return 1;
}

void __cdecl VqCmpForgetBlendTables(void) noexcept
{
    gapbBlendTables.fill(nullptr);
}

void __cdecl VqCmpUsePlainLoops(int bPlain) noexcept
{
    gbPlainLoops = bPlain != 0;
}

// ---- drawing ----

namespace {

// One call's target: rows [0, nHeight) of nPitch bytes, columns [nClipLeft, nClipRight).
struct Target {
    BYTE* pbBuffer;
    int nHeight;
    int nPitch;
    int nClipLeft;    // inclusive, at least 0
    int nClipRight;   // exclusive, at most the pitch

    BYTE* Row(EDGE nY) const { return pbBuffer + static_cast<size_t>(nY) * nPitch; }
};

// Clips the target once; false when nothing can be drawn at all.
bool SetTarget(Target& tTarget, BYTE* pbBuffer, int nHeight, int nPitch, int nClipLeft,
               int nClipRight)
{
    if (!pbBuffer || nHeight <= 0 || nPitch <= 0)
        return false;
    tTarget = {.pbBuffer = pbBuffer,
               .nHeight = nHeight,
               .nPitch = nPitch,
               .nClipLeft = std::max(nClipLeft, 0),
               .nClipRight = std::min(nClipRight, nPitch)};
    return tTarget.nClipLeft < tTarget.nClipRight;
}

// The colour operations: what becomes of a destination pixel under an opaque sprite pixel.
struct CopyOp {
    BYTE operator()(BYTE, BYTE bSrc) const { return bSrc; }
};
struct LutOp {
    const BYTE* pbLut;
    BYTE operator()(BYTE, BYTE bSrc) const { return pbLut[bSrc]; }
};
// A remap table sees only what lies under the sprite.
struct RemapOp {
    const BYTE* pbMode;
    BYTE operator()(BYTE bDst, BYTE) const { return pbMode[bDst]; }
};
struct BlendOp {
    const BYTE* pbMode;
    const BYTE* pbLut;
    BYTE operator()(BYTE bDst, BYTE bSrc) const
    {
        return pbMode[static_cast<unsigned>(bDst) << 8 | pbLut[bSrc]];
    }
};

// The operation is taken by value: its table pointers then stay in registers, where byte
// stores through pbDst would otherwise force a reload of them for every pixel.
template <class Op> void Span(const Op op, BYTE* pbDst, const BYTE* pbSrc, int nCount)
{
    if constexpr (std::is_same_v<Op, CopyOp>) {
        memcpy(pbDst, pbSrc, static_cast<size_t>(nCount));
    } else {
        for (int i = 0; i < nCount; i++)
            pbDst[i] = op(pbDst[i], pbSrc[i]);
    }
}

// The reference: one pixel at a time, each clipped on its own.
template <class Op>
void DrawRowPlain(const Target& tTarget, const Op op, const BYTE* pbRuns, int nWidth,
                  BYTE* pbRow, int nLeft)
{
    const int nClipLeft = tTarget.nClipLeft, nClipRight = tTarget.nClipRight;
    for (int nCovered = 0; nCovered < nWidth;) {
        const int nSkip = pbRuns[0], nCount = pbRuns[1];
        for (int k = 0; k < nCount; k++) {
            const int nX = nLeft + nCovered + nSkip + k;
            if (nX >= nClipLeft && nX < nClipRight)
                pbRow[nX] = op(pbRow[nX], pbRuns[2 + k]);
        }
        nCovered += nSkip + nCount;
        pbRuns += 2 + nCount;
    }
}

// Clips each run once and hands the visible part to the operation's span loop.
template <class Op>
void DrawRowSpans(const Target& tTarget, const Op& op, const BYTE* pbRuns, int nWidth,
                  BYTE* pbRow, int nLeft)
{
    // In locals: the pixel stores may alias the target as far as the compiler knows.
    const int nEnd = nLeft + nWidth;
    const int nClipLeft = tTarget.nClipLeft, nClipRight = tTarget.nClipRight;
    for (int nX = nLeft; nX < nEnd && nX < nClipRight;) {
        const int nCount = pbRuns[1];
        const BYTE* pbSrc = pbRuns + 2;
        nX += pbRuns[0];
        pbRuns += 2 + nCount;
        const int nFrom = std::max(nX, nClipLeft);
        const int nTo = std::min(nX + nCount, nClipRight);
        if (nFrom < nTo)
            Span(op, pbRow + nFrom, pbSrc + (nFrom - nX), nTo - nFrom);
        nX += nCount;
    }
}

// Copies one run without a call: eight bytes at a time, the last eight overlapping, so that
// nothing outside the run is read or written.
inline void CopyRun(BYTE* pbDst, const BYTE* pbSrc, int nCount)
{
    if (nCount >= 8) {
        unsigned long long u;
        for (int i = 0; i + 8 <= nCount; i += 8) {
            memcpy(&u, pbSrc + i, 8);
            memcpy(pbDst + i, &u, 8);
        }
        memcpy(&u, pbSrc + nCount - 8, 8);
        memcpy(pbDst + nCount - 8, &u, 8);
    } else if (nCount >= 4) {
        unsigned v;
        memcpy(&v, pbSrc, 4);
        memcpy(pbDst, &v, 4);
        memcpy(&v, pbSrc + nCount - 4, 4);
        memcpy(pbDst + nCount - 4, &v, 4);
    } else {
        for (int i = 0; i < nCount; i++)
            pbDst[i] = pbSrc[i];
    }
}

// A row wholly inside the clip span, plain copy: no clipping per run, the copy inlined.
void DrawRowCopyInside(const BYTE* pbRuns, int nWidth, BYTE* pbDst)
{
    for (BYTE* pbEnd = pbDst + nWidth; pbDst < pbEnd;) {
        const int nCount = pbRuns[1];
        pbDst += pbRuns[0];
        CopyRun(pbDst, pbRuns + 2, nCount);
        pbDst += nCount;
        pbRuns += 2 + nCount;
    }
}

// Draws cel rows nFirst to nEnd - 1 (0 is the top row) of a cel placed at (x, y).
template <class Op>
void DrawCelRows(const Target& tTarget, const Op& op, const VqCel& tCel, int nX, int nY,
                 int nFirst, int nEnd)
{
    const EDGE nLeft = EDGE{nX} + tCel.nOffsetX;
    const EDGE nTop = EDGE{nY} + tCel.nOffsetY - tCel.nHeight;
    if (nLeft >= tTarget.nClipRight || nLeft + tCel.nWidth <= tTarget.nClipLeft)
        return;
    // Cel rows that fall inside the buffer's rows.
    const EDGE nFrom = std::max({EDGE{nFirst}, -nTop, EDGE{0}});
    const EDGE nTo = std::min({EDGE{nEnd}, tTarget.nHeight - nTop, EDGE{tCel.nHeight}});
    const bool bPlain = gbPlainLoops;
    if constexpr (std::is_same_v<Op, CopyOp>) {
        if (!bPlain && nLeft >= tTarget.nClipLeft && nLeft + tCel.nWidth <= tTarget.nClipRight) {
            for (EDGE nRow = nFrom; nRow < nTo; nRow++)
                DrawRowCopyInside(tCel.ppbRows[nRow], tCel.nWidth,
                                  tTarget.Row(nTop + nRow) + nLeft);
            return;
        }
    }
    for (EDGE nRow = nFrom; nRow < nTo; nRow++) {
        BYTE* pbRow = tTarget.Row(nTop + nRow);
        const BYTE* pbRuns = tCel.ppbRows[nRow];
        if (bPlain)
            DrawRowPlain(tTarget, op, pbRuns, tCel.nWidth, pbRow, static_cast<int>(nLeft));
        else
            DrawRowSpans(tTarget, op, pbRuns, tCel.nWidth, pbRow, static_cast<int>(nLeft));
    }
}

// Picks the call's colour operation once and draws with it. Recolour, then light: composed
// into one 256-byte translation.
void DrawCelRowsWith(const Target& tTarget, const VqCel& tCel, int nX, int nY, int nFirst,
                     int nEnd, const BYTE* pbLight, const BYTE* pbMode, const BYTE* pbRecolor)
{
    std::array<BYTE, 256> abLut;
    const BYTE* pbLut = pbLight ? pbLight : pbRecolor;
    if (pbLight && pbRecolor) {
        for (int i = 0; i < 256; i++)
            abLut[i] = pbLight[pbRecolor[i]];
        pbLut = abLut.data();
    }
    if (pbMode && IsBlendTable(pbMode))
        DrawCelRows(tTarget, BlendOp{pbMode, pbLut ? pbLut : gabIdentity.data()}, tCel, nX, nY,
                    nFirst, nEnd);
    else if (pbMode)
        DrawCelRows(tTarget, RemapOp{pbMode}, tCel, nX, nY, nFirst, nEnd);
    else if (pbLut)
        DrawCelRows(tTarget, LutOp{pbLut}, tCel, nX, nY, nFirst, nEnd);
    else
        DrawCelRows(tTarget, CopyOp{}, tCel, nX, nY, nFirst, nEnd);
}

const VqCel* PreparedCel(void* pCelRef)
{
    return pCelRef ? static_cast<const VqCel*>(static_cast<CelRef*>(pCelRef)->hCel) : nullptr;
}

}  // namespace

int __cdecl VqCmpDrawCel(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                         BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                         const BYTE* pbMode, const BYTE* pbRecolor) noexcept
{
    const VqCel* ptCel = PreparedCel(pCelRef);
    Target tTarget;
    if (!ptCel || !SetTarget(tTarget, pbBuffer, nHeight, nPitch, nClipLeft, nClipRight))
        return 0;
    DrawCelRowsWith(tTarget, *ptCel, nX, nY, 0, ptCel->nHeight, pbLight, pbMode, pbRecolor);
    return 1;
}

// The bottom nBottomCut rows are left out, and at most nRowCount rows above them drawn.
int __cdecl VqCmpDrawCelClipped(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                                BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbLight,
                                const BYTE* pbMode, int nBottomCut, int nRowCount,
                                const BYTE* pbRecolor) noexcept
{
    const VqCel* ptCel = PreparedCel(pCelRef);
    Target tTarget;
    if (!ptCel || !SetTarget(tTarget, pbBuffer, nHeight, nPitch, nClipLeft, nClipRight))
        return 0;
    nBottomCut = std::max(nBottomCut, 0);
    if (nRowCount <= 0 || nBottomCut >= ptCel->nHeight)
        return 1;
    const EDGE nEnd = EDGE{ptCel->nHeight} - nBottomCut;
    const EDGE nFirst = std::max(nEnd - nRowCount, EDGE{0});
    DrawCelRowsWith(tTarget, *ptCel, nX, nY, static_cast<int>(nFirst), static_cast<int>(nEnd),
                    pbLight, pbMode, pbRecolor);
    return 1;
}

// The shadow falls to the left and is half as tall, H / 2 rows rounded down: the cel row h
// rows above the bottom one (h even, h + 1 < H) lands h / 2 rows above the bottom row,
// shifted h columns left. Each shadow pixel is written once: through the shadow table's
// column of colour 0, or without a table as colour 0 on every other pixel.
int __cdecl VqCmpDrawCelShadow(void* pCelRef, int nX, int nY, int nClipLeft, int nClipRight,
                               BYTE* pbBuffer, int nHeight, int nPitch, const BYTE* pbShadow,
                               const BYTE* pbReserved) noexcept
{
    const VqCel* ptCel = PreparedCel(pCelRef);
    Target tTarget;
    if (!ptCel || !SetTarget(tTarget, pbBuffer, nHeight, nPitch, nClipLeft, nClipRight))
        return 0;
    const EDGE nLeft = EDGE{nX} + ptCel->nOffsetX;
    const EDGE nBottom = EDGE{nY} + ptCel->nOffsetY;
    for (int nRise = 0; nRise + 1 < ptCel->nHeight; nRise += 2) {
        const EDGE nRowY = nBottom - 1 - nRise / 2;
        const EDGE nRowLeft = nLeft - nRise;
        if (nRowY < 0)
            break;
        if (nRowY >= nHeight || nRowLeft >= tTarget.nClipRight ||
            nRowLeft + ptCel->nWidth <= tTarget.nClipLeft)
            continue;
        const BYTE* pbRuns = ptCel->ppbRows[ptCel->nHeight - 1 - nRise];
        BYTE* pbRow = tTarget.Row(nRowY);
        for (int nCovered = 0; nCovered < ptCel->nWidth;) {
            const int nCount = pbRuns[1];
            int nFrom = static_cast<int>(nRowLeft) + nCovered + pbRuns[0];
            const int nTo = std::min(nFrom + nCount, tTarget.nClipRight);
            nCovered += pbRuns[0] + nCount;
            pbRuns += 2 + nCount;
            nFrom = std::max(nFrom, tTarget.nClipLeft);
            if (pbShadow) {
                for (int i = nFrom; i < nTo; i++)
                    pbRow[i] = pbShadow[static_cast<unsigned>(pbRow[i]) << 8];
            } else {
                for (int i = nFrom + static_cast<int>((nFrom + nRowY) & 1); i < nTo; i += 2)
                    pbRow[i] = 0;
            }
        }
    }
    return 1;
}

// A marker: a 24 x 24 frame with its diagonals, in colour 255.
int __cdecl VqCmpDrawAt(BYTE* pbPixel, int nPitch) noexcept
{
    constexpr int MARKER_SIZE = 24;
    if (!pbPixel || nPitch < MARKER_SIZE)
        return 0;
    const auto At = [&](int nRow, int nColumn) -> BYTE& {
        return pbPixel[static_cast<size_t>(nRow) * nPitch + nColumn];
    };
    for (int i = 0; i < MARKER_SIZE; i++) {
        At(0, i) = 255;
        At(MARKER_SIZE - 1, i) = 255;
        At(i, 0) = 255;
        At(i, MARKER_SIZE - 1) = 255;
        At(i, i) = 255;
        At(i, MARKER_SIZE - 1 - i) = 255;
    }
    return 1;
}

// ---- palette ----

int __cdecl VqCmpNearestColor(const PALETTEENTRY* pPal, int nCount, int nRed, int nGreen,
                              int nBlue) noexcept
{
    if (!pPal)
        return 0;
    int nBest = 0;
    long long nBestDistance = -1;
    for (int i = 0; i < nCount; i++) {
        const long long dr = pPal[i].peRed - static_cast<long long>(nRed);
        const long long dg = pPal[i].peGreen - static_cast<long long>(nGreen);
        const long long db = pPal[i].peBlue - static_cast<long long>(nBlue);
        const long long nDistance = dr * dr + dg * dg + db * db;
        // Strictly nearer only: the lowest index wins a tie.
        if (nBestDistance < 0 || nDistance < nBestDistance) {
            nBestDistance = nDistance;
            nBest = i;
        }
    }
    return nBest;
}
