/* The demo host: loads VqGdi.dll as the game does, opens a window, and drives a few frames
 * of a scene through the table, then writes the captured frame as a PNG file.
 *
 *   VqGdiDemo [--mode N] [--frames N] [--out FILE] [--assets DIR] [--blend 0|1]
 *             [--hashes LIST]
 *
 * --hashes prints a hash of the captured frame after each frame of the list (numbers from 1,
 * comma-separated), so that whole frames can be compared with known ones.
 *
 * --blend sets the host's blend-effects flag: translucent shadows and the host's extended
 * tile routines.
 *
 * It checks its own capture against the palette: every captured pixel must be the palette
 * colour of the back buffer's index there. */
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "VqGdi.h"
#include "demoPlatform.h"
#include "demoSprites.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

static HostInfo gtHostInfo;
static HostCallbacks gtHostCallbacks;
static BYTE* gpbBuffer;
static int gnWidth;
static int gnHeight;
static PALETTEENTRY gaPalette[256];

static void __cdecl OnBufferChanged(BYTE* pbBuffer, int nWidth, int nHeight, int nZero)
{
    (void)nZero;
    gpbBuffer = pbBuffer;
    gnWidth = nWidth;
    gnHeight = nHeight;
}

/* The client area of a display mode; the one place the demo knows the sizes. */
static void ModeSize(int nMode, int* pnWidth, int* pnHeight)
{
    *pnWidth = nMode == 0 ? 640 : nMode == 3 ? 1344 : 800;
    *pnHeight = nMode == 0 ? 480 : nMode == 3 ? 700 : 600;
}

/* 64-bit FNV-1a, printed as two halves: the Windows runtime's printf may not know %llx. */
static void PrintFrameHash(int nMode, int nBlend, int nFrame, const BYTE* pbRgb, size_t nBytes)
{
    unsigned long long qwHash = 14695981039346656037ULL;
    size_t i;
    for (i = 0; i < nBytes; i++) {
        qwHash ^= pbRgb[i];
        qwHash *= 1099511628211ULL;
    }
    printf("mode %d blend %d frame %d %08lx%08lx\n", nMode, nBlend, nFrame,
           (unsigned long)(qwHash >> 32), (unsigned long)(qwHash & 0xFFFFFFFFu));
}

/* Whether frame nFrame (from 1) is in a list like "1,4,12". */
static int InList(const char* pszList, int nFrame)
{
    while (pszList && *pszList) {
        char* pszEnd;
        long n = strtol(pszList, &pszEnd, 10);
        if (pszEnd == pszList)
            return 0;
        if (n == nFrame)
            return 1;
        pszList = *pszEnd == ',' ? pszEnd + 1 : pszEnd;
    }
    return 0;
}

/* Ramps of grey, red, green, blue and a colour wheel, so that every index is told apart. */
static void MakePalette(PALETTEENTRY* pEntries)
{
    int i;
    for (i = 0; i < 256; i++) {
        BYTE bLevel = (BYTE)((i % 64) * 4 + 3);
        PALETTEENTRY e = {0, 0, 0, 0};
        switch (i / 64) {
        case 0: e.peRed = e.peGreen = e.peBlue = bLevel; break;
        case 1: e.peRed = bLevel; e.peGreen = (BYTE)(bLevel / 4); break;
        case 2: e.peGreen = bLevel; e.peBlue = (BYTE)(bLevel / 3); break;
        default: e.peBlue = bLevel; e.peRed = (BYTE)(255 - bLevel); break;
        }
        pEntries[i] = e;
    }
}

/* Colour bars, a checker band and a bar that moves with the frame, straight into the
 * back buffer. */
static void DrawTestPattern(int nFrame)
{
    int x, y;
    for (y = 0; y < gnHeight; y++) {
        BYTE* pbRow = gpbBuffer + (size_t)y * gnWidth;
        for (x = 0; x < gnWidth; x++) {
            BYTE b;
            if (y < gnHeight / 3)
                b = (BYTE)(x * 256 / gnWidth);
            else if (y < gnHeight / 2)
                b = ((x / 16) ^ (y / 16)) & 1 ? 63 : 0;
            else
                b = (BYTE)(64 + (y * 63 / gnHeight));
            pbRow[x] = b;
        }
    }
    for (y = gnHeight / 3; y < gnHeight / 2; y++)
        memset(gpbBuffer + (size_t)y * gnWidth + (nFrame * 8) % (gnWidth - 32), 200, 32);
}

