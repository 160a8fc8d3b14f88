/* The fills, lines and segments with a back buffer of the test's own: the small buffers of
 * the written examples, the segment's repeated writes made visible through a counting remap
 * table, and the fast loops checked against the plain ones on random input. */
#include "enginePixels.h"
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include "gdiInternal.h"
#include "gdiEngine.h"
#include "engineOracle.h"
#include "unitBuffers.h"

static const BYTE kSentinel = 0x5C;
static const BYTE kPainted = 0xA7;

/* ---- the written examples, in their own buffer sizes ---- */

TEST(SmallBuffers, FillRectIn8x6)
{
    struct Case {
        RECT rc, rcAfter, rcPainted = {};
    };
    const Case cases[] = {
        {.rc = {0, 0, 8, 6}, .rcAfter = {0, 0, 7, 5}, .rcPainted = {0, 0, 7, 5}},  /* 35 pixels */
        {.rc = {-2, -2, 3, 2}, .rcAfter = {0, 0, 3, 2}, .rcPainted = {0, 0, 3, 2}},
        {.rc = {-5, 0, 0, 3}, .rcAfter = {0, 0, 0, 3}},
        {.rc = {10, 5, 20, 20}, .rcAfter = {10, 5, 20, 20}},  /* wholly outside: left as it was */
        {.rc = {7, 0, 12, 3}, .rcAfter = {7, 0, 7, 3}},
        {.rc = {2, 2, 2, 5}, .rcAfter = {2, 2, 2, 5}},
        {.rc = {3, 3, 3, 3}, .rcAfter = {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rc.left * 1000 + c.rc.top);
        OwnBuffer buf(8, 6, kSentinel);
        RECT rc = c.rc;
        gdiFillRect(&rc, kPainted);
        EXPECT_EQ(0, memcmp(&rc, &c.rcAfter, sizeof rc));
        Picture want(8, 6, kSentinel);
        want.SetRect(c.rcPainted, kPainted);
        EXPECT_TRUE(BufferMatches(buf.Data(), want));
    }
}

TEST(SmallBuffers, FillSquareIn10x8)
{
    struct Case {
        POINT pt;
        int nSize;
        RECT rcPainted;
    };
    const Case cases[] = {
        {{4, 3}, 0, {}},          {{4, 3}, 1, {4, 3, 5, 4}},  {{4, 3}, 2, {3, 2, 6, 5}},
        {{4, 3}, 3, {2, 1, 7, 6}}, {{4, 3}, 258, {3, 2, 6, 5}}, {{4, 3}, 513, {4, 3, 5, 4}},
        {{4, 3}, 256, {}},        {{0, 0}, 2, {0, 0, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nSize);
        OwnBuffer buf(10, 8, kSentinel);
        gdiFillSquareAt(&c.pt, c.nSize, kPainted);
        Picture want(10, 8, kSentinel);
        want.SetRect(c.rcPainted, kPainted);
        EXPECT_TRUE(BufferMatches(buf.Data(), want));
    }
}

TEST(SmallBuffers, FillRectModeIn8x6)
{
    struct Case {
        int nX1, nY1, nX2, nY2;
        RECT rcPainted = {};
    };
    const Case cases[] = {
        {.nX1 = 0, .nY1 = 0, .nX2 = 8, .nY2 = 6, .rcPainted = {0, 0, 7, 5}},
        {.nX1 = 2, .nY1 = 1, .nX2 = 2, .nY2 = 0},  /* equal columns: the rows are never compared */
        {.nX1 = 1, .nY1 = 7, .nX2 = 3, .nY2 = 6},  /* both rows clamp to 5 */
        {.nX1 = 5, .nY1 = 1, .nX2 = 2, .nY2 = 4},  /* reversed columns draw nothing */
        {.nX1 = -9, .nY1 = -9, .nX2 = 3, .nY2 = 2, .rcPainted = {0, 0, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nX1 * 1000 + c.nY1);
        OwnBuffer buf(8, 6, kSentinel);
        gdiFillRectMode(c.nX1, c.nY1, c.nX2, c.nY2, kPainted, 5);
        Picture want(8, 6, kSentinel);
        want.SetRect(c.rcPainted, kPainted);
        EXPECT_TRUE(BufferMatches(buf.Data(), want));
    }
}

static void FillReversedRowsIn8x6()
{
    OwnBuffer buf(8, 6, kSentinel);
    gdiFillRectMode(1, 4, 3, 2, kPainted, 5);
}

TEST(SmallBuffersDeathTest, FillRectModeAssertsIn8x6)
{
    EXPECT_EXIT(FillReversedRowsIn8x6(), ExitedWithMinusOne,
                AssertionReport("nY2 > nY1", "gdiEngine", 50));
}

TEST(SmallBuffers, LinesIn16x10)
{
    OwnBuffer buf(16, 10, kSentinel);
    gdiDrawLine(0, 0, -3, -3, kPainted, 0);
    Picture want(16, 10, kSentinel);
    want.Set({{0, 0}}, kPainted);
    EXPECT_TRUE(BufferMatches(buf.Data(), want));
    gdiDrawLine(0, 0, 5, 5, kPainted, 0);
    want.Set({{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}}, kPainted);
    EXPECT_TRUE(BufferMatches(buf.Data(), want));
}

TEST(SmallBuffers, OutlinesIn12x10)
{
    struct Case {
        bool bDiamond;
        RECT rc;
        std::vector<Pixel> pixels;
    };
    std::vector<Pixel> whole;
    for (int x = 0; x < 12; x++)
        whole.push_back({x, 0});
    for (int y = 9; y >= 1; y--)
        whole.push_back({0, y});
    const Case cases[] = {
        {false, {0, 0, 12, 10}, whole},  /* 21 pixels */
        {false, {-2, -2, 3, 3}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}}},
        {false, {1, 1, 2, 2}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
        {false, {1, 1, 3, 3}, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}}},
        {true, {1, 1, 3, 3}, {{2, 1}, {3, 2}, {2, 3}, {1, 2}}},
        {true, {1, 1, 2, 2}, {{1, 1}, {2, 1}, {1, 2}}},
        {false, {4, 2, 4, 7}, {}},
        {true, {2, 4, 8, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bDiamond ? "diamond " : "box ") + std::to_string(c.rc.left) +
                     "," + std::to_string(c.rc.top) + "," + std::to_string(c.rc.right) + "," +
                     std::to_string(c.rc.bottom));
        OwnBuffer buf(12, 10, kSentinel);
        if (c.bDiamond)
            gdiDrawDiamond(&c.rc, kPainted);
        else
            gdiDrawBox(&c.rc, kPainted);
        Picture want(12, 10, kSentinel);
        want.Set(c.pixels, kPainted);
        EXPECT_TRUE(BufferMatches(buf.Data(), want));
    }
}

