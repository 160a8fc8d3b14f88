/* The movie copy against the plain lookup loop under every kernel set this processor runs,
 * over widths around the vector steps, pitches wider than the rows, and random pixels and
 * tables; nothing beside the rectangle may change, and the source stays as it was. */
#include <windows.h>
#include <random>
#include <vector>
#include <gtest/gtest.h>
#include "gdiInternal.h"

TEST(MovieCopyKernel, MatchesThePlainLoopAndStaysInItsRectangle)
{
    std::mt19937 rng(11);
    for (const KernelSet& t : gdiKernelSets()) {
    if (!t.pfnRuns())
        continue;
    SCOPED_TRACE(t.pszName);
    gdiUseKernels(&t);
    for (int nWidth = 0; nWidth <= 140; nWidth++)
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
            const std::vector<BYTE> srcBefore = src;
            gdiRemapRows(tDst, src.data(), nSrcPitch, abRemap);
            ASSERT_EQ(want, dst) << nWidth << " x " << nHeight << ", pitches " << nSrcPitch
                                 << " and " << nDstPitch;
            ASSERT_EQ(srcBefore, src);
        }
    }
    gdiUseKernels(nullptr);
}