static int DrawTextf(DriverFunctions* pFuncs, int nX, int nY, const char* pszFormat, ...)
{
    int nResult;
    va_list args;
    va_start(args, pszFormat);
    nResult = pFuncs->gdiDrawText(nX, nY, pszFormat, args);
    va_end(args);
    return nResult;
}

/* Every captured pixel must be the palette colour of its index in the back buffer. */
static int CheckCapture(const BYTE* pbRgb)
{
    size_t i, n = (size_t)gnWidth * gnHeight;
    for (i = 0; i < n; i++) {
        const PALETTEENTRY* pe = &gaPalette[gpbBuffer[i]];
        const BYTE* pb = pbRgb + 3 * i;
        if (pb[0] != pe->peRed || pb[1] != pe->peGreen || pb[2] != pe->peBlue) {
            fprintf(stderr, "capture differs at pixel %u\n", (unsigned)i);
            return 0;
        }
    }
    return 1;
}

int main(int argc, char** argv)
{
    int nMode = 3, nFrames = 30, i;

    gtHostInfo.bBlendEffects = 1;
    const char* pszOut = "demo.png";
    const char* pszHashes = NULL;
    DemoLibraries tLibs;
    int nWidth, nHeight;
    const char* pszAssets = "assets";
    DriverFunctions* pFuncs;
    HWND hWnd;
    BYTE* pbRgb;
    int bSprites, bCaptureOk;

    for (i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--mode"))
            nMode = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--frames"))
            nFrames = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--out"))
            pszOut = argv[i + 1];
        else if (!strcmp(argv[i], "--assets"))
            pszAssets = argv[i + 1];
        else if (!strcmp(argv[i], "--hashes"))
            pszHashes = argv[i + 1];
        else if (!strcmp(argv[i], "--blend"))
            gtHostInfo.bBlendEffects = atoi(argv[i + 1]);
        else {
            fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (nFrames < 1)
        nFrames = 1;

    if (!DemoBindLibraries(&tLibs))
        return 1;
    pFuncs = tLibs.pFuncs;

    gtHostCallbacks.pfnBufferChanged = OnBufferChanged;
    pFuncs->gdiInit(&gtHostInfo, &gtHostCallbacks);
    ModeSize(nMode, &nWidth, &nHeight);
    hWnd = DemoCreateWindow(nWidth, nHeight);
    if (!hWnd)
        fprintf(stderr, "no window (no display?): presenting to the screen\n");
    pFuncs->gdiOpenWindow(hWnd, nMode);
    if (!gpbBuffer) {
        fprintf(stderr, "the driver made no back buffer\n");
        return 1;
    }
    MakePalette(gaPalette);
    pFuncs->gdiSetPalette(gaPalette);
    bSprites = DemoSpritesInit(&tLibs, pszAssets);

    pbRgb = malloc((size_t)gnWidth * gnHeight * 3);
    if (!pbRgb)
        return 1;
    for (i = 0; i < nFrames; i++) {
        DemoPumpMessages();
        if (!pFuncs->gdiBeginScene(1, 0, 0, 0))
            continue;
        DrawTestPattern(i);
        if (bSprites)
            DemoSpritesDraw(pFuncs, i);
        DrawTextf(pFuncs, 8, gnHeight - 40, "VqGdi demo, %dx%d, frame %d of %d", gnWidth,
                  gnHeight, i + 1, nFrames);
        pFuncs->gdiEndScene();
        pFuncs->gdiPresent();
        if (InList(pszHashes, i + 1)) {
            pFuncs->gdiCaptureScreen(pbRgb);
            PrintFrameHash(nMode, gtHostInfo.bBlendEffects, i + 1, pbRgb,
                           (size_t)gnWidth * gnHeight * 3);
        }
        Sleep(16);
    }

    pFuncs->gdiCaptureScreen(pbRgb);
    bCaptureOk = CheckCapture(pbRgb);
    if (!stbi_write_png(pszOut, gnWidth, gnHeight, 3, pbRgb, gnWidth * 3)) {
        fprintf(stderr, "cannot write %s\n", pszOut);
        bCaptureOk = 0;
    } else {
        printf("wrote %s (%dx%d, %d frames)\n", pszOut, gnWidth, gnHeight, nFrames);
    }
    free(pbRgb);

    DemoSpritesShutdown();
    pFuncs->gdiCloseWindow();
    pFuncs->gdiShutdown();
    DemoDestroyWindow(hWnd);
    return bCaptureOk ? 0 : 1;
}
