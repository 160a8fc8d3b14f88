/* Sprites drawn through the table by our sprite library stand-in, end to end: the pixels
 * each slot leaves in the back buffer against a per-pixel oracle, the tables read within
 * their sizes, the marker of slot 52 and the nearest palette colour. */
#include "HostSide.h"
#include "SpriteLibrary.h"
#include "SpriteFiles.h"
#include <memory>

namespace {

// Owns one loaded sprite for the length of a test. The encoded file lives only inside the
// constructor, so after that the cels are reached through pt alone, and the destructor hands pt
// back to the library that allocated it.
struct Sprite {
    VqCmpSprite* pt = nullptr;
    explicit Sprite(const std::vector<TestCel>& cels)
    {
        std::vector<BYTE> file = SpriteFile(cels);
        char szError[160] = "";
        pt = SpriteLib().pfnLoadSprite(file.data(), (unsigned)file.size(), szError,
                                       sizeof szError);
        // A fatal ASSERT cannot be used in a constructor because it returns, so a failed load is
        // only recorded here, with the loader's message, and pt stays null.
        EXPECT_NE(nullptr, pt) << szError;
    }
    ~Sprite() { SpriteLib().pfnFreeSprite(pt); }
    CelRef Cel(int n) const
    {
        // The bound reference is used together with pt, so the Sprite must outlive it. Since the
        // method returns a value, a failed bind is again recorded without stopping the test.
        CelRef t;
        EXPECT_EQ(1, SpriteLib().pfnBindCel(&t, pt, n));
        return t;
    }
};

/* Every table the record names, each exactly its size on the heap, so that a read past a
 * table's end is a sanitizer error. */
class SpriteDraw : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        Open(1);
        // One generator with a fixed seed fills the colour tables, the recolour table and the
        // background in that order. Drawing from it in another order changes the data of every
        // test in the fixture.
        std::mt19937 rng(1234);
        ColorTables tTables;
        RandomColorTables(rng, apbTables, tTables);
        Table().gdiSetColorTables(&tTables);
        // What the library was told about tables outlives a test, so it is cleared before this
        // test's own tables are declared.
        SpriteLib().pfnForget();
        // Declares entry 0 up to CT_BLEND_MODE0. An undeclared table is read as a plain 256-byte
        // remap, so without this loop the blend modes would not match the oracle.
        for (int i = 0; i <= CT_BLEND_MODE0; i++)
            ASSERT_EQ(1, SpriteLib().pfnDeclare(apbTables[i].get()));
        pbOwnRecolor.reset(new BYTE[256]);
        for (int k = 0; k < 256; k++)
            pbOwnRecolor[k] = (BYTE)rng();
        Background(rng);
    }
    // The plain switch belongs to the library, not to the fixture, and the oracle test ends with
    // it on. Resetting it here keeps the reference loops from leaking into later tests.
    void TearDown() override
    {
        SpriteLib().pfnForget();
        SpriteLib().pfnPlain(0);
        DriverTest::TearDown();
    }
    // Random pixels give the blends varied destinations and make a stray write show up almost
    // anywhere, which a flat colour would not.
    void Background(std::mt19937& rng)
    {
        for (int i = 0; i < Width() * Height(); i++)
            Buffer()[i] = (BYTE)rng();
    }
    const BYTE* Entry(int i) const { return apbTables[i].get(); }
    /* Table choice as the host expects it. */
    Tables LitTables(int nLight, int nMode, const BYTE* pbRecolor) const
    {
        // Only the low byte of the light counts, in steps of eight. Light 300 becomes 44, and 44
        // >> 3 is 5, so entry 8 is used; 0 gives entry 3 and 254 gives entry 34. A low byte of 255
        // means no light table. Mode 7 takes entry 70 whatever the light is.
        Tables t;
        t.pbRecolor = pbRecolor;
        t.pbMode = ModeTable(nMode);
        t.bBlend = nMode >= 0 && nMode <= 2;
        if (nMode == 7)
            t.pbLight = Entry(70);
        else if ((nLight & 255) != 255)
            t.pbLight = Entry(3 + ((nLight & 255) >> 3));
        return t;
    }
    const BYTE* ModeTable(int nMode) const
    {
        // The three blend modes use entries 2, 1 and 0, in reverse order, while modes 3, 4 and 6
        // are remaps. Mode 5, mode 7 and values outside the range have no mode table; mode 7 works
        // through the light table instead.
        switch (nMode) {
        case 0: return Entry(2);
        case 1: return Entry(1);
        case 2: return Entry(0);
        case 3: return Entry(65);
        case 4: return Entry(66);
        case 6: return Entry(67);
        default: return nullptr;
        }
    }
    // Taken before a draw, the copy gives the oracle the same starting pixels as the library,
    // which matters because blends read the destination.
    std::vector<BYTE> Snapshot() const
    {
        return std::vector<BYTE>(Buffer(), Buffer() + (size_t)Width() * Height());
    }
    // The last two values are the clip columns, left included and right excluded, here the full
    // width. The clipped case narrows them afterwards.
    Target Whole(BYTE* pb) const { return {pb, Width(), Height(), 0, Width()}; }
    std::unique_ptr<BYTE[]> apbTables[CT_ENTRIES];
    std::unique_ptr<BYTE[]> pbOwnRecolor;
};

