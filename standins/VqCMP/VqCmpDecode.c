/* Decoding of sprite and tile files. Files come from outside: every field is checked against
 * the file's size before it is read, and a refusal says what was wrong. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "VqCmpInternal.h"

/* Carries the input buffer, its size and the caller's error buffer through the decoding helpers,
   so that a check and its message need only this one pointer. It owns neither buffer. */
typedef struct Reader {
    const BYTE* pb;
    unsigned nSize;
    char* pszError;
    unsigned nErrorSize;
} Reader;

/* Formats the reason into the caller's buffer, cut to nErrorSize, and returns 0 so that a checking
   function can refuse with a single return statement. Without an error buffer the refusal still
   happens, just without text. */
static int Refuse(Reader* ptReader, const char* pszFormat, ...)
{
    va_list args;
    if (ptReader->pszError && ptReader->nErrorSize) {
        va_start(args, pszFormat);
        vsnprintf(ptReader->pszError, ptReader->nErrorSize, pszFormat, args);
        va_end(args);
    }
    return 0;
}

/* True when nCount bytes at nOffset lie inside the file. */
static int Holds(const Reader* ptReader, unsigned nOffset, unsigned nCount)
{
    /* Subtracting from nSize avoids an nOffset + nCount that could wrap. With nSize 100, offset 96
       and count 8 the test is 8 <= 4 and fails. The left half must come first: for offset 200,
       nSize - nOffset would itself wrap to a huge number. */
    return nOffset <= ptReader->nSize && nCount <= ptReader->nSize - nOffset;
}

/* The file's numbers are little-endian and are put together byte by byte, so neither the host's
   byte order nor the alignment of pb matters: bytes 34 12 give 0x1234. None of these three checks
   bounds; the caller must have done so with Holds. */
static unsigned U16(const BYTE* pb) { return pb[0] | (unsigned)pb[1] << 8; }
/* Going through short gives the value its sign: bytes FE FF read as 65534 and come back as -2. */
static int S16(const BYTE* pb) { return (short)(unsigned short)U16(pb); }
static unsigned U32(const BYTE* pb)
{
    /* The casts come before the shifts so that a top byte of 0x80 or more is not shifted into the
       sign bit of an int. */
    return pb[0] | (unsigned)pb[1] << 8 | (unsigned)pb[2] << 16 | (unsigned)pb[3] << 24;
}

/* Common head of both formats: magic, version, flags, the optional palette. Returns the
 * offset after it, 0 on refusal. */
static unsigned ReadHead(Reader* ptReader, unsigned uMagic, unsigned nFixed, const char* pszWhat,
                         int* pbHasPalette, BYTE* pbPalette)
{
    unsigned nFlags, nOffset = nFixed;
    /* Covers the whole fixed header at once, which is why the loaders read their own header fields
       after this call without another Holds. */
    if (!Holds(ptReader, 0, nFixed))
        return Refuse(ptReader, "%s file truncated: %u bytes, the header needs %u", pszWhat,
                      ptReader->nSize, nFixed);
    if (U32(ptReader->pb) != uMagic)
        return Refuse(ptReader, "not a %s file (wrong magic)", pszWhat);
    if (U16(ptReader->pb + 4) != VQCMP_VERSION)
        return Refuse(ptReader, "%s file version %u, only %u is known", pszWhat,
                      U16(ptReader->pb + 4), VQCMP_VERSION);
    nFlags = U16(ptReader->pb + 6);
    /* An unknown flag is refused rather than ignored, since it could mean a layout that this
       decoder would misread. */
    if (nFlags & ~(unsigned)VQCMP_FLAG_PALETTE)
        return Refuse(ptReader, "%s file has unknown flags 0x%x", pszWhat, nFlags);
    *pbHasPalette = (nFlags & VQCMP_FLAG_PALETTE) != 0;
    if (*pbHasPalette) {
        if (!Holds(ptReader, nOffset, VQCMP_PALETTE_SIZE))
            return Refuse(ptReader, "%s file truncated inside its palette", pszWhat);
        memcpy(pbPalette, ptReader->pb + nOffset, VQCMP_PALETTE_SIZE);
        nOffset += VQCMP_PALETTE_SIZE;
    }
    /* The result is at least nFixed, 12 or 16 for the two callers, so 0 is free to mean refusal. */
    return nOffset;
}

