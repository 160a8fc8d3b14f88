/* Long runs through the table as a game drives it: thousands of frames of fills, lines, text,
 * sprites, tiles and movies, with mode changes, window close and reopen, palettes and colour
 * tables, and the movie and banner files good and bad. Whatever a frame takes it gives back:
 * the utility library's blocks, the process's GDI objects and its memory stay flat.
 *
 * VQ_SOAK_FRAMES sets the length of the long run, VQ_SOAK_MOVIE the movie it plays (a missing
 * file is opened all the same), VQ_SOAK_MEMORY=off leaves the memory out where a sanitizer
 * keeps freed blocks on purpose. */
#include "HostSide.h"
#include "SpriteLibrary.h"
#include "ProcessCounts.h"
#include "SpriteFiles.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

namespace {

/* ---- the host's side of a frame ---- */

/* The back buffer as pfnBufferChanged last gave it. */
struct HostBuffer {
    BYTE* pb;
    int nWidth, nHeight;
};
HostBuffer gtBuffer;
unsigned gnBlocksDrawn;

void __cdecl OnBufferChanged(BYTE* pbBuffer, int nWidth, int nHeight, int)
{
    gtBuffer = {pbBuffer, nWidth, nHeight};
}

/* The host's block routines write a 32 x 32 block, clipped to the buffer. */
void Blit(const void* pData, int nX, int nY)
{
    gnBlocksDrawn++;
    const BYTE* pbBlock = static_cast<const BYTE*>(pData);
    if (!gtBuffer.pb || !pbBlock)
        return;
    for (int y = 0; y < VQCMP_BLOCK_SIZE; y++)
        for (int x = 0; x < VQCMP_BLOCK_SIZE; x++) {
            long long nPx = (long long)nX + x, nPy = (long long)nY + y;
            if (nPx >= 0 && nPy >= 0 && nPx < gtBuffer.nWidth && nPy < gtBuffer.nHeight &&
                pbBlock[y * VQCMP_BLOCK_SIZE + x])
                gtBuffer.pb[nPy * gtBuffer.nWidth + nPx] = pbBlock[y * VQCMP_BLOCK_SIZE + x];
        }
}
void __cdecl OnDrawBlock(void* pData, int nX, int nY) { Blit(pData, nX, nY); }
void __cdecl OnDrawBlockEx(void* pData, int nX, int nY, int) { Blit(pData, nX, nY); }
void __cdecl OnDrawBlockLit(void* pData, int nX, int nY, DWORD*) { Blit(pData, nX, nY); }
void __cdecl OnDrawBlockLitEx(void* pData, int nX, int nY, DWORD*, int) { Blit(pData, nX, nY); }
int __cdecl OnDrawTileWhole(void* pTile, int nX, int nY, int)
{
    const TileRecord* ptTile = static_cast<const TileRecord*>(pTile);
    for (int i = 0; i < ptTile->nBlocks; i++)
        Blit(ptTile->pBlocks[i].pData, nX + ptTile->pBlocks[i].nOffsetX,
             nY + ptTile->pBlocks[i].nOffsetY);
    return ptTile->nBlocks;
}

HostInfo gtInfo;
HostCallbacks gtCallbacks = {OnBufferChanged, OnDrawBlock,   nullptr,         OnDrawTileWhole,
                             OnDrawBlockLit,  OnDrawBlockEx, OnDrawBlockLitEx};

/* Every table call the soak makes goes through here, so that the calls can be counted. */
uint64_t gnCalls;
DriverFunctions& Drv()
{
    gnCalls++;
    return Table();
}

int DrawTextf(int nX, int nY, const char* pszFormat, ...)
{
    gnCalls++;
    va_list args;
    va_start(args, pszFormat);
    int nResult = Table().gdiDrawText(nX, nY, pszFormat, args);
    va_end(args);
    return nResult;
}

/* ---- what the frames draw with ---- */

/* Two full sets of colour tables, so that the record changes under the driver. */
struct TableSet {
    std::unique_ptr<BYTE[]> apb[CT_ENTRIES];
    ColorTables tRecord = {};
    explicit TableSet(unsigned uSeed)
    {
        std::mt19937 rng(uSeed);
        RandomColorTables(rng, apb, tRecord);
    }
    void Use() const
    {
        Drv().gdiSetColorTables(&tRecord);
        SpriteLib().pfnForget();
        for (int i = 0; i <= CT_BLEND_MODE0; i++)
            SpriteLib().pfnDeclare(apb[i].get());
    }
};

struct Palettes {
    std::array<std::array<PALETTEENTRY, 256>, 2> aat;
    Palettes()
    {
        for (int i = 0; i < 256; i++) {
            aat[0][i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i * 7), 0};
            aat[1][i] = {(BYTE)(i * 3), (BYTE)i, (BYTE)(255 - i), 0};
        }
    }
};

