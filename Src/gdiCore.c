/* Driver core: exports, the table, start-up and shut-down, the pause lock, the back buffer,
 * display modes, palette, presentation, capture, clearing and text. */
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include "gdiInternal.h"
#include "Tuk.h"

/* Names the place in the asserts and in the TukAlloc and TukFree calls. The numbers passed with it
   are written out, so they stay the same when code moves. */
static const char gszCore[] = "gdiCore";

/* Both records belong to the host; the driver only borrows them and frees neither. */
HostInfo* gpHostInfo;
HostCallbacks* gpHostCallbacks;
/* Non-null only between gdiInit and gdiShutdown, which is what the asserts on it test. */
CRITICAL_SECTION* pcsPause;
/* Written under pcsPause but read without it in gdiBeginScene; volatile makes the compiler load it
   anew each time. */
volatile int gbPaused;

/* The host's window, used as the target of gdiPresent and not destroyed here. */
HWND ghWnd;
/* Points at the pixels inside ghBitmap, one palette index per byte, with pixel (x, y) at y *
   gnBufferWidth + x. The memory goes with the bitmap, so it is set to null when the bitmap is
   deleted and is not freed by itself. */
BYTE* gpbOffscreenBuffer;
/* Also serves as the row pitch. Bitmap rows are padded to four bytes, and 640, 800 and 1344 are
   all multiples of four; a width that is not would break the single-run clear and capture. */
int gnBufferWidth;
int gnBufferHeight;
HBITMAP ghBitmap;
HPALETTE ghPalette;
/* The last entries given to gdiSetPalette, flags included; gdiOpenWindow zeroes them. */
PALETTEENTRY gPaletteEntries[256];
/* The same colours in the layout a bitmap's colour table takes. gdiPresent and gdiCaptureScreen
   both read this copy. */
RGBQUAD gRgbQuads[256];
HFONT ghFont;
int gnSpriteClipLeft;
int gnSpriteClipRight;

/* Rows at the bottom of the frame that a scene's clear leaves to the host's panel. */
#define KEEP_BOTTOM_ROWS 47

/* Does not return: even if TukAssertFail comes back, exit ends the process. */
void gdiAssertFail(const char* pszExpr, const char* pszFile, int nLine)
{
    TukAssertFail(pszExpr, pszFile, nLine);
    exit(-1);
}

/* Loading needs no work: everything starts in gdiInit. */
BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved)
{
    (void)hInstance;
    (void)dwReason;
    (void)pReserved;
    /* FALSE during process attach would make the load fail. */
    return TRUE;
}

/* ---- lifecycle and the pause lock ---- */

static int __cdecl gdiAvailable(void)
{
    return 1;
}

static int __cdecl gdiInit(HostInfo* ptHostInfo, HostCallbacks* ptCallbacks)
{
    gpHostInfo = ptHostInfo;
    gpHostCallbacks = ptCallbacks;
    pcsPause = TukAlloc(sizeof(CRITICAL_SECTION), gszCore, 85, 0);
    /* The lock must be ready before the first gdiSetPause or gdiBeginScene, both of which enter
       it. */
    InitializeCriticalSection(pcsPause);
    return 1;
}

static int __cdecl gdiShutdown(void)
{
    /* Covers a second shut-down, or one without gdiInit. */
    if (!pcsPause)
        return 1;
    /* The section must be deleted while its memory is still ours, so this comes before TukFree. */
    DeleteCriticalSection(pcsPause);
    TukFree(pcsPause, gszCore, 99, 0);
    pcsPause = NULL;
    return 1;
}

static void __cdecl gdiSetPause(int nIgnored1, int nIgnored2, int bPaused)
{
    (void)nIgnored1;
    (void)nIgnored2;
    GDI_ASSERT(pcsPause, "pcsPause", gszCore, 253);
    /* A scene holds this lock from gdiBeginScene to gdiEndScene, so the flag does not change in
       the middle of another thread's scene. The owning thread can enter again without blocking. */
    EnterCriticalSection(pcsPause);
    gbPaused = bPaused;
    LeaveCriticalSection(pcsPause);
}

