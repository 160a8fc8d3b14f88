/* Start-up, shut-down, the exports, the inert slots and the driver's assertions, from the
 * host's side. Cases that need a freshly loaded driver run in a child process. */
#include "HostSide.h"
#include <cstdlib>
#include <cstring>


// The table is fetched once and called through, and gdiAvailable answers 1 although this test
// itself has started nothing.
TEST(Exports, TableIsOneStaticRecord)
{
    DriverFunctions* pFirst = Driver().pFuncs;
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(1, pFirst->gdiAvailable());
    /* Every slot holds an operation. */
    void* const* ppSlots = reinterpret_cast<void* const*>(pFirst);
    // The record is walked as a plain array of DRIVER_SLOTS pointers, which works only while it
    // holds nothing but pointers of one size. A field of another size would shift the slots after
    // it.
    for (int i = 0; i < DRIVER_SLOTS; i++)
        EXPECT_NE(nullptr, ppSlots[i]) << "slot " << i;
}

// The outputs are preset to a non-null pointer and to -1, so a call that merely left them alone
// would fail. The driver has to write null and zeros itself.
TEST(Exports, BeforeInitNoCallbacksAndNoBuffer)
{
    IN_FRESH_PROCESS({
        EXPECT_EQ(nullptr, Driver().pfnGetHostCallbacks());
        BYTE* pb = reinterpret_cast<BYTE*>(1);
        int nHeight = -1, nWidth = -1;
        Driver().pfnGetBackBuffer(&pb, &nHeight, &nWidth);
        EXPECT_EQ(nullptr, pb);
        EXPECT_EQ(0, nHeight);
        EXPECT_EQ(0, nWidth);
    });
}

// Shut-down answers 1 whether or not there is anything to free. The block count must be exactly 0
// at the end, which shows that the second of two shut-downs in a row releases nothing more; an
// absolute count like this needs a process where no other test has left blocks.
TEST(Exports, ShutdownBeforeInitAndTwiceDoesNothing)
{
    IN_FRESH_PROCESS({
        EXPECT_EQ(1, Table().gdiShutdown());
        EXPECT_EQ(0, TukLiveBlocks());
        EXPECT_EQ(1, InitWithZeroRecords());
        EXPECT_EQ(1, Table().gdiShutdown());
        EXPECT_EQ(1, Table().gdiShutdown());
        EXPECT_EQ(0, TukLiveBlocks());
    });
}

class Lifecycle : public DriverTest {};

// The driver is already started when the body begins, since the callback record is expected before
// any gdiInit here. Blocks are counted relative to that state: shut-down must give back exactly
// one and the restart must take exactly one, which also leaves the driver running as it was found.
TEST_F(Lifecycle, InitKeepsHostRecordsAndTakesOneBlockUntilShutdown)
{
    EXPECT_EQ(&gTestHostCallbacks, Driver().pfnGetHostCallbacks());
    int nLive = TukLiveBlocks();
    EXPECT_EQ(1, Table().gdiShutdown());
    EXPECT_EQ(nLive - 1, TukLiveBlocks());
    /* The callback record stays after shut-down, and a new start works. */
    EXPECT_EQ(&gTestHostCallbacks, Driver().pfnGetHostCallbacks());
    EXPECT_EQ(1, Table().gdiInit(&gTestHostInfo, &gTestHostCallbacks));
    EXPECT_EQ(nLive, TukLiveBlocks());
}

// Only the address of the quads must survive closing and reopening, here from mode 1 to mode 0.
// The palette handle need only be non-null each time, so a host may keep the quads pointer but
// should not count on the handle.
TEST_F(Lifecycle, PaletteExportHandsOutTheSameQuadsAcrossWindows)
{
    HPALETTE hPal = nullptr;
    RGBQUAD* pQuads = nullptr;
    Open(1);
    Driver().pfnGetPalette(&hPal, &pQuads);
    EXPECT_NE(nullptr, hPal);
    ASSERT_NE(nullptr, pQuads);
    Close();
    Open(0);
    HPALETTE hPal2 = nullptr;
    RGBQUAD* pQuads2 = nullptr;
    Driver().pfnGetPalette(&hPal2, &pQuads2);
    EXPECT_EQ(pQuads, pQuads2);
    EXPECT_NE(nullptr, hPal2);
}