/* A banner picture as an 8-bit BMP file, rows bottom-up, or one that is wrong in one way. */
enum class Banner { Good, Narrow, TrueColour, Truncated, Garbage };
std::vector<BYTE> BannerFile(Banner kind)
{
    std::vector<BYTE> v;
    if (kind == Banner::Garbage) {
        std::mt19937 rng(77);
        for (int i = 0; i < 4000; i++)
            v.push_back((BYTE)rng());
        return v;
    }
    const int nWidth = kind == Banner::Narrow ? 467 : 468, nHeight = 60;
    const int nBits = kind == Banner::TrueColour ? 24 : 8;
    const int nPitch = ((nWidth * nBits / 8) + 3) & ~3;
    const int nColors = nBits == 8 ? 256 : 0;
    const unsigned nOffset = 14 + 40 + 4 * nColors;
    v = {'B', 'M'};
    Put32(v, nOffset + (unsigned)(nPitch * nHeight));
    Put32(v, 0);
    Put32(v, nOffset);
    Put32(v, 40);
    Put32(v, (unsigned)nWidth);
    Put32(v, (unsigned)nHeight);
    Put16(v, 1);
    Put16(v, (unsigned)nBits);
    for (int i = 0; i < 6; i++)
        Put32(v, 0);
    for (int i = 0; i < nColors; i++) {
        v.push_back((BYTE)(255 - i));
        v.push_back((BYTE)i);
        v.push_back((BYTE)(i / 2));
        v.push_back(0);
    }
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nPitch; x++)
            v.push_back((BYTE)(x + y));
    if (kind == Banner::Truncated)
        v.resize(v.size() / 2);
    return v;
}

bool WriteFile(const std::string& path, const std::vector<BYTE>& v)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()), (std::streamsize)v.size());
    return bool(out);
}

std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::string s = ReadFileText(path);
    return std::vector<BYTE>(s.begin(), s.end());
}

/* What gdiMovieOpen is handed in turn: the movie good and spoilt, the banner good and wrong,
 * a name that is no file, a kind that is neither. */
struct MovieCase {
    const char* pszWhat;
    std::string path;
    char chKind;
    bool bOutside;  /* placed partly beyond the buffer's right and bottom edges */
};

