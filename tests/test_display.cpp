/* Display modes, the host's buffer notices, palette, capture, clearing and presentation. */
#include "HostSide.h"
#include <cstdio>
#include <cstring>

class Display : public DriverTest {};

// The search resumes one character after each hit, so overlapping matches are counted too.
static int CountOccurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

/* ---- modes ---- */

struct ModeCase {
    int nMode;
    int nWidth;
    int nHeight;
    const char* pszLog;
};

static const ModeCase kModes[] = {
    {0, 640, 480, "Opening GDI window at 640x480..."},
    {3, 1344, 700, "Opening GDI window at Halvar's resolution..."},
    {1, 800, 600, "Opening GDI window at 800x600..."},
    {2, 800, 600, "Opening GDI window at 800x600..."},
    {7, 800, 600, "Opening GDI window at 800x600..."},
    {-1, 800, 600, "Opening GDI window at 800x600..."},  /* any other value */
};

class Modes : public DriverTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(Modes, OpenMakesTheModesBufferLogsItsLineAndTellsTheHost)
{
    const ModeCase& c = GetParam();
    // Each mode gets a log of its own; the + 1 keeps a minus sign out of the name, so mode -1 uses
    // vqgdi-modes-0.log.
    std::string log = TempPath(("vqgdi-modes-" + std::to_string(c.nMode + 1) + ".log").c_str());
    // A log left by an earlier run could add its lines to the counts below.
    remove(log.c_str());
    SetEnvVar("TUK_LOG_FILE", log.c_str());
    Open(c.nMode);
    SetEnvVar("TUK_LOG_FILE", "");

    EXPECT_EQ(c.nWidth, Width());
    EXPECT_EQ(c.nHeight, Height());
    BYTE* pb = nullptr;
    int nHeight = 0, nWidth = 0;
    // This export takes the height before the width, the reverse of the order in BufferChange.
    Driver().pfnGetBackBuffer(&pb, &nHeight, &nWidth);
    EXPECT_EQ(c.nWidth, nWidth);
    EXPECT_EQ(c.nHeight, nHeight);
    ASSERT_NE(nullptr, pb);
    // An ASSERT, because the next check reads element 0 and must not run on an empty list.
    ASSERT_EQ(1u, gBufferChanges.size());
    EXPECT_EQ((BufferChange{pb, c.nWidth, c.nHeight, 0}), gBufferChanges[0]);

    std::string text = ReadFileText(log);
    EXPECT_EQ(1, CountOccurrences(text, c.pszLog)) << text;
    // The shared start of the line is counted as well, so an additional line naming another size
    // fails the test.
    EXPECT_EQ(1, CountOccurrences(text, "Opening GDI window")) << text;
    /* The whole buffer is ours to write: first and last byte. */
    pb[0] = 1;
    pb[c.nWidth * c.nHeight - 1] = 2;
    remove(log.c_str());
}

INSTANTIATE_TEST_SUITE_P(All, Modes, ::testing::ValuesIn(kModes));

TEST_F(Display, CloseTellsTheHostOnceAndKeepsTheSize)
{
    Open(0);
    // Drops the notice the opening gave, leaving only the one from the close to be counted.
    gBufferChanges.clear();
    EXPECT_EQ(1, Table().gdiCloseWindow());
    // The window was closed through the driver's table and not through the fixture's Close(), so
    // the fixture's flag is changed by hand.
    bOpen = false;
    ASSERT_EQ(1u, gBufferChanges.size());
    EXPECT_EQ((BufferChange{nullptr, 0, 0, 0}), gBufferChanges[0]);
    EXPECT_EQ(640, Width());
    EXPECT_EQ(480, Height());
    // Starts as a non-null value, so the null found afterwards proves that the export wrote it.
    BYTE* pb = reinterpret_cast<BYTE*>(1);
    int nHeight = 0, nWidth = 0;
    Driver().pfnGetBackBuffer(&pb, &nHeight, &nWidth);
    EXPECT_EQ(nullptr, pb);
    EXPECT_EQ(480, nHeight);
    EXPECT_EQ(640, nWidth);
}