/* Checks one row of runs and returns 1 if it covers exactly nWidth pixels inside the file. */
static int CheckRow(Reader* ptReader, int nCel, int nRow, unsigned nOffset, int nWidth)
{
    /* A run is a skip byte, a count byte and then count pixel bytes; skipped pixels take no space
       in the file. For width 10, the runs (3, 4) and (2, 1) cover 7 and then 3 pixels and occupy 6
       and 3 bytes. */
    int nCovered = 0;
    while (nCovered < nWidth) {
        unsigned nSkip, nCount;
        if (!Holds(ptReader, nOffset, 2))
            return Refuse(ptReader, "cel %d row %d: runs run past the end of the file", nCel,
                          nRow);
        nSkip = ptReader->pb[nOffset];
        nCount = ptReader->pb[nOffset + 1];
        /* A run that covers nothing is refused, so each accepted run moves nCovered on by at least
           1 and a row has no more runs than pixels. */
        if (nSkip == 0 && nCount == 0)
            return Refuse(ptReader, "cel %d row %d: empty run", nCel, nRow);
        /* Compared with what is left of the row, so a run may end exactly at the width but never
           cross it. Code that later walks the row, such as VqCmpRemapSprite, relies on this to
           stop at nWidth. */
        if ((int)(nSkip + nCount) > nWidth - nCovered)
            return Refuse(ptReader, "cel %d row %d: runs cover more than the width %d", nCel,
                          nRow, nWidth);
        if (!Holds(ptReader, nOffset + 2, nCount))
            return Refuse(ptReader, "cel %d row %d: pixels run past the end of the file", nCel,
                          nRow);
        nCovered += (int)(nSkip + nCount);
        nOffset += 2 + nCount;
    }
    return 1;
}

/* Works on a half-built record too: it comes from calloc, so parts not yet allocated are NULL,
   which free ignores. The cels' own ppbRows point into the one shared array and must not be freed
   separately. */
static void FreeSpriteParts(VqCmpSprite* ptSprite)
{
    if (!ptSprite)
        return;
    free(ptSprite->ptCels);
    free((void*)ptSprite->ppbRows);
    free(ptSprite->pbData);
    free(ptSprite);
}

/* The sprite header is magic 4, version 2, flags 2, cel count 2 and reserved 2, which makes 12
   bytes. A cel header is width, height and two signed offsets of 2 bytes each, which makes 8. */
enum { SPRITE_FIXED = 12, CEL_FIXED = 8 };

/* Validates the file in two passes and returns a record that owns a full copy of it, so the caller
   may drop pData afterwards. The first pass checks the cel headers and adds up the rows, the
   allocations follow, and the second pass checks the runs and fills the row pointers. The result
   goes back through VqCmpFreeSprite; NULL means failure. */
