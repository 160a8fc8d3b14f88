// Loaded sprites and tile sets as the host meets them: binding and preparing its records,
// the cel metrics, counts and palettes, and remapping the stored pixels.
#include <cstdlib>
#include <cstring>
#include <memory>
#include "VqCmpInternal.h"

// ---- sprites and cels ----

int __cdecl VqCmpBindCel(CelRef* ptCel, const VqCmpSprite* ptSprite, int nCel) noexcept
{
    if (!ptCel)
        return 0;
    *ptCel = {.hCel = nullptr, .pSprite = ptSprite, .nCel = nCel};
    return IsLoaded(ptSprite) && nCel >= 0 && nCel < ptSprite->nCels;
}

int __cdecl VqCmpPrepareCel(void* pCelRef, int nA, int nB) noexcept
{
    auto* ptRef = static_cast<CelRef*>(pCelRef);
    if (!ptRef)
        return 0;
    const auto* ptSprite = static_cast<const VqCmpSprite*>(ptRef->pSprite);
    if (!IsLoaded(ptSprite) || ptRef->nCel < 0 || ptRef->nCel >= ptSprite->nCels)
        return 0;
    ptRef->hCel = const_cast<VqCel*>(&ptSprite->ptCels[ptRef->nCel]);
    return 1;
}

namespace {

// A metric of a prepared cel; 0 for none.
template <int VqCel::*pnField> int CelMetric(void* hCel)
{
    return hCel ? static_cast<const VqCel*>(hCel)->*pnField : 0;
}

}  // namespace

int __cdecl VqCmpGetCelWidth(void* hCel) noexcept { return CelMetric<&VqCel::nWidth>(hCel); }
int __cdecl VqCmpGetCelHeight(void* hCel) noexcept { return CelMetric<&VqCel::nHeight>(hCel); }
int __cdecl VqCmpGetCelOffsetX(void* hCel) noexcept { return CelMetric<&VqCel::nOffsetX>(hCel); }
int __cdecl VqCmpGetCelOffsetY(void* hCel) noexcept { return CelMetric<&VqCel::nOffsetY>(hCel); }

int __cdecl VqCmpSpriteCelCount(const VqCmpSprite* ptSprite) noexcept
{
    return IsLoaded(ptSprite) ? ptSprite->nCels : 0;
}

const BYTE* __cdecl VqCmpSpritePalette(const VqCmpSprite* ptSprite) noexcept
{
    return IsLoaded(ptSprite) && ptSprite->bPalette ? ptSprite->abPalette : nullptr;
}

namespace {

struct BlockFree {
    void operator()(void* pv) const { free(pv); }
};

// Calls fn(pbRow, nLength) for every row of every cel, with the row's length in bytes.
template <class Fn> void ForEachRow(const VqCmpSprite& tSprite, Fn fn)
{
    for (int i = 0; i < tSprite.nCels; i++) {
        const VqCel& tCel = tSprite.ptCels[i];
        for (int nRow = 0; nRow < tCel.nHeight; nRow++) {
            const BYTE* pbRow = tCel.ppbRows[nRow];
            const BYTE* pb = pbRow;
            for (int nCovered = 0; nCovered < tCel.nWidth; pb += 2 + pb[1])
                nCovered += pb[0] + pb[1];
            fn(const_cast<BYTE*>(pbRow), static_cast<size_t>(pb - pbRow));
        }
    }
}

// True when a byte that one row reads as a pixel is another row's skip or count: mapping
// that pixel would rewrite the other row's runs.
bool PixelsOverlapRuns(const VqCmpSprite& tSprite, BYTE* pbRoles)
{
    enum : BYTE { ROLE_RUN = 1, ROLE_PIXEL = 2 };
    ForEachRow(tSprite, [&](BYTE* pbRow, size_t nLength) {
        const size_t nAt = static_cast<size_t>(pbRow - tSprite.pbData);
        for (size_t k = 0; k < nLength; k += 2u + pbRow[k + 1]) {
            pbRoles[nAt + k] |= ROLE_RUN;
            pbRoles[nAt + k + 1] |= ROLE_RUN;
            for (size_t n = 0; n < pbRow[k + 1]; n++)
                pbRoles[nAt + k + 2 + n] |= ROLE_PIXEL;
        }
    });
    for (unsigned i = 0; i < tSprite.nSize; i++)
        if (pbRoles[i] == (ROLE_RUN | ROLE_PIXEL))
            return true;
    return false;
}

// Gives every row bytes of its own, in a new copy of the data.
bool UnshareRows(VqCmpSprite& tSprite)
{
    size_t nTotal = 0;
    ForEachRow(tSprite, [&](BYTE*, size_t nLength) { nTotal += nLength; });
    if (nTotal > 0xFFFFFFFFu)
        return false;
    BYTE* pbData = static_cast<BYTE*>(malloc(nTotal ? nTotal : 1));
    if (!pbData)
        return false;
    const BYTE** ppbRow = tSprite.ppbRows;
    size_t nAt = 0;
    ForEachRow(tSprite, [&](BYTE* pbRow, size_t nLength) {
        memcpy(pbData + nAt, pbRow, nLength);
        *ppbRow++ = pbData + nAt;
        nAt += nLength;
    });
    free(tSprite.pbData);
    tSprite.pbData = pbData;
    tSprite.nSize = static_cast<unsigned>(nTotal);
    return true;
}

}  // namespace