/* Each inert slot returns what its row gives and leaves the frame and palette alone. */
TEST_F(Lifecycle, InertSlotsReturnTheirValueAndChangeNothing)
{
    Open(0);
    PALETTEENTRY aEntries[256];
    for (int i = 0; i < 256; i++)
        aEntries[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    Table().gdiSetPalette(aEntries);
    // 31 is odd, so 256 neighbouring bytes all differ, and one row down in a 640-wide buffer the
    // value moves by 640 * 31 mod 256 = 128. A shifted or copied row would therefore show.
    for (int i = 0; i < Width() * Height(); i++)
        Buffer()[i] = BYTE(i * 31);
    // A copy is needed because Buffer() is the live frame; the quads below are copied for the same
    // reason.
    std::vector<BYTE> before(Buffer(), Buffer() + Width() * Height());
    RGBQUAD* pQuads = nullptr;
    HPALETTE hPal = nullptr;
    Driver().pfnGetPalette(&hPal, &pQuads);
    std::vector<RGBQUAD> quadsBefore(pQuads, pQuads + 256);
    // Counted after the window is open and the palette set, so changes recorded during that
    // preparation are not blamed on the inert slots.
    size_t nChanges = gBufferChanges.size();

    DriverFunctions& t = Table();
    // These six slots are called while the array is being filled, in the order written; the loop
    // below only checks the stored results.
    const struct { const char* pszSlot; int nResult; } aZero[] = {
        {"11", t.pfnInert11()}, {"12", t.pfnInert12()}, {"13", t.pfnInert13()},
        {"15", t.pfnInert15()}, {"19", t.pfnInert19()}, {"23", t.pfnInert23()},
    };
    for (const auto& c : aZero)
        EXPECT_EQ(0, c.nResult) << "slot " << c.pszSlot;
    t.pfnInert14(-1, 0x7FFFFFFF, 3);
    t.pfnInert30(1, 2, 3);
    t.pfnInert37(-5, 6, 7, 8);
    t.pfnInert51(9, 10, 11, 12);
    t.pfnInert25(1, 2, 3, 4, 5);
    t.pfnInert26(1, 2, 3, 4, 5, 6);
    t.pfnInert21();
    t.pfnInert22();
    t.pfnInert24();
    t.pfnInert27();
    t.pfnInert53();

    EXPECT_TRUE(std::equal(before.begin(), before.end(), Buffer()));
    EXPECT_EQ(0, memcmp(quadsBefore.data(), pQuads, 256 * sizeof(RGBQUAD)));
    EXPECT_EQ(nChanges, gBufferChanges.size());
    EXPECT_EQ(640, Width());
}

/* ---- assertions: text, file and line, then exit code -1 ---- */

static HostInfo gInfo;
// Static, so every callback starts out null; OpenTwice fills in the one it needs before opening a
// window.
static HostCallbacks gCallbacks;
static void StartAndStop()
{
    Table().gdiInit(&gInfo, &gCallbacks);
    Table().gdiShutdown();
}
static void __cdecl IgnoreBufferChange(BYTE*, int, int, int) {}

static const AssertionCase kAssertions[] = {
    {.pszName = "SetPauseBeforeInit", .call = [] { Table().gdiSetPause(0, 0, 1); },
     .pszExpr = "pcsPause", .pszFile = "gdiCore", .nLine = 253},
    {.pszName = "BeginSceneBeforeInit", .call = [] { Table().gdiBeginScene(1, 0, 0, 0); },
     .pszExpr = "pcsPause", .pszFile = "gdiCore", .nLine = 273},
    {.pszName = "EndSceneBeforeInit", .call = [] { Table().gdiEndScene(); },
     .pszExpr = "pcsPause", .pszFile = "gdiCore", .nLine = 289},
    {.pszName = "SetPauseAfterShutdown",
     .call = [] { StartAndStop(); Table().gdiSetPause(0, 0, 0); },
     .pszExpr = "pcsPause", .pszFile = "gdiCore", .nLine = 253},
    {.pszName = "BeginSceneAfterShutdown",
     .call = [] { StartAndStop(); Table().gdiBeginScene(0, 0, 0, 0); },
     .pszExpr = "pcsPause", .pszFile = "gdiCore", .nLine = 273},
    {.pszName = "EndSceneAfterShutdown", .call = [] { StartAndStop(); Table().gdiEndScene(); },
     .pszExpr = "pcsPause", .pszFile = "gdiCore", .nLine = 289},
    /* the first check wins */
    {.pszName = "GetPaletteBothNull", .call = [] { Driver().pfnGetPalette(nullptr, nullptr); },
     .pszExpr = "phPal", .pszFile = "gdiCore", .nLine = 544},
    {.pszName = "GetPaletteNoQuads", .call = [] { HPALETTE h; Driver().pfnGetPalette(&h, nullptr); },
     .pszExpr = "pptPal", .pszFile = "gdiCore", .nLine = 545},
    {.pszName = "GetBackBufferAllNull",
     .call = [] { Driver().pfnGetBackBuffer(nullptr, nullptr, nullptr); },
     .pszExpr = "ppbBuffer", .pszFile = "gdiCore", .nLine = 558},
    {.pszName = "GetBackBufferNoHeight",
     .call = [] { BYTE* pb; int n; Driver().pfnGetBackBuffer(&pb, nullptr, &n); },
     .pszExpr = "pnHeight", .pszFile = "gdiCore", .nLine = 559},
    {.pszName = "GetBackBufferNoWidth",
     .call = [] { BYTE* pb; int n; Driver().pfnGetBackBuffer(&pb, &n, nullptr); },
     .pszExpr = "pnWidth", .pszFile = "gdiCore", .nLine = 560},
    {.pszName = "OpenTwice",
     .call =
         [] {
             gCallbacks.pfnBufferChanged = IgnoreBufferChange;
             Table().gdiInit(&gInfo, &gCallbacks);
             // The first open has to succeed, so that the second one finds gpbOffscreenBuffer set
             // and trips the assertion.
             Table().gdiOpenWindow(nullptr, 0);
             Table().gdiOpenWindow(nullptr, 0);
         },
     .pszExpr = "gpbOffscreenBuffer == NULL", .pszFile = "gdiCore", .nLine = 121},
};

class Assertions : public ::testing::TestWithParam<AssertionCase> {};

TEST_P(Assertions, ReportsExpressionFileAndLineThenExitsMinusOne)
{
    ExpectAssertion(GetParam());
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Core, Assertions, ::testing::ValuesIn(kAssertions),
                         [](const ::testing::TestParamInfo<AssertionCase>& info) {
                             return std::string(info.param.pszName);
                         });

/* A pause left set survives shut-down: a later scene is refused without any assertion. */
TEST(Pause, LeftSetBeforeShutdownStillRefusesScenes)
{
    // With the pause set, gdiBeginScene returns 0 even after shut-down, where
    // BeginSceneAfterShutdown asserts with the pause clear; the pause is thus tested before
    // pcsPause. Starting again does not clear it either, and only gdiSetPause with a last argument
    // of 0 lets a scene begin.
    IN_FRESH_PROCESS({
        InitWithZeroRecords();
        Table().gdiSetPause(0, 0, 1);
        Table().gdiShutdown();
        EXPECT_EQ(0, Table().gdiBeginScene(1, 0, 0, 0));
        InitWithZeroRecords();
        EXPECT_EQ(0, Table().gdiBeginScene(0, 0, 0, 0));
        Table().gdiSetPause(0, 0, 0);
        EXPECT_EQ(1, Table().gdiBeginScene(0, 0, 0, 0));
        EXPECT_EQ(1, Table().gdiEndScene());
        Table().gdiShutdown();
    });
}