VqCmpSprite* __cdecl VqCmpLoadSprite(const void* pData, unsigned nSize, char* pszError,
                                     unsigned nErrorSize)
{
    Reader tReader = {(const BYTE*)pData, nSize, pszError, nErrorSize};
    VqCmpSprite* ptSprite;
    unsigned nTable, nRowsTotal = 0, nArea = 0;
    int nCels, i;
    const BYTE** ppbRow;

    /* Emptied first, so the caller can print the buffer after any outcome. */
    if (pszError && nErrorSize)
        pszError[0] = 0;
    if (!pData) {
        Refuse(&tReader, "no sprite data");
        return NULL;
    }
    ptSprite = (VqCmpSprite*)calloc(1, sizeof *ptSprite);
    if (!ptSprite)
        return NULL;
    nTable = ReadHead(&tReader, VQCMP_SPRITE_MAGIC, SPRITE_FIXED, "sprite", &ptSprite->bPalette,
                      ptSprite->abPalette);
    if (!nTable)
        goto refused;
    nCels = (int)U16(tReader.pb + 8);
    if (nCels < 1 || nCels > VQCMP_MAX_CELS) {
        Refuse(&tReader, "sprite has %d cels; 1 to %d are allowed", nCels, VQCMP_MAX_CELS);
        goto refused;
    }
    if (U16(tReader.pb + 10) != 0) {
        Refuse(&tReader, "sprite header: reserved field is not 0");
        goto refused;
    }
    /* The cel table follows the header and palette directly, with one 4-byte file offset per cel. */
    if (!Holds(&tReader, nTable, 4u * nCels)) {
        Refuse(&tReader, "sprite file truncated inside its cel table");
        goto refused;
    }

    /* First pass: the cel headers and their sizes. */
    for (i = 0; i < nCels; i++) {
        /* Cel offsets count from the start of the file, whereas the row offsets read in the second
           pass count from the start of their cel. */
        unsigned nCel = U32(tReader.pb + nTable + 4u * i);
        int nWidth, nHeight;
        if (!Holds(&tReader, nCel, CEL_FIXED)) {
            Refuse(&tReader, "cel %d lies past the end of the file", i);
            goto refused;
        }
        nWidth = (int)U16(tReader.pb + nCel);
        nHeight = (int)U16(tReader.pb + nCel + 2);
        if (nWidth > VQCMP_MAX_CEL_SIDE || nHeight > VQCMP_MAX_CEL_SIDE) {
            Refuse(&tReader, "cel %d is %d x %d; at most %d a side", i, nWidth, nHeight,
                   VQCMP_MAX_CEL_SIDE);
            goto refused;
        }
        nArea += (unsigned)nWidth * nHeight;
        /* The total is tested after each cel, so an oversized sprite is refused before its
           remaining cels are read and before the buffers below are allocated. */
        if (nArea > VQCMP_MAX_SPRITE_AREA) {
            Refuse(&tReader, "sprite holds more than %d pixels", VQCMP_MAX_SPRITE_AREA);
            goto refused;
        }
        /* The row table sits right behind the cel header with 4 bytes per row. A cel at 100 with
           height 16 needs bytes 108 to 171. */
        if (!Holds(&tReader, nCel + CEL_FIXED, 4u * nHeight)) {
            Refuse(&tReader, "cel %d: row table runs past the end of the file", i);
            goto refused;
        }
        nRowsTotal += (unsigned)nHeight;
    }

    /* At least one byte is requested, here and for the row array, because malloc(0) may return
       NULL and would then pass for a lack of memory. The row count can really be 0, when every cel
       has height 0. */
    ptSprite->pbData = (BYTE*)malloc(nSize ? nSize : 1);
    ptSprite->ptCels = (VqCel*)calloc((size_t)nCels, sizeof *ptSprite->ptCels);
    /* One array serves all cels, each taking the next nHeight entries: with heights 3 and 2, cel 0
       uses entries 0 to 2 and cel 1 uses entries 3 and 4. */
    ptSprite->ppbRows = (const BYTE**)malloc((nRowsTotal ? nRowsTotal : 1) * sizeof(BYTE*));
    if (!ptSprite->pbData || !ptSprite->ptCels || !ptSprite->ppbRows) {
        Refuse(&tReader, "out of memory");
        goto refused;
    }
    memcpy(ptSprite->pbData, pData, nSize);
    ptSprite->nSize = nSize;

    /* Second pass: every row, checked, pointing into the library's copy. */
    ppbRow = ptSprite->ppbRows;
    for (i = 0; i < nCels; i++) {
        /* These reads need no Holds of their own: the first pass has already checked the same
           table entry, cel header and row table against the same buffer. */
        unsigned nCel = U32(tReader.pb + nTable + 4u * i);
        VqCel* ptCel = &ptSprite->ptCels[i];
        int nRow;
        ptCel->nWidth = (int)U16(tReader.pb + nCel);
        ptCel->nHeight = (int)U16(tReader.pb + nCel + 2);
        ptCel->nOffsetX = S16(tReader.pb + nCel + 4);
        ptCel->nOffsetY = S16(tReader.pb + nCel + 6);
        ptCel->ppbRows = ppbRow;
        for (nRow = 0; nRow < ptCel->nHeight; nRow++) {
            unsigned nRowOffset = U32(tReader.pb + nCel + CEL_FIXED + 4u * nRow);
            unsigned nAt = nCel + nRowOffset;
            /* An unsigned sum that wraps is smaller than either operand, which is what this
               detects. With nCel 100 and row offset 0xFFFFFFF0 the sum is 84; without the test,
               CheckRow would go on to judge bytes in front of the cel. */
            if (nAt < nCel) {
                Refuse(&tReader, "cel %d row %d: offset overflows", i, nRow);
                goto refused;
            }
            /* Checks the caller's buffer, while the pointer stored next leads to the same offset
               in pbData, which holds identical bytes. */
            if (!CheckRow(&tReader, i, nRow, nAt, ptCel->nWidth))
                goto refused;
            *ppbRow++ = ptSprite->pbData + nAt;
        }
    }
    ptSprite->nCels = nCels;
    /* Set last, because the magic is what the other sprite functions take as proof of a complete
       record. */
    ptSprite->uMagic = VQCMP_SPRITE_MAGIC;
    return ptSprite;

refused:
    /* The parts are freed directly because uMagic is still 0 at this point and VqCmpFreeSprite
       would ignore the record. */
    FreeSpriteParts(ptSprite);
    return NULL;
}