static void __cdecl gdiClearScreen(int bKeepBottom);

static int __cdecl gdiBeginScene(int bClear, BYTE bIgnored, int nIgnored1, int nIgnored2)
{
    (void)bIgnored;
    (void)nIgnored1;
    (void)nIgnored2;
    /* Tested before the lock is taken, so a paused call returns at once and holds nothing. */
    if (gbPaused)
        return 0;
    GDI_ASSERT(pcsPause, "pcsPause", gszCore, 273);
    /* Left held on return; gdiEndScene releases it. A critical section must be left by the thread
       that entered it, so both calls belong on one thread. */
    EnterCriticalSection(pcsPause);
    if (bClear)
        gdiClearScreen(1);
    return 1;
}

static int __cdecl gdiEndScene(void)
{
    GDI_ASSERT(pcsPause, "pcsPause", gszCore, 289);
    LeaveCriticalSection(pcsPause);
    return 1;
}

/* ---- back buffer and display modes ---- */

static void SetSpriteClipForMode(int nDisplayMode)
{
    gnSpriteClipLeft = 0;
    /* Any value other than the two named modes gives 800; mode 7, for example, does.
       gdiCreateOffscreenBuffer makes the same choice, and the two must change together. */
    gnSpriteClipRight = nDisplayMode == DISPLAY_640X480    ? 640
                      : nDisplayMode == DISPLAY_1344X700   ? 1344
                      : 800;
}

static int gdiCreateOffscreenBuffer(int nDisplayMode)
{
    /* BITMAPINFO itself declares a single colour, while an 8-bit bitmap has a table of 256, so the
       full record is laid out here. */
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[256];
    } bmi;
    HDC hdcScreen;

    /* The old buffer must be given up first: gdiCloseWindow and gdiChangeDisplayMode set the
       pointer to null, and a second open without a close stops here. */
    GDI_ASSERT(gpbOffscreenBuffer == NULL, "gpbOffscreenBuffer == NULL", gszCore, 121);
    if (nDisplayMode == DISPLAY_640X480) {
        gnBufferWidth = 640;
        gnBufferHeight = 480;
        TukLog("Opening GDI window at 640x480...");
    } else if (nDisplayMode == DISPLAY_1344X700) {
        gnBufferWidth = 1344;
        gnBufferHeight = 700;
        TukLog("Opening GDI window at Halvar's resolution...");
    } else {
        gnBufferWidth = 800;
        gnBufferHeight = 600;
        TukLog("Opening GDI window at 800x600...");
    }

    /* Leaves the colour table black until gdiPresent fills it, and biClrUsed at 0, which means all
       256 entries for 8 bits. */
    memset(&bmi, 0, sizeof bmi);
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = gnBufferWidth;
    bmi.bmiHeader.biHeight = -gnBufferHeight;  /* rows are top-down */
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 8;
    bmi.bmiHeader.biCompression = BI_RGB;

    hdcScreen = GetDC(NULL);
    /* With no section handle given, the system allocates the pixels and stores their address in
       gpbOffscreenBuffer. */
    ghBitmap = CreateDIBSection(hdcScreen, (const BITMAPINFO*)&bmi, DIB_RGB_COLORS,
                                (void**)&gpbOffscreenBuffer, NULL, 0);
    ReleaseDC(NULL, hdcScreen);

    gpHostCallbacks->pfnBufferChanged(gpbOffscreenBuffer, gnBufferWidth, gnBufferHeight, 0);
    return gpbOffscreenBuffer != NULL;
}

static void gdiCreateTextFont(void)
{
    ghFont = CreateFontA(10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                         FIXED_PITCH, "Courier");
}

static void gdiDeleteTextFont(void)
{
    DeleteObject(ghFont);
}

