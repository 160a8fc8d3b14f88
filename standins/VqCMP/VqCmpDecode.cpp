// Decoding of sprite and tile files held in memory. Files come from outside: every field is
// checked against the file's size before it is read, and a refusal says what was wrong.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "VqCmpInternal.h"
#include "VqCmpReader.h"

namespace {

// Byte sizes as laid out in the file, not sizes of the structs in memory. The fields are read one
// by one at offsets within them, so struct padding plays no part.
constexpr unsigned SPRITE_FIXED = 12, CEL_FIXED = 8;
constexpr unsigned TILES_FIXED = 16, TILE_ENTRY = 4, BLOCK_ENTRY = 8;

// Accepts a record in any state of completion, because Decode starts it zeroed and free ignores
// NULL. The record itself goes last, since its pointers are read from it.
void FreeSpriteParts(VqCmpSprite* ptSprite)
{
    if (!ptSprite)
        return;
    free(ptSprite->ptCels);
    free(static_cast<void*>(ptSprite->ppbRows));
    free(ptSprite->pbData);
    free(ptSprite);
}

void FreeTileParts(VqCmpTileSet* ptSet)
{
    if (!ptSet)
        return;
    free(ptSet->ptTiles);
    free(ptSet->ptBlocks);
    free(ptSet->pbImages);
    free(ptSet);
}

// A record under construction: whatever a refusal leaves behind goes with it.
struct SpriteParts {
    // Lets std::unique_ptr release the record with free and its parts along with it; the default
    // deleter would call delete on memory that came from calloc.
    void operator()(VqCmpSprite* ptSprite) const { FreeSpriteParts(ptSprite); }
};
struct TileParts {
    void operator()(VqCmpTileSet* ptSet) const { FreeTileParts(ptSet); }
};

// Common head of both formats: magic, version, flags, the optional palette. Sets nOffset to
// the first byte after it.
bool ReadHead(const SpanReader& tFile, const Refusal& tRefuse, unsigned uMagic,
              unsigned nFixed, const char* pszWhat, int& bHasPalette, BYTE* pbPalette,
              unsigned& nOffset)
{
    // Must come first: it covers the reads at 0, 4 and 6 below, and also the fields up to nFixed
    // that the two decoders read after this returns.
    if (!tFile.Holds(0, nFixed))
        return tRefuse("%s file truncated: %u bytes, the header needs %u", pszWhat,
                       tFile.Size(), nFixed);
    if (tFile.U32(0) != uMagic)
        return tRefuse("not a %s file (wrong magic)", pszWhat);
    if (tFile.U16(4) != VQCMP_VERSION)
        return tRefuse("%s file version %u, only %u is known", pszWhat, tFile.U16(4),
                       VQCMP_VERSION);
    const unsigned nFlags = tFile.U16(6);
    if (nFlags & ~VQCMP_FLAG_PALETTE)
        return tRefuse("%s file has unknown flags 0x%x", pszWhat, nFlags);
    bHasPalette = (nFlags & VQCMP_FLAG_PALETTE) != 0;
    // Meaningful to the caller only when the result is true; a palette that does not fit refuses
    // after this has been set.
    nOffset = nFixed;
    if (bHasPalette) {
        const auto spPalette = tFile.Bytes(nOffset, VQCMP_PALETTE_SIZE);
        // An empty result is taken to mean that the palette does not fit into the file.
        if (spPalette.empty())
            return tRefuse("%s file truncated inside its palette", pszWhat);
        memcpy(pbPalette, spPalette.data(), VQCMP_PALETTE_SIZE);
        nOffset += VQCMP_PALETTE_SIZE;
    }
    return true;
}

// One row of runs at nOffset must cover exactly nWidth pixels inside the file.
bool CheckRow(const SpanReader& tFile, const Refusal& tRefuse, int nCel, int nRow,
              unsigned nOffset, int nWidth)
{
    // Each run is a skip byte and a count byte followed by count pixels. For width 6, the run (2,
    // 3) takes 5 bytes of the file and leaves 1 pixel, which (1, 0) then completes with 2 bytes.
    int nCovered = 0;
    while (nCovered < nWidth) {
        if (!tFile.Holds(nOffset, 2))
            return tRefuse("cel %d row %d: runs run past the end of the file", nCel, nRow);
        const unsigned nSkip = tFile.U8(nOffset), nCount = tFile.U8(nOffset + 1);
        // Such a run would use up file bytes without bringing the row any closer to its width.
        if (nSkip == 0 && nCount == 0)
            return tRefuse("cel %d row %d: empty run", nCel, nRow);
        // Measured against the rest of the row: for width 8 a first run of (5, 4) asks for 9 and
        // is refused, while (5, 3) fills the row exactly.
        if (static_cast<int>(nSkip + nCount) > nWidth - nCovered)
            return tRefuse("cel %d row %d: runs cover more than the width %d", nCel, nRow,
                           nWidth);
        if (!tFile.Holds(nOffset + 2, nCount))
            return tRefuse("cel %d row %d: pixels run past the end of the file", nCel, nRow);
        nCovered += static_cast<int>(nSkip + nCount);
        // Steps over the two run bytes and the stored pixels only; nSkip has no bytes in the file,
        // so it counts towards nCovered but not here.
        nOffset += 2 + nCount;
    }
    return true;
}

// Fills a zeroed record handed in by Decode. It may return false at any point without cleaning up,
// since the caller's deleter frees whatever was allocated, and it leaves uMagic to Decode.
bool DecodeSprite(const SpanReader& tFile, const Refusal& tRefuse, VqCmpSprite& tSprite)
{
    unsigned nTable = 0, nRowsTotal = 0, nArea = 0;
    if (!ReadHead(tFile, tRefuse, VQCMP_SPRITE_MAGIC, SPRITE_FIXED, "sprite", tSprite.bPalette,
                  tSprite.abPalette, nTable))
        return false;
    const int nCels = static_cast<int>(tFile.U16(8));
    if (nCels < 1 || nCels > VQCMP_MAX_CELS)
        return tRefuse("sprite has %d cels; 1 to %d are allowed", nCels, VQCMP_MAX_CELS);
    if (tFile.U16(10) != 0)
        return tRefuse("sprite header: reserved field is not 0");
    if (!tFile.Holds(nTable, 4u * nCels))
        return tRefuse("sprite file truncated inside its cel table");

    // First pass: the cel headers and their sizes, before anything is allocated for them.
    for (int i = 0; i < nCels; i++) {
        // An offset from the start of the file. Nothing requires cels to be in order or apart, so
        // two table entries may name the same cel.
        const unsigned nCel = tFile.U32(nTable + 4u * i);
        if (!tFile.Holds(nCel, CEL_FIXED))
            return tRefuse("cel %d lies past the end of the file", i);
        const int nWidth = static_cast<int>(tFile.U16(nCel));
        const int nHeight = static_cast<int>(tFile.U16(nCel + 2));
        if (nWidth > VQCMP_MAX_CEL_SIDE || nHeight > VQCMP_MAX_CEL_SIDE)
            return tRefuse("cel %d is %d x %d; at most %d a side", i, nWidth, nHeight,
                           VQCMP_MAX_CEL_SIDE);
        // The total grows cel by cel and is tested each time, so the refusal comes before later
        // cels are looked at.
        nArea += static_cast<unsigned>(nWidth) * nHeight;
        if (nArea > VQCMP_MAX_SPRITE_AREA)
            return tRefuse("sprite holds more than %d pixels",
                           static_cast<int>(VQCMP_MAX_SPRITE_AREA));
        // Ensures that all row offsets of this cel can be read, which the second pass relies on
        // when it fetches them without a check.
        if (!tFile.Holds(nCel + CEL_FIXED, 4u * nHeight))
            return tRefuse("cel %d: row table runs past the end of the file", i);
        nRowsTotal += static_cast<unsigned>(nHeight);
    }

    const unsigned nSize = tFile.Size();
    // A size of 0 is raised to 1 because malloc(0) may return a null pointer, which the test below
    // would take for a lack of memory. The same goes for the row array when all cels have height
    // 0.
    tSprite.pbData = static_cast<BYTE*>(malloc(nSize ? nSize : 1));
    tSprite.ptCels = static_cast<VqCel*>(calloc(static_cast<size_t>(nCels), sizeof(VqCel)));
    tSprite.ppbRows =
        static_cast<const BYTE**>(malloc((nRowsTotal ? nRowsTotal : 1) * sizeof(BYTE*)));
    if (!tSprite.pbData || !tSprite.ptCels || !tSprite.ppbRows)
        return tRefuse("out of memory");
    const auto spAll = tFile.Bytes(0, nSize);
    std::copy(spAll.begin(), spAll.end(), tSprite.pbData);
    tSprite.nSize = nSize;

    // Second pass: every row, checked, pointing into the library's copy. Offsets add in 32
    // bits, as the file's fields are, so a wrap is caught the same on every target.
    const BYTE** ppbRow = tSprite.ppbRows;
    for (int i = 0; i < nCels; i++) {
        const unsigned nCel = tFile.U32(nTable + 4u * i);
        VqCel& tCel = tSprite.ptCels[i];
        tCel.nWidth = static_cast<int>(tFile.U16(nCel));
        tCel.nHeight = static_cast<int>(tFile.U16(nCel + 2));
        tCel.nOffsetX = tFile.S16(nCel + 4);
        tCel.nOffsetY = tFile.S16(nCel + 6);
        // The cel gets the next free stretch of the shared array, and ppbRow moves on by one for
        // each accepted row. The first pass sized the array as the sum of all heights, so the cels
        // fill it without overlap.
        tCel.ppbRows = ppbRow;
        for (int nRow = 0; nRow < tCel.nHeight; nRow++) {
            // Row offsets count from the cel's own start. A cel at 0x40 with row offset 0xFFFFFFE0
            // wraps to 0x20, which is below 0x40 and so is refused by the next test.
            const unsigned nAt = nCel + tFile.U32(nCel + CEL_FIXED + 4u * nRow);
            if (nAt < nCel)
                return tRefuse("cel %d row %d: offset overflows", i, nRow);
            if (!CheckRow(tFile, tRefuse, i, nRow, nAt, tCel.nWidth))
                return false;
            *ppbRow++ = tSprite.pbData + nAt;
        }
    }
    tSprite.nCels = nCels;
    return true;
}

// Works under the same terms as DecodeSprite: a zeroed record comes in, and a false return leaves
// the cleanup to the caller. The file has no offsets of its own; its counts fix where each table
// starts.
bool DecodeTileSet(const SpanReader& tFile, const Refusal& tRefuse, VqCmpTileSet& tSet)
{
    unsigned nOffset = 0;
    if (!ReadHead(tFile, tRefuse, VQCMP_TILES_MAGIC, TILES_FIXED, "tile", tSet.bPalette,
                  tSet.abPalette, nOffset))
        return false;
    const int nTiles = static_cast<int>(tFile.U16(8));
    const int nBlocks = static_cast<int>(tFile.U16(10));
    const int nImages = static_cast<int>(tFile.U16(12));
    if (nTiles < 1 || nTiles > VQCMP_MAX_TILES)
        return tRefuse("tile file has %d tiles; 1 to %d are allowed", nTiles, VQCMP_MAX_TILES);
    if (tFile.U16(14) != 0)
        return tRefuse("tile header: reserved field is not 0");
    // At most 16 + 768 + 4 x 4096 + 1032 x 65535 bytes: no wrap in 32 bits.
    const unsigned nTilesAt = nOffset;
    // Without a palette the tiles start at 16; 10 tiles then put the blocks at 56, and 20 blocks
    // put the images at 216.
    const unsigned nBlocksAt = nTilesAt + TILE_ENTRY * static_cast<unsigned>(nTiles);
    const unsigned nImagesAt = nBlocksAt + BLOCK_ENTRY * static_cast<unsigned>(nBlocks);
    const unsigned nExpected = nImagesAt + VQCMP_IMAGE_SIZE * static_cast<unsigned>(nImages);
    const unsigned nSize = tFile.Size();
    if (nSize < nExpected)
        return tRefuse("tile file truncated: %u bytes, its tables and images need %u", nSize,
                       nExpected);
    // With the size known to match exactly, the table and image reads below need no further bounds
    // checks.
    if (nSize > nExpected)
        return tRefuse("tile file has %u bytes after its last image", nSize - nExpected);

    tSet.ptTiles = static_cast<VqTile*>(calloc(static_cast<size_t>(nTiles), sizeof(VqTile)));
    tSet.ptBlocks = static_cast<TileBlock*>(
        calloc(nBlocks ? static_cast<size_t>(nBlocks) : 1, sizeof(TileBlock)));
    tSet.pbImages = static_cast<BYTE*>(
        malloc(nImages ? static_cast<size_t>(nImages) * VQCMP_IMAGE_SIZE : 1));
    if (!tSet.ptTiles || !tSet.ptBlocks || !tSet.pbImages)
        return tRefuse("out of memory");
    const auto spImages =
        tFile.Bytes(nImagesAt, VQCMP_IMAGE_SIZE * static_cast<unsigned>(nImages));
    // With no images the range is empty and nothing is copied into the one-byte buffer.
    std::copy(spImages.begin(), spImages.end(), tSet.pbImages);

    for (int i = 0; i < nTiles; i++) {
        const unsigned nAt = nTilesAt + TILE_ENTRY * static_cast<unsigned>(i);
        const int nFirst = static_cast<int>(tFile.U16(nAt));
        const int nCount = static_cast<int>(tFile.U16(nAt + 2));
        // A tile with count 0 passes even when nFirst equals nBlocks, as it refers to no block at
        // all. The sum of two 16-bit values fits easily into an int.
        if (nFirst + nCount > nBlocks)
            return tRefuse("tile %d: blocks %d to %d, but the file has %d", i, nFirst,
                           nFirst + nCount - 1, nBlocks);
        tSet.ptTiles[i] = {.nFirst = nFirst, .nCount = nCount};
    }
    for (int i = 0; i < nBlocks; i++) {
        const unsigned nAt = nBlocksAt + BLOCK_ENTRY * static_cast<unsigned>(i);
        const int nImage = static_cast<int>(tFile.U16(nAt + 4));
        // Must precede the pointer computed below, which would otherwise lead outside pbImages.
        if (nImage >= nImages)
            return tRefuse("block %d: image %d, but the file has %d", i, nImage, nImages);
        if (tFile.U16(nAt + 6) != 0)
            return tRefuse("block %d: reserved field is not 0", i);
        TileBlock& tBlock = tSet.ptBlocks[i];
        tBlock.nOffsetX = static_cast<short>(tFile.S16(nAt));
        tBlock.nOffsetY = static_cast<short>(tFile.S16(nAt + 2));
        memcpy(tBlock.abLibrary, &nImage, sizeof nImage);
        // Points into the set's own image buffer, so blocks with equal image numbers share pixels
        // and the pointer lasts as long as the set does.
        tBlock.pData = tSet.pbImages + static_cast<size_t>(nImage) * VQCMP_IMAGE_SIZE;
    }
    tSet.nTiles = nTiles;
    tSet.nBlocks = nBlocks;
    tSet.nImages = nImages;
    return true;
}

// The record a decoder fills, freed with all its parts unless the decoder accepts the file.
template <class T, class Parts>
T* Decode(const void* pData, unsigned nSize, const Refusal& tRefuse, const char* pszNoData,
          unsigned uMagic, bool (*pfnDecode)(const SpanReader&, const Refusal&, T&))
{
    if (!pData) {
        tRefuse("%s", pszNoData);
        return nullptr;
    }
    // Zeroed memory matters here: the deleter reads all the part pointers, including those the
    // decoder never reached. The pointer frees the record on each early return below.
    std::unique_ptr<T, Parts> pt(static_cast<T*>(calloc(1, sizeof(T))));
    if (!pt) {
        tRefuse("out of memory");
        return nullptr;
    }
    if (!pfnDecode(SpanReader({static_cast<const BYTE*>(pData), nSize}), tRefuse, *pt))
        return nullptr;
    // The record counts as loaded only from here on, after the decoder has accepted the whole
    // file.
    pt->uMagic = uMagic;
    // Gives up ownership without running the deleter; from now on the caller has to free the
    // record through the matching free function.
    return pt.release();
}

// A loaded record is marked unloaded first, so that a stale handle is seen as such.
template <class T> void Unload(T* pt, void (*pfnFreeParts)(T*))
{
    // Records that IsLoaded turns down are left untouched. The magic must be cleared before
    // pfnFreeParts, which also frees the record that holds it.
    if (IsLoaded(pt)) {
        pt->uMagic = 0;
        pfnFreeParts(pt);
    }
}

}  // namespace