/* Index of the first differing pixel as "(x, y)", or "" when equal. */
std::string FirstDifference(const std::vector<BYTE>& a, const BYTE* pb, int nWidth)
{
    // Pixels are stored row by row, so with a width of 640 index 1290 is reported as (10, 2). The
    // size of a sets the length compared, so pb must hold at least as many pixels. to_string
    // prints the bytes as numbers, where streaming them would print characters.
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != pb[i])
            return "(" + std::to_string(i % nWidth) + ", " + std::to_string(i / nWidth) +
                   "): expected " + std::to_string(a[i]) + ", got " + std::to_string(pb[i]);
    return "";
}

}  // namespace

TEST_F(SpriteDraw, SmallCelLandsAboveItsBottomEdge)
{
    /* W 3, H 2, OX -1: drawn at (10, 20) it covers columns 9 to 11, rows 18 and 19. */
    TestCel c;
    c.nWidth = 3;
    c.nHeight = 2;
    c.nOffsetX = -1;
    // Rows run from top to bottom and -1 is a transparent pixel, so three of the six positions
    // must keep the background value 200.
    c.anPixels = {5, -1, 6, -1, 7, -1};
    // An empty cel comes first so that the drawn one has index 1; a library that ignored the index
    // would draw nothing.
    Sprite tSprite({TestCel(), c});
    CelRef tCel = tSprite.Cel(1);
    FillBuffer(200);
    // Light 255, mode 5 and no recolour select no table, so the stored values must arrive
    // unchanged.
    EXPECT_EQ(1, Table().gdiDrawSpriteEx(&tCel, 10, 20, 255, 5, nullptr));
    std::vector<BYTE> expected((size_t)Width() * Height(), 200);
    expected[18 * Width() + 9] = 5;
    expected[18 * Width() + 11] = 6;
    expected[19 * Width() + 10] = 7;
    EXPECT_EQ("", FirstDifference(expected, Buffer(), Width()));
}

TEST_F(SpriteDraw, UnboundOrOutOfRangeCelIsNotDrawn)
{
    std::mt19937 rng(3);
    Sprite tSprite({RandomCel(rng, 20)});
    CelRef tNone = {};
    // The sprite has one cel, so index 1 is the first one past the end. These references are
    // filled by hand because binding is the step that would check the index.
    CelRef tPast = {nullptr, tSprite.pt, 1};
    CelRef tNegative = {nullptr, tSprite.pt, -1};
    std::vector<BYTE> before = Snapshot();
    for (CelRef* pt : {&tNone, &tPast, &tNegative}) {
        EXPECT_EQ(0, Table().gdiDrawSprite(pt, 300, 300, 255, 5, 0, nullptr));
        EXPECT_EQ(0, Table().gdiDrawSpriteRecolored(pt, 300, 300, 255, 5, 0));
        Table().gdiDrawSpriteShadow(pt, 300, 300);
    }
    EXPECT_EQ("", FirstDifference(before, Buffer(), Width()));
}

/* Random cels at random places through every sprite slot, against the oracle; then the same
 * with the library's per-pixel reference loops. */