static int __cdecl gdiOpenWindow(HWND hWnd, int nDisplayMode)
{
    struct {
        WORD palVersion;
        WORD palNumEntries;
        PALETTEENTRY palPalEntry[256];
    } lp;

    ghWnd = hWnd;
    gdiCreateOffscreenBuffer(nDisplayMode);
    memset(gPaletteEntries, 0, sizeof gPaletteEntries);
    memset(&lp, 0, sizeof lp);
    /* The version number Windows requires in a LOGPALETTE. */
    lp.palVersion = 0x300;
    lp.palNumEntries = 256;
    /* All entries start black. The object must exist before gdiSetPalette, which changes its
       entries in place. */
    ghPalette = CreatePalette((const LOGPALETTE*)&lp);
    gdiCreateTextFont();
    SetSpriteClipForMode(nDisplayMode);
    return 1;
}

static int __cdecl gdiCloseWindow(void)
{
    gdiDeleteTextFont();
    DeleteObject(ghBitmap);
    DeleteObject(ghPalette);
    gpbOffscreenBuffer = NULL;
    /* A null address and zero size tell the host to drop its pointer. gnBufferWidth and
       gnBufferHeight keep their last values, so the pointer, not the size, shows whether a buffer
       exists. */
    gpHostCallbacks->pfnBufferChanged(NULL, 0, 0, 0);
    return 1;
}

static int __cdecl gdiChangeDisplayMode(int nIgnored, int nDisplayMode)
{
    (void)nIgnored;
    /* Only the bitmap depends on the size, so the palette and font live on through a mode change. */
    DeleteObject(ghBitmap);
    gpbOffscreenBuffer = NULL;
    gpHostCallbacks->pfnBufferChanged(NULL, 0, 0, 0);
    gdiCreateOffscreenBuffer(nDisplayMode);
    SetSpriteClipForMode(nDisplayMode);
    return 1;
}

static void __cdecl gdiGetDisplaySize(int* pnWidth, int* pnHeight)
{
    *pnWidth = gnBufferWidth;
    *pnHeight = gnBufferHeight;
}

/* ---- palette, presentation, capture, clearing ---- */

static int __cdecl gdiSetPalette(const PALETTEENTRY* pEntries)
{
    UINT uSet;
    int i;
    for (i = 0; i < 256; i++) {
        /* Copied field by field because the layouts differ: PALETTEENTRY starts with red, RGBQUAD
           with blue. */
        gRgbQuads[i].rgbRed = pEntries[i].peRed;
        gRgbQuads[i].rgbGreen = pEntries[i].peGreen;
        gRgbQuads[i].rgbBlue = pEntries[i].peBlue;
    }
    uSet = SetPaletteEntries(ghPalette, 0, 256, pEntries);
    memcpy(gPaletteEntries, pEntries, sizeof gPaletteEntries);
    return (int)uSet;
}

static int __cdecl gdiPresent(void)
{
    HDC hdcWindow = GetDC(ghWnd);
    HDC hdcMem = CreateCompatibleDC(hdcWindow);
    SelectObject(hdcMem, ghBitmap);
    /* Sets the table of the bitmap selected in the DC, so it must follow SelectObject. This is
       where a new palette reaches the picture: after gdiSetPalette the window changes at the next
       present. */
    SetDIBColorTable(hdcMem, 0, 256, gRgbQuads);
    SelectPalette(hdcWindow, ghPalette, FALSE);
    /* Maps the palette just selected to the device, so it must follow SelectPalette and precede
       the copy. */
    RealizePalette(hdcWindow);
    BitBlt(hdcWindow, 0, 0, gnBufferWidth, gnBufferHeight, hdcMem, 0, 0, SRCCOPY);
    /* GDI may batch its calls; flushing completes the copy before the host writes to the pixels
       again. */
    GdiFlush();
    DeleteDC(hdcMem);
    ReleaseDC(ghWnd, hdcWindow);
    return 1;
}