std::vector<MovieCase> MovieCases(bool* pbHaveMovie)
{
    const char* pszMovie = getenv("VQ_SOAK_MOVIE");
    std::vector<BYTE> movie = pszMovie && *pszMovie ? ReadBytes(pszMovie) : std::vector<BYTE>();
    *pbHaveMovie = !movie.empty();
    /* A movie named but not there would turn every movie case into a missing file. */
    EXPECT_TRUE(!pszMovie || !*pszMovie || *pbHaveMovie)
        << "VQ_SOAK_MOVIE names " << pszMovie << ", which cannot be read (build the native tree "
        << "first: it makes the movie)";
    std::vector<MovieCase> cases;
    const std::string missing = TempPath("vq_soak_no_such.smk");
    cases.push_back({"movie", *pbHaveMovie ? pszMovie : missing, 's', false});
    cases.push_back({"movie, partly outside", *pbHaveMovie ? pszMovie : missing, 's', true});
    if (*pbHaveMovie) {
        std::vector<BYTE> cut(movie.begin(), movie.begin() + (ptrdiff_t)(movie.size() * 2 / 5));
        std::vector<BYTE> spoilt = movie;
        std::mt19937 rng(5);
        for (size_t i = spoilt.size() / 2; i < spoilt.size(); i += 1 + rng() % 64)
            spoilt[i] = (BYTE)rng();
        std::vector<BYTE> badHead = movie;
        for (size_t i = 0; i < 64 && i < badHead.size(); i++)
            badHead[i] = (BYTE)rng();
        const struct {
            const char* pszWhat;
            const char* pszName;
            const std::vector<BYTE>* pv;
        } aSpoilt[] = {{"movie cut short", "vq_soak_cut.smk", &cut},
                       {"movie bad from its middle", "vq_soak_spoilt.smk", &spoilt},
                       {"movie with a bad header", "vq_soak_badhead.smk", &badHead}};
        for (const auto& s : aSpoilt) {
            std::string path = TempPath(s.pszName);
            EXPECT_TRUE(WriteFile(path, *s.pv)) << path;
            cases.push_back({s.pszWhat, path, 's', false});
        }
    }
    cases.push_back({"no such movie", missing, 's', false});
    const struct {
        const char* pszWhat;
        const char* pszName;
        Banner kind;
        bool bOutside;
    } aBanners[] = {{"banner", "vq_soak_banner.bmp", Banner::Good, false},
                    {"banner, partly outside", "vq_soak_banner.bmp", Banner::Good, true},
                    {"banner 467 wide", "vq_soak_narrow.bmp", Banner::Narrow, false},
                    {"banner of 24 bits", "vq_soak_24.bmp", Banner::TrueColour, false},
                    {"banner cut short", "vq_soak_cut.bmp", Banner::Truncated, false},
                    {"banner of noise", "vq_soak_noise.bmp", Banner::Garbage, false}};
    for (const auto& b : aBanners) {
        std::string path = TempPath(b.pszName);
        EXPECT_TRUE(WriteFile(path, BannerFile(b.kind))) << path;
        cases.push_back({b.pszWhat, path, 'p', b.bOutside});
    }
    cases.push_back({"no such banner", TempPath("vq_soak_no_such.bmp"), 'p', false});
    cases.push_back({"kind x", TempPath("vq_soak_banner.bmp"), 'x', false});
    return cases;
}

/* ---- one frame ---- */

struct Scene {
    std::mt19937 rng{20261224};
    VqCmpSprite* ptSprite = nullptr;
    VqCmpTileSet* ptTiles = nullptr;
    int nCels = 0, nTiles = 0;
    std::array<BYTE, 256> abRecolor{};

    Scene()
    {
        std::mt19937 cels(99);
        std::vector<TestCel> aCels;
        /* Not empty: a clipped draw of a cel without rows is a broken precondition. */
        while (aCels.size() < 6) {
            TestCel c = RandomCel(cels, 48);
            if (c.nWidth > 0 && c.nHeight > 0)
                aCels.push_back(c);
        }
        std::vector<BYTE> file = SpriteFile(aCels);
        char szError[160] = "";
        ptSprite = SpriteLib().pfnLoadSprite(file.data(), (unsigned)file.size(), szError,
                                             sizeof szError);
        EXPECT_NE(nullptr, ptSprite) << szError;
        nCels = (int)aCels.size();
        std::vector<BYTE> tiles =
            TileFile({{{0, 0, 0}, {32, 0, 1}, {0, 32, 2}}, {{0, 0, 3}, {32, 32, 0}}}, 4, 3);
        ptTiles = SpriteLib().pfnLoadTiles(tiles.data(), (unsigned)tiles.size(), szError,
                                           sizeof szError);
        EXPECT_NE(nullptr, ptTiles) << szError;
        nTiles = 2;
        for (int i = 0; i < 256; i++)
            abRecolor[i] = (BYTE)(255 - i);
    }
    ~Scene()
    {
        if (ptSprite)
            SpriteLib().pfnFreeSprite(ptSprite);
        if (ptTiles)
            SpriteLib().pfnFreeTiles(ptTiles);
    }

