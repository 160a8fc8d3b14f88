/* The driver's table of operations and its four exports, as the host sees them. */
#ifndef VQ_VQGDI_H
#define VQ_VQGDI_H

#include <windows.h>
#include <stdarg.h>
#include "HostRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

/* DisplayMode: 0 is 640 x 480, 3 is 1344 x 700, every other value 800 x 600. */
enum { DISPLAY_640X480 = 0, DISPLAY_800X600 = 1, DISPLAY_1344X700 = 3 };

/* Counts the slots, numbered 0 to 53, at four bytes per function pointer. The size pin below works
   out as 4 * 54 = 216 bytes, so a change to the number of entries needs this count, the pins and
   the initialiser of the table changed together. */
#define DRIVER_SLOTS 54

/* Slot n at 4 * n. Every operation is __cdecl, so a slot may be given arguments it never
 * reads. Colours, sizes, alphas and lights count by their low 8 bits. */
typedef struct DriverFunctions {
    /* Reads no driver state, so the host may ask before gdiInit. */
    int  (__cdecl *gdiAvailable)(void);                                             /* 0 */
    /* Keeps both pointers, not copies of the records, so both must stay valid while the driver is
       in use. It must run before gdiOpenWindow, which reports the new buffer through ptCallbacks. */
    int  (__cdecl *gdiInit)(HostInfo* ptHostInfo, HostCallbacks* ptCallbacks);      /* 1 */
    /* Gives back the pause lock only. The bitmap, palette and font belong to gdiCloseWindow. */
    int  (__cdecl *gdiShutdown)(void);                                              /* 2 */
    /* Makes the back buffer, the palette and the font. The result is 1 in every case; the address
       of the buffer reaches the host through pfnBufferChanged. */
    int  (__cdecl *gdiOpenWindow)(HWND hWnd, int nDisplayMode);                     /* 3 */
    int  (__cdecl *gdiCloseWindow)(void);                                           /* 4 */
    /* Waits for a scene that another thread has open, because a scene holds the same lock. */
    void (__cdecl *gdiSetPause)(int nIgnored1, int nIgnored2, int bPaused);         /* 5 */
    /* Returns 0 while paused and 1 once the scene is open. Only a result of 1 leaves the lock
       held, so only then does the host owe a gdiEndScene. */
    int  (__cdecl *gdiBeginScene)(int bClear, BYTE bIgnored, int nIgnored1,
                                  int nIgnored2);                                   /* 6 */
    int  (__cdecl *gdiEndScene)(void);                                              /* 7 */
    /* Copies the back buffer to the window without taking the pause lock. */
    int  (__cdecl *gdiPresent)(void);                                               /* 8 */
    /* The mode is the second argument. The pixel memory is replaced, so an address the host kept
       from before the call is stale; pfnBufferChanged runs twice, first with null and then with
       the new buffer. */
    int  (__cdecl *gdiChangeDisplayMode)(int nIgnored, int nDisplayMode);           /* 9 */
    /* The caller supplies three bytes for each pixel of the current mode: 640 * 480 * 3 = 921600
       bytes, or 1344 * 700 * 3 = 2822400 for the largest. */
    int  (__cdecl *gdiCaptureScreen)(BYTE* pbRgb);                                  /* 10 */
    /* The inert slots keep the later ones at their offsets. Those that return int give 0. */
    int  (__cdecl *pfnInert11)(void);                                               /* 11 */
    int  (__cdecl *pfnInert12)(void);                                               /* 12 */
    int  (__cdecl *pfnInert13)(void);                                               /* 13 */
    void (__cdecl *pfnInert14)(int, int, int);                                      /* 14 */
    int  (__cdecl *pfnInert15)(void);                                               /* 15 */
    void (__cdecl *gdiMovieOpen)(const char* pszName, MovieState* ptMovie,
                                 char chKind);                                      /* 16 */
    void (__cdecl *gdiMovieUpdate)(MovieState* ptMovie);                            /* 17 */
    void (__cdecl *gdiMovieClose)(MovieState* ptMovie);                             /* 18 */
    int  (__cdecl *pfnInert19)(void);                                               /* 19 */
    /* Stores width first, the reverse of gdiGetBackBuffer's order. */
    void (__cdecl *gdiGetDisplaySize)(int* pnWidth, int* pnHeight);                 /* 20 */
    void (__cdecl *pfnInert21)(void);                                               /* 21 */
    void (__cdecl *pfnInert22)(void);                                               /* 22 */
    int  (__cdecl *pfnInert23)(void);                                               /* 23 */
    void (__cdecl *pfnInert24)(void);                                               /* 24 */
    void (__cdecl *pfnInert25)(int, int, int, int, int);                            /* 25 */
    void (__cdecl *pfnInert26)(int, int, int, int, int, int);                       /* 26 */
    void (__cdecl *pfnInert27)(void);                                               /* 27 */
    /* Reads exactly 256 entries and returns how many the system palette object accepted. */
    int  (__cdecl *gdiSetPalette)(const PALETTEENTRY* pEntries);                    /* 28 */
    void (__cdecl *gdiSetColorTables)(const ColorTables* ptTables);                 /* 29 */
    void (__cdecl *pfnInert30)(int, int, int);                                      /* 30 */
    int  (__cdecl *gdiDrawTileWhole)(TileRecord* ptTile, int nValue, int nX, int nY,
                                     int nIgnored1, int nIgnored2, int nIgnored3,
                                     int nScreenHalf, int nIgnored4);               /* 31 */
    int  (__cdecl *gdiDrawSprite)(CelRef* ptCel, int nX, int nY, int nLight,
                                  int nDrawMode, int nIgnored,
                                  const BYTE* pbRecolor);                           /* 32 */
    int  (__cdecl *gdiDrawSpriteEx)(CelRef* ptCel, int nX, int nY, int nLight,
                                    int nDrawMode, const BYTE* pbRecolor);          /* 33 */
    int  (__cdecl *gdiDrawSpriteRecolored)(CelRef* ptCel, int nX, int nY, int nLight,
                                           int nDrawMode, int nRecolor);            /* 34 */
    void (__cdecl *gdiDrawSpriteRows)(CelRef* ptCel, int nX, int nY, int nBottomCut,
                                      int nRowCount, int nDrawMode);                /* 35 */
    void (__cdecl *gdiDrawSpriteShadow)(CelRef* ptCel, int nX, int nY);             /* 36 */
    void (__cdecl *pfnInert37)(int, int, int, int);                                 /* 37 */
    void (__cdecl *gdiDrawSpriteClipped)(CelRef* ptCel, int nX, int nY,
                                         const ClipRect* ptClipRect,
                                         int nDrawMode);                            /* 38 */
    int  (__cdecl *gdiDrawTileLit)(TileRecord* ptTile, int nX, int nY,
                                   const LightRow* ptLights, int nScreenHalf);      /* 39 */
    int  (__cdecl *gdiDrawTileLitEx)(TileRecord* ptTile, int nX, int nY,
                                     const LightRow* ptLights, int nScreenHalf,
                                     int nValue);                                   /* 40 */
    int  (__cdecl *gdiDrawTile)(TileRecord* ptTile, int nX, int nY, int nIgnored,
                                int nScreenHalf);                                   /* 41 */
    void (__cdecl *gdiDrawDiamond)(const RECT* prc, int nColor);                    /* 42 */
    void (__cdecl *gdiDrawBox)(const RECT* prc, int nColor);                        /* 43 */
    void (__cdecl *gdiFillRect)(RECT* prc, int nColor);                             /* 44 */
    void (__cdecl *gdiFillSquareAt)(const POINT* ppt, int nSize, int nColor);       /* 45 */
    void (__cdecl *gdiFillRectMode)(int nX1, int nY1, int nX2, int nY2, int nColor,
                                    int nDrawMode);                                 /* 46 */
    void (__cdecl *gdiFillRectAlpha)(int nX1, int nY1, int nX2, int nY2, int nColor,
                                     int nAlpha);                                   /* 47 */
    void (__cdecl *gdiDrawLine)(int nX1, int nY1, int nX2, int nY2, int nColor,
                                int nIgnored);                                      /* 48 */
    /* A nonzero argument leaves the bottom 47 rows as they are; zero clears the whole frame. */
    void (__cdecl *gdiClearScreen)(int bKeepBottom);                                /* 49 */
    /* Takes a started va_list, not loose arguments, so a variadic caller must run va_start first
       and va_end after. */
    int  (__cdecl *gdiDrawText)(int nX, int nY, const char* pszFormat,
                                va_list args);                                      /* 50 */
    void (__cdecl *pfnInert51)(int, int, int, int);                                 /* 51 */
    int  (__cdecl *gdiDrawAtPosition)(int nX, int nY);                              /* 52 */
    void (__cdecl *pfnInert53)(void);                                               /* 53 */
} DriverFunctions;
/* Each pinned offset is four times the slot number, here 4 * 10 = 40. An entry added, dropped or
   widened earlier in the table shifts those after it, and the host would then call the wrong
   operation. */
