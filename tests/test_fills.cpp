/* Rectangle fills through the table: clipping to one short of the last column and row, the
 * three fill kinds, the assertions, and calls made while no back buffer exists. */
#include "enginePixels.h"
#include <climits>

static const BYTE kSentinel = 0x5C;
static const int kColor = 0x3A7;     /* only the low byte, 0xA7, counts */
static const BYTE kPainted = 0xA7;

static bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::string RectText(const RECT& r)
{
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

class Fills : public OpenModeTest<kSentinel> {};

/* ---- gdiFillRect ---- */

struct RectCase {
    const char* pszName;
    RECT rc;         /* given */
    RECT rcAfter;    /* what the caller's record holds afterwards */
    RECT rcPainted;  /* exclusive edges; empty when nothing is drawn */
};

/* The edges of a small buffer, reached at the corners of the mode's buffer. */
static std::vector<RectCase> RectCases(int W, int H)
{
    return {
        /* right and bottom clip to one short of the buffer's: the last column and row stay */
        {"WholeBuffer", {0, 0, W, H}, {0, 0, W - 1, H - 1}, {0, 0, W - 1, H - 1}},
        {"OverTopLeft", {-2, -2, 3, 2}, {0, 0, 3, 2}, {0, 0, 3, 2}},
        /* nothing drawn, yet the left is clipped */
        {"EndsAtLeftEdge", {-5, 0, 0, 3}, {0, 0, 0, 3}, {}},
        {"RightOfBuffer", {W + 2, 5, W + 12, H + 14}, {W + 2, 5, W + 12, H + 14}, {}},
        {"BelowBuffer", {4, H, 9, H + 3}, {4, H, 9, H + 3}, {}},
        {"EndsAtTopEdge", {4, -6, 9, 0}, {4, 0, 9, 0}, {}},
        {"LastColumnOnly", {W - 1, 0, W + 4, 3}, {W - 1, 0, W - 1, 3}, {}},
        {"LastRowOnly", {0, H - 1, 3, H + 2}, {0, H - 1, 3, H - 1}, {}},
        {"OverBottomRight", {W - 3, H - 2, W + 5, H + 9}, {W - 3, H - 2, W - 1, H - 1},
         {W - 3, H - 2, W - 1, H - 1}},
        {"EmptyWidth", {2, 2, 2, 5}, {2, 2, 2, 5}, {}},
        {"EmptyPoint", {3, 3, 3, 3}, {3, 3, 3, 3}, {}},
        {"Interior", {10, 20, 15, 22}, {10, 20, 15, 22}, {10, 20, 15, 22}},
        {"OnePixel", {7, 9, 8, 10}, {7, 9, 8, 10}, {7, 9, 8, 10}},
        {"WholeIntRange", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, W - 1, H - 1},
         {0, 0, W - 1, H - 1}},
        {"FarLeftOnly", {INT_MIN, 4, -1, 8}, {INT_MIN, 4, -1, 8}, {}},
    };
}

TEST_P(Fills, FillRectPaintsTheClippedRectAndWritesItBack)
{
    for (const RectCase& c : RectCases(W, H)) {
        SCOPED_TRACE(c.pszName);
        FillBuffer(kSentinel);
        RECT rc = c.rc;
        Table().gdiFillRect(&rc, kColor);
        EXPECT_TRUE(SameRect(c.rcAfter, rc)) << RectText(rc);
        Picture want(W, H, kSentinel);
        want.SetRect(c.rcPainted.left, c.rcPainted.top, c.rcPainted.right, c.rcPainted.bottom,
                     kPainted);
        EXPECT_TRUE(BufferMatches(Buffer(), want));
    }
}

