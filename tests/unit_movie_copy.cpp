/* The movie copy's row kernel against the plain lookup loop, over widths around its step,
 * pitches wider than the rows, and random pixels and tables; nothing beside the rectangle
 * may change. */
#include <windows.h>
#include <random>
#include <vector>
#include <gtest/gtest.h>
#include "gdiInternal.h"

TEST(MovieCopyKernel, MatchesThePlainLoopAndStaysInItsRectangle)
{
    std::mt19937 rng(11);
    for (int nWidth = 0; nWidth <= 37; nWidth++)
        for (int nHeight : {0, 1, 3}) {
            const int nSrcPitch = nWidth + static_cast<int>(rng() % 5);
            const int nDstPitch = nWidth + static_cast<int>(rng() % 9);
            std::vector<BYTE> src(static_cast<size_t>(nSrcPitch) * nHeight + 1);
            std::vector<BYTE> dst(static_cast<size_t>(nDstPitch) * nHeight + 16);
            BYTE abRemap[256];
            for (BYTE& b : src)
                b = static_cast<BYTE>(rng());
            for (BYTE& b : abRemap)
                b = static_cast<BYTE>(rng());
            for (BYTE& b : dst)
                b = static_cast<BYTE>(rng());
            std::vector<BYTE> want = dst;
            for (int r = 0; r < nHeight; r++)
                for (int c = 0; c < nWidth; c++)
                    want[8 + r * nDstPitch + c] = abRemap[src[r * nSrcPitch + c]];
            const Surface8 tDst = {dst.data() + 8, nWidth, nHeight, nDstPitch};
            gdiRemapRows(tDst, src.data(), nSrcPitch, abRemap);
            ASSERT_EQ(want, dst) << nWidth << " x " << nHeight << ", pitches " << nSrcPitch
                                 << " and " << nDstPitch;
        }
}