TEST_F(Display, ChangeModeDropsThenAnnouncesTheNewBuffer)
{
    const struct { int nFrom, nTo, nWidth, nHeight; const char* pszLog; } aCases[] = {
        {2, 3, 1344, 700, "Opening GDI window at Halvar's resolution..."},
        {3, 0, 640, 480, "Opening GDI window at 640x480..."},
        {1, 1, 800, 600, "Opening GDI window at 800x600..."},  /* the mode in force */
    };
    for (const auto& c : aCases) {
        // The trace shows both modes as one number: 23 is the change from 2 to 3, and 30 the one
        // from 3 to 0.
        SCOPED_TRACE(c.nFrom * 10 + c.nTo);
        Open(c.nFrom);
        std::string log = TempPath("vqgdi-change.log");
        remove(log.c_str());
        // Set only after Open, so that the opening's own line stays out of the log and the count
        // of 1 belongs to the change.
        SetEnvVar("TUK_LOG_FILE", log.c_str());
        gBufferChanges.clear();
        EXPECT_EQ(1, Table().gdiChangeDisplayMode(12345, c.nTo));
        SetEnvVar("TUK_LOG_FILE", "");
        ASSERT_EQ(2u, gBufferChanges.size());
        // The host first hears that the old buffer is gone, then gets the new one. The 1 to 1 case
        // expects both notices even though the size stays the same.
        EXPECT_EQ((BufferChange{nullptr, 0, 0, 0}), gBufferChanges[0]);
        EXPECT_EQ((BufferChange{Buffer(), c.nWidth, c.nHeight, 0}), gBufferChanges[1]);
        EXPECT_NE(nullptr, Buffer());
        EXPECT_EQ(c.nWidth, Width());
        EXPECT_EQ(c.nHeight, Height());
        EXPECT_EQ(1, CountOccurrences(ReadFileText(log), c.pszLog));
        remove(log.c_str());
        Close();
    }
}

TEST_F(Display, ChangeModeKeepsThePaletteHandle)
{
    Open(0);
    HPALETTE hBefore = nullptr, hAfter = nullptr;
    RGBQUAD* pQuads = nullptr;
    Driver().pfnGetPalette(&hBefore, &pQuads);
    Table().gdiChangeDisplayMode(0, 3);
    Driver().pfnGetPalette(&hAfter, &pQuads);
    EXPECT_EQ(hBefore, hAfter);
}

/* ---- palette and capture ---- */

static void GradientPalette(PALETTEENTRY* p)
{
    // Red equals the index and the other channels run differently, so a wrong index or swapped
    // channels show up. Entry 7 is red 7, green 93, blue 248, flags 3.
    for (int i = 0; i < 256; i++)
        p[i] = {BYTE(i), BYTE(i ^ 0x5A), BYTE(255 - i), BYTE(i & 3)};
}

TEST_F(Display, SetPaletteFillsTheQuadsInBitmapOrder)
{
    Open(1);
    PALETTEENTRY aEntries[256] = {};
    aEntries[5] = {10, 20, 30, 0};
    aEntries[6] = {1, 2, 3, 0x04};  /* the flags never reach the quads */
    EXPECT_EQ(256, Table().gdiSetPalette(aEntries));
    HPALETTE hPal = nullptr;
    RGBQUAD* pQuads = nullptr;
    Driver().pfnGetPalette(&hPal, &pQuads);
    // An RGBQUAD lies in memory as blue, green, red, reserved: red 10, green 20, blue 30 become
    // 30, 20, 10, 0. Entry 6 must also end in 0 despite its flags of 4.
    const BYTE abFive[4] = {30, 20, 10, 0};
    const BYTE abSix[4] = {3, 2, 1, 0};
    EXPECT_EQ(0, memcmp(abFive, &pQuads[5], 4));
    EXPECT_EQ(0, memcmp(abSix, &pQuads[6], 4));

    FillBuffer(5);
    // The picture takes 800 * 600 * 3 = 1,440,000 bytes; the three added ones hold 0xEE, and the
    // first of them is checked after the capture.
    std::vector<BYTE> rgb((size_t)Width() * Height() * 3 + 3, 0xEE);
    EXPECT_EQ(1, Table().gdiCaptureScreen(rgb.data()));
    for (size_t i = 0; i < (size_t)Width() * Height(); i++) {
        ASSERT_EQ(10, rgb[3 * i]) << i;
        ASSERT_EQ(20, rgb[3 * i + 1]) << i;
        ASSERT_EQ(30, rgb[3 * i + 2]) << i;
    }
    /* Exactly width x height x 3 bytes are written. */
    EXPECT_EQ(0xEE, rgb[rgb.size() - 3]);
}

