/* Movie and banner playback. One frame buffer for the whole driver holds the movie's or the
 * banner's pixels in their own colours; every update copies it into the back buffer through
 * gabMovieRemap, which maps those colours onto the game's palette. */
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "gdiInternal.h"
#include "Oskel.h"
#include "Tuk.h"
#include "VqCMP.h"
#include "smack.h"

namespace {

constexpr char gszSmack[] = "gdiSmack";

constexpr int BANNER_WIDTH = 468;
constexpr int BANNER_HEIGHT = 60;
constexpr unsigned BANNER_BYTES = BANNER_WIDTH * BANNER_HEIGHT;  /* 28080 */

/* Larger movies are refused: nothing the game plays comes near, and W x H stays far from
 * the 32-bit limit of TukAlloc's size. */
constexpr DWORD MOVIE_MAX_SIDE = 4096;

/* The record whose open took gpbMovieFrame: only its close gives the buffer back, so a
 * close of some other record cannot pull the pixels from under a playing movie. */
constinit const MovieState* gptMovieOwner = nullptr;
/* Size of gpbMovieFrame's picture, fixed at open. */
constinit int gnMovieFrameWidth = 0;
constinit int gnMovieFrameHeight = 0;

/* Entry i of a palette whose entries are nStride bytes, red, green, blue first. */
void BuildMovieRemap(const BYTE* pbPalette, int nStride) noexcept
{
    for (int i = 0; i < 256; i++, pbPalette += nStride)
        gabMovieRemap[i] = static_cast<BYTE>(
            VqCmpNearestColor(gPaletteEntries, 256, pbPalette[0], pbPalette[1], pbPalette[2]));
}

/* The frame buffer's picture with its bottom-left corner at column nLeft, row nBottom - 1,
 * clipped to the back buffer. Bounds are worked out in 64 bits: the host's position may be
 * anywhere in the 32-bit range. */
void CopyMovieFrame(const MovieState* ptMovie) noexcept
{
    if (!gpbOffscreenBuffer || !gpbMovieFrame || gptMovieOwner != ptMovie)
        return;
    const int64_t nW = gnMovieFrameWidth, nH = gnMovieFrameHeight;
    const int64_t nLeft = ptMovie->nLeft, nTop = int64_t{ptMovie->nBottom} - nH;
    const int64_t nX0 = std::max<int64_t>(nLeft, 0);
    const int64_t nX1 = std::min<int64_t>(nLeft + nW, gnBufferWidth);
    const int64_t nY0 = std::max<int64_t>(nTop, 0);
    const int64_t nY1 = std::min<int64_t>(nTop + nH, gnBufferHeight);
    if (nX0 >= nX1 || nY0 >= nY1)
        return;
    const Surface8 tDst = BackBuffer().Part(static_cast<int>(nX0), static_cast<int>(nY0),
                                            static_cast<int>(nX1 - nX0),
                                            static_cast<int>(nY1 - nY0));
    gdiRemapRows(tDst, gpbMovieFrame + (nY0 - nTop) * nW + (nX0 - nLeft),
                 static_cast<int>(nW), gabMovieRemap);
}

/* Takes a zeroed frame buffer for ptMovie. */
void TakeMovieFrame(const MovieState* ptMovie, int nWidth, int nHeight, int nLine) noexcept
{
    const unsigned nBytes = static_cast<unsigned>(nWidth) * static_cast<unsigned>(nHeight);
    gpbMovieFrame = static_cast<BYTE*>(TukAlloc(nBytes, gszSmack, nLine, 0));
    memset(gpbMovieFrame, 0, nBytes);
    gnMovieFrameWidth = nWidth;
    gnMovieFrameHeight = nHeight;
    gptMovieOwner = ptMovie;
}

void OpenBanner(const char* pszName, MovieState* ptMovie) noexcept
{
    TakeMovieFrame(ptMovie, BANNER_WIDTH, BANNER_HEIGHT, 81);
    void* pData = nullptr;
    DWORD dwSize = 0;
    if (!OskelLoadFile(0, pszName, &pData, &dwSize, 0, 3, 0) || !pData) {
        gdiMovieClose(ptMovie);
        return;
    }
    /* Zeroed: a failing decode need not set them, and its palette is never used. */
    BYTE abPalette[1024] = {};
    int nWidth = 0, nHeight = 0, nBitsPerPixel = 0;
    const int bDecoded = OskelDecodeImage(2, pData, dwSize, abPalette, gpbMovieFrame,
                                          BANNER_BYTES, &nWidth, &nHeight, &nBitsPerPixel);
    OskelFree(pData, gszSmack, 120, 0);
    if (!bDecoded || nWidth != BANNER_WIDTH || nHeight != BANNER_HEIGHT || nBitsPerPixel != 8) {
        gdiMovieClose(ptMovie);
        return;
    }
    BuildMovieRemap(abPalette, 4);
}

void OpenSmack(const char* pszName, MovieState* ptMovie) noexcept
{
    Smack* pSmack = SmackOpen(pszName, SMACKTRACKS, SMACKAUTOEXTRA);
    ptMovie->pSmack = pSmack;
    if (!pSmack) {
        gdiMovieClose(ptMovie);
        return;
    }
    const DWORD dwWidth = pSmack->Width, dwHeight = pSmack->Height;
    if (dwWidth == 0 || dwHeight == 0 || dwWidth > MOVIE_MAX_SIDE || dwHeight > MOVIE_MAX_SIDE) {
        gdiMovieClose(ptMovie);
        return;
    }
    TakeMovieFrame(ptMovie, static_cast<int>(dwWidth), static_cast<int>(dwHeight), 67);
    SmackToBuffer(pSmack, 0, 0, dwWidth, dwHeight, gpbMovieFrame, 0);
    /* The remap waits for the movie's first palette. */
    gbMoviePaletteReady = 0;
}

void UpdateSmack(MovieState* ptMovie) noexcept
{
    Smack* pSmack = static_cast<Smack*>(ptMovie->pSmack);
    if (!pSmack)
        return;
    if (!SmackWait(pSmack)) {
        if (!ghWnd)
            return;
        if (pSmack->NewPalette) {
            BuildMovieRemap(pSmack->Palette, 3);
            gbMoviePaletteReady = 1;
        }
        SmackDoFrame(pSmack);
        /* The library steps past the last frame; there it has nothing left to decode. */
        if (pSmack->FrameNum == pSmack->Frames) {
            gdiMovieClose(ptMovie);
            return;
        }
        SmackNextFrame(pSmack);
    }
    /* A pause stops the copy, not the playing. */
    if (IsPaused() || !gbMoviePaletteReady)
        return;
    CopyMovieFrame(ptMovie);
}

}  // namespace

