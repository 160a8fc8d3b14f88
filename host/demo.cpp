// The demo host: reaches the driver as the game does, opens a window, and drives a few frames
// of a scene through the table, then writes the captured frame as a PNG file.
//
//   VqGdiDemo [--mode N] [--frames N] [--out FILE] [--assets DIR] [--blend 0|1]
//             [--hashes LIST]
//
// --blend sets the host's blend-effects flag: translucent shadows and the host's extended
// tile routines. --hashes prints a hash of the captured frame after each frame of the list
// (numbers from 1, comma-separated), so that whole frames can be compared with known ones.
//
// It checks its own capture against the palette: every captured pixel must be the palette
// colour of the back buffer's index there.
#include <windows.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>
#include "demoPlatform.h"
#include "demoScene.h"
#include "demoTables.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {

HostInfo gtHostInfo;
HostCallbacks gtHostCallbacks;
DemoSurface gtBuffer;
std::array<PALETTEENTRY, 256> gaPalette;

void __cdecl OnBufferChanged(BYTE* pbBuffer, int nWidth, int nHeight, int nZero)
{
    gtBuffer = {pbBuffer, nWidth, nHeight};
}

// The client area of a display mode; the one place the demo knows the sizes.
void ModeSize(int nMode, int& nWidth, int& nHeight)
{
    nWidth = nMode == 0 ? 640 : nMode == 3 ? 1344 : 800;
    nHeight = nMode == 0 ? 480 : nMode == 3 ? 700 : 600;
}

// 64-bit FNV-1a, printed as two halves: the Windows runtime's printf may not know %llx.
void PrintFrameHash(int nMode, int nBlend, int nFrame, std::span<const BYTE> abRgb)
{
    uint64_t qwHash = 14695981039346656037ULL;
    for (BYTE b : abRgb) {
        qwHash ^= b;
        qwHash *= 1099511628211ULL;
    }
    printf("mode %d blend %d frame %d %08lx%08lx\n", nMode, nBlend, nFrame,
           static_cast<unsigned long>(qwHash >> 32), static_cast<unsigned long>(qwHash & 0xFFFFFFFFu));
}

// Whether frame nFrame (from 1) is in a list like "1,4,12".
bool InList(const char* pszList, int nFrame)
{
    while (pszList && *pszList) {
        char* pszEnd;
        long n = strtol(pszList, &pszEnd, 10);
        if (pszEnd == pszList)
            return false;
        if (n == nFrame)
            return true;
        pszList = *pszEnd == ',' ? pszEnd + 1 : pszEnd;
    }
    return false;
}

// Every captured pixel must be the palette colour of its index in the back buffer.
bool CheckCapture(std::span<const BYTE> abRgb)
{
    for (size_t i = 0; i < abRgb.size() / 3; i++) {
        const PALETTEENTRY& e = gaPalette[gtBuffer.pb[i]];
        const BYTE* pb = &abRgb[3 * i];
        if (pb[0] != e.peRed || pb[1] != e.peGreen || pb[2] != e.peBlue) {
            fprintf(stderr, "capture differs at pixel %u\n", unsigned(i));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int nMode = 3, nFrames = 30;
    const char* pszOut = "demo.png";
    const char* pszAssets = "assets";
    const char* pszHashes = nullptr;
    gtHostInfo.bBlendEffects = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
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

    DemoLibraries tLibs;
    if (!DemoBindLibraries(tLibs))
        return 1;
    DriverFunctions& f = *tLibs.pFuncs;

    gtHostCallbacks.pfnBufferChanged = OnBufferChanged;
    f.gdiInit(&gtHostInfo, &gtHostCallbacks);
    int nWidth, nHeight;
    ModeSize(nMode, nWidth, nHeight);
    HWND hWnd = DemoCreateWindow(nWidth, nHeight);
    if (!hWnd)
        fprintf(stderr, "no window (no display?): presenting to the screen\n");
    f.gdiOpenWindow(hWnd, nMode);
    if (!gtBuffer.pb) {
        fprintf(stderr, "the driver made no back buffer\n");
        return 1;
    }
    MakeDemoPalette(gaPalette);
    f.gdiSetPalette(gaPalette.data());
    DemoSceneInit(tLibs, pszAssets);

    std::vector<BYTE> abRgb(size_t(gtBuffer.nWidth) * gtBuffer.nHeight * 3);
    for (int i = 0; i < nFrames; i++) {
        DemoPumpMessages();
        if (!f.gdiBeginScene(1, 0, 0, 0))
            continue;
        DemoSceneDraw(gtBuffer, i, nFrames);
        f.gdiEndScene();
        f.gdiPresent();
        if (InList(pszHashes, i + 1)) {
            f.gdiCaptureScreen(abRgb.data());
            PrintFrameHash(nMode, gtHostInfo.bBlendEffects, i + 1, abRgb);
        }
        Sleep(16);
    }

    f.gdiCaptureScreen(abRgb.data());
    bool bCaptureOk = CheckCapture(abRgb);
    if (!stbi_write_png(pszOut, gtBuffer.nWidth, gtBuffer.nHeight, 3, abRgb.data(),
                        gtBuffer.nWidth * 3)) {
        fprintf(stderr, "cannot write %s\n", pszOut);
        bCaptureOk = false;
    } else {
        printf("wrote %s (%dx%d, %d frames)\n", pszOut, gtBuffer.nWidth, gtBuffer.nHeight, nFrames);
    }

    DemoSceneShutdown();
    f.gdiCloseWindow();
    f.gdiShutdown();
    DemoDestroyWindow(hWnd);
    return bCaptureOk ? 0 : 1;
}