/* ---- the segment's writes, counted ---- */

/* With every pixel at 0 and table[v] = v + 1, a pixel ends as the number of its writes. */
static std::vector<BYTE> CountingTable()
{
    std::vector<BYTE> ab(256);
    for (int v = 0; v < 256; v++)
        ab[v] = (BYTE)(v + 1);
    return ab;
}

struct SegmentCase {
    int nWidth, nHeight;
    POINT ptStart, ptEnd;
    std::vector<Pixel> writes;  /* in order, a pixel written twice listed twice */
};

static const std::vector<SegmentCase>& SegmentCases()
{
    static const std::vector<SegmentCase> cases = {
        /* n = 6: both steps truncate, the first pixel is written twice */
        {16, 16, {0, 0}, {5, 2}, {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {16, 16, {0, 0}, {10, 10},
         {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 2}, {3, 3}, {3, 3}, {4, 4}, {5, 5}, {5, 5},
          {6, 6}, {7, 7}, {7, 7}, {8, 8}, {9, 9}}},
        {16, 16, {1, 1}, {6, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        /* entered at the end point, which is then written alone */
        {16, 16, {-1, 0}, {0, 0}, {{0, 0}}},
        {16, 16, {-3, 0}, {2, 0}, {{0, 0}, {1, 0}}},
        {16, 16, {4, 4}, {4, 4}, {}},
        /* the four sides of the diamond {1, 1, 6, 4} */
        {16, 16, {3, 1}, {6, 2}, {{3, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {16, 16, {6, 2}, {3, 4}, {{6, 2}, {6, 2}, {5, 3}, {4, 3}}},
        {16, 16, {3, 4}, {1, 2}, {{3, 4}, {3, 4}, {2, 3}}},
        {16, 16, {1, 2}, {3, 1}, {{1, 2}, {1, 2}, {2, 2}}},
        /* in a 5 x 5 buffer: cut at the top edge, and entered at the bottom and left at the top */
        {5, 5, {3, -2}, {3, 3}, {{3, 0}, {3, 1}, {3, 2}}},
        {5, 5, {0, 6}, {0, -3}, {{0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
    };
    return cases;
}

TEST(Segments, WritesAndRepeatsAsWritten)
{
    const std::vector<BYTE> abCount = CountingTable();
    for (const SegmentCase& c : SegmentCases()) {
        SCOPED_TRACE(std::to_string(c.ptStart.x) + "," + std::to_string(c.ptStart.y) + " to " +
                     std::to_string(c.ptEnd.x) + "," + std::to_string(c.ptEnd.y));
        Picture want(c.nWidth, c.nHeight, 0);
        for (const Pixel& p : c.writes)
            want.At(p.x, p.y)++;
        {
            OwnBuffer buf(c.nWidth, c.nHeight, 0);
            gdiDrawSegmentEx(&c.ptStart, &c.ptEnd, 0, abCount.data());
            EXPECT_TRUE(BufferMatches(buf.Data(), want)) << "fast";
        }
        {
            OwnBuffer buf(c.nWidth, c.nHeight, 0);
            gdiDrawSegmentPlain(&c.ptStart, &c.ptEnd, 0, abCount.data());
            EXPECT_TRUE(BufferMatches(buf.Data(), want)) << "plain";
        }
        /* with the colour, the same pixels and nothing else */
        OwnBuffer buf(c.nWidth, c.nHeight, kSentinel);
        gdiDrawSegment(&c.ptStart, &c.ptEnd, 0x100 | kPainted);
        Picture painted(c.nWidth, c.nHeight, kSentinel);
        painted.Set(c.writes, kPainted);
        EXPECT_TRUE(BufferMatches(buf.Data(), painted)) << "colour";
    }
}

/* ---- fast against plain, on random input ---- */

static const int kSizes[][2] = {{1, 1}, {5, 5}, {37, 23}, {200, 150}, {640, 480}};

class Oracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& ab : abRemaps) {
            ab.resize(256);
            for (auto& b : ab)
                b = (BYTE)rng();
        }
        for (auto& ab : abBlends) {
            ab.resize(65536);
            for (auto& b : ab)
                b = (BYTE)rng();
        }
        ColorTables t = {};
        t.apbTables[CT_BLEND_MODE2] = abBlends[0].data();
        t.apbTables[CT_BLEND_MODE1] = abBlends[1].data();
        t.apbTables[CT_BLEND_MODE0] = abBlends[2].data();
        t.apbTables[CT_REMAP_MODE3] = abRemaps[0].data();
        t.apbTables[CT_REMAP_MODE4] = abRemaps[1].data();
        t.apbTables[CT_REMAP_MODE6] = abRemaps[2].data();
        gdiSetColorTables(&t);
    }
    /* Near the buffer most of the time, sometimes anywhere in the 32-bit range. */
    int Coordinate(int nLimit, int nFar)
    {
        switch (rng() % 8) {
        case 0:
            return (int)rng();
        case 1:
            return (int)(rng() % (2u * nFar + 1)) - nFar;
        default:
            return (int)(rng() % (unsigned)(nLimit + 80)) - 40;
        }
    }
    /* Two corners, each a Coordinate of the buffer's width and height. */
    struct Corners {
        int x1, y1, x2, y2;
    };
    Corners RandomCorners(int nWidth, int nHeight, int nFar)
    {
        return {Coordinate(nWidth, nFar), Coordinate(nHeight, nFar), Coordinate(nWidth, nFar),
                Coordinate(nHeight, nFar)};
    }
    void Randomise(std::vector<BYTE>& ab)
    {
        for (auto& b : ab)
            b = (BYTE)rng();
    }
    /* Runs one call on a buffer and the plain call on a copy of it; they must agree. */
    template <class Fast, class Plain>
    void Compare(int nWidth, int nHeight, Fast fast, Plain plain, const std::string& what)
    {
        OwnBuffer a(nWidth, nHeight, 0);
        Randomise(a.ab);
        std::vector<BYTE> abBefore = a.ab;
        fast();
        std::vector<BYTE> abFast = a.ab;
        a.ab = abBefore;
        gpbOffscreenBuffer = a.Data();
        plain();
        Picture want(nWidth, nHeight, 0);
        want.ab = a.ab;
        ASSERT_TRUE(BufferMatches(abFast.data(), want)) << what;
    }
    std::mt19937 rng{20261222};
    std::vector<BYTE> abRemaps[3], abBlends[3];
};

static std::string Args(std::initializer_list<long long> args)
{
    std::string s;
    for (long long a : args)
        s += std::to_string(a) + " ";
    return s;
}

/* Runs body with each kernel set this processor runs, then lets the driver choose again. */
template <class Body>
static void ForEachKernelSet(Body body)
{
    for (const KernelSet& t : gdiKernelSets())
        if (t.pfnRuns()) {
            SCOPED_TRACE(t.pszName);
            gdiUseKernels(&t);
            body();
        }
    gdiUseKernels(nullptr);
}

TEST_F(Oracle, FillRect)
{
    ForEachKernelSet([&] {
    for (const auto& size : kSizes)
        for (int k = 0; k < 300; k++) {
            int W = size[0], H = size[1];
            auto [x1, y1, x2, y2] = RandomCorners(W, H, 1 << 20);
            RECT rc = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            RECT rcFast = rc, rcPlain = rc;
            int nColor = (int)rng();
            Compare(W, H, [&] { gdiFillRect(&rcFast, nColor); },
                    [&] { gdiFillRectPlain(&rcPlain, nColor); },
                    Args({W, H, rc.left, rc.top, rc.right, rc.bottom}));
            ASSERT_EQ(0, memcmp(&rcFast, &rcPlain, sizeof rc));
        }
    });
}

TEST_F(Oracle, FillRectMode)
{
    ForEachKernelSet([&] {
    for (const auto& size : kSizes)
        for (int k = 0; k < 400; k++) {
            int W = size[0], H = size[1];
            Corners c = RandomCorners(W, H, 1 << 20);
            /* rows in order, so that the call never asserts; the columns come either way */
            if (c.y1 > c.y2)
                std::swap(c.y1, c.y2);
            int nColor = (int)rng(), nMode = (int)(rng() % 12) - 2;
            Compare(W, H, [&] { gdiFillRectMode(c.x1, c.y1, c.x2, c.y2, nColor, nMode); },
                    [&] { gdiFillRectModePlain(c.x1, c.y1, c.x2, c.y2, nColor, nMode); },
                    Args({W, H, c.x1, c.y1, c.x2, c.y2, nMode}));
        }
    });
}

/* Every row width from 1 to 3 vectors of 64 and a bit, at alignments across a 64-byte block,
 * blended, remapped and plain. */
TEST_F(Oracle, RemapBlendAndFillAtEveryWidthAndOffset)
{
    RecordProperty("kernels", gdiKernels().pszName);
    ForEachKernelSet([&] {
        for (int nWidth = 1; nWidth <= 200; nWidth++)
            for (int nOffset = 0; nOffset < 64; nOffset += 9)
                for (int nMode : {0, 3, 5}) {
                    int nColor = (int)rng();
                    Compare(270, 4, [&] { gdiFillRectMode(nOffset, 1, nOffset + nWidth, 3, nColor, nMode); },
                            [&] { gdiFillRectModePlain(nOffset, 1, nOffset + nWidth, 3, nColor, nMode); },
                            Args({nWidth, nOffset, nMode}));
                }
    });
}

TEST_F(Oracle, DrawLine)
{
    for (const auto& size : kSizes)
        for (int k = 0; k < 300; k++) {
            int W = size[0], H = size[1];
            const Corners c = RandomCorners(W, H, 30000);
            /* the plain stepper walks every position: keep its walks moderate */
            if (llabs((long long)c.x2 - c.x1) > 100000 || llabs((long long)c.y2 - c.y1) > 100000)
                continue;
            int nColor = (int)rng();
            Compare(W, H, [&] { gdiDrawLine(c.x1, c.y1, c.x2, c.y2, nColor, 0); },
                    [&] { gdiDrawLinePlain(c.x1, c.y1, c.x2, c.y2, nColor); },
                    Args({W, H, c.x1, c.y1, c.x2, c.y2}));
        }
}

/* Each run length the stepper stores differently (rows of q or q + 1 pixels, q from 1 past
 * the widest store), in all eight octants, from inside and from outside the buffer, so that
 * the first run is cut at any point and the last one at any point. */
TEST_F(Oracle, DrawLineEveryRunLengthAndOctant)
{
    const int W = 200, H = 150;
    for (int q : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 130})
        for (int nOctant = 0; nOctant < 8; nOctant++)
            for (int k = 0; k < 12; k++) {
                const int nMin = 1 + (int)(rng() % 9), nMaj = q * nMin + (int)(rng() % nMin);
                int dx = nOctant & 1 ? -nMaj : nMaj, dy = nOctant & 2 ? -nMin : nMin;
                if (nOctant & 4)
                    std::swap(dx, dy);
                /* from inside, or from up to a line's length before an edge */
                const int x1 = (int)(rng() % (W + 2 * nMaj)) - nMaj;
                const int y1 = (int)(rng() % (H + 2 * nMaj)) - nMaj;
                const int nColor = (int)rng();
                Compare(W, H, [&] { gdiDrawLine(x1, y1, x1 + dx, y1 + dy, nColor, 0); },
                        [&] { gdiDrawLinePlain(x1, y1, x1 + dx, y1 + dy, nColor); },
                        Args({q, nOctant, x1, y1, dx, dy}));
            }
}

/* Lines of up to 2^24 steps, which the plain stepper can still walk, through a buffer from
 * far outside: a first run cut deep inside a long row, and errors near the major delta. */
TEST_F(Oracle, DrawLineLongThroughTheBuffer)
{
    const int W = 200, H = 150;
    for (int k = 0; k < 40; k++) {
        const int nLength = 1 << (12 + k % 13);
        const double a = (rng() % 3600) * 3.14159265358979 / 1800;
        const int x2 = (int)(rng() % W), y2 = (int)(rng() % H);
        int x1 = x2 - (int)(nLength * cos(a)), y1 = y2 - (int)(nLength * sin(a));
        int nColor = (int)rng();
        /* half of them run out of the buffer again on the far side */
        const int x3 = k % 2 ? x2 + (x2 - x1) : x2, y3 = k % 2 ? y2 + (y2 - y1) : y2;
        Compare(W, H, [&] { gdiDrawLine(x1, y1, x3, y3, nColor, 0); },
                [&] { gdiDrawLinePlain(x1, y1, x3, y3, nColor); }, Args({x1, y1, x3, y3}));
    }
}

TEST_F(Oracle, DrawSegment)
{
    const std::vector<BYTE> abCount = CountingTable();
    for (const auto& size : kSizes)
        for (int k = 0; k < 300; k++) {
            int W = size[0], H = size[1];
            /* deltas past 32767 too, where only wide arithmetic holds the steps */
            auto [x1, y1, x2, y2] = RandomCorners(W, H, 60000);
            POINT pt1 = {x1, y1}, pt2 = {x2, y2};
            if (llabs((long long)pt2.x - pt1.x) > 150000 || llabs((long long)pt2.y - pt1.y) > 150000)
                continue;
            const BYTE* pbRemap = k % 2 ? abCount.data() : nullptr;
            int nColor = (int)rng();
            Compare(W, H, [&] { gdiDrawSegmentEx(&pt1, &pt2, nColor, pbRemap); },
                    [&] { gdiDrawSegmentPlain(&pt1, &pt2, nColor, pbRemap); },
                    Args({W, H, pt1.x, pt1.y, pt2.x, pt2.y, k % 2}));
        }
}

/* Segments from just outside the buffer to points far beyond it: long walks that the plain
 * drawer can still afford, entering through every edge. */
TEST_F(Oracle, LongSegmentsThroughTheBuffer)
{
    const std::vector<BYTE> abCount = CountingTable();
    const int W = 200, H = 150;
    for (int k = 0; k < 200; k++) {
        POINT pt1 = {(int)(rng() % (W + 20)) - 10, (int)(rng() % (H + 20)) - 10};
        double a = (rng() % 3600) * 3.14159265358979 / 1800;
        int nLength = 32000 + (int)(rng() % 300000);
        POINT pt2 = {pt1.x + (int)(nLength * cos(a)), pt1.y + (int)(nLength * sin(a))};
        if (k % 2)
            std::swap(pt1, pt2);
        Compare(W, H, [&] { gdiDrawSegmentEx(&pt1, &pt2, 0, abCount.data()); },
                [&] { gdiDrawSegmentPlain(&pt1, &pt2, 0, abCount.data()); },
                Args({pt1.x, pt1.y, pt2.x, pt2.y}));
    }
}