TEST_F(SpriteDraw, EverySlotMatchesTheOracle)
{
    // The second pass turns on the reference loops and uses seed 78 instead of 77, so it draws
    // other cels rather than repeating the first pass.
    for (int bPlain : {0, 1}) {
        SpriteLib().pfnPlain(bPlain);
        std::mt19937 rng(77 + bPlain);
        for (int nRound = 0; nRound < 400; nRound++) {
            TestCel c = RandomCel(rng, nRound % 10 == 0 ? 300 : 70);
            Sprite tSprite({c});
            CelRef tCel = tSprite.Cel(0);
            // x runs from -200 to 999 and y from -200 to 799, so cels also cross the edges of the
            // buffer or miss it.
            int x = (int)(rng() % 1200) - 200, y = (int)(rng() % 1000) - 200;
            // Modes run from -1 to 8, which includes values with no table. Light goes up to 299,
            // past one byte, to exercise the masking in LitTables.
            int nMode = (int)(rng() % 10) - 1;
            int nLight = rng() % 3 == 0 ? 255 : (int)(rng() % 300);
            int nSlot = (int)(rng() % 6);
            // The buffer is not refilled between rounds, so each round draws over the result of
            // the one before. The snapshot must therefore be taken here, before the slot is
            // called.
            std::vector<BYTE> expected = Snapshot();
            Target t = Whole(expected.data());
            std::string what = "round " + std::to_string(nRound) + " slot kind " +
                               std::to_string(nSlot) + " mode " + std::to_string(nMode) +
                               " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            switch (nSlot) {
            case 0: {
                const BYTE* pbRecolor = rng() % 2 ? pbOwnRecolor.get() : nullptr;
                // The argument after the mode is random and the oracle never sees it, so it must
                // not influence the pixels.
                Table().gdiDrawSprite(&tCel, x, y, nLight, nMode, (int)rng(), pbRecolor);
                OracleCel(t, c, x, y, LitTables(nLight, nMode, pbRecolor), 0, c.nHeight);
                break;
            }
            case 1: {
                // The number runs from -2 to 21. Only 1 to 19 select a recolour table, entries 53
                // to 71; the others must draw without one.
                int nRecolor = (int)(rng() % 24) - 2;
                const BYTE* pbRecolor =
                    nRecolor >= 1 && nRecolor <= 19 ? Entry(52 + nRecolor) : nullptr;
                Table().gdiDrawSpriteRecolored(&tCel, x, y, nLight, nMode, nRecolor);
                OracleCel(t, c, x, y, LitTables(nLight, nMode, pbRecolor), 0, c.nHeight);
                break;
            }
            case 2: {
                // Both values run from -3 to the height plus 2, so negative, zero and too large
                // requests all occur.
                int nCut = (int)(rng() % (c.nHeight + 6)) - 3;
                int nCount = (int)(rng() % (c.nHeight + 6)) - 3;
                Table().gdiDrawSpriteRows(&tCel, x, y, nCut, nCount, nMode);
                Tables tab = LitTables(255, nMode, nullptr);
                // Asking for light 255 is not enough to get no light table, because LitTables
                // still returns entry 70 for mode 7. This slot takes no light, so the pointer is
                // cleared.
                tab.pbLight = nullptr;
                // The cut removes rows from the bottom and a negative cut counts as none. With
                // height 10, cut 2 and count 3, rows 5 to 7 of the cel are drawn.
                int nEnd = c.nHeight - (nCut > 0 ? nCut : 0);
                if (nCount > 0)
                    OracleCel(t, c, x, y, tab, nEnd - nCount, nEnd);
                break;
            }
            case 3: {
                int bFlag = (int)(rng() % 2);
                // The host flag is set before each shadow draw. With it on, the oracle darkens
                // through entry 0; with it off, it gets no table.
                gTestHostInfo.bBlendEffects = bFlag;
                Table().gdiDrawSpriteShadow(&tCel, x, y);
                OracleShadow(t, c, x, y, bFlag ? Entry(0) : nullptr);
                break;
            }
            case 4: {
                if (c.nHeight == 0)
                    continue;  /* inside the range that is the assertion of the next suite */
                ClipRect r;
                // The width is -20 to 479 and the height -20 to 379, so some rectangles are
                // inverted and must leave the buffer unchanged.
                r.left = (int)(rng() % 1000) - 100;
                r.right = r.left + (int)(rng() % 500) - 20;
                r.top = (int)(rng() % 800) - 100;
                r.bottom = r.top + (int)(rng() % 400) - 20;
                Table().gdiDrawSpriteClipped(&tCel, x, y, &r, nMode);
                /* The band the host would ask for: the Part's arithmetic. */
                int nLeft = r.left > 0 ? r.left : 0, nRight = r.right < Width() ? r.right : Width();
                int nTop = r.top > 0 ? r.top : 0, nBottom = r.bottom < Height() ? r.bottom : Height();
                // L is the cel's first column, T its first row and B the row just below its last
                // one.
                long long L = (long long)x + c.nOffsetX, B = (long long)y + c.nOffsetY;
                long long T = B - c.nHeight;
                // This break leaves only the switch. The comparison below still runs and demands
                // that the slot drew nothing.
                if (nLeft > nRight || L >= nRight || L + c.nWidth < nLeft || nTop > nBottom ||
                    B < nTop || T > nBottom)
                    break;
                // The row at nBottom itself is kept. With B 220, nBottom 200 and height 100 the
                // cut is 19 and the count 81, which is rows 120 to 200. When the cel starts above
                // nTop, the + 1 adds a row there too: B 100 and nTop 50 give 51 rows, 49 to 99.
                long long nCut = B > nBottom ? B - nBottom - 1 : 0;
                long long nCount = T >= nTop ? c.nHeight - nCut : B - nTop - nCut + 1;
                Tables tab = LitTables(255, nMode, nullptr);
                tab.pbLight = nullptr;
                t.nClipLeft = nLeft;
                t.nClipRight = nRight;
                OracleCel(t, c, x, y, tab, (int)(c.nHeight - nCut - nCount),
                          (int)(c.nHeight - nCut));
                break;
            }
            default: {
                const BYTE* pbRecolor = rng() % 2 ? pbOwnRecolor.get() : nullptr;
                Table().gdiDrawSpriteEx(&tCel, x, y, nLight, nMode, pbRecolor);
                OracleCel(t, c, x, y, LitTables(nLight, nMode, pbRecolor), 0, c.nHeight);
                break;
            }
            }
            ASSERT_EQ("", FirstDifference(expected, Buffer(), Width())) << what;
        }
    }
}