/* A null palette sets nothing: the colours in force stay, in the quads and the capture. */
TEST_F(Display, NullPaletteSetsNothingAndKeepsTheColours)
{
    Open(1);
    PALETTEENTRY aEntries[256];
    GradientPalette(aEntries);
    ASSERT_EQ(256, Table().gdiSetPalette(aEntries));
    HPALETTE hPal = nullptr;
    RGBQUAD* pQuads = nullptr;
    Driver().pfnGetPalette(&hPal, &pQuads);
    // Copied out, because the comparison below reads through the same pQuads pointer and would
    // otherwise have no earlier state to compare with.
    std::vector<RGBQUAD> before(pQuads, pQuads + 256);

    EXPECT_EQ(0, Table().gdiSetPalette(nullptr));
    EXPECT_EQ(0, memcmp(before.data(), pQuads, 256 * sizeof(RGBQUAD)));
    FillBuffer(7);
    std::vector<BYTE> rgb((size_t)Width() * Height() * 3);
    EXPECT_EQ(1, Table().gdiCaptureScreen(rgb.data()));
    EXPECT_EQ(aEntries[7].peRed, rgb[0]);
    EXPECT_EQ(aEntries[7].peGreen, rgb[1]);
    EXPECT_EQ(aEntries[7].peBlue, rgb[2]);
}

TEST_F(Display, CaptureIsRowsTopDownRedFirst)
{
    Open(0);
    PALETTEENTRY aEntries[256];
    GradientPalette(aEntries);
    Table().gdiSetPalette(aEntries);
    BYTE* pb = Buffer();
    // A step of 3 per column and 7 per row gives the corners different indexes: (0, 0) has 0,
    // (639, 0) has 125, (0, 479) has 25 and (639, 479) has 150. A flipped picture therefore fails.
    for (int y = 0; y < Height(); y++)
        for (int x = 0; x < Width(); x++)
            pb[y * Width() + x] = BYTE(x * 3 + y * 7);
    std::vector<BYTE> rgb((size_t)Width() * Height() * 3);
    Table().gdiCaptureScreen(rgb.data());
    const struct { int x, y; } aPoints[] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {321, 200}};
    for (const auto& p : aPoints) {
        BYTE bIndex = BYTE(p.x * 3 + p.y * 7);
        // Three bytes per pixel with no padding between rows: (321, 200) starts at (200 * 640 +
        // 321) * 3 = 384,963.
        const BYTE* pbPixel = &rgb[((size_t)p.y * Width() + p.x) * 3];
        EXPECT_EQ(aEntries[bIndex].peRed, pbPixel[0]) << p.x << "," << p.y;
        EXPECT_EQ(aEntries[bIndex].peGreen, pbPixel[1]) << p.x << "," << p.y;
        EXPECT_EQ(aEntries[bIndex].peBlue, pbPixel[2]) << p.x << "," << p.y;
    }
}

/* Colours given before the window opens stay in force for presents and captures. */
TEST_F(Display, PaletteSetBeforeOpenStaysInTheQuads)
{
    PALETTEENTRY aEntries[256] = {};
    aEntries[9] = {200, 100, 50, 0};
    Table().gdiSetPalette(aEntries);
    Open(0);
    FillBuffer(9);
    // Exactly the size of a mode 0 capture, 921,600 bytes.
    BYTE abRgb[640 * 480 * 3];
    Table().gdiCaptureScreen(abRgb);
    EXPECT_EQ(200, abRgb[0]);
    EXPECT_EQ(100, abRgb[1]);
    EXPECT_EQ(50, abRgb[2]);
    // Where no window can be made, the capture alone is checked. The expected 0xC86432 is red 200,
    // green 100, blue 50.
    if (hWnd) {
        Table().gdiPresent();
        EXPECT_EQ(0xC86432u, WindowPixelRgb(hWnd, 10, 10));
    }
}