constinit BYTE* gpbMovieFrame = nullptr;
constinit BYTE gabMovieRemap[256] = {};
constinit int gbMoviePaletteReady = 0;

void gdiRemapRows(Surface8 tDst, const BYTE* pbSrc, int nSrcPitch, const BYTE* pabRemap) noexcept
{
    gdiKernels().pfnRemap(tDst, pbSrc, nSrcPitch, pabRemap);
}

void __cdecl gdiMovieOpen(const char* pszName, MovieState* ptMovie, char chKind) noexcept
{
    if (chKind != 's' && chKind != 'p') {
        ptMovie->chKind = chKind;
        return;
    }
    if (chKind == 's' && ptMovie->pSmack) {
        ptMovie->chKind = chKind;
        return;
    }
    if (gpbMovieFrame) {
        /* Reopening the record that holds the frame buffer closes what it showed first.
         * Any other record is refused: the buffer belongs to the one that is playing. */
        if (gptMovieOwner != ptMovie) {
            ptMovie->chKind = 0;
            return;
        }
        gdiMovieClose(ptMovie);
    }
    ptMovie->chKind = chKind;
    if (chKind == 'p')
        OpenBanner(pszName, ptMovie);
    else
        OpenSmack(pszName, ptMovie);
}

void __cdecl gdiMovieUpdate(MovieState* ptMovie) noexcept
{
    switch (ptMovie->chKind) {
    case 'p':
        if (!IsPaused())
            CopyMovieFrame(ptMovie);
        break;
    case 's':
        UpdateSmack(ptMovie);
        break;
    default:
        break;
    }
}

void __cdecl gdiMovieClose(MovieState* ptMovie) noexcept
{
    if (gpbMovieFrame && gptMovieOwner == ptMovie) {
        TukFree(gpbMovieFrame, gszSmack, 240, 0);
        gpbMovieFrame = nullptr;
        gptMovieOwner = nullptr;
    }
    /* Whatever the record's kind says now: an open of another kind may have been stored
     * over a playing movie, whose handle must not outlive the frame buffer it decodes into. */
    if (ptMovie->pSmack) {
        SmackClose(static_cast<Smack*>(ptMovie->pSmack));
        ptMovie->pSmack = nullptr;
    }
    ptMovie->chKind = 0;
}
