/* What our VqCMP stand-in offers beyond the maker's operations: loading sprite and tile
 * files (named exports), binding host records to them, and a few switches for hosts and
 * tests. The formats are described in README.md beside this file. */
#ifndef VQ_VQCMPLOAD_H
#define VQ_VQCMPLOAD_H

#include <windows.h>
#include "VqNoexcept.h"
#include "HostRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VqCmpSprite VqCmpSprite;
typedef struct VqCmpTileSet VqCmpTileSet;

/* Tile blocks are square, this many pixels a side; a block's data is that many rows of that
 * many palette indexes, top-down. */
#define VQCMP_BLOCK_SIZE 32

/* Decodes a sprite file held in memory (the library keeps its own copy). On refusal returns
 * null and, when pszError is given, a one-line reason. */
VqCmpSprite* __cdecl VqCmpLoadSprite(const void* pData, unsigned nSize, char* pszError,
                                     unsigned nErrorSize) VQ_NOEXCEPT;
/* Reads and decodes a file; a refusal is also reported on standard error. */
VqCmpSprite* __cdecl VqCmpLoadSpriteFile(const char* pszPath) VQ_NOEXCEPT;
void __cdecl VqCmpFreeSprite(VqCmpSprite* ptSprite) VQ_NOEXCEPT;
int __cdecl VqCmpSpriteCelCount(const VqCmpSprite* ptSprite) VQ_NOEXCEPT;
/* The 256 red, green, blue triples the sprite was authored with, or null. */
const BYTE* __cdecl VqCmpSpritePalette(const VqCmpSprite* ptSprite) VQ_NOEXCEPT;
/* Replaces every opaque pixel index p by pbMap[p], once per stored pixel. */
void __cdecl VqCmpRemapSprite(VqCmpSprite* ptSprite, const BYTE* pbMap) VQ_NOEXCEPT;
/* Points a CelRef at cel nCel of a sprite; its handle is filled by VqCmpPrepareCel. */
int __cdecl VqCmpBindCel(CelRef* ptCel, const VqCmpSprite* ptSprite, int nCel) VQ_NOEXCEPT;

VqCmpTileSet* __cdecl VqCmpLoadTileSet(const void* pData, unsigned nSize, char* pszError,
                                       unsigned nErrorSize) VQ_NOEXCEPT;
VqCmpTileSet* __cdecl VqCmpLoadTileSetFile(const char* pszPath) VQ_NOEXCEPT;
void __cdecl VqCmpFreeTileSet(VqCmpTileSet* ptSet) VQ_NOEXCEPT;
int __cdecl VqCmpTileCount(const VqCmpTileSet* ptSet) VQ_NOEXCEPT;
const BYTE* __cdecl VqCmpTileSetPalette(const VqCmpTileSet* ptSet) VQ_NOEXCEPT;
void __cdecl VqCmpRemapTileSet(VqCmpTileSet* ptSet, const BYTE* pbMap) VQ_NOEXCEPT;
/* Writes the library's part of a TileRecord (its first 16 bytes) so that VqCmpPrepareTile
 * fills it from tile nTile of the set. */
int __cdecl VqCmpBindTile(TileRecord* ptTile, const VqCmpTileSet* ptSet, int nTile) VQ_NOEXCEPT;

/* Mode tables are applied as 256-byte remap tables of the destination unless the host has
 * declared them 65,536-byte blend tables here (at most eight at a time). */
int __cdecl VqCmpDeclareBlendTable(const BYTE* pbTable) VQ_NOEXCEPT;
void __cdecl VqCmpForgetBlendTables(void) VQ_NOEXCEPT;

/* Selects the per-pixel reference loops instead of the span loops (for comparison). */
void __cdecl VqCmpUsePlainLoops(int bPlain) VQ_NOEXCEPT;

typedef VqCmpSprite* (__cdecl *PFNVQCMPLOADSPRITE)(const void*, unsigned, char*, unsigned);
typedef VqCmpSprite* (__cdecl *PFNVQCMPLOADSPRITEFILE)(const char*);
typedef void (__cdecl *PFNVQCMPFREESPRITE)(VqCmpSprite*);
typedef int (__cdecl *PFNVQCMPSPRITECELCOUNT)(const VqCmpSprite*);
typedef const BYTE* (__cdecl *PFNVQCMPSPRITEPALETTE)(const VqCmpSprite*);
typedef void (__cdecl *PFNVQCMPREMAPSPRITE)(VqCmpSprite*, const BYTE*);
typedef int (__cdecl *PFNVQCMPBINDCEL)(CelRef*, const VqCmpSprite*, int);
typedef VqCmpTileSet* (__cdecl *PFNVQCMPLOADTILESET)(const void*, unsigned, char*, unsigned);
typedef VqCmpTileSet* (__cdecl *PFNVQCMPLOADTILESETFILE)(const char*);
typedef void (__cdecl *PFNVQCMPFREETILESET)(VqCmpTileSet*);
typedef int (__cdecl *PFNVQCMPTILECOUNT)(const VqCmpTileSet*);
typedef const BYTE* (__cdecl *PFNVQCMPTILESETPALETTE)(const VqCmpTileSet*);
typedef void (__cdecl *PFNVQCMPREMAPTILESET)(VqCmpTileSet*, const BYTE*);
typedef int (__cdecl *PFNVQCMPBINDTILE)(TileRecord*, const VqCmpTileSet*, int);
typedef int (__cdecl *PFNVQCMPDECLAREBLENDTABLE)(const BYTE*);
typedef void (__cdecl *PFNVQCMPFORGETBLENDTABLES)(void);
typedef void (__cdecl *PFNVQCMPUSEPLAINLOOPS)(int);

#ifdef __cplusplus
}
#endif

#endif