    int Rand(int nLow, int nHigh) { return nLow + (int)(rng() % (unsigned)(nHigh - nLow + 1)); }
    RECT Rect(int nW, int nH)
    {
        int x1 = Rand(-100, nW + 50), y1 = Rand(-100, nH + 50);
        return {x1, y1, x1 + Rand(0, 300), y1 + Rand(0, 200)};
    }

    /* What a game frame draws between gdiBeginScene and gdiEndScene. */
    void Draw(int nFrame)
    {
        const int nW = gtBuffer.nWidth, nH = gtBuffer.nHeight;
        for (int i = 0; i < 3; i++) {
            RECT rc = Rect(nW, nH);
            Drv().gdiFillRect(&rc, (int)rng());
            rc = Rect(nW, nH);
            Drv().gdiFillRectMode(rc.left, rc.top, rc.right, rc.bottom, (int)rng(), Rand(0, 7));
            rc = Rect(nW, nH);
            Drv().gdiFillRectAlpha(rc.left, rc.top, rc.right, rc.bottom, (int)rng(), (int)rng());
            rc = Rect(nW, nH);
            Drv().gdiDrawBox(&rc, (int)rng());
            rc = Rect(nW, nH);
            Drv().gdiDrawDiamond(&rc, (int)rng());
        }
        POINT pt = {Rand(-10, nW + 10), Rand(-10, nH + 10)};
        Drv().gdiFillSquareAt(&pt, Rand(0, 40), (int)rng());
        for (int i = 0; i < 6; i++)
            Drv().gdiDrawLine(Rand(-2 * nW, 3 * nW), Rand(-2 * nH, 3 * nH), Rand(0, nW - 1),
                              Rand(0, nH - 1), (int)rng(), 0);
        Drv().gdiDrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 9, 0);

        CelRef tCel;
        for (int i = 0; i < 6; i++) {
            if (SpriteLib().pfnBindCel(&tCel, ptSprite, Rand(0, nCels - 1)) != 1)
                continue;
            int x = Rand(-60, nW + 60), y = Rand(-20, nH + 80);
            switch (i) {
            case 0: Drv().gdiDrawSprite(&tCel, x, y, (int)rng(), Rand(0, 7), 0, nullptr); break;
            case 1: Drv().gdiDrawSpriteEx(&tCel, x, y, (int)rng(), Rand(0, 7), abRecolor.data()); break;
            case 2: Drv().gdiDrawSpriteRecolored(&tCel, x, y, (int)rng(), Rand(0, 7), Rand(0, 12)); break;
            case 3: Drv().gdiDrawSpriteRows(&tCel, x, y, Rand(0, 10), Rand(0, 40), Rand(0, 7)); break;
            case 4: Drv().gdiDrawSpriteShadow(&tCel, x, y); break;
            default: {
                ClipRect tClip = {.left = Rand(0, nW / 2), .right = Rand(nW / 2, nW),
                                  .top = Rand(0, nH / 2), .bottom = Rand(nH / 2, nH)};
                Drv().gdiDrawSpriteClipped(&tCel, x, y, &tClip, Rand(0, 7));
            }
            }
        }
        TileRecord tTile = {};
        std::array<LightRow, 4> atLights = {};
        for (auto& t : atLights)
            t.bLight = (BYTE)rng();
        for (int i = 0; i < 3; i++) {
            if (SpriteLib().pfnBindTile(&tTile, ptTiles, Rand(0, nTiles - 1)) != 1)
                continue;
            int x = Rand(-64, nW), y = Rand(-64, nH), nHalf = Rand(0, 2);
            Drv().gdiDrawTile(&tTile, x, y, 0, nHalf);
            Drv().gdiDrawTileLit(&tTile, x, y, atLights.data(), nHalf);
            Drv().gdiDrawTileLitEx(&tTile, x, y, atLights.data(), nHalf, Rand(0, 255));
            Drv().gdiDrawTileWhole(&tTile, 0, x, y, 0, 0, 0, nHalf, 0);
        }
        /* The marker's position must leave it room inside the buffer. */
        Drv().gdiDrawAtPosition(Rand(1, nW - 81), Rand(1, nH - 81));