void __cdecl VqCmpFreeSprite(VqCmpSprite* ptSprite)
{
    if (ptSprite && ptSprite->uMagic == VQCMP_SPRITE_MAGIC) {
        ptSprite->uMagic = 0;
        FreeSpriteParts(ptSprite);
    }
}

int __cdecl VqCmpSpriteCelCount(const VqCmpSprite* ptSprite)
{
    return ptSprite && ptSprite->uMagic == VQCMP_SPRITE_MAGIC ? ptSprite->nCels : 0;
}

/* The palette stays part of the sprite: the pointer is valid until the sprite is freed and must
   not be freed by itself. NULL also stands for a sprite whose file had no palette. */
const BYTE* __cdecl VqCmpSpritePalette(const VqCmpSprite* ptSprite)
{
    if (!ptSprite || ptSprite->uMagic != VQCMP_SPRITE_MAGIC || !ptSprite->bPalette)
        return NULL;
    return ptSprite->abPalette;
}

/* Replaces each stored pixel by its entry in pbMap, in place, so a second call maps the already
   mapped values. pbMap is indexed by a pixel byte and therefore needs 256 entries. */
void __cdecl VqCmpRemapSprite(VqCmpSprite* ptSprite, const BYTE* pbMap)
{
    /* Rows may share their bytes: each stored pixel is mapped once. */
    BYTE* pbDone;
    int i, nRow;
    if (!ptSprite || ptSprite->uMagic != VQCMP_SPRITE_MAGIC || !pbMap)
        return;
    /* One mark per byte of the file copy. If two rows point to the same run and the map turns 5
       into 9 and 9 into 12, a second visit would otherwise leave 12 where 9 belongs. */
    pbDone = (BYTE*)calloc(ptSprite->nSize ? ptSprite->nSize : 1, 1);
    if (!pbDone)
        return;
    for (i = 0; i < ptSprite->nCels; i++) {
        const VqCel* ptCel = &ptSprite->ptCels[i];
        for (nRow = 0; nRow < ptCel->nHeight; nRow++) {
            BYTE* pb = (BYTE*)ptCel->ppbRows[nRow];
            int nCovered = 0;
            while (nCovered < ptCel->nWidth) {
                int nCount = pb[1], k;
                size_t nAt = (size_t)(pb + 2 - ptSprite->pbData);
                for (k = 0; k < nCount; k++) {
                    if (!pbDone[nAt + k]) {
                        pb[2 + k] = pbMap[pb[2 + k]];
                        pbDone[nAt + k] = 1;
                    }
                }
                /* Follows the same steps as CheckRow, and ends at nWidth without bounds checks of
                   its own because that function has accepted the row. */
                nCovered += pb[0] + nCount;
                pb += 2 + nCount;
            }
        }
    }
    free(pbDone);
}

/* Fills the reference even when the sprite or the index is bad, so the return value is the only
   sign of a usable one. Only the pointer is kept: the sprite must outlive the reference. */