void __cdecl VqCmpRemapSprite(VqCmpSprite* ptSprite, const BYTE* pbMap) noexcept
{
    if (!IsLoaded(ptSprite) || !pbMap)
        return;
    // Rows may share their bytes: each stored pixel is mapped once. A file may even use one
    // row's pixels as another's runs; those rows are given their own bytes first.
    std::unique_ptr<BYTE, BlockFree> pbDone(
        static_cast<BYTE*>(calloc(ptSprite->nSize ? ptSprite->nSize : 1, 1)));
    if (!pbDone)
        return;
    if (PixelsOverlapRuns(*ptSprite, pbDone.get())) {
        if (!UnshareRows(*ptSprite))
            return;
        pbDone.reset(static_cast<BYTE*>(calloc(ptSprite->nSize ? ptSprite->nSize : 1, 1)));
        if (!pbDone)
            return;
    } else {
        memset(pbDone.get(), 0, ptSprite->nSize);
    }
    ForEachRow(*ptSprite, [&](BYTE* pbRow, size_t nLength) {
        BYTE* pbDoneRow = pbDone.get() + (pbRow - ptSprite->pbData);
        for (size_t k = 0; k < nLength; k += 2u + pbRow[k + 1]) {
            for (size_t n = k + 2; n < k + 2 + pbRow[k + 1]; n++) {
                if (!pbDoneRow[n]) {
                    pbRow[n] = pbMap[pbRow[n]];
                    pbDoneRow[n] = 1;
                }
            }
        }
    });
}

// ---- tile sets ----

int __cdecl VqCmpBindTile(TileRecord* ptTile, const VqCmpTileSet* ptSet, int nTile) noexcept
{
    if (!ptTile)
        return 0;
    const VqTileRef tRef = {.ptSet = ptSet, .nTile = nTile};
    memcpy(ptTile->abLibrary, &tRef, sizeof tRef);
    return IsLoaded(ptSet) && nTile >= 0 && nTile < ptSet->nTiles;
}

int __cdecl VqCmpPrepareTile(void* pTileRecord, int nA, int nB) noexcept
{
    auto* ptTile = static_cast<TileRecord*>(pTileRecord);
    if (!ptTile)
        return 0;
    VqTileRef tRef;
    memcpy(&tRef, ptTile->abLibrary, sizeof tRef);
    if (!IsLoaded(tRef.ptSet) || tRef.nTile < 0 || tRef.nTile >= tRef.ptSet->nTiles)
        return 0;
    const VqTile& tEntry = tRef.ptSet->ptTiles[tRef.nTile];
    ptTile->nBlocks = tEntry.nCount;
    ptTile->pBlocks = tRef.ptSet->ptBlocks + tEntry.nFirst;
    return 1;
}

int __cdecl VqCmpTileCount(const VqCmpTileSet* ptSet) noexcept
{
    return IsLoaded(ptSet) ? ptSet->nTiles : 0;
}

const BYTE* __cdecl VqCmpTileSetPalette(const VqCmpTileSet* ptSet) noexcept
{
    return IsLoaded(ptSet) && ptSet->bPalette ? ptSet->abPalette : nullptr;
}

void __cdecl VqCmpRemapTileSet(VqCmpTileSet* ptSet, const BYTE* pbMap) noexcept
{
    if (!IsLoaded(ptSet) || !pbMap)
        return;
    BYTE* pbImages = ptSet->pbImages;
    const size_t n = static_cast<size_t>(ptSet->nImages) * VQCMP_IMAGE_SIZE;
    for (size_t i = 0; i < n; i++)
        pbImages[i] = pbMap[pbImages[i]];
}