        DrawTextf(Rand(-20, nW), Rand(-5, nH), "frame %d of %s: %u%%", nFrame, "soak", 50u);
        DrawTextf(4, nH - 14, "&Mode %dx%d\tline\r\nnext %c%5d|%-6x|%08X", nW, nH, 'q',
                  nFrame, nFrame, (unsigned)nFrame);
    }
};

/* The counts a run must give back, at one moment. */
struct Counts {
    int nTukBlocks;
    unsigned nGdiObjects;
    uint64_t nPrivateBytes;
};
Counts Measure()
{
    return {TukLiveBlocks(), GdiObjectCount(), PrivateBytes()};
}

int FramesFromEnv(int nDefault)
{
    const char* psz = getenv("VQ_SOAK_FRAMES");
    int n = psz ? atoi(psz) : 0;
    return n > 0 ? n : nDefault;
}

bool MemoryChecked()
{
    const char* psz = getenv("VQ_SOAK_MEMORY");
    return !(psz && strcmp(psz, "off") == 0) && PrivateBytes() != 0;
}

/* A window made anew now and then, as a game makes a new one after a device loss. */
struct SoakWindow {
    HWND hWnd = CreateTestWindow(1344, 700);
    ~SoakWindow() { Renew(nullptr); }
    void Renew(HWND hNew)
    {
        if (hWnd)
            DestroyTestWindow(hWnd);
        hWnd = hNew;
    }
};

class Soak : public ::testing::Test {
protected:
    void SetUp() override
    {
        gtBuffer = {};
        gnCalls = 0;
        gnBlocksDrawn = 0;
        nTukAtStart = TukLiveBlocks();
        ASSERT_EQ(1, Drv().gdiInit(&gtInfo, &gtCallbacks));
    }
    void TearDown() override
    {
        Drv().gdiShutdown();
        SpriteLib().pfnForget();
        EXPECT_EQ(nTukAtStart, TukLiveBlocks()) << "blocks of the utility library left behind";
    }
    /* One frame: begin with the clear, draw, end, present. A paused frame is skipped. */
    bool Frame(Scene& scene, int nFrame, MovieState* ptMovie)
    {
        if (!Drv().gdiBeginScene(1, 0, 0, 0))
            return false;
        scene.Draw(nFrame);
        if (ptMovie)
            Drv().gdiMovieUpdate(ptMovie);
        Drv().gdiEndScene();
        Drv().gdiPresent();
        return true;
    }
    int nTukAtStart = 0;
};

/* The instruments first: what they count must move with the driver's objects and blocks, or
 * a flat count below would prove nothing. */