int __cdecl VqCmpBindCel(CelRef* ptCel, const VqCmpSprite* ptSprite, int nCel)
{
    if (!ptCel)
        return 0;
    ptCel->hCel = NULL;
    ptCel->pSprite = ptSprite;
    ptCel->nCel = nCel;
    return ptSprite && ptSprite->uMagic == VQCMP_SPRITE_MAGIC && nCel >= 0 &&
           nCel < ptSprite->nCels;
}

/* ---- tiles ---- */

static void FreeTileParts(VqCmpTileSet* ptSet)
{
    if (!ptSet)
        return;
    free(ptSet->ptTiles);
    free(ptSet->ptBlocks);
    free(ptSet->pbImages);
    free(ptSet);
}

/* The tile header is magic 4, version 2, flags 2, then the tile, block and image counts and a
   reserved field of 2 each, which makes 16 bytes. A tile entry is first block and block count; a
   block entry is two signed offsets, an image number and a reserved field. */
enum { TILES_FIXED = 16, TILE_ENTRY = 4, BLOCK_ENTRY = 8,
       IMAGE_SIZE = VQCMP_BLOCK_SIZE * VQCMP_BLOCK_SIZE };

/* Decodes a file whose sections follow one another without gaps: header, optional palette, tiles,
   blocks, images. The tables are converted and the images copied, so pData is not needed
   afterwards. The result goes back through VqCmpFreeTileSet; NULL means failure. */
VqCmpTileSet* __cdecl VqCmpLoadTileSet(const void* pData, unsigned nSize, char* pszError,
                                       unsigned nErrorSize)
{
    Reader tReader = {(const BYTE*)pData, nSize, pszError, nErrorSize};
    VqCmpTileSet* ptSet;
    unsigned nOffset, nTilesAt, nBlocksAt, nImagesAt, nExpected;
    int nTiles, nBlocks, nImages, i;

    if (pszError && nErrorSize)
        pszError[0] = 0;
    if (!pData) {
        Refuse(&tReader, "no tile data");
        return NULL;
    }
    ptSet = (VqCmpTileSet*)calloc(1, sizeof *ptSet);
    if (!ptSet)
        return NULL;
    nOffset = ReadHead(&tReader, VQCMP_TILES_MAGIC, TILES_FIXED, "tile", &ptSet->bPalette,
                       ptSet->abPalette);
    if (!nOffset)
        goto refused;
    nTiles = (int)U16(tReader.pb + 8);
    nBlocks = (int)U16(tReader.pb + 10);
    nImages = (int)U16(tReader.pb + 12);
    if (nTiles < 1 || nTiles > VQCMP_MAX_TILES) {
        Refuse(&tReader, "tile file has %d tiles; 1 to %d are allowed", nTiles, VQCMP_MAX_TILES);
        goto refused;
    }
    if (U16(tReader.pb + 14) != 0) {
        Refuse(&tReader, "tile header: reserved field is not 0");
        goto refused;
    }
    nTilesAt = nOffset;
    /* Positions follow from the counts alone. Without a palette, 2 tiles and 3 blocks put the
       tiles at 16, the blocks at 24 and the images at 48. */
    nBlocksAt = nTilesAt + TILE_ENTRY * (unsigned)nTiles;
    nImagesAt = nBlocksAt + BLOCK_ENTRY * (unsigned)nBlocks;
    nExpected = nImagesAt + IMAGE_SIZE * (unsigned)nImages;
    if (nSize < nExpected) {
        Refuse(&tReader, "tile file truncated: %u bytes, its tables and images need %u", nSize,
               nExpected);
        goto refused;
    }
    /* The size must match exactly. Together with the test above, this is the bounds check for all
       the table and image reads that follow. */
    if (nSize > nExpected) {
        Refuse(&tReader, "tile file has %u bytes after its last image", nSize - nExpected);
        goto refused;
    }

    ptSet->ptTiles = (VqTile*)calloc((size_t)nTiles, sizeof *ptSet->ptTiles);
    ptSet->ptBlocks = (TileBlock*)calloc(nBlocks ? (size_t)nBlocks : 1, sizeof(TileBlock));
    ptSet->pbImages = (BYTE*)malloc(nImages ? (size_t)nImages * IMAGE_SIZE : 1);
    if (!ptSet->ptTiles || !ptSet->ptBlocks || !ptSet->pbImages) {
        Refuse(&tReader, "out of memory");
        goto refused;
    }
    memcpy(ptSet->pbImages, tReader.pb + nImagesAt, (size_t)nImages * IMAGE_SIZE);

    for (i = 0; i < nTiles; i++) {
        const BYTE* pb = tReader.pb + nTilesAt + TILE_ENTRY * (unsigned)i;
        int nFirst = (int)U16(pb), nCount = (int)U16(pb + 2);
        /* Both numbers come from 16 bits, so the int sum cannot overflow. With 5 blocks in the
           file, first 3 and count 2 passes, while first 4 and count 2 is refused. */
        if (nFirst + nCount > nBlocks) {
            Refuse(&tReader, "tile %d: blocks %d to %d, but the file has %d", i, nFirst,
                   nFirst + nCount - 1, nBlocks);
            goto refused;
        }
        ptSet->ptTiles[i].nFirst = nFirst;
        ptSet->ptTiles[i].nCount = nCount;
    }
    for (i = 0; i < nBlocks; i++) {
        const BYTE* pb = tReader.pb + nBlocksAt + BLOCK_ENTRY * (unsigned)i;
        TileBlock* ptBlock = &ptSet->ptBlocks[i];
        int nImage = (int)U16(pb + 4);
        /* Image numbers start at 0, so a file without images can have no valid block. */
        if (nImage >= nImages) {
            Refuse(&tReader, "block %d: image %d, but the file has %d", i, nImage, nImages);
            goto refused;
        }
        if (U16(pb + 6) != 0) {
            Refuse(&tReader, "block %d: reserved field is not 0", i);
            goto refused;
        }
        ptBlock->nOffsetX = (short)S16(pb);
        ptBlock->nOffsetY = (short)S16(pb + 2);
        /* The image number is stored as raw bytes, since memcpy needs neither a matching type nor
           alignment of the destination. */
        memcpy(ptBlock->abLibrary, &nImage, sizeof nImage);
        /* Blocks that name the same image share its bytes, and the set keeps ownership of them. */
        ptBlock->pData = ptSet->pbImages + (size_t)nImage * IMAGE_SIZE;
    }
    ptSet->nTiles = nTiles;
    ptSet->nBlocks = nBlocks;
    ptSet->nImages = nImages;
    ptSet->uMagic = VQCMP_TILES_MAGIC;
    return ptSet;

refused:
    FreeTileParts(ptSet);
    return NULL;
}

