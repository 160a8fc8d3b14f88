/* The capture's kernels, each one this processor runs, against the plain per-pixel reading:
 * every length up to a few vector blocks at shifted addresses, every palette value, a whole
 * frame of the largest mode, and guard bytes after the output that must stay untouched. */
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "gdiInternal.h"
#include "gdiModes.h"
#include "unitBuffers.h"

namespace {

constexpr BYTE kGuard = 0xE5;
constexpr size_t kGuardBytes = 256;

/* Red, green, blue of each pixel's record, a byte at a time. */
std::vector<BYTE> CapturedPlain(const BYTE* pbIndex, size_t nPixels, const RGBQUAD* aQuads)
{
    std::vector<BYTE> ab;
    for (size_t i = 0; i < nPixels; i++) {
        const RGBQUAD& q = aQuads[pbIndex[i]];
        ab.insert(ab.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
    return ab;
}

/* Every colour byte different from the others where possible, the reserved byte too, so
 * that a kernel reading the wrong byte of a record or the wrong record shows it. */
std::vector<RGBQUAD> RandomQuads(std::mt19937& rng)
{
    std::vector<RGBQUAD> a(256);
    for (RGBQUAD& q : a)
        q = {(BYTE)rng(), (BYTE)rng(), (BYTE)rng(), (BYTE)rng()};
    return a;
}

std::vector<const CaptureKernel*> RunnableKernels()
{
    return RunnableOf(gdiCaptureKernels());
}

/* Runs the kernel into an area with guard bytes on both sides and compares with the plain
 * reading; the guards must come back unchanged. */
::testing::AssertionResult KernelMatches(const CaptureKernel& k, const BYTE* pbIndex,
                                         size_t nPixels, const RGBQUAD* aQuads, size_t nOutShift)
{
    std::vector<BYTE> abOut(kGuardBytes + nOutShift + nPixels * 3 + kGuardBytes, kGuard);
    BYTE* pbRgb = abOut.data() + kGuardBytes + nOutShift;
    k.pfnCapture(pbIndex, pbRgb, nPixels, aQuads);
    const std::vector<BYTE> abWant = CapturedPlain(pbIndex, nPixels, aQuads);
    for (size_t j = 0; j < abWant.size(); j++)
        if (pbRgb[j] != abWant[j])
            return ::testing::AssertionFailure()
                   << k.pszName << ": " << nPixels << " pixels, byte " << j << " (pixel " << j / 3
                   << ", index " << (int)pbIndex[j / 3] << ") is " << (int)pbRgb[j] << ", not "
                   << (int)abWant[j];
    for (size_t j = 0; j < abOut.size(); j++)
        if ((j < kGuardBytes + nOutShift || j >= kGuardBytes + nOutShift + abWant.size()) &&
            abOut[j] != kGuard)
            return ::testing::AssertionFailure()
                   << k.pszName << ": " << nPixels << " pixels, wrote outside its area at "
                   << (long long)j - (long long)(kGuardBytes + nOutShift);
    return ::testing::AssertionSuccess();
}

TEST(CaptureKernels, PlainIsListedFirstAndTheChosenOneRunsHere)
{
    auto kernels = gdiCaptureKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ("plain", kernels[0].pszName);
    EXPECT_TRUE(kernels[0].pfnRuns());
    /* the widest this processor runs */
    const std::vector<const CaptureKernel*> runnable = RunnableKernels();
    EXPECT_STREQ(runnable.back()->pszName, gdiCaptureKernelName());
    std::string names;
    for (const CaptureKernel* k : runnable)
        names += std::string(k->pszName) + " ";
    RecordProperty("kernels", names);
    printf("capture kernels run here: %s\n", names.c_str());
}

/* Every length from 0 to a few 64-pixel blocks and a bit, at shifted addresses of both the
 * indexes and the output, so that every tail and every overlapping store is met. */
TEST(CaptureKernels, EveryLengthAtShiftedAddresses)
{
    std::mt19937 rng(1224);
    const std::vector<RGBQUAD> aQuads = RandomQuads(rng);
    std::vector<BYTE> abIndex(64 + 300);
    for (BYTE& b : abIndex)
        b = (BYTE)rng();
    for (const CaptureKernel* k : RunnableKernels())
        for (size_t nPixels = 0; nPixels <= 260; nPixels++)
            for (size_t nShift : {0, 1, 3, 7}) {
                ASSERT_TRUE(KernelMatches(*k, abIndex.data() + nShift, nPixels, aQuads.data(),
                                          (nShift * 5) % 4));
            }
}

/* Each palette value at each position of a vector block: indexes 0 to 255 in order, then
 * shifted by one so that every value also sits in every lane of the next block. */
TEST(CaptureKernels, EveryPaletteValueInEveryLane)
{
    std::mt19937 rng(77);
    const std::vector<RGBQUAD> aQuads = RandomQuads(rng);
    std::vector<BYTE> abIndex;
    for (int nRound = 0; nRound < 64; nRound++)
        for (int p = 0; p < 256; p++)
            abIndex.push_back((BYTE)(p * 7 + nRound));
    for (const CaptureKernel* k : RunnableKernels())
        ASSERT_TRUE(KernelMatches(*k, abIndex.data(), abIndex.size(), aQuads.data(), 0));
}

/* Points the back buffer at a frame of the test's, with a palette in gRgbQuads, for the
 * life of the object. */
class OwnFrame {
public:
    OwnFrame(int nWidth, int nHeight, std::mt19937& rng) : buf(nWidth, nHeight, 0), ab(buf.ab)
    {
        memcpy(aSavedQuads, gRgbQuads, sizeof aSavedQuads);
        for (BYTE& b : ab)
            b = (BYTE)rng();
        for (RGBQUAD& q : gRgbQuads)
            q = {(BYTE)rng(), (BYTE)rng(), (BYTE)rng(), (BYTE)rng()};
    }
    ~OwnFrame() { memcpy(gRgbQuads, aSavedQuads, sizeof aSavedQuads); }

private:
    OwnBuffer buf;
    RGBQUAD aSavedQuads[256];

public:
    std::vector<BYTE>& ab; // the frame's pixels
};

/* Through the table, in every display mode's size and in odd ones: the whole frame, rows
 * top down, nothing written past its end; every kernel again on the largest frame. */
TEST(CaptureScreen, WholeFramesThroughTheTable)
{
    std::mt19937 rng(640);
    const int anSizes[][2] = {{640, 480}, {800, 600}, {1344, 700}, {1, 1}, {3, 5}, {61, 7}, {1343, 3}};
    for (const auto& size : anSizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        OwnFrame frame(size[0], size[1], rng);
        const size_t nPixels = frame.ab.size();
        std::vector<BYTE> abOut(nPixels * 3 + kGuardBytes, kGuard);
        EXPECT_EQ(1, gdiGetDriverFunctions()->gdiCaptureScreen(abOut.data()));
        const std::vector<BYTE> abWant = CapturedPlain(frame.ab.data(), nPixels, gRgbQuads);
        ASSERT_EQ(0, memcmp(abOut.data(), abWant.data(), abWant.size()));
        for (size_t j = abWant.size(); j < abOut.size(); j++)
            ASSERT_EQ(kGuard, abOut[j]) << "past the end at " << j - abWant.size();
        if (size[0] == 1344) {
            for (const CaptureKernel* k : RunnableKernels())
                EXPECT_TRUE(KernelMatches(*k, frame.ab.data(), nPixels, gRgbQuads, 0));
        }
    }
}

}  // namespace