TEST_F(Soak, CountsSeeTheDriversObjectsAndBlocks)
{
    SoakWindow tWindow;
    /* Objects a platform makes once, on first use, are not the driver's. */
    Drv().gdiOpenWindow(tWindow.hWnd, 0);
    Drv().gdiPresent();
    Drv().gdiCloseWindow();

    Counts tClosed = Measure();
    ASSERT_EQ(1, Drv().gdiOpenWindow(tWindow.hWnd, 3));
    Counts tOpen = Measure();
    /* The bitmap, the palette and the font. */
    EXPECT_GE(tOpen.nGdiObjects, tClosed.nGdiObjects + 3);
    if (MemoryChecked()) {
        EXPECT_GE(tOpen.nPrivateBytes, tClosed.nPrivateBytes + 1344 * 700);
    }
    Drv().gdiCloseWindow();
    EXPECT_EQ(tClosed.nGdiObjects, Measure().nGdiObjects);

    Drv().gdiShutdown();
    EXPECT_EQ(tClosed.nTukBlocks - 1, TukLiveBlocks()) << "the pause lock's block";
    ASSERT_EQ(1, Drv().gdiInit(&gtInfo, &gtCallbacks));
    EXPECT_EQ(tClosed.nTukBlocks, TukLiveBlocks());
    printf("GDI objects: %u with no window, %u with one; utility blocks: %d\n",
           tClosed.nGdiObjects, tOpen.nGdiObjects, tClosed.nTukBlocks);
}

/* Demo frames (begin with the clear, draw, end, present) make nothing that stays: the counts
 * at frame 1000 are those at frame 10. */
TEST_F(Soak, ThousandDemoFramesAllocateNothingThatStays)
{
    SoakWindow tWindow;
    TableSet tTables(1);
    Palettes tPalettes;
    Scene scene;
    ASSERT_EQ(1, Drv().gdiOpenWindow(tWindow.hWnd, 1));
    Drv().gdiSetPalette(tPalettes.aat[0].data());
    tTables.Use();
    Counts tAt10 = {};
    for (int nFrame = 1; nFrame <= 1000; nFrame++) {
        Frame(scene, nFrame, nullptr);
        if (nFrame == 10)
            tAt10 = Measure();
    }
    Counts tAt1000 = Measure();
    EXPECT_EQ(tAt10.nTukBlocks, tAt1000.nTukBlocks);
    EXPECT_EQ(tAt10.nGdiObjects, tAt1000.nGdiObjects);
    Drv().gdiCloseWindow();
    printf("1000 frames, %" PRIu64 " calls, %u blocks handed to the host: utility blocks %d, "
           "GDI objects %u at frame 10 and %d, %u at frame 1000\n",
           gnCalls, gnBlocksDrawn, tAt10.nTukBlocks, tAt10.nGdiObjects, tAt1000.nTukBlocks,
           tAt1000.nGdiObjects);
}

/* The long run. Every kReopen frames the window is closed (the counts are taken then, with
 * nothing open) and opened again, now and then on a new window or after a restart of the
 * driver; modes, palettes, colour tables, the pause and the movie cases turn over in
 * between. */
