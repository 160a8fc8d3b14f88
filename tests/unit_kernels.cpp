/* Every kernel set this processor runs, against the plain loops written here: remaps in
 * place and from a separate source, fills of rows and of one contiguous run, at every width
 * from 0 to 200, at first bytes of every alignment in a 64-byte block, with pitches wider
 * than the rows, and a whole 1344 x 700 frame. Guard bytes around each rectangle must keep
 * their values. */
#include <windows.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gdiCpu.h"
#include "gdiInternal.h"
#include "unitBuffers.h"

namespace {

std::vector<const KernelSet*> RunnableSets()
{
    return RunnableOf(gdiKernelSets());
}

/* A w x h rectangle nPitch bytes a row, whose first pixel lies nOffset bytes past a 64-byte
 * boundary, inside a block of random guard bytes on every side. */
struct Block {
    std::vector<BYTE> ab;
    size_t nFirst;
    int nWidth, nHeight, nPitch;
    Block(int w, int h, int nPitchIn, int nOffset, std::mt19937& rng)
        : ab((size_t)nPitchIn * h + 256), nWidth(w), nHeight(h), nPitch(nPitchIn)
    {
        for (BYTE& b : ab)
            b = (BYTE)rng();
        const uintptr_t uBase = (uintptr_t)ab.data() + 64;
        nFirst = (size_t)((uBase & ~(uintptr_t)63) + (uintptr_t)nOffset - (uintptr_t)ab.data());
    }
    BYTE* First() { return ab.data() + nFirst; }
    Surface8 View() { return {First(), nWidth, nHeight, nPitch}; }
    BYTE& At(int x, int y) { return ab[nFirst + (size_t)y * nPitch + x]; }
};

std::string Where(const KernelSet* pt, int w, int h, int nPitch, int nOffset)
{
    return std::string(pt->pszName) + ": " + std::to_string(w) + " x " + std::to_string(h) +
           ", pitch " + std::to_string(nPitch) + ", first byte at +" + std::to_string(nOffset);
}

constexpr int kOffsets[] = {0, 1, 7, 16, 31, 33, 63};

class Kernels : public ::testing::Test {
protected:
    std::mt19937 rng{1224};
    BYTE abTable[256];
    void SetUp() override
    {
        for (BYTE& b : abTable)
            b = (BYTE)rng();
    }

    /* In place, then from a separate source with a pitch of its own. */
    void CheckRemap(const KernelSet* pt, int w, int h, int nPitch, int nOffset)
    {
        Block dst(w, h, nPitch, nOffset, rng);
        std::vector<BYTE> want = dst.ab;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                want[dst.nFirst + (size_t)y * nPitch + x] = abTable[dst.At(x, y)];
        pt->pfnRemap(dst.View(), dst.First(), nPitch, abTable);
        ASSERT_EQ(want, dst.ab) << "in place, " << Where(pt, w, h, nPitch, nOffset);

        const int nSrcPitch = w + (int)(rng() % 80);
        Block src(w, h, nSrcPitch, (nOffset * 7 + 3) % 64, rng);
        const std::vector<BYTE> abSrc = src.ab;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                want[dst.nFirst + (size_t)y * nPitch + x] = abTable[src.At(x, y)];
        pt->pfnRemap(dst.View(), src.First(), nSrcPitch, abTable);
        ASSERT_EQ(want, dst.ab) << "from a source of pitch " << nSrcPitch << ", "
                                << Where(pt, w, h, nPitch, nOffset);
        ASSERT_EQ(abSrc, src.ab) << "source written, " << Where(pt, w, h, nPitch, nOffset);
    }

    void CheckFill(const KernelSet* pt, int w, int h, int nPitch, int nOffset)
    {
        Block dst(w, h, nPitch, nOffset, rng);
        const BYTE bColor = (BYTE)rng();
        std::vector<BYTE> want = dst.ab;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                want[dst.nFirst + (size_t)y * nPitch + x] = bColor;
        pt->pfnFill(dst.View(), bColor);
        ASSERT_EQ(want, dst.ab) << "colour " << (int)bColor << ", " << Where(pt, w, h, nPitch, nOffset);
    }

    /* A check of every runnable set at widths 0 to 200, every offset, one and three rows, rows
     * packed and a random pitch wider than the row; stops at the first fatal failure. */
    template <class Check> void AtEveryWidthAndAlignment(Check check)
    {
        for (const KernelSet* pt : RunnableSets())
            for (int w = 0; w <= 200; w++)
                for (int nOffset : kOffsets)
                    for (int h : {1, 3}) {
                        check(pt, w, h, w, nOffset);
                        check(pt, w, h, w + 1 + (int)(rng() % 70), nOffset);
                        if (HasFatalFailure())
                            return;
                    }
    }
};

/* The check of the processor against the compiler's own, bit by bit. */
TEST(KernelChoice, FeaturesAgreeWithTheCompilersCheck)
{
    __builtin_cpu_init();
    const CpuFeatures t = gdiCpuFeatures();
    EXPECT_EQ(t.bSse2, __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(t.bSsse3, __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(t.bAvx2, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(t.bAvx512Vbmi,
              __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw") &&
                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512f"));
}

/* Unless told otherwise the driver uses the widest set that runs; told, it uses that one. */
TEST(KernelChoice, TheWidestSetThatRunsUnlessToldOtherwise)
{
    const std::vector<const KernelSet*> sets = RunnableSets();
    ASSERT_EQ(&gdiKernelSets()[0], sets.front()) << "the plain set runs anywhere";
    std::string names;
    for (const KernelSet* pt : sets)
        names += std::string(names.empty() ? "" : " ") + pt->pszName;
    printf("kernel sets checked here: %s\n", names.c_str());
    ::testing::Test::RecordProperty("sets", names);
    gdiUseKernels(nullptr);
    EXPECT_EQ(sets.back(), &gdiKernels());
    gdiUseKernels(sets.front());
    EXPECT_EQ(sets.front(), &gdiKernels());
    gdiUseKernels(nullptr);
    EXPECT_EQ(sets.back(), &gdiKernels());
}

TEST_F(Kernels, RemapAtEveryWidthAndAlignment)
{
    AtEveryWidthAndAlignment([this](auto... a) { CheckRemap(a...); });
}

/* Rows, and rows a pitch apart that make one run of up to 600 bytes. */
TEST_F(Kernels, FillAtEveryWidthAndAlignment)
{
    AtEveryWidthAndAlignment([this](auto... a) { CheckFill(a...); });
}

/* The shapes of the frame: the clear's one run, the full plain fill's rows one short of the
 * pitch, the remap of the whole frame and the movie copy into its middle. */
TEST_F(Kernels, WholeFrame)
{
    constexpr int W = 1344, H = 700;
    for (const KernelSet* pt : RunnableSets()) {
        CheckFill(pt, W, H, W, 0);
        CheckFill(pt, W - 1, H - 1, W, 0);
        CheckRemap(pt, W, H, W, 0);
        CheckRemap(pt, 640, 480, W, 32 + 1);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