TEST(DisplayFresh, ClearAndCaptureBeforeAnyWindowWriteNothing)
{
    // Needs a process of its own, since an earlier test may have opened a window in this one. The
    // capture still returns 1, and the 0xAB filling shows that it wrote nothing.
    IN_FRESH_PROCESS({
        InitWithZeroRecords();
        BYTE abOut[16];
        memset(abOut, 0xAB, sizeof abOut);
        Table().gdiClearScreen(0);
        Table().gdiClearScreen(1);
        EXPECT_EQ(1, Table().gdiCaptureScreen(abOut));
        for (BYTE b : abOut)
            EXPECT_EQ(0xAB, b);
        Table().gdiShutdown();
    });
}

/* ---- clearing ---- */

struct ClearCase {
    int nMode;
    // Whether the clear is asked for through gdiBeginScene or directly through gdiClearScreen.
    bool bThroughScene;
    // Zero means different things on the two paths: gdiClearScreen then clears the whole buffer,
    // gdiBeginScene clears nothing. A nonzero value spares the bottom 47 rows on both.
    int nFlag;
    // Counted from the top. With the bottom spared it is the height less 47: 433 of 480, 553 of
    // 600, 653 of 700.
    int nClearedRows;
};

static const ClearCase kClears[] = {
    {0, false, 1, 433},   /* the bottom 47 rows stay */
    {0, false, 0, 480},   /* all 307,200 bytes */
    {1, true, 1, 553},
    {1, true, 0, 0},      /* no clear asked for */
    {3, true, -7, 653},   /* any nonzero flag spares the bottom rows */
    {3, false, 2, 653},
};

class Clears : public DriverTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(Clears, ZeroTheTopRowsOnly)
{
    const ClearCase& c = GetParam();
    Open(c.nMode);
    FillBuffer(0x77);
    if (c.bThroughScene) {
        ASSERT_EQ(1, Table().gdiBeginScene(c.nFlag, 0xFF, -1, -1));
        Table().gdiEndScene();
    } else {
        Table().gdiClearScreen(c.nFlag);
    }
    const BYTE* pb = Buffer();
    // For mode 0 with flag 1 this is 433 * 640 = 277,120 bytes that must be zero; the remaining
    // 30,080 must still hold 0x77.
    size_t nCleared = (size_t)c.nClearedRows * Width();
    size_t nAll = (size_t)Width() * Height();
    for (size_t i = 0; i < nAll; i++)
        ASSERT_EQ(i < nCleared ? 0 : 0x77, pb[i]) << "row " << i / Width();
}

INSTANTIATE_TEST_SUITE_P(All, Clears, ::testing::ValuesIn(kClears));

/* ---- presentation ---- */

class Presents : public DriverTest, public ::testing::WithParamInterface<int> {};

/* After a present the window shows the palette colour of each pixel's index. */
TEST_P(Presents, WindowShowsThePaletteColoursOfTheIndexes)
{
    Open(GetParam());
    if (!hWnd)
        GTEST_SKIP() << "no window can be made here";
    PALETTEENTRY aEntries[256];
    GradientPalette(aEntries);
    Table().gdiSetPalette(aEntries);
    BYTE* pb = Buffer();
    int nWidth = Width(), nHeight = Height();
    // Blocks of 8 x 4 pixels share an index, and neighbouring blocks differ. Point (77, 5) gives 9
    // ^ 1 = 8, and (333, 111) gives 41 ^ 27 = 50.
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nWidth; x++)
            pb[y * nWidth + x] = BYTE((x / 8) ^ (y / 4));
    EXPECT_EQ(1, Table().gdiPresent());
    // The corners come from the mode's own size, so a picture that is shifted, stretched or cut
    // short at an edge is noticed.
    const struct { int x, y; } aPoints[] = {
        {0, 0}, {nWidth - 1, 0}, {0, nHeight - 1}, {nWidth - 1, nHeight - 1},
        {nWidth / 2, nHeight / 3}, {77, 5}, {333, 111},
    };
    for (const auto& p : aPoints) {
        const PALETTEENTRY& e = aEntries[BYTE((p.x / 8) ^ (p.y / 4))];
        // Packed as WindowPixelRgb returns it: index 8 has red 0x08, green 0x52 and blue 0xF7,
        // giving 0x0852F7.
        DWORD dwWant = (DWORD(e.peRed) << 16) | (DWORD(e.peGreen) << 8) | e.peBlue;
        EXPECT_EQ(dwWant, WindowPixelRgb(hWnd, p.x, p.y)) << p.x << "," << p.y;
    }
}