void __cdecl VqCmpFreeTileSet(VqCmpTileSet* ptSet)
{
    if (ptSet && ptSet->uMagic == VQCMP_TILES_MAGIC) {
        ptSet->uMagic = 0;
        FreeTileParts(ptSet);
    }
}

int __cdecl VqCmpTileCount(const VqCmpTileSet* ptSet)
{
    return ptSet && ptSet->uMagic == VQCMP_TILES_MAGIC ? ptSet->nTiles : 0;
}

const BYTE* __cdecl VqCmpTileSetPalette(const VqCmpTileSet* ptSet)
{
    if (!ptSet || ptSet->uMagic != VQCMP_TILES_MAGIC || !ptSet->bPalette)
        return NULL;
    return ptSet->abPalette;
}

void __cdecl VqCmpRemapTileSet(VqCmpTileSet* ptSet, const BYTE* pbMap)
{
    size_t i, n;
    if (!ptSet || ptSet->uMagic != VQCMP_TILES_MAGIC || !pbMap)
        return;
    /* Images are stored once each and blocks only point to them, so one run over the whole buffer
       maps each pixel exactly once. No marks are needed as they are for sprites. */
    n = (size_t)ptSet->nImages * IMAGE_SIZE;
    for (i = 0; i < n; i++)
        ptSet->pbImages[i] = pbMap[ptSet->pbImages[i]];
}

/* Stores the set and tile number inside the record for VqCmpPrepareTile to pick up later. The
   reference is written even when the result is 0, and the set must outlive it. */