TEST_P(Fills, FillRectWritesOverWhatIsThere)
{
    /* Rows of different values underneath: the plain kind ignores them. */
    for (int y = 0; y < H; y++)
        memset(Buffer() + (size_t)y * W, y & 0xFF, W);
    RECT rc = {1, 1, W - 2, 40};
    Table().gdiFillRect(&rc, kColor);
    Picture want(W, H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            want.At(x, y) = (BYTE)y;
    want.SetRect(1, 1, W - 2, 40, kPainted);
    EXPECT_TRUE(BufferMatches(Buffer(), want));
}

/* ---- gdiFillSquareAt ---- */

struct SquareCase {
    const char* pszName;
    POINT pt;
    int nSize;
    RECT rcPainted;
};

static std::vector<SquareCase> SquareCases(int W, int H)
{
    return {
        {"SizeZero", {4, 3}, 0, {}},
        {"SizeOneIsThePoint", {4, 3}, 1, {4, 3, 5, 4}},
        {"SizeTwo", {4, 3}, 2, {3, 2, 6, 5}},
        {"SizeThree", {4, 3}, 3, {2, 1, 7, 6}},
        {"LowByteOf258", {4, 3}, 258, {3, 2, 6, 5}},
        {"LowByteOf513", {4, 3}, 513, {4, 3, 5, 4}},
        {"LowByteOf256", {4, 3}, 256, {}},
        {"TopLeftCorner", {0, 0}, 2, {0, 0, 2, 2}},
        /* the clip stops one short of the last column and row */
        {"BottomRightCorner", {W - 1, H - 1}, 2, {W - 2, H - 2, W - 1, H - 1}},
        {"TopRightCorner", {W - 1, 0}, 3, {W - 3, 0, W - 1, 3}},
        {"Largest", {100, 300}, 255, {100 - 254, 300 - 254, 100 + 255, 300 + 255}},
        /* near the ends of the range the square neither wraps nor asserts */
        {"AtIntMax", {INT_MAX, INT_MAX}, 255, {}},
        {"AtIntMin", {INT_MIN, INT_MIN}, 255, {}},
        {"AtIntMaxRow", {5, INT_MAX - 3}, 9, {}},
    };
}

TEST_P(Fills, FillSquareAtPaintsAnOddSquareAroundThePoint)
{
    for (const SquareCase& c : SquareCases(W, H)) {
        SCOPED_TRACE(c.pszName);
        FillBuffer(kSentinel);
        POINT pt = c.pt;
        Table().gdiFillSquareAt(&pt, c.nSize, kColor);
        EXPECT_EQ(c.pt.x, pt.x);
        EXPECT_EQ(c.pt.y, pt.y);
        Picture want(W, H, kSentinel);
        RECT r = c.rcPainted;
        want.SetRect(std::max(0L + r.left, 0L), std::max(0L + r.top, 0L),
                     std::min(0L + r.right, W - 1L), std::min(0L + r.bottom, H - 1L), kPainted);
        EXPECT_TRUE(BufferMatches(Buffer(), want));
    }
}

/* ---- gdiFillRectMode, plain kind ---- */

struct ModeRectCase {
    const char* pszName;
    int nX1, nY1, nX2, nY2;
    RECT rcPainted;
};

static std::vector<ModeRectCase> ModeRectCases(int W, int H)
{
    return {
        {"WholeBuffer", 0, 0, W, H, {0, 0, W - 1, H - 1}},
        {"OverTopLeft", -5, -5, 3, 2, {0, 0, 3, 2}},
        {"OverBottomRight", W - 3, H - 3, W + 100, H + 100, {W - 3, H - 3, W - 1, H - 1}},
        {"WholeIntRange", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {0, 0, W - 1, H - 1}},
        {"Interior", 30, 40, 97, 45, {30, 40, 97, 45}},
        /* equal columns end the call before the rows are compared */
        {"EqualColumnsReversedRows", 2, 1, 2, 0, {}},
        /* both rows clamp to the last one */
        {"RowsBelowBuffer", 1, H + 1, 3, H, {}},
        {"ColumnsRightOfBuffer", W + 1, 1, W + 9, 5, {}},
        {"RowsAboveBuffer", 1, -3, 3, -8, {}},
        /* reversed columns: refused, nothing drawn */
        {"ReversedColumns", 5, 1, 3, 4, {}},
        {"ReversedColumnsFar", INT_MAX, 1, INT_MIN, 4, {}},
    };
}

TEST_P(Fills, FillRectModePlainPaintsBetweenTheClampedCorners)
{
    for (int nMode : {5, 7}) {
        for (const ModeRectCase& c : ModeRectCases(W, H)) {
            SCOPED_TRACE(std::string(c.pszName) + " mode " + std::to_string(nMode));
            FillBuffer(kSentinel);
            Table().gdiFillRectMode(c.nX1, c.nY1, c.nX2, c.nY2, kColor, nMode);
            Picture want(W, H, kSentinel);
            want.SetRect(c.rcPainted.left, c.rcPainted.top, c.rcPainted.right,
                         c.rcPainted.bottom, kPainted);
            EXPECT_TRUE(BufferMatches(Buffer(), want));
        }
    }
}

/* ---- gdiFillRectMode, remap and blend kinds ---- */

/* Every pixel different from its neighbours, so that a misplaced lookup shows. */
static BYTE Pattern(int x, int y)
{
    return (BYTE)(x * 7 + y * 13 + (x >> 3) * 5);
}

class TableFills : public Fills {
protected:
    void SetUp() override
    {
        Fills::SetUp();
        abRemap.resize(256);
        abBlend.resize(65536);
        for (int p = 0; p < 256; p++)
            abRemap[p] = (BYTE)(p * 37 + 11);
        for (int p = 0; p < 256; p++)
            for (int c = 0; c < 256; c++)
                abBlend[p * 256 + c] = (BYTE)(p * 3 + c * 5 + (p * c >> 7) + 1);
        ColorTables t = {};
        t.apbTables[CT_REMAP_MODE3] = abRemap.data();
        t.apbTables[CT_BLEND_MODE0] = abBlend.data();
        Table().gdiSetColorTables(&t);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                Buffer()[(size_t)y * W + x] = Pattern(x, y);
    }
    Picture Patterned() const
    {
        Picture p(W, H, 0);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                p.At(x, y) = Pattern(x, y);
        return p;
    }
    std::vector<BYTE> abRemap, abBlend;
};

TEST_P(TableFills, RemapAndBlendReadThePixelThroughTheTable)
{
    struct Shape {
        int nX1, nY1, nX2, nY2;
    };
    /* widths around the 32-pixel vectors, and the clamps at both corners */
    const std::vector<Shape> shapes = {
        {3, 2, 4, 3},      {5, 6, 36, 9},       {5, 10, 37, 12},    {5, 14, 38, 15},
        {9, 20, 73, 23},   {0, 30, 97, 31},     {-9, -9, 2, 2},     {W - 40, H - 3, W + 7, H + 7},
        {INT_MIN, 100, INT_MAX, 104},
    };
    for (int nKind = 0; nKind < 2; nKind++) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(std::string(nKind ? "blend " : "remap ") + std::to_string(s.nX1) + "," +
                         std::to_string(s.nY1) + "," + std::to_string(s.nX2) + "," +
                         std::to_string(s.nY2));
            Picture want = Patterned();
            memcpy(Buffer(), want.ab.data(), want.ab.size());
            Table().gdiFillRectMode(s.nX1, s.nY1, s.nX2, s.nY2, kColor, nKind ? 0 : 3);
            int x1 = std::min(std::max(s.nX1, 0), W - 1), x2 = std::min(std::max(s.nX2, 0), W - 1);
            int y1 = std::min(std::max(s.nY1, 0), H - 1), y2 = std::min(std::max(s.nY2, 0), H - 1);
            for (int y = y1; y < y2; y++)
                for (int x = x1; x < x2; x++) {
                    BYTE p = want.At(x, y);
                    /* the present pixel picks the row of the blend table */
                    want.At(x, y) = nKind ? abBlend[p * 256 + kPainted] : abRemap[p];
                }
            EXPECT_TRUE(BufferMatches(Buffer(), want));
        }
    }
}