TEST_F(Soak, ManyFramesGiveBackWhatTheyTake)
{
    constexpr int kReopen = 400;
    constexpr int kModeEvery = 100, kPaletteEvery = 37, kTablesEvery = 150, kCaptureEvery = 90;
    constexpr int kMovieEvery = 50, kMovieSpan = 30;
    const int nFrames = FramesFromEnv(6000);
    /* The warm-up of the counts ends at the first close after every kind of work has been
     * done, a window renewed and the driver restarted once: Wine keeps a few objects of its
     * own once the first window has been made anew, for good. Memory is taken from a quarter
     * of the way on, since the allocator may keep a window's worth of freed pages by the time
     * a few windows have come and gone, and then stays level. */
    const int nWarmUp = 3 * kReopen;
    const int nMemoryBase = std::max(nWarmUp, nFrames / 4 / kReopen * kReopen);
    ASSERT_GE(nFrames, nWarmUp + kReopen) << "VQ_SOAK_FRAMES is too small for a warm-up and a check";
    /* A leak of a back buffer or a movie frame per cycle would pass this many times over. */
    constexpr uint64_t kMemorySlack = 8u << 20;
    const bool bMemory = MemoryChecked();

    SoakWindow tWindow;
    TableSet atTables[2] = {TableSet(1), TableSet(2)};
    Palettes tPalettes;
    Scene scene;
    bool bHaveMovie = false;
    const std::vector<MovieCase> cases = MovieCases(&bHaveMovie);
    const std::string tBanner = TempPath("vq_soak_banner.bmp");
    std::vector<BYTE> capture(1344 * 700 * 3);
    static constexpr int anModes[] = {0, 1, 3, 2, 7, -1};

    int nMode = 1, nModeChanges = 0, nReopens = 0, nRestarts = 0, nNewWindows = 0;
    int nPaintedFrames = 0, nMovieOpens = 0, nMovieOpened = 0, nCaptures = 0;
    MovieState atMovie[2] = {};
    MovieState* ptPlaying = nullptr;
    size_t nCase = 0;
    Counts tWarm = {};
    int nChecks = 0;
    uint64_t nBaseBytes = 0, nMaxBytes = 0;

    ASSERT_EQ(1, Drv().gdiOpenWindow(tWindow.hWnd, nMode));
    Drv().gdiSetPalette(tPalettes.aat[0].data());
    atTables[0].Use();
    for (int nFrame = 1; nFrame <= nFrames; nFrame++) {
        if (nFrame % kReopen == 0) {
            if (ptPlaying) {
                Drv().gdiMovieClose(ptPlaying);
                ptPlaying = nullptr;
            }
            Drv().gdiCloseWindow();
            /* Calls the host may make with no window: they leave nothing. */
            Drv().gdiSetPalette(tPalettes.aat[nFrame / kReopen % 2].data());
            Drv().gdiMovieUpdate(&atMovie[0]);
            Drv().gdiMovieClose(&atMovie[1]);
            Counts tNow = Measure();
            if (nFrame == nWarmUp) {
                tWarm = tNow;
            } else if (nFrame > nWarmUp) {
                nChecks++;
                EXPECT_EQ(tWarm.nTukBlocks, tNow.nTukBlocks) << "utility blocks at frame " << nFrame;
                EXPECT_EQ(tWarm.nGdiObjects, tNow.nGdiObjects) << "GDI objects at frame " << nFrame;
            }
            if (nFrame == nMemoryBase) {
                nBaseBytes = tNow.nPrivateBytes;
            } else if (nFrame > nMemoryBase) {
                if (bMemory) {
                    EXPECT_LE(tNow.nPrivateBytes, nBaseBytes + kMemorySlack)
                        << "private memory at frame " << nFrame;
                }
                nMaxBytes = std::max(nMaxBytes, tNow.nPrivateBytes);
            }
            if (nFrame % (3 * kReopen) == 0) {
                Drv().gdiShutdown();
                ASSERT_EQ(1, Drv().gdiInit(&gtInfo, &gtCallbacks));
                nRestarts++;
            }
            if (nFrame % (2 * kReopen) == 0) {
                tWindow.Renew(CreateTestWindow(1344, 700));
                nNewWindows++;
            }
            ASSERT_EQ(1, Drv().gdiOpenWindow(tWindow.hWnd, nMode));
            atTables[nFrame / kReopen % 2].Use();
            nReopens++;
        }
        if (nFrame % kModeEvery == kModeEvery / 2) {
            nMode = anModes[++nModeChanges % 6];
            Drv().gdiChangeDisplayMode(0, nMode);
            /* The host heard of the new buffer, and it is the one the export hands out. */
            int nWidth, nHeight;
            ModeSize(nMode, &nWidth, &nHeight);
            BYTE* pbExported = nullptr;
            int nExportedHeight = 0, nExportedWidth = 0;
            Driver().pfnGetBackBuffer(&pbExported, &nExportedHeight, &nExportedWidth);
            ASSERT_NE(nullptr, gtBuffer.pb) << "mode " << nMode << " at frame " << nFrame;
            ASSERT_EQ(pbExported, gtBuffer.pb);
            ASSERT_EQ(nWidth, gtBuffer.nWidth);
            ASSERT_EQ(nHeight, gtBuffer.nHeight);
        }
        if (nFrame % kPaletteEvery == 0)
            Drv().gdiSetPalette(tPalettes.aat[nFrame / kPaletteEvery % 2].data());
        if (nFrame % kTablesEvery == 0)
            atTables[nFrame / kTablesEvery % 2].Use();
        if (nFrame % 211 == 0)
            Drv().gdiSetPause(0, 0, 1);

        /* Movies and banners: opened, played, opened again while open, closed twice. */
        const int nPhase = nFrame % kMovieEvery;
        if (nPhase == 1 && !ptPlaying && !cases.empty()) {
            const MovieCase& c = cases[nCase++ % cases.size()];
            ptPlaying = &atMovie[0];
            *ptPlaying = {};
            ptPlaying->nLeft = c.bOutside ? gtBuffer.nWidth - 200 : 0;
            ptPlaying->nBottom = c.bOutside ? gtBuffer.nHeight + 30 : gtBuffer.nHeight;
            Drv().gdiMovieOpen(c.path.c_str(), ptPlaying, c.chKind);
            nMovieOpens++;
            if (ptPlaying->chKind) {
                nMovieOpened++;
                /* Once more in the same record, then in another record while this one is
                 * open; the other one is closed at once. */
                Drv().gdiMovieOpen(c.path.c_str(), ptPlaying, c.chKind);
                atMovie[1] = {};
                atMovie[1].nBottom = 60;
                Drv().gdiMovieOpen(tBanner.c_str(), &atMovie[1], 'p');
                Drv().gdiMovieUpdate(&atMovie[1]);
                Drv().gdiMovieClose(&atMovie[1]);
                Drv().gdiMovieClose(&atMovie[1]);
            }
        }
        const bool bDrawn = Frame(scene, nFrame, ptPlaying);
        nPaintedFrames += bDrawn;
        if (nFrame % 211 == 0) {
            EXPECT_FALSE(bDrawn) << "frame " << nFrame << " began while paused";
            Drv().gdiSetPause(0, 0, 0);
        } else {
            EXPECT_TRUE(bDrawn) << "frame " << nFrame << " was refused";
        }
        if (ptPlaying && nPhase == kMovieSpan) {
            Drv().gdiMovieClose(ptPlaying);
            Drv().gdiMovieClose(ptPlaying);
            EXPECT_EQ(0, ptPlaying->chKind);
            ptPlaying = nullptr;
        }
        if (nFrame % kCaptureEvery == 0) {
            ASSERT_LE((size_t)gtBuffer.nWidth * gtBuffer.nHeight * 3, capture.size());
            Drv().gdiCaptureScreen(capture.data());
            nCaptures++;
        }
    }
    if (ptPlaying)
        Drv().gdiMovieClose(ptPlaying);
    Drv().gdiCloseWindow();
    Counts tEnd = Measure();
    EXPECT_EQ(tWarm.nTukBlocks, tEnd.nTukBlocks);
    EXPECT_EQ(tWarm.nGdiObjects, tEnd.nGdiObjects);
    EXPECT_GE(nChecks, 1);

    printf("%d frames (%d drawn), %" PRIu64 " calls, %u blocks handed to the host\n", nFrames,
           nPaintedFrames, gnCalls, gnBlocksDrawn);
    printf("%d reopens (%d on a new window, %d after a restart), %d mode changes, %d captures\n",
           nReopens, nNewWindows, nRestarts, nModeChanges, nCaptures);
    printf("%d movie and banner opens, %d left a kind in the record%s\n", nMovieOpens,
           nMovieOpened,
           bHaveMovie ? "" : " (no movie file in VQ_SOAK_MOVIE: the movie cases open a missing "
                             "file)");
    printf("at the %d checks: utility blocks %d, GDI objects %u", nChecks, tWarm.nTukBlocks,
           tWarm.nGdiObjects);
    if (bMemory)
        printf(", private memory %.1f MB at frame %d, at most %.1f MB later\n",
               nBaseBytes / 1048576.0, nMemoryBase, nMaxBytes / 1048576.0);
    else
        printf(", memory not checked in this build\n");
}

}  // namespace
