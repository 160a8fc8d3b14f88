// The stand-in's decoded records, shared by its decoders, its record operations and its
// drawing loops.
#ifndef VQ_VQCMPINTERNAL_H
#define VQ_VQCMPINTERNAL_H

#include "VqCMP.h"
#include "VqCmpLoad.h"

inline constexpr unsigned VQCMP_SPRITE_MAGIC = 0x50535156u;  // "VQSP" read little-endian
inline constexpr unsigned VQCMP_TILES_MAGIC = 0x4C545156u;   // "VQTL"
inline constexpr unsigned VQCMP_VERSION = 1;
inline constexpr unsigned VQCMP_FLAG_PALETTE = 1;
inline constexpr unsigned VQCMP_PALETTE_SIZE = 768;
inline constexpr unsigned VQCMP_IMAGE_SIZE = VQCMP_BLOCK_SIZE * VQCMP_BLOCK_SIZE;

// Limits that keep a hostile file's decoding cost bounded.
inline constexpr int VQCMP_MAX_CELS = 4096;
inline constexpr int VQCMP_MAX_CEL_SIDE = 2048;
inline constexpr unsigned VQCMP_MAX_SPRITE_AREA = 8 * 1024 * 1024;
inline constexpr int VQCMP_MAX_TILES = 4096;

// One cel; every row was checked at load to cover exactly nWidth pixels within the data.
struct VqCel {
    int nWidth;
    int nHeight;
    int nOffsetX;
    int nOffsetY;
    const BYTE* const* ppbRows;  // nHeight rows, top first: runs of (skip, count, pixels)
};

struct VqCmpSprite {
    unsigned uMagic;             // VQCMP_SPRITE_MAGIC while loaded
    int nCels;
    VqCel* ptCels;
    const BYTE** ppbRows;        // the rows of all cels
    BYTE* pbData;                // the library's copy of the file
    unsigned nSize;
    int bPalette;
    BYTE abPalette[VQCMP_PALETTE_SIZE];
};

struct VqTile {
    int nFirst;
    int nCount;
};

struct VqCmpTileSet {
    unsigned uMagic;             // VQCMP_TILES_MAGIC while loaded
    int nTiles;
    VqTile* ptTiles;
    int nBlocks;
    TileBlock* ptBlocks;
    int nImages;
    BYTE* pbImages;              // nImages blocks of 32 x 32 indexes
    int bPalette;
    BYTE abPalette[VQCMP_PALETTE_SIZE];
};

// The library's part of a TileRecord: its first bytes.
struct VqTileRef {
    const VqCmpTileSet* ptSet;
    int nTile;
};
static_assert(sizeof(VqTileRef) <= 16, "the library owns the first 16 bytes of a TileRecord");

inline bool IsLoaded(const VqCmpSprite* ptSprite)
{
    return ptSprite && ptSprite->uMagic == VQCMP_SPRITE_MAGIC;
}

inline bool IsLoaded(const VqCmpTileSet* ptSet)
{
    return ptSet && ptSet->uMagic == VQCMP_TILES_MAGIC;
}

#endif