VQ_PIN_OFFSET(DriverFunctions, gdiCaptureScreen, 40);
VQ_PIN_OFFSET(DriverFunctions, gdiMovieOpen, 64);
VQ_PIN_OFFSET(DriverFunctions, gdiSetPalette, 112);
VQ_PIN_OFFSET(DriverFunctions, gdiDrawTileWhole, 124);
VQ_PIN_OFFSET(DriverFunctions, gdiDrawDiamond, 168);
VQ_PIN_OFFSET(DriverFunctions, gdiDrawText, 200);
VQ_PIN_OFFSET(DriverFunctions, gdiDrawAtPosition, 208);
/* Ties the whole table to DRIVER_SLOTS, which also covers slot 53, after the last pinned offset. */
VQ_PIN_SIZE(DriverFunctions, 4 * DRIVER_SLOTS);

/* No exception ever leaves the driver. */
#ifdef __cplusplus
#define VQ_NOTHROW noexcept
#else
#define VQ_NOTHROW
#endif

/* Exports, by ordinal on Windows and by name natively. */
DriverFunctions* __cdecl gdiGetDriverFunctions(void) VQ_NOTHROW;                      /* 10000 */
/* Hands out the driver's own palette handle and the address of its live colour array, not copies.
   The caller must not delete or free either, and sees later gdiSetPalette changes through the
   array. */