VqCmpSprite* __cdecl VqCmpLoadSprite(const void* pData, unsigned nSize, char* pszError,
                                     unsigned nErrorSize) noexcept
{
    // The template arguments pair the record with its deleter, and they must agree with the magic
    // and the decoder passed along. The temporary Refusal lives until the call is finished, so
    // handing it on by reference is enough.
    return Decode<VqCmpSprite, SpriteParts>(pData, nSize, Refusal(pszError, nErrorSize),
                                            "no sprite data", VQCMP_SPRITE_MAGIC, DecodeSprite);
}

void __cdecl VqCmpFreeSprite(VqCmpSprite* ptSprite) noexcept
{
    Unload(ptSprite, FreeSpriteParts);
}

// Failure is reported by a null pointer and the text in pszError. As the function is noexcept, an
// exception leaving it would end the program instead of reaching the caller.
VqCmpTileSet* __cdecl VqCmpLoadTileSet(const void* pData, unsigned nSize, char* pszError,
                                       unsigned nErrorSize) noexcept
{
    return Decode<VqCmpTileSet, TileParts>(pData, nSize, Refusal(pszError, nErrorSize),
                                           "no tile data", VQCMP_TILES_MAGIC, DecodeTileSet);
}

void __cdecl VqCmpFreeTileSet(VqCmpTileSet* ptSet) noexcept
{
    Unload(ptSet, FreeTileParts);
}
