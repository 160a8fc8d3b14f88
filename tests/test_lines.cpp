/* Lines, boxes and diamonds through the table: the written pixel tables, the edges of the
 * buffer at the corners of a real mode, and end points anywhere in the 32-bit range. */
#include "enginePixels.h"
#include <climits>

static const BYTE kSentinel = 0x33;
static const int kColor = 0x7C4;     /* only the low byte, 0xC4, counts */
static const BYTE kPainted = 0xC4;

struct OutlineCase {
    const char* pszName;
    RECT rc;
    std::vector<Pixel> pixels;  /* each once; the order and repeats show in unit_engine */
};

class Lines : public OpenModeTest<kSentinel> {
protected:
    ::testing::AssertionResult Painted(const std::vector<Pixel>& pixels)
    {
        Picture want(W, H, kSentinel);
        want.Set(pixels, kPainted);
        return BufferMatches(Buffer(), want);
    }
    /* Each case on a fresh buffer; the caller's rectangle is left as it was. */
    void ExpectOutlines(const std::vector<OutlineCase>& cases,
                        void(__cdecl* pfnDraw)(const RECT*, int))
    {
        for (const OutlineCase& c : cases) {
            SCOPED_TRACE(c.pszName);
            FillBuffer(kSentinel);
            RECT rc = c.rc;
            pfnDraw(&rc, kColor);
            EXPECT_TRUE(Painted(c.pixels));
            EXPECT_TRUE(rc.left == c.rc.left && rc.top == c.rc.top && rc.right == c.rc.right &&
                        rc.bottom == c.rc.bottom);
        }
    }
};

static std::vector<Pixel> Row(int y, int x1, int x2)
{
    std::vector<Pixel> v;
    for (int x = x1; x <= x2; x++)
        v.push_back({x, y});
    return v;
}

static std::vector<Pixel> Column(int x, int y1, int y2)
{
    std::vector<Pixel> v;
    for (int y = y1; y <= y2; y++)
        v.push_back({x, y});
    return v;
}

static std::vector<Pixel> Join(std::vector<Pixel> a, const std::vector<Pixel>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/* ---- gdiDrawLine ---- */

struct LineCase {
    const char* pszName;
    int x1, y1, x2, y2;
    std::vector<Pixel> pixels;
};

static std::vector<LineCase> LineCases(int W, int H)
{
    std::vector<Pixel> diagonal;
    for (int x = 1; x < W && x - 1 < H; x++)
        diagonal.push_back({x, x - 1});
    return {
        /* the error starts at 0: the minor axis ends one step short */
        {"Shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
        {"ShallowReversed", 5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 1}}},
        {"Diagonal", 0, 0, 3, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 2}}},
        {"DiagonalFive", 0, 0, 5, 5, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}}},
        {"Steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}},
        {"Horizontal", 0, 0, 5, 0, Row(0, 0, 5)},
        {"Point", 3, 3, 3, 3, {{3, 3}}},
        /* every pixel is clipped on its own */
        {"OutOfTopLeft", 0, 0, -3, -3, {{0, 0}}},
        {"OutOfBottomRight", W - 1, H - 1, W + 2, H + 2, {{W - 1, H - 1}}},
        {"IntoBottomRight", W - 1, H - 1, W - 6, H - 3,
         {{W - 1, H - 1}, {W - 2, H - 1}, {W - 3, H - 1}, {W - 4, H - 2}, {W - 5, H - 2},
          {W - 6, H - 2}}},
        {"PointOutside", W, 3, W, 3, {}},
        {"AcrossTheWidth", -100, 5, W + 100, 5, Row(5, 0, W - 1)},
        {"AcrossTheHeight", 7, H + 50, 7, -50, Column(7, 0, H - 1)},
        {"WhollyOutside", -10, -1, W + 10, -1, {}},
        /* far end points: step i = x + 2e9 has moved the minor axis (2i - 1) / 4e9 times */
        {"FarShallow", -2000000000, 5, 2000000000, 7, Join({{0, 5}}, Row(6, 1, W - 1))},
        {"FarSteep", 5, -2000000000, 7, 2000000000, Join({{5, 0}}, Column(6, 1, H - 1))},
        {"FarVertical", 3, 2000000000, 3, -2000000000, Column(3, 0, H - 1)},
        /* equal deltas: step i is at (x1 + i, y1 + i - 1) */
        {"FarDiagonal", -2000000000, -2000000000, 2000000000, 2000000000, diagonal},
        {"WholeRangeDiagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX, diagonal},
    };
}