TEST_F(SpriteDraw, ClippedBandStaysInsideTheClipColumns)
{
    /* An opaque 64 x 100 cel over the worked rectangle: nothing left of 100 or right of 299,
     * and nothing below row 200. */
    TestCel c;
    c.nWidth = 64;
    c.nHeight = 100;
    c.nOffsetX = -32;
    c.anPixels.assign(64 * 100, 9);
    Sprite tSprite({c});
    CelRef tCel = tSprite.Cel(0);
    ClipRect r = {100, 300, 50, 200};
    // The cel spans x - 32 to x + 31. At 90 that is 58 to 121, cut on the left to 100; at 200 it
    // fits; at 310 it is 278 to 341, cut on the right to 299.
    for (int x : {90, 200, 310}) {
        FillBuffer(1);
        Table().gdiDrawSpriteClipped(&tCel, x, 220, &r, 5);
        // The extremes start inverted, so a draw that changes nothing fails the checks below.
        int nMinX = Width(), nMaxX = -1, nMinY = Height(), nMaxY = -1;
        for (int y = 0; y < Height(); y++)
            for (int i = 0; i < Width(); i++)
                if (Buffer()[y * Width() + i] != 1) {
                    nMinX = std::min(nMinX, i);
                    nMaxX = std::max(nMaxX, i);
                    nMinY = std::min(nMinY, y);
                    nMaxY = std::max(nMaxY, y);
                }
        EXPECT_EQ(std::max(100, x - 32), nMinX) << "x " << x;
        EXPECT_EQ(std::min(299, x + 31), nMaxX) << "x " << x;
        // The top row is 220 - 100. The rectangle's bottom row is drawn, although its right column
        // is not.
        EXPECT_EQ(120, nMinY);
        EXPECT_EQ(200, nMaxY);
    }
}

