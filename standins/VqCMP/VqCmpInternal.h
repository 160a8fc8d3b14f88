/* The stand-in's decoded records, shared by its decoder and its drawing loops. */
#ifndef VQ_VQCMPINTERNAL_H
#define VQ_VQCMPINTERNAL_H

#include "VqCMP.h"
#include "VqCmpLoad.h"

#define VQCMP_SPRITE_MAGIC 0x50535156u  /* "VQSP" read little-endian */
#define VQCMP_TILES_MAGIC  0x4C545156u  /* "VQTL" */
#define VQCMP_VERSION      1
#define VQCMP_FLAG_PALETTE 1
#define VQCMP_PALETTE_SIZE 768

/* Limits that keep a hostile file's decoding cost bounded. */
#define VQCMP_MAX_CELS       4096
#define VQCMP_MAX_CEL_SIDE   2048
#define VQCMP_MAX_SPRITE_AREA (8 * 1024 * 1024)
#define VQCMP_MAX_TILES      4096

/* One cel; every row was checked at load to cover exactly nWidth pixels within the data. */
typedef struct VqCel {
    int nWidth;
    int nHeight;
    int nOffsetX;
    int nOffsetY;
    const BYTE* const* ppbRows;  /* nHeight rows, top first: runs of (skip, count, pixels) */
} VqCel;

struct VqCmpSprite {
    unsigned uMagic;
    int nCels;
    VqCel* ptCels;
    const BYTE** ppbRows;        /* the rows of all cels */
    BYTE* pbData;                /* the library's copy of the file */
    unsigned nSize;
    int bPalette;
    BYTE abPalette[VQCMP_PALETTE_SIZE];
};

typedef struct VqTile {
    int nFirst;
    int nCount;
} VqTile;

struct VqCmpTileSet {
    unsigned uMagic;
    int nTiles;
    VqTile* ptTiles;
    int nBlocks;
    TileBlock* ptBlocks;
    int nImages;
    BYTE* pbImages;              /* nImages blocks of 32 x 32 indexes */
    int bPalette;
    BYTE abPalette[VQCMP_PALETTE_SIZE];
};

/* The library's part of a TileRecord: its first bytes. */
typedef struct VqTileRef {
    const VqCmpTileSet* ptSet;
    int nTile;
} VqTileRef;

#endif