TEST_P(Lines, DrawLineWritesTheSteppedPixels)
{
    for (const LineCase& c : LineCases(W, H)) {
        SCOPED_TRACE(c.pszName);
        FillBuffer(kSentinel);
        Table().gdiDrawLine(c.x1, c.y1, c.x2, c.y2, kColor, 0x55);
        EXPECT_TRUE(Painted(c.pixels));
    }
}

/* ---- gdiDrawBox ---- */


static std::vector<OutlineCase> BoxCases(int W, int H)
{
    return {
        {"Example", {1, 1, 6, 4},
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {5, 4},
          {4, 4}, {3, 4}, {2, 4}, {1, 4}, {1, 3}, {1, 2}}},
        /* right and bottom sides lie just outside; the left side stops short of its end */
        {"WholeBuffer", {0, 0, W, H}, Join(Row(0, 0, W - 1), Column(0, 1, H - 1))},
        {"OverTopLeft", {-2, -2, 3, 3},
         {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}}},
        {"OverBottomRight", {W - 4, H - 4, W + 1, H + 1},
         Join(Row(H - 4, W - 4, W - 1), Column(W - 4, H - 3, H - 1))},
        {"OnePixelSides", {1, 1, 2, 2}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
        {"AroundAPixel", {1, 1, 3, 3},
         {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}}},
        {"NoWidth", {4, 2, 4, 9}, {}},
        {"NoHeight", {2, 4, 9, 4}, {}},
        {"FarSides", {-2000000000, 5, 2000000000, 7}, Join(Row(5, 0, W - 1), Row(7, 0, W - 1))},
        {"WholeIntRange", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {}},
    };
}

TEST_P(Lines, DrawBoxWritesFourSidesEachShortOfItsEnd)
{
    ExpectOutlines(BoxCases(W, H), Table().gdiDrawBox);
}

/* ---- gdiDrawDiamond ---- */

static std::vector<OutlineCase> DiamondCases(int W, int H)
{
    (void)W;
    return {
        {"Example", {1, 1, 6, 4},
         {{3, 1}, {4, 1}, {5, 1}, {6, 2}, {5, 3}, {4, 3}, {3, 4}, {2, 3}, {1, 2}, {2, 2}}},
        {"AroundAPixel", {1, 1, 3, 3}, {{2, 1}, {3, 2}, {2, 3}, {1, 2}}},
        /* its fourth segment runs from (1, 1) to (1, 1) */
        {"OnePixelSides", {1, 1, 2, 2}, {{1, 1}, {2, 1}, {1, 2}}},
        {"NoWidth", {4, 2, 4, 9}, {}},
        {"NoHeight", {2, 4, 9, 4}, {}},
        /* Vertices (0, -2e9), (2, 0), (0, 2e9), (-2, 0). The steps along x truncate to 0 and
         * those along y to 65535, so the upper sides stop some 30,000 rows short of the buffer and
         * only the second side, down from (2, 0), crosses the buffer. */
        {"Tall", {-2, -2000000000, 2, 2000000000}, Column(2, 0, H - 1)},
    };
}

TEST_P(Lines, DrawDiamondWritesFourSegmentsFromTheTopVertex)
{
    ExpectOutlines(DiamondCases(W, H), Table().gdiDrawDiamond);
}

INSTANTIATE_TEST_SUITE_P(Modes, Lines, ::testing::Values(0, 1, 3));

/* ---- assertions ---- */

class LinesDeath : public DriverTest {};

TEST_F(LinesDeath, OutlinesAssertOnReversedEdges)
{
    Open(0);
    ExpectReversedRectsAssert("gdiDrawBox", [](RECT* prc) { Table().gdiDrawBox(prc, kColor); },
                              "gdiEngine", 322);
    ExpectReversedRectsAssert("gdiDrawDiamond",
                              [](RECT* prc) { Table().gdiDrawDiamond(prc, kColor); },
                              "gdiEngine", 294);
}