int __cdecl VqCmpBindTile(TileRecord* ptTile, const VqCmpTileSet* ptSet, int nTile)
{
    VqTileRef tRef;
    if (!ptTile)
        return 0;
    tRef.ptSet = ptSet;
    tRef.nTile = nTile;
    memcpy(ptTile->abLibrary, &tRef, sizeof tRef);
    return ptSet && ptSet->uMagic == VQCMP_TILES_MAGIC && nTile >= 0 && nTile < ptSet->nTiles;
}

int __cdecl VqCmpPrepareTile(void* pTileRecord, int nA, int nB)
{
    TileRecord* ptTile = (TileRecord*)pTileRecord;
    VqTileRef tRef;
    const VqTile* ptEntry;
    if (!ptTile)
        return 0;
    /* Reads back what VqCmpBindTile stored, so the record must have been bound before. The set and
       the index are tested again because binding writes them even when it reports failure. */
    memcpy(&tRef, ptTile->abLibrary, sizeof tRef);
    if (!tRef.ptSet || tRef.ptSet->uMagic != VQCMP_TILES_MAGIC || tRef.nTile < 0 ||
        tRef.nTile >= tRef.ptSet->nTiles)
        return 0;
    ptEntry = &tRef.ptSet->ptTiles[tRef.nTile];
    ptTile->nBlocks = ptEntry->nCount;
    /* The record gets a view into the set's block array, not a copy. VqCmpLoadTileSet has made
       sure that nFirst + nCount stays within it. */
    ptTile->pBlocks = tRef.ptSet->ptBlocks + ptEntry->nFirst;
    return 1;
}

/* ---- files ---- */

static void* ReadWholeFile(const char* pszPath, unsigned* pnSize)
{
    /* Binary mode keeps the C library from translating line ends on Windows, which would alter the
       data and make the byte count differ from the size found by seeking. */
    FILE* pFile = fopen(pszPath, "rb");
    BYTE* pb = NULL;
    long nSize;
    if (!pFile)
        return NULL;
    /* The size is the position at the end of the file. The order matters: ftell runs only after a
       successful seek, and the file must be rewound before it is read. */
    if (fseek(pFile, 0, SEEK_END) == 0 && (nSize = ftell(pFile)) >= 0 &&
        fseek(pFile, 0, SEEK_SET) == 0) {
        /* An empty file still yields a buffer, so that NULL means unreadable; the loader then
           refuses it as truncated. */
        pb = (BYTE*)malloc(nSize ? (size_t)nSize : 1);
        /* A short read counts as failure, so a partly filled buffer never reaches a decoder. */
        if (pb && fread(pb, 1, (size_t)nSize, pFile) != (size_t)nSize) {
            free(pb);
            pb = NULL;
        }
        *pnSize = (unsigned)nSize;
    }
    fclose(pFile);
    return pb;
}

VqCmpSprite* __cdecl VqCmpLoadSpriteFile(const char* pszPath)
{
    char szError[160];
    unsigned nSize = 0;
    void* pData = pszPath ? ReadWholeFile(pszPath, &nSize) : NULL;
    VqCmpSprite* ptSprite;
    if (!pData) {
        fprintf(stderr, "VqCMP: cannot read sprite file %s\n", pszPath ? pszPath : "(null)");
        return NULL;
    }
    ptSprite = VqCmpLoadSprite(pData, nSize, szError, sizeof szError);
    if (!ptSprite)
        fprintf(stderr, "VqCMP: %s: %s\n", pszPath, szError);
    /* Freed whether or not decoding worked, since the sprite holds its own copy of the data. */
    free(pData);
    return ptSprite;
}

VqCmpTileSet* __cdecl VqCmpLoadTileSetFile(const char* pszPath)
{
    char szError[160];
    unsigned nSize = 0;
    void* pData = pszPath ? ReadWholeFile(pszPath, &nSize) : NULL;
    VqCmpTileSet* ptSet;
    if (!pData) {
        fprintf(stderr, "VqCMP: cannot read tile file %s\n", pszPath ? pszPath : "(null)");
        return NULL;
    }
    ptSet = VqCmpLoadTileSet(pData, nSize, szError, sizeof szError);
    if (!ptSet)
        fprintf(stderr, "VqCMP: %s: %s\n", pszPath, szError);
    /* The set refers to its own tables and images, so the raw file can go in both cases. */
    free(pData);
    return ptSet;
}
