/* State shared between the driver's source files, and the operations each file puts in the
 * table. Every variable is zero or null when the library has been loaded. */
#ifndef VQ_GDIINTERNAL_H
#define VQ_GDIINTERNAL_H

#include <stddef.h>
#include <span>
#include "VqGdi.h"

/* gdiCore: lifecycle */
extern HostInfo* gpHostInfo;            /* set by gdiInit, never cleared */
extern HostCallbacks* gpHostCallbacks;  /* set by gdiInit, never cleared */
extern CRITICAL_SECTION* pcsPause;      /* the pause lock: exists from gdiInit to gdiShutdown */
/* gbPaused, written under pcsPause only and read without it, is gdiCore's alone; others
 * read it through IsPaused. */
bool IsPaused() noexcept;

/* gdiCore: back buffer and window */
extern HWND ghWnd;                      /* the game window, never cleared */
extern BYTE* gpbOffscreenBuffer;        /* top-left pixel; null while no buffer exists */
extern int gnBufferWidth;               /* also the pitch; stale once the window closed */
extern int gnBufferHeight;
extern HBITMAP ghBitmap;                /* the section whose pixels gpbOffscreenBuffer are */
extern HPALETTE ghPalette;              /* null while no window is open */
extern PALETTEENTRY gPaletteEntries[256];  /* the last gdiSetPalette while the window is open */
extern RGBQUAD gRgbQuads[256];          /* the last gdiSetPalette, as the bitmap's colours */
extern HFONT ghFont;
extern int gnSpriteClipLeft;            /* sprite clip span: 0 and the mode's width */
extern int gnSpriteClipRight;

/* gdiSprite: colour tables */
extern ColorTables gtColorTables;       /* the driver's copy of the host's record */
extern const ColorTables* gptColorTables;  /* null until the first gdiSetColorTables */

/* An 8-bit surface: rows of nWidth pixels, nPitch bytes apart, from pbFirst. */
struct Surface8 {
    BYTE* pbFirst;
    int nWidth;
    int nHeight;
    int nPitch;

    BYTE* Row(int y) const noexcept { return pbFirst + (ptrdiff_t)y * nPitch; }
    /* The w x h part from (x, y); the caller has clipped it to the surface. */
    Surface8 Part(int x, int y, int w, int h) const noexcept { return {Row(y) + x, w, h, nPitch}; }
};

/* The back buffer as it stands; pbFirst is null while there is none. */
inline Surface8 BackBuffer() noexcept
{
    return {gpbOffscreenBuffer, gnBufferWidth, gnBufferHeight, gnBufferWidth};
}

/* Reports the broken precondition and ends the process with exit code -1. */
[[noreturn]] void gdiAssertFail(const char* pszExpr, const char* pszFile, int nLine) noexcept;
inline void gdiAssert(bool bHolds, const char* pszExpr, const char* pszFile, int nLine) noexcept
{
    if (!bHolds) [[unlikely]]
        gdiAssertFail(pszExpr, pszFile, nLine);
}

/* How a draw mode's table is used. */
enum class TableKind { Plain, Remap, Blend };

/* The table of a DrawMode, or null; stores the kind for modes 0 to 7 and TableKind::Plain
 * for any other. */
const BYTE* ResolveDrawMode(int nDrawMode, TableKind* pnKind) noexcept;
/* A sprite draw's light table: none for 255, entry 70 for DrawMode 7. */
const BYTE* ResolveLightTable(int nLight, int nDrawMode) noexcept;
/* One entry of the record in force, null while there is none. */
const BYTE* ColorTableEntry(int nEntry) noexcept;