TEST_F(SpriteDraw, UndeclaredModeTableIsReadAsARemapOfTheDestination)
{
    /* Only 256 bytes of a table the library was not told about are read: this one is the
     * blend table of mode 0, but forgotten. */
    SpriteLib().pfnForget();
    std::mt19937 rng(5);
    TestCel c = RandomCel(rng, 60);
    Sprite tSprite({c});
    CelRef tCel = tSprite.Cel(0);
    std::vector<BYTE> expected = Snapshot();
    Tables tab;
    // bBlend is left alone, so the oracle treats the table as a remap of the destination even
    // though mode 0 normally blends.
    tab.pbMode = Entry(2);
    OracleCel(Whole(expected.data()), c, 400, 300, tab, 0, c.nHeight);
    Table().gdiDrawSpriteEx(&tCel, 400, 300, 255, 0, nullptr);
    EXPECT_EQ("", FirstDifference(expected, Buffer(), Width()));
}

TEST_F(SpriteDraw, ClippedCelOfNoHeightInsideTheRangeIsAnAssertion)
{
    TestCel c;
    // Only the width is set, so the cel has no rows, while its position lies well inside the
    // rectangle and passes the range test.
    c.nWidth = 10;
    Sprite tSprite({c});
    CelRef tCel = tSprite.Cel(0);
    ClipRect r = {100, 300, 50, 200};
    // EXPECT_EXIT runs the draw in a child process, so the exit does not end the test run. Both
    // the exit status and the printed report must match.
    EXPECT_EXIT(Table().gdiDrawSpriteClipped(&tCel, 200, 150, &r, 5), ExitedWithMinusOne,
                AssertionReport("ptClipRect->bottom > 0", "gdiSprite", 206));
}

TEST_F(SpriteDraw, DrawAtMarksAtMostEightyByEighty)
{
    // The first two positions leave one free column and row next to the buffer's edges, so a mark
    // that spills over by one pixel is seen there.
    for (auto p : {std::make_pair(1, 1), std::make_pair(Width() - 81, Height() - 81),
                   std::make_pair(400, 300)}) {
        FillBuffer(3);
        EXPECT_NE(0, Table().gdiDrawAtPosition(p.first, p.second));
        // The box check alone would pass if nothing were drawn, hence the count.
        int nChanged = 0;
        for (int y = 0; y < Height(); y++)
            for (int x = 0; x < Width(); x++)
                if (Buffer()[y * Width() + x] != 3) {
                    nChanged++;
                    EXPECT_TRUE(x >= p.first && x < p.first + 80 && y >= p.second &&
                                y < p.second + 80)
                        << "(" << x << ", " << y << ")";
                }
        EXPECT_GT(nChanged, 0);
    }
}

// The count comes second, before the three colour parts, whereas the case table below lists it
// after them.
typedef int (__cdecl *PFNNEAREST)(const PALETTEENTRY*, int, int, int, int);

TEST(SpriteLibrary, NearestColorBySquaredDistanceLowestIndexOnATie)
{
    auto pfnNearest = LibraryOperation<PFNNEAREST>("VqCmpNearestColor", 10004);
    PALETTEENTRY aPal[256] = {};
    // Along this ramp each entry has a colour of its own: entry 255 is (255, 0, 127) and entry 199
    // is (199, 56, 99). With only 200 entries in play, 199 is therefore the closest to the last
    // colour.
    for (int i = 0; i < 256; i++)
        aPal[i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
    aPal[10] = {100, 100, 100, 0};
    aPal[20] = {100, 100, 100, 0};  /* same colour, higher index */
    aPal[30] = {0, 0, 0, 0};
    aPal[31] = {2, 0, 0, 0};        /* distance 1 from (1,0,0), as is index 30 */
    struct { int r, g, b, nCount, nExpected; } aCases[] = {
        {100, 100, 100, 256, 10},  /* exact, first of two */
        {1, 0, 0, 256, 30},        /* tie at distance 1 */
        {101, 99, 101, 256, 10},   /* nearest, not exact */
        {255, 0, 127, 256, 255},   /* the last entry */
        {255, 0, 127, 200, 199},   /* only the first 200 entries count */
        {100, 100, 100, 15, 10},
    };
    for (auto c : aCases)
        EXPECT_EQ(c.nExpected, pfnNearest(aPal, c.nCount, c.r, c.g, c.b))
            << c.r << " " << c.g << " " << c.b << " of " << c.nCount;
}