// One mode for each of the three sizes; mode 2 would only repeat the 800x600 of mode 1.
INSTANTIATE_TEST_SUITE_P(Modes, Presents, ::testing::Values(0, 1, 3));

/* The colours reach the window at the present, not at gdiSetPalette. */
TEST_F(Display, NewColoursShowAtTheNextPresent)
{
    Open(0);
    if (!hWnd)
        GTEST_SKIP() << "no window can be made here";
    PALETTEENTRY aEntries[256] = {};
    aEntries[3] = {0, 0, 255, 0};
    Table().gdiSetPalette(aEntries);
    FillBuffer(3);
    Table().gdiPresent();
    EXPECT_EQ(0x0000FFu, WindowPixelRgb(hWnd, 100, 100));
    aEntries[3] = {255, 0, 0, 0};
    Table().gdiSetPalette(aEntries);
    // Still the old blue. The buffer is not refilled before the next present, so the red seen
    // after it can come only from the new palette.
    EXPECT_EQ(0x0000FFu, WindowPixelRgb(hWnd, 100, 100));
    Table().gdiPresent();
    EXPECT_EQ(0xFF0000u, WindowPixelRgb(hWnd, 100, 100));
    /* A new mode's bitmap gets the colours at its first present too. */
    Table().gdiChangeDisplayMode(0, 1);
    // The changed mode has a new buffer, so the index is written again, while the palette is
    // deliberately not set a second time.
    FillBuffer(3);
    Table().gdiPresent();
    // This point lies outside 640x480, so only the enlarged window can show it.
    EXPECT_EQ(0xFF0000u, WindowPixelRgb(hWnd, 700, 500));
}

/* Before any window there is no palette to update: the count is 0, the colours are kept. */
TEST(DisplayFresh, PaletteBeforeAnyWindowSetsNoEntriesButKeepsTheColours)
{
    // Run apart from the other tests, because a window opened earlier could have left a palette
    // behind. The handle starts as 1, so reading null proves that the export stored it.
    IN_FRESH_PROCESS({
        InitWithZeroRecords();
        PALETTEENTRY aEntries[256] = {};
        aEntries[200] = {7, 8, 9, 0};
        EXPECT_EQ(0, Table().gdiSetPalette(aEntries));
        HPALETTE hPal = reinterpret_cast<HPALETTE>(1);
        RGBQUAD* pQuads = nullptr;
        Driver().pfnGetPalette(&hPal, &pQuads);
        EXPECT_EQ(nullptr, hPal);
        ASSERT_NE(nullptr, pQuads);
        EXPECT_EQ(9, pQuads[200].rgbBlue);
        EXPECT_EQ(8, pQuads[200].rgbGreen);
        EXPECT_EQ(7, pQuads[200].rgbRed);
        Table().gdiShutdown();
    });
}

/* After the window closed the size is stale and the buffer gone: clearing and capturing
 * touch nothing rather than writing through a null buffer. */
TEST_F(Display, ClearAndCaptureAfterCloseWriteNothing)
{
    Open(0);
    Close();
    // Far smaller than the 921,600 bytes of a 640x480 capture, which is enough because no byte may
    // be written.
    std::vector<BYTE> rgb(64, 0x3C);
    Table().gdiClearScreen(0);
    Table().gdiClearScreen(1);
    EXPECT_EQ(1, Table().gdiCaptureScreen(rgb.data()));
    for (BYTE b : rgb)
        EXPECT_EQ(0x3C, b);
    // The width is still 640, so the calls above had a nonzero size to work with and did nothing
    // all the same.
    EXPECT_EQ(640, Width());
}