TEST_P(TableFills, RemapIgnoresTheColour)
{
    Table().gdiFillRectMode(10, 10, 80, 20, 1, 3);
    Picture once(W, H, 0);
    memcpy(once.ab.data(), Buffer(), once.ab.size());
    memcpy(Buffer(), Patterned().ab.data(), once.ab.size());
    Table().gdiFillRectMode(10, 10, 80, 20, 200, 3);
    EXPECT_TRUE(BufferMatches(Buffer(), once));
}

TEST_P(TableFills, NullEntryDrawsNothing)
{
    ColorTables t = {};
    t.apbTables[CT_REMAP_MODE3] = abRemap.data();
    Table().gdiSetColorTables(&t);
    for (int nMode : {0, 1, 2, 4, 6}) {
        SCOPED_TRACE(nMode);
        Table().gdiFillRectMode(0, 0, W, H, kColor, nMode);
        EXPECT_TRUE(BufferMatches(Buffer(), Patterned()));
    }
}

/* ---- assertions ---- */

using FillsDeath = Fills;

TEST_P(FillsDeath, ReversedEdgesAssert)
{
    auto fill = [](RECT* prc) { Table().gdiFillRect(prc, kColor); };
    ExpectReversedRectsAssert("gdiFillRect", fill, "gdiEngine", 350);
    RECT rcOutside = {W + 10, 0, W + 5, 1};
    ExpectAssertions({
        /* even wholly outside the buffer */
        {.pszName = "FillRect outside", .call = [&] { fill(&rcOutside); },
         .pszExpr = "prc->left <= prc->right", .pszFile = "gdiEngine", .nLine = 350},
        {.pszName = "FillRectMode rows",
         .call = [&] { Table().gdiFillRectMode(1, 4, 3, 2, kColor, 5); },
         .pszExpr = "nY2 > nY1", .pszFile = "gdiEngine", .nLine = 50},
        /* the clamped rows are compared, not the arguments */
        {.pszName = "FillRectMode clamped rows",
         .call = [&] { Table().gdiFillRectMode(1, H + 50, 3, H - 3, kColor, 5); },
         .pszExpr = "nY2 > nY1", .pszFile = "gdiEngine", .nLine = 50},
        /* reversed columns do not spare reversed rows */
        {.pszName = "FillRectMode both",
         .call = [&] { Table().gdiFillRectMode(3, 4, 1, 2, kColor, 5); },
         .pszExpr = "nY2 > nY1", .pszFile = "gdiEngine", .nLine = 50},
        {.pszName = "FillRectAlpha rows",
         .call = [&] { Table().gdiFillRectAlpha(1, 4, 3, 2, kColor, 255); },
         .pszExpr = "nY2 > nY1", .pszFile = "gdiEngine", .nLine = 50},
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, Fills, ::testing::Values(0, 1, 3));
INSTANTIATE_TEST_SUITE_P(Modes, TableFills, ::testing::Values(0, 3));
INSTANTIATE_TEST_SUITE_P(Large, FillsDeath, ::testing::Values(3));

/* ---- no back buffer ---- */

class NoBuffer : public DriverTest {};

/* Before the first window and after the last one, every primitive returns at once; the
 * stale size after a close must not lead it to the old buffer's memory. */
static void CallEveryPrimitive()
{
    RECT rc = {-5, 2, 30, 40};
    Table().gdiFillRect(&rc, 1);
    EXPECT_EQ(-5, rc.left);
    POINT pt = {3, 3};
    Table().gdiFillSquareAt(&pt, 4, 1);
    Table().gdiFillRectMode(0, 0, 40, 40, 1, 5);
    Table().gdiFillRectAlpha(0, 0, 40, 40, 1, 255);
    Table().gdiDrawLine(0, 0, 40, 30, 1, 0);
    RECT rcBox = {1, 1, 30, 20};
    Table().gdiDrawBox(&rcBox, 1);
    Table().gdiDrawDiamond(&rcBox, 1);
}

TEST_F(NoBuffer, BeforeAnyWindowNothingHappens)
{
    CallEveryPrimitive();
}

TEST_F(NoBuffer, AfterCloseNothingHappens)
{
    Open(3);
    Close();
    BYTE* pb = nullptr;
    int nHeight = 0, nWidth = 0;
    Driver().pfnGetBackBuffer(&pb, &nHeight, &nWidth);
    ASSERT_EQ(nullptr, pb);
    CallEveryPrimitive();
}