extern "C" {

/* gdiCore */
int  __cdecl gdiDrawText(int nX, int nY, const char* pszFormat, va_list args) noexcept;

/* gdiEngine */
void __cdecl gdiFillRect(RECT* prc, int nColor) noexcept;
void __cdecl gdiFillSquareAt(const POINT* ppt, int nSize, int nColor) noexcept;
void __cdecl gdiFillRectMode(int nX1, int nY1, int nX2, int nY2, int nColor,
                             int nDrawMode) noexcept;
void __cdecl gdiFillRectAlpha(int nX1, int nY1, int nX2, int nY2, int nColor,
                              int nAlpha) noexcept;
void __cdecl gdiDrawLine(int nX1, int nY1, int nX2, int nY2, int nColor, int nIgnored) noexcept;
void __cdecl gdiDrawDiamond(const RECT* prc, int nColor) noexcept;
void __cdecl gdiDrawBox(const RECT* prc, int nColor) noexcept;

/* gdiSprite */
void __cdecl gdiSetColorTables(const ColorTables* ptTables) noexcept;
int  __cdecl gdiDrawSprite(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                           int nIgnored, const BYTE* pbRecolor) noexcept;
int  __cdecl gdiDrawSpriteEx(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                             const BYTE* pbRecolor) noexcept;
int  __cdecl gdiDrawSpriteRecolored(CelRef* ptCel, int nX, int nY, int nLight, int nDrawMode,
                                    int nRecolor) noexcept;
void __cdecl gdiDrawSpriteRows(CelRef* ptCel, int nX, int nY, int nBottomCut, int nRowCount,
                               int nDrawMode) noexcept;
void __cdecl gdiDrawSpriteShadow(CelRef* ptCel, int nX, int nY) noexcept;
void __cdecl gdiDrawSpriteClipped(CelRef* ptCel, int nX, int nY, const ClipRect* ptClipRect,
                                  int nDrawMode) noexcept;
int  __cdecl gdiDrawAtPosition(int nX, int nY) noexcept;
int  __cdecl gdiDrawTileLit(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                            int nScreenHalf) noexcept;
int  __cdecl gdiDrawTileLitEx(TileRecord* ptTile, int nX, int nY, const LightRow* ptLights,
                              int nScreenHalf, int nValue) noexcept;
int  __cdecl gdiDrawTile(TileRecord* ptTile, int nX, int nY, int nIgnored,
                         int nScreenHalf) noexcept;
int  __cdecl gdiDrawTileWhole(TileRecord* ptTile, int nValue, int nX, int nY, int nIgnored1,
                              int nIgnored2, int nIgnored3, int nScreenHalf,
                              int nIgnored4) noexcept;

/* gdiSmack */
void __cdecl gdiMovieOpen(const char* pszName, MovieState* ptMovie, char chKind) noexcept;
void __cdecl gdiMovieUpdate(MovieState* ptMovie) noexcept;
void __cdecl gdiMovieClose(MovieState* ptMovie) noexcept;

}

extern BYTE* gpbMovieFrame;             /* the open movie's or banner's pixels, else null */
extern BYTE gabMovieRemap[256];         /* picture colour i shows as game colour [i] */
extern int gbMoviePaletteReady;         /* the remap holds the open movie's palette */

/* Every pixel of tDst becomes pabRemap[] of its source pixel; source rows are nSrcPitch
 * apart. No clipping: tDst lies inside its buffer. */
void gdiRemapRows(Surface8 tDst, const BYTE* pbSrc, int nSrcPitch, const BYTE* pabRemap) noexcept;

/* gdiCore: the capture's kernels, internal to the driver and its unit tests, which run every
 * kernel the processor can run. Each writes nPixels pixels of pbIndex as three bytes each to pbRgb: red, green and blue of the
 * pixel's record in aQuads. */
using CaptureFn = void (*)(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels,
                           const RGBQUAD* aQuads) noexcept;

struct CaptureKernel {
    const char* pszName;
    bool (*pfnRuns)() noexcept;  /* whether this processor has the instructions it needs */
    CaptureFn pfnCapture;
};

/* Every kernel, the plain one first, the widest last. */
std::span<const CaptureKernel> gdiCaptureKernels() noexcept;

/* The widest kernel this processor runs, chosen at the first call and kept. */
void gdiCaptureRun(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels,
                   const RGBQUAD* aQuads) noexcept;
/* The name of the kernel gdiCaptureRun uses. */
const char* gdiCaptureKernelName() noexcept;

/* gdiEngine: the row kernels under the fills, the clear and the movie copy, one set per
 * instruction level, the widest this processor runs chosen on first use. */
/* Every pixel of tDst becomes pbTable[] of the source pixel at the same place; source rows
 * are nSrcPitch apart. The source is tDst itself or lies wholly apart from it. */
using RemapKernel = void (*)(const Surface8& tDst, const BYTE* pbSrc, int nSrcPitch,
                             const BYTE* pbTable) noexcept;
/* Every pixel of tDst becomes bColor. */
using FillKernel = void (*)(const Surface8& tDst, BYTE bColor) noexcept;

struct KernelSet {
    const char* pszName;
    bool (*pfnRuns)() noexcept;   /* this processor and system can run the set */
    RemapKernel pfnRemap;
    FillKernel pfnFill;
};

/* All sets built in, the plain one first, each later one wider than the one before. */
std::span<const KernelSet> gdiKernelSets() noexcept;
/* The set in use: the widest that runs here, unless gdiUseKernels chose another. */
const KernelSet& gdiKernels() noexcept;
/* Makes the driver use *ptSet (which must run here), or choose again for null; for the
 * tests and benchmarks, which measure and check every set. */
void gdiUseKernels(const KernelSet* ptSet) noexcept;

#endif