void __cdecl gdiGetPalette(HPALETTE* phPal, RGBQUAD** pptPal) VQ_NOTHROW;              /* 10001 */
/* Height comes before width; both are int pointers, so the compiler does not catch a swap. The
   address is null while no window is open and goes stale when the mode changes. */
void __cdecl gdiGetBackBuffer(BYTE** ppbBuffer, int* pnHeight, int* pnWidth) VQ_NOTHROW; /* 10002 */
/* Returns the pointer last given to gdiInit, or null before that. */
HostCallbacks* __cdecl gdiGetHostCallbacks(void) VQ_NOTHROW;                           /* 10003 */

/* These types serve a host that looks the exports up at run time. They must follow the
   declarations above by hand, calling convention included, because a looked-up address is cast
   without any check. */
typedef DriverFunctions* (__cdecl *PFNGETDRIVERFUNCTIONS)(void);
typedef void (__cdecl *PFNGETPALETTE)(HPALETTE* phPal, RGBQUAD** pptPal);
typedef void (__cdecl *PFNGETBACKBUFFER)(BYTE** ppbBuffer, int* pnHeight, int* pnWidth);
typedef HostCallbacks* (__cdecl *PFNGETHOSTCALLBACKS)(void);

#ifdef __cplusplus
}
#endif

#endif
