/* What the fill, line, colour-table and pause suites share: fixtures that open a display mode,
 * expected pictures built from lists of
 * pixels, compared with the whole back buffer so that a stray write anywhere shows. */
#ifndef VQ_ENGINEPIXELS_H
#define VQ_ENGINEPIXELS_H

#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "HostSide.h"

struct Pixel {
    int x;
    int y;
};

/* A picture of the back buffer's size, every pixel at a sentinel to begin with. */
struct Picture {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<BYTE> ab;
    Picture(int w, int h, BYTE bFill) : nWidth(w), nHeight(h), ab((size_t)w * h, bFill) {}
    BYTE& At(int x, int y) { return ab[(size_t)y * nWidth + x]; }
    void Set(const std::vector<Pixel>& pixels, BYTE b)
    {
        for (const Pixel& p : pixels)
            At(p.x, p.y) = b;
    }
    void SetRect(int nLeft, int nTop, int nRight, int nBottom, BYTE b)
    {
        for (int y = nTop; y < nBottom; y++)
            for (int x = nLeft; x < nRight; x++)
                At(x, y) = b;
    }
    void SetRect(const RECT& rc, BYTE b) { SetRect(rc.left, rc.top, rc.right, rc.bottom, b); }
};

/* The driver opened in a display mode, its size kept in W and H. */
class SizedDriverTest : public DriverTest {
protected:
    void OpenSized(int nMode)
    {
        Open(nMode);
        W = Width();
        H = Height();
    }
    int W = 0, H = 0;
};

/* The driver opened in display mode 0. */
class ModeZeroTest : public SizedDriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        OpenSized(0);
    }
};

/* The driver opened in the display mode given as the test's parameter, every pixel of its
 * buffer at the suite's sentinel. */
template <BYTE kSentinel>
class OpenModeTest : public SizedDriverTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        OpenSized(GetParam());
        FillBuffer(kSentinel);
    }
};

/* Every pixel of the buffer equals the picture; the first few differences are named. */
inline ::testing::AssertionResult BufferMatches(const BYTE* pb, const Picture& want)
{
    int nBad = 0;
    std::string text;
    for (int y = 0; y < want.nHeight; y++)
        for (int x = 0; x < want.nWidth; x++) {
            BYTE bGot = pb[(size_t)y * want.nWidth + x];
            BYTE bWant = want.ab[(size_t)y * want.nWidth + x];
            if (bGot == bWant)
                continue;
            if (nBad++ < 8) {
                char sz[80];
                snprintf(sz, sizeof sz, " (%d,%d) is %d, not %d;", x, y, bGot, bWant);
                text += sz;
            }
        }
    if (nBad == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nBad << " pixels differ:" << text;
}

/* Counts of writes per pixel, from a list in which a pixel written twice appears twice. */
inline std::vector<Pixel> Distinct(const std::vector<Pixel>& pixels)
{
    std::vector<Pixel> out;
    for (const Pixel& p : pixels) {
        bool bSeen = false;
        for (const Pixel& q : out)
            bSeen = bSeen || (q.x == p.x && q.y == p.y);
        if (!bSeen)
            out.push_back(p);
    }
    return out;
}

#endif
