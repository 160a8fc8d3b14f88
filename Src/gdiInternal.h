/* State shared between the driver's source files, and the operations each file puts in the
 * table. Every variable is zero or null when the library has been loaded. */
#ifndef VQ_GDIINTERNAL_H
#define VQ_GDIINTERNAL_H

#include "VqGdi.h"

/* gdiCore: lifecycle */
extern HostInfo* gpHostInfo;            /* set by gdiInit, never cleared */
extern HostCallbacks* gpHostCallbacks;  /* set by gdiInit, never cleared */
extern CRITICAL_SECTION* pcsPause;      /* the pause lock: exists from gdiInit to gdiShutdown */
extern volatile int gbPaused;           /* written under pcsPause only, read without it */

/* gdiCore: back buffer and window */
extern HWND ghWnd;                      /* the game window, never cleared */
extern BYTE* gpbOffscreenBuffer;        /* top-left pixel; null while no buffer exists */
extern int gnBufferWidth;               /* also the pitch; stale once the window closed */
extern int gnBufferHeight;
extern HBITMAP ghBitmap;                /* the section whose pixels gpbOffscreenBuffer are */
extern HPALETTE ghPalette;
extern PALETTEENTRY gPaletteEntries[256];  /* the last gdiSetPalette while the window is open */
extern RGBQUAD gRgbQuads[256];          /* the last gdiSetPalette, as the bitmap's colours */
extern HFONT ghFont;
extern int gnSpriteClipLeft;            /* sprite clip span: 0 and the mode's width */
extern int gnSpriteClipRight;

/* gdiSprite: colour tables */
extern ColorTables gtColorTables;       /* the driver's copy of the host's record */
extern const ColorTables* gptColorTables;  /* null until the first gdiSetColorTables */

/* Reports the broken precondition and ends the process with exit code -1. */
void gdiAssertFail(const char* pszExpr, const char* pszFile, int nLine);
#define GDI_ASSERT(cond, expr, file, line) \
    do { if (!(cond)) gdiAssertFail(expr, file, line); } while (0)

/* TableKind */
enum { TABLE_PLAIN = 0, TABLE_REMAP = 1, TABLE_BLEND = 2 };

/* The table of a DrawMode, or null; stores the kind for modes 0 to 7 and TABLE_PLAIN
 * for any other. */
const BYTE* ResolveDrawMode(int nDrawMode, int* pnKind);
/* A sprite draw's light table: none for 255, entry 70 for DrawMode 7. */
const BYTE* ResolveLightTable(int nLight, int nDrawMode);
/* One entry of the record in force, null while there is none. */
const BYTE* ColorTableEntry(int nEntry);

/* gdiCore */
int  __cdecl gdiDrawText(int nX, int nY, const char* pszFormat, va_list args);

/* gdiEngine */
void __cdecl gdiFillRect(RECT* prc, int nColor);
void __cdecl gdiFillSquareAt(const POINT* ppt, int nSize, int nColor);
void __cdecl gdiFillRectMode(int nX1, int nY1, int nX2, int nY2, int nColor, int nDrawMode);
void __cdecl gdiFillRectAlpha(int nX1, int nY1, int nX2, int nY2, int nColor, int nAlpha);
void __cdecl gdiDrawLine(int nX1, int nY1, int nX2, int nY2, int nColor, int nIgnored);
void __cdecl gdiDrawDiamond(const RECT* prc, int nColor);
void __cdecl gdiDrawBox(const RECT* prc, int nColor);

/* gdiSprite */
void __cdecl gdiSetColorTables(const ColorTables* ptTables);
int  __cdecl gdiDrawSprite(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                           int nIgnored, const BYTE* pbRecolor);
int  __cdecl gdiDrawSpriteEx(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                             const BYTE* pbRecolor);
int  __cdecl gdiDrawSpriteRecolored(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                                    int nRecolor);
void __cdecl gdiDrawSpriteRows(CelRef* ptCel, int nX, int nY, int nBottomCut, int nRowCount,
                               int nDrawMode);
void __cdecl gdiDrawSpriteShadow(CelRef* ptCel, int nX, int nY);
void __cdecl gdiDrawSpriteClipped(CelRef* ptCel, int nX, int nY, const ClipRect* ptClipRect,
                                  int nDrawMode);
int  __cdecl gdiDrawAtPosition(int nX, int nY);
int  __cdecl gdiDrawTileLit(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                            int nScreenHalf);
int  __cdecl gdiDrawTileLitEx(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                              int nScreenHalf, int nValue);
int  __cdecl gdiDrawTile(TileRecord* ptTile, int nX, int nY, int nIgnored, int nScreenHalf);
int  __cdecl gdiDrawTileWhole(TileRecord* ptTile, int nValue, int nX, int nY, int nIgnored1,
                              int nIgnored2, int nIgnored3, int nScreenHalf, int nIgnored4);

/* gdiSmack */
void __cdecl gdiMovieOpen(const char* pszName, MovieState* ptMovie, char chKind);
void __cdecl gdiMovieUpdate(MovieState* ptMovie);
void __cdecl gdiMovieClose(MovieState* ptMovie);

extern BYTE* gpbMovieFrame;             /* the open movie's or banner's pixels, else null */
extern BYTE gabMovieRemap[256];         /* picture colour i shows as game colour [i] */
extern int gbMoviePaletteReady;         /* the remap holds the open movie's palette */

/* Rows of pixels and the step from one row to the next. */
typedef struct MovieSurface {
    BYTE* pbPixels;
    int nWidth;
    int nHeight;
    int nPitch;
} MovieSurface;

/* Every pixel of ptDst becomes pabRemap[] of its source pixel; source rows are nSrcPitch
 * apart. No clipping: ptDst lies inside its buffer. */
void gdiRemapRows(const MovieSurface* ptDst, const BYTE* pbSrc, int nSrcPitch,
                  const BYTE* pabRemap);

#endif
