/* Records shared between the host, the driver and the sprite library.
 * Byte offsets in the comments are those of the 32-bit host; the native build
 * keeps the field order with its own pointer width. */
#ifndef VQ_HOSTRECORDS_H
#define VQ_HOSTRECORDS_H

#include <windows.h>
#include <stddef.h>
#include <assert.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pins a byte offset on the 32-bit target only; the native build has wider pointers. */
#define VQ_PIN_OFFSET(type, field, offset) \
    static_assert(sizeof(void*) != 4 || offsetof(type, field) == (offset), #type "." #field)
#define VQ_PIN_SIZE(type, size) \
    static_assert(sizeof(void*) != 4 || sizeof(type) == (size), "sizeof " #type)

/* The host's description of itself; the driver reads bBlendEffects only. */
typedef struct HostInfo {
    int anHost[5];      /* the host's own */
    int bBlendEffects;  /* nonzero: translucent shadows and blended tile blocks */
} HostInfo;
VQ_PIN_OFFSET(HostInfo, bBlendEffects, 20);

typedef void (__cdecl *PFNBUFFERCHANGED)(BYTE* pbBuffer, int nWidth, int nHeight, int nZero);
typedef void (__cdecl *PFNDRAWBLOCK)(void* pData, int nX, int nY);
typedef int  (__cdecl *PFNDRAWTILEWHOLE)(void* pTile, int nX, int nY, int nValue);
typedef void (__cdecl *PFNDRAWBLOCKLIT)(void* pData, int nX, int nY, DWORD* pdwCornerLights);
typedef void (__cdecl *PFNDRAWBLOCKEX)(void* pData, int nX, int nY, int nLevel);
typedef void (__cdecl *PFNDRAWBLOCKLITEX)(void* pData, int nX, int nY, DWORD* pdwCornerLights,
                                          int nValue);

/* The host's routines, entry n at 4 * n. */
typedef struct HostCallbacks {
    PFNBUFFERCHANGED  pfnBufferChanged;   /* back buffer came (address, size) or went (null) */
    PFNDRAWBLOCK      pfnDrawBlock;
    void*             pfnReserved2;       /* never called by the driver */
    PFNDRAWTILEWHOLE  pfnDrawTileWhole;
    PFNDRAWBLOCKLIT   pfnDrawBlockLit;
    PFNDRAWBLOCKEX    pfnDrawBlockEx;
    PFNDRAWBLOCKLITEX pfnDrawBlockLitEx;
} HostCallbacks;
VQ_PIN_OFFSET(HostCallbacks, pfnBufferChanged, 0);
VQ_PIN_OFFSET(HostCallbacks, pfnDrawBlock, 4);
VQ_PIN_OFFSET(HostCallbacks, pfnDrawTileWhole, 12);
VQ_PIN_OFFSET(HostCallbacks, pfnDrawBlockLit, 16);
VQ_PIN_OFFSET(HostCallbacks, pfnDrawBlockEx, 20);
VQ_PIN_OFFSET(HostCallbacks, pfnDrawBlockLitEx, 24);

/* Addresses of the host's lookup tables, entry i at 4 * i. */
enum {
    CT_BLEND_MODE2   = 0,   /* also the shadow table */
    CT_BLEND_MODE1   = 1,
    CT_BLEND_MODE0   = 2,
    CT_LIGHT_FIRST   = 3,   /* 32 light tables: 3 + (light >> 3) */
    CT_LIGHT_LAST    = 34,
    CT_RECOLOR_BASE  = 52,  /* recolour index r selects 52 + r */
    CT_REMAP_MODE3   = 65,
    CT_REMAP_MODE4   = 66,
    CT_REMAP_MODE6   = 67,
    CT_LIGHT_MODE7   = 70,
    CT_ENTRIES       = 72
};
#define BLEND_TABLE_SIZE 65536
#define REMAP_TABLE_SIZE 256

typedef struct ColorTables {
    const BYTE* apbTables[CT_ENTRIES];
} ColorTables;
VQ_PIN_SIZE(ColorTables, 288);

/* Names one cel for the sprite library; the driver reads hCel only. */
typedef struct CelRef {
    void*       hCel;     /* the cel handle, once VqCmpPrepareCel returned nonzero */
    const void* pSprite;  /* the sprite library's loaded sprite */
    int         nCel;     /* which cel of it */
} CelRef;
VQ_PIN_OFFSET(CelRef, hCel, 0);

/* Clip rectangle of the clipped sprite draw: the horizontal pair comes first. */
typedef struct ClipRect {
    int left;
    int right;
    int top;
    int bottom;
} ClipRect;
VQ_PIN_OFFSET(ClipRect, right, 4);
VQ_PIN_OFFSET(ClipRect, top, 8);
VQ_PIN_OFFSET(ClipRect, bottom, 12);

typedef struct TileBlock {
    short nOffsetX;       /* relative to the tile's x */
    short nOffsetY;       /* relative to the tile's y */
    BYTE  abLibrary[12];  /* the sprite library's */
    void* pData;          /* handed to the host unchanged */
} TileBlock;
VQ_PIN_OFFSET(TileBlock, nOffsetY, 2);
VQ_PIN_OFFSET(TileBlock, pData, 16);
VQ_PIN_SIZE(TileBlock, 20);

typedef struct TileRecord {
    BYTE       abLibrary[80];  /* the host's and the sprite library's */
    int        nBlocks;        /* 0 or less: none */
    TileBlock* pBlocks;
} TileRecord;
VQ_PIN_OFFSET(TileRecord, nBlocks, 80);
VQ_PIN_OFFSET(TileRecord, pBlocks, 84);

/* One 32-pixel column of a tile; only the first byte is the light. */
typedef struct LightRow {
    BYTE bLight;
    BYTE abHost[3];
} LightRow;
VQ_PIN_SIZE(LightRow, 4);

/* Lights of one block's corners: column c, c + 1, c + 1, c. */
typedef struct CornerLights {
    DWORD adwLight[4];
} CornerLights;
VQ_PIN_SIZE(CornerLights, 16);

/* Which part of the back buffer tiles are culled to; other values act as the whole width. */
enum { SCREEN_WHOLE = 0, SCREEN_LEFT = 1, SCREEN_RIGHT = 2 };

typedef struct MovieState {
    void* pSmack;     /* the open movie, null otherwise */
    char  chKind;     /* 's' movie, 'p' banner picture, 0 nothing */
    BYTE  abHost[3];
    int   nLeft;      /* back-buffer column of the picture's left edge */
    int   nBottom;    /* back-buffer row just below the picture */
} MovieState;
VQ_PIN_OFFSET(MovieState, chKind, 4);
VQ_PIN_OFFSET(MovieState, nLeft, 8);
VQ_PIN_OFFSET(MovieState, nBottom, 12);

#ifdef __cplusplus
}
#endif

#endif