/* The colours are the last gdiSetPalette's, not the bitmap's colour table. */
static int __cdecl gdiCaptureScreen(BYTE* pbRgb)
{
    const BYTE* pbSrc = gpbOffscreenBuffer;
    size_t i, n;
    /* Without a buffer the call still returns 1 and leaves pbRgb untouched. */
    if (gnBufferHeight <= 0 || gnBufferWidth <= 0 || !pbSrc)
        return 1;
    n = (size_t)gnBufferWidth * (size_t)gnBufferHeight;
    for (i = 0; i < n; i++) {
        /* A byte index cannot pass the end of the 256 entries, so no range check is needed. */
        const RGBQUAD* pq = &gRgbQuads[pbSrc[i]];
        pbRgb[0] = pq->rgbRed;
        pbRgb[1] = pq->rgbGreen;
        pbRgb[2] = pq->rgbBlue;
        pbRgb += 3;
    }
    return 1;
}

/* Clears the top rows to index 0; with bKeepBottom the host's panel rows stay. */
static void __cdecl gdiClearScreen(int bKeepBottom)
{
    /* At 640 x 480 a scene's clear covers 480 - 47 = 433 rows, or 433 * 640 = 277120 bytes from
       the top. */
    int nRows = bKeepBottom ? gnBufferHeight - KEEP_BOTTOM_ROWS : gnBufferHeight;
    if (!gpbOffscreenBuffer || nRows <= 0 || gnBufferWidth <= 0)
        return;
    memset(gpbOffscreenBuffer, 0, (size_t)nRows * (size_t)gnBufferWidth);
}

/* ---- text ---- */

/* The platform's formatter stops at 1024 bytes, its terminating zero included, so the text is
 * made in an area of that size and then cut to the 511 characters of a line of text. */
#define TEXT_FORMAT_BYTES 1024
#define TEXT_MAX_CHARS 511

int __cdecl gdiDrawText(int nX, int nY, const char* pszFormat, va_list args)
{
    char szText[TEXT_FORMAT_BYTES];
    RECT rc;
    HDC hdcScreen, hdcMem;

    wvsprintfA(szText, pszFormat, args);
    /* Keeps characters 0 to 510. Shorter text is unaffected, since its own zero comes first. */
    szText[TEXT_MAX_CHARS] = '\0';

    hdcScreen = GetDC(NULL);
    hdcMem = CreateCompatibleDC(hdcScreen);
    SelectObject(hdcMem, ghBitmap);
    SelectObject(hdcMem, ghFont);
    /* The bitmap holds indexes, so GDI draws with the nearest match to white in the bitmap's
       colour table. */
    SetTextColor(hdcMem, RGB(255, 255, 255));
    SetBkColor(hdcMem, RGB(0, 0, 0));
    /* Only the strokes are drawn; the pixels between them keep the scene behind the text. */
    SetBkMode(hdcMem, TRANSPARENT);
    /* Clipped to the back buffer itself, so text near the right or bottom edge still shows. */
    SetRect(&rc, nX, nY, gnBufferWidth, gnBufferHeight);
    /* The -1 means zero-terminated. With no format flags an ampersand is taken as a prefix that
       underlines the next character, and two in a row print one. */
    DrawTextA(hdcMem, szText, -1, &rc, 0);
    DeleteDC(hdcMem);
    return ReleaseDC(NULL, hdcScreen);
}

/* ---- inert slots ---- */

static int __cdecl gdiInertZero(void)
{
    return 0;
}

/* One inert function exists per signature in use, so each slot's type matches without a cast. */
static void __cdecl gdiInertNone(void)
{
}

static void __cdecl gdiInert3(int n1, int n2, int n3)
{
    (void)n1; (void)n2; (void)n3;
}

static void __cdecl gdiInert4(int n1, int n2, int n3, int n4)
{
    (void)n1; (void)n2; (void)n3; (void)n4;
}

static void __cdecl gdiInert5(int n1, int n2, int n3, int n4, int n5)
{
    (void)n1; (void)n2; (void)n3; (void)n4; (void)n5;
}

