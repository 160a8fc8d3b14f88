// The demo host: reaches the driver as the game does and plays a scene through it.
//
//   VqGdiDemo [--scene game|pattern] [--mode N] [--frames N] [--out DIR] [--assets DIR]
//             [--capture LIST] [--sprite FILE] [--tiles FILE] [--banner FILE] [--movie FILE]
//             [--live] [--blend 0|1]
//   VqGdiDemo --scene pattern [--mode N] [--frames N] [--out FILE] [--assets DIR]
//             [--blend 0|1] [--hashes LIST]
//
// The game scene (demoGame.cpp) is the default. It leaves DIR/frames/frame-N.png for each
// frame of --capture (numbers from 1: "1,40,100-200/20"; every 10th frame by default) with a
// hash of each printed, DIR/contact-sheet.png, DIR/summary.txt and, when ffmpeg is there,
// DIR/run.mp4. --sprite, --tiles, --banner and --movie replace the files of --assets
// (walker.vqs, town.vqt, banner.bmp, harbour.smk). --live paces the frames at the movie's
// rate and goes on until the window is closed.
//
// The test pattern (demoScene.cpp), chosen by --scene pattern or by --hashes, writes the
// captured last frame to the FILE of --out; --hashes prints a hash of the frame after each
// frame of the list, so that whole frames can be compared with known ones. --blend sets the
// host's blend-effects flag. It checks its own capture against the palette: every captured
// pixel must be the palette colour of the back buffer's index there.
#include <windows.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>
#include "demoGame.h"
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

int RunPatternScene(const DemoLibraries& tLibs, int nMode, int nFrames, const char* pszOut,
                    const char* pszAssets, const char* pszHashes)
{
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

bool ParseNumber(const char* psz, int nMin, int nMax, int& n)
{
    char* pszEnd;
    long l = strtol(psz, &pszEnd, 10);
    if (pszEnd == psz || *pszEnd || l < nMin || l > nMax)
        return false;
    n = int(l);
    return true;
}

int Usage(const char* pszWhy, const char* pszArg)
{
    fprintf(stderr, "demo: %s %s (see the head of host/demo.cpp)\n", pszWhy, pszArg);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    GameOptions o;
    int nFrames = 0;
    const char* pszOut = nullptr;
    const char* pszAssets = "assets";
    const char* pszHashes = nullptr;
    const char* pszCapture = nullptr;
    const char* pszScene = nullptr;
    const char* apszFiles[4] = {};
    gtHostInfo.bBlendEffects = 1;
    for (int i = 1; i < argc; i++) {
        const char* pszOption = argv[i];
        if (!strcmp(pszOption, "--live")) {
            o.bLive = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage("no value for", pszOption);
        const char* pszValue = argv[++i];
        if (!strcmp(pszOption, "--mode")) {
            if (!ParseNumber(pszValue, 0, 255, o.nMode))
                return Usage("not a display mode:", pszValue);
        } else if (!strcmp(pszOption, "--frames")) {
            if (!ParseNumber(pszValue, 1, 1000000, nFrames))
                return Usage("not a frame count:", pszValue);
        } else if (!strcmp(pszOption, "--blend")) {
            if (!ParseNumber(pszValue, 0, 1, gtHostInfo.bBlendEffects))
                return Usage("not 0 or 1:", pszValue);
        } else if (!strcmp(pszOption, "--out"))
            pszOut = pszValue;
        else if (!strcmp(pszOption, "--assets"))
            pszAssets = pszValue;
        else if (!strcmp(pszOption, "--hashes"))
            pszHashes = pszValue;
        else if (!strcmp(pszOption, "--capture"))
            pszCapture = pszValue;
        else if (!strcmp(pszOption, "--scene"))
            pszScene = pszValue;
        else if (!strcmp(pszOption, "--sprite"))
            apszFiles[0] = pszValue;
        else if (!strcmp(pszOption, "--tiles"))
            apszFiles[1] = pszValue;
        else if (!strcmp(pszOption, "--banner"))
            apszFiles[2] = pszValue;
        else if (!strcmp(pszOption, "--movie"))
            apszFiles[3] = pszValue;
        else
            return Usage("unknown option", pszOption);
    }
    if (!pszScene)
        pszScene = pszHashes ? "pattern" : "game";
    const bool bPattern = !strcmp(pszScene, "pattern");
    if (!bPattern && strcmp(pszScene, "game"))
        return Usage("no such scene:", pszScene);

    DemoLibraries tLibs;
    if (!DemoBindLibraries(tLibs))
        return 1;
    if (bPattern)
        return RunPatternScene(tLibs, o.nMode, nFrames ? nFrames : 30, pszOut ? pszOut : "demo.png",
                               pszAssets, pszHashes);

    o.nFrames = nFrames ? nFrames : 300;
    o.bBlendEffects = gtHostInfo.bBlendEffects;
    if (pszOut)
        o.strOut = pszOut;
    static const char* const apszDefaults[4] = {"walker.vqs", "town.vqt", "banner.bmp", "harbour.smk"};
    std::string* apstrFiles[4] = {&o.strSprite, &o.strTiles, &o.strBanner, &o.strMovie};
    for (int k = 0; k < 4; k++)
        *apstrFiles[k] = apszFiles[k] ? apszFiles[k] : std::string(pszAssets) + "/" + apszDefaults[k];
    const std::string strEvery = "1-" + std::to_string(o.nFrames) + "/10";
    if (!ParseCaptureList(pszCapture ? pszCapture : strEvery.c_str(), o.nFrames, o.anCapture))
        return Usage("not a list of frames from 1 to the frame count:", pszCapture);
    return RunGameScene(tLibs, o);
}