static void __cdecl gdiInert6(int n1, int n2, int n3, int n4, int n5, int n6)
{
    (void)n1; (void)n2; (void)n3; (void)n4; (void)n5; (void)n6;
}

/* ---- the table and the exports ---- */

static DriverFunctions gDriverFunctions = {
    gdiAvailable,           /* 0 */
    gdiInit,                /* 1 */
    gdiShutdown,            /* 2 */
    gdiOpenWindow,          /* 3 */
    gdiCloseWindow,         /* 4 */
    gdiSetPause,            /* 5 */
    gdiBeginScene,          /* 6 */
    gdiEndScene,            /* 7 */
    gdiPresent,             /* 8 */
    gdiChangeDisplayMode,   /* 9 */
    gdiCaptureScreen,       /* 10 */
    gdiInertZero,           /* 11 */
    gdiInertZero,           /* 12 */
    gdiInertZero,           /* 13 */
    gdiInert3,              /* 14 */
    gdiInertZero,           /* 15 */
    gdiMovieOpen,           /* 16 */
    gdiMovieUpdate,         /* 17 */
    gdiMovieClose,          /* 18 */
    gdiInertZero,           /* 19 */
    gdiGetDisplaySize,      /* 20 */
    gdiInertNone,           /* 21 */
    gdiInertNone,           /* 22 */
    gdiInertZero,           /* 23 */
    gdiInertNone,           /* 24 */
    gdiInert5,              /* 25 */
    gdiInert6,              /* 26 */
    gdiInertNone,           /* 27 */
    gdiSetPalette,          /* 28 */
    gdiSetColorTables,      /* 29 */
    gdiInert3,              /* 30 */
    gdiDrawTileWhole,       /* 31 */
    gdiDrawSprite,          /* 32 */
    gdiDrawSpriteEx,        /* 33 */
    gdiDrawSpriteRecolored, /* 34 */
    gdiDrawSpriteRows,      /* 35 */
    gdiDrawSpriteShadow,    /* 36 */
    gdiInert4,              /* 37 */
    gdiDrawSpriteClipped,   /* 38 */
    gdiDrawTileLit,         /* 39 */
    gdiDrawTileLitEx,       /* 40 */
    gdiDrawTile,            /* 41 */
    gdiDrawDiamond,         /* 42 */
    gdiDrawBox,             /* 43 */
    gdiFillRect,            /* 44 */
    gdiFillSquareAt,        /* 45 */
    gdiFillRectMode,        /* 46 */
    gdiFillRectAlpha,       /* 47 */
    gdiDrawLine,            /* 48 */
    gdiClearScreen,         /* 49 */
    gdiDrawText,            /* 50 */
    gdiInert4,              /* 51 */
    gdiDrawAtPosition,      /* 52 */
    gdiInertNone,           /* 53 */
};

DriverFunctions* __cdecl gdiGetDriverFunctions(void)
{
    /* The table is static, so the address is the same on every call and can be fetched before
       gdiInit. */
    return &gDriverFunctions;
}

void __cdecl gdiGetPalette(HPALETTE* phPal, RGBQUAD** pptPal)
{
    GDI_ASSERT(phPal, "phPal", gszCore, 544);
    GDI_ASSERT(pptPal, "pptPal", gszCore, 545);
    *phPal = ghPalette;
    *pptPal = gRgbQuads;
}

void __cdecl gdiGetBackBuffer(BYTE** ppbBuffer, int* pnHeight, int* pnWidth)
{
    GDI_ASSERT(ppbBuffer, "ppbBuffer", gszCore, 558);
    GDI_ASSERT(pnHeight, "pnHeight", gszCore, 559);
    GDI_ASSERT(pnWidth, "pnWidth", gszCore, 560);
    *ppbBuffer = gpbOffscreenBuffer;
    *pnHeight = gnBufferHeight;
    *pnWidth = gnBufferWidth;
}

HostCallbacks* __cdecl gdiGetHostCallbacks(void)
{
    return gpHostCallbacks;
}
